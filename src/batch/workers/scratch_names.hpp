#pragma once
// The names of what an image's scratch directory holds: the one list the
// batch prepares, reads and removes by.
#include <array>

namespace anglerot::batch {

// The frame, as the program opens it: a link to the image or a copy of it.
inline constexpr const char* image_file_name = "rotain.pgm";
// The program's result file.
inline constexpr const char* result_file_name = "rota.in";
// The worker's assessment of the angle (assessment_file.hpp).
inline constexpr const char* assessment_file_name = "assessment";
// Beside it, for --report: the pictures of the image (report/pictures.hpp).
inline constexpr const char* pictures_file_name = "pictures";
// The fingerprint of the bytes a worker measured, one line.
inline constexpr const char* fingerprint_file_name = "fingerprint";

// Everything the worker and the program may leave in the directory.
inline constexpr std::array<const char*, 5> scratch_file_names{
    result_file_name, assessment_file_name, pictures_file_name, fingerprint_file_name, image_file_name};

}  // namespace anglerot::batch
