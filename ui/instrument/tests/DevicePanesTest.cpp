// The instrument panes package loaded by file name, as the service manager loads it (this executable does not
// link it): the firmware loader window reached through the shell's class reference, fed as the application
// object feeds it, and the run-simulation window found by its class name.

#include "platform/core/MainLoop.h"
#include "platform/rtl/Packages.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/intZDCoreUI.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QProgressBar>
#include <QWidget>

#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace DevicePanesTests {

using BaseViews::IFirmwareLoaderDlg;
using BaseViews::ISelfAwareUI;
using Rtl::Intf;
namespace CoreUI = BaseViews::intZDCoreUI;

// The path starts from the program's own folder, so the working directory doesn't matter. The
// package test also passes this string to dlopen, so both calls mean the same library file.
std::string PackageFile() { return Rtl::ProgramFolder() + "/libDevicePanes.so"; }

// Screenshots stay in the build folder (screenshots/devicepanes).
void Shoot(QWidget* widget, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::current_path() / "screenshots" / "devicepanes";
    // QPixmap's save makes no folders, so the whole path has to exist first; folders that are
    // already there are no error.
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((shots / (name + ".png")).string()))) << name;
}

// Records the paints of a whole window, in the order they come, into a shared record (a control that repaints
// itself may have a piece of its window painted under it: that is not the window's refresh).
class TPaintRecorder : public QObject {
public:
    // Keeps the widget as a bare pointer and the record as a reference, so both must outlive the
    // recorder's use of them.
    TPaintRecorder(QWidget* widget, std::string name, std::vector<std::string>& record)
        : FWidget(widget), FName(std::move(name)), FRecord(record) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // The event's rect is the bounding box of the area to paint. On a 200 x 100 window, a
        // repaint of a 50 x 20 piece differs from the widget's rect and is left out.
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->rect() == FWidget->rect())
            FRecord.push_back(FName);
        // False passes the event on, so the widget still paints itself as it would without the
        // recorder.
        return false;
    }

private:
    QWidget* FWidget;
    std::string FName;
    // Recorders of different windows append to the same vector, which is what makes the order
    // between windows testable.
    std::vector<std::string>& FRecord;
};

// The package for the tests of one suite, the loader made through the shell as the application object makes it.
class FirmwareLoader : public ::testing::Test {
protected:
    // Loaded once per suite, not per test. The class references are set while the package is
    // loaded, so this must come before any SetUp that makes a window through them.
    static void SetUpTestSuite() { Package = Rtl::LoadPackage(PackageFile()); }
    static void TearDownTestSuite() {
        if (Package) Rtl::UnloadPackage(Package);
        // RunSimulation inherits this static, so the handle is cleared here; otherwise a failed
        // load in the next suite could be hidden by a stale value.
        Package = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(Package, nullptr);
        Dialog = CoreUI::CreateAndDisplayFirmwareLoader(nullptr);
        ASSERT_TRUE(Dialog);
        // The dialog interface has no access to the controls, so the object behind it is fetched
        // and cast to a form, in which they can be found by name.
        Form = dynamic_cast<UiKit::TForm*>(Rtl::Supports<ISelfAwareUI>(Dialog)->GetSelf());
        ASSERT_NE(Form, nullptr);
        // Handles the show and first paint events now, so that they don't turn up in the middle of
        // a test.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (Dialog) {
            // A second reference under the plain interface is taken before Dialog lets go, so the
            // window stays held until FreeInterface gets it. This happens per test, before the
            // suite unloads the library that holds the window's code.
            Intf<Rtl::IInterface> plain(Dialog.get());
            Dialog = nullptr;
            CoreUI::FreeInterface(plain);
        }
    }
    // Finds a control of the form by name and type. A missing name and a wrong type both end as
    // null, since dynamic_cast passes null through. ASSERT can't be used in a function that
    // returns a value, so the failure is recorded and the null goes back to the caller.
    template <class T>
    T* Control(const char* name) {
        auto* control = dynamic_cast<T*>(Form->FindComponent(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    std::string Percent() { return Control<UiKit::TLabel>("lblPercent")->Caption(); }
    QProgressBar* Bar() { return qobject_cast<QProgressBar*>(Control<UiKit::TControl>("ProgressBar")->Widget()); }

    static inline Rtl::HMODULE Package = nullptr;
    Intf<IFirmwareLoaderDlg> Dialog;
    // Borrowed from Dialog, not owned: it is valid until TearDown frees the window.
    UiKit::TForm* Form = nullptr;
};

TEST_F(FirmwareLoader, TheWindowItsControlsAndTexts) {
    EXPECT_EQ(Form->ClassName(), std::string("TfrmFirmwareLoader"));
    EXPECT_EQ(Dialog->GetCaption(), "Firmware Loader");
    EXPECT_TRUE(Form->Widget()->isVisible()) << "made and displayed";
    EXPECT_FALSE(Form->Widget()->isModal());
    // No buttons on the title bar.
    const Qt::WindowFlags flags = Form->Widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // The three hints are joined into one mask, so a single button on the title bar is enough to
    // fail.
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    struct Row {
        const char* Edit;
        const char* Label;
        const char* Caption;
    };
    for (const Row& r : {Row{"edtName", "lblName", "Name:"}, Row{"edtVersion", "lblVersion", "Version:"},
                         Row{"edtSource", "lblSource", "Source:"}}) {
        auto* edit = Control<UiKit::TEdit>(r.Edit);
        auto* label = Control<UiKit::TLabel>(r.Label);
        ASSERT_TRUE(edit && label);
        EXPECT_TRUE(edit->ReadOnly()) << r.Edit;
        EXPECT_EQ(label->Caption(), r.Caption);
        EXPECT_EQ(label->FocusControl(), edit);
        EXPECT_LT(label->Left(), edit->Left()) << "the label stands left of its edit";
    }
    ASSERT_NE(Control<UiKit::TLabel>("lblMessage"), nullptr);
    ASSERT_NE(Bar(), nullptr);
    // Values are read back from their controls.
    Dialog->SetFWName("Step processor");
    Dialog->SetVersion("V2.22");
    Dialog->SetSource("Application");
    Dialog->SetMsg("Loading...");
    EXPECT_EQ(Control<UiKit::TEdit>("edtName")->Text(), "Step processor");
    EXPECT_EQ(Dialog->GetFWName(), "Step processor");
    EXPECT_EQ(Dialog->GetVersion(), "V2.22");
    EXPECT_EQ(Dialog->GetSource(), "Application");
    EXPECT_EQ(Dialog->GetMsg(), "Loading...");
    EXPECT_EQ(Control<UiKit::TLabel>("lblMessage")->Caption(), "Loading...");
    // 37 of 120 gives the screenshot a partly filled bar.
    Dialog->SetStepCount(120);
    Dialog->SetStep(37);
    Shoot(Form->Widget(), "firmware-loader");
    Dialog->SetCaption("Thermion Firmware Loader");
    EXPECT_EQ(Dialog->GetCaption(), "Thermion Firmware Loader");
    EXPECT_EQ(Form->Widget()->windowTitle().toStdString(), "Thermion Firmware Loader");
}

TEST_F(FirmwareLoader, ThePercentIsTheWholePartOfStepsDoneOverTheStepCount) {
    struct Case {
        std::int32_t Count, Step;
        const char* Shown;
    };
    // The fraction is cut, not rounded: 37 of 120 is 30.83 and shows 30%, 2 of 3 is 66.67 and
    // shows 66%, 1 of 120 is 0.83 and shows 0%.
    for (const Case& c : {Case{120, 37, "30%"}, Case{120, 120, "100%"}, Case{3, 2, "66%"}, Case{120, 1, "0%"},
                          Case{7, 0, "0%"}}) {
        Dialog->SetStepCount(c.Count);
        Dialog->SetStep(c.Step);
        EXPECT_EQ(Percent(), c.Shown) << c.Step << " of " << c.Count;
        EXPECT_EQ(Dialog->GetStep(), c.Step);
        EXPECT_EQ(Dialog->GetStepCount(), c.Count);
        EXPECT_EQ(Bar()->value(), c.Step);
        EXPECT_EQ(Bar()->maximum(), c.Count);
    }
}

TEST_F(FirmwareLoader, AStepCountOfNothingShowsNothingDone) {
    // A download that has not told its size: the count is 0 (as the first announcement of a small image gives).
    for (std::int32_t step : {0, 5}) {
        // Sets a count of 10 again in each pass, because the 0 left by the pass before would hold
        // the step at 0 and the case of 5 would never be reached.
        Dialog->SetStepCount(10);
        Dialog->SetStep(step);
        Dialog->SetStepCount(0);
        EXPECT_EQ(Percent(), "0%") << step;
        EXPECT_EQ(Dialog->GetStepCount(), 0);
        EXPECT_EQ(Dialog->GetStep(), 0) << "the bar's position stays within its maximum";
    }
}

TEST_F(FirmwareLoader, TheStepCountBeforeTheStepKeepsTheBarConsistent) {
    struct Case {
        std::int32_t Count, Step, Position;
    };
    // A step outside the range is held at the nearer end: 80 of 50 stays at 50, and -3 becomes 0.
    // The count goes first because the step is held against the current maximum; after a count of
    // 50, a step of 250 set before the new count of 500 would stop at 50.
    for (const Case& c : {Case{500, 250, 250}, Case{50, 80, 50}, Case{40, -3, 0}}) {
        Dialog->SetStepCount(c.Count);
        Dialog->SetStep(c.Step);
        EXPECT_EQ(Dialog->GetStep(), c.Position);
        EXPECT_GE(Bar()->value(), Bar()->minimum());
        EXPECT_LE(Bar()->value(), Bar()->maximum());
    }
    // A count brought below the position takes the position with it.
    Dialog->SetStepCount(100);
    Dialog->SetStep(90);
    // The position falls from 90 to 60, and the percentage must follow without a call of SetStep:
    // 60 of 60 is 100%.
    Dialog->SetStepCount(60);
    EXPECT_EQ(Dialog->GetStep(), 60);
    EXPECT_EQ(Percent(), "100%");
}

TEST_F(FirmwareLoader, EachRealChangeRefreshesOnceMainWindowFirstAndTheCaptionNever) {
    UiKit::TForm main;
    main.SetClientSize(200, 100);
    main.Show();
    UiKit::TScreen::Instance().SetMainForm(&main);
    // Clears the paints that showing the main window causes, before the recorders are installed.
    QCoreApplication::processEvents();
    std::vector<std::string> paints;
    TPaintRecorder mainPaints(main.Widget(), "main", paints);
    TPaintRecorder loaderPaints(Form->Widget(), "loader", paints);
    const std::vector<std::string> once{"main", "loader"};
    struct Case {
        const char* What;
        std::function<void()> Set;
    };
    // The step count stands before the step, so that 37 lies within the maximum when its turn
    // comes.
    const std::vector<Case> cases{
        {"name", [&] { Dialog->SetFWName("Temp processor"); }},
        {"version", [&] { Dialog->SetVersion("V1.1"); }},
        {"source", [&] { Dialog->SetSource("File"); }},
        {"message", [&] { Dialog->SetMsg("Loading..."); }},
        {"step count", [&] { Dialog->SetStepCount(120); }},
        {"step", [&] { Dialog->SetStep(37); }},
    };
    for (const Case& c : cases) {
        paints.clear();
        // No events are processed between the setter and the check, so a paint that was merely
        // queued would be missing from the record: the setter itself has to paint.
        c.Set();
        EXPECT_EQ(paints, once) << c.What << ": a change repaints the main window, then the loader, at once";
        paints.clear();
        c.Set();
        EXPECT_TRUE(paints.empty()) << c.What << ": the same value again refreshes nothing";
    }
    paints.clear();
    Dialog->SetCaption("Another title");
    EXPECT_TRUE(paints.empty()) << "the caption is stored without a refresh";
    // The form is a local of this test, so the screen must let go of it before it is destroyed.
    UiKit::TScreen::Instance().ForgetMainForm(&main);
}

TEST_F(FirmwareLoader, ARefreshRunsTheCallsWorkersWaitFor) {
    // A worker waits for the main thread while the download holds it: the refresh runs its call.
    auto waitingWorker = [](std::atomic<bool>& ran) {
        // The worker blocks in send until the main thread runs its call. It writes to the test's
        // own flag, so the flag must live until the worker is joined.
        std::thread worker([&ran] { Core::send([&ran] { ran = true; }); });
        // Waits until the call is queued, for at most 400 x 5 ms, about two seconds; without this
        // the setter could refresh before there is anything to run.
        for (int i = 0; i < 400 && !Core::detail::SendsPending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return worker;
    };
    // Set before the worker exists: this change refreshes too and would otherwise run the waiting
    // call, and the same text below then counts as no change.
    Dialog->SetMsg("first");
    std::atomic<bool> ran{false};
    std::thread worker = waitingWorker(ran);
    ASSERT_TRUE(Core::detail::SendsPending());
    Dialog->SetMsg("first");
    EXPECT_FALSE(ran) << "no change, no refresh";
    Dialog->SetMsg("second");
    EXPECT_TRUE(ran) << "the refresh ran the worker's call";
    // A refresh that did not run it leaves the worker waiting: let it go before ending.
    while (!ran) Core::processSent();
    worker.join();
}

// The window without the suite's loader: the package on its own.
TEST(DevicePanesPackage, TheLoaderAndProgressClassesAreSetWhileThePackageIsLoaded) {
    EXPECT_EQ(CoreUI::FirmwareLoaderClass, nullptr);
    EXPECT_EQ(CoreUI::ZTProgressDlgClass, nullptr);
    EXPECT_EQ(Rtl::GetClass("TfrmFirmwareLoader"), nullptr);
    const std::string file = PackageFile();
    Rtl::HMODULE module = Rtl::LoadPackage(file);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(CoreUI::FirmwareLoaderClass, nullptr);
    EXPECT_EQ(std::string(CoreUI::FirmwareLoaderClass->ClassName()), "TfrmFirmwareLoader");
    // Asked of the class reference, so no window has to be made to learn which interfaces it
    // offers.
    EXPECT_TRUE(CoreUI::FirmwareLoaderClass->Supports(IFirmwareLoaderDlg::IID));
    EXPECT_TRUE(CoreUI::FirmwareLoaderClass->Supports(ISelfAwareUI::IID));
    EXPECT_NE(Rtl::GetClass("TRunSimulationDlg"), nullptr);
    ASSERT_NE(CoreUI::ZTProgressDlgClass, nullptr);
    EXPECT_TRUE(CoreUI::ZTProgressDlgClass->Supports(BaseViews::IZTProgressDlg::IID));
    Rtl::UnloadPackage(module);
    // With RTLD_NOLOAD, dlopen loads nothing and returns a handle only for a library that is still
    // in memory, so null proves that the unload really removed it.
    EXPECT_EQ(dlopen(file.c_str(), RTLD_NOLOAD | RTLD_LAZY), nullptr) << "the library stayed loaded";
    // The class lived in the library, so a reference left set would point into memory that is
    // gone. Making a window must then raise an error.
    EXPECT_EQ(CoreUI::FirmwareLoaderClass, nullptr);
    EXPECT_EQ(CoreUI::ZTProgressDlgClass, nullptr);
    EXPECT_ANY_THROW(CoreUI::CreateZTProgressDialog(nullptr));
    EXPECT_EQ(Rtl::GetClass("TRunSimulationDlg"), nullptr);
    EXPECT_ANY_THROW(CoreUI::CreateAndDisplayFirmwareLoader(nullptr)) << "nothing left to make the window of";
}

// The progress window the instrument search shows, made through the shell as the finder makes it.
TEST_F(FirmwareLoader, TheProgressWindowShowsItsTextAndStepsWithinItsMaximumUntilClosed) {
    Intf<BaseViews::IZTProgressDlg> progress = CoreUI::CreateZTProgressDialog(nullptr);
    ASSERT_TRUE(progress);
    auto* form = dynamic_cast<UiKit::TForm*>(Rtl::Supports<ISelfAwareUI>(progress)->GetSelf());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->Widget()->isVisible()) << "shown by its start only";
    progress->Start("Searching for instruments...", "Thermion", 6);
    EXPECT_TRUE(form->Widget()->isVisible());
    EXPECT_EQ(form->Caption(), "Thermion");
    auto* text = dynamic_cast<UiKit::TLabel*>(form->FindComponent("lblText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Caption(), "Searching for instruments...");
    auto* bar = qobject_cast<QProgressBar*>(dynamic_cast<UiKit::TControl*>(form->FindComponent("ProgressBar"))->Widget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 0);
    progress->StepIt();
    EXPECT_EQ(bar->value(), 1);
    Shoot(form->Widget(), "progress");
    // From 1, three steps lead to 4; five more would make 9, which is held at the maximum of 6.
    progress->StepBy(3);
    EXPECT_EQ(bar->value(), 4);
    progress->StepBy(5);
    EXPECT_EQ(bar->value(), 6) << "kept within its maximum";
    // A second search starts from nothing.
    progress->Start("Searching for instruments...", "Thermion", 2);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 2);
    progress->Close();
    EXPECT_FALSE(form->Widget()->isVisible());
    // The same hand-over as in TearDown, done here because the fixture knows nothing of this
    // window.
    Intf<Rtl::IInterface> plain(progress.get());
    progress = nullptr;
    CoreUI::FreeInterface(plain);
}

// Derives from the loader's fixture for the loading and unloading of the package. SetUp and
// TearDown replace the base's without calling them, so no loader window is made, Dialog and Form
// stay null, and the base's control helpers can't be used here.
class RunSimulation : public FirmwareLoader {
protected:
    void SetUp() override {
        ASSERT_NE(Package, nullptr);
        Rtl::TClass cls = Rtl::GetClass("TRunSimulationDlg");
        ASSERT_NE(cls, nullptr);
        // Made from the registered class and without an owner, so TearDown has to free it.
        Dlg = dynamic_cast<UiKit::TForm*>(cls->Create());
        ASSERT_NE(Dlg, nullptr);
    }
    void TearDown() override {
        if (Dlg) Dlg->Free();
    }
    UiKit::TForm* Dlg = nullptr;
};

TEST_F(RunSimulation, StopSimulationHidesTheWindowAndClosingOnlyHidesIt) {
    EXPECT_EQ(Dlg->Caption(), "Run Simulation in progress...");
    EXPECT_TRUE(Dlg->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* ok = dynamic_cast<UiKit::TButton*>(Dlg->FindComponent("OKBtn"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Caption(), "Stop Simulation");
    EXPECT_TRUE(qobject_cast<QPushButton*>(ok->Widget())->isDefault());
    struct Case {
        const char* How;
        std::function<void()> End;
    };
    // The three ways of ending run on the same object, so each pass after the first also proves
    // that a hidden window can be shown again.
    for (const Case& c : {Case{"Stop Simulation", [&] { ok->Click(); }}, Case{"closed", [&] { Dlg->Close(); }},
                          Case{"closed by its frame", [&] { Dlg->Widget()->close(); }}}) {
        Dlg->Show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Dlg->Widget()->isVisible()) << c.How;
        // The text is compared through std::string, since comparing two char pointers would
        // compare addresses. The picture is taken before the window is ended, while it is still on
        // show.
        if (c.How == std::string("Stop Simulation")) Shoot(Dlg->Widget(), "run-simulation");
        c.End();
        // Runs what the closing may have posted, so that a hide or a destruction that comes late
        // is seen by the checks.
        QCoreApplication::processEvents();
        EXPECT_FALSE(Dlg->Widget()->isVisible()) << c.How;
        EXPECT_FALSE(Dlg->Destroying()) << c.How << ": the object stays for its owner";
        EXPECT_TRUE(Dlg->Closed()) << c.How;
    }
}

} // namespace DevicePanesTests
