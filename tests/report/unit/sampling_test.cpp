/*
 * Checks which images of a batch plan_details picks for a detailed section, and the reason it
 * records for each unusual one. The tests start from identical good rows and spoil a few, so every
 * expected reason and count follows from the rows changed. Small batches show everything; larger
 * ones divide a fixed number of sections between unusual images and an even sample of the usual.
 * The last test covers the warning words that those reasons quote.
 */
#include "report/sampling.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

#include <numeric>

namespace anglerot::report {
namespace {

ImageRow good(double angle) { return testing::row_of("f", "0", std::to_string(angle), "17", "30"); }

std::size_t count(const std::vector<bool>& flags) { return static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true)); }

TEST(Sampling, SmallBatchShowsEveryImage) {
    std::vector<ImageRow> rows(10, good(-1.5));
    rows[3].status = testing::status_of("2");
    // The limits are the sections in all and the share kept for unusual images; ten rows fit into
    // 20 sections, so the 5 does not bind.
    const DetailPlan plan = plan_details(rows, {20, 5});
    EXPECT_TRUE(plan.all());
    EXPECT_EQ(count(plan.detailed), 10u);
    EXPECT_EQ(plan.unusual[3], "failed: status 2");
}

TEST(Sampling, UnusualByFencesOfTheGoodRuns) {
    std::vector<ImageRow> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(good(-1.5 + 0.01 * (i % 5)));
    rows[4].angle = "3.0";    // far off
    rows[7].trials = "555";   // a search that wandered
    rows[9].column = "1800";  // a hot pixel
    // Of the 19 good columns 17 are 30, so the quartiles coincide and the fences alone would
    // reject 32; a tenth of the median allows up to 33.
    rows[13].column = "32";   // within a tenth of the median column: usual
    rows[11].status = testing::status_of("3");    // failed: its empty fields count for nothing
    const DetailPlan plan = plan_details(rows);
    EXPECT_EQ(plan.unusual[4], "angle far from the batch's");
    EXPECT_EQ(plan.unusual[7], "trial count far from the batch's");
    EXPECT_EQ(plan.unusual[9], "brightest column far from the batch's");
    EXPECT_EQ(plan.unusual[11], "failed: status 3");
    EXPECT_EQ(plan.unusual_count, 4u);
    for (std::size_t i : {0, 1, 2, 3, 5, 13, 19}) EXPECT_EQ(plan.unusual[i], "") << i;
}

TEST(Sampling, AnImageWithWarningsStandsOutByThem) {
    std::vector<ImageRow> rows(20, good(-1.5));
    rows[2].trust.warnings = testing::warnings_of("disagrees");
    rows[5].trust.warnings = testing::warnings_of("flat;open-range");
    rows[5].angle = "3.0";  // and far off
    rows[8].status = testing::status_of("3");   // a failure says so, whatever its words
    rows[8].trust.warnings = testing::warnings_of("no-line");
    const DetailPlan plan = plan_details(rows, {6, 3});
    EXPECT_EQ(plan.unusual[2], "warned disagrees");
    // Both reasons are kept, warnings first: a comma joins the words, a semicolon the reasons.
    EXPECT_EQ(plan.unusual[5], "warned flat, open-range; angle far from the batch's");
    EXPECT_EQ(plan.unusual[8], "failed: status 3");
    EXPECT_EQ(plan.unusual_count, 3u);
    // A large batch gives them sections first.
    EXPECT_EQ(plan.unusual_shown, 3u);
    for (std::size_t i : {2, 5, 8}) EXPECT_TRUE(plan.detailed[i]) << i;
}

TEST(Sampling, LargeBatchKeepsTheUnusualAndAnEvenSample) {
    const struct {
        std::size_t images, failed, sections, unusual_limit;
        std::size_t unusual_shown, usual_shown;
    } cases[] = {
        {10000, 30, 200, 150, 30, 170},    // every failure, the rest sampled
        {10000, 500, 200, 150, 150, 50},   // failures capped, the sample keeps its share
        {1000, 900, 200, 150, 150, 50},
        {1000, 960, 200, 150, 160, 40},    // room the usual ones leave goes to the failures
        {250, 0, 200, 150, 0, 200},
    };
    for (const auto& c : cases) {
        std::vector<ImageRow> rows(c.images, good(-1.5));
        // 7919 shares no factor with the batch sizes, so the indexes are distinct and exactly
        // c.failed rows fail: with 1000 images they run 0, 919, 838 and so on.
        for (std::size_t i = 0; i < c.failed; ++i) rows[(i * 7919) % c.images].status = testing::status_of("2");
        const DetailPlan plan = plan_details(rows, {c.sections, c.unusual_limit});
        SCOPED_TRACE(::testing::Message() << c.images << " images, " << c.failed << " failed");
        EXPECT_EQ(plan.unusual_count, c.failed);
        // For 960 failures in 1000 images, the 40 usual ones leave 200 - 40 = 160 sections, more
        // than the limit of 150, and the failures take them.
        EXPECT_EQ(plan.unusual_shown, c.unusual_shown);
        EXPECT_EQ(plan.usual_shown, c.usual_shown);
        EXPECT_EQ(count(plan.detailed), c.unusual_shown + c.usual_shown);
        EXPECT_FALSE(plan.all());
        // The sample spreads over the whole list: some in each tenth.
        if (c.usual_shown >= 40) {
            // Even with only 40 usual rows each tenth can pass: they lie at multiples of 81 modulo
            // 1000, which reach every block of 100.
            for (std::size_t tenth = 0; tenth < 10; ++tenth) {
                std::size_t in_tenth = 0;
                for (std::size_t i = tenth * c.images / 10; i < (tenth + 1) * c.images / 10; ++i)
                    in_tenth += plan.detailed[i] && plan.unusual[i].empty();
                EXPECT_GE(in_tenth, 1u) << "tenth " << tenth;
            }
        }
    }
}

TEST(Sampling, WarningWordsInTheTablesOrder) {
    const struct {
        const char* field;
        std::vector<std::string> words;
        const char* list;
    } cases[] = {
        {"", {}, ""},
        {"no-line", {"no-line"}, "no-line"},
        {"column-at-edge;flat;open-range", {"column-at-edge", "flat", "open-range"}, "column-at-edge, flat, open-range"},
    };
    // The same field is read twice, as separate words and as one text for display; an empty field
    // must give no words rather than one blank word.
    for (const auto& c : cases) {
        EXPECT_EQ(warning_words(testing::warnings_of(c.field)), c.words) << c.field;
        EXPECT_EQ(warning_list(testing::warnings_of(c.field)), c.list) << c.field;
    }
}

}  // namespace
}  // namespace anglerot::report
