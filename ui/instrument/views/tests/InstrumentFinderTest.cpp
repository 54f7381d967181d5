// The standard instrument finder and the self-test routine offscreen, against the carousel simulator on
// pseudo-terminals entered as "COM<n>" ports, with the family's own detector in the instrument manager's chain
// (and detectors of the tests' own behind it). The application object is the real one; its message hooks show the
// main window's message box, answered from inside its modal loop. The panes' two dialogs are hooks the tests set.

#include "ui/instrument/views/impAT_GUI.h"
#include "ui/instrument/views/impStdInstrumentFinder.h"

#include "app/application/impZDApplication.h"
#include "app/mainwindow/fMainDialogs.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/util/system/tcGUI.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/uService.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace InstrumentFinderTests {

using namespace CarouselTesting;
using namespace DeviceModel::intZDInstrument;
using namespace DeviceViews;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;
using Clock = std::chrono::steady_clock;

// ---- Pieces of the tests' own

// The application service as far as the finder needs it: it answers IEMApplication with the application object.
class TFinderAppService : public BaseRuntime::TService {
    TN_CLASS(TFinderAppService, BaseRuntime::TService)
public:
    // Set by SetUp before the service is loaded and cleared by TearDown after it is unloaded. It
    // is a plain pointer and keeps nothing alive; the fixture's own App reference does that, so
    // the two must be set and dropped together.
    static inline BaseAppViews::TEMApplication* App = nullptr;
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        // The application's interface is asked of the application object itself, so the caller
        // gets the very object the fixture made. While App is null the request falls through to
        // the service's own answer, like a request for another interface.
        if (App && iid == BaseViews::IEMApplication::IID)
            return static_cast<BaseViews::IEMApplication*>(App)->QueryInterface(iid, obj);
        return BaseRuntime::TService::QueryInterface(iid, obj);
    }
};
// The alias is the name by which SetUp loads the service and TearDown unloads it; the three
// strings have to stay the same.
const Rtl::TClassAliasRegistrar RegisterAppService(TFinderAppService::StaticClass(), "FinderTestApplication");

// The progress dialog as a recorder: what it was told, in order, and when it was closed and freed.
struct TProgressLog {
    // Steps are not listed one by one: the entry for the close carries the position reached, so a
    // whole detection compares as two strings, one for the start and one for the close.
    std::vector<std::string> Calls;
    // Stays at -1 until Start is called, which keeps "never started" apart from a start with a
    // maximum of 0.
    std::int32_t Maximum = -1;
    std::int32_t Position = 0;
    // Counted by the recorder's constructor and destructor. One made and one freed after a
    // detection shows that the dialog was released and that no second one was opened.
    int Made = 0, Freed = 0;
    Clock::time_point ClosedAt, FreedAt;
};
// Global because the dialog is made from a registered class, which leaves a test no instance to
// ask. It outlives the dialog, so the destructor can still write to it, and a test resets it by
// assigning a fresh log.
TProgressLog Progress;

// Stands in for the real dialog through ZTProgressDlgClass. It writes into Progress instead of
// drawing, so the log can still be read after the dialog itself has been freed.
class TRecordingProgress : public Rtl::TComponent, public BaseViews::IZTProgressDlg, public BaseViews::ISelfAwareUI {
    TN_CLASS(TRecordingProgress, Rtl::TComponent, BaseViews::IZTProgressDlg, BaseViews::ISelfAwareUI)
public:
    TRecordingProgress() { ++Progress.Made; }
    ~TRecordingProgress() override {
        ++Progress.Freed;
        Progress.FreedAt = Clock::now();
    }
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return Rtl::TComponent::QueryInterface(iid, obj); }
    // Interface references do not count here: dropping the last one leaves the object alive. The
    // destructor therefore runs only on an explicit delete or through an owning component, and
    // that is what makes Progress.Freed a real check.
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }
    void Start(const std::string& text, const std::string& caption, std::int32_t maximum) override {
        Progress.Calls.push_back("start " + text + "|" + caption);
        Progress.Maximum = maximum;
        // A new start counts from 0 again, so the position noted at the close belongs to the
        // latest start alone.
        Progress.Position = 0;
    }
    void StepIt() override { ++Progress.Position; }
    void StepBy(std::int32_t count) override { Progress.Position += count; }
    void Close() override {
        Progress.Calls.push_back("close at " + std::to_string(Progress.Position));
        Progress.ClosedAt = Clock::now();
    }
    Rtl::TObject* GetSelf() override { return this; }
};
const Rtl::TClassRegistrar RegisterProgress(TRecordingProgress::StaticClass());

// Detectors behind the family's: one that notes the ports it is asked about, one that raises.
std::vector<std::string> AskedPorts;
// Filled in step with AskedPorts, one cursor for one port asked. SetUp does not empty it, so a
// test that compares it has to clear it first.
std::vector<BaseRuntime::tcGUI::TCursor> CursorsWhileAsked;
class TNotingDetector : public DeviceModel::impZDInstrument::TEMInstrumentDetector {
    TN_CLASS(TNotingDetector, DeviceModel::impZDInstrument::TEMInstrumentDetector)
public:
    bool Detect(Intf<IEMInstrumentSubClass>&, const std::string& portName, BaseRuntime::IQblDispatcherThread*,
                std::string&) override {
        AskedPorts.push_back(portName);
        // The cursor is read during the call because the finder puts the old one back before it
        // returns; afterwards there would be nothing left to see.
        CursorsWhileAsked.push_back(BaseRuntime::tcGUI::GuiHost().ScreenCursor());
        // It claims no instrument, so it never ends the search on a port and never adds a known
        // instrument. It is asked only where the detectors ahead of it found nothing.
        return false;
    }
};
const Rtl::TClassRegistrar RegisterNoting(TNotingDetector::StaticClass());
int Raised = 0;
class TRaisingDetector : public DeviceModel::impZDInstrument::TEMInstrumentDetector {
    TN_CLASS(TRaisingDetector, DeviceModel::impZDInstrument::TEMInstrumentDetector)
public:
    bool Detect(Intf<IEMInstrumentSubClass>&, const std::string& portName, BaseRuntime::IQblDispatcherThread*,
                std::string&) override {
        // Counted before the throw, since nothing after the throw runs. The count is the only
        // trace of the call once the finder has swallowed the error.
        ++Raised;
        throw EInstrument("The detector broke on " + portName + ".", 9999, BaseRuntime::NelkoES_Error);
    }
};
const Rtl::TClassRegistrar RegisterRaising(TRaisingDetector::StaticClass());

// A message box as the person saw it.
struct TShown {
    std::string Caption, Text;
    std::vector<std::string> Buttons;
};

// What the search hook was called with.
struct TSearch {
    std::string Caption, Prompt;
    std::int32_t Mode;
    // KnownId is empty when the finder passed no known instrument. It is copied on entry to the
    // hook, before a successful search replaces the instrument.
    std::string KnownId, DefaultPort;
    // The size alone is kept, so a test can tell that the filter was handed on but not which
    // sub-classes were in it.
    std::size_t FilterSize;
};

// The object has to support IEMNamedObject, because the result is used without a check. The
// temporary reference holds the object while it is asked.
std::string NameOf(Rtl::IInterface* object) {
    return Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object))->GetName();
}

// ---- The fixture

class InstrumentFinder : public ::testing::Test {
protected:
    // Ports are mapped before anything loads, and the application object exists before the service
    // that hands it out. A machine's /dev/ttyS0 is COM1, so number n is mapped as COM(n + 1);
    // where that meets COM7 to COM9, the name still leads nowhere.
    void SetUp() override {
        Core::setMainThread();
        // The ports of the test's table point nowhere until a test starts a simulator on them.
        for (const char* name : {"COM7", "COM8", "COM9"}) Table.Map(name, std::string("/nonexistent/") + name);
        // The machine's own serial ports stay out of the tests' computer: their names point nowhere too.
        for (int n = 0; n < 64; ++n)
            if (std::filesystem::exists("/dev/ttyS" + std::to_string(n)))
                Table.Map("COM" + std::to_string(n + 1), "/nonexistent/ttyS" + std::to_string(n));
        TNModel::SetTNS4IniFolder(Folder.Path().string());
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Manager = Rtl::Supports<IInstrumentManager>(Framework.Load("KORAL_Instrument_Mgr"));
        // A fatal failure here skips the test's body and the rest of SetUp, but TearDown still
        // runs. That is why TearDown has to cope with members that were never filled, such as
        // Answerer.
        ASSERT_TRUE(Manager);
        ASSERT_TRUE(Framework.Load("TNS4_Experiment_Model"));
        App = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->SetTitle("Finder Test");
        TFinderAppService::App = App.get();
        ASSERT_TRUE(Framework.Load("FinderTestApplication"));
        InstallMessageBoxes();
        // The finder's progress dialog is made from this class. Without one the detection fails
        // with error 8005 before it searches, which a test below relies on.
        BaseViews::intZDCoreUI::ZTProgressDlgClass = &TRecordingProgress::StaticClass();
        // The logs are globals and still hold what the previous test left, so they are emptied
        // here rather than trusted to be fresh.
        Progress = TProgressLog();
        AskedPorts.clear();
        Raised = 0;
        Owner = Rtl::NewOwned<UiKit::TForm>();
        Dispatcher = App->GetDispatcher();
        // The hook captures the fixture, so TearDown has to unassign it before the fixture is
        // destroyed. It plays the user's search: it notes the call, takes one answer from
        // SearchAnswers and, on true, looks on SearchPort for real.
        OnDetectInstrumentDlg = [this](const std::string& caption, const std::string& prompt,
                                       BaseRuntime::IQblDispatcherThread* dispatcher, std::int32_t mode,
                                       Intf<IEMKnownInstrument>& known, const TInstrumentSubClassArray& filter,
                                       const std::string& defaultPort) {
            EXPECT_EQ(dispatcher, Dispatcher.get());
            Searches.push_back({caption, prompt, mode, known ? known->GetID() : "", defaultPort, filter.size()});
            EXPECT_FALSE(SearchAnswers.empty()) << "a search nobody expected";
            // An unscripted search counts as "not found". The emptiness check also keeps front()
            // and pop_front() off an empty deque, which would be undefined behaviour, so the test
            // fails with the message above and carries on.
            const bool found = !SearchAnswers.empty() && SearchAnswers.front();
            if (!SearchAnswers.empty()) SearchAnswers.pop_front();
            // The user's search finds the instrument on the simulator's port, as the detection dialog does.
            if (found) {
                Intf<IEMInstrumentSubClass> subClass;
                std::string id;
                // With nothing answering on SearchPort the hook returns false although the script
                // said true, and leaves the known instrument as it was.
                if (!Manager->DetectInstrumentOnPort(SearchPort, nullptr, nullptr, iacAccept, subClass, id)) return false;
                // The entry comes from the computer by id, so a search for TN_321 moves the
                // computer's own entry, for example from COM7 to COM8. That is why the tests with
                // several cases set the port back at the end of each case.
                known = Manager->GetComputer()->AcquireKnownInstrument(id);
                known->SetIOPortName(SearchPort);
                known->SetSubClass(subClass.get());
            }
            return found;
        };
        OnSelectDiffInstrumentDlg = [this](IEMKnownInstrument* selected, IEMKnownInstrument* detected,
                                           std::int32_t channels) {
            // Both instruments and the channel count go into one string, such as
            // "TN_321|COM7|TN_55|COM7|6", so that a single comparison covers all that the dialog
            // was given.
            Choices.push_back(selected->GetID() + "|" + selected->GetIOPortName() + "|" + detected->GetID() + "|" +
                              detected->GetIOPortName() + "|" + std::to_string(channels));
            EXPECT_FALSE(ChoiceAnswers.empty()) << "a choice nobody expected";
            // An unscripted choice answers 0, which gives up. Answering 2 instead could keep the
            // finder asking, because it asks again after a search that found nothing.
            const std::int32_t choice = ChoiceAnswers.empty() ? 0 : ChoiceAnswers.front();
            if (!ChoiceAnswers.empty()) ChoiceAnswers.pop_front();
            return choice;
        };
    }
    // The order matters: first the hooks that capture the fixture, then the timer, then the
    // instruments while their simulators still answer, then the service ahead of the application
    // it hands out. The simulators go last but for the folder setting.
    void TearDown() override {
        OnDetectInstrumentDlg = nullptr;
        OnSelectDiffInstrumentDlg = nullptr;
        OnExecuteSelftest = nullptr;
        BaseViews::intZDCoreUI::ZTProgressDlgClass = nullptr;
        if (Answerer) Answerer->stop();
        Answerer.reset();
        for (auto& instrument : Instruments) {
            // An instrument may already have lost its connection, for example after a failed self
            // test. Its error is dropped so that the remaining instruments are still disconnected
            // and the rest of the clean-up runs.
            try {
                instrument->Disconnect(true);
            } catch (...) {
            }
        }
        Instruments.clear();
        Owner.reset();
        Framework.Unload("FinderTestApplication");
        // Cleared between unloading the service and releasing App, so the plain pointer never
        // outlives the object it points to.
        TFinderAppService::App = nullptr;
        Dispatcher = nullptr;
        App = nullptr;
        Manager = nullptr;
        Sims.clear();
        TNModel::SetTNS4IniFolder("");
    }

    // The application's hooks show the main window's message box modally, as the main window installs them; a
    // timer answers each box from inside its loop with the next scripted button and notes what it showed.
    void InstallMessageBoxes() {
        // Each hook below keeps its own copy of this function, so it lasts beyond the call that
        // installs it. ShowModal blocks in a nested event loop, the timer ends that loop by
        // pressing a button, and the dialog is freed once its result has been taken.
        auto box = [this](const std::string& text, std::int32_t type, std::int32_t buttons) {
            Rtl::TOwned<BasePanes::TfrmMessage> dialog(Rtl::New<BasePanes::TfrmMessage>(nullptr));
            dialog->Setup(BasePanes::fMainDialogs::CaptionOfType(type), text, static_cast<unsigned>(buttons));
            return dialog->ShowModal();
        };
        App->ShowMessage = [box](const std::string& text, bool) {
            box(text, static_cast<std::int32_t>(QF::TMsgDlgType::Information), QF::mbOK);
        };
        App->YesNo = [box](const std::string& text, bool) {
            // Only mrYes counts as yes. A box that is cancelled or closed in another way gives a
            // different result and so answers no.
            return box(text, static_cast<std::int32_t>(QF::TMsgDlgType::Confirmation), QF::mbYes | QF::mbNo) == QF::mrYes;
        };
        App->MessageDlg = [box](const std::string& text, std::int32_t type, std::int32_t buttons, bool) {
            return box(text, type, buttons);
        };
        Answerer = std::make_unique<QTimer>();
        // The timer polls, because a modal box gives no signal to wait for. It fires inside the
        // box's own loop, and a tick with no message box on top does nothing.
        Answerer->setInterval(10);
        QObject::connect(Answerer.get(), &QTimer::timeout, [this] {
            auto* message = dynamic_cast<BasePanes::TfrmMessage*>(BasePanes::fMainDialogs::ActiveDialog());
            // On a real display the click comes 800 ms after the box is noticed, and the timer
            // ticks every 10 ms. Without this mark some 80 further ticks could note the same box
            // again and use up the answers meant for later ones.
            if (!message || message->Widget()->property("tnClicked").toBool()) return;
            // Noted before the press, since the press may end the dialog, and noted even when the
            // press then fails, so the test can still show what the box said.
            Boxes.push_back({message->Caption(), message->Text(), message->ButtonCaptions()});
            // A box nobody scripted gets a caption no button is expected to have. Press then
            // fails, and the branch below reports the box together with its text.
            const std::string press = Presses.empty() ? std::string("(none)") : Presses.front();
            if (!Presses.empty()) Presses.pop_front();
            if (ClickOnScreen(message, press)) return;
            if (!message->Press(press)) {
                ADD_FAILURE() << "no button \"" << press << "\" on \"" << message->Text() << "\"";
                // The box has to be ended even after a failure. Otherwise ShowModal would never
                // return and the test would hang instead of failing.
                BasePanes::fMainDialogs::CancelDialog(message);
            }
        });
        Answerer->start();
    }

    // On a real display (TN_FINDER_SHOTS names a folder), the box is photographed and its button clicked through
    // the X server as a person's mouse does, instead of being pressed from inside.
    bool ClickOnScreen(BasePanes::TfrmMessage* message, const std::string& press) {
        // Without the variable, or with an empty one, the answer is false and the caller presses
        // the button from inside. True means that a click is on its way and the caller must not
        // press as well.
        const char* shots = std::getenv("TN_FINDER_SHOTS");
        if (!shots || !*shots) return false;
        QWidget* button = nullptr;
        // Button texts may hold "&" to mark the keyboard shortcut, so it is removed before
        // comparing: "&Yes" matches the scripted "Yes".
        for (QPushButton* b : message->Widget()->findChildren<QPushButton*>())
            if (b->text().remove('&').toStdString() == press) button = b;
        // A caption that is not there is left to the caller, whose own Press fails and reports it.
        // The box has not been marked yet, so nothing is left pending.
        if (!button) return false;
        message->Widget()->setProperty("tnClicked", true);
        // Once the window manager has placed and the box has drawn itself: photograph, then click.
        const std::string shot = std::string(shots) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 std::to_string(++ShotCount) + ".png";
        // The guarded pointer turns null when the box is destroyed within the 800 ms, and a late
        // timer then does nothing instead of touching a dead button.
        QTimer::singleShot(800, [button = QPointer<QWidget>(button), shot] {
            if (!button) return;
            const QPoint at = button->mapToGlobal(button->rect().center());
            // The closing "&" puts the command in the background, so system() returns at once and
            // the box's loop can take the click. The picture comes first, as the click closes the
            // box. A result of 0 says only that the shell could start the command.
            const std::string command = "(import -window root '" + shot + "'; xdotool mousemove " +
                                        std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1) &";
            EXPECT_EQ(std::system(command.c_str()), 0);
        });
        return true;
    }

    // A simulated carousel of the series on the port; the computer lists the port from now on.
    void StartSim(const std::string& port, const std::string& series, std::vector<std::string> switches = {}) {
        // One log for each port, which SimCount reads back. The name depends on the port alone, so
        // a second simulator started on the same port within a test is given the same path.
        const std::string log = Folder.File(port + ".log");
        switches.insert(switches.begin(), {"pic", "ident", "series=" + series, "log=" + log});
        // The series chosen here decide which firmware is handed over: "12" gives "TN 1.2" and
        // "130S" gives "TN 1.3 0S". Another series leaves the key empty, and the simulator starts
        // without image files.
        const char* key = series == "11" ? "TN 1.1" : series == "12" ? "TN 1.2" : series == "130S" ? "TN 1.3 0S" : "";
        if (*key)
            for (const char* proc : {"STEP", "TEMP"}) {
                auto* f = TNModel::TNFirmwareMgr()->RequestFirmware(key, proc);
                // Port and processor are both in the name, for example COM7STEP.hex and
                // COM7TEMP.hex, so two simulators in one test do not overwrite each other's
                // images.
                const std::string file = Folder.File(port + proc + ".hex");
                // The stream is a temporary and closes at the end of this statement. The image is
                // therefore complete on disk before the simulator that reads it is started.
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(f->StoredImage().data()), std::streamsize(f->StoredImage().size()));
                // The first letter picks the switch: STEP goes to image-s and TEMP to image-t.
                switches.push_back(std::string(proc[0] == 'S' ? "image-s=" : "image-t=") + file);
            }
        Sims.push_back(std::make_unique<TCarouselSim>(switches));
        // The simulator has to exist first, because the path of its pseudo-terminal comes from it.
        // The new mapping takes the place of the one to nowhere made in SetUp.
        Table.Map(port, Sims.back()->SlavePath());
        AddPort(port);
    }
    // A port the computer lists; with no simulator behind it nothing answers there.
    Intf<DeviceModel::IIOPort> AddPort(const std::string& name) {
        // A port that is already listed is returned as it is. Tests may therefore start a
        // simulator on a port they added before, or on the same port again for the next case,
        // without listing it twice.
        Intf<DeviceModel::IIOPort> port = Manager->GetComputer()->GetPortByName(name);
        if (!port) {
            port = DeviceModel::IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
            port->SetName(name);
            Manager->GetComputer()->AddIOPort(port.get());
        }
        return port;
    }
    void AddDetector(Rtl::TClass cls) {
        // The new detector goes behind those already in the chain, so it is asked about a port
        // only when the earlier ones have not found an instrument there. The order of the calls in
        // a test is the order of asking.
        Manager->AddDetector(Rtl::Supports<IEMInstrumentDetector>(
                                 BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, std::string()))
                                 .get());
    }
    std::int32_t DetectorCount() { return Manager->GetInstrumentDetectorChain()->GetCount(); }
    Intf<IEMInstrumentSubClass> SubClass(const std::string& name) {
        // The manager's own object is returned, not a copy. Comparing pointers with what the
        // finder reports therefore shows that the finder uses the registered sub-class.
        return Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName(name));
    }
    std::int32_t KnownCount() {
        return Rtl::Supports<BaseStore::IEMList>(Manager->GetComputer()->GetKnownInstruments())->GetCount();
    }
    Intf<TStdInstrumentFinder> NewFinder(std::int32_t channels = 6) {
        return Intf<TStdInstrumentFinder>(Rtl::New<TStdInstrumentFinder>(Owner.get(), Dispatcher.get(), channels));
    }
    // The carousel instrument object on the port, connected.
    Intf<IEMInstrument> Connected(const std::string& port) {
        Intf<IEMInstrument> instrument = Rtl::Supports<IEMInstrument>(
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, std::string()));
        instrument->SetIOPortName(port);
        instrument->SetDetectModeEnabled(true);
        // Kept before Connect is called, so TearDown still disconnects the instrument when
        // connecting throws halfway.
        Instruments.push_back(instrument);
        instrument->Connect(Manager->GetComputer().get(), nullptr, false, false, false);
        return instrument;
    }
    int SimCount(const std::string& port, const std::string& prefix) {
        // The simulator writes its log on its own, so the last lines may still be on their way
        // when the instrument's call returns. The pause gives them time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(Folder.File(port + ".log"));
        int n = 0;
        // Counts the lines that start with the prefix, over the whole log. The count keeps growing
        // within a test, so a test with several cases compares the counts before and after; a log
        // that does not exist counts as 0.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TShown& b : Boxes) texts.push_back(b.Text);
        return texts;
    }

    TPortTable Table;
    // Declared ahead of Framework and Sims, so it is destroyed after them: the folder with the
    // logs and images is still there while they go.
    TnTest::TempFolder Folder;
    TnTest::TServiceHarness Framework;
    Intf<IInstrumentManager> Manager;
    Intf<BaseAppViews::TEMApplication> App;
    Intf<BaseRuntime::IQblDispatcherThread> Dispatcher;
    Rtl::TOwned<UiKit::TForm> Owner;
    std::vector<std::unique_ptr<TCarouselSim>> Sims;
    std::vector<Intf<IEMInstrument>> Instruments;
    std::unique_ptr<QTimer> Answerer;
    int ShotCount = 0;
    TClockScale Clock{5};
    // The scripted answers and what was shown.
    std::deque<std::string> Presses;
    std::vector<TShown> Boxes;
    std::deque<bool> SearchAnswers;
    // The port on which the search hook looks when a scripted answer is true. The tests that
    // script a success start their simulator on COM8 for this reason.
    std::string SearchPort = "COM8";
    std::vector<TSearch> Searches;
    std::deque<std::int32_t> ChoiceAnswers;
    std::vector<std::string> Choices;
};

const std::string NoInstrumentText =
    "Unable to detect instrument.\r\nPlease connect to an appropriate instrument before starting.";
const std::string StartOverText = "Instrument(s) detected.\r\nPlease select an instrument and start over!";

// ---- Creation and naming

TEST_F(InstrumentFinder, CreationNeedsAnOwnerAndADispatcher) {
    // Each call leaves out one argument and gives the other, so each message can come only from
    // its own check.
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Rtl::New<TStdInstrumentFinder>(nullptr, Dispatcher.get(), 6); }),
              "Internal Error: aOwner not assigned in TTabbedInstrumentFinder.Create!");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { Rtl::New<TStdInstrumentFinder>(Owner.get(), nullptr, 6); }),
              "Internal Error: aDispatcher not assigned in TTabbedInstrumentFinder.Create!");
    Intf<TStdInstrumentFinder> finder = NewFinder(3);
    EXPECT_EQ(finder->GetNumChannels(), 3);
    EXPECT_EQ(finder->GetOwner(), Owner.get());
    EXPECT_EQ(finder->GetDispatcher().get(), Dispatcher.get());
    // The finder holds an interface, whose address may differ from that of the object. The cast
    // back to the class makes the two pointers comparable.
    EXPECT_EQ(dynamic_cast<BaseAppViews::TEMApplication*>(finder->GetApp().get()), App.get());
}

TEST_F(InstrumentFinder, AKnownInstrumentIsNamedWithItsChannelsPortAndId) {
    Intf<IEMInstrumentSubClass> twelve = Rtl::Supports<IEMInstrumentSubClass>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &TNModel::TTNInstrumentSubClass::StaticClass(), nullptr, "Twelve"));
    // Made apart from the manager's sub-classes just to have a channel count other than 3 or 6.
    // For such a count the type is left empty and the blanks around it stay: the third case reads
    // "Carousel 3:  on COM6 (TN_3)".
    twelve->SetChannels(12);
    struct TCase {
        Intf<IEMInstrumentSubClass> SubClass;
        std::string Type;
    };
    const TCase cases[] = {{SubClass("TN 1.2"), "3 Ch."}, {SubClass("TN 1.3 0S"), "6 Ch."}, {twelve, ""},
                           {nullptr, "<unknown type>"}};
    Intf<TStdInstrumentFinder> finder = NewFinder();
    int n = 0;
    for (const TCase& c : cases) {
        // The number is raised first, so the cases run from TN_1 on COM4 to TN_4 on COM7. The
        // check through the base class further down counts on TN_1 being the first case.
        const std::string id = "TN_" + std::to_string(++n), port = "COM" + std::to_string(n + 3);
        Intf<IEMKnownInstrument> known = Manager->GetComputer()->AcquireKnownInstrument(id);
        Rtl::Supports<BaseStore::IEMNamedObject>(known)->SetName("Carousel " + std::to_string(n));
        known->SetIOPortName(port);
        known->SetSubClass(c.SubClass.get());
        EXPECT_EQ(finder->FormatInstrStr(known.get()), "Carousel " + std::to_string(n) + ": " + c.Type + " on " + port +
                                                            " (" + id + ")");
    }
    // Through the base finder's operation too.
    Intf<IEMKnownInstrument> last = Manager->GetComputer()->AcquireKnownInstrument("TN_1");
    DeviceModel::impZDInstrument::TInstrumentFinder* base = finder.get();
    EXPECT_EQ(base->FormatInstrStr(last.get()), "Carousel 1: 3 Ch. on COM4 (TN_1)");
    EXPECT_EQ(TnTest::MessageOf<EInstrument>([&] { finder->FormatInstrStr(nullptr); }),
              "The known instrument does not exist!");
    EXPECT_EQ(TnTest::ErrorNoOf([&] { finder->FormatInstrStr(nullptr); }), 9130);
    try {
        // A call that does not throw would pass unnoticed here, but the two checks above already
        // require the error, so this part adds the severity alone.
        finder->FormatInstrStr(nullptr);
    } catch (const EInstrument& e) {
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
    }
}

TEST_F(InstrumentFinder, TheFilterPassesTheSameSubClassObjectOnly) {
    // Same class, same name and the channel count of the real "TN 1.2", yet another object. The
    // filter has to reject it, because it compares objects and not what they contain.
    Intf<IEMInstrumentSubClass> look = Rtl::Supports<IEMInstrumentSubClass>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TNModel::TTNInstrumentSubClass::StaticClass(), nullptr,
                                                             "TN 1.2"));
    look->SetChannels(3);
    struct TCase {
        TInstrumentSubClassArray Filter;
        IEMInstrumentSubClass* SubClass;
        bool Passes;
    };
    // An empty filter lets everything through, even no sub-class at all. As soon as the filter
    // holds something, a null sub-class is rejected.
    const TCase cases[] = {{{}, SubClass("TN 1.2").get(), true},
                           {{}, nullptr, true},
                           {{SubClass("TN 1.1"), SubClass("TN 1.2")}, SubClass("TN 1.2").get(), true},
                           {{SubClass("TN 1.1")}, SubClass("TN 1.2").get(), false},
                           {{SubClass("TN 1.2")}, look.get(), false},
                           {{SubClass("TN 1.2")}, nullptr, false}};
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(TStdInstrumentFinder::PassFilter(c.Filter, c.SubClass), c.Passes);
    }
}

// ---- Automatic detection

TEST_F(InstrumentFinder, DetectionSkipsOpenPortsUnlessIncludedAndSwallowsADetectorsError) {
    StartSim("COM7", "12", {"serials=321,1"});
    AddPort("COM8");
    StartSim("COM9", "130S", {"serials=99,1"});
    // COM9 is held open by someone else.
    Intf<DeviceModel::IIOPort> busy = AddPort("COM9");
    // An open port is passed over when open ports are excluded. When they are included, the
    // family's detector runs into the port being in use, so the carousel behind it stays unknown
    // in both cases.
    busy->Open();
    AddDetector(&TRaisingDetector::StaticClass());
    AddDetector(&TNotingDetector::StaticClass());
    const std::int32_t detectors = DetectorCount();
    ASSERT_EQ(detectors, 3) << "the family's detector, then the tests' two";
    ASSERT_EQ(Manager->GetComputer()->GetIOPortCount(), 3);
    struct TCase {
        bool IncludeOpenPorts;
        std::vector<std::string> Asked;
        int Raised;
    };
    // The family's detector finds the carousel on COM7, so nobody after it is asked there; on the open COM9 it
    // raises (the port is open elsewhere), which is swallowed like the tests' detector's error.
    const TCase cases[] = {{false, {"COM8"}, 1}, {true, {"COM8", "COM9"}, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.IncludeOpenPorts);
        Progress = TProgressLog();
        AskedPorts.clear();
        CursorsWhileAsked.clear();
        Raised = 0;
        const BaseRuntime::tcGUI::TCursor before = BaseRuntime::tcGUI::GuiHost().ScreenCursor();
        // If the cursor were the hourglass already, the later checks could not tell whether the
        // finder had set it or put it back.
        ASSERT_NE(before, BaseRuntime::tcGUI::crHourGlass);
        NewFinder()->AutoDetectInstruments(c.IncludeOpenPorts);
        EXPECT_EQ(AskedPorts, c.Asked);
        // The hourglass shows while the detectors work, and goes afterwards.
        EXPECT_EQ(CursorsWhileAsked, std::vector<BaseRuntime::tcGUI::TCursor>(c.Asked.size(), BaseRuntime::tcGUI::crHourGlass));
        EXPECT_EQ(BaseRuntime::tcGUI::GuiHost().ScreenCursor(), before);
        EXPECT_EQ(Raised, c.Raised);
        // Three ports and three detectors make a maximum of 9, and the close comes at 8. COM7,
        // where an instrument is found, gives 2 steps instead of 3, while the port skipped as open
        // still counts in full.
        EXPECT_EQ(Progress.Calls, (std::vector<std::string>{"start Searching for instruments...|Finder Test",
                                                            "close at " + std::to_string(3 * detectors - 1)}));
        EXPECT_EQ(Progress.Maximum, 3 * detectors);
        EXPECT_EQ(Progress.Made, 1);
        EXPECT_EQ(Progress.Freed, 1);
        // The closed dialog has to stay for at least 300 ms before it is freed. The recorder takes
        // both times from the steady clock, so a change of the system time cannot disturb the
        // difference.
        EXPECT_GE(Progress.FreedAt - Progress.ClosedAt, std::chrono::milliseconds(300));
        // Only the carousel on COM7 is known: COM9's was never reached.
        ASSERT_EQ(KnownCount(), 1);
        Intf<IEMKnownInstrument> known = Manager->GetComputer()->GetKnownInstruments()->GetKnownItems(0);
        EXPECT_EQ(known->GetID(), "TN_321");
        EXPECT_EQ(known->GetIOPortName(), "COM7");
        EXPECT_EQ(known->GetSubClass().get(), SubClass("TN 1.2").get());
    }
    EXPECT_TRUE(Boxes.empty());
    busy->Close();
}

TEST_F(InstrumentFinder, TheProgressEndsOneShortForEachPortWithAnInstrument) {
    StartSim("COM7", "12", {"serials=321,1"});
    StartSim("COM8", "130S", {"serials=99,1"});
    AddPort("COM9");
    AddDetector(&TNotingDetector::StaticClass());
    const std::int32_t detectors = DetectorCount();
    NewFinder()->AutoDetectInstruments(false);
    EXPECT_EQ(Progress.Maximum, 3 * detectors);
    // Two detectors on three ports make a maximum of 6. COM7 and COM8 each hold an instrument and
    // fall one step short, so the close comes at 4.
    EXPECT_EQ(Progress.Calls.back(), "close at " + std::to_string(3 * detectors - 2));
    EXPECT_EQ(AskedPorts, std::vector<std::string>{"COM9"});
    EXPECT_EQ(KnownCount(), 2);
    EXPECT_EQ(Progress.Freed, 1);
}

TEST_F(InstrumentFinder, AFailingProgressDialogLeavesNothingBehind) {
    // Without a progress dialog class nothing is searched: the error reaches the caller.
    BaseViews::intZDCoreUI::ZTProgressDlgClass = nullptr;
    // This carousel would be found if a search took place. The count of 0 below therefore shows
    // that the dialog is made before any port is asked, not that there was nothing to find.
    StartSim("COM7", "12", {"serials=321,1"});
    EXPECT_EQ(TnTest::ErrorNoOf([&] { NewFinder()->AutoDetectInstruments(false); }), 8005);
    EXPECT_EQ(KnownCount(), 0);
}

// ---- No default instrument

TEST_F(InstrumentFinder, WithoutADefaultTheDetectedInstrumentsDecide) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Sims; // port, series
        std::string Filter;                                     // a sub-class name, or none
        std::vector<std::string> Presses;
        std::vector<std::string> Texts;
        bool Result;
    };
    // The computer's entry takes its name from the instrument the detection made.
    const std::string question = "Instrument %s: 3 Ch. on COM7 (TN_321) was detected. Do you want to use this "
                                 "instrument?";
    // The number of known instruments decides. None gives the plain message, exactly one that
    // passes the filter gives the question, and one outside the filter or several give the request
    // to start over. Only a "Yes" to the question makes Execute return true.
    const TCase cases[] = {
        {"none known", {}, "", {"OK"}, {NoInstrumentText}, false},
        {"one inside the filter, yes", {{"COM7", "12"}}, "TN 1.2", {"Yes"}, {question}, true},
        {"one inside the filter, no", {{"COM7", "12"}}, "TN 1.2", {"No"}, {question}, false},
        {"one without a filter, yes", {{"COM7", "12"}}, "", {"Yes"}, {question}, true},
        {"one outside the filter", {{"COM7", "12"}}, "TN 1.3 0S", {"OK"}, {StartOverText}, false},
        {"several", {{"COM7", "12"}, {"COM8", "130S"}}, "", {"OK"}, {StartOverText}, false},
    };
    // The ports are listed in all the cases, so what differs from case to case is which of them
    // answers, not how many are searched.
    for (const char* port : {"COM7", "COM8", "COM9"}) AddPort(port);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case on its own instruments: the computer knows none yet, and only the case's ports answer.
        Sims.clear();
        // Takes back the mappings of the previous case's simulators, whose pseudo-terminals are
        // gone by now.
        for (const char* port : {"COM7", "COM8", "COM9"}) Table.Map(port, std::string("/nonexistent/") + port);
        // The list belongs to the computer, so deleting from it makes the computer forget the
        // instruments. Without that, TN_321 from one case would still count as known in the next
        // and change what the finder asks.
        Intf<BaseStore::IEMList> known = Rtl::Supports<BaseStore::IEMList>(Manager->GetComputer()->GetKnownInstruments());
        while (known->GetCount() > 0) known->Delete(0);
        Progress = TProgressLog();
        for (const auto& [port, series] : c.Sims)
            StartSim(port, series, {"serials=" + std::string(port == "COM7" ? "321" : "99") + ",1"});
        Presses.assign(c.Presses.begin(), c.Presses.end());
        Intf<TStdInstrumentFinder> finder = NewFinder();
        if (!c.Filter.empty()) finder->SetSubClasses({SubClass(c.Filter)});
        EXPECT_EQ(finder->Execute(), c.Result);
        std::vector<std::string> texts = c.Texts;
        // The name is known only after the detection, so it is filled in here. "Instrument %s" has
        // 13 characters, and the rest taken over begins at ": 3 Ch. on COM7".
        if (texts[0] == question)
            texts[0] = "Instrument " + NameOf(Manager->GetComputer()->AcquireKnownInstrument("TN_321").get()) +
                       question.substr(std::string("Instrument %s").size());
        EXPECT_EQ(Texts(), texts);
        EXPECT_EQ(Progress.Freed, 1) << "the detection ran first";
        if (c.Result) {
            EXPECT_EQ(finder->GetFoundId(), "TN_321");
            EXPECT_EQ(finder->GetFoundIOPortName(), "COM7");
            EXPECT_EQ(finder->GetFoundSubClass().get(), SubClass("TN 1.2").get());
        } else {
            EXPECT_EQ(finder->GetFoundId(), "");
            EXPECT_EQ(finder->GetFoundIOPortName(), "");
            EXPECT_FALSE(finder->GetFoundSubClass());
        }
        // Without a default instrument neither of the panes' dialogs is used: the finder detects
        // by itself and asks through message boxes.
        EXPECT_TRUE(Searches.empty());
        EXPECT_TRUE(Choices.empty());
        Boxes.clear();
    }
}

TEST_F(InstrumentFinder, TheQuestionsAreTheApplicationsMessageBoxes) {
    StartSim("COM7", "12", {"serials=321,1"});
    Presses = {"No"};
    Intf<TStdInstrumentFinder> finder = NewFinder();
    EXPECT_FALSE(finder->Execute());
    ASSERT_EQ(Boxes.size(), 1u);
    // The type shows in the caption: this question is a confirmation, while the one about a
    // selected instrument that was not found is a warning.
    EXPECT_EQ(Boxes[0].Caption, BasePanes::fMainDialogs::CaptionOfType(static_cast<int>(QF::TMsgDlgType::Confirmation)));
    EXPECT_EQ(Boxes[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
}

// ---- The selected instrument not found

TEST_F(InstrumentFinder, TheSelectedInstrumentNotFoundIsSearchedForWhenTheUserWants) {
    // The selected instrument is set up on COM7, where nothing answers, and its carousel is on
    // COM8. Only a search can find it, and the port the finder reports shows whether it took over
    // the result.
    StartSim("COM8", "12", {"serials=321,1"});
    const std::string named = "Unable to find Bench carousel (TN_321) on port COM7.\r\nMake sure the instrument is "
                              "turned on and connected to the computer.\r\n\r\nDo you want to search for the "
                              "instrument on other ports?";
    const std::string unnamed = "Unable to find instrument TN_321 on port COM7.\r\nMake sure the instrument is "
                                "turned on and connected to the computer.\r\n\r\nDo you want to search for the "
                                "instrument on other ports?";
    struct TCase {
        const char* Name;
        std::string DefaultName;
        std::string Press;
        std::vector<bool> Search;
        bool Result;
        std::string Text;
    };
    const TCase cases[] = {{"no", "Bench carousel", "No", {}, false, named},
                           {"no, unnamed", "", "No", {}, false, unnamed},
                           {"yes, found", "Bench carousel", "Yes", {true}, true, named},
                           {"yes, found, unnamed", "", "Yes", {true}, true, unnamed},
                           {"yes, not found", "Bench carousel", "Yes", {false}, false, named}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Searches.clear();
        Presses = {c.Press};
        SearchAnswers.assign(c.Search.begin(), c.Search.end());
        Rtl::Supports<BaseStore::IEMNamedObject>(Manager->GetComputer()->AcquireKnownInstrument("TN_321"))
            ->SetName("Carousel 321");
        Intf<TStdInstrumentFinder> finder = NewFinder();
        finder->SetDefaultName(c.DefaultName);
        // A default id without a detected one is what leads Execute to the "unable to find"
        // question. With a detected id as well it would handle a different instrument on the port.
        finder->SetDefaultId("TN_321");
        finder->SetDefaultIOPortName("COM7");
        finder->SetDefaultSubClass(SubClass("TN 1.2").get());
        finder->SetSubClasses({SubClass("TN 1.1"), SubClass("TN 1.2")});
        EXPECT_EQ(finder->Execute(), c.Result);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, c.Text);
        EXPECT_EQ(Boxes[0].Caption, BasePanes::fMainDialogs::CaptionOfType(static_cast<int>(QF::TMsgDlgType::Warning)));
        EXPECT_EQ(Boxes[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
        // The script's length is also the expected number of searches, so a "No" must not open the
        // dialog. A search that finds nothing is not repeated here either.
        ASSERT_EQ(Searches.size(), c.Search.size());
        if (!Searches.empty()) {
            // The caption takes the name from the computer's entry, "Carousel 321". The question
            // before it uses the default name, "Bench carousel", or just the id when there is
            // none.
            EXPECT_EQ(Searches[0].Caption, "Search For Instrument Carousel 321");
            EXPECT_EQ(Searches[0].Prompt, " Type: TN 1.2     Id: TN_321 ");
            EXPECT_EQ(Searches[0].Mode, 1);
            EXPECT_EQ(Searches[0].KnownId, "TN_321");
            EXPECT_EQ(Searches[0].DefaultPort, "COM7");
            EXPECT_EQ(Searches[0].FilterSize, 2u);
        }
        EXPECT_EQ(finder->GetFoundId(), c.Result ? "TN_321" : "");
        // The port comes from the known instrument as the search left it, COM8, and not from the
        // configured COM7. After a refusal or a failed search the found values stay empty.
        EXPECT_EQ(finder->GetFoundIOPortName(), c.Result ? "COM8" : "");
        EXPECT_EQ(finder->GetFoundSubClass().get(), c.Result ? SubClass("TN 1.2").get() : nullptr);
        EXPECT_EQ(Progress.Made, 0) << "no automatic detection here";
        // The computer's entry for the selected instrument is back on its port for the next case.
        Manager->GetComputer()->AcquireKnownInstrument("TN_321")->SetIOPortName("COM7");
    }
}

TEST_F(InstrumentFinder, ASearchWithoutTheDetectionDialogIsAnInternalError) {
    // Taken away after SetUp has assigned it. The missing dialog has to surface as an error, not
    // pass for a search that found nothing, which would just make Execute return false.
    OnDetectInstrumentDlg = nullptr;
    Presses = {"Yes"};
    Intf<TStdInstrumentFinder> finder = NewFinder();
    finder->SetDefaultId("TN_321");
    finder->SetDefaultIOPortName("COM7");
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { finder->Execute(); }),
              "Internal error: the OnDetectInstrumentDlg method is unassigned!");
    // Any other mode discovers with the discovery caption and prompt.
    Intf<IEMKnownInstrument> known;
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { finder->SearchForInstrument(known, 0, {}, "COM7"); }),
              "Internal error: the OnDetectInstrumentDlg method is unassigned!");
}

TEST_F(InstrumentFinder, AnyOtherModeDiscoversInstruments) {
    SearchAnswers = {false, false};
    Intf<TStdInstrumentFinder> finder = NewFinder();
    Intf<IEMKnownInstrument> known;
    // Mode 2 stands for any value other than 1. Both calls are expected to reach the dialog as
    // mode 0, so the finder passes on a mode of its own and not the caller's number.
    for (std::int32_t mode : {0, 2}) EXPECT_FALSE(finder->SearchForInstrument(known, mode, {SubClass("TN 1.2")}, "COM9"));
    ASSERT_EQ(Searches.size(), 2u);
    for (const TSearch& s : Searches) {
        EXPECT_EQ(s.Caption, "Discover Instruments");
        EXPECT_EQ(s.Prompt, " Instrument Discovery Method ");
        EXPECT_EQ(s.Mode, 0);
        EXPECT_EQ(s.DefaultPort, "COM9");
        EXPECT_EQ(s.FilterSize, 1u);
    }
}

// ---- A different instrument on the selected port

TEST_F(InstrumentFinder, ADifferentInstrumentIsTakenSearchedForOrGivenUp) {
    StartSim("COM8", "12", {"serials=321,1"});
    struct TCase {
        const char* Name;
        std::vector<std::int32_t> Choices;
        std::vector<bool> Search;
        bool Result;
        std::string FoundId, FoundPort, FoundSubClass;
    };
    // Choice 1 takes the detected instrument and 2 searches for the selected one. After a search
    // without result the choice is asked again, so {2, 1} with one failed search ends with TN_55
    // on COM7. Any other answer, -1 as well as 0, gives up.
    const TCase cases[] = {
        {"choice 1", {1}, {}, true, "TN_55", "COM7", "TN 1.3 0S"},
        {"choice 2, found", {2}, {true}, true, "TN_321", "COM8", "TN 1.2"},
        {"choice 2, not found, asked again, found", {2, 2}, {false, true}, true, "TN_321", "COM8", "TN 1.2"},
        {"choice 2, not found, asked again, cancelled", {2, 0}, {false}, false, "", "", ""},
        {"choice 2, not found, asked again, choice 1", {2, 1}, {false}, true, "TN_55", "COM7", "TN 1.3 0S"},
        {"cancel", {0}, {}, false, "", "", ""},
        {"another answer", {-1}, {}, false, "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Searches.clear();
        Choices.clear();
        ChoiceAnswers.assign(c.Choices.begin(), c.Choices.end());
        SearchAnswers.assign(c.Search.begin(), c.Search.end());
        Rtl::Supports<BaseStore::IEMNamedObject>(Manager->GetComputer()->AcquireKnownInstrument("TN_321"))
            ->SetName("Carousel 321");
        Intf<TStdInstrumentFinder> finder = NewFinder(6);
        finder->SetDefaultId("TN_321");
        finder->SetDefaultIOPortName("COM7");
        finder->SetDefaultSubClass(SubClass("TN 1.2").get());
        // A detected id next to the default one is what makes Execute treat this as a different
        // instrument on the port. No simulator runs on COM7: the finder goes by the values set
        // here.
        finder->SetDetectedId("TN_55");
        finder->SetDetectedSubClass(SubClass("TN 1.3 0S").get());
        finder->SetSubClasses({SubClass("TN 1.2"), SubClass("TN 1.3 0S")});
        EXPECT_EQ(finder->Execute(), c.Result);
        // The same pair is expected each time the choice is asked, so a failed search must not
        // change what the dialog shows. The detected instrument is given the configured port,
        // COM7.
        EXPECT_EQ(Choices, std::vector<std::string>(c.Choices.size(), "TN_321|COM7|TN_55|COM7|6"));
        ASSERT_EQ(Searches.size(), c.Search.size());
        for (const TSearch& s : Searches) {
            EXPECT_EQ(s.Caption, "Search For Instrument Carousel 321");
            EXPECT_EQ(s.Prompt, " Type: TN 1.2     Id: TN_321 ");
            EXPECT_EQ(s.Mode, 1);
            EXPECT_EQ(s.DefaultPort, "") << "the search does not start on the selected port";
            EXPECT_EQ(s.FilterSize, 2u);
        }
        EXPECT_EQ(finder->GetFoundId(), c.FoundId);
        EXPECT_EQ(finder->GetFoundIOPortName(), c.FoundPort);
        EXPECT_EQ(finder->GetFoundSubClass().get(), c.FoundSubClass.empty() ? nullptr : SubClass(c.FoundSubClass).get());
        // An answer left over means that the finder stopped asking too early. One question too
        // many is caught by the hooks themselves, so together the checks fix the exact number of
        // calls.
        EXPECT_TRUE(ChoiceAnswers.empty());
        EXPECT_TRUE(SearchAnswers.empty());
        EXPECT_TRUE(Boxes.empty());
        // A successful search has moved the computer's entry to COM8. It is put back so that the
        // next case starts from the same state.
        Manager->GetComputer()->AcquireKnownInstrument("TN_321")->SetIOPortName("COM7");
    }
}

TEST_F(InstrumentFinder, ADifferentInstrumentOfTheWrongTypeAsksOnce) {
    StartSim("COM8", "12", {"serials=321,1"});
    const std::string question = "The instrument detected on port COM7 is not of the right type. Do you want to "
                                 "search for instruments on other ports?";
    struct TCase {
        const char* Name;
        std::string Press;
        std::vector<bool> Search;
        bool Result;
    };
    // A failed search ends it here with false, unlike the choice between two instruments, which is
    // offered again. The single question expected in Texts() covers this.
    const TCase cases[] = {{"no", "No", {}, false}, {"yes, found", "Yes", {true}, true}, {"yes, not found", "Yes", {false}, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Searches.clear();
        Presses = {c.Press};
        SearchAnswers.assign(c.Search.begin(), c.Search.end());
        Intf<TStdInstrumentFinder> finder = NewFinder();
        finder->SetDefaultId("TN_321");
        finder->SetDefaultIOPortName("COM7");
        finder->SetDefaultSubClass(SubClass("TN 1.2").get());
        finder->SetDetectedId("TN_55");
        // "TN 1.1" is not in the filter set below. That turns the choice between two instruments
        // into the plain question whether to search elsewhere.
        finder->SetDetectedSubClass(SubClass("TN 1.1").get());
        finder->SetSubClasses({SubClass("TN 1.2")});
        EXPECT_EQ(finder->Execute(), c.Result);
        EXPECT_EQ(Texts(), std::vector<std::string>{question});
        EXPECT_EQ(Searches.size(), c.Search.size());
        EXPECT_TRUE(Choices.empty()) << "the different-instrument dialog is not shown";
        EXPECT_EQ(finder->GetFoundId(), c.Result ? "TN_321" : "");
        EXPECT_EQ(finder->GetFoundIOPortName(), c.Result ? "COM8" : "");
        Manager->GetComputer()->AcquireKnownInstrument("TN_321")->SetIOPortName("COM7");
    }
}

TEST_F(InstrumentFinder, ADifferentInstrumentWithoutTheChoiceDialogIsAnInternalError) {
    OnSelectDiffInstrumentDlg = nullptr;
    Intf<TStdInstrumentFinder> finder = NewFinder();
    finder->SetDefaultId("TN_321");
    finder->SetDefaultIOPortName("COM7");
    finder->SetDetectedId("TN_55");
    // No filter is set, so the detected type passes and Execute gets as far as the choice dialog.
    // With a filter that excludes the type it would ask the other question and never reach the
    // missing hook.
    finder->SetDetectedSubClass(SubClass("TN 1.3 0S").get());
    EXPECT_EQ(TnTest::MessageOf<Rtl::Exception>([&] { finder->Execute(); }),
              "Internal error: the OnSelectDiffInstrumentDlg method is unassigned!");
}

// ---- The self test

TEST_F(InstrumentFinder, ASelfTestNeedsAConnectedInstrument) {
    // Created but never connected, which gives the second case an instrument in the wrong state.
    // It is not kept in Instruments, since there is nothing to disconnect.
    Intf<IEMInstrument> idle = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, std::string()));
    struct TCase {
        IEMInstrument* Instrument;
        int ErrorNo;
        std::string Message;
    };
    const TCase cases[] = {
        {nullptr, 9131, "Internal error: invalid argument, aInstrument = nil!"},
        {idle.get(), 9132,
         "Internal error: attempted to perform selftest on an instrument in an invalid state (isDisconnected)."}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ErrorNo);
        EXPECT_EQ(TnTest::MessageOf<EInstrument>([&] { PerformSelfTest(c.Instrument, true); }), c.Message);
        EXPECT_EQ(TnTest::ErrorNoOf([&] { PerformSelfTest(c.Instrument, true); }), c.ErrorNo);
        try {
            // Called with the default arguments too, so the checks are shown not to depend on
            // whether the warning is asked for.
            PerformSelfTest(c.Instrument);
        } catch (const EInstrument& e) {
            EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        }
    }
    EXPECT_TRUE(Boxes.empty()) << "nothing is asked before the checks";
}

TEST_F(InstrumentFinder, TheSelfTestWarnsRunsAndSaysItPassed) {
    StartSim("COM7", "130S");
    Intf<IEMInstrument> instrument = Connected("COM7");
    ASSERT_TRUE(instrument->GetConnected());
    const std::string warning = "Warning: do not place carousel into instrument during Self-Test. Samples placed in "
                                "the carousel before starting the Self-Test may be affected.";
    const std::string warningCaption =
        BasePanes::fMainDialogs::CaptionOfType(static_cast<int>(QF::TMsgDlgType::Warning));
    const std::string infoCaption = BasePanes::fMainDialogs::CaptionOfType(static_cast<int>(QF::TMsgDlgType::Information));
    std::vector<std::string> handled;
    struct TCase {
        const char* Name;
        std::function<void()> Call;
        std::vector<std::string> Presses;
        bool Handler;
        std::vector<std::string> Texts;
        int SelfTests;   // the instrument's own, counted by the simulator's stage-end frames
        int Handled;     // through the pane's handler
        int Cancelled;   // 9133
    };
    IEMInstrument* i = instrument.get();
    // After the instrument, the arguments say whether to warn first, whether the handler may be
    // used and whether to say that it passed. The defaults are no warning, handler allowed and
    // message shown. A cancelled warning ends with 9133 before either the handler or the
    // instrument starts.
    const TCase cases[] = {
        {"cancelled", [i] { PerformSelfTest(i, true); }, {"Cancel"}, false, {warning}, 0, 0, 9133},
        {"cancelled, with a handler", [i] { PerformSelfTest(i, true); }, {"Cancel"}, true, {warning}, 0, 0, 9133},
        {"warned and passed", [i] { PerformSelfTest(i, true); }, {"OK", "OK"}, false, {warning, "Self test passed."}, 1, 0, 0},
        {"no warning", [i] { PerformSelfTest(i); }, {"OK"}, false, {"Self test passed."}, 1, 0, 0},
        {"silent", [i] { PerformSelfTest(i, false, true, false); }, {}, false, {}, 1, 0, 0},
        {"through the handler", [i] { PerformSelfTest(i, true); }, {"OK", "OK"}, true, {warning, "Self test passed."}, 0, 1, 0},
        {"the handler not used", [i] { PerformSelfTest(i, false, false, false); }, {}, true, {}, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        handled.clear();
        Presses.assign(c.Presses.begin(), c.Presses.end());
        OnExecuteSelftest = nullptr;
        // The handler refers to locals of this test, so it must not be called after the test ends;
        // TearDown unassigns it. Returning true reports a passed self test, which is why the
        // message still follows in the case that shows it.
        if (c.Handler)
            OnExecuteSelftest = [&](IEMInstrument* instr, const std::string& text) {
                EXPECT_EQ(instr, i);
                handled.push_back(text);
                return true;
            };
        // The log runs on over all the cases, so only the difference to this count belongs to the
        // present one.
        const int before = SimCount("COM7", "FRAME S 28");
        if (c.Cancelled) {
            EXPECT_EQ(TnTest::MessageOf<ESelfTestCancelled>(c.Call), "Self test was cancelled by user.");
        } else {
            c.Call();
        }
        EXPECT_EQ(Texts(), c.Texts);
        // The warning is a warning with OK and Cancel, the word that it passed an information with OK.
        for (const TShown& box : Boxes) {
            const bool warns = box.Text == warning;
            EXPECT_EQ(box.Caption, warns ? warningCaption : infoCaption);
            EXPECT_EQ(box.Buttons, (warns ? std::vector<std::string>{"OK", "Cancel"} : std::vector<std::string>{"OK"}));
        }
        // With the handler in use the difference is 0: the handler takes the place of the
        // instrument's own self test and does not run beside it.
        EXPECT_EQ(SimCount("COM7", "FRAME S 28") - before, c.SelfTests);
        // The handler is given the warning text, so what it noted must be that text once, or
        // nothing where it was not used.
        EXPECT_EQ(handled, std::vector<std::string>(c.Handled, warning));
        EXPECT_TRUE(instrument->GetConnected());
    }
    // The number and severity of the cancel.
    Presses = {"Cancel"};
    try {
        PerformSelfTest(i, true);
        // Reached only when nothing was thrown. Without it a self test that ignored the cancel
        // would pass here unnoticed.
        ADD_FAILURE() << "not cancelled";
    } catch (const ESelfTestCancelled& e) {
        EXPECT_EQ(e.ErrorNo(), 9133);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
    }
}

TEST_F(InstrumentFinder, AFailingSelfTestIsNotSaidToHavePassed) {
    StartSim("COM7", "130S", {"selftest-error=85"});
    Intf<IEMInstrument> instrument = Connected("COM7");
    ASSERT_TRUE(instrument->GetConnected());
    // Only the warning is answered. A second box, such as one saying that the test passed, would
    // find no scripted answer and fail the test from the timer.
    Presses = {"OK"};
    const std::string message = TnTest::MessageOf<Rtl::Exception>([&] { PerformSelfTest(instrument.get(), true); });
    // The message is searched for one sentence instead of compared in full, so the details around
    // it may change without breaking the test.
    EXPECT_NE(message.find("Self test terminated!"), std::string::npos) << message;
    EXPECT_EQ(Texts().size(), 1u) << "only the warning";
    // The self test really ran on the instrument and failed there; it was not refused beforehand.
    // The folder is new for this test, so the count can be taken as it is, without a difference.
    EXPECT_EQ(SimCount("COM7", "FRAME S 28"), 1);
}

} // namespace InstrumentFinderTests
