#include "pipeline/workspace.hpp"

#include <algorithm>

namespace anglerot::pipeline {

void Workspace::loaded(std::int32_t width, std::int32_t height) {
    width = std::clamp(width, 0, image::capacity);
    height = std::clamp(height, 0, image::capacity);
    // Right of the new frame in the rows it shares with the old one; then below it.
    source.zero_box(1, std::min(height, dirty_height_), width + 1, dirty_width_);
    source.zero_box(height + 1, dirty_height_, 1, dirty_width_);
    dirty_width_ = width;
    dirty_height_ = height;
}

}  // namespace anglerot::pipeline
