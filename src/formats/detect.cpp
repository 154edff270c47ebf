/*
 * Tells a frame's format from its first bytes, hands the frame to the reader for that format, and
 * words the lines that report a frame not read. The file's name plays no part. Formats that are
 * recognised but have no reader are refused here, with a size of 0 by 0 and a reason.
 */
#include <algorithm>
#include <cstring>

#include "formats/frame_read.hpp"

namespace anglerot::formats {

namespace {

// The length is passed because some magic numbers hold a zero byte, where a string length would
// stop short. A head shorter than the magic number does not match.
bool starts_with(std::span<const unsigned char> head, const char* magic, std::size_t length) {
    return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Format detect(std::span<const unsigned char> head) {
    if (starts_with(head, "\x89PNG\r\n\x1a\n", 8)) return Format::png;
    // Both byte orders, each with the classic version number 42 ('*') and BigTIFF's 43 ('+'); the
    // zero byte lies after or before it according to the order.
    if (starts_with(head, "II*\0", 4) || starts_with(head, "MM\0*", 4) || starts_with(head, "II+\0", 4) ||
        starts_with(head, "MM\0+", 4))
        return Format::tiff;
    // The first card's keyword, padded to eight columns, and its value indicator.
    if (starts_with(head, "SIMPLE  =", 9)) return Format::fits;
    // The white space after the digit keeps text that merely begins with "P5" from being taken for
    // a grey map.
    if (head.size() >= 3 && head[0] == 'P' && is_space(head[2])) {
        switch (head[1]) {
            case '5': return Format::binary_pgm;
            case '1': case '3': case '4': case '6': return Format::other_pnm;
            // P2, the plain grey map, ends here too and comes out as Format::other.
            default: break;
        }
    }
    if (starts_with(head, "P7\n", 3)) return Format::other_pnm;
    return Format::other;
}

std::string_view format_name(Format format) {
    switch (format) {
        case Format::binary_pgm: return "binary PGM";
        case Format::png: return "PNG";
        case Format::tiff: return "TIFF";
        case Format::fits: return "FITS";
        case Format::other_pnm: return "PNM";
        case Format::other: break;
    }
    // Format::other carries this name, though detect also returns it for bytes it does not know at
    // all.
    return "plain PGM";
}

std::string unread_head_line(int error) {
    return std::string("Frame not read: its first bytes cannot be read: ") + std::strerror(error) + "\n";
}

// For a PNG the line reads "Frame not read (PNG): ", then the reason and a line feed.
std::string refusal_line(Format format, std::string_view why) {
    std::string line = "Frame not read (";
    line.append(format_name(format)).append("): ").append(why) += '\n';
    return line;
}

FrameRead read_frame(std::span<const unsigned char> bytes, image::Raster& raster) {
    // `first` must not be asked for more bytes than there are, hence the minimum; 16 covers the
    // longest magic number tested, nine bytes.
    switch (detect(bytes.first(std::min<std::size_t>(bytes.size(), 16)))) {
        case Format::binary_pgm: return read_binary_pgm(bytes, raster);
        case Format::png: return read_png(bytes, raster);
        case Format::tiff: return read_tiff(bytes, raster);
        case Format::fits: return read_fits(bytes, raster);
        case Format::other_pnm: {
            // The second byte exists, since detect names this format only for a head of at least
            // three bytes. After 1, 4 and 7 are dealt with, only the colour kinds 3 and 6 remain.
            const char kind = static_cast<char>(bytes[1]);
            if (kind == '1' || kind == '4') return FrameRead{0, 0, "bit map (1 bit per pixel): bit depth not read"};
            if (kind == '7') return FrameRead{0, 0, "PAM file: not read (only grey maps are)"};
            return FrameRead{0, 0,
                             "colour image (red, green, blue): no channel is chosen (which one, or which mix of "
                             "them, makes the grey value); convert the frame to grey first"};
        }
        case Format::other: break;
    }
    return FrameRead{0, 0, "not a frame of a known format"};
}

}  // namespace anglerot::formats
