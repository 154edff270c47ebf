/*
 * Checks the text form of an assessment from both ends. A small trace and assessment are written
 * with assessment_text and read back with parse_assessment, which must return the same values to
 * the last bit; then damaged or invented texts must each be refused.
 */
#include "batch/workers/assessment_file.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

namespace anglerot::batch {
namespace {

using anglerot::run::SearchEnd;
using anglerot::run::TurnKind;

anglerot::run::SearchTrace small_trace() {
    anglerot::run::SearchTrace t;
    t.outcome = {SearchEnd::result, 28, 2, 1, -1.7188734f};
    // Angles whose text would lose bits: the file must keep them all.
    t.turns = {{std::bit_cast<float>(0xbcf5c28fu), -1.7188734f, 140, TurnKind::trial, 1},
               {std::bit_cast<float>(0xbd75c28fu), -3.4377468f, 120, TurnKind::trial, 2},
               {std::bit_cast<float>(0xbd3851ecu), -2.5783102f, 131, TurnKind::probe_ahead, 2}};
    return t;
}

// The bracket's high side stays unset, to cover an empty field. The words agree with the limits of
// trust/warnings.hpp: the fit is 0.219 degrees from the trace's angle, and 3 * 0.000366 + 0.2 =
// 0.201 is allowed.
anglerot::trust::Assessment some_assessment() {
    anglerot::trust::Assessment a;
    a.bracket.low = -2.5783102f;
    a.fit.angle = -1.4999152f;
    a.fit.error = 0.00036613597f;
    a.warnings = "open-range;disagrees";
    return a;
}

TEST(AssessmentFile, ReadsBackEveryTurnBitForBitAndTheColumnsAsText) {
    const auto trace = small_trace();
    const std::string text = assessment_text(40, 640, trace, some_assessment());
    const auto read = parse_assessment(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, 40);
    EXPECT_EQ(read->height, 640);
    EXPECT_EQ(read->trace.outcome.peak_column, 28);
    EXPECT_EQ(read->trace.outcome.chosen, 1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read->trace.outcome.degrees), std::bit_cast<std::uint32_t>(-1.7188734f));
    // The loop below indexes both lists by the same i, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(read->trace.turns.size(), trace.turns.size());
    for (std::size_t i = 0; i < trace.turns.size(); ++i) {
        const auto& a = read->trace.turns[i];
        const auto& b = trace.turns[i];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.angle), std::bit_cast<std::uint32_t>(b.angle)) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.degrees), std::bit_cast<std::uint32_t>(b.degrees)) << i;
        EXPECT_EQ(a.peak, b.peak);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.trial, b.trial);
    }
    // Texts that read back as the same single; an empty side stays empty.
    const auto same = [](const std::string& text, float value) {
        // The text is compared by the value it reads back to, so the number of digits written is
        // left free.
        return std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)) == std::bit_cast<std::uint32_t>(value);
    };
    EXPECT_TRUE(same(read->fields.range_low, -2.5783102f)) << read->fields.range_low;
    EXPECT_EQ(read->fields.range_high, "");
    EXPECT_TRUE(same(read->fields.fit_angle, -1.4999152f)) << read->fields.fit_angle;
    EXPECT_TRUE(same(read->fields.fit_error, 0.00036613597f)) << read->fields.fit_error;
    EXPECT_EQ(result::warnings_text(read->fields.warnings), "open-range;disagrees");
}

// The handwritten cases close with an end line, so a missing end cannot be what gets them refused.
TEST(AssessmentFile, RefusesWhatIsNotAWholeAssessment) {
    const std::string whole = assessment_text(40, 640, small_trace(), some_assessment());
    const std::string cases[] = {
        "",
        whole.substr(0, whole.size() - 1),   // the last line end missing
        whole.substr(0, whole.find("turn")),  // cut before the turns: no end line
        "size 40\nend \n",
        "size 40 640\noutcome 9 28 2 1 00000000\nend \n",  // no such end
        "size 40 640\noutcome 0 28 2 1 00000000\nturn zz 1 1 0 1\nend \n",
        "size 40 640\noutcome 0 28 2 1 00000000\nsurprise x\nend \n",
    };
    for (const std::string& c : cases) EXPECT_FALSE(parse_assessment(c).has_value()) << c;
}

}  // namespace
}  // namespace anglerot::batch
