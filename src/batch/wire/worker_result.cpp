/*
 * Writes a worker's result as text lines of a key, a space and a value, and reads such text back.
 * Encoding leaves out the parts the result lacks and closes with an end line. Decoding passes the
 * lines before that one to take_line, which fills a single WorkerResult, and gives up at the first
 * line it cannot accept. The size and outcome flags, with the set of keys seen, let the end line
 * judge whether the parts belong together.
 */
#include "batch/wire/worker_result.hpp"

#include <bit>
#include <charconv>
#include <cstdio>
#include <set>
#include <vector>

#include "text/real_format.hpp"

namespace anglerot::batch {
namespace {

using anglerot::run::SearchEnd;
using anglerot::run::TurnKind;


void put(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out += ' ';
    out.append(value);
    out += '\n';
}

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
    // Stopping short of the end is a failure too, so "12x" is refused although from_chars reads 12
    // from it.
    return ec == std::errc() && ptr == end && !text.empty();
}

// Empty fields are kept: "a  b" gives three words, "a " gives two and an empty line gives one. A
// stray space therefore changes the count, which the callers check.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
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

// The outcome must come before the turns: take_line creates the trace on the outcome line and
// refuses a turn while there is none.
void put_trace(std::string& out, const WorkerResult& r) {
    const auto& o = r.trace->outcome;
    put(out, "size", std::to_string(r.width) + " " + std::to_string(r.height));
    put(out, "outcome",
        std::to_string(static_cast<int>(o.end)) + " " + std::to_string(o.peak_column) + " " +
            std::to_string(o.trials) + " " + std::to_string(o.chosen) + " " + hex(o.degrees));
    for (const auto& t : r.trace->turns)
        put(out, "turn",
            hex(t.angle) + " " + hex(t.degrees) + " " + std::to_string(t.peak) + " " +
                std::to_string(static_cast<int>(t.kind)) + " " + std::to_string(t.trial));
}

bool parse_outcome(const std::vector<std::string_view>& w, anglerot::run::SearchOutcome& o) {
    int end = 0;
    // The number is checked against 0 to 3 before the cast, so a foreign value never becomes a
    // SearchEnd. Fields may already be filled when this fails; the caller then drops the whole
    // result.
    if (w.size() != 5 || !parse_int(w[0], end) || end < 0 || end > 3 || !parse_int(w[1], o.peak_column) ||
        !parse_int(w[2], o.trials) || !parse_int(w[3], o.chosen) || !parse_angle(w[4], o.degrees))
        return false;
    o.end = static_cast<SearchEnd>(end);
    return true;
}

// Works on a local turn and appends it only once all five words have parsed.
bool parse_turn(const std::vector<std::string_view>& w, std::vector<anglerot::run::TracedTurn>& turns) {
    anglerot::run::TracedTurn t{};
    int kind = 0;
    if (w.size() != 5 || !parse_angle(w[0], t.angle) || !parse_angle(w[1], t.degrees) || !parse_int(w[2], t.peak) ||
        !parse_int(w[3], kind) || kind < 0 || kind > 2 || !parse_int(w[4], t.trial))
        return false;
    t.kind = static_cast<TurnKind>(kind);
    turns.push_back(t);
    return true;
}

// One line of the result into `r`; false for a line that is none.
bool take_line(std::string_view key, std::string_view value, WorkerResult& r, bool& sized, bool& outcome) {
    result::FrameResult& row = r.row;
    const std::vector<std::string_view> w = words(value);
    if (key == "status") {
        const auto status = result::parse_status(value);
        if (!status) return false;
        row.status = *status;
        r.has_status = true;
    } else if (key == "angle") {
        row.angle = value;
    } else if (key == "trials") {
        row.trials = value;
    } else if (key == "column") {
        row.column = value;
    } else if (key == "identity") {
        if (w.size() != 3 || w[0].empty() || w[1].empty() || !w[2].starts_with("xxh3:")) return false;
        row.identity.bytes.size = w[0];
        row.identity.bytes.mtime = w[1];
        row.identity.bytes.content_hash = w[2];
    } else if (key == "version") {
        row.identity.version = value;
    } else if (key == "range_low") {
        row.trust.range_low = value;
    } else if (key == "range_high") {
        row.trust.range_high = value;
    } else if (key == "fit_angle") {
        row.trust.fit_angle = value;
    } else if (key == "fit_error") {
        row.trust.fit_error = value;
    } else if (key == "warnings") {
        const auto set = result::parse_warnings(value);
        if (!set) return false;
        row.trust.warnings = *set;
        // Only the warnings line marks the row as assessed; the four lines beside it are counted
        // when the end line is reached.
        r.assessed = true;
    } else if (key == "size") {
        if (w.size() != 2 || !parse_int(w[0], r.width) || !parse_int(w[1], r.height)) return false;
        sized = true;
    } else if (key == "outcome") {
        // The trace is created here, still without turns. A second outcome line cannot replace it,
        // since the decoder refuses repeated keys first.
        if (!parse_outcome(w, r.trace.emplace().outcome)) return false;
        outcome = true;
    } else if (key == "turn") {
        return r.trace.has_value() && parse_turn(w, r.trace->turns);
    } else {
        return false;
    }
    return true;
}

}  // namespace

result::Trust trust_fields(const anglerot::trust::Assessment& a) {
    using result::Printed;
    return {Printed::real(a.bracket.low), Printed::real(a.bracket.high), Printed::real(a.fit.angle),
            Printed::real(a.fit.error), a.warnings};
}

std::string encode_worker_result(const WorkerResult& r) {
    const result::FrameResult& row = r.row;
    std::string out;
    out.reserve(256 + (r.trace ? r.trace->turns.size() * 40 : 0));
    // Fields without a value get no line, so after decoding they are simply left at their
    // defaults.
    if (r.has_status) put(out, "status", result::status_text(row.status));
    if (!row.angle.empty()) put(out, "angle", row.angle.text());
    if (!row.trials.empty()) put(out, "trials", row.trials.text());
    if (!row.column.empty()) put(out, "column", row.column.text());
    if (!row.identity.bytes.size.empty())
        put(out, "identity", row.identity.bytes.size + " " + row.identity.bytes.mtime + " " + row.identity.bytes.content_hash);
    if (!row.identity.version.empty()) put(out, "version", row.identity.version);
    if (r.trace) put_trace(out, r);
    // All five lines are written even if a text is empty, because the decoder accepts five or
    // none.
    if (r.assessed) {
        put(out, "range_low", row.trust.range_low.text());
        put(out, "range_high", row.trust.range_high.text());
        put(out, "fit_angle", row.trust.fit_angle.text());
        put(out, "fit_error", row.trust.fit_error.text());
        put(out, "warnings", result::warnings_text(row.trust.warnings));
    }
    // The line is "end" with a trailing space: put always adds the separator, and the decoder
    // refuses a line without one.
    put(out, "end", "");
    return out;
}

// Goes line by line and returns a result only from the end line, so a text cut at any point yields
// nothing.
std::optional<WorkerResult> decode_worker_result(std::string_view text) {
    WorkerResult r;
    bool sized = false, outcome = false;
    std::set<std::string_view> seen;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) return std::nullopt;  // cut short
        const std::string_view line = text.substr(at, lf - at);
        at = lf + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        if (key == "end") {
            // Nothing after the end; a trace and an assessment are whole or absent.
            std::size_t trust_lines = 0;
            for (const char* k : {"range_low", "range_high", "fit_angle", "fit_error", "warnings"})
                trust_lines += seen.count(k);
            // Size and outcome must both be present or both absent, and the end line must be the
            // last bytes of the text.
            if (!value.empty() || at != text.size() || sized != outcome || (trust_lines != 0 && trust_lines != 5))
                return std::nullopt;
            return r;
        }
        // Only turns may repeat. The set holds views into the text, which outlives it.
        if (key != "turn" && !seen.insert(key).second) return std::nullopt;
        if (!take_line(key, value, r, sized, outcome)) return std::nullopt;
    }
    return std::nullopt;  // no end line: cut short
}

}  // namespace anglerot::batch
