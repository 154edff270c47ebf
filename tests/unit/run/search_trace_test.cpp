// A traced search must be the program's search: rebuilt from the trace, the
// records and rota.in of the end-to-end cases come out byte for byte.
#include "run/search_trace.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/fp_environment.hpp"
#include "image/read_image.hpp"
#include "text/real_format.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, which then fails the comparison.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// format_real() returns the number of characters written, and the string is built from that count
// instead of a terminator.
std::string real(float value) {
    char digits[text::real_text_capacity];
    return std::string(digits, text::format_real(value, digits));
}

// The records the program prints for this trace.
std::string records(const SearchTrace& trace) {
    namespace records = text::records;
    std::string out = text::record_line({records::reading}) + "\n";
    // A search that found no bright column ends right after the reading record, without even a
    // trial count.
    if (trace.outcome.end == SearchEnd::no_bright_column) return out;
    std::int32_t trial = 0;
    for (const TracedTurn& turn : trace.turns) {
        // The peak column record opens a trial, so it is printed when the trial number changes.
        // The further turns of the same trial add angle records alone.
        if (turn.trial != trial) {
            trial = turn.trial;
            out += text::record_line({records::peak_column, trace.outcome.peak_column}) + "\n";
        }
        out += text::record_line({records::angle, turn.degrees, records::angle_unit}) + "\n";
    }
    // The count comes from the outcome and not from the loop above, so this record is printed for
    // a trace without turns as well.
    return out + text::record_line({records::trial_count, trace.outcome.trials}) + "\n";
}

TEST(SearchTrace, RebuildsTheProgramsRecordsAndResult) {
    analysis::set_fp_environment();
    const std::string cases = std::string(ANGLEROT_SOURCE_DIR) + "/tests/e2e/cases/";
    // The rows cover the three ways a search can end here: with a result, without a bright column,
    // and without a positive peak.
    struct Case {
        std::string image;
        std::string expected;  // case folder holding expected.stdout and perhaps expected.rota.in
        SearchEnd end;
    } table[] = {
        {std::string(ANGLEROT_SOURCE_DIR) + "/examples/rotain.pgm", "run-example-slit", SearchEnd::result},
        {cases + "search-first-trial-probes-and-turns-back/rotain.pgm", "search-first-trial-probes-and-turns-back",
         SearchEnd::result},
        {cases + "search-uniform-image/rotain.pgm", "search-uniform-image", SearchEnd::result},
        {cases + "search-dark-image/rotain.pgm", "search-dark-image", SearchEnd::no_bright_column},
        {cases + "search-height-33-makes-no-trial/rotain.pgm", "search-height-33-makes-no-trial",
         SearchEnd::no_positive_peak},
    };
    // The three rasters serve the whole table, so a search must not depend on what the previous
    // image left in them.
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    for (const Case& c : table) {
        SCOPED_TRACE(c.expected);
        const image::ImageRead read = image::read_image(c.image.c_str(), *source);
        // Without the image there is no valid size to search, so a failed read ends the test here.
        ASSERT_TRUE(read.ok()) << read.error;
        const SearchTrace trace = trace_search(*source, read.size.width, read.size.height, *strip, *rotated);
        EXPECT_EQ(trace.outcome.end, c.end);
        EXPECT_EQ(records(trace), file_text(cases + c.expected + "/expected.stdout"));
        // An expected rota.in is compared for a search with a result alone. Its single record is
        // the angle between a leading blank and a line feed, put together here by hand.
        if (c.end == SearchEnd::result) {
            EXPECT_EQ(" " + real(trace.outcome.degrees) + "\n", file_text(cases + c.expected + "/expected.rota.in"));
        }
    }
}

}  // namespace
}  // namespace anglerot::run
