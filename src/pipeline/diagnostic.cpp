#include "pipeline/diagnostic.hpp"

#include <cerrno>
#include <cstring>

#include "frame/failure.hpp"

namespace anglerot::pipeline {

namespace {

namespace words = frame::diagnostic;

// The lines every stop begins with: where, when a statement was under way,
// then that no trace is given.
std::string opening_lines(Locus at) {
    std::string out;
    if (at.statement != 0) {
        out.append(words::at_line).append(std::to_string(at.statement)).append(words::of_file).append(frame::main_source);
        if (at.names_file) out.append(words::unit).append(std::to_string(frame::file_unit)).append(" \"rotain.pgm\")");
        out += '\n';
    }
    out.append(words::traceback) += '\n';
    return out;
}

}  // namespace

std::string runtime_diagnostic(Locus at, std::string_view text) {
    std::string out = opening_lines(at);
    out.append(words::runtime_error).append(text) += '\n';
    return out;
}

std::string memory_diagnostic(Locus at) {
    std::string out = opening_lines(at);
    out.append(words::system_error).append(std::strerror(ENOMEM)) += '\n';
    out.append(words::memory_refused) += '\n';
    return out;
}

}  // namespace anglerot::pipeline
