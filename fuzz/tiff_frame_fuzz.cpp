// The reader of TIFF files, through libtiff, on arbitrary bytes.
#include "frame_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    anglerot::fuzzing::fuzz_frame_reader(anglerot::formats::read_tiff, data, size);
    return 0;
}
