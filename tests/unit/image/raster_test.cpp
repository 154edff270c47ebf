#include "image/raster.hpp"

#include <gtest/gtest.h>

namespace anglerot::image {
namespace {

// Where the bounds are checked, a cell outside its row or below the last row
// stops the program at once instead of reading a neighbour's cell.
TEST(RasterDeathTest, CellsOutsideTheRowOrTheCapacityStopTheProgram) {
#ifndef ANGLEROT_CHECK_BOUNDS
    GTEST_SKIP() << "bounds are checked in debug and sanitizer builds only";
#else
    Raster image;
    Raster strip(Raster::Layout::strip);
    ASSERT_TRUE(image.reserved() && strip.reserved());
    image.at(capacity, capacity) = 1;
    strip.at(strip_stride, capacity) = 1;
    const struct {
        const Raster* raster;
        int x, y;
    } outside[] = {{&image, 0, 1}, {&image, 1, 0}, {&image, capacity + 1, 1}, {&image, 1, capacity + 1},
                   {&strip, strip_stride + 1, 1}, {&strip, 1, capacity + 1}};
    for (const auto& c : outside) EXPECT_DEATH((void)c.raster->at(c.x, c.y), "") << c.x << " " << c.y;
#endif
}

}  // namespace
}  // namespace anglerot::image
