#pragma once
// What the batch and a worker of its pool say to each other: small framed
// messages (a kind byte, a four-byte length, the text), so that a reader
// can take them from a stream however the bytes arrive.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace anglerot::batch {

enum class MessageKind : unsigned char {
    request = 1,   // batch to worker: the frame's directory, absolute
    identity = 2,  // worker to batch: the identity of the bytes read, as soon as known (worker_result.hpp)
    result = 3,    // worker to batch: the frame ended in the program's normal stop, and its result
};

struct WorkerMessage {
    MessageKind kind = MessageKind::result;
    std::string text;
    bool operator==(const WorkerMessage&) const = default;
};

// Beyond any path, and any result with every turn the search can make; a
// longer frame is a torn stream.
inline constexpr std::size_t longest_message_text = 1 << 17;

std::string encode_message(const WorkerMessage& message);

// Collects bytes as they come and hands out whole messages.
class MessageReader {
  public:
    void feed(std::string_view bytes) { pending_.append(bytes); }
    // The next whole message; nothing while it is incomplete or once the
    // stream is broken (an unknown kind or a length beyond any message).
    std::optional<WorkerMessage> next();
    bool broken() const { return broken_; }
    // Bytes of a message begun but not ended.
    bool partial() const { return !pending_.empty(); }

  private:
    std::string pending_;
    bool broken_ = false;
};

}  // namespace anglerot::batch
