/*
 * Writes rows as CSV and parses CSV back byte by byte. One table of columns drives the header, the
 * writer and the conversions between a Row and its fields, so their order cannot drift apart. The
 * parser keeps its state between calls to feed(), so a record may be split across them, and a
 * finished record goes to the sink.
 */
#include "batch/csv.hpp"

#include <array>

namespace anglerot::batch {

// Quotes a field only if it holds a comma, a quote, CR or LF, and doubles the quotes inside: a"b
// is written as "a""b".
void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

namespace {

struct Column {
    std::string_view name;
    std::string Row::*field;
};

// Every column of a row, in order: the one list the header and the rows follow.
constexpr std::array<Column, csv_columns> columns{{
    {"file", &Row::file},
    {"status", &Row::status},
    {"angle", &Row::angle},
    {"trials", &Row::trials},
    {"column", &Row::column},
    {"diagnostic", &Row::diagnostic},
    {"canonical_path", &Row::canonical_path},
    {"size", &Row::size},
    {"mtime", &Row::mtime},
    {"content_hash", &Row::content_hash},
    {"version", &Row::version},
    {"range_low", &Row::range_low},
    {"range_high", &Row::range_high},
    {"fit_angle", &Row::fit_angle},
    {"fit_error", &Row::fit_error},
    {"warnings", &Row::warnings},
    {"reason", &Row::reason},
}};

// Takes the first count names, so a shorter header can only drop columns from the end of the
// table; count must not exceed its size.
std::string header_of(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.append(i == 0 ? "" : ",").append(columns[i].name);
    return out;
}

}  // namespace

const std::string& csv_header() {
    static const std::string header = header_of(csv_columns);
    return header;
}

const std::string& csv_header_without_reason() {
    static const std::string header = header_of(csv_columns_without_reason);
    return header;
}

std::vector<std::string> row_fields(const Row& row) {
    std::vector<std::string> out;
    out.reserve(csv_columns);
    for (const Column& c : columns) out.push_back(row.*c.field);
    return out;
}

Row row_from_fields(const std::vector<std::string>& f) {
    Row row;
    std::size_t i = 0;
    // A short record leaves the remaining members as Row starts them; surplus fields are ignored.
    for (const Column& c : columns)
        if (i < f.size()) row.*c.field = f[i++];
    return row;
}

void append_row(std::string& out, const Row& row) {
    bool first = true;
    for (const Column& c : columns) {
        if (!first) out.push_back(',');
        first = false;
        append_field(out, row.*c.field);
    }
    out.append("\r\n");
}

void append_header(std::string& out) {
    out.append(csv_header());
    out.append("\r\n");
}

void CsvParser::end_field() {
    record_.fields.push_back(std::move(field_));
    // A moved-from string has no specified content, so it is emptied before the next field.
    field_.clear();
    state_ = State::field_start;
}

void CsvParser::end_record() {
    end_field();
    record_.end = offset_;
    // The record is cleared right after this call, so a sink that keeps it must copy it. An empty
    // line arrives as one empty field.
    sink_(record_);
    record_.fields.clear();
    record_.well_formed = true;
    record_.begin = offset_;
}

// One byte, with offset_ already past it.
void CsvParser::take(char c) {
    // A CR outside quotes waits for the next byte: LF ends the record, anything else makes the CR
    // data and is then handled below, so a, CR, b gives one field of three characters.
    if (pending_cr_) {
        pending_cr_ = false;
        if (c == '\n') {
            end_record();
            return;
        }
        // A lone CR outside quotes is data, which cannot follow a closing quote.
        if (state_ == State::quote_in_quoted) record_.well_formed = false;
        field_.push_back('\r');
        state_ = State::unquoted;
    }
    switch (state_) {
        case State::quoted:
            if (c == '"')
                state_ = State::quote_in_quoted;
            else
                field_.push_back(c);
            return;
        case State::quote_in_quoted:
            // A second quote straight after the first stands for one literal quote; any other byte
            // shows that the first one closed the field.
            if (c == '"') {
                field_.push_back('"');
                state_ = State::quoted;
                return;
            }
            break;  // the field has ended; c is what follows it
        case State::field_start:
            if (c == '"') {
                state_ = State::quoted;
                return;
            }
            break;
        case State::unquoted:
            break;
    }
    switch (c) {
        case ',':
            end_field();
            return;
        case '\n':
            end_record();
            return;
        case '\r':
            pending_cr_ = true;
            return;
        default:
            // A quote inside an unquoted field, or text after a closing quote.
            if (c == '"' || state_ == State::quote_in_quoted) record_.well_formed = false;
            field_.push_back(c);
            state_ = State::unquoted;
    }
}

void CsvParser::feed(std::string_view bytes) {
    for (char c : bytes) {
        // Counted before take(), so that a record's end lies just past its line feed and the next
        // one begins there.
        ++offset_;
        take(c);
    }
}

std::vector<CsvParser::Record> parse_csv(std::string_view text, bool* torn) {
    std::vector<CsvParser::Record> records;
    CsvParser parser([&](const CsvParser::Record& r) { records.push_back(r); });
    parser.feed(text);
    // A last record without its line feed never reaches the sink and is missing from the result;
    // torn may be null.
    if (torn) *torn = parser.inside_record();
    return records;
}

}  // namespace anglerot::batch
