#pragma once
// Waits of the carousel family on a condition: bounded by a time-out, and on the main thread serving the main
// loop in short slices meanwhile, so that a worker waiting for the main thread is never held up by the wait.

#include "platform/core/MainLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace TNModel::TNWait {

// Waits until pred() holds (lock held when it is asked) or timeoutMs passed (negative: no limit); returns pred().
template <class Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Pred pred, std::int64_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    const bool serve = Core::isMainThread();
    while (!pred()) {
        auto slice = Clock::now() + std::chrono::milliseconds(serve ? 10 : 1000);
        if (!infinite) {
            if (Clock::now() >= deadline) return pred();
            slice = std::min(slice, deadline);
        }
        cv.wait_until(lock, slice);
        if (serve && !pred()) {
            lock.unlock();
            Core::processPending();
            lock.lock();
        }
    }
    return true;
}

} // namespace TNModel::TNWait
