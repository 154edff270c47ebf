#include "report/angle_records.hpp"

#include <gtest/gtest.h>

namespace anglerot::report {
namespace {

TEST(AngleRecords, KeepsEachAngleTextInOrder) {
    AngleRecords records;
    for (const char* line : {" Reading AOD data...", " Colonne maximale= 30", " Angle recu =  1.7188733  deg.",
                             " Angle recu =  -1.2345678E-38  deg.", " Le nombre d'iterations pour converger= 1",
                             "Angle recu =  2.  deg.", " Angle recu =  0.5  deg."})
        records.record(line);
    EXPECT_EQ(records.take(), (std::vector<std::string>{"1.7188733", "-1.2345678E-38", "0.5"}));
}

}  // namespace
}  // namespace anglerot::report
