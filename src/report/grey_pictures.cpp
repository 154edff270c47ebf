#include "report/grey_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace anglerot::report {

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

std::uint8_t grey(double value, const GreyScale& scale) {
    if (!(scale.high > scale.low)) return value > scale.high ? 255 : 0;  // a flat picture: black
    const double level = (value - scale.low) / (scale.high - scale.low) * 255.0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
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
    std::vector<std::int64_t> sums(static_cast<std::size_t>(width));
    for (int by = 0; by < height; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = by * out.block_rows + 1;
        const int bottom = std::min(top + out.block_rows - 1, rows);
        for (int y = top; y <= bottom; ++y) {
            const std::int32_t* cell = raster.row(y).data() + (first - 1);
            for (int bx = 0; bx < width; ++bx) {
                const int block_width = std::min(out.block_columns, columns - bx * out.block_columns);
                std::int64_t sum = 0;
                for (int k = 0; k < block_width; ++k) sum += cell[k];
                sums[static_cast<std::size_t>(bx)] += sum;
                cell += block_width;
            }
        }
        for (int bx = 0; bx < width; ++bx) {
            const int block_width = std::min(out.block_columns, columns - bx * out.block_columns);
            const double count = static_cast<double>(block_width) * (bottom - top + 1);
            means[static_cast<std::size_t>(by) * static_cast<std::size_t>(width) + static_cast<std::size_t>(bx)] =
                static_cast<double>(sums[static_cast<std::size_t>(bx)]) / count;
        }
    }
    out.scale = scale != nullptr ? *scale : GreyScale{percentile(means, 0.01), percentile(means, 0.99)};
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
