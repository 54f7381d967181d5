// The R&D commands page against the plate simulator's R&D commands.

#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/PropertyGrid.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cxcontrols/CXButtons.h"
#include "service/workbench/commands/Command.h"
#include "service/workbench/commands/CompIdXML.h"
#include "service/workbench/pages/DiagnosticRnDCommandsFra.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QWidget>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace CommandWorkbench;

namespace {

// Describes a single command: 4196, which the tests reach as SetLEDPort. GetLBPort is left out on
// purpose of the checks below, which expect empty help for it.
const char* const DcMotorsSpecification = R"(<?xml version="1.0"?>
<Specification>
  <Command id="4196" description="Sets the LED port.">
    <CommandParameterList>
      <Parameter name="BitPattern" unit="bit" default="0" description="The LEDs to light."/>
    </CommandParameterList>
  </Command>
</Specification>
)";

class RnDCommandsPage : public ::testing::Test {
protected:
    // Both folders point to the temporary folder before the page exists, so its settings and the
    // specification it loads come from this test alone. Binding OnException to Caught turns
    // failures that reach the application's handler into entries the tests can count.
    void SetUp() override {
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Dir.Path().string());
        std::ofstream(Dir.File("CtrlDcMotorsSpecification.xml")) << DcMotorsSpecification;
        SetSpecificationFolder(Dir.Path().string());
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Page = Rtl::New<TFraDiagnosticRnDCommands>();
        Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&RnDCommandsPage::Caught>(this);
    }
    // The handler goes first because it holds a pointer to this fixture, while the application
    // object lives on into the next test. The page is freed while Access is still held, and only
    // then is the connection closed and released.
    void TearDown() override {
        Rtl::Application()->OnException = nullptr;
        Page->Free();
        Access->SetActive(false);
        Access = nullptr;
        SetSpecificationFolder("");
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
    }
    void Caught(Rtl::TObject*, const std::exception_ptr& e) { Errors.push_back(Rtl::Application()->ExceptionMessage(e)); }
    // The simulator must be listening before Access is activated. The text for 4192 carries 5 and
    // 7, read back later as LB_k1 and LB_k2; the one for 4196 makes that command fail with
    // cerHardwareFailure. The doubled backslash passes a backslash and an n to the simulator, not
    // a line break.
    void Connect() {
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(
            Ip, Dir.File("spool"), std::vector<std::string>{"--rnd", "2 4192 0 0 5\\n7", "--rnd", "2 4196 2 0"});
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        ASSERT_TRUE(Until([&] { return Access->IsOnline(); }));
    }
    // Pumps both the Qt events and the pending core calls, since replies and state changes reach
    // the page through them on this thread. It gives up after 1000 rounds of 5 ms, so after at
    // least 5 seconds. The condition is evaluated again for the result, so it must be repeatable
    // without side effects.
    bool Until(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            QApplication::processEvents();
            Core::processPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // A file that does not exist yet reads as an empty string, so a search in it gives npos rather
    // than an error.
    std::string Ini() {
        std::ifstream in(Dir.File(kCommandsIni));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void Shot(const char* name) {
        QDir().mkpath(QStringLiteral("screenshots/workbench"));
        Page->Widget()->grab().save(QStringLiteral("screenshots/workbench/%1.png").arg(QString::fromLatin1(name)));
    }
    // Declared first, so it is destroyed last: the simulator, whose spool lies in this folder, is
    // gone before the folder is.
    TnTest::TempFolder Dir;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    // A plain pointer, released by Free() in TearDown.
    TFraDiagnosticRnDCommands* Page = nullptr;
    std::vector<std::string> Errors;
};

} // namespace

TEST_F(RnDCommandsPage, ALeafShowsItsParametersWithTheirHelpAndPerformWaitsForTheConnection) {
    EXPECT_TRUE(Rtl::GetClass("TFraDiagnosticRnDCommands"));
    Page->SetActive(true);
    UiKit::TTreeNode* motors = Page->FindNode({"Controller", "CtrlDcMotors"});
    ASSERT_TRUE(motors);
    Page->Select(motors);
    // A component node is no command, so there is nothing to perform or copy and the grid stays
    // empty.
    EXPECT_FALSE(Page->btnPerform->Enabled());
    EXPECT_FALSE(Page->btnCopyToClipboard->Enabled());
    EXPECT_EQ(Page->CommandParameterInspector->RowCount(), 0);

    UiKit::TTreeNode* led = Page->FindNode({"Controller", "CtrlDcMotors", "SetLEDPort"});
    ASSERT_TRUE(led);
    Page->Select(led);
    ASSERT_TRUE(Page->CurrentCommand());
    EXPECT_FALSE(Page->btnPerform->Enabled()); // offline
    EXPECT_TRUE(Page->btnCopyToClipboard->Enabled());
    const int row = Page->CommandParameterInspector->FindRow("BitPattern");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Page->CommandParameterInspector->FindRow("Name"), -1);
    Page->CommandParameterInspector->SetActiveRow(row);
    EXPECT_EQ(Page->memCommandDescription->Text(), "Sets the LED port.");
    // The first line joins the default and unit attributes of the specification; the description
    // follows on its own line.
    EXPECT_EQ(Page->memParameterDescription->Lines()->Strings(0), "Default= \"0\"   Unit= bit");
    EXPECT_EQ(Page->memParameterDescription->Lines()->Strings(1), "The LEDs to light.");

    // The statement for a script, and the parameters kept when another command is chosen.
    Page->CommandParameterInspector->SetRowText(row, "5");
    Page->CopyToClipboardClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Ctrl.CtrlDcMotors.SetLEDPort(5, Response, Timeout);");
    // Leaving SetLEDPort is what writes its parameters to the ini file, in a section keyed by
    // component id and command name.
    Page->Select(Page->FindNode({"Controller", "CtrlDcMotors", "GetLBPort"}));
    EXPECT_NE(Ini().find("[Component Id: 2, SetLEDPort]"), std::string::npos);
    EXPECT_NE(Ini().find("BitPattern=5"), std::string::npos);

    // Coming online enables Perform; going offline disables it.
    Connect();
    ASSERT_TRUE(Until([&] { return Page->btnPerform->Enabled(); }));
    Access->SetActive(false);
    ASSERT_TRUE(Until([&] { return !Page->btnPerform->Enabled(); }));
}

// The help follows the selected command at once: the first parameter's, none for a command without parameters,
// and the load error for a component whose specification file is missing (the grid's signal must not throw).
TEST_F(RnDCommandsPage, SelectingALeafShowsItsFirstParametersHelpAndNeverTheHelpOfTheCommandBefore) {
    Page->SetActive(true);
    Page->Select(Page->FindNode({"Controller", "CtrlDcMotors", "SetLEDPort"}));
    // Selecting the leaf already activates row 0, so its help shows without a click in the grid.
    EXPECT_EQ(Page->CommandParameterInspector->ActiveRow(), 0);
    EXPECT_EQ(Page->memCommandDescription->Text(), "Sets the LED port.");
    EXPECT_EQ(Page->memParameterDescription->Lines()->Strings(1), "The LEDs to light.");

    // This command has neither parameters nor an entry in the specification, so any text left here
    // would be the LED command's.
    Page->Select(Page->FindNode({"Controller", "CtrlDcMotors", "GetLBPort"}));
    EXPECT_EQ(Page->CommandParameterInspector->RowCount(), 0);
    EXPECT_EQ(Page->memCommandDescription->Text(), "");
    EXPECT_EQ(Page->memParameterDescription->Text(), "");

    // SetUp writes only the CtrlDcMotors specification, so loading the one for this component
    // fails.
    UiKit::TTreeNode* fan = Page->FindNode({"Controller", "CtrlBlockThermoCycler", "SetFan"});
    ASSERT_TRUE(fan);
    EXPECT_NO_THROW(Page->Select(fan));
    ASSERT_GT(Page->CommandParameterInspector->RowCount(), 1);
    EXPECT_EQ(Page->memCommandDescription->Text(), "Loading CtrlBlockThermoCyclerSpecification.xml failed!");
    // Moving to another row asks for parameter help a second time, now through the grid's signal,
    // with the specification still not loaded.
    EXPECT_NO_THROW(Page->CommandParameterInspector->SetActiveRow(1));
    EXPECT_EQ(Page->memParameterDescription->Text(), "");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(RnDCommandsPage, PerformEntersRnDModeAndShowsTheReplyReadOnlyOrTheFailedHeaderOnRed) {
    Page->SetActive(true);
    Connect();
    Page->Select(Page->FindNode({"Controller", "CtrlDcMotors", "GetLBPort"}));
    ASSERT_TRUE(Page->btnPerform->Enabled());
    Page->btnPerform->Click();
    // Click() does not wait for the reply; the response object appears only once the event loop
    // has delivered it.
    ASSERT_TRUE(Until([&] { return Page->Response() != nullptr; }));
    EXPECT_TRUE(Access->InRndMode());
    // The streamed message is evaluated only when the check fails, and then Errors has a first
    // element.
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    auto* grid = Page->ResponseParameterInspector;
    const int k1 = grid->FindRow("LB_k1");
    ASSERT_GE(k1, 0);
    EXPECT_EQ(grid->RowText(k1), "5");
    EXPECT_EQ(grid->RowText(grid->FindRow("LB_k2")), "7");
    EXPECT_EQ(grid->RowText(grid->FindRow("CommonResp.Result")), "cerDone");
    EXPECT_NE(Page->ResponseColor(), FailedReplyColor);
    for (int i = 0; i < grid->RowCount(); ++i) EXPECT_TRUE(grid->RowReadOnly(i)) << grid->RowName(i);
    // A read-only row refuses the text with an exception and keeps its old value, as the next
    // check shows.
    EXPECT_THROW(grid->SetRowText(k1, "9"), Rtl::Exception);
    EXPECT_EQ(grid->RowText(k1), "5");
    Shot("rnd-commands-reply");

    // A failed result: the header on light red, then the failure to the application's handler.
    Page->Select(Page->FindNode({"Controller", "CtrlDcMotors", "SetLEDPort"}));
    // Choosing another command must drop the old reply and its colour; otherwise the wait below
    // would be satisfied by the reply to GetLBPort.
    EXPECT_EQ(Page->Response(), nullptr);
    EXPECT_NE(Page->ResponseColor(), FailedReplyColor);
    Page->btnPerform->Click();
    ASSERT_TRUE(Until([&] { return Page->Response() != nullptr; }));
    EXPECT_EQ(Page->ResponseColor(), FailedReplyColor);
    // On failure the page shows the bare header object, so the row is named Result here and not
    // CommonResp.Result as in the full reply.
    EXPECT_EQ(Page->Response()->ClassName(), "TCommonResp");
    EXPECT_EQ(grid->RowText(grid->FindRow("Result")), "cerHardwareFailure");
    ASSERT_EQ(Errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(Errors[0].rfind("Command failed:\n", 0), 0u) << Errors[0];
    Shot("rnd-commands-failed");

    // Deactivating the page saves the current command's parameters too, without another command
    // being chosen.
    Page->SetActive(false);
    EXPECT_NE(Ini().find("[Component Id: 2, SetLEDPort]"), std::string::npos);
}
