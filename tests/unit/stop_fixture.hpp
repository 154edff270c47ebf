// Shared by the unit tests: turns every stop into frame::Stopped and collects
// what the stop wrote as diagnostics.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frame/failure.hpp"

namespace anglerot::testing {

// Reads back everything written to a descriptor-backed temporary file.
inline std::string read_all(int fd) {
    std::string all;
    char chunk[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
    return all;
}

inline int temporary_fd() {
    std::FILE* file = std::tmpfile();
    return dup(fileno(file));  // the FILE itself is reclaimed at exit
}

class StopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostics_fd_ = temporary_fd();
        frame::set_process_end(frame::throw_stopped);
        frame::set_diagnostic_fd(diagnostics_fd_);
        frame::reset_for_next_run();
    }
    void TearDown() override {
        frame::reset_for_next_run();
        frame::set_diagnostic_fd(2);
        close(diagnostics_fd_);
    }
    std::string diagnostics() { return read_all(diagnostics_fd_); }
    void start_again() {
        frame::reset_for_next_run();
        ASSERT_EQ(ftruncate(diagnostics_fd_, 0), 0);
        lseek(diagnostics_fd_, 0, SEEK_SET);
    }

    int diagnostics_fd_ = -1;
};

inline constexpr const char* trace_line =
    "Traceback: not available; run the program under a debugger for a call trace\n";

}  // namespace anglerot::testing
