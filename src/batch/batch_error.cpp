/*
 * Joins what failed to the system's text for an error number.
 */
#include "batch/batch_error.hpp"

#include <cstring>

namespace anglerot::batch {

std::string system_message(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace anglerot::batch
