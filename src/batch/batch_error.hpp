#pragma once
// A failure of the batch itself (not of an image): unreadable list, unwritable
// CSV, no scratch space, a report that disagrees with the rows. It ends the
// batch with status 2 and its message: one line, or one per difference the
// report found (--watch says a failed page and goes on).
#include <stdexcept>
#include <string>

namespace anglerot::batch {

struct BatchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "what: <strerror(err)>", for messages about a failed system call.
std::string system_message(const std::string& what, int err);

}  // namespace anglerot::batch
