/*
 * Builds the text for a stopped run: a locus line when the statement has a number, the fixed trace
 * line, then the error itself.
 */
#include "api/diagnostic.hpp"

#include <cerrno>
#include <cstring>

#include "frame/failure.hpp"

namespace anglerot::api {

namespace {

constexpr std::string_view trace_line =
    "Traceback: not available; run the program under a debugger for a call trace\n";

std::string locus_line(Locus at) {
    // Statement 0 means no locus, so the text then begins with the trace line.
    if (at.statement == 0) return {};
    std::string line = "At line " + std::to_string(at.statement) + " of file " + frame::main_source;
    if (at.names_file) line += " (Unit " + std::to_string(frame::file_unit) + " \"rotain.pgm\")";
    return line + "\n";
}

}  // namespace

std::string runtime_diagnostic(Locus at, std::string_view text) {
    std::string out = locus_line(at);
    out += trace_line;
    out += "Run-time error: ";
    out += text;
    out += '\n';
    return out;
}

std::string memory_diagnostic(Locus at) {
    std::string out = locus_line(at);
    out += trace_line;
    out += "Operating system error: ";
    // ENOMEM is named outright, so the message does not depend on what errno holds by now.
    out += std::strerror(ENOMEM);
    out += "\nMemory allocation failed\n";
    return out;
}

}  // namespace anglerot::api
