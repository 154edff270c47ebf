#pragma once
// What a frame is, for every way a folder's files reach the batch: the
// folder scan of PATH and --from, and the files completed during --watch.
#include <sys/stat.h>

#include <string>

namespace anglerot::batch {

// In the order the skipped files are reported.
enum class NotAFrame { no, hidden, missing, unreadable, other_format, not_regular };

// A writer's temporary name is often hidden until its rename: never a frame,
// never a folder to scan, never said to be skipped.
bool hidden_name(const std::string& name);

// The entry `name` of the directory `dir_fd` is a frame when it is not
// hidden and is named *.pgm, or is a regular file whose first bytes are
// those of a plain grey map, a PNM of any kind (a colour one gets a row that
// says why it is not read), a PNG, a TIFF or a FITS file. Only regular files
// are opened, without waiting: a FIFO is never one.
NotAFrame not_a_frame(int dir_fd, const std::string& name);

// fstatat, but a path said not to be there (ENOENT) is looked at once more,
// at once, before it is taken as gone: one refused look must not take a
// folder for a frame or drop a frame. Returns 0, or -1 with errno set.
int look_at(int dir_fd, const char* path, struct stat& st, int flags);

// "that is not a regular file", "that are not regular files": the words
// after "N file(s) of the directories given".
std::string why_not_a_frame(NotAFrame why, bool many);

}  // namespace anglerot::batch
