// The thermocycler run pane over a carousel experiment's run: its four stages, the tool-bar state from the run's
// stop point, the instrument's dispatcher events, the run-time estimate, the instrument choice and the cycling
// commands; a whole run on the carousel simulator started from the pane.

#include "ui/instrument/fATRunPane.h"
#include "ui/instrument/tests/run/RunPaneFixture.h"

#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "instrument/intATInstrument.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/ModalWindows.h"
#include "model/impAcquisitionTable.h"
#include "model/intRun.h"
#include "model/samples/impAcquisitionStore.h"
#include "ui/instrument/views/impCurFluor.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "platform/ui/uikit/PageControl.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/CUIControls.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace RunPaneTests {

namespace AT = DeviceModel::intATInstrument;

// Records what the pane shows while a run goes on. A stage, a text or a lamp colour may last for
// only a few events, so the captions are sampled after each handled article and the tests search
// the recorded sequences afterwards.
class TTestATRunPane : public TATRunPane {
    TN_CLASS(TTestATRunPane, TATRunPane)
public:
    using TATRunPane::TATRunPane;
    // Replaces the inherited output without calling it, so messages end up in Log alone, in order,
    // and a test can compare the whole vector.
    void AddMessage(const std::string& text) override { Log.push_back(text); }
    // What the pane shows after each article it handled, kept when it changed.
    void ArticleHandler(BaseRuntime::IPubArticle* article) override {
        // The inherited handler must run first: sampling before it would record what the previous
        // article left behind.
        TATRunPane::ArticleHandler(article);
        Keep(Stages, lblStages->Caption());
        Keep(Texts, lblThisStage->Caption());
        Keep(Progress, lblProgressMsg->Caption());
        // One entry per phase for each article, repeats included, so the list grows with the
        // number of events. Nothing is recorded while no stage is current, because the entry needs
        // the stage's caption.
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p)
            if (StageManager()->Stage) Lamps.push_back({StageManager()->Stage->GetCaption(), p, PhaseColor(p)});
    }
    // Compares with the last entry only, so a text that comes back later is recorded again: A, A,
    // B, A is kept as A, B, A. The first text is kept even when it is empty.
    static void Keep(std::vector<std::string>& seen, const std::string& text) {
        if (seen.empty() || seen.back() != text) seen.push_back(text);
    }
    struct TLamp {
        std::string Stage;
        TPhaseIndex Phase;
        UiKit::TColor Color;
    };
    // The colour a lamp had while the stage was shown (clNone when never seen).
    UiKit::TColor LampDuring(const std::string& stage, TPhaseIndex phase) const {
        // The first match wins, so the answer is the colour at the first article after which the
        // stage was current. A lamp that changes later in the same stage does not alter it.
        for (const TLamp& l : Lamps)
            if (l.Stage == stage && l.Phase == phase) return l.Color;
        // A stage that was never seen also ends here, and clNone passes a check for "not yellow".
        // Only a check for yellow on the stage's own lamp proves that the stage was shown.
        return UiKit::clNone;
    }
    std::vector<std::string> Log, Stages, Texts, Progress;
    std::vector<TLamp> Lamps;
};

// Gives each test an instrument object that is not yet tied to the run. Tests feed the pane by
// publishing events directly, and need Activate first if the pane is to react to them.
class ATRunPane : public TRunPaneFixture<TTestATRunPane> {
protected:
    void SetUp() override {
        TRunPaneFixture<TTestATRunPane>::SetUp();
        Instrument = Rtl::As<Instr::IEMInstrument>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Bench TN"));
        ASSERT_TRUE(Instrument);
    }
    // An instrument event as the dispatcher publishes it.
    void Dispatch(Instr::TEMInstrumentEventObject* event) {
        // Takes hold of the pointer from the caller's new, so the event outlives the publishing
        // and callers must not release it themselves.
        Intf<BaseRuntime::IQblThreadEvent> keep(event);
        Intf<BaseModel::TEMEventObjectArticle> article(Rtl::New<BaseModel::TEMEventObjectArticle>(
            Instr::AUT_INSTRUMENT, BaseModel::ART_DISPATCHER_EVENT, static_cast<BaseRuntime::IQblThreadEvent*>(event)));
        // The tests read the pane's captions right after this returns, without pumping the event
        // loop, so they depend on the article being handled within this call.
        App->GetViPublisher()->Publish(article.get());
    }
    // The returned pointer does not keep the object alive; it is usable as long as the fixture's
    // Instrument member holds it.
    BaseRuntime::IIntfPersistent* Sender() {
        return Rtl::Supports<BaseRuntime::IIntfPersistent>(Instrument).get();
    }
    // Sets both conditions the pane checks before it follows an event: the run is active, and the
    // sender is the run's own instrument.
    void Activate() {
        Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(Run);
        run->SetInstrument(Instrument.get());
        run->SetState(BaseModel::rsActive);
    }
    Intf<Instr::IEMInstrument> Instrument;
};

TEST_F(ATRunPane, TheFourStagesOfTheThermocyclerAndTheToolBarStateByStopPoint) {
    ASSERT_EQ(Pane->StageManager()->GetStageCount(), 9);
    Intf<AT::IATRunProgramList> programs = Pane->GetATPrograms();
    ASSERT_TRUE(programs);
    // Set after the pane has built its stages, so the caption checked below has to follow the
    // program list and not a value taken when the stage was made.
    programs->SetSeekTemp(55);
    EXPECT_EQ(Pane->ConnectingStage->GetCaption(), "Connecting to instrument...");
    EXPECT_EQ(Pane->ConnectingStage->Phase, 1);
    EXPECT_EQ(Pane->SettingSeekTempStage->GetCaption(), "Setting seek temp. (55)...");
    EXPECT_EQ(Pane->SettingSeekTempStage->Phase, 2);
    EXPECT_EQ(Pane->LEDWarmupStage->GetCaption(), "Waiting for LED to warmup...");
    EXPECT_EQ(Pane->SeekingSamplesStage->GetCaption(),
              "Seeking " + std::to_string(programs->GetMaxPositionsToSeek()) + " position(s)...");
    EXPECT_EQ(Pane->SeekingSamplesStage->Phase, 3);
    EXPECT_FALSE(Pane->ConnectingStage->IsError);

    Intf<AT::IATRun> run = Pane->GetATRun();
    struct TCase {
        BaseModel::TEMRunState State;
        AT::TATRunStopPoint Point;
        TTBRunState Expected;
    };
    // For an active run the stop point decides: none is preparing, adjusting the temperature and
    // seeking samples are both setting up, cycling is cycling. Once a run has ended the stop point
    // no longer counts: aborted with none and error with cycling both give trDone.
    for (const TCase& c : {TCase{BaseModel::rsActive, AT::rspNone, trPreparing},
                           TCase{BaseModel::rsActive, AT::rspAdjustingTemperature, trSettingUp},
                           TCase{BaseModel::rsActive, AT::rspSeekingSamples, trSettingUp},
                           TCase{BaseModel::rsActive, AT::rspCycling, trCycling},
                           TCase{BaseModel::rsAborted, AT::rspNone, trDone}, TCase{BaseModel::rsError, AT::rspCycling, trDone},
                           TCase{BaseModel::rsCompleted, AT::rspCycling, trDone},
                           TCase{BaseModel::rsNotStarted, AT::rspNone, trNotStarted}}) {
        run->SetState(c.State);
        run->SetStopPoint(c.Point);
        EXPECT_EQ(Pane->GetInitialTBRunState(), c.Expected) << int(c.State) << " " << int(c.Point);
    }
    // A start shows the connecting stage and hides the options.
    run->SetState(BaseModel::rsNotStarted);
    // Called on its own, without starting a run, so only the pane's preparation is checked and no
    // instrument has to answer.
    Pane->BeforeStartRun();
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->ConnectingStage);
    EXPECT_EQ(Pane->lblStages->Caption(), "Connecting to instrument...");
    EXPECT_FALSE(Pane->btnOptionsMenu->Visible());
    // Phase 1 is the connecting stage's phase, and yellow marks the lamp of the stage under way.
    EXPECT_EQ(Pane->PhaseColor(1), UiKit::clYellow);
}

// Publishes events in the order of a run's preparation: temperature, LED, seek, results. The
// event's code selects the stage; its numbers set the bar and the text. The later steps build on
// the stage and range left by the earlier ones.
TEST_F(ATRunPane, DispatcherEventsOfTheRunsInstrumentMoveTheStageLineAndBar) {
    Dispatch(new Instr::TEMTemperatureEventObject(Sender(), "SE_ADJUST_TEMP", 61.27));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "") << "nothing while the run is not active";
    Activate();
    Intf<Instr::IEMInstrument> other = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Other TN"));
    // The run is active by now, so the sender is the only reason for this event to be passed over.
    Dispatch(new Instr::TEMTemperatureEventObject(Rtl::Supports<BaseRuntime::IIntfPersistent>(other).get(),
                                                  "SE_ADJUST_TEMP", 61.27));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "") << "another instrument's event";

    // Setting the seek temperature: a current value above the maximum puts the minimum at the maximum.
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_ADJUST_TEMP", "Heating to 55", 70, 60));
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->SettingSeekTempStage);
    EXPECT_EQ(Pane->lblStages->Caption(), Pane->SettingSeekTempStage->GetCaption());
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Heating to 55");
    // The event carries value 70 and maximum 60. Taking 70 as the minimum would turn the range
    // upside down, so the minimum becomes 60 and the bar has an empty range from 60 to 60.
    EXPECT_EQ(Pane->pbThisStage->Min(), 60);
    EXPECT_EQ(Pane->pbThisStage->Max(), 60);
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_ADJUST_TEMP", "Heating", 20, 99));
    EXPECT_EQ(Pane->pbThisStage->Min(), 20);
    // With value 20 and maximum 99 the minimum is 20 and the position is one step further, 21.
    EXPECT_EQ(Pane->pbThisStage->Position(), 21) << "the seek temperature's bar counts from 1";
    // A plain temperature event changes the text and position but carries no range. 61.27 is shown
    // with one decimal as 61.3, while the bar takes the whole number 61.
    Dispatch(new Instr::TEMTemperatureEventObject(Sender(), "SE_ADJUST_TEMP", 61.27));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Temperature: 61.3 °C");
    EXPECT_EQ(Pane->pbThisStage->Position(), 61);

    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_WARMUP_LED", "Warming up", 0, 30));
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->LEDWarmupStage);
    // The value 12.75 tells rounding from truncation: the text rounds to 12.8, but the bar drops
    // the fraction and stands at 12, where rounding would give 13.
    Dispatch(new AT::TLEDHeatingEventObject(Sender(), 12.75));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Time: 12.8");
    EXPECT_EQ(Pane->pbThisStage->Position(), 12);

    // The begin event sets the stage, the text and the maximum of 8 that the position texts below
    // repeat as "of 8".
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_SEEK_BEGIN", "Seeking", 0, 8));
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->SeekingSamplesStage);
    // This code's text must not replace the line, so "Seeking" from the begin event has to remain.
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_SEEK_SAMPLES", "ignored", 0, 8));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Seeking");
    // Events count positions from 0, the pane from 1: index 2 becomes bar position 3 and "Position
    // 3 of 8".
    Dispatch(new AT::TATSampleSeekEventObject(Sender(), 2, false));
    EXPECT_EQ(Pane->pbThisStage->Position(), 3);
    const std::string notFound = Pane->lblThisStage->Caption();
    // With a start of 0, rfind can match only at the beginning, so a result of 0 means "starts
    // with". The part between the quotes is left out of the comparison.
    EXPECT_EQ(notFound.rfind("Position 3 of 8: *** \"", 0), 0u) << notFound;
    EXPECT_NE(notFound.find("\" not found ***"), std::string::npos) << notFound;
    Dispatch(new AT::TATSampleSeekEventObject(Sender(), 0, true));
    EXPECT_EQ(Pane->lblThisStage->Caption().rfind("Position 1 of 8: found \"", 0), 0u) << Pane->lblThisStage->Caption();

    // Found positions also count from 0, so 0 and 2 must be logged as "1 3". The empty list that
    // follows must give a message of its own instead of a heading with no numbers.
    auto results = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 2});
    Dispatch(new AT::TATSeekResultsEventObject(Sender(), results));
    Dispatch(new AT::TATSeekResultsEventObject(Sender(), std::make_shared<const std::vector<std::uint8_t>>()));
    EXPECT_EQ(Pane->Log, (std::vector<std::string>{"Sample positions found: 1 3", "No samples found!!!"}));
    // The results end the seek, so the last position's text must not stay on the stage line.
    EXPECT_EQ(Pane->lblThisStage->Caption(), "");
}

// Works out the expected estimate from the same preview the program list offers. A curve's length
// is the x of its last point, multiplied by 1000, and the longer one counts: curves ending at 90
// and 95 would give 95000.
TEST_F(ATRunPane, TheRunTimeEstimateIsTheLongerPreviewCurve) {
    Intf<AT::IATRunProgramList> programs = Pane->GetATPrograms();
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment);
    std::vector<std::int32_t> positions;
    // Without a sample list the positions stay empty, and the preview is asked for with no
    // positions at all.
    if (Intf<BaseModel::ISampleList> samples = Rtl::Supports<BaseModel::ISampleList>(data->GetSamples()))
        positions = samples->GetSamplePositions();
    BaseModel::TXYDynArray acquisitions, temperatures;
    programs->GetRunPreview(positions, acquisitions, temperatures);
    // Calling back() on an empty vector is undefined, so a curve without points counts as 0.
    const double a = acquisitions.empty() ? 0 : acquisitions.back().x * 1000;
    const double t = temperatures.empty() ? 0 : temperatures.back().x * 1000;
    EXPECT_DOUBLE_EQ(Pane->EstimateRunTime(), std::max(a, t));
    if (acquisitions.empty() && temperatures.empty()) {
        EXPECT_EQ(Pane->EstimateRunTime(), 0.0) << "no points: 0";
    }
}

TEST_F(ATRunPane, TheInstrumentChoiceKeepsItsIndexAndTheCyclingCommandsAskFirst) {
    Intf<Instr::IEMComputer> computer = Instr::InstrumentManager()->GetComputer();
    // The two instruments get different ids, so they can stand as two entries in the list; the
    // index checks below need at least two.
    Instrument->SetId("TN-0001");
    Intf<Instr::IEMKnownInstrument> first = computer->AcquireKnownInstrument(Instrument.get());
    Intf<Instr::IEMInstrument> second = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Second TN"));
    second->SetId("TN-0002");
    computer->AcquireKnownInstrument(second.get());
    Core::processPending(); // the posted rebuilds
    const int count = Pane->cobInstruments->ItemCount();
    ASSERT_GE(count, 2);
    Pane->cobInstruments->SetItemIndex(1);
    Pane->RebuildInstrumentComboBox();
    EXPECT_EQ(Pane->cobInstruments->ItemIndex(), 1) << "the selected index stays";
    EXPECT_EQ(Pane->cobInstruments->Items(1), Pane->FormatComboItem(Pane->GetSelectedKnown().get()));
    Pane->cobInstruments->AddItem("not known", 99);
    // The extra entry is appended, so its index equals the former count: with 2 entries it is
    // index 2. No known instrument belongs to it, and selecting it must raise an assertion,
    // whereas no selection at all (-1) simply returns null.
    Pane->cobInstruments->SetItemIndex(count);
    EXPECT_THROW(Pane->GetSelectedKnown(), Rtl::EAssertionFailed);
    Pane->cobInstruments->SetItemIndex(-1);
    EXPECT_FALSE(Pane->GetSelectedKnown());

    // Nothing selected: the rebuild falls back to the active instrument, without one to the first entry.
    Intf<Instr::IEMKnownInstrument> secondKnown = computer->GetKnownInstruments()->GetKnownItems(1);
    computer->SetActiveKnownInstrument(secondKnown.get());
    // The index is still -1 from the step above. With an entry selected, the rebuild would keep
    // that index and never get as far as the active instrument.
    Pane->RebuildInstrumentComboBox();
    EXPECT_EQ(Pane->cobInstruments->ItemIndex(), 1) << "the active instrument";
    // A pane opened after the instruments are known lists them at once, at the active one.
    auto* window = Rtl::New<UiKit::TForm>();
    // The pane is given the window as owner and parent, so it goes away with window->Free() and
    // must not be freed separately.
    auto* opened = Rtl::New<TTestATRunPane>(window);
    opened->SetParent(window);
    opened->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
    opened->SetEMRoot(Rtl::Supports<BaseStore::IEMRoot>(Run).get());
    opened->SetTemplateObject(Rtl::Supports<BaseStore::IEMRoot>(Run->GetProtocol()->GetPrograms()).get());
    // Application, run and program list have to be set before this call. No pending events are
    // processed before the checks, so the list must be filled by Initialize itself and not by a
    // posted rebuild.
    opened->Initialize();
    EXPECT_EQ(opened->cobInstruments->ItemCount(), count);
    EXPECT_EQ(opened->cobInstruments->ItemIndex(), 1);
    window->Free();
    computer->SetActiveKnownInstrument(nullptr);
    // Both earlier choices have to be gone to reach the last fallback: with index 1 still
    // selected, or an instrument still active, the rebuild would end at 1 and not at 0.
    Pane->cobInstruments->SetItemIndex(-1);
    Pane->RebuildInstrumentComboBox();
    EXPECT_EQ(Pane->cobInstruments->ItemIndex(), 0) << "no active instrument: the first";

    Pane->SetTBRunState(trNotStarted);
    Pane->EvaluateAccessRights();
    // Visibility is worked out in the action's Update, so it has to be called after each change of
    // state. The box for choosing and the label with the instrument take turns: the box before the
    // start, the label while cycling.
    Pane->actViewInstruments->Update();
    EXPECT_TRUE(Pane->cobInstruments->Visible());
    EXPECT_FALSE(Pane->lblInsID->Visible());
    Pane->SetTBRunState(trCycling);
    Pane->actViewInstruments->Update();
    EXPECT_FALSE(Pane->cobInstruments->Visible());
    EXPECT_FALSE(Pane->btnOptionsMenu->Visible());
    EXPECT_TRUE(Pane->lblInsID->Visible());

    Pane->actRunAdd10CyclesExecute(nullptr);
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Waiting for 10 cycles to be added...");
    int questions = 0;
    // The answer has to be arranged before the command runs, because a modal question blocks
    // Execute until it is closed.
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        w->findChild<QPushButton*>(QblFormsQt::NoButtonName)->click();
    });
    Pane->actRunNextProgramExecute(nullptr);
    EXPECT_EQ(questions, 1);
    // A refused question must leave the line as it was, so the text of the earlier cycle command
    // is still there.
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Waiting for 10 cycles to be added...") << "No: nothing";
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        w->findChild<QPushButton*>(QblFormsQt::YesButtonName)->click();
    });
    Pane->actRunNextProgramExecute(nullptr);
    // The counter runs on from the first answer, so 2 means one question per command.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Waiting for current program to end...");
}

// Counts the modal windows that come up while it lives and closes each with its default button.
class TModalCounter {
public:
    TModalCounter() {
        // A blocked caller cannot close its own dialog, but a modal dialog's event loop still
        // delivers timer events, so polling reaches it. The connection ends with the Timer member,
        // so the lambda cannot run after the counter is gone.
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            // The cast gives null both when no modal widget is up and when it is not a dialog, so
            // those ticks do nothing.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++Count;
                // Ends the dialog's event loop and hides it, so the blocked code goes on and the
                // next tick does not count the same dialog again.
                d->accept();
            }
        });
        Timer.start(5);
    }
    int Count = 0;

private:
    QTimer Timer;
};

TEST_F(ATRunPane, AnAcquisitionModeEditedInTheGridFitsTheRampRateAndSaysSoOnce) {
    Intf<AT::IATRunProgramList> programs = Pane->GetATPrograms();
    Pane->TransferFromObject();
    // Makes sure there is a program to edit, whatever the template brought along. Enabled is
    // current only after UpdateActions, and the assertion leaves the loop if adding is not
    // allowed.
    while (programs->GetCount() < 1) {
        Pane->aclRunPrograms->UpdateActions();
        ASSERT_TRUE(Pane->actProgramAdd->Enabled);
        Pane->actProgramAdd->Execute();
    }
    ASSERT_GT(Pane->SegmentsSource->GetRowCount(), 0);
    auto segment = Rtl::As<AT::IATRunSegment>(Pane->SegmentsSource->GetWorkObject(0));
    ASSERT_EQ(segment->GetAcquisitionMode(), 0);
    const double slope = segment->GetMaxSlope();
    // Starts at the upper limit of mode 0. Only a value above 0.2 forces a correction when mode 2
    // is chosen, which is why the next line insists on it.
    segment->SetSlope(slope);
    ASSERT_GT(slope, 0.2) << "the largest ramp rate without acquisition is beyond the continuous one's";

    // The grid's edit of the acquisition-mode column: its broker writes the property by name.
    TModalCounter messages;
    // The counter has to exist before this edit: the message is modal, and without something to
    // close it the call would not return.
    Pane->SegmentsSource->UpdateValue(Pane->dxtlTemps, 0, "AcquisitionMode", Rtl::Variant(2));
    EXPECT_EQ(segment->GetAcquisitionMode(), 2);
    // Mode 2 allows 0.05 to 0.2, so a ramp rate of, say, 20 has to come down to at most 0.2.
    EXPECT_LE(segment->GetSlope(), 0.2);
    EXPECT_GE(segment->GetSlope(), 0.05);
    EXPECT_EQ(messages.Count, 1) << "the ramp rate moved: one message";
    char expected[256];
    // The old value is the one saved before the edit, the new one is read back from the segment.
    // Both are written with %f, so 0.2 appears as 0.200000; the wording and the line break must
    // match exactly.
    std::snprintf(expected, sizeof expected,
                  "The ramp rate has been updated to fit within the allowed range for this acquisition "
                  "mode!\r\nOld value = %f, new value = %f.",
                  slope, segment->GetSlope());
    EXPECT_EQ(Pane->LastSlopeMessage, expected);

    // A mode whose range holds the ramp rate, and a ramp rate typed on its own: no message.
    Pane->LastSlopeMessage.clear();
    Pane->SegmentsSource->UpdateValue(Pane->dxtlTemps, 0, "AcquisitionMode", Rtl::Variant(1));
    // The value 0.1 lies within the range, so it has to arrive unchanged and without a correction.
    Pane->SegmentsSource->UpdateValue(Pane->dxtlTemps, 0, "Slope", Rtl::Variant(0.1));
    EXPECT_EQ(segment->GetAcquisitionMode(), 1);
    EXPECT_DOUBLE_EQ(segment->GetSlope(), 0.1);
    // The count covers the whole life of the counter: 1 is the message from the first edit, so
    // these two edits added none.
    EXPECT_EQ(messages.Count, 1);
    EXPECT_EQ(Pane->LastSlopeMessage, "");
}

// ---- A run on the carousel simulator, started and followed in the pane

// The application service hands out the application object as the run's backup handler; the fixture makes the
// application object without that service, so the run is given one that counts its backups.
class TCountingBackup : public Rtl::TInterfacedObject, public BaseModel::IAutoBackupHandler {
    TN_CLASS(TCountingBackup, Rtl::TInterfacedObject, BaseModel::IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void AutoBackupExperiment(Rtl::IInterface*) override { ++Backups; }
    // Deleting does not lower the count, so Backups tells how many were requested, not how many
    // remain.
    void DeleteAutoBackup() override {}
    int Backups = 0;
};

// Adds what a real run needs: a simulator behind a serial port, a temporary folder for the
// instrument settings and a stored instrument. A test calls StoredInstrument first and then lets
// the pane's run connect to the same port.
class ATRunPaneRun : public ATRunPane {
protected:
    void SetUp() override {
        ATRunPane::SetUp();
        // This setting belongs to the whole process, not to the fixture. TearDown resets it so
        // that later tests do not look into a folder that is gone.
        TNModel::SetTNS4IniFolder(Folder.Path().string());
    }
    void TearDown() override {
        // Instruments are disconnected first, while the simulator can still answer. The run's
        // instrument and Stored may be different objects, so both are handled, and exceptions are
        // swallowed so that the remaining steps still run.
        if (Intf<Instr::IEMRun> run = Rtl::Supports<Instr::IEMRun>(Run)) {
            try {
                if (Intf<Instr::IEMInstrument> used = run->GetInstrument()) used->Disconnect(true);
            } catch (...) {
            }
        }
        if (Stored) {
            try {
                Stored->Disconnect(true);
            } catch (...) {
            }
        }
        Stored = nullptr;
        // The tests' Save function takes a write lock on the experiment; it is given back here,
        // before the base fixture is torn down.
        if (Experiment) Store.Mgr->UnlockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(Experiment).get());
        ATRunPane::TearDown();
        // Stopped only after the instruments have been disconnected and the base fixture is down,
        // so nothing loses its port while still in use.
        Sim.reset();
        TNModel::SetTNS4IniFolder("");
    }
    // A carousel instrument on the simulator, connected once for its id and stored, known to this computer.
    Intf<Instr::IEMKnownInstrument> StoredInstrument() {
        // The time scale of 5 has to match the Clock member, or the simulator and the program
        // would run at different speeds.
        Sim = CarouselTesting::StartSeriesSim(Folder, {"time-scale=5", "serials=8130,9"});
        // The port name must lead to the simulator before Connect opens it.
        ModelPort::SetComPortDevicePath("COM6", Sim->SlavePath());
        Stored = Rtl::As<Instr::IEMInstrument>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel on the bench"));
        Stored->SetIOPortName("COM6");
        Stored->GetOperationLog()->Append(false);
        Store.Mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(Stored.get(), "");
        Stored->Connect(Instr::InstrumentManager()->GetComputer().get(), App->GetDispatcher().get(), true, false, false);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return.
        EXPECT_TRUE(Stored->GetConnected());
        // Frees the port for the run, which connects later. Saving comes after the connection so
        // that the stored instrument carries the id obtained by it.
        Stored->Disconnect(false);
        Store.Mgr->SaveObject(Stored.get(), "", false);
        return Instr::InstrumentManager()->GetComputer()->AcquireKnownInstrument(Stored.get());
    }
    // Members are destroyed in reverse order, so the folder and the clock scale, declared first,
    // outlast the simulator and the instrument.
    TnTest::TempFolder Folder;
    CarouselTesting::TClockScale Clock{5};
    std::unique_ptr<CarouselTesting::TCarouselSim> Sim;
    Intf<Instr::IEMInstrument> Stored;
};

TEST_F(ATRunPaneRun, AProtocolEditedInThePaneRunsOnTheSimulatorEndToEnd) {
    Intf<Instr::IEMKnownInstrument> known = StoredInstrument();
    ASSERT_TRUE(known);
    Core::processPending(); // the posted rebuild of the instrument list
    int index = -1;
    for (int i = 0; i < Pane->cobInstruments->ItemCount(); ++i)
        if (Pane->cobInstruments->Items(i) == Pane->FormatComboItem(known.get())) index = i;
    ASSERT_GE(index, 0);
    Pane->cobInstruments->SetItemIndex(index);

    // The protocol: the family's sub-class, then two programs edited through the pane's cursor and checks.
    Intf<AT::IATRunProgramList> programs = Pane->GetATPrograms();
    // The sub-class and channel calls are made on the concrete list class, so the object behind
    // the interface is needed; the cast gives null for any other kind of list.
    auto* list = dynamic_cast<TNModel::TTNRunProgramList*>(Rtl::As<BaseStore::IEMRoot>(programs)->GetObject());
    ASSERT_NE(list, nullptr);
    list->SetInstrumentSubClass(Rtl::Supports<Instr::IEMInstrumentSubClass>(
                                    Instr::InstrumentManager()->GetInstrumentSubClasses()->ByObjectName("TN 1.3 0S"))
                                    .get());
    // Follows the change of sub-class, and the pane is reloaded only after both, so it shows the
    // list in its final form.
    list->UpdateChannelCount();
    Pane->TransferFromObject();
    // Together with the deletion below this gives exactly two programs, however many the template
    // had. Deleting from the end leaves the indexes of the others unchanged.
    while (list->GetCount() < 2) {
        Pane->aclRunPrograms->UpdateActions();
        ASSERT_TRUE(Pane->actProgramAdd->Enabled);
        Pane->actProgramAdd->Execute();
    }
    while (list->GetCount() > 2) list->Delete(list->GetCount() - 1);
    auto program = [&](int i) { return list->GetPrograms(i); };
    auto segment = [&](int i) {
        return Rtl::As<AT::IATRunSegment>(program(i)->GetSegments()->GetSegments(0));
    };
    Rtl::As<BaseModel::IEMNamedObject>(program(0))->SetName("Amplification");
    program(0)->SetAnalysisMode("Quantification");
    program(0)->SetCycles(40);
    Rtl::As<BaseModel::IEMNamedObject>(program(1))->SetName("Melt");
    program(1)->SetAnalysisMode("Melting Curves");
    program(1)->SetCycles(1);
    for (int i = 0; i < 2; ++i) {
        segment(i)->SetTarget(Pane->dlcTargetTempValidate(0, i == 0 ? 60 : 62));
        segment(i)->SetHold(1);
        // The validator takes and returns text: "25" is above the limit and comes back as 20,
        // which is checked after the loop.
        segment(i)->SetSlope(std::stod(Pane->dlcSlopeValidate("25")));
        segment(i)->SetAcquisitionMode(i == 0 ? 1 : 2);
    }
    EXPECT_EQ(segment(0)->GetSlope(), 20.0) << "a ramp rate out of range";
    const int samples = 8;
    Rtl::As<BaseModel::IEMExperiment>(Experiment)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
    // The same number as the samples, so the seek covers positions 1 to 8 and the log can be
    // compared as a whole.
    programs->SetMaxPositionsToSeek(samples);
    programs->SetSeekTemp(40);
    Pane->TransferFromObject();

    // A new experiment: the run has its editor file it in the store before it starts.
    Editor->Save = [&] {
        // The experiment is filed first and locked for writing afterwards; returning false reports
        // that it could not be filed.
        if (!Store.Folder("Data/Work")->AddEntry(Experiment.get(), "made")) return false;
        Store.Mgr->LockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(Experiment).get(), BaseModel::lmWrite);
        return true;
    };

    Intf<TCountingBackup> backup(Rtl::New<TCountingBackup>());
    RunObject()->SetAutoBackupHandler(backup.get());
    Pane->aclRun->UpdateActions();
    ASSERT_TRUE(Pane->actRunStart->Enabled);
    Pane->actRunStart->Execute();
    Intf<Instr::IEMRun> run = Pane->GetRun();
    const std::string cycle3 = "Program 1 of 2 (Amplification), cycle 3 of 40.";
    // Searches all recorded texts and not just the current one, so a cycle that passes quickly
    // between two checks is still found.
    auto shown = [&](const std::string& text) {
        return std::find(Pane->Texts.begin(), Pane->Texts.end(), text) != Pane->Texts.end();
    };
    // Also stops waiting when the run leaves the active state, so a failed run does not use up the
    // whole time limit. The next assertion then tells which of the two happened.
    ASSERT_TRUE(Core::pumpUntil([&] { return shown(cycle3) || run->GetState() != BaseModel::rsActive; }, 120000))
        << (Pane->Texts.empty() ? "" : Pane->Texts.back());
    ASSERT_TRUE(shown(cycle3));

    // Ten more cycles, then the end of the first program, confirmed.
    Pane->aclRun->UpdateActions();
    ASSERT_TRUE(Pane->actRunAdd10Cycles->Enabled)
        << Pane->GetTBRunState() << " " << Pane->CyclingInfo().CycleCount << " " << Pane->CyclingInfo().ProgramNo;
    Pane->actRunAdd10Cycles->Execute();
    // Execute only places the request; the program changes later, while events are pumped, from 40
    // to 50 cycles.
    ASSERT_TRUE(Core::pumpUntil([&] { return program(0)->GetCycles() == 50; }, 60000));
    // The request is made at cycle 3 and has to take effect before cycle 4 is shown. Otherwise
    // "cycle 4 of 40" would be recorded and this text would never appear.
    ASSERT_TRUE(Core::pumpUntil([&] { return shown("Program 1 of 2 (Amplification), cycle 4 of 50."); }, 60000));
    int questions = 0;
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        w->findChild<QPushButton*>(QblFormsQt::YesButtonName)->click();
    });
    Pane->aclRun->UpdateActions();
    ASSERT_TRUE(Pane->actRunNextProgram->Enabled);
    Pane->actRunNextProgram->Execute();
    EXPECT_EQ(questions, 1);
    // Aborted and failed runs also end in trDone, so the run's own state is checked separately
    // below.
    ASSERT_TRUE(Core::pumpUntil([&] { return Pane->GetTBRunState() == trDone; }, 120000));
    Core::processPending();
    EXPECT_EQ(run->GetState(), BaseModel::rsCompleted);

    // The stages in their order, each lighting its own lamp yellow and no other.
    const std::vector<TRunStage*> stages{Pane->ConnectingStage, Pane->SettingSeekTempStage, Pane->LEDWarmupStage,
                                         Pane->SeekingSamplesStage, Pane->RunningStage};
    EXPECT_EQ(Pane->SettingSeekTempStage->GetCaption(), "Setting seek temp. (40)...");
    EXPECT_EQ(Pane->SeekingSamplesStage->GetCaption(), "Seeking 8 position(s)...");
    EXPECT_EQ(Pane->RunningStage->GetCaption(), "Running 2 program(s)...");
    std::size_t at = 0;
    for (TRunStage* stage : stages) {
        const std::string caption = stage->GetCaption();
        // Each search starts where the previous caption was found, so a stage that appeared too
        // early is not accepted. A missing caption leaves the starting point alone, so the
        // remaining stages are still checked.
        const auto it = std::find(Pane->Stages.begin() + static_cast<std::ptrdiff_t>(at), Pane->Stages.end(), caption);
        EXPECT_NE(it, Pane->Stages.end()) << caption;
        if (it != Pane->Stages.end()) at = static_cast<std::size_t>(it - Pane->Stages.begin());
        for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) {
            if (p == stage->Phase) {
                EXPECT_EQ(Pane->LampDuring(caption, p), UiKit::clYellow) << caption;
            } else {
                EXPECT_NE(Pane->LampDuring(caption, p), UiKit::clYellow) << caption << " " << p;
            }
        }
    }
    // The dispatcher's texts of the seek, the temperature and the LED.
    auto any = [&](const std::string& prefix) {
        return std::any_of(Pane->Texts.begin(), Pane->Texts.end(),
                           [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(any("Temperature: ")) << "seek temperature";
    EXPECT_TRUE(any("Time: ")) << "LED warm-up";
    EXPECT_TRUE(any("Position 1 of 8: found \"")) << "seek";
    EXPECT_NE(std::find(Pane->Log.begin(), Pane->Log.end(), "Sample positions found: 1 2 3 4 5 6 7 8"), Pane->Log.end());
    EXPECT_TRUE(shown("Program 2 of 2 (Melt), cycle 1 of 1.")) << "the second program after the end of the first";
    for (const std::string& text : Pane->Texts) {
        if (text.rfind("Program ", 0) == 0) {
            EXPECT_TRUE(text.rfind("Program 1 of 2 (Amplification), cycle ", 0) == 0 ||
                        text.rfind("Program 2 of 2 (Melt), cycle ", 0) == 0)
                << text;
        }
    }
    for (const char* progress : {"10 cycles were added to program 1.", "Ended program 1..."})
        EXPECT_NE(std::find(Pane->Progress.begin(), Pane->Progress.end(), progress), Pane->Progress.end()) << progress;
    // The limit is 50 * 8 + 8 = 408. The 50 cycles of the first program alone would make 400 rows
    // for 8 samples, so staying below the limit fits a first program that was cut short.
    EXPECT_LT(RunObject()->GetRawAcquisitions()->GetCount(), 50 * samples + samples);

    // Completion: every lamp green, the protocol locked, the experiment saved through its editor.
    for (TPhaseIndex p = PhaseFirst; p <= PhaseLast; ++p) EXPECT_EQ(Pane->PhaseColor(p), UiKit::clGreen) << p;
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->CompleteStage);
    EXPECT_TRUE(Pane->dxtlPrograms->ReadOnly);
    EXPECT_TRUE(Pane->dxtlTemps->ReadOnly);
    Pane->aclRun->UpdateActions();
    EXPECT_FALSE(Pane->actRunStart->Enabled);
    EXPECT_EQ(Editor->Saves, 1);
    EXPECT_GE(backup->Backups, 1);
    // Another session reads the experiment back with its completed run.
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    // Loaded by its id through a second persistence manager, so the checks see what was written to
    // the store and not the objects in memory.
    Intf<BaseModel::IEMRoot> stored = Rtl::As<BaseModel::IEMRoot>(
        other->LoadObject(Rtl::As<BaseModel::IEMPersistent>(Experiment)->GetUID(), -1));
    ASSERT_TRUE(stored);
    Intf<IBaseRun> storedRun = Rtl::As<BaseModel::IExperimentDataSource>(stored)->GetRun();
    EXPECT_EQ(Rtl::As<Instr::IEMRun>(storedRun)->GetState(), BaseModel::rsCompleted);
    // The ten cycles added during the run have to be saved too, not just the 40 edited before it.
    EXPECT_EQ(Rtl::As<Instr::IEMRunProgramList>(storedRun->GetProtocol()->GetPrograms())->GetPrograms(0)->GetCycles(),
              50);
    Shoot(Pane, "atrunpane-completed");
}

// The cubes of all programs of a carousel store, and of a store loaded whole from the first rows of a table.
struct TStoreCubes {
    BaseStore::TFloatCube Fluor, Temp;
    BaseStore::TAcqTimeCube Time;
    explicit TStoreCubes(BaseModel::IBaseAcquisitionStore* store) {
        store->CreateAcquisitionCubes(-1, BaseStore::TAcqCubeSet{BaseStore::aqtFluor, BaseStore::aqtTemp, BaseStore::aqtTime},
                                      Fluor, Temp, Time);
    }
    // Values are compared exactly, without a tolerance. That works because both stores are built
    // from the same rows.
    bool operator==(const TStoreCubes& o) const { return Fluor == o.Fluor && Temp == o.Temp && Time == o.Time; }
};
Intf<BaseModel::IAcquisitionStore> LoadedWhole(BaseModel::IAcquisitionTable* table, std::int32_t rows) {
    // Works on a copy, because SetCount cuts the table: of 24 rows with a count of 16 the first 16
    // remain, and the running experiment's table must keep them all. The item class is set before
    // the rows are assigned.
    Intf<BaseModel::IRWAcquisitionTable> copy(Rtl::New<BaseModel::TRWAcquisitionTable>());
    copy->SetItemClass(table->GetItemClass());
    copy->Assign(table);
    copy->SetCount(rows);
    Intf<BaseModel::IAcquisitionStore> whole = Rtl::As<BaseModel::IAcquisitionStore>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNAcquisitionStore", nullptr, ""));
    whole->LoadFromAcqTable(copy.get(), copy->GetChannelCount());
    return whole;
}

// Compares the store that grows during a run with one loaded in a single step from the same rows,
// first while cycling and again at the end. In between it checks that the charts move on with the
// new acquisitions.
TEST_F(ATRunPaneRun, TheStoreAndTheFluorescenceChartsFollowACarouselRunWhileItMeasures) {
    Intf<Instr::IEMKnownInstrument> known = StoredInstrument();
    ASSERT_TRUE(known);
    Core::processPending();
    for (int i = 0; i < Pane->cobInstruments->ItemCount(); ++i)
        if (Pane->cobInstruments->Items(i) == Pane->FormatComboItem(known.get())) Pane->cobInstruments->SetItemIndex(i);
    ASSERT_GE(Pane->cobInstruments->ItemIndex(), 0);
    Intf<AT::IATRunProgramList> programs = Pane->GetATPrograms();
    auto* list = dynamic_cast<TNModel::TTNRunProgramList*>(Rtl::As<BaseStore::IEMRoot>(programs)->GetObject());
    ASSERT_NE(list, nullptr);
    list->SetInstrumentSubClass(Rtl::Supports<Instr::IEMInstrumentSubClass>(
                                    Instr::InstrumentManager()->GetInstrumentSubClasses()->ByObjectName("TN 1.3 0S"))
                                    .get());
    list->UpdateChannelCount();
    Pane->TransferFromObject();
    while (list->GetCount() < 1) {
        Pane->aclRunPrograms->UpdateActions();
        ASSERT_TRUE(Pane->actProgramAdd->Enabled);
        Pane->actProgramAdd->Execute();
    }
    while (list->GetCount() > 1) list->Delete(list->GetCount() - 1);
    Intf<BaseModel::IEMRunProgram> program = list->GetPrograms(0);
    program->SetAnalysisMode("Quantification");
    const int cycles = 20;
    program->SetCycles(cycles);
    Intf<AT::IATRunSegment> segment = Rtl::As<AT::IATRunSegment>(program->GetSegments()->GetSegments(0));
    segment->SetTarget(60);
    segment->SetHold(1);
    segment->SetAcquisitionMode(1);
    const int samples = 8;
    Rtl::As<BaseModel::IEMExperiment>(Experiment)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
    programs->SetMaxPositionsToSeek(samples);
    programs->SetSeekTemp(40);
    Pane->TransferFromObject();
    BaseViews::ISelectionList* selection = Pane->GetAnalysisInfoObjectSource()->GetSelectedSampleInfo();
    // The selection is sized to the 8 samples before all are selected, so the charts have every
    // sample to draw. The other dimension keeps its size.
    selection->UpdateDimensions(samples, selection->GetZItemCount());
    selection->SelectAll(BaseViews::sdX);
    Editor->Save = [&] {
        if (!Store.Folder("Data/Work")->AddEntry(Experiment.get(), "made")) return false;
        Store.Mgr->LockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(Experiment).get(), BaseModel::lmWrite);
        return true;
    };
    Intf<TCountingBackup> backup(Rtl::New<TCountingBackup>());
    RunObject()->SetAutoBackupHandler(backup.get());
    Pane->aclRun->UpdateActions();
    ASSERT_TRUE(Pane->actRunStart->Enabled);
    Pane->actRunStart->Execute();
    Intf<Instr::IEMRun> run = Pane->GetRun();
    Intf<BaseModel::IAcquisitionTable> table = RunObject()->GetRawAcquisitions();
    Intf<BaseModel::IAcquisitionStore> store = Rtl::As<BaseModel::IAcquisitionStore>(
        Rtl::As<BaseModel::IRunAcquisitions>(run)->GetAcquisitionStore());

    // The points the top chart's fluorescence history draws, and the acquisition the current fluorescence shows.
    auto historyPoints = [&] {
        int points = 0;
        for (int i = 0; i < Pane->TopChart->SeriesCount(); ++i) points += Pane->TopChart->Series(i)->Count();
        return points;
    };
    auto currentAcquisition = [&] {
        Intf<DeviceViews::IChartCurFluorSettings> settings = Rtl::Supports<DeviceViews::IChartCurFluorSettings>(
            Pane->TopChart->DesignerLinks().Items(2)->GetSettings());
        // The value -2 is lower than the smallest number expected below, so missing settings make
        // the check fail instead of passing as an acquisition.
        return settings ? settings->GetAcqNumber() : -2;
    };
    // Two acquisitions of every sample while the run still cycles.
    const int k = 2;
    // Two acquisitions of 8 samples are 16 rows. Waiting also ends when the run stops, and the
    // next assertion turns that into a failure.
    ASSERT_TRUE(Core::pumpUntil([&] { return table->GetCount() >= k * samples || run->GetState() != BaseModel::rsActive; },
                                120000));
    ASSERT_EQ(run->GetState(), BaseModel::rsActive) << "the run ended before its second cycle";
    {
        // All values are read between StartReading and StopReading and judged afterwards, so the
        // comparison and the counts belong to one state of the store.
        store->StartReading();
        std::int32_t taken = 0;
        for (std::int32_t i = 0; i < store->GetCycleCount(); ++i) taken += store->GetCycles(i)->AcquisitionCount();
        // The cycles count an acquisition once per channel, so the sum is divided by the channels
        // to get table rows: with 3 channels, 48 are 16 rows. The table may already hold more rows
        // than the store took, so the comparison load uses this number.
        taken /= store->GetChannelCount();
        const std::int32_t logical = store->GetLogicalAcquisitionCount();
        const bool sameAsWhole = TStoreCubes(store.get()) == TStoreCubes(LoadedWhole(table.get(), taken).get());
        const std::int32_t sampleCount = store->GetSampleCount();
        store->StopReading();
        EXPECT_GE(taken, k * samples);
        EXPECT_GE(logical, k);
        EXPECT_EQ(sampleCount, samples);
        EXPECT_TRUE(sameAsWhole) << "the store holds the rows it took as a load of them makes";
    }
    // The pane's rebuild (as its refresh timer makes it): the history draws the acquisitions so far, and the
    // current fluorescence shows the newest.
    Pane->RecreateCharts(true, false);
    // Acquisitions count from 0, so after two of them the newest is number 1, and it can be at
    // most the logical count less 1.
    const int seenAcquisition = currentAcquisition();
    EXPECT_GE(seenAcquisition, k - 1);
    EXPECT_LE(seenAcquisition, store->GetLogicalAcquisitionCount() - 1);
    EXPECT_GE(historyPoints(), k * samples) << "a point per sample and acquisition at least";
    // Two acquisitions more: the current fluorescence moves on.
    ASSERT_TRUE(Core::pumpUntil(
        [&] { return table->GetCount() >= (seenAcquisition + 3) * samples || run->GetState() != BaseModel::rsActive; },
        120000));
    ASSERT_EQ(run->GetState(), BaseModel::rsActive);
    Pane->RecreateCharts(true, false);
    EXPECT_GE(currentAcquisition(), seenAcquisition + 2);
    EXPECT_GE(historyPoints(), (seenAcquisition + 3) * samples);

    // After the run: the store is the one a load of the whole table makes, as before.
    ASSERT_TRUE(Core::pumpUntil([&] { return Pane->GetTBRunState() == trDone; }, 120000));
    Core::processPending();
    EXPECT_EQ(run->GetState(), BaseModel::rsCompleted);
    // Acquisition mode 1 measures each sample once per cycle here: 20 * 8 = 160 rows, and 20
    // logical acquisitions in the store.
    EXPECT_EQ(table->GetCount(), cycles * samples);
    Intf<BaseModel::IAcquisitionStore> whole = LoadedWhole(table.get(), table->GetCount());
    // The run has ended and the store no longer grows, so the comparison needs no reading section
    // and covers all rows of the table.
    EXPECT_TRUE(TStoreCubes(store.get()) == TStoreCubes(whole.get()));
    EXPECT_EQ(store->GetCycleCount(), whole->GetCycleCount());
    EXPECT_EQ(store->GetSampleCount(), whole->GetSampleCount());
    EXPECT_EQ(store->GetLogicalAcquisitionCount(), cycles);
    Shoot(Pane, "atrunpane-fluorescence-history");
}

} // namespace RunPaneTests
