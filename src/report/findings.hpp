// What the report knows of one image's search: handed over by the worker
// that measured it, or found by searching the image again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/grey_pictures.hpp"
#include "result/status.hpp"
#include "run/search.hpp"
#include "run/search_trace.hpp"

namespace anglerot::report {

struct Pictures {
    Reduced thumbnail;
    Reduced strip_before;  // the 15 columns as copied from the image
    Reduced strip_after;   // turned through the chosen trial's angle, same grey scale
    bool turned = false;   // false when no trial was chosen: strip_after is empty
    // As the page shows them (picture_uri), made by the threads that gather
    // the findings; empty until then, and for a picture that is empty.
    std::string thumbnail_uri, strip_before_uri, strip_after_uri;
};

struct Findings {
    // The search is known; otherwise `why_not` says why.
    bool searched = false;
    // The report read the image and searched it itself (no worker handed the
    // search over, as for rows kept from an earlier run).
    bool searched_again = false;
    std::string why_not;
    std::int32_t width = 0;
    std::int32_t height = 0;
    run::SearchTrace trace;
    std::optional<Pictures> pictures;  // for the images shown in detail
    // Where the search and the row disagree (consistency.hpp); none when all is well.
    std::vector<std::string> disagreements;
};

// Only the runs that got past loading searched anything.
bool run_loaded_image(result::RowStatus status);

// The turn that measured the chosen trial, or null when none was chosen.
const run::TracedTurn* chosen_turn(const run::SearchTrace& trace);

}  // namespace anglerot::report
