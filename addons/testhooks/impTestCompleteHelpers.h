#pragma once
// The UI robot: code inside the application drives the outside test-automation tool through it. Activating the
// robot makes the tool's application object (from the program's automation server, by the tool's class id) and
// opens the robot's project; the keep-alive thread holds the tool's script engine busy with a routine of that
// project; RunScript runs a script method on a thread of its own while the main loop goes on. Nothing is searched
// for or started: the tool must have registered its class, and names reach it only as values.

#include "platform/core/Kernel.h"
#include "platform/core/Thread.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TestHooks {

// The class of the tool's application object.
inline constexpr Rtl::TGUID CLASS_TestCompleteApplication = Rtl::MakeGUID("{D448B112-DAC8-11D3-8E9F-005004347D8A}");

// What the robot asks of the tool's application object. Called from the robot's threads too.
struct ITestCompleteServer : Rtl::IInterface {
    TN_INTERFACE(ITestCompleteServer, "{D448B110-DAC8-11D3-8E9F-005004347D8A}");
    // The file of the project the tool has open, empty for none.
    virtual std::string GetProjectFileName() = 0;
    // False when the tool could not open it.
    virtual bool OpenProject(const std::string& fileName) = 0;
    // Runs a routine of a script unit of the open project; returns when the routine has ended.
    virtual void RunRoutine(const std::string& unitName, const std::string& routineName) = 0;
    // Asks the tool's test runner to stop what it runs.
    virtual void StopRunner() = 0;
};

// A new application object of the tool: Rtl::EOleSysError when the program has no automation server or the tool
// registered no class under its class id.
Rtl::Intf<ITestCompleteServer> CreateTestCompleteServer();

struct IUIRobot : Rtl::IInterface {
    TN_INTERFACE(IUIRobot, "{F220F67F-FBD8-49BB-A8E9-F43ED39CA8E6}");
    virtual bool GetActive() = 0;
    virtual void SetActive(bool value) = 0;
};

struct ITestCompleteUIRobot : IUIRobot {
    TN_INTERFACE(ITestCompleteUIRobot, "{8287AE1C-F2DD-4191-A851-DECA3AFF665E}");
    virtual void StartTCScriptEngine() = 0;
    virtual void StopTCScriptEngine() = 0;
    virtual std::string GetKeepAliveProcName() = 0;
    virtual void SetKeepAliveProcName(const std::string& value) = 0;
    virtual std::string GetKeepAliveUnitName() = 0;
    virtual void SetKeepAliveUnitName(const std::string& value) = 0;
    virtual std::string GetProjectFilename() = 0;
    virtual void SetProjectFilename(const std::string& value) = 0;
    virtual Rtl::Intf<ITestCompleteServer> GetTC() = 0;
};

class TUIRobot : public Rtl::TInterfacedObject, public IUIRobot {
    TN_CLASS(TUIRobot, Rtl::TInterfacedObject, IUIRobot)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TUIRobot() = default;
    // A robot goes inactive before it goes.
    void BeforeDestruction() override;

    bool GetActive() override { return FActive; }
    // ActiveChanging may refuse by raising: Active then stays.
    void SetActive(bool value) override;
    // Rtl::Exception "Method <name> can't be called when active = false!" unless active.
    void CheckActive(const std::string& methodName);

protected:
    virtual void ActiveChanged(bool oldValue) {}
    virtual void ActiveChanging(bool newValue) {}

private:
    bool FActive = false;
};

// Holds the tool's script engine busy: runs the keep-alive routine of the project until stopped.
class TKeepEngineAliveThread : public Core::TThread {
    TN_CLASS(TKeepEngineAliveThread, Core::TThread)
public:
    // Started, and running the routine; Rtl::Exception "Unable to start TestComplete keep alive thread!" when
    // the thread has ended within the start-up wait (about 10.5 s at most).
    static TKeepEngineAliveThread* Start(const std::string& projectFile, const std::string& routineName,
                                         const std::string& unitName);
    ~TKeepEngineAliveThread() override;
    void BeforeDestruction() override;
    // Asks the tool's runner to stop and waits for the thread's end.
    void StopEngine();
    bool StopMarked() const { return FStopMarked.load(); }
    // Made suspended; Start makes and starts one.
    TKeepEngineAliveThread(std::string projectFile, std::string routineName, std::string unitName);

protected:
    void Execute() override;

private:
    std::string FProjectFile, FRoutineName, FUnitName;
    Core::THandle FEvent;
    std::mutex FLock;
    Rtl::Intf<ITestCompleteServer> FTC; // the thread's own, once made
    std::atomic<bool> FStopMarked{false};
};

using TOLEVariantDynArray = std::vector<Rtl::Variant>;
using TScriptMethod = std::function<void(TOLEVariantDynArray& arguments)>;

// Runs one script method with its own copy of the arguments; what the method raises ends the thread only.
class TTCScriptExecutionThread : public Core::TThread {
    TN_CLASS(TTCScriptExecutionThread, Core::TThread)
public:
    TTCScriptExecutionThread(TScriptMethod method, TOLEVariantDynArray arguments)
        : Core::TThread(true), FMethod(std::move(method)), FArguments(std::move(arguments)) {}
    bool StopMarked() const { return FStopMarked.load(); }

protected:
    void Execute() override;

private:
    TScriptMethod FMethod;
    TOLEVariantDynArray FArguments;
    std::atomic<bool> FStopMarked{false};
};

class TTestCompleteUIRobot : public TUIRobot, public ITestCompleteUIRobot {
    TN_CLASS(TTestCompleteUIRobot, TUIRobot, ITestCompleteUIRobot)
    TN_FORWARD_IINTERFACE(TUIRobot)
public:
    TTestCompleteUIRobot() = default;

    bool GetActive() override { return TUIRobot::GetActive(); }
    void SetActive(bool value) override { TUIRobot::SetActive(value); }

    // Rtl::Exception unless active; a keep-alive thread already running stays.
    void StartTCScriptEngine() override;
    void StopTCScriptEngine() override;
    std::string GetKeepAliveProcName() override { return FKeepAliveProcName; }
    void SetKeepAliveProcName(const std::string& value) override;
    std::string GetKeepAliveUnitName() override { return FKeepAliveUnitName; }
    void SetKeepAliveUnitName(const std::string& value) override;
    std::string GetProjectFilename() override { return FProjectFilename; }
    void SetProjectFilename(const std::string& value) override;
    Rtl::Intf<ITestCompleteServer> GetTC() override { return FTC; }
    bool KeepingEngineAlive() const { return FKeepAlive != nullptr; }

    // On the main thread: runs the method on a thread of its own and serves the main loop until it has
    // returned. Rtl::Exception unless active; what the method raises is not passed on.
    void RunScript(const TScriptMethod& method, const TOLEVariantDynArray& arguments);
    void RunScript(const TScriptMethod& method) { RunScript(method, {}); }

protected:
    void ActiveChanging(bool newValue) override;

private:
    void CheckKeepAliveUnchanged(const std::string& oldValue, const std::string& newValue);
    std::string FKeepAliveProcName, FKeepAliveUnitName, FProjectFilename;
    Rtl::Intf<ITestCompleteServer> FTC;
    TKeepEngineAliveThread* FKeepAlive = nullptr;
};

} // namespace TestHooks
