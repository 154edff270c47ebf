#pragma once
// Turns what one run of the program or a worker's frame left behind (its
// standard output, its standard error, its exit status and rota.in) into the
// fields of a row.
#include <cstddef>
#include <string>
#include <string_view>

#include "report/angle_records.hpp"
#include "result/status.hpp"

namespace anglerot::batch {

// Follows standard output as it arrives, keeping only the first
// "Colonne maximale=" record and the last record: memory stays small
// however long the run talks.
class OutputScanner {
  public:
    void feed(std::string_view bytes);
    // Call once the output has ended: a last record without its line feed
    // still counts.
    void finish();
    // Every complete line goes to `angles` too (for the report).
    void pass_records_to(anglerot::report::AngleRecords* angles) { angles_ = angles; }
    const std::string& column() const { return column_; }
    // The trial count, when the last record is the count record.
    std::string trials() const;

  private:
    void end_line();
    std::string line_;
    std::string last_;
    std::string column_;
    bool column_seen_ = false;
    bool line_too_long_ = false;
    anglerot::report::AngleRecords* angles_ = nullptr;
};

// Keeps standard error, up to a cap, and joins its lines with " | ".
class DiagnosticCollector {
  public:
    static constexpr std::size_t cap = 65536;
    void feed(std::string_view bytes);
    std::string joined() const;

  private:
    std::string text_;
    bool cut_ = false;
};

// The row's status of a waitpid status: its exit status or its signal.
result::RowStatus row_status(int wait_status);

// The angle as rota.in holds it: its first line without the leading blank.
std::string angle_text(std::string_view result_file);

}  // namespace anglerot::batch
