// Picks the angle texts out of a run's standard output as it arrives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace anglerot::report {

class AngleRecords {
  public:
    void feed(std::string_view bytes);
    // A last record without its line feed still counts.
    void finish();
    std::vector<std::string> take() { return std::move(texts_); }

  private:
    void end_line();
    std::string line_;
    bool too_long_ = false;
    std::vector<std::string> texts_;
};

}  // namespace anglerot::report
