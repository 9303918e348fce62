/*
 * Splits the work into shares told apart by first and step, runs share 0 on the calling thread and
 * the others on threads of their own where possible, and returns once all are done.
 */
#include "cipher/share_out.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tw {

void ShareOut(std::size_t count,
              const std::function<void(std::size_t first, std::size_t step)>& share) {
    constexpr std::size_t kPerThread = 1024;
    constexpr std::size_t kMostThreads = 8;
    // 5000 items give 4 parts; fewer than 2048, even 0, give one, run without a new thread.
    std::size_t parts = std::clamp<std::size_t>(count / kPerThread, 1, kMostThreads);
    std::vector<std::thread> running;
    try {
        running.reserve(parts - 1);
    } catch (const std::bad_alloc&) {
        // Still free to change here, as no share has been handed its step yet.
        parts = 1;
    }
    std::size_t started = 1;
    for (; started < parts; ++started) {
        try {
            running.emplace_back(share, started, parts);
        } catch (const std::system_error&) {
            break;
        }
    }
    // Shares whose threads could not be started are run here.
    for (std::size_t t = started; t < parts; ++t) share(t, parts);
    share(0, parts);
    for (std::thread& t : running) t.join();
}

}  // namespace tw
