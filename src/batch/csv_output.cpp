/*
 * Writes result rows as CSV to standard output or to a file that may already hold rows of an
 * earlier run. Opening a path locks the file, parses its records into done_, cuts an unfinished
 * last record and leaves the file offset where the next row belongs. The header has to be written
 * before the first row, and sync() called after the last one. Header and rows pass through one
 * reused buffer, and refused system calls on the output surface as BatchError.
 */
#include "batch/csv_output.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "batch/batch_error.hpp"

namespace batch {
namespace {

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Takes one to three digits, alone or after "signal ": "0", "137" and "signal 9" pass, while "",
// "signal " and "1234" do not.
bool is_status(const std::string& s) {
    std::string_view digits = s;
    if (digits.starts_with("signal ")) digits.remove_prefix(7);
    if (digits.empty() || digits.size() > 3) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

// A complete file stays on the disk at most this long after its row.
constexpr long long sync_interval_ns = 1000000000LL;

}  // namespace

// fd_ keeps its default of 1 and owns_fd_ stays false, so the destructor leaves standard output
// open. Redirected to a regular file, it is synced like one.
CsvOutput::CsvOutput() : name_("standard output") {
    struct stat st {};
    regular_ = fstat(1, &st) == 0 && S_ISREG(st.st_mode);
}

CsvOutput::CsvOutput(const std::string& path) : name_(path), owns_fd_(true) {
    // A device or a pipe is only written to: opened for reading too, a pipe
    // would never tell that its reader has gone.
    struct stat existing {};
    const bool special = stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
    // There is no O_TRUNC, as the old rows must survive to be read back.
    fd_ = special ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw BatchError(system_message("cannot open " + path, errno));
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw BatchError(system_message("cannot open " + path, errno));
    regular_ = S_ISREG(st.st_mode);
    if (!regular_) return;  // a device or a pipe: nothing to resume from
    // The lock comes before the reading: otherwise a row another process is halfway through
    // writing could be taken for a torn one and cut.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw BatchError(path + " is being written by another anglerot-batch");
        throw BatchError(system_message("cannot lock " + path, errno));
    }
    load_existing();
}

CsvOutput::~CsvOutput() {
    if (owns_fd_ && fd_ >= 0) close(fd_);
}

void CsvOutput::load_existing() {
    bool bad = false;
    std::size_t record_number = 0;
    CsvParser parser([&](const CsvParser::Record& r) {
        ++record_number;
        if (bad) return;
        if (record_number == 1) {
            // The field count is tested before the fields are indexed.
            bad = !r.well_formed || r.fields.size() != csv_columns ||
                  r.fields[0] + "," + r.fields[1] + "," + r.fields[2] + "," + r.fields[3] + "," + r.fields[4] +
                          "," + r.fields[5] !=
                      csv_header;
            has_header_ = !bad;
            return;
        }
        if (!r.well_formed || r.fields.size() != csv_columns || r.fields[0].empty() || !is_status(r.fields[1])) {
            bad = true;
            return;
        }
        // emplace keeps the first row of a name; a later row of the same name changes nothing.
        done_.emplace(r.fields[0], r.fields[1] == "0");
    });
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw BatchError(system_message("cannot read " + name_, errno));
        if (n == 0) break;
        parser.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
        if (bad)
            throw BatchError(name_ + " is not a CSV written by anglerot-batch (record " +
                             std::to_string(record_number) + "); give another --output");
    }
    // What a crash can leave: a last record without its line end.
    const std::uint64_t keep = parser.inside_record() ? parser.pending_record_begin() : parser.offset();
    // With 500 bytes whose last record starts at 480 and has no end, keep is 480 and the file
    // shrinks to that.
    if (parser.inside_record()) {
        if (ftruncate(fd_, static_cast<off_t>(keep)) != 0)
            throw BatchError(system_message("cannot cut the torn last row of " + name_, errno));
        cut_ = true;
    }
    // Reading left the offset at the old end. After a cut from 500 to 480, a write there would
    // leave 20 zero bytes before the new row.
    if (lseek(fd_, static_cast<off_t>(keep), SEEK_SET) < 0)
        throw BatchError(system_message("cannot append to " + name_, errno));
}

// write may take only part of the bytes, so the loop goes on from where it stopped. A return of 0
// sets no errno and is reported as a full disk.
void CsvOutput::write_all(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw BatchError(system_message("cannot write " + name_, n < 0 ? errno : ENOSPC));
        at += static_cast<std::size_t>(n);
    }
}

void CsvOutput::write_header_if_new() {
    if (has_header_) return;
    buffer_.clear();
    append_header(buffer_);
    write_all(buffer_);
    has_header_ = true;
}

void CsvOutput::write_row(const Row& row) {
    buffer_.clear();
    append_row(buffer_, row);
    write_all(buffer_);
    // No timer runs here. After a sync at 10.0 s, rows at 10.4 and 10.9 wait, and a row at 11.0
    // syncs all three.
    if (regular_) {
        const long long now = now_ns();
        if (now - last_sync_ns_ >= sync_interval_ns) {
            sync();
            last_sync_ns_ = now;
        }
    }
}

void CsvOutput::sync() {
    if (regular_ && fdatasync(fd_) != 0) throw BatchError(system_message("cannot write " + name_, errno));
}

}  // namespace batch
