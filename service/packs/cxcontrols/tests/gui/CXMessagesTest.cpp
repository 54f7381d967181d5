// The pack's message box: captions and bitmaps by type, reference lines, default and cancel buttons, the layout,
// modeless reports, the beeps and the error alarm.
#include "service/packs/cxcontrols/CXMessages.h"

#include "service/packs/cxcontrols/CXSysUtils.h"
#include "service/packs/cxcontrols/tests/gui/PackShots.h"

#include "foundation/util/system/tcGUI.h"
#include "platform/rtl/DateTimeFormat.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace CXControls;
using namespace UiKit;

namespace MessagesTests {

// Records the sounds instead of playing them.
class TRecordingHost : public BaseRuntime::tcGUI::THeadlessGuiHost {
public:
    void MessageBeep(std::uint32_t sound) override { Sounds.push_back(sound); }
    std::vector<std::uint32_t> Sounds;
};

class CXMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { FPrevious = SetModalShownHook(nullptr); }
    void TearDown() override {
        SetModalShownHook(FPrevious);
        QApplication::processEvents(); // boxes that closed free themselves
    }
    // Runs the box modally; the hook looks at it and presses the button of that kind.
    template <class F>
    static void Answer(TCXBtnKind press, F look) {
        SetModalShownHook([press, look](TCXModalForm* f) {
            auto* form = dynamic_cast<TCXMessageForm*>(f);
            ASSERT_NE(form, nullptr);
            look(*form);
            for (TCXButton* b : form->Buttons())
                if (b->Kind() == press) b->Click();
        });
    }
    TModalShownHook FPrevious;
};

bool HasBitmap(const char* name) { return QFile::exists(QString(":/cxcontrols/") + name + ".bmp"); }

} // namespace MessagesTests
using MessagesTests::CXMessagesTest;

TEST_F(CXMessagesTest, BoxesByNumberTakeCaptionTypeAndCatalogueText) {
    SetResourceString(4711, "Value %s is out of range");
    struct {
        TCorvexMessageType Type;
        const char* Caption;
        const char* Bitmap;
    } const cases[] = {{amtHint, "Information", "INFORMATION"},   {amtNotDef, "Information", "INFORMATION"},
                       {amtWarning, "Warning", "WARNING"},        {amtConfirmation, "Confirmation", "CONFIRMATION"}};
    for (const auto& c : cases) {
        std::string caption, text, type;
        bool image = false;
        Answer(abOK, [&](TCXMessageForm& f) {
            caption = f.Caption();
            text = f.MessageLabel() ? f.MessageLabel()->Caption() : "";
            image = f.TypeImage() != nullptr;
        });
        EXPECT_EQ(CXMessageBox(c.Type, 4711, {"X"}, TCXMsgDlgButtons{abOK}, abCustom, nullptr), mrOk);
        EXPECT_EQ(caption, std::string(c.Caption) + "  ");
        EXPECT_EQ(text, "Value X is out of range");
        EXPECT_EQ(image, MessagesTests::HasBitmap(c.Bitmap)) << c.Bitmap; // a missing bitmap leaves none
    }
    std::string missing;
    Answer(abOK, [&](TCXMessageForm& f) { missing = f.MessageLabel()->Caption(); });
    CXMessageBox(amtInformation, 424242, {}, TCXMsgDlgButtons{abOK}, abCustom, nullptr);
    EXPECT_EQ(missing, "No Message to ref. ID00424242");
}

TEST_F(CXMessagesTest, ErrorBoxReferenceLineAndHelpButton) {
    std::string line;
    Qt::WindowFlags flags;
    Answer(abCancel, [&](TCXMessageForm& f) {
        line = f.ReferenceLabel()->Caption();
        flags = f.Widget()->windowFlags();
        CXControlsTest::Shoot(f.Widget(), "message-error");
        EXPECT_EQ(f.HelpContext, cMessageHelpSentinel);
    });
    const std::string today = Rtl::FormatDateTime("ddddd", Rtl::Now());
    EXPECT_EQ(CXMessageBox(amtError, 42, {}, TCXMsgDlgButtons{abOK, abCancel}, abCustom, nullptr), mrCancel);
    const std::string head = "Reference ID: ID00000042,   Date: ";
    ASSERT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(head.size(), today.size()), today);
    EXPECT_TRUE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_EQ(ReferenceLine("", 0), "");
    EXPECT_EQ(ReferenceLine("", 45000.5), "Date:" + Rtl::FormatDateTime("c", 45000.5));
    EXPECT_EQ(ReferenceLine("T1", 0), "Reference ID: T1");
    TCXMessageForm* f = CreateCXMessageDialog("C", "Text", "", 45000.5, 0, "", TCXMsgDlgButtons{abOK}, abCustom, 0,
                                              "", nullptr, nullptr, nullptr);
    ASSERT_NE(f->ReferenceLabel(), nullptr);
    EXPECT_EQ(f->ReferenceLabel()->Caption().substr(0, 6), "Date:" + Rtl::FormatDateTime("c", 45000.5).substr(0, 1));
    EXPECT_FALSE(f->Widget()->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    f->Close();
    f->Free();
    f = CreateCXMessageDialog("C", "Text", "", 0, 0, "", TCXMsgDlgButtons{abOK}, abCustom, 0, "", nullptr, nullptr,
                              nullptr);
    EXPECT_EQ(f->ReferenceLabel(), nullptr);
    f->Close();
    f->Free();
}

TEST_F(CXMessagesTest, DefaultAndCancelButtons) {
    struct {
        TCXMsgDlgButtons Buttons;
        TCXBtnKind Wanted;
        int Default, Cancel; // kinds, -1 for none
    } const cases[] = {{TCXMsgDlgButtons{abYes, abNo}, abCustom, abYes, abNo},
                       {TCXMsgDlgButtons{abOK}, abCustom, abOK, abOK},
                       {TCXMsgDlgButtons{abStart, abStop}, abCustom, -1, -1},
                       {TCXMsgDlgButtons{abYes, abNo}, abNo, abNo, abYes},
                       {TCXMsgDlgButtons{abOK, abCancel, abRetry}, abRetry, abRetry, abCancel},
                       {TCXMsgDlgButtons{abYes, abNo, abCancel}, abCustom, abYes, abCancel},
                       {TCXMsgDlgButtons{abRetry, abIgnore}, abIgnore, abIgnore, abRetry}};
    for (const auto& c : cases) {
        TCXMessageForm* f = CreateCXMessageDialog("Pick", "Which one?", "", 0, 0, "", c.Buttons, c.Wanted, 0, "",
                                                  nullptr, nullptr, nullptr);
        EXPECT_EQ(f->DefaultButton() ? int(f->DefaultButton()->Kind()) : -1, c.Default);
        EXPECT_EQ(f->CancelButton() ? int(f->CancelButton()->Kind()) : -1, c.Cancel);
        if (f->DefaultButton()) {
            EXPECT_EQ(f->ActiveControl(), f->DefaultButton());
        }
        for (TCXButton* b : f->Buttons()) EXPECT_EQ(b->HelpContext, cMessageHelpSentinel);
        f->Close();
        f->Free();
    }
}

TEST_F(CXMessagesTest, ButtonRowIsCentred) {
    EXPECT_EQ(ButtonRowLeft(400, 3), 79);
    TForm holder;
    auto* control = Rtl::New<TPanel>(&holder);
    control->SetBounds(0, 0, 376, 40);
    TCXMessageForm* f = CreateCXMessageDialog("Row", "", "", 0, 0, "", TCXMsgDlgButtons{abYes, abNo, abCancel},
                                              abCustom, 0, "", nullptr, nullptr, control);
    EXPECT_EQ(f->ClientWidth(), 400);
    ASSERT_EQ(f->Buttons().size(), 3u);
    EXPECT_EQ(f->Buttons()[0]->Left(), 79);
    EXPECT_EQ(f->Buttons()[1]->Left(), 162);
    EXPECT_EQ(f->Buttons()[2]->Left(), 245);
    EXPECT_EQ(control->Left(), 12);
    EXPECT_EQ(control->Top(), 16);
    EXPECT_EQ(f->ClientHeight(), 16 + 40 + 16 + 41);
    EXPECT_EQ(f->Buttons()[0]->Top(), f->ClientHeight() - 33);
    control->SetParent(nullptr);
    f->Close();
    f->Free();
}

TEST_F(CXMessagesTest, ModelessBoxReportsOnce) {
    std::vector<int> results;
    auto report = [&](Rtl::TObject*, int id, int result) {
        EXPECT_EQ(id, 7);
        results.push_back(result);
    };
    TPopupMenu menu;
    int chosen = 0;
    Rtl::TObject* sender = nullptr;
    menu.Add("&Details", [&](Rtl::TObject* s) {
        ++chosen;
        sender = s;
    });
    menu.Add("-");
    menu.Add("Off");
    menu.Items(2).Enabled = false;
    TCXMessageForm* f = nullptr;
    const int openBefore = static_cast<int>(CXMessageHandler().OpenForms().size());
    EXPECT_EQ(CXMessageDlg("Modeless", "Close me by the menu", "", 0, 7, "WARNING", TCXMsgDlgButtons{abOK},
                           abCustom, 0, "", report, &menu, nullptr),
              0);
    f = CXMessageHandler().OpenForms().back();
    EXPECT_EQ(static_cast<int>(CXMessageHandler().OpenForms().size()), openBefore + 1);
    EXPECT_EQ(f->Caption(), "Modeless"); // with a menu no blanks are appended
    EXPECT_EQ(f->WindowMenu()->VisibleCaptions(), (std::vector<std::string>{"&Details", "-", "Off", "-", "&Close"}));
    EXPECT_FALSE(f->WindowMenu()->Items(2).Enabled);
    f->WindowMenu()->Click(0);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(sender, f);
    CXControlsTest::Shoot(f->Widget(), "message-modeless");
    f->WindowMenu()->Click(4); // Close
    EXPECT_EQ(results, std::vector<int>{mrCancel});
    QApplication::processEvents();
    EXPECT_EQ(static_cast<int>(CXMessageHandler().OpenForms().size()), openBefore);

    results.clear();
    CXMessageDlg("Modeless", "Press a button", "", 0, 7, "", TCXMsgDlgButtons{abYes, abNo}, abCustom, 0, "", report,
                 nullptr, nullptr);
    f = CXMessageHandler().OpenForms().back();
    f->Buttons()[1]->Click(); // No
    QApplication::processEvents();
    EXPECT_EQ(results, std::vector<int>{mrNo});
}

TEST_F(CXMessagesTest, ErrorAlarmBeepsUntilBothBoxesClose) {
    MessagesTests::TRecordingHost host;
    BaseRuntime::tcGUI::TGuiHostRegistration registration(&host);
    auto ignore = [](Rtl::TObject*, int, int) {};
    CXMessageDlg("E1", "First error", "", 0, 1, "ERROR", TCXMsgDlgButtons{abOK}, abCustom, 0, "", ignore, nullptr,
                 nullptr);
    TCXMessageForm* first = CXMessageHandler().OpenForms().back();
    CXMessageDlg("E2", "Second error", "", 0, 2, "ERROR", TCXMsgDlgButtons{abOK}, abCustom, 0, "", ignore, nullptr,
                 nullptr);
    TCXMessageForm* second = CXMessageHandler().OpenForms().back();
    EXPECT_EQ(host.Sounds, (std::vector<std::uint32_t>{0x30, 0x30}));
    EXPECT_EQ(CXMessageHandler().ErrorForms(), 2);
    TTimer& alarm = CXMessageHandler().AlarmTimer();
    EXPECT_TRUE(alarm.Enabled());
    EXPECT_EQ(alarm.Interval(), 1000);
    alarm.Tick();
    EXPECT_EQ(host.Sounds.size(), 3u);
    first->Close();
    EXPECT_TRUE(alarm.Enabled());
    alarm.Tick();
    EXPECT_EQ(host.Sounds.size(), 4u);
    second->Close();
    EXPECT_FALSE(alarm.Enabled());
    EXPECT_EQ(CXMessageHandler().ErrorForms(), 0);
    QApplication::processEvents();

    // A warning beeps the asterisk sound; information the default one; switching error beeps off stops the alarm.
    CXMessageDlg("W", "Warning", "", 0, 3, "WARNING", TCXMsgDlgButtons{abOK}, abCustom, 0, "", ignore, nullptr,
                 nullptr);
    CXMessageHandler().OpenForms().back()->Close();
    CXMessageDlg("I", "Info", "", 0, 3, "INFORMATION", TCXMsgDlgButtons{abOK}, abCustom, 0, "", ignore, nullptr,
                 nullptr);
    CXMessageHandler().OpenForms().back()->Close();
    EXPECT_EQ(host.Sounds[4], 0x40u);
    EXPECT_EQ(host.Sounds[5], 0u);
    SetCXMessageHandlerSettings(500, false, true, true, 0x10, 0x40, 0, 0x30);
    CXMessageDlg("E3", "Silent error", "", 0, 4, "ERROR", TCXMsgDlgButtons{abOK}, abCustom, 0, "", ignore, nullptr,
                 nullptr);
    EXPECT_EQ(host.Sounds.size(), 6u);
    EXPECT_FALSE(alarm.Enabled());
    CXMessageHandler().SetBeepEnabled(amtError, true); // an open error box starts the alarm again
    EXPECT_TRUE(alarm.Enabled());
    AlarmIntervalOff();
    EXPECT_FALSE(alarm.Enabled());
    CXMessageHandler().OpenForms().back()->Close();
    SetCXMessageHandlerSettings(1000, true, true, true, 0x30, 0x40, 0, 0x30);
    QApplication::processEvents();
}

TEST_F(CXMessagesTest, HelpCallbacks) {
    std::string topic, text;
    int closes = 0;
    OnCXShowMessageHelp = [&](Rtl::TObject*, const std::string& t, const std::string& d, int) {
        topic = t;
        text = d;
    };
    OnCXCloseMessageHelp = [&](Rtl::TObject*) { ++closes; };
    Answer(abOK, [](TCXMessageForm& f) {
        for (TCXButton* b : f.Buttons())
            if (b->Kind() == abHelp) b->Click();
    });
    CXMessageDlg("Help", "The text", "T-9", 0, 0, "", TCXMsgDlgButtons{abOK, abHelp}, abCustom, 5, "", nullptr,
                 nullptr, nullptr);
    EXPECT_EQ(topic, "T-9");
    EXPECT_EQ(text, "The text");
    // The title bar's help: a help request over the box shows the message help, never the platform's.
    topic.clear();
    TCXMessageForm* f = CreateCXMessageDialog("Help", "Other text", "T-10", 0, 0, "", TCXMsgDlgButtons{abOK},
                                              abCustom, 5, "", nullptr, nullptr, nullptr);
    QHelpEvent request(QEvent::WhatsThis, QPoint(5, 5), f->Widget()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f->Widget(), &request);
    EXPECT_EQ(topic, "T-10");
    EXPECT_EQ(f->HelpContext, cMessageHelpSentinel);
    f->Close();
    f->Free();
    EXPECT_GE(closes, 1); // at least the close of the box
    OnCXShowMessageHelp = nullptr;
    OnCXCloseMessageHelp = nullptr;
}
