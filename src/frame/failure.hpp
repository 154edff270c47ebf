// Locus, current connection and the ways a run ends (normal stop, fatal stops).
#pragma once

#include <string_view>

#include "frame/statements.hpp"

namespace anglerot::frame {

// Unit numbers that diagnostics name.
inline constexpr int standard_output_unit = 6;
inline constexpr int file_unit = 27;

// The words of a stop's diagnostic, written by the program's stops and
// returned by the library's, one text for both.
namespace diagnostic {
inline constexpr std::string_view at_line = "At line ";
inline constexpr std::string_view of_file = " of file ";
inline constexpr std::string_view unit = " (Unit ";
inline constexpr std::string_view traceback =
    "Traceback: not available; run the program under a debugger for a call trace";
inline constexpr std::string_view runtime_error = "Run-time error: ";
inline constexpr std::string_view system_error = "Operating system error: ";
inline constexpr std::string_view memory_refused = "Memory allocation failed";
}  // namespace diagnostic

// How a run ends. Each ending's exit status is given here and nowhere else.
enum class Ending {
    normal,
    memory_refused,      // the system refused memory
    runtime_failure,     // a file or console operation failed
    unmeasurable_input,  // the image was read but has no angle
    stop_within_stop,    // a second stop while one was under way
};

constexpr int exit_status(Ending ending) {
    switch (ending) {
        case Ending::normal: return 0;
        case Ending::memory_refused: return 1;
        case Ending::runtime_failure: return 2;
        case Ending::unmeasurable_input: return 3;
        case Ending::stop_within_stop: return 4;
    }
    return 4;
}

inline constexpr int status_normal = exit_status(Ending::normal);
inline constexpr int status_memory = exit_status(Ending::memory_refused);
inline constexpr int status_runtime = exit_status(Ending::runtime_failure);
inline constexpr int status_unmeasurable = exit_status(Ending::unmeasurable_input);
inline constexpr int status_reentered = exit_status(Ending::stop_within_stop);

// Sets the locus for the lifetime of one file or console operation and clears
// it (with the current connection) when the operation has finished.
class Operation {
public:
    explicit Operation(const Statement& statement);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};

// Read and write statements name the connection they use; `name` may be null
// (standard output has none).
void set_current_connection(int unit, const char* name);

// The stops. None returns.
[[noreturn]] void runtime_failure(std::string_view text);
// The system refused memory. The diagnostic names ENOMEM itself: whatever
// errno holds by then may be left from an earlier call.
[[noreturn]] void memory_failure();
// The input was read but cannot be measured: trace line, error line, status 3.
[[noreturn]] void unmeasurable_input(std::string_view text);
[[noreturn]] void normal_stop();

// The last step of every stop. The program's own leaves at once with the
// ending's status (sys::leave); a pool worker's first tells the batch the
// identity of a frame whose load stopped; tests and fuzzers install
// throw_stopped so that they can go on.
struct Stopped {
    int status;  // exit_status(ending)
    Ending ending;
};
using ProcessEnd = void (*)(Ending ending);
void set_process_end(ProcessEnd end);
[[noreturn]] void throw_stopped(Ending ending);

// Where diagnostics go (standard error unless a test says otherwise).
void set_diagnostic_fd(int fd);

// Forgets the failing mark, the locus and every buffered byte, so that a new
// run can start in the same process: a pool worker's next frame, a test's or
// a fuzzer's next input.
void reset_for_next_run();

}  // namespace anglerot::frame
