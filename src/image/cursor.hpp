// What the reader moves over the data in hand, and what its fetches give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace anglerot::image {

// The longest line, counted with its line feed.
inline constexpr std::size_t longest_record = 1'000'000'000;

// What a record fetch, a statement or a value ran into.
enum class Outcome { ok, end_of_file, failed };

// Why a statement failed; turned into the error text of the diagnostic.
struct Failure {
    enum class Kind {
        none,
        bad_integer,
        integer_overflow,
        zero_repeat,
        repeat_overflow,
        record_too_long,
        system,          // `number` holds errno
        opened_for_write,
        memory,          // the read buffer could not grow
    };
    Kind kind = Kind::none;
    std::int64_t item = 0;
    int number = 0;
};

// The unread part of the data at hand. For a mapped file that is the rest of
// the file; for one read in windows, the rest of the window (whole records);
// for a read() file, the rest of the current record.
struct Cursor {
    const char* p = nullptr;
    const char* end = nullptr;
};

}  // namespace anglerot::image
