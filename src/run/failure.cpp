#include "run/failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/connection.hpp"
#include "text/integer_format.hpp"

namespace anglerot::run {

namespace {

struct Locus {
    const char* source = nullptr;
    int statement = 0;
    int unit = 0;  // 0: no current connection
    const char* name = nullptr;
};

Locus locus;
bool failing = false;
int diagnostic_fd = 2;

[[noreturn]] void exit_process(int status) { _exit(status); }
ProcessEnd process_end = exit_process;

[[noreturn]] void end(int status) {
    process_end(status);
    _exit(status);  // a hook that returns still ends the process
}

void append_int(std::string& line, int value) {
    char digits[text::integer_text_capacity];
    line.append(digits, text::format_integer(value, digits));
}

// Diagnostic lines go out one by one, unbuffered; a refusal changes nothing.
void diagnostic_line(const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(diagnostic_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void locus_line() {
    if (locus.source == nullptr) return;
    std::string line = "At line ";
    append_int(line, locus.statement);
    line += " of file ";
    line += locus.source;
    if (locus.unit != 0) {
        line += " (Unit ";
        append_int(line, locus.unit);
        if (locus.name != nullptr) {
            line += " \"";
            line += locus.name;
            line += "\")";
        } else {
            line += ")";
        }
    }
    line += '\n';
    diagnostic_line(line);
}

void trace_line() {
    diagnostic_line("Traceback: not available; run the program under a debugger for a call trace\n");
}

// A second stop while one is under way ends the process at once.
void enter_fatal_stop() {
    if (failing) end(status_reentered);
    failing = true;
}

[[noreturn]] void runtime_form(std::string_view text, int status) {
    enter_fatal_stop();
    locus_line();
    trace_line();
    // The failure being reported is the one that counts: refusals met while
    // writing out are not examined again.
    text::write_out_all(false);
    std::string line = "Run-time error: ";
    line += text;
    line += '\n';
    diagnostic_line(line);
    end(status);
}

}  // namespace

Operation::Operation(const char* source, int statement) {
    locus.source = source;
    locus.statement = statement;
    locus.unit = 0;
    locus.name = nullptr;
}

Operation::~Operation() { locus = Locus{}; }

void set_current_connection(int unit, const char* name) {
    locus.unit = unit;
    locus.name = name;
}

void runtime_failure(std::string_view text) { runtime_form(text, status_runtime); }

void unmeasurable_input(std::string_view text) {
    locus = Locus{};
    runtime_form(text, status_unmeasurable);
}

void system_failure(std::string_view text) {
    const int error = errno;
    enter_fatal_stop();
    text::write_out_all(false);
    locus_line();
    trace_line();
    std::string line = "Operating system error: ";
    line += std::strerror(error);
    line += '\n';
    diagnostic_line(line);
    line.assign(text);
    line += '\n';
    diagnostic_line(line);
    end(status_memory);
}

void normal_stop() {
    locus = Locus{main_source, 131, 0, nullptr};
    // Output that never reached its file is a failure, not a success.
    text::write_out_all(true);
    end(status_normal);
}

void set_process_end(ProcessEnd e) { process_end = e; }

void throw_stopped(int status) { throw Stopped{status}; }

void set_diagnostic_fd(int fd) { diagnostic_fd = fd; }

void reset_for_next_run() {
    failing = false;
    locus = Locus{};
    text::reset_connections();
}

}  // namespace anglerot::run
