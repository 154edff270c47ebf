/*
 * Holds the table of row statuses with their meanings and looks a status up in it. Both functions
 * read the same table, which lives as long as the program, so the span handed out stays valid.
 */
#include "report/statuses.hpp"

#include <array>

#include "frame/failure.hpp"

namespace anglerot::report {
namespace {

// The program's own statuses are checked against its endings at compile time.
static_assert(frame::status_normal == 0 && frame::status_memory == 1 && frame::status_runtime == 2 &&
              frame::status_unmeasurable == 3 && frame::status_reentered == 4 && status_refused_frame == 5);

constexpr std::array<StatusMeaning, 7> table{{
    {"0", "angle written to rota.in"},
    {"1", "memory for the rasters refused"},
    {"2", "a file or console operation failed, or the input could not be read"},
    {"3", "read, but cannot be measured"},
    {"4", "a second failure while reporting one"},
    {"5", "refused by its decoder: a PNG, TIFF, FITS or binary grey map the batch could not read"},
    {"signal N", "killed by a signal"},
}};

}  // namespace

std::span<const StatusMeaning> statuses() { return table; }

std::string status_meaning(const std::string& status) {
    // The signals share one entry: "signal 11" is looked up as "signal N", any other status by its
    // exact text.
    const std::string_view key = status.starts_with("signal ") ? std::string_view("signal N") : status;
    for (const StatusMeaning& s : table)
        if (s.status == key) return std::string(s.meaning);
    return "not a status of anglerot";
}

}  // namespace anglerot::report
