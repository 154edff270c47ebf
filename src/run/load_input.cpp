/*
 * Runs the shared loading sequence on the input file with the program's own steps: a statement's
 * place is set through at, progress goes to standard output, and failures go to calls that do not
 * return. Callers therefore get a size only from a load that succeeded.
 */
#include "run/load_input.hpp"

#include <string_view>

#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "run/program_run.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {

namespace {

// Each statement sets the locus; read and skip statements name the file.
struct Locus {
    explicit Locus(const frame::Statement& statement) : op(statement) {
        if (statement.on_input) frame::set_current_connection(frame::file_unit, input_file_name);
    }
    // Initialised before the constructor's body, so the statement is in place by the time the
    // connection is named.
    frame::Operation op;
};

struct RunSteps {
    // Returned without a copy, so a single Operation exists and lasts until the caller lets it go.
    Locus at(const frame::Statement& statement) { return Locus(statement); }
    [[noreturn]] void fail(std::string_view text) { frame::runtime_failure(text); }
    [[noreturn]] void out_of_memory() { frame::memory_failure(); }
    void announce() { text::write_record(frame::standard_output(), {text::records::reading}); }
};

}  // namespace

image::ImageSize load_input(image::Raster& source) {
    image::InputFile file;
    return load_input(source, file);
}

image::ImageSize load_input(image::Raster& source, image::InputFile& file, image::PassedPixels passed) {
    RunSteps steps;
    return image::load_sequence(input_file_name, file, source, steps, passed);
}

}  // namespace anglerot::run
