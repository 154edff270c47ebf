// A Workspace: kept memory, given back zeroed.
#include "api/workspace.hpp"

#include <algorithm>
#include <cstring>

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
    if (written_width_ == image::capacity) {
        source.zero_rows(written_height_);
    } else {
        for (int y = 1; y <= written_height_; ++y)
            std::memset(source.row(y).data(), 0, static_cast<std::size_t>(written_width_) * sizeof(std::int32_t));
    }
    written_width_ = written_height_ = 0;
    if (strips_used) {
        strip.zero_rows(image::capacity);
        rotated.zero_rows(image::capacity);
        strips_used = false;
    }
}

}  // namespace anglerot
