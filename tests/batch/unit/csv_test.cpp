#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/csv.hpp"

namespace anglerot::batch {
namespace {

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const struct {
        std::string field;
        std::string written;
    } cases[] = {
        {"plain.pgm", "plain.pgm"},
        {"", ""},
        {" blanks around ", " blanks around "},
        {"a,b.pgm", "\"a,b.pgm\""},
        {"say \"hi\".pgm", "\"say \"\"hi\"\".pgm\""},
        {"\"", "\"\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"\xff\xfe latin-1 \xe9", "\xff\xfe latin-1 \xe9"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_field(out, c.field);
        EXPECT_EQ(out, c.written) << c.field;
    }
}

TEST(CsvRow, HeaderAndRowEndInCrLf) {
    std::string out;
    append_header(out);
    append_row(out, Row{"a.pgm", "0", "-1.5040143", "17", "30", "", "/f/a.pgm", "5", "2026-01-02T03:04:05.000000006Z",
                        "xxh3:0123456789abcdef", "anglerot 1.0.0", "-1.5577294", "-1.4502993", "-1.4999", "0.0003",
                        "wide-range;disagrees"});
    append_row(out, Row{"b,c.pgm", "2", "", "", "", "x | y", "/f/b,c.pgm", "", "", "", "anglerot 1.0.0", "", "", "",
                        "", "", "b,c.pgm ends before row 2 of 9"});
    // The six run columns first, as they always were; the identity after
    // them, then how far the angle can be trusted, then the reason.
    EXPECT_EQ(out,
              "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version,"
              "range_low,range_high,fit_angle,fit_error,warnings,reason\r\n"
              "a.pgm,0,-1.5040143,17,30,,/f/a.pgm,5,2026-01-02T03:04:05.000000006Z,xxh3:0123456789abcdef,"
              "anglerot 1.0.0,-1.5577294,-1.4502993,-1.4999,0.0003,wide-range;disagrees,\r\n"
              "\"b,c.pgm\",2,,,,x | y,\"/f/b,c.pgm\",,,,anglerot 1.0.0,,,,,,\"b,c.pgm ends before row 2 of 9\"\r\n");
}

std::vector<Row> awkward_rows() {
    return {
        {"a,b.pgm", "0", "-1.5040143", "17", "30", "", "/x/a,b.pgm", "1", "t", "xxh3:1", "v", "-2", "", "1", "0.5",
         "open-range;disagrees"},
        {"q\"uo\"te.pgm", "2", "", "", "", "At line 28 of file anglerot | Run-time error: x", "/q\"", "", "", "", "v", "",
         "", "", "", ""},
        {"new\nline\r\n.pgm", "signal 9", "", "", "", "", "/new\nline\r\n.pgm", "0", "t", "h", "v", "", "", "", "", ""},
        {"\xff\x80\xc3.pgm", "3", "", "0", "", "a \"quoted\" | b", "/\xff\x80\xc3.pgm", "", "", "", "", "", "", "", "",
         ""},
        {"", "0", "1.", "1", "10", ",", "", "", "", "", "", "1.", "2.", "", "", "no-line"},
    };
}

std::vector<std::string> fields_of(const Row& r) {
    return row_fields(r);
}

TEST(CsvParser, ReadsBackWhatWasWrittenWhateverTheChunks) {
    std::string text;
    append_header(text);
    for (const Row& r : awkward_rows()) append_row(text, r);
    for (std::size_t chunk : {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        std::vector<CsvParser::Record> records;
        CsvParser parser([&](const CsvParser::Record& r) { records.push_back(r); });
        for (std::size_t at = 0; at < text.size(); at += chunk)
            parser.feed(std::string_view(text).substr(at, chunk));
        EXPECT_FALSE(parser.inside_record());
        ASSERT_EQ(records.size(), awkward_rows().size() + 1) << "chunk " << chunk;
        EXPECT_EQ(records[0].fields,
                  (std::vector<std::string>{"file", "status", "angle", "trials", "column", "diagnostic",
                                            "canonical_path", "size", "mtime", "content_hash", "version",
                                            "range_low", "range_high", "fit_angle", "fit_error", "warnings", "reason"}));
        for (std::size_t i = 0; i < awkward_rows().size(); ++i) {
            EXPECT_TRUE(records[i + 1].well_formed);
            EXPECT_EQ(records[i + 1].fields, fields_of(awkward_rows()[i])) << "row " << i << " chunk " << chunk;
            EXPECT_EQ(records[i + 1].begin, records[i].end);
        }
        EXPECT_EQ(records.back().end, text.size());
    }
}

TEST(CsvParser, AcceptsBareLineFeeds) {
    const auto records = parse_csv("a,b\n\"c\nd\",e\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"c\nd", "e"}));
}

// Every cut inside the last record, as a crash can leave it, is a torn
// record starting where the last complete one ended.
TEST(CsvParser, EveryCutInsideTheLastRecordIsTorn) {
    std::string text;
    append_header(text);
    append_row(text, awkward_rows()[0]);
    const std::size_t last_begin = text.size();
    append_row(text, awkward_rows()[2]);  // quoted, with CR LF inside the quotes
    for (std::size_t cut = last_begin + 1; cut < text.size(); ++cut) {
        std::vector<CsvParser::Record> records;
        CsvParser parser([&](const CsvParser::Record& r) { records.push_back(r); });
        parser.feed(std::string_view(text).substr(0, cut));
        EXPECT_TRUE(parser.inside_record()) << "cut at " << cut;
        EXPECT_EQ(parser.pending_record_begin(), last_begin) << "cut at " << cut;
        EXPECT_EQ(records.size(), 2u) << "cut at " << cut;
    }
    bool torn = true;
    EXPECT_EQ(parse_csv(text, &torn).size(), 3u);
    EXPECT_FALSE(torn);
}

TEST(CsvParser, FlagsBrokenQuoting) {
    const struct {
        std::string text;
        bool well_formed;
    } cases[] = {
        {"\"a\"b,c\r\n", false},    // text after a closing quote
        {"a\"b,c\r\n", false},      // a quote inside an unquoted field
        {"\"a\"\rb,c\r\n", false},  // a lone CR after a closing quote
        {"a\rb,c\r\n", true},       // a lone CR in an unquoted field is data
        {"\"a\"\"b\",c\r\n", true},
    };
    for (const auto& c : cases) {
        const auto records = parse_csv(c.text);
        ASSERT_EQ(records.size(), 1u) << c.text;
        EXPECT_EQ(records[0].well_formed, c.well_formed) << c.text;
        EXPECT_EQ(records[0].fields.size(), 2u) << c.text;
    }
    EXPECT_EQ(parse_csv("a\rb,c\r\n")[0].fields[0], "a\rb");
}

}  // namespace
}  // namespace anglerot::batch
