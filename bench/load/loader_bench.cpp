// The two costs of a load apart: reading 4,840,000 values, and taking a fresh
// raster from the system.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "image/byte_classes.hpp"
#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "image/raster.hpp"

namespace {

using namespace anglerot::image;

// 2200 rows of 2200 values from 0 to 65535, one row per line.
const std::string& full_image_text() {
    static const std::string text = [] {
        std::mt19937 random(12345);
        std::string t;
        t.reserve(30'000'000);
        for (int y = 0; y < capacity; ++y) {
            for (int x = 0; x < capacity; ++x) {
                if (x > 0) t += ' ';
                t += std::to_string(random() % 65536);
            }
            t += '\n';
        }
        return t;
    }();
    return text;
}

// The pixel statement read value by value (-1), or from bit masks
// classified each way (0 plain, 1 SSE2, 2 AVX2).
void PixelStatement(benchmark::State& state) {
    const std::string& text = full_image_text();
    std::optional<Classifier> way;
    if (state.range(0) >= 0) way = static_cast<Classifier>(state.range(0));
    if (way && !available(*way)) {
        state.SkipWithError("not on this processor");
        return;
    }
    Raster raster;
    raster.prefault_rows(capacity);
    for (auto _ : state) {
        InputFile file;
        file.open_memory(text.data(), text.size());
        FreeformReader reader(file);
        reader.set_pixel_scan(way);
        if (reader.read_pixels(raster, capacity, capacity) != Outcome::ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(raster.at(capacity, capacity));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(PixelStatement)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same values in lines of at most 70 characters, as ImageMagick writes
// a plain grey map.
const std::string& short_lines_text() {
    static const std::string text = [] {
        const std::string& whole = full_image_text();
        std::string t;
        t.reserve(whole.size() + whole.size() / 32);
        std::size_t line = 0;
        std::size_t at = 0;
        while (at < whole.size()) {
            std::size_t end = whole.find_first_of(" \n", at);
            if (end == std::string::npos) end = whole.size();
            const std::size_t word = end - at;
            if (line > 0 && line + 1 + word > 70) {
                t += '\n';
                line = 0;
            } else if (line > 0) {
                t += ' ';
                ++line;
            }
            t.append(whole, at, word);
            line += word;
            at = end + 1;
        }
        t += '\n';
        return t;
    }();
    return text;
}

// The pixel statement from a file in the page cache: read whole into memory
// kept from one round to the next and parsed there (0), or read a record at
// a time into a small buffer (1), or read through a window of 1 MB kept from
// one round to the next, as a pool worker does (4); the same with lines of at
// most 70 characters (2, 3, 5).
void PixelStatementFromFile(benchmark::State& state) {
    const long way = state.range(0);
    const bool short_lines = way == 2 || way == 3 || way == 5;
    const std::string& text = short_lines ? short_lines_text() : full_image_text();
    char path[] = "/tmp/anglerot-loader-bench.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("cannot write the frame");
        return;
    }
    close(fd);
    std::string whole(text.size(), '\0');
    FileMemory window;
    Raster raster;
    raster.prefault_rows(capacity);
    for (auto _ : state) {
        InputFile file;
        int in = -1;
        if (way == 1 || way == 3) {
            file.open(path, InputFile::Backend::stream);
        } else if (way >= 4) {
            in = open(path, O_RDONLY);
            file.serve_windows_at_open({in, text.size(), &window, 1024 * 1024, {}});
            file.open(path);
        } else {
            in = open(path, O_RDONLY);
            std::size_t got = 0;
            for (ssize_t n; got < whole.size() && (n = read(in, whole.data() + got, whole.size() - got)) > 0;)
                got += static_cast<std::size_t>(n);
            file.open_memory(whole.data(), got);
        }
        FreeformReader reader(file);
        if (reader.read_pixels(raster, capacity, capacity) != Outcome::ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(raster.at(capacity, capacity));
        if (in >= 0) close(in);
    }
    unlink(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(PixelStatementFromFile)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A fresh raster written all over, with and without faulting its pages in first.
void FreshRaster(benchmark::State& state) {
    const bool prefault = state.range(0) != 0;
    for (auto _ : state) {
        Raster raster;
        if (prefault) raster.prefault_rows(capacity);
        std::int32_t* data = raster.data();
        for (std::size_t i = 0; i < cells; ++i) data[i] = static_cast<std::int32_t>(i);
        benchmark::DoNotOptimize(data[cells / 2]);
    }
}
BENCHMARK(FreshRaster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
