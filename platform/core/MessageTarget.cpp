/*
 * Delivers numbered messages to objects by handle, through closures queued in the main loop.
 * PostMessage records an id and number in the handle's pending list, then posts a closure carrying
 * the full message; when the loop runs it, Deliver hands the message over only if its id is still
 * listed. HasMessage and RemoveMessage look at that list alone. One mutex guards the handle table
 * and the lists.
 */
#include "platform/core/MessageTarget.h"

#include "platform/core/MainLoop.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Core {

namespace {

// Id tells apart messages that share a number. With number 5 posted twice as ids 1 and 2,
// RemoveMessage(5) erases id 1: its closure later finds nothing and returns, while id 2 is still
// delivered.
struct TPending {
    std::uint64_t Id;
    std::uint32_t Msg;
};

struct TTargets {
    std::mutex Lock;
    TMessageHandle LastHandle = 0;
    std::uint64_t LastId = 0;
    std::unordered_map<TMessageHandle, TMessageTarget*> Targets;
    std::unordered_map<TMessageHandle, std::vector<TPending>> Pending;
};

TTargets& Registry() {
    static TTargets* registry = new TTargets; // outlives every static target of the process
    return *registry;
}

void Deliver(TMessageHandle handle, std::uint64_t id, const TMessage& message) {
    TMessageTarget* target = nullptr;
    {
        TTargets& r = Registry();
        std::lock_guard<std::mutex> guard(r.Lock);
        auto pending = r.Pending.find(handle);
        if (pending == r.Pending.end()) return; // the target went away meanwhile
        auto& list = pending->second;
        auto it = std::find_if(list.begin(), list.end(), [id](const TPending& p) { return p.Id == id; });
        if (it == list.end()) return; // taken out of the queue (RemoveMessage)
        // Off the list before the handler runs, so HasMessage called from the handler does not
        // count the message being handled.
        list.erase(it);
        auto t = r.Targets.find(handle);
        if (t != r.Targets.end()) target = t->second;
    }
    // The lock is released by now: it is not recursive, and a handler may post messages or destroy
    // targets.
    if (target) target->HandleMessage(message);
}

} // namespace

TMessageTarget::TMessageTarget() {
    TTargets& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // After 4294967295 the counter wraps to 0, which is skipped, as is a handle still in use.
    do {
        FHandle = ++r.LastHandle;
    } while (FHandle == 0 || r.Targets.count(FHandle));
    r.Targets[FHandle] = this;
    r.Pending[FHandle];
}

TMessageTarget::~TMessageTarget() {
    TTargets& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Targets.erase(FHandle);
    r.Pending.erase(FHandle);
}

bool PostMessage(TMessageHandle target, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    std::uint64_t id;
    {
        TTargets& r = Registry();
        std::lock_guard<std::mutex> guard(r.Lock);
        auto pending = r.Pending.find(target);
        if (pending == r.Pending.end()) return false;
        id = ++r.LastId;
        // Listed before the closure is posted, or the main thread could run Deliver first and drop
        // the message.
        pending->second.push_back({id, msg});
    }
    const TMessage message{msg, wParam, lParam};
    post([target, id, message] { Deliver(target, id, message); });
    return true;
}

bool HasMessage(TMessageHandle target, std::uint32_t msg) {
    if (!isMainThread()) return false;
    TTargets& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    auto pending = r.Pending.find(target);
    if (pending == r.Pending.end()) return false;
    return std::any_of(pending->second.begin(), pending->second.end(), [msg](const TPending& p) { return p.Msg == msg; });
}

bool RemoveMessage(TMessageHandle target, std::uint32_t msg) {
    if (!isMainThread()) return false;
    TTargets& r = Registry();
    std::lock_guard<std::mutex> guard(r.Lock);
    auto pending = r.Pending.find(target);
    if (pending == r.Pending.end()) return false;
    auto& list = pending->second;
    auto it = std::find_if(list.begin(), list.end(), [msg](const TPending& p) { return p.Msg == msg; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

} // namespace Core
