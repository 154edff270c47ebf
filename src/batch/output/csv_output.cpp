#include "batch/output/csv_output.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "batch/batch_error.hpp"
#include "batch/output/csv_rewrite.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"
#include "sys/process.hpp"

namespace anglerot::batch {
namespace {

long long now_ns() {
    timespec t{};
    sys::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A complete file stays on the disk at most this long after its row.
constexpr long long sync_interval_ns = 1000000000LL;

std::string key_of(const FrameResult& row) { return row.identity.canonical_path.empty() ? row.file : row.identity.canonical_path; }

// What a rewrite replaces: the file a link points to, not the link.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    struct stat st {};
    if (sys::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && sys::realpath(path.c_str(), buffer) != nullptr)
        return buffer;
    return path;
}

std::string joined_fields(const std::vector<std::string>& fields) {
    std::string joined;
    for (const std::string& f : fields) joined += (joined.empty() ? "" : ",") + f;
    return joined;
}

// At most the first 40 bytes of a field, for a message.
std::string shown(const std::string& text) {
    std::string out = text.substr(0, text.find_first_of("\r\n"));
    if (out.size() > 40) out = out.substr(0, 40) + "...";
    return "'" + out + "'";
}

// Refuses the headers of the forms that cannot be resumed, with what to do.
void check_header(const CsvParser::Record& r, const std::string& name) {
    if (!r.well_formed) return;
    const std::string joined = joined_fields(r.fields);
    if (joined == csv_header_without_fingerprints)
        throw BatchError(name + " was written by an earlier anglerot-batch, whose rows do not say which bytes they "
                         "measured; its rows cannot be matched to frames: give a new --output file");
    if (joined == csv_header_without_trust)
        throw BatchError(name + " was written by an earlier anglerot-batch, whose rows do not say how far their "
                         "angles can be trusted (range, fit, warnings); its rows are not mixed with rows that do: "
                         "give a new --output file");
}

std::string header_problem(const CsvParser::Record& r, std::size_t line) {
    const std::string joined = joined_fields(r.fields);
    if (r.well_formed && (joined == csv_header() || joined == csv_header_without_reason())) return {};
    return "line " + std::to_string(line) + " is " + shown(joined) + ", not its header '" +
           csv_header().substr(0, csv_header().find(",canonical_path")) + ",...'";
}

std::string row_problem(const CsvParser::Record& r, std::size_t line, std::size_t columns) {
    const std::string at = "line " + std::to_string(line);
    if (!r.well_formed) return at + " breaks the CSV quoting rules";
    if (r.fields.size() != columns)
        return at + " has " + std::to_string(r.fields.size()) + (r.fields.size() == 1 ? " field" : " fields") +
               ", not " + std::to_string(columns);
    if (r.fields[0].empty()) return at + " names no file";
    std::string_view column;
    if (!row_from_fields(r.fields, &column)) {
        const std::size_t i = column == "status" ? 1 : csv_columns - 2;
        return at + " has " + shown(r.fields[i]) + " where " + (i == 1 ? "a status belongs" : "warnings belong");
    }
    return {};
}

}  // namespace

// Standard output is never read back nor rewritten, even when it is a file.
CsvOutput::CsvOutput() : name_("standard output") { terminal_ = sys::isatty(1) == 1; }

CsvOutput::CsvOutput(const std::string& path) : name_(path), target_(resolved(path)), owns_fd_(true) {
    // A file replaced by another batch's rewrite while this one waited for its
    // lock is opened again: the lock must be on the file the name holds now.
    for (int attempt = 0;; ++attempt) {
        // A device or a pipe is only written to: opened for reading too, a pipe
        // would never tell that its reader has gone.
        struct stat existing {};
        const bool special = sys::stat(target_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
        fd_ = special ? sys::open(target_.c_str(), O_WRONLY | O_CLOEXEC)
                      : sys::open(target_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) throw BatchError(system_message("cannot open " + path, errno));
        struct stat st {};
        if (sys::fstat(fd_, &st) != 0) throw BatchError(system_message("cannot open " + path, errno));
        regular_ = S_ISREG(st.st_mode);
        terminal_ = sys::isatty(fd_) == 1;
        if (!regular_) return;  // a device or a pipe: nothing to resume from
        mode_ = st.st_mode & 07777;
        if (sys::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) throw BatchError(path + " is being written by another anglerot-batch");
            throw BatchError(system_message("cannot lock " + path, errno));
        }
        struct stat now {};
        if (sys::stat(target_.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev) break;
        sys::close(fd_);
        fd_ = -1;
        if (attempt == 5) throw BatchError(path + " is being written by another anglerot-batch");
    }
    // Rows are rewritten through a new file beside this one.
    check_folder_writable(target_, "the CSV");
    remove_abandoned_replacements(target_);
    load_existing();
}

CsvOutput::~CsvOutput() {
    if (owns_fd_ && fd_ >= 0) sys::close(fd_);
}

void CsvOutput::load_existing() {
    std::string bad;  // what is wrong with the first record that is not ours
    std::size_t line = 1;
    std::size_t columns = csv_columns;
    bool first = true;
    CsvParser parser([&](const CsvParser::Record& r) {
        const std::size_t at = line;
        line += 1;  // its line end, and the ones its quoted fields hold
        for (const std::string& f : r.fields) line += static_cast<std::size_t>(std::count(f.begin(), f.end(), '\n'));
        if (!bad.empty()) return;
        if (first) {
            first = false;
            check_header(r, name_);
            if (r.well_formed && joined_fields(r.fields) == csv_header_without_reason()) {
                columns = csv_columns_without_reason;
                upgrade_ = true;
            }
            bad = header_problem(r, at);
            has_header_ = bad.empty();
            return;
        }
        bad = row_problem(r, at, columns);
        if (!bad.empty()) return;
        // A killed frame's status of the older form is written anew as "-N".
        if (result::legacy_status(r.fields[status_column])) upgrade_ = true;
        keep(*row_from_fields(r.fields));
    });
    char chunk[65536];
    for (;;) {
        const ssize_t n = sys::read(fd_, chunk, sizeof chunk);
        if (n < 0) throw BatchError(system_message("cannot read " + name_, errno));
        if (n == 0) break;
        parser.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
        if (!bad.empty())
            throw BatchError(name_ + " is not a CSV of anglerot-batch: " + bad + "; give another --output");
    }
    // What a crash can leave: a last record without its line end.
    const std::uint64_t keep = parser.inside_record() ? parser.pending_record_begin() : parser.offset();
    if (parser.inside_record()) {
        if (sys::ftruncate(fd_, static_cast<off_t>(keep)) != 0)
            throw BatchError(system_message("cannot cut the torn last row of " + name_, errno));
        cut_ = true;
    }
    if (sys::lseek(fd_, static_cast<off_t>(keep), SEEK_SET) < 0)
        throw BatchError(system_message("cannot append to " + name_, errno));
}

void CsvOutput::write_all(const std::string& bytes) {
    int error = 0;
    if (sys::write_all(fd_, bytes.data(), bytes.size(), error) != bytes.size())
        throw BatchError(system_message("cannot write " + name_, error));
}

void CsvOutput::keep(const FrameResult& row) {
    done_.insert_or_assign(row.file, row.status.measured());
    const std::string key = key_of(row);
    const auto found = at_.find(key);
    if (found == at_.end()) {
        at_.emplace(key, rows_.size());
        rows_.push_back(row);
        return;
    }
    // The later row of a frame is its newer measurement.
    rows_[found->second] = row;
    rewrite_due_ = true;
}

const FrameResult* CsvOutput::row_for(const std::string& canonical) const {
    const auto found = at_.find(canonical);
    return found == at_.end() ? nullptr : &rows_[found->second];
}

void CsvOutput::rewrite() {
    buffer_.clear();
    append_header(buffer_);
    for (const FrameResult& row : rows_) append_row(buffer_, row);
    const int fd = replace_whole(target_, buffer_, mode_);
    sys::close(fd_);
    fd_ = fd;
    has_header_ = true;
    rewrite_due_ = false;
}

void CsvOutput::expect_order(const std::vector<std::string>& canonical) {
    order_list_ = canonical;
    order_.clear();
    for (std::size_t i = 0; i < canonical.size(); ++i) order_.emplace(canonical[i], i);
    next_ = 0;
}

void CsvOutput::emit(const FrameResult& row) {
    buffer_.clear();
    append_row(buffer_, row);
    write_all(buffer_);
}

void CsvOutput::finish(const std::vector<std::string>& order) {
    if (!regular_) {
        for (const auto& [index, row] : held_) emit(row);
        held_.clear();
        return;
    }
    std::vector<FrameResult> sorted;
    sorted.reserve(rows_.size());
    std::vector<bool> taken(rows_.size(), false);
    for (const std::string& key : order) {
        const auto found = at_.find(key);
        if (found == at_.end() || taken[found->second]) continue;
        taken[found->second] = true;
        sorted.push_back(rows_[found->second]);
    }
    bool moved = false;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!taken[i]) sorted.push_back(rows_[i]);
    for (std::size_t i = 0; i < rows_.size() && !moved; ++i) moved = key_of(sorted[i]) != key_of(rows_[i]);
    if (!moved && !rewrite_due_) return;
    rows_ = std::move(sorted);
    at_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) at_.emplace(key_of(rows_[i]), i);
    rewrite();
}

void CsvOutput::write_header_if_new() {
    // Rows of the form before the reason column get an empty one, before a
    // row of this form follows them.
    if (upgrade_) {
        upgrade_ = false;
        rewrite();
        return;
    }
    if (has_header_) return;
    buffer_.clear();
    append_header(buffer_);
    write_all(buffer_);
    has_header_ = true;
}

void CsvOutput::write_row(const FrameResult& row) {
    if (!regular_) {
        const auto place = order_.find(key_of(row));
        if (place == order_.end() || place->second < next_) {
            emit(row);
            return;
        }
        held_.emplace(place->second, row);
        while (!held_.empty() && held_.begin()->first == next_) {
            emit(held_.begin()->second);
            held_.erase(held_.begin());
            ++next_;
        }
        return;
    }
    const bool replaces = at_.count(key_of(row)) != 0;
    keep(row);
    if (replaces) {
        rewrite();  // never two rows of one frame in the file
        return;
    }
    buffer_.clear();
    append_row(buffer_, row);
    write_all(buffer_);
    {
        const long long now = now_ns();
        if (now - last_sync_ns_ >= sync_interval_ns) {
            sync();
            last_sync_ns_ = now;
        }
    }
}

void CsvOutput::sync() {
    if (regular_ && sys::fdatasync(fd_) != 0) throw BatchError(system_message("cannot write " + name_, errno));
}

}  // namespace anglerot::batch
