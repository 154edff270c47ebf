#pragma once
// What a worker says of its frame, in the one form it travels in: over the
// pool's socket, or in a file beside rota.in when the program itself
// measured. It carries the row's fields the worker knows (the identity of the
// bytes it read; once measured, the angle, trials, column and trust) and, for
// the report, the frame's size and every turn of the search.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result/frame_result.hpp"
#include "run/search_trace.hpp"
#include "trust/assess.hpp"

namespace anglerot::batch {

struct WorkerResult {
    // The file, its canonical path, the diagnostic and the reason are the
    // batch's; the status is sent only with a measured frame.
    result::FrameResult row;
    bool has_status = false;
    bool assessed = false;  // row.trust holds an assessment
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<anglerot::run::SearchTrace> trace;  // for the report only
};

// The row's trust: the program's real text for each angle.
result::Trust trust_fields(const anglerot::trust::Assessment& assessment);

// One line per field, turns with their angles' bits, so that the report
// draws exactly the angles that were turned; a last line says it is whole.
std::string encode_worker_result(const WorkerResult& result);

// Empty when the text is not a whole result (cut short, or not one).
std::optional<WorkerResult> decode_worker_result(std::string_view text);

}  // namespace anglerot::batch
