// The light-barrier adjustments of the Z and X axes against the plate simulator's axes: the axes themselves
// (barriers switching where a test sets them, bumper inits taking their lists in turn, the read-back's slip);
// the Z measurement's averages, its limit, the read-back it measures, its rough search asking after 50000
// increments, its adjustment's tones and the fresh Next each wait after it takes; the X adjustment answered No
// at once or Yes with its tones, the door loop and the door locked with Z sent home on reset.

#include "service/checks/objects/AdjustXLightBarrier.h"
#include "service/checks/objects/AdjustZLightBarrier.h"
#include "service/checks/objects/CheckTimer.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace LightBarrierAdjustTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kAxesInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"><Instruction id="20" text="Init lamp"/></Check>
  <Check id="3001"><Instruction id="2" text="Measuring the barrier"/><Instruction id="3" text="Adjust the barrier."/><Instruction id="4" text="Free the axis."/></Check>
  <Check id="3002"><Instruction id="1" text="Door open."/><Instruction id="2" text="Ready to measure?"/><Instruction id="3" text="Adjust?"/><Instruction id="4" text="Adjusting."/><Instruction id="5" text="Watch the barrier."/><Instruction id="6" text="Close the door."/></Check>
</DiagnosticChecks>)";

constexpr std::int32_t kX = 0, kZ = 1; // the axes' ordinals

// Sends the axes' commands from the main thread.
class TAxesProbe : public TObjectCheck {
    TN_CLASS(TAxesProbe, TObjectCheck)
public:
    TAxesProbe() : TObjectCheck(0) {}
    int Port() { return Command(Ctrl().CtrlDcMotors(), "GetLBPort", {}).Value("LB_k2"); }
    void Send(const char* command, std::vector<std::int32_t> args) { Command(Ctrl().CtrlDcMotors(), command, args); }
    std::pair<int, int> Position(std::int32_t axis) {
        auto& r = Command(Ctrl().CtrlDcMotors(), "GetPosition", {axis});
        return {r.Value("CurrentPosition"), r.Value("TargetPosition")};
    }
};

bool AxesUntil(const std::function<bool()>& done) { return Core::pumpUntil(done, 30000); }

TEST(LightBarrierAxes, BarriersSwitchWhereSetBumperInitsTakeTheirListsInTurnAndTheReadBackSlips) {
    ServiceTestKit::TFacadeScope facade;
    {
        CheckTestKit::TCheckRig rig{kAxesInstructions, &AxesUntil};
        ASSERT_TRUE(rig.Connect({"--component", "z-barrier=-25410,-25411", "--component", "z-bumper=0,-1"}));
        TAxesProbe axes;
        // Z stands at its idle position above its barrier (clear), X at home below its barrier (set).
        EXPECT_EQ(1, axes.Port());
        axes.Send("InitMotorBumper", {kZ});
        EXPECT_EQ(std::make_pair(0, 0), axes.Position(kZ));
        axes.Send("MovePosAbsNoVA", {kZ, -25411, 0});
        EXPECT_EQ(3, axes.Port());
        axes.Send("MovePosAbsNoVA", {kZ, -25410, 0});
        EXPECT_EQ(1, axes.Port()); // the switching position itself is clear
        // The second bumper init takes the second entries; a third keeps them.
        for (int init = 2; init <= 3; ++init) {
            axes.Send("InitMotorBumper", {kZ});
            EXPECT_EQ(-1, axes.Position(kZ).first);
            axes.Send("MovePosRelNoVA", {kZ, -25410, 0});
            EXPECT_EQ(1, axes.Port());
            axes.Send("MovePosRelNoVA", {kZ, -1, 0});
            EXPECT_EQ(3, axes.Port());
        }
        // A barrier moved while the axis stands switches at once; the read-back slips from the target.
        ASSERT_TRUE(rig.Say("z-barrier=-25500"));
        EXPECT_EQ(1, axes.Port());
        ASSERT_TRUE(rig.Say("z-slip=3"));
        axes.Send("MovePosAbsNoVA", {kZ, -25000, 0});
        EXPECT_EQ(std::make_pair(-24997, -25000), axes.Position(kZ));
        ASSERT_TRUE(rig.Say("x-barrier=-5"));
        EXPECT_EQ(0, axes.Port());
        axes.Send("InitMotorLightswitch", {kX});
        axes.Send("InitMotorLightswitch", {kZ});
        EXPECT_EQ(std::make_pair(0, 0), axes.Position(kX));
        EXPECT_EQ(std::make_pair(-25400, -25403), axes.Position(kZ));
        EXPECT_EQ((std::vector<std::string>{"2 1001 1", "2 1001 2"}), rig.Commands("2 1001"));
        rig.Sim().Say("COMPONENT z-barrier=-1,x");
        EXPECT_TRUE(rig.Sim().WaitFor("COMPONENT REFUSED z-barrier needs whole numbers separated by commas: -1,x"));
    }
}

// ---- the checks

// The GUI host of the tests: it records the tones the worker sounds.
class TBarrierTones : public BaseRuntime::tcGUI::THeadlessGuiHost {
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

// A light-barrier check over the rig, started; its notifications as "name=value" taken on the main loop.
class LightBarrierAdjust : public ::testing::Test {
protected:
    LightBarrierAdjust() {
        std::setlocale(LC_ALL, "C");
        Mediator.Observers()->Add()->OnBOValueUpdate =
            MediatorKit::TUpdateValueEvent::Bind<&LightBarrierAdjust::ValueUpdate>(this);
    }
    void TearDown() override {
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
    }
    template <class T>
    T& Start(int number, std::vector<std::string> settings) {
        std::vector<std::string> args;
        for (const std::string& s : settings) args.insert(args.end(), {"--component", s});
        EXPECT_TRUE(Rig.Connect(args));
        auto made = std::make_unique<T>(number);
        T& check = *made;
        check.SetName("Probe");
        check.Attach(Mediator.Observers());
        Check = std::move(made);
        check.Resume();
        EXPECT_TRUE(Seen("EnableStart=True"));
        check.SetLastAction(LBT_START);
        return check;
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    bool Seen(const std::string& entry, std::size_t n = 1) { return AxesUntil([&] { return Count(entry) >= n; }); }
    bool Done() { return Seen("CheckDone=True"); }
    // The main loop's work for a while: a check that waits sends nothing meanwhile.
    static void Idle() { Core::pumpUntil([] { return false; }, 300); }
    std::size_t Sent(const std::string& command) const {
        const std::vector<std::string> sent = Rig.Commands(command);
        return std::size_t(std::count(sent.begin(), sent.end(), command));
    }
    std::vector<std::string> Published(const std::string& name) const {
        std::vector<std::string> r;
        for (const std::string& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v.substr(name.size() + 1));
        return r;
    }
    // The trace lines of the check that begin so, their text after it.
    std::vector<std::string> Traced(const std::string& prefix) const {
        std::vector<std::string> r;
        for (const std::string& l : Facade.Lines("app|Probe: " + prefix)) {
            const std::size_t from = std::string("app|Probe: ").size() + prefix.size();
            r.push_back(l.substr(from, l.find('|', from) - from));
        }
        return r;
    }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }

    ServiceTestKit::TFacadeScope Facade;
    TBarrierTones Tones;
    BaseRuntime::tcGUI::TGuiHostRegistration Host{&Tones};
    CheckTestKit::TCheckRig Rig{kAxesInstructions, &AxesUntil};
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    std::unique_ptr<TVktCheckBase> Check;
};

TEST(LightBarrierTexts, EveryLoadingStateHasItsTextAndAnyOtherIsNone) {
    const std::pair<int, const char*> rows[] = {{LOUndefined, "Undefined"}, {LOFailure, "Failure"}, {LOClosedNoMWPState, "Closed"},
                                                {LOClosed, "Loaded"},       {LOOpen, "Open"},       {LOPressed, "Pressed"},
                                                {6, "None"},                {255, "None"}};
    for (const auto& [state, text] : rows) EXPECT_EQ(text, TLightBarrierCheck::LoadingStateText(state)) << state;
}

// Each row: the axis' settings, the three positions measured, the average and deviation shown.
struct TZCycle {
    std::vector<std::string> Settings;
    std::vector<std::string> Measured;
    const char* Average;
    const char* Deviation;
};
void PrintTo(const TZCycle& row, std::ostream* os) { *os << row.Settings.front(); }

class ZCycle : public LightBarrierAdjust, public ::testing::WithParamInterface<TZCycle> {};

TEST_P(ZCycle, AveragesItsReadBackPositionsTruncatedAndPassesUpToTheLimit) {
    const TZCycle& row = GetParam();
    Start<TAdjustZLightBarrier>(3001, row.Settings);
    ASSERT_TRUE(Done());
    EXPECT_TRUE(Check->CheckPassed());
    EXPECT_EQ(row.Measured, Traced("Switch of position of the light barrier of the Z-axis: "));
    EXPECT_EQ(row.Average, Published("OutputValue2").back());
    EXPECT_EQ(row.Deviation, Published("OutputValue3").back());
    EXPECT_TRUE(Published("FailedValue2").empty());
    EXPECT_EQ((std::vector<std::string>{std::string(row.Deviation) + " Increments"}), Traced("Deviation of the light barrier: "));
    EXPECT_EQ(1u, Count("UserInfo=Measuring the barrier 3 of 3 "));
    EXPECT_EQ(1u, Count("ModuleState=Loaded")); // the loading in, as the light-switch init leaves it
    EXPECT_TRUE(Tones.Tones().empty());
    // The axes initialised at the end, Z first.
    const std::vector<std::string> sent = Rig.Commands("2 ");
    ASSERT_LE(2u, sent.size());
    EXPECT_EQ("2 1001 2", sent[sent.size() - 2]);
    EXPECT_EQ("2 1001 1", sent.back());
}

INSTANTIATE_TEST_SUITE_P(
    LightBarrierAdjust, ZCycle,
    ::testing::Values(
        // Truncated toward zero: -76204 / 3 is -25401, not -25402.
        TZCycle{{"z-barrier=-25400,-25401,-25403", "z-bumper=0,-1,-3"}, {"-25400", "-25401", "-25403"}, "-25401", "1"},
        // A deviation equal to the limit passes.
        TZCycle{{"z-barrier=-28900"}, {"-28900", "-28900", "-28900"}, "-28900", "3500"},
        // The read-back is what is measured: it stands 2 increments beyond the last commanded -25410.
        TZCycle{{"z-barrier=-25410", "z-slip=2"}, {"-25408", "-25408", "-25408"}, "-25408", "8"}));

TEST_F(LightBarrierAdjust, AFailingZCycleIsAdjustedWithATonePerChangeAndTheWaitAfterItTakesAFreshNext) {
    TAdjustZLightBarrier& check = Start<TAdjustZLightBarrier>(3001, {"z-barrier=-30000"});
    // -30000 lies 4600 from the nominal -25400: beyond the limit. The step drives Z to the nominal position,
    // where the barrier is clear: shown once at the start, with the low tone.
    ASSERT_TRUE(Seen("OutputValue1=Activ"));
    EXPECT_EQ((std::vector<std::string>{"-30000"}), Published("FailedValue2"));
    EXPECT_EQ((std::vector<std::string>{"4600"}), Published("FailedValue3"));
    EXPECT_TRUE(Published("OutputValue2").back().empty());
    EXPECT_EQ(1u, Count("UserInfo=Adjust the barrier."));
    EXPECT_EQ(1u, Sent("2 10181 2 -25400 0"));
    Idle();
    EXPECT_EQ((std::vector<std::string>{"440/150"}), Tones.Tones()); // no change, no tone
    Say("z-barrier=-25300");
    ASSERT_TRUE(Seen("FailedValue1=Inactiv"));
    // Moved further while still set: no change. Set right at the bumper, so the next measurement asks first.
    Say("z-barrier=100");
    Idle();
    EXPECT_EQ((std::vector<std::string>{"440/150", "880/150"}), Tones.Tones());
    EXPECT_EQ(2u, Count("EnableNextStep=True"));
    EXPECT_EQ(2u, Count("UserInfo=Adjust the barrier."));
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Seen("UserInfo=Free the axis."));
    // The adjustment's Next is used up: the question waits for a press of its own.
    Idle();
    EXPECT_EQ(1u, Count("UserInfo=Free the axis."));
    EXPECT_EQ(5u, Sent("2 1002 2")); // three measurements, the adjustment and this one
    EXPECT_EQ(LBT_UNDEFINED, check.LastAction());
    // Moved where each of the next three measurements finds its own position.
    Say("z-barrier=-25410,-25411,-25412");
    Say("z-bumper=0,-1,-2");
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Done());
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"-30000", "-30000", "-30000", "-25410", "-25411", "-25412"}),
              Traced("Switch of position of the light barrier of the Z-axis: "));
    EXPECT_EQ("-25411", Published("OutputValue2").back());
    EXPECT_EQ("11", Published("OutputValue3").back());
    EXPECT_EQ(2u, Tones.Tones().size());
}

TEST_F(LightBarrierAdjust, TheRoughSearchAsksOnceItWentBeyond50000IncrementsWithoutASwitch) {
    TAdjustZLightBarrier& check = Start<TAdjustZLightBarrier>(3001, {"z-barrier=-100000"});
    ASSERT_TRUE(Seen("UserInfo=Free the axis."));
    Idle();
    // 25 steps make 50000, the 26th goes beyond.
    EXPECT_EQ(26u, Sent("2 10161 2 -2000 0"));
    EXPECT_EQ(1u, Count("UserInfo=Free the axis."));
    Say("z-barrier=-25400");
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Done());
    EXPECT_EQ("-25400", Published("OutputValue2").back());
    EXPECT_EQ(1u, Count("EnableNextStep=False"));
}

// ---- the X axis

TEST_F(LightBarrierAdjust, XAnsweredNoAtOnceSkipsTheAdjustmentSendsZHomeAndWaitsForTheDoor) {
    TAdjustXLightBarrier& check = Start<TAdjustXLightBarrier>(3002, {"door=0"});
    ASSERT_TRUE(Seen("UserInfo=Ready to measure?"));
    EXPECT_EQ(1u, Count("UserInfo=Door open."));
    EXPECT_EQ((std::vector<std::string>{"2 5377 0 0", "2 1001 2", "2 1001 1"}), Rig.Commands("2 "));
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Seen("EnableYesNoDecision=True"));
    EXPECT_EQ(1u, Count("UserInfo=Adjust?"));
    check.SetLastAction(LBT_NO);
    ASSERT_TRUE(Seen("UserInfo=Close the door."));
    ASSERT_TRUE(AxesUntil([&] { return Sent("2 10181 2 -25400 0") == 1; }));
    EXPECT_EQ(0u, Sent("2 1006 1"));
    EXPECT_EQ(0u, Count("UserInfo=Adjusting."));
    // The door still open: asked again.
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Seen("UserInfo=Close the door.", 2));
    EXPECT_FALSE(check.CheckPassed());
    Say("door=1");
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Done());
    EXPECT_EQ(2u, Sent("2 5378 0"));
    const std::vector<std::string> sent = Rig.Commands("2 ");
    EXPECT_EQ((std::vector<std::string>{"2 1051 1", "2 10181 2 -490500 0", "2 1051 1", "2 10181 2 -25400 0", "2 5378 0", "2 5378 0"}),
              std::vector<std::string>(sent.begin() + 3, sent.end()));
}

TEST_F(LightBarrierAdjust, AnXAdjustmentTonesOnChangesAndTheNextPassWaitsForAFreshNext) {
    TAdjustXLightBarrier& check = Start<TAdjustXLightBarrier>(3002, {});
    ASSERT_TRUE(Seen("UserInfo=Ready to measure?"));
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Seen("EnableYesNoDecision=True"));
    check.SetLastAction(LBT_YES);
    // X at home stands below its barrier: set, shown "Inactiv" with the high tone.
    ASSERT_TRUE(Seen("OutputValue1=Inactiv"));
    ASSERT_TRUE(Seen("UserInfo=Watch the barrier."));
    EXPECT_EQ(1u, Count("UserInfo=Adjusting."));
    EXPECT_EQ(1u, Sent("2 1006 1"));
    EXPECT_EQ(1u, Sent("2 1007 1"));
    Idle();
    EXPECT_EQ((std::vector<std::string>{"880/150"}), Tones.Tones());
    Say("x-barrier=-5");
    ASSERT_TRUE(Seen("FailedValue1=Activ"));
    ASSERT_TRUE(Seen("UserInfo=Watch the barrier.", 2));
    EXPECT_EQ((std::vector<std::string>{"880/150", "440/150"}), Tones.Tones());
    check.SetLastAction(LBT_OK);
    // The axes initialised again, then the wait for the next measurement takes a press of its own.
    ASSERT_TRUE(Seen("UserInfo=Ready to measure?", 2));
    EXPECT_EQ("", Published("OutputValue1").back());
    Idle();
    EXPECT_EQ(1u, Sent("2 10181 2 -490500 0"));
    EXPECT_EQ(2u, Sent("2 1001 1"));
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Seen("EnableYesNoDecision=True", 2));
    EXPECT_EQ(2u, Sent("2 10181 2 -490500 0"));
    check.SetLastAction(LBT_NO);
    ASSERT_TRUE(Seen("UserInfo=Close the door."));
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Done());
    EXPECT_TRUE(check.CheckPassed());
}

TEST_F(LightBarrierAdjust, ResettingTheXCheckLocksTheDoorAndSendsZHomeAlsoInAnAdjustment) {
    TAdjustXLightBarrier& check = Start<TAdjustXLightBarrier>(3002, {});
    ASSERT_TRUE(Seen("UserInfo=Ready to measure?"));
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Seen("EnableYesNoDecision=True"));
    check.SetLastAction(LBT_YES);
    ASSERT_TRUE(Seen("OutputValue1=Inactiv"));
    // As the form's Cancel does it.
    check.AbortCheck();
    check.ResetCheck();
    ASSERT_TRUE(AxesUntil([&] { return Sent("2 10181 2 -25400 0") == 1; }));
    EXPECT_EQ(1u, Sent("2 5377 0 1"));
    EXPECT_EQ(idsCompleted, check.CheckState());
}

} // namespace LightBarrierAdjustTests
