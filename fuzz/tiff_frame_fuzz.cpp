// The reader of TIFF files on arbitrary bytes: uncompressed strips and tiles
// read directly, and checked against libtiff reading them.
#include "frame_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    anglerot::fuzzing::fuzz_direct_against_library(anglerot::formats::read_tiff, data, size);
    return 0;
}
