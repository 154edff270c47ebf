/*
 * Checks that a warning set and its semicolon-joined text convert both ways, and that parsing
 * refuses text that writing would not produce.
 */
#include "result/warning.hpp"

#include <gtest/gtest.h>

namespace anglerot::result {
namespace {

TEST(WarningSet, WordsInTheTablesOrderWhateverTheOrderAdded) {
    WarningSet set;
    // Added in the reverse of the expected order, so text in insertion order would fail.
    set.add(Warning::several_lines);
    set.add(Warning::flat);
    set.add(Warning::column_at_edge);
    EXPECT_EQ(warnings_text(set), "column-at-edge;flat;several-lines");
    EXPECT_EQ(parse_warnings("column-at-edge;flat;several-lines"), set);
    EXPECT_EQ(warnings_text({}), "");
    // Empty text parses to an empty set, which differs from a failed parse.
    EXPECT_EQ(parse_warnings(""), WarningSet{});
}

TEST(WarningSet, EveryWordReadsBack) {
    for (const WarningWord& w : warning_words) {
        WarningSet set;
        set.add(w.warning);
        EXPECT_EQ(warnings_text(set), w.word);
        EXPECT_EQ(parse_warnings(w.word), set) << w.word;
        EXPECT_EQ(warning_word(w.warning), w.word);
    }
}

TEST(WarningSet, TextThatWouldNotComeBackAsItWas) {
    // Repeated, misordered, empty or space-padded words are refused as well as unknown ones.
    for (const char* text : {"unknown", "flat;flat", "no-line;flat", "flat;", ";flat", "flat;;no-line", " flat"})
        EXPECT_FALSE(parse_warnings(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace anglerot::result
