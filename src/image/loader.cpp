/*
 * Runs the shared loading sequence on one fixed file name, tying its steps to the run's frame, so
 * that a failure ends the run instead of reaching the caller.
 */
#include "image/loader.hpp"

#include <string_view>

#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::image {

namespace {

constexpr const char* file_name = "rotain.pgm";

// Each statement sets the locus; read and skip statements name the file.
struct Statement {
    Statement(int statement, bool reads) : op(frame::main_source, statement) {
        if (reads) frame::set_current_connection(frame::file_unit, file_name);
    }
    // A member, so that it lasts as long as the guard the sequence holds during a statement.
    frame::Operation op;
};

struct RunSteps {
    Statement at(int statement, bool reads) { return Statement(statement, reads); }
    // Must not return: after a failed open the sequence would go straight on to reading.
    [[noreturn]] void fail(std::string_view text) { frame::runtime_failure(text); }
    [[noreturn]] void out_of_memory() { frame::memory_failure(); }
    void announce() { text::write_record(frame::standard_output(), {text::records::reading}); }
};

}  // namespace

ImageSize load(Raster& source) {
    InputFile file;
    RunSteps steps;
    // With `passed` left at its default, pixels under a null or a slash keep what `source` already
    // held.
    return load_sequence(file_name, file, source, steps);
}

}  // namespace anglerot::image
