// Frames read by path, read-only and never from a FIFO, for the batch's
// workers, the report and the library: the files are other people's.
#pragma once

#include <cstdint>
#include <string>

#include "formats/frame_read.hpp"
#include "image/raster.hpp"

namespace anglerot::formats {

struct FileRead {
    Format format = Format::other;  // other: not a frame of these formats (or not a regular file)
    FrameRead read;
};

// `path` opened read-only when it is a regular file, and the format its first
// bytes name (other for a plain grey map or anything unknown). Anything else
// is not opened (fd -1): a FIFO opened here would take the one reader its
// writer waits for. The caller closes fd. When its first bytes cannot be
// read, `error` says why and nothing is left open: a frame whose format is
// not known must not be read as a plain grey map.
struct OpenedFrame {
    int fd = -1;
    Format format = Format::other;
    int error = 0;
};
OpenedFrame open_frame(const char* path);

// Opens and maps `path` when it is a regular file and reads it when its
// first bytes are those of a frame format; prints nothing.
FileRead read_frame_file(const char* path, image::Raster& raster);

// Any image the batch measures, read by path: a frame of these formats, or
// else a grey map by the program's reading rules (never opened for writing).
struct AnyRead {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string failure;  // why it was not read, as a reader says it; empty when it was
    int failed_at = 0;    // for a grey map, the statement that failed
    int rows_written = 0;  // rows of the raster the read may have changed
    bool ok() const { return failure.empty(); }
};
AnyRead read_image_file(const char* path, image::Raster& raster);

}  // namespace anglerot::formats
