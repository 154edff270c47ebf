#pragma once
// Where the rows go. With a file, the rows already there are read back first
// (so that a rerun measures only what is missing), a torn last record left by
// a crash is cut off, and every new row is written as soon as it is known.
#include <string>
#include <unordered_map>

#include "batch/csv.hpp"

namespace batch {

class CsvOutput {
  public:
    // Standard output: no rows to resume from.
    CsvOutput();
    // A file (created when missing). Throws BatchError when it cannot be
    // opened, read, locked, or is not a CSV of this program.
    explicit CsvOutput(const std::string& path);
    ~CsvOutput();
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;

    // The rows found in the file: file -> whether its status was 0.
    const std::unordered_map<std::string, bool>& done() const { return done_; }
    // True when a torn last record was cut off.
    bool cut_torn_record() const { return cut_; }

    // Both throw BatchError when the write is refused.
    void write_header_if_new();
    void write_row(const Row& row);
    // Pushes the rows to the disk (a regular file only).
    void sync();

  private:
    void load_existing();
    void write_all(const std::string& bytes);

    std::string name_;
    int fd_ = 1;
    bool owns_fd_ = false;
    bool regular_ = false;
    bool has_header_ = false;
    bool cut_ = false;
    std::unordered_map<std::string, bool> done_;
    std::string buffer_;
    long long last_sync_ns_ = 0;
};

}  // namespace batch
