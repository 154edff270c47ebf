#pragma once
// The progress line on standard error: done / total, images per second, time
// left and failures so far, redrawn at most four times a second. Only when
// standard error is a terminal; otherwise it does nothing.
#include <cstddef>
#include <string>

namespace batch {

// The line's text, for `done` of `total` images after `seconds`.
std::string progress_text(std::size_t done, std::size_t total, std::size_t failed, double seconds);

class Progress {
  public:
    static constexpr int redraw_ms = 250;

    Progress(int fd, std::size_t total);
    bool active() const { return active_; }
    // Redraws when the last drawing is at least redraw_ms old, or `force`.
    void update(std::size_t done, std::size_t failed, bool force = false);
    // Milliseconds until the next redraw is due; -1 when inactive.
    int wait_ms() const;
    // Removes the line, before a message is written to the terminal.
    void clear();
    // Draws the final state and ends the line.
    void finish(std::size_t done, std::size_t failed);

  private:
    void draw(std::size_t done, std::size_t failed);
    int fd_;
    std::size_t total_;
    bool active_;
    bool shown_ = false;
    double start_ = 0;
    double last_draw_ = -1;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
};

}  // namespace batch
