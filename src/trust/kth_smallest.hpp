// The k-th smallest of a few hundred whole numbers, as std::nth_element
// gives it, without its partitions: on noise they mispredict at about every
// other comparison, and the hot-column checks select a few hundred times per
// frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace anglerot::trust {

// The k-th smallest (from 0) of `values`, which may be reordered; k < size.
// Noise lies within a few hundred of its least value: there the values are
// counted instead. Wider spreads fall back to std::nth_element.
template <class T>
T kth_smallest(std::span<T> values, std::size_t k) {
    constexpr std::size_t window = 512;
    using Count = std::uint16_t;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(k);
    if (values.size() > std::numeric_limits<Count>::max()) {
        std::nth_element(values.begin(), at, values.end());
        return *at;
    }
    const T least = *std::min_element(values.begin(), values.end());
    std::array<Count, window + 1> counts{};
    for (const T v : values) {
        const auto above = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) - static_cast<std::int64_t>(least));
        ++counts[std::min<std::uint64_t>(above, window)];
    }
    std::size_t seen = 0;
    for (std::size_t i = 0; i < window; ++i) {
        seen += counts[i];
        if (seen > k) return static_cast<T>(static_cast<std::int64_t>(least) + static_cast<std::int64_t>(i));
    }
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

}  // namespace anglerot::trust
