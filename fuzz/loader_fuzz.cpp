// The loading sequence on arbitrary bytes as "rotain.pgm", through the
// program's own path; every stop becomes an exception so that the next input
// can follow. Then the same bytes through the reader's two ways of reading a
// file (whole into memory, and read() a record at a time), each with the
// pixels read value by value and from bit masks classified every way this
// processor can: all must agree statement by statement.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "image/byte_classes.hpp"
#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "run/load_input.hpp"
#include "image/raster.hpp"
#include "fuzz_support.hpp"
#include "frame/failure.hpp"

using namespace anglerot;

namespace {

image::Raster* source;
image::Raster* scratch;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "loader_fuzz: %s\n", what);
        std::abort();
    }
}

// The loader writes pixel (x, y) for x up to the width and y up to the
// height, and nothing else: the cells just beyond are still clear.
void check_loaded(const image::ImageSize& size) {
    check(size.width <= image::capacity && size.height <= image::capacity, "size above the capacity");
    if (size.width <= 0 || size.height <= 0) return;
    if (size.width < image::capacity)
        for (int y = 1; y <= size.height; ++y) check(source->at(size.width + 1, y) == 0, "write beyond the width");
    if (size.height < image::capacity)
        for (int x = 1; x <= size.width; ++x) check(source->at(x, size.height + 1) == 0, "write beyond the height");
}

// Everything a fixed series of statements shows: outcomes, failures, values.
std::vector<std::int64_t> statements(image::InputFile::Backend backend, std::size_t longest,
                                     std::optional<image::Classifier> scan, std::size_t window) {
    using image::Outcome;
    std::vector<std::int64_t> shown;
    image::InputFile file;
    file.set_window_bytes(window);
    if (file.open("rotain.pgm", backend) != 0) std::abort();
    file.set_longest_record(longest);
    image::FreeformReader reader(file);
    reader.set_pixel_scan(scan);
    auto note = [&](Outcome outcome) {
        shown.push_back(static_cast<std::int64_t>(outcome));
        if (outcome == Outcome::failed) {
            shown.push_back(static_cast<std::int64_t>(reader.failure().kind));
            shown.push_back(reader.failure().item);
        }
    };
    note(reader.skip());
    for (int i = 0; i < 3; ++i) {
        image::Text probe;
        probe.fill('?');
        image::Text* targets[] = {&probe};
        note(reader.read_texts(targets));
        for (char c : probe) shown.push_back(c);
    }
    if (reader.rewind() != 0) std::abort();
    note(reader.skip());
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::int32_t* sizes[] = {&width, &height};
    note(reader.read_integers(sizes));
    shown.push_back(width);
    shown.push_back(height);
    // Small sizes keep each input quick; the values still come from the file.
    width = width < 0 ? 0 : width % 64;
    height = height < 0 ? 0 : height % 64;
    scratch->clear();
    note(reader.read_pixels(*scratch, width, height));
    for (int y = 1; y <= height; ++y)
        for (int x = 1; x <= width; ++x) shown.push_back(scratch->at(x, y));
    std::int32_t after = -1;
    std::int32_t* next[] = {&after};
    note(reader.read_integers(next));
    shown.push_back(after);
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = fuzzing::scratch_pattern("anglerot-loader-fuzz");
    fuzzing::enter_scratch_directory(pattern.data());
    source = new image::Raster;
    scratch = new image::Raster;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::write_input_file(data, size);

    frame::reset_for_next_run();
    source->clear();
    try {
        check_loaded(run::load_input(*source));
    } catch (const frame::Stopped& stop) {
        check(stop.status == frame::status_runtime, "a stop other than the run-time failure");
    }
    frame::reset_for_next_run();

    // Every way of classifying gives the same bits.
    std::vector<image::Classifier> ways;
    for (image::Classifier way : {image::Classifier::plain, image::Classifier::sse2, image::Classifier::avx2})
        if (image::available(way)) ways.push_back(way);
    const std::size_t blocks = size / 64;
    if (blocks > 0) {
        std::vector<image::BlockClasses> plain(blocks);
        std::vector<image::BlockClasses> other(blocks);
        image::classify_blocks(image::Classifier::plain, reinterpret_cast<const char*>(data), blocks, plain.data());
        for (image::Classifier way : ways) {
            image::classify_blocks(way, reinterpret_cast<const char*>(data), blocks, other.data());
            check(std::memcmp(plain.data(), other.data(), blocks * sizeof(image::BlockClasses)) == 0,
                  "the ways of classifying disagree");
        }
    }

    // Windows of every size up to a few blocks, so that their ends fall
    // everywhere in the records.
    const std::size_t window = 1 + size * 7 % 211;
    for (std::size_t longest : {image::longest_record, std::size_t{16}}) {
        using Backend = image::InputFile::Backend;
        const std::vector<std::int64_t> general = statements(Backend::stream, longest, std::nullopt, window);
        for (auto backend : {Backend::automatic, Backend::stream, Backend::windows}) {
            if (backend != Backend::stream)
                check(statements(backend, longest, std::nullopt, window) == general, "the ways of reading disagree");
            for (image::Classifier way : ways)
                check(statements(backend, longest, way, window) == general, "the pixels from bit masks differ");
        }
    }
    return 0;
}
