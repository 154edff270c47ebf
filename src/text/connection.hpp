// An output connection: a 16384-byte buffer in front of a descriptor.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace anglerot::text {

class Connection {
public:
    static constexpr std::size_t buffer_size = 16384;

    // `name` is null for standard output. The terminal test is made here.
    Connection(int fd, int unit, const char* name, bool cut_after_record);

    // Hands one complete record (without its line feed) to the connection:
    // its characters, then the line feed. A refusal by the system ends the run
    // with the run-time failure and the system's description of the error.
    void put_record(std::string_view characters);

    // Hands everything buffered to the system. Returns false with errno set
    // when the system refuses; what was not taken stays buffered.
    bool write_out();

    // write_out(), ending the run with the run-time failure on a refusal.
    void write_out_or_fail();

    // Drops buffered text without writing it (a test or fuzzer starting anew).
    void discard() { used_ = 0; }

    int fd() const { return fd_; }
    int unit() const { return unit_; }
    const char* name() const { return name_; }
    bool write_through() const { return write_through_; }
    bool cut_after_record() const { return cut_after_record_; }
    void clear_cut_after_record() { cut_after_record_ = false; }
    std::size_t buffered() const { return used_; }

private:
    void put(std::string_view piece);

    int fd_;
    int unit_;
    const char* name_;
    bool write_through_;
    bool cut_after_record_;
    std::size_t used_ = 0;
    std::array<char, buffer_size> buffer_{};
};

// Standard output, connection 6, open for the whole run.
Connection& standard_output();

// Hands the buffered text of every open connection to the system. With
// `examine` a refusal ends the run with the run-time failure; without it
// (inside the fatal stop) refusals are ignored.
void write_out_all(bool examine);

// Registers the result file while it is open, so that write_out_all sees it.
void register_connection(Connection* connection);
void unregister_connection(Connection* connection);

}  // namespace anglerot::text
