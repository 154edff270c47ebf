// The whole page: summary, batch plots, the table of all images and the
// sections of the images shown in detail. One self-contained HTML file.
#pragma once

#include <string>
#include <vector>

#include "report/findings.hpp"
#include "report/image_row.hpp"
#include "report/sampling.hpp"

namespace anglerot::report {

std::string page(const std::vector<ImageRow>& rows, const std::vector<Findings>& findings, const DetailPlan& plan,
                 const std::string& version);

// The anchor of image `index` (from 0).
std::string section_id(std::size_t index);

}  // namespace anglerot::report
