/*
 * Reads a binary grey map from bytes already in memory into the raster. A cursor takes width,
 * height and maxval from the header in that order and then stands on the first pixel byte; the
 * sizes are checked against the bytes that remain before the raster is touched. Every failure
 * returns a reason in place of a frame.
 */
#include <cstdint>
#include <string>

#include "formats/frame_read.hpp"
#include "formats/limits.hpp"
#include "formats/samples.hpp"

namespace anglerot::formats {

namespace {

class Header {
public:
    // Starts after the two bytes of the magic number, which the caller has already recognised.
    explicit Header(std::span<const unsigned char> bytes) : bytes_(bytes), at_(2) {}

    // A decimal number after white space and comments; false when there is
    // none or it exceeds `most`.
    bool number(std::uint32_t most, std::uint32_t& value) {
        for (;;) {
            if (at_ >= bytes_.size()) return false;
            const unsigned char c = bytes_[at_];
            // Stops on the line end, not after it; the next pass takes that byte as white space.
            if (c == '#') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at_;
            } else {
                break;
            }
        }
        std::uint64_t n = 0;
        const std::size_t first = at_;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            n = n * 10 + (bytes_[at_] - '0');
            // Tested at each digit, so `n` stays below about ten times `most` and cannot overflow,
            // however long the run of digits.
            if (n > most) return false;
            ++at_;
        }
        value = static_cast<std::uint32_t>(n);
        return at_ > first;
    }
    // The one white-space byte that ends the header.
    bool end() {
        if (at_ >= bytes_.size()) return false;
        // Takes exactly one byte: the next may be a pixel whose value happens to be that of a
        // space or a line feed.
        const unsigned char c = bytes_[at_++];
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    std::size_t offset() const { return at_; }

private:
    std::span<const unsigned char> bytes_;
    std::size_t at_;
};

}  // namespace

FrameRead read_binary_pgm(std::span<const unsigned char> bytes, image::Raster& raster) {
    Header header(bytes);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 0;
    // Sides past a billion are refused as too large all the same.
    if (!header.number(999999999, width) || !header.number(999999999, height))
        return refused("header without a readable width and height");
    if (std::string why = size_refusal(width, height); !why.empty()) return refused(why);
    if (!header.number(999999999, maxval) || !header.end()) return refused("header without a readable maxval");
    if (maxval == 0 || maxval > 65535)
        return refused("maxval " + std::to_string(maxval) + " is outside 1 to 65535 (8 or 16 bits)");

    // A maxval of 255 gives one byte a sample, 256 gives two. Maxval has no other use here:
    // samples are neither scaled by it nor checked against it.
    const std::size_t sample = maxval < 256 ? 1 : 2;
    const std::size_t row_bytes = width * sample;
    const std::size_t needed = row_bytes * height;
    // Cannot wrap below zero, as the header's cursor never passes the end of the bytes.
    const std::size_t available = bytes.size() - header.offset();
    // Bytes beyond the last row are accepted and ignored.
    if (available < needed) {
        return refused("truncated: " + std::to_string(available) + " of the " + std::to_string(needed) +
                       " bytes of pixels");
    }
    raster.prefault_rows(static_cast<int>(height));
    const unsigned char* from = bytes.data() + header.offset();
    // 16-bit samples are stored most significant byte first.
    const Sample kind = sample == 1 ? Sample::u8 : Sample::u16;
    // Raster rows count from 1, and the first stored row becomes row 1.
    for (std::uint32_t y = 1; y <= height; ++y, from += row_bytes)
        widen_samples(from, raster.row(static_cast<int>(y)).data(), width, kind, swap_for(true));
    return FrameRead{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), {}};
}

}  // namespace anglerot::formats
