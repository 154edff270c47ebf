#pragma once
// A failed row's cause in plain words, beside the program's exact
// diagnostic: the user's file, what was expected and where reading stopped
// ("frames/a.pgm ends before row 12 of 400").
#include <string>
#include <string_view>

#include "result/status.hpp"

namespace anglerot::batch {

// Empty for a measured row. Reads `file` (only a regular file, and only for a
// failed row) to say where the reading stopped.
std::string failure_reason(const std::string& file, result::RowStatus status, const std::string& diagnostic);

// Where a plain grey map's text (the file's bytes) stops being one, as the
// words after the file's name; empty when it is whole.
std::string grey_map_fault(std::string_view text);

}  // namespace anglerot::batch
