/*
 * Sorts a directory entry into frame or reason for not being one, trying the cheap tests first:
 * the name, then a stat, then the first 16 bytes. A later test runs only when the earlier ones did
 * not settle the answer. The reason returned is what why_not_a_frame() later puts into words.
 */
#include "batch/plan/frame_rule.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <span>

#include "formats/frame_read.hpp"
#include "sys/calls.hpp"

namespace anglerot::batch {
namespace {

// Case matters and a bare ".pgm" does not count: "A.PGM" is left to the test of its content.
bool is_image_name(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".pgm") == 0;
}

}  // namespace

bool hidden_name(const std::string& name) { return name.empty() || name[0] == '.'; }

int look_at(int dir_fd, const char* path, struct stat& st, int flags) {
    const int looked = sys::fstatat(dir_fd, path, &st, flags);
    if (looked == 0 || errno != ENOENT) return looked;
    return sys::fstatat(dir_fd, path, &st, flags);
}

NotAFrame not_a_frame(int dir_fd, const std::string& name) {
    if (hidden_name(name)) return NotAFrame::hidden;
    // Taken by name alone, without a look at the file: a missing or broken *.pgm still counts as a
    // frame.
    if (is_image_name(name)) return NotAFrame::no;
    struct stat st {};
    // Flags 0 follow symbolic links, so a link is judged by its target.
    if (look_at(dir_fd, name.c_str(), st, 0) != 0) return NotAFrame::missing;
    if (!S_ISREG(st.st_mode)) return NotAFrame::not_regular;
    // The entry can be replaced after the stat; O_NONBLOCK keeps an open of a FIFO from waiting
    // for a writer.
    const int fd = sys::openat(dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return NotAFrame::unreadable;
    unsigned char head[16];
    const ssize_t n = sys::pread(fd, head, sizeof head, 0);
    sys::close(fd);
    if (n < 0) return NotAFrame::unreadable;
    // A short file gives a shorter span, an empty one an empty span; bytes of head past n are not
    // set.
    const std::span<const unsigned char> bytes(head, static_cast<std::size_t>(n));
    if (formats::detect(bytes) != formats::Format::other) return NotAFrame::no;
    // A plain grey map under any name.
    if (n >= 3 && head[0] == 'P' && head[1] == '2' && std::isspace(head[2])) return NotAFrame::no;
    return NotAFrame::other_format;
}

std::string why_not_a_frame(NotAFrame why, bool many) {
    switch (why) {
        case NotAFrame::no:
            return {};
        case NotAFrame::hidden:
            return many ? "that are hidden" : "that is hidden";
        case NotAFrame::missing:
            return "that could not be found";
        case NotAFrame::not_regular:
            return many ? "that are not regular files" : "that is not a regular file";
        case NotAFrame::unreadable:
            return "that cannot be read";
        case NotAFrame::other_format:
            return many ? "that are not frames of a format the batch reads"
                        : "that is not a frame of a format the batch reads";
    }
    return {};
}

}  // namespace anglerot::batch
