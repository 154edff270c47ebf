/*
 * Checks the text form in which a worker sends its result: decode_worker_result must give back
 * just what encode_worker_result was given, or nothing at all. The helpers build a sample result,
 * with or without a search trace, and the tests vary it from there. Numbers in the trace are
 * compared bit by bit, while the trust fields are texts that must read back as the same single.
 * The encoded result closes with an end line and must fit into one message even for the longest
 * search.
 */
#include "batch/wire/worker_result.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdlib>
#include <vector>

#include "batch/wire/worker_message.hpp"

namespace anglerot::batch {
namespace {

using anglerot::run::SearchEnd;
using anglerot::run::TurnKind;

// The samples agree with each other: the first bit pattern is -0.03, in radians, and -0.03 * 180 /
// pi gives the -1.7188734 degrees beside it, which is also the outcome's angle. There are three
// turns but two trials, as the probe belongs to trial 2.
anglerot::run::SearchTrace small_trace() {
    anglerot::run::SearchTrace t;
    t.outcome = {SearchEnd::result, 28, 2, 1, -1.7188734f};
    // Angles whose text would lose bits: the result must keep them all.
    t.turns = {{std::bit_cast<float>(0xbcf5c28fu), -1.7188734f, 140, TurnKind::trial, 1},
               {std::bit_cast<float>(0xbd75c28fu), -3.4377468f, 120, TurnKind::trial, 2},
               {std::bit_cast<float>(0xbd3851ecu), -2.5783102f, 131, TurnKind::probe_ahead, 2}};
    return t;
}

WorkerResult measured(bool with_trace) {
    WorkerResult r;
    r.has_status = true;
    r.row.angle = "-1.71887338";
    r.row.trials = "2";
    r.row.column = "28";
    r.row.identity = {{}, {"19395317", "2026-12-16T21:30:00.123456789Z", "xxh3:0123456789abcdef"}, "anglerot 1.0.0"};
    anglerot::trust::Assessment a;
    // Only the low end of the bracket is set. The high end keeps its default, which must come out
    // as an empty range_high.
    a.bracket.low = -2.5783102f;
    a.fit.angle = -1.4999152f;
    a.fit.error = 0.00036613597f;
    // value() throws if a word is not a known warning, so a misspelt sample cannot pass unnoticed.
    a.warnings = result::parse_warnings("open-range;disagrees").value();
    r.row.trust = trust_fields(a);
    r.assessed = true;
    // Size and trace are set together because the decoder refuses a size without its trace.
    if (with_trace) {
        r.width = 40;
        r.height = 640;
        r.trace = small_trace();
    }
    return r;
}

void expect_same_trace(const anglerot::run::SearchTrace& a, const anglerot::run::SearchTrace& b) {
    // Comparing bits is stricter than comparing floats: 0 and -0 would otherwise count as equal,
    // and a NaN would never equal itself.
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    EXPECT_EQ(a.outcome.end, b.outcome.end);
    EXPECT_EQ(a.outcome.peak_column, b.outcome.peak_column);
    EXPECT_EQ(a.outcome.trials, b.outcome.trials);
    EXPECT_EQ(a.outcome.chosen, b.outcome.chosen);
    EXPECT_EQ(bits(a.outcome.degrees), bits(b.outcome.degrees));
    // Must stop here when the sizes differ, since the loop indexes both lists by the length of the
    // first.
    ASSERT_EQ(a.turns.size(), b.turns.size());
    for (std::size_t i = 0; i < a.turns.size(); ++i) {
        EXPECT_EQ(bits(a.turns[i].angle), bits(b.turns[i].angle)) << i;
        EXPECT_EQ(bits(a.turns[i].degrees), bits(b.turns[i].degrees)) << i;
        EXPECT_EQ(a.turns[i].peak, b.turns[i].peak) << i;
        EXPECT_EQ(a.turns[i].kind, b.turns[i].kind) << i;
        EXPECT_EQ(a.turns[i].trial, b.turns[i].trial) << i;
    }
}

TEST(WorkerResult, RoundTripsEveryKindOfResult) {
    WorkerResult identity_only;
    identity_only.row.identity = measured(false).row.identity;
    WorkerResult unassessed = measured(false);
    unassessed.assessed = false;
    unassessed.row.trust = {};
    WorkerResult open_sides = measured(true);
    // The trust fields are as empty as in unassessed, but assessed stays true. The flag therefore
    // has to travel by itself: an assessment that found nothing is not the same as none.
    open_sides.row.trust = {"", "", "", "", {}};
    const std::vector<std::pair<const char*, WorkerResult>> cases = {
        {"identity only", identity_only},
        {"measured, assessed", measured(false)},
        {"measured, assessed, traced", measured(true)},
        {"measured, not assessed", unassessed},
        {"assessed with no bracket, fit or warning", open_sides},
    };
    for (const auto& [what, sent] : cases) {
        SCOPED_TRACE(what);
        const auto got = decode_worker_result(encode_worker_result(sent));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->row, sent.row);
        EXPECT_EQ(got->has_status, sent.has_status);
        EXPECT_EQ(got->assessed, sent.assessed);
        EXPECT_EQ(got->width, sent.width);
        EXPECT_EQ(got->height, sent.height);
        // Both must have a trace or both lack one before the next line dereferences them.
        ASSERT_EQ(got->trace.has_value(), sent.trace.has_value());
        if (sent.trace) expect_same_trace(*got->trace, *sent.trace);
    }
}

TEST(WorkerResult, TrustTextsReadBackAsTheSameSingles) {
    const result::Trust t = measured(false).row.trust;
    const auto same = [](const result::Printed& field, float value) {
        // Reads the printed text as a single and compares bits, so the test fixes the value and
        // not the number of digits.
        return std::bit_cast<std::uint32_t>(std::strtof(field.text().c_str(), nullptr)) == std::bit_cast<std::uint32_t>(value);
    };
    EXPECT_TRUE(same(t.range_low, -2.5783102f)) << t.range_low;
    EXPECT_EQ(t.range_high, "");
    EXPECT_TRUE(same(t.fit_angle, -1.4999152f)) << t.fit_angle;
    EXPECT_TRUE(same(t.fit_error, 0.00036613597f)) << t.fit_error;
    EXPECT_EQ(result::warnings_text(t.warnings), "open-range;disagrees");
}

// The longest search there can be, with the widest numbers, still goes in
// one message.
TEST(WorkerResult, LongestTraceFitsOneMessage) {
    WorkerResult r = measured(true);
    r.width = r.height = INT_MAX;
    // INT_MIN is the widest int in decimal: -2147483648 has eleven characters, INT_MAX only ten.
    r.trace->outcome = {SearchEnd::result, INT_MIN, INT_MIN, INT_MIN, -1.0f};
    // Fills the trace to max_turns, so a larger limit or a longer turn line shows up here before a
    // real search outgrows its message.
    r.trace->turns.assign(anglerot::run::max_turns, {-1.0f, -1.0f, INT_MIN, TurnKind::probe_behind, INT_MIN});
    EXPECT_LE(encode_worker_result(r).size(), longest_message_text);
}

TEST(WorkerResult, RefusesWhatIsNotAWholeResult) {
    const std::string whole = encode_worker_result(measured(true));
    // Where the ending is not the point, a case closes with a proper end line, so a missing end
    // cannot be what gets it refused. Uncommented ones include a status that is no number, an
    // identity without its time, a turn whose angle is not hexadecimal and an end line with
    // something on it.
    const std::string cases[] = {
        "",
        whole.substr(0, whole.size() - 1),      // the last line end missing
        whole.substr(0, whole.find("turn")),    // cut before the turns: no end line
        whole + "angle 1\n",                    // something after the end
        "angle 1\nangle 2\nend \n",             // a field twice
        "status 0\nsurprise x\nend \n",         // no such field
        "status zero\nend \n",
        "identity 23 2026-12-17T04:00:00Z md5:0123\nend \n",
        "identity 23 xxh3:0123456789abcdef\nend \n",
        "size 40 640\nend \n",                   // a size without its trace
        "turn bcf5c28f bcf5c28f 1 0 1\nend \n",  // a turn without its outcome
        "size 40 640\noutcome 9 28 2 1 00000000\nend \n",  // no such end of a search
        "size 40 640\noutcome 0 28 2 1 00000000\nturn zz 1 1 0 1\nend \n",
        "range_low 1\nrange_high 2\nend \n",     // half an assessment
        "warnings no-such-word\nend \n",
        "end x\n",
    };
    for (const std::string& c : cases) EXPECT_FALSE(decode_worker_result(c).has_value()) << c;
}

}  // namespace
}  // namespace anglerot::batch
