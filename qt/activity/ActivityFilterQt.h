#pragma once
// The Qt host's watch for user activity: an application-wide event filter that calls back on every event that
// shows a user at work (a window moved or resized, a key pressed, the mouse moved, pressed, released, double
// clicked or its wheel turned, over a window's frame too). Key releases, text input, timers and paints are no
// activity. Removed when the watch is destroyed.

#include <functional>
#include <memory>

namespace ActivityQt {

class TActivityWatch {
public:
    explicit TActivityWatch(std::function<void()> onActivity);
    ~TActivityWatch();
    TActivityWatch(const TActivityWatch&) = delete;
    TActivityWatch& operator=(const TActivityWatch&) = delete;

    // Whether an event of that type (QEvent::Type) counts as activity.
    static bool IsActivity(int eventType);

private:
    struct TFilter;
    std::unique_ptr<TFilter> FFilter;
};

// A watch as a shared handle, for hosts that hand out installers of the form (stamp) -> handle.
std::shared_ptr<void> InstallActivityWatch(std::function<void()> onActivity);

} // namespace ActivityQt
