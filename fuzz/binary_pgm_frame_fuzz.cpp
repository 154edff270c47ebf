// The reader of binary grey maps (P5), on arbitrary bytes.
#include "frame_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    anglerot::fuzzing::fuzz_frame_reader(anglerot::formats::read_binary_pgm, data, size);
    return 0;
}
