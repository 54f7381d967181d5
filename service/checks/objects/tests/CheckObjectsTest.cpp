// The instrument checks against the plate simulator's components with the real instrument status service: the
// lamp switched on while warming up and off, its state's texts and its failing state query; the door lock and
// its switch display; the LEDs and their colours on close; the held load button's tones and the loading moved in;
// the supply voltages; the fans' selections, the version message and the fans put back on close.

#include "service/checks/objects/CheckDoorLock.h"
#include "service/checks/objects/CheckFans.h"
#include "service/checks/objects/CheckLEDs.h"
#include "service/checks/objects/CheckLamp.h"
#include "service/checks/objects/CheckLoadButton.h"
#include "service/checks/objects/CheckPowerSupply.h"

#include "CheckObjectTest.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CheckObjectsTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"><Instruction id="20" text="Init lamp"/></Check>
  <Check id="2102"><Instruction id="1" text="Switch the lamp."/></Check>
  <Check id="3004"><Instruction id="1" text="Lock and unlock the door."/></Check>
  <Check id="6001"><Instruction id="1" text="Pick a colour."/></Check>
  <Check id="6002"><Instruction id="1" text="Press the load button."/><Instruction id="2" text="Loading moves in."/></Check>
  <Check id="5001"><Instruction id="1" text="Reading the voltages."/></Check>
  <Check id="5002"><Instruction id="1" text="Switch the fans."/></Check>
</DiagnosticChecks>)";

// The GUI host of the tests: it records the tones.
class TToneHost : public BaseRuntime::tcGUI::THeadlessGuiHost {
public:
    void Tone(std::int32_t hz, std::int32_t ms) override {
        std::lock_guard<std::mutex> g(FLock);
        FTones.push_back(std::to_string(hz) + "/" + std::to_string(ms));
    }
    std::vector<std::string> Tones() const {
        std::lock_guard<std::mutex> g(FLock);
        return FTones;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FTones;
};

// A check over the rig; its notifications as "name=value" taken on the main loop, as its form takes them.
class InstrumentCheck : public CheckTestKit::TCheckObjectTest {
protected:
    InstrumentCheck() : TCheckObjectTest(kInstructions) {}
};

// ---- the lamp

// A handler whose command waits in the main loop while the next tick comes due (a loaded machine, a slow
// reply): the tick is not run inside the handler, and the timer goes on ticking after it.
TEST(CheckTimer, ATickDueWhileItsHandlerWaitsInTheLoopIsNotRunInsideIt) {
    int ticks = 0, depth = 0, deepest = 0;
    bool markerFired = false;
    TCheckTimer marker(50, [&] { markerFired = true; });
    TCheckTimer timer(10, [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        // The marker's longer interval started after this timer's: once it has fired, a tick was due here.
        if (ticks == 1) {
            marker.SetEnabled(true);
            EXPECT_TRUE(Core::pumpUntil([&] { return markerFired; }, 60000));
            marker.SetEnabled(false);
        }
        --depth;
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(Core::pumpUntil([&] { return ticks >= 3; }, 60000));
    timer.SetEnabled(false);
    EXPECT_TRUE(markerFired);
    EXPECT_EQ(deepest, 1);
}

TEST(CheckLampTexts, EveryLampStateHasItsTextAndAnyOtherIsNone) {
    const std::pair<int, const char*> rows[] = {{LAUndefined, "Undefined"}, {LAFailure, "Failure"}, {LAOff, "Off"},
                                                {LAWarmup, "Warmup"},       {LAOn, "On"},            {5, "None"},
                                                {255, "None"}};
    for (const auto& [state, text] : rows) EXPECT_EQ(text, TCheckLamp::GetStateAsString(state)) << state;
}

TEST_F(InstrumentCheck, LampOnWhileWarmingUpWaitsForTheLampAndOffTwiceSendsTwoSwitchOffs) {
    // The lamp is off and warms up for longer than a 30 s time-out of the check clock (300 ms, one second at
    // least), but within the 130 s of a switch-on (1.3 s: two seconds).
    Connect({"--component", "lamp=3", "--component", "warmup-ms=1500"});
    TCheckLamp& check = Make<TCheckLamp>(2102);
    EXPECT_TRUE(check.LampStateTimer().Enabled());
    EXPECT_EQ(1000, check.LampStateTimer().Interval());
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    EXPECT_EQ(idsRunning, check.CheckState()); // started without Start
    ASSERT_TRUE(Until([&] { return !Published("OutputValue1").empty(); }));
    EXPECT_EQ("Off", Published("OutputValue1").back());
    check.SetLastAction(LBT_SEL_1);
    ASSERT_TRUE(Until([&] { return Count("OutputValue1=Warmup") > 0; }));
    ASSERT_TRUE(Selecting(2));
    // Switched on without waiting, then the blocking switch-on answered once the lamp was on.
    EXPECT_EQ((std::vector<std::string>{"104 3", "104 3"}), Commands("104"));
    ASSERT_TRUE(Until([&] { return Published("OutputValue1").back() == "On"; }));
    check.SetLastAction(LBT_SEL_2);
    ASSERT_TRUE(Selecting(3));
    check.SetLastAction(LBT_SEL_2);
    ASSERT_TRUE(Selecting(4));
    EXPECT_EQ((std::vector<std::string>{"104 3", "104 3", "104 2", "104 2"}), Commands("104"));
    ASSERT_TRUE(Until([&] { return Published("OutputValue1").back() == "Off"; }));
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

TEST_F(InstrumentCheck, ALampSwitchedOnWhenOffIsNotWaitedFor) {
    Connect({"--component", "lamp=5"});
    TCheckLamp& check = Make<TCheckLamp>(2102);
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    check.SetLastAction(LBT_SEL_1);
    ASSERT_TRUE(Selecting(2));
    EXPECT_EQ((std::vector<std::string>{"104 3"}), Commands("104"));
}

TEST_F(InstrumentCheck, AFailingLampStateQueryStopsTheTimerAbortsTheCheckAndNamesLampIntensity) {
    Connect();
    TCheckLamp& check = Make<TCheckLamp>(2102);
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    ASSERT_TRUE(Until([&] { return Count("OutputValue1=On") > 0; }));
    Rig.Sim().Say("DOWN");
    ASSERT_TRUE(Until([&] { return Count("ShowErrorDialog=Command \"LampIntensity\" of the resource-server failed.") > 0; }));
    EXPECT_FALSE(check.LampStateTimer().Enabled());
    EXPECT_EQ(idsAborted, check.CheckState());
    const std::size_t shown = Values.size();
    Core::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(shown, Values.size()); // stopped for good
}

// ---- the door lock

TEST_F(InstrumentCheck, DoorLockShowsUnknownUntilASelectionAndTheSwitchIsRefreshedByTheTimerAndEverySelection) {
    Connect();
    TCheckDoorLock& check = Make<TCheckDoorLock>(3004);
    EXPECT_EQ(500, check.DoorSwitchTimer().Interval());
    EXPECT_FALSE(check.DoorSwitchTimer().Enabled());
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    ASSERT_LE(2u, Values.size());
    EXPECT_EQ((std::vector<std::string>{"Unknown"}), Published("OutputValue1"));
    EXPECT_EQ("1", Published("OutputValue2").front());
    EXPECT_TRUE(check.DoorSwitchTimer().Enabled());
    // The timer follows the switch without any selection, also to values the form shows as unknown.
    Say("door=0");
    ASSERT_TRUE(Until([&] { return Published("OutputValue2").back() == "0"; }));
    Say("door=7");
    ASSERT_TRUE(Until([&] { return Published("OutputValue2").back() == "7"; }));
    Say("door=1");
    check.SetLastAction(LBT_SEL_1);
    ASSERT_TRUE(Selecting(2));
    check.SetLastAction(LBT_SEL_2);
    ASSERT_TRUE(Selecting(3));
    EXPECT_EQ((std::vector<std::string>{"Unknown", "Locked", "Unlocked"}), Published("OutputValue1"));
    const std::vector<std::string> sent = Commands("2 537");
    EXPECT_EQ(2, std::count(sent.begin(), sent.end(), "2 5377 0 1") + std::count(sent.begin(), sent.end(), "2 5377 0 0"));
    const auto locked = std::find(sent.begin(), sent.end(), "2 5377 0 1");
    ASSERT_NE(sent.end(), locked);
    EXPECT_EQ("2 5378 0", *(locked + 1)); // the switch read after the selection
    // Reset stops the timer only.
    check.ResetCheck();
    EXPECT_FALSE(check.DoorSwitchTimer().Enabled());
    EXPECT_EQ(idsRunning, check.CheckState());
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

TEST_F(InstrumentCheck, AFailingDoorSwitchQueryStopsItsTimerAndShowsTheError) {
    Connect();
    TCheckDoorLock& check = Make<TCheckDoorLock>(3004);
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    Rig.Sim().Say("DOWN");
    ASSERT_TRUE(Until([&] { return Count("ShowErrorDialog=Command \"GetSwitchState\" of the dc-motor controller failed.") > 0; }));
    EXPECT_FALSE(check.DoorSwitchTimer().Enabled());
    EXPECT_EQ(idsAborted, check.CheckState());
}

// ---- the LEDs

TEST_F(InstrumentCheck, LedSelectionsSetBothLedsAndClosingGivesThemTheirNormalColours) {
    Connect();
    TCheckLEDs& check = Make<TCheckLEDs>(6001);
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    for (int answer : {LBT_SEL_1, LBT_SEL_2, LBT_SEL_3, LBT_SEL_4}) {
        check.SetLastAction(answer);
        ASSERT_TRUE(Selecting(std::size_t(answer - 3))) << answer;
    }
    EXPECT_EQ((std::vector<std::string>{"2 5376 0 2", "2 5376 1 2", "2 5376 0 5", "2 5376 1 5", "2 5376 0 1", "2 5376 1 1"}),
              Commands("2 5376"));
    EXPECT_EQ((std::vector<std::string>{"Red", "Red", "Orange", "Orange", "Green", "Green"}), Published("OutputValue2"));
    // The loading state on the wire (undefined 1, failure 2, closed without plate 3, closed 4, open 5, pressed 6)
    // and the loading LED's colour on close; the instrument LED green flashing each time.
    const std::pair<int, int> rows[] = {{1, 5}, {2, 2}, {3, 5}, {4, 1}, {5, 6}, {6, 5}};
    for (const auto& [loading, colour] : rows) {
        Say("loading=" + std::to_string(loading));
        const std::size_t before = Commands("2 5376").size();
        check.ResetCheck();
        const std::vector<std::string> sent = Commands("2 5376");
        EXPECT_EQ((std::vector<std::string>{"2 5376 0 3", "2 5376 1 " + std::to_string(colour)}),
                  std::vector<std::string>(sent.begin() + std::ptrdiff_t(before), sent.end()))
            << loading;
        EXPECT_EQ("", Published("OutputValue1").back());
    }
}

// ---- the load button

TEST_F(InstrumentCheck, AHeldLoadButtonTonesEveryTimerPeriodAndClosingMovesTheLoadingIn) {
    TToneHost host;
    BaseRuntime::tcGUI::TGuiHostRegistration registration(&host);
    Connect();
    TCheckLoadButton& check = Make<TCheckLoadButton>(6002);
    EXPECT_EQ(500, check.LoadButtonTimer().Interval());
    check.Resume();
    ASSERT_TRUE(Until([&] { return check.LoadButtonTimer().Enabled(); }));
    EXPECT_EQ(idsRunning, check.CheckState());
    ASSERT_TRUE(Until([&] { return Count("OutputValue1=False") > 0; }));
    EXPECT_TRUE(host.Tones().empty());
    EXPECT_FALSE(check.ButtonPressed());
    Say("button=1");
    ASSERT_TRUE(Until([&] { return Count("OutputValue1=True") >= 3; }));
    const std::vector<std::string> tones = host.Tones();
    EXPECT_LE(3u, tones.size());
    EXPECT_TRUE(std::all_of(tones.begin(), tones.end(), [](const std::string& t) { return t == "880/150"; }));
    Say("button=0");
    ASSERT_TRUE(Until([&] { return Published("OutputValue1").back() == "False"; }));
    const std::size_t toned = host.Tones().size();
    // One tone per reading seen pressed (counted once the released reading arrived: a tick tones at once and
    // publishes through the main loop).
    EXPECT_EQ(Count("OutputValue1=True"), toned);
    Core::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(toned, host.Tones().size());
    EXPECT_TRUE(check.ButtonPressed());
    // Closed as the form does it: aborted, then reset.
    Say("loading=5");
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_FALSE(check.LoadButtonTimer().Enabled());
    EXPECT_EQ((std::vector<std::string>{"2 1001 1"}), Commands("2 1001"));
    EXPECT_EQ(idsCompleted, check.CheckState());
    EXPECT_EQ(1u, Facade.Lines("app|Probe Instruction: Loading moves in.").size());
}

// ---- the supply voltages

TEST(PowerSupplyTexts, VoltagesWithOneDecimalGroupedAndNoLeadingZero) {
    const std::pair<int, const char*> rows[] = {{24130, "24.1"}, {5000, "5.0"}, {500, ".5"},      {0, ".0"},
                                                {999, "1.0"},    {949, ".9"},   {1234567, "1,234.6"}, {-500, "-.5"}};
    for (const auto& [mv, text] : rows) EXPECT_EQ(text, TCheckPowerSupply::VoltageText(mv)) << mv;
}

TEST_F(InstrumentCheck, TheSupplyVoltagesAreShownTracedAndPassWhateverTheyAre) {
    Connect({"--component", "power5v=5000", "--component", "power24v.1=24130", "--component", "power24v.2=500",
             "--component", "power24v.3=0", "--component", "power24v.4=0"});
    TCheckPowerSupply& check = Make<TCheckPowerSupply>(5001);
    check.Resume();
    ASSERT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
    EXPECT_TRUE(Commands("1 1292").empty()); // waits for Start
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Settled(check));
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"1 1292"}), Commands("1 "));
    for (int n = 1; n <= 5; ++n) {
        const char* expected[] = {"5.0", "24.1", ".5", ".0", ".0"};
        EXPECT_EQ((std::vector<std::string>{expected[n - 1]}), Published(OutputValueName(n))) << n;
    }
    EXPECT_EQ((std::vector<std::string>{"app|Probe: Power5V: 5000|CheckInfo|50", "app|Probe: Power24V1: 24130|CheckInfo|50",
                                        "app|Probe: Power24V2: 500|CheckInfo|50", "app|Probe: Power24V3: 0|CheckInfo|50",
                                        "app|Probe: Power24V4: 0|CheckInfo|50"}),
              Facade.Lines("app|Probe: Power"));
    EXPECT_EQ(1u, Facade.Lines("app|Probe Instruction: Measuring completed").size());
}

// ---- the fans

TEST_F(InstrumentCheck, FanSelectionsSwitchTheirFansAndTheRackFanStartsSlow) {
    Connect({"--app-version", "1.5.0.0"});
    TCheckFans& check = Make<TCheckFans>(5002);
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    EXPECT_EQ((std::vector<std::string>{"1 1294 1 1"}), Commands("1 1294"));
    EXPECT_EQ((std::vector<std::string>{"Unknown"}), Published("OutputValue1"));
    EXPECT_EQ((std::vector<std::string>{"Slow"}), Published("OutputValue2"));
    EXPECT_EQ((std::vector<std::string>{"Unknown"}), Published("OutputValue3"));
    EXPECT_FALSE(Commands("202 48").empty()); // the module states asked
    for (int answer = LBT_SEL_1; answer <= LBT_SEL_8; ++answer) {
        check.SetLastAction(answer);
        ASSERT_TRUE(Selecting(std::size_t(answer - LBT_SEL_1 + 2))) << answer;
    }
    check.SetLastAction(LBT_SEL_9); // nothing
    ASSERT_TRUE(Selecting(10));
    EXPECT_EQ((std::vector<std::string>{"1 1294 1 1", "1 1294 0 1", "1 1294 0 2", "1 1294 0 0", "1 1294 1 1",
                                        "1 1294 1 2", "1 1294 1 0"}),
              Commands("1 1294"));
    EXPECT_EQ((std::vector<std::string>{"3 1513 2 1", "3 1513 2 0"}), Commands("3 1513"));
    EXPECT_EQ((std::vector<std::string>{"Unknown", "Slow", "Fast", "Off"}), Published("OutputValue1"));
    EXPECT_EQ((std::vector<std::string>{"Slow", "Slow", "Fast", "Off"}), Published("OutputValue2"));
    EXPECT_EQ((std::vector<std::string>{"Unknown", "On", "Off"}), Published("OutputValue3"));
}

TEST_F(InstrumentCheck, ClosingTheFansCheckSetsTheRackSlowTheBlockFansOffAndTheLampFanByItsFlags) {
    Connect({"--app-version", "1.5.0.0"});
    TCheckFans& check = Make<TCheckFans>(5002);
    check.Resume();
    ASSERT_TRUE(Selecting(1));
    check.AbortCheck();
    const std::pair<int, int> rows[] = {{2, 1}, {6, 1}, {3, 0}, {0, 0}};
    for (const auto& [flags, on] : rows) {
        Say("lamp-flags=" + std::to_string(flags));
        const std::size_t before = Commands().size();
        check.ResetCheck();
        const std::vector<std::string> sent = Commands();
        EXPECT_EQ((std::vector<std::string>{"1 1294 1 1", "1 1294 0 0", "3 1640", "3 1513 2 " + std::to_string(on)}),
                  std::vector<std::string>(sent.begin() + std::ptrdiff_t(before), sent.end()))
            << flags;
    }
}

TEST_F(InstrumentCheck, AnOlderInstrumentSoftwareOnlyShowsTheMessageAndClosingStillPutsTheFansBack) {
    Connect({"--app-version", "1.4.9"});
    TCheckFans& check = Make<TCheckFans>(5002);
    check.Resume();
    ASSERT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
    EXPECT_EQ(1u, Count(std::string("UserInfo=") + TCheckFans::kVersionTooOld));
    EXPECT_TRUE(Commands("1 ").empty());
    EXPECT_TRUE(Published("OutputValue2").empty());
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Until([&] { return check.CheckState() == idsRunning; }));
    Core::pumpUntil([] { return false; }, 30);
    EXPECT_EQ(0u, Count("EnableSelection=True"));
    check.AbortCheck();
    Say("lamp-flags=6");
    check.ResetCheck();
    EXPECT_EQ((std::vector<std::string>{"1 1294 0 0", "3 1640", "3 1513 2 1"}), Commands());
    EXPECT_EQ(idsCompleted, check.CheckState());
}

} // namespace CheckObjectsTests
