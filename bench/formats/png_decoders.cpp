// PNG decoders on the same frames, taking turns: libpng as the batch reads
// PNG today (formats::read_png), libspng row by row, and libdeflate's inflate
// with the rows unfiltered here; beside them zlib's and libdeflate's inflate
// alone, to show how much of a decode the inflate is. Every decoder's raster
// is checked against libpng's before any time is taken.
// Usage: png_decoders <rounds> <file.png>...   (grey, 8 or 16 bits, not interlaced)
#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/frame_read.hpp"
#include "formats/samples.hpp"
#include "image/raster.hpp"

namespace {

using anglerot::image::Raster;
using Bytes = std::vector<unsigned char>;
namespace formats = anglerot::formats;

// One input file and what parse() takes from it. The libpng and libspng decoders work from `file`,
// the libdeflate one and the two bare inflates from `idat`.
struct Png {
    Bytes file;
    std::uint32_t width = 0, height = 0;
    int depth = 0;
    Bytes idat;  // the zlib stream, its pieces joined
    // Length of a row's samples without the filter byte that precedes them: 100 pixels take 100
    // bytes at depth 8 and 200 at depth 16.
    std::size_t row_bytes() const { return std::size_t{width} * (depth / 8); }
};

// Only the top byte needs the cast: the others are promoted to int and still fit after their
// shifts, while a top byte of 128 or more shifted by 24 would not.
std::uint32_t be32(const unsigned char* p) { return std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Walks the chunks from byte 8, just past the PNG signature, and doesn't check their CRCs.
bool parse(Png& png) {
    const Bytes& f = png.file;
    // A chunk has 12 bytes besides its data: length, type and CRC. This condition also keeps the
    // subtraction below from wrapping.
    for (std::size_t at = 8; at + 12 <= f.size();) {
        const std::uint32_t length = be32(&f[at]);
        if (length > f.size() - at - 12) return false;
        const unsigned char* data = &f[at + 8];
        if (std::memcmp(&f[at + 4], "IHDR", 4) == 0) {
            png.width = be32(data);
            png.height = be32(data + 4);
            png.depth = data[8];
            if (data[9] != 0 || data[12] != 0) return false;  // grey, not interlaced
        } else if (std::memcmp(&f[at + 4], "IDAT", 4) == 0) {
            // The zlib stream may be cut between IDAT chunks at any byte, so the pieces are joined
            // in file order before inflating.
            png.idat.insert(png.idat.end(), data, data + length);
        }
        // An IHDR with 13 bytes of data, for example, moves `at` from 8 to 33.
        at += 12 + length;
    }
    // Without an IHDR the sizes are still zero and the file is refused; so are depths under 8,
    // which row_bytes() would count as 0 bytes a sample.
    return png.width > 0 && png.width <= 2200 && png.height > 0 && png.height <= 2200 && png.depth >= 8;
}

// Picks whichever of left, above and upper left is nearest to a + b - c, ties going in that order.
// With a = 10, b = 20, c = 15 the estimate is 15, so c is chosen.
unsigned char paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row's filter undone in place; `prior` is the row above, unfiltered (zeros for the first).
bool unfilter(int type, unsigned char* row, const unsigned char* prior, std::size_t n, std::size_t bpp) {
    switch (type) {
        case 0: return true;
        // Runs upwards because each byte needs its left neighbour already restored; the first
        // `bpp` bytes have none. Sums wrap modulo 256, as PNG filters require: 250 + 10 gives 4.
        case 1: for (std::size_t i = bpp; i < n; ++i) row[i] += row[i - bpp]; return true;
        case 2: for (std::size_t i = 0; i < n; ++i) row[i] += prior[i]; return true;
        case 3:
            // The sum is taken in int before halving, so 200 and 100 average to 150 instead of
            // wrapping first.
            for (std::size_t i = 0; i < n; ++i) row[i] += ((i >= bpp ? row[i - bpp] : 0) + prior[i]) / 2;
            return true;
        case 4:
            for (std::size_t i = 0; i < n; ++i)
                row[i] += paeth(i >= bpp ? row[i - bpp] : 0, prior[i], i >= bpp ? prior[i - bpp] : 0);
            return true;
        default: return false;
    }
}

bool with_libdeflate(const Png& png, Raster& raster, Bytes& inflated, libdeflate_decompressor* d) {
    const std::size_t stride = png.row_bytes() + 1;
    inflated.resize(stride * png.height);
    std::size_t out = 0;
    // A stream that ends early can still report success when `out` is passed, so the size is
    // compared too; otherwise bytes left in `inflated` from an earlier call could pass as rows.
    if (libdeflate_zlib_decompress(d, png.idat.data(), png.idat.size(), inflated.data(), inflated.size(), &out) !=
            LIBDEFLATE_SUCCESS || out != inflated.size())
        return false;
    const Bytes zeros(png.row_bytes());
    const formats::Sample kind = png.depth == 8 ? formats::Sample::u8 : formats::Sample::u16;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        unsigned char* row = &inflated[y * stride + 1];
        // Rows go from top to bottom, so the row above has already been unfiltered in place.
        const unsigned char* prior = y == 0 ? zeros.data() : row - stride;
        // row[-1] is the filter type. Grey has one sample a pixel, so the distance to the left
        // neighbour is depth / 8 bytes.
        if (!unfilter(row[-1], row, prior, png.row_bytes(), png.depth / 8)) return false;
        // Raster rows count from 1, PNG rows here from 0.
        formats::widen_samples(row, raster.row(static_cast<int>(y + 1)).data(), png.width, kind,
                               formats::swap_for(true));
    }
    return true;
}

bool with_libspng(const Png& png, Raster& raster, Bytes& row) {
    spng_ctx* ctx = spng_ctx_new(0);
    bool ok = ctx != nullptr && spng_set_png_buffer(ctx, png.file.data(), png.file.size()) == 0 &&
              spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE) == 0;
    row.resize(png.row_bytes());
    const formats::Sample kind = png.depth == 8 ? formats::Sample::u8 : formats::Sample::u16;
    for (std::uint32_t y = 0; ok && y < png.height; ++y) {
        const int status = spng_decode_row(ctx, row.data(), row.size());
        // libspng reports the last row with SPNG_EOI rather than 0; the same status on an earlier
        // row means failure.
        ok = status == 0 || (status == SPNG_EOI && y + 1 == png.height);
        // Raw 16-bit samples come as stored, most significant byte first.
        formats::widen_samples(row.data(), raster.row(static_cast<int>(y + 1)).data(), png.width, kind,
                               formats::swap_for(true));
    }
    spng_ctx_free(ctx);
    return ok;
}

// Compares only the first `width` samples of rows 1 to `height`, the part the image covers.
bool same(const Raster& a, const Raster& b, const Png& png) {
    for (std::uint32_t y = 1; y <= png.height; ++y)
        if (!std::equal(a.row(y).begin(), a.row(y).begin() + png.width, b.row(y).begin())) return false;
    return true;
}

// For an even count this takes the upper of the two middle values: 1, 2, 3, 4 gives 3. `v` must
// not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: png_decoders <rounds> <file.png>...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    Raster reference, raster;
    // Shared by all files and rounds, so once grown the buffers are reused and later timings hold
    // little allocation.
    Bytes inflated, row;
    libdeflate_decompressor* deflate = libdeflate_alloc_decompressor();
    for (int i = 2; i < argc; ++i) {
        Png png;
        std::ifstream in(argv[i], std::ios::binary);
        png.file.assign(std::istreambuf_iterator<char>(in), {});
        if (!parse(png)) {
            std::fprintf(stderr, "%s: not a grey, non-interlaced PNG of 8 or 16 bits\n", argv[i]);
            return 1;
        }
        const std::span<const unsigned char> bytes(png.file);
        // The order matters: entry 0 is the base of the ratios, and the first three are the ones
        // that fill `raster` and get checked.
        const std::vector<std::pair<const char*, std::function<bool()>>> decoders = {
            {"libpng (today)", [&] { return formats::read_png(bytes, raster).ok(); }},
            {"libspng", [&] { return with_libspng(png, raster, row); }},
            {"libdeflate + own unfilter", [&] { return with_libdeflate(png, raster, inflated, deflate); }},
            {"inflate alone: zlib", [&] {
                 // `out` carries the buffer's capacity in and the inflated length back.
                 uLongf out = (png.row_bytes() + 1) * png.height;
                 inflated.resize(out);
                 return uncompress(inflated.data(), &out, png.idat.data(), png.idat.size()) == Z_OK;
             }},
            {"inflate alone: libdeflate", [&] {
                 // With no place given for the actual size, libdeflate succeeds only if the output
                 // is filled exactly.
                 inflated.resize((png.row_bytes() + 1) * png.height);
                 return libdeflate_zlib_decompress(deflate, png.idat.data(), png.idat.size(), inflated.data(),
                                                   inflated.size(), nullptr) == LIBDEFLATE_SUCCESS;
             }},
        };
        if (!formats::read_png(bytes, reference).ok()) return 1;
        for (std::size_t d = 0; d < 3; ++d) {
            // Cleared first so that samples left by the previous decoder can't make this one
            // match.
            raster.clear();
            if (!decoders[d].second() || !same(reference, raster, png)) {
                std::fprintf(stderr, "%s: %s gives another raster\n", argv[i], decoders[d].first);
                return 1;
            }
        }
        std::vector<std::vector<double>> ms(decoders.size());
        for (int r = 0; r < rounds; ++r)
            for (std::size_t d = 0; d < decoders.size(); ++d) {
                const auto start = std::chrono::steady_clock::now();
                if (!decoders[d].second()) return 1;
                ms[d].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        std::printf("%s: %u x %u, %d bits, %zu bytes\n", argv[i], png.width, png.height, png.depth, png.file.size());
        std::printf("  %-28s %9s %6s %9s %6s\n", "decoder", "min ms", "ratio", "median", "ratio");
        for (std::size_t d = 0; d < decoders.size(); ++d) {
            const double least = *std::min_element(ms[d].begin(), ms[d].end());
            // Least time is divided by libpng's least, and median by libpng's median, so the first
            // line shows 1.00 for both.
            const double first = *std::min_element(ms[0].begin(), ms[0].end());
            std::printf("  %-28s %9.2f %6.2f %9.2f %6.2f\n", decoders[d].first, least, least / first, median(ms[d]),
                        median(ms[d]) / median(ms[0]));
        }
    }
    libdeflate_free_decompressor(deflate);
    return 0;
}
