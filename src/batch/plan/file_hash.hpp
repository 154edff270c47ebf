// How a frame's bytes are named in its identity: their xxh3 hash, and the
// file's modification time as text.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

struct XXH3_state_s;

namespace anglerot::batch {

class FileHash {
public:
    FileHash();
    ~FileHash();
    FileHash(FileHash&&) noexcept;
    FileHash& operator=(FileHash&&) noexcept;
    void add(const char* bytes, std::size_t n);
    void reset();
    // "xxh3:" and 16 hex digits.
    std::string text() const;

private:
    struct Free {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, Free> state_;
};

// UTC, ISO 8601 with nanoseconds.
std::string mtime_text(const struct stat& st);

}  // namespace anglerot::batch
