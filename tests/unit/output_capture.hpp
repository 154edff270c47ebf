// Shared by the unit tests: what a piece of work wrote to standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "frame/connection.hpp"

namespace anglerot::testing {

// Runs `work` with standard output going to a temporary file; returns what it
// wrote, the connection's buffer written out included.
inline std::string captured_output(const std::function<void()>& work) {
    frame::standard_output().write_out();
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "tmpfile failed";
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(fileno(file), 1);
    work();
    frame::standard_output().write_out();
    dup2(saved, 1);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

}  // namespace anglerot::testing
