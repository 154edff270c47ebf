// The memory a frame is measured in, kept from one frame to the next by
// whoever measures many: the program's three rasters, room for a file's
// bytes and the pictures' prepared turn.
#pragma once

#include <cstdint>

#include "analysis/strip_turn.hpp"
#include "image/file_memory.hpp"
#include "image/raster.hpp"

namespace anglerot::pipeline {

class Workspace {
public:
    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // False when the system refused a raster: the program then takes its
    // memory stop, a library call returns status 1.
    bool reserved() const { return source.reserved() && strip.reserved() && rotated.reserved(); }

    // The frame, from (1, 1); zeros everywhere else, which a narrow frame's
    // strip reads and a null value in a grey map leaves.
    image::Raster source;
    // The search's work rasters: it writes every cell of them it reads, so
    // they need no zeroing between frames.
    image::Raster strip{image::Raster::Layout::strip};
    image::Raster rotated{image::Raster::Layout::strip};
    image::FileMemory file;    // a frame read whole; grows, never shrinks
    image::FileMemory window;  // a grey map read a window at a time
    analysis::StripTurn picture_turn;  // prepared again only for another size

    // Whether a frame has been loaded here since the rasters were fresh.
    bool used() const { return dirty_width_ != 0 || dirty_height_ != 0; }
    // After a load that wrote every cell of its width x height frame: the
    // cells earlier frames wrote outside it are zeroed, by writing, so that
    // the pages stay ours (not all 19 MB each frame).
    void loaded(std::int32_t width, std::int32_t height);
    // After a load that stopped part way: any cell may hold anything.
    void spoiled() { dirty_width_ = dirty_height_ = image::capacity; }

private:
    std::int32_t dirty_width_ = 0;
    std::int32_t dirty_height_ = 0;
};

}  // namespace anglerot::pipeline
