#include "report/grey_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace anglerot::report {

namespace {

std::size_t rank(double p, std::size_t count) {
    return static_cast<std::size_t>(std::lround(p * static_cast<double>(count - 1)));
}

// The 1st and the 99th percentile from one copy: the second selection needs
// only what the first left above its own rank.
GreyScale percentile_scale(std::vector<double> values) {
    if (values.empty()) return {0, 0};
    const auto low = values.begin() + static_cast<std::ptrdiff_t>(rank(0.01, values.size()));
    const auto high = values.begin() + static_cast<std::ptrdiff_t>(rank(0.99, values.size()));
    std::nth_element(values.begin(), low, values.end());
    const double first = *low;  // the second selection may move it
    std::nth_element(low, high, values.end());
    return {first, *high};
}

std::uint8_t grey(double value, const GreyScale& scale) {
    if (!(scale.high > scale.low)) return value > scale.high ? 255 : 0;  // a flat picture: black
    const double level = (value - scale.low) / (scale.high - scale.low) * 255.0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
}

// Eight at a time, a count the compiler vectorises without a scalar copy.
void add_row(std::int64_t* __restrict sums, const std::int32_t* __restrict cells, int count) {
    int x = 0;
    for (; x + 8 <= count; x += 8)
        for (int k = 0; k < 8; ++k) sums[x + k] += cells[x + k];
    for (; x < count; ++x) sums[x] += cells[x];
}

}  // namespace

Reduced reduce(const image::Raster& raster, int first, int columns, int rows, int block_columns, int block_rows,
               const GreyScale* scale) {
    Reduced out;
    out.block_columns = std::max(block_columns, 1);
    out.block_rows = std::max(block_rows, 1);
    const int width = (columns + out.block_columns - 1) / out.block_columns;
    const int height = (rows + out.block_rows - 1) / out.block_rows;
    std::vector<double> means(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each column summed down the block's rows first (a straight run of
    // cells the compiler vectorises), then the columns of each block: the
    // sums are exact, so the order changes no mean.
    std::vector<std::int64_t> column_sums(static_cast<std::size_t>(std::max(columns, 0)));
    for (int by = 0; by < height; ++by) {
        std::fill(column_sums.begin(), column_sums.end(), 0);
        const int top = by * out.block_rows + 1;
        const int bottom = std::min(top + out.block_rows - 1, rows);
        for (int y = top; y <= bottom; ++y) add_row(column_sums.data(), raster.row(y).data() + (first - 1), columns);
        const std::int64_t* sum = column_sums.data();
        for (int bx = 0; bx < width; ++bx) {
            const int block_width = std::min(out.block_columns, columns - bx * out.block_columns);
            std::int64_t block = 0;
            for (int k = 0; k < block_width; ++k) block += sum[k];
            sum += block_width;
            const double count = static_cast<double>(block_width) * (bottom - top + 1);
            means[static_cast<std::size_t>(by) * static_cast<std::size_t>(width) + static_cast<std::size_t>(bx)] =
                static_cast<double>(block) / count;
        }
    }
    out.scale = scale != nullptr ? *scale : percentile_scale(means);
    out.picture.width = width;
    out.picture.height = height;
    out.picture.pixels.resize(means.size());
    for (std::size_t i = 0; i < means.size(); ++i) out.picture.pixels[i] = grey(means[i], out.scale);
    return out;
}

Reduced thumbnail(const image::Raster& raster, int width, int height, int longest) {
    const int side = std::max(width, height);
    const int block = std::max((side + longest - 1) / longest, 1);
    return reduce(raster, 1, width, height, block, block);
}

}  // namespace anglerot::report
