/*
 * Builds the list of paths to measure, from arguments, scanned directories or a list file, and
 * then narrows it. add_path() hands a directory to a scan that asks not_a_frame() about its
 * entries, appends the frames to the caller's list and counts the rest in Skipped.
 * drop_duplicates() and shard_of() work on a finished list. Order is kept throughout, because a
 * shard is chosen by position.
 */
#include "batch/plan/input_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "batch/batch_error.hpp"
#include "batch/plan/frame_rule.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"

namespace anglerot::batch {
namespace {

std::string joined(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Appends the frames of one directory, calling itself for subdirectories. Names are collected and
// sorted before any is judged, as readdir gives them in no fixed order.
void add_directory(std::vector<std::string>& list, const std::string& path, bool recursive, Skipped* skipped) {
    const int fd = sys::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw BatchError(system_message("cannot list directory " + path, errno));
    // From here the stream owns fd: closedir() closes it, so it is closed by hand only when
    // fdopendir fails. It stays open through the loop below, which looks names up relative to it.
    DIR* dir = sys::fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        sys::close(fd);
        throw BatchError(system_message("cannot list directory " + path, err));
    }
    std::vector<std::string> names;
    while (const dirent* entry = sys::readdir(dir)) {
        if (!hidden_name(entry->d_name)) names.emplace_back(entry->d_name);
    }
    // A null entry stands for the end as well as for an error, and errno tells them apart; it is
    // saved before closedir() can change it.
    const int err = errno;
    if (err != 0) {
        sys::closedir(dir);
        throw BatchError(system_message("cannot list directory " + path, err));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (recursive) {
            struct stat st {};
            // Links are not followed here, so a link to a parent directory cannot make the
            // recursion endless.
            if (look_at(fd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                add_directory(list, joined(path, name), recursive, skipped);
                continue;
            }
        }
        const NotAFrame why = not_a_frame(fd, name);
        if (why == NotAFrame::no)
            list.push_back(joined(path, name));
        else if (skipped != nullptr)
            skipped->add(why, joined(path, name));
    }
    sys::closedir(dir);
}

}  // namespace

void Skipped::add(NotAFrame reason, const std::string& path) {
    Group& group = groups_[reason];
    ++group.count;
    // The count goes on after the names stop, which keeps memory small for a directory with many
    // skipped files.
    if (group.first.size() < names_kept) group.first.push_back(path);
}

std::vector<std::string> Skipped::lines() const {
    std::vector<std::string> out;
    // The map is sorted by enum value, so the lines come out in the order NotAFrame declares.
    for (const auto& [reason, group] : groups_) {
        std::string line = "skipped " + std::to_string(group.count) + (group.count == 1 ? " file" : " files") +
                           " of the directories given " + why_not_a_frame(reason, group.count > 1) + ": ";
        for (std::size_t i = 0; i < group.first.size(); ++i) line += (i == 0 ? "" : ", ") + group.first[i];
        // With 7 files, five are named and the line ends in "and 2 more".
        if (group.count > group.first.size())
            line += " and " + std::to_string(group.count - group.first.size()) + " more";
        out.push_back(std::move(line));
    }
    return out;
}

void add_path(std::vector<std::string>& list, const std::string& path, bool recursive, Skipped* skipped) {
    struct stat st {};
    // stat follows links, opens nothing: a FIFO given here must not block.
    if (look_at(AT_FDCWD, path.c_str(), st, 0) == 0 && S_ISDIR(st.st_mode))
        add_directory(list, path, recursive, skipped);
    else
        list.push_back(path);
}

// `current` outlives each read, so a path cut by the end of the buffer is completed by the next
// one.
std::vector<std::string> read_list(int fd, char separator, const std::string& name) {
    std::vector<std::string> paths;
    std::string current;
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            throw BatchError(system_message("cannot read the list " + name, errno));
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == separator) {
                // A list saved with CR LF line ends: the CR is not the name's.
                if (separator == '\n' && !current.empty() && current.back() == '\r') current.pop_back();
                if (!current.empty()) paths.push_back(std::move(current));
                // After the move the string's content is unspecified; clear() makes it empty
                // again.
                current.clear();
            } else {
                current.push_back(buffer[i]);
            }
        }
    }
    // The last item may lack a separator after it, so it gets the same treatment once more.
    if (separator == '\n' && !current.empty() && current.back() == '\r') current.pop_back();
    if (!current.empty()) paths.push_back(std::move(current));
    return paths;
}

void drop_duplicates(std::vector<std::string>& list) {
    std::unordered_set<std::string> seen;
    seen.reserve(list.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (seen.insert(list[i]).second) {
            // `seen` holds its own copy, so the entry can be moved down; the test avoids moving a
            // string onto itself.
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
}

// For k = 2, n = 3 and 7 entries it takes positions 1 and 4. Both must be at least 1: k = 0 would
// wrap around in k - 1, and n = 0 would never advance.
std::vector<std::string> shard_of(const std::vector<std::string>& list, unsigned k, unsigned n) {
    std::vector<std::string> part;
    for (std::size_t i = k - 1; i < list.size(); i += n) part.push_back(list[i]);
    return part;
}

}  // namespace anglerot::batch
