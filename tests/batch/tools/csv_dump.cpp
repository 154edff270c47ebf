// batch_csv_dump [--sorted] [--run] [--field N] FILE: reads a CSV of anglerot-batch
// with the batch's own reader and prints it in a form that shell tests can
// compare: one record a line, fields separated by TAB, every byte outside
// printable ASCII (and \ and TAB) as \xHH. With --field N, prints only
// field N (from 1) of every row after the header, raw, each ended by a NUL.
// With --run, only the six fields that describe the run, as a person running
// anglerot by hand sees them.
// Exits 1 when the file is torn or a record is malformed.
// batch_csv_dump --record-label column|count: prints how the program's
// record of that field starts, so that the shell tests read the records
// with the program's own texts.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/output/csv.hpp"
#include "text/records.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--record-label") == 0) {
        namespace records = anglerot::text::records;
        const std::string_view name = argv[2];
        const std::string_view label =
            name == "column" ? records::peak_column : name == "count" ? records::trial_count : std::string_view{};
        if (label.empty()) return 2;
        std::printf("%c%.*s\n", anglerot::text::record_lead, static_cast<int>(label.size()), label.data());
        return 0;
    }
    bool sorted = false;
    bool run_only = false;
    int field = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sorted") == 0)
            sorted = true;
        else if (std::strcmp(argv[i], "--run") == 0)
            run_only = true;
        else if (std::strcmp(argv[i], "--field") == 0 && i + 1 < argc)
            field = std::atoi(argv[++i]);
        else
            path = argv[i];
    }
    if (path == nullptr) {
        std::fprintf(stderr, "usage: batch_csv_dump [--sorted] [--run] [--field N] FILE\n");
        return 2;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return 2;
    }
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    bool torn = false;
    const auto records = anglerot::batch::parse_csv(text, &torn);
    int status = torn ? 1 : 0;
    if (torn) std::fprintf(stderr, "%s: torn last record\n", path);
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& record = records[r];
        // --run reads the six run fields of any CSV, a hand-made one included.
        const bool right_size = run_only ? record.fields.size() >= 6 : record.fields.size() == anglerot::batch::csv_columns;
        if (!record.well_formed || !right_size) {
            std::fprintf(stderr, "%s: record %zu is malformed\n", path, r + 1);
            status = 1;
        }
        if (field > 0) {
            if (r > 0 && static_cast<std::size_t>(field) <= record.fields.size())
                lines.push_back(record.fields[static_cast<std::size_t>(field) - 1] + std::string(1, '\0'));
            continue;
        }
        std::string line;
        const std::size_t shown = run_only ? std::min<std::size_t>(6, record.fields.size()) : record.fields.size();
        for (std::size_t f = 0; f < shown; ++f) {
            if (f > 0) line.push_back('\t');
            for (unsigned char c : record.fields[f]) {
                if (c >= 0x20 && c < 0x7f && c != '\\') {
                    line.push_back(static_cast<char>(c));
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    line.append(hex);
                }
            }
        }
        lines.push_back(line + "\n");
    }
    if (sorted && !lines.empty()) std::sort(lines.begin() + (field > 0 ? 0 : 1), lines.end());
    for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), stdout);
    return status;
}
