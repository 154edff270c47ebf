// What a Workspace holds between calls: the pipeline's own workspace.
#pragma once

#include <anglerot/anglerot.hpp>

#include "pipeline/workspace.hpp"

namespace anglerot {

// The library's own: hidden like everything else but the public functions.
struct __attribute__((visibility("hidden"))) Workspace::Parts : pipeline::Workspace {};

}  // namespace anglerot
