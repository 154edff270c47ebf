/*
 * Reads a grey TIFF held in memory into the raster, with libtiff working through callbacks on a
 * Source. read_tiff opens the file, layout_refusal settles what the samples are or why they are
 * not taken, and read_strips or read_tiles fills the rows. Both can first try PlainStriles, which
 * finds uncompressed data in the bytes to be widened straight into cells; otherwise libtiff
 * decodes and widen finishes the rows. On either path finish_row runs once a row's samples are all
 * in place. Refusals travel up as text, with an empty string for success.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "formats/frame_read.hpp"
#include "formats/limits.hpp"
#include "formats/samples.hpp"
#include "formats/widen.hpp"

namespace anglerot::formats {

namespace {

// The file as libtiff sees it: bytes in memory, read and mapped, never written.
struct Source {
    std::span<const unsigned char> bytes;
    toff_t at = 0;
    std::string error;  // libtiff's first error message
};

// Gives what is left when more is asked for: at byte 96 of 100, a request for 8 yields 4. At or
// past the end it yields 0, which matters because seek_proc does not bound the position.
tsize_t read_proc(thandle_t handle, tdata_t out, tsize_t size) {
    auto* s = static_cast<Source*>(handle);
    if (size <= 0 || s->at >= s->bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), s->bytes.size() - s->at);
    std::memcpy(out, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<tsize_t>(n);
}
tsize_t write_proc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
    s->at = base + offset;
    return s->at;
}
// Nothing to release: the bytes belong to the caller of read_tiff.
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<Source*>(handle)->bytes.size(); }
// Returning 1 tells libtiff the file is mapped, so it may take data from the caller's bytes
// directly instead of through read_proc. They must therefore stay in place until the TIFF is
// closed. The const is cast away only to fit the callback's signature; the file is opened for
// reading.
int map_proc(thandle_t handle, tdata_t* base, toff_t* size) {
    auto* s = static_cast<Source*>(handle);
    *base = const_cast<unsigned char*>(s->bytes.data());
    *size = s->bytes.size();
    return 1;
}
void unmap_proc(thandle_t, tdata_t, toff_t) {}

// libtiff's calls report just that they failed, so the reason in a refusal comes from here. The
// formatted text is cut to 511 characters, then the module name is put in front when there is one.
int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        s->error = module != nullptr && *module != '\0' ? std::string(module) + ": " + text : text;
    }
    return 1;  // handled: nothing reaches libtiff's own handlers
}
// Returning 1 keeps warnings from libtiff's global handler, which by default prints to stderr.
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Closer {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// What later steps rely on: once layout_refusal has returned an empty text, the width and height
// fit the raster and `bits` is 8, 16 or 32.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    bool is_signed = false;
    bool flip_rows = false;
    bool mirror_columns = false;
};

// A row of cells as the frame shows it. False when an unsigned 32-bit value
// does not fit a signed cell.
bool finish_row(std::span<std::int32_t> row, std::int32_t width, const Layout& l) {
    // Unsigned 32-bit samples past 2^31 - 1 turn negative here, and only those.
    if (l.bits == 32 && !l.is_signed)
        for (std::int32_t x = 0; x < width; ++x)
            if (row[static_cast<std::size_t>(x)] < 0) return false;
    // Only the cells of the frame are reversed, not the rest of the raster row. A second call on
    // the same row would undo the mirroring.
    if (l.mirror_columns) std::reverse(row.begin(), row.begin() + width);
    return true;
}

// Samples of one stored row, already at the start of the raster row, to cells.
bool widen(std::span<std::int32_t> row, std::int32_t width, const Layout& l) {
    // 32-bit samples already fill their cells, so they go straight to finish_row.
    if (l.bits == 8) {
        l.is_signed ? widen_in_place<std::int8_t>(row, width) : widen_in_place<std::uint8_t>(row, width);
    } else if (l.bits == 16) {
        l.is_signed ? widen_in_place<std::int16_t>(row, width) : widen_in_place<std::uint16_t>(row, width);
    }
    return finish_row(row, width, l);
}

// The order of the checks picks the message: an RGB file is refused as colour by its photometric
// value before its 3 samples are looked at, so 2 samples can be described as grey with an extra
// channel.
std::string layout_refusal(TIFF* tif, Layout& l) {
    std::uint16_t samples = 1, format = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT, photometric = 0;
    // Width and height have no default: a missing tag leaves the 0 from Layout, which size_refusal
    // turns away.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // A file without this tag passes both photometric checks and is judged by its other tags.
    const bool has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    if (has_photometric && photometric == PHOTOMETRIC_MINISWHITE)
        return "grey image stored white-is-zero: no choice is made between its stored and its displayed values";
    if (has_photometric && photometric != PHOTOMETRIC_MINISBLACK)
        return "colour image (photometric interpretation " + std::to_string(photometric) + ")" + colour_refusal_tail;
    if (samples == 2)
        return "grey image with an extra (alpha) channel: no choice is made of what it means for the grey value; "
               "remove it first";
    if (samples != 1)
        return "image of " + std::to_string(samples) + " samples per pixel" + colour_refusal_tail;
    if (format == SAMPLEFORMAT_IEEEFP) return "floating-point samples are not read (integer samples are)";
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT)
        return "sample format " + std::to_string(format) + " is not read (integer samples are)";
    if (l.bits != 8 && l.bits != 16 && l.bits != 32)
        return "bit depth " + std::to_string(l.bits) + " is not read (8, 16 and 32 bits are)";
    l.is_signed = format == SAMPLEFORMAT_INT;
    // Orientations 1 to 4 need only rows or columns reversed, and BOTRIGHT needs both. The others
    // exchange the two axes, which raster_row and finish_row cannot express.
    switch (orientation) {
        case ORIENTATION_TOPLEFT: break;
        case ORIENTATION_TOPRIGHT: l.mirror_columns = true; break;
        case ORIENTATION_BOTRIGHT: l.mirror_columns = l.flip_rows = true; break;
        case ORIENTATION_BOTLEFT: l.flip_rows = true; break;
        default:
            return "orientation " + std::to_string(orientation) +
                   " (rows stored as columns) is not read; only 1 to 4 are";
    }
    return size_refusal(l.width, l.height);
}

// Stored rows count from 0 and raster rows from 1. In a frame 100 high, stored row 0 goes to row
// 1, or to row 100 when flipped; stored row 99 goes to row 100, or to row 1.
int raster_row(const Layout& l, std::uint32_t stored_row) {
    return static_cast<int>(l.flip_rows ? l.height - stored_row : stored_row + 1);
}

const std::string overflow = "a value exceeds 2147483647, the largest a cell holds";

std::string library_failure(const Source& s) { return "corrupt or truncated: " + s.error; }

// Strips or tiles stored as they are (no compression, bits in their usual
// order) are read here straight from the file's bytes, the samples widened
// and swapped on the way. Each must lie wholly in the file and hold all its
// samples; else libtiff reads them all, and says what is wrong.
class PlainStriles {
public:
    PlainStriles(TIFF* tif, const Layout& l, std::span<const unsigned char> bytes) : tif_(tif), l_(l), bytes_(bytes) {
        std::uint16_t compression = 0, fill = FILLORDER_MSB2LSB;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
        usable_ = compression == COMPRESSION_NONE && fill == FILLORDER_MSB2LSB;
        // Sample has no unsigned 32-bit kind, so those samples are taken as s32 with their bits
        // unchanged. 3000000000 then comes out as -1294967296, which finish_row detects by its
        // sign.
        kind_ = l.bits == 8 ? (l.is_signed ? Sample::s8 : Sample::u8)
              : l.bits == 16 ? (l.is_signed ? Sample::s16 : Sample::u16) : Sample::s32;
        // libtiff swaps samples only when it decodes them itself; this path goes round that, so it
        // has to swap on its own.
        swap_ = TIFFIsByteSwapped(tif) != 0;
    }

    // Each strip's start, or empty when a strip is not read here.
    std::vector<const unsigned char*> strips(std::uint32_t rows_per_strip) const {
        if (!usable_ || rows_per_strip == 0) return {};
        // Rounds up without a sum that could wrap: 100 rows in strips of 30 give 99 / 30 + 1 = 4.
        // The height is at least 1 here. With no tag, libtiff's default of 2^32 - 1 rows gives a
        // single strip.
        const std::uint32_t count = (l_.height - 1) / rows_per_strip + 1;
        if (TIFFNumberOfStrips(tif_) < count) return {};
        std::vector<const unsigned char*> starts(count);
        for (std::uint32_t s = 0; s < count; ++s) {
            // The last strip needs only the rows that are left: strip 3 of those 100 rows starts
            // at row 90 and needs 10.
            const std::uint64_t rows =
                std::min<std::uint64_t>(rows_per_strip, l_.height - std::uint64_t{s} * rows_per_strip);
            // One unusable strip empties the whole list, so a frame is not read partly here and
            // partly by libtiff.
            if ((starts[s] = start(s, rows * l_.width * sample_bytes(kind_))) == nullptr) return {};
        }
        return starts;
    }
    // Each tile's start, row of tiles by row, or empty when a tile is not read here.
    std::vector<const unsigned char*> tiles(std::uint32_t width, std::uint32_t length) const {
        if (!usable_) return {};
        std::vector<const unsigned char*> starts;
        // Both steps must be above 0 or the loops would not end; read_tiles checks that before it
        // calls here.
        for (std::uint32_t ty = 0; ty < l_.height; ty += length)
            for (std::uint32_t tx = 0; tx < l_.width; tx += width) {
                // Edge tiles are stored at full size, padding included, so each must hold width x
                // length samples even where the frame covers only part of it.
                const std::uint64_t bytes = std::uint64_t{width} * length * sample_bytes(kind_);
                starts.push_back(start(TIFFComputeTile(tif_, tx, ty, 0, 0), bytes));
                if (starts.back() == nullptr) return {};
            }
        return starts;
    }
    void widen(const unsigned char* from, std::int32_t* to, std::uint32_t count) const {
        widen_samples(from, to, count, kind_, swap_);
    }
    std::size_t sample() const { return sample_bytes(kind_); }

private:
    // The address of a strip or tile within the file's bytes, or null when libtiff cannot tell its
    // place, when it holds fewer than `needed` bytes, or when it does not lie wholly in the file.
    const unsigned char* start(std::uint32_t strile, std::uint64_t needed) const {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, strile, &failed);
        if (failed != 0) return nullptr;
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif_, strile, &failed);
        // The offset is tested first so that the subtraction cannot wrap, whereas offset + count
        // could. In 1000 bytes, offset 900 allows a count of at most 100.
        if (failed != 0 || count < needed || offset > bytes_.size() || count > bytes_.size() - offset) return nullptr;
        return bytes_.data() + offset;
    }

    TIFF* tif_;
    // A reference, as `bytes_` is a view: the layout and the file's bytes must outlive this
    // object.
    const Layout& l_;
    std::span<const unsigned char> bytes_;
    bool usable_ = false;
    Sample kind_ = Sample::u8;
    bool swap_ = false;
};

// Nothing when the strips were not read here; else the refusal, empty when read.
std::optional<std::string> read_plain_strips(TIFF* tif, const Layout& l, std::span<const unsigned char> bytes,
                                             image::Raster& raster) {
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    const PlainStriles plain(tif, l, bytes);
    const std::vector<const unsigned char*> starts = plain.strips(rows_per_strip);
    // A frame has at least one row and so at least one strip, which leaves an empty list just one
    // meaning: libtiff has to read it.
    if (starts.empty()) return std::nullopt;
    const std::size_t row_bytes = std::size_t{l.width} * plain.sample();
    for (std::uint32_t y = 0; y < l.height; ++y) {
        auto row = raster.row(raster_row(l, y));
        // With 30 rows to a strip, stored row 65 is row 5 of strip 2.
        plain.widen(starts[y / rows_per_strip] + (y % rows_per_strip) * row_bytes, row.data(), l.width);
        if (!finish_row(row, static_cast<std::int32_t>(l.width), l)) return overflow;
    }
    return std::string();
}

std::optional<std::string> read_plain_tiles(TIFF* tif, const Layout& l, std::span<const unsigned char> bytes,
                                            image::Raster& raster, std::uint32_t tile_width,
                                            std::uint32_t tile_length) {
    const PlainStriles plain(tif, l, bytes);
    const std::vector<const unsigned char*> starts = plain.tiles(tile_width, tile_length);
    if (starts.empty()) return std::nullopt;
    // Counts tiles in the order tiles() listed them, left to right and then down; the two loops
    // must keep the same order.
    std::size_t next = 0;
    for (std::uint32_t ty = 0; ty < l.height; ty += tile_length) {
        for (std::uint32_t tx = 0; tx < l.width; tx += tile_width, ++next) {
            const std::uint32_t rows = std::min(tile_length, l.height - ty);
            const std::uint32_t columns = std::min(tile_width, l.width - tx);
            // The source steps by the full tile width but only `columns` samples are taken, which
            // leaves the padding out. In a frame 100 wide with tiles of 64, the second tile starts
            // at column 64 and gives 36.
            for (std::uint32_t r = 0; r < rows; ++r)
                plain.widen(starts[next] + std::size_t{r} * tile_width * plain.sample(),
                            raster.row(raster_row(l, ty + r)).data() + tx, columns);
        }
    }
    // Waits for the last tile, because mirroring needs the complete row.
    for (std::uint32_t y = 0; y < l.height; ++y)
        if (!finish_row(raster.row(raster_row(l, y)), static_cast<std::int32_t>(l.width), l)) return overflow;
    return std::string();
}

std::string read_strips(TIFF* tif, const Layout& l, const Source& s, image::Raster& raster, Samples samples) {
    // TIFFReadScanline writes a whole stored row into the raster row, so that row must fit in
    // `width` cells of 4 bytes.
    if (TIFFScanlineSize64(tif) > static_cast<std::uint64_t>(l.width) * 4)
        return "corrupt: rows longer than their pixels";
    // An overflow refusal is a value too and ends the reading here; only nullopt passes the frame
    // on to libtiff.
    if (samples == Samples::direct_where_stored_plainly)
        if (std::optional<std::string> plain = read_plain_strips(tif, l, s.bytes, raster)) return *plain;
    for (std::uint32_t y = 0; y < l.height; ++y) {
        auto row = raster.row(raster_row(l, y));
        // Stored rows are asked for in rising order, so compressed strips decode straight through
        // even when flip_rows fills the raster from the bottom up.
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return library_failure(s);
        if (!widen(row, static_cast<std::int32_t>(l.width), l)) return overflow;
    }
    return {};
}

std::string read_tiles(TIFF* tif, const Layout& l, const Source& s, image::Raster& raster, Samples samples) {
    std::uint32_t tile_width = 0, tile_length = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_length);
    // Exact, since `bits` is a multiple of 8. It must equal libtiff's own tile size, because
    // TIFFReadTile fills a buffer of this many bytes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(tile_width) * tile_length * (l.bits / 8);
    // Tiles as large as the whole frame are the most a frame needs.
    if (tile_width == 0 || tile_length == 0 || tile_width > 4096 || tile_length > 4096 ||
        TIFFTileSize64(tif) != bytes)
        return "corrupt: tiles of an unusable size";
    if (samples == Samples::direct_where_stored_plainly)
        if (std::optional<std::string> plain = read_plain_tiles(tif, l, s.bytes, raster, tile_width, tile_length))
            return *plain;
    std::vector<unsigned char> tile(bytes);
    const std::size_t sample = l.bits / 8;
    for (std::uint32_t ty = 0; ty < l.height; ty += tile_length) {
        for (std::uint32_t tx = 0; tx < l.width; tx += tile_width) {
            if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return library_failure(s);
            const std::uint32_t rows = std::min(tile_length, l.height - ty);
            const std::uint32_t columns = std::min(tile_width, l.width - tx);
            for (std::uint32_t r = 0; r < rows; ++r) {
                // Unmirrored here; widen() mirrors whole rows after the last tile.
                auto* cells = reinterpret_cast<unsigned char*>(raster.row(raster_row(l, ty + r)).data());
                const unsigned char* from = tile.data() + static_cast<std::size_t>(r) * tile_width * sample;
                // Samples stay packed until the whole row is there, so column `tx` lies at byte tx
                // * sample and not at cell `tx`: column 64 of 16-bit samples is at byte 128.
                std::memcpy(cells + tx * sample, from, columns * sample);
            }
        }
    }
    // Widening spreads a row over the bytes its packed samples lie in, so it cannot start until
    // each tile has delivered its part.
    for (std::uint32_t y = 0; y < l.height; ++y)
        if (!widen(raster.row(raster_row(l, y)), static_cast<std::int32_t>(l.width), l))
            return overflow;
    return {};
}

}  // namespace

FrameRead read_tiff(std::span<const unsigned char> bytes, image::Raster& raster, Samples samples) {
    // Declared before `tif` and so destroyed after it: the open handle and its callbacks keep a
    // pointer to this object.
    Source source{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, Closer> options(TIFFOpenOptionsAlloc());
    if (!options) return refused("TIFF decoder could not be made (out of memory)");
    // No single block libtiff takes for a frame this size comes near this.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), 64 << 20);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, &source);
    std::unique_ptr<TIFF, Closer> tif(TIFFClientOpenExt("frame", "r", &source, read_proc, write_proc, seek_proc,
                                                         close_proc, size_proc, map_proc, unmap_proc,
                                                         options.get()));
    if (!tif) return refused(library_failure(source));
    Layout layout;
    // Comes before the raster is touched, so the row numbers used from here on lie within its
    // capacity.
    if (std::string why = layout_refusal(tif.get(), layout); !why.empty()) return refused(why);
    raster.prefault_rows(static_cast<int>(layout.height));
    std::string failed = TIFFIsTiled(tif.get()) ? read_tiles(tif.get(), layout, source, raster, samples)
                                                : read_strips(tif.get(), layout, source, raster, samples);
    if (!failed.empty()) return refused(failed);
    return FrameRead{static_cast<std::int32_t>(layout.width), static_cast<std::int32_t>(layout.height), {}};
}

}  // namespace anglerot::formats
