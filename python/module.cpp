// anglerot._core: the library's calls for Python: measure() on numpy arrays,
// measure_file(), measure_files() and read_pgm() on paths.
#include <anglerot/anglerot.hpp>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <limits>
#include <memory>
#include <utility>

#include "result/status.hpp"
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// The statuses the library gives back, with the batch rows' meanings of them.
std::string status_list() {
    std::string out;
    for (const auto s : {anglerot::Status::out_of_memory, anglerot::Status::runtime_error,
                         anglerot::Status::unmeasurable, anglerot::Status::refused_frame}) {
        const auto status = anglerot::result::RowStatus::exited(static_cast<int>(s));
        out += "  " + anglerot::result::status_text(status) + ": " + anglerot::result::status_meaning(status) + "\n";
    }
    return out;
}

// The caller's array as the library takes it: a view of its own int32 pixels
// when they lie as the library reads them, else a converted copy.
struct Pixels {
    anglerot::ImageView view;
    std::vector<std::int32_t> copy;
};

struct ArrayLayout {
    const char* data;
    py::ssize_t height, width;
    py::ssize_t row_step, column_step;  // in bytes, either sign
    char kind;                          // 'i' or 'u'
    py::ssize_t item_size;
};

struct OutOfRange {
    bool found = false;
    long double value = 0;
    py::ssize_t row = 0, column = 0;
};

template <typename T>
OutOfRange convert(const ArrayLayout& a, std::int32_t* out) {
    OutOfRange bad;
    for (py::ssize_t y = 0; y < a.height; ++y) {
        const char* row = a.data + y * a.row_step;
        for (py::ssize_t x = 0; x < a.width; ++x) {
            T value;
            std::memcpy(&value, row + x * a.column_step, sizeof value);
            if (!std::in_range<std::int32_t>(value)) {
                if (!bad.found) bad = {true, static_cast<long double>(value), y, x};
                continue;
            }
            *out++ = static_cast<std::int32_t>(value);
        }
    }
    return bad;
}

OutOfRange convert_any(const ArrayLayout& a, std::int32_t* out) {
    const bool is_signed = a.kind == 'i';
    switch (a.item_size) {
        case 1: return is_signed ? convert<std::int8_t>(a, out) : convert<std::uint8_t>(a, out);
        case 2: return is_signed ? convert<std::int16_t>(a, out) : convert<std::uint16_t>(a, out);
        case 4: return is_signed ? convert<std::int32_t>(a, out) : convert<std::uint32_t>(a, out);
        default: return is_signed ? convert<std::int64_t>(a, out) : convert<std::uint64_t>(a, out);
    }
}

py::array as_checked_array(const py::handle& image) {
    py::array array = py::array::ensure(image);
    if (!array) throw py::type_error("anglerot: the image must be a numpy array of integers");
    const py::dtype dtype = array.dtype();
    const char kind = dtype.kind();
    if (kind != 'i' && kind != 'u') {
        throw py::type_error("anglerot: the image must hold integers; this array holds " +
                             py::str(dtype.attr("name")).cast<std::string>() + " (convert it with astype(numpy.int32) first)");
    }
    if (array.ndim() != 2) {
        throw py::value_error("anglerot: the image must have 2 dimensions (rows, columns); this one has " +
                              std::to_string(array.ndim()));
    }
    if (array.shape(0) > anglerot::max_side || array.shape(1) > anglerot::max_side) {
        throw py::value_error("anglerot: an image of " + std::to_string(array.shape(1)) + " x " +
                              std::to_string(array.shape(0)) + " pixels (width x height) exceeds the capacity of " +
                              std::to_string(anglerot::max_side) + " x " + std::to_string(anglerot::max_side));
    }
    // Values in the other byte order are turned round first.
    if (!dtype.attr("isnative").cast<bool>()) array = array.attr("astype")(dtype.attr("newbyteorder")("="));
    return array;
}

// Without the interpreter's lock: reads only the array's memory.
Pixels pixels_of(const ArrayLayout& a) {
    Pixels p;
    p.view.width = static_cast<int>(a.width);
    p.view.height = static_cast<int>(a.height);
    const auto address = reinterpret_cast<std::uintptr_t>(a.data);
    if (a.kind == 'i' && a.item_size == 4 && a.column_step == 4 && a.row_step >= 4 * a.width && a.row_step % 4 == 0 &&
        address % alignof(std::int32_t) == 0) {
        p.view.pixels = reinterpret_cast<const std::int32_t*>(a.data);
        p.view.row_stride = a.row_step / 4;
        return p;
    }
    p.copy.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    const OutOfRange bad = convert_any(a, p.copy.data());
    if (bad.found) {
        char value[64];
        std::snprintf(value, sizeof value, "%.0Lf", bad.value);
        throw py::value_error(std::string("anglerot: the value ") + value + " at row " + std::to_string(bad.row) +
                              ", column " + std::to_string(bad.column) + " does not fit a 32-bit signed integer");
    }
    p.view.pixels = p.copy.data();
    p.view.row_stride = a.width;
    return p;
}

// What Python sees of a measurement: plain fields and the search as arrays.
struct Result {
    int status;
    std::string diagnostic;
    double angle;
    std::string angle_text, rota_in;
    int trials, brightest_column, chosen_trial;
    py::array_t<float> turn_radians, turn_degrees;
    py::array_t<std::int32_t> turn_peaks, turn_trials;
    py::array_t<std::uint8_t> turn_kinds;
    std::optional<double> range_low, range_high, fit_angle, fit_error;
    std::string warnings;
    py::object path = py::none();
};

py::dict to_dict(const Result& r) {
    py::dict d;
    d["path"] = r.path;
    d["status"] = r.status;
    d["diagnostic"] = r.diagnostic;
    d["angle"] = r.angle;
    d["angle_text"] = r.angle_text;
    d["trials"] = r.trials;
    d["brightest_column"] = r.brightest_column;
    d["chosen_trial"] = r.chosen_trial;
    d["range_low"] = r.range_low;
    d["range_high"] = r.range_high;
    d["fit_angle"] = r.fit_angle;
    d["fit_error"] = r.fit_error;
    d["warnings"] = r.warnings;
    return d;
}

Result to_python(const anglerot::Measurement& m) {
    const auto n = static_cast<py::ssize_t>(m.turns.size());
    Result r{static_cast<int>(m.status), m.diagnostic, m.angle, m.angle_text, m.rota_in, m.trials,
             m.brightest_column, m.chosen_trial, py::array_t<float>(n), py::array_t<float>(n),
             py::array_t<std::int32_t>(n), py::array_t<std::int32_t>(n), py::array_t<std::uint8_t>(n),
             m.trust.range_low, m.trust.range_high, m.trust.fit_angle, m.trust.fit_error, m.trust.warnings};
    auto radians = r.turn_radians.mutable_unchecked<1>();
    auto degrees = r.turn_degrees.mutable_unchecked<1>();
    auto peaks = r.turn_peaks.mutable_unchecked<1>();
    auto trials = r.turn_trials.mutable_unchecked<1>();
    auto kinds = r.turn_kinds.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        const anglerot::Turn& t = m.turns[static_cast<std::size_t>(i)];
        radians(i) = t.radians;
        degrees(i) = t.degrees;
        peaks(i) = t.peak;
        trials(i) = t.trial;
        kinds(i) = static_cast<std::uint8_t>(t.kind);
    }
    return r;
}

// Set once, when the module is imported; the module keeps the type alive.
py::handle& error_type() {
    static py::handle type;
    return type;
}

[[noreturn]] void raise(int status, const std::string& diagnostic, py::object measurement) {
    py::object error = error_type()(diagnostic);
    error.attr("status") = status;
    error.attr("diagnostic") = diagnostic;
    error.attr("measurement") = std::move(measurement);
    PyErr_SetObject(error_type().ptr(), error.ptr());
    throw py::error_already_set();
}

py::object measure(const py::handle& image) {
    const py::array array = as_checked_array(image);
    const ArrayLayout layout{static_cast<const char*>(array.data()), array.shape(0), array.shape(1),
                             array.strides(0), array.strides(1), array.dtype().kind(), array.itemsize()};
    anglerot::Measurement m;
    {
        py::gil_scoped_release unlocked;
        const Pixels pixels = pixels_of(layout);
        m = anglerot::measure(pixels.view);
    }
    py::object result = py::cast(to_python(m));
    if (!m.ok()) raise(static_cast<int>(m.status), m.diagnostic, result);
    return result;
}

// The file system's own bytes, whatever the name's encoding.
std::string file_name(const py::handle& path) {
    std::string name = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    // As open() says it: the system would read the name only up to it.
    if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    return name;
}

// A workspace lent to one call at a time: two threads measuring in one at
// once would write each other's rasters.
class LentWorkspace {
public:
    class Loan {
    public:
        explicit Loan(LentWorkspace& lent) : lent_(lent) {
            if (lent.busy_.exchange(true)) throw py::value_error("anglerot: this Workspace is in use by another call");
        }
        ~Loan() { lent_.busy_ = false; }
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        anglerot::Workspace& workspace() { return lent_.workspace_; }

    private:
        LentWorkspace& lent_;
    };

private:
    anglerot::Workspace workspace_;
    std::atomic<bool> busy_{false};
};

py::object measure_file(const py::object& path, LentWorkspace* lent) {
    const std::string name = file_name(path);
    anglerot::Measurement m;
    {
        std::optional<LentWorkspace::Loan> loan;
        if (lent != nullptr) loan.emplace(*lent);
        py::gil_scoped_release unlocked;
        m = loan ? anglerot::measure_file(name, loan->workspace()) : anglerot::measure_file(name);
    }
    Result r = to_python(m);
    r.path = py::module_::import("os").attr("fspath")(path);
    py::object result = py::cast(std::move(r));
    if (!m.ok()) raise(static_cast<int>(m.status), m.diagnostic, result);
    return result;
}

py::list measure_files(const py::iterable& paths, int threads) {
    if (threads < 1) throw py::value_error("anglerot: threads must be 1 or more, not " + std::to_string(threads));
    std::vector<py::object> given;
    std::vector<std::string> names;
    for (const py::handle path : paths) {
        given.push_back(py::module_::import("os").attr("fspath")(path));
        names.push_back(file_name(path));
    }
    std::vector<anglerot::Measurement> found;
    {
        py::gil_scoped_release unlocked;
        found = anglerot::measure_files(names, threads);
    }
    py::list results;
    for (std::size_t i = 0; i < found.size(); ++i) {
        Result r = to_python(found[i]);
        r.path = given[i];
        results.append(py::cast(std::move(r)));
    }
    return results;
}

py::array_t<std::int32_t> read_pgm(const py::object& path) {
    const std::string name = file_name(path);
    auto read = std::make_unique<anglerot::ReadResult>();
    {
        py::gil_scoped_release unlocked;
        *read = anglerot::read_pgm(name);
    }
    if (!read->ok()) raise(static_cast<int>(read->status), read->diagnostic, py::none());
    // The array owns the pixels read: no copy.
    auto* pixels = new std::vector<std::int32_t>(std::move(read->image.pixels));
    py::capsule owner(pixels, [](void* p) { delete static_cast<std::vector<std::int32_t>*>(p); });
    const py::ssize_t width = read->image.width;
    return py::array_t<std::int32_t>({static_cast<py::ssize_t>(read->image.height), width},
                                     {static_cast<py::ssize_t>(sizeof(std::int32_t)) * width,
                                      static_cast<py::ssize_t>(sizeof(std::int32_t))},
                                     pixels->data(), owner);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The anglerot measurement on numpy arrays and files (see the anglerot package).";
    // pybind11 looks numpy's API up once, in a function-local static whose
    // import may give the interpreter's lock away: a second thread reaching
    // it then waits on the guard with the lock held, and neither moves. Done
    // here, under the import's lock, no call ever meets it first.
    py::module_::import("numpy");
    py::detail::npy_api::get();
    // The docstrings name their own signatures, in Python's terms.
    py::options options;
    options.disable_function_signatures();

    static py::exception<std::runtime_error> error(m, "AnglerotError", PyExc_RuntimeError);
    error.attr("__doc__") =
        "The input gives no angle: anglerot would have stopped on it, or the frame's reader refused it.\n\n"
        "str(error) and error.diagnostic hold what anglerot would print on standard error (for a\n"
        "refused frame, the batch row's diagnostic); error.measurement is the Measurement (with the\n"
        "search made so far) when measure() or measure_file() raised, None when read_pgm() did;\n"
        "error.status is anglerot's exit status, or 5 for a frame measure_file()'s reader refused:\n" +
        status_list();
    error_type() = error;

    py::class_<Result>(m, "Measurement",
                       "What anglerot gives for one image: the angle it writes to rota.in and the whole search.\n\n"
                       "The turn_* arrays hold one entry per turn of the strip, in the order the search made\n"
                       "them; turn_kinds holds TRIAL, PROBE_AHEAD or PROBE_BEHIND.")
        .def_readonly("status", &Result::status,
                      "0 for an angle; otherwise, as in error.measurement or a failed result of measure_files(),\n"
                      "the status AnglerotError carries.")
        .def_readonly("diagnostic", &Result::diagnostic,
                      "What anglerot would print on standard error (for a refused frame, the batch row's).")
        .def_readonly("angle", &Result::angle, "The angle in degrees, the single-precision value of rota.in.")
        .def_readonly("angle_text", &Result::angle_text, "The angle as rota.in writes it, e.g. '-1.5040143'.")
        .def_readonly("rota_in", &Result::rota_in, "The whole of rota.in, e.g. ' -1.5040143\\n'.")
        .def_readonly("trials", &Result::trials, "The number of trials anglerot reports.")
        .def_readonly("brightest_column", &Result::brightest_column,
                      "The image's brightest column, from 1, as 'Colonne maximale' shows it.")
        .def_readonly("chosen_trial", &Result::chosen_trial, "The trial whose angle is the result, from 1.")
        .def_readonly("turn_radians", &Result::turn_radians, "float32: each turn's angle in radians.")
        .def_readonly("turn_degrees", &Result::turn_degrees, "float32: each turn's angle as 'Angle recu' shows it.")
        .def_readonly("turn_peaks", &Result::turn_peaks, "int32: the brightest column mean of each turned strip.")
        .def_readonly("turn_kinds", &Result::turn_kinds, "uint8: TRIAL, PROBE_AHEAD or PROBE_BEHIND.")
        .def_readonly("turn_trials", &Result::turn_trials, "int32: the trial each turn belongs to, from 1.")
        .def_readonly("range_low", &Result::range_low,
                      "Degrees: the low end of the bracket the search's peaks allow; None when open or no angle.")
        .def_readonly("range_high", &Result::range_high,
                      "Degrees: the high end of that bracket; None when open or no angle.")
        .def_readonly("fit_angle", &Result::fit_angle,
                      "Degrees: an independent straight-line fit of the bright feature; None without one.")
        .def_readonly("fit_error", &Result::fit_error, "Degrees: the fit's standard error; None without a fit.")
        .def_readonly("warnings", &Result::warnings,
                      "Words joined by ';' (column-at-edge, hot-column, flat, open-range, wide-range, no-line, disagrees, "
                      "elsewhere, several-lines).")
        .def_readonly("path", &Result::path, "The path measure_file() or measure_files() was given; None for measure().")
        .def("to_dict", &to_dict,
             "to_dict() -> dict\n\n"
             "Every field but the turn_* arrays, by name (path first): one row of a table, e.g.\n"
             "pandas.DataFrame([m.to_dict() for m in anglerot.measure_files(paths)]).")
        .def("__repr__", [](const Result& r) {
            return "<anglerot.Measurement angle=" + r.angle_text + " trials=" + std::to_string(r.trials) +
                   " brightest_column=" + std::to_string(r.brightest_column) + ">";
        });

    m.def("measure", &measure, py::arg("image"),
          "measure(image) -> Measurement\n\n"
          "Measures a 2-D integer array (rows, columns) as anglerot measures rotain.pgm, bit for bit.\n"
          "Any integer dtype whose values fit a 32-bit signed integer, any memory layout; at most\n"
          "2200 x 2200. The interpreter's lock is released while it measures.\n\n"
          "Raises AnglerotError (with the program's diagnostic) when anglerot would stop without an\n"
          "angle, TypeError for an array of floats or booleans, ValueError for a wrong shape or a\n"
          "value out of range.");
    py::class_<LentWorkspace>(m, "Workspace",
                              "Memory for measure_file() to keep between calls: the program's rasters and room for a\n"
                              "file's bytes (about 40 MB of address space, pages taken as used). One per thread: a\n"
                              "Workspace in use by one call raises ValueError in another.")
        .def(py::init<>(), "Workspace()");
    m.def("measure_file", &measure_file, py::arg("path"), py::arg("workspace") = py::none(),
          "measure_file(path, workspace=None) -> Measurement\n\n"
          "Reads and measures one file as anglerot-batch does: binary PGM, PNG, TIFF and FITS by their\n"
          "readers, anything else as the program reads rotain.pgm (never opened for writing). The\n"
          "angle, trials, column and trust fields are, bit for bit, those of the batch's row for the\n"
          "file. The interpreter's lock is released for the whole call. A thread measuring many files\n"
          "passes its own Workspace, which keeps the memory from one call to the next.\n\n"
          "Raises AnglerotError with the batch row's status and diagnostic when the file gives no\n"
          "angle: 1 to 3 as the program (naming rotain.pgm), 5 for a frame its reader refused.");
    m.def("measure_files", &measure_files, py::arg("paths"), py::arg("threads") = 1,
          "measure_files(paths, threads=1) -> list[Measurement]\n\n"
          "measure_file() on every path, by `threads` threads inside the library, each with a workspace\n"
          "of its own, the interpreter's lock released throughout. The results are in the order of\n"
          "`paths`; a file that gives no angle raises nothing: its result has the status and diagnostic\n"
          "of the batch's row (status != 0, angle 0, angle_text '').");
    m.def("read_pgm", &read_pgm, py::arg("path"),
          "read_pgm(path) -> numpy.ndarray\n\n"
          "Reads a plain grey map with anglerot's own reading rules; returns an int32 array of\n"
          "shape (height, width). Raises AnglerotError, with the text anglerot would print (naming\n"
          "rotain.pgm), when anglerot could not read the file.");
    m.attr("TRIAL") = static_cast<int>(anglerot::TurnKind::trial);
    m.attr("PROBE_AHEAD") = static_cast<int>(anglerot::TurnKind::probe_ahead);
    m.attr("PROBE_BEHIND") = static_cast<int>(anglerot::TurnKind::probe_behind);
    m.attr("MAX_SIDE") = anglerot::max_side;
    m.attr("__version__") = anglerot::version();
}
