/*
 * Turns text into bit masks, 64 bytes to a block, with one mask per class of byte. There are up to
 * three loops, one byte at a time, 16 bytes at a time (SSE2) and 32 at a time (AVX2), and they
 * must agree on every byte value. fastest_classifier picks one by asking available, and
 * classify_blocks then runs whichever it is given without testing the processor again. Each loop
 * reads whole blocks, so 64 times the block count must be readable from the start pointer.
 */
#include "image/byte_classes.hpp"

#if defined(__x86_64__) || defined(_M_X64) || (defined(__i386__) && defined(__SSE2__))
#define ANGLEROT_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace anglerot::image {

namespace {

// Text not yet read comes from memory, not the cache: asking for the block
// a batch ahead lets it arrive while this one is scanned.
constexpr std::size_t prefetch_ahead = 4096;

// The portable loop, and the plainest statement of the classes: a change here has to be matched in
// classify_16 and classify_32.
void classify_plain(const char* p, std::size_t blocks, BlockClasses* out) {
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        // The address may lie beyond the text near its end; a prefetch is only a hint and does not
        // fault.
        __builtin_prefetch(p + prefetch_ahead);
        BlockClasses c{};
        for (int i = 0; i < 64; ++i) {
            const auto byte = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t{1} << i;
            // The subtraction is unsigned, so one comparison checks both ends of the range: '/' is
            // 47, and 47 - 48 wraps to a huge value that is not below 10.
            if (byte - unsigned{'0'} < 10u) {
                c.digits |= bit;
            } else if (byte == '+' || byte == '-') {
                c.signs |= bit;
                // A minus sets two bits, one in signs and one in minus, so minus is always a
                // subset of signs.
                if (byte == '-') c.minus |= bit;
            } else if (byte == '\n') {
                c.line_feeds |= bit;
            } else if (byte != ' ' && byte != '\t' && byte != '\r') {
                // Space, tab and carriage return set no bit in any mask; a line feed sets only its
                // own.
                c.others |= bit;
            }
        }
        out[b] = c;
    }
}

#if defined(ANGLEROT_X86)

// 16 or 32 bytes, a bit each.
struct Masks {
    std::uint32_t digits, signs, minus, others, line_feeds;
};

inline Masks classify_16(__m128i bytes) {
    const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    // SSE2 has no unsigned "at most" for bytes, so a byte counts as a digit if taking the minimum
    // with 9 leaves it unchanged. '5' gives 5 and stays 5; ':' gives 10 and becomes 9; '/' wraps
    // to 255 and becomes 9.
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
    const __m128i minus = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')), minus);
    const __m128i line_feed = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
    const __m128i blank = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), line_feed));
    const __m128i known = _mm_or_si128(_mm_or_si128(digit, sign), blank);
    // movemask fills only the low 16 bits. The exclusive or with 0xFFFF inverts just those; a full
    // complement would set the upper 16 as well, and they would spill into the next part's bits in
    // classify_sse2.
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(digit)), static_cast<std::uint32_t>(_mm_movemask_epi8(sign)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(minus)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(known)) ^ 0xFFFFu,
            static_cast<std::uint32_t>(_mm_movemask_epi8(line_feed))};
}

void classify_sse2(const char* p, std::size_t blocks, BlockClasses* out) {
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        __builtin_prefetch(p + prefetch_ahead);
        BlockClasses c{};
        for (int part = 0; part < 4; ++part) {
            const Masks m = classify_16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part)));
            const int shift = 16 * part;
            // Widened before the shift, which reaches 48. Byte 37 of a block is bit 5 of part 2,
            // and lands on bit 32 + 5 = 37.
            c.digits |= std::uint64_t{m.digits} << shift;
            c.signs |= std::uint64_t{m.signs} << shift;
            c.minus |= std::uint64_t{m.minus} << shift;
            c.others |= std::uint64_t{m.others} << shift;
            c.line_feeds |= std::uint64_t{m.line_feeds} << shift;
        }
        out[b] = c;
    }
}

#if defined(__GNUC__)
#define ANGLEROT_AVX2 1

// AVX2 and the bit instructions that come with it (BMI1, BMI2), with the
// system saving the wide registers. Asked of the processor directly: the
// compiler's own check brings along a table of every feature it knows.
bool avx2_with_bit_instructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The OSXSAVE test has to come before xgetbv, which is an illegal instruction where the system
    // has not enabled it.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // Bits 1 and 2 must both be set, hence the comparison with 6 rather than with zero.
    if ((low & 6) != 6) return false;  // the SSE and AVX register state
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
}

// The target attribute allows AVX2 code here while the rest of the file is built for the base
// processor, so it may run only after avx2_with_bit_instructions has said yes.
__attribute__((target("avx2"))) inline Masks classify_32(__m256i bytes) {
    const __m256i from_zero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(from_zero, _mm256_set1_epi8(9)), from_zero);
    const __m256i minus = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'));
    const __m256i sign = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')), minus);
    const __m256i line_feed = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'));
    // Each blank stands in the table at its low four bits; any other byte
    // finds something else there (or zero, from its top bit).
    const __m256i blanks = _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0,  //
                                            ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0);
    // The shuffle looks up each 16-byte half separately, which is why the table is written twice.
    // Tab (0x09) finds the tab in slot 9 and matches; 'I' (0x49) finds the same tab and does not.
    // A zero byte finds the space in slot 0, so it is no blank.
    const __m256i blank = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(blanks, bytes), bytes);
    const __m256i known = _mm256_or_si256(_mm256_or_si256(digit, sign), blank);
    // All 32 bits are in use here, so a plain complement gives the others.
    return {static_cast<std::uint32_t>(_mm256_movemask_epi8(digit)),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(sign)),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(minus)),
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(known)),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(line_feed))};
}

__attribute__((target("avx2"))) void classify_avx2(const char* p, std::size_t blocks, BlockClasses* out) {
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        __builtin_prefetch(p + prefetch_ahead);
        const Masks low = classify_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        const Masks high = classify_32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
        out[b] = BlockClasses{low.digits | std::uint64_t{high.digits} << 32, low.signs | std::uint64_t{high.signs} << 32,
                              low.minus | std::uint64_t{high.minus} << 32,
                              low.others | std::uint64_t{high.others} << 32,
                              low.line_feeds | std::uint64_t{high.line_feeds} << 32};
    }
}

#endif  // __GNUC__
#endif  // ANGLEROT_X86

}  // namespace

bool available(Classifier way) {
    switch (way) {
        case Classifier::plain:
            return true;
        case Classifier::sse2:
#if defined(ANGLEROT_X86)
            // Settled when compiling: a build that gets here already requires SSE2 of its
            // processor.
            return true;
#else
            return false;
#endif
        case Classifier::avx2:
#if defined(ANGLEROT_AVX2)
            return avx2_with_bit_instructions();
#else
            return false;
#endif
    }
    return false;
}

Classifier fastest_classifier() {
    // Worked out on the first call and kept, so the processor is questioned once.
    static const Classifier fastest = available(Classifier::avx2)   ? Classifier::avx2
                                      : available(Classifier::sse2) ? Classifier::sse2
                                                                    : Classifier::plain;
    return fastest;
}

void classify_blocks(Classifier way, const char* p, std::size_t blocks, BlockClasses* out) {
    switch (way) {
#if defined(ANGLEROT_AVX2)
        case Classifier::avx2:
            classify_avx2(p, blocks, out);
            return;
#endif
#if defined(ANGLEROT_X86)
        case Classifier::sse2:
            classify_sse2(p, blocks, out);
            return;
#endif
        // A way that was not built in falls back to the plain loop, which gives the same masks.
        default:
            classify_plain(p, blocks, out);
            return;
    }
}

}  // namespace anglerot::image
