// The camera checks (hot pixels, bias value, readout noise) against the plate simulator's camera with the real
// instrument status service, and the simulator's camera itself.

#include "service/checks/objects/CameraImageChecks.h"

#include "CheckObjectTest.h"

#include "service/checks/core/CheckFiles.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"
#include "service/workbench/commands/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CameraChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

// Runs the hot pixel, bias and noise checks against a simulated instrument and compares what they
// publish, trace and send. A test connects with component settings, may change them with Say, and
// lets Run make a check and wait for its end. Run clears the values and traces of the previous
// check, but the list of sent commands keeps growing over a whole test. Tests with several runs
// therefore note its length first or look at its tail. The first test proves the simulator's own
// readings, on which the expected numbers of the later tests rest.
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

// The rig and the checks over it; their notifications as "name=value" taken on the main loop, as a form takes
// them. Numbers in the C locale.
class CameraRig : public CheckTestKit::TCheckObjectTest {
protected:
    CameraRig() : TCheckObjectTest(kInstructions) {}
    // A new check of the class, started at once and run until it has finished (see Finished); what an earlier
    // one published and traced is gone.
    template <class T>
    T& Run(int number) {
        // The earlier check goes first and the trace store is emptied after it, so nothing traced
        // up to then is counted for the new check. A reference from an earlier Run must not be
        // used after this.
        Drop();
        Facade.Clear();
        T& check = Make<T>(number);
        // Set before Resume so that the check passes its start prompt by itself. Without it the
        // check waits after EnableStart=True, as the last test here shows.
        check.AutoExecute();
        check.Resume();
        EXPECT_TRUE(Finished(check));
        return check;
    }
    // The check's trace entries (without the check's name) at a level.
    std::vector<std::string> Traces(int level) const {
        // An entry has the form "app|Probe: text|CheckInfo|level". The 11 cut from the front is
        // the length of "app|Probe: ", so a line holding "Bias-Value=50" between head and tail
        // comes back as just that. A different check name would need a different number.
        std::vector<std::string> r;
        const std::string tail = "|CheckInfo|" + std::to_string(level);
        for (const std::string& l : Facade.Lines("app|Probe: "))
            if (l.size() > tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                r.push_back(l.substr(11, l.size() - 11 - tail.size()));
        return r;
    }
    static void WriteParameters(const std::string& checks) {
        std::filesystem::create_directories(CheckFilePath("checkData"));
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // a check made afterwards reads it whole. An existing file is replaced, not extended.
        std::ofstream(CheckFilePath("checkData/DiagnosticChecksParameter.xml"))
            << "<?xml version=\"1.0\"?><Checks>" << checks << "</Checks>";
    }
};

// ---- the simulator's camera

// The sample standard deviation of one well over the images.
double Deviation(const std::vector<int>& v) {
    // Divides by n - 1, so the well needs at least two images; a single one would give 0 / 0.
    double mean = 0, q = 0;
    for (int x : v) mean += x;
    mean /= double(v.size());
    for (int x : v) q += (x - mean) * (x - mean);
    return std::sqrt(q / double(v.size() - 1));
}

// The plain noise setting holds for the wells in general and noise.2 overrides it for well 2,
// which is why the two wells are expected to differ in their deviation.
TEST_F(CameraRig, ImagesGiveTheirBlocksWithTheNoiseLevelsSetAndTheMeasurementsWhatWasSet) {
    Connect({"--component", "noise=7", "--component", "noise.2=40", "--component", "bias=49", "--component",
             "hot-pixels=181", "--component", "hot-pixel-flags=2", "--component", "cover-marker=11,12,13,14"});
    TProbeCheck probe(2212);
    auto& camera = *probe.Ctrl().CtrlRawdataReduction();
    std::vector<int> well1, well2;
    // The noise check takes 25 images as well, so the set deviation is confirmed over a series of
    // the same length as the one it evaluates.
    for (int k = 0; k < 25; ++k) {
        const int image = probe.Command(camera, "TriggerImage", {}).Value("ImageId");
        CommandWorkbench::TTableResp& block = probe.Command(camera, "GetResult", {});
        EXPECT_EQ(image, block.Value("ImageId"));
        EXPECT_EQ(0, block.Value("BlockId"));
        well1.push_back(block.Value("Well1"));
        well2.push_back(block.Value("Well2"));
    }
    // The setting is the sample deviation of the series itself, not the size of a single swing.
    // The noise tests rely on this when they put a well exactly on the limit.
    EXPECT_DOUBLE_EQ(7.0, Deviation(well1));
    EXPECT_DOUBLE_EQ(40.0, Deviation(well2));
    EXPECT_NE(well1.front(), well2.front()); // each well has a base of its own

    // 384 wells: four blocks per image, the second with the wells 97 to 192; a block that jumps.
    Say("block-type=2");
    // The number is the zero-based block id: of blocks 0 to 3 only block 2 carries the next
    // image's number.
    Say("image-jump=2");
    // Without noise a well reads its bare base, so the value can be compared exactly. Well1 counts
    // within its block: in the second block it is well 96 + 1 = 97, with the base 1000 + 97.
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

    // The press moves the Z axis onto the plate and the loading to pressed; the release both back.
    auto& axes = *probe.Ctrl().CtrlDcMotors();
    constexpr std::int32_t kZ = 1;
    Say("press-z=-12000");
    Say("loading=3");
    probe.Command(probe.Module().Loading(), "Press", {});
    EXPECT_EQ(-12000, probe.Command(axes, "GetPosition", {kZ}).Value("CurrentPosition"));
    EXPECT_EQ(LOPressed, probe.GetLoadingState());
    probe.Command(probe.Module().Loading(), "Release", {});
    EXPECT_EQ(-25400, probe.Command(axes, "GetPosition", {kZ}).Value("CurrentPosition"));
    EXPECT_EQ(LOClosedNoMWPState, probe.GetLoadingState()); // though the loading's unit holds a plate in it

    // 385 is one past the last well, and the marker has three of its four numbers. Both refusals
    // repeat the offending setting, so each wait is met by the answer to its own line.
    Rig.Sim().Say("COMPONENT noise.385=1");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED needs noise[.1-384]=NUMBER: noise.385=1"));
    Rig.Sim().Say("COMPONENT cover-marker=1,2,3");
    EXPECT_TRUE(Rig.Sim().WaitFor("COMPONENT REFUSED cover-marker needs four whole numbers X0,Y0,X1,Y1: 1,2,3"));
}

// ---- hot pixels

TEST_F(CameraRig, HotPixelsOnTheLimitPassOneAboveFailsAndAFailedSearchFailsWithMinusOne) {
    Connect({"--component", "loading=3", "--component", "loading-plate=0"});
    struct TRow {
        int Count, Flags;
        bool Passed;
        const char* Shown;
    };
    // The limit of 180 is inclusive. The last row has a count well within it but a flag set, which
    // shows that the flag alone fails the check and turns the value into -1.
    const TRow rows[] = {{180, 0, true, "OutputValue1=180"},
                         {0, 0, true, "OutputValue1=0"},
                         {181, 0, false, "FailedValue1=181"},
                         {5, 1, false, "FailedValue1=-1"}};
    for (const TRow& row : rows) {
        Say("hot-pixels=" + std::to_string(row.Count));
        Say("hot-pixel-flags=" + std::to_string(row.Flags));
        // Commands of earlier rows stay in the list, so the search for this row's sequence has to
        // begin here.
        const std::size_t before = Commands().size();
        TCheckHotPixels& check = Run<TCheckHotPixels>(2210);
        EXPECT_EQ(row.Passed, check.CheckPassed()) << row.Count;
        EXPECT_EQ(1u, Count(row.Shown)) << row.Shown;
        EXPECT_TRUE(Published(row.Passed ? FailedValueName(1) : OutputValueName(1)).empty());
        EXPECT_EQ(row.Flags ? -1 : row.Count, check.NoOfHotPixels());
        EXPECT_EQ(180, check.Parameters().MaxNumberOfHotPixels().MaxValue()); // no file entry
        std::vector<std::string> errors = Traces(EC_ERROR);
        // A failed search traces its own error first and then the range error for -1. The first is
        // taken off so that both kinds of failure share the comparison below.
        if (row.Flags) {
            ASSERT_EQ(2u, errors.size());
            EXPECT_EQ(TCheckHotPixels::kSearchFailed, errors[0]);
            errors.erase(errors.begin());
        }
        if (row.Passed) {
            EXPECT_TRUE(errors.empty()) << row.Count;
        } else {
            EXPECT_EQ((std::vector<std::string>{"The number of hot pixels is not in range.\r\nValue:" +
                                                std::to_string(check.NoOfHotPixels()) + "\r\nRange:180."}),
                      errors);
        }
        // The information trace carries the count as the camera gave it: 5 for the flagged row,
        // although the check's own value is -1.
        EXPECT_EQ((std::vector<std::string>{"Number of Hot Pixels=" + std::to_string(row.Count)}), Traces(EC_INFORMATION));
        // After the module inits: the filters on their dark positions, then (the loading found empty) pressed, set
        // up, searched and released.
        const std::vector<std::string> all = Commands();
        std::vector<std::string> sent;
        for (std::size_t i = before; i < all.size(); ++i)
            if (!sent.empty() || all[i] == "3 1258 0 0") sent.push_back(all[i]);
        EXPECT_EQ((std::vector<std::string>{"3 1258 0 0", "202 48", "110 4", "4 1259 3", "4 1258 12", "4 2025 1000", "4 1801",
                                            "110 5"}),
                  sent);
        check.ResetCheck();
        EXPECT_EQ("2 1001 2", Commands().back()); // the Z motor to its light switch
    }
}

TEST_F(CameraRig, TheHotPixelLimitOfTheFileAndAPlateFailingBeforeThePress) {
    // The limit is taken from upperLimit, not from value: with value 0 and upperLimit 20, 20
    // pixels pass and 21 fail.
    WriteParameters(R"(<Check id="2210"><G><P name="MaxNumberOfHotPixels" value="0" lowerLimit="0" upperLimit="20" unit=""/></G></Check>)");
    Connect({"--component", "loading=3", "--component", "loading-plate=0", "--component", "hot-pixels=20"});
    EXPECT_TRUE(Run<TCheckHotPixels>(2210).CheckPassed());
    Say("hot-pixels=21");
    TCheckHotPixels& above = Run<TCheckHotPixels>(2210);
    EXPECT_FALSE(above.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"The number of hot pixels is not in range.\r\nValue:21\r\nRange:20."}),
              Traces(EC_ERROR));

    Say("loading=4"); // a plate in the loading
    const std::size_t before = Commands("110 4").size();
    TCheckHotPixels& plate = Run<TCheckHotPixels>(2210);
    EXPECT_FALSE(plate.CheckPassed());
    // The two runs before have pressed, so the number of press commands is compared instead of
    // expecting none.
    EXPECT_EQ(before, Commands("110 4").size());
    EXPECT_TRUE(Published(OutputValueName(1)).empty());
    EXPECT_TRUE(Published(FailedValueName(1)).empty());
    EXPECT_EQ((std::vector<std::string>{kPlateLoadedTrace}), Traces(EC_ERROR));
    EXPECT_EQ(1u, Count(std::string("UserInfo=") + kRemovePlateText));
}

// ---- bias value

TEST_F(CameraRig, BiasFiftyAndThousandPassFortyNineAndThousandOneFail) {
    Connect({"--component", "loading=4"}); // no plate test
    // Both ends of the range 50 to 1000 are inclusive; the failing rows lie one outside each end.
    const std::pair<int, bool> rows[] = {{50, true}, {1000, true}, {49, false}, {1001, false}};
    for (const auto& [bias, passed] : rows) {
        Say("bias=" + std::to_string(bias));
        TReadBiasValue& check = Run<TReadBiasValue>(2211);
        EXPECT_EQ(passed, check.CheckPassed()) << bias;
        EXPECT_EQ((std::vector<std::string>{std::to_string(bias)}), Published(passed ? OutputValueName(1) : FailedValueName(1)));
        EXPECT_TRUE(Published(passed ? FailedValueName(1) : OutputValueName(1)).empty());
        EXPECT_EQ((std::vector<std::string>{"Bias-Value=" + std::to_string(bias)}), Traces(EC_INFORMATION));
        const std::vector<std::string> sent = Commands("4 ");
        // Guards the end() - 2 below. Only the last two camera commands are compared, because
        // those of earlier rows are still in the list.
        ASSERT_LE(2u, sent.size());
        EXPECT_EQ((std::vector<std::string>{"4 2025 500", "4 1800"}), std::vector<std::string>(sent.end() - 2, sent.end()));
        EXPECT_EQ(1u, Count("UserInfo=Measuring the bias."));
    }
}

// ---- readout noise

TEST(NoiseDeviation, SampleDeviationOfTheRangeAndZeroForEqualValuesOrFewerThanTwo) {
    // The arguments are a first position counted from 1 and a number of values: 2 and 8 take the
    // second to the ninth. The 9 in front and the 100 behind would change the result if the range
    // slipped by one.
    const double values[] = {9, 2, 4, 4, 4, 5, 5, 7, 9, 100};
    // 2, 4, 4, 4, 5, 5, 7, 9: mean 5, squares 32 over 7.
    EXPECT_DOUBLE_EQ(std::sqrt(32.0 / 7.0), TMeasureNoise::CalcStDev(values, 2, 8));
    const double equal[] = {1234, 1234, 1234, 1234};
    EXPECT_EQ(0.0, TMeasureNoise::CalcStDev(equal, 1, 4));
    EXPECT_EQ(0.0, TMeasureNoise::CalcStDev(values, 1, 1));
    EXPECT_EQ(0.0, TMeasureNoise::CalcStDev(values, 1, 0));
    // Mean 1000 and four squares of 1600 give 6400 / 3, so a swing of 40 yields about 46.19, not
    // 40.
    const double forty[] = {960, 1040, 960, 1040};
    EXPECT_DOUBLE_EQ(40.0 * std::sqrt(4.0 / 3.0), TMeasureNoise::CalcStDev(forty, 1, 4));
}

TEST_F(CameraRig, NoiseOfNinetySixWellsWithOneAtExactlyFortyPassesAndAveragesOverNinetySix) {
    // Well 97 lies outside a 96-well block: never evaluated.
    Connect({"--component", "block-type=3", "--component", "noise=10", "--component", "noise.96=40", "--component",
             "noise.97=400"});
    TMeasureNoise& check = Run<TMeasureNoise>(2212);
    EXPECT_EQ(96, check.NumberOfWells());
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ(25u, Commands("4 1769").size()); // one block per image
    EXPECT_EQ(25u, Commands("4 1529").size());
    // The filters go to dark once for the whole series, not once per image; the same holds for the
    // 4 2025 command below.
    EXPECT_EQ((std::vector<std::string>{"3 1258 0 0"}), Commands("3 1258"));
    EXPECT_EQ((std::vector<std::string>{"4 2025 1"}), Commands("4 2025"));
    // (95 * 10 + 40) / 96 = 10.3125
    EXPECT_EQ((std::vector<std::string>{"10.31"}), Published(OutputValueName(3)));
    // The first two outputs are for the failing well and its deviation. A pass publishes them as
    // empty text.
    EXPECT_EQ((std::vector<std::string>{""}), Published(OutputValueName(1)));
    EXPECT_EQ((std::vector<std::string>{""}), Published(OutputValueName(2)));
    EXPECT_EQ((std::vector<std::string>{"AvgStdDev: 10.31"}), Traces(EC_INFORMATION));
    EXPECT_TRUE(Traces(EC_ERROR).empty());
    const std::vector<std::string> progress = Published(NOTIFY_PROGRESS_STEP);
    // One step per image, then one per well. The images go up by 100 / 25 = 4 and reach 100 at
    // index 24; the wells then begin again from 1. The bar is shown and hidden once for each of
    // the two phases.
    ASSERT_EQ(25u + 96u, progress.size());
    EXPECT_EQ("4", progress.front());
    EXPECT_EQ("100", progress[24]);
    EXPECT_EQ("1", progress[25]); // 100 div 96
    EXPECT_EQ("100", progress.back());
    EXPECT_EQ((std::vector<std::string>{"True", "False", "True", "False"}), Published(NOTIFY_ENABLE_PROGRESS));
    EXPECT_EQ(1u, Count("UserInfo=Taking images."));
    EXPECT_EQ(1u, Count("UserInfo=Evaluating the wells."));
}

TEST_F(CameraRig, NoiseOfThreeHundredEightyFourWellsEndsAtTheFirstFailingWell) {
    // Well 300 is noisier than well 200 but comes later, so it must appear neither in the
    // published values nor in the average, which covers the 200 wells evaluated up to the failure.
    Connect({"--component", "block-type=2", "--component", "noise=5", "--component", "noise.200=41", "--component",
             "noise.300=90", "--component", "image-jump=1"});
    TMeasureNoise& check = Run<TMeasureNoise>(2212);
    EXPECT_EQ(384, check.NumberOfWells());
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_EQ(100u, Commands("4 1769").size()); // four blocks per image
    EXPECT_EQ((std::vector<std::string>{"200"}), Published(OutputValueName(1)));
    const std::vector<std::string> failed = Published(FailedValueName(2));
    ASSERT_EQ(1u, failed.size());
    // Compared as a number, so the count of digits in the published text does not matter.
    EXPECT_DOUBLE_EQ(41.0, std::stod(failed[0]));
    // (199 * 5 + 41) / 200 = 5.18
    EXPECT_EQ((std::vector<std::string>{"5.18"}), Published(OutputValueName(3)));
    EXPECT_EQ((std::vector<std::string>{"Failed Value Sample Index: 200CurStdDev: 41.00AvgStdDev: 5.18"}),
              Traces(EC_INFORMATION));
    // The second block of every image came with the next image's number: traced, still evaluated. The progress
    // bar stays shown after the failure.
    const std::vector<std::string> errors = Traces(EC_ERROR);
    // A block's image number is compared with that of the block before it, not with the first. The
    // first image gives 1, 2, 1, 1, which is two changes, and 25 images make 50. The comparison
    // starts afresh with each image, or the step to the next number would be traced too.
    ASSERT_EQ(50u, errors.size());
    EXPECT_EQ("Failure reading the image (ImageID is not constant).2 1", errors[0]);
    EXPECT_EQ("Failure reading the image (ImageID is not constant).1 2", errors[1]);
    EXPECT_EQ("True", Published(NOTIFY_ENABLE_PROGRESS).back());
    EXPECT_EQ("52", Published(NOTIFY_PROGRESS_STEP).back()); // 200 * 100 div 384
}

TEST_F(CameraRig, NoiseWithAnUndefinedBlockTypeFailsWithoutAnAverage) {
    Connect({"--component", "block-type=-1"});
    TMeasureNoise& check = Run<TMeasureNoise>(2212);
    // An undefined block type leaves zero wells, so no block is read and there is nothing to
    // average; a fixed text is published in place of the number.
    EXPECT_EQ(0, check.NumberOfWells());
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_TRUE(Commands("4 1769").empty());
    EXPECT_EQ((std::vector<std::string>{TMeasureNoise::kNoAverage}), Published(OutputValueName(3)));
    const std::vector<std::string> errors = Traces(EC_ERROR);
    // 25 images and one verdict make 26. The count below equals the size, so no other error is
    // among them.
    EXPECT_EQ(26u, errors.size()); // each image, then the verdict
    EXPECT_EQ(26, std::count(errors.begin(), errors.end(), TMeasureNoise::kBlockTypeUndefined));
    EXPECT_TRUE(Traces(EC_INFORMATION).empty());
}

TEST_F(CameraRig, NoiseResumesTheStatusMapperAfterItsRunAndWhenClosedBeforeStart) {
    Connect();
    TMeasureNoise& check = Run<TMeasureNoise>(2212);
    EXPECT_FALSE(check.StatusMapperPaused());

    // Made and initialised, then cancelled before Start: the reset resumes what InitCheck paused.
    auto waiting = std::make_unique<TMeasureNoise>(2212);
    // This check is made without the fixture's Make, so the test attaches it itself, and detaches
    // it at the end while the object still exists.
    waiting->Attach(Mediator.Observers());
    // Empties the notifications so far, so that the wait below is met only by an EnableStart sent
    // after this point.
    Values.clear();
    waiting->Resume();
    ASSERT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
    EXPECT_TRUE(waiting->StatusMapperPaused());
    waiting->AbortCheck();
    waiting->ResetCheck();
    EXPECT_FALSE(waiting->StatusMapperPaused());
    waiting->Detach(Mediator.Observers());
}

} // namespace CameraChecksTests
