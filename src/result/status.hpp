// What a row's status says: the program's exit statuses, the batch's own for
// a frame it refused and for a program that could not be started, and a
// death by signal. The one table of their texts and meanings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/failure.hpp"

namespace anglerot::result {

enum class Status : std::uint8_t {
    measured,       // the program's normal stop, angle in rota.in
    out_of_memory,  // the program's statuses 1 to 4
    runtime_error,
    unmeasurable,
    reentered,
    refused_frame,  // the batch's: a frame its readers refuse as it is
    not_started,    // the batch's: the program (or the worker) could not be started
    killed,         // by a signal: RowStatus::number says which
    other_exit,     // an exit status no table entry names: RowStatus::number
};

struct RowStatus {
    Status status = Status::measured;
    int number = 0;  // the signal when killed, the exit status when other_exit

    static RowStatus exited(int exit_status);
    static RowStatus killed_by(int signal) { return {Status::killed, signal}; }
    bool measured() const { return status == Status::measured; }
    bool operator==(const RowStatus&) const = default;
};

struct StatusMeaning {
    Status status;
    int exit_status;  // unused for killed
    std::string_view text;  // as the CSV holds it; "-N" for signal N
    std::string_view meaning;
};

// The batch's own exit statuses: a worker that refuses a frame ends with the
// first, a child that cannot become the program or a worker with the second.
inline constexpr int status_refused_frame = 5;
inline constexpr int status_not_started = 127;

// The table's entry for every death by signal, minus the signal's number as
// Python's subprocess gives it (128 + N could be a program's own exit status
// under --run-program); its meaning ends in "N" too.
inline constexpr std::string_view any_signal_status = "-N";
// How rows written before said it: still read, and written anew as "-N".
inline constexpr std::string_view legacy_signal_prefix = "signal ";

// Every status a row may hold; the CSV, the report, --help, the man page and
// the docs follow it.
inline constexpr std::array<StatusMeaning, 8> row_statuses{{
    {Status::measured, frame::status_normal, "0", "angle written to rota.in"},
    {Status::out_of_memory, frame::status_memory, "1", "memory for the rasters refused"},
    {Status::runtime_error, frame::status_runtime, "2",
     "a file or console operation failed, or the input could not be read"},
    {Status::unmeasurable, frame::status_unmeasurable, "3", "read, but cannot be measured"},
    {Status::reentered, frame::status_reentered, "4", "a second failure while reporting one"},
    {Status::refused_frame, status_refused_frame, "5",
     "a frame the batch reads, refused as it is (colour, floating point, too large, corrupt)"},
    {Status::not_started, status_not_started, "127", "the program or the worker could not be started"},
    {Status::killed, 0, any_signal_status, "killed by signal N"},
}};

// "0", "-9", "42".
std::string status_text(RowStatus status);
// The status a CSV field holds: one to three digits, "-" and one to three
// digits, or the older "signal " and one to three digits; nothing for any
// other text.
std::optional<RowStatus> parse_status(std::string_view text);
// Whether a status field is in the older form a resumed CSV is rewritten from.
bool legacy_status(std::string_view text);
// The exit status, or the signal's number when killed.
int status_number(RowStatus status);
// The table's meaning, the signal's number in place of N; "unknown status"
// for an exit status the table does not name.
std::string status_meaning(RowStatus status);

}  // namespace anglerot::result
