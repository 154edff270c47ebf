// Hot and dead columns over the whole frame, and what is not one: a slit
// standing upright, a tilted one, a gradient.
#include "trust/column_defects.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frames.hpp"
#include "slit_scene.hpp"
#include "trust/feature_track.hpp"

namespace anglerot::trust {
namespace {

// The hot and dead lists are compared whole, so a case fails on a missed column and equally on one
// reported beyond those named.
struct DefectCase {
    const char* name;
    slit_scene::Scene scene;
    std::vector<int> hot, dead;  // columns from 1
};

// Builds a 120 by 400 frame with a slit at column 60. With the default hot_column of -1 the cases
// expect no defect; a negative excess darkens the column instead, which is how the dead cases are
// made.
slit_scene::Scene frame(double tilt, double fwhm, int hot_column = -1, double excess = 0.0) {
    slit_scene::Scene s;
    s.width = 120;
    s.height = 400;
    s.tilt_degrees = tilt;
    s.slit_column = 60.0;
    s.slit_sigma = slit_scene::sigma_of_fwhm(fwhm);
    s.pixel_average = true;
    s.gradient_y = 900.0;
    // The scene counts from 0 and the results from 1, so 20 here is expected as column 21.
    s.hot_column = hot_column;  // from 0
    s.hot_excess = excess;
    return s;
}

TEST(ColumnDefects, TellsDefectsFromFeatures) {
    // At 2 degrees over 400 rows the slit drifts about 14 columns (400 * tan 2), so it covers one
    // column for only part of the height. Upright, it fills the same columns from top to bottom,
    // just as a defect does.
    const DefectCase table[] = {
        {"a tilted slit", frame(2.0, 2.5), {}, {}},
        {"a narrow slit standing upright", frame(0.0, 1.0), {}, {}},
        {"a wide slit standing upright", frame(0.0, 5.0), {}, {}},
        {"a hot column away from the slit", frame(2.0, 2.5, 20, 300.0), {21}, {}},
        {"a hot column the slit crosses", frame(2.0, 2.5, 60, 300.0), {61}, {}},
        {"a hot first column", frame(2.0, 2.5, 0, 300.0), {1}, {}},
        {"a hot last column", frame(2.0, 2.5, 119, 300.0), {120}, {}},
        {"a dead column the slit crosses", frame(2.0, 2.5, 60, -5000.0), {}, {61}},
        {"a dead column beside an upright slit", frame(0.0, 2.5, 70, -150.0), {}, {71}},
    };
    auto source = std::make_unique<image::Raster>();
    for (const DefectCase& c : table) {
        SCOPED_TRACE(c.name);
        source->zero_rows(c.scene.height);
        testing::load(c.scene, *source);
        const long double noise = pixel_noise(*source, c.scene.width, c.scene.height, 60);
        const ColumnDefects d = column_defects(*source, c.scene.width, c.scene.height, noise);
        std::vector<int> hot, dead;
        for (int x = 1; x <= c.scene.width; ++x) {
            // The order matters: any() is asked only once hot() has said no, so what it still
            // reports counts as dead.
            if (d.hot(x)) hot.push_back(x);
            else if (d.any(x)) dead.push_back(x);
        }
        EXPECT_EQ(hot, c.hot);
        EXPECT_EQ(dead, c.dead);
    }
}

// The offset is the column's excess, so that levelling takes it off.
TEST(ColumnDefects, OffsetIsTheExcess) {
    auto source = std::make_unique<image::Raster>();
    const slit_scene::Scene s = frame(2.0, 2.5, 20, 300.0);
    testing::load(s, *source);
    const ColumnDefects d = column_defects(*source, s.width, s.height, pixel_noise(*source, s.width, s.height, 60));
    // Offsets are indexed from 1 too, hence 21 for the scene's column 20; the tolerance is 5% of
    // the excess.
    EXPECT_NEAR(static_cast<double>(d.offsets[21]), 300.0, 15.0);
}

}  // namespace
}  // namespace anglerot::trust
