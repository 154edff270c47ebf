// Memory for a whole file read in at once.
#pragma once

#include <cstddef>

namespace anglerot::image {

struct FileMemory {
    char* bytes = nullptr;
    std::size_t length = 0;  // what munmap takes back
};

// Fresh memory for `size` bytes: huge pages where whole ones fit, and every
// page taken from the system at once. A page fault apiece costs more than the
// read, and a huge page for the last few bytes would cost more memory than the
// file. Nothing ({nullptr, 0}) when the memory is refused.
FileMemory take_file_memory(std::size_t size);

}  // namespace anglerot::image
