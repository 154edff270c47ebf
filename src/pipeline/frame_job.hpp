// What a caller asks of the pipeline for one frame.
#pragma once

#include "pipeline/frame_bytes.hpp"

namespace anglerot::pipeline {

enum class Reading {
    // Opened read-only, told by its first bytes: a frame format's decoder,
    // or the program's reading rules for anything else. Other people's files.
    frames,
    // The program's own: the program's reading rules, the file opened as the
    // program opens it.
    program,
};

struct FrameJob {
    // A plain grey map read a window at a time instead of whole: the memory
    // of a window, never of the whole frame.
    bool windows = false;
    // Sees the bytes read, to tell their identity.
    ReadWitness* witness = nullptr;
    // How far the pipeline goes: the report reads a frame again for its
    // pictures alone, or searches it again without assessing.
    enum class Until { loaded, searched, assessed };
    Until until = Until::assessed;
};

}  // namespace anglerot::pipeline
