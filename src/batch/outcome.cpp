/*
 * Turns what a measuring process leaves behind into short texts. Output bytes arrive through
 * feed() in pieces of whatever size, are rebuilt into lines, and end_line() keeps the first column
 * record and the last line seen. finish() has to run before trials() is read, since it closes a
 * last line that has no LF.
 */
#include "batch/outcome.hpp"

#include <sys/wait.h>

namespace batch {
namespace {

constexpr std::string_view column_record = " Colonne maximale=";
constexpr std::string_view count_record = " Le nombre d'iterations pour converger=";
// The records that matter are short; a longer line is never one of them.
constexpr std::size_t longest_kept_line = 256;

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void OutputScanner::end_line() {
    // An overlong line counts as an empty one, so when it comes last trials() gives an empty text.
    if (line_too_long_) line_.clear();
    if (angles_ != nullptr && !line_too_long_) angles_->record(line_);
    if (!column_seen_ && line_.starts_with(column_record)) {
        column_seen_ = true;
        column_ = trimmed(std::string_view(line_).substr(column_record.size()));
    }
    last_.swap(line_);
    line_.clear();
    line_too_long_ = false;
}

void OutputScanner::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        // Bounds the memory a line can take: with 250 bytes held, a piece of 10 is not added, and
        // the flag makes end_line() discard the whole line.
        if (line_.size() + piece.size() <= longest_kept_line)
            line_.append(piece);
        else
            line_too_long_ = true;
        if (newline == std::string_view::npos) return;
        end_line();
        bytes.remove_prefix(newline + 1);
    }
}

void OutputScanner::finish() {
    if (!line_.empty() || line_too_long_) end_line();
}

std::string OutputScanner::trials() const {
    if (!last_.starts_with(count_record)) return {};
    return trimmed(std::string_view(last_).substr(count_record.size()));
}

void DiagnosticCollector::feed(std::string_view bytes) {
    // The cut keeps text_ within cap, so the subtraction cannot wrap. Filling it to exactly cap
    // does not set cut_.
    if (text_.size() + bytes.size() > cap) {
        bytes = bytes.substr(0, cap - text_.size());
        cut_ = true;
    }
    text_.append(bytes);
}

std::string DiagnosticCollector::joined() const {
    std::string_view text = text_;
    // "a\nb\n" becomes "a | b"; after a cut a final LF is kept, as more text followed it.
    if (!cut_ && text.ends_with('\n')) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n')
            out.append(" | ");
        else
            out.push_back(c);
    }
    if (cut_) out.append(" [cut at 65536 bytes]");
    return out;
}

std::string status_text(int wait_status) {
    if (WIFSIGNALED(wait_status)) return "signal " + std::to_string(WTERMSIG(wait_status));
    return std::to_string(WEXITSTATUS(wait_status));
}

std::string angle_text(std::string_view result_file) {
    std::string_view line = result_file.substr(0, result_file.find('\n'));
    if (line.starts_with(' ')) line.remove_prefix(1);
    return std::string(line);
}

}  // namespace batch
