#include "formats/frame_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "sys/calls.hpp"

namespace anglerot::formats {

OpenedFrame open_frame(const char* path) {
    OpenedFrame opened;
    struct stat st {};
    // A stat that says the file is not there is asked once more before the
    // file is left to the program's reading: a frame taken for a plain grey
    // map would be misread, not refused.
    const bool looked = sys::stat(path, &st) == 0 || (errno == ENOENT && sys::stat(path, &st) == 0);
    if (!looked || !S_ISREG(st.st_mode)) return opened;
    opened.fd = sys::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened.fd < 0) return opened;
    unsigned char head[16];
    const ssize_t n = sys::pread(opened.fd, head, sizeof head, 0);
    if (n < 0) {
        opened.error = errno;
        sys::close(opened.fd);
        opened.fd = -1;
        return opened;
    }
    if (n > 0) opened.format = detect(std::span<const unsigned char>(head, static_cast<std::size_t>(n)));
    return opened;
}

}  // namespace anglerot::formats
