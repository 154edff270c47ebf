#include "batch/output/csv_rewrite.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "batch/batch_error.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"

namespace anglerot::batch {
namespace {

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkostemp in the folder of `path`, under `prefix`; -1 with errno set.
int make_hidden(const std::string& prefix, std::string& name) {
    name = prefix + "XXXXXX";
    return sys::mkostemp(name.data(), O_CLOEXEC);
}

void write_all(int fd, const std::string& bytes, const std::string& name) {
    int error = 0;
    if (sys::write_all(fd, bytes.data(), bytes.size(), error) != bytes.size())
        throw BatchError(system_message("cannot write " + name, error));
}

}  // namespace

std::string replacement_prefix(const std::string& path) {
    const std::string folder = folder_of(path);
    return (folder == "/" ? "" : folder) + "/." + base_of(path) + ".anglerot-batch-new.";
}

int replace_whole(const std::string& path, const std::string& bytes, unsigned mode) {
    std::string temp;
    const int fd = make_hidden(replacement_prefix(path), temp);
    if (fd < 0) throw BatchError(system_message("cannot write a new " + path + " beside it", errno));
    try {
        write_all(fd, bytes, path);
        if (sys::fchmod(fd, static_cast<mode_t>(mode)) != 0 || sys::fsync(fd) != 0)
            throw BatchError(system_message("cannot write " + path, errno));
        // Nobody else knows this file yet: the lock is ours at once.
        if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0) throw BatchError(system_message("cannot lock " + path, errno));
        if (sys::rename(temp.c_str(), path.c_str()) != 0) throw BatchError(system_message("cannot replace " + path, errno));
    } catch (...) {
        sys::close(fd);
        sys::unlink(temp.c_str());
        throw;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = sys::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        sys::fsync(dir);
        sys::close(dir);
    }
    if (sys::lseek(fd, 0, SEEK_END) < 0) {
        sys::close(fd);
        throw BatchError(system_message("cannot append to " + path, errno));
    }
    return fd;
}

void remove_abandoned_replacements(const std::string& path) {
    const std::string prefix = replacement_prefix(path);
    const std::string folder = folder_of(path);
    const std::string start = prefix.substr(prefix.rfind('/') + 1);
    DIR* dir = sys::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    // A listing cut short leaves some for the next run: nothing is lost.
    while (const dirent* entry = sys::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == start.size() + 6 && name.compare(0, start.size(), start) == 0) names.push_back(name);
    }
    sys::closedir(dir);
    for (const std::string& name : names) sys::unlink((folder + "/" + name).c_str());
}

void check_folder_writable(const std::string& path, const std::string& what) {
    struct stat st {};
    if (sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw BatchError("cannot write " + what + " " + path + ": it is a directory");
    const std::string folder = folder_of(path);
    const std::string cannot = "cannot write " + what + " " + path + ": ";
    // Each message names the call that failed: the folder's, or the new file's.
    if (sys::stat(folder.c_str(), &st) != 0) throw BatchError(system_message(cannot + "its folder " + folder, errno));
    if (!S_ISDIR(st.st_mode)) throw BatchError(cannot + "its folder " + folder + " is not a directory");
    std::string probe;
    const int fd = make_hidden(folder + "/.anglerot-batch-check.", probe);
    if (fd < 0) {
        const int err = errno;
        // A folder such as /proc says ENOENT of any new name.
        const std::string hint = err == ENOENT ? ", as the folder takes no new files" : "";
        throw BatchError(system_message(cannot + "cannot make a file in its folder " + folder + hint, err));
    }
    sys::close(fd);
    // A second try where the first failed: a probe left behind is litter.
    if (sys::unlink(probe.c_str()) != 0) sys::unlink(probe.c_str());
}

}  // namespace anglerot::batch
