#include "frame/file_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/calls.hpp"

namespace anglerot::frame {

namespace {

// Only the system's answer no counts: any other refusal (EIO, ENOMEM...)
// answers nothing, and the open itself then meets the trouble and names it.
bool allowed(const char* path, int what) {
    if (sys::faccessat(AT_FDCWD, path, what, AT_EACCESS) == 0) return true;
    switch (errno) {
        case EACCES: case EPERM: case EROFS: case ETXTBSY: case ENOENT: case ENOTDIR: return false;
        default: return true;
    }
}

}  // namespace

OpenedFile open_by_name(const char* name, bool create, bool never_write) {
    const char* judged = allowed(name, F_OK) ? name : ".";
    const bool may_read = allowed(judged, R_OK);
    const bool may_write = allowed(judged, W_OK);

    OpenedFile opened;
    struct stat info {};
    int flags = O_RDWR;
    if (may_read && !may_write) {
        flags = O_RDONLY;
        opened.access = Access::read_only;
    } else if (may_write && !may_read) {
        flags = O_WRONLY;
        opened.access = Access::write_only;
    }
    if (never_write && opened.access == Access::write_only && sys::stat(name, &info) == 0 && S_ISREG(info.st_mode))
        return opened;
    // An input pipe opened for writing as well would be its own writer: once
    // the real writer has gone, a read would wait forever for the end.
    if (!create && flags == O_RDWR && (never_write || (sys::stat(name, &info) == 0 && S_ISFIFO(info.st_mode)))) {
        flags = O_RDONLY;
        opened.access = Access::read_only;
    }
    // An input pipe is opened as every reader opens one: the open waits for
    // a writer, so what is read does not depend on who was scheduled first.
    // An output pipe without a reader is refused at once (O_NONBLOCK for the
    // open only) rather than holding the result back.
    if (create) flags |= O_CREAT | O_NONBLOCK;
    int fd = sys::open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    if (create) {
        int status = sys::fcntl(fd, F_GETFL);
        if (status >= 0) sys::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    opened.fd = fd;
    return opened;
}

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (sys::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number, which is this one.
            int held = sys::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                sys::dup2(held, fd);
                sys::close(held);
            }
        }
    }
}

}  // namespace anglerot::frame
