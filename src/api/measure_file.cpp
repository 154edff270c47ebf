// measure_file(): a file read as anglerot-batch reads a frame, then measured.
#include <anglerot/anglerot.hpp>

#include "api/fp_scope.hpp"
#include "api/public_measurement.hpp"
#include "api/workspace.hpp"
#include "pipeline/silent_voice.hpp"

namespace anglerot {

Measurement measure_file(const std::string& path, Workspace& workspace) {
    const api::FpScope fp;
    return api::to_public(pipeline::measure_silently(path.c_str(), pipeline::FrameJob{}, workspace.parts()));
}

Measurement measure_file(const std::string& path) {
    Workspace workspace;
    return measure_file(path, workspace);
}

}  // namespace anglerot
