#pragma once
// The list of images to measure, in the order given, without duplicates.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "batch/plan/frame_rule.hpp"

namespace anglerot::batch {

// The files of scanned directories that were not taken, by reason, so that
// the batch can say what it left out.
class Skipped {
  public:
    static constexpr std::size_t names_kept = 5;
    void add(NotAFrame reason, const std::string& path);
    // One line per reason: the count and the first few names.
    std::vector<std::string> lines() const;

  private:
    struct Group {
        std::size_t count = 0;
        std::vector<std::string> first;
    };
    std::map<NotAFrame, Group> groups_;
};

// Adds one PATH argument: a directory stands for its frames (frame_rule.hpp),
// sorted by name; with
// `recursive`, for those of its subdirectories too, each in its place in the
// sorted order (symbolic links to directories are not followed). The other
// files of a directory go to `skipped`. Anything else, a missing file
// included, is taken as it is: measuring it tells what is wrong with it.
// Throws BatchError when a directory cannot be listed.
void add_path(std::vector<std::string>& list, const std::string& path, bool recursive,
              Skipped* skipped = nullptr);

// The paths of a list file, one per line, LF or CR LF (or per NUL-terminated
// item when `separator` is '\0'); empty items are skipped. Throws BatchError when the
// file cannot be read; `name` is used in the message.
std::vector<std::string> read_list(int fd, char separator, const std::string& name);

// Keeps the first occurrence of each path (paths compared as text).
void drop_duplicates(std::vector<std::string>& list);

// Shard k of n (k from 1): the entries whose position, counted from 0, leaves
// k - 1 when divided by n. The n shards are disjoint and cover the list.
std::vector<std::string> shard_of(const std::vector<std::string>& list, unsigned k, unsigned n);

}  // namespace anglerot::batch
