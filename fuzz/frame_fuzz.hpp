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
#include <string>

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

// A reader that takes plainly stored samples straight from the bytes, checked
// as above and then against its library reading every sample: the same frame
// to the last cell, or the same refusal word for word.
template <typename Reader>
void fuzz_direct_against_library(Reader reader, const std::uint8_t* data, std::size_t size) {
    const auto direct = [&](std::span<const unsigned char> b, image::Raster& r) {
        return reader(b, r, formats::Samples::direct_where_stored_plainly);
    };
    fuzz_frame_reader(direct, data, size);
    static image::Raster mine;
    static image::Raster library;
    frame_check(mine.reserved() && library.reserved(), "no memory for the rasters");
    mine.clear();
    library.clear();
    const std::span<const unsigned char> bytes(data, size);
    const formats::FrameRead read = reader(bytes, mine, formats::Samples::direct_where_stored_plainly);
    const formats::FrameRead other = reader(bytes, library, formats::Samples::library_only);
    // cfitsio's own words for one file can change from its first reading in a
    // process to the next (its state, not ours): those are compared by their kind.
    const std::string library_words = "corrupt or truncated: ";
    const bool both_library = read.refusal.starts_with(library_words) && other.refusal.starts_with(library_words);
    frame_check(both_library || read.refusal == other.refusal, "a refusal other than the library's");
    if (!read.ok()) return;
    frame_check(read.width == other.width && read.height == other.height, "a size other than the library's");
    for (int y = 1; y <= read.height; ++y)
        for (int x = 1; x <= read.width; ++x)
            frame_check(mine.at(x, y) == library.at(x, y), "a value other than the library's");
}

}  // namespace anglerot::fuzzing
