/*
 * Builds the list of frames to measure from paths, directories and list files. A path that is no
 * directory is taken as given, while the entries of a directory are chosen by name or by their
 * first bytes, and the rejected ones are grouped by reason for one message each. Removing
 * duplicates and taking a shard work on a finished list and keep its order. A shard is chosen by
 * position, so all shards must start from the same list.
 */
#include "batch/input_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <span>
#include <unordered_set>

#include "batch/batch_error.hpp"
#include "formats/frame_read.hpp"

namespace anglerot::batch {
namespace {

// ".pgm" alone is too short, and the case counts: "A.PGM" is judged by its content instead.
bool is_image_name(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".pgm") == 0;
}

std::string joined(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Why a file of a directory is not a frame to measure; empty when it is. Only
// regular files are opened (without waiting: a FIFO is never one).
std::string reason_to_skip(int dir_fd, const std::string& name) {
    struct stat st {};
    // Links are followed here, so a link to a regular file can be a frame.
    if (fstatat(dir_fd, name.c_str(), &st, 0) != 0) return "it cannot be found";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // The name may point to something else since fstatat; the flags keep the open from waiting on
    // a FIFO or acquiring a controlling terminal.
    const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return "it cannot be read";
    unsigned char head[16];
    ssize_t n;
    do n = pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) return "it cannot be read";
    const std::span<const unsigned char> bytes(head, static_cast<std::size_t>(n));
    if (anglerot::formats::detect(bytes) != anglerot::formats::Format::other) return {};
    // A plain grey map under any name.
    if (n >= 3 && head[0] == 'P' && head[1] == '2' && std::isspace(head[2])) return {};
    return "it is not a frame of a format the batch reads";
}

// Goes depth first, and each level keeps its directory open until its entries are done.
void add_directory(std::vector<std::string>& list, const std::string& path, bool recursive, Skipped* skipped) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw BatchError(system_message("cannot list directory " + path, errno));
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        // fdopendir takes over the descriptor only on success; after that closedir closes it.
        close(fd);
        throw BatchError(system_message("cannot list directory " + path, err));
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error. Only an errno cleared before each call
    // tells them apart.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        // This also drops "." and "..", which the recursion must not enter.
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int err = errno;
    if (err != 0) {
        closedir(dir);
        throw BatchError(system_message("cannot list directory " + path, err));
    }
    // readdir promises no order; sorting gives the same list for the same names, which shard_of
    // needs.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (recursive) {
            struct stat st {};
            // A link to a directory is not entered, so links cannot lead the recursion in circles.
            // It falls through to the tests for files.
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                add_directory(list, joined(path, name), recursive, skipped);
                continue;
            }
        }
        // Accepted unopened, so an unreadable .pgm stays in the list and is not reported as
        // skipped.
        if (is_image_name(name)) {
            list.push_back(joined(path, name));
            continue;
        }
        const std::string reason = reason_to_skip(fd, name);
        if (reason.empty())
            list.push_back(joined(path, name));
        else if (skipped != nullptr)
            skipped->add(reason, joined(path, name));
    }
    // This closes `fd` as well, so it has to come after the loop that uses it.
    closedir(dir);
}

}  // namespace

void Skipped::add(const std::string& reason, const std::string& path) {
    Group& group = groups_[reason];
    ++group.count;
    // The count goes on when no more names are kept: 5 files with 3 names kept end in "and 2
    // more".
    if (group.first.size() < names_kept) group.first.push_back(path);
}

std::vector<std::string> Skipped::lines() const {
    std::vector<std::string> out;
    for (const auto& [reason, group] : groups_) {
        std::string line = "skipped " + std::to_string(group.count) + (group.count == 1 ? " file" : " files") +
                           " of the directories given, as " + reason + ": ";
        for (std::size_t i = 0; i < group.first.size(); ++i) line += (i == 0 ? "" : ", ") + group.first[i];
        if (group.count > group.first.size())
            line += " and " + std::to_string(group.count - group.first.size()) + " more";
        out.push_back(std::move(line));
    }
    return out;
}

// A path that cannot be found is listed too, not refused here.
void add_path(std::vector<std::string>& list, const std::string& path, bool recursive, Skipped* skipped) {
    struct stat st {};
    // stat follows links, opens nothing: a FIFO given here must not block.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        add_directory(list, path, recursive, skipped);
    else
        list.push_back(path);
}

std::vector<std::string> read_list(int fd, char separator, const std::string& name) {
    std::vector<std::string> paths;
    // Lives across reads, so a name split between two chunks is joined again.
    std::string current;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw BatchError(system_message("cannot read the list " + name, errno));
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == separator) {
                // A list saved with CR LF line ends: the CR is not the name's.
                if (separator == '\n' && !current.empty() && current.back() == '\r') current.pop_back();
                // Empty entries are dropped, such as blank lines.
                if (!current.empty()) paths.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(buffer[i]);
            }
        }
    }
    // The last name may lack its separator and gets the same treatment.
    if (separator == '\n' && !current.empty() && current.back() == '\r') current.pop_back();
    if (!current.empty()) paths.push_back(std::move(current));
    return paths;
}

// Packs the list in place and keeps the first of equal strings: a, b, a, c becomes a, b, c. Only
// the text is compared, so "./a" and "a" both stay.
void drop_duplicates(std::vector<std::string>& list) {
    std::unordered_set<std::string> seen;
    seen.reserve(list.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (seen.insert(list[i]).second) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
}

// Counts shards from 1 and needs 1 <= k <= n; with n = 0 the index would not advance. For 7
// entries, k = 2 and n = 3 give indexes 1 and 4.
std::vector<std::string> shard_of(const std::vector<std::string>& list, unsigned k, unsigned n) {
    std::vector<std::string> part;
    for (std::size_t i = k - 1; i < list.size(); i += n) part.push_back(list[i]);
    return part;
}

}  // namespace anglerot::batch
