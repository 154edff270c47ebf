// The one place where the pipeline's measurement becomes the public
// header's: its statuses, its numbers and its trust fields.
#pragma once

#include <anglerot/anglerot.hpp>

#include "pipeline/measurement.hpp"

namespace anglerot::api {

Measurement to_public(const pipeline::Measurement& measured);
Status public_status(result::RowStatus status);

}  // namespace anglerot::api
