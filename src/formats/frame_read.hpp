// Frames as instruments write them (binary PGM, PNG, TIFF, FITS), read into
// a raster in the program's image layout, row 1 the top row as displayed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/raster.hpp"

namespace anglerot::formats {

enum class Format {
    other,       // left to the program's own plain-text reader
    binary_pgm,  // P5
    png,
    tiff,
    fits,
    other_pnm,   // P1, P3, P4, P6, P7: not a grey map this reader takes
};

// From the first bytes of a file (16 are enough).
Format detect(std::span<const unsigned char> head);
std::string_view format_name(Format format);
// The diagnostic of a frame refused as it is, one line: "Frame not read
// (FORMAT): why", as the batch's row and the library's result give it.
std::string refusal_line(Format format, std::string_view why);
// The same for a file whose first bytes, which tell its format, could not
// be read (errno `error`).
std::string unread_head_line(int error);

struct FrameRead {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string refusal;  // why the frame was not read; empty when it was
    bool ok() const { return refusal.empty(); }
};

// Reads the whole file held in `bytes`. Cells beyond width x height are left
// as they were; on a refusal the raster holds anything. Prints nothing.
FrameRead read_frame(std::span<const unsigned char> bytes, image::Raster& raster);

// One reader per format, for callers (and fuzzers) that know it already.
FrameRead read_binary_pgm(std::span<const unsigned char> bytes, image::Raster& raster);
FrameRead read_png(std::span<const unsigned char> bytes, image::Raster& raster);

// Whether TIFF and FITS samples stored plainly may be taken straight from
// the bytes (as read_frame does), or are all left to the format's library:
// the two must give the same frame or the same refusal, and the fuzzers check it.
enum class Samples { direct_where_stored_plainly, library_only };
FrameRead read_tiff(std::span<const unsigned char> bytes, image::Raster& raster,
                    Samples samples = Samples::direct_where_stored_plainly);
FrameRead read_fits(std::span<const unsigned char> bytes, image::Raster& raster,
                    Samples samples = Samples::direct_where_stored_plainly);

}  // namespace anglerot::formats
