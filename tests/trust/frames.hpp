// Synthetic frames loaded as the program loads an image.
#pragma once

#include <cstddef>
#include <vector>

#include "image/raster.hpp"
#include "slit_scene.hpp"

namespace anglerot::trust::testing {

// Writes only the scene's width by height cells; the rest of the raster keeps its contents.
inline void load(const slit_scene::Scene& s, image::Raster& raster) {
    const std::vector<int> pixels = slit_scene::render(s);
    // Pixels lie row by row: at width 120, x 20 and y 1 read index 140 and fill at(21, 2).
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            raster.at(x + 1, y + 1) = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                                             static_cast<std::size_t>(x)];
}

}  // namespace anglerot::trust::testing
