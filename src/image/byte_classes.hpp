// Sorting the bytes of the text into the classes that the pixel scan needs,
// 64 at a time, one bit per byte, the first byte in the lowest bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace anglerot::image {

// No initialisers: the scan keeps an array of these, and filling it is wasted.
struct BlockClasses {
    std::uint64_t digits;      // '0' to '9'
    std::uint64_t signs;       // '+' and '-'
    std::uint64_t minus;       // '-'
    std::uint64_t others;      // neither a digit, a sign nor a blank (space, tab, CR, LF)
    std::uint64_t line_feeds;  // the record ends among the blanks
};

// The ways of classifying; all give the same bits. `plain` builds anywhere.
enum class Classifier { plain, sse2, avx2 };

// The fastest way this processor can run.
Classifier fastest_classifier();

// Whether this processor can run `way`; avx2 comes with the bit
// instructions (BMI1, BMI2) that the scan uses with it.
bool available(Classifier way);

// Classifies `blocks` blocks of 64 bytes from `p` into out[0, blocks).
// `way` must be available.
void classify_blocks(Classifier way, const char* p, std::size_t blocks, BlockClasses* out);

}  // namespace anglerot::image
