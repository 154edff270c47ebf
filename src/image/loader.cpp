#include "image/loader.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "frame/failure.hpp"
#include "frame/connection.hpp"
#include "text/record.hpp"

namespace anglerot::image {

namespace {

constexpr const char* file_name = "rotain.pgm";
constexpr int most_comment_lines = 50;

// Read and skip statements name the file in their diagnostics.
void reading() { frame::set_current_connection(frame::file_unit, file_name); }

void check(Outcome outcome, const FreeformReader& reader) {
    if (outcome != Outcome::ok) frame::runtime_failure(error_text(outcome, reader.failure()));
}

std::string too_large(std::int32_t width, std::int32_t height) {
    return "Image of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels exceeds the capacity of 2200 x 2200";
}

}  // namespace

ImageSize load(Raster& source) {
    InputFile file;
    {
        frame::Operation op(frame::main_source, 28);
        const int error = file.open(file_name);
        if (error != 0) frame::runtime_failure(std::strerror(error));
    }
    FreeformReader reader(file);

    Text probe;
    probe.fill(' ');
    probe[0] = '#';
    int comment_lines = 0;

    {
        frame::Operation op(frame::main_source, 35);
        reading();
        check(reader.skip(), reader);
    }
    // The scan tolerates every failure of its reads; the end of the file ends it.
    Text* const probe_target[] = {&probe};
    for (int scanned = 0; scanned < most_comment_lines; ++scanned) {
        frame::Operation op(frame::main_source, 37);
        reading();
        if (reader.read_texts(probe_target) == Outcome::end_of_file) break;
        if (probe[0] == '#') ++comment_lines;
    }
    {
        frame::Operation op(frame::main_source, 42);
        const int error = reader.rewind();
        if (error != 0) frame::runtime_failure(std::strerror(error));
    }
    {
        frame::Operation op(frame::main_source, 43);
        reading();
        check(reader.skip(), reader);
    }
    for (int skipped = 0; skipped < comment_lines; ++skipped) {
        frame::Operation op(frame::main_source, 45);
        reading();
        check(reader.skip(), reader);
    }

    ImageSize size;
    {
        frame::Operation op(frame::main_source, 47);
        reading();
        std::int32_t* const sizes[] = {&size.width, &size.height};
        check(reader.read_integers(sizes), reader);
        if (size.width > capacity || size.height > capacity) frame::runtime_failure(too_large(size.width, size.height));
    }
    if (size.width > 0 && size.height > 0) source.prefault_rows(size.height);
    {
        frame::Operation op(frame::main_source, 48);
        reading();
        std::int32_t most_grey = 0;  // never used
        std::int32_t* const grey[] = {&most_grey};
        check(reader.read_integers(grey), reader);
    }
    {
        frame::Operation op(frame::main_source, 49);
        text::write_record(frame::standard_output(), {std::string_view("Reading AOD data...")});
    }
    {
        frame::Operation op(frame::main_source, 50);
        reading();
        check(reader.read_pixels(source, size.width, size.height), reader);
    }
    {
        frame::Operation op(frame::main_source, 51);
        file.close();
    }
    return size;
}

}  // namespace anglerot::image
