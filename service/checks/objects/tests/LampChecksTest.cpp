// The lamp's exchange and stability checks against the plate simulator's components with the real instrument
// status service, and the simulator's reference channel and lamp counters they read.

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LampChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"><Instruction id="20" text="Init lamp"/></Check>
</DiagnosticChecks>)";

// A check that only sends what a test asks, from the main thread.
class TProbeCheck : public TObjectCheck {
public:
    using TObjectCheck::Command;
    using TObjectCheck::TObjectCheck;
};

class LampRig : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 8000); }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }
    std::vector<std::string> Commands(const std::string& prefix = "") const { return Rig.Commands(prefix); }

    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &LampRig::Until};
};

// ---- the simulator's reference channel and counters

TEST_F(LampRig, ReferenceReadingsFollowThePositionTheLampAndTheirRiseAndFailAfterTheirCount) {
    Connect({"--component", "refch-lit.2=1000", "--component", "refch-rise.2=3", "--component", "refch-dark=40",
             "--component", "counter.2=119", "--component", "new-lamp-intensity=7000"});
    TProbeCheck probe(2103);
    auto& detection = *probe.Ctrl().CtrlDetectionControl();
    auto reading = [&] { return probe.Command(detection, "GetRefChannelValue", {}).Value("ADCRefCh"); };
    probe.Command(detection, "MoveEXEMToPosition", {2, 0});
    probe.Command(detection, "SetIntTime", {10});
    EXPECT_EQ(1000, reading());
    EXPECT_EQ(1003, reading());
    EXPECT_EQ(1006, reading());
    probe.Command(detection, "MoveEXEMToPosition", {1, 0});
    EXPECT_EQ(20000, reading()); // the default of a position without a setting
    Say("lamp=3");
    EXPECT_EQ(40, reading());
    probe.Command(detection, "MoveEXEMToPosition", {2, 0});
    EXPECT_EQ(49, reading()); // the dark value grows by the position's rise too
    Say("lamp=5");
    Say("refch-lit.2=500");
    EXPECT_EQ(500, reading()); // a setting starts its position's rise again
    Say("refch-fail-after=2");
    EXPECT_EQ(503, reading());
    EXPECT_EQ(506, reading());
    EXPECT_THROW(reading(), std::exception);
    EXPECT_THROW(reading(), std::exception);
    const std::vector<std::string> sent = Commands("3 1");
    ASSERT_LE(2u, sent.size());
    EXPECT_EQ((std::vector<std::string>{"3 1258 2 0", "3 1769 10"}), std::vector<std::string>(sent.begin(), sent.begin() + 2));
    // The refusals of bad settings.
    Rig.Sim().Say("COMPONENT refch-lit.6=1");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED needs refch-lit[.0-5]=NUMBER: refch-lit.6=1"));
    Rig.Sim().Say("COMPONENT counter.25=1");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED needs counter.0-24=NUMBER: counter.25=1"));

    // The counters: the setting, then the lamp exchange starting them again for a new lamp.
    auto& resources = *probe.Module().ResourceServer();
    EXPECT_EQ(119, probe.Command(resources, "GetCounters", {}).Value("TotalLampOperationTime"));
    Say("counter.17=5000");
    Say("counter.18=5600");
    Say("counter.13=44");
    CommandWorkbench::TTableResp& before = probe.Command(resources, "GetCounters", {});
    EXPECT_EQ(5000, before.Value("OriginLampIntensity"));
    EXPECT_EQ(5600, before.Value("CurrentLampIntensity"));
    probe.Command(resources, "LampExchange", {});
    CommandWorkbench::TTableResp& after = probe.Command(resources, "GetCounters", {});
    EXPECT_EQ(0, after.Value("TotalLampOperationTime"));
    EXPECT_EQ(0, after.Value("NumberOfLampSwitchings"));
    EXPECT_EQ(7000, after.Value("OriginLampIntensity"));
    EXPECT_EQ(7000, after.Value("CurrentLampIntensity"));
    EXPECT_EQ(60 * 19, after.Value("MinimalLampIntensity")); // untouched
}

} // namespace LampChecksTests
