/*
 * Checks how messages are framed on a byte stream: encode_message turns a kind and a text into
 * bytes, and MessageReader turns bytes back into messages. Bytes go in through feed, then next is
 * called until it gives nothing, since one piece may complete several messages. After that,
 * partial tells a message cut short from a clean end, and broken tells a stream that cannot be
 * read.
 */
#include "batch/wire/worker_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace anglerot::batch {
namespace {

// The texts include an empty one, line feeds and a zero byte, so no character can serve as a
// separator. The explicit length 4 keeps the string from ending at the zero byte.
const std::vector<WorkerMessage> conversation = {
    {MessageKind::request, "/tmp/anglerot-batch.1.x/7"},
    {MessageKind::identity, "identity 23 2026-12-17T04:00:00.000000000Z xxh3:0123456789abcdef\nend \n"},
    {MessageKind::result, ""},
    {MessageKind::request, std::string("a\0b\n", 4)},
};

std::string encoded_conversation() {
    std::string bytes;
    for (const auto& m : conversation) bytes += encode_message(m);
    return bytes;
}

// Each message comes back whole and in order, however the stream is cut up.
TEST(WorkerMessage, RoundTripAtEveryPieceSize) {
    const std::string bytes = encoded_conversation();
    for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
        MessageReader reader;
        std::vector<WorkerMessage> got;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            reader.feed(std::string_view(bytes).substr(at, piece));
            while (auto m = reader.next()) got.push_back(*m);
        }
        EXPECT_EQ(got, conversation) << "pieces of " << piece;
        EXPECT_FALSE(reader.partial());
        EXPECT_FALSE(reader.broken());
    }
}

TEST(WorkerMessage, TornStreamIsBrokenNotRead) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case is a bare header of five bytes, with its length given because of the zero bytes.
    // It must be refused at once, without waiting for text to follow.
    const std::vector<Case> cases = {
        {"unknown kind", std::string("\x09\0\0\0\0", 5)},
        {"length beyond any message", std::string("\x02\x7f\0\0\0", 5)},
    };
    for (const auto& c : cases) {
        MessageReader reader;
        reader.feed(c.bytes);
        EXPECT_FALSE(reader.next().has_value()) << c.what;
        EXPECT_TRUE(reader.broken()) << c.what;
    }
}

TEST(WorkerMessage, HalfAMessageWaits) {
    const std::string whole = encode_message({MessageKind::identity, "abc"});
    MessageReader reader;
    reader.feed(whole.substr(0, whole.size() - 1));
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.partial());
    reader.feed(whole.substr(whole.size() - 1));
    // The comparison also fails if next gives nothing, so it needs no separate check for a value.
    EXPECT_EQ(reader.next(), (WorkerMessage{MessageKind::identity, "abc"}));
}

}  // namespace
}  // namespace anglerot::batch
