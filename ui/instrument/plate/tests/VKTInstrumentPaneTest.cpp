// The plate instrument's pane on a real Vantor4 in the test's process with the application, the instrument
// manager and the plate model, and the simulated plate on a loopback address of its own: the pane's tabs and
// factory entry, the connection test, the connection controls of the default instrument, the lamp reset by
// right, the plate types, the logs, the layout of the information columns, and the self-test report with its
// buttons, print and PDF.

#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ErrorNo.h"
#include "instrument/impZDInstrument.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impVKTInstrument.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/ui/uikit/Buttons.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/Memo.h"
#include "model/support/intToolService.h"
#include "ui/instrument/plate/fVKTInstrumentPane.h"
#include "ui/instrument/testsupport/InstrumentPaneHarness.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace VKTInstrumentPaneTests {

using namespace VKTPanes;
using namespace DeviceModel::intZDInstrument;
using namespace VKTModel::intVKTExpModel;
using Rtl::Intf;
namespace QF = BaseRuntime::QblForms;

// Message boxes noted and answered as the test says (nobody's answer by default).
class TAnsweringHost : public QF::THeadlessFormHost {
public:
    // The texts stay in the order shown, so a test can compare the whole history as well as the
    // latest box. A test that wants to start afresh clears the list itself.
    std::vector<std::string> Lines;
    // mrNone means that no answer is set and the base host decides. Another value is given to each
    // box from then on until the test changes it.
    QF::TModalResult Answer = QF::mrNone;
    QF::TModalResult MessageDialog(const std::string& message, QF::TMsgDlgType type, QF::TMsgDlgButtons buttons,
                                   int x, int y, bool* dontAskAgain) override {
        // The text is noted before the answer is chosen, so a box counts whichever way it is
        // answered.
        Lines.push_back(message);
        return Answer != QF::mrNone ? Answer
                                    : THeadlessFormHost::MessageDialog(message, type, buttons, x, y, dontAskAgain);
    }
    // With no box shown this gives an empty string, so a comparison with an expected text fails
    // plainly instead of reading from an empty vector.
    std::string Last() const { return Lines.empty() ? std::string() : Lines.back(); }
};

// The output of a program run with its arguments.
std::string Output(const std::string& command) {
    // The command goes through the shell, so callers put file names in single quotes. If the pipe
    // cannot be opened the result stays empty, and only standard output is collected.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // One read takes at most 511 characters plus the terminator. A longer line arrives in
        // pieces, which the appending joins again.
        std::array<char, 512> buffer{};
        while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) out += buffer.data();
        pclose(pipe);
    }
    return out;
}

// The page count pdfinfo reads from a PDF file (-1 when it reads none).
int PageCount(const std::string& file) {
    const std::string info = Output("pdfinfo '" + file + "'");
    // The label is six characters long, so reading starts right behind its colon and atoi skips
    // the padding: "Pages:      1" gives 1. If pdfinfo yields nothing the label is missing, and
    // the -1 fails a check for one page.
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The fixture adds to the instrument harness what these tests need: noted message boxes, a printer
// list they control, and short ways to connect a plate and to read its report. The harness brings
// the owner window, the manager, the store and the simulator.
class VKTInstrumentPane : public InstrumentPaneHarness::TInstrumentPaneTest {
protected:
    // Declared before its registration, which is given its address: members are destroyed in
    // reverse order, so the host outlives the registration.
    TAnsweringHost Answers;
    std::unique_ptr<QF::TFormHostRegistration> AnswerRegistration;
    // The hook hands out a copy of this list each time it is asked, so a test changes the printers
    // simply by changing the vector. It starts empty, which means no printer is installed.
    std::vector<std::string> Printers;
    void SetUp() override {
        // The harness goes first because the manager used at the end of this method comes from it.
        InstrumentPaneHarness::TInstrumentPaneTest::SetUp();
        AnswerRegistration = std::make_unique<QF::TFormHostRegistration>(&Answers);
        UiKit::SetPrinterListHook([this] { return Printers; });
        // Tests make an instrument the default and then check its state. Without this the manager
        // could connect it by itself and the states would no longer follow from the test's own
        // calls.
        Manager->SetAutoConnectActiveInstrument(false);
    }
    void TearDown() override {
        // The dialog hooks capture local variables of a test by reference, and those are gone by
        // now. The hook is cleared before the harness takes its objects down, and the printer hook
        // with it, since that one captures the fixture.
        UiKit::SetDialogShownHook(nullptr);
        UiKit::SetPrinterListHook(nullptr);
        AnswerRegistration.reset();
        InstrumentPaneHarness::TInstrumentPaneTest::TearDown();
    }
    // The administrators get a GUI right they do not hold by default (logged in again to hear of it).
    void GrantAdministrators(const std::string& right) {
        // A failed ASSERT in here leaves only this helper, not the test that called it. The test
        // then goes on without the right and fails at its own checks.
        BaseStore::TSecurityMgr* security = Security();
        ASSERT_TRUE(security);
        Intf<BaseStore::IEMPolicyEntry> admins = security->GetSecurityPolicy()->FindEntry("Local Administrator");
        ASSERT_TRUE(admins);
        admins->GetRights()->AddActionGroup({BaseStore::atExecute}, right, "GuiRights");
        // The changed policy is saved before the logout, so the new login works with the right in
        // place. A pane that should show the effect is best opened after this call.
        Store.Mgr->SaveObject(security->GetSecurityPolicy().get(), "", false);
        Store.Context->Logout();
        Store.LoginAs("admin");
    }
    // No frame hosts the pane in these tests, so the step a frame would trigger on insertion is
    // called by hand. Panes made directly by the factory do not get it.
    TVKTInstrumentPane* Open(IEMInstrument* instrument) {
        TVKTInstrumentPane* pane = OpenPane<TVKTInstrumentPane>(instrument);
        pane->AfterInsertIntoFrame(nullptr);
        return pane;
    }
    static TPlateSensor SensorOf(const Intf<IEMInstrument>& instrument) {
        return Rtl::As<IVKTInstrument>(instrument)->GetPlateSensor();
    }
    // The concrete class is needed for setters the tests use, such as those for the container and
    // the lamp thresholds. The result is null for another kind of instrument, and it owns nothing,
    // so the interface reference must be kept alive beside it.
    static VKTModel::impVKTInstrument::TVKTInstrument* Plate(const Intf<IEMInstrument>& instrument) {
        return dynamic_cast<VKTModel::impVKTInstrument::TVKTInstrument*>(instrument.get());
    }
    bool WaitConnected(const Intf<IEMInstrument>& instrument) {
        // Connecting goes on while events are handled, so the wait pumps the event loop instead of
        // sleeping. It returns false when the limit passes first.
        return Core::pumpUntil([&] { return instrument->GetState() == isConnected; }, 20000);
    }
    // The simulated plate connected through the pane's base connect.
    Intf<IEMInstrument> ConnectedInstrument(TVKTInstrumentPane*& pane, const std::string& serial) {
        // The serial serves twice: "SN-SELF" gives the name "Plate SN-SELF" and the ID "SN-SELF",
        // which the report test relies on.
        Intf<IEMInstrument> instrument = SimulatedInstrument("Plate " + serial, serial);
        pane = Open(instrument.get());
        // The qualified name calls the base class's connect directly. The pane's own action is the
        // connection test, which would leave the instrument disconnected again.
        pane->DevicePanes::TInstrumentPane::DoInstConnectExecute(pane);
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        // After a timeout the caller still gets the instrument, and its later checks fail too.
        EXPECT_TRUE(WaitConnected(instrument));
        return instrument;
    }
    // Copies the memo's lines as they are now. After another report is generated the caller has to
    // fetch them again.
    std::vector<std::string> Report(TVKTInstrumentPane* pane) {
        std::vector<std::string> lines;
        for (int i = 0; i < pane->memoSelfTest->Lines()->Count(); ++i)
            lines.push_back(pane->memoSelfTest->Lines()->Strings(i));
        return lines;
    }
    // For lines whose place in the report is not being tested; those with a fixed place are
    // checked by index.
    static bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The pane in its owner's window, which a real display shows.
    void Shot(TVKTInstrumentPane* pane, const std::string& name) {
        // Window and pane get the same size, so that the picture shows the pane filling its owner.
        Owner->Widget()->resize(1000, 620);
        pane->Widget()->resize(1000, 620);
        PaneShots::Shot(Owner, name);
    }
};

// ---- Form and factory

namespace {
// Searches depth first through component ownership, not through the widget tree, and returns the
// first plate pane found or null. That reaches a pane that sits several owners below the form.
TVKTInstrumentPane* PaneIn(Rtl::TComponent* owner) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        if (auto* pane = dynamic_cast<TVKTInstrumentPane*>(owner->Components(i))) return pane;
        if (TVKTInstrumentPane* inner = PaneIn(owner->Components(i))) return inner;
    }
    return nullptr;
}
} // namespace

TEST_F(VKTInstrumentPane, ManageInstrumentsAsksForRoomForTheWholeSettingsRowOfThePlatePane) {
    NewInstrument("Plate wide", true, false);
    // The form as the tools menu makes it.
    Intf<BaseModelSupport::IToolService> tools =
        Rtl::Supports<BaseModelSupport::IToolService>(Store.Framework.Load("KORAL_Instrument_CUI"));
    ASSERT_TRUE(tools);
    Intf<BaseModelSupport::ICommandList> commands = tools->GetCommands();
    ASSERT_EQ(commands->GetCommand(0)->GetName(), "Instruments");
    // The command's form factory deals in opaque control handles that are really widget pointers.
    // The casts go in here for parent and owner, and the way back below is through the widget to
    // its control.
    const auto controlOf = [](UiKit::TControl* c) { return reinterpret_cast<BaseModelSupport::TUiControl*>(c->Widget()); };
    BaseModelSupport::TUiControl* made = commands->GetCommand(0)->GetFormFactory()(controlOf(Owner), controlOf(Owner));
    auto* form = dynamic_cast<UiKit::TForm*>(UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(made)));
    ASSERT_NE(form, nullptr);
    const QSize asked = form->Widget()->size(); // before the screen has its say
    form->Show();
    // The showing and layout events have to run before the pane is looked up and the widths are
    // measured.
    QApplication::processEvents();
    TVKTInstrumentPane* pane = PaneIn(form);
    ASSERT_NE(pane, nullptr);
    // Beside the connection and lamp groups the instrument settings show their plate types whole.
    const int around = form->Widget()->width() - pane->grpInstrumentSettings->Width();
    // The plate panel's left margin is counted twice, once for each side. With a form 1000 wide, a
    // settings group of 400 and a panel 420 wide at 8, the surroundings take 600 and the settings
    // need 436, so the form must have asked for at least 1036.
    const int settings = 2 * pane->pnlPlateSensor->Left() + pane->pnlPlateSensor->Width();
    // The size asked for is compared, not the size on show: a small screen may cut the window
    // down, and that is not what is tested.
    EXPECT_GE(asked.width(), around + settings) << "around " << around;
    form->Free();
}


TEST_F(VKTInstrumentPane, TheFactoryMakesItUnderItsKeyWithFourTabsTheErrorLogHidden) {
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("VKTInstrument"));
    BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(Owner, "VKTInstrument", "");
    auto* fromFactory = dynamic_cast<TVKTInstrumentPane*>(made);
    ASSERT_TRUE(fromFactory);
    EXPECT_TRUE(fromFactory->GetSelfTestEnabled());
    EXPECT_TRUE(fromFactory->GetAutoSizeInfoColumns());
    // Freed at once, so that the pane opened next is the only one left under the owner.
    fromFactory->Free();
    Intf<IEMInstrument> instrument = NewInstrument("Plate form");
    Plate(instrument)->SetContainer(Rtl::As<BaseModel::IEMContainer>(
                                        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMContainer", nullptr, ""))
                                        .get());
    TVKTInstrumentPane* pane = Open(instrument.get());
    // The loop below reads one caption per page, so a wrong count has to stop the test here.
    ASSERT_EQ(pane->pctrlLogs->PageCount(), 4);
    const std::vector<std::string> captions = {"Connection", "Error Log", "Operation Log", "Self Test"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pane->pctrlLogs->PageCaption(i), captions[static_cast<std::size_t>(i)]);
    // The hidden page still exists: the count stays at four and the page indexes do not shift,
    // though only three tabs can be seen.
    EXPECT_FALSE(pane->pctrlLogs->TabVisible(vipErrorLog));
    EXPECT_TRUE(pane->pctrlLogs->TabVisible(vipSelfTest));
    EXPECT_EQ(pane->pctrlLogs->ActivePageIndex(), vipConnection);
    EXPECT_EQ(pane->actInstConnect->Caption, "Test Connection");
    EXPECT_EQ(pane->cbBarCode->Caption(), "Barcode Enabled");
    EXPECT_EQ(pane->GetTitle(), "Plate form");
    EXPECT_FALSE(pane->pnlTitle->Visible()) << "no title bar";
    // The broker shows the instrument; the lamp values are never editable.
    EXPECT_EQ(pane->edtInstrName->Text(), "Plate form");
    EXPECT_EQ(pane->edtInstrAddress->Text(), "127.0.0.1");
    EXPECT_EQ(pane->edtInstrID->Text(), "SN-Plate form");
    EXPECT_EQ(pane->edtBlockType->Text(), "(unknown)");
    EXPECT_EQ(pane->edBlockSize->Text(), "(unknown)");
    EXPECT_FALSE(pane->edtLampIntensity->Enabled());
    EXPECT_FALSE(pane->edtLampLifetime->Enabled());
    Intf<IVKTBlockType> block = Rtl::As<IVKTBlockType>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTBlockType", nullptr, "96"));
    block->SetId("96S");
    // The 8 rows and 12 columns multiply to the 96 expected in the size field below.
    block->SetRowCount(8);
    block->SetColCount(12);
    Rtl::As<IVKTInstrument>(instrument)->SetBlockType(block.get());
    // The block was set on the model without the pane's knowledge, so the pane is told to read its
    // object again before the fields are checked.
    pane->TransferFromObject();
    EXPECT_EQ(pane->edtBlockType->Text(), "Silver");
    EXPECT_EQ(pane->edBlockSize->Text(), "96");
    // The same field is compared with the model's own description as well as with the literal,
    // which ties the pane to the model's wording.
    EXPECT_EQ(pane->edtBlockType->Text(), block->GetTypeDescription());
    EXPECT_FALSE(pane->edBlockSize->Enabled());
    // Whether controls are enabled is worked out in this update, so the checks that follow depend
    // on it having run after the last change.
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->edtInstrName->Enabled()) << "the administrator may rename it";
    EXPECT_TRUE(pane->cbBarCode->Enabled());
    EXPECT_TRUE(pane->rbClearPlates->Enabled());
    EXPECT_EQ(pane->GetInstrumentName(), "Plate form");
    pane->SetInstrumentName("Plate renamed");
    EXPECT_EQ(pane->edtInstrName->Text(), "Plate renamed");
    Shot(pane, "vkt-instrument-pane.png");
}

// ---- The connection test

TEST_F(VKTInstrumentPane, TheConnectionTestLeavesATestedInstrumentDisconnectedWithItsMessage) {
    // The test's wait of a minute runs on the family clock: here 18 seconds.
    VKTModel::VKTClock::SetPercent(30);
    // The default instrument is not tested.
    Intf<IEMInstrument> standard = NewInstrument("Plate default");
    Manager->GetComputer()->AcquireKnownInstrument(standard->GetId());
    Manager->SetActiveInstrument(standard.get());
    TVKTInstrumentPane* pane = Open(standard.get());
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    EXPECT_EQ(standard->GetState(), isDisconnected);
    // An empty list tells a skipped test from a failed one: a test that had run would have shown
    // its result in a box.
    EXPECT_TRUE(Answers.Lines.empty());
    // A disconnected one connects and disconnects again.
    Intf<IEMInstrument> tested = SimulatedInstrument("Plate tested", "SN-TEST");
    // The same pane is pointed at an instrument that is not the default, so the action now really
    // runs the test.
    pane->SetEMRoot(Root(tested));
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    EXPECT_EQ(Answers.Last(), "Test connection succeeded.");
    EXPECT_EQ(tested->GetId(), "SN-TEST");
    // The result is shown while the disconnect may still be under way, so the state is waited for
    // and not read at once.
    EXPECT_TRUE(Core::pumpUntil([&] { return tested->GetState() == isDisconnected; }, 10000));
    EXPECT_TRUE(pane->Enabled());
    // One that was connected is disconnected by the test, which then reports a failure.
    pane->DevicePanes::TInstrumentPane::DoInstConnectExecute(pane);
    ASSERT_TRUE(WaitConnected(tested));
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    EXPECT_EQ(Answers.Last(), "Test connection failed.");
    EXPECT_TRUE(Core::pumpUntil([&] { return tested->GetState() == isDisconnected; }, 10000));
    // One box for each of the two tests that ran. Neither the skipped default instrument nor the
    // plain base connect added one.
    EXPECT_EQ(Answers.Lines.size(), 2u);
}

TEST_F(VKTInstrumentPane, TheIdleUpdateShowsTheUnboundValuesAgainOnlyWhenTheInstrumentsStateChanged) {
    Intf<IEMInstrument> instrument = SimulatedInstrument("Plate idle", "SN-IDLE");
    TVKTInstrumentPane* pane = Open(instrument.get());
    // This first pass lets the pane take note of the state it was opened with. Without it, the
    // passes below could still find a change to show and overwrite the marker text.
    UiKit::ProcessIdle();
    // Left alone, the idle passes show nothing again (they run each time the event loop goes idle).
    pane->memoVersionInfo->SetText("as left");
    // The marker is a text the pane would not show by itself, so it survives only if none of these
    // passes transfers the values again.
    for (int i = 0; i < 3; ++i) UiKit::ProcessIdle();
    EXPECT_EQ(pane->memoVersionInfo->Text(), "as left");
    // Connected: the versions the instrument read are shown by the next idle pass.
    pane->DevicePanes::TInstrumentPane::DoInstConnectExecute(pane);
    ASSERT_TRUE(WaitConnected(instrument));
    UiKit::ProcessIdle();
    std::string versions = Rtl::As<IVKTInstrument>(instrument)->GetInstrumentVersionInfo();
    EXPECT_NE(versions.find("Controllers:"), std::string::npos) << versions;
    // The model's text can carry carriage returns that the memo does not give back, so they are
    // taken out first: "a\r\nb" becomes "a\nb".
    versions.erase(std::remove(versions.begin(), versions.end(), '\r'), versions.end());
    EXPECT_EQ(pane->memoVersionInfo->Text(), versions);
    // Shown again, the same versions leave the memo's document as it is.
    auto* memo = dynamic_cast<QPlainTextEdit*>(pane->memoVersionInfo->Widget());
    ASSERT_NE(memo, nullptr);
    // Qt raises a document's revision on each edit, even when the new text equals the old. An
    // unchanged number therefore proves that the memo was not written, which comparing texts could
    // not. Rewriting would also lose the reader's cursor and selection.
    const int revision = memo->document()->revision();
    pane->TransferFromObject();
    EXPECT_EQ(memo->document()->revision(), revision);
}

TEST_F(VKTInstrumentPane, WhileTheConnectionTestWaitsAProgressWindowSaysSoAndTheResultFollows) {
    // Nobody answers at its address: the test waits its minute, on the family clock here 3 seconds.
    const std::int32_t percent = VKTModel::VKTClock::Percent();
    VKTModel::VKTClock::SetPercent(5);
    Intf<IEMInstrument> instrument =
        NewInstrument("Plate mute", true, true, ControllerTestKit::LoopbackAddress(), "SN-MUTE");
    TVKTInstrumentPane* pane = Open(instrument.get());
    // The pane does not hand out its progress window, so it is looked for by title among the
    // visible top-level widgets. Null means that it is not on show.
    const auto progressWindow = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Test Connection") return w;
        return nullptr;
    };
    std::string text;
    int looks = 0;
    // The action returns only when the test is over, but it handles events while it waits. This
    // timer therefore fires during the wait and can look at the window from inside.
    const Core::TTimerId probe = Core::startTimer(20, [&] {
        if (QWidget* w = progressWindow()) {
            ++looks;
            // The label is picked by its first word only and compared in full afterwards, so a
            // wrong ending appears in the failure message.
            for (QLabel* label : w->findChildren<QLabel*>())
                if (label->text().startsWith("Testing")) text = label->text().toStdString();
        }
    });
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    // The probe captures local variables by reference, so it must be stopped before they go out of
    // scope.
    Core::killTimer(probe);
    VKTModel::VKTClock::SetPercent(percent);
    // At least two sightings are asked for, which shows that the window stayed up between two
    // timer ticks.
    EXPECT_GT(looks, 1) << "the progress window was on show while the test waited";
    EXPECT_EQ(text, "Testing the connection to Plate mute...");
    EXPECT_EQ(progressWindow(), nullptr) << "and it is gone with the result";
    EXPECT_EQ(Answers.Lines, std::vector<std::string>{"Test connection failed."});
    EXPECT_TRUE(Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000));
}

TEST_F(VKTInstrumentPane, AnInstrumentThatNeverComesOnlineFailsTheTestAndIsLetGo) {
    const std::string ip = ControllerTestKit::LoopbackAddress();
    // The simulator takes the same address that the instrument is given below, and the fixture's
    // member keeps it running until the test ends.
    Sim = std::make_unique<ControllerTestKit::PlateSim>(ip, std::vector<std::string>{"--control", "5100", "--refuse"});
    Intf<IEMInstrument> instrument = NewInstrument("Plate silent", true, true, ip, "SN-SILENT");
    TVKTInstrumentPane* pane = Open(instrument.get());
    pane->actInstConnect->OnExecute(pane->actInstConnect);
    EXPECT_EQ(Answers.Last(), "Test connection failed.");
    EXPECT_TRUE(Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000));
    // Without showing results the failure reaches the caller.
    Answers.Lines.clear();
    EXPECT_ANY_THROW(pane->cycleConnectionState(false));
    EXPECT_TRUE(Answers.Lines.empty());
    // The disconnect is owed on the throwing path as well: a caller that gets the exception does
    // not have to clean up the connection.
    EXPECT_TRUE(Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000));
}

TEST_F(VKTInstrumentPane, RepointingLetsAllButTheDefaultInstrumentGoAndLeavingReconnectsTheDefault) {
    TVKTInstrumentPane* pane = nullptr;
    Intf<IEMInstrument> plate = ConnectedInstrument(pane, "SN-AWAY");
    Intf<IEMInstrument> other = NewInstrument("Plate other");
    // Opening the pane reserved the instrument. This is the starting point for the hand-over of
    // the reservation checked below.
    EXPECT_TRUE(pane->InstrumentReserved());
    // The default instrument (by its id) stays connected when the pane shows another.
    Manager->SetActiveInstrument(plate.get());
    // Repointing does two separate things here: the reservation moves from the old instrument to
    // the new one, while the connection is kept because the old one is the default.
    pane->SetEMRoot(Root(other));
    EXPECT_EQ(plate->GetState(), isConnected);
    EXPECT_FALSE(plate->GetIsReserved()) << "the reservation goes back all the same";
    EXPECT_TRUE(other->GetIsReserved());
    EXPECT_EQ(pane->GetTitle(), "Plate other");
    // Leaving the frame with the default instrument disconnected connects it again.
    plate->Disconnect(false);
    // The disconnect has to be complete first. Otherwise the reconnect below could not be told
    // from a connection that had not yet ended.
    ASSERT_TRUE(Core::pumpUntil([&] { return plate->GetState() == isDisconnected; }, 10000));
    // The pane shows the other instrument at this moment, so what is reconnected is the manager's
    // default and not the instrument on show.
    pane->BeforeRemoveFromFrame(nullptr);
    EXPECT_TRUE(WaitConnected(plate));
    // Another instrument is disconnected when the pane is pointed away from it.
    Manager->GetComputer()->AcquireKnownInstrument(other->GetId());
    Manager->SetActiveInstrument(other.get());
    // The roles are now swapped: the other instrument is the default and the connected plate is
    // merely on show. The next repointing therefore leaves a plate that has no default status to
    // protect it.
    pane->SetEMRoot(Root(plate));
    ASSERT_EQ(plate->GetState(), isConnected);
    pane->SetEMRoot(Root(other));
    EXPECT_TRUE(Core::pumpUntil([&] { return plate->GetState() == isDisconnected; }, 10000));
}

TEST_F(VKTInstrumentPane, TheDefaultInstrumentDisconnectedAndNotReservedCannotBeTested) {
    // Made so that the pane gets no reservation, which the ASSERT below confirms. The rule under
    // test needs three things together: default, disconnected and not reserved.
    Intf<IEMInstrument> instrument = NewInstrument("Plate free", true, false);
    Manager->GetComputer()->AcquireKnownInstrument(instrument->GetId());
    TVKTInstrumentPane* pane = Open(instrument.get());
    ASSERT_FALSE(pane->InstrumentReserved());
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->actInstConnect->Enabled) << "not the default instrument";
    Manager->SetActiveInstrument(instrument.get());
    // Updating the one action is enough: its linked button and the address field follow without a
    // pass over the whole action list.
    pane->actInstConnect->Update();
    EXPECT_FALSE(pane->actInstConnect->Enabled);
    EXPECT_FALSE(pane->btnTestConnection->Enabled()) << "the button shows the action";
    EXPECT_FALSE(pane->edtInstrAddress->Enabled());
    // Connected, the default instrument's controls are allowed again.
    instrument->SetState(isConnected);
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->actInstConnect->Enabled);
    // The state was set by hand with no connection behind it, so it is put back by hand before the
    // test ends.
    instrument->SetState(isDisconnected);
}

// ---- Lamp, plate type

TEST_F(VKTInstrumentPane, TheLampResetFollowsTheRightAndAsksFirst) {
    Intf<IEMInstrument> plain = NewInstrument("Plate plain");
    TVKTInstrumentPane* first = Open(plain.get());
    first->aclMainUpdate(nullptr);
    EXPECT_FALSE(first->GetLampResetAllowed()) << "not given to the administrators";
    EXPECT_FALSE(first->btnLampReset->Enabled());
    // This logs the administrator in again, so the pane that should have the right is opened
    // afterwards. The first pane was opened under the old rights.
    GrantAdministrators("ResetLampCounter");
    TVKTInstrumentPane* pane = nullptr;
    Intf<IEMInstrument> instrument = ConnectedInstrument(pane, "SN-LAMP");
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->GetLampResetAllowed());
    EXPECT_TRUE(pane->btnLampReset->Enabled());
    // A marker value: if it is still there nothing was reset, and if it has gone the lifetime was
    // read again. The value that replaces it comes from the simulated plate and is not assumed
    // here.
    Plate(instrument)->SetLampLifetime(1234);
    Answers.Answer = QF::mrNo;
    pane->btnLampReset->Click();
    // The bars of the question are its line breaks.
    EXPECT_EQ(Answers.Last(), "Are you sure you want to reset the\nlamp intensity and lifetime counters?\n\nUsually "
                              "this is only done after\nphysically changing the lamp.");
    EXPECT_EQ(Rtl::As<IVKTInstrument>(instrument)->GetLampLifetime(), 1234) << "no: nothing is reset";
    Answers.Answer = QF::mrYes;
    pane->btnLampReset->Click();
    EXPECT_NE(Rtl::As<IVKTInstrument>(instrument)->GetLampLifetime(), 1234) << "read again from the instrument";
    // The field already agrees with the instrument without the test asking for a transfer, so the
    // reset itself refreshes the pane.
    EXPECT_EQ(pane->edtLampLifetime->Text(), std::to_string(Rtl::As<IVKTInstrument>(instrument)->GetLampLifetime()));
    // A user without "ResetLampCounter".
    LoginTechnician("Lee Poe", "lee", true);
    // The pane works out the lamp right when it enters a frame, so the step is repeated for the
    // new user before the button is checked.
    pane->AfterInsertIntoFrame(nullptr);
    pane->aclMainUpdate(nullptr);
    EXPECT_FALSE(pane->GetLampResetAllowed());
    EXPECT_FALSE(pane->btnLampReset->Enabled());
    // Without "Instrument" the pane is read-only: no plate type, bar code or name to change.
    Rtl::As<IVKTInstrument>(instrument)->SetUseBarCode(true);
    // The instrument is still connected, so the controls checked below are disabled by the missing
    // right and not by the connection.
    pane->EvaluateAccessRights();
    pane->aclMainUpdate(nullptr);
    EXPECT_TRUE(pane->ReadOnly());
    EXPECT_FALSE(pane->actResetLampCounters->Enabled);
    for (UiKit::TRadioButton* button : {pane->rbWhitePlates, pane->rbClearPlates, pane->rbMixedPlates})
        EXPECT_FALSE(button->Enabled()) << button->Name();
    EXPECT_FALSE(pane->cbBarCode->Enabled());
    EXPECT_TRUE(pane->cbBarCode->Checked()) << "shows the instrument's setting";
    EXPECT_FALSE(pane->edtInstrName->Enabled());
    EXPECT_FALSE(pane->edtInstrAddress->Enabled());
}

TEST_F(VKTInstrumentPane, PlateTypesAreSentOnlyWhenConnectedAndNeverForMixedPlates) {
    TVKTInstrumentPane* pane = nullptr;
    Intf<IEMInstrument> instrument = ConnectedInstrument(pane, "SN-PLATE");
    // Counts the matching lines in the simulated plate's journal anew on each call.
    const auto sent = [&] { return Sim->JournalLines("DATA 1201").size(); };
    // Connecting may already have sent such messages, so the test counts from this number and not
    // from zero.
    const std::size_t before = sent();
    ASSERT_EQ(SensorOf(instrument), psWhite) << "a new instrument's plates are white";
    EXPECT_TRUE(pane->rbWhitePlates->Checked());
    pane->rbClearPlates->SetChecked(true);
    EXPECT_EQ(SensorOf(instrument), psClear);
    ASSERT_TRUE(Sim->WaitFor("DATA 1201", before + 1));
    // The doubled backslash makes the search text hold a real backslash followed by an n, as the
    // journal line does, and not a line break. The last digit tells the types apart: 1 for clear
    // plates, 0 for white ones.
    EXPECT_NE(Sim->JournalLines("DATA 1201").back().find("15\\n1"), std::string::npos);
    pane->rbWhitePlates->SetChecked(true);
    EXPECT_EQ(SensorOf(instrument), psWhite);
    ASSERT_TRUE(Sim->WaitFor("DATA 1201", before + 2));
    EXPECT_NE(Sim->JournalLines("DATA 1201").back().find("15\\n0"), std::string::npos);
    pane->rbMixedPlates->SetChecked(true);
    EXPECT_EQ(SensorOf(instrument), psMixed);
    EXPECT_TRUE(pane->rbMixedPlates->Checked());
    EXPECT_FALSE(pane->rbWhitePlates->Checked());
    EXPECT_FALSE(pane->rbClearPlates->Checked());
    // Nothing for mixed plates: the next type sent is the next one the instrument receives.
    pane->rbWhitePlates->SetChecked(true);
    ASSERT_TRUE(Sim->WaitFor("DATA 1201", before + 3));
    // Had mixed plates sent something, the white type after them would have brought the count to
    // four more than at the start instead of three.
    EXPECT_EQ(sent(), before + 3) << "nothing for mixed plates";
    EXPECT_NE(Sim->JournalLines("DATA 1201").back().find("15\\n0"), std::string::npos);
    // Disconnected: only the sensor changes.
    instrument->Disconnect(false);
    ASSERT_TRUE(Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000));
    // Taken once the disconnect is complete, so messages from the connected time are already in
    // the number.
    const std::size_t disconnected = sent();
    pane->rbClearPlates->SetChecked(true);
    EXPECT_EQ(SensorOf(instrument), psClear);
    EXPECT_TRUE(pane->rbClearPlates->Checked());
    // The condition is never met, so this pumps events for the whole time and gives a stray
    // message the chance to arrive before the count.
    Core::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(sent(), disconnected) << "nothing for a disconnected instrument";
}

// ---- Logs and layout

TEST_F(VKTInstrumentPane, TheOperationLogRowsAndTheErrorLogsRows) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate logs");
    Intf<IEMOperationLog> log = instrument->GetOperationLog();
    // A date-time is a number of days with the time of day as its fraction, so date and time can
    // simply be added.
    const Rtl::TDateTime when = Rtl::EncodeDate(2026, 3, 4) + Rtl::EncodeTime(5, 6, 7, 0);
    for (auto [name, user, samples] : {std::tuple{"Run A", "ann", 96}, std::tuple{"Run B", "bob", 48}}) {
        // The log is filled before the pane is opened, because the pane loads the rows when it is
        // initialised and later entries would not show up in the grid.
        Intf<IEMOperationLogItem> item = log->Append(false);
        item->SetExperimentName(name);
        item->SetUser(user);
        item->SetSamples(samples);
        Intf<BaseRuntime::ItcDateTime> date = BaseRuntime::CotcDateTime::CreateInstance();
        date->SetAsDateTime(when);
        item->SetDateTime(date.get());
    }
    TVKTInstrumentPane* pane = Open(instrument.get());
    UiKit::TTreeList* grid = pane->dtlOperationLog;
    ASSERT_EQ(grid->NodeCount(), log->GetCount()) << "the log as it stood when the pane was initialised";
    // The rows are addressed from the end, so the test does not depend on the log being empty
    // beforehand: Run A is next to last and Run B last.
    const int last = grid->NodeCount() - 1;
    EXPECT_EQ(grid->CellText(last - 1, 0), "Run A");
    EXPECT_EQ(grid->CellText(last - 1, 1), "ann");
    // The expected text is made with the same format string, so the check holds whatever date
    // format the system uses.
    EXPECT_EQ(grid->CellText(last - 1, 2), Rtl::FormatDateTime("ddddd tt", when));
    EXPECT_EQ(grid->CellText(last - 1, 3), "96");
    EXPECT_EQ(grid->CellText(last, 0), "Run B");
    EXPECT_FALSE(grid->ColumnShown(4)) << "the communication log column is hidden";
    // The error log: a row per plate error; any other item stops the loading with 8086.
    Intf<IEMInstrumentErrorLog> errors = instrument->GetErrorLog();
    errors->Log(17, when, "Lid open");
    // The loader is static and takes the grid as an argument, so the error grid can be filled
    // without opening the pane again.
    TVKTInstrumentPane::LoadErrorLog(instrument.get(), pane->dtlErrors);
    ASSERT_EQ(pane->dtlErrors->NodeCount(), 1);
    EXPECT_EQ(pane->dtlErrors->CellText(0, 0), "1");
    EXPECT_EQ(pane->dtlErrors->CellText(0, 1), Rtl::FormatDateTime("ddddd tt", when));
    EXPECT_EQ(pane->dtlErrors->CellText(0, 3), "Lid open");
    Intf<BaseStore::IEMRoot> foreign = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &DeviceModel::impZDInstrument::TEMInstrumentError::StaticClass(), nullptr, "");
    // The list is changed only between the start and the stop of writing, and the stop comes
    // before the loader reads it.
    errors->StartWriting();
    errors->GetList()->Add(foreign.get(), true);
    errors->StopWriting();
    std::string message;
    // The message is noted inside and the exception is thrown on, so one single failure gives both
    // the text and the error number.
    EXPECT_EQ(TnTest::ErrorNoOf([&] {
                  try {
                      TVKTInstrumentPane::LoadErrorLog(instrument.get(), pane->dtlErrors);
                  } catch (const Rtl::Exception& e) {
                      message = e.Message();
                      throw;
                  }
              }),
              8086);
    EXPECT_EQ(message, "Instrument ErrorLog contains an unsupported error object!");
    // The second load starts the grid over: the plate error makes its one row again, then the
    // foreign object stops the loading. Rows added to the old ones would have made two.
    EXPECT_EQ(pane->dtlErrors->NodeCount(), 1) << "the rows before it stay";
}

TEST_F(VKTInstrumentPane, TheInformationColumnsTakeAThirdEachUntilASplitterMoved) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate layout");
    TVKTInstrumentPane* pane = Open(instrument.get());
    for (int width : {1012, 901}) {
        pane->Widget()->resize(width, 600);
        // Called directly, so the check does not depend on when the resize event is delivered.
        pane->pnlInfoBottomResize();
        const int room = pane->pnlInfoBottom->Width();
        // The division drops the remainder. With a room of 901 and splitters of 3 each, 895 / 3
        // gives 298 for the left and middle columns, and the right one gets the remaining 299.
        const int third = (room - pane->splitBottom1->Width() - pane->splitBottom2->Width()) / 3;
        EXPECT_EQ(pane->pnlInfoBottomLeft->Width(), third) << room;
        EXPECT_EQ(pane->pnlInfoBottomMiddle->Width(), third) << room;
        EXPECT_GE(pane->pnlInfoBottomRight->Width(), third) << "the right column takes the rest";
    }
    pane->pnlInfoTopResize();
    EXPECT_EQ(pane->pnlInfoTopLeft->Width(), pane->pnlInfoTop->ClientWidth() / 2);
    // Fires the event a drag of the splitter would cause, which turns the automatic widths off for
    // this pane.
    pane->splitBottom1->OnMoved(pane->splitBottom1);
    EXPECT_FALSE(pane->GetAutoSizeInfoColumns());
    const int kept = pane->pnlInfoBottomLeft->Width();
    pane->Widget()->resize(1200, 600);
    pane->pnlInfoBottomResize();
    // At the new width of 1200 a third would be wider than before, so an unchanged column shows
    // that the user's choice is kept.
    EXPECT_EQ(pane->pnlInfoBottomLeft->Width(), kept);
}

// ---- The self-test report

TEST_F(VKTInstrumentPane, TheSelfTestReportListsModulesLampAndBlock) {
    TVKTInstrumentPane* pane = nullptr;
    Intf<IEMInstrument> instrument = ConnectedInstrument(pane, "SN-SELF");
    auto* plate = Plate(instrument);
    // The lamp values are set after connecting, so that what the connection reads from the plate
    // cannot replace them. 500 lies above its threshold of 300, and the lifetime sits exactly on
    // its limit of 700.
    plate->SetLampIntensity(500);
    plate->SetLampIntensityThreshold(300);
    plate->SetLampLifetime(700);
    plate->SetLampLifeTimeThreshold(700);
    // A container that is no plate block: the instrument has no block type.
    plate->SetContainer(Rtl::As<BaseModel::IEMContainer>(
                            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMContainer", nullptr, ""))
                            .get());
    ASSERT_FALSE(plate->GetBlockType());
    pane->btnGenerateSelfTestClick();
    std::vector<std::string> lines = Report(pane);
    // The checks below read fixed positions, so a report that is too short has to stop the test
    // here.
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[0], "Instrument Self Test");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "  Instrument Name: Plate SN-SELF");
    EXPECT_EQ(lines[3], "  Instrument ID: SN-SELF");
    EXPECT_EQ(lines[5].rfind("  Date: ", 0), 0u);
    EXPECT_EQ(lines[6].rfind("  Time: ", 0), 0u);
    EXPECT_EQ(lines[8], "  Module Status:");
    const std::vector<std::string> modules = {"Loading", "Thermal Block", "Scanner", "Lamp", "Detector",
                                              "Instrument"};
    for (std::size_t i = 0; i < modules.size(); ++i)
        EXPECT_EQ(lines[10 + i].rfind("    " + modules[i] + ":  ", 0), 0u) << lines[10 + i];
    EXPECT_EQ(lines[16], std::string(49, '-'));
    // Either outcome is accepted: the test is about the result line being there, not about the
    // health of the simulated plate.
    EXPECT_TRUE(lines[18] == "  Self Test Result: Succeeded" || lines[18] == "  Self Test Result: Failed");
    EXPECT_EQ(lines[20], "Current Instrument Information:");
    EXPECT_EQ(lines[22], "  Lamp Intensity: 500");
    EXPECT_EQ(lines[24], "  Lamp Lifetime: 700 hrs") << "a lifetime at the threshold is no warning";
    EXPECT_EQ(lines[26], "  RtApp: " + plate->GetAppVersion());
    EXPECT_TRUE(HasLine(lines, "  Block Size: Unknown"));
    EXPECT_TRUE(HasLine(lines, "  Block Type: Unknown"));
    EXPECT_TRUE(HasLine(lines, "  IP Address: " + plate->GetIPAddress()));
    EXPECT_EQ(lines.back().rfind("    ", 0), 0u) << "the controllers' versions close the report";
    // An intensity of 0 always warns; a lifetime above the threshold warns.
    plate->SetLampIntensity(0);
    // With the threshold at 0 as well, 0 is not below 0, so a plain comparison would stay silent.
    // This pins down that an intensity of 0 is a case of its own.
    plate->SetLampIntensityThreshold(0);
    plate->SetLampLifetime(701);
    Intf<IVKTBlockType> block = Rtl::As<IVKTBlockType>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTBlockType", nullptr, "96"));
    block->SetRowCount(8);
    block->SetColCount(12);
    plate->SetBlockType(block.get());
    pane->btnGenerateSelfTestClick();
    lines = Report(pane);
    EXPECT_EQ(lines[22], "  ***** Warning ***** Lamp Intensity 0 is below the Lamp intensity threshold 0!");
    EXPECT_EQ(lines[24], "  ***** Warning ***** Lamp lifetime 701 hrs is above the Lamp lifetime threshold 700 hrs!");
    EXPECT_TRUE(HasLine(lines, "  Block Size: 96"));
    EXPECT_TRUE(HasLine(lines, "  Block Type: " + block->GetTypeDescription()));
    // Just below the limit: 299 against 300 warns through the ordinary comparison, not through the
    // special case for 0.
    plate->SetLampIntensity(299);
    plate->SetLampIntensityThreshold(300);
    pane->btnGenerateSelfTestClick();
    // The warning is again at index 22 after the third click, so each report replaces the one
    // before it instead of being added below.
    EXPECT_EQ(Report(pane)[22], "  ***** Warning ***** Lamp Intensity 299 is below the Lamp intensity threshold 300!");
    // The connected instrument's filters fill the grids.
    EXPECT_GT(pane->dxtlEmission->NodeCount(), 0);
    EXPECT_EQ(pane->dxtlExcitation->NodeCount(),
              Rtl::As<BaseStore::IEMList>(instrument->GetExcitationFilters()->GetList())->GetCount());
    pane->aclMainUpdate(nullptr);
    EXPECT_NE(pane->memoVersionInfo->Text(), "Not Connected");
    EXPECT_FALSE(pane->edtLampIntensity->Enabled()) << "shown, never edited";
    Shot(pane, "vkt-instrument-pane-connected.png");
    pane->pctrlLogs->SetActivePageIndex(vipSelfTest);
    Shot(pane, "vkt-self-test.png");
}

TEST_F(VKTInstrumentPane, TheSelfTestButtonsFollowTheConnectionTheReportAndThePrinters) {
    Intf<IEMInstrument> instrument = NewInstrument("Plate buttons");
    TVKTInstrumentPane* pane = Open(instrument.get());
    Printers = {"TestPrinter"};
    pane->aclMainUpdate(nullptr);
    // A newly made pane starts with the self test enabled, and this first update for a
    // disconnected instrument turns it off.
    EXPECT_FALSE(pane->GetSelfTestEnabled());
    EXPECT_FALSE(pane->btnGenerateSelfTest->Enabled());
    EXPECT_FALSE(pane->btnPrintSelfTest->Enabled()) << "disconnected and no report";
    EXPECT_FALSE(pane->btnSaveSelfTestPDF->Enabled());
    // Connected: a printer is needed for "Print" only.
    Printers.clear();
    // The connection state is handed in as an argument, so both cases can be tested without a
    // simulated plate.
    pane->UpdateSelfTestPage(true);
    EXPECT_TRUE(pane->btnGenerateSelfTest->Enabled());
    EXPECT_FALSE(pane->btnPrintSelfTest->Enabled());
    // Saving is allowed while the memo is still empty, because saving builds the report first when
    // there is none.
    EXPECT_TRUE(pane->btnSaveSelfTestPDF->Enabled());
    // Disconnected with a report kept: print and save stay.
    pane->memoSelfTest->Lines()->Add("Instrument Self Test");
    Printers = {"TestPrinter"};
    pane->UpdateSelfTestPage(false);
    EXPECT_FALSE(pane->btnGenerateSelfTest->Enabled());
    EXPECT_TRUE(pane->btnPrintSelfTest->Enabled());
    EXPECT_TRUE(pane->btnSaveSelfTestPDF->Enabled());
    // The same state again changes nothing.
    Printers.clear();
    pane->UpdateSelfTestPage(false);
    // Working the buttons out again would have disabled this one, as the printer list is now
    // empty. That it stays enabled shows the repeated call was skipped, and it leaves the button
    // clickable for the step below.
    EXPECT_TRUE(pane->btnPrintSelfTest->Enabled());
    // Without a printer a click on "Print" opens no print dialog: a message says why nothing is printed.
    int dialogs = 0;
    // The hook also closes what it counts, so a dialog that should not appear fails the check
    // instead of holding up the test.
    UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        ++dialogs;
        dialog->EndDialog(false);
    });
    Answers.Lines.clear();
    // The click goes to the real Qt button, which ignores clicks while it is disabled. The message
    // below therefore also proves that the button was enabled.
    auto* print = dynamic_cast<QAbstractButton*>(pane->btnPrintSelfTest->Widget());
    ASSERT_NE(print, nullptr);
    print->click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Answers.Lines, std::vector<std::string>{"No printers installed; unable to print."});
}

TEST_F(VKTInstrumentPane, PrintAndSaveBuildTheReportFirstAndMakeOnePage) {
    TVKTInstrumentPane* pane = nullptr;
    Intf<IEMInstrument> instrument = ConnectedInstrument(pane, "SN-PDF");
    const std::string saved = Logs.File("selftest.pdf");
    std::string filter, extension;
    UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        // One hook serves both dialogs and tells them apart by type: saving gets the file name
        // with the first filter, printing gets the printer's name.
        if (auto* save = dynamic_cast<UiKit::TSaveDialog*>(dialog)) {
            filter = save->Filter;
            extension = save->DefaultExt;
            EXPECT_EQ(save->FileName, "") << "no default name";
            save->Accept(saved, 1);
        } else if (auto* print = dynamic_cast<UiKit::TPrintDialog*>(dialog)) {
            print->Accept("TestPrinter");
        }
    });
    // The memo has to be empty at the start, or the check after saving could not show that the
    // report was built by the click.
    ASSERT_EQ(pane->memoSelfTest->Lines()->Count(), 0);
    pane->btnSaveSelfTestPDFClick();
    EXPECT_GT(pane->memoSelfTest->Lines()->Count(), 0) << "built first";
    EXPECT_EQ(filter, "InstrSelfTest(*.pdf|*.pdf");
    EXPECT_EQ(extension, "pdf");
    EXPECT_EQ(PageCount(saved), 1);
    // The dash sends the text to standard output, where it can be read, and the layout option
    // keeps label and value of a line side by side.
    const std::string text = Output("pdftotext -layout '" + saved + "' -");
    EXPECT_NE(text.find("Instrument Self Test"), std::string::npos) << text;
    EXPECT_NE(text.find("Instrument ID:"), std::string::npos);
    // Label and value are looked for separately because the page may draw them apart, with a
    // varying gap between them.
    EXPECT_NE(text.find("SN-PDF"), std::string::npos);
    EXPECT_NE(text.find("Self Test Result:"), std::string::npos);
    // The time of day is split at its first colon only: its value keeps the other colons.
    const std::string time = pane->memoSelfTest->Lines()->Strings(6).substr(std::string("  Time: ").size());
    // For a line "  Time: 5:06:07" the value looked for is "5:06:07". A split at every colon would
    // tear it into pieces and it would not be found whole.
    EXPECT_NE(text.find(time), std::string::npos) << time;
    // Printing draws the same on the printer.
    Printers = {"TestPrinter"};
    pane->PrintFileName = Logs.File("printed.pdf");
    // The report left over from saving is removed, so printing has to build its own.
    pane->memoSelfTest->Lines()->Clear();
    pane->btnPrintSelfTestClick();
    EXPECT_GT(pane->memoSelfTest->Lines()->Count(), 0);
    // The print job goes to the file named above, so its pages and text can be checked with the
    // same tools as the saved PDF.
    EXPECT_EQ(PageCount(pane->PrintFileName), 1);
    EXPECT_NE(Output("pdftotext -layout '" + pane->PrintFileName + "' -").find("Instrument Self Test"),
              std::string::npos);
}

} // namespace VKTInstrumentPaneTests
