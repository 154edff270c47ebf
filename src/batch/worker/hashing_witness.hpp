// The worker's witness of the bytes it measures: each piece hashed as it
// arrives, while it is still in the cache, whether the pipeline reads the
// frame whole or a window at a time; whatever the reader left is read at
// the end, and the identity goes to the batch at once.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "batch/plan/file_hash.hpp"
#include "batch/plan/fingerprint.hpp"
#include "pipeline/frame_bytes.hpp"

namespace anglerot::batch {

class HashingWitness final : public pipeline::ReadWitness {
public:
    // `tell` takes the identity; `name` is the file, for an identity by
    // name when the bytes could not be followed.
    HashingWitness(const char* name, std::function<void(const Fingerprint&)> tell)
        : name_(name), tell_(std::move(tell)) {}

    bool follow(int fd) override;
    std::size_t size() const override { return size_; }
    void piece(std::size_t offset, const char* bytes, std::size_t n) override;
    void read_ended(std::span<char> room) override;
    void unfollowed() override;

    // Whether the identity is still owed: a stop in the load must tell it.
    bool owed() const { return followed_ && !told_; }

private:
    void tell(const Fingerprint& fingerprint);
    // The identity from what was followed; empty fields when a read failed
    // or the pieces did not follow one another.
    Fingerprint finish(std::span<char> room);

    const char* name_;
    std::function<void(const Fingerprint&)> tell_;
    FileHash hash_;
    int fd_ = -1;
    std::size_t size_ = 0;
    std::size_t next_ = 0;  // where the next piece must start
    bool broken_ = false;
    bool followed_ = false;
    bool told_ = false;
    std::string mtime_;
};

}  // namespace anglerot::batch
