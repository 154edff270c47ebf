// A Workspace: kept memory, given back zeroed.
#include "api/workspace.hpp"

#include <algorithm>

namespace anglerot {

Workspace::Workspace() : parts_(std::make_unique<Parts>()) {}
Workspace::~Workspace() = default;
Workspace::Workspace(Workspace&&) noexcept = default;
Workspace& Workspace::operator=(Workspace&&) noexcept = default;

void Workspace::Parts::written(std::int32_t width, std::int32_t height) {
    written_width_ = std::max(written_width_, std::clamp(width, 0, image::capacity));
    written_height_ = std::max(written_height_, std::clamp(height, 0, image::capacity));
}

void Workspace::Parts::tidy() {
    source.zero_box(1, written_height_, 1, written_width_);
    written_width_ = written_height_ = 0;
    if (strips_used) {
        strip.zero_rows(image::capacity);
        rotated.zero_rows(image::capacity);
        strips_used = false;
    }
}

}  // namespace anglerot
