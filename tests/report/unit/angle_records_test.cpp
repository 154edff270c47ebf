/*
 * Feeds AngleRecords a run's output line by line and checks that take() returns the angle texts
 * alone, in the order they came.
 */
#include "report/angle_records.hpp"

#include <gtest/gtest.h>

#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::report {
namespace {

TEST(AngleRecords, KeepsEachAngleTextInOrder) {
    namespace records = text::records;
    const auto angle = [](float degrees) { return text::record_line({records::angle, degrees, records::angle_unit}); };
    AngleRecords kept;
    for (const std::string& line :
         {text::record_line({records::reading}), text::record_line({records::peak_column, std::int32_t{30}}),
          angle(1.7188733f), angle(-1.2345678e-38f), text::record_line({records::trial_count, std::int32_t{1}}),
          angle(2.0f).substr(1),  // not a record without its leading blank
          angle(0.5f)})
        kept.record(line);
    // Seven lines go in and three texts come out, without blank or unit; 2.0 is dropped for its
    // missing blank.
    EXPECT_EQ(kept.take(), (std::vector<std::string>{"1.7188733", "-1.2345678E-38", "0.5"}));
}

}  // namespace
}  // namespace anglerot::report
