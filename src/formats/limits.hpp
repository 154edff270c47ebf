// What every reader checks alike, before it takes memory for the pixels.
#pragma once

#include <cstdint>
#include <string>

#include "formats/frame_read.hpp"

namespace anglerot::formats {

// Empty when a frame of this size fits the raster; otherwise why not.
inline std::string size_refusal(std::uint64_t width, std::uint64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) return "image of " + size + " pixels has no pixels";
    if (width > image::capacity || height > image::capacity)
        return "image of " + size + " pixels exceeds the capacity of 2200 x 2200";
    return {};
}

inline FrameRead refused(std::string text) { return FrameRead{0, 0, std::move(text)}; }

inline const std::string colour_refusal_tail =
    ": no channel is chosen (which one, or which mix of them, makes the grey value); convert the frame to grey first";

}  // namespace anglerot::formats
