/*
 * Keeps one status line current on a terminal by overwriting it in place; on any other descriptor
 * update(), clear() and finish() write nothing. update() stores the round's counts and redraws
 * when forced, when no line is showing or when the redraw interval has passed, while wait_ms()
 * tells a waiting caller how long until that interval ends. begin_round() carries the finished
 * round into base totals, so the counts passed in start again from zero each round.
 */
#include "batch/output/progress.hpp"
#include "sys/calls.hpp"
#include "sys/process.hpp"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace anglerot::batch {

double now_seconds() {
    timespec t{};
    sys::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

namespace {

std::string duration_text(double seconds) {
    const long s = std::lround(seconds);
    char text[48];
    // Rounding comes before the unit is chosen, so 59.6 gives "1m00s", not "60s"; 3725 gives
    // "1h02m".
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, (s / 60) % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lds", s);
    return text;
}

void write_fully(int fd, const std::string& text) {
    // A terminal that refuses the line loses the line, nothing more.
    int ignored = 0;
    sys::write_all(fd, text.data(), text.size(), ignored);
}

}  // namespace

std::string progress_text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                          std::size_t already, bool waiting) {
    char text[200];
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // The counts are unsigned: without the test, done above total would wrap to a huge number.
    const std::size_t to_go = total > done ? total - done : 0;
    std::string left = "--";
    // With 30 of 90 done in 60 seconds, the rate is 0.5/s and 60 to go gives "2m00s".
    if (to_go == 0)
        left = "0s";
    else if (rate > 0)
        left = duration_text(static_cast<double>(to_go) / rate);
    if (waiting && to_go == 0)
        std::snprintf(text, sizeof text, "%zu done, %zu already done, %zu failed, waiting for frames", done, already,
                      failed);
    else
        std::snprintf(text, sizeof text, "%zu done, %zu already done, %zu failed, %zu to go, %.1f/s, %s left", done,
                      already, failed, to_go, rate, left.c_str());
    return text;
}

Progress::Progress(int fd, std::size_t total, std::size_t already)
    : fd_(fd), total_(total), already_(already), active_(sys::isatty(fd) == 1) {
    start_ = now_seconds();
}

void Progress::begin_round(std::size_t to_measure, std::size_t already) {
    base_done_ += done_;
    base_failed_ += failed_;
    done_ = failed_ = 0;
    // After a round of 10, a round of 5 makes the total 15; start_ stays, so the rate spans all
    // rounds.
    total_ = base_done_ + to_measure;
    already_ = already;
    watching_ = true;
}

void Progress::draw(std::size_t done, std::size_t failed) {
    const double now = now_seconds();
    done_ = done;
    failed_ = failed;
    last_draw_ = now;
    // CR, the line, then erase whatever a longer earlier line left.
    write_fully(fd_, "\r" + progress_text(base_done_ + done, total_, base_failed_ + failed, now - start_, already_,
                                           watching_) +
                         "\x1b[K");
    shown_ = true;
}

void Progress::update(std::size_t done, std::size_t failed, bool force) {
    if (!active_) return;
    done_ = done;
    failed_ = failed;
    if (force || !shown_ || (now_seconds() - last_draw_) * 1000 >= redraw_ms) draw(done, failed);
}

int Progress::wait_ms() const {
    if (!active_) return -1;
    const double due = last_draw_ + redraw_ms / 1000.0 - now_seconds();
    // Rounded up: a remaining 0.3 ms cut to 0 would make the caller spin until the redraw is due.
    return due <= 0 ? 0 : static_cast<int>(std::ceil(due * 1000));
}

void Progress::clear() {
    if (active_ && shown_) write_fully(fd_, "\r\x1b[K");
    // The next update() then draws at once, whatever the interval.
    shown_ = false;
}

void Progress::finish(std::size_t done, std::size_t failed) {
    if (!active_) return;
    draw(done, failed);
    write_fully(fd_, "\n");
    shown_ = false;
    active_ = false;
}

}  // namespace anglerot::batch
