// The plots about the whole batch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/image_row.hpp"
#include "report/statistics.hpp"

namespace anglerot::report {

// Each image's angle against its place in the input (usually time order),
// with its bracket as an error bar and its fit as a second series, failures
// marked along the bottom, the median as a line and the middle half shaded.
// Images get a tooltip and a link to their section while the batch is small.
// `section_ids` holds each image's section id, empty when it has none.
std::string angle_by_image_chart(const std::vector<ImageRow>& rows, const std::optional<Spread>& spread,
                                 const std::vector<std::string>& section_ids);

// How many images measured each angle.
std::string angle_histogram_chart(const std::vector<double>& angles, const std::optional<Spread>& spread);

}  // namespace anglerot::report
