/*
 * Turns the command line into Options, or into text to print or a usage error. CLI11 fills the
 * plain options directly, while numbers and the shard are first held as text in Unchecked, so that
 * their errors carry this program's own wording. After parsing, single values are checked, then
 * how the options go together, and last the values that depend on others are filled in. The help
 * text takes its columns, statuses and warnings from the tables that define them.
 */
#include "batch/plan/options.hpp"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <charconv>

#include "batch/output/csv.hpp"
#include "result/status.hpp"
#include "result/warning.hpp"
#include "sys/process.hpp"

#ifndef ANGLEROT_VERSION
#error "ANGLEROT_VERSION comes from the project version in CMake"
#endif

namespace anglerot::batch {
namespace {

// The whole text must be digits: "8x" stops before the end, while "", "+8", "-8" and " 8" fail at
// the start. A number too large for unsigned is an error too, not a wrapped value.
bool parse_unsigned(std::string_view text, unsigned& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "K/N" with 1 <= K <= N.
std::string check_shard(const std::string& text, unsigned& k, unsigned& n) {
    // Splits at the first slash: "3/8" gives k = 3 and n = 8, while "3/8/2" fails because "8/2" is
    // not a number.
    const auto slash = text.find('/');
    if (slash == std::string::npos || !parse_unsigned(std::string_view(text).substr(0, slash), k) ||
        !parse_unsigned(std::string_view(text).substr(slash + 1), n))
        return "--shard takes K/N, as in 3/8";
    // k and n are already written when this refuses them, so the caller must not use them after a
    // non-empty answer.
    if (n == 0 || k == 0 || k > n) return "--shard K/N needs 1 <= K <= N";
    return {};
}

// A whole number from `low` to `high`, with a message that says so.
std::string check_whole(const std::string& option, const std::string& text, unsigned low, unsigned high,
                        unsigned& value) {
    const std::string wanted = option + " takes a whole number from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not '" + text + "'";
    // An empty string means success. `value` may have been set even when the range test fails, as
    // with 5000 for a limit of 4096.
    return parse_unsigned(text, value) && value >= low && value <= high ? std::string() : wanted;
}

// Line breaks become spaces, and those left at the end are removed, so that a parser message fits
// on one line.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The CSV's header, broken after a comma to fit the help's width.
std::string wrapped_columns() {
    // Counted in characters, with each name's comma included.
    constexpr std::size_t width = 100;
    std::string out;
    std::size_t line = 0;
    for (std::size_t at = 0; at < csv_header().size();) {
        std::size_t end = csv_header().find(',', at);
        // The piece runs up to and including the comma; the last column has none and takes the
        // rest.
        end = end == std::string::npos ? csv_header().size() : end + 1;
        // With 95 characters on the line, a piece of 8 would make 103, so it starts a new line.
        if (line + (end - at) > width) {
            out += '\n';
            line = 0;
        }
        out.append(csv_header(), at, end - at);
        line += end - at;
        at = end;
    }
    return out;
}

// Read from the table of row statuses, so a status added there appears in the help without a
// change here.
std::string status_list() {
    std::string out;
    for (const auto& s : result::row_statuses) out.append(out.empty() ? "" : ", ").append(s.text);
    return out;
}

std::string warning_list() {
    std::string out;
    for (const auto& w : result::warning_words) out.append(out.empty() ? "" : ", ").append(w.word);
    return out;
}

// What --help says before the options.
std::string description() {
    return
        "Measures many images as anglerot does, each in a scratch directory of its own, by worker processes\n"
        "that measure image after image (one that crashes costs its image's row, and another takes its place),\n"
        "and writes one CSV row per image, of these columns:\n" + wrapped_columns() + "\n"
        "The status column holds one of " + status_list() + " (their meanings: man anglerot-batch).\n"
        "The warnings column joins with ';', in this order:\n" + warning_list() + ".\n"
        "A PATH is an image or a directory of *.pgm files and of frames found by their content (binary PGM,\n"
        "PNG, TIFF, FITS).";
}

}  // namespace

// Counts the processors this process may run on, not those of the machine: started under taskset
// with four cores, it gives 4. If the mask cannot be read, the answer is 1, so the result is never
// 0.
unsigned available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sys::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return 1;
}

namespace {

// Option values checked once the command line is parsed.
struct Unchecked {
    // Empty stands for an option that was not given; check_values() then leaves the matching field
    // of Options as it was.
    std::string shard;
    std::string jobs;
    std::string report_interval;
};

// The parser keeps references to the fields bound here and writes to them during parse(), so
// `options` and `unchecked` must both outlive that call.
void declare_options(CLI::App& app, Options& options, Unchecked& unchecked) {
    std::string& shard = unchecked.shard;
    std::string& jobs = unchecked.jobs;
    std::string& report_interval = unchecked.report_interval;
    app.add_option("PATH", options.paths, "images, or directories of *.pgm images and frames (sorted by name)");
    app.add_option("--from", options.from, "read the paths from FILE, one a line (- for standard input)")
        ->type_name("FILE");
    app.add_flag("-0,--null", options.null_separated, "the --from list is separated by NUL bytes, not lines");
    app.add_flag("-r,--recursive", options.recursive, "take the *.pgm files and frames of subdirectories too");
    app.add_option("-o,--output", options.output,
                   "write the CSV to FILE, resuming from the rows it already holds (default: standard output)")
        ->type_name("FILE");
    app.add_option("-j,--jobs", jobs, "images measured at once (default: the cores available)")->type_name("N");
    app.add_option("--shard", shard, "measure only part K of N of the list (K from 1)")->type_name("K/N");
    app.add_flag("--run-program", options.run_program,
                 "run the anglerot program on each plain grey map instead of measuring it with the same code in "
                 "the worker (the assessment then measures it a second time)");
    // The implied --run-program is not set here but in parse_options(), once parsing and the
    // checks are over.
    app.add_option("--program", options.program, "with --run-program, the anglerot to run (default: the one "
                   "beside this program); implies --run-program")
        ->type_name("PATH");
    app.add_option("--report", options.report,
                   "once the batch is done, write an HTML page about it to FILE, from the searches the workers "
                   "hand over (only rows kept from an earlier run are searched again)")
        ->type_name("FILE");
    app.add_flag("--retry-failed", options.retry_failed, "measure again the images whose row has a non-zero status");
    app.add_option("--watch", options.watch,
                   "measure each frame written or moved into DIR (taken as a PATH folder's are), until SIGINT or SIGTERM")
        ->type_name("DIR");
    app.add_option("--report-interval", report_interval,
                   "with --watch, rewrite the --report page at most once in SECONDS (default 60)")
        ->type_name("SECONDS");
}

// The first problem with the values, or "".
std::string check_values(const Unchecked& unchecked, Options& options) {
    // Writes the converted numbers into `options` as it goes and stops at the first problem, so on
    // an error some fields may be set already.
    if (!unchecked.shard.empty()) {
        std::string problem = check_shard(unchecked.shard, options.shard_k, options.shard_n);
        if (!problem.empty()) return problem;
    }
    if (!unchecked.jobs.empty()) {
        std::string problem = check_whole("--jobs", unchecked.jobs, 1, 4096, options.jobs);
        if (!problem.empty()) return problem;
    }
    if (!unchecked.report_interval.empty()) {
        std::string problem =
            check_whole("--report-interval", unchecked.report_interval, 1, 86400, options.report_interval);
        if (!problem.empty()) return problem;
        // Tested only when the option was given, so that its default does not demand --watch.
        if (!options.watch) return "--report-interval applies to --watch";
    }
    return {};
}

// The first option that does not go with the others, or "".
std::string check_combination(const Options& options) {
    // Counts the sources in use: a PATH together with --watch makes 2 and is refused. Several PATH
    // arguments count as one source.
    if ((options.from ? 1 : 0) + (options.paths.empty() ? 0 : 1) + (options.watch ? 1 : 0) > 1)
        return "give PATH arguments, --from or --watch, one of them";
    if (!options.from && !options.watch && options.paths.empty())
        return "no images: give PATH arguments, --from FILE or --watch DIR";
    // Looks at the number of shards, not at whether the option was typed: --shard 1/1 selects the
    // whole list and passes.
    if (options.watch && (options.shard_n > 1 || options.recursive))
        return "--watch takes neither --shard nor --recursive";
    if (options.null_separated && !options.from) return "--null applies to a --from list";
    // Tells an option given with an empty name, as in --output "", from one not given at all,
    // which is allowed.
    if (options.output && options.output->empty()) return "--output needs a file name";
    if (options.report && options.report->empty()) return "--report needs a file name";
    return {};
}

}  // namespace

// Runs the steps in an order that matters: declare, parse, check, then fill in defaults. `options`
// is complete only when no text for help, version or an error is returned; before that it may be
// partly filled.
ParseOutcome parse_options(int argc, char** argv, Options& options) {
    CLI::App app{description(), "anglerot-batch"};
    app.set_version_flag("--version", std::string("anglerot-batch ") + ANGLEROT_VERSION);
    Unchecked unchecked;
    declare_options(app, options, unchecked);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {ParseOutcome::Kind::done, app.help()};
    } catch (const CLI::CallForVersion& version) {
        // The version text comes without a line end, so one is added.
        return {ParseOutcome::Kind::done, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        return {ParseOutcome::Kind::usage_error, one_line(error.what())};
    }
    // Goes before check_combination(), which reads the shard_n that is converted here.
    std::string problem = check_values(unchecked, options);
    if (problem.empty()) problem = check_combination(options);
    if (!problem.empty()) return {ParseOutcome::Kind::usage_error, problem};
    if (options.program) options.run_program = true;
    // check_whole() refuses a typed 0, so 0 here means that --jobs was not given.
    if (options.jobs == 0) options.jobs = available_cores();
    return {};
}

}  // namespace anglerot::batch
