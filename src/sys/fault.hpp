// The kinds of call that reach the outside world, and the countdown that
// test builds (ANGLEROT_FAULTS) use to make one of them fail on purpose.
#pragma once

#include <cerrno>

namespace anglerot::sys {

enum class Call : int {
    open, read, pread, write, fsync, rename, unlink, mmap, madvise,
    fork, pipe, waitpid, close, dup2, mkdir, symlink, exec, send, recv, copy, poll,
    stat, fstat, access, seek, truncate, chmod, lock, opendir, readdir, realpath, getcwd, readlink, chdir,
    socket, memfd, inotify, watch, signalfd, prctl, affinity, alloc,
    count,  // the number of kinds, not a kind
};

inline constexpr int call_kinds = static_cast<int>(Call::count);

// The name used in ANGLEROT_FAULT_CALL and in the counts file.
const char* call_name(Call kind) noexcept;

#ifdef ANGLEROT_FAULTS
// Counts the call; true, with errno set, when this one is to fail.
bool injected(Call kind) noexcept;
#else
constexpr bool injected(Call) noexcept { return false; }
#endif

}  // namespace anglerot::sys
