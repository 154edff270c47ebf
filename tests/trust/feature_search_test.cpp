// The search over the whole frame: it finds the slit where the program's
// brightest column is elsewhere, and says when a second line stands out.
#include "trust/feature_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "frames.hpp"
#include "slit_scene.hpp"
#include "trust/column_defects.hpp"
#include "trust/feature_track.hpp"

namespace anglerot::trust {
namespace {

struct SearchCase {
    const char* name;
    slit_scene::Scene scene;
    bool runner_up;
};

slit_scene::Scene slit(double tilt) {
    slit_scene::Scene s;
    s.width = 300;
    s.height = 900;
    s.tilt_degrees = tilt;
    s.slit_column = 180.0;
    s.slit_sigma = slit_scene::sigma_of_fwhm(3.0);
    s.pixel_average = true;
    s.noise = 40.0;
    return s;
}

TEST(FeatureSearch, FindsTheStrongestSlit) {
    SearchCase table[] = {
        {"a lone slit", slit(-2.0), false},
        // A faint slit spread over 31 columns: the hot column's mean outshines
        // its own twenty times, and its track across the bands nearly so.
        {"a hot column far away", slit(2.0), false},
        {"a gradient that makes the last column the brightest", slit(1.5), false},
        {"a fainter parallel slit", slit(1.0), true},
        {"a slit among sky lines and cosmic rays", slit(-1.0), false},
    };
    table[1].scene.hot_column = 40;
    table[1].scene.hot_excess = 600.0;
    table[1].scene.slit_peak = 300.0;
    table[2].scene.gradient_x = 2400.0;
    table[2].scene.slit_peak = 1200.0;
    table[3].scene.second_offset = -60.0;
    table[3].scene.second_peak = 1800.0;
    table[4].scene.sky_lines = 15;
    table[4].scene.cosmics = 300;
    auto source = std::make_unique<image::Raster>();
    for (const SearchCase& c : table) {
        SCOPED_TRACE(c.name);
        const slit_scene::Scene& s = c.scene;
        source->zero_rows(s.height);
        testing::load(s, *source);
        const long double noise = pixel_noise(*source, s.width, s.height, 150);
        const ColumnDefects defects = column_defects(*source, s.width, s.height, noise);
        const FeatureSearch found = search_features(*source, s.width, s.height, defects, noise);
        ASSERT_TRUE(found.strongest.has_value());
        // The slit's column at a row from 1 (the scene counts both from 0).
        const double slope = std::tan(s.tilt_degrees * slit_scene::pi / 180.0);
        for (const double row : {100.0, 450.0, 800.0}) {
            const double truth = s.slit_column + 1 + (row - 1 - s.height / 2) * slope;
            EXPECT_NEAR(static_cast<double>(found.strongest->column_at(row)), truth, 3.0) << row;
        }
        EXPECT_EQ(found.runner_up.has_value(), c.runner_up);
    }
}

// Noise alone: no track of a few bands stands out.
TEST(FeatureSearch, FindsNothingInNoise) {
    slit_scene::Scene s = slit(0.0);
    s.slit_peak = 0.0;
    auto source = std::make_unique<image::Raster>();
    testing::load(s, *source);
    const long double noise = pixel_noise(*source, s.width, s.height, 150);
    const FeatureSearch found = search_features(*source, s.width, s.height,
                                                column_defects(*source, s.width, s.height, noise), noise);
    EXPECT_FALSE(found.strongest.has_value());
}

}  // namespace
}  // namespace anglerot::trust
