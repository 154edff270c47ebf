// The pictures of one image's measurement.
#pragma once

#include <string>

#include "report/findings.hpp"
#include "report/image_row.hpp"

namespace anglerot::report {

// The text of an angle the search turned through: the row's own text when
// it is the angle in rota.in (the chosen trial's) or a bracket end, so that
// each number reads the same everywhere on the page; otherwise the text the
// program prints.
std::string angle_text(float degrees, const Findings& findings, const ImageRow& row);

// The range the peaks allow, "-1.29 to -1.13 degrees", an open side said in
// words; empty when the row has neither side.
std::string range_text(const ImageRow& row);

// Every turn's angle against the peak its turned strip measured: trials and
// the two probes apart, the chosen trial ringed, the turns joined in order,
// the stopping tolerance as a band around the chosen angle, the row's
// bracket as a band and its fit as an upright line.
std::string search_path_chart(const std::string& id, const Findings& findings, const ImageRow& row);

// The thumbnail with the brightest column, the strip, the turning centre and
// lines through the bright feature (brightest column, mid-height) at the
// measured tilt and at the fit's. `id` is unique on the page.
std::string marked_thumbnail(const std::string& id, const Findings& findings, const ImageRow& row);

}  // namespace anglerot::report
