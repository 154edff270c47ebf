// What the pipeline knows of a frame once measured, as typed values: every
// caller (the program, the batch's workers, the library, the report) takes
// its result from this one value, and text is made of it only at the edges.
#pragma once

#include <optional>
#include <string>

#include "image/load_sequence.hpp"
#include "result/status.hpp"
#include "run/search_trace.hpp"
#include "trust/assess.hpp"

namespace anglerot::pipeline {

struct Measurement {
    result::RowStatus status;
    // What the program would print on standard error had it stopped here;
    // empty after a result.
    std::string diagnostic;
    // The reader's own account of where it stopped: its words, and the
    // program's statement that failed (0 for a frame a decoder refused).
    std::string failure;
    int failed_at = 0;
    bool loaded = false;
    image::ImageSize size;                        // once loaded
    std::optional<run::SearchTrace> trace;        // once searched, whatever the search found
    std::optional<trust::Assessment> assessment;  // once an angle is found, when asked for

    bool ok() const { return status.measured(); }
    bool searched() const { return trace.has_value(); }
};

}  // namespace anglerot::pipeline
