/*
 * Runs small Pascal scripts, written into a temporary folder by the tests, through TScriptInstance
 * and checks what reaches the caller: the error record, the alarms, the shown messages and the
 * script's global variables. A test stores a .pas file, with a .dfm beside it when the script has
 * a window, builds a runner, calls Start and reads the results. Errors during Start land in the
 * runner's error record, while a handler's error after that arrives through the alarm callback.
 * Window timers and script threads work on after Start has returned, so the tests turn the main
 * loop while waiting for them. Globals are read through the engine and therefore before Stop,
 * which drops it.
 */
#include "service/workbench/scripting/Script.h"
#include "service/workbench/scripting/Scripts.h"
#include "service/workbench/scripting/ScriptInstance.h"
#include "service/workbench/scripting/ScriptWindow.h"

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/rtl/Packages.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "service/access/basic/BasicIA.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/workbench/scripting/CompositeRoot.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

using namespace CommandWorkbench;

namespace {

// A script folder of the test's; the runner's alarms and messages recorded.
class ScriptRunner : public ::testing::Test {
protected:
    // The unnamed stream closes at the end of its statement, so the text is on disk before the
    // path is returned. Binary mode keeps the line breaks as given, and an existing file is
    // replaced.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir.File(name), std::ios::binary) << text;
        return Dir.File(name);
    }
    // The name comes without its extension: "Good" opens Good.pas. Both callbacks are set before
    // Start can be called, so nothing reported during the start is missed. They capture the
    // fixture, so a runner must not outlive its test.
    std::unique_ptr<TScriptInstance> Runner(const std::string& name, bool form, TCompositeRoot* root = nullptr) {
        auto r = std::make_unique<TScriptInstance>(Dir.File(name + ".pas"), root, form);
        r->OnAlarm = [this](const std::string& text) { Alarms.push_back(text); };
        r->OnShowMessage = [this](const std::string& text) { Shown.push_back(text); };
        return r;
    }
    // Turns the main loop by hand until done() holds or the rounds are used up. 5000 ms make 1000
    // rounds with 5 ms of sleep, so the real wait is longer when the events themselves take time.
    // Qt's events and the platform's pending calls are handled separately, hence the two calls.
    // The last check after the loop lets a condition met in the final round still count.
    static bool Pump(const std::function<bool()>& done, int ms = 5000) {
        for (int i = 0; i < ms / 5 && !done(); ++i) {
            QCoreApplication::processEvents();
            Core::processPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    TnTest::TempFolder Dir;
    // Filled by the callbacks from Runner. The runners of one test share both lists, but the next
    // test starts with empty ones because gtest builds a new fixture for it.
    std::vector<std::string> Alarms, Shown;
};

// The form names two handlers, Gone for its destruction and OnTick for a 10 ms timer. A script
// that is to load with it has to declare both, since an unknown handler name is a load error.
const char* const TimerForm = R"(object Demo: TDemoFrm
  Left = 10
  Top = 10
  Width = 300
  Height = 200
  Caption = 'Demo'
  OnDestroy = Gone
  object Status: TTntCUILabel
    Left = 8
    Top = 8
    Caption = 'idle'
  end
  object Tick: TTimer
    Interval = 10
    OnTimer = OnTick
  end
end
)";

} // namespace

TEST_F(ScriptRunner, MainRunsAndARaiseFillsTheErrorRecord) {
    Write("Good.pas", "uses Tools;\nprocedure Main;\nbegin ShowMessage(Twice('ok')); end;\nend.");
    Write("Tools.pas", "function Twice(S): String;\nbegin Result := S + S; end;\nend.");
    auto good = Runner("Good", false);
    // Start runs Main to its end before it returns, so the results can be read without pumping.
    // The message "okok" also proves that Twice was found in the unit named by the uses clause.
    good->Start();
    EXPECT_FALSE(good->GetHasError()) << good->Error().Text;
    EXPECT_EQ(Shown, std::vector<std::string>{"okok"});
    EXPECT_EQ(good->Units(), std::vector<std::string>{"Tools"});
    EXPECT_FALSE(good->Running());
    good.reset(); // the unit goes with the runner

    Write("Bad.pas", "procedure Main;\nbegin\n  raise 'Lamp broken';\nend;\nend.");
    auto bad = Runner("Bad", false);
    bad->Start();
    EXPECT_TRUE(bad->GetHasError());
    EXPECT_EQ(bad->Error().Text, "Lamp broken");
    EXPECT_EQ(bad->Error().UnitName, "Bad");
    // Lines and columns count from 1: raise stands on the third line behind two blanks, which
    // gives 3 and 3.
    EXPECT_EQ(bad->Error().Line, 3);
    EXPECT_EQ(bad->Error().Column, 3);
    EXPECT_FALSE(bad->Running());
    EXPECT_TRUE(Alarms.empty()) << "errors while starting go to the record";

    // A body alone is not enough for a script without a window; it must declare Main. The lack is
    // reported in the error record like a raise.
    Write("NoMain.pas", "begin end.");
    auto none = Runner("NoMain", false);
    none->Start();
    EXPECT_EQ(none->Error().Text, "Routine not found: Main");
}

TEST_F(ScriptRunner, AScriptPerformedFromTheFolderStartsInThisRunner) {
    Write("Picked.pas", "procedure Main;\nbegin\n  raise 'from the folder';\nend;\nend.");
    TScript script;
    script.Name = "Picked";
    script.Folder = Dir.File("");
    auto runner = script.Perform(nullptr);
    // Perform returns the general runner interface. The cast shows that the factory in place by
    // default makes a TScriptInstance for the script's folder, name and .pas put together.
    auto* instance = dynamic_cast<TScriptInstance*>(runner.get());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->FileName(), Dir.File("Picked.pas"));
    EXPECT_EQ(instance->Error().Text, "from the folder") << "Perform started it";
    EXPECT_EQ(instance->Error().Line, 3);
}

TEST_F(ScriptRunner, TheMainLoopTurnsSoStopEndsAnEndlessLoopAndASleep) {
    // Start blocks while the script runs, so Stop has to come from within the main loop. The shot
    // after 50 ms can fire because the loop keeps turning during both bodies. Otherwise the first
    // would hang and the second would sleep 100 seconds against the limit of 5.
    for (const char* body : {"while True do ;", "Sleep(100000);"}) {
        SCOPED_TRACE(body);
        Write("Loop.pas", std::string("procedure Main;\nbegin\n  ") + body + "\nend;\nend.");
        auto r = Runner("Loop", false);
        TScriptInstance* runner = r.get();
        QTimer::singleShot(50, [runner] { runner->Stop(); });
        const auto start = std::chrono::steady_clock::now();
        r->Start();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(r->Error().Text, "Script stopped");
        EXPECT_FALSE(r->Running());
        EXPECT_EQ(r->Engine(), nullptr) << "the engine went when Start returned";
    }
}

TEST_F(ScriptRunner, WindowsLoadOnlyThePaletteAndCloseWithTheirTimers) {
    // A syntax error: the window is never shown.
    Write("Broken.pas", "procedure OnTick(Sender);\nbegin\n  Status.Caption := 'x'\n  x := 1;\nend;\nend.");
    Write("Broken.dfm", TimerForm);
    auto broken = Runner("Broken", true);
    broken->Start();
    EXPECT_EQ(broken->Error().Text, "'END' expected but 'x' found");
    EXPECT_EQ(broken->Error().Line, 4);
    // The window object is there even after a failed start, so its form can be asked whether it
    // was shown.
    ASSERT_NE(broken->Window(), nullptr);
    EXPECT_FALSE(broken->Window()->Form()->Visible());
    EXPECT_FALSE(broken->Running());

    // An unknown class and a property outside the list are load errors at their place.
    const struct {
        // The place counts from 1 within the form text. For a refused class it is where the class
        // name starts: in "  object P: TShellRunner" the T is at column 13. For a refused property
        // or an unknown handler it is the start of the property name.
        const char* Text;
        int Line, Column;
        const char* Message;
    } refused[] = {
        {"object W: TWFrm\n  object P: TShellRunner\n  end\nend\n", 2, 13, "Class TShellRunner not found"},
        {"object W: TWFrm\n  object L: TTntCUILabel\n    Lines = ( 'a' )\n  end\nend\n", 3, 5,
         "Property Lines is not allowed for TTntCUILabel"},
        {"object W: TWFrm\n  Color = clRed\nend\n", 2, 3, "Property Color is not allowed for TWFrm"},
        {"object W: TWFrm\n  object B: TTntCUIButton\n    OnClick = Missing\n  end\nend\n", 3, 5,
         "Undeclared identifier: 'Missing'"},
    };
    // One valid code file serves all the rounds and just the form text is replaced, so the errors
    // can come from the form alone.
    Write("Plain.pas", "procedure Main; begin end;\nend.");
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Text);
        Write("Plain.dfm", c.Text);
        auto r = Runner("Plain", true);
        r->Start();
        EXPECT_EQ(r->Error().Text, c.Message);
        // Errors in the form carry the file name with .dfm, whereas those in the code carry the
        // bare unit name, such as "Bad".
        EXPECT_EQ(r->Error().UnitName, "Plain.dfm");
        EXPECT_EQ(r->Error().Line, c.Line);
        EXPECT_EQ(r->Error().Column, c.Column);
    }

    // A running window: its timer ticks into the script; closing it stops the timer, and Stop closes no more.
    Write("Clock.pas", "var Ticks, Destroyed;\nprocedure OnTick(Sender);\nbegin Ticks := Ticks + 1; Status.Caption := "
                       "IntToStr(Ticks); end;\nprocedure Gone(Sender);\nbegin Destroyed := Destroyed + 1; end;\n"
                       "begin Ticks := 0; Destroyed := 0; end.");
    Write("Clock.dfm", TimerForm);
    auto clock = Runner("Clock", true);
    clock->Start();
    ASSERT_FALSE(clock->GetHasError()) << clock->Error().Text;
    // An open window keeps the script running after Start has returned; there is no Main here.
    EXPECT_TRUE(clock->Running());
    ASSERT_TRUE(clock->Window()->Form()->Visible());
    // std::get throws when the variant holds another type, so the script's body sets both globals
    // to 0 before they are first read.
    ASSERT_TRUE(Pump([&] { return std::get<std::int32_t>(clock->Engine()->Global("Ticks")) >= 3; }));
    ASSERT_EQ(clock->Window()->Timers().size(), 1u);
    // Close runs the form's OnDestroy handler before it returns, so Destroyed is 1 without
    // pumping. The run is over then, but the engine stays until Stop and its globals can still be
    // read.
    clock->Window()->Form()->Close();
    EXPECT_EQ(std::get<std::int32_t>(clock->Engine()->Global("Destroyed")), 1);
    EXPECT_FALSE(clock->Running());
    EXPECT_TRUE(clock->Window()->Timers().empty());
    const auto ticks = std::get<std::int32_t>(clock->Engine()->Global("Ticks"));
    // The condition is never met, so this just turns the loop for 20 rounds of 5 ms. A 10 ms timer
    // still alive would have raised the count in that time.
    Pump([] { return false; }, 100);
    EXPECT_EQ(std::get<std::int32_t>(clock->Engine()->Global("Ticks")), ticks);
    clock->Window()->Close();
    clock->Window()->Form()->Close();
    EXPECT_EQ(std::get<std::int32_t>(clock->Engine()->Global("Destroyed")), 1) << "a window closes once";
    clock->Stop();
    EXPECT_EQ(clock->Engine(), nullptr);
    EXPECT_TRUE(Alarms.empty());

    // After the start, a handler's error is an alarm with its place and source line.
    Write("Fail.pas", "procedure OnTick(Sender);\nbegin\n  raise 'tick failed';\nend;\nprocedure Gone(Sender);\nbegin end;\nend.");
    Write("Fail.dfm", TimerForm);
    auto fail = Runner("Fail", true);
    fail->Start();
    ASSERT_FALSE(fail->GetHasError()) << fail->Error().Text;
    ASSERT_TRUE(Pump([&] { return !Alarms.empty(); }));
    EXPECT_EQ(Alarms.front(), "Error in script Fail, Line: 3 tick failed   raise 'tick failed';");
    // A failing handler ends the run. The error record stays empty because the start itself had
    // succeeded.
    EXPECT_FALSE(fail->Running());
    EXPECT_FALSE(fail->GetHasError());
}

TEST_F(ScriptRunner, ScriptThreadsKeepTheirEngineWhileASecondScriptStarts) {
    // Main starts a thread by the names of two procedures: Work loops on the thread, and UpdateUI
    // leads to Refresh, which counts Updates. The loop ends through Terminated, which it checks
    // between sleeps of 5 ms.
    Write("Worker.pas", R"(var Updates, Rounds;
procedure Work(Form, Thread);
begin
  while not Thread.Terminated do begin
    Rounds := Rounds + 1;
    Thread.UpdateUI;
    if Rounds = 1 then Thread.ShowMessage('first round');
    Sleep(5);
  end;
end;
procedure Refresh(Form, Thread);
begin Updates := Updates + 1; end;
procedure Main;
var T;
begin
  T := TScriptThread.Create(nil, 'Work', 'Refresh', False, False);
end;
begin Updates := 0; Rounds := 0; end.)");
    // Uses the same names Updates and Refresh on purpose. A call from the first script's thread
    // that ended up here would set Updates to 1000 instead of leaving it at 0.
    Write("Second.pas", "var Updates;\nprocedure Refresh(Form, Thread);\nbegin Updates := 1000; end;\nprocedure Main;\nbegin end;\nbegin Updates := 0; end.");
    auto first = Runner("Worker", false);
    first->Start();
    ASSERT_FALSE(first->GetHasError()) << first->Error().Text;
    ASSERT_TRUE(Pump([&] { return std::get<std::int32_t>(first->Engine()->Global("Updates")) >= 2; }));
    auto second = Runner("Second", false);
    second->Start();
    ASSERT_FALSE(second->GetHasError()) << second->Error().Text;
    // The second script is now the current one, so the first thread's calls must stay bound to the
    // engine they started with. At least three more updates are awaited below to see that they do.
    EXPECT_EQ(CurrentScripter().get(), second->Engine());
    const auto before = std::get<std::int32_t>(first->Engine()->Global("Updates"));
    ASSERT_TRUE(Pump([&] { return std::get<std::int32_t>(first->Engine()->Global("Updates")) > before + 2; }));
    EXPECT_EQ(std::get<std::int32_t>(second->Engine()->Global("Updates")), 0) << "no call went to the newer script";
    EXPECT_EQ(Shown, std::vector<std::string>{"first round"});
    first->Stop(); // joins the thread, then frees the engine
    EXPECT_EQ(first->Engine(), nullptr);
    // gtest evaluates the streamed text when the check fails, so front() is reached just when
    // there is an alarm.
    EXPECT_TRUE(Alarms.empty()) << Alarms.front();
}

// The instrument's R&D commands from a script, against the simulator.
TEST_F(ScriptRunner, AScriptDrivesTheSimulator) {
    Settings::SetFolder(Settings::TRootKey::CurrentUser, Dir.Path().string());
    Rtl::Intf<BasicDeviceAccess::IBasicIA> access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
    const std::string ip = ControllerTestKit::LoopbackAddress();
    // Both canned replies start with a pair of numbers, 2 1018 and 104 3, that is looked for again
    // in the sent commands below. The 1234 in the first one comes back to the script as
    // CurrentPosition.
    ControllerTestKit::ChannelSim sim(ip, Dir.File("spool"),
                                      {"--rnd", "2 1018 0 0 1234\\n1234\\n0\\n0\\n0\\n0", "--rnd", "104 3 0 0"});
    access->SetInstrIPAddress(ip);
    access->SetActive(true);
    ASSERT_TRUE(Pump([&] { return access->IsOnline(); }));
    // Resp is local to Main, so the script copies what the test needs into globals. MovePosAbs has
    // filled it by the time the next line reads it.
    Write("Drive.pas", R"(var Position, Result, Seq;
procedure Main;
var Resp;
begin
  Ctrl.CtrlDcMotors.MovePosAbs(MAXMotor, 1234, OTCrashflag, 100, 10, Resp, 5);
  Position := Resp.CurrentPosition;
  Result := Resp.CommonResp.Result;
  Seq := Module.Lamp.SwitchOnAsync;
end;
end.)");
    TCompositeRoot* root = Rtl::New<TCompositeRoot>();
    auto r = Runner("Drive", false, root);
    r->Start();
    EXPECT_FALSE(r->GetHasError()) << r->Error().Text;
    ASSERT_NE(r->Engine(), nullptr);
    EXPECT_EQ(std::get<std::int32_t>(r->Engine()->Global("Position")), 1234);
    EXPECT_EQ(std::get<std::int32_t>(r->Engine()->Global("Result")), 0);
    EXPECT_GT(std::get<std::int32_t>(r->Engine()->Global("Seq")), 0);
    // The second command is sent asynchronously and may arrive after Start has returned, so the
    // test waits for two journal lines before it indexes them.
    ASSERT_TRUE(sim.WaitFor("EXERUN 1000", 2));
    const auto sent = sim.JournalLines("EXERUN 1000");
    // The journal shows a line break as a backslash and an n, hence the doubled backslashes. After
    // 2 and 1018 come the call's arguments in order: 1 for MAXMotor, 1234, 0 for OTCrashflag, 100
    // and 10.
    EXPECT_NE(sent[0].find("\\n2\\n1018\\n1\\n1234\\n0\\n100\\n10\\n"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("\\n104\\n3\\n"), std::string::npos) << sent[1];
    // The runner was given the root, so it goes first. The settings folder is reset last, after
    // the device access has been let go.
    r.reset();
    root->Free();
    access->SetActive(false);
    access = nullptr;
    Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
}

// New scripts start from the templates shipped beside the program folder; both run as they are, and a window may
// hold an object inspector.
TEST_F(ScriptRunner, TheShippedTemplatesRunAndAWindowMayHoldAnObjectInspector) {
    TScripts scripts;
    scripts.SetBaseDirectory(Dir.File(""));
    // CreateScript stores the copy of the template in the test's folder, where Runner then finds
    // it as Plain.pas.
    auto plain = CreateScript(scripts, "Plain", kTemplateWithoutUI, true, Rtl::ProgramFolder());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->HasForm());
    auto r = Runner("Plain", false);
    r->Start();
    EXPECT_FALSE(r->GetHasError()) << r->Error().Text;
    EXPECT_EQ(Shown, std::vector<std::string>{"Hello"});

    auto windowed = CreateScript(scripts, "Windowed", kTemplateWithUI, true, Rtl::ProgramFolder());
    ASSERT_TRUE(windowed);
    EXPECT_TRUE(windowed->HasForm());
    auto w = Runner("Windowed", true);
    w->Start();
    ASSERT_FALSE(w->GetHasError()) << w->Error().Text;
    ASSERT_NE(w->Window(), nullptr);
    EXPECT_TRUE(w->Window()->Form()->Visible());
    w->Stop();

    // With a window, a script without Main is accepted.
    Write("Inspect.pas", "begin end.");
    Write("Inspect.dfm", "object W: TWFrm\n  object Props: TObjectInspector\n    Left = 4\n    Width = 200\n  end\nend\n");
    auto i = Runner("Inspect", true);
    i->Start();
    ASSERT_FALSE(i->GetHasError()) << i->Error().Text;
    // The form file's class name TObjectInspector yields a TPropertyGrid. Its width of 200 shows
    // that the properties in the file were applied to it.
    auto* grid = dynamic_cast<UiKit::TPropertyGrid*>(i->Window()->Form()->FindComponent("Props"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Width(), 200);
    EXPECT_EQ(grid->Parent(), i->Window()->Form());
    i->Stop();
    EXPECT_TRUE(Alarms.empty());
}
