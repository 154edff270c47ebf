#pragma once
// The progress line on standard error: images done by this run, done by an
// earlier one, failed, still to go, the rate and the time left, redrawn at
// most four times a second. Only when standard error is a terminal;
// otherwise it does nothing.
#include <cstddef>
#include <string>

namespace anglerot::batch {

// Seconds on the monotonic clock: the progress line's and --watch's intervals.
double now_seconds();

// The line's text, for `done` of `total` images after `seconds`; `already`
// more were done before. `waiting`: --watch, with nothing to measure.
std::string progress_text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                          std::size_t already = 0, bool waiting = false);

class Progress {
  public:
    static constexpr int redraw_ms = 250;

    Progress(int fd, std::size_t total, std::size_t already = 0);
    bool active() const { return active_; }
    // --watch: the counts so far become the base of the next round of
    // `to_measure` images (update() counts from 0 again), and the line says it
    // waits when nothing is left.
    void begin_round(std::size_t to_measure, std::size_t already);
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
    std::size_t already_;
    std::size_t base_done_ = 0;
    std::size_t base_failed_ = 0;
    bool watching_ = false;
    bool active_;
    bool shown_ = false;
    double start_ = 0;
    double last_draw_ = -1;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
};

}  // namespace anglerot::batch
