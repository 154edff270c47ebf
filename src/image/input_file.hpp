// The input connection: the bytes of one file, handed out a record at a time.
//
// A regular file is read whole into memory of its own (one far larger than any
// image is mapped instead) and parsed in place; anything else (a pipe, a
// device, an empty-looking special file) is read with read() into a buffer
// that holds the current record whole. A caller short of memory may have a
// regular file read a window of whole records at a time instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "frame/file_access.hpp"
#include "image/cursor.hpp"
#include "image/record_windows.hpp"

namespace anglerot::image {

// What open() returns when the file opened but its read buffer could not be
// had; never an error number.
inline constexpr int buffer_refused = -1;

class InputFile {
public:
    enum class Backend { automatic, stream, windows };

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens an existing file with the access mode that the process may use.
    // Returns 0, the error number of the refusal, or buffer_refused. `stream` forces the
    // read() path, `windows` reads a regular file in windows (tests run every
    // case through all three).
    int open(const char* name, Backend backend = Backend::automatic);
    // Later opens never ask for writing (files the caller does not own).
    void never_write() { never_write_ = true; }

    // Reads from memory that the caller keeps alive; behaves like a mapped file.
    void open_memory(const char* data, std::size_t size);
    // The next open() reads these bytes instead of opening the file: for a
    // caller that has read the named file already (and hashed it on the way).
    // The caller keeps them alive.
    void serve_at_open(const char* data, std::size_t size) {
        served_begin_ = data;
        served_size_ = size;
    }

    // The next open() reads this file, which the caller opened and keeps
    // open, in windows instead of opening the named one.
    void serve_windows_at_open(WindowSource source) { served_windows_ = std::move(source); }
    // What a window holds before a longer record makes it grow.
    void set_window_bytes(std::size_t bytes) { window_bytes_ = bytes; }

    // Where reading starts after opening: before the first record.
    Cursor start() const { return mapped_ ? Cursor{begin_, limit_} : Cursor{}; }

    // Back to the first record. Returns 0 or the error number.
    int rewind(Cursor& at);

    // Gives everything back; the file stays as it was.
    void close();

    bool write_only() const { return access_ == frame::Access::write_only; }

    // Tests try the limit on lines of a few bytes.
    void set_longest_record(std::size_t bytes) { longest_ = bytes; }

    // Makes the record that starts at `at.p` the current one. For a read()
    // file, `at` must be exhausted (the previous record fully consumed) and
    // is replaced by the new record. end_of_file when no record is left.
    Outcome next_record(Cursor& at, Failure& why) {
        if (mapped_) {
            if (at.p == at.end) {
                if (!windowed_) return Outcome::end_of_file;
                const Outcome fetched = windows_.next(at, why);
                if (fetched != Outcome::ok) return fetched;
            }
            // Only data longer than the longest record can hold one too long
            // (a window holds its records whole).
            if (static_cast<std::size_t>(at.end - at.p) > longest_) return check_record_length(at, why);
            return Outcome::ok;
        }
        return refill(at, why);
    }

    // Passes over what is left of the current record, line feed included.
    void discard_rest(Cursor& at);

    // Reads the next record and passes over it. A last line without a line
    // feed is the end of the file here.
    Outcome skip_record(Cursor& at, Failure& why);

private:
    bool never_write_ = false;
    const char* served_begin_ = nullptr;
    std::size_t served_size_ = 0;
    Outcome check_record_length(const Cursor& at, Failure& why) const;
    Outcome refill(Cursor& at, Failure& why);
    Outcome too_long(Cursor& at, Failure& why);
    Outcome unreadable(Cursor& at);
    bool make_room();
    bool read_more(Failure& why);
    bool map_whole_file();
    bool read_in_windows(WindowSource source);
    bool read_whole_file(std::size_t size);
    void release();

    std::size_t longest_ = longest_record;
    int fd_ = -1;
    frame::Access access_ = frame::Access::read_write;
    bool mapped_ = false;

    // Read in windows: mapped_ is set too, for the window is read as a file
    // read whole is, up to its end.
    bool windowed_ = false;
    RecordWindows windows_;
    std::optional<WindowSource> served_windows_;
    std::size_t window_bytes_ = WindowSource{}.window_bytes;

    // Whole file in memory: read in, mapped, or the caller's.
    const char* begin_ = nullptr;
    const char* limit_ = nullptr;
    void* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;

    // read() file: buffer_[0, data_) holds bytes read; the current record is
    // [record_, record_end_), and what follows it is read ahead.
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t record_ = 0;
    std::size_t record_end_ = 0;
    std::size_t data_ = 0;
    bool record_has_lf_ = false;
    bool input_ended_ = false;   // read() has returned 0
    bool records_ended_ = false; // the last record had no line feed
    bool skipping_long_line_ = false;
};

}  // namespace anglerot::image
