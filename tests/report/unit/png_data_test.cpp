/*
 * Checks the PNG encoder by decoding its output with libpng, and the base64 text and data URI that
 * carry such files. Pictures of known bytes go through encode_png and read_back, and must return
 * with the same size and pixels.
 */
#include "report/png_data.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace anglerot::report {
namespace {

// Reads a PNG back with libpng, as 8-bit grey.
GreyPicture read_back(const std::string& file) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
    // Set after the header is read, because that step fills in the file's own format;
    // PNG_IMAGE_SIZE below depends on this value.
    image.format = PNG_FORMAT_GRAY;
    GreyPicture out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) << image.message;
    return out;
}

TEST(Png, ReadsBackPixelForPixel) {
    for (const auto& [w, h] : {std::pair{1, 1}, {15, 240}, {200, 3}, {7, 5}}) {
        GreyPicture p;
        p.width = w;
        p.height = h;
        // Wraps modulo 256: i = 7 gives 259 + 1 = 260, stored as 4. Adding i / 7 keeps the pattern
        // from repeating every 256 pixels.
        for (int i = 0; i < w * h; ++i) p.pixels.push_back(static_cast<std::uint8_t>(i * 37 + i / 7));
        const std::string file = encode_png(p);
        ASSERT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1A\n");
        const GreyPicture back = read_back(file);
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_EQ(back.pixels, p.pixels);
    }
}

TEST(Png, RefusesAPictureWhosePixelsDoNotFit) {
    GreyPicture p;
    p.width = 3;
    p.height = 2;
    p.pixels.assign(5, 0);
    EXPECT_THROW(encode_png(p), std::runtime_error);
}

TEST(Base64, KnownTexts) {
    // The last case needs its explicit length 3: without it the string would end at the zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\x00\x80", 3), "/wCA"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out);
    EXPECT_TRUE(png_data_uri({1, 1, {0}}).starts_with("data:image/png;base64,iVBORw0KGgo"));
}

}  // namespace
}  // namespace anglerot::report
