// Locus, current connection and the ways a run ends (normal stop, fatal stops).
#pragma once

#include <string_view>

namespace anglerot::frame {

inline constexpr const char* main_source = "anglerot";
inline constexpr const char* rotation_source = "rotationREMIX";

// Unit numbers that diagnostics name.
inline constexpr int standard_output_unit = 6;
inline constexpr int file_unit = 27;

// Exit statuses.
inline constexpr int status_normal = 0;
inline constexpr int status_memory = 1;
inline constexpr int status_runtime = 2;
inline constexpr int status_unmeasurable = 3;
inline constexpr int status_reentered = 4;

// Sets the locus for the lifetime of one file or console operation and clears
// it (with the current connection) when the operation has finished.
class Operation {
public:
    Operation(const char* source, int statement);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};

// Read and write statements name the connection they use; `name` may be null
// (standard output has none).
void set_current_connection(int unit, const char* name);

// The stops. None returns.
[[noreturn]] void runtime_failure(std::string_view text);
[[noreturn]] void system_failure(std::string_view text);
// The input was read but cannot be measured: trace line, error line, status 3.
[[noreturn]] void unmeasurable_input(std::string_view text);
[[noreturn]] void normal_stop();

// The last step of every stop. The program's own is _exit(); tests and fuzzers
// install one that throws `Stopped` so that they can go on.
struct Stopped {
    int status;
};
using ProcessEnd = void (*)(int status);
void set_process_end(ProcessEnd end);
[[noreturn]] void throw_stopped(int status);

// Where diagnostics go (standard error unless a test says otherwise).
void set_diagnostic_fd(int fd);

// Forgets the failing mark, the locus and every buffered byte, so that a test or
// fuzzer can start a new run in the same process.
void reset_for_next_run();

}  // namespace anglerot::frame
