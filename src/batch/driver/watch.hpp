#pragma once
// --watch DIR: measures each frame of the folder once it is complete, that is
// once it is closed after writing or moved in (inotify's close-write and
// moved-to events; a file still being written is never taken), and the
// frames already there when the watch starts, until a stop signal (SIGINT,
// SIGTERM, SIGHUP) or the folder goes away.
#include <functional>
#include <string>

#include "batch/driver/round.hpp"

namespace anglerot::batch {

// What every round shares, and what the watch itself needs.
struct WatchSetup : BatchParts {
    std::string cwd;
    std::function<void(const std::string&)> say;
};

// Returns the exit status: 0, or 1 when a watched frame's row failed.
// Throws BatchError when the folder cannot be watched, goes away, or a row
// cannot be written.
int watch_folder(const WatchSetup& setup);

}  // namespace anglerot::batch
