/*
 * Checks how a run stops: the status it ends with, the ending it reports and the exact diagnostic
 * text. Each test calls a stopping function, which reaches the test as a Stopped exception instead
 * of ending the process, and then compares diagnostics() with the expected lines. A stop leaves
 * state behind it, so tests that go through a table call start_again() before each row.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "frame/failure.hpp"
#include "unit/stop_fixture.hpp"

namespace anglerot::frame {
namespace {

class FatalStop : public testing::StopFixture {
protected:
    // Gives -1 when f returns without stopping, a value no expected status here uses, so a stop
    // that fails to happen shows up as a mismatch.
    template <typename F>
    int status_of(F&& f) {
        try {
            f();
        } catch (const Stopped& stop) {
            return stop.status;
        }
        return -1;
    }
};

TEST_F(FatalStop, LocusLineTakesTheFormOfTheCurrentConnection) {
    struct Case {
        const Statement* statement;
        int unit;
        const char* name;
        std::string locus_line;
    } cases[] = {
        {&statement::read_pixels, file_unit, "rotain.pgm", "At line 50 of file anglerot (Unit 27 \"rotain.pgm\")\n"},
        {&statement::write_turn, standard_output_unit, nullptr, "At line 31 of file rotationREMIX (Unit 6)\n"},
        {&statement::open_input, 0, nullptr, "At line 28 of file anglerot\n"},
        {nullptr, 0, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Without this, every row after the first would count as a stop during a stop and give
        // status 4 with no text.
        start_again();
        int status = status_of([&] {
            if (c.statement == nullptr) runtime_failure("End of file");
            // op has to be alive when the failure is raised, since the locus line comes from it.
            // The row with a null statement stops before this point and expects no such line.
            Operation op(*c.statement);
            // Unit 0 leaves the connection unset, and the expected line then ends after the file
            // name, with no "(Unit ...)" part.
            if (c.unit != 0) set_current_connection(c.unit, c.name);
            runtime_failure("End of file");
        });
        EXPECT_EQ(status, 2);
        EXPECT_EQ(diagnostics(), c.locus_line + testing::trace_line + "Run-time error: End of file\n");
    }
}

TEST_F(FatalStop, LocusIsClearedWhenTheOperationEnds) {
    { Operation op(statement::announce_reading); set_current_connection(standard_output_unit, nullptr); }
    EXPECT_EQ(status_of([] { runtime_failure("x"); }), 2);
    EXPECT_EQ(diagnostics(), std::string(testing::trace_line) + "Run-time error: x\n");
}

// Whatever errno was left by an earlier call, the memory stop names ENOMEM.
TEST_F(FatalStop, MemoryFailureNamesTheRefusalWhateverErrnoHolds) {
    for (int left : {ENOMEM, 0, EACCES, EINTR}) {
        start_again();
        int status = status_of([left] {
            // Set right before the stop, so that nothing run in between can change errno.
            errno = left;
            memory_failure();
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(diagnostics(), std::string(testing::trace_line) +
                                     "Operating system error: Cannot allocate memory\nMemory allocation failed\n")
            << left;
    }
}

// The stop says how the run ended, and the status goes with it.
TEST_F(FatalStop, EachStopCarriesItsEndingAndItsStatus) {
    const struct {
        void (*stop)();
        Ending ending;
        int status;
    } cases[] = {
        {[] { normal_stop(); }, Ending::normal, 0},
        {[] { memory_failure(); }, Ending::memory_refused, 1},
        {[] { runtime_failure("x"); }, Ending::runtime_failure, 2},
        {[] { unmeasurable_input("x"); }, Ending::unmeasurable_input, 3},
    };
    for (const auto& c : cases) {
        start_again();
        // Caught here and not through status_of, which would drop the ending.
        try {
            c.stop();
            ADD_FAILURE() << "no stop";
        } catch (const Stopped& stop) {
            EXPECT_EQ(stop.ending, c.ending);
            EXPECT_EQ(stop.status, c.status);
        }
    }
}

TEST_F(FatalStop, UnmeasurableInputHasNoLocusAndStatusThree) {
    EXPECT_EQ(status_of([] { unmeasurable_input("No trial gave a positive peak: no angle to write to rota.in"); }), 3);
    EXPECT_EQ(diagnostics(), std::string(testing::trace_line) +
                                 "Run-time error: No trial gave a positive peak: no angle to write to rota.in\n");
}

TEST_F(FatalStop, SecondStopDuringAStopEndsWithStatusFourAndWritesNothing) {
    EXPECT_EQ(status_of([] { runtime_failure("first"); }), 2);
    const std::string after_first = diagnostics();
    // No start_again() in between: the first stop still counts although its exception was caught,
    // so these give 4 in place of their usual 2 and 1.
    EXPECT_EQ(status_of([] { runtime_failure("second"); }), 4);
    EXPECT_EQ(status_of([] { memory_failure(); }), 4);
    EXPECT_EQ(diagnostics(), after_first);
}

}  // namespace
}  // namespace anglerot::frame
