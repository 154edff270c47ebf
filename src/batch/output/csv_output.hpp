#pragma once
// Where the rows go. With a file, the rows already there are read back first
// (so that a rerun measures only what is missing or changed), a torn last
// record left by a crash is cut off, and every new row is written as soon as
// it is known. A row that replaces another, and the final order, rewrite the
// file whole (csv_rewrite.hpp). A stream (standard output, a pipe) gets the
// rows in the order set by expect_order().
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/output/csv.hpp"

namespace anglerot::batch {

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
    // The row held for a frame (by its canonical path), or null.
    const FrameResult* row_for(const std::string& canonical) const;
    // True when a torn last record was cut off.
    bool cut_torn_record() const { return cut_; }
    // True when the rows are written to a terminal (the progress line's too).
    bool to_terminal() const { return terminal_; }

    // Both throw BatchError when the write is refused.
    void write_header_if_new();
    void write_row(const FrameResult& row);
    // A stream writes rows in this order (canonical paths), holding back the
    // ones that come early; rows of other frames go out at once.
    void expect_order(const std::vector<std::string>& canonical);
    // Writes the held rows; a file is rewritten with its rows in this order
    // (canonical paths), the rows of other frames after them as they were.
    void finish(const std::vector<std::string>& order);
    // Pushes the rows to the disk (a regular file only).
    void sync();

  private:
    void load_existing();
    void write_all(const std::string& bytes);
    void emit(const FrameResult& row);
    void rewrite();
    void keep(const FrameResult& row);

    std::string name_;
    std::string target_;  // the file a rewrite replaces (links resolved)
    int fd_ = 1;
    bool owns_fd_ = false;
    bool regular_ = false;
    bool terminal_ = false;
    bool has_header_ = false;
    bool cut_ = false;
    unsigned mode_ = 0644;
    std::unordered_map<std::string, bool> done_;
    // A file's rows, in file order, and where each frame's row is.
    std::vector<FrameResult> rows_;
    std::unordered_map<std::string, std::size_t> at_;
    bool rewrite_due_ = false;  // rows dropped or doubled on load
    bool upgrade_ = false;      // the file's header has no reason column
    // A stream's order and the rows waiting for their turn.
    std::unordered_map<std::string, std::size_t> order_;
    std::vector<std::string> order_list_;
    std::size_t next_ = 0;
    std::map<std::size_t, FrameResult> held_;
    std::string buffer_;
    long long last_sync_ns_ = 0;
};

}  // namespace anglerot::batch
