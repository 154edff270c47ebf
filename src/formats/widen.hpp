// Samples decoded into the start of a raster row are widened to 32 bits in
// place, last first: a wider cell never overwrites a sample not yet read.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace anglerot::formats {

template <typename Sample>
void widen_in_place(std::span<std::int32_t> row, std::int32_t width) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(row.data());
    for (std::int32_t x = width - 1; x >= 0; --x) {
        Sample value;
        std::memcpy(&value, bytes + static_cast<std::size_t>(x) * sizeof(Sample), sizeof(Sample));
        row[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(value);
    }
}

}  // namespace anglerot::formats
