// Every status a row of the batch can hold, with its meaning: the one table
// the report's pages and the batch's --help read.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace anglerot::report {

// A frame of a format the worker decodes, refused by its decoder.
inline constexpr int status_refused_frame = 5;

struct StatusMeaning {
    std::string_view status;  // "signal N" stands for every signal
    std::string_view meaning;
};

std::span<const StatusMeaning> statuses();

// The meaning of a row's status; a status no row of this batch writes (one
// of a program given with --program) says so.
std::string status_meaning(const std::string& status);

}  // namespace anglerot::report
