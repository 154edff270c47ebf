// Images for the report's tests: the example and the end-to-end cases' inputs,
// and small ones written to a private directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/fp_environment.hpp"
#include "image/raster.hpp"
#include "report/recompute.hpp"

namespace anglerot::report::testing {

inline std::string source_path(const std::string& relative) { return std::string(ANGLEROT_SOURCE_DIR) + "/" + relative; }

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "report-unit.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

  private:
    std::string path_;
};

// A status and warnings as a CSV row holds them.
inline result::RowStatus status_of(std::string_view text) { return result::parse_status(text).value(); }
inline result::WarningSet warnings_of(std::string_view text) { return result::parse_warnings(text).value(); }

// A row with the first fields of its CSV record; the rest left empty.
inline ImageRow row_of(std::string file, std::string status, std::string angle = {}, std::string trials = {},
                       std::string column = {}, std::string diagnostic = {}) {
    ImageRow row;
    row.file = std::move(file);
    row.status = status_of(status);
    row.angle = std::move(angle);
    row.trials = std::move(trials);
    row.column = std::move(column);
    row.diagnostic = std::move(diagnostic);
    return row;
}

// A workspace for recompute_one.
struct Rasters {
    Rasters() { analysis::set_fp_environment(); }
    std::unique_ptr<pipeline::Workspace> ws = std::make_unique<pipeline::Workspace>();
    Findings measure(const ImageRow& row, bool detailed = false) { return recompute_one(row, detailed, *ws); }
};

// How many times `part` occurs in `text`, overlaps included.
inline std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace anglerot::report::testing
