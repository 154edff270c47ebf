// The pictures of one image's measurement.
#pragma once

#include <string>

#include "report/findings.hpp"

namespace anglerot::report {

// Every turn's angle against the peak its turned strip measured: trials and
// the two probes apart, the chosen trial ringed, the turns joined in order,
// and the stopping tolerance as a band around the chosen angle.
std::string search_path_chart(const std::string& id, const Findings& findings);

// The thumbnail with the brightest column, the strip, the turning centre and
// a line through the centre at the measured tilt. `id` is unique on the page.
std::string marked_thumbnail(const std::string& id, const Findings& findings);

}  // namespace anglerot::report
