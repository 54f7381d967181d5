/*
 * Drives the outside test tool through its automation object, from the robot that owns the project
 * name and from two kinds of worker thread. Activating the robot makes the object and opens the
 * project; only then can the keep-alive thread be started or a script be run. The keep-alive
 * thread makes an application object of its own and sits inside one long RunRoutine call, so
 * stopping it means asking the runner to stop and then waiting. Deactivation and destruction both
 * pass through that stop.
 */
#include "addons/testhooks/impTestCompleteHelpers.h"

#include "foundation/framework/services/intService.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/ComServer.h"
#include "platform/rtl/Exceptions.h"

#include <utility>

namespace TestHooks {

using Rtl::Intf;

namespace {
constexpr std::uint32_t StartWaitMs = 10000;
constexpr std::uint32_t StartGraceMs = 500;

[[noreturn]] void RaiseUnableToOpen(const std::string& fileName) {
    throw Rtl::Exception(Core::Format("Unable to open \"%s\" TestComplete project", {fileName}));
}

// The tool's project is opened unless it is open already (compared exactly).
void OpenProject(ITestCompleteServer* tc, const std::string& fileName) {
    if (tc->GetProjectFileName() != fileName && !tc->OpenProject(fileName)) RaiseUnableToOpen(fileName);
}
} // namespace

Intf<ITestCompleteServer> CreateTestCompleteServer() {
    // The cast gives null for a server of another type as well, so that case ends in the same
    // error as a missing one.
    auto* server = BaseRuntime::NelkoInstalled()
                       ? dynamic_cast<Rtl::TComServer*>(BaseRuntime::Nelko()->GetComServer())
                       : nullptr;
    if (!server) throw Rtl::EOleSysError("Unable to create the TestComplete application: the program has no automation server");
    Intf<Rtl::IInterface> object;
    try {
        object = server->CreateComObject(CLASS_TestCompleteApplication);
    } catch (const Rtl::EOleSysError& e) {
        throw Rtl::EOleSysError("Unable to create the TestComplete application: " + e.Message());
    }
    Intf<ITestCompleteServer> tc = Rtl::Supports<ITestCompleteServer>(object);
    if (!tc) throw Rtl::EOleSysError("Unable to create the TestComplete application: " + std::string(Rtl::Messages::IntfCastError));
    return tc;
}

// ---- TUIRobot

void TUIRobot::BeforeDestruction() {
    // Done here and not in a destructor: the derived ActiveChanging can still be reached, and it
    // is what ends the keep-alive thread.
    SetActive(false);
    Rtl::TInterfacedObject::BeforeDestruction();
}

void TUIRobot::SetActive(bool value) {
    if (value == FActive) return;
    // Runs before FActive is touched. If opening the project raises during activation, FActive is
    // still false and the next SetActive(true) tries again.
    ActiveChanging(value);
    const bool old = FActive;
    FActive = value;
    ActiveChanged(old);
}

void TUIRobot::CheckActive(const std::string& methodName) {
    if (!FActive) throw Rtl::Exception(Core::Format("Method %s can't be called when active = false!", {methodName}));
}

// ---- TKeepEngineAliveThread

TKeepEngineAliveThread::TKeepEngineAliveThread(std::string projectFile, std::string routineName, std::string unitName)
    : Core::TThread(true), FProjectFile(std::move(projectFile)), FRoutineName(std::move(routineName)),
      FUnitName(std::move(unitName)), FEvent(Core::CreateEvent(false, false, "KEAThreadEvent")) {}

TKeepEngineAliveThread* TKeepEngineAliveThread::Start(const std::string& projectFile, const std::string& routineName,
                                                      const std::string& unitName) {
    auto* thread = Rtl::New<TKeepEngineAliveThread>(projectFile, routineName, unitName);
    thread->Resume();
    // Ends early on the event, which Execute sets once the project is open and also when it fails
    // before that.
    Core::WaitForSingleObject(thread->FEvent, StartWaitMs);
    // Waits on the thread itself, to catch a routine that ends at once. A routine that keeps
    // running costs the full 500 ms here.
    Core::WaitForSingleObject(thread->Handle(), StartGraceMs);
    if (thread->Finished()) {
        thread->Free();
        throw Rtl::Exception("Unable to start TestComplete keep alive thread!");
    }
    return thread;
}

TKeepEngineAliveThread::~TKeepEngineAliveThread() { Core::CloseHandle(FEvent); }

void TKeepEngineAliveThread::BeforeDestruction() {
    // Skipped when Execute has already run to its end, since no routine is left to stop.
    if (!FStopMarked) StopEngine();
    Core::TThread::BeforeDestruction();
}

void TKeepEngineAliveThread::Execute() {
    try {
        Intf<ITestCompleteServer> tc = CreateTestCompleteServer();
        {
            // StopEngine reads FTC from another thread, hence the lock.
            std::lock_guard<std::mutex> g(FLock);
            FTC = tc;
        }
        OpenProject(tc.get(), FProjectFile);
        Core::SetEvent(FEvent);
        tc->RunRoutine(FUnitName, FRoutineName);
    } catch (...) {
        // The creator sees only that the thread has ended.
    }
    // Covers a failure before the first SetEvent; without it Start would sit out its whole 10
    // seconds.
    Core::SetEvent(FEvent);
    FStopMarked = true;
    Terminate();
}

void TKeepEngineAliveThread::StopEngine() {
    Intf<ITestCompleteServer> tc;
    {
        // Only the copy is made under the lock. StopRunner is then called outside it, with the
        // local reference holding the object.
        std::lock_guard<std::mutex> g(FLock);
        tc = FTC;
    }
    if (tc) {
        try {
            tc->StopRunner();
        } catch (...) {
            // A runner that cannot be asked leaves the routine to end by itself; the wait below still holds.
        }
    }
    FStopMarked = true;
    Terminate();
    // A thread that was never resumed has no end to wait for.
    if (!Suspended()) WaitFor();
}

// ---- TTCScriptExecutionThread

void TTCScriptExecutionThread::Execute() {
    try {
        FMethod(FArguments);
    } catch (...) {
        // A failing script ends its thread only.
    }
    // Set before the post, so that the main loop finds the flag when it wakes.
    FStopMarked = true;
    Core::post([] {}); // wakes the waiting main loop
}

// ---- TTestCompleteUIRobot

void TTestCompleteUIRobot::ActiveChanging(bool newValue) {
    TUIRobot::ActiveChanging(newValue);
    if (newValue) {
        FTC = CreateTestCompleteServer();
        OpenProject(FTC.get(), FProjectFilename);
    } else {
        StopTCScriptEngine();
    }
}

void TTestCompleteUIRobot::StartTCScriptEngine() {
    CheckActive("StartTCScriptEngine");
    if (FKeepAlive) return;
    FKeepAlive = TKeepEngineAliveThread::Start(FProjectFilename, FKeepAliveProcName, FKeepAliveUnitName);
}

void TTestCompleteUIRobot::StopTCScriptEngine() {
    // The field is cleared first, so a second call does nothing. Free leads to BeforeDestruction,
    // which stops the routine and waits.
    if (TKeepEngineAliveThread* thread = std::exchange(FKeepAlive, nullptr)) thread->Free();
}

void TTestCompleteUIRobot::CheckKeepAliveUnchanged(const std::string& oldValue, const std::string& newValue) {
    // Setting the same value again is allowed even while the engine is kept alive.
    if (oldValue != newValue && FKeepAlive)
        throw Rtl::Exception("Cannot change the TestComplete \"keep alive\" procedure while the robot is keeping the "
                             "script engine active!");
}

void TTestCompleteUIRobot::SetKeepAliveProcName(const std::string& value) {
    CheckKeepAliveUnchanged(FKeepAliveProcName, value);
    FKeepAliveProcName = value;
}

void TTestCompleteUIRobot::SetKeepAliveUnitName(const std::string& value) {
    CheckKeepAliveUnchanged(FKeepAliveUnitName, value);
    FKeepAliveUnitName = value;
}

void TTestCompleteUIRobot::SetProjectFilename(const std::string& value) {
    if (value == FProjectFilename) return;
    if (GetActive()) throw Rtl::Exception("Cannot change the TestComplete project while the robot is active!");
    FProjectFilename = value;
}

void TTestCompleteUIRobot::RunScript(const TScriptMethod& method, const TOLEVariantDynArray& arguments) {
    CheckActive("RunScript");
    auto* thread = Rtl::New<TTCScriptExecutionThread>(method, arguments);
    thread->Resume();
    // The tool calls back into the application while the script runs: the main loop must go on meanwhile.
    while (!thread->StopMarked()) Core::pumpUntil([thread] { return thread->StopMarked(); }, 1000);
    // The flag is set while Execute is still finishing, so the thread's real end is awaited before
    // it is freed.
    thread->WaitFor();
    thread->Free();
}

} // namespace TestHooks
