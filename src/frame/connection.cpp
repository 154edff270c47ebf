/*
 * Collects output records in a fixed buffer and passes them to a descriptor through the sys calls.
 * A record goes through put, which empties the buffer when the next piece would not fit; on a
 * terminal the buffer is also emptied as the record is put. One registered pointer lets
 * write_out_all reach a second connection besides standard output. The fatal stop calls
 * write_out_all(false), which must not start another stop, so there the results are ignored.
 */
#include "frame/connection.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frame/failure.hpp"
#include "sys/calls.hpp"

namespace anglerot::frame {

namespace {

Connection* registered = nullptr;  // the result file, while it is open

[[noreturn]] void refused(int error) { runtime_failure(std::strerror(error)); }

}  // namespace

Connection::Connection(int fd, int unit, const char* name, bool cut_after_record)
    : fd_(fd), unit_(unit), name_(name), write_through_(sys::isatty(fd) == 1), cut_after_record_(cut_after_record) {}

void Connection::put_record(std::string_view characters) {
    // Set before the first check, so that a stop from any later step names this unit.
    set_current_connection(unit_, name_);
    if (read_only_) runtime_failure("Cannot write to file opened for READ");
    put(characters);
    if (write_through_) write_out_or_fail();
    put("\n");
    if (write_through_) write_out_or_fail();
    // The record must reach the file before the cut, because cut takes the file position as the
    // new end.
    if (cut_after_record_) {
        write_out_or_fail();
        cut();
    }
}

void Connection::put(std::string_view piece) {
    // With 16000 bytes used, 384 are free, so a piece of 500 first sends the buffer out. A piece
    // larger than the whole buffer bypasses it.
    if (piece.size() > buffer_size - used_) {
        write_out_or_fail();
        if (piece.size() > buffer_size) {
            int error = 0;
            if (sys::write_all(fd_, piece.data(), piece.size(), error) != piece.size()) {
                refused_ = true;
                refused(error);
            }
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
    used_ += piece.size();
}

// Whatever the file held beyond the record goes; a device or a pipe has
// nothing to cut.
void Connection::cut() {
    struct stat info {};
    if (sys::fstat(fd_, &info) != 0) refused(errno);
    if (S_ISREG(info.st_mode)) {
        off_t end = sys::lseek(fd_, 0, SEEK_CUR);
        if (end < 0) refused(errno);
        if (sys::ftruncate(fd_, end) != 0) refused(errno);
        if (sys::lseek(fd_, 0, SEEK_END) < 0) refused(errno);
    }
    // Only the first record cuts; later ones simply follow it.
    cut_after_record_ = false;
}

bool Connection::write_out() {
    if (used_ == 0 || fd_ < 0) return true;
    int error = 0;
    std::size_t done = sys::write_all(fd_, buffer_.data(), used_, error);
    if (done == used_) {
        used_ = 0;
        return true;
    }
    refused_ = true;
    // Keep what was refused for the next write-out.
    std::memmove(buffer_.data(), buffer_.data() + done, used_ - done);
    used_ -= done;
    // Set last, since write_out_or_fail reads errno straight after the return.
    errno = error;
    return false;
}

void Connection::write_out_or_fail() {
    if (!write_out()) refused(errno);
}

bool Connection::close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    // Cleared before the close, so a second call cannot close a number since reused.
    fd_ = -1;
    return sys::close(fd) == 0;
}

void Connection::reset() {
    used_ = 0;
    refused_ = false;
    write_through_ = sys::isatty(fd_) == 1;
}

Connection& standard_output() {
    static Connection connection(1, standard_output_unit, nullptr, false);
    return connection;
}

void write_out_all(bool examine) {
    if (examine) {
        standard_output().write_out_or_fail();
        if (registered != nullptr) registered->write_out_or_fail();
        return;
    }
    standard_output().write_out();
    if (registered != nullptr) {
        registered->write_out();
        registered->close();
        registered = nullptr;
    }
}

void register_connection(Connection* connection) { registered = connection; }

void unregister_connection(Connection* connection) {
    // Another connection registered meanwhile stays registered.
    if (registered == connection) registered = nullptr;
}

void reset_connections() {
    standard_output().reset();
    registered = nullptr;
}

}  // namespace anglerot::frame
