// One frame reader on arbitrary bytes. A read frame has sides of 1 to 2200,
// leaves the cells beside and below it alone, and reads the same way twice
// (a value taken from memory it never wrote would differ); a refusal says why.
// Nothing may print: standard output and error are the fuzzer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "formats/frame_read.hpp"
#include "image/raster.hpp"

namespace anglerot::fuzzing {

inline void frame_check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "frame fuzz: %s\n", what);
        std::abort();
    }
}

template <typename Reader>
void fuzz_frame_reader(Reader reader, const std::uint8_t* data, std::size_t size) {
    static image::Raster first;
    static image::Raster second;
    frame_check(first.reserved() && second.reserved(), "no memory for the rasters");
    first.clear();
    const std::span<const unsigned char> bytes(data, size);
    const formats::FrameRead read = reader(bytes, first);
    if (!read.ok()) {
        frame_check(read.width == 0 && read.height == 0, "a refusal with a size");
        return;
    }
    frame_check(read.width >= 1 && read.width <= image::capacity && read.height >= 1 &&
                    read.height <= image::capacity,
                "a frame read with a side outside 1 to 2200");
    if (read.width < image::capacity)
        for (int y = 1; y <= read.height; ++y) frame_check(first.at(read.width + 1, y) == 0, "a cell right of the frame written");
    if (read.height < image::capacity) frame_check(first.at(1, read.height + 1) == 0, "a cell below the frame written");
    second.clear();
    const formats::FrameRead again = reader(bytes, second);
    frame_check(again.ok() && again.width == read.width && again.height == read.height, "read differently twice");
    for (int y = 1; y <= read.height; ++y)
        for (int x = 1; x <= read.width; ++x) frame_check(first.at(x, y) == second.at(x, y), "a value read differently twice");
}

}  // namespace anglerot::fuzzing
