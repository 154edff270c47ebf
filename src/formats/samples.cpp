/*
 * Turns packed 8-, 16- or 32-bit samples into 32-bit cells, with an optional byte swap and an
 * added offset. widen_samples takes whole groups of 16 with AVX2 where the processor has it and
 * hands the rest to widen_samples_scalar, which does everything elsewhere. A change to one path
 * has to be made in the other too, since both must give equal cells.
 */
#include "formats/samples.hpp"

#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The functions below carry their own avx2 target, so the rest of the file still runs on
// processors without it.
#define ANGLEROT_WIDE_SAMPLES 1
#endif

namespace anglerot::formats {

namespace {

// Copies with memcpy because `from` may have any alignment. The swap works on the unsigned type
// and is cast back, so the sign survives: big-endian FF FE loads as 0xFEFF on a little-endian
// machine, swaps to 0xFFFE and gives -2 as int16_t.
template <typename Stored>
Stored load(const unsigned char* from, bool swap) {
    Stored value;
    std::memcpy(&value, from, sizeof value);
    if (swap) {
        using Bits = std::make_unsigned_t<Stored>;
        if constexpr (sizeof(Stored) == 2) value = static_cast<Stored>(__builtin_bswap16(static_cast<Bits>(value)));
        if constexpr (sizeof(Stored) == 4) value = static_cast<Stored>(__builtin_bswap32(static_cast<Bits>(value)));
    }
    return value;
}

// The cast widens by the signedness of Stored: byte 0xFF becomes 255 as uint8_t and -1 as int8_t,
// before `offset` is added.
template <typename Stored>
void widen_plain(const unsigned char* from, std::int32_t* to, std::size_t count, bool swap, std::int32_t offset) {
    for (std::size_t i = 0; i < count; ++i)
        to[i] = static_cast<std::int32_t>(load<Stored>(from + i * sizeof(Stored), swap)) + offset;
}

#ifdef ANGLEROT_WIDE_SAMPLES

// Byte shuffles that reverse each 16- or 32-bit sample of a 128-bit lane.
__attribute__((target("avx2"))) __m256i swap_mask(std::size_t size) {
    // The shuffle cannot cross a 128-bit lane, so the 16 indices are given twice. 8-bit samples
    // get the second mask too, but their branch does not use it.
    return size == 2 ? _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                        9, 8, 11, 10, 13, 12, 15, 14)
                     : _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                        11, 10, 9, 8, 15, 14, 13, 12);
}

// 16 samples a step; what is left over goes the plain way.
__attribute__((target("avx2"))) std::size_t widen_avx2(const unsigned char* from, std::int32_t* to, std::size_t count,
                                                       Sample kind, bool swap, std::int32_t offset) {
    // Rounded down, so that no load or store reaches past `count` samples.
    const std::size_t steps = count / 16;
    const __m256i mask = swap_mask(sample_bytes(kind));
    const __m256i add = _mm256_set1_epi32(offset);
    for (std::size_t s = 0; s < steps; ++s) {
        const unsigned char* in = from + s * 16 * sample_bytes(kind);
        auto* out = reinterpret_cast<__m256i*>(to + s * 16);
        if (kind == Sample::u8 || kind == Sample::s8) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            // The conversions below widen only the low 8 bytes, so the upper 8 are moved down for
            // the second half.
            const __m128i high = _mm_srli_si128(bytes, 8);
            const bool is_signed = kind == Sample::s8;
            const __m256i first = is_signed ? _mm256_cvtepi8_epi32(bytes) : _mm256_cvtepu8_epi32(bytes);
            const __m256i second = is_signed ? _mm256_cvtepi8_epi32(high) : _mm256_cvtepu8_epi32(high);
            _mm256_storeu_si256(out, _mm256_add_epi32(first, add));
            _mm256_storeu_si256(out + 1, _mm256_add_epi32(second, add));
        } else if (kind == Sample::u16 || kind == Sample::s16) {
            __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            // Swapping comes before widening, while the two bytes of each sample still lie side by
            // side.
            if (swap) words = _mm256_shuffle_epi8(words, mask);
            const __m128i low = _mm256_castsi256_si128(words);
            const __m128i high = _mm256_extracti128_si256(words, 1);
            const bool is_signed = kind == Sample::s16;
            const __m256i first = is_signed ? _mm256_cvtepi16_epi32(low) : _mm256_cvtepu16_epi32(low);
            const __m256i second = is_signed ? _mm256_cvtepi16_epi32(high) : _mm256_cvtepu16_epi32(high);
            _mm256_storeu_si256(out, _mm256_add_epi32(first, add));
            _mm256_storeu_si256(out + 1, _mm256_add_epi32(second, add));
        } else {
            // 16 samples of 4 bytes take two registers and are already as wide as a cell.
            for (int half = 0; half < 2; ++half) {
                __m256i cells = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + half * 32));
                if (swap) cells = _mm256_shuffle_epi8(cells, mask);
                _mm256_storeu_si256(out + half, _mm256_add_epi32(cells, add));
            }
        }
    }
    return steps * 16;
}

bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

}  // namespace

void widen_samples_scalar(const unsigned char* from, std::int32_t* to, std::size_t count, Sample kind, bool swap,
                          std::int32_t offset) {
    switch (kind) {
        // A single byte has no order, so `swap` is ignored for the 8-bit kinds.
        case Sample::u8: return widen_plain<std::uint8_t>(from, to, count, false, offset);
        case Sample::s8: return widen_plain<std::int8_t>(from, to, count, false, offset);
        case Sample::u16: return widen_plain<std::uint16_t>(from, to, count, swap, offset);
        case Sample::s16: return widen_plain<std::int16_t>(from, to, count, swap, offset);
        case Sample::s32: return widen_plain<std::int32_t>(from, to, count, swap, offset);
    }
}

void widen_samples(const unsigned char* from, std::int32_t* to, std::size_t count, Sample kind, bool swap,
                   std::int32_t offset) {
#ifdef ANGLEROT_WIDE_SAMPLES
    // Read once: the processor does not change under a running program.
    static const bool wide = has_avx2();
    if (wide) {
        // `done` counts samples, so `from` moves on by bytes and `to` by cells. For 37 samples of
        // 16 bits, 32 are done, `from` moves 64 bytes, `to` moves 32 cells, and 5 are left for the
        // scalar call.
        const std::size_t done = widen_avx2(from, to, count, kind, swap, offset);
        from += done * sample_bytes(kind);
        to += done;
        count -= done;
    }
#endif
    widen_samples_scalar(from, to, count, kind, swap, offset);
}

}  // namespace anglerot::formats
