// The plate family's run pane over a plate experiment's run, with the application object over a Vantor4 in the
// test's process and the simulated plate as the active instrument: the protocol's fields and checks, the
// editable cells, the ramp-rate limits, the bar-code check, the pre-run warning, the trays, the other analysis
// program's start, and a whole run set up in the pane.

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/plate/impVKTExpModel.h"
#include "instrument/plate/impVKTInstrument.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/instrument/plate/fDetectionFormats.h"
#include "ui/instrument/plate/fVKTRunPane.h"
#include "ui/instrument/plate/impVKTChart.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/OSGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"
#include "app/application/impZDApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace VKTRunPaneTests {

using namespace VKTPanes;
using BaseStore::IEMRoot;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;
namespace QF = BaseRuntime::QblForms;
namespace VR = VKTModel::impVKTRun;
namespace VE = VKTModel::intVKTExpModel;
namespace VD = VKTModel::intVKTDevice;

// Message boxes noted and answered in turn (nobody's answer when none is left).
class TAnswers : public QF::THeadlessFormHost {
public:
    // Holds message texts in the order they came, including those the base host answered because
    // the queue was empty. An empty list therefore shows that no question was put.
    std::vector<std::string> Lines;
    // Taken from the front, one answer for each message. Tests assign a whole new list, which also
    // drops answers left over from an earlier step.
    std::deque<QF::TModalResult> Queue;
    QF::TModalResult MessageDialog(const std::string& message, QF::TMsgDlgType type, QF::TMsgDlgButtons buttons,
                                   int x, int y, bool* dontAskAgain) override {
        Lines.push_back(message);
        // With nothing queued the headless base class decides, so an unexpected message does not
        // block the test and still shows up in Lines.
        if (Queue.empty()) return THeadlessFormHost::MessageDialog(message, type, buttons, x, y, dontAskAgain);
        const QF::TModalResult answer = Queue.front();
        Queue.pop_front();
        return answer;
    }
    // Matches part of a message, so a test can name the telling words without the full text around
    // them.
    bool Asked(const std::string& text) const {
        for (const auto& l : Lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// The pane's editor: files a new experiment where the run asks for its save.
class TFilingEditor : public UiKit::TPanel, public BaseViews::IEMObjectEditor {
    TN_CLASS(TFilingEditor, UiKit::TPanel, BaseViews::IEMObjectEditor)
public:
    using UiKit::TPanel::TPanel;
    TN_FORWARD_IINTERFACE(UiKit::TPanel)
public:
    // Without a callback the save counts as done. The check also matters because calling an empty
    // std::function throws.
    bool SaveEditedObject() override { return Save ? Save() : true; }
    std::function<bool()> Save;
};

// Fixture around one application object. A test calls ConnectPlate first if it needs an
// instrument, then OpenPane, which fills Experiment, Programs, Form, Editor and Pane. Run,
// Program, Segment, FileOnSave and Shot use those pointers unchecked, so they may only be called
// after OpenPane.
class VKTRunPane : public InstrumentPaneHarness::TInstrumentPaneTest {
protected:
    void SetUp() override {
        InstrumentPaneHarness::TInstrumentPaneTest::SetUp();
        // Registered before the application exists, so that message boxes raised while it
        // initializes already reach Answers.
        AnswerRegistration = std::make_unique<QF::TFormHostRegistration>(&Answers);
        App = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->Initialize();
        App->Loaded();
        // Keeps the choice of instrument with the test: only those that call ConnectPlate are
        // meant to have one connected.
        Manager->SetAutoConnectActiveInstrument(false);
    }
    // Takes things down in the reverse of their dependence: the form with its pane, the
    // instrument, the experiment, the application, and last the message host, which can then still
    // catch messages raised by the shutdown.
    void TearDown() override {
        // Editor and Pane were created with Form as their owner, so they are not freed on their
        // own. Their pointers are not reset and must not be used after this.
        if (Form) Form->Free();
        Form = nullptr;
        // Lets work still queued by the freed form run while the instrument and the application
        // exist.
        Core::processPending();
        // The entity is null in tests that never called ConnectPlate, and may already be
        // disconnected in others.
        if (Plate.Entity && Plate.Entity->GetState() != Instr::isDisconnected) {
            Plate.Entity->Disconnect(false);
            // The disconnect is completed by pumping events, for at most ten seconds. The result
            // is not checked, so the teardown continues either way.
            Core::pumpUntil([&] { return Plate.Entity->GetState() == Instr::isDisconnected; }, 10000);
        }
        Plate = {};
        // Undoes the write lock taken in FileOnSave. It has to come before Experiment is released,
        // because the unlock needs the object.
        if (Filed) Store.Mgr->UnlockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(Experiment).get());
        Experiment = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        AnswerRegistration.reset();
        InstrumentPaneHarness::TInstrumentPaneTest::TearDown();
    }
    // The simulated plate (bar code, plate type, further switches) as the active instrument.
    void ConnectPlate(const std::string& barcode, bool whitePlate, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = PlateRunKit::PlateArguments(barcode, whitePlate);
        // The extra switches go behind the kit's own arguments, as with the spool file of the
        // whole-run test.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Plate = PlateRunKit::ConnectSimulatedPlate(Sim, "Bench plate", "SN-RUN", Manager.get(), App->GetDispatcher().get(),
                                                   Instruments().get(), arguments);
        // A failing ASSERT leaves only this helper, not the test that called it; the calling test
        // goes on to its next line.
        ASSERT_TRUE(Plate.Connected);
        Made.push_back(Plate.Entity);
    }
    // A 96-well plate experiment (or the programs' block resized) and the pane over its run.
    void OpenPane(int cycles = 3, int channels = 1, bool trayAndExposure = false) {
        // Every call makes a fresh experiment. The defaults give three cycles with one channel,
        // which the whole-run test later finds again as one row of three acquisitions.
        Experiment = PlateRunKit::NewAmplificationExperiment("Plate run", "Green only", cycles, channels);
        ASSERT_TRUE(Experiment);
        Programs = PlateRunKit::ProgramsOf(Experiment.get());
        Intf<VE::IVKTBlockType> block = Programs->GetBlockType();
        // The limits are fixed here so that tests can rely on them: 10 to 50, with the starting
        // volume of 25 between them.
        block->SetReactionVolumeMin(10);
        block->SetReactionVolumeMax(50);
        Programs->SetSampleVolume(25);
        BaseRuntime::IVodConfigFolder* config = Store.Framework.ConfigFolder("VKT_Experiment_Model");
        // Both switches are written in either case, "0" as well as "1", so a test does not depend
        // on what the configuration held before. They are set before the pane is created and
        // initialized.
        config->SetValueByName("TrayCurFluorIsAvailable", trayAndExposure ? "1" : "0");
        config->SetValueByName("ExpHxIsAvailable", trayAndExposure ? "1" : "0");
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 1100, 760);
        Editor = Rtl::New<TFilingEditor>(Form);
        Editor->SetParent(Form);
        Editor->SetAlign(UiKit::alClient);
        Pane = Rtl::New<TVKTRunPane>(Form);
        // The form owns the pane, but its parent is the editor, which puts the TFilingEditor above
        // the pane as the object editor.
        Pane->SetParent(Editor);
        Pane->SetBounds(0, 0, 1100, 760);
        // The application, the run and the program list are handed over before Initialize;
        // AfterInsertIntoFrame comes last. The 384-well test repeats this order by hand up to
        // Initialize, so a change here probably belongs there too.
        Pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
        Intf<BaseModel::IBaseRun> run = Rtl::As<BaseModel::IExperimentDataSource>(Experiment)->GetRun();
        Pane->SetEMRoot(Rtl::As<IEMRoot>(run).get());
        Pane->SetTemplateObject(Rtl::As<IEMRoot>(run->GetProtocol()->GetPrograms()).get());
        Pane->Initialize();
        Pane->AfterInsertIntoFrame(nullptr);
    }
    // The new experiment is filed when the run asks for its save.
    void FileOnSave() {
        // Needs OpenPane first, since Editor is null until then. Filed is set only after the entry
        // was added and the lock call returned; if adding fails, the run is told that the save
        // failed and TearDown has nothing to unlock.
        Editor->Save = [this] {
            if (!Store.Folder("Data/Work")->AddEntry(Experiment.get(), "made")) return false;
            Store.Mgr->LockObject(Rtl::As<BaseModel::IBasePersistenceCapable>(Experiment).get(), BaseModel::lmWrite);
            Filed = true;
            return true;
        };
    }
    // Looked up from Experiment on each call instead of being kept, so it follows when a test
    // replaces the experiment.
    VR::TVKTRun* Run() { return PlateRunKit::RunOf(Experiment.get()); }
    // The index counts from zero in the program list. The casts go from the list's root object to
    // its generic list interface and from the item to the program.
    Intf<BaseModel::IEMRunProgram> Program(int index) {
        return Rtl::As<BaseModel::IEMRunProgram>(Rtl::As<BaseStore::IEMList>(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(Programs->AsEMRoot())))->GetItems(index));
    }
    Intf<VR::IVKTRunSegment> Segment(int program, int index) {
        return Rtl::As<VR::IVKTRunSegment>(Program(program)->GetSegments()->GetSegments(index));
    }
    // Writes below the current working directory and replaces an earlier picture of the same name.
    // A picture that can't be saved marks the test as failed without stopping it.
    void Shot(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "vktpanes";
        std::filesystem::create_directories(folder);
        Form->Show();
        // Several passes, because handling one batch of events (showing, layout) can queue the
        // next (painting), and the grab should see the settled form.
        for (int i = 0; i < 5; ++i) Core::processPending();
        EXPECT_TRUE(Form->Widget()->grab().toImage().save(QString::fromStdString((folder / name).string())));
    }
    // Declared before AnswerRegistration, which holds its address: members are destroyed in
    // reverse order, so the registration goes first.
    TAnswers Answers;
    std::unique_ptr<QF::TFormHostRegistration> AnswerRegistration;
    Intf<BaseAppViews::TEMApplication> App;
    PlateRunKit::TSimulatedPlate Plate;
    Intf<IEMRoot> Experiment;
    // A plain pointer into Experiment that does not keep it alive. It has to be fetched again
    // whenever Experiment is replaced.
    VR::TVKTRunProgramList* Programs = nullptr;
    UiKit::TForm* Form = nullptr;
    TFilingEditor* Editor = nullptr;
    TVKTRunPane* Pane = nullptr;
    // True while the experiment carries the write lock from FileOnSave; TearDown reads it to
    // decide on the unlock.
    bool Filed = false;
};

// ---- Form, sources and checks

TEST_F(VKTRunPane, TheFormTheBlockSizeTheVolumeLimitsAndTheFactoryEntry) {
    OpenPane();
    EXPECT_EQ(Pane->dxtlTemps->ColumnCount(), 8);
    // The positions matter as well as the names: the editable-cell test addresses the columns by
    // these numbers, for instance 1 for the acquisition mode, 3 for the ramp rate and 4 for the
    // acquisitions per degree.
    const char* order[] = {"dlcTargetTemp", "dlcAcqMode", "dlcHold", "dlcSlope", "dlcAcqPerDegree", "dlcSecTarget",
                           "dlcStepSize", "dlcStepDelay"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Pane->dxtlTemps->Column(i).Name, order[i]) << i;
    EXPECT_EQ(Pane->dxtlTemps->Column(1).Caption, "Acquisition Mode");
    EXPECT_EQ(Pane->dxtlTemps->Column(4).Caption, "Acquisitions (per °C)");
    EXPECT_FALSE(Pane->btnSendToQuorsel->Visible());
    EXPECT_FALSE(Pane->lblTotalRuntime->Visible());
    EXPECT_EQ(Pane->btnCustomize->Caption(), "Customize");
    EXPECT_EQ(Pane->pnlSamples->Width(), 430);
    // Block size: the block type's description, read-only and disabled.
    const std::string size = Programs->GetBlockType()->Description();
    EXPECT_EQ(Pane->txtBlockType->Text(), size);
    // Without this the comparison above would also pass if the block type and the pane both showed
    // the fallback text.
    EXPECT_NE(size, "(unknown)");
    EXPECT_FALSE(Pane->txtBlockType->Enabled());
    EXPECT_EQ(Pane->spnReactionVol->Value(), 25);
    // A reaction volume outside the block's limits is refused; inside it is taken.
    auto volume = [&](int v) { Pane->ProgramListSource->UpdateValue(Pane, 0, "SampleVolume", Rtl::Variant(v)); };
    // The limits from OpenPane are inclusive: 51 and 9 lie one step outside and leave 25 in place,
    // while 50 and 10 are accepted.
    volume(51);
    EXPECT_EQ(Programs->GetSampleVolume(), 25);
    volume(9);
    EXPECT_EQ(Programs->GetSampleVolume(), 25);
    volume(50);
    EXPECT_EQ(Programs->GetSampleVolume(), 50);
    volume(10);
    EXPECT_EQ(Programs->GetSampleVolume(), 10);
    // The factory's entry.
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType(VKTRunPaneKey));
    Shot("vkt-run-protocol.png");
}

TEST_F(VKTRunPane, ErrorsOfAMissingInstrumentProgramOrSegmentAre8088To8090) {
    OpenPane();
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->FormatComboItem(nullptr); }), 8088);
    // The first program without segments, then no program.
    Intf<BaseStore::IEMList> segments = Rtl::As<BaseStore::IEMList>(Program(0)
                                                                        ->GetSegments());
    while (segments->GetCount() > 0) segments->Delete(0, true);
    // The program list still has its entries here, so the segment is what is missing. Once the
    // list is emptied below, the same call reports the missing program instead; the two steps
    // can't be swapped.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->TransferFromObject(); }), 8090);
    while (Programs->GetCount() > 0) Programs->Delete(0);
    EXPECT_EQ(TnTest::ErrorNoOf([&] { Pane->TransferFromObject(); }), 8089);
}

TEST_F(VKTRunPane, TheEditableCellsFollowTheAnalysisAndAcquisitionModes) {
    using DeviceModel::intXRL::amContinuous;
    using DeviceModel::intXRL::amNone;
    using DeviceModel::intXRL::amSingle;
    using DeviceModel::intXRL::amStep;
    // Cells has eight letters, one for each column from left to right: E for editable, a dash for
    // read-only.
    struct TRow {
        const char* Mode;
        int Acquisition;
        const char* Cells;
    };
    // Read "EE--E---" for a melting program with continuous acquisition as target, acquisition
    // mode and acquisitions per degree open, the rest closed. In the "-E------" rows only the mode
    // stays open, so the user can still change to another one.
    const TRow table[] = {
        {"None", amNone, "EEEE-EEE"},           {"None", amSingle, "-E------"},
        {"None", amContinuous, "-E------"},     {"None", amStep, "-E------"},
        {"Quantification", amNone, "EEEE-EEE"}, {"Quantification", amSingle, "EEEE-EEE"},
        {"Quantification", amContinuous, "EEEE-EEE"}, {"Quantification", amStep, "-E------"},
        {"Melting Curves", amNone, "EEEE----"}, {"Melting Curves", amSingle, "-E------"},
        {"Melting Curves", amContinuous, "EE--E---"}, {"Melting Curves", amStep, "-E------"},
        {"Color Compensation", amNone, "EEEE----"}, {"Color Compensation", amContinuous, "EE--E---"},
        {"Genotyping", amNone, "--------"},
    };
    for (const TRow& r : table)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(SegmentCellEditable(r.Mode, r.Acquisition, c), r.Cells[c] == 'E') << r.Mode << " " << r.Acquisition << " " << c;

    // In the pane: a melting program's continuous segment; the read-only cells are painted disabled, their text
    // hidden except the ramp rate's.
    OpenPane();
    Intf<BaseModel::IEMRunProgram> program = Program(0);
    // Both modes are set on the model, not through the grid; the pane has to take them from there
    // when it is asked about a cell.
    program->SetAnalysisMode("Melting Curves");
    Segment(0, 0)->SetAcquisitionMode(amContinuous);
    // The segment cells asked about below belong to the focused program, so program 0 is focused
    // first.
    Pane->dxtlPrograms->SetFocusedRow(0);
    EXPECT_FALSE(Pane->IsReadOnlyCell(0, 0));
    EXPECT_FALSE(Pane->IsReadOnlyCell(0, 1));
    EXPECT_TRUE(Pane->IsReadOnlyCell(0, 2));
    EXPECT_TRUE(Pane->IsReadOnlyCell(0, 3));
    EXPECT_FALSE(Pane->IsReadOnlyCell(0, 4));
    // Starts as true, so the false after the first call can only come from the handler.
    bool allow = true;
    Pane->dxtlTempsEditing(0, 2, allow);
    EXPECT_FALSE(allow);
    // allow still holds false from the call before, so this also checks that the handler writes
    // true for an editable cell and doesn't merely leave the value alone.
    Pane->dxtlTempsEditing(0, 4, allow);
    EXPECT_TRUE(allow);
    UiKit::TCellStyle hold, slope, target;
    // All three styles start with the same font color, which makes a change by the drawing code
    // visible.
    hold.FontColor = slope.FontColor = target.FontColor = 0xFF000000;
    Pane->dxtlTempsCustomDrawCell(0, 2, hold);
    Pane->dxtlTempsCustomDrawCell(0, 3, slope);
    Pane->dxtlTempsCustomDrawCell(0, 0, target);
    // Hiding means that the text is given the color of its background.
    EXPECT_EQ(hold.FontColor, hold.Color) << "a read-only value is hidden";
    EXPECT_EQ(slope.Color, hold.Color);
    EXPECT_EQ(slope.FontColor, 0xFF000000u) << "the ramp rate stays readable";
    // The editable target cell must not get the background that the read-only cells share.
    EXPECT_NE(target.Color, hold.Color);
    // The acquisition-mode choices are the program's.
    Pane->BuildAcqModeColumn(program.get());
    EXPECT_EQ(Pane->dxtlTemps->Column(1).PickItems.size(),
              static_cast<std::size_t>(program->GetValidAcquisitionModeStrings()->Count()));
}

TEST_F(VKTRunPane, RampRateLimitsFollowTheFamilyMaximum) {
    OpenPane();
    Intf<VE::IVKTBlockType> block = Programs->GetBlockType();
    // Two segments of one program rising to 60 and 70 degrees.
    Intf<BaseModel::IEMRunProgram> program = Program(0);
    // The new program needs a second segment, since the test compares one at the maximum with one
    // below it.
    Rtl::As<BaseStore::IEMList>(program->GetSegments())->Add(Rtl::As<IEMRoot>(program->CreateSegment()).get());
    Segment(0, 1)->SetTarget(70);
    // The two limits differ on purpose: the maximum slope of 4 asserted further down shows that
    // the upward limit was used and not the 3.
    block->SetRampRateMaxUp(4);
    block->SetRampRateMaxDown(3);
    Pane->TransferFromObject();
    Pane->ProgramCursor()->SetCurrentRow(0);
    Pane->SegmentCursor()->SetCurrentRow(0);
    // This first pass records the maximum of 4 in the segments. The later passes need it as the
    // old maximum to tell which segment was running at full rate.
    Pane->UpdateSegmentInfo(0);
    Pane->UpdateSegmentInfo(1);
    Segment(0, 0)->SetSlope(4);   // at the maximum
    Segment(0, 1)->SetSlope(2.5); // slower
    // The rest depends on this: only with an old maximum of 4 does segment 0, with slope 4, count
    // as being at the maximum.
    ASSERT_EQ(Segment(0, 0)->GetMaxSlope(), 4.0);
    // Raised: the segment at the maximum follows, the slower one stays.
    block->SetRampRateMaxUp(5);
    // The maximum goes from 4 to 5. Segment 0 had 4, equal to the old maximum, and moves to 5;
    // segment 1 had 2.5 and keeps it.
    Pane->UpdateSegmentInfo(0);
    Pane->UpdateSegmentInfo(1);
    EXPECT_EQ(Segment(0, 0)->GetSlope(), 5.0);
    EXPECT_EQ(Segment(0, 0)->GetMaxSlope(), 5.0);
    EXPECT_EQ(Segment(0, 1)->GetSlope(), 2.5);
    EXPECT_EQ(Pane->RampRateMax, 5.0);
    // Lowered: faster segments are clipped.
    block->SetRampRateMaxUp(2);
    // The maximum goes from 5 to 2. Slopes of 5 and 2.5 both exceed it, so both end at 2.
    Pane->UpdateSegmentInfo(0);
    Pane->UpdateSegmentInfo(1);
    EXPECT_EQ(Segment(0, 0)->GetSlope(), 2.0);
    EXPECT_EQ(Segment(0, 1)->GetSlope(), 2.0);
    EXPECT_EQ(Segment(0, 1)->GetMaxSlope(), 2.0);
}

TEST_F(VKTRunPane, TheTrayIs8By12For96WellsAnd16By24For384) {
    OpenPane();
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetRows(), 8);
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetCols(), 12);
    // The old form goes before its experiment is released, because its pane is still showing that
    // experiment's run.
    Form->Free();
    // Cleared at once so that TearDown does not free it a second time if the test ends before the
    // new form exists.
    Form = nullptr;
    Experiment = nullptr;
    Experiment = PlateRunKit::NewAmplificationExperiment("384 wells", "Green only", 2);
    Programs = PlateRunKit::ProgramsOf(Experiment.get());
    // The size has to be set before the pane is initialized. OpenPane can't be used for this, as
    // it makes its own experiment and gives no chance to resize the block.
    Programs->GetBlockType()->SetRowCount(16);
    Programs->GetBlockType()->SetColCount(24);
    // The sample count is a value of its own and does not come from the rows and columns here; it
    // is set to match, 16 times 24 being 384.
    Rtl::As<BaseModel::IEMExperiment>(Experiment)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(384);
    Form = Rtl::New<UiKit::TForm>();
    Editor = Rtl::New<TFilingEditor>(Form);
    Editor->SetParent(Form);
    Pane = Rtl::New<TVKTRunPane>(Form);
    Pane->SetParent(Editor);
    Pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
    Intf<BaseModel::IBaseRun> run = Rtl::As<BaseModel::IExperimentDataSource>(Experiment)->GetRun();
    Pane->SetEMRoot(Rtl::As<IEMRoot>(run).get());
    Pane->SetTemplateObject(Rtl::As<IEMRoot>(run->GetProtocol()->GetPrograms()).get());
    Pane->Initialize();
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetRows(), 16);
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetCols(), 24);
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetSampleCount(), 384) << "the well count is the sample count";
}

// ---- Bar code, warnings

TEST_F(VKTRunPane, ABarcodeMismatchAnsweredNoKeepsTheRunFromStartingAndManyNotificationsGiveOneCheck) {
    ConnectPlate("PLATE-77", true);
    OpenPane();
    // A precondition: the checks below only mean something if the instrument works with bar codes.
    ASSERT_TRUE(Rtl::As<VE::IVKTInstrument>(Plate.Entity)->GetUseBarCode());
    // Many notifications from another thread: one message, one check.
    std::thread device([&] {
        // Called on a thread other than the one that owns the controls, so the pane has to hand
        // the work over to the main thread.
        for (int i = 0; i < 20; ++i) Pane->HandleBarcodeRead("BC-ID 7", "PLATE-77");
    });
    device.join();
    // Still waiting after the join, because the main thread has not processed any events since the
    // notifications came in.
    EXPECT_TRUE(Pane->BarcodeMessageWaiting());
    for (int i = 0; i < 5; ++i) Core::processPending();
    // The twenty notifications were merged: they left one message, and handling it made one check.
    EXPECT_EQ(Pane->BarcodeChecks(), 1);
    EXPECT_FALSE(Pane->BarcodeMessageWaiting());
    EXPECT_EQ(Programs->GetPlateID(), "PLATE-77") << "an empty plate ID takes the bar code";
    EXPECT_EQ(Pane->txtPlateID->Text(), "PLATE-77");
    EXPECT_TRUE(Answers.Lines.empty());
    // Equal: no question.
    EXPECT_TRUE(Pane->setPlateID());
    EXPECT_TRUE(Answers.Lines.empty());
    // Different and answered No: the run does not start, nothing changes.
    Pane->txtPlateID->SetText("MY-PLATE");
    Answers.Queue = {QF::mrNo};
    // The handler is called directly, so the refusal is tested without depending on whether the
    // start action is enabled.
    Pane->actVKTRunStartExecute(Pane);
    EXPECT_TRUE(Answers.Asked("Plate ID and Barcode do not match. Overwrite Plate ID?"));
    EXPECT_EQ(Run()->GetState(), BaseModel::rsNotStarted);
    EXPECT_EQ(Programs->GetPlateID(), "PLATE-77");
    // Yes: the bar code becomes the plate ID.
    Answers.Queue = {QF::mrYes};
    // The edit field still shows MY-PLATE from above, so the question comes again; Yes returns
    // true and puts the bar code into the field.
    EXPECT_TRUE(Pane->setPlateID());
    EXPECT_EQ(Pane->txtPlateID->Text(), "PLATE-77");
}

TEST_F(VKTRunPane, OnlyThisRunsPreRunWarningIsAskedAndTheAnswerDecides) {
    OpenPane();
    auto warn = [&](Rtl::IInterface* run) {
        Intf<VE::IVKTInstrumentPreRunWarning> warning(Rtl::New<VKTModel::impVKTExpModel::TVKTInstrumentPreRunWarning>(
            "VKT_Experiment_Model", "Instrument Warning", "Plate Sensor is off!", 0u));
        warning->SetCurrentRun(run);
        // Starts as true, so an article that nobody acts on comes back unchanged and a false can
        // only be the answer No.
        warning->SetOkayToContinue(true);
        BaseRuntime::Nelko()->GetPublisher()->Publish(Rtl::Supports<BaseRuntime::IPubArticle>(warning).get());
        // Read straight after Publish, which means the question must be asked and answered before
        // Publish returns.
        return warning->GetOkayToContinue();
    };
    Intf<IEMRoot> other = PlateRunKit::NewAmplificationExperiment("Other", "Green only", 1);
    // The warning names a run that this pane does not show: the flag stays true and no message
    // appears.
    EXPECT_TRUE(warn(static_cast<VR::IVKTRun*>(PlateRunKit::RunOf(other.get()))));
    EXPECT_TRUE(Answers.Lines.empty());
    Answers.Queue = {QF::mrNo, QF::mrYes};
    EXPECT_FALSE(warn(static_cast<VR::IVKTRun*>(Run())));
    EXPECT_TRUE(warn(static_cast<VR::IVKTRun*>(Run())));
    // Two messages for three warnings: one each for the pane's own run, none for the other.
    EXPECT_EQ(Answers.Lines.size(), 2u);
}

// ---- The other analysis program

TEST_F(VKTRunPane, SendToQuorselStartsTheChosenProgramWithNewAndTheExportedFile) {
    OpenPane();
    Intf<BaseRuntime::IImpExpRegistry> registry = Rtl::Supports<BaseRuntime::IImpExpRegistry>(
        BaseRuntime::Nelko()->GetServiceManager()->FindService(BaseRuntime::IImpExpRegistry::IID));
    ASSERT_TRUE(registry);
    // Paired with the unregistering at the end of the test. The extension given here is the one of
    // the exported file checked below.
    registry->RegisterFileExporter("Quorsel files", "TZD_XMLExporter", "qsp", false);
    // A program of the test's own: it writes its arguments one a line.
    const std::string record = Logs.File("arguments.txt");
    // The blanks in the name check that the path is started as one piece and not split into words.
    const std::string program = Logs.File("quorsel with blanks.sh");
    {
        std::ofstream script(program);
        // The quoted "$@" keeps an argument with blanks on one line. That matters for "Plate
        // run.qsp": split at the blank, it would give three lines instead of the two expected.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << "'\n";
    }
    // A newly written file is not executable by default on Unix, and the script could not be
    // started without this.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // No path yet: the open dialog's choice is stored as "Path".
    std::string proposed;
    // Stands in for the open dialog. The string comes in with the proposed name and goes out with
    // the chosen path; true means that a choice was made.
    Pane->ChooseQuorselProgram = [&](std::string& file) {
        proposed = file;
        file = program;
        return true;
    };
    Pane->btnSendToQuorselClick(Pane);
    EXPECT_EQ(proposed, "QsPlusPlus.exe");
    EXPECT_EQ(Store.Framework.ConfigFolder("VKT_Experiment_Model")->GetFolderByName("Quorsel")->DefaultValueByName("Path", ""),
              program);
    // The program runs as a process of its own, so its record has to be waited for. The shell
    // creates the file before the first line is written, hence the check for a size above zero.
    ASSERT_TRUE(Core::pumpUntil([&] { return std::filesystem::exists(record) && std::filesystem::file_size(record) > 0; }, 10000));
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The export is named after the experiment and lies beside the running executable, which is
    // found through the Linux link /proc/self/exe.
    const std::string exported = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Plate run.qsp").string();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "New");
    EXPECT_EQ(lines[1], exported);
    EXPECT_TRUE(std::filesystem::exists(exported));
    // The file lies next to the executable and not among the test's log files, so it is removed
    // here.
    std::filesystem::remove(exported);
    registry->UnregisterFileExporter("Quorsel files");
}

// ---- A whole run

TEST_F(VKTRunPane, APlateRunSetUpInThePaneRunsOnTheSimulatorEndToEnd) {
    const std::string spool = Logs.File("plate.spool");
    { std::ofstream(spool).flush(); }
    // False asks for a clear plate, which leads to the sensor warning answered further down. The
    // spool file already exists, empty, when the simulator is given its name.
    ConnectPlate("PLATE-0815", false, {"--spool", spool});
    OpenPane(3, 1, true);
    // With no replacement set, Customize opens the real dialog, which the timer below then
    // answers.
    Pane->ExecuteDetectionFormats = nullptr;
    // The user shows the tray on the left chart and the exposure history on the right one.
    Pane->LeftChart->SetActiveDesigner(Pane->TrayCurFluorDesigner);
    Pane->RightChart->SetActiveDesigner(Pane->ExposureHxDesigner);
    // The setup: the block size, a refused volume, a detection format chosen and kept.
    EXPECT_EQ(Pane->txtBlockType->Text(), Programs->GetBlockType()->Description());
    // 80 is above the limit of 50, so the volume stays at 25.
    Pane->ProgramListSource->UpdateValue(Pane, 0, "SampleVolume", Rtl::Variant(80));
    EXPECT_EQ(Programs->GetSampleVolume(), 25);
    Intf<BaseModel::IDetectionFormat> two = Programs->GetDetectionFormats()->AddNewFormat("Two channels");
    PlateRunKit::AddKitChannel(two.get(), 0);
    PlateRunKit::AddKitChannel(two.get(), 1);
    Pane->LoadDetectionFormats();
    ASSERT_EQ(Pane->cbxDetectFormat->ItemCount(), 2);
    EXPECT_EQ(Pane->cbxDetectFormat->Text(), "Green only");
    Pane->cbxDetectFormat->SelectItem(Pane->cbxDetectFormat->IndexOf("Two channels"));
    EXPECT_EQ(Programs->GetDetectionFormats()->GetDefaultFormatName(), "Two channels");
    EXPECT_EQ(Store.Framework.ConfigFolder("VKT_Experiment_Model")->DefaultValueByName("DefaultFormatName", ""),
              "Two channels");
    // Back to the one-channel format before customizing, so that the run acquires a single
    // channel.
    Pane->cbxDetectFormat->SelectItem(Pane->cbxDetectFormat->IndexOf("Green only"));
    // Customize: the user switches the format to manual integration times and types 0.29 s for the active channel.
    int customized = -1;
    // Click on Customize does not return while the modal dialog is open. The timer fires inside
    // the dialog's own event loop and works the dialog from there.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = modal ? dynamic_cast<VKTPanes::TfrmDetectionFormats*>(UiKit::TControl::FromWidget(modal)) : nullptr;
        // Not there yet, or another window is modal: the timer keeps running and tries again 20 ms
        // later.
        if (!dialog || !dialog->Widget()->isVisible()) return;
        // Stopped before the dialog is touched, so that events handled during the steps below
        // can't start this a second time.
        answer.stop();
        dialog->SetMeasuringMode(VD::hmmManual);
        // The mode was set from code, so the click handler is called by hand to do what a user's
        // click would set off.
        dialog->rgMode->OnClick(dialog->rgMode);
        EXPECT_EQ(dialog->GetMeasuringMode(), VD::hmmManual);
        const auto& rows = dialog->Rows();
        // Takes the first active row and remembers its number, which later picks the channel in
        // the format.
        for (std::size_t i = 0; i < rows.size() && customized < 0; ++i)
            if (rows[i].Active) customized = static_cast<int>(i);
        UiKit::TTreeList* grid = dialog->dxtlFilterCombos;
        if (customized >= 0 && grid->EditCell(customized, VKTPanes::TfrmDetectionFormats::colIntegrationTime)) {
            // The cell's editor may be a plain text field or a spin box, so both are handled.
            if (auto* line = qobject_cast<QLineEdit*>(grid->ActiveEditor())) line->setText("0.29");
            else if (auto* spin = qobject_cast<QDoubleSpinBox*>(grid->ActiveEditor())) spin->setValue(0.29);
            // Moves the typed value from the editor into the grid, so that it is there when OK
            // takes over the rows.
            grid->PostEditor();
        }
        // Reached even if no active row was found, so the dialog closes and the check after Click
        // reports the failure instead of the test hanging.
        dialog->ClickOK();
    });
    answer.start();
    ASSERT_TRUE(Pane->btnCustomize->Enabled());
    Pane->btnCustomize->Click();
    // Has to stop the test on failure, because the number is used as a channel index just below.
    ASSERT_GE(customized, 0) << "the dialog was shown with an active channel";
    Intf<VE::IVKTDetectionFormat> customizedFormat = Programs->GetVKTDetectionFormat();
    ASSERT_TRUE(customizedFormat);
    EXPECT_EQ(customizedFormat->GetMeasuringMode(), VD::hmmManual);
    EXPECT_EQ(customizedFormat->GetVKTChannelItems(customized)->GetIntegrationTime(), 290) << "0.29 s kept as 290 ms";
    // The simulator reports the plate's bar code (the pane hears of it once its start was looked at): the empty
    // plate ID takes it.
    Pane->RunStartable();
    {
        std::ofstream out(spool, std::ios::app);
        // The doubled backslashes write a literal \n into the file, so the message with its three
        // parts stays on one line; only the last one ends the line.
        out << "MSG 14 303\\nBC-ID 7\\nPLATE-0815\n";
    }
    ASSERT_TRUE(Core::pumpUntil([&] { return Programs->GetPlateID() == "PLATE-0815"; }, 15000))
        << Programs->GetPlateID() << " checks " << Pane->BarcodeChecks() << " journal " << Sim->JournalLines("MSG").size();
    EXPECT_EQ(Pane->BarcodeChecks(), 1);
    EXPECT_EQ(Pane->txtPlateID->Text(), "PLATE-0815");
    // The clear plate's warning is answered Yes; the run starts and is followed to its end.
    FileOnSave();
    // The local variable holds a reference to the handler until the test function ends, which is
    // after the run has finished.
    Intf<BaseModel::IAutoBackupHandler> backup(Rtl::New<PlateRunKit::TNoRunBackup>());
    Run()->SetAutoBackupHandler(backup.get());
    Answers.Queue = {QF::mrYes};
    // Refreshes the actions now, so that Enabled below reflects the present state of run and
    // instrument.
    Pane->aclRun->UpdateActions();
    ASSERT_TRUE(Pane->actRunStart->Enabled) << "startable " << Pane->RunStartable() << " count "
                                            << Manager->GetActiveCount() << " state " << Plate.Entity->GetState()
                                            << " ready " << Plate.Entity->GetIsReadyToRun() << " state " << Run()->GetState()
                                            << " allow " << Rtl::As<BaseModel::IEMExperiment>(Experiment)->GetAllowRun();
    Pane->actRunStart->Execute();
    EXPECT_TRUE(Answers.Asked("Plate Sensor is off!"));
    ASSERT_TRUE(Core::pumpUntil([&] { return Run()->GetState() == BaseModel::rsActive; }, 20000)) << Answers.Lines.size();
    EXPECT_EQ(Pane->Pages->ActivePageIndex(), 1) << "the Data tab";
    EXPECT_TRUE(Pane->TrayCurFluorDesigner->GetActive());
    EXPECT_TRUE(Pane->ExposureHxDesigner->GetActive());
    // The exposure history follows the acquisitions while the run goes on.
    std::size_t seen = 0;
    // Also ends when the run is no longer active, so a run that finishes quickly does not use up
    // the minute. seen keeps the largest number of points met on the way.
    ASSERT_TRUE(Core::pumpUntil(
        [&] {
            // The matrix is read only after the designs have been displayed again, here and after
            // the run.
            Pane->ExposureHxDesigner->DisplayAllDesigns();
            const auto& m = Pane->ExposureHxDesigner->Matrix();
            if (!m.empty()) seen = std::max(seen, m[0].size());
            return seen >= 1 || Run()->GetState() != BaseModel::rsActive;
        },
        60000));
    Shot("vkt-run-data.png");
    // Any state other than active ends this wait; whether the run completed or broke off is
    // checked further down.
    ASSERT_TRUE(Core::pumpUntil([&] { return Run()->GetState() != BaseModel::rsActive; }, 120000));
    // The run has finished with the pane (its last callback) when the tool bar shows it done.
    ASSERT_TRUE(Core::pumpUntil([&] { return Pane->GetTBRunState() == DevicePanes::trDone; }, 60000));
    for (int i = 0; i < 10; ++i) Core::processPending();
    EXPECT_EQ(Run()->GetState(), BaseModel::rsCompleted);
    Pane->ExposureHxDesigner->DisplayAllDesigns();
    // One row for the single channel of "Green only", with three values for the three cycles given
    // to OpenPane.
    ASSERT_EQ(Pane->ExposureHxDesigner->Matrix().size(), 1u);
    EXPECT_EQ(Pane->ExposureHxDesigner->Matrix()[0].size(), 3u) << "one acquisition per cycle";
    // The finished history must not hold fewer acquisitions than were already seen during the run.
    EXPECT_GE(Pane->ExposureHxDesigner->Matrix()[0].size(), seen);
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetRows(), 8);
    EXPECT_EQ(Pane->TrayCurFluorDesigner->GetCols(), 12);
    // A series in one of the three charts is enough; which chart has it is left open.
    EXPECT_EQ(Pane->TopChart->SeriesCount() + Pane->LeftChart->SeriesCount() + Pane->RightChart->SeriesCount() > 0, true);
    EXPECT_EQ(Programs->GetPlateID(), "PLATE-0815");
    Shot("vkt-run-complete.png");
}

} // namespace VKTRunPaneTests
