// The loading sequence's statements as the library takes them: a stop is a
// thrown result with the program's diagnostic, never an exit.
#pragma once

#include <anglerot/anglerot.hpp>

#include <string>
#include <string_view>

#include "api/diagnostic.hpp"
#include "frame/failure.hpp"
#include "frame/statements.hpp"

namespace anglerot::api {

struct Stopped {
    Status status;
    std::string diagnostic;
};

struct LibrarySteps {
    struct Statement {};
    Statement at(const frame::Statement& statement) {
        locus = {statement.number, statement.on_input};
        return {};
    }
    [[noreturn]] void fail(std::string_view text) {
        throw Stopped{Status::runtime_error, runtime_diagnostic(locus, text)};
    }
    [[noreturn]] void out_of_memory() { throw Stopped{Status::out_of_memory, memory_diagnostic(locus)}; }
    void announce() {}

    Locus locus;
};

static_assert(static_cast<int>(Status::out_of_memory) == frame::status_memory);
static_assert(static_cast<int>(Status::runtime_error) == frame::status_runtime);
static_assert(static_cast<int>(Status::unmeasurable) == frame::status_unmeasurable);

}  // namespace anglerot::api
