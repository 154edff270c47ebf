// One image of a batch as the report receives it: its result and, when it
// was measured by this run, the angle texts its run printed and its search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result/frame_result.hpp"
#include "run/search_trace.hpp"

namespace anglerot::report {

// Where a row's printed angles and trace lie in its batch's search store
// (search_store.hpp), while they are not in the row itself.
struct StoredSearch {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct ImageRow : result::FrameResult {
    // A row resumed from an earlier run has no records: only its fields can
    // be compared with the recomputed search.
    bool has_records = false;
    std::vector<std::string> printed_angles;  // every "Angle recu =" text, in order
    // The search as the batch's worker traced it, with the image's size; a
    // row without it is measured again for the report.
    std::optional<run::SearchTrace> trace;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The pictures the worker made of it, as a file; empty when it made none.
    std::string pictures_file;
    // Set while `printed_angles` and `trace` wait in the store instead.
    std::optional<StoredSearch> stored;
};

}  // namespace anglerot::report
