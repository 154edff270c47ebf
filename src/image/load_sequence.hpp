// The loading sequence (statements 28 to 51) written once, for the program
// and for callers that load an image without the run's frame.
#pragma once

#include <cstring>
#include <string>

#include "frame/statements.hpp"
#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "image/raster.hpp"

namespace anglerot::image {

struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What each statement means to the caller. `Steps` provides:
//   at(statement)         a guard held while the statement runs
//   fail(text)            ends the load with the error text; does not return
//   out_of_memory()       ends the load for exhausted memory; does not return
//   announce()            statement 49, the progress record
// `passed`: what the pixels a null or a slash passes over are left.
template <typename Steps>
ImageSize load_sequence(const char* name, InputFile& file, Raster& raster, Steps& steps,
                        PassedPixels passed = PassedPixels::kept) {
    constexpr int most_comment_lines = 50;
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::open_input);
        const int error = file.open(name);
        if (error == buffer_refused) steps.out_of_memory();
        if (error != 0) steps.fail(std::strerror(error));
    }
    FreeformReader reader(file);
    const auto check = [&](Outcome outcome) {
        if (outcome == Outcome::ok) return;
        if (outcome == Outcome::failed && reader.failure().kind == Failure::Kind::memory) steps.out_of_memory();
        steps.fail(error_text(outcome, reader.failure()));
    };

    {
        [[maybe_unused]] auto at = steps.at(frame::statement::skip_first_record);
        check(reader.skip());
    }
    // The scan tolerates every failure of its reads but exhausted memory; the
    // end of the file ends it.
    Text probe;
    probe.fill(' ');
    probe[0] = '#';
    int comment_lines = 0;
    Text* const probe_target[] = {&probe};
    for (int scanned = 0; scanned < most_comment_lines; ++scanned) {
        [[maybe_unused]] auto at = steps.at(frame::statement::scan_for_comment);
        const Outcome outcome = reader.read_texts(probe_target);
        if (outcome == Outcome::end_of_file) break;
        if (outcome == Outcome::failed && reader.failure().kind == Failure::Kind::memory) steps.out_of_memory();
        if (probe[0] == '#') ++comment_lines;
    }
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::rewind_input);
        const int error = reader.rewind();
        if (error != 0) steps.fail(std::strerror(error));
    }
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::skip_first_record_again);
        check(reader.skip());
    }
    for (int skipped = 0; skipped < comment_lines; ++skipped) {
        [[maybe_unused]] auto at = steps.at(frame::statement::skip_comment);
        check(reader.skip());
    }

    ImageSize size;
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::read_size);
        std::int32_t* const sizes[] = {&size.width, &size.height};
        check(reader.read_integers(sizes));
        if (size.width > capacity || size.height > capacity) {
            steps.fail("Image of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                       " pixels exceeds the capacity of 2200 x 2200");
        }
    }
    if (size.width > 0 && size.height > 0) raster.prefault_rows(size.height);
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::read_most_grey);
        std::int32_t most_grey = 0;  // never used
        std::int32_t* const grey[] = {&most_grey};
        check(reader.read_integers(grey));
    }
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::announce_reading);
        steps.announce();
    }
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::read_pixels);
        check(reader.read_pixels(raster, size.width, size.height, passed));
    }
    {
        [[maybe_unused]] auto at = steps.at(frame::statement::close_input);
        file.close();
    }
    return size;
}

}  // namespace anglerot::image
