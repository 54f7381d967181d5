/*
 * Drives the alarm strip, the alarm message pages and the message help, and compares rows, page
 * lines and captions with fixed expectations. A probe takes the alarm manager's place: the fixture
 * registers it under the manager's class name, puts alarms into its static lists and notifies the
 * subjects. The tests pump the event queue between a notification and a look at the rows. The help
 * tests write a small help file to a temporary folder and fire the display timer by hand instead
 * of waiting for it.
 */
#include "service/framework/views/alarms/AlarmViews.h"
#include "service/framework/views/alarms/HTMLHelpView.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QWidget>

#include <fstream>

#include <gtest/gtest.h>

using namespace AppFrameViews;
using ServiceDefinitions::TSeverity;

namespace {



// An alarm manager over a list of the test's alarms; a confirmation is told to both subjects.
class TAlarmMgrProbe : public AppFrameBase::TAlarmMgr {
    TN_CLASS(TAlarmMgrProbe, AppFrameBase::TAlarmMgr)
public:
    // Static, so a test can fill and read them without the manager instance. They hold plain
    // pointers to alarms the fixture owns, which is why SetUp empties them before each test.
    static inline std::vector<TAlarm*> New, Confirmed, ConfirmCalls;
    void RaiseAlarm(int, TSeverity, ServiceDefinitions::TAlarmAction, const std::string&,
                    const std::vector<std::string>&, const std::string&) override {}
    void RaiseAlarm(Rtl::TObject*, std::uint32_t, const std::vector<std::string>&, const std::string&) override {}
    void RaiseAlarm(const std::string&, std::uint32_t, const std::vector<std::string>&, const std::string&) override {}
    // The alarm changes lists before either subject is notified, so a listener that asks for the
    // lists again finds it confirmed. Erasing by value removes every entry of the alarm: one
    // raised twice leaves New with a single confirmation.
    void ConfirmAlarm(TAlarm* alarm) override {
        ConfirmCalls.push_back(alarm);
        std::erase(New, alarm);
        Confirmed.push_back(alarm);
        // Code 2 goes with an alarm that leaves the new list; code 1, here and in RaiseNew, with
        // one that is added.
        AppFrameBase::SubjectNewAlarmInstance()->Notify(alarm, 2);
        AppFrameBase::SubjectConfirmedAlarms()->Notify(alarm, 1);
    }
    void GetNewAlarmList(Rtl::TList* list) override { Fill(list, New); }
    void GetConfirmedAlarmList(Rtl::TList* list) override { Fill(list, Confirmed); }

private:
    static void Fill(Rtl::TList* list, const std::vector<TAlarm*>& from) {
        list->Clear();
        for (TAlarm* a : from) list->Add(a);
    }
};

// Gives each test six alarms, 0 to 5, and an empty probe manager. Alias is a member, so the class
// name stays registered from before SetUp until after TearDown.
class AlarmViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppFrameBase::TAlarmMgr::FreeInstance();
        TAlarmMgrProbe::New.clear();
        TAlarmMgrProbe::Confirmed.clear();
        TAlarmMgrProbe::ConfirmCalls.clear();
        for (int i = 0; i < 6; ++i) {
            auto a = std::make_unique<TAlarm>();
            a->Number = 650000001u + static_cast<unsigned>(i);
            // Dividing by 24.0 keeps the fraction of a day: alarm 5 gets about 46000.208, whereas
            // an integer 24 would give all six the same time.
            a->TimeStamp = 46000.0 + i / 24.0; // one hour apart, the last newest
            a->Severity = static_cast<TSeverity>(i % 3);
            a->Text = "Alarm " + std::to_string(i);
            a->AdditionalText = "Port: 501" + std::to_string(i);
            Alarms.push_back(std::move(a));
        }
    }
    // The manager goes while the alarms still exist, as members are destroyed after TearDown.
    void TearDown() override { AppFrameBase::TAlarmMgr::FreeInstance(); }
    TAlarm* A(int i) { return Alarms[static_cast<std::size_t>(i)].get(); }
    // The list gets the alarm before the subject tells of it. A second call for the same alarm
    // adds a second entry and notifies again.
    void RaiseNew(int i) {
        TAlarmMgrProbe::New.push_back(A(i));
        AppFrameBase::SubjectNewAlarmInstance()->Notify(A(i), 1);
    }
    std::vector<std::string> Texts(UiKit::TListView* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->ItemCount(); ++i) texts.push_back(list->ItemText(i, 3));
        return texts;
    }
    ViewsTest::TClassAlias Alias{TAlarmMgrProbe::StaticClass(), "TAlarmMgrBO"};
    std::vector<std::unique_ptr<TAlarm>> Alarms;
};

} // namespace

TEST_F(AlarmViewsTest, TheStripShowsTheFourNewestAndTheFifthAfterAConfirmation) {
    UiKit::TForm main;
    main.SetClientSize(900, 300);
    TAlarmMgrUI strip;
    strip.SetParent(&main);
    strip.SetAlarmMgr(AppFrameBase::TAlarmMgr::GetInstance());
    TFraAlarmMgrUI* frame = strip.Frame();
    EXPECT_EQ(frame->Height(), 75);
    EXPECT_EQ(frame->RowsShown(), 0);
    EXPECT_EQ(frame->btnAlarm->GetCUI()->ColorScheme(), CUIControls::csCondNormal);
    for (int i = 0; i < 6; ++i) RaiseNew(i);
    RaiseNew(5); // the same alarm again
    ViewsTest::Pump();
    // Seven notifications but six alarms: the strip holds a repeated alarm once.
    EXPECT_EQ(frame->Alarms().size(), 6u);
    EXPECT_EQ(frame->RowsShown(), 4);
    EXPECT_EQ(Texts(frame->lvAlarm), (std::vector<std::string>{"Alarm 5", "Alarm 4", "Alarm 3", "Alarm 2"}));
    EXPECT_EQ(frame->btnAlarm->GetCUI()->ColorScheme(), CUIControls::csCondAlarm);
    main.Show();
    ViewsTest::Shot(main, "alarm-strip");
    AppFrameBase::TAlarmMgr::GetInstance()->ConfirmAlarm(A(4));
    ViewsTest::Pump();
    // Alarms 5, 3, 2, 1 and 0 are left; the first four are shown, so Alarm 1 moves up into view.
    EXPECT_EQ(Texts(frame->lvAlarm), (std::vector<std::string>{"Alarm 5", "Alarm 3", "Alarm 2", "Alarm 1"}));
    // A nil notification changes nothing.
    frame->HandleBOUpdate(nullptr, 1);
    EXPECT_EQ(frame->Alarms().size(), 5u);
}

TEST_F(AlarmViewsTest, PagesListEveryNotificationConfirmSelectedRowsAndKeepTheHistoryOldestFirst) {
    RaiseNew(0); // before the page: it comes from the manager's list
    ViewsTest::Pump();
    auto* page = Rtl::New<TFraNewAlarmMessages>(nullptr);
    auto* history = Rtl::New<TFraAlarmMessagesHistory>(nullptr);
    EXPECT_NE(UiKit::FindComponentClass("TFraNewAlarmMessages"), nullptr);
    EXPECT_EQ(page->FrameViewStyle(), fvsNewMessages);
    EXPECT_EQ(history->FrameViewStyle(), fvsConfirmedMessages);
    EXPECT_FALSE(history->pnlButtons->Visible());
    EXPECT_FALSE(page->actConfirm->Enabled);
    EXPECT_EQ(page->Alarms().size(), 1u);
    RaiseNew(1);
    RaiseNew(2);
    RaiseNew(2); // listed twice on the page
    ViewsTest::Pump();
    EXPECT_EQ(page->lvAlarm->ItemCount(), 4);
    EXPECT_EQ(Texts(page->lvAlarm), (std::vector<std::string>{"Alarm 2", "Alarm 2", "Alarm 1", "Alarm 0"}));
    // With the newest on top, rows 2 and 3 are Alarm 1 and Alarm 0.
    page->SelectRow(2, true);
    page->SelectRow(3, true);
    page->actConfirm->Update();
    EXPECT_TRUE(page->actConfirm->Enabled);
    page->actConfirmExecute();
    EXPECT_EQ(TAlarmMgrProbe::ConfirmCalls, (std::vector<TAlarm*>{A(1), A(0)}));
    ViewsTest::Pump();
    EXPECT_EQ(Texts(page->lvAlarm), (std::vector<std::string>{"Alarm 2", "Alarm 2"}));
    EXPECT_TRUE(page->SelectedRows().empty());
    // Alarm 1 was confirmed before Alarm 0, so appending in order of confirmation would give the
    // opposite result.
    EXPECT_EQ(Texts(history->lvAlarm), (std::vector<std::string>{"Alarm 0", "Alarm 1"}));
    page->SelectAllRows();
    EXPECT_EQ(page->SelectedRows(), (std::vector<int>{0, 1}));
    page->SetBounds(0, 0, 1000, 600);
    ViewsTest::Shot(*page, "new-messages");
    // Both were created without an owner and have to be freed here, before TearDown frees the
    // manager.
    history->Free();
    page->Free();
}

namespace {

// $0:s takes the message text, $1:s the number, $4:s the severity word, and $2:s and $3:s the two
// parts of a detail line.
const char* const HelpFile = R"(<HTML>
<!-- a comment line, not copied -->
<HEAD><TITLE>Messages</TITLE></HEAD>
<BODY>
<P>skipped before the topic</P>
<A NAME="CXMSG_00000042">Topic 42</A>
<P>Text: $0:s</P>
<P>Severity $4:s of $1:s</P>
<P>Number $1:s</P>

<P>Optional $21:s</P>
<P>kept with it</P>
<P>Dropped $21:s</P>
<!--$12:s-->
<P>Details $22:s</P>
<LI>$2:s<B>$3:s</B></LI>
<P>Plain line</P>
<a name="CXMSG_NO_HELP_AVAILABLE">No help</a>
<P>There is no help for this message.</P>
<A NAME="CXMSG_00000007">Topic 7, after the no-help topic</A>
<P>Never shown</P>
</BODY></HTML>
)";

} // namespace

TEST(HtmlHelpTest, ATopicIsCutOutAndFilledInWithEscapedTexts) {
    TnTest::TempFolder temp;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // view reads it.
    std::ofstream(temp.File("Message.htm")) << HelpFile;
    UiKit::TForm form;
    form.SetClientSize(600, 400);
    auto* view = Rtl::New<TfraHtmlHelpView>(&form);
    view->SetParent(&form);
    view->SetAlign(UiKit::alClient);
    form.Show();
    EXPECT_EQ(view->ShowTimerInterval(), 500);
    view->SetShowTimerInterval(1);
    EXPECT_EQ(view->ShowTimerInterval(), 5);
    view->AddDetailInfo("Port: 5011\nplain entry", true);
    // Only arms the timer; the page is built on its tick. The text holds a tag and a marker to
    // show that the first is escaped and the second is not filled in again.
    view->HtmlHelp(temp.File("Message.htm"), "00000042", "", "Lid <open> $0:s", TSeverity::Error);
    EXPECT_TRUE(view->tmrDisplayHelp->Enabled());
    view->tmrDisplayHelp->Tick();
    EXPECT_FALSE(view->tmrDisplayHelp->Enabled());
    // The detail with a colon is split after it, so the blank before 5011 stays in the second
    // part; one without a colon goes there whole. The second optional line, the empty line and the
    // comment lines are left out. The two closing lines are the view's own, as the file writes
    // them in capitals on one line.
    const std::vector<std::string> expected{
        "<HTML>",
        "<HEAD><TITLE>Messages</TITLE></HEAD>",
        "<BODY>",
        "<A NAME=\"CXMSG_00000042\">Topic 42</A>",
        "<P>Text: Lid &lt;open&gt; $0:s</P>",
        "<P>Severity Error of 00000042</P>",
        "<P>Number 00000042</P>",
        "<P>Optional </P>",
        "<P>kept with it</P>",
        "<P>Details </P>",
        "<LI>Port:<B> 5011</B></LI>",
        "<LI><B>plain entry</B></LI>",
        "<P>Plain line</P>",
        "</body>",
        "</html>"};
    EXPECT_EQ(view->Page(), expected);
    EXPECT_NE(view->htmllite->Text().find("Lid <open> $0:s"), std::string::npos);
    // Copy without a selection takes the whole page and leaves nothing selected.
    view->actCopy->Update();
    EXPECT_TRUE(view->actCopy->Enabled);
    view->actCopy->Execute();
    EXPECT_NE(QApplication::clipboard()->text().toStdString().find("Severity Error"), std::string::npos);
    EXPECT_TRUE(view->htmllite->SelText().empty());
    ViewsTest::Shot(form, "html-help");

    // The no-help topic stands before topic 7, so it is what topic 7 shows; the file's last line ends it.
    view->HtmlHelp(temp.File("Message.htm"), "00000007", "", "x", TSeverity::Info);
    view->tmrDisplayHelp->Tick();
    ASSERT_GE(view->Page().size(), 3u);
    EXPECT_EQ(view->Page()[3], "<a name=\"CXMSG_NO_HELP_AVAILABLE\">No help</a>");
    EXPECT_EQ(view->Page()[4], "<P>There is no help for this message.</P>");
    EXPECT_EQ(view->Page().size(), 7u);

    // Without details the detail block is left out; Clear forgets the file.
    view->Clear();
    EXPECT_TRUE(view->GetDetailList().empty());
    EXPECT_TRUE(view->HelpFileName().empty());
    EXPECT_FALSE(view->CompleteHelpEntry());
    EXPECT_EQ(SeverityWord(2), "Info");
    EXPECT_EQ(SeverityWord(3), "");
}

TEST(HtmlHelpTest, TheHelpWindowShowsTheMessageFileBelowTheDialogAndNothingForAOneCharacterId) {
    TnTest::TempFolder temp;
    // An output stream does not create folders, so this comes first.
    std::filesystem::create_directories(temp.File("Help"));
    std::ofstream(temp.File("Help/ID_Msg_Eng.htm")) << HelpFile;
    THelpSystem help;
    help.HelpFolder = temp.File("Help") + "/";
    help.ShowMessageHelp("00000042", "Door open", 300);
    TfrmHTMLHelpView* window = help.HelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), "Message Help");
    EXPECT_EQ(window->Top(), 300);
    EXPECT_EQ(window->ClientWidth(), 687);
    EXPECT_EQ(window->HelpView->ShowTimerInterval(), 5);
    EXPECT_EQ(window->GetHelpFileName("00000042"), temp.File("Help") + "/ID_Msg_Eng.htm");
    EXPECT_EQ(window->GetHelpFileName("7"), "");
    window->HelpView->tmrDisplayHelp->Tick();
    EXPECT_NE(window->HelpView->htmllite->Text().find("Door open"), std::string::npos);
    // Dismissing clears the view but leaves the window object in place, so its result can still be
    // read.
    window->Dismiss();
    EXPECT_EQ(window->ModalResult, 1);
    EXPECT_TRUE(window->HelpView->HelpFileName().empty());

    // One character gives no file name, so there is no page to build and the timer stays off.
    help.ShowMessageHelp("7", "Door open", 10);
    EXPECT_TRUE(help.HelpWindow()->HelpView->HelpFileName().empty());
    EXPECT_FALSE(help.HelpWindow()->HelpView->tmrDisplayHelp->Enabled());
    // The pointer is null at once, while the window itself goes later; the pump below gives it the
    // chance before the test ends.
    help.CloseHelp();
    EXPECT_EQ(help.HelpWindow(), nullptr);
    ViewsTest::Pump();
}
