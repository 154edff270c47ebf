#pragma once
// The names of what an image's scratch directory holds: the one list the
// batch prepares, reads and removes by.
#include <array>

namespace anglerot::batch {

// The frame, as the program opens it: a link to the image or a copy of it.
inline constexpr const char* image_file_name = "rotain.pgm";
// The program's result file.
inline constexpr const char* result_file_name = "rota.in";
// With the program measuring: the worker's assessment of its angle, as a
// worker's result (worker_result.hpp).
inline constexpr const char* assessment_file_name = "assessment";
// Beside it, for --report: the pictures of the image (report/pictures.hpp).
inline constexpr const char* pictures_file_name = "pictures";

// In the scratch area itself, with --report: the searches of the frames
// measured, for the page (report/search_store.hpp).
inline constexpr const char* searches_file_name = "searches";

// Everything the worker and the program may leave in the directory.
inline constexpr std::array<const char*, 4> scratch_file_names{result_file_name, assessment_file_name,
                                                                pictures_file_name, image_file_name};

}  // namespace anglerot::batch
