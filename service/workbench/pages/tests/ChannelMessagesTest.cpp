// The stored channel messages and their page, sending on the plate simulator's four channels.

#include "foundation/util/system/tcGUI.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "platform/rtl/Forms.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/TreeView.h"
#include "service/access/factory/InstrAccessFactory.h"
#include "service/framework/settings/IniFiles.h"
#include "service/packs/cuicontrols/CUIComboBox.h"
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIMemo.h"
#include "service/packs/cuicontrols/CUIPanels.h"
#include "service/packs/cxcontrols/CXButtons.h"
#include "service/workbench/pages/ChannelMessages.h"
#include "service/workbench/pages/DiagnosticRnDChannelMessagesFra.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace CommandWorkbench;

namespace {

// $XDG_DATA_HOME in a folder of the test's while it lives.
struct TDataHome {
    TDataHome() {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) Previous = old;
        HadPrevious = old != nullptr;
        setenv("XDG_DATA_HOME", Dir.Path().c_str(), 1);
    }
    ~TDataHome() {
        if (HadPrevious)
            setenv("XDG_DATA_HOME", Previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    std::string File() const { return Dir.File("Veltra Diagnostics/CommandWorkbench/ChannelMessages.ini"); }
    TnTest::TempFolder Dir;
    std::string Previous;
    bool HadPrevious = false;
};

// Counts the beeps of the GUI host.
struct TBeeps : BaseRuntime::tcGUI::THeadlessGuiHost {
    void MessageBeep(std::uint32_t) override { ++Count; }
    int Count = 0;
};

} // namespace

TEST(ChannelMessagesFile, AMessageIsOneValueWithItsLineBreaksMarkedAndItsCommasKept) {
    const TMessageData twoLines{TChannelId::cchData, 1102, 5, "first\r\nsecond"};
    EXPECT_EQ(FormatMessage("Buffer", twoLines), "Buffer,1102,5,first[LF]second");
    EXPECT_EQ(FormatMessage("Lone", {TChannelId::cchData, 1, 2, "a\nb\rc"}), "Lone,1,2,a[LF]b[LF]c");
    struct TCase {
        std::string text, name;
        std::int32_t nr, timeout;
        std::string parameters;
    };
    for (const TCase& c : std::vector<TCase>{
             {"Buffer,1102,5,first[LF]second", "Buffer", 1102, 5, "first\r\nsecond"},
             {"Set,104,3,1,2,3", "Set", 104, 3, "1,2,3"},
             {"Odd,x,,a[LF]", "Odd", 0, 10, "a\r\n"},
             {"Short,7", "Short", 7, 10, ""},
             {"Bare", "Bare", 0, 10, ""},
             {",,,", "", 0, 10, ""},
         }) {
        std::string name = "stale";
        const TMessageData d = ParseMessage(c.text, TChannelId::cchResource, name);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(d.MessageNr, c.nr) << c.text;
        EXPECT_EQ(d.Timeout, c.timeout) << c.text;
        EXPECT_EQ(d.Parameters, c.parameters) << c.text;
        EXPECT_EQ(d.Channel, TChannelId::cchResource);
    }
    std::string name;
    EXPECT_EQ(FormatMessage("Set", ParseMessage("Set,104,3,1,2,3", TChannelId::cchControl, name)), "Set,104,3,1,2,3");
}

TEST(ChannelMessagesFile, OnlyMessageKeysAreLoadedAndSavingRenumbersThemInTheUsersDataFolder) {
    TDataHome home;
    EXPECT_EQ(ChannelMessagesFileName(), home.File());
    std::filesystem::create_directories(std::filesystem::path(home.File()).parent_path());
    std::ofstream(home.File()) << "[ControlChannel]\nMessage7=A,1,2,x\nNote=ignored\nOldMessage=B,3,4,y\n"
                                  "[ExeRunChannel]\nMessage0=C,1000,5,\n[Other]\nKeep=1\n";
    TChannelMessages messages;
    messages.Messages(TChannelId::cchData).push_back("stale");
    messages.LoadFromIni();
    EXPECT_EQ(messages.Messages(TChannelId::cchControl), (std::vector<std::string>{"A,1,2,x", "B,3,4,y"}));
    EXPECT_EQ(messages.Messages(TChannelId::cchExeRun), (std::vector<std::string>{"C,1000,5,"}));
    EXPECT_TRUE(messages.Messages(TChannelId::cchData).empty());
    messages.SaveToIni();
    const SettingsStore::TIniFile ini(home.File());
    EXPECT_EQ(ini.ReadString("ControlChannel", "Message0", ""), "A,1,2,x");
    EXPECT_EQ(ini.ReadString("ControlChannel", "Message1", ""), "B,3,4,y");
    EXPECT_FALSE(ini.ValueExists("ControlChannel", "Message7"));
    EXPECT_FALSE(ini.ValueExists("ControlChannel", "Note"));
    EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "1");

    // Only the channels of the set are touched.
    TChannelMessages one;
    one.Messages(TChannelId::cchControl).push_back("Z,9,9,");
    SettingsStore::TIniFile rw(home.File());
    one.SaveToIni(rw, ChannelBit(TChannelId::cchControl));
    EXPECT_EQ(rw.ReadString("ControlChannel", "Message0", ""), "Z,9,9,");
    EXPECT_FALSE(rw.ValueExists("ControlChannel", "Message1"));
    EXPECT_EQ(rw.ReadString("ExeRunChannel", "Message0", ""), "C,1000,5,");

    // Saving into a data folder that does not exist yet makes it.
    TDataHome fresh;
    TChannelMessages none;
    none.SaveToIni();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(fresh.File()).parent_path()));
}

namespace {

class ChannelMessagesPage : public ::testing::Test {
protected:
    void SetUp() override {
        Sim = std::make_unique<ControllerTestKit::ChannelSim>(Ip, Home.Dir.File("spool"));
        Access = DeviceAccessFactory::TInstrAccessFactory().GetBasicDeviceAccess();
        Access->SetInstrIPAddress(Ip);
        Access->SetActive(true);
        for (int i = 0; i < 1000 && !Access->IsOnline(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(Access->IsOnline());
        Page = Rtl::New<TFraDiagnosticRnDChannelMessages>();
        Page->AskName = [this](const std::string& caption, const std::string& prompt, std::string& value) {
            Asked.push_back(caption + "|" + prompt + "|" + value);
            if (Answer.empty()) return false;
            value = Answer;
            return true;
        };
        Rtl::Application()->OnException = Rtl::TExceptionEvent::Bind<&ChannelMessagesPage::Caught>(this);
    }
    void TearDown() override {
        Rtl::Application()->OnException = nullptr;
        if (Page) Page->Free();
        Access->SetActive(false);
        Access = nullptr;
    }
    void Caught(Rtl::TObject*, const std::exception_ptr& e) { Errors.push_back(Rtl::Application()->ExceptionMessage(e)); }
    void Send(TChannelId channel, int nr, const std::string& params, const std::string& timeout = "5") {
        Page->SetChannel(channel);
        Page->edtMessageNr->SetText(std::to_string(nr));
        Page->edtTimeout->SetText(timeout);
        Page->memParameters->SetText(params);
        Page->btnSendAndWait->Click();
    }
    std::vector<std::string> Names(TChannelId channel) {
        std::vector<std::string> names;
        UiKit::TTreeNode* top = Page->ChannelNode(channel);
        for (int i = 0; top && i < top->Count(); ++i) names.push_back(top->Item(i)->Text());
        return names;
    }
    void Shot(const char* name) {
        QDir().mkpath(QStringLiteral("screenshots/workbench"));
        Page->Widget()->grab().save(QStringLiteral("screenshots/workbench/%1.png").arg(QString::fromLatin1(name)));
    }
    TDataHome Home;
    const std::string Ip = ControllerTestKit::LoopbackAddress();
    std::unique_ptr<ControllerTestKit::ChannelSim> Sim;
    Rtl::Intf<BasicDeviceAccess::IBasicIA> Access;
    TFraDiagnosticRnDChannelMessages* Page = nullptr;
    std::vector<std::string> Asked, Errors;
    std::string Answer;
    TBeeps Beeps;
    BaseRuntime::tcGUI::TGuiHostRegistration BeepHost{&Beeps};
};

} // namespace

TEST_F(ChannelMessagesPage, MessagesAreSentAndAwaitedOnAllFourChannelsAndSentOnlyOnTwo) {
    EXPECT_TRUE(Rtl::GetClass("TFraDiagnosticRnDChannelMessages"));
    Page->SetActive(true);
    EXPECT_EQ(Page->cboChannel->Text(), "ExeRun Channel");
    EXPECT_EQ(Page->Selected(), Page->ChannelNode(TChannelId::cchExeRun));
    EXPECT_EQ(Page->btnSendAndWait->Caption(), "Send & Wait for Response");
    EXPECT_EQ(Page->btnAddMessage->Caption(), "Add  Message");

    Send(TChannelId::cchResource, 47, "");
    EXPECT_EQ(Page->memResponse->Text(), "6 standby");
    Send(TChannelId::cchControl, 104, "1");
    EXPECT_EQ(Page->memResponse->Text(), "0");
    Send(TChannelId::cchExeRun, 1000, "x");
    EXPECT_EQ(Page->memResponse->Text().substr(0, 2), "0\n");
    Send(TChannelId::cchData, 1200, "");
    EXPECT_FALSE(Page->memResponse->Text().empty());
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    Shot("channel-messages-sent");

    for (auto [channel, enabled] : {std::pair{TChannelId::cchControl, true}, std::pair{TChannelId::cchData, false},
                                    std::pair{TChannelId::cchExeRun, true}, std::pair{TChannelId::cchResource, false}}) {
        Page->SetChannel(channel);
        EXPECT_EQ(Page->btnSendOnly->Enabled(), enabled) << int(channel);
    }
    Page->SetChannel(TChannelId::cchExeRun);
    Page->edtMessageNr->SetText("1000");
    Page->memParameters->SetText("only");
    Page->memResponse->SetText("old");
    Page->btnSendOnly->Click();
    EXPECT_EQ(Page->memResponse->Text(), "");
    ASSERT_TRUE(Sim->WaitFor("EXERUN 1000", 2));
    EXPECT_NE(Sim->JournalLines("EXERUN 1000").back().find("only"), std::string::npos);
    Page->SetChannel(TChannelId::cchControl);
    Page->edtMessageNr->SetText("104");
    Page->memParameters->SetText("1");
    Page->btnSendOnly->Click();
    EXPECT_TRUE(Errors.empty());

    // A transmission that fails reaches the application's handler, and the cursor is back.
    Access->SetActive(false);
    Send(TChannelId::cchResource, 47, "");
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(BaseRuntime::QblForms::FormHost().ScreenCursor(), BaseRuntime::QblForms::crDefault);
    EXPECT_EQ(Page->memResponse->Text(), "");
}

TEST_F(ChannelMessagesPage, MessagesAreAddedOverwrittenDeletedAndStoredWithTheirLinesAndCommas) {
    Page->SetActive(true);
    // The fields take the mouse: nothing drawn around them (their bevels) lies in their way.
    for (UiKit::TControl* field : std::initializer_list<UiKit::TControl*>{
             Page->memParameters, Page->memResponse, Page->edtMessageNr, Page->edtTimeout}) {
        QWidget* back = Page->pnlBack->Widget();
        const QRect r = field->Widget()->geometry();
        QWidget* hit = back->childAt(r.center());
        EXPECT_TRUE(hit && (hit == field->Widget() || field->Widget()->isAncestorOf(hit))) << field->Name();
    }
    Answer = "Two lines";
    Page->SetChannel(TChannelId::cchData);
    Page->ChannelChange();
    Page->edtMessageNr->SetText("1102");
    Page->edtTimeout->SetText("abc");
    Page->memParameters->SetText("a,b\r\nc");
    Page->btnAddMessage->Click();
    EXPECT_EQ(Asked, (std::vector<std::string>{Rtl::Application()->Title + "|Message name :|1102"}));
    EXPECT_EQ(Names(TChannelId::cchData), (std::vector<std::string>{"Two lines"}));
    ASSERT_TRUE(Page->Selected());
    EXPECT_EQ(Page->Selected()->Text(), "Two lines");
    EXPECT_EQ(Page->Data(Page->Selected())->Timeout, 10);
    EXPECT_TRUE(Page->btnOverwriteMessage->Enabled());
    EXPECT_EQ(Page->btnDeleteMessage->Caption(), "Delete Message");
    Answer = "B";
    Page->btnAddMessage->Click();
    Answer = "A";
    Page->btnAddMessage->Click();
    Answer = "";
    Page->btnAddMessage->Click(); // cancelled
    EXPECT_EQ(Names(TChannelId::cchData), (std::vector<std::string>{"A", "B", "Two lines"}));

    // Overwriting from the control channel's fields only beeps, and without a selection too.
    Page->Select(Page->ChannelNode(TChannelId::cchData)->Item(2));
    Page->SetChannel(TChannelId::cchControl);
    Page->edtMessageNr->SetText("55");
    Page->btnOverwriteMessage->Click();
    EXPECT_EQ(Beeps.Count, 1);
    EXPECT_EQ(Page->Data(Page->Selected())->MessageNr, 1102);
    // The user's change of the channel selects its node: nothing to overwrite.
    Page->ChannelChange();
    EXPECT_EQ(Page->Selected(), Page->ChannelNode(TChannelId::cchControl));
    EXPECT_FALSE(Page->btnOverwriteMessage->Enabled());
    Page->OverwriteMessageClick();
    EXPECT_EQ(Beeps.Count, 2);
    Page->Select(Page->ChannelNode(TChannelId::cchData)->Item(2));
    Page->edtMessageNr->SetText("55");
    Page->btnOverwriteMessage->Click();
    EXPECT_EQ(Beeps.Count, 2);
    EXPECT_EQ(Page->Data(Page->Selected())->MessageNr, 55);
    Page->edtMessageNr->SetText("1102");
    Page->edtTimeout->SetText("7");
    Page->btnOverwriteMessage->Click();
    Shot("channel-messages-tree");

    // Deleting one message, then every message of a channel node.
    Page->Select(Page->ChannelNode(TChannelId::cchData)->Item(0));
    Page->btnDeleteMessage->Click();
    EXPECT_EQ(Names(TChannelId::cchData), (std::vector<std::string>{"B", "Two lines"}));
    Page->SetChannel(TChannelId::cchControl);
    Page->ChannelChange();
    EXPECT_EQ(Page->Selected(), Page->ChannelNode(TChannelId::cchControl));
    EXPECT_FALSE(Page->btnDeleteMessage->Enabled());
    EXPECT_EQ(Page->btnDeleteMessage->Caption(), "Delete Message(s)");
    Answer = "C1";
    Page->btnAddMessage->Click();
    Answer = "C2";
    Page->btnAddMessage->Click();
    Page->Select(Page->ChannelNode(TChannelId::cchControl));
    EXPECT_TRUE(Page->btnDeleteMessage->Enabled());
    Page->btnDeleteMessage->Click();
    EXPECT_TRUE(Names(TChannelId::cchControl).empty());
    Page->Select(nullptr);
    EXPECT_FALSE(Page->btnDeleteMessage->Enabled());
    Page->DeleteMessageClick();
    EXPECT_EQ(Beeps.Count, 3);

    Page->SetActive(false);
    const SettingsStore::TIniFile ini(Home.File());
    EXPECT_EQ(ini.ReadString("DataChannel", "Message0", ""), "B,1102,10,a,b[LF]c");
    EXPECT_EQ(ini.ReadString("DataChannel", "Message1", ""), "Two lines,1102,7,a,b[LF]c");
    EXPECT_FALSE(ini.ValueExists("DataChannel", "Message2"));
    EXPECT_FALSE(ini.ValueExists("ControlChannel", "Message0"));

    // Back again: the tree from the file, the parameters on two lines with their comma.
    Page->SetActive(true);
    EXPECT_EQ(Names(TChannelId::cchData), (std::vector<std::string>{"B", "Two lines"}));
    // The exe-run channel's node, selected and without messages: nothing to overwrite or delete.
    EXPECT_EQ(Page->Selected(), Page->ChannelNode(TChannelId::cchExeRun));
    EXPECT_FALSE(Page->btnOverwriteMessage->Enabled());
    EXPECT_FALSE(Page->btnDeleteMessage->Enabled());
    Page->Select(Page->ChannelNode(TChannelId::cchData)->Item(1));
    EXPECT_EQ(Page->cboChannel->Text(), "Data Channel");
    EXPECT_EQ(Page->edtTimeout->Text(), "7");
    EXPECT_EQ(Page->memParameters->Lines()->Count(), 2);
    EXPECT_EQ(Page->memParameters->Lines()->Strings(0), "a,b");
    EXPECT_EQ(Page->memParameters->Lines()->Strings(1), "c");
    EXPECT_TRUE(Page->CanDeactivate());
}
