// The unturned peak read from the brightest column alone must be the whole
// image's peak by the search's rule, wrapping sums and left-out values too.
#include "trust/unturned_peak.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/cmax.hpp"
#include "analysis/fp_environment.hpp"
#include "frames.hpp"
#include "image/read_image.hpp"
#include "slit_table.hpp"

namespace anglerot::trust {
namespace {

void expect_whole_image_peak(const image::Raster& source, std::int32_t width, std::int32_t height) {
    std::int32_t peak = 0, column = 0;
    analysis::cmax(source, width, height, peak, column);
    if (peak <= 0) return;  // the search stops before it needs one
    EXPECT_EQ(unturned_peak(source, width, height, column), peak);
}

TEST(UnturnedPeak, IsTheWholeImagesPeak) {
    analysis::set_fp_environment();
    auto source = std::make_unique<image::Raster>();
    const std::string path = std::string(ANGLEROT_SOURCE_DIR) + "/examples/rotain.pgm";
    const image::ImageRead read = image::read_image(path.c_str(), *source);
    ASSERT_TRUE(read.ok()) << read.error;
    expect_whole_image_peak(*source, read.size.width, read.size.height);
    source->zero_rows(read.size.height);

    int frame = 0;
    for (const auto& table : {slit_scene::slit_table(12), slit_scene::no_slit_table()}) {
        for (const slit_scene::TableFrame& f : table) {
            SCOPED_TRACE(f.name);
            testing::load(f.scene, *source);
            expect_whole_image_peak(*source, f.scene.width, f.scene.height);
            source->zero_rows(f.scene.height);
            ++frame;
        }
    }
    EXPECT_GT(frame, 0);
}

// Values anywhere in 32 bits: column sums wrap, and values above five times
// a column's sum are left out of its mean.
TEST(UnturnedPeak, FollowsTheRuleOnExtremeValues) {
    auto source = std::make_unique<image::Raster>();
    std::uint64_t state = 7;
    int compared = 0;
    for (int round = 0; round < 200; ++round) {
        const std::int32_t width = 10 + round % 7;
        const std::int32_t height = 1 + round % 5;
        for (std::int32_t y = 1; y <= height; ++y) {
            for (std::int32_t x = 1; x <= width; ++x) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                // Half the rounds small values, half any 32-bit value.
                const auto any = static_cast<std::int32_t>(static_cast<std::uint32_t>(state >> 32));
                source->at(x, y) = round % 2 == 0 ? any % 1000 : any;
            }
        }
        std::int32_t peak = 0, column = 0;
        analysis::cmax(*source, width, height, peak, column);
        if (peak <= 0) continue;
        SCOPED_TRACE(round);
        EXPECT_EQ(unturned_peak(*source, width, height, column), peak);
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace anglerot::trust
