// The camera checks (hot pixels, bias value, readout noise) against the plate simulator's camera with the real
// instrument status service, and the simulator's camera itself.

#include "service/checks/objects/CheckTimer.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CameraChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="2210"><Instruction id="1" text="Hot pixels: filters to dark."/><Instruction id="2" text="Searching hot pixels."/></Check>
  <Check id="2211"><Instruction id="1" text="Bias: filters to dark."/><Instruction id="2" text="Measuring the bias."/></Check>
  <Check id="2212"><Instruction id="1" text="Taking images."/><Instruction id="2" text="Evaluating the wells."/></Check>
</DiagnosticChecks>)";

// A check that only sends what a test asks, from the main thread.
class TProbeCheck : public TObjectCheck {
public:
    using TObjectCheck::Command;
    using TObjectCheck::TObjectCheck;
};

class CameraRig : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    CameraRig() { std::setlocale(LC_ALL, "C"); }
    void Connect(std::vector<std::string> args = {}) { ASSERT_TRUE(Rig.Connect(std::move(args))); }
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 8000); }
    void Say(const std::string& setting) { ASSERT_TRUE(Rig.Say(setting)); }
    std::vector<std::string> Commands(const std::string& prefix = "") const { return Rig.Commands(prefix); }

    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kInstructions, &CameraRig::Until};
};

// ---- the simulator's camera

// The sample standard deviation of one well over the images.
double Deviation(const std::vector<int>& v) {
    double mean = 0, q = 0;
    for (int x : v) mean += x;
    mean /= double(v.size());
    for (int x : v) q += (x - mean) * (x - mean);
    return std::sqrt(q / double(v.size() - 1));
}

TEST_F(CameraRig, ImagesGiveTheirBlocksWithTheNoiseLevelsSetAndTheMeasurementsWhatWasSet) {
    Connect({"--component", "noise=7", "--component", "noise.2=40", "--component", "bias=49", "--component",
             "hot-pixels=181", "--component", "hot-pixel-flags=2", "--component", "cover-marker=11,12,13,14"});
    TProbeCheck probe(2212);
    auto& camera = *probe.Ctrl().CtrlRawdataReduction();
    std::vector<int> well1, well2;
    for (int k = 0; k < 25; ++k) {
        const int image = probe.Command(camera, "TriggerImage", {}).Value("ImageId");
        CommandWorkbench::TTableResp& block = probe.Command(camera, "GetResult", {});
        EXPECT_EQ(image, block.Value("ImageId"));
        EXPECT_EQ(0, block.Value("BlockId"));
        well1.push_back(block.Value("Well1"));
        well2.push_back(block.Value("Well2"));
    }
    EXPECT_DOUBLE_EQ(7.0, Deviation(well1));
    EXPECT_DOUBLE_EQ(40.0, Deviation(well2));
    EXPECT_NE(well1.front(), well2.front()); // each well has a base of its own

    // 384 wells: four blocks per image, the second with the wells 97 to 192; a block that jumps.
    Say("block-type=2");
    Say("image-jump=2");
    Say("noise=0");
    const int image = probe.Command(camera, "TriggerImage", {}).Value("ImageId");
    std::vector<int> ids, blocks;
    int well97 = 0;
    for (int b = 0; b < 4; ++b) {
        CommandWorkbench::TTableResp& block = probe.Command(camera, "GetResult", {});
        ids.push_back(block.Value("ImageId"));
        blocks.push_back(block.Value("BlockId"));
        if (b == 1) well97 = block.Value("Well1");
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), blocks);
    EXPECT_EQ((std::vector<int>{image, image, image + 1, image}), ids);
    EXPECT_EQ(1000 + 97, well97);

    EXPECT_EQ(49, probe.Command(camera, "MeasureDarkValues", {}).Value("BiasVal"));
    CommandWorkbench::TTableResp& hot = probe.Command(camera, "SearchHotPixels", {});
    EXPECT_EQ(181, hot.Value("NofHotPix"));
    EXPECT_EQ(2, hot.Value("Flags"));
    CommandWorkbench::TTableResp& markers = probe.Command(camera, "SearchCoverMarker", {});
    EXPECT_EQ(11, markers.Value("Marker0_X"));
    EXPECT_EQ(14, markers.Value("Marker1_Y"));

    // The press moves the Z axis onto the plate and the loading to pressed; the release back.
    auto& axes = *probe.Ctrl().CtrlDcMotors();
    constexpr std::int32_t kZ = 1;
    Say("press-z=-12000");
    Say("loading=3");
    probe.Command(probe.Module().Loading(), "Press", {});
    EXPECT_EQ(-12000, probe.Command(axes, "GetPosition", {kZ}).Value("CurrentPosition"));
    EXPECT_EQ(LOPressed, probe.GetLoadingState());
    probe.Command(probe.Module().Loading(), "Release", {});
    EXPECT_EQ(-25400, probe.Command(axes, "GetPosition", {kZ}).Value("CurrentPosition"));
    EXPECT_EQ(LOClosedNoMWPState, probe.GetLoadingState());

    Rig.Sim().Say("COMPONENT noise.385=1");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED needs noise[.1-384]=NUMBER: noise.385=1"));
    Rig.Sim().Say("COMPONENT cover-marker=1,2,3");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED cover-marker needs four whole numbers X0,Y0,X1,Y1: 1,2,3"));
}

} // namespace CameraChecksTests
