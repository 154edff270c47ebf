/*
 * Makes, reads and removes a batch's private directory tree. The constructor makes and locks one
 * directory, whose descriptor fd_ is then the base for the images' relative paths. prepare or
 * prepare_copy hands out a numbered name, the reading functions and keep_pictures take it, and
 * discard ends its use, so results must be taken out before that. remove_tree does the deep
 * removals, for this area and for the dead batches that remove_abandoned finds.
 */
#include "batch/pool/scratch.hpp"

#include "batch/pool/scratch_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "batch/batch_error.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"
#include "sys/process.hpp"

namespace anglerot::batch {

std::string temporary_root() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir == nullptr || *tmpdir == '\0') return "/tmp";
    return tmpdir;
}

// Tries a plain unlink first, which removes a file or a link itself, and opens the name as a
// directory only when the error says it may be one. A name already gone counts as removed. After a
// failure below, the other entries are still tried and the first error is returned.
int remove_tree(int dir_fd, const char* name) {
    if (sys::unlinkat(dir_fd, name, 0) == 0) return 0;
    if (errno == ENOENT) return 0;
    if (errno != EISDIR && errno != EPERM) return errno;
    const int fd = sys::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* dir = sys::fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        sys::close(fd);
        return err;
    }
    // The names are gathered before any is removed, since removing entries during a listing can
    // disturb what readdir returns next.
    std::vector<std::string> names;
    // A name missed here leaves the folder not empty, which its removal says.
    while (const dirent* entry = sys::readdir(dir)) {
        const std::string n = entry->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    int result = 0;
    for (const std::string& n : names) {
        const int err = remove_tree(fd, n.c_str());
        if (err != 0 && result == 0) result = err;
    }
    // This also closes fd, the base of the recursive calls above, so it must come after them.
    sys::closedir(dir);
    if (sys::unlinkat(dir_fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT && result == 0) result = errno;
    return result;
}

int remove_abandoned(const std::string& root) {
    const int root_fd = sys::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return 0;
    DIR* dir = sys::fdopendir(root_fd);
    if (dir == nullptr) {
        sys::close(root_fd);
        return 0;
    }
    const std::string_view prefix = scratch_prefix;
    std::vector<std::string> candidates;
    // What a listing cut short misses is left for the next batch.
    while (const dirent* entry = sys::readdir(dir)) {
        const std::string_view n = entry->d_name;
        if (n.starts_with(prefix)) candidates.emplace_back(n);
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        // anglerot-batch.<pid>.<random>
        char* end = nullptr;
        // For anglerot-batch.4242.Ab12Cd the number starts after the 15 characters of the prefix,
        // gives 4242 and stops at the dot. A name with no number there gives 0 and is skipped.
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '.') continue;
        struct stat st {};
        if (sys::fstatat(root_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != sys::geteuid())
            continue;
        const int fd = sys::openat(root_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // The lock goes with its owner; the pid check covers the moment
        // between a new batch's mkdir and its lock.
        const bool abandoned = sys::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                               sys::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        // fd still holds the lock while the tree is removed, and only a complete removal is
        // counted.
        if (abandoned && remove_tree(root_fd, name.c_str()) == 0) ++removed;
        sys::close(fd);
    }
    sys::closedir(dir);
    return removed;
}

ScratchArea::ScratchArea(const std::string& root) {
    std::string pattern = root;
    if (pattern.empty() || pattern.back() != '/') pattern.push_back('/');
    pattern += scratch_prefix + std::to_string(sys::getpid()) + ".XXXXXX";
    if (sys::mkdtemp(pattern.data()) == nullptr)
        throw BatchError(system_message("cannot make a scratch directory in " + root, errno));
    path_ = pattern;
    fd_ = sys::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The destructor does not run when a constructor throws, so the descriptor and the directory
    // are given up here. errno is saved first because those calls may change it.
    if (fd_ < 0 || sys::flock(fd_, LOCK_EX) != 0) {
        const int err = errno;
        if (fd_ >= 0) sys::close(fd_);
        sys::rmdir(path_.c_str());
        throw BatchError(system_message("cannot hold the scratch directory " + path_, err));
    }
}

ScratchArea::~ScratchArea() {
    // By its absolute path, with no folder to open first; a second pass takes
    // what a failed call left of it.
    if (remove_tree(AT_FDCWD, path_.c_str()) != 0) remove_tree(AT_FDCWD, path_.c_str());
    // Closed last, so that the lock lasts until the removal is over.
    sys::close(fd_);
}

std::string ScratchArea::prepare(const std::string& image) {
    // The counter only goes up, so a discarded or failed directory's number is not handed out
    // again.
    std::string name = std::to_string(next_++);
    if (sys::mkdirat(fd_, name.c_str(), 0700) != 0)
        throw BatchError(system_message("cannot make a scratch directory in " + path_, errno));
    if (sys::symlinkat(image.c_str(), fd_, (name + "/" + image_file_name).c_str()) != 0) {
        const int err = errno;
        discard(name);
        throw BatchError(system_message("cannot link " + image + " into " + path_, err));
    }
    return name;
}

// Ends in one of three ways: a copy with its fingerprint, a link with an empty fingerprint when
// copy_with_fingerprint returns nothing, or an exception, before which the directory is discarded
// with whatever it holds.
std::string ScratchArea::prepare_copy(const std::string& image, Fingerprint& measured) {
    std::string name = std::to_string(next_++);
    if (sys::mkdirat(fd_, name.c_str(), 0700) != 0)
        throw BatchError(system_message("cannot make a scratch directory in " + path_, errno));
    try {
        if (auto copied = copy_with_fingerprint(image, fd_, (name + "/" + image_file_name).c_str())) {
            measured = std::move(*copied);
            return name;
        }
    } catch (...) {
        discard(name);
        throw;
    }
    // Missing, unreadable or not a regular file: the program's own message says
    // what is wrong, through a link as before.
    measured = {};
    if (sys::symlinkat(image.c_str(), fd_, (name + "/" + image_file_name).c_str()) != 0) {
        const int err = errno;
        discard(name);
        throw BatchError(system_message("cannot link " + image + " into " + path_, err));
    }
    return name;
}

std::string ScratchArea::read_first_line(const std::string& path, bool must_read) const {
    // A file that is not there says nothing; one that cannot be read would
    // lose what it says: the batch's failure when `must_read`.
    const auto refused = [&](int error) {
        if (must_read && error != ENOENT) throw BatchError(system_message("cannot read " + path_ + "/" + path, error));
        return std::string();
    };
    // O_NOFOLLOW refuses a link left under this name, and O_NONBLOCK keeps the open from waiting
    // on a named pipe.
    const int fd = sys::openat(fd_, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refused(errno);
    char buffer[512];
    std::string text;
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            const int error = errno;
            sys::close(fd);
            return refused(error);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Whole chunks are kept, so bytes after the newline may come back with the line. Without a
        // newline, full reads of 512 bytes stop after the eighth, at 4096.
        if (text.find('\n') != std::string::npos || text.size() >= 4096) break;
    }
    sys::close(fd);
    return text;
}

std::string ScratchArea::read_result(const std::string& name) const {
    return read_first_line(name + "/" + result_file_name, true);
}

std::string ScratchArea::read_assessment(const std::string& name) const {
    // A trace of every turn the search can make takes well under this.
    constexpr std::size_t cap = 1 << 20;
    const int fd = sys::openat(fd_, (name + "/" + assessment_file_name).c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A text of exactly 1048576 bytes is still returned; a longer one is dropped whole, so the
        // caller does not get a cut one.
        if (text.size() > cap) {
            text.clear();
            break;
        }
    }
    sys::close(fd);
    return text;
}

bool ScratchArea::has_assessment(const std::string& name) const {
    return sys::faccessat(fd_, (name + "/" + assessment_file_name).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string ScratchArea::keep_pictures(const std::string& name) {
    const std::string kept = "pictures-" + std::to_string(next_pictures_++);
    // A rename within the area moves the file without copying it. It has to come before discard,
    // which removes the pictures file by name.
    if (sys::renameat(fd_, (name + "/" + pictures_file_name).c_str(), fd_, kept.c_str()) != 0) return {};
    return path_ + "/" + kept;
}

bool ScratchArea::discard(const std::string& name) noexcept {
    // A name with a slash could reach beyond one image directory and an empty one names none, so
    // both are turned away before anything is removed.
    if (name.empty() || name.find('/') != std::string::npos) return false;
    // What the worker and the program leave, each removed by name; anything
    // else, the long way.
    for (const char* file : scratch_file_names) sys::unlinkat(fd_, (name + "/" + file).c_str(), 0);
    // This succeeds only on an empty directory, which shows that nothing beyond the listed files
    // was left.
    if (sys::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    remove_tree(fd_, name.c_str());
    return false;
}

}  // namespace anglerot::batch
