// The tabbed run pane over a carousel experiment's run: the run stages and their lamps, the tool-bar run state,
// the run events the application's publisher delivers, the stage's progress bar and the progress message.

#include "ui/instrument/fTabbedRunPane.h"
#include "ui/instrument/tests/run/RunPaneFixture.h"

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fCCDialogs.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/util/arrays/tcUtil.h"
#include "instrument/intATInstrument.h"
#include "model/impTemperatureLog.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intCCCalculators.h"
#include "model/samples/intCalculator.h"
#include "model/samples/intMatLabService.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDColorComp.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/PageControl.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitPanels.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Memo.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/instrument/views/impRunCharts.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/uCUIMultiButton.h"
#include "foundation/testsupport/ErrorNo.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/testsupport/Raises.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/viewkit/OSGUIBroker.h"

#include <QTabBar>

#include <array>
#include <cmath>
#include <set>
#include <thread>

namespace RunPaneTests {

// Records what the run state and the close question were while the start sequence ran.
class TTestTabbedRunPane : public TTabbedRunPane {
    TN_CLASS(TTestTabbedRunPane, TTabbedRunPane)
public:
    using TTabbedRunPane::TTabbedRunPane;
    // Everything is read before the base version runs, because after a failed start the base puts
    // the run state back to trNotStarted. CloseQuery answers through its second argument, which
    // therefore starts as true and has to be cleared by the pane.
    void AfterStartRun(bool failed) override {
        StateBeforeAfterStart = GetTBRunState();
        PageBeforeAfterStart = Pages->ActivePageIndex();
        ChartsLiveBeforeAfterStart =
            CurFluorDesigner->GetActive() && FluorHistDesigner->GetActive() && TempHistDesigner->GetActive();
        bool canClose = true;
        CloseQuery(nullptr, canClose);
        CouldCloseWhileStarting = canClose;
        TTabbedRunPane::AfterStartRun(failed);
    }
    // Counts the message and rebuilds nothing, so a test can tell how many rebuilds were asked for
    // once the posted messages have been handled.
    void WMRebuildInstrumentList() override { ++Rebuilds; }
    int Rebuilds = 0;
    // Each of these four starts with a value that the start test does not expect, for instance
    // page -1 where 1 is wanted. If AfterStartRun were not reached, all four checks would fail.
    TTBRunState StateBeforeAfterStart = trNotStarted;
    int PageBeforeAfterStart = -1;
    bool ChartsLiveBeforeAfterStart = false;
    bool CouldCloseWhileStarting = true;
};

class TabbedRunPane : public TRunPaneFixture<TTestTabbedRunPane> {
protected:
    // Rights and actions are brought up to date before programs are added through the action.
    // Afterwards the protocol has exactly two programs of 40 and 5 cycles, and the tests below
    // rely on these numbers in captions such as "cycle 1 of 40" and "Program 2 of 2".
    void SetUp() override {
        TRunPaneFixture<TTestTabbedRunPane>::SetUp();
        Pane->EvaluateAccessRights();
        Pane->aclRunPrograms->UpdateActions();
        for (int i = 0; i < 3 && Pane->ProgramsSource->GetRowCount() < 2; ++i) Pane->actProgramAdd->Execute();
        Programs = Pane->GetPrograms();
        ASSERT_TRUE(Programs);
        while (Pane->ProgramsSource->GetRowCount() > 2) Pane->ProgramsSource->DeleteRow(2);
        ASSERT_EQ(Pane->ProgramsSource->GetRowCount(), 2);
        // The row source and the program list are counted separately: the rows were changed
        // through the source, while the tests work on the list and need both to agree.
        ASSERT_EQ(Programs->GetCount(), 2);
        Programs->GetPrograms(0)->SetCycles(40);
        Programs->GetPrograms(1)->SetCycles(5);
    }
    // Sends a run event the way the pane receives it, through the application's publisher. Without
    // a run the event belongs to the pane's own; passing another run lets a test check that
    // foreign events are ignored. Callers look at the pane right afterwards, without running the
    // main loop.
    void Publish(Instr::TEMRunEventType type, const Instr::TEMRunEventData& data = {}, IBaseRun* run = nullptr) {
        Intf<Instr::IEMRun> target = Rtl::Supports<Instr::IEMRun>(Intf<IBaseRun>(run ? run : Run.get()));
        Intf<DeviceModel::impZDRun::TEMRunArticle> article(
            Rtl::New<DeviceModel::impZDRun::TEMRunArticle>("AUT_RUN", "ART_RUN", target.get()));
        article->SetEventType(type);
        article->SetEventData(data);
        App->GetViPublisher()->Publish(article.get());
    }
    static Instr::TEMRunEventData Segment(std::int32_t program, const std::string& name, std::int32_t segment,
                                          std::int32_t segments, std::int32_t cycle) {
        // Lays the event's data out by byte offset: the program number at 0, the length of the
        // name at 4, its characters from 5, then the segment, the number of segments and the cycle
        // at 208, 212 and 216. A name may have at most 203 bytes, since 5 + 203 = 208 is where the
        // segment number begins.
        Instr::TEMRunEventData d;
        d.Set<std::int32_t>(0, program);
        d.Bytes[4] = static_cast<std::uint8_t>(name.size());
        std::memcpy(d.Bytes + 5, name.data(), name.size());
        d.Set<std::int32_t>(208, segment);
        d.Set<std::int32_t>(212, segments);
        d.Set<std::int32_t>(216, cycle);
        d.Set<std::int32_t>(220, 99); // the protocol's count is shown, not the event's
        return d;
    }
    // Data with a single number in it. Number(4, 1, 1) puts 1 at offset 4 and a flag of 1 into
    // byte 0, while Number(0, 2) has its number at the very start.
    static Instr::TEMRunEventData Number(std::int32_t at, std::int32_t value, std::uint8_t first = 0) {
        Instr::TEMRunEventData d;
        d.Set<std::int32_t>(at, value);
        // With the number at offset 0 the flag has no place of its own: writing it would overwrite
        // one byte of the number just stored.
        if (at != 0) d.Bytes[0] = first;
        return d;
    }
    // Takes the index in the list, which counts from 0, whereas the events and the captions count
    // programs from 1. Name(0) is therefore the name of "Program 1".
    std::string Name(int program) {
        return Rtl::Supports<BaseStore::IEMNamedObject>(Programs->GetPrograms(program))->GetName();
    }
    // One colour per phase in ascending order. Phases count from 1, so the last of the four
    // elements belongs to phase 4, running cycles.
    std::vector<UiKit::TColor> Lamps() {
        std::vector<UiKit::TColor> colors;
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) colors.push_back(Pane->PhaseColor(p));
        return colors;
    }
    // Learns the colour of an unlit lamp from the pane instead of naming it here. It has to be
    // called while no stage has lit a lamp: after a completed run all lamps are equal too, and it
    // would return green. If the first two differ it returns -1.
    UiKit::TColor Off() { return Pane->PhaseColor(1) == Pane->PhaseColor(2) ? Pane->PhaseColor(1) : -1; }
    Intf<Instr::IEMRunProgramList> Programs;
};

TEST_F(TabbedRunPane, TheFiveStagesTheirPhasesCaptionsAndTheRangeOfPhases) {
    TRunStageManager* m = Pane->StageManager();
    ASSERT_EQ(m->GetStageCount(), 5);
    struct TCase {
        TRunStage* Stage;
        TPhaseIndex Phase;
        const char* Caption;
        bool Error;
    };
    // Every stage of a run that got going belongs to phase 4, whether it runs, completed or was
    // aborted. The two error stages differ in caption and object, not in phase. The 2 in the
    // running caption is the number of programs that SetUp left.
    for (const TCase& c : {TCase{Pane->NotStartedStage, 1, "Not started...", false},
                           TCase{Pane->AbortedWithErrorStage, 4, "Run was aborted w/error...", true},
                           TCase{Pane->AbortedStage, 4, "Run was aborted...", true},
                           TCase{Pane->CompleteStage, 4, "Run complete...", false},
                           TCase{Pane->RunningStage, 4, "Running 2 program(s)...", false}}) {
        EXPECT_EQ(c.Stage->Phase, c.Phase) << c.Caption;
        EXPECT_EQ(c.Stage->GetCaption(), c.Caption);
        EXPECT_EQ(c.Stage->IsError, c.Error) << c.Caption;
        EXPECT_EQ(c.Stage->Manager, m) << c.Caption;
    }
    EXPECT_EQ(m->GetStages(0), Pane->NotStartedStage);
    EXPECT_EQ(m->GetStages(4), Pane->RunningStage);
    // The values just outside the range, 0 and 5, have to be refused, and the two ends 1 and 4
    // below accepted. A phase outside would have no lamp to show it.
    for (int phase : {0, 5}) EXPECT_THROW(TRunStage(phase, "x", false), Rtl::ERangeError) << phase;
    EXPECT_NO_THROW(TRunStage(1, "x", false));
    EXPECT_NO_THROW(TRunStage(4, "x", false));
    EXPECT_EQ(Pane->PhaseHints[1], "Connecting to instrument");
    EXPECT_EQ(Pane->PhaseHints[4], "Running cycles");

    // A not-started run shows the not-started stage with every lamp off.
    Pane->SetStageFromRunState();
    EXPECT_EQ(m->Stage, Pane->NotStartedStage);
    EXPECT_EQ(Pane->lblStages->Caption(), "Not started...");
    const UiKit::TColor off = Off();
    EXPECT_EQ(Lamps(), std::vector<UiKit::TColor>(4, off));
    // Guards the later checks: if an unlit lamp were yellow, a lit running lamp could not be told
    // from it.
    EXPECT_NE(off, UiKit::clYellow);
    // The same stage again: nothing is deactivated or repainted.
    Pane->lblThisStage->SetCaption("kept");
    m->SetStage(Pane->NotStartedStage);
    EXPECT_EQ(Pane->lblThisStage->Caption(), "kept");
    // Only the main thread may change the stage.
    std::string error;
    // The exception is caught inside the thread, because one that leaves a thread's function ends
    // the whole process. The text travels out through the captured string, which is read after
    // join and so without a race.
    std::thread([&] {
        try {
            m->SetStage(Pane->RunningStage);
        } catch (const Rtl::EAssertionFailed& e) {
            error = e.what();
        }
    }).join();
    EXPECT_NE(error.find("SetRunStage was called by background thread $"), std::string::npos) << error;
    // The refused call must not have changed the stage before it threw.
    EXPECT_EQ(m->Stage, Pane->NotStartedStage);
}

TEST_F(TabbedRunPane, RunEventsMoveTheStageTheLampsTheRunStateAndTheCyclingLine) {
    // Taken before the first event, while the lamps are still unlit; every comparison of lamps in
    // this test builds on it.
    const UiKit::TColor off = Off();
    EXPECT_EQ(Pane->btnRun->Action(), Pane->actRunStart);
    // Sets the state by hand, as no start has been made here. The button holds no command of its
    // own but changes its action between start and abort with the run state.
    Pane->SetTBRunState(trPreparing);
    EXPECT_EQ(Pane->btnRun->Action(), Pane->actRunAbort) << "the big button aborts while a run goes";

    Publish(Instr::retStart);
    EXPECT_EQ(Pane->GetTBRunState(), trSettingUp);
    Publish(Instr::retStartCycling);
    EXPECT_EQ(Pane->GetTBRunState(), trCycling);
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->RunningStage);
    EXPECT_EQ(Pane->lblStages->Caption(), "Running 2 program(s)...");
    // Just the lamp of phase 4 is lit. The lamps of the earlier phases stay unlit because no event
    // of this test passed through those phases.
    EXPECT_EQ(Lamps(), (std::vector<UiKit::TColor>{off, off, off, UiKit::clYellow}));
    // No segment has been reported yet, so the line is made up from the protocol: the first
    // program, its own name, cycle 1 and the 40 cycles set in SetUp.
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Program 1 of 2 (" + Name(0) + "), cycle 1 of 40.");
    EXPECT_EQ(Pane->CyclingInfo().SegmentNo, 1);

    Publish(Instr::retSegment, Segment(1, "P-one", 2, 3, 3));
    // From now on the name comes from the event, "P-one", while the number of cycles still comes
    // from the protocol: 40, although the event carries 99.
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Program 1 of 2 (P-one), cycle 3 of 40.");
    EXPECT_EQ(Pane->CyclingInfo().SegmentNo, 2);
    EXPECT_EQ(Pane->CyclingInfo().SegmentCount, 3);

    // +10 cycles: refused, for another program (no message), for this one.
    Publish(Instr::retAdditionalCycles, Number(4, 1, 1));
    // The 1 in byte 0 marks the request as refused. The number at offset 4 is the program
    // concerned, here the current one, so the pane has something to tell the user.
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "10 cycles were NOT added (program already completed).");
    EXPECT_EQ(Pane->ProgressMsgTimer->Interval(), 5000);
    EXPECT_TRUE(Pane->ProgressMsgTimer->Enabled());
    // The tick is raised by hand, which spares the test a wait of five seconds. The timer clears
    // the message and switches itself off, so it fires once per message.
    Pane->ProgressMsgTimer->Tick();
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "");
    EXPECT_FALSE(Pane->ProgressMsgTimer->Enabled());
    // The event carries no number of cycles, so the protocol has to be changed first. The event
    // for program 2 leaves the 40 known for the current program; the one for program 1 makes the
    // pane read the new 50.
    Programs->GetPrograms(0)->SetCycles(50);
    Publish(Instr::retAdditionalCycles, Number(4, 2));
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "") << "another program shows no message";
    EXPECT_EQ(Pane->CyclingInfo().CycleCount, 40);
    Publish(Instr::retAdditionalCycles, Number(4, 1));
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "10 cycles were added to program 1.");
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Program 1 of 2 (P-one), cycle 3 of 50.");

    // End Program: the next program's line while more follow; the current line after the last.
    Publish(Instr::retEndProgram, Number(0, 1));
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Ended program 1...");
    // Here the line looks ahead: it already shows program 2 with its name from the protocol and
    // cycle 1 of 5, although the cycling info still stands at program 1. The info moves on when
    // program 2 reports its first segment.
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Program 2 of 2 (" + Name(1) + "), cycle 1 of 5.");
    EXPECT_EQ(Pane->CyclingInfo().ProgramNo, 1) << "the cycling info stays";
    Publish(Instr::retSegment, Segment(2, "P-two", 1, 1, 4));
    Publish(Instr::retEndProgram, Number(0, 2));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Program 2 of 2 (P-two), cycle 4 of 5.");

    // Events of another run, messages and events this pane does not follow change nothing.
    Intf<BaseModel::IEMRoot> other = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Other");
    // An abort is used for the foreign run because the pane would react to it visibly: for its own
    // run the same event leads to trDone and a red lamp.
    Publish(Instr::retAbort, {}, Rtl::Supports<BaseModel::IExperimentDataSource>(other)->GetRun().get());
    Publish(Instr::retAcquisition);
    Publish(Instr::retMessage);
    EXPECT_EQ(Pane->GetTBRunState(), trCycling);
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->RunningStage);

    Publish(Instr::retAborting);
    EXPECT_EQ(Pane->GetTBRunState(), trAborting);
    // Aborted while cycling: the cycling lamp turns red.
    Publish(Instr::retAbort);
    // trAborting covers the time between the request and the instrument's stop; the abort event
    // ends it. In trDone the button offers the start action again, though this says nothing about
    // whether that action is enabled.
    EXPECT_EQ(Pane->GetTBRunState(), trDone);
    EXPECT_EQ(Pane->lblStages->Caption(), "Run was aborted...");
    EXPECT_EQ(Lamps(), (std::vector<UiKit::TColor>{off, off, off, UiKit::clRed}));
    EXPECT_EQ(Pane->btnRun->Action(), Pane->actRunStart);
    Publish(Instr::retComplete);
    EXPECT_EQ(Pane->lblStages->Caption(), "Run complete...");
    // Completion turns all four lamps green, including the first three, which were unlit until
    // now.
    EXPECT_EQ(Lamps(), std::vector<UiKit::TColor>(4, UiKit::clGreen));
    Publish(Instr::retError);
    EXPECT_EQ(Pane->lblStages->Caption(), "Run was aborted w/error...");
    // The complete stage lets go of its own phase only.
    EXPECT_EQ(Lamps(), (std::vector<UiKit::TColor>{UiKit::clGreen, UiKit::clGreen, UiKit::clGreen, UiKit::clRed}));
    // Going back to the not-started stage has to clear what the earlier stages left behind, the
    // green lamps of the completed run as well as the red one of the error.
    Pane->StageManager()->SetStage(Pane->NotStartedStage);
    EXPECT_EQ(Lamps(), std::vector<UiKit::TColor>(4, off));
}

TEST_F(TabbedRunPane, TheRunStateGivesTheInitialToolBarStateAndTheStage) {
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(Run);
    struct TCase {
        BaseModel::TEMRunState State;
        TTBRunState ToolBar;
        TRunStage* Stage;
    };
    // The three ways of ending share the tool-bar state trDone and differ in the stage alone. The
    // last row leaves the run not started again for the checks that follow the loop.
    for (const TCase& c : {TCase{BaseModel::rsActive, trCycling, Pane->RunningStage},
                           TCase{BaseModel::rsAborted, trDone, Pane->AbortedStage},
                           TCase{BaseModel::rsCompleted, trDone, Pane->CompleteStage},
                           TCase{BaseModel::rsError, trDone, Pane->AbortedWithErrorStage},
                           TCase{BaseModel::rsNotStarted, trNotStarted, Pane->NotStartedStage}}) {
        run->SetState(c.State);
        EXPECT_EQ(Pane->GetInitialTBRunState(), c.ToolBar) << int(c.State);
        Pane->SetStageFromRunState();
        EXPECT_EQ(Pane->StageManager()->Stage, c.Stage) << int(c.State);
    }
    Pane->SetTBRunState(trCycling);
    EXPECT_TRUE(Pane->RunAbortEnabled());
    EXPECT_FALSE(Pane->RunStartEnabled());
    for (TTBRunState s : {trPreparing, trSettingUp}) {
        Pane->SetTBRunState(s);
        EXPECT_TRUE(Pane->RunAbortEnabled()) << int(s);
    }
    // An abort under way cannot be asked for twice, and a run that is over can be neither aborted
    // nor started again. Starting is left to trNotStarted.
    for (TTBRunState s : {trAborting, trDone}) {
        Pane->SetTBRunState(s);
        EXPECT_FALSE(Pane->RunAbortEnabled()) << int(s);
        EXPECT_FALSE(Pane->RunStartEnabled()) << int(s);
    }
    Pane->SetTBRunState(trNotStarted);
    EXPECT_TRUE(Pane->RunStartEnabled());
}

TEST_F(TabbedRunPane, AStartShowsTheDataTabRefusesToCloseAndAFailedOneGoesBack) {
    // Starts from the notes page so that the page 1 recorded during the start proves a switch;
    // from the Data tab the check would prove nothing.
    Pane->ActivatePage(Pane->tshNotes);
    EXPECT_THROW(Pane->StartRun(nullptr, false), std::exception) << "no instrument is known";
    // The next four values were recorded inside AfterStartRun, that is, while the start was still
    // in progress. The values after them are read from the pane once StartRun has thrown and
    // describe where the failed start left it.
    EXPECT_EQ(Pane->StateBeforeAfterStart, trPreparing);
    EXPECT_EQ(Pane->PageBeforeAfterStart, 1) << "the Data tab";
    EXPECT_TRUE(Pane->ChartsLiveBeforeAfterStart) << "the Data tab's charts follow the run";
    EXPECT_FALSE(Pane->CouldCloseWhileStarting);
    EXPECT_EQ(Pane->GetTBRunState(), trNotStarted);
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->NotStartedStage);
    EXPECT_EQ(Pane->Pages->ActivePageIndex(), 1) << "not a protocol fault";
    // The same question as during the start, which was then refused. It starts as true again, so
    // it stays true when the pane no longer objects.
    bool canClose = true;
    Pane->CloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose) << "the base pane decides once the start is over";
    // A protocol fault takes the user to the protocol.
    try {
        throw Instr::EInvalidRunProtocol("bad", 9054, BaseRuntime::NelkoES_Warning);
    } catch (...) {
        // Has to be called from inside the handler. The argument says just that the start failed;
        // that a protocol fault was the cause can be learnt from the exception being handled at
        // that moment. The failed start above, with another exception, left the Data tab in place,
        // whereas this one goes to page 0.
        Pane->AfterStartRun(true);
    }
    EXPECT_EQ(Pane->Pages->ActivePageIndex(), 0);
    EXPECT_FALSE(Pane->FluorHistDesigner->GetActive()) << "the protocol shows no live chart";

    Pane->SetTBRunState(trCycling);
    // The state and the message change before the abort itself, so the user sees the request
    // acknowledged while the instrument is still stopping.
    Pane->DoBeforeAbortRun();
    EXPECT_EQ(Pane->GetTBRunState(), trAborting);
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Aborting run...");
}

TEST_F(TabbedRunPane, TheStageBarFollowsCyclesOrTemperaturesByTheProgramsMode) {
    Intf<BaseModel::IEMRunProgram> program = Programs->GetPrograms(0);
    program->SetAnalysisMode("Quantification");
    TCyclingInfo& info = Pane->CyclingInfo();
    // Program 1 at cycle 7 of 40. In this mode the bar counts cycles, so it runs from 0 to 40 and
    // stands at 7.
    info = TCyclingInfo{1, 2, "", 7, 40, 1, 1};
    Pane->UpdateStageProgress();
    EXPECT_EQ(Pane->pbThisStage->Min(), 0);
    EXPECT_EQ(Pane->pbThisStage->Max(), 40);
    EXPECT_EQ(Pane->pbThisStage->Position(), 7);
    // One above the maximum of 40. The bar must not be moved to its end; it keeps 7, the last
    // valid cycle.
    info.Cycle = 41; // outside the range: left as it was
    Pane->UpdateStageProgress();
    EXPECT_EQ(Pane->pbThisStage->Position(), 7);
    info.ProgramNo = 3; // no such program
    // Cycle 9 would be within the range, so the bar staying at 7 can come from the unknown program
    // alone.
    info.Cycle = 9;
    Pane->UpdateStageProgress();
    EXPECT_EQ(Pane->pbThisStage->Position(), 7);

    info.ProgramNo = 1;
    program->SetAnalysisMode("melting curves");
    // The mode is set in lower case and compared in lower case, so the check does not depend on
    // how the model spells it. Without this mode the temperature checks below would test the cycle
    // bar instead.
    ASSERT_EQ(Rtl::LowerCase(program->GetAnalysisMode()), "melting curves");
    Pane->UpdateStageProgress();
    EXPECT_EQ(Pane->pbThisStage->Max(), 40) << "an empty temperature log leaves the bar";
    Intf<BaseModel::IEMTemperatureLog> log = Rtl::Supports<IBaseRun>(Run)->GetTemperatureLog();
    ASSERT_TRUE(log);
    // The reading of 71.6 degrees appears as position 72: the bar takes whole degrees and rounds,
    // where cutting off would give 71.
    log->Add(1000, 71.6);
    Intf<BaseModel::IEMRunSegmentList> segments = program->GetSegments();
    // Both limits start from the rounded reading, so the expected range covers the current
    // temperature as well as all targets of the program. With targets of 60 and 95 it would be 60
    // to 95; with targets of 80 and 95 it would begin at 72.
    int lo = 72, hi = 72;
    for (std::int32_t i = 0; i < Rtl::Supports<BaseStore::IEMList>(segments)->GetCount(); ++i) {
        lo = std::min(lo, int(segments->GetSegments(i)->GetTarget()));
        hi = std::max(hi, int(segments->GetSegments(i)->GetTarget()));
    }
    Pane->UpdateStageProgress();
    EXPECT_EQ(Pane->pbThisStage->Min(), lo);
    EXPECT_EQ(Pane->pbThisStage->Max(), hi);
    EXPECT_EQ(Pane->pbThisStage->Position(), 72);
    program->SetAnalysisMode("None");
    // A cycle that would be valid for the cycle bar. If the mode "None" were treated like
    // quantification, the position would become 1.
    info.Cycle = 1;
    Pane->UpdateStageProgress();
    EXPECT_EQ(Pane->pbThisStage->Position(), 72) << "another mode leaves the bar";
}


// ---- The tabs, the tool bar, the enabling rules

TEST_F(TabbedRunPane, TheTabsTheToolBarTheActionsAndTheDesignersAsDesigned) {
    ASSERT_EQ(Pane->Pages->PageCount(), 3);
    EXPECT_EQ(Pane->Pages->TabHeight(), 30);
    EXPECT_EQ(Pane->Pages->PageCaption(0), "Run Protocol");
    EXPECT_EQ(Pane->Pages->PageCaption(1), "Data");
    EXPECT_EQ(Pane->Pages->PageCaption(2), "Run Notes");
    EXPECT_EQ(Pane->Pages->ActivePageIndex(), 0) << "Initialize shows the protocol";
    EXPECT_EQ(Pane->GroupBox1->Caption(), "Setup");
    EXPECT_EQ(Pane->dtlSamples->Bands, std::vector<std::string>{"Samples"});
    ASSERT_EQ(Pane->dtlSamples->ColumnCount(), 3);
    EXPECT_EQ(Pane->dtlSamples->Column(0).Caption, "Color");
    EXPECT_EQ(Pane->dtlSamples->Column(1).Caption, "Pos");
    EXPECT_EQ(Pane->dtlSamples->Column(2).Caption, "Name");
    EXPECT_EQ(Pane->lblNotes->Caption(), "Run Notes:");
    // The tool bar from the left: colour compensation (hidden), End Program, +10 cycles, Start.
    EXPECT_LT(Pane->btnNextPgm->Left(), Pane->btnAdd10Cycles->Left());
    // The positions are compared with each other and not with fixed numbers, so the buttons may
    // change their width as long as their order stays.
    EXPECT_LT(Pane->btnAdd10Cycles->Left(), Pane->btnRun->Left());
    EXPECT_EQ(Pane->btnNextPgm->Action(), Pane->actRunNextProgram);
    EXPECT_EQ(Pane->btnAdd10Cycles->Action(), Pane->actRunAdd10Cycles);
    EXPECT_FALSE(Pane->btnMultiColorComp->Visible());
    EXPECT_EQ(Pane->btnMultiColorComp->ItemCount(), 3);
    struct TCase {
        UiKit::TAction* Action;
        const char* Caption;
        const char* Hint;
        const char* Category;
    };
    // All three actions have to belong to aclRun, the list whose update handler decides when they
    // are enabled.
    for (const TCase& c : {TCase{Pane->actEditInstrument, "Edit...", "Edit the currently selected instrument", "Edit"},
                           TCase{Pane->actRunAdd10Cycles, "+ 10 Cycles", "Add 10 cycles to the current program", "Run"},
                           TCase{Pane->actRunNextProgram, "&End Program", "Skip to Next Program", "Run"}}) {
        EXPECT_EQ(c.Action->Caption, c.Caption);
        EXPECT_EQ(c.Action->ActionList(), Pane->aclRun) << c.Caption;
        EXPECT_EQ(Pane->ActionTexts[c.Action].Hint, c.Hint);
        EXPECT_EQ(Pane->ActionTexts[c.Action].Category, c.Category);
    }
    // The base pane gives these actions captions such as "Add Program"; the tabbed pane empties
    // them, and the buttons below have to follow, or text would stand beside the icons.
    for (UiKit::TAction* a : {Pane->actProgramAdd, Pane->actProgramDelete, Pane->actSegmentMoveUp, Pane->actSegmentMoveDown})
        EXPECT_EQ(a->Caption, "") << "the program and segment buttons show icons";
    for (auto* b : Pane->ProgramButtons) EXPECT_EQ(b->Caption(), "");
    struct TDesigner {
        BaseViews::TChartDesigner* Designer;
        const char* Bar;
        const char* Name;
    };
    // The designers exist from the start but are inactive while the protocol tab is in front. The
    // start test and the tab test check that the Data tab switches them on.
    for (const TDesigner& d : {TDesigner{Pane->TempHistDesigner, "TTempHistChartBar", "Temperature History"},
                               TDesigner{Pane->FluorHistDesigner, "TFluorHistChartBar", "Fluorescence History"},
                               TDesigner{Pane->CurFluorDesigner, "TCurFluorChartBar", "Current Fluorescence"}}) {
        EXPECT_EQ(d.Designer->GetChartBarClass(), d.Bar);
        EXPECT_EQ(d.Designer->GetDisplayName(), d.Name);
        EXPECT_FALSE(d.Designer->GetActive()) << d.Name << ": the protocol tab is shown";
    }
    EXPECT_TRUE(Pane->UseCurFluorDesigner && Pane->UseFluorHistDesigner && Pane->UseTempHistDesigner);
    EXPECT_EQ(Pane->RunOverviewChart->Title.Text, "Overview");
    EXPECT_FALSE(Pane->RunOverviewChart->LeftAxis().Automatic);
    EXPECT_EQ(Pane->GetRefreshRate(), 1000);
    std::string name;
    // The answer is False, yet the name is filled in through the argument all the same.
    EXPECT_FALSE(Pane->SwitchToTemplateMode(name));
    EXPECT_EQ(name, "EmptyTemplate");
    EXPECT_TRUE(Rtl::Supports<IEMRunProgramsPane>(Intf<Rtl::IInterface>(static_cast<IStdRunProgramsPane*>(Pane))));
    Form->Show();
    Pane->ActivatePage(Pane->tshRun);
    Shoot(Form, "tabbedrunpane-data");
    Pane->ActivatePage(Pane->tshProtocol);
    Shoot(Form, "tabbedrunpane-protocol");
}

TEST_F(TabbedRunPane, TheRunCommandsFollowTheRunStateTheCyclesTheRightsAndThePolicies) {
    // Calls the update handler directly, so each change of state, rights or policies below takes
    // effect on the actions at a known point.
    auto update = [&] { Pane->aclRunUpdate(nullptr); };
    Pane->EvaluateAccessRights();
    Pane->SetTBRunState(trNotStarted);
    update();
    EXPECT_TRUE(Pane->actRunStart->Enabled) << "rights, the write lock and the experiment allow a run";
    Pane->SetRemoteController(Controller({"DisableRunBtn"}).get());
    update();
    EXPECT_FALSE(Pane->actRunStart->Enabled);
    // The change of page comes from setting the controller and not from the policy it carries.
    // Taking the controller away again lifts the policy for the checks that follow.
    EXPECT_EQ(Pane->Pages->ActivePageIndex(), 1) << "a remote controller shows the Data tab";
    Pane->SetRemoteController(nullptr);

    // +10 cycles for a program of 2..89 cycles while cycling.
    Pane->SetTBRunState(trCycling);
    TCyclingInfo& info = Pane->CyclingInfo();
    // The values lie on both sides of the two limits. With 89 cycles ten more give 99 and are
    // allowed; with 90 they would give 100 and are not. Each row sets program 1 of 2, so End
    // Program stays enabled throughout.
    for (const auto& [cycles, enabled] : {std::pair{1, false}, std::pair{2, true}, std::pair{89, true}, std::pair{90, false}}) {
        info = TCyclingInfo{1, 2, "", 1, cycles, 1, 1};
        update();
        EXPECT_EQ(Pane->actRunAdd10Cycles->Enabled, enabled) << cycles;
        EXPECT_TRUE(Pane->actRunNextProgram->Enabled) << cycles;
        EXPECT_TRUE(Pane->actRunAbort->Enabled);
        EXPECT_FALSE(Pane->actRunStart->Enabled);
        EXPECT_TRUE(Pane->lblThisStage->Visible());
    }
    // Program 2 is the last of two, so there is nothing to skip to. The number is put back to 1
    // afterwards, so that the next refusal of End Program comes from the policy.
    info.ProgramNo = 2;
    update();
    EXPECT_FALSE(Pane->actRunNextProgram->Enabled) << "End Program on the last program";
    info.ProgramNo = 1;
    // All policies are given at once, since each of them concerns a different control. The state
    // is still trCycling, in which abort was enabled a moment ago, so its refusal comes from the
    // policy.
    Pane->SetRemoteController(Controller({"DisableAdd10Cycles", "DisableEndProgram", "DisableAbortRun", "DisableRunNotes",
                                          "DisableInstrChanges", "DisableInstrTypeChanges"}).get());
    EXPECT_TRUE(Pane->GetDisableInstrChanges());
    update();
    EXPECT_FALSE(Pane->actRunAdd10Cycles->Enabled);
    EXPECT_FALSE(Pane->actRunNextProgram->Enabled);
    EXPECT_FALSE(Pane->actRunAbort->Enabled);
    EXPECT_FALSE(Pane->memNotes->Enabled());
    Pane->SetRemoteController(nullptr);
    Pane->SetTBRunState(trSettingUp);
    // A count of 40 lies well within the allowed range, which leaves the state trSettingUp as the
    // reason for the refusal.
    info.CycleCount = 40;
    update();
    EXPECT_FALSE(Pane->actRunAdd10Cycles->Enabled) << "outside cycling";
    EXPECT_FALSE(Pane->actRunNextProgram->Enabled);
    Pane->SetTBRunState(trDone);
    update();
    EXPECT_FALSE(Pane->lblThisStage->Visible());
    EXPECT_FALSE(Pane->pbThisStage->Visible());

    // The colour-compensation button: only for a run that has ended.
    Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(Run);
    // The button looks at the state of the run in the model, not at the tool-bar state, which
    // stays trDone through all five rows. How the run ended makes no difference.
    for (const auto& [state, enabled] : {std::pair{BaseModel::rsNotStarted, false}, std::pair{BaseModel::rsActive, false},
                                         std::pair{BaseModel::rsAborted, true}, std::pair{BaseModel::rsCompleted, true},
                                         std::pair{BaseModel::rsError, true}}) {
        run->SetState(state);
        update();
        EXPECT_EQ(Pane->btnMultiColorComp->Enabled(), enabled) << int(state);
    }
}

TEST_F(TabbedRunPane, ARunAbortedBeforeCyclingLeavesTheProtocolEditable) {
    Intf<DeviceModel::intATInstrument::IATRun> at = Rtl::Supports<DeviceModel::intATInstrument::IATRun>(Run);
    ASSERT_TRUE(at) << "a carousel run is a thermocycler run";
    at->SetState(BaseModel::rsAborted);
    // The run stays aborted in all three rows, and the point at which it stopped decides. The last
    // row unlocks the protocol again after the second locked it, so the pane works the answer out
    // anew each time and does not keep an earlier lock.
    for (const auto& [point, locked] : {std::pair{DeviceModel::intATInstrument::rspSeekingSamples, false},
                                        std::pair{DeviceModel::intATInstrument::rspCycling, true},
                                        std::pair{DeviceModel::intATInstrument::rspNone, false}}) {
        at->SetStopPoint(point);
        Pane->RunStateChanged(at.get());
        EXPECT_EQ(Pane->GetExperimentHasBeenRun(), locked) << int(point);
        // The grids are locked by the update handler and not by the change of state itself, so it
        // has to run before ReadOnly is read.
        Pane->aclRunProgramsUpdate(nullptr);
        EXPECT_EQ(Pane->dxtlPrograms->ReadOnly, locked) << int(point);
        EXPECT_EQ(Pane->dxtlTemps->ReadOnly, locked) << int(point);
    }
    // The stop point is still rspNone from the last row, which left an aborted run editable. For a
    // completed run it does not count.
    at->SetState(BaseModel::rsCompleted);
    Pane->RunStateChanged(at.get());
    EXPECT_TRUE(Pane->GetExperimentHasBeenRun());
}

TEST_F(TabbedRunPane, ModelChangesRebuildTheInstrumentsOnceQueuedAndFollowTheRunsState) {
    // Builds the article the model sends for a change: the object that changed, the item
    // concerned, the name of the property and the kind of change. Publishing it by hand lets the
    // test choose combinations freely.
    auto publish = [&](BaseModel::IEMRoot* changed, BaseModel::IEMRoot* target, const char* property,
                       BaseStore::TModificationType type) {
        Intf<BaseModel::TEMObjectModifiedArticle> a(
            Rtl::New<BaseModel::TEMObjectModifiedArticle>(BaseModel::AUT_APPLICATION, BaseModel::ART_MODIFIED, 0));
        a->SetExpObject(changed);
        a->SetTarget(target);
        a->SetPropertyName(property);
        a->SetModificationType(type);
        App->GetViPublisher()->Publish(a.get());
    };
    Intf<Instr::IEMComputer> computer = Instr::InstrumentManager()->GetComputer();
    ASSERT_TRUE(computer);
    Intf<Instr::IEMInstrument> instrument = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Bench TN"));
    // A real change of the model: here the articles come from the model itself and not from the
    // lambda above.
    Intf<Instr::IEMKnownInstrument> known = computer->AcquireKnownInstrument(instrument.get());
    ASSERT_TRUE(known);
    Core::processPending();
    EXPECT_EQ(Pane->Rebuilds, 1) << "the new known instrument";
    Pane->Rebuilds = 0;
    Intf<BaseModel::IEMRoot> list = Rtl::Supports<BaseModel::IEMRoot>(computer->GetKnownInstruments());
    Intf<BaseModel::IEMRoot> knownRoot = Rtl::Supports<BaseModel::IEMRoot>(known);
    ASSERT_TRUE(list && knownRoot);
    publish(list.get(), knownRoot.get(), "Items", BaseStore::mtDeleted);
    publish(list.get(), knownRoot.get(), "Other", BaseStore::mtUpdate);
    Core::processPending();
    EXPECT_EQ(Pane->Rebuilds, 0) << "a deletion and other properties rebuild nothing";
    // Same list and property as the deletion before, so the kind of change alone makes the
    // difference. The count is still 0 right after publishing and becomes 1 when the main loop has
    // run, which shows that the rebuild is posted and not done on the spot.
    publish(list.get(), knownRoot.get(), "Items", BaseStore::mtInsert);
    EXPECT_EQ(Pane->Rebuilds, 0) << "the rebuild is posted";
    Core::processPending();
    EXPECT_EQ(Pane->Rebuilds, 1);

    Intf<BaseModel::IEMRoot> runRoot = Rtl::Supports<BaseModel::IEMRoot>(Run);
    Rtl::Supports<Instr::IEMRun>(Run)->SetState(BaseModel::rsCompleted);
    // Reset after the model's state was set, so that whatever SetState may have told the pane is
    // undone and the True below is owed to the published article.
    Pane->SetExperimentHasBeenRun(false);
    publish(runRoot.get(), runRoot.get(), "State", BaseStore::mtUpdate);
    EXPECT_TRUE(Pane->GetExperimentHasBeenRun()) << "the run's state reached the pane";
    // A marker the pane has to overwrite. No compensation is chosen, so the caption written is the
    // one for "off".
    Pane->actColorCompOff->Caption = "x";
    publish(runRoot.get(), runRoot.get(), "ColorCompId", BaseStore::mtUpdate);
    EXPECT_EQ(Pane->actColorCompOff->Caption, "Color Comp (Off)");

    // The tool bar is laid out again once, however often the tabs change before the main loop runs.
    Pane->Pages->ClickTab(1);
    Pane->Pages->ClickTab(2);
    // The visible parts change at once with each click; just the layout waits in the queue. The
    // message is still waiting after two clicks and is gone at the end, after the main loop has
    // run.
    EXPECT_TRUE(Pane->MessageTarget().Waiting(WM_RECALC_TOOLBAR));
    EXPECT_FALSE(Pane->tbarRight->Visible()) << "no run commands on the notes";
    Pane->Pages->ClickTab(1);
    EXPECT_TRUE(Pane->tbarRight->Visible());
    EXPECT_TRUE(Pane->btnMultiColorComp->Visible()) << "the Data tab";
    EXPECT_FALSE(Pane->tbarTemplates->Visible());
    EXPECT_TRUE(Pane->CurFluorDesigner->GetActive());
    EXPECT_TRUE(Pane->FluorHistDesigner->GetActive());
    EXPECT_TRUE(Pane->TempHistDesigner->GetActive());
    Pane->Pages->ClickTab(0);
    EXPECT_TRUE(Pane->tbarTemplates->Visible());
    EXPECT_FALSE(Pane->btnMultiColorComp->Visible());
    EXPECT_FALSE(Pane->CurFluorDesigner->GetActive());
    Core::processPending();
    EXPECT_FALSE(Pane->MessageTarget().Waiting(WM_RECALC_TOOLBAR));
}

TEST_F(TabbedRunPane, TheInstrumentTextsTheFinderAndTheirInternalErrors) {
    // The number and the text are checked by two separate calls, since each helper hands back one
    // property of the exception. The second also fixes its class, EInstException.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->FormatComboItem(nullptr); }), 9004);
    EXPECT_EQ(TnTest::MessageOf<DeviceModel::EInstException>([&] { Pane->FormatComboItem(nullptr); }),
              "The known instrument does not exist!");
    Intf<Instr::IEMInstrument> instrument = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Bench TN"));
    Intf<Instr::IEMKnownInstrument> known = Instr::InstrumentManager()->GetComputer()->AcquireKnownInstrument(instrument.get());
    known->SetID("TN-0042");
    known->SetIOPortName("/dev/ttyS9");
    known->SetSubClass(nullptr);
    // The text is put together as name, type, port and, in brackets, the id. The type reads
    // "<unknown type>" because the subclass was set to null above, so a missing subclass has to be
    // tolerated where a missing instrument is an error.
    EXPECT_EQ(Pane->FormatComboItem(known.get()), "Bench TN: <unknown type> on /dev/ttyS9 (TN-0042)");

    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->CreateInstrumentFinder(nullptr); }), 9003);
    EXPECT_TRUE(Pane->CreateInstrumentFinder(App->GetDispatcher().get()));
    // A pane as constructed, without application object, run or Initialize, which gives 9001 even
    // though the dispatcher passed is valid. It has no owner, so the test frees it itself.
    auto* bare = Rtl::New<TTabbedRunPane>(nullptr);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { bare->CreateInstrumentFinder(App->GetDispatcher().get()); }), 9001);
    EXPECT_FALSE(bare->GetSelectedKnownInstrument());
    bare->Free();
}

TEST_F(TabbedRunPane, WithoutASelectorTheSubsetsAreThePanesOwnAndTheHostIsHidden) {
    ASSERT_EQ(Pane->GetSelector(), nullptr) << "the carousel family offers no selector";
    EXPECT_FALSE(Pane->pnlSampleSelectorHost->Visible());
    EXPECT_FALSE(Pane->splitSampleSelector->Visible());
    EXPECT_FALSE(Pane->GetInstrumentContainer());
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment);
    Intf<BaseModel::ISampleSubsetList> subsets = Rtl::Supports<BaseModel::ISampleSubsetList>(data->GetSubsets());
    ASSERT_TRUE(subsets);
    Pane->SetSubsets(subsets.get());
    EXPECT_EQ(Pane->GetSubsets().get(), subsets.get());
    // Both sides call the same method. The source is made on the first call and has to be kept, or
    // every caller would work on a selection of its own.
    EXPECT_EQ(Pane->GetAnalysisInfoObjectSource(), Pane->GetAnalysisInfoObjectSource()) << "made once";
    EXPECT_FALSE(Pane->GetAnalysisInfoObjectSource()->ShowVisibleTableSamples());

    // A protocol changed while the pane is not shown is refreshed when the run brings it up.
    Pane->ProtocolChangedDuringRun();
    EXPECT_TRUE(Pane->GetProtocolChanged());
    Pane->ActivatedByRun();
    EXPECT_FALSE(Pane->GetProtocolChanged());
}

TEST_F(TabbedRunPane, TheRunsNotesAndSetupFieldsAreEditedThroughTheRun) {
    auto* run = RunObject();
    Intf<BaseModel::IEMRoot> root = Rtl::Supports<BaseModel::IEMRoot>(Run);
    ASSERT_GE(Pane->RunObjectSource->GetRowCount(), 1);
    // Writes through the row source, the way a setup field does, and the value has to arrive in
    // the run itself. The null stands where a caller would name itself, and row 0 is the run.
    Pane->RunObjectSource->UpdateValue(nullptr, 0, "LotNo", Rtl::Variant(std::string("L-17")));
    EXPECT_EQ(run->GetLotNo(), "L-17");
    EXPECT_EQ(Pane->RunGUIBroker->Row(), 0);
    // The control is filled by Display; the check of the text comes after it, because the value
    // was changed behind the broker's back.
    Pane->RunGUIBroker->Display();
    EXPECT_EQ(Pane->editLotNo->Text(), "L-17");
    Pane->memNotes->SetText("Carousel run of the bench");
    // The text set above is in the memo alone. Commit carries it to the run, and reading the
    // object again afterwards must bring back the same text. The broker's last error is printed if
    // the value was refused.
    Pane->RunGUIBroker->Commit(Pane->memNotes);
    EXPECT_EQ(run->GetNotes(), "Carousel run of the bench") << Pane->RunGUIBroker->LastError;
    Pane->TransferFromObject();
    EXPECT_EQ(Pane->memNotes->Text(), "Carousel run of the bench");
}


// ---- Charts and grids

TEST_F(TabbedRunPane, ASlowRebuildRaisesTheRefreshRateWhichNeverShrinksAndRealTimeNeverGrows) {
    EXPECT_EQ(Pane->GetRefreshRate(), 1000);
    EXPECT_TRUE(Pane->timRefreshRate->Enabled());
    // Two thirds of 1000 ms are about 667 ms. A rebuild of 600 ms stays below that and leaves the
    // rate alone.
    Pane->AdaptRefreshRate(600);
    EXPECT_EQ(Pane->GetRefreshRate(), 1000) << "a rebuild within two thirds of the rate";
    // 800 ms are more than two thirds of the rate, so the rate grows to one and a half times the
    // rebuild: 800 * 1.5 = 1200. The button shows it as 1.2 sec, while the track bar knows whole
    // seconds and stands at 1.
    Pane->AdaptRefreshRate(800);
    EXPECT_EQ(Pane->GetRefreshRate(), 1200);
    EXPECT_EQ(Pane->btnRefreshCharts->Caption(), "Refresh (1.2 sec)");
    EXPECT_EQ(Pane->tkbRefreshRate->Position(), 1);
    Pane->AdaptRefreshRate(100);
    EXPECT_EQ(Pane->GetRefreshRate(), 1200) << "it never shrinks by itself";
    // A rate of 0 means real time: the timer has nothing to do and is stopped. Even a rebuild of
    // five seconds must not turn this choice of the user into a timed refresh.
    Pane->SetRefreshRate(0);
    EXPECT_FALSE(Pane->timRefreshRate->Enabled());
    EXPECT_TRUE(Pane->GetRealTimeUpdate());
    Pane->AdaptRefreshRate(5000);
    EXPECT_EQ(Pane->GetRefreshRate(), 0) << "real time stays real time";
    // The track bar counts in seconds, so position 3 gives 3000 ms. Leaving real time this way
    // also has to start the timer again.
    Pane->tkbRefreshRate->SetPosition(3);
    EXPECT_EQ(Pane->GetRefreshRate(), 3000);
    EXPECT_TRUE(Pane->timRefreshRate->Enabled());
    // A tick while the run is not active rebuilds nothing and starts the timer again.
    Pane->timRefreshRate->Tick();
    EXPECT_TRUE(Pane->timRefreshRate->Enabled());
    EXPECT_EQ(Pane->GetRefreshRate(), 3000);
}

TEST_F(TabbedRunPane, TheSegmentChecksCorrectTargetsSecondTargetsRampRatesAndHoldTimes) {
    Intf<BaseModel::IEMRoot> experiment = Experiment;
    Intf<BaseStore::IExpModelExtension> ext =
        BaseModel::intDUDuvModelSvc::ExpModel()->FindExtension(experiment->GetObjectClass().get());
    ASSERT_TRUE(ext);
    Pane->ProgramCursor()->SetCurrentRow(0);
    const std::int32_t m = Pane->CurrentMinTargetTemp();
    const std::int32_t hi = ext->GetMaxTargetTemp();
    ASSERT_LT(m, hi);
    // The value 0 stands for "no second target", and the values between 0 and the minimum m are
    // not allowed, so the spin button has to jump over them. Were m 40, then 39 would become 0, 1
    // would become 40, and 43 would stay.
    EXPECT_EQ(Pane->dlcSecTargetChange(m - 1), 0) << "spinning down from the minimum: no second target";
    EXPECT_EQ(Pane->dlcSecTargetChange(1), m) << "spinning up from none: the minimum";
    EXPECT_EQ(Pane->dlcSecTargetChange(m + 3), m + 3);
    // The first argument tells the target, 0 for the first and 1 for the second. Both are held
    // between m and the family's maximum. They differ for the value 0: it is kept for the second
    // target and raised to m for the first.
    EXPECT_EQ(Pane->dlcTargetTempValidate(0, m - 5), m);
    EXPECT_EQ(Pane->dlcTargetTempValidate(0, hi + 1), hi);
    EXPECT_EQ(Pane->dlcTargetTempValidate(0, m + 1), m + 1);
    EXPECT_EQ(Pane->dlcTargetTempValidate(1, 0), 0) << "no second target";
    EXPECT_EQ(Pane->dlcTargetTempValidate(1, 5), m);
    EXPECT_EQ(Pane->dlcTargetTempValidate(0, 0), m) << "the first target has no 'none'";
    // A ramp rate has to be above 0 and at most 20; anything else is replaced by "20". The text
    // counts as a whole, so "2.5x" is refused although it begins with a number. Valid text is
    // handed back unchanged.
    for (const auto& [text, expected] : {std::pair{"25", "20"}, std::pair{"0", "20"}, std::pair{"-1", "20"},
                                         std::pair{"abc", "20"}, std::pair{"2.5x", "20"}, std::pair{"2.5", "2.5"},
                                         std::pair{"20", "20"}, std::pair{"0.1", "0.1"}})
        EXPECT_EQ(Pane->dlcSlopeValidate(text), expected) << text;

    // 1 * 3600 + 2 * 60 + 3 = 3723, and the same number is turned back below. Text that is no time
    // gives -1, which cannot be confused with the valid hold time 00:00:00.
    EXPECT_EQ(TTabbedRunPane::HoldTextToSeconds("01:02:03"), 3723);
    EXPECT_EQ(TTabbedRunPane::HoldTextToSeconds("00:00:00"), 0);
    EXPECT_EQ(TTabbedRunPane::HoldTextToSeconds("soon"), -1);
    EXPECT_EQ(TTabbedRunPane::SecondsToHoldText(3723), "01:02:03");
    EXPECT_EQ(TTabbedRunPane::SecondsToHoldText(59), "00:00:59");
    const int hold = Pane->SegmentsSource->IndexOfPropertyName("Hold");
    ASSERT_EQ(hold, 3) << "the segment property that must exceed 0";
    Rtl::Variant v(std::string("00:01:30"));
    // The value is translated in place and changes its type on the way: the text 00:01:30 becomes
    // the number 90 for the model and then text again for the grid. The direction is given by the
    // last argument.
    Pane->SegmentsSourceTranslateValue(0, hold, v, ViewKit::tdToSource);
    EXPECT_EQ(v.AsInteger(), 90);
    Pane->SegmentsSourceTranslateValue(0, hold, v, ViewKit::tdToDisplay);
    EXPECT_EQ(Rtl::VarToStr(v), "00:01:30");
    // Zero seconds is readable as a time but not allowed as a hold. Reading and checking are
    // separate steps, and the check applies to the one column found above.
    EXPECT_FALSE(Pane->SegmentsSourceValidateUpdate(0, hold, Rtl::Variant(0)));
    EXPECT_TRUE(Pane->SegmentsSourceValidateUpdate(0, hold, Rtl::Variant(1)));
    EXPECT_TRUE(Pane->SegmentsSourceValidateUpdate(0, hold + 1, Rtl::Variant(0))) << "only the hold";

    // The grids' limits come from the family.
    auto column = [](UiKit::TTreeList* grid, const char* name) -> UiKit::TTreeListColumn& {
        return grid->Column(grid->ColumnByName(name));
    };
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcTargetTemp").SpinMin, ext->GetMinTargetTemp("None"));
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcTargetTemp").SpinMax, hi);
    // The lower limit is 0 and not the family's minimum, because the spin button has to be able to
    // reach "no second target". The tag 1 is the number that dlcTargetTempValidate takes above for
    // this target.
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcSecTarget").SpinMin, 0);
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcSecTarget").SpinMax, hi);
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcSecTarget").Tag, 1);
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcStepDelay").SpinMin, ext->GetMinStepDelay());
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcStepDelay").SpinMax, ext->GetMaxStepDelay());
    EXPECT_EQ(column(Pane->dxtlPrograms, "dlcCycles").SpinMin, ext->GetMinProgramCycles());
    EXPECT_EQ(column(Pane->dxtlPrograms, "dlcCycles").SpinMax, ext->GetMaxProgramCycles());
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcHold").Caption, "Hold (hh:mm:ss)");
    EXPECT_EQ(column(Pane->dxtlTemps, "dlcSlope").Caption, "Ramp Rate (°C/s)");
    EXPECT_EQ(column(Pane->dxtlPrograms, "dlcAnalysisMode").Editor, UiKit::ekPick);
    Pane->ProgramsBrokerCurrentRowChanged(1);
    EXPECT_EQ(Pane->dxtlTemps->Bands[0], Name(1) + " Temperature Targets");
}

TEST_F(TabbedRunPane, TheChartsLinksAndTheirProportionsKeptOnResize) {
    struct TCase {
        BaseViews::TBaseDesignedChart* Chart;
        BaseViews::TSelectionList* Temperatures;
        int First;
    };
    // The three charts offer the same designers in the same order. They differ in what they show
    // first, the right one beginning with the temperature, and in the selection of temperatures,
    // of which each chart has its own, so that a choice in one does not change the others.
    for (const TCase& c : {TCase{Pane->TopChart, Pane->TempHistSelection, 0}, TCase{Pane->LeftChart, Pane->LeftTempHistSel, 0},
                           TCase{Pane->RightChart, Pane->RightTempHistSel, 1}}) {
        BaseViews::TDesignerLinkList& links = c.Chart->DesignerLinks();
        ASSERT_EQ(links.Count(), 3);
        EXPECT_EQ(links.Items(0)->GetDisplayName(), "Fluorescence History");
        EXPECT_EQ(links.Items(1)->GetDisplayName(), "Temperature History");
        EXPECT_EQ(links.Items(2)->GetDisplayName(), "Current Fluorescence");
        // The cast turns the list into the interface that GetSelections returns, so both sides are
        // pointers of the same type and the comparison asks whether they are the same object.
        EXPECT_EQ(links.Items(1)->GetSelections().get(), static_cast<BaseViews::ISelectionList*>(c.Temperatures));
        EXPECT_EQ(c.Chart->GetLinkIndex(), c.First);
    }
    EXPECT_EQ(Pane->RunOverviewChart->DesignerLinks().Count(), 0);
    EXPECT_EQ(Pane->RunOverviewChart->LeftAxis().Minimum, 30);
    EXPECT_EQ(Pane->RunOverviewChart->LeftAxis().Maximum, 100);

    Form->Show();
    Pane->ActivatePage(Pane->tshRun);
    Pane->SetBounds(0, 0, 640, 400);
    Core::processPending();
    // Read after the form is shown, the Data tab is in front and the pending layout is done, since
    // the proportions are measured on laid-out panels.
    const float top = Pane->GetTopChartRatio(), left = Pane->GetLeftChartRatio();
    // The expected size is the proportion of the space available, rounded to whole pixels, but no
    // less than the splitter's minimum. With 300 pixels of height and a proportion of 0.5 the top
    // chart would be 150 high.
    auto expectKept = [&](const char* when) {
        EXPECT_EQ(Pane->pnlTopChartContainer->Height(),
                  std::max(Pane->TopSplitter->MinSize, int(std::lround(Pane->pnlChartsBody->ClientHeight() * top))))
            << when;
        EXPECT_EQ(Pane->pnlBotLeftChartContainer->Width(),
                  std::max(Pane->BotCenterSplitter->MinSize, int(std::lround(Pane->pnlChartsBody->ClientWidth() * left))))
            << when;
    };
    expectKept("640 x 400");
    Pane->SetBounds(0, 0, 780, 560);
    Core::processPending();
    expectKept("780 x 560");
    // The user moves the splitter: the new proportion is kept from then on.
    Pane->TopSplitter->DragBy(40);
    EXPECT_NE(Pane->GetTopChartRatio(), top);
    const float moved = Pane->GetTopChartRatio();
    // The proportion is taken from the splitter's new place, one pixel less than its top, over the
    // height of the charts' area. After the next resize the panel has to match this value to
    // within one pixel.
    EXPECT_FLOAT_EQ(moved, float(Pane->TopSplitter->Top() - 1) / float(Pane->pnlChartsBody->ClientHeight()));
    Pane->SetBounds(0, 0, 640, 400);
    Core::processPending();
    EXPECT_NEAR(Pane->pnlTopChartContainer->Height(), Pane->pnlChartsBody->ClientHeight() * moved, 1.0);

    // The setup line shares its width in thirds, the odd pixel to the first two.
    std::set<int> remainders;
    Pane->ActivatePage(Pane->tshProtocol);
    // Three widths, each a pixel apart, so that every remainder of a division by three occurs. The
    // panel's own width is measured, as it differs from the pane's, and the set checks at the end
    // that all three cases were met.
    for (int width : {700, 701, 702}) {
        Pane->SetBounds(0, 0, width, 500);
        Core::processPending();
        const int w = Pane->pnlCommonSetup->Width();
        remainders.insert(w % 3);
        // For a width of 680 a third is 226 with 2 left over: each of the two panels gets 227, and
        // 226 remain. For 679 one pixel is left over; both get 226, and the rest is 227.
        EXPECT_EQ(Pane->pnlCCID->Width(), w / 3 + (w % 3 == 2 ? 1 : 0)) << w;
        EXPECT_EQ(Pane->pnlTestID->Width(), Pane->pnlCCID->Width()) << w;
    }
    EXPECT_EQ(remainders.size(), 3u);
    Shoot(Form, "tabbedrunpane-charts");
}


TEST_F(TabbedRunPane, AForcedRebuildKeepsAUserRatioUntilTheFormatsChannelsChange) {
    Intf<BaseModel::IDetectionFormat> added = Programs->GetDetectionFormats()->AddNewFormat("Three dyes");
    Programs->GetDetectionFormats()->SetDefaultFormat(added.get());
    Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(added);
    for (std::uint32_t wl : {450u, 530u, 580u}) {
        Intf<BaseModel::IChannel> ch = channels->AddNewChannel("Dye " + std::to_string(wl));
        ch->SetActive(true);
        ch->SetExcitationWL(wl);
        ch->SetEmissionWL(wl + 30);
    }
    // Asked for again through the programs, to be sure that the pane will meet the new format and
    // not one the experiment came with.
    Intf<BaseModel::IDetectionFormat> format = Programs->GetDetectionFormat();
    ASSERT_TRUE(format);
    ASSERT_EQ(Rtl::As<BaseModel::IChannelList>(format)->GetActiveCount(), 3);
    format->SetDefaultChannelIndex(0);
    Form->Show();
    Pane->ActivatePage(Pane->tshRun);
    Pane->RecreateCharts(true, false);
    // The ratio belongs to the settings of the link the chart shows at the moment. The same object
    // is looked at after each rebuild, so a rebuild has to change it in place or leave it alone.
    Intf<BaseViews::IChannelRatio> ratio = Pane->TopChart->GetActiveLink()->GetSettings()->GetChannelRatio();
    ASSERT_TRUE(ratio);
    ASSERT_EQ(ratio->GetNumeratorIndex(), format->GetActiveDefaultChannelIndex());

    // The user's numerator survives forced rebuilds while the format's default channels stay.
    ratio->SetNumeratorIndex(2);
    Pane->RecreateCharts(true, false);
    EXPECT_EQ(ratio->GetNumeratorIndex(), 2) << "the same channels: the user's ratio kept";
    // The default channel changes, but the rebuild that follows is not forced and must leave the
    // 2. Nor may it note the new default as already seen, or the forced rebuild after it would
    // find no change and keep the old ratio.
    format->SetDefaultChannelIndex(1);
    Pane->RecreateCharts(false, false);
    EXPECT_EQ(ratio->GetNumeratorIndex(), 2) << "a rebuild not forced leaves the ratio";
    Pane->RecreateCharts(true, false);
    EXPECT_EQ(ratio->GetNumeratorIndex(), format->GetActiveDefaultChannelIndex()) << "another default channel";
    // Checked as a plain number too: all three channels are active, so the index among the active
    // ones is the 1 set above.
    EXPECT_EQ(ratio->GetNumeratorIndex(), 1);
}

// ---- Colour compensation's choice

TEST_F(TabbedRunPane, TheColourCompensationFaceTheListAndAChoiceThatDoesNotCalculate) {
    ViewKit::TZtCUIMultiButton* button = Pane->btnMultiColorComp;
    EXPECT_EQ(button->DisplayCaption(), "Color Comp (Off)");
    EXPECT_EQ(button->ItemIndex(), 0);
    // Open, the button lists its choices by short names; closed, it shows the state of
    // compensation. The caption has to come back when the list is closed without a choice.
    button->OpenSelection();
    EXPECT_EQ(button->ItemCaption(0), "Off");
    EXPECT_EQ(button->ItemCaption(1), "In Use");
    EXPECT_EQ(button->ItemCaption(2), "In Database");
    button->CloseSelection();
    EXPECT_EQ(button->DisplayCaption(), "Color Comp (Off)");

    auto* run = RunObject();
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment);
    Intf<BaseStore::IEMList> list = data->GetColorCompensations();
    ASSERT_TRUE(list);
    // The starting count, compared again after the failed choice to see whether the new
    // compensation was taken out.
    const std::int32_t listed = list->GetCount();
    // Item 0 without a compensation does nothing.
    button->OpenSelection();
    button->Choose(0);
    EXPECT_FALSE(run->GetColorCompObj());
    EXPECT_EQ(button->ItemIndex(), 0);

    // A compensation without calibration data does not calculate: "In Database" keeps neither it nor the run's.
    Intf<BaseModel::IColorCompensation> failing = Rtl::As<BaseModel::IColorCompensation>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, ""));
    ASSERT_TRUE(failing);
    int asked = 0;
    // Takes the place of the database dialog. True means confirmed, and the choice is handed back
    // through the last argument; the counter shows that the pane really asked.
    Pane->ChooseCCInDatabase = [&](BaseStore::IEMList* l, BaseModel::IBaseRun* r, BaseModel::ISampleSubset*,
                                   Intf<BaseModel::IColorCompensation>& cc) {
        ++asked;
        EXPECT_EQ(l, list.get());
        EXPECT_TRUE(r);
        // As the database dialog does, the new compensation is filed before it is handed back.
        l->Add(Rtl::As<BaseModel::IEMRoot>(failing).get(), true);
        cc = failing;
        return true;
    };
    button->OpenSelection();
    button->Choose(2);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(run->GetColorCompObj());
    EXPECT_EQ(list->GetCount(), listed) << "the failed compensation is not kept";
    EXPECT_EQ(button->ItemIndex(), 0);
    EXPECT_EQ(button->DisplayCaption(), "Color Comp (Off)");
    // The same compensation by the other route, without a dialog. The refusal therefore lies in
    // applying it and not in the database choice.
    Pane->HandleCCSelected(failing.get());
    EXPECT_FALSE(run->GetColorCompObj()) << "nor applied when chosen in use";

    // "In Use" asks with the experiment's list and the run's format; cancelled, nothing changes.
    TnTest::WhenModal([](QWidget* w) { w->close(); });
    button->OpenSelection();
    button->Choose(1);
    EXPECT_FALSE(run->GetColorCompObj());
    // Confirmed with none chosen: compensation off.
    Pane->ChooseCCInUse = [&](BaseStore::IEMList*, BaseModel::IDetectionFormat*, Intf<BaseModel::IColorCompensation>& cc) {
        // Confirmed with no compensation is not the same as cancelled: the hook returns true, and
        // the pane has to read the null as "switch off" without trying to calculate anything.
        cc = nullptr;
        return true;
    };
    button->OpenSelection();
    button->Choose(1);
    EXPECT_FALSE(run->GetColorCompObj());
    EXPECT_EQ(button->DisplayCaption(), "Color Comp (Off)");
}

TEST_F(TabbedRunPane, TheFluorescenceHistoryReadsThroughTheRunsProviderThatFollowsItsCompensation) {
    auto* run = RunObject();
    Intf<BaseModel::IAcquisitionProvider> provider = run->GetAcquisitionProvider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(Pane->FluorHistDesigner->GetAcquisitionProvider().get(), provider.get());
    // Opens the view of the provider made for tests, as the store behind it is needed here to
    // compare it with the run's.
    Intf<BaseModel::IAcquisitionProviderTestAccess> access = Rtl::As<BaseModel::IAcquisitionProviderTestAccess>(provider);
    EXPECT_EQ(Rtl::Supports<BaseModel::IBaseAcquisitionStore>(access->GetStore()).get(), run->GetAcquisitionStore().get())
        << "the provider reads the run's own store";
    EXPECT_FALSE(provider->GetCC());

    // A calibration of the experiment's own channels, stored, and the run's compensation made from it.
    Rtl::As<BaseModel::IEMExperiment>(Experiment)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(4);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Experiment.get(), ""));
    Intf<BaseModel::IExternalCC> external = Rtl::As<BaseModel::IExternalCC>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, ""));
    Intf<BaseModel::IExperimentDataSource> data = Rtl::As<BaseModel::IExperimentDataSource>(Experiment);
    Intf<BaseRuntime::IIntegerList> positions(
        static_cast<BaseRuntime::IIntegerList*>(Rtl::New<BaseRuntime::TIntegerList>()));
    // Three dyes of their own filters in the run's format.
    Intf<BaseModel::IDetectionFormat> format = Programs->GetDetectionFormats()->AddNewFormat("Three dyes");
    Programs->GetDetectionFormats()->SetDefaultFormat(format.get());
    Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(format);
    const std::uint32_t filters[3][2] = {{450, 500}, {530, 560}, {580, 610}};
    for (const auto& f : filters) {
        Intf<BaseModel::IChannel> ch = channels->AddNewChannel("Dye " + std::to_string(f[0]));
        ch->SetActive(true);
        ch->SetExcitationWL(f[0]);
        ch->SetEmissionWL(f[1]);
    }
    const std::int32_t n = channels->GetActiveCount();
    ASSERT_EQ(n, 3);
    // One position per dye, 0 to 2, out of the four samples the experiment was given above.
    for (std::int32_t p = 0; p < n; ++p) positions->AddInteger(p);
    Intf<BaseModel::ISampleSubset> all = Rtl::As<BaseModel::ISampleSubsetList>(data->GetSubsets())->GetDefaultSubset();
    Rtl::As<BaseModel::IExternalCCMutable>(external)->InitFromExperiment(data.get(), all.get(), positions.get());
    // The smoothed data is written by hand: one temperature point of 40 degrees and a matrix
    // filled with 1. That is enough here, since the test follows which compensation is handed on
    // and compares no readings; the stored calibration test below does the numbers.
    BaseModel::TCCSmoothedDataRec smoothed;
    smoothed.Fluorescence.SetLength(1);
    smoothed.Temperature.SetLength(1);
    smoothed.Fluorescence[0] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(n, n, 1.0);
    smoothed.Temperature[0] = BaseRuntime::tcUtil::CreateTtcFloatMatrix(1, 1, 40.0);
    smoothed.CanCompensate.SetLength(n);
    smoothed.DyeNames.SetLength(n);
    for (std::int32_t c = 0; c < n; ++c) {
        smoothed.CanCompensate[c] = true;
        smoothed.DyeNames[c] = channels->GetActiveItems(c)->GetWaveLengthsDescription();
    }
    external->GetSmoothedData()->SetData(smoothed);
    Intf<BaseModel::IColorCompensation> cc = Rtl::As<BaseModel::IColorCompensation>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ColorCompensation", nullptr, ""));
    cc->Initialize(Experiment.get(), external.get(), nullptr);
    Intf<BaseStore::IEMList> list = data->GetColorCompensations();
    list->Add(Rtl::As<BaseStore::IEMRoot>(cc).get(), true);
    // The run looks a compensation up by its id in the experiment's list. Without an id the steps
    // below could not tell a listed compensation from one that is not listed.
    ASSERT_FALSE(cc->GetId().empty());

    run->SetColorCompObj(cc.get());
    EXPECT_EQ(run->GetColorCompObj().get(), cc.get());
    EXPECT_EQ(provider->GetCC().get(), cc.get()) << "the history is read compensated";
    EXPECT_EQ(Pane->FluorHistDesigner->GetAcquisitionProvider().get(), provider.get());
    // An id the list does not hold hands no compensation on; switched off, the store's own readings again.
    run->SetColorCompId("not listed");
    // The unknown id must also drop the compensation set before; keeping the old one would show
    // readings that no longer match the id.
    EXPECT_FALSE(provider->GetCC());
    // Set once more so that switching off starts from a compensation in force and not from the
    // null that the unknown id left.
    run->SetColorCompObj(cc.get());
    EXPECT_EQ(provider->GetCC().get(), cc.get());
    run->SetColorCompObj(nullptr);
    EXPECT_FALSE(provider->GetCC());
}

} // namespace RunPaneTests

namespace RunPaneTests {

// A stored calibration chosen "In Database" in another experiment's run pane: three dyes, each seen in every
// channel by its crosstalk (per channel and dye, falling with the temperature), over a water background.
namespace StoredCC {
constexpr std::int32_t Dyes = 3;
// Rows are channels and columns are dyes. The largest value of each column is on the diagonal, so
// each dye is seen best in its own channel, and the rest is the crosstalk the compensation has to
// undo.
const double Crosstalk[Dyes][Dyes] = {{50, 8, 1}, {6, 40, 5}, {0.5, 4, 30}};
// The signal falls by 0.4 percent of its value at 40 degrees with each degree. Dye 1 in channel 0
// gives 8 at 40 degrees and 8 * (1 - 0.072) = 7.424 at 58, the last step.
double Seen(std::int32_t channel, std::int32_t dye, double t) { return Crosstalk[channel][dye] * (1.0 - 0.004 * (t - 40)); }
// The background differs by channel and rises with the temperature, opposite to the dyes. Channel
// 2 at 50 degrees has 100 + 20 + 5 = 125.
double Water(std::int32_t channel, double t) { return 100 + 10 * channel + 0.5 * (t - 40); }
// Program 0 of ten steps of 2 degrees from 40: one reading per sample and channel.
Intf<BaseModel::IAcquisitionStore> Readings(const std::vector<std::array<double, Dyes>>& amounts) {
    // The outer vector gives the samples and the inner array the amount of each dye, which makes
    // the expected result of a compensation known beforehand.
    Intf<BaseModel::IAcquisitionStore> store = Rtl::As<BaseModel::IAcquisitionStore>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("FloatingPointAcquisitionStore", nullptr, ""));
    store->Initialize(static_cast<std::int32_t>(amounts.size()), Dyes);
    for (std::int32_t a = 0; a < 10; ++a) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = static_cast<std::uint32_t>(a + 1);
        // The ten steps reach from 40 to 58 degrees. Cycle numbers begin at 1, while the step, the
        // program, the sample and the channel count from 0.
        const double t = 40 + 2.0 * a;
        for (std::size_t s = 0; s < amounts.size(); ++s)
            for (std::int32_t c = 0; c < Dyes; ++c) {
                auto* r = Rtl::New<BaseModel::TFloatFloAcquisition>();
                r->SampleNo = static_cast<std::uint32_t>(s);
                r->Channel = static_cast<std::uint32_t>(c);
                r->Temperature = t;
                r->Time = static_cast<std::uint32_t>(1000 * a);
                double v = Water(c, t);
                // Each dye adds its amount times what this channel sees of it. For the amounts
                // 0.5, 0.5 and 3 at 40 degrees, channel 2 reads 120 + 0.25 + 2 + 90 = 212.25.
                for (std::int32_t d = 0; d < Dyes; ++d) v += amounts[s][static_cast<std::size_t>(d)] * Seen(c, d, t);
                r->Fluor = v;
                cycle->AddAcquisition(r);
            }
        store->AddCycle(cycle, false);
    }
    return store;
}
// A filed experiment of the pane's family with its samples, the three dyes' format active in its programs.
Intf<BaseModel::IChannelList> ThreeDyes(BaseStore::IEMRoot* experiment, std::int32_t samples) {
    Rtl::As<BaseModel::IEMExperiment>(Intf<BaseStore::IEMRoot>(experiment))->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
    Intf<IBaseRun> run = Rtl::As<BaseModel::IExperimentDataSource>(Intf<BaseStore::IEMRoot>(experiment))->GetRun();
    Intf<Instr::IEMRunProgramList> programs = Rtl::As<Instr::IEMRunProgramList>(run->GetProtocol()->GetPrograms());
    Intf<BaseModel::IDetectionFormat> format = programs->GetDetectionFormats()->AddNewFormat("Three dyes");
    // Made the default so that the programs use this format; adding it alone would leave the
    // former one in place. The calibration run and the pane's experiment both go through this
    // function and so have the same filters, which the calibration needs to fit.
    programs->GetDetectionFormats()->SetDefaultFormat(format.get());
    Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(format);
    const std::uint32_t filters[Dyes][2] = {{470, 530}, {530, 580}, {580, 640}};
    for (const auto& f : filters) {
        Intf<BaseModel::IChannel> ch = channels->AddNewChannel("Dye " + std::to_string(f[0]));
        ch->SetActive(true);
        ch->SetExcitationWL(f[0]);
        ch->SetEmissionWL(f[1]);
    }
    return channels;
}
} // namespace StoredCC

TEST_F(TabbedRunPane, ACalibrationStoredInVantor4AndChosenInDatabaseCompensatesTheFluorescenceHistory) {
    using namespace StoredCC;
    using BaseModel::IMatLabService;
    using BaseModel::MathBridge;
    using BaseModel::ResetMathBridgeForTests;
    // The order matters: any bridge of an earlier test is dropped, packages are allowed, the
    // service is registered, and then the bridge is fetched. Packages are switched off again at
    // once, so the permission covers this one lookup.
    Intf<IMatLabService> bridge = [&] {
        ResetMathBridgeForTests();
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Intf<IMatLabService> b = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        return b;
    }();
    ASSERT_TRUE(bridge);
    // Clears the bridge on every way out of the test, including a failed ASSERT, which returns
    // early. The local handle is released before the reset, so it does not outlast the bridge.
    // Being declared after the handle, this object is destroyed first and its reference is still
    // valid.
    struct TBridgeOff {
        Intf<IMatLabService>& Bridge;
        ~TBridgeOff() {
            Bridge = nullptr;
            ResetMathBridgeForTests();
        }
    } bridgeOff{bridge};

    // The calibration run: two water samples, then two of each dye, its data set made and filed as a calibration.
    Intf<BaseStore::IEMRoot> calibration =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Calibration run");
    Intf<BaseModel::IChannelList> calChannels = ThreeDyes(calibration.get(), 8);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(calibration.get(), ""));
    Intf<BaseModel::IExperimentDataSource> calData = Rtl::As<BaseModel::IExperimentDataSource>(calibration);
    Intf<BaseModel::ISampleSubset> calSubset =
        Rtl::As<BaseModel::ISampleSubsetList>(calData->GetSubsets())->GetDefaultSubset();
    // Eight samples in pairs: water, then dye 0, dye 1 and dye 2, each alone with amount 1. The
    // water gives the background, and the pure samples show how each dye spreads over the
    // channels.
    Intf<BaseModel::IAcquisitionStore> calStore = Readings(
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}});
    Intf<BaseModel::ICalculator> smoother = BaseModel::CreateCalculator("PreCompCalculator");
    Intf<BaseModel::ICCSmoothInput> smooth = Rtl::As<BaseModel::ICCSmoothInput>(smoother->CreateInput());
    smooth->Initialize(calStore.get(), calSubset.get());
    smooth->SetProgramNo(0);
    smooth->SetMaxPossibleSamples(96);
    smooth->SetChannelList(calChannels.get());
    smooth->GetIncludedSamplePos() = {0, 1, 2, 3, 4, 5, 6, 7};
    // Has to match the order of the readings above. 0 marks the water samples, and the dyes'
    // channels count from 1, so samples 2 and 3 with dye 0 are given as 1.
    smooth->GetDominantChannel() = {0, 0, 1, 1, 2, 2, 3, 3};
    const BaseModel::TCCSmoothedDataRec smoothed =
        Rtl::As<BaseModel::ICCSmoothedDataOutput>(smoother->Calculate(smooth.get()))->GetSmoothedData();
    Intf<BaseModel::IExternalCC> made = Rtl::As<BaseModel::IExternalCC>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, "Calibration run (CC)"));
    Intf<BaseRuntime::IIntegerList> positions(static_cast<BaseRuntime::IIntegerList*>(Rtl::New<BaseRuntime::TIntegerList>()));
    for (std::int32_t p = 0; p < 8; ++p) positions->AddInteger(p);
    Rtl::As<BaseModel::IExternalCCMutable>(made)->InitFromExperiment(calData.get(), calSubset.get(), positions.get());
    made->GetSmoothedData()->SetData(smoothed);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Rtl::As<BaseStore::IEMRoot>(made).get(), "Calibration run (CC)"));
    // The id is all that is kept of the calibration. The handle is dropped on the next line, and
    // the dialog further down has to load the object from the store by this id.
    const std::string uid = Rtl::As<BaseModel::IEMPersistent>(made)->GetUID();
    made = nullptr;

    // The other experiment: the pane's, filed, its ended run holding readings of known dye amounts.
    ThreeDyes(Experiment.get(), 4);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Experiment.get(), ""));
    const std::vector<std::array<double, Dyes>> amounts = {{1, 0, 0}, {0, 2, 0}, {0.5, 0.5, 3}, {2.5, 1, 0.25}};
    Intf<BaseModel::IAcquisitionStore> raw = Readings(amounts);
    auto* run = RunObject();
    Rtl::As<Instr::IEMRun>(Run)->SetState(BaseModel::rsCompleted); // a compensation is chosen for a run that has ended
    // Comes after the run was set to completed, because a run accepts a store from outside when it
    // has ended.
    run->AssignAcquisitionStore(Rtl::As<BaseModel::IBaseAcquisitionStore>(raw).get());
    Intf<BaseModel::IAcquisitionProvider> provider = Pane->FluorHistDesigner->GetAcquisitionProvider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider.get(), run->GetAcquisitionProvider().get());
    // Reads program 0 as a cube indexed by sample, cycle and channel. Just the fluorescence is
    // asked for; the temperature and time cubes are there because the call needs them.
    auto cubeOf = [](BaseModel::IAcquisitionProvider* p) {
        BaseStore::TFloatCube fluor, temp;
        BaseStore::TAcqTimeCube time;
        p->CreateAcquisitionCubes(0, BaseStore::TAcqCubeSet{BaseStore::aqtFluor}, fluor, temp, time);
        return fluor;
    };
    const BaseStore::TFloatCube before = cubeOf(provider.get());
    ASSERT_EQ(before.size(), amounts.size()) << "the history reads the run's readings";

    // The Data tab shown with every sample chosen; program 0 acquires, so its history lists it. The history's
    // lines are the readings of the ratio's numerator channel as they are (no baseline taken off).
    Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(Programs->GetPrograms(0)->GetSegments()->GetSegments(0))->SetAcquisitionMode(1);
    BaseViews::ISelectionList* selection = Pane->GetAnalysisInfoObjectSource()->GetSelectedSampleInfo();
    // The selection is sized for the four samples before all of them are selected. The samples are
    // its X direction; the size in Z is passed on unchanged.
    selection->UpdateDimensions(static_cast<std::int32_t>(amounts.size()), selection->GetZItemCount());
    selection->SelectAll(BaseViews::sdX);
    Form->Show();
    Pane->ActivatePage(Pane->tshRun);
    Intf<BaseViews::IDesignerLink> history = Pane->TopChart->GetActiveLink();
    ASSERT_EQ(Pane->TopChart->GetActiveDesigner().get(),
              static_cast<BaseViews::IChartDesigner*>(Pane->FluorHistDesigner));
    // With the baseline taken off, the lines would differ from the stored readings, and the exact
    // comparison below would fail.
    history->GetSettings()->SetUseBaseLine(false);
    Pane->FluorHistDesigner->DisplayAllDesigns();
    // Compares the drawn chart with a cube: one line per sample and one point per cycle. The
    // values are compared as they are, so anything the chart did to the readings on the way would
    // show.
    auto expectDrawn = [&](const BaseStore::TFloatCube& cube, const char* what) {
        Intf<BaseViews::IChannelRatio> ratio = history->GetSettings()->GetChannelRatio();
        // The channel drawn is the numerator of the ratio. A missing ratio or a negative index
        // counts as channel 0, which also keeps the index valid for the cube.
        const auto numerator = static_cast<std::size_t>(std::max(0, ratio ? ratio->GetNumeratorIndex() : 0));
        ASSERT_EQ(Pane->TopChart->SeriesCount(), static_cast<int>(cube.size())) << what;
        for (std::size_t s = 0; s < cube.size(); ++s) {
            ChartKit::TChartSeries* line = Pane->TopChart->Series(static_cast<int>(s));
            ASSERT_EQ(line->Count(), static_cast<int>(cube[s].size())) << what << " " << s;
            for (std::size_t a = 0; a < cube[s].size(); ++a)
                EXPECT_DOUBLE_EQ(line->YValue(static_cast<int>(a)), cube[s][a][numerator]) << what << " " << s << " " << a;
        }
    };
    expectDrawn(before, "raw");

    // "In Database" through the database dialog; the user's pick is the calibration read back by another session.
    int asked = 0;
    Pane->ChooseCCInDatabase = [&](BaseStore::IEMList* list, IBaseRun* r, BaseModel::ISampleSubset* subset,
                                   Intf<BaseModel::IColorCompensation>& cc) {
        ++asked;
        // The real dialog does the work here but is not shown: it is set up, told to browse and
        // applied by calls. Its Finder is replaced, so the search for a calibration gives the
        // stored one. The dialog is freed when the function returns.
        Rtl::TOwned<BasePanes::TfrmCCAvailable> dialog = Rtl::NewOwned<BasePanes::TfrmCCAvailable>(nullptr);
        dialog->Setup(list, r, subset);
        dialog->rbBrowse->SetChecked(true);
        // A second session on the same store, so the calibration is read back from what was saved
        // and does not come from an object this session still holds. It lives until the dialog has
        // been applied, as the Finder refers to it.
        Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
        dialog->Finder = [&](bool browse, Intf<BaseModel::IExternalCC>& found, std::string&) {
            EXPECT_TRUE(browse);
            found = Rtl::Supports<BaseModel::IExternalCC>(other->LoadObject(uid, -1));
            return bool(found);
        };
        if (!dialog->DoApplyChanges()) return false;
        cc = dialog->Created();
        return true;
    };
    Pane->btnMultiColorComp->OpenSelection();
    Pane->btnMultiColorComp->Choose(2);
    EXPECT_EQ(asked, 1);
    Intf<BaseModel::IColorCompensation> cc = run->GetColorCompObj();
    ASSERT_TRUE(cc) << "the stored calibration compensates this run";
    // It calculated although the carousel's programs have the plain container of no positions: the capacity is
    // the program list's.
    EXPECT_EQ(Programs->GetContainer()->GetSampleCount(), 0);
    EXPECT_EQ(Programs->GetMaxPossibleSamples(), 32);
    // The provider held since before the choice has to hand out the new compensation. The chart
    // was given this provider and would otherwise go on reading raw values.
    EXPECT_EQ(provider->GetCC().get(), cc.get());
    EXPECT_NE(Pane->btnMultiColorComp->DisplayCaption(), "Color Comp (Off)");

    // The history's readings are the compensation's, each dye's amount over its whole crosstalk, not the store's.
    const BaseStore::TFloatCube after = cubeOf(provider.get());
    // The provider's readings have to equal the compensation's for program 0 and differ from those
    // before. The store is read directly as well, to show that compensating works on a copy and
    // leaves the raw data as it was.
    EXPECT_EQ(after, cc->GetCompensated(0));
    EXPECT_NE(after, before);
    BaseStore::TFloatCube stored, temps;
    BaseStore::TAcqTimeCube times;
    raw->CreateAcquisitionCubes(0, BaseStore::TAcqCubeSet{BaseStore::aqtFluor}, stored, temps, times);
    EXPECT_EQ(stored, before) << "the store keeps its raw readings";
    ASSERT_EQ(after.size(), amounts.size());
    // Checks the result against the known amounts. The expected value is the amount times the sum
    // of the dye's crosstalk column, without water. At 40 degrees the columns add up to 56.5, 52
    // and 36, so sample 1 with amount 2 of dye 1 gives 0, 104 and 0.
    for (std::size_t s = 0; s < amounts.size(); ++s) {
        ASSERT_EQ(after[s].size(), 10u);
        for (std::size_t a = 0; a < 10; ++a)
            for (std::int32_t d = 0; d < Dyes; ++d) {
                double whole = 0;
                for (std::int32_t c = 0; c < Dyes; ++c) whole += Seen(c, d, 40 + 2.0 * static_cast<double>(a));
                const double want = amounts[s][static_cast<std::size_t>(d)] * whole;
                // The tolerance is a millionth of the value, but at least 1e-6, because many
                // expected values are 0 and a purely relative tolerance would then demand exact
                // equality.
                EXPECT_NEAR(after[s][a][static_cast<std::size_t>(d)], want, 1e-6 * std::max(1.0, std::fabs(want)))
                    << s << " " << a << " " << d;
            }
    }
    // The test asks for no redraw after the choice, unlike after the baseline was changed above.
    // The lines can match just because the choice itself redrew them.
    expectDrawn(after, "compensated, redrawn by the choice");
    Shoot(Form, "tabbedrunpane-stored-cc");
    // Switched off, the history reads the store again.
    Pane->actColorCompOff->Execute();
    // Switching off has to undo the choice at all three places: the provider without a
    // compensation, the raw readings in the cube, and the chart redrawn from them, again without a
    // call from the test.
    EXPECT_FALSE(provider->GetCC());
    EXPECT_EQ(cubeOf(provider.get()), before);
    expectDrawn(before, "raw again");
}


// ---- The current fluorescence follows the newest acquisition of a running run, and only then

// A family's store whose every cycle is one logical acquisition (the plain store numbers none).
class TOnePerCycleStore : public BaseModel::TFloatAcquisitionStore {
    TN_CLASS(TOnePerCycleStore, BaseModel::TFloatAcquisitionStore)
    TN_FORWARD_IINTERFACE(BaseModel::TFloatAcquisitionStore)
public:
    // Lets the number of acquisitions follow the number of cycles, so the test sets the newest
    // acquisition simply by adding cycles, without giving them any readings.
    std::int32_t GetLogicalAcquisitionCount() override { return GetCycleCount(); }
};

Intf<BaseModel::IAcquisitionStore> OnePerCycle() {
    // Created by its class and not by a name such as the one used for the plain store above, so
    // the experiment model makes this test's class.
    Intf<BaseModel::IAcquisitionStore> store = Rtl::As<BaseModel::IAcquisitionStore>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TOnePerCycleStore::StaticClass(), nullptr, ""));
    store->Initialize(2, StoredCC::Dyes);
    return store;
}

TEST_F(TabbedRunPane, TheCurrentFluorescenceIsLeftAloneUntilARunningRunHasAnAcquisition) {
    StoredCC::ThreeDyes(Experiment.get(), 2);
    Form->Show();
    Pane->ActivatePage(Pane->tshRun);
    ASSERT_TRUE(Pane->CurFluorDesigner->GetActive());
    // Each of the three charts has one link with these settings. The marks 5 and 7 are values the
    // pane would not arrive at in this test, so finding them again means that it left the settings
    // alone.
    std::vector<Intf<DeviceViews::IChartCurFluorSettings>> settings;
    for (auto* chart : {Pane->TopChart, Pane->LeftChart, Pane->RightChart}) {
        BaseViews::TDesignerLinkList& links = chart->DesignerLinks();
        for (std::int32_t i = 0; i < links.Count(); ++i)
            if (auto s = Rtl::Supports<DeviceViews::IChartCurFluorSettings>(links.Items(i)->GetSettings())) {
                s->SetAcquisitionCount(7);
                s->SetAcqNumber(5);
                settings.push_back(s);
            }
    }
    ASSERT_EQ(settings.size(), 3u);
    auto expectLeft = [&](const char* when) {
        for (auto& s : settings) {
            EXPECT_EQ(s->GetAcqNumber(), 5) << when;
            EXPECT_EQ(s->GetAcquisitionCount(), 7) << when;
        }
    };
    // The run takes a store only when it has ended and has none with data; it is made to run after.
    auto* run = RunObject();
    auto state = [&](BaseModel::TEMRunState s) { Rtl::As<Instr::IEMRun>(Run)->SetState(s); };
    state(BaseModel::rsCompleted);
    run->AssignAcquisitionStore(Rtl::As<BaseModel::IBaseAcquisitionStore>(OnePerCycle()).get());
    // Fetched back from the run after the assignment, so the cycles added below go to the store
    // the run really uses.
    Intf<BaseModel::IAcquisitionStore> store = Rtl::Supports<BaseModel::IAcquisitionStore>(run->GetAcquisitionStore());
    ASSERT_TRUE(store);
    state(BaseModel::rsActive);
    ASSERT_EQ(store->GetLogicalAcquisitionCount(), 0);
    // A forced rebuild, the stronger kind, with no acquisition present. The newest would be number
    // 0 - 1 = -1, which must not reach the settings.
    Pane->RecreateCharts(true, false);
    expectLeft("a running run without an acquisition");

    for (std::uint32_t a = 0; a < 10; ++a) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->CycleNo = a + 1;
        store->AddCycle(cycle, false);
    }
    // Numbers count from 0, so ten cycles make 9 the newest. It has to lie beyond the marked count
    // of 7, or the check that the count grows would prove nothing.
    const std::int32_t newest = store->GetLogicalAcquisitionCount() - 1;
    ASSERT_GT(newest, 7) << "the newest acquisition lies beyond the settings' count";
    state(BaseModel::rsCompleted);
    Pane->RecreateCharts(true, false);
    expectLeft("acquisitions of a run that is not running");

    state(BaseModel::rsActive);
    // The same store as a moment ago and not even a forced rebuild: the running state is what lets
    // the settings follow. They become number 9 and a count of 10.
    Pane->RecreateCharts(false, false);
    for (auto& s : settings) {
        EXPECT_EQ(s->GetAcqNumber(), newest) << "the newest acquisition";
        EXPECT_EQ(s->GetAcquisitionCount(), newest + 1) << "the count grows to hold it";
    }
    // Ends the run again, so that TearDown does not take the pane and the application down around
    // a run that counts as active.
    state(BaseModel::rsCompleted);
}

} // namespace RunPaneTests
