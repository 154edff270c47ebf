#pragma once
// The list of images to measure, in the order given, without duplicates.
#include <string>
#include <vector>

namespace batch {

// Adds one PATH argument: a directory stands for its *.pgm entries (sorted by
// name, hidden names left out); with `recursive`, for those of its
// subdirectories too, each in its place in the sorted order (symbolic links
// to directories are not followed). Anything else, a missing file included,
// is taken as it is: measuring it tells what is wrong with it.
// Throws BatchError when a directory cannot be listed.
void add_path(std::vector<std::string>& list, const std::string& path, bool recursive);

// The paths of a list file, one per line, LF or CR LF (or per NUL-terminated
// item when `separator` is '\0'); empty items are skipped. Throws BatchError when the
// file cannot be read; `name` is used in the message.
std::vector<std::string> read_list(int fd, char separator, const std::string& name);

// Keeps the first occurrence of each path (paths compared as text).
void drop_duplicates(std::vector<std::string>& list);

// Shard k of n (k from 1): the entries whose position, counted from 0, leaves
// k - 1 when divided by n. The n shards are disjoint and cover the list.
std::vector<std::string> shard_of(const std::vector<std::string>& list, unsigned k, unsigned n);

}  // namespace batch
