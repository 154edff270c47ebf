// Shortest-digits text of a single value, exact integer arithmetic only.
#include "text/real_format.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "text/integer_format.hpp"

namespace anglerot::text {
namespace {

using u128 = unsigned __int128;

// 5^0 .. 5^55: 5^55 is the largest power that still fits 128 bits.
constexpr std::array<u128, 56> powers_of_five = [] {
    std::array<u128, 56> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
    return p;
}();

// floor(x) of a positive rational, and whether x was an integer.
struct Floor {
    std::uint64_t value;
    bool exact;
};

// floor(x * 2^a / 10^p) for 0 < x < 2^28. The callers pick p so that the
// quotient stays below 2^40.
Floor scaled_floor(std::uint64_t x, int a, int p) {
    const int shift = a - p;  // x * 2^a / 10^p = x * 2^shift / 5^p
    if (p >= 0) {
        // Large values: p >= 0 only when shift > 0, and x * 2^shift < 2^105.
        const u128 numerator = static_cast<u128>(x) << shift;
        const u128 divisor = powers_of_five[static_cast<std::size_t>(p)];
        return {static_cast<std::uint64_t>(numerator / divisor), numerator % divisor == 0};
    }
    // Small values: x * 5^-p needs up to 2^28 * 2^128, so keep it in three words.
    const u128 five = powers_of_five[static_cast<std::size_t>(-p)];
    const u128 low_product = static_cast<u128>(x) * static_cast<std::uint64_t>(five);
    const u128 high_product = static_cast<u128>(x) * static_cast<std::uint64_t>(five >> 64);
    const std::uint64_t w0 = static_cast<std::uint64_t>(low_product);
    const u128 w12 = high_product + (low_product >> 64);  // < 2^92, no carry out
    if (shift >= 0) {
        // Only near 1, where 5^-p is tiny and the whole product fits one word.
        return {w0 << shift, true};
    }
    const int s = -shift;
    if (s < 64) {
        const std::uint64_t lost = w0 & ((std::uint64_t{1} << s) - 1);
        const std::uint64_t value =
            static_cast<std::uint64_t>(w12 << (64 - s)) | (w0 >> s);
        return {value, lost == 0};
    }
    const int t = s - 64;
    const u128 lost_high = t == 0 ? 0 : (w12 & ((static_cast<u128>(1) << t) - 1));
    return {static_cast<std::uint64_t>(w12 >> t), w0 == 0 && lost_high == 0};
}

// A lower bound within 1 of floor(log10(2^q)) for |q| <= 151 (1233 / 4096 is
// just under log10 2; >> on a negative int rounds toward minus infinity).
int floor_log10_pow2(int q) { return (q * 1233) >> 12; }

struct Decimal {
    std::uint64_t digits;  // no trailing zero
    int exponent;          // value = digits * 10^exponent
};

// Magnitude m * 2^q, m > 0.
Decimal shortest(std::uint32_t m, int q, bool binade_bottom) {
    // 1. Work in units of 2^(q-2) so that both interval ends are integers:
    //    v = 4m, upper end 4m + 2, lower end 4m - 2, or 4m - 1 at the bottom of
    //    a binade where the gap below is half the gap above.
    const bool ends_admitted = (m & 1) == 0;
    const std::uint64_t upper = 4 * std::uint64_t{m} + 2;
    const std::uint64_t lower = 4 * std::uint64_t{m} - (binade_bottom ? 1 : 2);
    const int a = q - 2;

    // 2. Start at a decimal grid 10^p finer than the interval width (at least
    //    0.75 * 2^q), so that the interval holds a grid point.
    int p = floor_log10_pow2(q) - 2;

    // 3. The grid points inside the interval are the integers lo..hi.
    const Floor low_end = scaled_floor(lower, a, p);
    const Floor high_end = scaled_floor(upper, a, p);
    std::uint64_t lo = low_end.value + ((low_end.exact && ends_admitted) ? 0 : 1);
    std::uint64_t hi = high_end.value - ((high_end.exact && !ends_admitted) ? 1 : 0);

    // 4. floor(2v / 10^p); nested floors give it on every coarser grid too.
    std::uint64_t twice_v = scaled_floor(8 * std::uint64_t{m}, a, p).value;

    // 5. Coarsen while the next grid still has a point inside: the coarsest
    //    such grid gives the fewest significant digits.
    while ((lo + 9) / 10 <= hi / 10) {
        lo = (lo + 9) / 10;
        hi /= 10;
        twice_v /= 10;
        ++p;
    }

    // 6. The grid point nearest v, an exact half rounding up, kept inside.
    std::uint64_t d = (twice_v + 1) / 2;
    if (d < lo) d = lo;
    if (d > hi) d = hi;
    return {d, p};
}

}  // namespace

std::size_t format_real(float value, char* out) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t exponent_field = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    const bool negative = (bits >> 31) != 0;

    if (exponent_field == 0xFF) {
        const char* text = fraction != 0 ? "NaN" : negative ? "-Inf" : "+Inf";
        std::size_t length = 0;
        while (text[length] != '\0') {
            out[length] = text[length];
            ++length;
        }
        return length;
    }

    std::size_t length = 0;
    if (negative) out[length++] = '-';

    char digits[20];
    std::size_t n = 1;
    int e = 0;  // decimal exponent of the first digit
    if (exponent_field == 0 && fraction == 0) {
        digits[0] = '0';
    } else {
        const bool normal = exponent_field != 0;
        const std::uint32_t m = normal ? fraction | 0x800000 : fraction;
        const int q = normal ? static_cast<int>(exponent_field) - 150 : -149;
        const Decimal dec = shortest(m, q, normal && fraction == 0 && exponent_field > 1);
        // At most nine digits: the integer form writes them.
        n = format_integer(static_cast<std::int32_t>(dec.digits), digits);
        e = dec.exponent + static_cast<int>(n) - 1;
    }

    const auto put = [&](char c) { out[length++] = c; };
    if (e >= -6 && e <= -1) {
        put('0');
        put('.');
        for (int i = 0; i < -e - 1; ++i) put('0');
        for (std::size_t i = 0; i < n; ++i) put(digits[i]);
    } else if (e >= 0 && e <= 6) {
        const std::size_t whole = static_cast<std::size_t>(e) + 1;
        for (std::size_t i = 0; i < whole; ++i) put(i < n ? digits[i] : '0');
        put('.');
        for (std::size_t i = whole; i < n; ++i) put(digits[i]);
    } else {
        put(digits[0]);
        put('.');
        for (std::size_t i = 1; i < n; ++i) put(digits[i]);
        put('E');
        put(e < 0 ? '-' : '+');
        length += format_integer(e < 0 ? -e : e, out + length);
    }
    return length;
}

}  // namespace anglerot::text
