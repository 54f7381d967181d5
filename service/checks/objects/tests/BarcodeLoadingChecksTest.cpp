// The barcode and plate loading checks against the plate simulator's components with the real instrument status
// service: the scanner's test-mode answers split into code and quality, the live quality while the scanner is
// adjusted and the verdict of the reading after Next, a plate label in front of the scanner unloaded with its
// trace; the loading's unload and load cycle with the code read, its result instructions and a missing software
// release; the hand-held scanner's edit enabled once the check runs.

#include "service/checks/objects/AdjustBarcodeScanner.h"
#include "service/checks/objects/CheckExtBarcodeScanner.h"
#include "service/checks/objects/CheckMwpBarcode.h"
#include "service/checks/objects/CheckMwpLoading.h"

#include "service/checks/objects/testsupport/BarcodeLoadingInstructions.h"
#include "CheckObjectTest.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BarcodeLoadingChecksTests {

using namespace CheckCore;
using namespace CheckObjects;

TEST(BarcodeTexts, TestModeAnswersSplitIntoCodeAndQuality) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"$$Z 95%", "$$Z", "95"},  {"$$Z95%", "", "0"},         {"$$Z 95", "", "0"},      {"", "", "0"},
        {"%", "", "0"},            {"PLATE-1 80%", "PLATE-1", "80"}, {"A B 7%", "A", "B 7"}, {"$$Z %", "$$Z", ""},
        {"$$Z abc%", "$$Z", "abc"}};
    for (const auto& [answer, code, quality] : rows) {
        std::string c = answer, q = "x";
        TAdjustBarcodeScanner::GetBarcodeQuality(c, q);
        EXPECT_EQ(code, c) << answer;
        EXPECT_EQ(quality, q) << answer;
    }
    // At most 99 characters after the blank are taken, and the last of them is dropped as the "%".
    std::string c = "$$Z " + std::string(120, '9') + "%", q;
    TAdjustBarcodeScanner::GetBarcodeQuality(c, q);
    EXPECT_EQ(std::string(98, '9'), q);
    c = "$$Z " + std::string(98, '9') + "%";
    TAdjustBarcodeScanner::GetBarcodeQuality(c, q);
    EXPECT_EQ(std::string(98, '9'), q);
    const std::pair<const char*, int> numbers[] = {{"95", 95}, {"80", 80}, {"0", 0},     {"-3", -3}, {"abc", 0},
                                                   {"9x", 0},  {"", 0},    {" 5", 0},    {"99999999999", 0},
                                                   {"+7", 7},  {"+-7", 0}, {"+", 0}};
    for (const auto& [text, value] : numbers) EXPECT_EQ(value, TAdjustBarcodeScanner::BarcodeToInt(text)) << text;
    EXPECT_EQ(4, TCheckMwpBarcode::ResultInstruction(""));
    EXPECT_EQ(5, TCheckMwpBarcode::ResultInstruction("$$Z"));
    EXPECT_EQ(6, TCheckMwpBarcode::ResultInstruction("$$Z1"));
}

// A check over the rig; its notifications as "name=value" taken on the main loop, as its form takes them.
class BarcodeCheck : public CheckTestKit::TCheckObjectTest {
protected:
    BarcodeCheck() : TCheckObjectTest(CheckTestKit::kBarcodeLoadingInstructions) {}
    // Answers the check's wait once it is asked for (the n-th time).
    void Answer(const char* wait, int answer, std::size_t n) {
        ASSERT_TRUE(Seen(std::string(wait) + "=True", n)) << wait << " " << n;
        Check->SetLastAction(answer);
    }
};

// ---- adjusting the internal scanner

TEST_F(BarcodeCheck, TheQualityIsShownLiveAndTheReadingAfterNextEqualToTheLeastQualityPasses) {
    Connect();
    TAdjustBarcodeScanner& check = Make<TAdjustBarcodeScanner>(8002);
    EXPECT_EQ(65335, check.LoadingParameters().ScannerPositionX());
    EXPECT_EQ(167000, check.LoadingParameters().UnloadedPositionX());
    EXPECT_EQ(80, check.LoadingParameters().MinQualityBackground());
    check.Resume();
    ASSERT_TRUE(Seen("EnableStart=True"));
    EXPECT_EQ((std::vector<std::string>{"120 30"}), Commands("120 3")); // the test mode before Start
    EXPECT_TRUE(Commands("2 ").empty());
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Seen("OutputValue1=95")); // normal scheme
    EXPECT_TRUE(check.MapperPaused());
    // The axes initialised (Z, then X), then the loading in front of the scanner.
    EXPECT_EQ((std::vector<std::string>{"2 1001 2", "2 1001 1", "2 10181 1 65335 0"}), Commands("2 10"));
    Say("scanner-test=$$Z 79%");
    ASSERT_TRUE(Seen("FailedValue1=79")); // below the least quality
    Say("scanner-test=$$Z80%");
    ASSERT_TRUE(Seen("FailedValue1=-")); // no blank: no code
    Say("scanner-test=$$Z 80%");
    ASSERT_TRUE(Seen("OutputValue1=80"));
    EXPECT_EQ(0u, Count("CheckDone=True"));
    const std::size_t reads = Commands("120 21").size();
    check.SetLastAction(LBT_OK);
    ASSERT_TRUE(Settled(check));
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_LT(reads, Commands("120 21").size()); // read again after Next
    EXPECT_FALSE(check.MapperPaused()); // resumed at the end
    EXPECT_EQ("2", Commands("120 21").back().substr(7));
    EXPECT_TRUE(Facade.Lines("error|").empty());
    // Closing: the test mode left and the loading moved in.
    check.ResetCheck();
    EXPECT_EQ((std::vector<std::string>{"120 30", "120 31"}), Commands("120 3"));
    EXPECT_EQ("2 1001 1", Commands("2 ").back());
}

TEST_F(BarcodeCheck, OnlyTheReadingAfterNextIsJudgedAndAQualityThatIsNoNumberFails) {
    // Each reading takes a while, so that Next mostly comes while a reading of the earlier answer is under way.
    Connect({"--component", "scanner-delay=150"});
    const std::pair<const char*, const char*> rows[] = {{"$$Z 79%", "79"}, {"$$Z abc%", "abc"}};
    for (const auto& [answer, quality] : rows) {
        Values.clear();
        TAdjustBarcodeScanner& check = Make<TAdjustBarcodeScanner>(8002);
        check.Resume();
        Answer("EnableStart", LBT_START, 1);
        ASSERT_TRUE(Seen("OutputValue1=95"));
        // The answer changes and Next is pressed at once: whatever the loop showed last, the reading after Next
        // decides.
        Say(std::string("scanner-test=") + answer);
        check.SetLastAction(LBT_OK);
        ASSERT_TRUE(Settled(check)) << answer;
        EXPECT_FALSE(check.CheckPassed()) << answer;
        EXPECT_EQ(quality, Published("OutputValue1").back());
        Free();
        Say("scanner-test=$$Z 95%");
    }
}

TEST_F(BarcodeCheck, APlateLabelInFrontOfTheScannerIsUnloadedWithItsTraceAndTheLoadingComesBack) {
    Connect({"--component", "scanner-test=PLATE-7 90%"});
    TAdjustBarcodeScanner& check = Make<TAdjustBarcodeScanner>(8002);
    check.Resume();
    Answer("EnableStart", LBT_START, 1);
    ASSERT_TRUE(Seen("UserInfo=Back at the scanner."));
    Say("scanner-test=$$Z 95%");
    ASSERT_TRUE(Seen("OutputValue1=95"));
    const std::vector<std::string> moves = Commands("2 10181");
    ASSERT_LE(3u, moves.size());
    EXPECT_EQ((std::vector<std::string>{"2 10181 1 65335 0", "2 10181 1 167000 0", "2 10181 1 65335 0"}),
              std::vector<std::string>(moves.begin(), moves.begin() + 3));
    const std::vector<std::string> infos = Published("UserInfo");
    const auto plate = std::find(infos.begin(), infos.end(), "A plate is in.");
    ASSERT_NE(infos.end(), plate);
    ASSERT_LE(4, infos.end() - plate);
    EXPECT_EQ((std::vector<std::string>{"A plate is in.", "Unloaded.", "Remove the plate.", "Back at the scanner."}),
              std::vector<std::string>(plate, plate + 4));
    ASSERT_FALSE(Facade.Lines(std::string("app|Probe: ") + kWrongBarcodeTrace).empty());
    EXPECT_EQ(std::string("app|Probe: ") + kWrongBarcodeTrace + "|CheckInfo|75",
              Facade.Lines(std::string("app|Probe: ") + kWrongBarcodeTrace).front());
    EXPECT_TRUE(Published("FailedValue1").empty()); // a plate's code is not shown
    // Cancelled as the form does it: aborted, then reset; the status mapper the check paused runs again.
    EXPECT_TRUE(check.MapperPaused());
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_FALSE(check.MapperPaused());
    EXPECT_EQ("120 31", Commands("120 3").back());
}

// ---- the barcode read on loading

TEST_F(BarcodeCheck, YesRepeatsTheUnloadAndLoadAndEachResultNamesWhatWasRead) {
    Connect({"--component", "scanner-last="});
    TCheckMwpBarcode& check = Make<TCheckMwpBarcode>(8001);
    check.Resume();
    Answer("EnableStart", LBT_START, 1);
    Answer("EnableNextStep", LBT_OK, 1);
    Answer("EnableYesNoDecision", LBT_YES, 1);
    EXPECT_EQ((std::vector<std::string>{"2.10"}), Published("OutputValue2"));
    EXPECT_EQ((std::vector<std::string>{"120 20 5"}), Commands("120 20"));
    Say("scanner-last=$$Z");
    Answer("EnableNextStep", LBT_OK, 2);
    Answer("EnableYesNoDecision", LBT_YES, 2);
    Say("scanner-last=PLATE-9");
    Answer("EnableNextStep", LBT_OK, 3);
    Answer("EnableYesNoDecision", LBT_NO, 3);
    // A plate may lie in the loading: it goes out, the code is read once more, and the loading comes in.
    Say("scanner-last=$$Z");
    Answer("EnableNextStep", LBT_OK, 4);
    ASSERT_TRUE(Settled(check));
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"", "$$Z", "PLATE-9", "$$Z"}), Published("OutputValue1"));
    const std::vector<std::string> results{"No barcode read. Again?", "Only the reference label read. Again?",
                                           "A plate's barcode read. Again?"};
    std::vector<std::string> shown;
    for (const std::string& info : Published("UserInfo"))
        if (info.size() > 6 && info.substr(info.size() - 6) == "Again?") shown.push_back(info);
    EXPECT_EQ(results, shown);
    EXPECT_EQ("Loading.", Published("UserInfo").back());
    EXPECT_EQ((std::vector<std::string>{"110 3", "110 2", "110 3", "110 2", "110 3", "110 2", "110 3", "110 2"}),
              Commands("110 "));
    // Closed with the plate loaded: the loading is moved in.
    Free();
    EXPECT_EQ((std::vector<std::string>{"2 1001 1"}), Commands("2 1001"));
}

TEST_F(BarcodeCheck, NoAtTheReferenceLabelEndsAtOnceAndAnEmptyLoadingIsLeftClosed) {
    Connect({"--component", "loading-plate=0"});
    TCheckMwpBarcode& check = Make<TCheckMwpBarcode>(8001);
    check.Resume();
    Answer("EnableStart", LBT_START, 1);
    Answer("EnableNextStep", LBT_OK, 1);
    Answer("EnableYesNoDecision", LBT_NO, 1);
    ASSERT_TRUE(Settled(check));
    EXPECT_TRUE(check.CheckPassed());
    EXPECT_EQ((std::vector<std::string>{"110 3", "110 2"}), Commands("110 "));
    EXPECT_EQ((std::vector<std::string>{"$$Z"}), Published("OutputValue1"));
    Free(); // closed without a plate: left alone
    EXPECT_TRUE(Commands("2 1001").empty());
}

TEST_F(BarcodeCheck, AScannerWithoutSoftwareReleaseFailsAfterNext) {
    Connect({"--component", "scanner-release="});
    TCheckMwpBarcode& check = Make<TCheckMwpBarcode>(8001);
    check.Resume();
    Answer("EnableStart", LBT_START, 1);
    ASSERT_TRUE(Seen("UserInfo=The scanner gives no release."));
    EXPECT_EQ((std::vector<std::string>{""}), Published("OutputValue2"));
    EXPECT_EQ(idsRunning, check.CheckState());
    Answer("EnableNextStep", LBT_OK, 1);
    ASSERT_TRUE(Settled(check));
    EXPECT_FALSE(check.CheckPassed());
    EXPECT_TRUE(Commands("110 ").empty());
}

// ---- the hand-held scanner

TEST_F(BarcodeCheck, TheHandheldScannerIsEnabledOnlyOnceTheCheckRuns) {
    Connect();
    TCheckExtBarcodeScanner& check = Make<TCheckExtBarcodeScanner>(8003);
    check.Resume();
    ASSERT_TRUE(Seen("EnableStart=True"));
    Core::pumpUntil([] { return false; }, 30);
    EXPECT_EQ(0u, Count("EnableBarcodeScanning="));
    check.SetLastAction(LBT_START);
    ASSERT_TRUE(Seen("EnableBarcodeScanning="));
    EXPECT_EQ("Scan a code.", Published("UserInfo").back());
    EXPECT_EQ(idsRunning, check.CheckState()); // no verdict
    EXPECT_FALSE(Commands("202 48").empty());
}

// ---- the loading's operating panel

TEST(MwpLoadingTexts, SensorCodesAndTheirTexts) {
    for (int code = -1; code <= 16; ++code) {
        const char* expected = code == 0 || code == 3 || code == 15 ? "Activ" : code == 2 || code == 14 ? "Inactiv" : "";
        EXPECT_EQ(expected, TCheckMwpLoading::DetectionText(code)) << code;
    }
}

// The commands of the selections (the timers' own queries left out).
std::vector<std::string> Moves(const std::vector<std::string>& commands) {
    std::vector<std::string> r;
    for (const std::string& c : commands)
        if (c.rfind("2 1001 ", 0) == 0 || c.rfind("2 10181 ", 0) == 0 || c.rfind("2 5377 ", 0) == 0 ||
            c.rfind("202 61 ", 0) == 0)
            r.push_back(c);
    return r;
}

TEST_F(BarcodeCheck, EachLoadingSelectionRunsItsOperationAndTheTimersShowTheSensorAndTheBarriers) {
    Connect({"--component", "flag.13=1", "--component", "mwp-detection=2"});
    TCheckMwpLoading& check = Make<TCheckMwpLoading>(3003);
    EXPECT_EQ(1000, check.LightBarrierTimer().Interval());
    EXPECT_EQ(1300, check.LBTimer().Interval());
    EXPECT_FALSE(check.LightBarrierTimer().Enabled());
    EXPECT_FALSE(check.LBTimer().Enabled());
    check.Resume();
    ASSERT_TRUE(Seen("EnableSelection=True")); // started without Start
    EXPECT_EQ(idsRunning, check.CheckState());
    EXPECT_TRUE(check.LightBarrierTimer().Enabled());
    EXPECT_TRUE(check.LBTimer().Enabled());
    EXPECT_FALSE(check.AxisInitializing());
    // Loading not failed: the axes initialised (Z, then X), the door locked, the detection armed.
    EXPECT_EQ((std::vector<std::string>{"2 1001 2", "2 1001 1", "2 5377 0 1"}), Moves(Commands()));
    EXPECT_EQ((std::vector<std::string>{"Initialising the axes.", "Operate the loading."}), Published("UserInfo"));
    EXPECT_EQ((std::vector<std::string>{"True"}), Published("OutputValue4"));
    ASSERT_TRUE(Seen("OutputValue1=Inactiv"));
    // X at its home is in front of its barrier (set), Z at its home is past it (clear).
    ASSERT_TRUE(Seen("OutputValue2=False"));
    ASSERT_TRUE(Seen("OutputValue3=True"));
    const std::pair<int, std::vector<std::string>> rows[] = {
        {LBT_SEL_1, {"2 1001 1"}},
        {LBT_SEL_2, {"2 1001 2", "2 10181 1 167000 0"}},
        {LBT_SEL_3, {"2 5377 0 1"}},
        {LBT_SEL_4, {"2 5377 0 0"}},
        {LBT_SEL_5, {"2 1001 1", "2 10181 2 -490500 0"}},
        {LBT_SEL_6, {"2 1001 2"}},
        {LBT_SEL_8, {"202 61 13 0"}},
        {LBT_SEL_7, {"202 61 13 1"}},
        {LBT_SEL_9, {}}, // any other answer does nothing
    };
    std::size_t waits = 1;
    for (const auto& [selection, sent] : rows) {
        const std::size_t before = Moves(Commands()).size();
        check.SetLastAction(selection);
        ASSERT_TRUE(Seen("EnableSelection=True", ++waits)) << selection;
        const std::vector<std::string> moves = Moves(Commands());
        EXPECT_EQ(sent, std::vector<std::string>(moves.begin() + std::ptrdiff_t(before), moves.end())) << selection;
        EXPECT_TRUE(check.LightBarrierTimer().Enabled()) << selection;
    }
    EXPECT_EQ((std::vector<std::string>{"True", "True", "False"}), Published("OutputValue4"));
    // The sensor: a plate seen, none, and codes that leave the display alone but re-arm the detection.
    Say("mwp-detection=15");
    ASSERT_TRUE(Seen("OutputValue1=Activ"));
    Say("mwp-detection=14");
    ASSERT_TRUE(Seen("OutputValue1=Inactiv", Count("OutputValue1=Inactiv") + 1));
    for (const char* code : {"mwp-detection=1", "mwp-detection=4"}) {
        Say(code);
        const std::size_t shown = Published("OutputValue1").size(), queried = Commands("2 4257").size();
        ASSERT_TRUE(Until([&] { return Commands("2 4257").size() >= queried + 2; })) << code;
        const std::vector<std::string> after = Commands("2 425");
        EXPECT_EQ("2 4256", after.back()) << code; // re-armed after every query
        Core::pumpUntil([] { return false; }, 5);
        EXPECT_EQ(shown, Published("OutputValue1").size()) << code;
    }
    // The X barrier clears once the loading stands past it.
    Say("x-position=5000");
    ASSERT_TRUE(Seen("OutputValue2=True"));
    // Closed: the timers stop, the detection is re-armed, the check's state stays.
    check.ResetCheck();
    EXPECT_FALSE(check.LightBarrierTimer().Enabled());
    EXPECT_FALSE(check.LBTimer().Enabled());
    EXPECT_EQ("2 4256", Commands("2 4256").empty() ? "" : Commands().back());
    EXPECT_EQ(idsRunning, check.CheckState());
    EXPECT_TRUE(Facade.Lines("error|").empty());
}

TEST_F(BarcodeCheck, AFailedLoadingSkipsTheAxesAndTheDetectionSwitchedOffReadsOffWithoutAskingTheSensor) {
    Connect({"--component", "loading=2", "--component", "flag.13=0", "--component", "mwp-detection=0"});
    TCheckMwpLoading& check = Make<TCheckMwpLoading>(3003);
    check.Resume();
    ASSERT_TRUE(Seen("EnableSelection=True"));
    EXPECT_EQ((std::vector<std::string>{"2 5377 0 1"}), Moves(Commands()));
    EXPECT_EQ((std::vector<std::string>{"Operate the loading."}), Published("UserInfo"));
    ASSERT_TRUE(Seen("OutputValue1=Off", 2));
    EXPECT_TRUE(Commands("2 4257").empty());
    EXPECT_EQ(0u, Count("OutputValue1=Activ"));
}

TEST_F(BarcodeCheck, FailingLoadingTimersStopSilentlyAndAbortTheCheck) {
    Connect({"--component", "flag.13=1"});
    TCheckMwpLoading& check = Make<TCheckMwpLoading>(3003);
    check.Resume();
    ASSERT_TRUE(Seen("EnableSelection=True"));
    ASSERT_TRUE(Seen("OutputValue1=Activ"));
    ASSERT_TRUE(Seen("OutputValue2=False"));
    Rig.Sim().Say("DOWN");
    ASSERT_TRUE(Until([&] { return !check.LightBarrierTimer().Enabled() && !check.LBTimer().Enabled(); }));
    EXPECT_EQ(idsAborted, check.CheckState());
    const std::size_t shown = Values.size();
    Core::pumpUntil([] { return false; }, 60);
    EXPECT_EQ(shown, Values.size()); // nothing reported, nothing more shown
    for (const std::string& v : Values) EXPECT_EQ(std::string::npos, v.find("Dialog")) << v;
}

} // namespace BarcodeLoadingChecksTests
