// What a Workspace holds between calls.
#pragma once

#include <anglerot/anglerot.hpp>

#include <cstddef>
#include <cstdint>

#include "image/file_memory.hpp"
#include "image/raster.hpp"

namespace anglerot {

// The library's own: hidden like everything else but the public functions.
struct __attribute__((visibility("hidden"))) Workspace::Parts {
    // The program's rasters. Between calls the source is all zeros again, as
    // the program's is when it starts: a frame's null values and a narrow
    // frame's strip read those zeros.
    image::Raster source;
    image::Raster strip{image::Raster::Layout::strip};
    image::Raster rotated{image::Raster::Layout::strip};
    bool strips_used = false;
    // Room for a file's bytes; grows, never shrinks.
    image::FileMemory file;

    bool reserved() const { return source.reserved() && strip.reserved() && rotated.reserved(); }
    // The source's cells a load may have written: rows 1..height, columns
    // 1..width.
    void written(std::int32_t width, std::int32_t height);
    // Back to zeros wherever the last load wrote; the strips wherever the
    // last search did.
    void tidy();

private:
    std::int32_t written_width_ = 0;
    std::int32_t written_height_ = 0;
};

}  // namespace anglerot
