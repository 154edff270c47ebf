#pragma once
// Scratch directories: one per batch under $TMPDIR, named
// "anglerot-batch.<pid>.<random>" and locked (flock) for as long as the batch
// lives, holding one fresh directory per image in which rotain.pgm is a
// symbolic link to the image (a copy of it for the program), and the
// report's pictures until the batch ends. A batch killed outright cannot
// clean up, so every batch first removes the directories whose owner is gone.
#include <optional>
#include <string>

#include "batch/plan/fingerprint.hpp"

namespace anglerot::batch {

inline constexpr const char* scratch_prefix = "anglerot-batch.";

// $TMPDIR, or /tmp when it is unset or empty.
std::string temporary_root();

// Removes the scratch directories under `root` that belong to this user and
// whose batch no longer runs (unlocked, owner pid gone). Returns how many.
int remove_abandoned(const std::string& root);

// Removes the entry `name` of the directory `dir_fd`, with everything below
// it; symbolic links are removed, never followed. Returns 0 or an errno.
int remove_tree(int dir_fd, const char* name);

class ScratchArea {
  public:
    // Throws BatchError when the directory cannot be made.
    explicit ScratchArea(const std::string& root);
    ~ScratchArea();
    ScratchArea(const ScratchArea&) = delete;
    ScratchArea& operator=(const ScratchArea&) = delete;

    const std::string& path() const { return path_; }

    // A fresh directory for one image, its rotain.pgm a link to `image`
    // (an absolute path). Returns its name within path(); throws BatchError.
    std::string prepare(const std::string& image);
    // The same, but a readable regular image is copied in instead: the
    // program may open rotain.pgm for writing, and a user's frame must never
    // be. `measured` gets the copied bytes' fingerprint (empty for a link).
    std::string prepare_copy(const std::string& image, Fingerprint& measured);
    // The first line of the image directory's rota.in (at most a few hundred
    // bytes); empty when there is none.
    std::string read_result(const std::string& name) const;
    // The worker's assessment file of the image directory, whole; empty when
    // there is none (or when it is beyond any the worker writes).
    std::string read_assessment(const std::string& name) const;
    bool has_assessment(const std::string& name) const;
    // Moves the worker's pictures out of the image directory into the
    // scratch area, where they stay until the batch ends; returns their path,
    // empty when there are none.
    std::string keep_pictures(const std::string& name);
    // Removes an image directory and all it holds. Returns true when it held
    // only what a worker leaves (no walk through it was needed).
    bool discard(const std::string& name) noexcept;

  private:
    // At most the first line (and a few kilobytes) of a file in the area.
    std::string read_first_line(const std::string& path, bool must_read = false) const;
    std::string path_;
    int fd_ = -1;
    unsigned long next_ = 0;
    unsigned long next_pictures_ = 0;
};

}  // namespace anglerot::batch
