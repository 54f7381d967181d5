/*
 * Checks the message dialog, the base form and frame, the splash form and the table of software
 * versions. A message dialog blocks its caller, so the dialog tests go through RunDialog: it sets
 * the OnDialogReady hook, the hook copies the dialog's look into a TDialogSeen and queues the
 * test's action, and the action runs once the dialog processes events and ends it. The hook, the
 * help system, the message registry, the splash pointer and the package list outlive a single
 * test, so the tests that change them clear them again.
 */
#include "service/framework/views/CUIBaseFra.h"
#include "service/framework/views/CUIBaseFrm.h"
#include "service/framework/views/CUIMessageDlg.h"
#include "service/framework/views/SoftwareVersionFra.h"
#include "service/framework/views/SplashFrm.h"
#include "service/framework/testsupport/ViewsTestSupport.h"

#include "service/framework/base/AlarmMgrUIIF.h"
#include "service/framework/base/PackageLoader.h"
#include "service/packs/cuicontrols/CUIColorScheme.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace AppFrameBaseViews;
using namespace ServiceDefinitions;
using CUIControls::TTntCUIButton;

namespace {



// What a dialog looked like when it was ready, and what was done to it then.
struct TDialogSeen {
    std::string Caption, Text;
    std::vector<std::string> Buttons;
    // Same order as Buttons: entry i is the left edge of button i.
    std::vector<int> Lefts;
    // Empty when the dialog has no such button.
    std::string DefaultCaption, CancelCaption;
    int ClientWidth = 0;
    int TotalButtonWidth = 0;
    bool HasHelp = false;
};

// Shows a dialog through ShowMessage and acts on it once it is on screen.
template <class Show>
int RunDialog(Show show, std::function<void(TDlgCUIMessage&)> act, TDialogSeen* seen = nullptr,
              const char* shot = nullptr) {
    // The hook refers to locals of this call, so it must be removed before the function returns.
    // The look is copied here, before the action, because the dialog has closed by the time show
    // returns.
    TDlgCUIMessage::OnDialogReady = [&](TDlgCUIMessage& d) {
        if (seen) {
            seen->Caption = d.Caption();
            seen->Text = d.lblMessage->Caption();
            // Walks the button table, not the set passed in, so Buttons comes out in table order;
            // Button gives null for one the dialog does not have.
            for (const TMsgButtonDef& def : MsgButtonDefs)
                if (TTntCUIButton* b = d.Button(def.Button)) {
                    seen->Buttons.push_back(b->Caption());
                    seen->Lefts.push_back(b->Left());
                }
            seen->DefaultCaption = d.DefaultButton() ? d.DefaultButton()->Caption() : "";
            seen->CancelCaption = d.CancelButton() ? d.CancelButton()->Caption() : "";
            seen->ClientWidth = d.pnlBack->Width();
            seen->TotalButtonWidth = d.TotalButtonWidth();
            seen->HasHelp = d.Button(mbHelp) != nullptr;
        }
        // A dialog the action does not end is closed after a while, so that a broken rule fails instead of hanging.
        QTimer::singleShot(3000, d.Widget(), [w = d.Widget()] { w->close(); });
        // A zero timer puts the action off until the hook has returned and events are processed;
        // acting at once would try to end the dialog before it waits for input. The picture comes
        // first, since the action closes the dialog.
        QTimer::singleShot(0, [&d, act, shot] {
            if (shot) ViewsTest::Shot(d, shot);
            act(d);
        });
    };
    const int result = show();
    TDlgCUIMessage::OnDialogReady = nullptr;
    return result;
}

// Goes to the focused widget, as a real key would, or to the window when nothing has the focus.
// sendEvent delivers it before returning.
void Key(TDlgCUIMessage& d, int key) {
    QWidget* target = d.Widget()->focusWidget() ? d.Widget()->focusWidget() : d.Widget();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A help system that records what it was asked to show.
class TRecordingHelpSystem : public AppFrameBase::THelpSystemIF {
    TN_CLASS(TRecordingHelpSystem, AppFrameBase::THelpSystemIF)
public:
    static inline std::vector<std::tuple<std::string, std::string, int>> Shown;
    static inline int Closed = 0;
    void ShowMessageHelp(const std::string& id, const std::string& text, int top) override {
        Shown.emplace_back(id, text, top);
    }
    void CloseHelp() override { ++Closed; }
};

} // namespace

// ---- Message dialog

TEST(MessageDialogTest, ButtonsGiveTheirResultsAndEnterAndEscapeTheDefaultAndCancelOnes) {
    const TMsgDlgButtons okAbort{mbOK, mbAbort};
    auto show = [&] { return TDlgCUIMessage::ShowMessage("Proceed?", mtWarning, okAbort); };
    TDialogSeen seen;
    // The results in these tests are 1 for OK, 2 for Cancel, 3 for Abort, 4 for Retry, 6 for Yes
    // and 7 for No.
    EXPECT_EQ(RunDialog(show, [](TDlgCUIMessage& d) { d.Button(mbAbort)->Click(); }, &seen, "message-ok-abort"), 3);
    EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"OK", "Abort"}));
    EXPECT_EQ(seen.Caption, "WARNING");
    EXPECT_EQ(seen.DefaultCaption, "OK");
    EXPECT_EQ(seen.CancelCaption, "OK"); // neither Cancel nor No
    EXPECT_FALSE(seen.HasHelp);
    EXPECT_EQ(RunDialog(show, [](TDlgCUIMessage& d) { d.Button(mbOK)->Click(); }), 1);
    EXPECT_EQ(RunDialog(show, [](TDlgCUIMessage& d) { Key(d, Qt::Key_Return); }), 1);
    // Escape presses OK, which has the cancel role in this set, so it gives 1 and not the 3 of
    // Abort.
    EXPECT_EQ(RunDialog(show, [](TDlgCUIMessage& d) { Key(d, Qt::Key_Escape); }), 1);
    EXPECT_EQ(RunDialog(show, [](TDlgCUIMessage& d) { d.Close(); }), 2); // closed without a result

    const TMsgDlgButtons yesNo{mbYes, mbNo};
    auto ask = [&] { return TDlgCUIMessage::ShowMessage("Sure?", mtConfirmation, yesNo); };
    TDialogSeen question;
    EXPECT_EQ(RunDialog(ask, [](TDlgCUIMessage& d) { Key(d, Qt::Key_Escape); }, &question), 7);
    EXPECT_EQ(question.DefaultCaption, "Yes");
    EXPECT_EQ(question.CancelCaption, "No");
    EXPECT_EQ(question.Caption, "CONFIRMATION");
    // The keypad's Enter is a key code of its own, apart from the Key_Return used above.
    EXPECT_EQ(RunDialog(ask, [](TDlgCUIMessage& d) { Key(d, Qt::Key_Enter); }), 6);
}

TEST(MessageDialogTest, ButtonTableAndDefaultsOfOtherSets) {
    struct TCase {
        TMsgDlgButtons Buttons;
        std::vector<std::string> Captions;
        std::string Default, Cancel;
        // Result of the first button in table order, the one the action clicks.
        int ResultOfFirst;
    };
    // An empty set still gets OK. With Yes, No, OK and Cancel together, OK wins the default over
    // Yes, and Cancel wins the cancel role over No. Retry and Ignore leave the cancel role empty,
    // and Cancel with the three All buttons leaves the default empty.
    const std::vector<TCase> cases{
        {{}, {"OK"}, "OK", "OK", 1},
        {{mbRetry, mbIgnore}, {"Retry", "Ignore"}, "Retry", "", 4},
        {{mbCancel, mbAll, mbNoToAll, mbYesToAll}, {"Cancel", "All", "No to All", "Yes to All"}, "", "Cancel", 2},
        {{mbYes, mbNo, mbOK, mbCancel}, {"Yes", "No", "OK", "Cancel"}, "OK", "Cancel", 6},
    };
    for (const TCase& c : cases) {
        TDialogSeen seen;
        auto show = [&] { return TDlgCUIMessage::ShowMessage("Text", mtError, c.Buttons); };
        const int result = RunDialog(
            show,
            [](TDlgCUIMessage& d) {
                for (const TMsgButtonDef& def : MsgButtonDefs) {
                    if (TTntCUIButton* b = d.Button(def.Button)) {
                        b->Click();
                        return;
                    }
                }
            },
            &seen);
        EXPECT_EQ(seen.Buttons, c.Captions);
        EXPECT_EQ(seen.DefaultCaption, c.Default);
        EXPECT_EQ(seen.CancelCaption, c.Cancel);
        EXPECT_EQ(result, c.ResultOfFirst);
        EXPECT_EQ(seen.Caption, "ERROR");
        // 90 wide, a step of 98 from x 15, then 8 more.
        EXPECT_EQ(seen.TotalButtonWidth, 15 + static_cast<int>(c.Captions.size()) * 98 + 8);
    }
}

TEST(MessageDialogTest, ThreeButtonsMakeTheDialog317WideAndALongTextWidensAndCentresThem) {
    const TMsgDlgButtons three{mbYes, mbNo, mbCancel};
    TDialogSeen narrow;
    RunDialog([&] { return TDlgCUIMessage::ShowMessage("Short", mtInformation, three); },
              [](TDlgCUIMessage& d) { d.Button(mbYes)->Click(); }, &narrow, "message-three-buttons");
    EXPECT_EQ(narrow.TotalButtonWidth, 317);
    EXPECT_EQ(narrow.ClientWidth, 317);
    EXPECT_EQ(narrow.Lefts, (std::vector<int>{15, 113, 211}));

    TDialogSeen wide;
    const std::string text(120, 'W');
    RunDialog([&] { return TDlgCUIMessage::ShowMessage(text, mtInformation, three); },
              [](TDlgCUIMessage& d) { d.Button(mbYes)->Click(); }, &wide, "message-wide");
    // Stops the test here if it fails: at 317 the shift would be 0 and the check of the left edges
    // would show nothing about centring.
    ASSERT_GT(wide.ClientWidth, 317);
    // Half the extra width moves each button, in whole pixels: widths of 917 and 918 both give a
    // shift of 300 and left edges of 315, 413 and 511.
    const int shift = (wide.ClientWidth - 317) / 2;
    EXPECT_EQ(wide.Lefts, (std::vector<int>{15 + shift, 113 + shift, 211 + shift}));
}

TEST(MessageDialogTest, DateAndReferenceLines) {
    const Rtl::TDateTime when = 46000.5;
    const std::string time = Rtl::FormatDateTime("ddddd tt", when);
    TDialogSeen plain;
    RunDialog([&] { return TDlgCUIMessage::ShowMessage("Door open", mtWarning, {mbOK}, when); },
              [](TDlgCUIMessage& d) { d.Button(mbOK)->Click(); }, &plain);
    EXPECT_EQ(plain.Text, "Door open\r\n\r\nDate: " + time);

    // A number without parameters and without localisation: the number as text, information, Help.
    TDialogSeen numbered;
    RunDialog([&] { return TDlgCUIMessage::ShowMessage(650000123u, {}, {mbOK}, when); },
              [](TDlgCUIMessage& d) { d.Button(mbOK)->Click(); }, &numbered, "message-numbered");
    EXPECT_EQ(numbered.Text, "650000123\r\n\r\nReference ID: 650000123, Date: " + time);
    EXPECT_EQ(numbered.Caption, "INFORMATION");
    EXPECT_TRUE(numbered.HasHelp);
    // Help was not asked for; showing a message by its number adds it.
    EXPECT_EQ(numbered.Buttons, (std::vector<std::string>{"OK", "Help"}));
}

TEST(MessageDialogTest, RegisteredMessagesGiveTypeAndDefaultTextAndTheLatestRegistrationWins) {
    std::vector<std::unique_ptr<TMsgParams>> first;
    first.push_back(TDlgCUIMessage::MsgParams(640000007u, "First %s", mtInformation));
    TDlgCUIMessage::RegisterMessages(std::move(first));
    std::vector<std::unique_ptr<TMsgParams>> second;
    second.push_back(TDlgCUIMessage::MsgParams(640000007u, "Channel %s of %s failed", mtError));
    TDlgCUIMessage::RegisterMessages(std::move(second));
    ASSERT_NE(TDlgCUIMessage::FindMsgParams(640000007u), nullptr);
    // Without localisation the translation is the number itself, which is not empty: the default text is used
    // only when a service answers empty.
    EXPECT_EQ(TDlgCUIMessage::TranslateMsg(640000007u), "640000007");
    TDialogSeen seen;
    RunDialog([&] { return TDlgCUIMessage::ShowMessage(640000007u, {"FAM", "A1"}, {mbOK}, 46000.0); },
              [](TDlgCUIMessage& d) { d.Button(mbOK)->Click(); }, &seen);
    // Shows that the second registration counts: the first would give INFORMATION.
    EXPECT_EQ(seen.Caption, "ERROR");
    // Only the first nine characters, the length of the number, are compared, since the reference
    // and date line follows them.
    EXPECT_EQ(seen.Text.substr(0, 9), "640000007");
    // One call is enough after two registrations: the earlier one does not come back. It also
    // keeps the number out of later tests.
    TDlgCUIMessage::UnregisterMessage(640000007u);
    EXPECT_EQ(TDlgCUIMessage::FindMsgParams(640000007u), nullptr);
}

TEST(MessageDialogTest, HelpGoesBelowTheDialogWithTheNumberInEightDigits) {
    // An instance made earlier would stay in use, so it has to go before the alias can take
    // effect.
    AppFrameBase::THelpSystemIF::FreeInstance();
    const ViewsTest::TClassAlias help(TRecordingHelpSystem::StaticClass(), "THelpSystem");
    TRecordingHelpSystem::Shown.clear();
    TRecordingHelpSystem::Closed = 0;
    int bottom = 0;
    RunDialog([&] { return TDlgCUIMessage::ShowMessage(12345u, {}, {mbOK}); },
              [&](TDlgCUIMessage& d) {
                  bottom = d.Top() + d.Height();
                  // The button and F1 each ask for help and neither ends the dialog, so OK is
                  // still needed to close it.
                  d.Button(mbHelp)->Click();
                  Key(d, Qt::Key_F1);
                  d.Button(mbOK)->Click();
              });
    ASSERT_EQ(TRecordingHelpSystem::Shown.size(), 2u);
    EXPECT_EQ(std::get<0>(TRecordingHelpSystem::Shown[0]), "00012345");
    EXPECT_EQ(std::get<1>(TRecordingHelpSystem::Shown[0]), "12345"); // the message as passed in
    EXPECT_EQ(std::get<2>(TRecordingHelpSystem::Shown[0]), bottom);
    EXPECT_GE(TRecordingHelpSystem::Closed, 1); // hiding the dialog closes the help
    // Freed while the alias still exists, so no recording instance is left for later tests.
    AppFrameBase::THelpSystemIF::FreeInstance();
}

// ---- Base form and frame

TEST(BaseFormTest, CaptionBarFollowsActivationAndTheDialogsCloseButtonHides) {
    TfrmCUIDialog form;
    form.SetCaption("Service");
    form.SetClientSize(400, 200);
    EXPECT_EQ(form.pnlBack->CUI()->ColorScheme(), CUIControls::csAreaPopup);
    EXPECT_EQ(form.btnClose->Caption(), "Close");
    EXPECT_EQ(form.btnClose->Width(), 120);
    EXPECT_EQ(form.btnClose->Height(), 40);
    EXPECT_EQ(form.btnClose->ButtonIndicator(), CUIControls::biClose);
    form.ShowForm();
    ViewsTest::Pump();
    const UiKit::TRect bar = form.CaptionBarRect();
    EXPECT_EQ(bar.Left, 3);
    EXPECT_EQ(bar.Top, 3);
    // The bar leaves 3 pixels free on either side, hence 6 less than the form.
    EXPECT_EQ(bar.Width, form.Width() - 6);
    // Set by hand, so the colours do not depend on whether the window really gets the focus on the
    // test machine.
    form.SetCaptionActive(true);
    EXPECT_EQ(form.CaptionBarColor(), CUIControls::cColorScheme[CUIControls::csAreaSelected].BackgroundColor);
    QImage active = form.Widget()->grab().toImage();
    // The bar starts at 3, 3, so the pixel at 5, 5 lies inside it.
    EXPECT_EQ(active.pixelColor(5, 5), UiKit::ToQColor(form.CaptionBarColor()));
    form.SetCaptionActive(false);
    EXPECT_EQ(form.CaptionBarColor(), CUIControls::cColorScheme[CUIControls::csAreaActivatable].BackgroundColor);
    ViewsTest::Shot(form, "base-dialog");
    // The form is a local object and is used again below, so its button may hide it but not
    // destroy it.
    form.btnClose->Click();
    ViewsTest::Pump();
    EXPECT_FALSE(form.Widget()->isVisible());
}

namespace {
class TProbeFrame : public TFraCUIBase {
    TN_CLASS(TProbeFrame, TFraCUIBase)
public:
    using TFraCUIBase::TFraCUIBase;
    std::vector<std::string> Calls;
    // Replaces the inherited activation without calling it and notes whether the frame passed
    // itself as the sender.
    void DoActivate(Rtl::TObject* sender) override { Calls.push_back(sender == this ? "self" : "other"); }
};
} // namespace

TEST(BaseFrameTest, ActivationRunsTheTabActionsAndTheSenderHook) {
    TProbeFrame frame;
    int activated = 0, deactivated = 0;
    frame.BaseTabActivatedAction->OnExecute = [&](Rtl::TObject*) { ++activated; };
    frame.BaseTabDeactivatedAction->OnExecute = [&](Rtl::TObject*) { ++deactivated; };
    EXPECT_FALSE(frame.Active());
    EXPECT_EQ(frame.pnlBack->CUI()->ColorScheme(), CUIControls::csAreaTabSelected);
    EXPECT_EQ(frame.BaseTabActivatedAction->Caption, "BaseTabActivated");
    EXPECT_EQ(frame.BaseTabDeactivatedAction->Caption, "BaseTabDeactivated");
    frame.SetActive(true);
    EXPECT_TRUE(frame.Active());
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(frame.Calls, (std::vector<std::string>{"self"}));
    frame.SetActive(false);
    EXPECT_EQ(deactivated, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(frame.CanDeactivate());
}

// ---- Splash

TEST(SplashTest, LoaderNotificationsShowTheVersionAndTheAction) {
    TfrmSplash splash;
    // The mediating view reaches the splash through this global pointer: once it is null, the last
    // notification below has no effect.
    frmSplash = &splash;
    TSplashScreenMediatingView view;
    EXPECT_FALSE(splash.lblVersion->Visible());
    EXPECT_FALSE(splash.btnClose->Visible());
    splash.ShowForm();
    ViewsTest::Pump();
    EXPECT_EQ(splash.lblAction->Caption(), "Initializing Application");
    EXPECT_EQ(splash.Left(), 10);
    EXPECT_EQ(splash.Top(), 10);
    EXPECT_EQ(splash.ClientWidth(), splash.pnlInfo->Width() + 17);
    EXPECT_EQ(splash.lblAction->GetCUI()->ColorScheme(), CUIControls::csAreaGlobal);
    AppFrameBase::LoaderSubject()->Notify("ProductVersion", Rtl::Variant(std::string("3.2.1")));
    AppFrameBase::LoaderSubject()->Notify("LoadingState", Rtl::Variant(std::string("Loading BaseViews")));
    ViewsTest::Pump();
    EXPECT_TRUE(splash.lblVersion->Visible());
    EXPECT_EQ(splash.lblVersion->Caption(), "Product Version: 3.2.1");
    EXPECT_EQ(splash.lblAction->Caption(), "Loading BaseViews");
    ViewsTest::Shot(splash, "splash");
    frmSplash = nullptr;
    AppFrameBase::LoaderSubject()->Notify("LoadingState", Rtl::Variant(std::string("ignored")));
    ViewsTest::Pump();
    EXPECT_EQ(splash.lblAction->Caption(), "Loading BaseViews");
}

// ---- Software versions

TEST(SoftwareVersionTest, RowsPerPackageAndLightRedWhereVersionsDiffer) {
    AppFrameBase::TPackageLoader* loader = AppFrameBase::TPackageLoader::GetInstance();
    // The loader hands out its list as read-only; the cast lets the test put in two items without
    // loading packages.
    auto& packages = const_cast<AppFrameBase::TPackageList&>(loader->Packages());
    // The second and fourth values are the two versions compared: equal here, 1.3 against 1.4 in
    // the next item.
    AppFrameBase::TPackageItem same{nullptr, "1.2", "/opt/service/libSame.so", "1.2", false};
    AppFrameBase::TPackageItem other{nullptr, "1.3", "/opt/service/libOther.so", "1.4", true};
    packages.push_back(&same);
    packages.push_back(&other);
    loader->DatabaseVersion = "DB 7";
    loader->DatabaseDescription = "Service database";
    {
        auto* frame = Rtl::New<TFraSoftwareVersion>(nullptr);
        EXPECT_NE(UiKit::FindComponentClass("TFraSoftwareVersion"), nullptr);
        frame->SetBounds(0, 0, 900, 500);
        frame->DoActivate();
        CUIControls::TTntCUIStringGrid* grid = frame->GrdSoftwareVersion;
        EXPECT_EQ(grid->RowCount(), 3);
        EXPECT_EQ(grid->ColWidths(0), 336);
        EXPECT_EQ(grid->ColWidths(3), 299);
        // Cells takes the column first; the folder is cut off the path.
        EXPECT_EQ(grid->Cells(0, 1), "libSame.so");
        EXPECT_EQ(grid->Cells(1, 2), "1.3");
        EXPECT_EQ(grid->Cells(2, 2), "1.4");
        EXPECT_EQ(frame->lblDBVersion->Caption(), "DB 7");
        ASSERT_EQ(grid->CellColors()->Count(), 1);
        // The name is the row, then the column: row 2 holds the package whose versions differ, row
        // 1 the matching one.
        EXPECT_EQ(grid->CellColors()->Items(0)->Name(), "2;1");
        EXPECT_EQ(grid->CellColors()->Items(0)->Color(), UiKit::TColor(0x026666FF));
        EXPECT_EQ(grid->CellColors()->Items(0)->Color(), 40265471);
        frame->SetActive(false); // only stores the flag
        EXPECT_FALSE(frame->Active());
        ViewsTest::Shot(*frame, "software-versions");
        // No owner was given, so the frame is freed by hand, before the list it shows is emptied.
        frame->Free();
    }
    // The list holds pointers to same and other, which end with this test, while the loader lives
    // on.
    packages.clear();
}
