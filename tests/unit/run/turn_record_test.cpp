#include "run/turn_record.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/fp_environment.hpp"
#include "unit/output_capture.hpp"

namespace anglerot::run {
namespace {

// The angle goes out in degrees, as the fewest digits that identify the single.
TEST(TurnRecord, AnnouncesTheAngleInDegrees) {
    analysis::set_fp_environment();
    const struct {
        float radians;
        const char* record;
    } cases[] = {
        {0.03f, " Angle recu =  1.7188733  deg.\n"},
        {0.0f, " Angle recu =  0.  deg.\n"},
        {0.045f, " Angle recu =  2.57831  deg.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::captured_output([&] { announce_turn(c.radians); }), c.record) << c.radians;
    }
}

}  // namespace
}  // namespace anglerot::run
