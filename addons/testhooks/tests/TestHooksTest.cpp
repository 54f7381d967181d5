// The test-hook packages loaded by their aliases, and the UI robot against a scripted tool that the tests
// register with the program's automation server: it records its calls, can refuse a project, blocks in the
// routine until its runner is stopped and raises on demand.

#include "addons/testhooks/impTestCompleteHelpers.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/ComServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TestHooksTests {

using namespace TestHooks;
using Rtl::Intf;

// ---- The packages

std::string FileOf(const void* address) {
    // An address that lies in no loaded module gives an empty string, which fails the ends_with
    // checks instead of crashing them.
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

TEST(TestHooksPackages, EachPackageLoadsByItsAlias) {
    struct TCase {
        const char* Alias;
        const char* Package;
        const char* ClassName;
    };
    // One alias is served by several packages, so a case passes only if the case before it took
    // its class registration away again.
    const TCase cases[] = {{"TestComplete", "TestHooks3", "TTestCompleteService"},
                           {"TestComplete", "TestHooks4", "TTestCompleteService"},
                           {"TestComplete", "TestHooks5", "TTestCompleteService"},
                           {"TestCompleteBaseViews", "TestHooks4Views", "TTestCompleteBaseViewsService"},
                           {"TestCompleteBaseViews", "TestHooks5Views", "TTestCompleteBaseViewsService"}};
    for (const TCase& c : cases) {
        TnTest::TServiceHarness framework;
        framework.Manager->SetUsePackages(true);
        // Checked before the load: were the class already linked into the test program, the checks
        // after the load would prove nothing about the package.
        EXPECT_FALSE(Rtl::GetClass(c.Alias)) << "registered only by the package";
        Intf<BaseRuntime::IService> service =
            framework.Manager->RegisterAndLoadService(c.Alias, std::string(c.Package) + ".bpl");
        ASSERT_TRUE(service) << c.Package;
        EXPECT_EQ(service->GetState(), BaseRuntime::zvLoaded);
        EXPECT_EQ(service->GetVersionClassName(), c.ClassName);
        // The package is asked for as "TestHooks3.bpl" but the module on disk is expected to be
        // "libTestHooks3.so".
        const std::string file = "/lib" + std::string(c.Package) + ".so";
        EXPECT_TRUE(Rtl::GetModuleFileName(service->GetHandle()).ends_with(file)) << c.Package;
        EXPECT_TRUE(FileOf(Rtl::GetClass(c.Alias)).ends_with(file)) << "the class is the package's own: " << c.Package;
        // The test's own reference goes before the unload, because releasing the object later
        // would run code of a module that may no longer be mapped.
        service = nullptr;
        EXPECT_TRUE(framework.Unload(c.Alias));
        EXPECT_FALSE(Rtl::GetClass(c.Alias)) << "gone with its package: " << c.Package;
    }
}

// ---- The scripted tool

struct TToolScript {
    // The tool's methods take this lock around the fields below, since the keep-alive routine runs
    // on a thread of its own while the test looks on from another.
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Calls;
    // Kept here and not in the tool object, so a tool made later over the same script still
    // reports the project as open.
    std::string OpenProject;
    std::set<std::string> Refused;
    bool RaiseInRoutine = false;
    // A latch: StopRunner sets it and the routine clears it on its way out, so a stop that comes
    // before the routine waits is not lost.
    bool Stopped = false;
    bool InRoutine = false;
    int Made = 0;

    // Takes the lock itself, and std::mutex is not recursive: a caller must record first and lock
    // afterwards, as the tool's methods do.
    void Record(std::string call) {
        std::lock_guard<std::mutex> g(Lock);
        Calls.push_back(std::move(call));
    }
    // Hands out the calls and empties the list in one step, so the next check sees only what
    // happened since.
    std::vector<std::string> Taken() {
        std::lock_guard<std::mutex> g(Lock);
        return std::exchange(Calls, {});
    }
};

// Holds nothing but a pointer to the script. The robot's tool object and the keep-alive thread's
// are therefore two faces of one state, and a StopRunner on either one releases a routine blocked
// in the other.
class TScriptedTool : public Rtl::TInterfacedObject, public ITestCompleteServer {
    TN_CLASS(TScriptedTool, Rtl::TInterfacedObject, ITestCompleteServer)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The script is borrowed and must outlive the tool; the fixture owns it.
    explicit TScriptedTool(TToolScript* script) : S(script) {}
    std::string GetProjectFileName() override {
        S->Record("GetProjectFileName");
        std::lock_guard<std::mutex> g(S->Lock);
        return S->OpenProject;
    }
    bool OpenProject(const std::string& fileName) override {
        S->Record("OpenProject " + fileName);
        std::lock_guard<std::mutex> g(S->Lock);
        // A refusal leaves the open project as it was, so a later activation asks for the project
        // to be opened again.
        if (S->Refused.count(fileName)) return false;
        S->OpenProject = fileName;
        return true;
    }
    void RunRoutine(const std::string& unitName, const std::string& routineName) override {
        S->Record("RunRoutine " + unitName + "|" + routineName);
        std::unique_lock<std::mutex> lk(S->Lock);
        // Raised before InRoutine is set, so a failing routine never looks like one that is
        // running.
        if (S->RaiseInRoutine) throw Rtl::Exception("the routine failed");
        S->InRoutine = true;
        S->Changed.notify_all();
        // The wait gives up the lock, which lets StopRunner and Taken in while the routine blocks.
        // The predicate covers spurious wake-ups and a stop that came first.
        S->Changed.wait(lk, [this] { return S->Stopped; });
        S->InRoutine = false;
        // Cleared for the next run: with the latch left set, a second keep-alive routine on this
        // script would return at once instead of blocking.
        S->Stopped = false;
    }
    void StopRunner() override {
        S->Record("StopRunner");
        std::lock_guard<std::mutex> g(S->Lock);
        S->Stopped = true;
        S->Changed.notify_all();
    }

private:
    TToolScript* S;
};

class TestHooksRobot : public ::testing::Test {
protected:
    TnTest::TServiceHarness Framework;
    Rtl::TComServer Server{"TestHooksTests"};
    TToolScript Tool;
    Intf<TTestCompleteUIRobot> Robot{Rtl::New<TTestCompleteUIRobot>()};

    void SetUp() override {
        Framework.N.ComServer = &Server;
        // Each creation makes a new tool over the one script and counts it. The count is taken
        // under the lock because the keep-alive thread asks for its own object.
        Server.RegisterClassFactory(CLASS_TestCompleteApplication, "TestComplete.TestCompleteApplication", [this] {
            std::lock_guard<std::mutex> g(Tool.Lock);
            ++Tool.Made;
            return Intf<Rtl::IInterface>(static_cast<ITestCompleteServer*>(Rtl::New<TScriptedTool>(&Tool)));
        });
        Robot->SetProjectFilename("/tests/Robot.pjs");
        // The semicolon, quotes and "$(" are there so that quoting, splitting or expanding a name
        // on its way to the tool would show in the recorded call.
        Robot->SetKeepAliveUnitName("KeepAlive; \"unit\"");
        Robot->SetKeepAliveProcName("Idle $(x)");
    }
    void TearDown() override {
        // The robot goes while the server and the script still exist, because a robot that is
        // still active stops its engine through the tool as it is released.
        Robot = nullptr;
        Framework.N.ComServer = nullptr;
    }
    // Returns the message of the Rtl::Exception raised by the call, or a fixed text if none was,
    // so a missing exception fails the comparison readably. Exceptions of other types pass
    // through.
    static std::string MessageOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const Rtl::Exception& e) {
            return e.Message();
        }
        return "(nothing raised)";
    }
};

TEST_F(TestHooksRobot, InactiveRobotRefusesScriptsAndTheEngine) {
    bool ran = false;
    EXPECT_EQ(MessageOf([&] { Robot->RunScript([&](TOLEVariantDynArray&) { ran = true; }); }),
              "Method RunScript can't be called when active = false!");
    EXPECT_FALSE(ran);
    EXPECT_EQ(MessageOf([&] { Robot->StartTCScriptEngine(); }),
              "Method StartTCScriptEngine can't be called when active = false!");
    // The refusal comes before a tool object is created.
    EXPECT_EQ(Tool.Made, 0);
}

TEST_F(TestHooksRobot, ActivationNeedsTheToolsClassAndItsProject) {
    Framework.N.ComServer = nullptr;
    EXPECT_THROW(Robot->SetActive(true), Rtl::EOleSysError) << "no automation server";
    EXPECT_FALSE(Robot->GetActive());
    Framework.N.ComServer = &Server;
    Server.UnRegisterClassFactory(CLASS_TestCompleteApplication);
    EXPECT_NE(MessageOf([&] { Robot->SetActive(true); }).find("Class not registered"), std::string::npos);
    EXPECT_FALSE(Robot->GetActive());

    // Run again by hand to put back the class factory removed above; the names it sets are the
    // same as before.
    SetUp();
    Tool.Refused.insert("/tests/Robot.pjs");
    EXPECT_EQ(MessageOf([&] { Robot->SetActive(true); }), "Unable to open \"/tests/Robot.pjs\" TestComplete project");
    EXPECT_FALSE(Robot->GetActive());
    // The tool reports no open project at first, so the robot goes on to open its own, and the
    // refusal of that becomes the error.
    EXPECT_EQ(Tool.Taken(), std::vector<std::string>({"GetProjectFileName", "OpenProject /tests/Robot.pjs"}));

    Tool.Refused.clear();
    Robot->SetActive(true);
    EXPECT_TRUE(Robot->GetActive());
    ASSERT_TRUE(Robot->GetTC());
    Tool.Taken();
    Robot->SetActive(false);
    Robot->SetActive(true);
    EXPECT_EQ(Tool.Taken(), std::vector<std::string>({"GetProjectFileName"})) << "open already: not opened again";

    // Setting the name it already has is accepted while active; only a different name is refused.
    Robot->SetProjectFilename("/tests/Robot.pjs");
    EXPECT_EQ(MessageOf([&] { Robot->SetProjectFilename("/tests/Other.pjs"); }),
              "Cannot change the TestComplete project while the robot is active!");
    EXPECT_EQ(Robot->GetProjectFilename(), "/tests/Robot.pjs");
    Robot->SetActive(false);
    Robot->SetProjectFilename("/tests/Other.pjs");
    EXPECT_EQ(Robot->GetProjectFilename(), "/tests/Other.pjs");
}

// Activation refused by a descendant's ActiveChanging: the flag stays, ActiveChanged does not run.
class TRefusingRobot : public TUIRobot {
    TN_CLASS(TRefusingRobot, TUIRobot)
public:
    explicit TRefusingRobot(std::vector<std::string>* log) : Log(log) {}
    // Lives outside the robot, since the robot still writes to it while being released.
    std::vector<std::string>* Log;
    bool Refuse = true;

protected:
    void ActiveChanging(bool value) override {
        Log->push_back(std::string("changing ") + (value ? "true" : "false"));
        // Thrown after logging, so a refused change leaves a "changing" entry with no "changed"
        // entry behind it.
        if (Refuse) throw Rtl::Exception("refused");
    }
    void ActiveChanged(bool old) override { Log->push_back(std::string("changed from ") + (old ? "true" : "false")); }
};

TEST(TestHooksUIRobot, ActiveChangesInOrderAndARefusalKeepsTheFlag) {
    std::vector<std::string> log;
    Intf<TRefusingRobot> robot(Rtl::New<TRefusingRobot>(&log));
    EXPECT_THROW(robot->CheckActive("X"), Rtl::Exception);
    EXPECT_THROW(robot->SetActive(true), Rtl::Exception);
    EXPECT_FALSE(robot->GetActive());
    robot->Refuse = false;
    robot->SetActive(true);
    robot->SetActive(true);
    EXPECT_TRUE(robot->GetActive());
    EXPECT_NO_THROW(robot->CheckActive("X"));
    // The first "changing true" is the refused attempt and the second the accepted one; the
    // repeated SetActive(true) adds nothing.
    EXPECT_EQ(log, std::vector<std::string>({"changing true", "changing true", "changed from false"}));
    log.clear();
    robot = nullptr;
    // Both entries come from the descendant's overrides. A virtual call made in the base class's
    // destructor would no longer reach them, so the robot has to be deactivated before destruction
    // gets that far.
    EXPECT_EQ(log, std::vector<std::string>({"changing false", "changed from true"})) << "inactive before it goes";
}

TEST_F(TestHooksRobot, KeepAliveRunsTheRoutineUntilDeactivated) {
    Robot->SetActive(true);
    Robot->StartTCScriptEngine();
    ASSERT_TRUE(Robot->KeepingEngineAlive());
    {
        std::unique_lock<std::mutex> lk(Tool.Lock);
        // The wait ends when the routine has really been entered, or fails after 20 seconds. The
        // enclosing block then frees the lock, which Taken needs next.
        ASSERT_TRUE(Tool.Changed.wait_for(lk, std::chrono::seconds(20), [&] { return Tool.InRoutine; }));
    }
    const std::vector<std::string> calls = Tool.Taken();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "RunRoutine KeepAlive; \"unit\"|Idle $(x)") << "names reach the tool as they are";
    // One object was made by the activation and the second by the keep-alive thread.
    EXPECT_EQ(Tool.Made, 2) << "the thread has its own application object";

    // Unchanged names are accepted even while the engine is kept busy.
    Robot->SetKeepAliveProcName("Idle $(x)");
    Robot->SetKeepAliveUnitName("KeepAlive; \"unit\"");
    const char* busy =
        "Cannot change the TestComplete \"keep alive\" procedure while the robot is keeping the script engine active!";
    EXPECT_EQ(MessageOf([&] { Robot->SetKeepAliveProcName("Other"); }), busy);
    EXPECT_EQ(MessageOf([&] { Robot->SetKeepAliveUnitName("Other"); }), busy);

    Robot->SetActive(false);
    EXPECT_FALSE(Robot->KeepingEngineAlive());
    EXPECT_EQ(Tool.Taken(), std::vector<std::string>({"StopRunner"}));
    EXPECT_FALSE(Tool.InRoutine) << "the routine returned before the thread was freed";
    Robot->SetKeepAliveProcName("Other");
    EXPECT_EQ(Robot->GetKeepAliveProcName(), "Other");

    // A robot that goes while it keeps the engine busy stops it first.
    Robot->SetActive(true);
    Robot->StartTCScriptEngine();
    Tool.Taken();
    Robot = nullptr;
    EXPECT_EQ(Tool.Taken(), std::vector<std::string>({"StopRunner"}));
    EXPECT_FALSE(Tool.InRoutine);
}

TEST_F(TestHooksRobot, AKeepAliveThreadThatCannotStart) {
    Robot->SetActive(true);
    Tool.RaiseInRoutine = true;
    EXPECT_EQ(MessageOf([&] { Robot->StartTCScriptEngine(); }), "Unable to start TestComplete keep alive thread!");
    EXPECT_FALSE(Robot->KeepingEngineAlive());
    // Cleared so that the second attempt can fail only because the tool's class is gone.
    Tool.RaiseInRoutine = false;
    // Nor one whose tool cannot be made.
    Server.UnRegisterClassFactory(CLASS_TestCompleteApplication);
    EXPECT_EQ(MessageOf([&] { Robot->StartTCScriptEngine(); }), "Unable to start TestComplete keep alive thread!");
    // A failed start leaves the robot active; only the keep-alive thread is missing.
    EXPECT_TRUE(Robot->GetActive());
}

TEST_F(TestHooksRobot, RunScriptServesTheMainLoopAndSwallowsTheScriptsError) {
    Robot->SetActive(true);
    std::thread::id scriptThread;
    TOLEVariantDynArray seen;
    bool calledBack = false;
    TOLEVariantDynArray arguments{Rtl::Variant(std::int32_t(7)), Rtl::Variant(std::string("two"))};
    Robot->RunScript(
        [&](TOLEVariantDynArray& args) {
            scriptThread = std::this_thread::get_id();
            seen = args;
            // Written after the copy into seen was taken: seen[0] stays 7, and the caller's
            // arguments[0] must stay 7 as well.
            args[0] = Rtl::Variant(std::int32_t(99));
            // The tool calling back into the application: answered by the main thread while RunScript waits.
            Core::send([&] { calledBack = Core::isMainThread(); });
        },
        arguments);
    // The locals are read here without a lock, which relies on RunScript returning only after the
    // script thread has finished.
    EXPECT_NE(scriptThread, std::this_thread::get_id());
    EXPECT_TRUE(calledBack);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].AsInteger(), 7);
    EXPECT_EQ(seen[1].AsString(), "two");
    EXPECT_EQ(arguments[0].AsInteger(), 7) << "the thread works on its own copy";

    bool after = false;
    EXPECT_NO_THROW(Robot->RunScript([](TOLEVariantDynArray&) { throw Rtl::Exception("script failed"); }));
    // Run after a script that failed, so it also shows that the robot still takes scripts. The
    // flag starts false and would stay so if this one did not run.
    Robot->RunScript([&](TOLEVariantDynArray& args) { after = args.empty(); });
    EXPECT_TRUE(after) << "a method alone gets no arguments";
}

} // namespace TestHooksTests
