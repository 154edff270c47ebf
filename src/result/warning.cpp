/*
 * Writes a set of warnings as joined words and reads it back, both in the order of warning_words,
 * so that each set has exactly one accepted text.
 */
#include "result/warning.hpp"

namespace anglerot::result {

std::string_view warning_word(Warning w) { return warning_words[static_cast<std::size_t>(w)].word; }

std::string warnings_text(WarningSet set) {
    std::string text;
    for (const WarningWord& w : warning_words) {
        if (!set.has(w.warning)) continue;
        if (!text.empty()) text += ';';
        text += w.word;
    }
    return text;
}

std::optional<WarningSet> parse_warnings(std::string_view text) {
    WarningSet set;
    std::size_t next = 0;  // the table's index the next word may start from
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view word = text.substr(0, end);
        // Starting after the last match refuses repeats and wrong order alike: in
        // "flat;hot-column", flat is found at index 2, the next search starts at 3 and runs off
        // the table.
        std::size_t i = next;
        while (i < warning_words.size() && warning_words[i].word != word) ++i;
        if (i == warning_words.size()) return std::nullopt;
        set.add(warning_words[i].warning);
        next = i + 1;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        if (text.empty()) return std::nullopt;  // a trailing ';'
    }
    return set;
}

}  // namespace anglerot::result
