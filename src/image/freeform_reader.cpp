/*
 * Parses list-style input: statements that fill integers, short texts or pixels from the records
 * of an InputFile. A statement starts on a fresh record through begin_statement(), then asks
 * next_token() for one token at a time, which may cover several targets, and reads on into further
 * records until the targets are filled or a slash ends it. The cursor at_ and the flag
 * inside_record_ carry over between statements: what a statement leaves of its last record is
 * discarded when the next one starts. Failures are kept in why_, which error_text() turns into a
 * message.
 */
#include "image/freeform_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "image/pixel_scan.hpp"

namespace anglerot::image {

namespace {

constexpr std::uint32_t largest_integer = 2147483647;
constexpr std::int64_t largest_repeat = 200000000;

// One comparison does for both bounds: a character below '0' wraps to a large unsigned value, as
// '/' does to 255.
bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The line feed is left out, because passing it means fetching the next record, which
// pass_blanks() does.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Characters that end a value: blanks, the line feed, the comma and the slash.
constexpr std::array<bool, 256> ends_value = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n', ',', '/'}) table[c] = true;
    return table;
}();

// The cast keeps the index within the table where char is signed and the byte is 128 or more.
bool is_separator(char c) { return ends_value[static_cast<unsigned char>(c)]; }

std::string with_item(const char* before, std::int64_t item, const char* after) {
    return before + std::to_string(item) + after;
}

}  // namespace

// What next_token() found. A null with several copies comes from a repeat count with no value,
// such as "3*".
struct FreeformReader::Token {
    enum class Kind { value, null, end_of_statement };
    Kind kind = Kind::value;
    std::int64_t copies = 1;  // this target and the next copies - 1
};

Outcome FreeformReader::fail(Failure::Kind kind, std::int64_t item) {
    why_ = Failure{kind, item, 0};
    return Outcome::failed;
}

// The flag is cleared so that the next statement does not discard the first record as a leftover.
int FreeformReader::rewind() {
    inside_record_ = false;
    return file_.rewind(at_);
}

// The flag is set before the record is fetched, so that after a failure, such as a line too long,
// the next statement first passes over what is left of that line.
Outcome FreeformReader::begin_statement() {
    if (file_.write_only()) return fail(Failure::Kind::opened_for_write, 0);
    if (inside_record_) file_.discard_rest(at_);
    inside_record_ = true;
    return file_.next_record(at_, why_);
}

Outcome FreeformReader::skip() {
    if (file_.write_only()) return fail(Failure::Kind::opened_for_write, 0);
    if (inside_record_) file_.discard_rest(at_);
    // A skip that fails leaves the rest of its record to be discarded, as a
    // read would.
    inside_record_ = true;
    const Outcome skipped = file_.skip_record(at_, why_);
    // The line feed has been passed already; with the flag still set, the next statement would
    // discard a whole unread record.
    if (skipped == Outcome::ok) inside_record_ = false;
    return skipped;
}

// Leaves at_.p on the next character that is not a blank, reading on into
// the following records.
Outcome FreeformReader::pass_blanks() {
    for (;;) {
        // Reached when the data stops without a line feed, since after a line feed the next record
        // is fetched below.
        if (at_.p == at_.end) return Outcome::end_of_file;
        const char c = *at_.p;
        if (is_blank(c)) {
            ++at_.p;
        } else if (c == '\n') {
            // Must come before the fetch: a read() file needs its cursor exhausted by then.
            ++at_.p;
            const Outcome fetched = file_.next_record(at_, why_);
            if (fetched != Outcome::ok) return fetched;
        } else {
            return Outcome::ok;
        }
    }
}

// Finds and reads the value for target `item` (from 1): the separator before
// it, a null, a repeat count, the value itself.
template <typename Value>
Outcome FreeformReader::next_token(std::int64_t item, Value& value, Token& token) {
    Outcome found = pass_blanks();
    if (found != Outcome::ok) return found;
    // The first target has no separator before it, so a leading comma is a null: ",5" leaves
    // target 1 alone and gives 5 to target 2. In "3,,5" target 2 takes the first comma, sees the
    // second and is null; target 3 takes the second and reads 5.
    if (item > 1) {
        if (*at_.p == ',') {
            ++at_.p;
            found = pass_blanks();
            if (found != Outcome::ok) return found;
        } else if (*at_.p == '/') {
            ++at_.p;
            token.kind = Token::Kind::end_of_statement;
            return Outcome::ok;
        }
    }
    token.copies = 1;
    if (*at_.p == ',' || *at_.p == '/') {
        token.kind = Token::Kind::null;  // the character stays for the next target
        return Outcome::ok;
    }
    if (is_digit(*at_.p)) {
        // Looks ahead with q and leaves at_.p in place, because digits without a star after them
        // are the value itself.
        const char* q = at_.p;
        while (q != at_.end && is_digit(*q)) ++q;
        if (q != at_.end && *q == '*') {
            std::int64_t count = 0;
            for (const char* d = at_.p; d != q; ++d) {
                const int digit = *d - '0';
                // Tested before the digit is added: 200000000 passes, 200000001 is refused.
                if (count > largest_repeat / 10 || count * 10 > largest_repeat - digit)
                    return fail(Failure::Kind::repeat_overflow, item);
                count = count * 10 + digit;
            }
            // A token that gets past here covers at least one target, so the statement loops move
            // forward.
            if (count == 0) return fail(Failure::Kind::zero_repeat, item);
            at_.p = q + 1;
            token.copies = count;
            // "3*" before a separator is three nulls. The separator stays for the next target, as
            // after a single null.
            if (at_.p == at_.end || is_separator(*at_.p)) {
                token.kind = Token::Kind::null;
                return Outcome::ok;
            }
        }
    }
    token.kind = Token::Kind::value;
    // Has to be decided at compile time, for value fits just one of the two calls in each
    // instantiation.
    if constexpr (std::is_same_v<Value, Text>) {
        return text_value(value);
    } else {
        return integer_value(item, value);
    }
}

// Needs a character at at_.p, which next_token() has made sure of. The cursor and the value change
// only once the whole number is accepted, so "12x" fails with at_.p still on the 1.
Outcome FreeformReader::integer_value(std::int64_t item, std::int32_t& value) {
    const char* p = at_.p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (p == at_.end || !is_digit(*p)) return fail(Failure::Kind::bad_integer, item);
    std::uint32_t magnitude = 0;
    for (; p != at_.end && is_digit(*p); ++p) {
        const auto digit = static_cast<std::uint32_t>(*p - '0');
        // At 214748364 a further 7 gives 2147483647 and passes, while an 8 is refused. The sign
        // plays no part, so -2147483648 overflows too; in return the negation below cannot.
        if (magnitude > largest_integer / 10 || magnitude * 10 > largest_integer - digit)
            return fail(Failure::Kind::integer_overflow, item);
        magnitude = magnitude * 10 + digit;
    }
    if (p != at_.end && !is_separator(*p)) return fail(Failure::Kind::bad_integer, item);
    at_.p = p;
    const auto signed_magnitude = static_cast<std::int32_t>(magnitude);
    value = negative ? -signed_magnitude : signed_magnitude;
    return Outcome::ok;
}

// Reads a quoted or a bare text, cut to the size of Text or padded with blanks. It is built in a
// local, so a failure leaves value untouched.
Outcome FreeformReader::text_value(Text& value) {
    Text text;
    text.fill(' ');
    std::size_t length = 0;
    auto keep = [&](char c) {
        // Characters beyond the fifteenth are still consumed from the input, but dropped.
        if (length < text.size()) text[length] = c;
        ++length;
    };
    const char quote = *at_.p;
    if (quote == '\'' || quote == '"') {
        ++at_.p;
        for (;;) {
            // A quote still open when the data ends makes the statement end of file, not a shorter
            // text.
            if (at_.p == at_.end) return Outcome::end_of_file;
            const char c = *at_.p++;
            if (c == quote) {
                if (at_.p == at_.end || *at_.p != quote) break;
                ++at_.p;  // a doubled quote stands for one
                keep(quote);
            } else if (c == '\n') {
                // A quoted text runs on over the line end, which adds no character: 'ab, a line
                // feed and cd' give abcd.
                const Outcome fetched = file_.next_record(at_, why_);
                if (fetched != Outcome::ok) return fetched;
            } else if (c == '\r' && at_.p != at_.end && *at_.p == '\n') {
                // goes with the line feed that follows
            } else {
                keep(c);
            }
        }
    } else {
        // A bare text stops at a separator and leaves it there: a/b gives "a", and the slash then
        // ends the statement if another target follows.
        for (; at_.p != at_.end && !is_separator(*at_.p); ++at_.p) keep(*at_.p);
    }
    value = text;
    return Outcome::ok;
}

// The loop behind read_integers() and read_texts(); store(item, value) is called with items
// counted from 1, and not at all for nulls. Targets stored before a failure keep their new values.
// A count of 0 still takes up a record.
template <typename Value, typename Store>
Outcome FreeformReader::statement(std::int64_t count, Store store) {
    const Outcome started = begin_statement();
    if (started != Outcome::ok) return started;
    std::int64_t item = 1;
    while (item <= count) {
        Token token;
        Value value{};
        const Outcome read = next_token(item, value, token);
        if (read != Outcome::ok) return read;
        if (token.kind == Token::Kind::end_of_statement) break;
        // Copies beyond the last target are dropped with the statement.
        const std::int64_t last = std::min(count, item + token.copies - 1);
        for (; item <= last; ++item) {
            if (token.kind == Token::Kind::value) store(item, value);
        }
    }
    return Outcome::ok;
}

// Items count from 1 and the span from 0, hence the item - 1.
Outcome FreeformReader::read_integers(std::span<std::int32_t* const> targets) {
    return statement<std::int32_t>(static_cast<std::int64_t>(targets.size()),
                                   [&](std::int64_t item, std::int32_t v) { *targets[item - 1] = v; });
}

Outcome FreeformReader::read_texts(std::span<Text* const> targets) {
    return statement<Text>(static_cast<std::int64_t>(targets.size()),
                           [&](std::int64_t item, const Text& v) { *targets[item - 1] = v; });
}

namespace {

// The targets a slash leaves, written as zeros: the rest of the current row,
// then whole rows.
void zero_rest(PixelTargets& targets) {
    // With width 4, 12 pixels and item 6 at column 1, the first turn fills 3 and moves to item 9,
    // the second fills the last row and ends at 13. Rows lie capacity apart, whatever the width.
    while (targets.item <= targets.count) {
        const std::int64_t in_row = std::min<std::int64_t>(targets.width - targets.column, targets.count - targets.item + 1);
        std::fill_n(targets.row + targets.column, in_row, 0);
        targets.item += in_row;
        targets.column = 0;
        targets.row += capacity;
    }
}

}  // namespace

Outcome FreeformReader::read_pixels(Raster& raster, std::int32_t width, std::int32_t height, PassedPixels passed) {
    if (width <= 0 || height <= 0) return skip();
    const Outcome started = begin_statement();
    if (started != Outcome::ok) return started;

    // Widened before multiplying, since 46341 by 46341 already exceeds 32 bits signed.
    PixelTargets targets{raster.data(), 0, width, 1, static_cast<std::int64_t>(width) * height};
    while (targets.item <= targets.count) {
        if (targets.item > 1 && pixel_scan_) {
            at_.p = scan_plain_values(at_.p, at_.end, targets, file_, *pixel_scan_);
            // The scan may have filled the last target; asking next_token() for more would then
            // read past the statement's data, or fail at the end of the file.
            if (targets.item > targets.count) break;
        }
        // Everything else, and the first target (which has no separator
        // before it), the general way.
        Token token;
        std::int32_t value = 0;
        const Outcome read = next_token(targets.item, value, token);
        if (read != Outcome::ok) return read;
        if (token.kind == Token::Kind::end_of_statement) {
            // With PassedPixels::kept the remaining pixels are simply not touched.
            if (passed == PassedPixels::zeroed) zero_rest(targets);
            break;
        }
        // Worked out before the loop, because store() and pass() move targets.item on.
        const std::int64_t last = std::min(targets.count, targets.item + token.copies - 1);
        while (targets.item <= last) {
            if (token.kind == Token::Kind::value) {
                targets.store(value);
            } else if (passed == PassedPixels::zeroed) {
                targets.store(0);
            } else {
                targets.pass();  // a null keeps the pixel as it was
            }
        }
    }
    return Outcome::ok;
}

std::string error_text(Outcome outcome, const Failure& why) {
    // Tested before the kind, as why may still hold the failure of an earlier statement.
    if (outcome == Outcome::end_of_file) return "End of file";
    switch (why.kind) {
        case Failure::Kind::bad_integer:
            return with_item("Bad integer for item ", why.item, " in list input");
        case Failure::Kind::integer_overflow:
            return with_item("Integer overflow while reading item ", why.item, "");
        case Failure::Kind::zero_repeat:
            return with_item("Zero repeat count in item ", why.item, " of list input");
        case Failure::Kind::repeat_overflow:
            return with_item("Repeat count overflow in item ", why.item, " of list input");
        case Failure::Kind::record_too_long:
            return "Reading more data than the record size (RECL)";
        case Failure::Kind::system:
            return std::strerror(why.number);
        case Failure::Kind::opened_for_write:
            return "Cannot read from file opened for WRITE";
        case Failure::Kind::memory:
            return "Memory allocation failed";
        case Failure::Kind::none:
            break;
    }
    return "";
}

}  // namespace anglerot::image
