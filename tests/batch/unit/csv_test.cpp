/*
 * Pins the batch's CSV output byte by byte and shows that what is written can be read back. Rows
 * are made from field lists by row_from_fields, written by append_header and append_row, then
 * taken apart by CsvParser or parse_csv, and the records are compared with the fields or rows they
 * came from. The awkward_rows samples serve two of the parser tests, which feed the text in pieces
 * and cut it short. The other tests cover broken quoting and text that cannot become a row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/output/csv.hpp"

namespace anglerot::batch {
namespace {

// A row as its CSV fields give it.
FrameResult row_from(const std::vector<std::string>& fields) { return row_from_fields(fields).value(); }

// Quotes go around a field that holds a comma, a quote, a CR or an LF; blanks at the ends and
// bytes that are not UTF-8 do not call for them. A quote inside is doubled, so a field of one
// quote is written as four: the opening one, the doubled pair and the closing one.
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
    // Sixteen fields are given for seventeen columns: the reason is left off. The row is still
    // accepted, and it is written with an empty last column, which is why its line ends in a comma
    // before the CR LF.
    append_row(out, row_from({"a.pgm", "0", "-1.5040143", "17", "30", "", "/f/a.pgm", "5", "2026-01-02T03:04:05.000000006Z",
                        "xxh3:0123456789abcdef", "anglerot 1.0.0", "-1.5577294", "-1.4502993", "-1.4999", "0.0003",
                        "wide-range;disagrees"}));
    // The comma in the name forces quotes in three places: the file, its canonical path and the
    // reason. The empty fields between them stay as bare commas, so the columns keep their
    // positions.
    append_row(out, row_from({"b,c.pgm", "2", "", "", "", "x | y", "/f/b,c.pgm", "", "", "", "anglerot 1.0.0", "", "", "",
                        "", "", "b,c.pgm ends before row 2 of 9"}));
    // The six run columns first, as they always were; the identity after
    // them, then how far the angle can be trusted, then the reason.
    EXPECT_EQ(out,
              "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version,"
              "range_low,range_high,fit_angle,fit_error,warnings,reason\r\n"
              "a.pgm,0,-1.5040143,17,30,,/f/a.pgm,5,2026-01-02T03:04:05.000000006Z,xxh3:0123456789abcdef,"
              "anglerot 1.0.0,-1.5577294,-1.4502993,-1.4999,0.0003,wide-range;disagrees,\r\n"
              "\"b,c.pgm\",2,,,,x | y,\"/f/b,c.pgm\",,,,anglerot 1.0.0,,,,,,\"b,c.pgm ends before row 2 of 9\"\r\n");
}

// Callers pick rows by index: the torn-record test needs row 2 for the CR LF inside its name, so
// new rows belong at the end. Each call builds the list afresh with the same contents, which lets
// a test compare records with a later call.
std::vector<FrameResult> awkward_rows() {
    std::vector<FrameResult> rows;
    for (const std::vector<std::string>& fields : std::vector<std::vector<std::string>>{
        {"a,b.pgm", "0", "-1.5040143", "17", "30", "", "/x/a,b.pgm", "1", "t", "xxh3:1", "v", "-2", "", "1", "0.5",
         "open-range;disagrees"},
        {"q\"uo\"te.pgm", "2", "", "", "", "At line 28 of file anglerot | Run-time error: x", "/q\"", "", "", "", "v", "",
         "", "", "", ""},
        {"new\nline\r\n.pgm", "signal 9", "", "", "", "", "/new\nline\r\n.pgm", "0", "t", "h", "v", "", "", "", "", ""},
        {"\xff\x80\xc3.pgm", "3", "", "0", "", "a \"quoted\" | b", "/\xff\x80\xc3.pgm", "", "", "", "", "", "", "", "",
         ""},
        {"", "0", "1.", "1", "10", ",", "", "", "", "", "", "1.", "2.", "", "", "no-line"},
    })
        rows.push_back(row_from(fields));
    return rows;
}

// The expected fields come from the row and not from the literals above, because reading a row may
// change its spelling: the status given as "signal 9" is written as a negative number.
std::vector<std::string> fields_of(const FrameResult& r) {
    return row_fields(r);
}

TEST(CsvParser, ReadsBackWhatWasWrittenWhateverTheChunks) {
    std::string text;
    append_header(text);
    for (const FrameResult& r : awkward_rows()) append_row(text, r);
    // With a chunk of one byte, each CR LF pair, doubled quote and quoted field is split between
    // calls of feed, so the parser has to carry its state from one call to the next.
    for (std::size_t chunk : {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        std::vector<CsvParser::Record> records;
        CsvParser parser([&](const CsvParser::Record& r) { records.push_back(r); });
        for (std::size_t at = 0; at < text.size(); at += chunk)
            parser.feed(std::string_view(text).substr(at, chunk));
        EXPECT_FALSE(parser.inside_record());
        // The extra record is the header. The count must hold before the loop below indexes the
        // records.
        ASSERT_EQ(records.size(), awkward_rows().size() + 1) << "chunk " << chunk;
        EXPECT_EQ(records[0].fields,
                  (std::vector<std::string>{"file", "status", "angle", "trials", "column", "diagnostic",
                                            "canonical_path", "size", "mtime", "content_hash", "version",
                                            "range_low", "range_high", "fit_angle", "fit_error", "warnings", "reason"}));
        for (std::size_t i = 0; i < awkward_rows().size(); ++i) {
            EXPECT_TRUE(records[i + 1].well_formed);
            EXPECT_EQ(records[i + 1].fields, fields_of(awkward_rows()[i])) << "row " << i << " chunk " << chunk;
            // Records lie end to end: each begins at the byte where the one before it ended, line
            // end included. A reader can therefore use these offsets to cut a file between
            // records.
            EXPECT_EQ(records[i + 1].begin, records[i].end);
        }
        EXPECT_EQ(records.back().end, text.size());
    }
}

TEST(CsvParser, AcceptsBareLineFeeds) {
    // The first LF ends a record, while the second stands inside quotes and is data, so three line
    // feeds make two records.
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
    // A cut at last_begin itself would leave a complete file, so the cuts start one byte later.
    // The longest one keeps the final CR and loses only the LF, and that record still counts as
    // torn.
    for (std::size_t cut = last_begin + 1; cut < text.size(); ++cut) {
        std::vector<CsvParser::Record> records;
        CsvParser parser([&](const CsvParser::Record& r) { records.push_back(r); });
        parser.feed(std::string_view(text).substr(0, cut));
        EXPECT_TRUE(parser.inside_record()) << "cut at " << cut;
        EXPECT_EQ(parser.pending_record_begin(), last_begin) << "cut at " << cut;
        // The header and the first row are delivered; the torn record is not handed to the
        // callback.
        EXPECT_EQ(records.size(), 2u) << "cut at " << cut;
    }
    // Starts as true, so the check below passes only if parse_csv sets it to false for a complete
    // text.
    bool torn = true;
    EXPECT_EQ(parse_csv(text, &torn).size(), 3u);
    EXPECT_FALSE(torn);
}

// Broken quoting marks the record but does not lose it: each case still gives one record of two
// fields, so the damage does not spread to the comma or the line end.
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

// A row goes through its CSV text and comes back equal, whatever its status,
// its warnings and the bytes of its texts.
TEST(CsvRow, ComesBackFromItsText) {
    using result::RowStatus;
    using result::Status;
    std::vector<RowStatus> statuses;
    // A killed status needs a signal number to be written, so it gets 9; the other statuses in the
    // table take 0.
    for (const auto& s : result::row_statuses)
        statuses.push_back(s.status == Status::killed ? RowStatus::killed_by(9) : RowStatus{s.status, 0});
    statuses.push_back(RowStatus::killed_by(11));
    statuses.push_back(RowStatus::exited(42));  // no meaning, still kept
    std::vector<result::WarningSet> warnings(1);  // none
    result::WarningSet all;
    for (const auto& w : result::warning_words) {
        warnings.emplace_back().add(w.warning);
        all.add(w.warning);
    }
    warnings.push_back(all);
    const std::vector<std::string> texts{"", "a,b", "say \"hi\"", "one\ntwo\r\nthree", "\"", ",", "\xff\xfe"};

    std::vector<FrameResult> rows;
    // Runs to the longest of the three lists and wraps the shorter ones with the remainder, so
    // each status, warning set and text is used at least once. The offsets 1 and 2 below give a
    // row different texts: row 0 has "" in its name, "a,b" as diagnostic and the quoted "hi" as
    // reason.
    for (std::size_t i = 0; i < std::max({statuses.size(), warnings.size(), texts.size()}); ++i) {
        FrameResult r;
        r.file = "f" + texts[i % texts.size()] + ".pgm";
        r.status = statuses[i % statuses.size()];
        r.angle = i % 2 ? "-1.5040143" : "";
        r.diagnostic = texts[(i + 1) % texts.size()];
        r.identity = {"/d/" + r.file, {"12", "3.000000004", "xxh3:0123456789abcdef"}, "anglerot 1.0.0"};
        r.trust = {"-1.6", "", "-1.5", "0.01", warnings[i % warnings.size()]};
        r.reason = texts[(i + 2) % texts.size()];
        rows.push_back(r);
    }
    std::string text;
    // No header is written here, so record i belongs to row i.
    for (const FrameResult& r : rows) append_row(text, r);
    const auto records = parse_csv(text);
    ASSERT_EQ(records.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto back = row_from_fields(records[i].fields);
        ASSERT_TRUE(back) << "row " << i;
        EXPECT_EQ(*back, rows[i]) << "row " << i << ": " << result::status_text(rows[i].status);
    }
    EXPECT_EQ(records[0].fields[1], "0");
    // The last two statuses added were signal 11 and exit 42, so size() - 2 is the row killed by
    // signal 11, written as -11.
    EXPECT_EQ(records[statuses.size() - 2].fields[1], "-11");
}

// Text that is no status or no list of warnings is no row: written back, it
// would not be what was read.
TEST(CsvRow, RefusesWhatItCannotWriteBack) {
    // The third member is the name of the column that is refused, or empty when the row is
    // accepted. "-09" and "07" are refused for their leading zero, which would not be written
    // back.
    const struct {
        std::string status;
        std::string warnings;
        std::string_view bad;
    } cases[] = {
        {"-9", "flat;no-line", ""},
        {"signal 9", "", ""},  // the older form, still read
        {"-09", "", "status"},
        {"", "", "status"},
        {"07", "", "status"},
        {"signal", "", "status"},
        {"signal x", "", "status"},
        {"1000", "", "status"},
        {"0", "bad-word", "warnings"},
        {"0", "no-line;flat", "warnings"},  // out of the table's order
        {"0", "flat;flat", "warnings"},
        {"0", "flat;", "warnings"},
    };
    for (const auto& c : cases) {
        // Positions 1 and 15 are the status and warnings columns of the header. The columns left
        // empty are accepted, so a refusal can come only from the two under test.
        std::vector<std::string> fields(csv_columns);
        fields[0] = "a.pgm";
        fields[1] = c.status;
        fields[15] = c.warnings;
        std::string_view bad;
        EXPECT_EQ(row_from_fields(fields, &bad).has_value(), c.bad.empty()) << c.status << " " << c.warnings;
        EXPECT_EQ(bad, c.bad) << c.status << " " << c.warnings;
    }
}

}  // namespace
}  // namespace anglerot::batch
