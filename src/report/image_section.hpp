// The section of the page about one image.
#pragma once

#include <string>

#include "report/findings.hpp"
#include "report/image_row.hpp"

namespace anglerot::report {

// `number` counts from 1 in input order; `id` is the section's anchor;
// `unusual` why the image stands out (empty when it does not).
std::string image_section(std::size_t number, const std::string& id, const ImageRow& row, const Findings& findings,
                          const std::string& unusual);

}  // namespace anglerot::report
