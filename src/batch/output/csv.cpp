/*
 * Converts rows to CSV text and back. One table pairs each column's name with a function that
 * reads the field out of a row and one that stores it, so the header, writing and reading share
 * one order. The parser runs a small state machine byte by byte and hands each finished record to
 * its sink; its state outlives a call to feed(), so a piece may end between CR and LF or inside
 * quotes. parse_csv() collects such records, and row_from_fields() turns the fields of one into a
 * row.
 */
#include "batch/output/csv.hpp"

#include <array>

namespace anglerot::batch {

// The field a"b comes out as "a""b"; an empty field adds nothing, not even quotes.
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

using result::FrameResult;

// A column's text of a row, and the row's field from a column's text (false
// when the text is not one the column can hold).
struct Column {
    std::string_view name;
    // Plain function pointers let the table be constexpr, so the lambdas behind them can capture
    // nothing: the member to use comes in as a template argument.
    std::string (*text)(const FrameResult&);
    bool (*take)(FrameResult&, std::string_view);
};

const std::string& field_text(const std::string& field) { return field; }
const std::string& field_text(const result::Printed& field) { return field.text(); }

template <auto member>
constexpr Column text_column(std::string_view name) {
    return {name, [](const FrameResult& r) { return field_text(r.*member); },
            [](FrameResult& r, std::string_view t) {
                r.*member = std::string(t);
                return true;
            }};
}

template <auto part, auto member>
constexpr Column part_column(std::string_view name) {
    return {name, [](const FrameResult& r) { return field_text(r.*part.*member); },
            [](FrameResult& r, std::string_view t) {
                r.*part.*member = std::string(t);
                return true;
            }};
}

template <auto member>
constexpr Column bytes_column(std::string_view name) {
    return {name, [](const FrameResult& r) { return r.identity.bytes.*member; },
            [](FrameResult& r, std::string_view t) {
                r.identity.bytes.*member = std::string(t);
                return true;
            }};
}

std::string status_field(const FrameResult& r) { return result::status_text(r.status); }
// A text that does not parse leaves the row's status as it was, and the false makes
// row_from_fields() give up the row.
bool take_status(FrameResult& r, std::string_view t) {
    const auto status = result::parse_status(t);
    if (status) r.status = *status;
    return status.has_value();
}
std::string warnings_field(const FrameResult& r) { return result::warnings_text(r.trust.warnings); }
bool take_warnings(FrameResult& r, std::string_view t) {
    const auto set = result::parse_warnings(t);
    if (set) r.trust.warnings = *set;
    return set.has_value();
}

using Identity = result::Identity;
using Trust = result::Trust;

// Every column of a row, in order: the one list the header and the rows follow.
constexpr std::array<Column, csv_columns> columns{{
    text_column<&FrameResult::file>("file"),
    {"status", status_field, take_status},
    text_column<&FrameResult::angle>("angle"),
    text_column<&FrameResult::trials>("trials"),
    text_column<&FrameResult::column>("column"),
    text_column<&FrameResult::diagnostic>("diagnostic"),
    part_column<&FrameResult::identity, &Identity::canonical_path>("canonical_path"),
    bytes_column<&result::Fingerprint::size>("size"),
    bytes_column<&result::Fingerprint::mtime>("mtime"),
    bytes_column<&result::Fingerprint::content_hash>("content_hash"),
    part_column<&FrameResult::identity, &Identity::version>("version"),
    part_column<&FrameResult::trust, &Trust::range_low>("range_low"),
    part_column<&FrameResult::trust, &Trust::range_high>("range_high"),
    part_column<&FrameResult::trust, &Trust::fit_angle>("fit_angle"),
    part_column<&FrameResult::trust, &Trust::fit_error>("fit_error"),
    {"warnings", warnings_field, take_warnings},
    text_column<&FrameResult::reason>("reason"),
}};

// Names the first `count` columns. `reason` has to stay last in the table, as the 16-column header
// is this list without its end.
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

std::vector<std::string> row_fields(const FrameResult& row) {
    std::vector<std::string> out;
    out.reserve(csv_columns);
    for (const Column& c : columns) out.push_back(c.text(row));
    return out;
}

// Missing fields keep their defaults and surplus ones are ignored, so checking the count is up to
// the caller. A record of 16 fields gives a row whose reason is left untouched.
std::optional<FrameResult> row_from_fields(const std::vector<std::string>& f, std::string_view* bad_column) {
    FrameResult row;
    for (std::size_t i = 0; i < f.size() && i < columns.size(); ++i) {
        if (columns[i].take(row, f[i])) continue;
        if (bad_column != nullptr) *bad_column = columns[i].name;
        return std::nullopt;
    }
    return row;
}

void append_row(std::string& out, const FrameResult& row) {
    bool first = true;
    for (const Column& c : columns) {
        if (!first) out.push_back(',');
        first = false;
        append_field(out, c.text(row));
    }
    out.append("\r\n");
}

void append_header(std::string& out) {
    // The column names hold no character that needs quoting, so they can skip append_field().
    out.append(csv_header());
    out.append("\r\n");
}

void CsvParser::end_field() {
    record_.fields.push_back(std::move(field_));
    field_.clear();
    state_ = State::field_start;
}

// The sink gets a reference to a record that is emptied right after, so it must copy what it
// keeps. In "a,b\r\nc\r\n" the records span bytes 0 to 5 and 5 to 8. An empty line gives a record
// with one empty field.
void CsvParser::end_record() {
    end_field();
    record_.end = offset_;
    sink_(record_);
    record_.fields.clear();
    record_.well_formed = true;
    record_.begin = offset_;
}

// One byte, with offset_ already past it.
void CsvParser::take(char c) {
    // A CR outside quotes waits for the next byte, which alone tells a line end from data: a, CR,
    // b becomes one field of three bytes.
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
        // Inside quotes a comma, CR or LF is data; only a quote changes the state.
        case State::quoted:
            if (c == '"')
                state_ = State::quote_in_quoted;
            else
                field_.push_back(c);
            return;
        case State::quote_in_quoted:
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
            // A malformed record keeps its bytes and goes on as unquoted, so the next LF outside
            // quotes still ends it and the record after it starts afresh.
            field_.push_back(c);
            state_ = State::unquoted;
    }
}

void CsvParser::feed(std::string_view bytes) {
    for (char c : bytes) {
        // Counted before take(), so that end_record() finds the offset already past the LF.
        ++offset_;
        take(c);
    }
}

std::vector<CsvParser::Record> parse_csv(std::string_view text, bool* torn) {
    std::vector<CsvParser::Record> records;
    CsvParser parser([&](const CsvParser::Record& r) { records.push_back(r); });
    parser.feed(text);
    // An unfinished last record has not reached the sink and so is absent from the result; a text
    // that stops right after a CR counts as torn too.
    if (torn) *torn = parser.inside_record();
    return records;
}

}  // namespace anglerot::batch
