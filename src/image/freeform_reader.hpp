// Free-form reading: read and skip statements over the records of one input
// file, with blanks, commas, slashes, null values and repeat forms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/byte_classes.hpp"
#include "image/input_file.hpp"
#include "image/raster.hpp"

namespace anglerot::image {

// A text target: always 15 characters, padded with blanks.
using Text = std::array<char, 15>;

// What the pixel statement leaves in a pixel that a null or a slash passes
// over: its value as it was (a fresh raster's zero), or a zero written, for a
// raster that still holds an earlier image and is not zeroed beforehand.
enum class PassedPixels { kept, zeroed };

class FreeformReader {
public:
    // Reads `file` from its first record; the file must stay open.
    explicit FreeformReader(InputFile& file) : file_(file), at_(file.start()) {}

    // Reads one record and passes over it.
    Outcome skip();

    // One statement each. The targets are filled in order; a null value,
    // a repeated null or a slash leaves its targets as they were.
    Outcome read_integers(std::span<std::int32_t* const> targets);
    Outcome read_texts(std::span<Text* const> targets);

    // One statement whose targets are the pixels (1, 1) to (width, height),
    // row by row. With no pixels (a size of 0 or less) it is a skip.
    Outcome read_pixels(Raster& raster, std::int32_t width, std::int32_t height,
                        PassedPixels passed = PassedPixels::kept);

    // Back to the first record. Returns 0 or the error number.
    int rewind();

    // The pixel statement reads its common case from bit masks, classified the
    // fastest way the processor allows; tests and the fuzzer pick another way,
    // or none (every value the general way). All give the same result.
    void set_pixel_scan(std::optional<Classifier> way) { pixel_scan_ = way; }

    // Why the last statement ended in Outcome::failed.
    const Failure& failure() const { return why_; }

private:
    struct Token;
    Outcome begin_statement();
    Outcome pass_blanks();
    template <typename Value>
    Outcome next_token(std::int64_t item, Value& value, Token& token);
    Outcome integer_value(std::int64_t item, std::int32_t& value);
    Outcome text_value(Text& value);
    Outcome fail(Failure::Kind kind, std::int64_t item);
    template <typename Value, typename Store>
    Outcome statement(std::int64_t count, Store store);

    InputFile& file_;
    Cursor at_;
    bool inside_record_ = false;  // a read statement stopped inside a record
    std::optional<Classifier> pixel_scan_ = fastest_classifier();
    Failure why_;
};

// The error text of a statement that did not end with Outcome::ok.
std::string error_text(Outcome outcome, const Failure& why);

}  // namespace anglerot::image
