// An output connection: a 16384-byte buffer in front of a descriptor.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace anglerot::frame {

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

    // A connection opened for reading only refuses every record.
    void forbid_writing() { read_only_ = true; }

    // Closes the descriptor (once). Returns false with errno set on a refusal.
    bool close();

    // Drops buffered text and tests again for a terminal (a new run in the
    // same process: a pool worker's next frame, a test, a fuzzer).
    void reset();

    int fd() const { return fd_; }
    int unit() const { return unit_; }
    const char* name() const { return name_; }
    bool write_through() const { return write_through_; }
    bool cut_after_record() const { return cut_after_record_; }
    std::size_t buffered() const { return used_; }
    // Whether the system has refused any of its text since it was made or
    // last reset.
    bool was_refused() const { return refused_; }

private:
    void put(std::string_view piece);
    void cut();

    int fd_;
    int unit_;
    const char* name_;
    bool write_through_;
    bool cut_after_record_;
    bool read_only_ = false;
    bool refused_ = false;
    std::size_t used_ = 0;
    std::array<char, buffer_size> buffer_{};
};

// Standard output, connection 6, open for the whole run; never cut or closed.
Connection& standard_output();

// Hands the buffered text of every open connection to the system. With
// `examine` a refusal ends the run with the run-time failure. Without it
// (inside the fatal stop) refusals are ignored and every connection other
// than standard output is closed.
void write_out_all(bool examine);

// The result file registers itself while it is open, so that write_out_all
// sees it.
void register_connection(Connection* connection);
void unregister_connection(Connection* connection);

// Forgets every buffered byte and every registered connection.
void reset_connections();

}  // namespace anglerot::frame
