// The searches a batch's page may draw, kept in one file of the batch's
// scratch area rather than in memory, so that a night of --watch keeps only a
// row's fields for each frame.
#pragma once

#include <string>

#include "report/image_row.hpp"

namespace anglerot::report {

class SearchStore {
  public:
    // A new, empty file at `path`, removed again with the store; when it
    // cannot be made, rows keep their searches in memory.
    explicit SearchStore(std::string path);
    ~SearchStore();
    SearchStore(const SearchStore&) = delete;
    SearchStore& operator=(const SearchStore&) = delete;

    // Moves the row's printed angles and trace into the file, leaving where
    // they are in `row.stored`. A refused write leaves the row as it was.
    void put(ImageRow& row) noexcept;
    // The row's stored search back into it. Safe from several threads at
    // once. Throws ReportError (report.hpp) when it cannot be read back.
    void take(ImageRow& row) const;

  private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t end_ = 0;  // where the next search goes
};

}  // namespace anglerot::report
