// Folders and the names in them: listing, resolving, watching, and the
// process's own place among them. As sys/calls.hpp.
#pragma once

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "sys/calls.hpp"
#include "sys/fault.hpp"

namespace anglerot::sys {

inline DIR* opendir(const char* path) {
    return detail::retried(Call::opendir, static_cast<DIR*>(nullptr), [&] { return ::opendir(path); });
}
// On success the listing owns `fd`; on a refusal the caller still does.
inline DIR* fdopendir(int fd) {
    return detail::retried(Call::opendir, static_cast<DIR*>(nullptr), [&] { return ::fdopendir(fd); });
}
// Null at the end with errno 0, or null with the errno of a refusal: a
// caller that must have every name looks at errno.
inline dirent* readdir(DIR* dir) {
    for (;;) {
        errno = 0;
        dirent* entry = injected(Call::readdir) ? nullptr : ::readdir(dir);
        if (entry != nullptr || errno != EINTR) return entry;
    }
}
// Gives the descriptor back whatever it says, as close does.
inline int closedir(DIR* dir) { return ::closedir(dir); }

// `resolved` holds PATH_MAX bytes.
inline char* realpath(const char* path, char* resolved) {
    return detail::retried(Call::realpath, static_cast<char*>(nullptr), [&] { return ::realpath(path, resolved); });
}
inline char* getcwd(char* buffer, std::size_t size) {
    return detail::retried(Call::getcwd, static_cast<char*>(nullptr), [&] { return ::getcwd(buffer, size); });
}
inline ssize_t readlink(const char* path, char* buffer, std::size_t size) {
    return detail::retried(Call::readlink, ssize_t{-1}, [&] { return ::readlink(path, buffer, size); });
}
inline int chdir(const char* path) {
    return detail::retried(Call::chdir, -1, [&] { return ::chdir(path); });
}

inline int inotify_init1(int flags) {
    return detail::retried(Call::inotify, -1, [&] { return ::inotify_init1(flags); });
}
inline int inotify_add_watch(int fd, const char* path, std::uint32_t events) {
    return detail::retried(Call::watch, -1, [&] { return ::inotify_add_watch(fd, path, events); });
}

}  // namespace anglerot::sys
