/*
 * Installs one dispatcher as the application's message handler and passes each message to a list
 * of handlers, newest first. The free functions create, use and drop the single chain under
 * gChainLock. Dispatch does not take that lock, so the list has its own, FLock.
 */
#include "service/packs/cxcontrols/ApplicationMessageHook.h"

#include "platform/rtl/Exceptions.h"

#include <memory>
#include <mutex>
#include <vector>

namespace CXControls {

namespace {

class TApplicationMessageHook {
public:
    TApplicationMessageHook() {
        Rtl::TApplication* app = Rtl::Application();
        const TMessageHandler previous = app->OnMessage;
        app->OnMessage = Dispatcher();
        // The handler found in the event becomes entry 0, so the reverse walk in Dispatch reaches
        // it last.
        if (previous) FEntries.push_back(previous);
    }
    ~TApplicationMessageHook() {
        Rtl::TApplication* app = Rtl::Application();
        // A handler that another party put in the event later is left in place.
        if (app->OnMessage == Dispatcher()) app->OnMessage = nullptr;
    }
    TMessageHandler Dispatcher() { return TMessageHandler::Bind<&TApplicationMessageHook::Dispatch>(this); }

    void Add(const TMessageHandler& handler) {
        // Once the dispatcher is replaced, a handler added here would sit in a list that the event
        // no longer reaches.
        Rtl::Assert(Rtl::Application()->OnMessage == Dispatcher(), "ApplicationMessageHook has been removed",
                    "ApplicationMessageHook");
        std::lock_guard lock(FLock);
        FEntries.push_back(handler);
    }
    void Remove(const TMessageHandler& handler) {
        std::lock_guard lock(FLock);
        for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
            if (*it == handler) {
                FEntries.erase(it);
                return;
            }
    }

private:
    void Dispatch(Rtl::TMsg& msg, bool& handled) {
        std::lock_guard lock(FLock);
        // A copy, so that a handler that breaks the rule and changes the chain does not pull the list away.
        const std::vector<TMessageHandler> entries = FEntries;
        for (auto it = entries.rbegin(); it != entries.rend() && !handled; ++it) (*it)(msg, handled);
    }
    // Recursive, because handlers run with the lock held and a nested message loop can re-enter
    // Dispatch on the same thread.
    std::recursive_mutex FLock;
    std::vector<TMessageHandler> FEntries;
};

std::mutex gChainLock;
std::unique_ptr<TApplicationMessageHook> gChain;

} // namespace

void AddApplicationMessageHook(const TMessageHandler& handler) {
    std::lock_guard lock(gChainLock);
    if (!gChain) gChain = std::make_unique<TApplicationMessageHook>();
    gChain->Add(handler);
}

void RemoveApplicationMessageHook(const TMessageHandler& handler) {
    std::lock_guard lock(gChainLock);
    if (gChain) gChain->Remove(handler);
}

void DestroyApplicationMessageHook() {
    std::lock_guard lock(gChainLock);
    gChain.reset();
}

} // namespace CXControls
