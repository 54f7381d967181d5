// The plate family's joining of the operation software: the auto-programming progress window driven from
// another thread as the model's programming handler drives it; the experiment pane and the create-from-macro
// dialog over a Vantor4 in the test's process with the simulated plate as the active instrument.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impAutoProgrammingProgress.h"
#include "app/application/impZDApplication.h"
#include "model/intExpModelQuery.h"
#include "persistence/impVantor2Database.h"
#include "platform/testsupport/Raises.h"
#include "instrument/plate/intVKTDevice.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/PageControl.h"
#include "qt/apphost/AppHostQt.h"
#include "ui/instrument/plate/AutoProgrammingProgressFrm.h"
#include "ui/instrument/plate/fVKTCreateExpFromMacro.h"
#include "ui/instrument/plate/VKTReport.h"
#include "ui/instrument/plate/impVKT_GUI.h"
#include "ui/instrument/plate/fVKTSampleSelector.h"
#include "app/basepanes/fPropEditors.h"
#include "app/mainwindow/fObjectPanes.h"
#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "instrument/plate/intVKTExpModel.h"
#include "platform/sys/BuildInfo.h"
#include "model/impTemperatureLog.h"
#include "model/samples/impAcquisitionStore.h"
#include "ui/charts/intZDChart.h"
#include "ui/shell/intZDGUIService.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/instrument/plate/fVKTAbout.h"
#include "ui/instrument/plate/fVKTExperimentPane.h"
#include "ui/instrument/plate/fVKTOverviewPane.h"
#include "model/support/intExperimentKit.h"
#include "platform/ui/uikit/Buttons.h"
#include "ui/instrument/plate/fVKTRunPane.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <deque>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace VKTFamilyUITests {

using namespace VKTPanes;
using BaseStore::IEMRoot;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;
namespace QF = BaseRuntime::QblForms;
namespace VE = VKTModel::intVKTExpModel;
namespace VD = VKTModel::intVKTDevice;

// Message boxes noted and answered in turn (nobody's answer when none is left).
class TAnswers : public QF::THeadlessFormHost {
public:
    // Each text shown goes in here in order, also when no answer was queued for it, so a test can
    // prove that nothing was asked by finding the list empty.
    std::vector<std::string> Lines;
    // Answers are used up from the front, one per box. A test fills the queue before the step that
    // asks, because the box is answered inside that call.
    std::deque<QF::TModalResult> Queue;
    QF::TModalResult MessageDialog(const std::string& message, QF::TMsgDlgType type, QF::TMsgDlgButtons buttons,
                                   int x, int y, bool* dontAskAgain) override {
        Lines.push_back(message);
        // With the queue empty the base host gives the answer, so an unexpected question does not
        // block the test. It still shows up in Lines, which was filled first.
        if (Queue.empty()) return THeadlessFormHost::MessageDialog(message, type, buttons, x, y, dontAskAgain);
        const QF::TModalResult answer = Queue.front();
        Queue.pop_front();
        return answer;
    }
    // Counts the boxes that contain the text, not the occurrences: each line adds the bool of its
    // find as 0 or 1. Two boxes with "Recovery failed!" give 2, and a box with the text twice in
    // it still gives 1.
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : Lines) n += l.find(text) != std::string::npos;
        return n;
    }
};

// What a kit query hands back: stand-ins of the kits by name.
class TKitProxy : public Rtl::TInterfacedObject, public BaseStore::IPersistentProxy {
    TN_CLASS(TKitProxy, Rtl::TInterfacedObject, BaseStore::IPersistentProxy)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Only the name, the class "ExperimentKit" and the ID carry a value; the ID is built from the
    // name, so "Kit A" answers "KIT-Kit A". The remaining getters answer zero or an empty string,
    // which is enough for a list that shows kits by name.
    explicit TKitProxy(std::string name) : FName(std::move(name)) {}
    std::uint16_t GetTag() override { return 0; }
    double GetCreated() override { return 0; }
    double GetLastModified() override { return 0; }
    std::string GetName() override { return FName; }
    std::string GetObjClass() override { return "ExperimentKit"; }
    std::string GetObjectId() override { return "KIT-" + FName; }
    std::string GetOwnerId() override { return {}; }
    std::string GetParentId() override { return {}; }
    std::string GetPath() override { return {}; }
    std::string GetSummary() override { return {}; }

private:
    std::string FName;
};

// Builds a query result in the order of the names, so an index in a list filled from it can be
// matched with the vector. The temporary Intf holds the proxy for the length of the Add call.
Intf<BaseStore::IQueryResults> Kits(const std::vector<std::string>& names) {
    Intf<BaseStore::IQueryResults> results(Rtl::New<BaseStore::TQueryResults>());
    for (const std::string& name : names) results->Add(Intf<BaseStore::IPersistentProxy>(Rtl::New<TKitProxy>(name)).get());
    return results;
}

// The application object over the store, the simulated plate and plate experiments.
class VKTFamily : public InstrumentPaneHarness::TInstrumentPaneTest {
protected:
    // The base set-up comes first because it brings up the services that the application object is
    // looked up from. The form host is registered before anything is connected, so questions
    // raised by a connection land in Answers.
    void SetUp() override {
        InstrumentPaneHarness::TInstrumentPaneTest::SetUp();
        AnswerRegistration = std::make_unique<QF::TFormHostRegistration>(&Answers);
        // The application service's object, as the family's GUI service finds it.
        App = Intf<BaseAppViews::TEMApplication>(dynamic_cast<BaseAppViews::TEMApplication*>(
            Rtl::Supports<BaseViews::IEMApplication>(Store.Framework.Manager->GetServiceByName("KORAL_Application"))
                .get()));
        ASSERT_TRUE(App);
        // Keeps an instrument from being connected just because it became the active one. Tests
        // connect the plate themselves, after they have put backups and answers in place.
        Manager->SetAutoConnectActiveInstrument(false);
    }
    // The order matters. Panes go first, while the application and the plate they refer to are
    // still there; messages still pending are then run. The plate is released next, the
    // experiments are unlocked while the store's manager still exists, and the application
    // reference and the form host go before the base fixture shuts down.
    void TearDown() override {
        for (Rtl::TComponent* c : Freed) c->Free();
        Freed.clear();
        Core::processPending();
        Plate = {};
        for (auto& e : Locked) Store.Mgr->UnlockObject(Rtl::As<BaseStore::IBasePersistenceCapable>(e).get());
        Locked.clear();
        App = nullptr;
        AnswerRegistration.reset();
        InstrumentPaneHarness::TInstrumentPaneTest::TearDown();
    }
    // The simulated plate (bar code "PLATE-0815", white plates; prepared to run unless told otherwise).
    void ConnectPlate(std::vector<std::string> extra = {}, bool prepared = true) {
        // The extra arguments follow the standard ones, so a test can add switches such as
        // "--held-run" without repeating the bar code. Passing prepared as false leaves the plate
        // not ready to run, which the macro tests need.
        std::vector<std::string> arguments = PlateRunKit::PlateArguments("PLATE-0815", true, prepared);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Plate = PlateRunKit::ConnectSimulatedPlate(Sim, "Family plate", "SN-FAMILY", Manager.get(),
                                                   App->GetDispatcher().get(), Instruments().get(), arguments);
        // A failing ASSERT leaves only this helper, not the test that called it; the test then
        // goes on with an unconnected plate.
        ASSERT_TRUE(Plate.Connected);
        Made.push_back(Plate.Entity);
    }
    // A plate experiment, filed (and locked for writing) in the work folder when filed is set.
    Intf<IEMRoot> NewExperiment(const std::string& name, bool filed) {
        // The result lives by reference count. A filed experiment gets a second reference in
        // Locked, so it is still there for TearDown to unlock even when the test's own variable
        // has gone.
        Intf<IEMRoot> experiment = PlateRunKit::NewAmplificationExperiment(name, "Green only", 3, 1);
        if (filed) {
            // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
            // cannot be used in a function that returns one.
            EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(experiment.get(), ""));
            Store.Mgr->LockObject(Rtl::As<BaseStore::IBasePersistenceCapable>(experiment).get(), BaseStore::lmWrite);
            Locked.push_back(experiment);
        }
        return experiment;
    }
    // Makes a pane without an owner and notes it in Freed, so TearDown frees it also when the test
    // stops early. The application and the experiment are set before Initialize, so that both are
    // in place when the pane sets itself up.
    TVKTExperimentPane* ExperimentPane(IEMRoot* experiment) {
        auto* pane = Rtl::New<TVKTExperimentPane>(nullptr);
        Freed.push_back(pane);
        pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
        pane->SetEMRoot(experiment);
        pane->Initialize();
        return pane;
    }
    // Tells whether the experiment's set-up was completed. The tests use it to tell a full
    // initialisation from the base set-up, after which it stays false.
    static bool Initialized(const Intf<IEMRoot>& experiment) {
        return Rtl::As<BaseModel::IEMExperiment>(experiment)->GetisInitialized();
    }
    // Declared before AnswerRegistration, which holds its address. Members are destroyed in
    // reverse order, so the registration is gone before the answers are, even if TearDown did not
    // reset it.
    TAnswers Answers;
    std::unique_ptr<QF::TFormHostRegistration> AnswerRegistration;
    Intf<BaseAppViews::TEMApplication> App;
    PlateRunKit::TSimulatedPlate Plate;
    std::vector<Intf<IEMRoot>> Locked;
    // Components to be freed by TearDown in the order they were added. What is put in here must
    // not be freed by the test as well, or it would be freed twice.
    std::vector<Rtl::TComponent*> Freed;
};

// Writes a picture below the working directory for people to look at. Nothing is compared with it
// and the result of the save is not checked, so a failed save does not fail a test. A file of the
// same name is replaced.
void Grab(QWidget* widget, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "vktpanes";
    std::filesystem::create_directories(folder);
    widget->grab().toImage().save(QString::fromStdString((folder / name).string()));
}

// The connection thread makes the window through the model's class, posts the bar's first position and the show
// message, waits for the test to look, posts another position, and ends programming; the main thread only serves
// its loop (the modal one inside the show message) and looks from a timer.
TEST(AutoProgrammingProgress, ShownModallyFromThePostedMessageRefusingToCloseWhileProgramming) {
    // This test uses no fixture, so it makes its own Qt application host; widgets and timers need
    // one. Being the first local, it is also destroyed last.
    AppHostQt::TQtApplicationHost host;
    Rtl::TClass previous = VKTModel::gProgressFormClass;
    VKTModel::gProgressFormClass = &TFrmAutoProgrammingProgress::StaticClass();
    // The number of windows is compared with this starting value and not with zero, so windows
    // left by other tests in the same process do not disturb the result.
    const int liveBefore = TFrmAutoProgrammingProgress::LiveCount();
    // Hands the turn between the two threads. At 0 the connection thread waits for the first look;
    // 1 lets it post position 700; 2 says the refused close was checked, so it may end
    // programming. It is atomic because the main thread writes it while the other polls.
    std::atomic<int> stage{0};
    std::atomic<bool> done{false};
    Intf<VKTModel::IAutoProgrammingProgressForm> form;
    TFrmAutoProgrammingProgress* window = nullptr;
    int positionAtStart = -1, positionLater = -1;
    bool shownBeforeTheLoop = true, stillShownAfterClose = false, modalAfterClose = false;
    std::string caption, message;
    std::thread connection([&] {
        // The window is created inside a call on the main thread, since Qt widgets belong to that
        // thread. The connection thread uses form directly afterwards, so it depends on the call
        // having finished.
        Core::send([&] {
            Rtl::TObject* made = VKTModel::gProgressFormClass->Create();
            window = dynamic_cast<TFrmAutoProgrammingProgress*>(made);
            // The class is known only through the global class reference, as it is to the model.
            // The interface is therefore found by its ID in the class's table, and the entry turns
            // the object's address into that of the interface.
            const Rtl::TInterfaceEntry* entry =
                VKTModel::gProgressFormClass->GetInterfaceEntry(VKTModel::IAutoProgrammingProgressForm::IID);
            form = static_cast<VKTModel::IAutoProgrammingProgressForm*>(entry->Cast(made));
            // Noted here and checked at the end: creating the window must not show it, since
            // showing is the job of the posted message.
            shownBeforeTheLoop = window->Widget()->isVisible();
        });
        // From this thread: each call goes to the main thread and waits there.
        form->SetText("Programming instrument at 127.0.0.1");
        // Set before the window is shown, so that there is no moment in which a user could close
        // it while programming is already going on.
        form->SetProgrammingInProgress(true);
        form->SetProgressMessage("Loading the application");
        const Core::TMessageHandle handle = form->GetHandle();
        // Posting does not wait, unlike the calls on form. The position goes out before the show
        // message because the latter enters a modal loop: the bar then stands at 250 when the
        // window is first seen.
        Core::PostMessage(handle, VKTModel::kProgressPositionMessage, 0, 250);
        Core::PostMessage(handle, VKTModel::kProgressShowMessage, 0, 0);
        while (stage.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Posted while the modal loop is running, which proves that this loop still delivers
        // messages from another thread.
        Core::PostMessage(handle, VKTModel::kProgressPositionMessage, 0, 700);
        while (stage.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The flag is cleared before the close. While it is set the window refuses to be closed,
        // as the second look of the timer shows.
        form->SetProgrammingInProgress(false);
        form->CloseProgressForm();
        done = true;
    });
    // The looks run from a timer because the main thread is inside the window's modal loop by then
    // and the test's own code cannot go on. Until the window exists and is modal the timer does
    // nothing.
    const Core::TTimerId look = Core::startTimer(5, [&] {
        if (!window || !window->IsModal()) return;
        // The first look takes the values in local variables and moves the stage on last, so that
        // position 700 cannot be posted before 250 has been read.
        if (stage == 0) {
            positionAtStart = window->ProgressBar->Position();
            caption = window->GetText();
            message = window->lblProgress->Caption();
            EXPECT_TRUE(window->aniProgress->Active());
            Grab(window->Widget(), "auto-programming-progress.png");
            stage = 1;
        } else if (stage == 1 && window->ProgressBar->Position() == 700) {
            positionLater = window->ProgressBar->Position();
            // The user's close (the system menu) is refused while programming goes on.
            window->Close();
            stillShownAfterClose = window->Widget()->isVisible();
            modalAfterClose = window->IsModal();
            stage = 2;
        }
    });
    // Waits for both ends, because neither implies the other: done says the connection thread has
    // made its last call, the live count says the window was freed. After that the join has hardly
    // anything left to wait for.
    EXPECT_TRUE(Core::pumpUntil([&] { return done.load() && TFrmAutoProgrammingProgress::LiveCount() == liveBefore; },
                                30000));
    Core::killTimer(look);
    connection.join();
    EXPECT_FALSE(shownBeforeTheLoop);
    EXPECT_EQ(caption, "Programming instrument at 127.0.0.1");
    EXPECT_EQ(message, "Loading the application");
    EXPECT_EQ(positionAtStart, 250); // posted before the show message: applied as it was dispatched
    EXPECT_EQ(positionLater, 700);
    EXPECT_TRUE(stillShownAfterClose);
    EXPECT_TRUE(modalAfterClose);
    EXPECT_EQ(TFrmAutoProgrammingProgress::LiveCount(), liveBefore); // closed and freed
    // The class reference is a global of the model, so the earlier value is put back for the tests
    // that follow.
    VKTModel::gProgressFormClass = previous;
}

// Checks the window without showing it and without a second thread. The range of 0 to 1000 means
// the positions of the test above stand for 25 percent (250) and 70 percent (700).
TEST(AutoProgrammingProgress, TheWindowsLayoutAndTheBarsRange) {
    auto* window = Rtl::New<TFrmAutoProgrammingProgress>();
    EXPECT_EQ(window->ClientWidth(), 311);
    EXPECT_EQ(window->ClientHeight(), 132);
    EXPECT_EQ(window->ProgressBar->Min(), 0);
    EXPECT_EQ(window->ProgressBar->Max(), 1000);
    // Stop frame and current frame are equal: an animation that has not been started rests on the
    // picture it would also stop at.
    EXPECT_EQ(window->aniProgress->StopFrame, 20);
    EXPECT_EQ(window->aniProgress->Frame(), 20);
    EXPECT_FALSE(window->GetProgrammingInProgress());
    EXPECT_TRUE(window->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    // A bar position outside the range is held inside it.
    window->HandleMessage({VKTModel::kProgressPositionMessage, 0, 5000});
    // The message asked for 5000; the bar ends at its maximum of 1000 instead of ignoring the
    // message or keeping the old position.
    EXPECT_EQ(window->ProgressBar->Position(), 1000);
    window->Free();
}

// ---- The experiment pane and the create-from-macro dialog

TEST_F(VKTFamily, ANewExperimentNeedsAnActiveInstrumentWaitsForItOnlineAndAnUnstoredOneGetsTheBaseSetUpOnly) {
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("VKTExperiment"));
    const auto& entry = BaseViews::PaneFactory().PaneClasses().Items(
        BaseViews::PaneFactory().PaneClasses().IndexOfKey("VKTExperiment"));
    EXPECT_EQ(entry.Caption, "VKT Experiment");
    // No active instrument: 8085, nothing set up.
    Manager->GetComputer()->SetActiveKnownInstrument(nullptr);
    // Filed, so the missing instrument is the reason for the refusal and not the experiment's
    // being unstored, which has a path of its own further down.
    Intf<IEMRoot> first = NewExperiment("No instrument", true);
    TVKTExperimentPane* pane = ExperimentPane(first.get());
    // The set-up is called twice, once for the error number and once for the text. The second call
    // must fail in the same way, so the first refusal may not leave the pane half set up.
    EXPECT_EQ(TnTest::ErrorNoOf([&] { pane->InitializeNewExperiment(); }), 8085);
    EXPECT_EQ(TnTest::MessageOf<Instr::ERun>([&] { pane->InitializeNewExperiment(); }),
              "Please activate an instrument before setting up a new run.");
    EXPECT_FALSE(Initialized(first));
    // The active plate is disconnected and connecting again: a stored experiment waits until it is connected.
    ConnectPlate();
    Plate.Entity->Disconnect(false);
    // Disconnecting finishes later, through the main loop. Connecting again before the state is
    // reached would test something else.
    ASSERT_TRUE(Core::pumpUntil([&] { return Plate.Entity->GetState() == Instr::isDisconnected; }, 10000));
    Plate.Entity->Connect(Manager->GetComputer().get(), App->GetDispatcher().get(), true, false, false);
    // Makes sure that Connect came back before the connection was there. Without this the next
    // call might find the instrument online and the wait would not be tested.
    ASSERT_EQ(Plate.Entity->GetState(), Instr::isConnecting);
    // The clock's percentage is shared by the whole process, so it is kept, set to 100 for the
    // time of the wait and put back directly afterwards.
    const std::int32_t percent = VKTModel::VKTClock::Percent();
    VKTModel::VKTClock::SetPercent(100);
    pane->InitializeNewExperiment();
    VKTModel::VKTClock::SetPercent(percent);
    // The test itself did not run the main loop since the connecting state was seen. The
    // instrument is connected now because the set-up call waited for it.
    EXPECT_EQ(Plate.Entity->GetState(), Instr::isConnected);
    EXPECT_TRUE(Initialized(first));
    // An experiment that is not stored keeps the base set-up: no wait, no initialisation, even while the
    // instrument is away.
    Plate.Entity->Disconnect(false);
    ASSERT_TRUE(Core::pumpUntil([&] { return Plate.Entity->GetState() == Instr::isDisconnected; }, 10000));
    Intf<IEMRoot> loose = NewExperiment("Not stored", false);
    TVKTExperimentPane* second = ExperimentPane(loose.get());
    const auto started = std::chrono::steady_clock::now();
    // The instrument is offline at this point and nobody connects it. A wait would use up time
    // here, so finishing within two seconds, with the state still disconnected, shows there was
    // none.
    second->InitializeNewExperiment();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(Initialized(loose));
    EXPECT_EQ(Plate.Entity->GetState(), Instr::isDisconnected);
}

// The pane is asked through its interface, as a caller that does not know the class would do.
// Asking twice must give the same pointer; a second run pane would have a life and state of its
// own beside the first.
TEST_F(VKTFamily, TheExperimentPaneShowsTheFamilysRunPaneOfItsExperiment) {
    Intf<IEMRoot> experiment = NewExperiment("With run", true);
    TVKTExperimentPane* pane = ExperimentPane(experiment.get());
    Intf<BaseAppViews::IEMExperimentPane> asked = Rtl::Supports<BaseAppViews::IEMExperimentPane>(
        Intf<Rtl::IInterface>(static_cast<BaseAppViews::IEMExperimentPane*>(pane)));
    ASSERT_TRUE(asked);
    BaseAppViews::IEMRunPane* run = asked->GetRunPane();
    ASSERT_TRUE(run);
    EXPECT_EQ(run, asked->GetRunPane()) << "made once";
    EXPECT_TRUE(dynamic_cast<TVKTRunPane*>(run));
    // Both sides are brought to IEMRoot before they are compared. Pointers to different interfaces
    // of one object can differ, so comparing them as they come could fail for the same run.
    EXPECT_EQ(run->GetModelObject().get(), Rtl::As<IEMRoot>(Rtl::Intf<Rtl::IInterface>(static_cast<BaseModel::IBaseRun*>(PlateRunKit::RunOf(experiment.get())))).get());
}

// Runs the dialog twice, first cancelled and then confirmed. Both strings start as "left over", so
// the cancelled round shows that Execute empties them and does not just leave them alone.
TEST_F(VKTFamily, TheMacroDialogHandsBackTheMacroAndThePlateIDOnlyAfterOK) {
    Intf<BaseStore::IQueryResults> macros = Kits({"Kit A", "Kit B"});
    for (const bool ok : {false, true}) {
        std::string macro = "left over", plate = "left over";
        // Queued before Execute, because Execute returns only when the dialog is closed. The timer
        // fires inside the dialog's modal loop, and the captured locals are still alive since
        // Execute has not returned yet.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TVKTCreateExpFromMacro*>(
                UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->AvailableMacros(), (std::vector<std::string>{"Kit A", "Kit B"}));
            EXPECT_EQ(dialog->lblPlateID->Caption(), "Plate ID");
            EXPECT_EQ(dialog->pnlPlateID->Width(), 245);
            // The index counts from zero, so 1 chooses "Kit B". Taking the second entry tells a
            // real choice from a default on the first.
            dialog->lbMacros->SetItemIndex(1);
            dialog->edPlateID->SetText("PLATE-77");
            if (ok) dialog->ClickOK();
            else dialog->ClickCancel();
        });
        const int result = TVKTCreateExpFromMacro::Execute(macros.get(), macro, plate);
        EXPECT_EQ(result, ok ? BasePanes::mrOk : BasePanes::mrCancel);
        EXPECT_EQ(macro, ok ? "Kit B" : "");
        EXPECT_EQ(plate, ok ? "PLATE-77" : "");
    }
}

// ---- The family's report and about box

class VKTReports : public VKTFamily {
protected:
    // The services are named in the constructor because googletest builds the fixture before it
    // calls SetUp, and the base set-up starts them.
    VKTReports() { ExtraServices = {"KORAL_Report_Service", "KORAL_RptExport"}; }
    // The report directory is shared by the process, so it is cleared before the set-up and again
    // after the tear-down. The template folder goes into the configuration before the services
    // start, so that it is there when the report service comes up.
    void SetUp() override {
        BaseViews::TReportBuilderIntf::ClearReportDirectory();
        Store.Framework.ConfigFolder("KORAL_Report_Service")
            ->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
        VKTFamily::SetUp();
        Reports = Rtl::Supports<BaseViews::IEMReportService>(
            Store.Framework.Manager->GetServiceByName("KORAL_Report_Service"));
        ASSERT_TRUE(Reports);
    }
    void TearDown() override {
        // Done for every test while the report service still runs. One test has unregistered
        // already and another never registers, so this call has to accept a family that is not
        // registered. The reference is dropped before the services go down.
        UnregisterVKTReports(Reports.get());
        Reports = nullptr;
        VKTFamily::TearDown();
        BaseViews::TReportBuilderIntf::ClearReportDirectory();
    }
    // Counts entries equal to the name, unlike the count of message boxes, which looks for a part
    // of the text. "PlateID" is not found in a longer field name.
    static int Occurrences(const std::vector<std::string>& list, const std::string& name) {
        return static_cast<int>(std::count(list.begin(), list.end(), name));
    }
    Intf<BaseViews::IEMReportService> Reports;
};

// Follows the plate ID the whole way: set at the experiment's programs, taken up by the report
// class chosen for the object, generated, exported and read again from the PDF's text. A break at
// one of these steps leaves the number out of the file.
TEST_F(VKTReports, TheReportOfAPlateExperimentPrintsItsPlateIDToPdf) {
    RegisterVKTReports(Reports.get());
    Intf<IEMRoot> experiment = PlateRunKit::NewAmplificationExperiment("Plate report", "Green only", 3, 1);
    PlateRunKit::ProgramsOf(experiment.get())->SetPlateID("PLATE-4711");
    Intf<BaseViews::IEMReport> report;
    Reports->GetReport(experiment.get(), report);
    ASSERT_TRUE(report);
    auto* made = dynamic_cast<TVKTReport*>(Rtl::As<IEMRoot>(report)->GetObject());
    ASSERT_TRUE(made) << "the family's report class";
    EXPECT_EQ(made->GetObjectClassConstant(), "VKTExperiment");
    // Selects each subsection, so the result does not depend on which parts are chosen by default.
    for (const auto& section : report->GetSections())
        for (const auto& sub : section->GetSubSections()) sub->SetSelected(true);
    // The report is generated before it is handed to the exporter, which receives only the report,
    // the file and the format.
    Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    Intf<BaseViews::IReportExportSvc> exporter =
        Rtl::Supports<BaseViews::IReportExportSvc>(Store.Framework.Manager->GetServiceByName("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    const std::string file = Store.Temp.File("plate-report.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    const std::string text = ReportsTestSupport::PdfText(file);
    EXPECT_NE(text.find("Plate ID"), std::string::npos) << text;
    EXPECT_NE(text.find("PLATE-4711"), std::string::npos) << text;
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "vktpanes";
    std::filesystem::create_directories(shots);
    // Kept for people to look at. Without the overwrite option copy_file would throw as soon as a
    // file from an earlier test run is there.
    std::filesystem::copy_file(file, shots / "plate-report.pdf", std::filesystem::copy_options::overwrite_existing);
}

// The source is made and asked directly, without registering the family's reports. A second source
// of the base class serves as the measure for the values the family must leave alone.
TEST_F(VKTReports, TheRunSourceAnswersField16WithThePlateIDOfAFamilyListOnly) {
    Intf<IEMRoot> plate = PlateRunKit::NewAmplificationExperiment("Plate", "Green only", 3, 1);
    PlateRunKit::ProgramsOf(plate.get())->SetPlateID("PLATE-16");
    auto* source = Rtl::New<TVKTExperimentObjectSource>(nullptr, "owner");
    Intf<BaseModel::IEMExperiment> family = Rtl::As<BaseModel::IEMExperiment>(plate);
    EXPECT_EQ(source->GetExpPropertyValue(family.get(), PlateIDFieldIndex).AsString(), "PLATE-16");
    // Another family's experiment: the base source's answer for 16 (none), and its own fields unchanged.
    Intf<IEMRoot> other = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Other");
    ASSERT_TRUE(other);
    Intf<BaseModel::IEMExperiment> foreign = Rtl::As<BaseModel::IEMExperiment>(other);
    auto* base = Rtl::New<AnalysisViews::TExperimentObjectSource>(nullptr, "owner");
    EXPECT_TRUE(source->GetExpPropertyValue(foreign.get(), PlateIDFieldIndex).IsNull());
    // Compared with the base source as well as with null, so the test also notices if the base
    // class should one day answer this field itself.
    EXPECT_EQ(source->GetExpPropertyValue(foreign.get(), PlateIDFieldIndex).IsNull(),
              base->GetExpPropertyValue(foreign.get(), PlateIDFieldIndex).IsNull());
    // The other direction: for a family experiment a field other than the plate ID has to pass
    // through to the base class. The two answers are compared as text, whatever the value is.
    EXPECT_EQ(source->GetExpPropertyValue(family.get(), 4).AsString(),
              base->GetExpPropertyValue(family.get(), 4).AsString());
    source->Free();
    base->Free();
}

// Registers, takes back and registers again. If registering added its fields blindly and
// unregistering left them, "PlateID" would be listed twice; the count must be 1.
TEST_F(VKTReports, RegisteringTwiceAddsTheFieldsOnceAndUnregisteringTakesTheClassBack) {
    RegisterVKTReports(Reports.get());
    UnregisterVKTReports(Reports.get());
    RegisterVKTReports(Reports.get());
    EXPECT_EQ(Occurrences(Reports->GetClassFields("Run"), "PlateID"), 1);
    EXPECT_EQ(Occurrences(Reports->GetClassFields("EMSample"), "SampleID"), 1);
    EXPECT_EQ(Occurrences(Reports->GetClassFields("Run"), "ExpCreated"), 1);
    EXPECT_TRUE(Reports->IsPrintable("VKTExperiment"));
    UnregisterVKTReports(Reports.get());
    EXPECT_FALSE(Reports->IsPrintable("VKTExperiment"));
    // A null service must be accepted, so the call can also be made when there is no report
    // service.
    UnregisterVKTReports(nullptr);
    // The schema knows the report class by its id.
    Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass("VKTReport");
    // Asked after the family was unregistered: the schema's knowledge of the class does not depend
    // on the registration with the report service.
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetCategory(), "Report");
}

// The box is examined from a timer inside its modal loop. The texts are copied there; afterwards
// the pointer only serves to tell that the box was shown and is not followed, as the box may be
// gone by then.
TEST_F(VKTReports, TheAboutBoxShowsTheFamilysNoticeAndPictureAboveTheTexts) {
    BasePanes::TKORALAboutBox* shown = nullptr;
    std::string notice, program;
    QTimer::singleShot(0, [&] {
        shown = BasePanes::TKORALAboutDialog::ShownBox();
        auto* box = dynamic_cast<TVKTAboutBox*>(shown);
        ASSERT_TRUE(box);
        notice = box->lblNotice->Caption();
        program = box->ProgramName();
        // The picture: top 5, from the program's name to the notice's right edge, 5 less than the page above.
        EXPECT_EQ(box->bmpVKT->Top(), 5);
        EXPECT_EQ(box->bmpVKT->Left(), box->lblProgram->Left());
        EXPECT_EQ(box->bmpVKT->Left() + box->bmpVKT->Width(), box->lblNotice->Left() + box->lblNotice->Width());
        EXPECT_EQ(box->bmpVKT->Top() + box->bmpVKT->Height(), box->TextTop - 5);
        EXPECT_FALSE(box->bmpVKT->Picture().isNull());
        EXPECT_GT(box->lblProgram->Top(), box->bmpVKT->Top() + box->bmpVKT->Height());
        Grab(box->Widget(), "about-box.png");
        box->ClickOK();
    });
    auto* dialog = Rtl::New<TVKTAboutDialog>();
    dialog->Execute();
    EXPECT_EQ(dialog->LastResult(), BasePanes::mrOk);
    dialog->Free();
    EXPECT_TRUE(shown);
    EXPECT_EQ(notice, VKTAboutNotice);
    EXPECT_NE(notice.find("Thermion"), std::string::npos);
    EXPECT_FALSE(program.empty());
}

// ---- The family's GUI service

// The main window's GUI service as far as the family's service uses it: it keeps the about dialog's class and
// the overview pane's name.
class TGUIHostService : public BaseRuntime::TService, public BaseViews::IZD_GUIService {
    // Stores what the family's service sets, so a test can read it. It counts as the GUI service
    // because it supports the same interface, and its export questions are answered with no.
    TN_CLASS(TGUIHostService, BaseRuntime::TService, BaseViews::IZD_GUIService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    bool CanExportObject(BaseStore::IEMPersistent*) override { return false; }
    bool CanExportCategory(const std::string&) override { return false; }
    bool ExportObject(BaseStore::IEMPersistent*) override { return false; }
    Rtl::TClass GetAboutDialogClass() override { return About; }
    void SetAboutDialogClass(Rtl::TClass value) override { About = value; }
    std::string GetOverviewPaneClassName() override { return Overview; }
    void SetOverviewPaneClassName(const std::string& value) override { Overview = value; }
    Rtl::TClass About = nullptr;
    std::string Overview;
};
// Both registrars run at program start, before a fixture asks for services. The alias gives the
// class the name "VKTTestGUIHost", under which the fixture lists it and looks it up.
const Rtl::TClassRegistrar RegisterGUIHost(TGUIHostService::StaticClass());
const Rtl::TClassAliasRegistrar GUIHostAlias(TGUIHostService::StaticClass(), "VKTTestGUIHost");

// A preference page class the family's service takes away from the current-fluorescence chart.
class TTestPrefPage : public Rtl::TObject {
    // Empty on purpose: the class is only registered with the chart and then looked for by its
    // identity.
    TN_CLASS(TTestPrefPage, Rtl::TObject)
};
const Rtl::TClassRegistrar RegisterTestPrefPage(TTestPrefPage::StaticClass());

class VKTGUIService : public VKTFamily {
protected:
    // Set by a test before SetUp: the main window's service is loaded; the application's name and version.
    bool WithHost = true;
    std::string Name = "Instrument Panes", Version = "7.7.7";
    // Runs before the services start, and its steps need that. The name and version must be
    // configured when the application is made, the page must be registered so there is one to take
    // away, and the progress class is emptied so that a later value can only have come from
    // loading the service. The family's service is listed last, after the ones it works with.
    void BeforeStart() override {
        ExtraServices = {"KORAL_Report_Service"};
        if (WithHost) ExtraServices.push_back("VKTTestGUIHost");
        ExtraServices.push_back("VKT1_GUI");
        auto* config = Store.Framework.ConfigFolder("KORAL_Application");
        config->SetValueByName("Name", Name);
        config->SetValueByName("Version", Version);
        BaseViews::ChartRegistry()->RegisterPrefEditor("CurFluorChart", &TTestPrefPage::StaticClass());
        PreviousProgress = VKTModel::gProgressFormClass;
        VKTModel::gProgressFormClass = nullptr;
    }
    // The host object is given a reference of its own before the services are unloaded, otherwise
    // it could not be asked afterwards whether its about class was taken back. The reference is
    // released once that is checked.
    void TearDown() override {
        TGUIHostService* host = Host();
        if (host) host->_AddRef();
        VKTFamily::TearDown();
        // Unloaded, the service gave the model's progress class and the about dialog class back.
        EXPECT_EQ(VKTModel::gProgressFormClass, nullptr);
        if (host) {
            EXPECT_EQ(host->About, nullptr);
            host->_Release();
        }
        VKTModel::gProgressFormClass = PreviousProgress;
        // Static, so a program file set by one fixture would reach the following tests if it were
        // not cleared here.
        TVKT_GUIService::ProgramFile = nullptr;
    }
    Intf<BaseRuntime::IService> Service(const std::string& name) {
        return Rtl::Supports<BaseRuntime::IService>(Store.Framework.Manager->GetServiceByName(name));
    }
    // Answers null when the host was not loaded, which the tear-down of the fixture without a host
    // depends on.
    TGUIHostService* Host() { return dynamic_cast<TGUIHostService*>(Service("VKTTestGUIHost").get()); }
    static bool Createable(BaseAppViews::TEMApplication* app, const std::string& name) {
        const std::vector<std::string> classes = app->CreateableClasses();
        return std::find(classes.begin(), classes.end(), name) != classes.end();
    }
    Rtl::TClass PreviousProgress = nullptr;
};

// Checks each place the service registers at, by asking that place and not the service. The
// configured name and version must survive: the service fills them in only for an application that
// has none, as the next fixtures show.
TEST_F(VKTGUIService, LoadedWithTheMainWindowsServiceItRegistersTheFamilysPartsAndKeepsNameAndVersion) {
    Intf<BaseRuntime::IService> service = Service("VKT1_GUI");
    ASSERT_TRUE(service);
    EXPECT_TRUE(Rtl::Supports<IVKT_GUIService>(service));
    EXPECT_EQ(service->GetVersionDescription(), "VKT1 GUI service");
    EXPECT_EQ(VKTModel::gProgressFormClass, &TFrmAutoProgrammingProgress::StaticClass());
    ASSERT_TRUE(Host());
    EXPECT_EQ(Host()->About, &TVKTAboutDialog::StaticClass());
    EXPECT_EQ(Host()->Overview, "TVKTOverviewPane");
    EXPECT_EQ(App->GetName(), "Instrument Panes");
    EXPECT_EQ(App->GetVersion(), "7.7.7");
    EXPECT_TRUE(Createable(App.get(), "VKTExperiment"));
    EXPECT_TRUE(Createable(App.get(), "VKTInstrument"));
    // The report pane under the family's key, and the family's report.
    BaseViews::TPaneClassList& panes = BaseViews::PaneFactory().PaneClasses();
    const int report = panes.IndexOfKey("VKTReport");
    ASSERT_GE(report, 0);
    EXPECT_EQ(panes.Items(report).Caption, "VKT Report");
    EXPECT_EQ(panes.GetPaneClasses(report), UiKit::ComponentClass<BasePanes::TReportPane>());
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Store.Framework.Manager->GetServiceByName("KORAL_Report_Service"));
    EXPECT_TRUE(reports->IsPrintable("VKTExperiment"));
    // The sample container and selector of the family's experiments.
    Intf<BaseStore::IExpModelExtension> extension =
        Rtl::Supports<BaseStore::IExpModelExtension>(Service("VKT_Experiment_Model"));
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->GetSampleContainerClass(), &TVKTSampleContainer::StaticClass());
    EXPECT_EQ(extension->GetSampleSelectorClass(), &TfrmVKTSampleSelector::StaticClass());
    // The two sample texts get a text editor, the notes a column of several lines.
    Intf<BaseModel::IPropertyTypeList> types = BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties();
    for (const char* name : {"Sample ID", "Sample Prep Notes"}) {
        Intf<BaseModel::IPropertyType> type = types->FindByName(name);
        ASSERT_TRUE(type) << name;
        EXPECT_TRUE(BaseViews::SampleEditorFactory()->HasPropertyEditorClass(type.get())) << name;
        EXPECT_FALSE(BaseViews::SampleEditorFactory()->HasPropertyFilterClass(type.get())) << name;
        UiKit::TUiComponent* column = BaseViews::SampleEditorFactory()->CreateTableColumn(nullptr, type.get());
        ASSERT_TRUE(column) << name;
        // For each text the column's kind has to match the name: "Sample Prep Notes" must give the
        // memo column and "Sample ID" must not.
        EXPECT_EQ(dynamic_cast<ViewKit::TQbcDxMemoColumn*>(column) != nullptr, std::string(name) == "Sample Prep Notes");
        // The columns and editors are made without an owner, so the test frees them itself.
        column->Free();
        BaseViews::TPropertyEditor* editor = BaseViews::SampleEditorFactory()->CreatePropertyEditor(nullptr, type.get(), 0);
        EXPECT_TRUE(dynamic_cast<BasePanes::TPropEditorText*>(editor)) << name;
        if (editor) editor->Free();
    }
    // No preference page of the current-fluorescence chart.
    Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry();
    // Goes through all charts, not just the one the page was registered for.
    for (std::int32_t i = 0; i < charts->GetChartCount(); ++i)
        EXPECT_NE(charts->GetPrefEditorClassAt(i), &TTestPrefPage::StaticClass()) << i;
    // The recovery callbacks are with the instrument manager; the first change of the active instrument sets the
    // recover-data one.
    EXPECT_TRUE(Manager->GetonWarnExpRunning());
    // Emptied first, so that the callback found after the change of instrument must have been set
    // by that change and not by the loading of the service.
    Manager->SetonRecoverData(nullptr);
    Intf<Instr::IEMInstrument> other = NewInstrument("Other plate", true, false);
    Manager->SetActiveInstrument(other.get());
    EXPECT_TRUE(Manager->GetonRecoverData());
}

class VKTGUIServiceAlone : public VKTGUIService {
protected:
    // The values are set in the constructor because the set-up reads them on its way to the
    // services; setting them in the test's body would be too late.
    VKTGUIServiceAlone() {
        WithHost = false;
        Name = "";
        Version = "";
    }
};

// With no host to hand its classes to, the service must still load and do the remaining
// registrations. The empty name becomes "VKT1" and the empty version is taken from the build.
TEST_F(VKTGUIServiceAlone, WithoutTheMainWindowsServiceItLoadsAndNamesAnUnnamedApplication) {
    Intf<BaseRuntime::IService> service = Service("VKT1_GUI");
    ASSERT_TRUE(service);
    EXPECT_FALSE(Service("VKTTestGUIHost"));
    EXPECT_EQ(App->GetName(), "VKT1");
    // The expected value goes through the application's own version formatting, so the test does
    // not depend on a certain build. The next check excludes that both sides are merely empty.
    EXPECT_EQ(App->GetVersion(), App->FixupVersionString(Sys::BuildVersion()));
    EXPECT_FALSE(App->GetVersion().empty());
    EXPECT_TRUE(Createable(App.get(), "VKTExperiment"));
    EXPECT_EQ(VKTModel::gProgressFormClass, &TFrmAutoProgrammingProgress::StaticClass());
}

class VKTGUIServiceNoVersionData : public VKTGUIService {
protected:
    VKTGUIServiceNoVersionData() {
        Version = "";
        // A program file outside the program folder has no version data.
        TVKT_GUIService::ProgramFile = [] { return std::string("/bin/sh"); };
    }
};

// The counterpart to the fixture above: here the version is looked for in a file that has none, so
// it stays empty instead of getting a made-up one. The name was configured and is kept.
TEST_F(VKTGUIServiceNoVersionData, AProgramWithoutVersionDataLeavesTheVersionEmpty) {
    ASSERT_TRUE(Service("VKT1_GUI"));
    EXPECT_EQ(App->GetName(), "Instrument Panes");
    EXPECT_EQ(App->GetVersion(), "");
}

// ---- Recovery of an earlier run's data on the active instrument

// Counts the saves of one object and notes its acquisition cycles as they are saved.
class TSaveWatch : public Rtl::TInterfacedObject, public BaseStore::IPersistenceMgrObserver {
    TN_CLASS(TSaveWatch, Rtl::TInterfacedObject, BaseStore::IPersistenceMgrObserver)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Called at the moment of a save, not at the end. That is how the test can tell whether the
    // data were in the experiment before it was written.
    std::function<std::int32_t()> Cycles;
    // A plain pointer without a reference; the test has to hold the object for as long as the
    // watch is registered.
    BaseStore::IBasePersistenceCapable* Watched = nullptr;
    std::vector<std::int32_t> SavedCycles;
    void DB_AfterDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterLoad(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable* object) override {
        if (object && Rtl::Intf<Rtl::IInterface>(object).get() && SameObject(object)) SavedCycles.push_back(Cycles());
    }
    void DB_BeforeDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_BeforeSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_ServerNotification(BaseStore::IPersistenceMgr*, BaseStore::TServerNotificationType, const std::string&,
                               BaseStore::IBasePersistenceCapable*) override {}

private:
    bool SameObject(BaseStore::IBasePersistenceCapable* object) {
        // Casting to void gives the address of the complete object. Two pointers to different
        // bases of one object therefore compare equal, where the interface pointers themselves
        // might not.
        return dynamic_cast<void*>(object) == dynamic_cast<void*>(Watched);
    }
};

// Opens the experiment panes the application asks for, as the main window does: the family's pane by the pane
// factory's key of the object's class.
struct TPaneOpener {
    std::vector<TVKTExperimentPane*> Opened;
    Intf<BaseAppViews::TEMApplication> App;
    // Articles of another kind, or without an object, are passed over. The pane is fully set up
    // before it is given back through the article as the editor, so whoever published it gets a
    // pane that can be used at once. Opened keeps it for the tear-down.
    void Handle(BaseRuntime::IPubArticle* article) {
        auto* open = dynamic_cast<BaseAppViews::TOpenObjectArticle*>(article);
        if (!open || !open->GetEMRoot()) return;
        auto* pane = dynamic_cast<TVKTExperimentPane*>(
            BaseViews::PaneFactory().CreatePane(nullptr, "VKTExperiment", ""));
        if (!pane) return;
        pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
        pane->SetEMRoot(open->GetEMRoot().get());
        pane->Initialize();
        Opened.push_back(pane);
        open->SetEditor(static_cast<BaseViews::IEMObjectEditor*>(pane));
    }
};

class VKTRecovery : public VKTGUIService {
protected:
    // The subscription follows the base set-up because the opener needs the application, and the
    // publisher belongs to the running framework. It has to be in place before a test connects the
    // plate, since the recovery opens its pane during that.
    void SetUp() override {
        VKTGUIService::SetUp();
        Opener.App = App;
        Store.Publisher->Subscribe("AUT_ZDAPPLICATION", "ART_OPENOBJECT",
                                   BaseRuntime::TArticleHandler::Bind<&TPaneOpener::Handle>(&Opener));
    }
    void TearDown() override {
        // Unsubscribed first, so that nothing opens another pane while the opened ones are being
        // dealt with.
        Store.Publisher->Unsubscribe("AUT_ZDAPPLICATION", "ART_OPENOBJECT",
                                     BaseRuntime::TArticleHandler::Bind<&TPaneOpener::Handle>(&Opener));
        for (TVKTExperimentPane* pane : Opener.Opened) {
            if (auto* run = pane->RunPane()) {
                Intf<BaseModel::IBaseRun> r = Rtl::Supports<BaseModel::IBaseRun>(run->GetEMRoot());
                // A run that is still active is aborted and the loop is run until it has left that
                // state, for at most 30 seconds, because its pane is about to be freed. An error
                // from the abort is swallowed so the rest of the tear-down takes place.
                if (r && r->GetState() == BaseModel::rsActive) {
                    try {
                        Rtl::As<Instr::IEMRun>(r)->Abort();
                    } catch (...) {
                    }
                    Core::pumpUntil([&] { return r->GetState() != BaseModel::rsActive; }, 30000);
                }
            }
            // Handed over to the family's tear-down, which frees the panes before it releases the
            // plate and the application.
            Freed.push_back(pane);
        }
        Opener.Opened.clear();
        VKTGUIService::TearDown();
    }
    // A stored plate experiment whose run started (its store made for 96 wells of one channel) and ended in an
    // error.
    Intf<IEMRoot> FailedExperiment(const std::string& name) {
        Intf<IEMRoot> experiment = NewExperiment(name, true);
        auto* run = PlateRunKit::RunOf(experiment.get());
        // The store gets its size but no readings, so the experiment starts with 0 cycles. Cycles
        // found later can only have come from a backup.
        Rtl::As<VKTModel::impVKTAcquisitionStore::IVKTAcquisitionStore>(run->GetAcquisitionStore())->Initialize(96, 1);
        run->SetInitialRunState(BaseModel::rsError);
        return experiment;
    }
    static std::string UIDOf(const Intf<IEMRoot>& experiment) {
        return Rtl::As<BaseStore::IEMPersistent>(experiment)->GetUID();
    }
    // The automatic backup of a run of the experiment: its object file, and the temperature and acquisition
    // files of three cycles of two wells with four logged temperatures.
    void WriteBackupOf(IEMRoot* experiment) {
        // The backup is written in two parts: the object file from the experiment itself, the
        // measured data from a second experiment made for this. The first one's store stays empty,
        // so its 3 cycles and 4 temperatures after a recovery prove that the files were read.
        App->AutoBackupExperiment(experiment);
        Intf<IEMRoot> run = PlateRunKit::NewAmplificationExperiment("Backup of the run", "Green only", 3, 1);
        PlateRunKit::WriteAmplificationReadings(run.get(), {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}});
        auto* data = PlateRunKit::RunOf(run.get());
        Intf<BaseModel::IRWTemperatureLog> log = Rtl::As<BaseModel::IRWTemperatureLog>(data->GetTemperatureLog());
        // The log is filled between lock and unlock, and its count is set before the arrays are
        // written, so that there are four places to write to. The entries are 60, 61, 62 and 63 at
        // the times 0, 10, 20 and 30.
        log->LockProperties();
        log->SetCount(4);
        for (int i = 0; i < 4; ++i) {
            log->GetTimesArray()[i] = static_cast<std::uint32_t>(i * 10);
            log->GetTemperaturesArray()[i] = 60.0 + i;
        }
        log->UnlockProperties();
        data->PerformAutoBackupTo(App->GetBackupFolder());
        ASSERT_TRUE(App->AutoBackupExists());
    }
    static std::int32_t CyclesOf(IEMRoot* experiment) {
        Intf<BaseModel::IBaseAcquisitionStore> store = PlateRunKit::RunOf(experiment)->GetAcquisitionStore();
        return Rtl::As<BaseModel::IAcquisitionStore>(store)->GetCycleCount();
    }
    static std::int32_t TemperaturesOf(IEMRoot* experiment) {
        return PlateRunKit::RunOf(experiment)->GetTemperatureLog()->GetCount();
    }
    // Counts what the simulated plate noted as received, so it shows what really reached the
    // instrument. The tests take three such lines as a finished deletion and none as data left
    // alone. Without a simulator the answer is 0.
    std::size_t Deletes() { return Sim ? Sim->JournalLines("DATA 1102").size() : 0; }
    std::size_t Aborts() { return Sim ? Sim->JournalLines("EXERUN 202").size() : 0; }
    TVKT_GUIService* GUI() { return dynamic_cast<TVKT_GUIService*>(Service("VKT1_GUI").get()); }
    TPaneOpener Opener;
};

// The plate reports the experiment's own UID, and the backup is of that experiment, so the
// recovery needs no question. The expected path is: data put back, experiment saved, pane opened,
// run restarted, backup removed.
TEST_F(VKTRecovery, ABackupOfTheSameExperimentIsPutBackSavedAndItsRunRestartedInRecoveryMode) {
    Intf<IEMRoot> experiment = FailedExperiment("Interrupted run");
    WriteBackupOf(experiment.get());
    EXPECT_EQ(CyclesOf(experiment.get()), 0);
    Intf<TSaveWatch> saves(Rtl::New<TSaveWatch>());
    Intf<BaseStore::IBasePersistenceCapable> stored = Rtl::As<BaseStore::IBasePersistenceCapable>(experiment);
    // The pointer is taken from a reference that lives until the end of the test, as the watch
    // does not hold the object itself.
    saves->Watched = stored.get();
    saves->Cycles = [&] { return CyclesOf(experiment.get()); };
    Rtl::As<BaseStore::IPersistenceMgrImpl>(Store.Mgr)->RegisterObserver(saves.get());
    // The instrument still runs the experiment's run and holds its data.
    ConnectPlate({"--buffered", UIDOf(experiment), "--held-run"});
    // The pane opens with the recovery; the restarted run leaves its first state once the instrument's
    // activity has started it.
    auto* run = PlateRunKit::RunOf(experiment.get());
    // The run begins in the error state and passes through not started when it is set back. Both
    // are excluded, so the wait ends only after the restart has really taken hold.
    ASSERT_TRUE(Core::pumpUntil(
        [&] {
            return !Opener.Opened.empty() && run->GetState() != BaseModel::rsNotStarted &&
                   run->GetState() != BaseModel::rsError;
        },
        30000))
        << ::testing::PrintToString(Answers.Lines) << " state " << int(run->GetState());
    EXPECT_EQ(CyclesOf(experiment.get()), 3);
    EXPECT_EQ(TemperaturesOf(experiment.get()), 4);
    Rtl::As<BaseStore::IPersistenceMgrImpl>(Store.Mgr)->UnregisterObserver(saves.get());
    // Saved once in the store, with the recovered data in it.
    ASSERT_FALSE(saves->SavedCycles.empty());
    // The first save must already hold all three cycles. A 0 here would mean the experiment was
    // written before the backup was put into it.
    EXPECT_EQ(saves->SavedCycles.front(), 3);
    // The run was set back from its error and restarted by the family's run pane of the opened pane.
    ASSERT_EQ(Opener.Opened.size(), 1u);
    TVKTRunPane* pane = Opener.Opened[0]->RunPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(run->GetReStarting());
    // The recovery is over: the backup is gone.
    EXPECT_EQ(App->GetRecoverBackupState(), BaseAppViews::rbNoData);
    EXPECT_FALSE(App->AutoBackupExists());
    EXPECT_TRUE(Answers.Lines.empty()) << ::testing::PrintToString(Answers.Lines);
}

// The plate names one experiment while the backup belongs to another. The data must not be mixed:
// the run keeps its error and its 0 cycles, the backup stays on disk, and the instrument is
// neither aborted nor emptied.
TEST_F(VKTRecovery, ABackupOfAnotherExperimentChangesNothing) {
    Intf<IEMRoot> experiment = FailedExperiment("Interrupted run");
    Intf<IEMRoot> other = NewExperiment("Another run", true);
    WriteBackupOf(other.get());
    ConnectPlate({"--buffered", UIDOf(experiment), "--held-run"});
    // The backup was read when the instrument's data were offered; the rest of the handling follows at once.
    ASSERT_TRUE(Core::pumpUntil([&] { return App->GetRecoverBackupState() == BaseAppViews::rbRecovered; }, 30000));
    EXPECT_TRUE(Opener.Opened.empty());
    EXPECT_EQ(CyclesOf(experiment.get()), 0);
    EXPECT_EQ(PlateRunKit::RunOf(experiment.get())->GetState(), BaseModel::rsError);
    EXPECT_TRUE(App->AutoBackupExists());
    EXPECT_TRUE(Answers.Lines.empty()) << ::testing::PrintToString(Answers.Lines);
    EXPECT_EQ(Aborts(), 0u);
    EXPECT_EQ(Deletes(), 0u);
}

// The answer is queued before the plate is connected, because the question comes up during the
// connection. On yes the run is aborted once, and the data are deleted after that.
TEST_F(VKTRecovery, WithoutABackupTheRunningInstrumentIsAbortedOnYesAndItsDataDeleted) {
    Intf<IEMRoot> experiment = FailedExperiment("Interrupted run");
    Answers.Queue = {QF::mrYes};
    const std::int32_t percent = VKTModel::VKTClock::Percent();
    VKTModel::VKTClock::SetPercent(100);
    ConnectPlate({"--buffered", UIDOf(experiment), "--held-run"});
    const bool deleted = Core::pumpUntil([&] { return Deletes() >= 3; }, 30000);
    // The clock is put back before the checks, which is why the result of the wait is kept in a
    // variable. A failing ASSERT would otherwise leave the changed clock to the following tests.
    VKTModel::VKTClock::SetPercent(percent);
    EXPECT_TRUE(deleted) << ::testing::PrintToString(Sim->Journal());
    ASSERT_EQ(Answers.Count("Recovery failed!"), 1) << ::testing::PrintToString(Answers.Lines);
    EXPECT_EQ(Answers.Lines[0], RecoveryFailedAbortQuestion);
    EXPECT_EQ(Aborts(), 1u);
    EXPECT_EQ(Answers.Count(CouldNotAbortText), 0);
    EXPECT_TRUE(Opener.Opened.empty());
}

// The reported ID belongs to no stored experiment, so there is nothing to restore. The first No
// answers the question raised by the connection; the second belongs to the direct call, which is
// made to see the handled flag. It must be true even though the user declined.
TEST_F(VKTRecovery, AnUnknownExperimentsRunAnsweredNoGoesOnWithItsDataAndTheFlagSaysHandled) {
    Answers.Queue = {QF::mrNo, QF::mrNo};
    ConnectPlate({"--buffered", "NO-SUCH-EXPERIMENT", "--held-run"});
    ASSERT_TRUE(Core::pumpUntil([&] { return Answers.Count("Recovery failed!") >= 1; }, 30000));
    bool handled = false;
    GUI()->HandleWarnExpRunning(Plate.Entity.get(), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Answers.Count("Recovery failed!"), 2);
    EXPECT_EQ(Aborts(), 0u);
    EXPECT_EQ(Deletes(), 0u);
    EXPECT_EQ(Rtl::As<VE::IVKTInstrument>(Plate.Entity)->GetStatus(), VD::hgsRun);
}

// The simulator takes the abort command but stays in its run. One abort is therefore noted, the
// could-not-abort text appears, and the deletion is left out, because the instrument is still
// using its data.
TEST_F(VKTRecovery, AnInstrumentThatStaysInItsRunIsNotAbortedAndKeepsItsData) {
    Answers.Queue = {QF::mrYes};
    ConnectPlate({"--buffered", "NO-SUCH-EXPERIMENT", "--held-run", "--abort-ignored"});
    ASSERT_TRUE(Core::pumpUntil([&] { return Answers.Count(CouldNotAbortText) >= 1; }, 30000))
        << ::testing::PrintToString(Answers.Lines);
    EXPECT_EQ(Answers.Count("Recovery failed!"), 1);
    EXPECT_EQ(Aborts(), 1u);
    EXPECT_EQ(Deletes(), 0u);
}

// Without "--held-run" the plate is idle and only has data left over, so the question is about
// deleting and not about aborting. The first answer keeps the data, the second, from the direct
// call, removes them.
TEST_F(VKTRecovery, AnIdleInstrumentsDataAreDeletedOnlyWhenTheUserSaysYes) {
    Answers.Queue = {QF::mrNo, QF::mrYes};
    ConnectPlate({"--buffered", "NO-SUCH-EXPERIMENT"});
    ASSERT_TRUE(Core::pumpUntil([&] { return Answers.Count("There is data on the instrument") >= 1; }, 30000))
        << ::testing::PrintToString(Answers.Lines);
    EXPECT_EQ(Answers.Lines[0], ViewKit::CUIMessageText(DeleteOldDataQuestion)) << "bars are line breaks";
    EXPECT_EQ(Deletes(), 0u);
    bool handled = false;
    GUI()->HandleWarnExpRunning(Plate.Entity.get(), handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(Core::pumpUntil([&] { return Deletes() >= 3; }, 30000));
    EXPECT_EQ(Aborts(), 0u);
    EXPECT_EQ(Answers.Count("Recovery failed!"), 0);
}

// ---- The overview

class VKTOverview : public VKTFamily {
protected:
    void TearDown() override {
        // The pane is not in Freed, so it is freed here, before the family's tear-down releases
        // the application and the plate it shows.
        if (Pane) Pane->Free();
        Pane = nullptr;
        VKTFamily::TearDown();
    }
    // Keeps the pane in the fixture for Update and the tear-down. It is meant to be called once
    // per test: a second call would replace the pointer and the first pane would not be freed.
    TVKTOverviewPane* Open() {
        Pane = Rtl::New<TVKTOverviewPane>(nullptr);
        Pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
        Pane->Initialize();
        Pane->SetBounds(0, 0, 820, 420);
        return Pane;
    }
    // Runs the action update on demand, so that a test decides when the pane looks at the
    // instrument again and can show that repeated updates have no further effect.
    void Update() { Pane->actlOverview->UpdateActions(); }
    // Counts the plate type commands that arrived at the simulator. The tests use it to tell one
    // push from a push at every update.
    std::size_t PlateTypesSent() { return Sim ? Sim->JournalLines("DATA 1201").size() : 0; }
    Intf<VE::IVKTInstrument> Plate_() { return Rtl::As<VE::IVKTInstrument>(Plate.Entity); }
    // A stored kit the kit query finds (its sample-editor template).
    void StoreKit(const std::string& name) {
        // The template is named and put into the kit before the kit is filed, so the stored kit
        // has it. The queries are settled last; only then can the overview count on finding the
        // new kit.
        Intf<IEMRoot> kit = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("ExperimentKit", nullptr, name);
        Intf<BaseModel::IEMTemplate> editor =
            Rtl::As<BaseModel::IEMTemplate>(BaseRuntime::Schema()->CreateObject("Template", nullptr, ""));
        editor->SetName("SampleEditor");
        Rtl::As<BaseStore::IEMList>(Rtl::As<BaseModelSupport::IEMExperimentKit>(kit)->GetTemplates())
            ->Add(Rtl::As<IEMRoot>(editor).get());
        ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(kit.get(), "kit"));
        Store.SettleQueries();
    }
    // Chooses the first macro and types the plate ID when the dialog shows.
    void AnswerMacroDialog(const std::string& plateID, bool ok = true) {
        // Must be called before the action is executed, since the dialog blocks there. The values
        // are captured by copy because this function has returned long before the timer fires.
        QTimer::singleShot(0, [plateID, ok] {
            auto* dialog = dynamic_cast<TVKTCreateExpFromMacro*>(UiKit::TControl::FromWidget(QApplication::activeModalWidget()));
            ASSERT_TRUE(dialog);
            dialog->edPlateID->SetText(plateID);
            if (ok) EXPECT_TRUE(dialog->ClickOK()) << dialog->ReasonText();
            else dialog->ClickCancel();
        });
    }
    TVKTOverviewPane* Pane = nullptr;
};

// Two conditions are told apart here. The panel follows the mixed mode and is enabled, while the
// group and its buttons also need a connection and stay disabled.
TEST_F(VKTOverview, WhileDisconnectedThePlateChoiceAndTheMacroAreDisabled) {
    // The GUI service's name of the overview is the pane factory's key of the class.
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("TVKTOverviewPane"));
    Open();
    EXPECT_EQ(Pane->Caption(), "");
    EXPECT_EQ(Pane->gbExpCreation->Caption(), "Experiment Creation");
    EXPECT_EQ(Pane->gbTogglePlateSensor->Caption(), "Plate Type");
    EXPECT_EQ(Pane->rbWhitePlates->Caption(), "&White Plates");
    EXPECT_EQ(Pane->btnNewFromMacro->Caption(), "New Experiment from Macro");
    EXPECT_EQ(Pane->lblAppTitle->Caption(), App->GetTitle());
    Pane->SetVersion("7.1");
    EXPECT_EQ(Pane->lblVersionDesc->Caption(), "Version 7.1");
    // The stored instrument is the default one but not connected.
    Intf<Instr::IEMInstrument> idle = NewInstrument("Idle plate", true, false);
    Rtl::As<VE::IVKTInstrument>(idle)->SetPlateSensor(VE::psMixed);
    Manager->SetActiveInstrument(idle.get());
    Update();
    EXPECT_FALSE(Pane->actNewExpFromMacro->Enabled);
    EXPECT_FALSE(Pane->btnNewFromMacro->Enabled());
    EXPECT_TRUE(Pane->pnlTogglePlateSensor->Enabled()) << "mixed mode";
    EXPECT_FALSE(Pane->gbTogglePlateSensor->Enabled());
    EXPECT_FALSE(Pane->rbWhitePlates->Enabled());
    EXPECT_FALSE(Pane->rbClearPlates->Enabled());
    // Without a default instrument: all off, white shown.
    Manager->GetComputer()->SetActiveKnownInstrument(nullptr);
    Manager->SetActiveInstrument(nullptr);
    ASSERT_FALSE(Manager->GetActiveInstrument());
    Pane->UpdatePlateSensorCaption();
    EXPECT_FALSE(Pane->pnlTogglePlateSensor->Enabled());
    EXPECT_TRUE(Pane->rbWhitePlates->Checked());
    EXPECT_FALSE(Pane->rbClearPlates->Checked());
    // A standard action binds its button.
    auto* action = Rtl::New<UiKit::TAction>(Pane);
    action->Caption = "New Experiment";
    int ran = 0;
    action->OnExecute = [&](Rtl::TObject*) { ++ran; };
    Pane->SetActionNewExperiment(action);
    Pane->btnNewExperiment->Click();
    EXPECT_EQ(ran, 1);
}

// Counts the commands over the whole life of a choice: 1 after the sensor was set to clear, still
// 1 after the switch to mixed mode, 2 after the user's click, and no more through further updates.
// An update that sent the type each time would flood the instrument.
TEST_F(VKTOverview, ThePlateChoiceIsPushedOnceOnReconnectingAndOnTheUsersClickInMixedMode) {
    ConnectPlate(); // white plates
    Open();
    Plate_()->SetPlateSensor(VE::psClear);
    Update();
    EXPECT_TRUE(Pane->rbClearPlates->Checked());
    EXPECT_FALSE(Pane->gbTogglePlateSensor->Enabled()) << "fixed by the sensor";
    // The command reaches the simulator some time after the update, so the loop is run until it is
    // noted. Only then do the two further updates mean anything.
    ASSERT_TRUE(Core::pumpUntil([&] { return PlateTypesSent() >= 1; }, 30000));
    Update();
    Update();
    EXPECT_EQ(PlateTypesSent(), 1u) << "once";
    // Mixed mode: the choice is the user's; the buttons follow the instrument's plate type.
    Plate_()->SetPlateSensor(VE::psMixed);
    Update();
    EXPECT_TRUE(Pane->gbTogglePlateSensor->Enabled());
    EXPECT_TRUE(Pane->rbWhitePlates->Enabled());
    EXPECT_EQ(PlateTypesSent(), 1u);
    // The user's click (checking the button runs its click).
    Pane->rbWhitePlates->SetChecked(true);
    EXPECT_TRUE(Core::pumpUntil([&] { return PlateTypesSent() >= 2; }, 30000));
    Update();
    EXPECT_TRUE(Pane->rbWhitePlates->Checked());
    // The buttons follow the type the instrument reports. The test waits for that report before it
    // updates again, otherwise the old type could still be read.
    EXPECT_TRUE(Core::pumpUntil([&] { return Plate_()->GetPlateType() == VD::hptWhite; }, 30000));
    Update();
    Update();
    EXPECT_TRUE(Pane->rbWhitePlates->Checked());
    EXPECT_EQ(PlateTypesSent(), 2u) << ::testing::PrintToString(Sim->JournalLines("DATA 1201"));
    Grab(Pane->Widget(), "vkt-overview.png");
    // Reconnected with clear plates in the drawer: the white choice is pushed once.
    Plate.Entity->Disconnect(false);
    ASSERT_TRUE(Core::pumpUntil([&] { return Plate.Entity->GetState() == Instr::isDisconnected; }, 10000));
    Update();
    EXPECT_FALSE(Pane->gbTogglePlateSensor->Enabled());
    const std::size_t before = PlateTypesSent();
    Plate.Entity->Connect(Manager->GetComputer().get(), App->GetDispatcher().get(), true, false, false);
    ASSERT_TRUE(Core::pumpUntil([&] { return Plate.Entity->GetState() == Instr::isConnected; }, 30000));
    Update();
    Update();
    // At most one push is allowed for the reconnection: with 2 noted before, 2 or 3 pass and 4
    // would fail. None is accepted too, as long as the plate ends up white.
    EXPECT_LE(PlateTypesSent() - before, 1u);
    EXPECT_EQ(Plate_()->GetPlateType(), VD::hptWhite);
}

// Walks through three ends of the macro: cancelled while waiting for a plate, refused because of
// the bar code, and cancelled in the dialog. After each the messages show how far it got.
TEST_F(VKTOverview, TheMacroWaitsWithTheInsertPlateTextAndAMismatchAnsweredNoCreatesNothing) {
    ConnectPlate({}, false);
    StoreKit("Plate kit");
    Open();
    Update();
    ASSERT_TRUE(Pane->actNewExpFromMacro->Enabled);
    // A standby instrument (no plate): the insert-plate text, cancelled.
    Plate_()->SetUseBarCode(false);
    AnswerMacroDialog("PLATE-1");
    Answers.Queue = {QF::mrCancel};
    Pane->actNewExpFromMacro->Execute();
    EXPECT_EQ(Pane->SelectedMacro, "Plate kit");
    EXPECT_EQ(Pane->PlateID(), "PLATE-1") << "taken without a bar code check";
    ASSERT_EQ(Answers.Lines.size(), 1u);
    EXPECT_EQ(Answers.Lines[0], ViewKit::CUIMessageText(InsertPlateText));
    // The plate ID goes into the macro's experiment before its run, once.
    Intf<IEMRoot> made = NewExperiment("Kit experiment", false);
    bool cancel = false;
    // Called directly in place of a real kit run. The plate ID is written into the experiment and
    // then emptied in the pane, so it cannot slip into a later experiment.
    Pane->HandleExpKitBeforeRun(nullptr, Rtl::As<BaseModel::IEMExperiment>(made).get(), cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(PlateRunKit::ProgramsOf(made.get())->GetPlateID(), "PLATE-1");
    EXPECT_EQ(Pane->PlateID(), "");
    // With the bar code checked, a different plate ID answered No ends it all: no plate ID, no wait.
    Plate_()->SetUseBarCode(true);
    Answers.Lines.clear();
    Answers.Queue = {QF::mrNo};
    AnswerMacroDialog("OTHER-PLATE");
    Pane->actNewExpFromMacro->Execute();
    ASSERT_EQ(Answers.Lines.size(), 1u) << ::testing::PrintToString(Answers.Lines);
    EXPECT_EQ(Answers.Lines[0], ViewKit::CUIMessageText(PlateIDMismatchQuestion));
    EXPECT_EQ(Pane->PlateID(), "");
    // Cancelled dialog: nothing asked.
    Answers.Lines.clear();
    AnswerMacroDialog("", false);
    Pane->actNewExpFromMacro->Execute();
    EXPECT_TRUE(Answers.Lines.empty());
}

// The plate is held in an earlier run and is therefore neither ready nor waiting for a plate. The
// box must name the instrument's status instead of asking for a plate to be inserted.
TEST_F(VKTOverview, AnInstrumentInAnotherStateIsNotReadyWithItsStatus) {
    ConnectPlate({"--buffered", "EARLIER", "--held-run"}, false);
    StoreKit("Plate kit");
    Answers.Queue = {QF::mrNo}; // the earlier run's question, if the service were loaded
    Open();
    Update();
    // Switched off so that the empty plate ID from the dialog raises no mismatch question in front
    // of the message that is tested.
    Plate_()->SetUseBarCode(false);
    // Cleared after the connection, so the single message counted below can only stem from the
    // macro.
    Answers.Lines.clear();
    Answers.Queue = {QF::mrCancel};
    AnswerMacroDialog("");
    Pane->actNewExpFromMacro->Execute();
    ASSERT_EQ(Answers.Lines.size(), 1u);
    EXPECT_EQ(Answers.Lines[0],
              ViewKit::CUIMessageText(Core::Format(NotReadyText, {Plate.Entity->StatusAsStr()})));
    // The check above builds its expected text from the same constant as the pane. This one pins
    // the wording itself.
    EXPECT_NE(Answers.Lines[0].find("Instrument is not ready: "), std::string::npos);
}

} // namespace VKTFamilyUITests
