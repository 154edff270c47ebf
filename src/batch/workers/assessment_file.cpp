/*
 * Turns the worker's findings about one frame into text and back. The text is a run of lines, each
 * a key, one space and a value; the writer builds them one after another and the reader takes them
 * apart by key, so the two halves must agree on the keys and on the number and order of words in a
 * value. Angles of the search travel as the bits of the float, so they come back exactly, while
 * the trust angles travel as finished text and stay text. The closing line is what tells a whole
 * text from one cut short.
 */
#include "batch/workers/assessment_file.hpp"

#include <bit>
#include <charconv>
#include <cstdio>
#include <vector>

#include "text/real_format.hpp"

namespace anglerot::batch {
namespace {

using anglerot::run::SearchEnd;
using anglerot::run::TurnKind;

// An absent value becomes empty text, which is written as a key with nothing after its space and
// read back as empty.
std::string real(const std::optional<float>& value) {
    if (!value) return {};
    char digits[anglerot::text::real_text_capacity];
    return std::string(digits, anglerot::text::format_real(*value, digits));
}

// The space is written even when the value is empty: the parser refuses a line without one, so the
// last line is "end" and a space. A value must not hold a line feed, which would split its line.
void put(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out += ' ';
    out.append(value);
    out += '\n';
}

// Eight digits with leading zeros, the one length parse_angle takes: 1.0f becomes 3f800000.
std::string hex(float value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", std::bit_cast<std::uint32_t>(value));
    return buffer;
}

// Whole-field integers only.
template <typename T>
bool parse_int(std::string_view text, T& value, int base = 10) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // from_chars stops at the first character it cannot use, so without the test of `ptr` "12x"
    // would pass as 12.
    return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    // With `<=` an empty line or a trailing space still yields a last, empty word. That word
    // counts towards the number the caller expects and fails as a number, so stray spaces are
    // refused, not skipped.
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool parse_angle(std::string_view text, float& value) {
    std::uint32_t bits = 0;
    if (text.size() != 8 || !parse_int(text, bits, 16)) return false;
    value = std::bit_cast<float>(bits);
    return true;
}

}  // namespace

result::Trust trust_fields(const anglerot::trust::Assessment& a) {
    // The words were made from the same table: they always parse.
    return {real(a.bracket.low), real(a.bracket.high), real(a.fit.angle), real(a.fit.error),
            result::parse_warnings(a.warnings).value()};
}

std::string assessment_text(std::int32_t width, std::int32_t height, const anglerot::run::SearchTrace& trace,
                            const anglerot::trust::Assessment& assessment) {
    const result::Trust f = trust_fields(assessment);
    const auto& o = trace.outcome;
    std::string out;
    // Only an estimate, the string grows if it must: a turn line takes 27 characters besides the
    // digits of its peak and trial, which leaves five for those two.
    out.reserve(64 + trace.turns.size() * 32);
    put(out, "size", std::to_string(width) + " " + std::to_string(height));
    put(out, "outcome",
        std::to_string(static_cast<int>(o.end)) + " " + std::to_string(o.peak_column) + " " +
            std::to_string(o.trials) + " " + std::to_string(o.chosen) + " " + hex(o.degrees));
    for (const auto& t : trace.turns)
        put(out, "turn",
            hex(t.angle) + " " + hex(t.degrees) + " " + std::to_string(t.peak) + " " + std::to_string(static_cast<int>(t.kind)) + " " +
                std::to_string(t.trial));
    put(out, "range_low", f.range_low);
    put(out, "range_high", f.range_high);
    put(out, "fit_angle", f.fit_angle);
    put(out, "fit_error", f.fit_error);
    put(out, "warnings", result::warnings_text(f.warnings));
    put(out, "end", "");
    return out;
}

std::optional<AssessmentRecord> parse_assessment(std::string_view text) {
    AssessmentRecord r;
    bool sized = false, outcome = false, ended = false;
    std::size_t at = 0;
    // Reading stops at the end line; whatever follows it is not looked at.
    while (at < text.size() && !ended) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) return std::nullopt;  // cut short
        const std::string_view line = text.substr(at, lf - at);
        at = lf + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        const std::vector<std::string_view> w = words(value);
        if (key == "size") {
            if (w.size() != 2 || !parse_int(w[0], r.width) || !parse_int(w[1], r.height)) return std::nullopt;
            sized = true;
        } else if (key == "outcome") {
            int end = 0;
            auto& o = r.trace.outcome;
            // The number is held to 0 to 3 before the cast below, so no value outside that range
            // reaches the enumeration; a turn's kind is held to 0 to 2 in the same way.
            if (w.size() != 5 || !parse_int(w[0], end) || end < 0 || end > 3 || !parse_int(w[1], o.peak_column) ||
                !parse_int(w[2], o.trials) || !parse_int(w[3], o.chosen) || !parse_angle(w[4], o.degrees))
                return std::nullopt;
            o.end = static_cast<SearchEnd>(end);
            outcome = true;
        } else if (key == "turn") {
            anglerot::run::TracedTurn t{};
            int kind = 0;
            if (w.size() != 5 || !parse_angle(w[0], t.angle) || !parse_angle(w[1], t.degrees) ||
                !parse_int(w[2], t.peak) || !parse_int(w[3], kind) || kind < 0 || kind > 2 || !parse_int(w[4], t.trial))
                return std::nullopt;
            t.kind = static_cast<TurnKind>(kind);
            // Turns keep the order of their lines, which is the order of the trace.
            r.trace.turns.push_back(t);
        } else if (key == "range_low") {
            r.fields.range_low = value;
        } else if (key == "range_high") {
            r.fields.range_high = value;
        } else if (key == "fit_angle") {
            r.fields.fit_angle = value;
        } else if (key == "fit_error") {
            r.fields.fit_error = value;
        } else if (key == "warnings") {
            const auto set = result::parse_warnings(value);
            if (!set) return std::nullopt;
            r.fields.warnings = *set;
        } else if (key == "end") {
            ended = true;
        } else {
            return std::nullopt;
        }
    }
    // The trust lines are not demanded: a missing one leaves its field as it was made. A repeated
    // line other than a turn replaces the earlier one.
    if (!sized || !outcome || !ended) return std::nullopt;
    return r;
}

}  // namespace anglerot::batch
