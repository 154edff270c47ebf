/*
 * Reduces a child's output to a row's fields while holding little of it in memory. Chunks go
 * through feed, which cuts them into lines wherever the reads happened to split them; the trial
 * count is right only after finish has closed an unended line. Diagnostics are capped on arrival
 * and joined on request.
 */
#include "batch/pool/outcome.hpp"

#include <sys/wait.h>

#include "text/records.hpp"

namespace anglerot::batch {
namespace {

// The records that matter are short; a longer line is never one of them.
constexpr std::size_t longest_kept_line = 256;

}  // namespace

// An overlong line counts as an empty one: it still replaces the last record, but the angle
// records never see it.
void OutputScanner::end_line() {
    if (line_too_long_) line_.clear();
    if (angles_ != nullptr && !line_too_long_) angles_->record(line_);
    if (!column_seen_) {
        if (const auto value = anglerot::text::record_value(line_, anglerot::text::records::peak_column)) {
            column_seen_ = true;
            column_ = *value;
        }
    }
    last_.swap(line_);
    line_.clear();
    line_too_long_ = false;
}

void OutputScanner::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, newline);
        // With 200 bytes held, a piece of 57 makes 257 and marks the line; pieces appended after
        // that do no harm, as end_line clears them.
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
    return std::string(anglerot::text::record_value(last_, anglerot::text::records::trial_count).value_or(""));
}

// With 65000 bytes held, a chunk of 1000 adds its first 536 and sets the cut mark; exactly 65536
// in all is not a cut.
void DiagnosticCollector::feed(std::string_view bytes) {
    if (text_.size() + bytes.size() > cap) {
        bytes = bytes.substr(0, cap - text_.size());
        cut_ = true;
    }
    text_.append(bytes);
}

// "a\nb\n" becomes "a | b": one final line feed is dropped, unless the text was cut.
std::string DiagnosticCollector::joined() const {
    std::string_view text = text_;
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

result::RowStatus row_status(int wait_status) {
    if (WIFSIGNALED(wait_status)) return result::RowStatus::killed_by(WTERMSIG(wait_status));
    return result::RowStatus::exited(WEXITSTATUS(wait_status));
}

std::string angle_text(std::string_view result_file) {
    std::string_view line = result_file.substr(0, result_file.find('\n'));
    if (line.starts_with(' ')) line.remove_prefix(1);
    return std::string(line);
}

}  // namespace anglerot::batch
