#include "trust/unturned_peak.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "analysis/cmax.hpp"

namespace anglerot::trust {

std::int32_t unturned_peak(const image::Raster& source, std::int32_t width, std::int32_t height,
                           std::int32_t column) {
    // The rule starts at column 10: the column goes there, in rows of ten
    // cells borrowed from a small buffer (a strip raster is a fresh block of
    // the whole capacity, whose pages cost more than the rule itself).
    constexpr std::int32_t rule_start = 10;
    std::int32_t peak = 0;
    std::int32_t unused_column = 0;
    std::vector<std::int32_t> cells;
    try {
        cells.resize(static_cast<std::size_t>(rule_start) * static_cast<std::size_t>(std::max(height, 0)));
    } catch (const std::bad_alloc&) {
    }
    if (height <= 0 || cells.empty()) {
        // Refused, the whole image gives the same peak, only slower.
        analysis::cmax(source, width, height, peak, unused_column);
        return peak;
    }
    for (std::int32_t y = 1; y <= height; ++y)
        cells[static_cast<std::size_t>(y - 1) * rule_start + (rule_start - 1)] = source.at(column, y);
    const image::Raster alone = image::Raster::borrowing(cells.data(), rule_start);
    analysis::cmax(alone, rule_start, height, peak, unused_column);
    return peak;
}

}  // namespace anglerot::trust
