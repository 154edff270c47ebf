#include "report/angle_records.hpp"

#include <gtest/gtest.h>

namespace anglerot::report {
namespace {

TEST(AngleRecords, KeepsEachAngleTextInOrderWhateverTheChunks) {
    const std::string output =
        " Reading AOD data...\n Colonne maximale= 30\n Angle recu =  1.7188733  deg.\n"
        " Angle recu =  -1.2345678E-38  deg.\n Le nombre d'iterations pour converger= 1\n Angle recu =  0.5  deg.";
    for (std::size_t chunk : {1, 2, 7, 1000}) {
        AngleRecords records;
        for (std::size_t i = 0; i < output.size(); i += chunk) records.feed(std::string_view(output).substr(i, chunk));
        records.finish();  // the last record has no line feed
        EXPECT_EQ(records.take(), (std::vector<std::string>{"1.7188733", "-1.2345678E-38", "0.5"})) << chunk;
    }
    AngleRecords long_line;
    long_line.feed(" Angle recu =  " + std::string(500, '1') + "  deg.\n");
    long_line.finish();
    EXPECT_TRUE(long_line.take().empty());
}

}  // namespace
}  // namespace anglerot::report
