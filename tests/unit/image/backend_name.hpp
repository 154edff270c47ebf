// Test names for the ways of reading a file.
#pragma once

#include <string>

#include "image/input_file.hpp"

namespace anglerot::image {

inline std::string backend_name(InputFile::Backend backend) {
    switch (backend) {
        case InputFile::Backend::automatic: return "Mapped";
        case InputFile::Backend::stream: return "Stream";
        case InputFile::Backend::windows: return "Windows";
    }
    return "Unknown";
}

}  // namespace anglerot::image
