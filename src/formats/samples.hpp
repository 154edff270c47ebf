// Stored samples to the raster's 32-bit cells in one pass: widened, and
// byte-swapped where the file's byte order is not the machine's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace anglerot::formats {

enum class Sample { u8, s8, u16, s16, s32 };

constexpr std::size_t sample_bytes(Sample kind) {
    return kind == Sample::u8 || kind == Sample::s8 ? 1 : kind == Sample::s32 ? 4 : 2;
}

// True when samples stored in this order must be swapped on this machine.
constexpr bool swap_for(bool big_endian) { return big_endian != (std::endian::native == std::endian::big); }

// `count` samples from `from` (any alignment) into to[0, count), `offset`
// added to each; the caller knows no sum leaves 32 bits. `from` and `to` may
// not overlap.
void widen_samples(const unsigned char* from, std::int32_t* to, std::size_t count, Sample kind, bool swap,
                   std::int32_t offset = 0);

// The same without the machine's vector instructions (and what they are
// checked against).
void widen_samples_scalar(const unsigned char* from, std::int32_t* to, std::size_t count, Sample kind, bool swap,
                          std::int32_t offset = 0);

}  // namespace anglerot::formats
