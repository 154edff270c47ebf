#include "report/grey_pictures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace anglerot::report {
namespace {

// Block means and their percentiles the slow, obvious way, to hold the
// picture's faster sums and selection to.
struct Expected {
    std::vector<double> means;
    double low = 0;
    double high = 0;
};

Expected by_hand(const std::vector<std::int32_t>& cells, int stride, int first, int columns, int rows, int bw,
                 int bh) {
    Expected e;
    for (int top = 0; top < rows; top += bh) {
        for (int left = 0; left < columns; left += bw) {
            double sum = 0;
            int count = 0;
            for (int y = top; y < std::min(top + bh, rows); ++y)
                for (int x = left; x < std::min(left + bw, columns); ++x, ++count)
                    sum += cells[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(first - 1 + x)];
            e.means.push_back(sum / count);
        }
    }
    std::vector<double> sorted = e.means;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double p) { return sorted[static_cast<std::size_t>(std::lround(p * (sorted.size() - 1)))]; };
    e.low = at(0.01);
    e.high = at(0.99);
    return e;
}

struct Case {
    int first, columns, rows, block_columns, block_rows;
};

TEST(Reduce, BlockMeansAndScaleAreThoseOfTheCells) {
    constexpr int stride = 64;
    constexpr int height = 150;
    std::vector<std::int32_t> cells(static_cast<std::size_t>(stride) * height);
    // Values in no order, some negative, so that a selection that kept the
    // wrong element would show.
    std::uint32_t state = 12345;
    for (auto& c : cells) {
        state = state * 1103515245u + 12345u;
        c = static_cast<std::int32_t>(state >> 12 & 0xFFFF) - 3000;
    }
    const image::Raster raster = image::Raster::borrowing(cells.data(), stride);
    const Case cases[] = {
        {1, 64, 150, 1, 1},   // one cell a block
        {1, 64, 150, 11, 11}, // blocks cut short at the right and the bottom
        {20, 15, 150, 1, 7},  // a strip inside the image
        {3, 50, 149, 50, 149},  // one block: both percentiles are its mean
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.columns << "x" << c.rows << " by " << c.block_columns
                                        << "x" << c.block_rows);
        const Reduced r = reduce(raster, c.first, c.columns, c.rows, c.block_columns, c.block_rows);
        const Expected e = by_hand(cells, stride, c.first, c.columns, c.rows, c.block_columns, c.block_rows);
        EXPECT_EQ(r.scale.low, e.low);
        EXPECT_EQ(r.scale.high, e.high);
        ASSERT_EQ(r.picture.pixels.size(), e.means.size());
        for (std::size_t i = 0; i < e.means.size(); ++i) {
            const double level = r.scale.high > r.scale.low
                                     ? std::clamp((e.means[i] - e.low) / (e.high - e.low) * 255.0, 0.0, 255.0)
                                     : (e.means[i] > e.high ? 255.0 : 0.0);
            ASSERT_EQ(r.picture.pixels[i], static_cast<std::uint8_t>(std::lround(level))) << "block " << i;
        }
    }
}

}  // namespace
}  // namespace anglerot::report
