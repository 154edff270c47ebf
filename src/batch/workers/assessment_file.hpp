#pragma once
// What the worker found beyond the program's own output: the bracket, the
// second opinion and the warnings, and the search's every turn for the
// report. The worker leaves it beside rota.in; the batch reads it once the
// worker has ended.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result/frame_result.hpp"
#include "run/search_trace.hpp"
#include "trust/assess.hpp"

namespace anglerot::batch {


// The row's trust: the program's real text for each angle.
result::Trust trust_fields(const anglerot::trust::Assessment& assessment);

struct AssessmentRecord {
    result::Trust fields;
    std::int32_t width = 0;
    std::int32_t height = 0;
    anglerot::run::SearchTrace trace;
};

// The file's text: one line per item, turns with their angles' bits, so the
// report draws exactly the angles that were turned.
std::string assessment_text(std::int32_t width, std::int32_t height, const anglerot::run::SearchTrace& trace,
                            const anglerot::trust::Assessment& assessment);

// Empty when the text is not a whole assessment (cut short, or not one).
std::optional<AssessmentRecord> parse_assessment(std::string_view text);

}  // namespace anglerot::batch
