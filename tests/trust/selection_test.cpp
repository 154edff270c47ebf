// The shortcuts the assessment takes for speed give exactly what the plain
// ways give: the counting selection what std::nth_element selects, on both
// sides of its window, and the whole floor and ceiling what std::floor and
// std::ceil give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "trust/band_profile.hpp"
#include "trust/kth_smallest.hpp"

namespace anglerot::trust {
namespace {

template <class T>
T plain_kth(std::vector<T> v, std::size_t k) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

struct SpreadCase {
    const char* name;
    std::int64_t least;
    std::int64_t spread;  // values from least to least + spread
    std::size_t count;
};

TEST(KthSmallest, AgreesWithNthElement) {
    const SpreadCase table[] = {
        {"noise within the window", 200, 160, 245},
        {"negative values", -3000, 300, 140},
        {"the window's last count", 0, 511, 64},
        {"just beyond the window", 0, 512, 64},
        {"a wide spread: the fallback", 100, 100000, 256},
        {"all equal", 7, 0, 33},
        {"one value", 5, 0, 1},
        {"large sums", std::int64_t{1} << 40, 900, 90},
    };
    for (const SpreadCase& c : table) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> v(c.count);
        std::uint64_t state = 12345;
        for (std::int64_t& x : v) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            x = c.least + (c.spread == 0 ? 0 : static_cast<std::int64_t>((state >> 33) % (c.spread + 1)));
        }
        // Both ends of the spread present, so the window's edge is tested where the case says.
        v.front() = c.least;
        v.back() = c.least + c.spread;
        for (const std::size_t k : {std::size_t{0}, c.count / 4, c.count / 2, c.count - 1}) {
            std::vector<std::int64_t> wide = v;
            EXPECT_EQ(kth_smallest(std::span(wide), k), plain_kth(v, k)) << "k " << k;
            if (c.least >= std::numeric_limits<std::int32_t>::min() &&
                c.least + c.spread <= std::numeric_limits<std::int32_t>::max()) {
                std::vector<std::int32_t> narrow(v.begin(), v.end());
                EXPECT_EQ(kth_smallest(std::span(narrow), k), plain_kth(std::vector<std::int32_t>(v.begin(), v.end()), k))
                    << "k " << k;
            }
        }
    }
}

TEST(WholeFloor, AgreesWithFloorAndCeil) {
    const long double table[] = {0.0L, 0.5L, -0.5L, 1.0L, -1.0L, 2.4999L, 1430.5L, -1430.5L, 7.0L,
                                 std::nextafter(3.0L, 2.0L), std::nextafter(3.0L, 4.0L),
                                 std::nextafter(-3.0L, -4.0L), std::nextafter(-3.0L, -2.0L), 2199.99999L};
    for (const long double v : table) {
        SCOPED_TRACE(static_cast<double>(v));
        EXPECT_EQ(whole_floor(v), static_cast<std::int32_t>(std::floor(v)));
        EXPECT_EQ(whole_ceil(v), static_cast<std::int32_t>(std::ceil(v)));
    }
}

}  // namespace
}  // namespace anglerot::trust
