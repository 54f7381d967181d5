// The thermocycler run pane over a carousel experiment's run: its four stages, the tool-bar state from the run's
// stop point, the instrument's dispatcher events, the run-time estimate, the instrument choice and the cycling
// commands.

#include "ui/instrument/fATRunPane.h"
#include "ui/instrument/tests/run/RunPaneFixture.h"

#include "instrument/intATInstrument.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/PageControl.h"
#include "ui/viewkit/CUIControls.h"

#include <QPushButton>

namespace RunPaneTests {

namespace AT = DeviceModel::intATInstrument;

class TTestATRunPane : public TATRunPane {
    TN_CLASS(TTestATRunPane, TATRunPane)
public:
    using TATRunPane::TATRunPane;
    void AddMessage(const std::string& text) override { Log.push_back(text); }
    std::vector<std::string> Log;
};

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
        Intf<BaseRuntime::IQblThreadEvent> keep(event);
        Intf<BaseModel::TEMEventObjectArticle> article(Rtl::New<BaseModel::TEMEventObjectArticle>(
            Instr::AUT_INSTRUMENT, BaseModel::ART_DISPATCHER_EVENT, static_cast<BaseRuntime::IQblThreadEvent*>(event)));
        App->GetViPublisher()->Publish(article.get());
    }
    BaseRuntime::IIntfPersistent* Sender() {
        return Rtl::Supports<BaseRuntime::IIntfPersistent>(Instrument).get();
    }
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
    Pane->BeforeStartRun();
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->ConnectingStage);
    EXPECT_EQ(Pane->lblStages->Caption(), "Connecting to instrument...");
    EXPECT_FALSE(Pane->btnOptionsMenu->Visible());
    EXPECT_EQ(Pane->PhaseColor(1), UiKit::clYellow);
}

TEST_F(ATRunPane, DispatcherEventsOfTheRunsInstrumentMoveTheStageLineAndBar) {
    Dispatch(new Instr::TEMTemperatureEventObject(Sender(), "SE_ADJUST_TEMP", 61.27));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "") << "nothing while the run is not active";
    Activate();
    Intf<Instr::IEMInstrument> other = Rtl::As<Instr::IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Other TN"));
    Dispatch(new Instr::TEMTemperatureEventObject(Rtl::Supports<BaseRuntime::IIntfPersistent>(other).get(),
                                                  "SE_ADJUST_TEMP", 61.27));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "") << "another instrument's event";

    // Setting the seek temperature: a current value above the maximum puts the minimum at the maximum.
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_ADJUST_TEMP", "Heating to 55", 70, 60));
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->SettingSeekTempStage);
    EXPECT_EQ(Pane->lblStages->Caption(), Pane->SettingSeekTempStage->GetCaption());
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Heating to 55");
    EXPECT_EQ(Pane->pbThisStage->Min(), 60);
    EXPECT_EQ(Pane->pbThisStage->Max(), 60);
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_ADJUST_TEMP", "Heating", 20, 99));
    EXPECT_EQ(Pane->pbThisStage->Min(), 20);
    EXPECT_EQ(Pane->pbThisStage->Position(), 21) << "the seek temperature's bar counts from 1";
    Dispatch(new Instr::TEMTemperatureEventObject(Sender(), "SE_ADJUST_TEMP", 61.27));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Temperature: 61.3 °C");
    EXPECT_EQ(Pane->pbThisStage->Position(), 61);

    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_WARMUP_LED", "Warming up", 0, 30));
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->LEDWarmupStage);
    Dispatch(new AT::TLEDHeatingEventObject(Sender(), 12.75));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Time: 12.8");
    EXPECT_EQ(Pane->pbThisStage->Position(), 12);

    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_SEEK_BEGIN", "Seeking", 0, 8));
    EXPECT_EQ(Pane->StageManager()->Stage, Pane->SeekingSamplesStage);
    Dispatch(new AT::TATStatusEventObject(Sender(), "SE_SEEK_SAMPLES", "ignored", 0, 8));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "Seeking");
    Dispatch(new AT::TATSampleSeekEventObject(Sender(), 2, false));
    EXPECT_EQ(Pane->pbThisStage->Position(), 3);
    const std::string notFound = Pane->lblThisStage->Caption();
    EXPECT_EQ(notFound.rfind("Position 3 of 8: *** \"", 0), 0u) << notFound;
    EXPECT_NE(notFound.find("\" not found ***"), std::string::npos) << notFound;
    Dispatch(new AT::TATSampleSeekEventObject(Sender(), 0, true));
    EXPECT_EQ(Pane->lblThisStage->Caption().rfind("Position 1 of 8: found \"", 0), 0u) << Pane->lblThisStage->Caption();

    auto results = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 2});
    Dispatch(new AT::TATSeekResultsEventObject(Sender(), results));
    Dispatch(new AT::TATSeekResultsEventObject(Sender(), std::make_shared<const std::vector<std::uint8_t>>()));
    EXPECT_EQ(Pane->Log, (std::vector<std::string>{"Sample positions found: 1 3", "No samples found!!!"}));
    EXPECT_EQ(Pane->lblThisStage->Caption(), "");
}

TEST_F(ATRunPane, TheRunTimeEstimateIsTheLongerPreviewCurve) {
    Intf<AT::IATRunProgramList> programs = Pane->GetATPrograms();
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment);
    std::vector<std::int32_t> positions;
    if (Intf<BaseModel::ISampleList> samples = Rtl::Supports<BaseModel::ISampleList>(data->GetSamples()))
        positions = samples->GetSamplePositions();
    BaseModel::TXYDynArray acquisitions, temperatures;
    programs->GetRunPreview(positions, acquisitions, temperatures);
    const double a = acquisitions.empty() ? 0 : acquisitions.back().x * 1000;
    const double t = temperatures.empty() ? 0 : temperatures.back().x * 1000;
    EXPECT_DOUBLE_EQ(Pane->EstimateRunTime(), std::max(a, t));
    if (acquisitions.empty() && temperatures.empty()) {
        EXPECT_EQ(Pane->EstimateRunTime(), 0.0) << "no points: 0";
    }
}

TEST_F(ATRunPane, TheInstrumentChoiceKeepsItsIndexAndTheCyclingCommandsAskFirst) {
    Intf<Instr::IEMComputer> computer = Instr::InstrumentManager()->GetComputer();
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
    Pane->cobInstruments->SetItemIndex(count);
    EXPECT_THROW(Pane->GetSelectedKnown(), Rtl::EAssertionFailed);
    Pane->cobInstruments->SetItemIndex(-1);
    EXPECT_FALSE(Pane->GetSelectedKnown());

    Pane->SetTBRunState(trNotStarted);
    Pane->EvaluateAccessRights();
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
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        w->findChild<QPushButton*>(QblFormsQt::NoButtonName)->click();
    });
    Pane->actRunNextProgramExecute(nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Waiting for 10 cycles to be added...") << "No: nothing";
    TnTest::WhenModal([&](QWidget* w) {
        ++questions;
        w->findChild<QPushButton*>(QblFormsQt::YesButtonName)->click();
    });
    Pane->actRunNextProgramExecute(nullptr);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Pane->lblProgressMsg->Caption(), "Waiting for current program to end...");
}

} // namespace RunPaneTests
