#include "platform/rtl/Forms.h"

#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/core/MessageTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Rtl {

namespace {
// The number of the quit request among the messages of the application's target.
constexpr std::uint32_t WM_QUIT = 0x0012;
} // namespace

// The quit request is a message like any other, so that it waits in the loop's order behind what was posted
// before it, and can be looked for and taken out while it waits.
struct TApplication::TQuitTarget : Core::TMessageTarget {
    explicit TQuitTarget(TApplication& app) : App(app) {}
    void HandleMessage(const Core::TMessage& message) override {
        if (message.Msg == WM_QUIT) App.QuitReceived();
    }
    TApplication& App;
};

TCustomForm::~TCustomForm() {
    if (Application()->FMainForm == this) Application()->FMainForm = nullptr;
}

void TCustomForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    switch (action) {
    case caNone:
        break;
    case caHide:
    case caMinimize:
        Hide();
        break;
    case caFree:
        Free();
        break;
    }
}

void TCustomForm::BeforeDestruction() {
    TComponent::BeforeDestruction();
    if (FDestroyed) return;
    FDestroyed = true;
    if (OnDestroy) OnDestroy(this);
}

void TApplication::HandleException(TObject* sender, std::exception_ptr e) {
    if (!e) e = std::current_exception();
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    if (OnException)
        OnException(sender, e);
    else
        ShowException(e);
}

std::string TApplication::ExceptionMessage(const std::exception_ptr& e) { return DescribeException(e).Message; }

void TApplication::ShowException(const std::exception_ptr& e) {
    std::string message = ExceptionMessage(e);
    if (ShowExceptionProc) {
        ShowExceptionProc(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.c_str());
}

TApplication::TApplication() : FQuitTarget(new TQuitTarget(*this)) {}

TApplication::~TApplication() { delete FQuitTarget; }

void TApplication::Terminate() {
    // A copy: a procedure may remove itself.
    auto procs = FTerminateProcs;
    for (auto& [id, proc] : procs)
        if (proc && !proc()) return;
    PostQuit();
}

bool TApplication::QuitPending() const { return Core::HasMessage(FQuitTarget->Handle(), WM_QUIT); }

bool TApplication::RemoveQuit() { return Core::RemoveMessage(FQuitTarget->Handle(), WM_QUIT); }

void TApplication::PostQuit() { Core::PostMessage(FQuitTarget->Handle(), WM_QUIT, 0, 0); }

void TApplication::QuitReceived() {
    FTerminated = true;
    if (QuitLoopProc)
        QuitLoopProc(FExitCode);
    else
        Core::quit(FExitCode);
}

int TApplication::Run() {
    if (FTerminated) return FExitCode;
    int code = RunLoopProc ? RunLoopProc() : Core::run();
    FTerminated = true;
    return code;
}

int TApplication::AddTerminateProc(TTerminateProc proc) {
    int id = FNextProcId++;
    FTerminateProcs.emplace_back(id, std::move(proc));
    return id;
}

void TApplication::RemoveTerminateProc(int id) {
    FTerminateProcs.erase(std::remove_if(FTerminateProcs.begin(), FTerminateProcs.end(),
                                         [id](const auto& p) { return p.first == id; }),
                          FTerminateProcs.end());
}

namespace {
struct TExitProcs {
    std::mutex Lock;
    int NextId = 1;
    bool Hooked = false;
    std::vector<std::pair<int, std::function<void()>>> Procs;
};
TExitProcs& ExitProcs() {
    static auto* procs = new TExitProcs; // reached from the process's exit handlers
    return *procs;
}
} // namespace

int AddExitProc(std::function<void()> proc) {
    TExitProcs& e = ExitProcs();
    std::lock_guard<std::mutex> g(e.Lock);
    if (!e.Hooked) {
        // A fallback for programs that leave without Halt or RunExitProcs. It runs before the static objects
        // made before this point are destroyed.
        e.Hooked = true;
        std::atexit([] { RunExitProcs(); });
    }
    int id = e.NextId++;
    e.Procs.emplace_back(id, std::move(proc));
    return id;
}

void RemoveExitProc(int id) {
    TExitProcs& e = ExitProcs();
    std::lock_guard<std::mutex> g(e.Lock);
    e.Procs.erase(std::remove_if(e.Procs.begin(), e.Procs.end(), [id](const auto& p) { return p.first == id; }),
                  e.Procs.end());
}

void RunExitProcs() {
    TExitProcs& e = ExitProcs();
    for (;;) {
        std::function<void()> proc;
        {
            std::lock_guard<std::mutex> g(e.Lock);
            if (e.Procs.empty()) return;
            proc = std::move(e.Procs.back().second);
            e.Procs.pop_back();
        }
        try {
            if (proc) proc();
        } catch (const std::exception& ex) {
            Core::OutputDebugString(std::string("Exit procedure failed: ") + ex.what());
        } catch (...) {
            Core::OutputDebugString("Exit procedure failed");
        }
    }
}

void Halt(int exitCode) {
    RunExitProcs();
    std::fflush(nullptr);
    std::exit(exitCode);
}

TApplication* Application() {
    // Never freed: forms and handlers may reach it until the very end of the program.
    static TApplication* app = New<TApplication>();
    return app;
}

bool TApplication::HelpContext(std::intptr_t context) {
    bool callHelp = true;
    if (OnHelp) OnHelp(HELP_CONTEXT, context, callHelp);
    if (!callHelp || !ShowHelpProc) return false;
    ShowHelpProc(context);
    return true;
}

} // namespace Rtl
