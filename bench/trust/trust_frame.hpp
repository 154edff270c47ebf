// The 2200 x 2200 frame the trust benchmarks measure, written as a plain grey
// map, and the rasters they measure it in.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/raster.hpp"
#include "slit_scene.hpp"

namespace anglerot::bench {

struct Rasters {
    std::unique_ptr<image::Raster> source = std::make_unique<image::Raster>();
    std::unique_ptr<image::Raster> strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    std::unique_ptr<image::Raster> rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
};

// The example's frame as `make_example 2200 2200` makes it, or with a hot
// column the slit crosses and a gradient down the image (the second opinion
// walks twice).
inline slit_scene::Scene trust_scene(bool hot) {
    slit_scene::Scene s;
    s.width = s.height = 2200;
    s.slit_column = 0.65 * s.width;
    if (hot) {
        s.hot_column = static_cast<int>(s.slit_column) + 10;
        s.hot_excess = 100.0;
        s.gradient_y = 800.0;
    }
    return s;
}

// Writes the scene into a new file made from `name_template` (mkstemp's
// XXXXXX); returns its path, empty when it could not be written.
inline std::string write_plain_frame(const slit_scene::Scene& s, std::string name_template) {
    const std::vector<int> pixels = slit_scene::render(s);
    const int fd = mkstemp(name_template.data());
    if (fd < 0) return {};
    FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        close(fd);
        return {};
    }
    std::fprintf(out, "P2\n%d %d\n4095\n", s.width, s.height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        std::fprintf(out, (i + 1) % static_cast<std::size_t>(s.width) == 0 ? "%d\n" : "%d ", pixels[i]);
    return std::fclose(out) == 0 ? name_template : std::string{};
}

}  // namespace anglerot::bench
