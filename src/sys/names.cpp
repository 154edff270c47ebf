#include "sys/fault.hpp"

namespace anglerot::sys {

const char* call_name(Call kind) noexcept {
    static constexpr const char* names[call_kinds] = {
        "open", "read", "pread", "write", "fsync", "rename", "unlink", "mmap", "madvise",
        "fork", "pipe", "waitpid", "close", "dup2", "mkdir", "symlink", "exec", "send", "recv", "copy", "poll",
        "alloc",
    };
    const int i = static_cast<int>(kind);
    return i >= 0 && i < call_kinds ? names[i] : "any";
}

}  // namespace anglerot::sys
