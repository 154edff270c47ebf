/*
 * Pins the bytes of the printed records and the way a Connection delivers them. Items pass through
 * write_record() into a Connection, which collects them in a buffer or, on a terminal, sends them
 * at once; the tests read the descriptor back to see what arrived and when. record_line() and
 * record_value() are held against the same bytes from the readers' side. The failure tests run
 * under StopFixture, so a refused write surfaces as an exception plus a diagnostic naming the
 * statement and the unit.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "unit/stop_fixture.hpp"
#include "frame/connection.hpp"
#include "text/integer_format.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::text {

using frame::Connection;
namespace {

using testing::read_all;
using testing::temporary_fd;

// Sends the items through a real Connection into a temporary file. write_out() has to come before
// the reading back, since a short record would otherwise still sit in the buffer. The inner block
// ends the connection before its descriptor is closed.
std::string record_text(std::initializer_list<Item> items) {
    int fd = temporary_fd();
    {
        Connection to(fd, 6, nullptr, false);
        write_record(to, items);
        EXPECT_TRUE(to.write_out());
    }
    std::string all = read_all(fd);
    close(fd);
    return all;
}

// The program's records are the batch's data: their bytes are fixed here,
// and record_line(), which the readers' tests build their input with, gives
// the same bytes as the connection.
TEST(RecordFrame, ItemsAreSeparatedByOneBlankAfterALeadingBlank) {
    // Given by its bits, so that the expected digits do not depend on how a decimal literal is
    // converted.
    const float angle = std::bit_cast<float>(0x3FDC040Au);
    struct Case {
        std::string expected;
        std::string produced;
        std::string line;
    };
// Spells the items once and hands them to both producers. record_line() returns its text without a
// line feed, so one is added to make the two comparable. In the angle record the two blanks before
// the number are the label's own last one and the separator.
#define CASE(expected, ...) Case{expected, record_text({__VA_ARGS__}), record_line({__VA_ARGS__}) + "\n"}
    const Case cases[] = {
        CASE(" Reading AOD data...\n", records::reading),
        CASE(" Colonne maximale= 1024\n", records::peak_column, std::int32_t{1024}),
        CASE(" Angle recu =  1.7188733  deg.\n", records::angle, angle, records::angle_unit),
        CASE(" Le nombre d'iterations pour converger= 57\n", records::trial_count, std::int32_t{57}),
        CASE(" 1.7188733\n", angle),
        // Two texts in a row join without a separator.
        CASE(" abcd 5\n", std::string_view("ab"), std::string_view("cd"), std::int32_t{5}),
        CASE(" 1 -2\n", std::int32_t{1}, std::int32_t{-2}),
    };
#undef CASE
    for (const Case& c : cases) {
        EXPECT_EQ(c.produced, c.expected);
        EXPECT_EQ(c.line, c.expected);
    }
}

// Reading a record back gives the value between its label and its unit.
TEST(RecordFrame, ValueReadBackFromAPrintedLine) {
    // An empty value and no value differ: a line with the right label and nothing behind it gives
    // "", while a line that is not this record gives nullopt.
    const struct {
        std::string line;
        std::string_view label, unit;
        std::optional<std::string_view> value;
    } cases[] = {
        {record_line({records::peak_column, std::int32_t{30}}), records::peak_column, {}, "30"},
        {record_line({records::angle, -1.5f, records::angle_unit}), records::angle, records::angle_unit, "-1.5"},
        {record_line({records::trial_count, std::int32_t{0}}), records::trial_count, {}, "0"},
        {record_line({records::peak_column}), records::peak_column, {}, ""},
        // Without the lead, the label or the unit the line is another record.
        {std::string(records::peak_column) + " 30", records::peak_column, {}, std::nullopt},
        {record_line({records::trial_count, std::int32_t{3}}), records::peak_column, {}, std::nullopt},
        {record_line({records::angle, 2.0f}), records::angle, records::angle_unit, std::nullopt},
        {"", records::reading, {}, std::nullopt},
        // The label and the unit may not share characters.
        {" Angle recu = deg.", records::angle, records::angle_unit, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(record_value(c.line, c.label, c.unit), c.value) << c.line;
}

// INT32_MIN is the case to keep: its magnitude does not fit in an int32_t, so plain negation would
// overflow. It is also the longest text, 11 characters, which the capacity must hold.
TEST(IntegerItem, AsFewDigitsAsNeeded) {
    struct Case {
        std::int32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {-7, "-7"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}, {10, "10"},
                 {-100, "-100"}};
    for (const Case& c : cases) {
        char out[integer_text_capacity];
        EXPECT_EQ(std::string(out, format_integer(c.value, out)), c.text);
    }
}

// A record of `length` characters (the line feed comes on top).
std::string record_of(std::size_t length, char fill) { return std::string(length, fill); }

TEST(Connection, HandsOverOnlyWhenTheNextPieceDoesNotFit) {
    int fd = temporary_fd();
    Connection to(fd, 6, nullptr, false);
    // 163 records of 99 characters and a line feed fill 16300 bytes.
    for (int i = 0; i < 163; ++i) to.put_record(record_of(99, static_cast<char>('a' + i % 26)));
    // Nothing has reached the file yet: 16300 bytes are still below the buffer's 16384.
    EXPECT_EQ(read_all(fd).size(), 0u);
    EXPECT_EQ(to.buffered(), 16300u);
    // The next 99 characters do not fit in the 84 left: the 16300 go first.
    to.put_record(record_of(99, 'z'));
    EXPECT_EQ(read_all(fd).size(), 16300u);
    // What remains is the record that did not fit, 99 characters and its line feed.
    EXPECT_EQ(to.buffered(), 100u);
    // The line feed alone still fits exactly at the end of the buffer.
    to.put_record(record_of(16283, 'y'));
    // 100 + 16283 + 1 is 16384: a buffer that is exactly full is kept until something more arrives
    // or write_out() is called.
    EXPECT_EQ(to.buffered(), 16384u);
    EXPECT_TRUE(to.write_out());
    std::string all = read_all(fd);
    ASSERT_EQ(all.size(), 16300u + 100u + 16284u);
    EXPECT_EQ(all.substr(16300, 100), record_of(99, 'z') + "\n");
    EXPECT_EQ(all.back(), '\n');
    close(fd);
}

// 40000 characters exceed the whole buffer, so they cannot wait in it. The "head" record buffered
// before them must still come out first.
TEST(Connection, OversizedPieceGoesStraightThrough) {
    int fd = temporary_fd();
    Connection to(fd, 6, nullptr, false);
    to.put_record("head");
    to.put_record(record_of(40000, 'x'));
    EXPECT_TRUE(to.write_out());
    // Compared inside EXPECT_TRUE, so a mismatch does not print 40000 characters.
    EXPECT_TRUE(read_all(fd) == "head\n" + record_of(40000, 'x') + "\n");
    close(fd);
}

// A pseudo-terminal in raw mode, so that line feeds pass unchanged.
struct Terminal {
    int master = -1;
    int slave = -1;
};
// When the master cannot be set up, slave stays -1, and the tests check for that before they go
// on.
Terminal open_terminal() {
    Terminal t;
    t.master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt() and unlockpt() have succeeded on the
    // master.
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) return t;
    t.slave = open(ptsname(t.master), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(t.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(t.slave, TCSANOW, &raw);
    return t;
}

TEST(Connection, TerminalGetsEveryRecordAtOnceWithTheSameBytes) {
    const auto [master, slave] = open_terminal();
    ASSERT_GE(slave, 0);
    Connection to(slave, 6, nullptr, false);
    // The connection was not told that it writes to a terminal; it found out from the descriptor.
    EXPECT_TRUE(to.write_through());
    write_record(to, {std::string_view("Colonne maximale="), std::int32_t{17}});
    EXPECT_EQ(to.buffered(), 0u);
    std::string seen;
    char chunk[256];
    // 22 is the length of the expected record with its blank and line feed. A read may return just
    // a part, so the pieces are collected until that many have come.
    while (seen.size() < 22) {
        ssize_t n = read(master, chunk, sizeof chunk);
        ASSERT_GT(n, 0);
        seen.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(seen, " Colonne maximale= 17\n");
    close(slave);
    close(master);
}

class ConnectionFailure : public testing::StopFixture {};

TEST_F(ConnectionFailure, RefusedHandOverEndsTheRunAtTheWritingStatement) {
    // /dev/full can be opened for writing, but each write to it fails for lack of space.
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Connection to(full, 6, nullptr, false);
    int status = -1;
    try {
        // One record would only be buffered and raise nothing. At 21 to 24 bytes each, 2000
        // records outgrow the 16384-byte buffer, which forces a hand-over inside the loop.
        for (int i = 0; i < 2000; ++i) {
            frame::Operation op(frame::statement::write_peak_column);
            write_record(to, {std::string_view("Colonne maximale="), std::int32_t{i}});
        }
    } catch (const frame::Stopped& stop) {
        status = stop.status;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(diagnostics(), std::string("At line 68 of file anglerot (Unit 6)\n") + testing::trace_line +
                                 "Run-time error: No space left on device\n");
    close(full);
}

TEST_F(ConnectionFailure, TerminalRefusingARecordEndsTheRunAtThatRecord) {
    const auto [master, slave] = open_terminal();
    ASSERT_GE(slave, 0);
    Connection to(slave, 6, nullptr, false);
    ASSERT_TRUE(to.write_through());
    close(master);  // a terminal that went away refuses every write
    int status = -1;
    try {
        // A single record is enough here, because a terminal connection writes it at once. This
        // statement also belongs to another source file, which the diagnostic names: rotationREMIX
        // instead of anglerot.
        frame::Operation op(frame::statement::write_turn);
        write_record(to, {std::string_view("Angle recu = "), 1.0f, std::string_view(" deg.")});
    } catch (const frame::Stopped& stop) {
        status = stop.status;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(diagnostics(), std::string("At line 31 of file rotationREMIX (Unit 6)\n") + testing::trace_line +
                                 "Run-time error: Input/output error\n");
    close(slave);
}

TEST_F(ConnectionFailure, ReadOnlyConnectionRefusesItsRecord) {
    int fd = temporary_fd();
    Connection to(fd, 27, "rota.in", true);
    // The descriptor itself could be written to; it is this call that makes the connection refuse.
    // The refusal comes before a byte goes out, so the file stays empty.
    to.forbid_writing();
    int status = -1;
    try {
        frame::Operation op(frame::statement::write_result);
        write_record(to, {1.0f});
    } catch (const frame::Stopped& stop) {
        status = stop.status;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(diagnostics(), std::string("At line 128 of file anglerot (Unit 27 \"rota.in\")\n") +
                                 testing::trace_line + "Run-time error: Cannot write to file opened for READ\n");
    EXPECT_EQ(read_all(fd), "");
    close(fd);
}

TEST_F(ConnectionFailure, CutLeavesExactlyTheRecord) {
    int fd = temporary_fd();
    ASSERT_EQ(write(fd, "old line one\nold line two\nthree\n", 32), 32);
    // The write left the position at the end. Without going back, the record would follow the old
    // lines instead of replacing them.
    lseek(fd, 0, SEEK_SET);
    Connection to(fd, 27, "rota.in", true);
    write_record(to, {std::bit_cast<float>(0x3FDC040Au)});
    // The new record is 11 bytes long, so the other 21 of the old 32 have to go. A false result
    // accompanies the successful cut.
    EXPECT_FALSE(to.cut_after_record());
    EXPECT_EQ(read_all(fd), " 1.7188733\n");
    close(fd);
}

}  // namespace
}  // namespace anglerot::text
