// measure_files(): many files by a few threads, each in a workspace of its own.
#include <anglerot/anglerot.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "api/public_measurement.hpp"
#include "pipeline/silent_voice.hpp"

namespace anglerot {

namespace {

// Takes the next file not taken until none is left.
void measure_share(const std::vector<std::string>& paths, std::vector<Measurement>& results,
                   std::atomic<std::size_t>& next) noexcept {
    std::unique_ptr<Workspace> workspace;
    try {
        workspace = std::make_unique<Workspace>();
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t i = next++; i < paths.size(); i = next++)
        results[i] = workspace ? measure_file(paths[i], *workspace) : api::to_public(pipeline::out_of_memory());
}

}  // namespace

std::vector<Measurement> measure_files(const std::vector<std::string>& paths, int threads) {
    std::vector<Measurement> results(paths.size());
    std::atomic<std::size_t> next{0};
    const std::size_t wanted = std::min(paths.size(), static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<std::thread> running;
    try {
        running.reserve(wanted);
        // The caller's thread is one of them.
        while (running.size() + 1 < wanted)
            running.emplace_back(measure_share, std::cref(paths), std::ref(results), std::ref(next));
    } catch (const std::exception&) {
        // Fewer threads than asked: those running share the files.
    }
    // The caller's thread is one of them.
    measure_share(paths, results, next);
    for (std::thread& t : running) t.join();
    return results;
}

}  // namespace anglerot
