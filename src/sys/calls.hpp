// Thin wrappers over the system calls the project makes (the rest are in
// sys/folders.hpp and sys/process.hpp): nothing outside src/sys calls the
// system itself (tests/layout/check_syscalls.sh). Each that its caller may
// see fail (poll and close aside) retries an interrupted call (EINTR) itself,
// so callers never do; in test builds each (munmap aside) is counted and may be made to fail
// (sys/fault.hpp). Elsewhere they are the plain call.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "sys/fault.hpp"

namespace anglerot::sys {

namespace detail {
// `call` again while it ends in EINTR, real or injected; `failed` is what the
// call returns when refused.
template <class Result, class Call_>
inline Result retried(Call kind, Result failed, Call_ call) {
    for (;;) {
        const Result r = injected(kind) ? failed : call();
        if (r != failed || errno != EINTR) return r;
    }
}
}  // namespace detail

inline int open(const char* path, int flags, mode_t mode = 0) {
    return detail::retried(Call::open, -1, [&] { return ::open(path, flags, mode); });
}
inline int openat(int dir, const char* path, int flags, mode_t mode = 0) {
    return detail::retried(Call::open, -1, [&] { return ::openat(dir, path, flags, mode); });
}
// A read or write may still move fewer bytes than asked.
inline ssize_t read(int fd, void* data, std::size_t size) {
    return detail::retried(Call::read, ssize_t{-1}, [&] { return ::read(fd, data, size); });
}
inline ssize_t pread(int fd, void* data, std::size_t size, off_t at) {
    return detail::retried(Call::pread, ssize_t{-1}, [&] { return ::pread(fd, data, size, at); });
}
inline ssize_t write(int fd, const void* data, std::size_t size) {
    return detail::retried(Call::write, ssize_t{-1}, [&] { return ::write(fd, data, size); });
}
inline int fsync(int fd) {
    return detail::retried(Call::fsync, -1, [&] { return ::fsync(fd); });
}
inline int fdatasync(int fd) {
    return detail::retried(Call::fsync, -1, [&] { return ::fdatasync(fd); });
}
inline int rename(const char* from, const char* to) {
    return detail::retried(Call::rename, -1, [&] { return std::rename(from, to); });
}
inline int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return detail::retried(Call::rename, -1, [&] { return ::renameat(from_dir, from, to_dir, to); });
}
inline int unlink(const char* path) {
    return detail::retried(Call::unlink, -1, [&] { return ::unlink(path); });
}
inline int unlinkat(int dir, const char* path, int flags) {
    return detail::retried(Call::unlink, -1, [&] { return ::unlinkat(dir, path, flags); });
}
inline int rmdir(const char* path) {
    return detail::retried(Call::unlink, -1, [&] { return ::rmdir(path); });
}
inline void* mmap(void* at, std::size_t length, int protection, int flags, int fd, off_t offset) {
    return detail::retried(Call::mmap, MAP_FAILED, [&] { return ::mmap(at, length, protection, flags, fd, offset); });
}
// Giving memory back is not refused on purpose: nobody could act on it.
inline int munmap(void* at, std::size_t length) { return ::munmap(at, length); }
inline int madvise(void* at, std::size_t length, int advice) {
    return detail::retried(Call::madvise, -1, [&] { return ::madvise(at, length, advice); });
}
inline pid_t fork() {
    return detail::retried(Call::fork, pid_t{-1}, [] { return ::fork(); });
}
inline int pipe2(int fds[2], int flags) {
    return detail::retried(Call::pipe, -1, [&] { return ::pipe2(fds, flags); });
}
inline pid_t waitpid(pid_t pid, int* status, int options) {
    return detail::retried(Call::waitpid, pid_t{-1}, [&] { return ::waitpid(pid, status, options); });
}
// The descriptor is gone whatever close says (Linux): never retried, and a
// refusal comes after the real close.
inline int close(int fd) {
    const int r = ::close(fd);
    if (injected(Call::close)) return errno == EINTR ? 0 : -1;
    return r != 0 && errno == EINTR ? 0 : r;
}
inline int dup2(int from, int to) {
    return detail::retried(Call::dup2, -1, [&] { return ::dup2(from, to); });
}
// A failed try may leave its own letters in place of the XXXXXX: each try
// starts again from the pattern.
inline char* mkdtemp(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    return detail::retried(Call::mkdir, static_cast<char*>(nullptr), [&] {
        if (length >= 6) std::memset(pattern + length - 6, 'X', 6);
        return ::mkdtemp(pattern);
    });
}
inline int mkdirat(int dir, const char* path, mode_t mode) {
    return detail::retried(Call::mkdir, -1, [&] { return ::mkdirat(dir, path, mode); });
}
inline int symlinkat(const char* target, int dir, const char* path) {
    return detail::retried(Call::symlink, -1, [&] { return ::symlinkat(target, dir, path); });
}
inline ssize_t send(int fd, const void* data, std::size_t size, int flags) {
    return detail::retried(Call::send, ssize_t{-1}, [&] { return ::send(fd, data, size, flags); });
}
inline ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    return detail::retried(Call::send, ssize_t{-1}, [&] { return ::sendmsg(fd, message, flags); });
}
inline ssize_t recv(int fd, void* data, std::size_t size, int flags) {
    return detail::retried(Call::recv, ssize_t{-1}, [&] { return ::recv(fd, data, size, flags); });
}
inline ssize_t recvmsg(int fd, msghdr* message, int flags) {
    return detail::retried(Call::recv, ssize_t{-1}, [&] { return ::recvmsg(fd, message, flags); });
}
inline int socketpair(int domain, int type, int protocol, int ends[2]) {
    return detail::retried(Call::socket, -1, [&] { return ::socketpair(domain, type, protocol, ends); });
}
// Tuning, and the end of a conversation: nobody acts on their refusal.
inline int setsockopt(int fd, int level, int option, const void* value, socklen_t size) {
    return ::setsockopt(fd, level, option, value, size);
}
inline int shutdown(int fd, int how) { return ::shutdown(fd, how); }
inline ssize_t copy_file_range(int in, int out, std::size_t size) {
    return detail::retried(Call::copy, ssize_t{-1},
                           [&] { return ::copy_file_range(in, nullptr, out, nullptr, size, 0); });
}
inline int stat(const char* path, struct stat* info) {
    return detail::retried(Call::stat, -1, [&] { return ::stat(path, info); });
}
inline int lstat(const char* path, struct stat* info) {
    return detail::retried(Call::stat, -1, [&] { return ::lstat(path, info); });
}
inline int fstatat(int dir, const char* path, struct stat* info, int flags) {
    return detail::retried(Call::stat, -1, [&] { return ::fstatat(dir, path, info, flags); });
}
inline int fstat(int fd, struct stat* info) {
    return detail::retried(Call::fstat, -1, [&] { return ::fstat(fd, info); });
}
inline int access(const char* path, int what) {
    return detail::retried(Call::access, -1, [&] { return ::access(path, what); });
}
inline int faccessat(int dir, const char* path, int what, int flags) {
    return detail::retried(Call::access, -1, [&] { return ::faccessat(dir, path, what, flags); });
}
inline off_t lseek(int fd, off_t offset, int whence) {
    return detail::retried(Call::seek, off_t{-1}, [&] { return ::lseek(fd, offset, whence); });
}
inline int ftruncate(int fd, off_t length) {
    return detail::retried(Call::truncate, -1, [&] { return ::ftruncate(fd, length); });
}
inline int fchmod(int fd, mode_t mode) {
    return detail::retried(Call::chmod, -1, [&] { return ::fchmod(fd, mode); });
}
inline int flock(int fd, int operation) {
    return detail::retried(Call::lock, -1, [&] { return ::flock(fd, operation); });
}
// The flags of a descriptor, read or set, or whether it is open at all:
// nothing that a refusal could come from but a descriptor not open.
inline int fcntl(int fd, int command, int argument = 0) { return ::fcntl(fd, command, argument); }
// Its refusal is the answer: not a terminal.
inline int isatty(int fd) { return ::isatty(fd); }
// An open, of a new file under a fresh name.
inline int mkostemp(char* pattern, int flags) {
    const std::size_t length = std::strlen(pattern);
    return detail::retried(Call::open, -1, [&] {
        if (length >= 6) std::memset(pattern + length - 6, 'X', 6);
        return ::mkostemp(pattern, flags);
    });
}
inline int memfd_create(const char* name, unsigned flags) {
    return detail::retried(Call::memfd, -1, [&] { return ::memfd_create(name, flags); });
}

// Writes all of [data, data + size), going on after each short write.
// Returns the count written before a refusal, whose errno goes to `error`
// (EIO for a write that took nothing).
inline std::size_t write_all(int fd, const void* data, std::size_t size, int& error) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = sys::write(fd, bytes + done, size - done);
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Appends what `fd` holds from where it stands to its end. 0, or the errno
// of the read refused, what came before it left in `into`.
inline int read_all(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0) return errno;
        if (n == 0) return 0;
        into.append(buffer, static_cast<std::size_t>(n));
    }
}

// Not retried: an interrupted wait goes back to its caller, which looks at
// the signal that interrupted it.
inline int poll(pollfd* fds, nfds_t count, int timeout_ms) {
    return injected(Call::poll) ? -1 : ::poll(fds, count, timeout_ms);
}
// Returns only when it fails.
inline int execve(const char* path, char* const argv[], char* const envp[]) {
    return detail::retried(Call::exec, -1, [&] { return ::execve(path, argv, envp); });
}

}  // namespace anglerot::sys
