/*
 * Checks that a row's search, its printed angles and trace, can be moved out to a file and brought
 * back unchanged. SearchStore::put empties the row and leaves a stored reference in it; take
 * follows that reference, refills the row and clears it. The tests also cover a file that cannot
 * be opened, where the row keeps its search, and a reference that does not match the file, which
 * must throw.
 */
#include "report/search_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "report/report.hpp"

namespace anglerot::report {
namespace {

ImageRow traced_row(std::vector<std::string> angles, int turns) {
    ImageRow row = testing::row_of("frame.pgm", "0", "1.25", "3", "27");
    row.has_records = true;
    row.printed_angles = std::move(angles);
    run::SearchTrace& trace = row.trace.emplace();
    trace.outcome = {run::SearchEnd::result, 27, 3, 2, 1.25f};
    // Values differ from turn to turn, so a lost or swapped turn shows; the last one groups them
    // in threes, turns 0 to 2 as 1, turns 3 to 5 as 2.
    for (int i = 0; i < turns; ++i)
        trace.turns.push_back({0.01f * static_cast<float>(i), 0.5f * static_cast<float>(i), 1000 + i,
                               run::TurnKind::trial, 1 + i / 3});
    return row;
}

void expect_same_search(const ImageRow& a, const ImageRow& b) {
    EXPECT_EQ(a.printed_angles, b.printed_angles);
    // Leaves only this helper, not the calling test, and guards the dereferences below. The
    // numbers are compared exactly, since storing must not round them.
    ASSERT_EQ(a.trace.has_value(), b.trace.has_value());
    if (!a.trace) return;
    EXPECT_EQ(a.trace->outcome.end, b.trace->outcome.end);
    EXPECT_EQ(a.trace->outcome.peak_column, b.trace->outcome.peak_column);
    EXPECT_EQ(a.trace->outcome.chosen, b.trace->outcome.chosen);
    EXPECT_EQ(a.trace->outcome.degrees, b.trace->outcome.degrees);
    ASSERT_EQ(a.trace->turns.size(), b.trace->turns.size());
    for (std::size_t i = 0; i < a.trace->turns.size(); ++i) {
        EXPECT_EQ(a.trace->turns[i].angle, b.trace->turns[i].angle);
        EXPECT_EQ(a.trace->turns[i].peak, b.trace->turns[i].peak);
        EXPECT_EQ(a.trace->turns[i].trial, b.trace->turns[i].trial);
    }
}

TEST(SearchStore, RowsLeaveTheirSearchesAndGetThemBackInAnyOrder) {
    testing::Scratch scratch;
    SearchStore store(scratch.write("searches", ""));
    ImageRow untraced = testing::row_of("failed.pgm", "2");
    untraced.has_records = true;
    // The shapes to survive: texts with leading blanks, an empty text, no trace, a trace without
    // turns, and a text of 300 characters with 120 turns.
    std::vector<ImageRow> rows = {traced_row({" 1.7188733", " 2.57831", ""}, 9), untraced,
                                  traced_row({}, 0), traced_row({std::string(300, '7')}, 120)};
    // Copied before the loop, because put empties the rows.
    const std::vector<ImageRow> originals = rows;
    for (ImageRow& row : rows) {
        store.put(row);
        ASSERT_TRUE(row.stored.has_value());
        EXPECT_TRUE(row.printed_angles.empty());
        EXPECT_FALSE(row.trace.has_value());
    }
    // Backwards, so each read has to find its own place in the file instead of following the order
    // of writing.
    for (std::size_t i = rows.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        ImageRow copy = rows[i];  // the page takes copies, from several threads
        store.take(copy);
        EXPECT_FALSE(copy.stored.has_value());
        expect_same_search(copy, originals[i]);
        // The casts compare the part inherited from FrameResult, which the store must leave alone.
        EXPECT_EQ(static_cast<const result::FrameResult&>(copy), static_cast<const result::FrameResult&>(originals[i]));
    }
}

TEST(SearchStore, WithoutItsFileRowsKeepTheirSearches) {
    SearchStore store("/nonexistent-folder/searches");
    ImageRow row = traced_row({" 0.5"}, 3);
    store.put(row);
    EXPECT_FALSE(row.stored.has_value());
    expect_same_search(row, traced_row({" 0.5"}, 3));
}

TEST(SearchStore, AStoredSearchThatCannotBeReadBackIsAnError) {
    testing::Scratch scratch;
    SearchStore store(scratch.write("searches", ""));
    ImageRow row = traced_row({" 0.5"}, 3);
    store.put(row);
    ASSERT_TRUE(row.stored.has_value());
    // This is the only record, so nothing after it can fill the longer size.
    row.stored->size += 1;  // past the end of what was written
    EXPECT_THROW(store.take(row), ReportError);
}

}  // namespace
}  // namespace anglerot::report
