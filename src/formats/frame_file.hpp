// A frame read from a file by path, for callers outside the batch's child.
#pragma once

#include "formats/frame_read.hpp"
#include "image/raster.hpp"

namespace anglerot::formats {

struct FileRead {
    Format format = Format::other;  // other: not a frame of these formats (or not a regular file)
    FrameRead read;
};

// Opens and maps `path` when it is a regular file and reads it when its
// first bytes are those of a frame format; prints nothing.
FileRead read_frame_file(const char* path, image::Raster& raster);

}  // namespace anglerot::formats
