// The reader of FITS files on arbitrary bytes: uncompressed data read
// directly, and checked against cfitsio reading it.
//
// Tile-compressed images are left out: cfitsio's tile decompressors fault on
// hostile tiles (a read past the tile in the Rice decoder, a leak), which is
// not ours to mend. The batch decodes each frame in a worker of its own, so
// such a frame costs its own row.
#include <algorithm>
#include <string_view>

#include "frame_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view compressed = "ZIMAGE";
    if (std::search(data, data + size, compressed.begin(), compressed.end()) != data + size) return 0;
    anglerot::fuzzing::fuzz_direct_against_library(anglerot::formats::read_fits, data, size);
    return 0;
}
