#include "image/read_image.hpp"

#include <string_view>

#include "image/input_file.hpp"

namespace anglerot::image {

namespace {

struct Ended {
    int statement;
    std::string text;
};

struct QuietSteps {
    struct Statement {};
    Statement at(const frame::Statement& statement) {
        current = statement.number;
        return {};
    }
    [[noreturn]] void fail(std::string_view text) { throw Ended{current, std::string(text)}; }
    [[noreturn]] void out_of_memory() { fail("Memory allocation failed"); }
    void announce() {}

    int current = 0;
};

}  // namespace

ImageRead read_image(const char* path, Raster& raster) {
    InputFile file;
    // The callers read other people's frames: a write open would fire their
    // close-write watches and touch shared stores.
    file.never_write();
    QuietSteps steps;
    try {
        return ImageRead{load_sequence(path, file, raster, steps), 0, {}};
    } catch (const Ended& ended) {
        return ImageRead{{}, ended.statement, ended.text};
    }
}

}  // namespace anglerot::image
