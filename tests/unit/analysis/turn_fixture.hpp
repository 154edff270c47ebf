// Rasters and checks shared by the tests of the literal turn and the prepared one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/fp_environment.hpp"
#include "image/raster.hpp"

namespace anglerot::analysis::turn_fixture {

inline constexpr float half_pi = 1.57079637050628662109375f;  // the single nearest pi / 2
inline constexpr float pi_f = 3.1415927410125732421875f;
inline constexpr std::int32_t sentinel = 4242;

class Rotation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        source = new image::Raster();
        destination = new image::Raster();
        other = new image::Raster();
        narrow_source = new image::Raster(image::Raster::Layout::strip);
        narrow_other = new image::Raster(image::Raster::Layout::strip);
    }
    static void TearDownTestSuite() {
        delete source;
        delete destination;
        delete other;
        delete narrow_source;
        delete narrow_other;
        source = destination = other = narrow_source = narrow_other = nullptr;
    }
    void SetUp() override {
        set_fp_environment();
        ASSERT_TRUE(source->reserved() && destination->reserved() && other->reserved() && narrow_source->reserved() &&
                    narrow_other->reserved());
    }

    // Source (x, y) := value(x, y) on the region; the destination region and a
    // margin of one around it hold the sentinel.
    static void set_up(std::int32_t width, std::int32_t height, const std::function<std::int32_t(int, int)>& value) {
        for (int y = 1; y <= height; ++y)
            for (int x = 1; x <= width; ++x) source->at(x, y) = value(x, y);
        fill_margin(*destination, width, height);
    }
    // The margin's row below the region, where the raster has one.
    static int last_row(std::int32_t height) { return std::min(height + 1, image::capacity); }
    static void fill_margin(image::Raster& raster, std::int32_t width, std::int32_t height) {
        for (int y = 1; y <= last_row(height); ++y)
            for (int x = 1; x <= width + 1; ++x) raster.at(x, y) = sentinel;
    }
    // The destination region as rows of text, "a b c / d e f".
    static std::string rows(const image::Raster& raster, std::int32_t width, std::int32_t height) {
        std::string text;
        for (int y = 1; y <= height; ++y) {
            if (y > 1) text += " / ";
            for (int x = 1; x <= width; ++x) text += (x > 1 ? " " : "") + std::to_string(raster.at(x, y));
        }
        return text;
    }
    static void expect_margin_untouched(std::int32_t width, std::int32_t height) {
        for (int y = 1; y <= last_row(height); ++y) EXPECT_EQ(destination->at(width + 1, y), sentinel) << "row " << y;
        if (height < image::capacity) {
            for (int x = 1; x <= width + 1; ++x) EXPECT_EQ(destination->at(x, height + 1), sentinel) << "column " << x;
        }
    }

    static inline image::Raster* source = nullptr;
    static inline image::Raster* destination = nullptr;
    static inline image::Raster* other = nullptr;
    // The search's own layout, rows of image::strip_stride cells.
    static inline image::Raster* narrow_source = nullptr;
    static inline image::Raster* narrow_other = nullptr;
};

}  // namespace anglerot::analysis::turn_fixture
