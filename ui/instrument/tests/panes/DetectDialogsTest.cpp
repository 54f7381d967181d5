// The instrument finder's dialogs against the carousel simulator on pseudo-terminals entered as "COM<n>"
// ports, the family's detector in the instrument manager's chain: detection by port and automatically,
// discovery naming a new known instrument, grey lines outside the filter, the different-instrument texts and
// the known-instrument list's deletion.

#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"
#include "instrument/intZDInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/instrument/fDetectInstrument.h"
#include "ui/instrument/fInstrumentPane.h"
#include "ui/instrument/testsupport/PaneShots.h"
#include "ui/instrument/views/impStdInstrumentFinder.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DetectDialogsTests {

using namespace CarouselTesting;
using namespace DevicePanes;
using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

// Message boxes noted and answered as the test says (nobody's answer by default).
class TAnsweringHost : public QF::THeadlessFormHost {
public:
    std::vector<std::string> Lines;
    // While this is mrNone the call falls through to the headless host's own reply. Setting it,
    // say to mrYes, answers each later box the same way until it is changed.
    QF::TModalResult Answer = QF::mrNone;
    QF::TModalResult MessageDialog(const std::string& message, QF::TMsgDlgType type,
                                   QF::TMsgDlgButtons buttons, int x, int y, bool* dontAskAgain) override {
        // The text is noted before the reply is chosen, so a test can check a question whichever
        // of the two answered it.
        Lines.push_back(message);
        return Answer != QF::mrNone
                   ? Answer
                   : THeadlessFormHost::MessageDialog(message, type, buttons, x, y, dontAskAgain);
    }
};

// Each test gets its own port table, temporary folder, service framework and instrument manager.
// StartSim puts a carousel behind a port, NewDialog builds the dialog without a modal loop so that
// its handlers can be called directly, and AnswerBoxes deals with the name boxes that block inside
// those handlers.
class DetectDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // Both names point at a path that does not exist until StartSim maps them to a simulator,
        // so a port entered with AddPort alone has nothing that could answer.
        for (const char* name : {"COM7", "COM8"})
            Table.Map(name, std::string("/nonexistent/") + name);
        // Serial devices of the machine running the tests are covered too: /dev/ttyS0 is COM1, so
        // n maps to n + 1. Their names lead to missing paths, which keeps a search over the ports
        // away from real hardware.
        for (int n = 0; n < 64; ++n)
            if (std::filesystem::exists("/dev/ttyS" + std::to_string(n)))
                Table.Map("COM" + std::to_string(n + 1), "/nonexistent/ttyS" + std::to_string(n));
        // This setting is global to the program, so it points into the test's own temporary folder
        // before any service is loaded, and TearDown clears it again.
        TNModel::SetTNS4IniFolder(Folder.Path().string());
        Framework.Load("Schema");
        Framework.Load("KORAL_Experiment_Model");
        Framework.Manager->AfterLoad();
        Manager = Rtl::Supports<IInstrumentManager>(Framework.Load("KORAL_Instrument_Mgr"));
        // A fatal failure here skips the test body but still runs TearDown, which therefore has to
        // cope with a Registration that was not made yet.
        ASSERT_TRUE(Manager);
        ASSERT_TRUE(Framework.Load("TNS4_Experiment_Model"));
        Registration = std::make_unique<QF::TFormHostRegistration>(&Log);
    }
    // The timer goes first because its handler uses this fixture. The manager is let go while the
    // framework that loaded it still exists, since the framework is a member and is destroyed
    // after TearDown.
    void TearDown() override {
        Answerer.reset();
        Registration.reset();
        Manager = nullptr;
        Sims.clear();
        TNModel::SetTNS4IniFolder("");
    }
    // A simulated carousel of the series on the port; the computer lists the port from now on.
    void StartSim(const std::string& port, const std::string& series,
                  std::vector<std::string> switches = {}) {
        // The common switches go in front of the caller's. For COM8, series 12 and "serials=321,1"
        // the list is pic, ident, series=12, log=<folder>/COM8.log, serials=321,1.
        switches.insert(switches.begin(),
                        {"pic", "ident", "series=" + series, "log=" + Folder.File(port + ".log")});
        // A series other than these two gives an empty key, and the simulator then starts without
        // firmware images.
        const char* key = series == "12" ? "TN 1.2" : series == "130S" ? "TN 1.3 0S" : "";
        if (*key)
            for (const char* proc : {"STEP", "TEMP"}) {
                // The images come from the program's own firmware manager, so the simulated
                // processors hold the same bytes that the program has stored for this series.
                auto* f = TNModel::TNFirmwareMgr()->RequestFirmware(key, proc);
                const std::string file = Folder.File(port + proc + ".hex");
                // The stream is a temporary that closes at the end of this statement, so the file
                // is complete before the simulator is given its name.
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(f->StoredImage().data()),
                           std::streamsize(f->StoredImage().size()));
                switches.push_back(std::string(proc[0] == 'S' ? "image-s=" : "image-t=") + file);
            }
        // The simulator has to exist before the port can be mapped, because the path of its
        // terminal is asked from it.
        Sims.push_back(std::make_unique<TCarouselSim>(switches));
        Table.Map(port, Sims.back()->SlavePath());
        AddPort(port);
    }
    void AddPort(const std::string& name) {
        // A port already listed is left alone, so StartSim can follow AddPort for the same name
        // without a second entry.
        if (Manager->GetComputer()->GetPortByName(name)) return;
        Intf<DeviceModel::IIOPort> port = DeviceModel::IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        port->SetName(name);
        Manager->GetComputer()->AddIOPort(port.get());
    }
    Intf<IEMInstrumentSubClass> SubClass(const std::string& name) {
        return Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName(name));
    }
    // What the manager itself finds on the port.
    std::string IdOn(const std::string& port) {
        Intf<IEMInstrumentSubClass> subClass;
        std::string id;
        // The id comes back through the last argument and starts out empty, so the tests assert
        // that it is filled before they build on it.
        Manager->DetectInstrumentOnPort(port, nullptr, nullptr, iacAccept, subClass, id);
        return id;
    }
    // A dialog made and prepared as Execute makes it, not shown.
    Rtl::TOwned<TdlgDetectInstrument> NewDialog(std::int32_t mode, IEMKnownInstrument* known = nullptr,
                                                const TInstrumentSubClassArray& filter = {},
                                                const std::string& port = {}) {
        Rtl::TOwned<TdlgDetectInstrument> dlg = Rtl::NewOwned<TdlgDetectInstrument>(nullptr);
        // The fields are set before FormCreate and FormShow, which take no arguments and so can
        // learn the mode, instrument, filter and port only from the dialog itself.
        dlg->FMode = mode;
        dlg->FKnownInstrument = known;
        dlg->FSubClassFilter = filter;
        dlg->FPortName = port;
        dlg->FormCreate();
        dlg->FormShow();
        return dlg;
    }
    // Every name box is answered from inside its loop: the next scripted text, Cancel when none is left.
    void AnswerBoxes() {
        // The click that opens a name box does not return until the box closes, so the answer has
        // to come from a timer that the box's own event loop keeps running.
        Answerer = std::make_unique<QTimer>();
        Answerer->setInterval(20);
        QObject::connect(Answerer.get(), &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Qt lists hidden top-level widgets as well, so a box that is closed but not yet
                // destroyed must be passed over.
                if (w->objectName() != ViewKit::InputQueryName || !w->isVisible()) continue;
                // Title, prompt and pre-filled text are joined with "|" before the edit is
                // changed, so the last part is what the dialog itself proposed.
                Captions.push_back(
                    w->windowTitle().toStdString() + "|" +
                    w->findChild<QLabel*>(ViewKit::InputQueryPromptName)->text().toStdString() + "|" +
                    w->findChild<QLineEdit*>(ViewKit::InputQueryEditName)->text().toStdString());
                // Decided before the name is taken off the list. Asked afterwards, the last
                // scripted name would leave the list empty and its box would be cancelled instead
                // of accepted.
                const bool ok = !Names.empty();
                if (ok) {
                    w->findChild<QLineEdit*>(ViewKit::InputQueryEditName)
                        ->setText(QString::fromStdString(Names.front()));
                    Names.erase(Names.begin());
                }
                w->findChild<QPushButton*>(ok ? ViewKit::InputQueryOkName : ViewKit::InputQueryCancelName)
                    ->click();
                // One box per tick: the click may close or destroy widgets, so the list fetched
                // above is not walked any further.
                return;
            }
        });
        Answerer->start();
    }
    std::unique_ptr<QTimer> Answerer;
    // Names is used up from the front, one per box; Captions grows by one entry per box answered.
    std::vector<std::string> Names, Captions;
    static void Shot(UiKit::TControl* control, const std::string& name) { PaneShots::Shot(control, name); }

    TPortTable Table;
    TnTest::TempFolder Folder;
    TnTest::TServiceHarness Framework;
    Intf<IInstrumentManager> Manager;
    std::vector<std::unique_ptr<TCarouselSim>> Sims;
    // Declared before Registration, which holds its address, so that it is destroyed after it.
    TAnsweringHost Log;
    std::unique_ptr<QF::TFormHostRegistration> Registration;
    TClockScale Clock{5};
};

TEST_F(DetectDialogs, ThePackageFillsTheFindersHooks) {
    EXPECT_TRUE(DeviceViews::OnDetectInstrumentDlg);
    EXPECT_TRUE(DeviceViews::OnSelectDiffInstrumentDlg);
}

TEST_F(DetectDialogs, WithoutPortsOnlyTheAutomaticSearchIsOffered) {
    // The names mapped in SetUp are not ports of the computer until AddPort enters them, so this
    // dialog has no port to offer.
    auto dlg = NewDialog(0);
    EXPECT_FALSE(dlg->rdoPort->Enabled());
    EXPECT_FALSE(dlg->cmbPort->Enabled());
    EXPECT_TRUE(dlg->rdoAuto->Checked());
    dlg->btnDetectClick();
    EXPECT_EQ(dlg->lblResults->Caption(), "Unable to find any instruments.");
    EXPECT_FALSE(dlg->btnFinish->Enabled());
}

TEST_F(DetectDialogs, AKnownInstrumentOnAnotherPortIsFoundOnlyAutomatically) {
    AddPort("COM7");
    StartSim("COM8", "12", {"serials=321,1"});
    // The id is read from the simulator through the manager, so the known instrument made from it
    // is the one the later search meets.
    const std::string id = IdOn("COM8");
    ASSERT_FALSE(id.empty());
    Intf<IEMKnownInstrument> known = Manager->GetComputer()->AcquireKnownInstrument(id);
    known->SetIOPortName("COM8");
    auto dlg = NewDialog(1, known.get(), {}, "COM7");
    EXPECT_EQ(dlg->cmbPort->ItemTexts(), (std::vector<std::string>{"COM7", "COM8"}));
    EXPECT_EQ(dlg->cmbPort->Text(), "COM7") << "the preset port";
    ASSERT_TRUE(dlg->rdoPort->Checked());
    // COM7 is listed but leads nowhere. The search stays on the chosen port and fails, although
    // the instrument's entry names COM8.
    dlg->btnDetectClick();
    EXPECT_EQ(dlg->lblResults->Caption(), "Unable to find the instrument");
    EXPECT_FALSE(dlg->btnFinish->Enabled());
    dlg->btnBackClick();
    dlg->rdoAuto->SetChecked(true);
    EXPECT_FALSE(dlg->cmbPort->Enabled());
    dlg->btnDetectClick();
    EXPECT_EQ(dlg->lblResults->Caption(), "Found Instrument!");
    ASSERT_EQ(dlg->lbxResults->Items().size(), 1u);
    EXPECT_TRUE(dlg->btnFinish->Enabled());
    dlg->btnFinishClick();
    EXPECT_TRUE(dlg->FResult);
    // The dialog hands back the very entry it was given, not a second one for the same id.
    EXPECT_EQ(dlg->FKnownInstrument.get(), known.get());
}

TEST_F(DetectDialogs, DiscoveryNamesANewInstrumentAndGreysLinesOutsideTheFilter) {
    StartSim("COM7", "12", {"serials=1234,1"});
    StartSim("COM8", "130S", {"serials=99,1"});
    const std::string id = IdOn("COM7");
    ASSERT_FALSE(id.empty());
    auto dlg = NewDialog(0, nullptr, {SubClass("TN 1.2")});
    dlg->rdoAuto->SetChecked(true);
    // One name for two carousels: a further box would find the list empty and be cancelled. The
    // count of captions is therefore checked as at least one.
    Names = {"Lab carousel"};
    AnswerBoxes();
    dlg->btnDetectClick();
    Answerer->stop();
    ASSERT_GE(Captions.size(), 1u);
    // Pre-filled with the entry's name: none yet (the computer's new entries carry only their id).
    EXPECT_EQ(Captions[0], "Please name the instrument|Instrument Name|");
    Intf<IEMKnownInstrument> made = Manager->GetComputer()->GetKnownInstruments()->ById(id);
    ASSERT_TRUE(made);
    EXPECT_EQ(NameOf(made.get()), "Lab carousel");
    EXPECT_EQ(made->GetIOPortName(), "COM7");
    const std::vector<std::string> lines = dlg->lbxResults->Items();
    ASSERT_EQ(lines.size(), 2u) << "both carousels answer";
    EXPECT_EQ(lines[0],
              "Lab carousel  Type: " + NameOf(made->GetSubClass().get()) + "  ID: " + id + "  Port: COM7");
    // Two lines ask for a choice, where a single hit reads "Found Instrument!" in the test above.
    EXPECT_EQ(dlg->lblResults->Caption(), "Select an instrument!");
    EXPECT_TRUE(dlg->btnFinish->Enabled()) << "the first line passes";
    EXPECT_FALSE(dlg->LineIsGrey(0));
    EXPECT_TRUE(dlg->LineIsGrey(1)) << "another series is outside the filter";
    // The colour is also checked on the Qt item, since LineIsGrey alone would not show that the
    // line is drawn grey.
    auto* list = qobject_cast<QListWidget*>(dlg->lbxResults->Widget());
    EXPECT_EQ(list->item(1)->foreground().color(), QColor(Qt::gray));
    // Finish follows the selected line: off on the grey one, on again when the selection returns
    // to the first.
    dlg->lbxResults->SetItemIndex(1);
    EXPECT_FALSE(dlg->btnFinish->Enabled());
    dlg->lbxResults->SetItemIndex(0);
    EXPECT_TRUE(dlg->btnFinish->Enabled());
    Shot(dlg.get(), "discover-instruments.png");
}

TEST_F(DetectDialogs, TheDifferentInstrumentTexts) {
    StartSim("COM7", "12", {"serials=321,1"});
    Intf<IEMInstrumentSubClass> subClass = SubClass("TN 1.2");
    ASSERT_TRUE(subClass);
    // The ids 111 and 222 are made up and no detection runs here; the dialog's texts come from
    // these two entries alone.
    Intf<IEMKnownInstrument> selected = Manager->GetComputer()->AcquireKnownInstrument("111");
    Rtl::As<BaseStore::IEMNamedObject>(selected)->SetName("Mine");
    Intf<IEMKnownInstrument> detected = Manager->GetComputer()->AcquireKnownInstrument("222");
    Rtl::As<BaseStore::IEMNamedObject>(detected)->SetName("Theirs");
    detected->SetIOPortName("COM7");
    detected->SetSubClass(subClass.get());
    Rtl::TOwned<TdlgDifferentInstrument> dlg = Rtl::NewOwned<TdlgDifferentInstrument>(nullptr);
    dlg->Prepare(selected.get(), detected.get(), subClass->GetChannels());
    EXPECT_EQ(dlg->Caption(), "Different Instrument Detected");
    EXPECT_EQ(dlg->lblMsg->Caption(),
              "The currently selected instrument is \"Mine\" (111), but \"Theirs\" (222) was "
              "detected on port COM7.\r\n\r\nWhat do you want to do?");
    EXPECT_EQ(dlg->btnDetected->Caption(), "Use 222");
    EXPECT_EQ(dlg->btnSelected->Caption(), "Search for 111");
    EXPECT_TRUE(dlg->btnDetected->Enabled());
    EXPECT_EQ(dlg->btnCancelChoice->Caption(), "Cancel");
    EXPECT_EQ(dlg->btnCancelChoice->Top(), dlg->btnSelected->Top()) << "on the buttons' line";
    dlg->btnSelected->Click();
    EXPECT_EQ(dlg->FChoice, 2);
    // One channel more than the instrument has, so the mismatch text replaces the question and the
    // detected instrument can no longer be taken.
    dlg->Prepare(selected.get(), detected.get(), subClass->GetChannels() + 1);
    EXPECT_EQ(dlg->lblMsg->Caption(), "The experiment is designed for " +
                                          std::to_string(subClass->GetChannels() + 1) + " channels but a " +
                                          std::to_string(subClass->GetChannels()) +
                                          " channel instrument (222) was detected on port COM7.");
    EXPECT_FALSE(dlg->btnDetected->Enabled());
    // The second Prepare also clears the choice of 2 left by the click above.
    EXPECT_EQ(dlg->FChoice, 0);
    Shot(dlg.get(), "different-instrument.png");
}

TEST_F(DetectDialogs, BothDialogsOpenCentredOnTheMainForm) {
    Rtl::TOwned<UiKit::TForm> main = Rtl::NewOwned<UiKit::TForm>(nullptr);
    main->SetBounds(140, 90, 900, 640);
    main->Show();
    UiKit::TScreen::Instance().SetMainForm(main.get());
    // Taken after Show, because the frame around a window is known only once it is on screen.
    const QPoint centre = main->Widget()->frameGeometry().center();
    std::vector<QPoint> centres;
    // Each dialog notes where it opened and is cancelled from inside its loop.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        // The position is noted before closing, and closing ends the modal loop so that Execute
        // returns: 0 for the first dialog, false for the second.
        centres.push_back(dialog->frameGeometry().center());
        dialog->close();
    });
    closer.start();
    Intf<IEMKnownInstrument> selected = Manager->GetComputer()->AcquireKnownInstrument("111");
    Intf<IEMKnownInstrument> detected = Manager->GetComputer()->AcquireKnownInstrument("222");
    EXPECT_EQ(TdlgDifferentInstrument::Execute(selected.get(), detected.get(), 0), 0);
    Intf<IEMKnownInstrument> known;
    EXPECT_FALSE(TdlgDetectInstrument::Execute("Discover Instruments", "Search", nullptr, 0, known, {}, ""));
    closer.stop();
    // The screen object outlives this test, so it must drop its pointer before the form is
    // destroyed.
    UiKit::TScreen::Instance().ForgetMainForm(main.get());
    // Exactly two also shows that neither dialog was caught by a second tick while closing.
    ASSERT_EQ(centres.size(), 2u);
    for (const QPoint& c : centres) {
        // Two pixels of play absorb the rounding of integer centres when one window has an even
        // size and the other an odd one.
        EXPECT_LE(std::abs(c.x() - centre.x()), 2) << c.x();
        EXPECT_LE(std::abs(c.y() - centre.y()), 2) << c.y();
    }
}

TEST_F(DetectDialogs, DeletingTheLastKnownInstrumentEmptiesTheList) {
    Manager->GetComputer()->AcquireKnownInstrument("A-1");
    Manager->GetComputer()->AcquireKnownInstrument("B-2");
    Rtl::TOwned<TdlgKnownIns> dlg = Rtl::NewOwned<TdlgKnownIns>(nullptr);
    EXPECT_FALSE(dlg->btnDelete->Enabled());
    dlg->SetComputer(Manager->GetComputer().get());
    const std::vector<std::string> lines = dlg->lbxIns->Items();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(dlg->lbxIns->ItemIndex(), 0);
    EXPECT_TRUE(dlg->btnDelete->Enabled());
    // "No": nothing goes.
    dlg->actDeleteExecute();
    ASSERT_FALSE(Log.Lines.empty());
    EXPECT_EQ(Log.Lines.back(), "Are you sure you want to delete known instrument " + lines[0] + "?");
    EXPECT_EQ(dlg->lbxIns->Items().size(), 2u);
    Log.Answer = QF::mrYes;
    dlg->actDeleteExecute();
    // The remaining line moves up and is selected at index 0, so the next deletion needs no new
    // selection.
    EXPECT_EQ(dlg->lbxIns->Items(), std::vector<std::string>{lines[1]});
    EXPECT_EQ(dlg->lbxIns->ItemIndex(), 0);
    dlg->actDeleteExecute();
    EXPECT_TRUE(dlg->lbxIns->Items().empty());
    // The entries are gone from the computer's own list, not just from the list box.
    EXPECT_EQ(Rtl::As<BaseStore::IEMList>(Manager->GetComputer()->GetKnownInstruments())->GetCount(), 0);
    EXPECT_FALSE(dlg->btnDelete->Enabled());
}

} // namespace DetectDialogsTests
