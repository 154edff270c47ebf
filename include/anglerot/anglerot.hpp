// The measurement of anglerot as a library: the program's reading of a grey
// map and its angle search, on images held in memory or on files read as
// anglerot-batch reads frames, with how far the angle can be trusted; nothing
// printed and no stop. Every result is bit for bit what the program (for a
// file, the batch's row) gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The library hides everything else.
#define ANGLEROT_API __attribute__((visibility("default")))

namespace anglerot {

// The largest width and height the program takes.
inline constexpr int max_side = 2200;

// The exit status the program would end with; for measure_file(), the status
// of anglerot-batch's row.
enum class Status : int {
    ok = 0,
    out_of_memory = 1,  // storage refused
    runtime_error = 2,  // the file could not be read as a grey map
    unmeasurable = 3,   // read, but no angle can be found in it
    // measure_file(): a frame in binary PGM, PNG, TIFF or FITS that its
    // reader refused, as anglerot-batch's status 5 says it.
    refused_frame = 5,
};

// Pixels the caller owns, row by row; row 0 is the file's first row. Rows may
// lie apart (row_stride values from the start of one row to the next, 0 for
// `width`), never overlap backwards (row_stride >= width).
struct ImageView {
    const std::int32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t row_stride = 0;
};

// Pixels owned: `width` values per row, rows one after the other.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::int32_t> pixels;

    ImageView view() const { return ImageView{pixels.data(), width, height, width}; }
};

struct ReadResult {
    Status status = Status::ok;
    // What the program would print on standard error, every line ended by a
    // line feed; empty after a read.
    std::string diagnostic;
    Image image;

    bool ok() const { return status == Status::ok; }
};

enum class TurnKind : std::uint8_t {
    trial,         // a new angle, one step on
    probe_ahead,   // half a step beyond a trial that saw less than the best so far
    probe_behind,  // half a step short of it
};

// One turn of the strip, in the order the search made them.
struct Turn {
    float radians;       // the angle turned through
    float degrees;       // the same, as the program's "Angle recu" record shows it
    std::int32_t peak;   // the brightest column mean of the turned strip
    TurnKind kind;
    std::int32_t trial;  // the trial it belongs to, from 1
};

// How far the angle can be trusted, as anglerot-batch's last five columns say
// it; all empty without a result.
struct Trust {
    // The bracket the search's own peaks allow, in degrees; an empty side is
    // open: no turn on that side measured less than the chosen trial.
    std::optional<float> range_low;
    std::optional<float> range_high;
    // A second, independent estimate of the same turn and its standard error,
    // in degrees; empty when there is no line-like feature to fit.
    std::optional<float> fit_angle;
    std::optional<float> fit_error;
    // Words joined by ';', empty when there is nothing to say: column-at-edge,
    // hot-column, flat, open-range, wide-range, no-line, disagrees, elsewhere,
    // several-lines.
    std::string warnings;
};

struct Measurement {
    Status status = Status::ok;
    // What the program would print on standard error (empty after a result).
    std::string diagnostic;
    // The angle the program writes to rota.in, in degrees; 0 without a result.
    float angle = 0.0f;
    // That angle's text, as the record shows it ("-1.5040143"), and the whole
    // of rota.in (" -1.5040143\n"); both empty without a result.
    std::string angle_text;
    std::string rota_in;
    std::int32_t trials = 0;            // the count the program prints last
    // The column the strip lies beside, from 1 ("Colonne maximale", which the
    // program prints with each trial); 0 when no column is bright.
    std::int32_t brightest_column = 0;
    std::int32_t chosen_trial = 0;      // the trial whose angle is the result, from 1; 0 when none
    std::vector<Turn> turns;
    Trust trust;

    bool ok() const { return status == Status::ok; }
};

// Reads the file at `path` as the program reads rotain.pgm: the same rules,
// the same failures (given back, with the text the program would print for
// them, naming rotain.pgm as the program does).
ANGLEROT_API ReadResult read_pgm(const std::string& path);

// Measures the image as the program measures the image it has read. Pixels
// that a narrow image's strip reaches past its last column count as 0, as in
// the program. Safe to call from several threads at once; sets the
// floating-point environment it needs for the call and gives the caller's
// back afterwards. Throws std::invalid_argument for a view the program could
// never hold (a side above max_side or below 0, null pixels, a row stride
// shorter than a row).
ANGLEROT_API Measurement measure(const ImageView& image);
ANGLEROT_API Measurement measure(const Image& image);

// The memory one thread measures files in: the program's three rasters and
// room for a file's bytes, kept from one call to the next so that a thread
// measuring many frames takes no fresh pages for each. Use one per thread.
class ANGLEROT_API Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(Workspace&&) noexcept;
    Workspace& operator=(Workspace&&) noexcept;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    struct Parts;
    Parts& parts() { return *parts_; }

private:
    std::unique_ptr<Parts> parts_;
};

// Reads the file at `path` as anglerot-batch reads a frame (binary PGM, PNG,
// TIFF and FITS by their readers, anything else as the program reads
// rotain.pgm, never opened for writing) and measures it: the angle, trials,
// column and trust fields of the batch's row for that file, bit for bit.
// A failure comes back as a result with the status and diagnostic of that
// row: the program's (naming rotain.pgm) for a plain grey map, status
// refused_frame and "Frame not read (FORMAT): why" for a refused frame.
ANGLEROT_API Measurement measure_file(const std::string& path, Workspace& workspace);
ANGLEROT_API Measurement measure_file(const std::string& path);

// measure_file() on each path, by `threads` threads (each with a workspace of
// its own, at most one per path), the results in the order of `paths`.
ANGLEROT_API std::vector<Measurement> measure_files(const std::vector<std::string>& paths, int threads = 1);

// The library's version, "major.minor.patch".
ANGLEROT_API const char* version();

}  // namespace anglerot
