// Picks the angle texts out of a run's records, handed over a line at a time
// by whatever follows the run's standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace anglerot::report {

class AngleRecords {
  public:
    // One line of the output, without its line feed.
    void record(std::string_view line);
    std::vector<std::string> take() { return std::move(texts_); }

  private:
    std::vector<std::string> texts_;
};

}  // namespace anglerot::report
