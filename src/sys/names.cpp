/*
 * Turns a Call into its text name, using the enumerator's value as a table index.
 */
#include "sys/fault.hpp"

#include <iterator>

namespace anglerot::sys {

const char* call_name(Call kind) noexcept {
    // Kept in the order of Call's enumerators: the assertion below compares only counts, so a
    // swapped pair would still compile.
    static constexpr const char* names[] = {
        "open", "read", "pread", "write", "fsync", "rename", "unlink", "mmap", "madvise",
        "fork", "pipe", "waitpid", "close", "dup2", "mkdir", "symlink", "exec", "send", "recv", "copy", "poll",
        "stat", "fstat", "access", "seek", "truncate", "chmod", "lock", "opendir", "readdir", "realpath", "getcwd",
        "readlink", "chdir", "socket", "memfd", "inotify", "watch", "signalfd", "prctl", "affinity", "alloc",
    };
    static_assert(std::size(names) == call_kinds, "a name for every kind");
    const int i = static_cast<int>(kind);
    // Call::count is one past the table and gives "any".
    return i >= 0 && i < call_kinds ? names[i] : "any";
}

}  // namespace anglerot::sys
