#pragma once
// The batch's CSV form (RFC 4180): CRLF after every record, a field quoted
// when it holds a comma, a double quote, a CR or a LF, quotes doubled inside.
// Fields are bytes: names that are not UTF-8 pass through untouched.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/frame_result.hpp"

namespace anglerot::batch {

// The first six columns describe the run; the next five say which bytes it
// measured; five more how far its angle can be trusted; the last says in
// plain words why a row failed. Their names and order are the table in csv.cpp.
inline constexpr std::size_t csv_columns = 17;
// Where the status stands in every form of the row.
inline constexpr std::size_t status_column = 1;
// The header line's fields joined by commas, without the line end.
const std::string& csv_header();
// What batches wrote before rows had fingerprints, and before they had the
// trust columns: such files are refused, never mixed with rows of this form.
inline constexpr std::string_view csv_header_without_fingerprints = "file,status,angle,trials,column,diagnostic";
inline constexpr std::string_view csv_header_without_trust =
    "file,status,angle,trials,column,diagnostic,canonical_path,size,mtime,content_hash,version";
// What batches wrote before rows had a reason: read as rows whose reason is
// empty, and written back in the present form.
inline constexpr std::size_t csv_columns_without_reason = csv_columns - 1;
// The header of csv_columns_without_reason columns.
const std::string& csv_header_without_reason();

using result::FrameResult;

// The row's fields in column order.
std::vector<std::string> row_fields(const FrameResult& row);
// A record of csv_columns fields (or csv_columns_without_reason) as a row;
// nothing when a field cannot be what its column holds (a status, warnings),
// and then `bad_column`, when given, names that column.
std::optional<FrameResult> row_from_fields(const std::vector<std::string>& fields,
                                           std::string_view* bad_column = nullptr);

void append_field(std::string& out, std::string_view field);
// Appends the whole record, CRLF included.
void append_row(std::string& out, const FrameResult& row);
void append_header(std::string& out);

// Reads records from bytes given piece by piece. A record ends at a LF (or
// CRLF) outside quotes. A record that breaks the quoting rules (text after a
// closing quote, a quote inside an unquoted field) is reported as malformed.
class CsvParser {
  public:
    struct Record {
        std::vector<std::string> fields;
        bool well_formed = true;
        std::uint64_t begin = 0;  // byte offset of the record's first byte
        std::uint64_t end = 0;    // byte offset just past its line end
    };
    using Sink = std::function<void(const Record&)>;

    explicit CsvParser(Sink sink) : sink_(std::move(sink)) {}
    void feed(std::string_view bytes);
    // True when bytes of a record without its line end are pending: the
    // input ended inside a record (a torn last line).
    bool inside_record() const { return offset_ > record_.begin; }
    std::uint64_t pending_record_begin() const { return record_.begin; }
    std::uint64_t offset() const { return offset_; }

  private:
    enum class State { field_start, unquoted, quoted, quote_in_quoted };
    void end_field();
    void end_record();
    void take(char c);

    Sink sink_;
    Record record_;
    std::string field_;
    State state_ = State::field_start;
    bool pending_cr_ = false;
    std::uint64_t offset_ = 0;
};

// Splits a whole text into records; a torn last record is dropped and
// reported through `torn`.
std::vector<CsvParser::Record> parse_csv(std::string_view text, bool* torn = nullptr);

}  // namespace anglerot::batch
