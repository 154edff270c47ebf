// What a row's status says: the program's exit statuses, the batch's own
// for a frame it refused, and a death by signal.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "frame/failure.hpp"

namespace anglerot::report {

// A frame in a format the batch reads that it cannot measure as it is.
inline constexpr int status_refused_frame = 5;

// The table's entry for every death by signal; its meaning ends in "N" too.
inline constexpr std::string_view any_signal_status = "signal N";

struct StatusMeaning {
    std::string_view status;
    std::string_view meaning;
};

// Every status a row may hold, "signal N" standing for any signal; the page,
// the docs and the man page are checked against it.
inline constexpr std::array<StatusMeaning, 7> row_statuses{{
    {"0", "angle written to rota.in"},
    {"1", "memory for the rasters refused"},
    {"2", "a file or console operation failed, or the input could not be read"},
    {"3", "read, but cannot be measured"},
    {"4", "a second failure while reporting one"},
    {"5", "a frame the batch reads, refused as it is (colour, floating point, too large, corrupt)"},
    {any_signal_status, "killed by signal N"},
}};
static_assert(frame::status_normal == 0 && frame::status_memory == 1 && frame::status_runtime == 2 &&
                  frame::status_unmeasurable == 3 && frame::status_reentered == 4,
              "the table follows the program's exit statuses");

// The meaning of a row's status; "unknown status" for anything else.
std::string status_meaning(std::string_view status);

}  // namespace anglerot::report
