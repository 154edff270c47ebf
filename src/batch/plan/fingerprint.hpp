#pragma once
// A frame's identity: where it really lives and which bytes it holds. Rows
// are matched by these, never by the path as it was typed.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "result/frame_result.hpp"

namespace anglerot::batch {

using result::Fingerprint;

// `path` with symbolic links, "." and ".." resolved; for a path that does not
// resolve (a missing file, a dangling link), its absolute form with "." and
// ".." removed by name. `cwd` is absolute.
std::string canonical_path(const std::string& path, const std::string& cwd);

// The fingerprint of a readable regular file (opened read-only); empty
// fields for anything else, so that a missing file matches a missing file.
Fingerprint fingerprint_of(const std::string& path);

// Copies the regular file `source` to `name` in the directory `dir_fd`
// (read-only for its owner) and fingerprints the very bytes copied. Returns
// nothing, with nothing made, when `source` is not a readable regular file.
// Throws BatchError when the copy cannot be written.
std::optional<Fingerprint> copy_with_fingerprint(const std::string& source, int dir_fd, const char* name);

// Keeps the first of the entries that are the same frame; `canonical` is
// filled with the identity of each kept entry.
void drop_same_frames(std::vector<std::string>& list, std::vector<std::string>& canonical, const std::string& cwd);

}  // namespace anglerot::batch
