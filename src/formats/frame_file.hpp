// A frame opened by path, read-only and never from a FIFO, and told by its
// first bytes: the pipeline's first step. The files are other people's.
#pragma once

#include "formats/frame_read.hpp"

namespace anglerot::formats {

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

}  // namespace anglerot::formats
