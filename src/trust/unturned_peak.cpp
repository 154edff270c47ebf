#include "trust/unturned_peak.hpp"

#include "analysis/cmax.hpp"

namespace anglerot::trust {

std::int32_t unturned_peak(const image::Raster& source, std::int32_t width, std::int32_t height,
                           std::int32_t column) {
    // The rule starts at column 10: the column goes there in a narrow raster.
    constexpr std::int32_t rule_start = 10;
    std::int32_t peak = 0;
    std::int32_t unused_column = 0;
    image::Raster alone(image::Raster::Layout::strip);
    if (!alone.reserved()) {
        analysis::cmax(source, width, height, peak, unused_column);
        return peak;
    }
    for (std::int32_t y = 1; y <= height; ++y) alone.at(rule_start, y) = source.at(column, y);
    analysis::cmax(alone, rule_start, height, peak, unused_column);
    return peak;
}

}  // namespace anglerot::trust
