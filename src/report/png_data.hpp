// Grey pictures as inline PNG: the page carries its images in data: URIs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace anglerot::report {

struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, top row first
};

// The PNG file of an 8-bit grey picture, made by libpng. Throws
// std::runtime_error with libpng's message when it refuses.
std::string encode_png(const GreyPicture& picture);

// RFC 4648 base64, with padding.
std::string base64(std::string_view bytes);

// "data:image/png;base64,..." for the picture.
std::string png_data_uri(const GreyPicture& picture);

}  // namespace anglerot::report
