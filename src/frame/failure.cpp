#include "frame/failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <charconv>

#include "frame/connection.hpp"
#include "sys/calls.hpp"
#include "sys/exit.hpp"

namespace anglerot::frame {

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

[[noreturn]] void exit_process(Ending ending) { sys::leave(exit_status(ending)); }
ProcessEnd process_end = exit_process;

[[noreturn]] void end(Ending ending) {
    process_end(ending);
    sys::leave(exit_status(ending));  // a hook that returns still ends the process
}

// A diagnostic line built without taking memory: a stop for exhausted
// memory must still be able to speak. Every text the program reports is far
// shorter than the capacity.
class Line {
public:
    Line& operator<<(std::string_view piece) {
        const std::size_t n = std::min(piece.size(), sizeof text_ - used_);
        std::memcpy(text_ + used_, piece.data(), n);
        used_ += n;
        return *this;
    }
    Line& operator<<(int value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
    }
    // Goes out at once, unbuffered; a refusal changes nothing.
    void write_out() {
        *this << "\n";
        int ignored = 0;
        sys::write_all(diagnostic_fd, text_, used_, ignored);
    }

private:
    char text_[1024];
    std::size_t used_ = 0;
};

void locus_line() {
    if (locus.source == nullptr) return;
    Line line;
    line << diagnostic::at_line << locus.statement << diagnostic::of_file << locus.source;
    if (locus.unit != 0) {
        line << diagnostic::unit << locus.unit;
        if (locus.name != nullptr) {
            line << " \"" << locus.name << "\")";
        } else {
            line << ")";
        }
    }
    line.write_out();
}

void trace_line() { (Line() << diagnostic::traceback).write_out(); }

// A second stop while one is under way ends the process at once.
void enter_fatal_stop() {
    if (failing) end(Ending::stop_within_stop);
    failing = true;
}

[[noreturn]] void runtime_form(std::string_view text, Ending ending) {
    enter_fatal_stop();
    locus_line();
    trace_line();
    // The failure being reported is the one that counts: refusals met while
    // writing out are not examined again.
    write_out_all(false);
    (Line() << diagnostic::runtime_error << text).write_out();
    end(ending);
}

}  // namespace

Operation::Operation(const Statement& statement) {
    locus.source = statement.source;
    locus.statement = statement.number;
    locus.unit = 0;
    locus.name = nullptr;
}

Operation::~Operation() { locus = Locus{}; }

void set_current_connection(int unit, const char* name) {
    locus.unit = unit;
    locus.name = name;
}

void runtime_failure(std::string_view text) { runtime_form(text, Ending::runtime_failure); }

void unmeasurable_input(std::string_view text) {
    locus = Locus{};
    runtime_form(text, Ending::unmeasurable_input);
}

void memory_failure() {
    enter_fatal_stop();
    write_out_all(false);
    locus_line();
    trace_line();
    (Line() << diagnostic::system_error << std::strerror(ENOMEM)).write_out();
    (Line() << diagnostic::memory_refused).write_out();
    end(Ending::memory_refused);
}

void normal_stop() {
    locus = Locus{statement::normal_stop.source, statement::normal_stop.number, 0, nullptr};
    // Output that never reached its file is a failure, not a success.
    write_out_all(true);
    end(Ending::normal);
}

void set_process_end(ProcessEnd e) { process_end = e; }

void throw_stopped(Ending ending) { throw Stopped{exit_status(ending), ending}; }

void set_diagnostic_fd(int fd) { diagnostic_fd = fd; }

void reset_for_next_run() {
    failing = false;
    locus = Locus{};
    reset_connections();
}

}  // namespace anglerot::frame
