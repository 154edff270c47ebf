#pragma once
// A CSV file is replaced whole, never edited in place: the new text goes to a
// hidden file beside it, reaches the disk, and is renamed over the old one,
// so that a crash at any moment leaves the old file or the new one.
#include <string>

namespace anglerot::batch {

// The hidden name beside `path` that replacements of it start from.
std::string replacement_prefix(const std::string& path);

// Writes `bytes` as the new content of `path` (its mode kept as `mode`) and
// returns a descriptor of the new file, open for reading and writing and
// already locked (flock), so that no other batch can take it in between.
// Throws BatchError; the old file is then untouched.
int replace_whole(const std::string& path, const std::string& bytes, unsigned mode);

// Removes replacements left by a batch killed in the middle of one. Call it
// with the file's lock held.
void remove_abandoned_replacements(const std::string& path);

// Throws BatchError unless a file can be made (and is removed again) in the
// folder of `path`: `what` names the output in the message.
void check_folder_writable(const std::string& path, const std::string& what);

}  // namespace anglerot::batch
