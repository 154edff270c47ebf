// What every fuzz program does before and around each input.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/failure.hpp"

namespace anglerot::fuzzing {

// "$TMPDIR/<name>.XXXXXX" (/tmp without TMPDIR), for mkdtemp.
inline std::string scratch_pattern(const char* name) {
    const char* root = std::getenv("TMPDIR");
    return std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/" + name + ".XXXXXX";
}

// Works in a directory of its own, with standard output and diagnostics
// thrown away (they would drown the fuzzer's own output), and every stop
// turned into an exception so that the next input can follow.
inline void enter_scratch_directory(char* pattern) {
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    frame::set_diagnostic_fd(null_fd);
    frame::set_process_end(frame::throw_stopped);
}

// The input becomes "rotain.pgm" in the current directory.
inline void write_input_file(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen("rotain.pgm", "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace anglerot::fuzzing
