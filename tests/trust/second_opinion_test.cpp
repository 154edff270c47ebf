// The second opinion on the synthetic table: its accuracy limits, its sense
// (the program's own turn by it stands the slit upright), and no line where
// there is none.
#include "trust/second_opinion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "analysis/cmax.hpp"
#include "analysis/fp_environment.hpp"
#include "analysis/rotationREMIX.hpp"
#include "frames.hpp"
#include "slit_table.hpp"
#include "trust/warnings.hpp"

namespace anglerot::trust {
namespace {

using testing::load;

class SecondOpinionTest : public ::testing::Test {
protected:
    void SetUp() override { analysis::set_fp_environment(); }

    SecondOpinion opinion_of(const slit_scene::Scene& s) {
        source->zero_rows(image::capacity);
        load(s, *source);
        std::int32_t peak = 0, column = 0;
        analysis::cmax(*source, s.width, s.height, peak, column);
        return second_opinion(*source, s.width, s.height, column);
    }

    std::unique_ptr<image::Raster> source = std::make_unique<image::Raster>();
};

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// Both tables: the slits, and the traps that fool the program's search (a
// hot column elsewhere, a dead one, an edge made brightest by a gradient...).
TEST_F(SecondOpinionTest, MeetsItsLimitsOnTheSyntheticTables) {
    std::vector<slit_scene::TableFrame> table = slit_scene::slit_table();
    for (slit_scene::TableFrame& f : slit_scene::trap_table()) table.push_back(std::move(f));
    std::vector<double> tall_errors;
    for (const slit_scene::TableFrame& f : table) {
        SCOPED_TRACE(f.name);
        const SecondOpinion o = opinion_of(f.scene);
        ASSERT_TRUE(o.angle.has_value());
        ASSERT_TRUE(o.error.has_value());
        const double error = std::fabs(*o.angle - f.upright_degrees);
        // The standard error is honest: three of them and a little cover the truth.
        EXPECT_LE(error, 3.0 * *o.error + 0.02);
        // What `disagrees` allows the fit: beyond it, a right search would be blamed.
        EXPECT_LE(error, fit_error_multiple * *o.error + fit_model_degrees);
        if (f.scene.height >= 200) tall_errors.push_back(error);
    }
    ASSERT_FALSE(tall_errors.empty());
    EXPECT_LE(percentile(tall_errors, 0.5), 0.005);
    EXPECT_LE(percentile(tall_errors, 1.0), 0.05);
}

TEST_F(SecondOpinionTest, FindsNoLineWhereThereIsNone) {
    for (const slit_scene::TableFrame& f : slit_scene::no_slit_table()) {
        SCOPED_TRACE(f.name);
        const SecondOpinion o = opinion_of(f.scene);
        EXPECT_FALSE(o.angle.has_value());
        EXPECT_FALSE(o.error.has_value());
    }
}

// A round blob is no line, however many bands it spans, nor is a slit
// shorter than a few bands.
TEST_F(SecondOpinionTest, FindsNoLineInFeaturesTooShort) {
    slit_scene::Scene blob;
    blob.width = 120;
    blob.height = 400;
    blob.slit_peak = 0.0;
    blob.blobs = 1;
    blob.seed = 5;  // a blob of deviation 11 columns near the middle, over a hundred rows
    EXPECT_FALSE(opinion_of(blob).angle.has_value());

    slit_scene::Scene stub;  // 20 rows: less than the 32 a line needs
    stub.width = 60;
    stub.height = 20;
    stub.slit_column = 30.0;
    EXPECT_FALSE(opinion_of(stub).angle.has_value());
}

// The program's turn by the fit's angle must stand the slit upright: its
// brightest column then outshines the one after turning the other way.
TEST_F(SecondOpinionTest, TurnsTheProgramsWay) {
    for (const double tilt : {-3.0, 2.0}) {
        SCOPED_TRACE(tilt);
        slit_scene::Scene s;
        s.tilt_degrees = tilt;
        s.slit_column = 26.0;
        const SecondOpinion o = opinion_of(s);
        ASSERT_TRUE(o.angle.has_value());
        const auto peak_after = [&](double degrees) {
            image::Raster turned;
            const auto radians = static_cast<float>(degrees * std::numbers::pi / 180.0);
            analysis::rotation(*source, s.width, s.height, static_cast<float>(s.width / 2),
                               static_cast<float>(s.height / 2), radians, turned);
            std::int32_t peak = 0, column = 0;
            analysis::cmax(turned, s.width, s.height, peak, column);
            return peak;
        };
        EXPECT_GT(peak_after(*o.angle), 2 * peak_after(-*o.angle));
    }
}

}  // namespace
}  // namespace anglerot::trust
