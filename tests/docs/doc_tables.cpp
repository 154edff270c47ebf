// Prints the tables a reader meets in the docs, from the code that holds
// them, for check_tables.py: one "[name]" line, then one entry a line, its
// fields separated by tabs.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/output/csv.hpp"
#include "batch/output/progress.hpp"
#include "result/status.hpp"
#include "result/warning.hpp"

namespace {

void entry(std::string_view a, std::string_view b = {}) {
    std::string line(a);
    if (!b.empty()) line.append("\t").append(b);
    std::puts(line.c_str());
}

}  // namespace

int main() {
    std::puts("[columns]");
    const std::string& header = anglerot::batch::csv_header();
    for (std::size_t at = 0; at <= header.size();) {
        const std::size_t end = std::min(header.find(',', at), header.size());
        entry(std::string_view(header).substr(at, end - at));
        at = end + 1;
    }
    std::puts("[statuses]");
    for (const auto& s : anglerot::result::row_statuses) entry(s.text, s.meaning);
    std::puts("[warnings]");
    for (const auto& w : anglerot::result::warning_words) entry(w.word, w.meaning);
    // The progress line of 120 images measured in 3.41 s, 3880 to go, 1500
    // done by an earlier run: the sample the docs show.
    std::puts("[progress]");
    entry(anglerot::batch::progress_text(120, 4000, 3, 3.41, 1500));
    return 0;
}
