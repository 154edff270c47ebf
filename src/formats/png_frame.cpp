/*
 * Reads an 8- or 16-bit grey PNG held in memory into the raster through libpng. read_png makes the
 * libpng structs, decode runs the reading calls and lands packed samples at the start of the
 * raster rows, and read_png then widens them to cells. A libpng error goes through on_error, which
 * leaves its message in the shared Decoder and jumps back into decode. A header that is not taken
 * is put into words by header_refusal once the structs are gone.
 */
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "formats/frame_read.hpp"
#include "formats/limits.hpp"
#include "formats/widen.hpp"

namespace anglerot::formats {

namespace {

// Everything libpng's callbacks and the jump back need, kept out of the
// frame that calls setjmp so that no object with a destructor lives there.
struct Decoder {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;
    char error[256] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    png_bytep rows[image::capacity] = {};
};

// libpng requires that its error handler does not return, hence the jump to the setjmp in decode.
// The message is cut to 255 characters; the buffer starts zeroed, so its last byte stays the
// terminator.
void on_error(png_structp png, png_const_charp message) {
    auto* d = static_cast<Decoder*>(png_get_error_ptr(png));
    std::strncpy(d->error, message, sizeof d->error - 1);
    png_longjmp(png, 1);
}

// Given no handler, libpng would print its warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, size_t length) {
    auto* d = static_cast<Decoder*>(png_get_io_ptr(png));
    // `at` never passes the end, so the subtraction cannot wrap. With 10 bytes and `at` 8, a
    // request for 4 exceeds the 2 left, and png_error does not come back to the copy.
    if (length > d->bytes.size() - d->at) png_error(png, "truncated file: it ends before its image data does");
    std::memcpy(out, d->bytes.data() + d->at, length);
    d->at += length;
}

enum class Stage { read, failed, header_refused };

// The only frame that calls setjmp; every local is plain data.
Stage decode(Decoder& d, image::Raster& raster) {
    if (setjmp(png_jmpbuf(d.png))) return Stage::failed;
    png_set_read_fn(d.png, &d, on_read);
    // Text and profile chunks inflate to at most this; the pixels are checked below.
    png_set_chunk_malloc_max(d.png, 8u << 20);
    png_read_info(d.png, d.info);
    int interlace = 0;
    png_get_IHDR(d.png, d.info, &d.width, &d.height, &d.depth, &d.colour, &interlace, nullptr, nullptr);
    if (d.colour != PNG_COLOR_TYPE_GRAY || (d.depth != 8 && d.depth != 16) || d.width == 0 || d.height == 0 ||
        d.width > image::capacity || d.height > image::capacity)
        return Stage::header_refused;
    // PNG stores the high byte first: 258 is 01 02, which a little-endian machine would read as
    // 513.
    if (d.depth == 16 && std::endian::native == std::endian::little) png_set_swap(d.png);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    raster.prefault_rows(static_cast<int>(d.height));
    // Each row lands at the start of its raster row, which is wide enough.
    for (png_uint_32 y = 0; y < d.height; ++y)
        d.rows[y] = reinterpret_cast<png_bytep>(raster.row(static_cast<int>(y + 1)).data());
    // All rows are handed over together because an interlaced image comes in seven passes over
    // them.
    png_read_image(d.png, d.rows);
    return Stage::read;
}

// Needs a reason for each header that decode turns away: an empty text would make FrameRead::ok()
// true for a frame that was not read.
std::string header_refusal(const Decoder& d) {
    switch (d.colour) {
        case PNG_COLOR_TYPE_GRAY: break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return "grey image with an alpha channel: no choice is made of what the alpha means for the grey "
                   "value; remove the alpha channel first";
        case PNG_COLOR_TYPE_PALETTE: return "colour image (palette)" + colour_refusal_tail;
        default: return "colour image (red, green, blue)" + colour_refusal_tail;
    }
    if (d.depth != 8 && d.depth != 16)
        return "bit depth " + std::to_string(d.depth) + " is not read (8 and 16 bits are)";
    return size_refusal(d.width, d.height);
}

}  // namespace

FrameRead read_png(std::span<const unsigned char> bytes, image::Raster& raster) {
    auto d = std::make_unique<Decoder>();
    d->bytes = bytes;
    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), on_error, on_warning);
    if (d->png == nullptr) return refused("PNG decoder could not be made (out of memory)");
    d->info = png_create_info_struct(d->png);
    if (d->info == nullptr) {
        png_destroy_read_struct(&d->png, nullptr, nullptr);
        return refused("PNG decoder could not be made (out of memory)");
    }
    const Stage stage = decode(*d, raster);
    // The message and header fields live in the Decoder, so they outlast the structs.
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    if (stage == Stage::failed) return refused(std::string("corrupt or truncated: ") + d->error);
    if (stage == Stage::header_refused) return refused(header_refusal(*d));
    const auto width = static_cast<std::int32_t>(d->width);
    for (png_uint_32 y = 1; y <= d->height; ++y) {
        // 100 samples of 16 bits fill the row's first 200 bytes, or 50 cells, before they spread
        // to 100.
        if (d->depth == 8)
            widen_in_place<std::uint8_t>(raster.row(static_cast<int>(y)), width);
        else
            widen_in_place<std::uint16_t>(raster.row(static_cast<int>(y)), width);
    }
    return FrameRead{width, static_cast<std::int32_t>(d->height), {}};
}

}  // namespace anglerot::formats
