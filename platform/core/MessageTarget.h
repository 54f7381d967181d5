#pragma once
// Targets of numbered messages, in place of the windows that messages were posted to: a target has a handle; a
// message posted to the handle waits in the main loop until the loop delivers it to the target. Targets live on
// the main thread; messages may be posted from any thread. A handle whose target is gone takes no messages, and
// messages still waiting for it are dropped.

#include <cstdint>

namespace Core {

using TMessageHandle = std::uint32_t;

struct TMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

class TMessageTarget {
public:
    TMessageTarget();
    virtual ~TMessageTarget();
    TMessageTarget(const TMessageTarget&) = delete;
    TMessageTarget& operator=(const TMessageTarget&) = delete;

    TMessageHandle Handle() const { return FHandle; }
    // Called on the main thread for every message delivered.
    virtual void HandleMessage(const TMessage& message) = 0;

private:
    TMessageHandle FHandle;
};

// Queues the message for the target; false when the handle names no target.
bool PostMessage(TMessageHandle target, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Whether a message with that number waits for the target in the calling thread's queue, looked at without
// taking it. Only the main thread has a queue: on other threads the answer is false.
bool HasMessage(TMessageHandle target, std::uint32_t msg);
// Takes the first waiting message with that number out of the target's queue, so that it is never delivered;
// true when there was one. Only the main thread has a queue: on other threads nothing is taken (false).
bool RemoveMessage(TMessageHandle target, std::uint32_t msg);

} // namespace Core
