// The perform run check against the plate simulator's run sequencer and plate run: the estimates and their
// texts, the programme loaded for a 96 and a 384 block (nothing for a block of no known type), the progress held
// at 100 past the estimate, the acquisitions read oldest first, a reply too short for its header, no plate, and
// the run aborted on Cancel and when it never answers.

#include "service/checks/objects/PerformRun.h"

#include "service/checks/objects/testsupport/CheckRig.h"

#include "platform/core/MainLoop.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/testsupport/FacadeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PerformRunTests {

using namespace CheckCore;
using namespace CheckObjects;

constexpr const char* kRunInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="1001"><Instruction id="1" text="Load a plate."/><Instruction id="2" text="No plate found."/><Instruction id="3" text="Aborting the run."/></Check>
</DiagnosticChecks>)";

TEST(PerformRunTexts, EstimatesPlannedTimesAndTheBoundOfTheWait) {
    const TPerformRunParameters p;
    EXPECT_TRUE(p.FParametersLoaded);
    EXPECT_EQ(5, p.FCycleCount);
    EXPECT_EQ(5, p.FNumberOfAcquisitions);
    // The lamp that is off adds its warm-up.
    EXPECT_EQ(440, TPerformRun::EstimatedSeconds(p, true));
    EXPECT_EQ(320, TPerformRun::EstimatedSeconds(p, false));
    EXPECT_EQ("Executing run... (Estimated time: 7 minutes)", TPerformRun::ExecutingText(440));
    EXPECT_EQ("Executing run... (Estimated time: 5 minutes)", TPerformRun::ExecutingText(320));
    EXPECT_EQ("Executing run... (Estimated time: 0 minutes)", TPerformRun::ExecutingText(59));
    // 318.18 and 287.67 seconds; a half goes to the even neighbour.
    EXPECT_EQ(318, TPerformRun::PlannedRunTime(p, p.FHeatRamp96TC5, p.FCoolRamp96TC5));
    EXPECT_EQ(288, TPerformRun::PlannedRunTime(p, p.FHeatRamp384TC, p.FCoolRamp384TC));
    EXPECT_EQ(2, TPerformRun::PlannedRunTime(p, 560000, 280000)); // 2.5 to 2
    EXPECT_EQ(4, TPerformRun::PlannedRunTime(p, 400000, 200000)); // 3.5 to 4
    EXPECT_EQ(100, TPerformRun::Progress(440, 440));
    EXPECT_EQ(99, TPerformRun::Progress(439, 440));
    // Three estimates, but at least the estimate and a minute.
    EXPECT_EQ(960, TPerformRun::RunBound(320));
    EXPECT_EQ(90, TPerformRun::RunBound(30));
    EXPECT_EQ(80, TPerformRun::RunBound(20));
}

// The check over the rig with the simulator's plate run; its notifications as "name=value" on the main loop.
class PerformRunCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CheckTestKit::TCheckRig::LoadStatusPackage(); }
    static void TearDownTestSuite() { CheckTestKit::TCheckRig::UnloadStatusPackage(); }
    PerformRunCheck() {
        Mediator.Observers()->Add()->OnBOValueUpdate =
            MediatorKit::TUpdateValueEvent::Bind<&PerformRunCheck::ValueUpdate>(this);
    }
    void TearDown() override {
        if (Check) Check->Detach(Mediator.Observers());
        Check.reset();
    }
    // Started with the plate run, the check made, started and its plate loaded.
    TPerformRun& Start(std::vector<std::string> args) {
        args.insert(args.begin(), "--run");
        EXPECT_TRUE(Rig.Connect(std::move(args)));
        Check = std::make_unique<TPerformRun>(1001);
        Check->SetName("Probe");
        Check->Attach(Mediator.Observers());
        Check->Resume();
        EXPECT_TRUE(Until([&] { return Count("EnableStart=True") > 0; }));
        Check->SetLastAction(LBT_START);
        EXPECT_TRUE(Until([&] { return Count("EnableNextStep=True") > 0; }));
        Check->SetLastAction(LBT_OK);
        return *Check;
    }
    void ValueUpdate(const std::string& name, Rtl::Variant& value) { Values.push_back(name + "=" + value.AsString()); }
    static bool Until(const std::function<bool()>& done) { return Core::pumpUntil(done, 20000); }
    std::size_t Count(const std::string& entry) const { return std::size_t(std::count(Values.begin(), Values.end(), entry)); }
    bool Done() { return Until([&] { return Count("CheckDone=True") + Count("CheckDone=False") > 0; }); }
    bool Ejected() {
        return Until([&] { return Count("UserInfo=" + std::string(TPerformRun::kRemovePlate)) > 0; });
    }
    std::vector<std::string> Published(const std::string& name) const {
        std::vector<std::string> r;
        for (const std::string& v : Values)
            if (v.rfind(name + "=", 0) == 0) r.push_back(v.substr(name.size() + 1));
        return r;
    }
    std::vector<std::string> Commands(const std::string& prefix) const { return Rig.Commands(prefix); }
    // The loading's commands as sent (the components answer them without journalling them): their numbers.
    std::vector<std::string> LoadingCommands() const {
        std::vector<std::string> r;
        for (const std::string& l : Rig.Sim().JournalLines("EXERUN 1000 ")) {
            const std::size_t comp = l.find("\\n") + 2, cmd = l.find("\\n", comp) + 2;
            if (l.compare(comp, cmd - comp, "110\\n") == 0) r.push_back(l.substr(cmd, l.find("\\n", cmd) - cmd));
        }
        return r;
    }

    ServiceTestKit::TFacadeScope Facade;
    CheckTestKit::TCheckRig Rig{kRunInstructions, &PerformRunCheck::Until};
    MediatorKit::TModelGUIMediator Mediator;
    std::vector<std::string> Values;
    std::unique_ptr<TPerformRun> Check;
};

TEST_F(PerformRunCheck, FivePacketsAreReadOldestFirstAndTheLastReadPasses) {
    TPerformRun& check = Start({});
    EXPECT_EQ(BT96TC5, check.BlockType());
    EXPECT_EQ(96, check.NumberOfWells());
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=True"));
    ASSERT_TRUE(Ejected());
    // The plate came out for loading, went in and comes out at the end.
    ASSERT_TRUE(Until([&] { return LoadingCommands().size() >= 3; }));
    EXPECT_EQ((std::vector<std::string>{"3", "2", "3"}), LoadingCommands());
    EXPECT_FALSE(check.RunActive());
    EXPECT_EQ((std::vector<std::string>{"318"}), Published("OutputValue1"));
    // The lamp is on: no warm-up in the estimate.
    EXPECT_EQ(1u, Count("UserInfo=Executing run... (Estimated time: 5 minutes)"));
    EXPECT_EQ((std::vector<std::string>{"True", "False"}), Published("EnableProgress"));
    // The programme as loaded, in its order, then the run.
    EXPECT_EQ((std::vector<std::string>{"100 2 96 20 1", "100 4 1 5 0 2 2 1", "100 6 500 1000 2 0 1 2",
                                        "100 7 1 9500 10 4400 0 0 0 0 0", "100 7 2 5000 10 2200 0 0 0 0 1", "100 5",
                                        "100 3", "100 8"}),
              Commands("100"));
    // The oldest packet each time: the cycles in their order, deleted after their read.
    for (int i = 1; i <= 5; ++i) {
        const TAcquisitionData* a = check.Acquisition(i);
        ASSERT_NE(nullptr, a) << i;
        EXPECT_EQ(i, a->CycleNumber);
        EXPECT_EQ(2, a->SegmentNumber);
        EXPECT_EQ(5000, a->Temperature);
        EXPECT_EQ(1, a->ExPos); // the wheel index the channel named
        EXPECT_EQ(2, a->EmPos);
        EXPECT_EQ(96, a->NumberOfSamples);
        EXPECT_TRUE(a->Validity);
    }
    EXPECT_EQ(nullptr, check.Acquisition(6));
    EXPECT_EQ((std::vector<std::string>{"201 1102 0", "201 1102 1", "201 1102 2", "201 1102 3", "201 1102 4"}),
              Commands("201 1102"));
    // Outside the slots nothing is asked of the instrument.
    const std::size_t inquiries = Commands("201 1103").size();
    EXPECT_FALSE(check.GetAcquisition(0));
    EXPECT_FALSE(check.GetAcquisition(101));
    EXPECT_EQ(inquiries, Commands("201 1103").size());
}

TEST_F(PerformRunCheck, A384BlockRunsWithItsWellsAndRamps) {
    TPerformRun& check = Start({"--component", "block-type=2"});
    EXPECT_EQ(BT384TC5, check.BlockType());
    EXPECT_EQ(384, check.NumberOfWells());
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=True"));
    EXPECT_EQ((std::vector<std::string>{"288"}), Published("OutputValue1"));
    const std::vector<std::string> loaded = Commands("100");
    ASSERT_EQ(8u, loaded.size());
    EXPECT_EQ("100 2 384 20 1", loaded[0]);
    EXPECT_EQ("100 7 1 9500 10 4800 0 0 0 0 0", loaded[3]);
    EXPECT_EQ("100 7 2 5000 10 2500 0 0 0 0 1", loaded[4]);
}

TEST_F(PerformRunCheck, ABlockOfNoKnownTypeRunsNothingAndFails) {
    TPerformRun& check = Start({"--component", "block-type=-1"});
    EXPECT_EQ(BTUndefined, check.BlockType());
    EXPECT_EQ(0, check.NumberOfWells());
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=False"));
    EXPECT_TRUE(Published("OutputValue1").empty());
    EXPECT_TRUE(Commands("100").empty());
    // The plate is ejected as after any run.
    EXPECT_TRUE(Ejected());
    EXPECT_TRUE(Until([&] { return LoadingCommands().size() >= 3; }));
}

TEST_F(PerformRunCheck, FourPacketsFailTheFifthReadAndTheCheck) {
    // The run holds after its fourth acquisition; its reply comes all the same.
    TPerformRun& check = Start({"--pause-after", "4", "--component", "lamp=3"});
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=False"));
    // The lamp is off: the estimate waits for its warm-up.
    EXPECT_EQ(1u, Count("UserInfo=Executing run... (Estimated time: 7 minutes)"));
    for (int i = 1; i <= 4; ++i) {
        ASSERT_NE(nullptr, check.Acquisition(i)) << i;
        EXPECT_EQ(i, check.Acquisition(i)->CycleNumber);
    }
    EXPECT_EQ(nullptr, check.Acquisition(5));
    EXPECT_EQ(4u, Commands("201 1102").size());
    EXPECT_TRUE(Ejected());
}

// The result line and twelve header lines; the thirteenth header line makes the reply whole.
constexpr const char* kThirteenLines = "0\\n1\\n1\\n2\\nRND\\n1\\n3\\n2\\n4000\\n5000\\n500000\\n20000\\n0";

TEST_F(PerformRunCheck, AReplyOfThirteenLinesFailsEveryReadAndTheCheck) {
    TPerformRun& check = Start({"--reply", std::string("1101=") + kThirteenLines});
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=False"));
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(nullptr, check.Acquisition(i)) << i;
    // Nothing read, nothing deleted.
    EXPECT_TRUE(Commands("201 1102").empty());
    EXPECT_TRUE(Ejected());
}

TEST_F(PerformRunCheck, AReplyOfFourteenLinesIsReadWithoutSamples) {
    TPerformRun& check = Start({"--reply", std::string("1101=") + kThirteenLines + "\\n96"});
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=True"));
    ASSERT_NE(nullptr, check.Acquisition(5));
    EXPECT_EQ(3, check.Acquisition(5)->CycleNumber);
    EXPECT_EQ(500, check.Acquisition(5)->IntegrationTime); // microseconds on the wire
    EXPECT_EQ(96, check.Acquisition(5)->NumberOfSamples);
    EXPECT_EQ("RND", check.Acquisition(5)->ExperimentID);
    EXPECT_EQ(5u, Commands("201 1102").size());
}

TEST_F(PerformRunCheck, NoPlateFailsWithInstructionTwoAndNothingIsRun) {
    // Closed without a plate, and loading it again finds none.
    TPerformRun& check = Start({"--component", "loading=3", "--component", "loading-plate=0"});
    ASSERT_TRUE(Done());
    EXPECT_EQ(1u, Count("CheckDone=False"));
    ASSERT_TRUE(Until([&] { return Count("UserInfo=No plate found.") > 0; }));
    EXPECT_TRUE(Commands("100").empty());
    // The carrier is not moved out again, and the run stays marked.
    EXPECT_EQ((std::vector<std::string>{"3", "2"}), LoadingCommands());
    EXPECT_TRUE(check.RunActive());
    EXPECT_EQ(0u, Count("UserInfo=" + std::string(TPerformRun::kRemovePlate)));
}

TEST_F(PerformRunCheck, CancelDuringTheRunAbortsIt) {
    // A step a second: the run goes on for a while.
    TPerformRun& check = Start({"--step-ms", "1000"});
    ASSERT_TRUE(Until([&] { return Published("ProgressStep").size() >= 3; }));
    EXPECT_TRUE(check.RunActive());
    // The form's Cancel on the main thread.
    check.AbortCheck();
    check.ResetCheck();
    EXPECT_EQ(idsCompleted, check.CheckState());
    EXPECT_EQ((std::vector<std::string>{"100 9"}), Commands("100 9"));
    EXPECT_TRUE(Rig.Sim().WaitFor("EVENT 101 1"));
    EXPECT_TRUE(Until([&] { return Count("UserInfo=Aborting the run.") > 0; }));
}

TEST_F(PerformRunCheck, ARunThatNeverAnswersIsAbortedAtTheBoundAndFails) {
    // The run's reply never comes.
    TPerformRun& check = Start({"--rnd", "100 8 0 -1"});
    const int estimate = 320, bound = TPerformRun::RunBound(estimate);
    ASSERT_TRUE(Core::pumpUntil([&] { return Count("CheckDone=False") > 0; }, 60000));
    ASSERT_TRUE(Ejected());
    EXPECT_FALSE(check.RunActive());
    EXPECT_EQ((std::vector<std::string>{"100 9"}), Commands("100 9"));
    EXPECT_EQ(1u, Count("UserInfo=Aborting the run."));
    EXPECT_EQ((std::vector<std::string>{"True", "False"}), Published("EnableProgress"));
    EXPECT_EQ(nullptr, check.Acquisition(1));
    // One step a second of the check clock: 100 first when the counter reaches the estimate, and held there.
    const std::vector<std::string> steps = Published("ProgressStep");
    ASSERT_EQ(std::size_t(bound + 1), steps.size());
    EXPECT_EQ("0", steps.front());
    EXPECT_EQ("99", steps[std::size_t(estimate - 1)]);
    EXPECT_TRUE(std::all_of(steps.begin() + estimate, steps.end(), [](const std::string& s) { return s == "100"; }));
}

} // namespace PerformRunTests
