// The light-barrier adjustments of the Z and X axes against the plate simulator's axes: the axes themselves
// (barriers switching where a test sets them, bumper inits taking their lists in turn, the read-back's slip).

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LightBarrierAdjustTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kAxesInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"><Instruction id="20" text="Init lamp"/></Check>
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

bool AxesUntil(const std::function<bool()>& done) { return Core::pumpUntil(done, 8000); }

TEST(LightBarrierAxes, BarriersSwitchWhereSetBumperInitsTakeTheirListsInTurnAndTheReadBackSlips) {
    ServiceTestKit::TFacadeScope facade;
    CheckTestKit::TCheckRig::LoadStatusPackage();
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
    CheckTestKit::TCheckRig::UnloadStatusPackage();
}

} // namespace LightBarrierAdjustTests
