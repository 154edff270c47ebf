/*
 * Turns a message into framed bytes and cuts whole messages back out of a stream. Both directions
 * share the five-byte header. The reader's buffer keeps what was fed and not yet handed out, and a
 * refused header ends its service for good.
 */
#include "batch/wire/worker_message.hpp"

#include <cstdint>

namespace anglerot::batch {
namespace {

constexpr std::size_t header_size = 5;

bool known(unsigned char kind) {
    return kind == static_cast<unsigned char>(MessageKind::request) ||
           kind == static_cast<unsigned char>(MessageKind::identity) ||
           kind == static_cast<unsigned char>(MessageKind::result);
}

}  // namespace

std::string encode_message(const WorkerMessage& message) {
    const auto length = static_cast<std::uint32_t>(message.text.size());
    std::string out;
    out.reserve(header_size + message.text.size());
    out.push_back(static_cast<char>(message.kind));
    // Most significant byte first, whatever the machine.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFFU));
    out.append(message.text);
    return out;
}

std::optional<WorkerMessage> MessageReader::next() {
    if (broken_ || pending_.size() < header_size) return std::nullopt;
    const auto kind = static_cast<unsigned char>(pending_[0]);
    std::uint32_t length = 0;
    for (std::size_t i = 1; i < header_size; ++i) length = (length << 8) | static_cast<unsigned char>(pending_[i]);
    // Judged from the header alone, so a wild length is refused at once instead of being waited
    // for.
    if (!known(kind) || length > longest_message_text) {
        broken_ = true;
        return std::nullopt;
    }
    // The buffer stays untouched until the text is complete: a length of 10 needs 15 bytes.
    if (pending_.size() < header_size + length) return std::nullopt;
    WorkerMessage message{static_cast<MessageKind>(kind), pending_.substr(header_size, length)};
    pending_.erase(0, header_size + length);
    return message;
}

}  // namespace anglerot::batch
