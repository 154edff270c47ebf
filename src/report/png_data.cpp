#include "report/png_data.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace anglerot::report {

std::string encode_png(const GreyPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        throw std::runtime_error("PNG: picture of " + std::to_string(picture.width) + " x " +
                                 std::to_string(picture.height) + " with " + std::to_string(picture.pixels.size()) +
                                 " pixels");
    // The simplified API reports errors in the structure instead of by
    // longjmp, which would skip the destructors of this function.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_GRAY;
    // Room for the largest PNG the picture can make, so that it is
    // compressed once: asking for the size first would compress it twice.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG: ") + image.message);
    out.resize(size);
    png_image_free(&image);
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(digits[(group >> shift) & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const unsigned group = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out.push_back(digits[(group >> 18) & 63]);
        out.push_back(digits[(group >> 12) & 63]);
        out.push_back(rest == 2 ? digits[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::string png_data_uri(const GreyPicture& picture) {
    return "data:image/png;base64," + base64(encode_png(picture));
}

}  // namespace anglerot::report
