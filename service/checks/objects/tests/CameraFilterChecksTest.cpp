// The dark position, cover marker and camera-and-filters checks against the plate simulator (its filters,
// reference channel, camera and press) with the real instrument status service.

#include "service/checks/objects/CameraImageChecks.h"
#include "service/checks/objects/CheckCameraAndFilters.h"
#include "service/checks/objects/CheckCoverMarker.h"
#include "service/checks/objects/CheckFilterDarkPosition.h"

#include "CheckObjectTest.h"

#include "service/checks/core/CheckFiles.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CameraFilterChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="2201"><Instruction id="1" text="Camera and filters."/></Check>
  <Check id="2204"><Instruction id="2" text="Reading the filters."/><Instruction id="3" text="Reading the reference channel."/></Check>
  <Check id="2209"><Instruction id="1" text="Searching the cover markers."/></Check>
  <Check id="2210"><Instruction id="1" text="Hot pixels: filters to dark."/><Instruction id="2" text="Searching hot pixels."/></Check>
  <Check id="2211"><Instruction id="1" text="Bias: filters to dark."/><Instruction id="2" text="Measuring the bias."/></Check>
  <Check id="2212"><Instruction id="1" text="Taking images."/><Instruction id="2" text="Evaluating the wells."/></Check>
</DiagnosticChecks>)";

constexpr const char* kNewer = "1.5.0.0";
const std::string kZInit = "2 1001 2"; // the Z motor against its light switch

// The rig and a check over it; its notifications as "name=value" taken on the main loop, as a form takes them.
class CameraFilterRig : public CheckTestKit::TCheckObjectTest {
protected:
    CameraFilterRig() : TCheckObjectTest(kInstructions, 15000) {}
    void TearDown() override { Drop(); }
    // The check gone with what it published and traced.
    void Drop() {
        TCheckObjectTest::Drop();
        Facade.Clear();
    }
    // A new check of the class, started at once; run until done holds (by default: it has finished, see
    // Finished).
    template <class T>
    T& Start(int number, std::function<bool(T&)> done = nullptr) {
        Drop();
        T& check = Make<T>(number);
        check.AutoExecute();
        check.Resume();
        if (done)
            EXPECT_TRUE(Until([&] { return done(check); }));
        else
            EXPECT_TRUE(Finished(check));
        return check;
    }
    // The trace entries of a check's name at a level.
    std::vector<std::string> Traces(int level, const std::string& name = "Probe") const {
        std::vector<std::string> r;
        const std::string head = "app|" + name + ": ", tail = "|CheckInfo|" + std::to_string(level);
        for (const std::string& l : Facade.Lines(head))
            if (l.size() > head.size() + tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                r.push_back(l.substr(head.size(), l.size() - head.size() - tail.size()));
        return r;
    }
    // The commands sent from the first one equal to from on.
    std::vector<std::string> CommandsFrom(const std::string& from) const {
        const std::vector<std::string> all = Commands();
        const auto first = std::find(all.begin(), all.end(), from);
        return std::vector<std::string>(first, all.end());
    }
    static void WriteParameters(const std::string& checks) {
        std::filesystem::create_directories(CheckFilePath("checkData"));
        std::ofstream(CheckFilePath("checkData/DiagnosticChecksParameter.xml"))
            << "<?xml version=\"1.0\"?><Checks>" << checks << "</Checks>";
    }
};

// ---- filter dark position

TEST_F(CameraFilterRig, DarkPositionFoundAndItsReferenceOnTheLimitOfFivePassesOneAboveFails) {
    // Two dark filters: the first in position order is the one.
    Connect({"--component", "ex.4=0", "--component", "ex.3=0", "--component", "refch-lit.3=5", "--component",
             "refch-lit.4=0"});
    TCheckFilterDarkPosition& onLimit = Start<TCheckFilterDarkPosition>(2204);
    EXPECT_EQ(5, onLimit.Parameter().MaxDarkFilterRefValue().MaxValue()); // no file entry
    EXPECT_TRUE(onLimit.CheckPassed());
    EXPECT_EQ(5, onLimit.RefValue());
    EXPECT_EQ((std::vector<std::string>{"3"}), Published(OutputValueName(1)));
    EXPECT_EQ((std::vector<std::string>{"5"}), Published(OutputValueName(2)));
    EXPECT_TRUE(Published(FailedValueName(2)).empty());
    EXPECT_EQ((std::vector<std::string>{"Reference value of dark filter at pos 3 is 5"}), Traces(EC_INFORMATION));
    EXPECT_TRUE(Traces(EC_ERROR).empty());
    EXPECT_EQ(1u, Count("UserInfo=Reading the filters."));
    EXPECT_EQ(1u, Count("UserInfo=Reading the reference channel."));
    // From the lamp's stable state on: the reference set up, the filters read, the dark one measured.
    const std::vector<std::string> sent = CommandsFrom("3 1258 2 0");
    ASSERT_LE(4u, sent.size());
    EXPECT_EQ("3 1769 100", sent[1]);
    EXPECT_EQ((std::vector<std::string>{"3 1258 3 0", "3 1771"}), std::vector<std::string>(sent.end() - 2, sent.end()));
    EXPECT_EQ(6u, Commands("3 1787").size());

    Say("refch-lit.3=6");
    TCheckFilterDarkPosition& above = Start<TCheckFilterDarkPosition>(2204);
    EXPECT_FALSE(above.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"3"}), Published(OutputValueName(1)));
    EXPECT_EQ((std::vector<std::string>{"6"}), Published(FailedValueName(2)));
    EXPECT_TRUE(Published(OutputValueName(2)).empty());
    EXPECT_EQ((std::vector<std::string>{TCheckFilterDarkPosition::kNotInRange}), Traces(EC_ERROR));
}

TEST_F(CameraFilterRig, NoDarkFilterFailsWithMinusOneAndTheFileSetsTheLimit) {
    Connect({"--component", "refch-lit.2=0"});
    TCheckFilterDarkPosition& none = Start<TCheckFilterDarkPosition>(2204);
    EXPECT_FALSE(none.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"-1"}), Published(FailedValueName(1)));
    EXPECT_TRUE(Published(OutputValueName(1)).empty());
    EXPECT_TRUE(Published(OutputValueName(2)).empty());
    EXPECT_EQ((std::vector<std::string>{TCheckFilterDarkPosition::kNotFound}), Traces(EC_ERROR));
    EXPECT_TRUE(Commands("3 1771").empty()); // nothing measured
    EXPECT_EQ(0u, Count("UserInfo=Reading the reference channel."));

    WriteParameters(R"(<Check id="2204"><G><P name="MaxDarkFilterRefValue" value="0" lowerLimit="0" upperLimit="8" unit=""/></G></Check>)");
    Say("ex.0=0");
    Say("refch-lit.0=8");
    TCheckFilterDarkPosition& fromFile = Start<TCheckFilterDarkPosition>(2204);
    EXPECT_TRUE(fromFile.Parameter().ReadFromXml());
    EXPECT_EQ(8, fromFile.Parameter().MaxDarkFilterRefValue().MaxValue());
    EXPECT_TRUE(fromFile.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"0"}), Published(OutputValueName(1)));
    EXPECT_EQ((std::vector<std::string>{"8"}), Published(OutputValueName(2)));
    Say("refch-lit.0=9");
    EXPECT_FALSE(Start<TCheckFilterDarkPosition>(2204).CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"9"}), Published(FailedValueName(2)));
}

// ---- cover marker coordinates

TEST_F(CameraFilterRig, CoverMarkersOnTheirLimitsPassAndOneOutOfRangeFailsWithBothShown) {
    Connect({"--app-version", kNewer, "--component", "loading=3", "--component", "ex-marker=4", "--component",
             "em-marker=5"});
    struct TRow {
        const char* Markers;
        bool Passed;
        std::vector<std::string> Shown, Errors;
    };
    const TRow rows[] = {
        {"130,1020,1150,20", true, {"OutputValue1=130 / 1020", "OutputValue2=1150 / 20"}, {}},
        {"180,920,1250,120", true, {"OutputValue1=180 / 920", "OutputValue2=1250 / 120"}, {}},
        {"129,1020,1150,20",
         false,
         {"FailedValue1=129 / 1020", "OutputValue2=1150 / 20"},
         {"The first cover marker is not in range.\r\nX=129, range from: 130 to 180.\r\nY=1020, range from: 920 bis 1020.",
          TCheckCoverMarker::kAborted}},
        {"150,950,1200,121",
         false,
         {"OutputValue1=150 / 950", "FailedValue2=1200 / 121"},
         {"The seconde cover marker is not in range.\r\nX=1200, range from: 1150 to 1250.\r\nY=121, range from: 20 to 120.",
          TCheckCoverMarker::kAborted}},
        {"181,1021,1149,19",
         false,
         {"FailedValue1=181 / 1021", "FailedValue2=1149 / 19"},
         {"The first cover marker is not in range.\r\nX=181, range from: 130 to 180.\r\nY=1021, range from: 920 bis 1020.",
          "The seconde cover marker is not in range.\r\nX=1149, range from: 1150 to 1250.\r\nY=19, range from: 20 to 120.",
          TCheckCoverMarker::kAborted}},
    };
    for (const TRow& row : rows) {
        Say(std::string("cover-marker=") + row.Markers);
        const std::size_t before = Commands().size();
        TCheckCoverMarker& check = Start<TCheckCoverMarker>(2209);
        EXPECT_EQ(row.Passed, check.CheckPassed()) << row.Markers;
        EXPECT_EQ(row.Passed, check.Results().CoordinatesInRange);
        EXPECT_FALSE(check.Results().CouldConnect);
        for (const std::string& shown : row.Shown) EXPECT_EQ(1u, Count(shown)) << shown;
        EXPECT_EQ(2u, Published(OutputValueName(1)).size() + Published(FailedValueName(1)).size() +
                          Published(OutputValueName(2)).size() + Published(FailedValueName(2)).size());
        EXPECT_EQ(row.Errors, Traces(EC_ERROR));
        const TCheckCoverMarkerResults& r = check.Results();
        EXPECT_EQ((std::vector<std::string>{"Coordinates of Cover Marker:\r\n X1=" + std::to_string(r.X1) + "\r\n Y1=" +
                                            std::to_string(r.Y1) + "\r\n X2=" + std::to_string(r.X2) +
                                            "\r\n Y2=" + std::to_string(r.Y2)}),
                  Traces(EC_INFORMATION));
        EXPECT_EQ(1u, Count("UserInfo=Searching the cover markers."));
        // After the inits: the marker filters, the camera set up, (the loading empty) pressed with the exposure
        // set meanwhile, searched, released.
        const std::vector<std::string> all = Commands();
        std::vector<std::string> sent;
        for (std::size_t i = before; i < all.size(); ++i)
            if (!sent.empty() || all[i] == "3 1800") sent.push_back(all[i]);
        EXPECT_EQ((std::vector<std::string>{"3 1800", "3 1258 4 5", "4 1259 3", "4 1258 12", "4 1257 2", "202 48",
                                            "110 4", "4 2025 300", "4 1804", "110 5"}),
                  sent);
        check.ResetCheck();
        EXPECT_EQ(kZInit, Commands().back());
    }
    const TCheckCoverMarkerParameters& p = static_cast<TCheckCoverMarker&>(*Check).Parameters();
    EXPECT_TRUE(p.Loaded);
    EXPECT_EQ((std::vector<int>{130, 180, 920, 1020, 1150, 1250, 20, 120}),
              (std::vector<int>{p.X1min, p.X1max, p.Y1min, p.Y1max, p.X2min, p.X2max, p.Y2min, p.Y2max}));
}

TEST_F(CameraFilterRig, CoverMarkersNeedTheNewerSoftwareAndAnEmptyLoading) {
    Connect({"--component", "loading=3"});
    TCheckCoverMarker& older = Start<TCheckCoverMarker>(2209, [this](TCheckCoverMarker&) {
        return Count(std::string("UserInfo=") + TCheckCoverMarker::kNewerSoftwareRequired) == 1;
    });
    EXPECT_EQ(idsRunning, older.CheckState()); // no verdict: the technician cancels
    EXPECT_EQ(0u, Count("CheckDone=False") + Count("CheckDone=True"));
    EXPECT_TRUE(Commands("4 1804").empty());
    EXPECT_TRUE(Commands("110 4").empty());
    // The reset re-initialises the Z motor even though nothing was pressed.
    older.AbortCheck();
    older.ResetCheck();
    EXPECT_EQ(kZInit, Commands().back());

    Say("loading=4"); // a plate in the loading
    TCheckCoverMarker& plate = Start<TCheckCoverMarker>(2209);
    EXPECT_FALSE(plate.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{kPlateLoadedTrace}), Traces(EC_ERROR));
    EXPECT_EQ(1u, Count(std::string("UserInfo=") + kRemovePlateText));
    EXPECT_TRUE(Commands("110 4").empty());
    EXPECT_TRUE(Published(OutputValueName(1)).empty());
    EXPECT_TRUE(Published(FailedValueName(1)).empty());
}

// ---- camera and filters

// Everything of the five sub-checks passing: a dark filter at 3 reading 0, markers in range, the camera defaults.
std::vector<std::string> AllPassing(const char* version) {
    return {"--app-version", version, "--component", "loading=3", "--component", "ex.3=0", "--component",
            "refch-lit.3=0", "--component", "cover-marker=150,950,1200,50"};
}

TEST_F(CameraFilterRig, CompositeWithTheNewerSoftwareRunsAllFiveAndPassesWhenAllPass) {
    Connect(AllPassing(kNewer));
    TCheckCameraAndFilters& check = Start<TCheckCameraAndFilters>(2201);
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_TRUE(check.Executed());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ((std::vector<std::string>{"Passed"}), Published(OutputValueName(i))) << i;
        EXPECT_TRUE(Published(FailedValueName(i)).empty()) << i;
    }
    // The sub-checks run to their end and are reset; their values reach no form, their traces carry their names.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(idsCompleted, check.SubCheck(i).CheckState()) << i;
        EXPECT_TRUE(check.SubCheck(i).Worker().Suspended()) << i; // never started
    }
    EXPECT_EQ("2.2.4 Check Filter Dark Position", check.SubCheck(0).Name());
    EXPECT_EQ("2.2.12 Check Noise", check.SubCheck(4).Name());
    EXPECT_EQ((std::vector<std::string>{"Reference value of dark filter at pos 3 is 0"}),
              Traces(EC_INFORMATION, "2.2.4 Check Filter Dark Position"));
    EXPECT_EQ(1u, Traces(EC_INFORMATION, "2.2.9 Check Cover Marker Coordinates").size());
    EXPECT_TRUE(Published(NOTIFY_PROGRESS_STEP).empty()); // the noise's progress reaches no form
    EXPECT_EQ(0u, Count("UserInfo=Reading the filters."));
    EXPECT_EQ(1u, Commands("4 1804").size());
    EXPECT_EQ(25u, Commands("4 1529").size());
    EXPECT_EQ(0u, Count(std::string("UserInfo=") + TCheckCoverMarker::kNewerSoftwareRequired));

    // A failed sub-check does not stop the sequence: the noise still runs; the verdict fails.
    Say("bias=49");
    TCheckCameraAndFilters& bias = Start<TCheckCameraAndFilters>(2201);
    EXPECT_FALSE(bias.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"Failed"}), Published(FailedValueName(4)));
    EXPECT_EQ((std::vector<std::string>{"Passed"}), Published(OutputValueName(5)));
    EXPECT_EQ(50u, Commands("4 1529").size());

    // With the newer software the cover markers count too.
    Say("bias=300");
    Say("cover-marker=129,950,1200,50");
    TCheckCameraAndFilters& markers = Start<TCheckCameraAndFilters>(2201);
    EXPECT_FALSE(markers.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"Failed"}), Published(FailedValueName(2)));
    for (int i : {1, 3, 4, 5}) EXPECT_EQ((std::vector<std::string>{"Passed"}), Published(OutputValueName(i))) << i;

    // The reset after the run initialises the Z motor.
    const std::size_t inits = Commands(kZInit).size();
    markers.ResetCheck();
    EXPECT_EQ(inits + 1, Commands(kZInit).size());
    EXPECT_EQ(idsCompleted, markers.CheckState());
}

TEST_F(CameraFilterRig, CompositeWithTheOlderSoftwareSkipsTheCoverMarkersAndPassesOnFour) {
    Connect(AllPassing("1.4.9"));
    TCheckCameraAndFilters& check = Start<TCheckCameraAndFilters>(2201);
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ(1u, Count(std::string("UserInfo=") + TCheckCoverMarker::kNewerSoftwareRequired));
    EXPECT_TRUE(Published(OutputValueName(2)).empty());
    EXPECT_TRUE(Published(FailedValueName(2)).empty());
    for (int i : {1, 3, 4, 5}) EXPECT_EQ((std::vector<std::string>{"Passed"}), Published(OutputValueName(i))) << i;
    EXPECT_EQ(idsNotStarted, check.SubCheck(1).CheckState());
    EXPECT_TRUE(Commands("4 1804").empty());
    // Without the cover markers one failure still fails the whole.
    Say("hot-pixels=181");
    TCheckCameraAndFilters& hot = Start<TCheckCameraAndFilters>(2201);
    EXPECT_FALSE(hot.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"Failed"}), Published(FailedValueName(3)));

    // Sub-checks whose commands go unanswered (the camera's measurements answer after their time-outs) fail with
    // the error traced under their names, and the sequence goes on.
    Say("hot-pixels=0");
    Say("camera-ms=2500");
    TCheckCameraAndFilters& late = Start<TCheckCameraAndFilters>(2201);
    EXPECT_FALSE(late.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"Failed"}), Published(FailedValueName(3)));
    EXPECT_EQ((std::vector<std::string>{"Failed"}), Published(FailedValueName(4)));
    EXPECT_EQ((std::vector<std::string>{"Passed"}), Published(OutputValueName(5)));
    EXPECT_EQ(1u, Traces(EC_ERROR, "2.2.10 Check Hot Pixels").size());
    EXPECT_EQ(1u, Traces(EC_ERROR, "2.2.11 Check Bias Value").size());
    EXPECT_EQ(idsCompleted, late.SubCheck(2).CheckState());
}

TEST_F(CameraFilterRig, CompositeWithAPlateFailsBeforeAnySubCheckAndAnUnstartedOneLeavesTheZMotor) {
    std::vector<std::string> args = AllPassing(kNewer);
    args.insert(args.end(), {"--component", "loading=4"}); // a plate in the loading
    Connect(args);
    TCheckCameraAndFilters& check = Start<TCheckCameraAndFilters>(2201);
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{kPlateLoadedTrace}), Traces(EC_ERROR));
    EXPECT_EQ(1u, Count(std::string("UserInfo=") + kRemovePlateText));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(Published(OutputValueName(i)).empty()) << i;
        EXPECT_TRUE(Published(FailedValueName(i)).empty()) << i;
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(idsNotStarted, check.SubCheck(i).CheckState()) << i;
    EXPECT_TRUE(Commands("3 1258").empty());
    EXPECT_TRUE(Commands("4 ").empty());

    // Never started: its reset sends nothing to the Z motor.
    Drop();
    const std::size_t before = Commands().size();
    {
        TCheckCameraAndFilters unstarted(2201);
        EXPECT_FALSE(unstarted.Executed());
        unstarted.ResetCheck();
        // The sub-checks take the composite's check points: cancelling the composite ends the one running.
        EXPECT_NO_THROW(unstarted.SubCheck(2).CheckPoint());
        unstarted.Terminate();
        EXPECT_THROW(unstarted.SubCheck(2).CheckPoint(), TCheckAborted);
        EXPECT_FALSE(unstarted.SubCheck(2).Terminated());
    }
    EXPECT_EQ(before, Commands().size());
}

} // namespace CameraFilterChecksTests
