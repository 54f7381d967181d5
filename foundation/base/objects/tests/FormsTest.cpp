/*
 * Tests the dialog helpers in two layers. The layout functions are pure arithmetic on sizes and
 * rectangles and are checked with worked numbers. The routines that ask, show or move something go
 * through the current form host, so those tests register a host, call the routine and then read
 * what the host logged or recorded. A registration replaces the current host until it is
 * destroyed, and is therefore declared after the host it points to. Setting the host's terminated
 * state sends questions down a different path, with a time-out.
 */
#include "foundation/base/objects/QblForms.h"

#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FormsTests {

using namespace BaseRuntime::QblForms;

namespace {

class TForm : public Rtl::TComponent {
    TN_CLASS(TForm, Rtl::TComponent)
public:
    using Rtl::TComponent::TComponent;
};
class TButton : public Rtl::TComponent {
    TN_CLASS(TButton, Rtl::TComponent)
public:
    using Rtl::TComponent::TComponent;
};
// The class name has no leading T, which makes it the counterpart to TButton when a component name
// is derived from the class.
class XGauge : public Rtl::TComponent {
    TN_CLASS(XGauge, Rtl::TComponent)
public:
    using Rtl::TComponent::TComponent;
};

// The headless host with its log kept for the test.
struct LoggedHost {
    // Declared before Host, so it is constructed before the callback can write to it and outlives
    // the host.
    std::vector<std::string> Lines;
    // The callback captures this, so a LoggedHost must stay where it was constructed; a copy would
    // log into the original's lines.
    THeadlessFormHost Host{[this](const std::string& line) { Lines.push_back(line); }};
};

// A host that answers as it is told and notes what it was asked, for the decisions the routines take themselves.
class TScriptedHost : public THeadlessFormHost {
public:
    TScriptedHost() : THeadlessFormHost([](const std::string&) {}) {}
    // Records the request and returns Answer. The flag is flipped rather than set, so a test can
    // tell that the caller's own variable was reached, whatever its starting value.
    TModalResult MessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y,
                               bool* dontAskAgain) override {
        Asked.push_back(message);
        LastType = type;
        LastButtons = buttons;
        LastX = x;
        LastY = y;
        LastDontAskAgain = dontAskAgain;
        if (dontAskAgain) *dontAskAgain = !*dontAskAgain;
        return Answer;
    }
    // Counted separately from MessageDialog, so a test can tell which of the two paths a question
    // took.
    TModalResult ExitMessage(const std::string& caption, const std::string& text, const TMemoDialogProperties& props,
                             unsigned timeoutMs) override {
        ExitCalls++;
        LastCaption = caption;
        LastText = text;
        LastProps = props;
        LastTimeout = timeoutMs;
        return ExitAnswer;
    }
    TModalResult ShowMemo(const std::string& caption, std::string& text, const TMemoDialogProperties& props) override {
        LastCaption = caption;
        LastText = text;
        LastProps = props;
        // The reply is written even when Answer is a refusal, which leaves it to the calling
        // routine whether the caller's text changes.
        text = MemoReply;
        return Answer;
    }
    bool SelectFolder(const std::string& title, const std::string& root, const std::string& start,
                      std::string& chosen) override {
        // The start folder goes into LastText, the field the memo and exit calls also use, so read
        // it before the next call.
        LastText = start;
        chosen = "/data/runs";
        return Answer == mrOk;
    }
    bool WorkArea(TUiControl*, TRect& area) override {
        area = Area;
        return true;
    }
    TRect Bounds(TUiControl*) override { return Window; }
    void SetBounds(TUiControl*, const TRect& bounds) override {
        Window = bounds;
        // Counts calls, not changes: setting identical bounds would still raise it.
        ++Moves;
    }

    TModalResult Answer = mrYes;
    TModalResult ExitAnswer = mrNone;
    std::vector<std::string> Asked;
    TMsgDlgType LastType = TMsgDlgType::Custom;
    TMsgDlgButtons LastButtons = 0;
    int LastX = 0, LastY = 0;
    // Kept for comparison with null; the variable it points to belongs to the caller and may be
    // gone later.
    bool* LastDontAskAgain = nullptr;
    int ExitCalls = 0;
    std::string LastCaption, LastText, MemoReply;
    TMemoDialogProperties LastProps{};
    unsigned LastTimeout = 0;
    TRect Area = TRect::Bounds(0, 0, 1000, 700);
    TRect Window;
    int Moves = 0;
};

// Supplies a non-null handle for tests where no real control exists. It is the address of an int,
// so a host may pass it around but must not dereference it.
TUiControl* SomeControl() {
    static int token;
    return reinterpret_cast<TUiControl*>(&token);
}

} // namespace

TEST(FormLayouts, MemoFormPlacesMemoAndButtons) {
    TMemoFormLayout alone = CalcMemoFormLayout(400, 300, true, false);
    // Ten pixels of margin on three sides and 45 kept below for the buttons: 400 - 20 = 380 and
    // 300 - 45 = 255.
    EXPECT_EQ(alone.Memo, TRect::Bounds(10, 10, 380, 255));
    EXPECT_TRUE(alone.HasOk);
    EXPECT_FALSE(alone.HasCancel);
    // A lone button is centred: (400 - 75) / 2 = 162 with the half dropped. Its top lies 30 above
    // the lower edge.
    EXPECT_EQ(alone.Ok, TRect::Bounds(162, 270, 75, 25));

    TMemoFormLayout both = CalcMemoFormLayout(400, 300, true, true);
    // With two buttons the row is laid out from the right: Cancel starts at 400 - 10 - 75 = 315
    // and OK at 315 - 10 - 75 = 230.
    EXPECT_EQ(both.Ok, TRect::Bounds(230, 270, 75, 25));
    EXPECT_EQ(both.Cancel, TRect::Bounds(315, 270, 75, 25));
    EXPECT_EQ(both.Cancel.Right, 400 - 10);

    TMemoFormLayout exit = CalcMemoFormLayout(ExitMessageWidth, ExitMessageHeight, true, true);
    EXPECT_EQ(exit.Memo, TRect::Bounds(10, 10, 380, 110));
    EXPECT_EQ(exit.Ok.Top, 125);

    // Without the button row the memo fills the form, and the request for Cancel is ignored.
    TMemoFormLayout bare = CalcMemoFormLayout(400, 300, false, true);
    EXPECT_EQ(bare.Memo, TRect::Bounds(0, 0, 400, 300));
    EXPECT_FALSE(bare.HasOk);
    EXPECT_FALSE(bare.HasCancel);

    // The margins alone need 20 by 45, so the sizes would be -5 and -15; they stop at zero.
    TMemoFormLayout tiny = CalcMemoFormLayout(15, 30, true, false);
    EXPECT_EQ(tiny.Memo.Width(), 0);
    EXPECT_EQ(tiny.Memo.Height(), 0);
}

TEST(FormLayouts, PlacementOfAQuestion) {
    struct Case {
        int x, y;
        TDialogPlacement expected;
    };
    // The special values count only as a matching pair. The mixed pair -1, -2 is taken as a real
    // position.
    for (Case c : {Case{-1, -1, TDialogPlacement::ScreenCenter}, {-2, -2, TDialogPlacement::OwnerCenter},
                   {-1, -2, TDialogPlacement::At}, {0, 0, TDialogPlacement::At}, {300, 120, TDialogPlacement::At}})
        EXPECT_EQ(PlacementOf(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(FormLayouts, DontAskAgainBoxTakesTheButtonLine) {
    TDontAskAgainLayout wide = CalcDontAskAgainLayout(300, 110, 72, 150, 17);
    // The box is 50 wider than the 150 passed in and sits where the buttons were. They move down
    // by its height plus 2, so 17 gives 19, and the dialog grows by the same amount.
    EXPECT_EQ(wide.CheckBox, TRect::Bounds(10, 72, 200, 17));
    EXPECT_EQ(wide.ButtonShift, 19);
    EXPECT_EQ(wide.DialogWidth, 300);
    EXPECT_EQ(wide.DialogHeight, 129);

    TDontAskAgainLayout narrow = CalcDontAskAgainLayout(180, 110, 72, 150, 17);
    // The box ends at 10 + 200 = 210, beyond the dialog's 180, so the dialog is widened to fit.
    EXPECT_EQ(narrow.DialogWidth, 210);

    // A button top of -1 means there is no button line, so the box goes at the old lower edge, 80,
    // and the height becomes 80 + 20 + 2.
    TDontAskAgainLayout noButtons = CalcDontAskAgainLayout(180, 80, -1, 100, 20);
    EXPECT_EQ(noButtons.CheckBox.Top, 80);
    EXPECT_EQ(noButtons.DialogHeight, 102);
    EXPECT_EQ(noButtons.CheckBox.Bottom, noButtons.DialogHeight - 2);
}

TEST(FormLayouts, UncoverRectMovesThenShrinks) {
    // Given as left, top, right and bottom, so the area is 1000 wide but only 670 high.
    const TRect area{0, 30, 1000, 700};
    struct Case {
        TRect in, out;
    };
    for (const Case& c : {
             Case{TRect::Bounds(100, 100, 300, 200), TRect::Bounds(100, 100, 300, 200)}, // inside: unchanged
             Case{TRect::Bounds(-50, 10, 300, 200), TRect::Bounds(0, 30, 300, 200)},     // off left and top
             Case{TRect::Bounds(900, 600, 300, 200), TRect::Bounds(700, 500, 300, 200)}, // off right and bottom
             Case{TRect::Bounds(200, 100, 1200, 900), TRect::Bounds(0, 30, 1000, 670)},  // larger than the area
             Case{TRect::Bounds(-20, 650, 1000, 40), TRect::Bounds(0, 650, 1000, 40)},
         })
        EXPECT_EQ(UncoverRect(c.in, area), c.out) << c.in.Left << "," << c.in.Top;
    // The area's right edge lies left of its left edge; the width must come out as zero, not
    // negative.
    EXPECT_EQ(UncoverRect(TRect::Bounds(10, 10, 50, 50), TRect{100, 100, 90, 90}).Width(), 0);
}

TEST(FormLayouts, ListBoxScrollExtent) {
    EXPECT_EQ(ListBoxScrollExtent(0), 100);
    EXPECT_EQ(ListBoxScrollExtent(250), 350);
    EXPECT_EQ(ListBoxScrollExtent(65535), 65635);
    // The width is limited to the range 0 to 65535 before 100 is added, hence the same result as
    // the line above.
    EXPECT_EQ(ListBoxScrollExtent(70000), 65635);
    EXPECT_EQ(ListBoxScrollExtent(-5), 100);
}

TEST(FormRoutines, MakeUniqueComponentName) {
    TForm* form = Rtl::New<TForm>(nullptr);
    TButton* first = Rtl::New<TButton>(form);
    first->SetName("Button");
    TButton* second = Rtl::New<TButton>(form);
    second->SetName("Button1");
    TButton* nameless = Rtl::New<TButton>(form);
    // The base name comes from the class name without its T. Button and Button1 are taken, so 2 is
    // the first free number. The name is only returned, not assigned, and stays free for the next
    // call.
    EXPECT_EQ(MakeUniqueComponentName(nameless, ""), "Button2");
    // The component bearing the base name gets a number too; the owner's names match in any case.
    EXPECT_EQ(MakeUniqueComponentName(first, ""), "Button2");
    // The comparison ignores case, but the result keeps the spelling passed in.
    EXPECT_EQ(MakeUniqueComponentName(nameless, "BUTTON"), "BUTTON2");
    EXPECT_EQ(MakeUniqueComponentName(nameless, "Edit"), "Edit");
    XGauge* gauge = Rtl::New<XGauge>(form);
    EXPECT_EQ(MakeUniqueComponentName(gauge, ""), "XGauge");
    gauge->SetName("XGauge");
    // The component's own current name counts as taken.
    EXPECT_EQ(MakeUniqueComponentName(gauge, ""), "XGauge1");
    EXPECT_EQ(MakeUniqueComponentName(nullptr, "Edit"), "");
    EXPECT_EQ(MakeUniqueComponentName(form, "Edit"), ""); // no owner
    // The buttons and the gauge were created with the form as owner, so only the form is freed
    // here.
    form->Free();
}

TEST(FormRoutines, HeadlessHostAnswersAsNobodyAnswered) {
    LoggedHost logged;
    TFormHostRegistration registration(&logged.Host);
    EXPECT_EQ(&FormHost(), &logged.Host);

    EXPECT_FALSE(YesNo("Delete the run?"));
    EXPECT_EQ(logged.Lines.back(), "Confirmation (no display, answered No): Delete the run?");
    // Starts as true so that a routine resetting the flag would show; without an answer it must
    // stay as it was.
    bool dontAsk = true;
    EXPECT_FALSE(YesNoDAA("Again?", dontAsk, 5, 5));
    EXPECT_TRUE(dontAsk);
    EXPECT_EQ(YesNoCancel("Save changes?"), mrNo);
    EXPECT_EQ(JaNeiAvbryt("Save changes?"), mrNo);
    EXPECT_FALSE(JaNei("Sure?"));
    ErrorDlg("Disk full");
    EXPECT_EQ(logged.Lines.back(), "Error (no display, answered OK): Disk full");

    std::string text = "original";
    EXPECT_FALSE(InputMemo("Notes", text));
    EXPECT_EQ(text, "original");
    ShowMemo("Report", "line 1\nline 2");
    EXPECT_EQ(logged.Lines.back(), "memo \"Report\" (no display, closed with nothing): line 1\nline 2");

    // Starts as something other than mrNone, so the check proves that the result is written.
    TModalResult result = mrOk;
    ExitMessage("Bye", "Closing", result, 250, true, true);
    EXPECT_EQ(result, mrNone);

    // Starts non-null to show that the output parameter is cleared when no form can be made.
    TUiControl* memo = SomeControl();
    EXPECT_EQ(CreateMemoForm("Memo", DefMemoDlgProperties, memo), nullptr);
    EXPECT_EQ(memo, nullptr);
    EXPECT_EQ(CreateMemoForm("Memo", true, true, memo, false, 200, 100), nullptr);
    FreeForm(nullptr);
    EXPECT_EQ(ShowModal(nullptr), mrNone);
    EXPECT_EQ(MemoText(nullptr), "");

    std::string folder = "/tmp";
    EXPECT_FALSE(SelectFolder("Pick", "", folder));
    // Unlike the text of InputMemo, the folder does not survive a failed call: it comes back
    // empty.
    EXPECT_EQ(folder, "");
    EXPECT_EQ(FindForm("MainForm"), nullptr);
    bool made = false;
    // With no form to show, the callback must not be called.
    ShowModalForm(nullptr, [&](TUiControl*) {
        made = true;
        return nullptr;
    });
    EXPECT_FALSE(made);

    ShowHourGlass();
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    ShowSQLWait();
    EXPECT_EQ(ScreenCursor(), crSQLWait);
    ShowArrow();
    EXPECT_EQ(ScreenCursor(), crArrow);
    ShowCursor(nullptr, crDefault);
    EXPECT_EQ(ScreenCursor(), crDefault);

    // Controls a headless program cannot have: nothing to do.
    UncoverWindow(SomeControl());
    UncoverWindow(nullptr);
    ToggleRedraw(nullptr, false);
    UpdateListBoxScrollbar(nullptr);
    EnableAllForms(false);
}

TEST(FormRoutines, QuestionsDuringShutdownWaitForOkWithoutModalState) {
    LoggedHost logged;
    // From here on questions use the exit message instead of the message dialog. The headless host
    // answers that with nothing, which counts as No.
    logged.Host.SetTerminated(true);
    {
        TFormHostRegistration registration(&logged.Host);
        EXPECT_FALSE(YesNo("Stop the instrument?"));
        EXPECT_EQ(logged.Lines.back(),
                  "message \"\" (no display, closed with nothing, time-out 5000 ms): Stop the instrument?");
        EXPECT_EQ(YesNoCancel("Save?"), mrNo);
    }

    TScriptedHost scripted;
    TFormHostRegistration registration(&scripted);
    scripted.SetTerminated(true);
    scripted.ExitAnswer = mrOk;
    bool dontAsk = false;
    EXPECT_TRUE(YesNoDAA("Stop?", dontAsk));
    // MessageDialog would have flipped the flag, so false confirms that it was bypassed.
    EXPECT_FALSE(dontAsk);
    EXPECT_TRUE(scripted.Asked.empty());
    EXPECT_EQ(scripted.LastCaption, "");
    EXPECT_EQ(scripted.LastText, "Stop?");
    EXPECT_EQ(scripted.LastTimeout, ShutdownQuestionTimeout);
    EXPECT_EQ(scripted.LastProps.Width, 400);
    EXPECT_EQ(scripted.LastProps.Height, 155);
    EXPECT_TRUE(scripted.LastProps.Cancel);
    EXPECT_TRUE(scripted.LastProps.WordWrap);
    EXPECT_FALSE(scripted.LastProps.Bordered);
    EXPECT_TRUE(scripted.LastProps.ReadOnly);
    // OK stands for Yes on this path. Any other outcome becomes No, so YesNoCancel does not return
    // mrCancel even when the host does.
    EXPECT_EQ(YesNoCancel("Save?"), mrYes);
    scripted.ExitAnswer = mrCancel;
    EXPECT_EQ(YesNoCancel("Save?"), mrNo);
    EXPECT_FALSE(YesNo("Stop?"));
    // One call each for YesNoDAA and YesNo, and two for YesNoCancel.
    EXPECT_EQ(scripted.ExitCalls, 4);
}

TEST(FormRoutines, QuestionsAskTheHostsMessageDialog) {
    TScriptedHost scripted;
    TFormHostRegistration registration(&scripted);
    EXPECT_TRUE(YesNo("Go?", 120, 80));
    EXPECT_EQ(scripted.LastType, TMsgDlgType::Confirmation);
    EXPECT_EQ(scripted.LastButtons, mbYes | mbNo);
    EXPECT_EQ(scripted.LastX, 120);
    EXPECT_EQ(scripted.LastY, 80);
    // A plain question passes no flag, so a host has to expect null here.
    EXPECT_EQ(scripted.LastDontAskAgain, nullptr);
    bool dontAsk = false;
    EXPECT_TRUE(YesNoDAA("Go?", dontAsk, -2, -2));
    EXPECT_TRUE(dontAsk);
    scripted.Answer = mrNo;
    EXPECT_FALSE(YesNo("Go?"));
    scripted.Answer = mrCancel;
    // Outside shutdown the host's answer is passed through, Cancel included.
    EXPECT_EQ(YesNoCancel("Save?"), mrCancel);
    EXPECT_EQ(scripted.LastButtons, mbYes | mbNo | mbCancel);
    ErrorDlg("Broken");
    EXPECT_EQ(scripted.LastType, TMsgDlgType::Error);
    EXPECT_EQ(scripted.LastButtons, mbOK);
    EXPECT_EQ(scripted.ExitCalls, 0);
}

TEST(FormRoutines, MemoRoutinesChooseTheirProperties) {
    TScriptedHost scripted;
    TFormHostRegistration registration(&scripted);
    ShowMemo("Log", "text");
    EXPECT_EQ(scripted.LastProps.Width, 400);
    EXPECT_EQ(scripted.LastProps.Height, 300);
    EXPECT_FALSE(scripted.LastProps.Bordered);
    EXPECT_TRUE(scripted.LastProps.ReadOnly);
    EXPECT_TRUE(scripted.LastProps.WordWrap);
    EXPECT_FALSE(scripted.LastProps.Cancel);

    scripted.Answer = mrOk;
    scripted.MemoReply = "edited";
    std::string text = "draft";
    EXPECT_TRUE(InputMemo("Notes", text));
    EXPECT_EQ(scripted.LastText, "draft");
    EXPECT_EQ(text, "edited");
    // Input reverses the four settings checked above for display: Cancel, border and editing are
    // on, word wrap is off.
    EXPECT_TRUE(scripted.LastProps.Cancel);
    EXPECT_FALSE(scripted.LastProps.ReadOnly);
    EXPECT_TRUE(scripted.LastProps.Bordered);
    EXPECT_FALSE(scripted.LastProps.WordWrap);
    // The text is taken whatever the outcome.
    scripted.Answer = mrCancel;
    scripted.MemoReply = "abandoned";
    EXPECT_FALSE(InputMemo("Notes", text));
    EXPECT_EQ(text, "abandoned");

    std::string folder = "/data";
    scripted.Answer = mrOk;
    EXPECT_TRUE(SelectFolder("Pick", "/", folder));
    // The caller's current folder is handed to the host as the starting point, then replaced by
    // the choice.
    EXPECT_EQ(scripted.LastText, "/data");
    EXPECT_EQ(folder, "/data/runs");
}

TEST(FormRoutines, UncoverWindowMovesOnlyWhenNeeded) {
    TScriptedHost scripted;
    TFormHostRegistration registration(&scripted);
    scripted.Window = TRect::Bounds(100, 100, 200, 100);
    UncoverWindow(SomeControl());
    // A window already inside the work area must not have its bounds set at all, not even to the
    // same values.
    EXPECT_EQ(scripted.Moves, 0);
    scripted.Window = TRect::Bounds(950, 650, 200, 100);
    UncoverWindow(SomeControl());
    EXPECT_EQ(scripted.Moves, 1);
    // The right edge, 1150, is 150 too far and the lower edge, 750, is 50 too far, so the window
    // shifts by that much and keeps its size.
    EXPECT_EQ(scripted.Window, TRect::Bounds(800, 600, 200, 100));
}

TEST(FormRoutines, RegistrationRestoresThePreviousHost) {
    // A host is available before any registration, and this is the one the outermost registration
    // must bring back.
    TFormHost* builtIn = &FormHost();
    {
        TScriptedHost outer;
        TFormHostRegistration a(&outer);
        {
            TScriptedHost inner;
            // Registrations nest: each restores the host it replaced, so they must end in reverse
            // order, as scopes ensure.
            TFormHostRegistration b(&inner);
            EXPECT_EQ(&FormHost(), &inner);
        }
        EXPECT_EQ(&FormHost(), &outer);
    }
    EXPECT_EQ(&FormHost(), builtIn);
}

} // namespace FormsTests
