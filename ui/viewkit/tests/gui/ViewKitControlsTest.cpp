// The package's controls on Qt's offscreen platform: the message routines answered in the real dialogs of the
// Qt form host, check box, radio group, page control, bottom tool bar, action buttons, drop-down lists and
// fonts by key; the plate control's states, events, fitting and printing; the PDF document; the grid broker's
// hints and row updates, the read-only colour and the grid columns; the broker of edit controls; the pop-up
// list click filter.

#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/OSGUIBroker.h"
#include "ui/viewkit/PdfDocument.h"
#include "ui/viewkit/SampleTray.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include "platform/rtl/SysUtils.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "qt/forms/QblFormsQt.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace ViewKitControlsTests {

using namespace ViewKit;
using BaseRuntime::QblForms::mbCancel;
using BaseRuntime::QblForms::mbNo;
using BaseRuntime::QblForms::mbOK;
using BaseRuntime::QblForms::mbYes;
using BaseRuntime::QblForms::mrCancel;
using BaseRuntime::QblForms::mrNo;
using BaseRuntime::QblForms::mrOk;
using BaseRuntime::QblForms::mrYes;

// ---- Modal windows answered from the event loop that waits for them

using TnTest::WhenModal;

// Filled from inside the dialog's event loop, so it has to live until the dialog call has
// returned.
struct TAnswer {
    std::string Message;
    std::vector<std::string> Buttons;
    std::string Title;
};

// Records the message and the buttons of the dialog and clicks the named one.
void Answer(const char* button, TAnswer& seen) {
    // Has to be set up before the dialog opens, because the dialog call does not return until a
    // button is clicked. The record is captured by reference and read by the test afterwards.
    WhenModal([button, &seen](QWidget* window) {
        if (auto* text = window->findChild<QLabel*>(QblFormsQt::MessageName))
            seen.Message = text->text().toStdString();
        seen.Title = window->windowTitle().toStdString();
        for (QPushButton* b : window->findChildren<QPushButton*>())
            seen.Buttons.push_back(b->objectName().toStdString());
        // Sorted by name, so the expected lists are written in alphabetical order and do not
        // depend on how a dialog arranges its buttons.
        std::sort(seen.Buttons.begin(), seen.Buttons.end());
        auto* target = window->findChild<QPushButton*>(button);
        // Keeps a missing button from being used as a null pointer. A failed assertion leaves this
        // callback, not the test that set it up.
        ASSERT_NE(target, nullptr) << button;
        target->click();
    });
}

// The registration is built with the host's address. Members are created in the order of their
// declaration and destroyed in reverse, so the host has to stay first: it then exists for as long
// as it is registered.
class ViewKitDialogs : public ::testing::Test {
protected:
    QblFormsQt::TQtFormHost Host;
    BaseRuntime::QblForms::TFormHostRegistration Registration{&Host};
};

TEST_F(ViewKitDialogs, MessageDialogsGiveTheButtonsModalResult) {
    using BaseRuntime::QblForms::TMsgDlgType;
    struct TCase {
        TMsgDlgButtons Buttons;
        const char* Click;
        TModalResult Expected;
        std::vector<std::string> Shown;
    };
    const TCase cases[] = {
        {mbYes | mbNo, QblFormsQt::YesButtonName, mrYes, {"NoButton", "YesButton"}},
        {mbYes | mbNo, QblFormsQt::NoButtonName, mrNo, {"NoButton", "YesButton"}},
        {mbYes | mbNo | mbCancel,
         QblFormsQt::CancelButtonName,
         mrCancel,
         {"CancelButton", "NoButton", "YesButton"}},
        {mbOK | mbCancel, QblFormsQt::OkButtonName, mrOk, {"CancelButton", "OkButton"}},
    };
    // Raised before each call, so the four dialogs get the contexts 41 to 44. With a different
    // number each time, a context left over from the dialog before would fail the check.
    int help = 40;
    for (const TCase& c : cases) {
        TAnswer seen;
        Answer(c.Click, seen);
        EXPECT_EQ(CUIMessageDlg("First line|second line", TMsgDlgType::Confirmation, c.Buttons, ++help),
                  c.Expected)
            << c.Click;
        // The bar in the given text has become a line break by the time the label shows it.
        EXPECT_EQ(seen.Message, "First line\nsecond line");
        EXPECT_EQ(seen.Buttons, c.Shown);
        EXPECT_EQ(CUILastHelpContext(), help);
    }
    // The comparisons with the named constants would hold under any numbering; this one fixes the
    // number itself.
    EXPECT_EQ(mrYes, 6);
}

TEST_F(ViewKitDialogs, YesNoIsTrueForYesOnly) {
    struct TCase {
        const char* Click;
        bool Expected;
    };
    // Both answers to the same question are tried, and the two buttons are the same whichever is
    // clicked.
    for (const TCase& c : {TCase{QblFormsQt::YesButtonName, true}, TCase{QblFormsQt::NoButtonName, false}}) {
        TAnswer seen;
        Answer(c.Click, seen);
        EXPECT_EQ(CUIYesNo("Delete the run?|It cannot be undone."), c.Expected) << c.Click;
        EXPECT_EQ(seen.Message, "Delete the run?\nIt cannot be undone.");
        EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"NoButton", "YesButton"}));
    }
}

TEST_F(ViewKitDialogs, ShownMessagesBreakLinesAtBarsAndFormat) {
    // A callable, because the entries call two different routines with different arguments.
    struct TCase {
        std::function<void()> Show;
        std::string Expected;
    };
    const TCase cases[] = {
        {[] { CUIShowMessage("One|two|three"); }, "One\ntwo\nthree"},
        {[] {
             // The arguments mix a number and a text. The result shows the placeholders filled in
             // and the bar in the format turned into a line break. In the entry after it, 12.34
             // with one decimal gives 12.3 and the doubled percent sign gives one.
             CUIShowMessageFmt("%d of %s|done", {3, "five"});
         },
         "3 of five\ndone"},
        {[] { CUIShowMessageFmt("%.1f%%", {12.34}); }, "12.3%"},
    };
    for (const TCase& c : cases) {
        TAnswer seen;
        Answer(QblFormsQt::OkButtonName, seen);
        c.Show();
        EXPECT_EQ(seen.Message, c.Expected);
        EXPECT_EQ(seen.Buttons, std::vector<std::string>{"OkButton"});
    }
}

TEST_F(ViewKitDialogs, InputQueryTakesTheTypedValueOnOkOnly) {
    struct TCase {
        const char* Click;
        const char* Typed;
        bool Expected;
        std::string Value;
    };
    // An empty text is a valid answer when OK is clicked. With Cancel the typed "Plate 9" is
    // dropped and the caller's variable keeps "old name".
    const TCase cases[] = {
        {InputQueryOkName, "Plate 7", true, "Plate 7"},
        {InputQueryOkName, "", true, ""},
        {InputQueryCancelName, "Plate 9", false, "old name"},
    };
    for (const TCase& c : cases) {
        std::string value = "old name";
        std::string caption, prompt, shownValue;
        WhenModal([&](QWidget* window) {
            caption = window->windowTitle().toStdString();
            if (auto* l = window->findChild<QLabel*>(InputQueryPromptName)) prompt = l->text().toStdString();
            auto* edit = window->findChild<QLineEdit*>(InputQueryEditName);
            ASSERT_NE(edit, nullptr);
            // Read before the next line replaces the text, to see that the box opens with the
            // caller's value.
            shownValue = edit->text().toStdString();
            edit->setText(c.Typed);
            window->findChild<QPushButton*>(c.Click)->click();
        });
        EXPECT_EQ(InputQuery("Rename", "New name|of the plate:", value), c.Expected) << c.Click;
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(caption, "Rename");
        EXPECT_EQ(prompt, "New name\nof the plate:");
        EXPECT_EQ(shownValue, "old name");
    }
}

TEST_F(ViewKitDialogs, InputQueryShowsTheChecksReasonWhileTypingAndOkStillTakesTheText) {
    // An empty result means that the text is fine. The limit is three characters: "abc" passes,
    // "abcd" gives "too long: abcd".
    const auto check = [](const std::string& text) { return text.size() > 3 ? "too long: " + text : std::string(); };
    std::vector<std::string> reasons;
    std::string value = "abc";
    WhenModal([&](QWidget* window) {
        auto* message = window->findChild<QLabel*>(InputQueryMessageName);
        ASSERT_NE(message, nullptr);
        reasons.push_back(message->text().toStdString());
        auto* edit = window->findChild<QLineEdit*>(InputQueryEditName);
        // The first reason was taken when the box opened with "abc". Typing "abcd" brings the
        // message up and "ab" clears it again, so the label follows each change of the text.
        for (const char* typed : {"abcd", "ab"}) {
            edit->setText(typed);
            reasons.push_back(message->text().toStdString());
        }
        // Five characters are over the limit, yet OK closes the box with true and hands the text
        // over. The check informs the user and does not block, so a caller that must refuse a text
        // has to test it again.
        edit->setText("12345");
        window->findChild<QPushButton*>(InputQueryOkName)->click();
    });
    EXPECT_TRUE(InputQuery("Size", "Enter", value, check));
    EXPECT_EQ(reasons, (std::vector<std::string>{"", "too long: abcd", ""}));
    EXPECT_EQ(value, "12345");
    // Without a check the box has no message line.
    bool hasMessage = true;
    // The flag starts as true, so the final check also fails if this callback never runs.
    WhenModal([&](QWidget* window) {
        hasMessage = window->findChild<QLabel*>(InputQueryMessageName) != nullptr;
        window->findChild<QPushButton*>(InputQueryCancelName)->click();
    });
    EXPECT_FALSE(InputQuery("Size", "Enter", value));
    EXPECT_FALSE(hasMessage);
}

// ---- Styled controls

struct TOwnerForm {
    // The form has no owner and is freed by the destructor. The controls of a test are created
    // with the form, or one of its children, as owner. The client size of 400 by 300 enters the
    // positions that the tool bar and page control tests expect.
    TOwnerForm() {
        Form = Rtl::New<UiKit::TForm>(nullptr);
        Form->SetClientSize(400, 300);
    }
    ~TOwnerForm() { Form->Free(); }
    UiKit::TForm* Form;
};

// The parent serves twice: as owner, given to the constructor, and as the window the control is
// placed in. Neither follows from the other, so both calls are needed.
template <class T> T* NewControl(UiKit::TWinControl* parent) {
    auto* c = Rtl::New<T>(parent);
    c->SetParent(parent);
    return c;
}

TEST(ViewKitControls, PanelTakesTheColoursOfItsScheme) {
    TOwnerForm f;
    auto* panel = NewControl<TZtCUIPanel>(f.Form);
    for (const char* scheme : {"csDefault", "csHeader", "csWarning"}) {
        panel->SetColorScheme(scheme);
        // The expected colours are looked up in the scheme table, so changing a scheme's colours
        // needs no change here.
        const TCUI::TColorScheme& expected = TCUI::Scheme(TCUI::IndexOfScheme(scheme));
        EXPECT_EQ(panel->ColorScheme(), scheme);
        EXPECT_EQ(panel->Widget()->palette().color(QPalette::Window).rgba(), expected.Background) << scheme;
        EXPECT_EQ(panel->Widget()->palette().color(QPalette::WindowText).rgba(), expected.Foreground)
            << scheme;
    }
    // The unknown name is refused before anything is taken over: the panel still has csWarning,
    // the last scheme the loop has set.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EConvertError>([&] { panel->SetColorScheme("csNoSuch"); }),
              "Unknown colour scheme csNoSuch");
    EXPECT_EQ(panel->ColorScheme(), "csWarning");
}

TEST(ViewKitControls, CheckBoxRunsItsClickHandlerForClicksOnly) {
    TOwnerForm f;
    auto* box = NewControl<TCUICheckBox>(f.Form);
    int clicks = 0;
    box->OnClick = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, box);
        ++clicks;
    };
    // The steps build on each other and Clicks is the running total. Setting the state in code
    // changes the box without running the handler, and a click does both. The last step disables
    // the box first, so its click leaves the state and the total at 2.
    struct TStep {
        std::function<void()> Do;
        bool Checked;
        int Clicks;
    };
    const TStep steps[] = {
        {[&] { box->SetChecked(true); }, true, 0},
        {[&] { box->SetChecked(false); }, false, 0},
        {[&] { box->Click(); }, true, 1},
        {[&] { box->Click(); }, false, 2},
        {[&] {
             box->SetEnabled(false);
             box->Click();
         },
         false, 2},
    };
    for (const TStep& s : steps) {
        s.Do();
        EXPECT_EQ(box->Checked(), s.Checked);
        EXPECT_EQ(clicks, s.Clicks);
    }
}

TEST(ViewKitControls, RadioGroupRunsItsClickHandlerForClicksOnly) {
    TOwnerForm f;
    auto* group = NewControl<TCUIRadioGroup>(f.Form);
    // Gives the group room for its three buttons, whose vertical order is compared at the end.
    group->SetBounds(0, 0, 200, 100);
    group->SetItems({"Absolute", "Relative", "None"});
    int clicks = 0;
    group->OnClick = [&](Rtl::TObject*) { ++clicks; };
    EXPECT_EQ(group->ItemIndex(), -1);
    group->SetItemIndex(2);
    EXPECT_EQ(group->ItemIndex(), 2);
    // The index -1 clears the choice, and like the other settings made in code it runs no handler.
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_EQ(clicks, 0);
    group->ClickItem(1);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // The buttons stand one under the other.
    EXPECT_LT(group->ItemButton(0)->y(), group->ItemButton(1)->y());
}

TEST(ViewKitControls, PageControlWithTabHeightZeroHidesItsTabs) {
    TOwnerForm f;
    auto* pages = NewControl<TCUIPageControl>(f.Form);
    pages->SetAlign(UiKit::alClient);
    for (const char* caption : {"Setup", "Run", "Results"})
        pages->AddPage(caption);
    int changes = 0;
    pages->OnChange = [&](Rtl::TObject*) { ++changes; };
    // Reaches into the Qt widget for the real tab bar, so the test sees what is shown as well as
    // what the control reports.
    auto* tabs = pages->Widget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 3);
    struct TCase {
        int TabHeight;
        bool TabsShown;
        int PageTop;
    };
    // Zero is tried between two other heights, so the tabs also have to come back after being
    // hidden. The page starts right under the tabs and takes the rest of the form: 300 - 24 leaves
    // 276, without tabs it gets all 300, and 300 - 30 leaves 270.
    for (const TCase& c : {TCase{24, true, 24}, TCase{0, false, 0}, TCase{30, true, 30}}) {
        pages->SetTabHeight(c.TabHeight);
        EXPECT_EQ(pages->TabsVisible(), c.TabsShown);
        // The form is not shown in this test, and Qt reports a child of an unshown window as not
        // visible. The tab bar's own hidden flag tells the two cases apart all the same.
        EXPECT_EQ(!tabs->isHidden(), c.TabsShown);
        const UiKit::TRect page = pages->Pages(0)->BoundsRect();
        EXPECT_EQ(page.Top, c.PageTop) << c.TabHeight;
        EXPECT_EQ(page.Height, 300 - c.PageTop) << c.TabHeight;
    }
    // Pages switched in code run nothing; a tab clicked by the user shows its page and tells.
    pages->SetActivePageIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // ClickTab stands for the user's click: it switches the page and runs OnChange, where
    // SetActivePageIndex above switched in silence.
    pages->ClickTab(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages->Pages(i)->Visible(), i == 2);
    // Without tabs there is nothing to click.
    pages->SetTabHeight(0);
    pages->ClickTab(0);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
}

TEST(ViewKitControls, PageControlShowsPagesByIndexAndCaption) {
    TOwnerForm f;
    auto* pages = NewControl<TCUIPageControl>(f.Form);
    // Hidden tabs do not get in the way of switching pages from code, which is what the cases
    // below do.
    pages->SetTabHeight(0);
    EXPECT_EQ(pages->PageIndex(), -1);
    EXPECT_EQ(pages->ActivePage(), "");
    // Two of the three pages have the same caption, which makes the choice between them by caption
    // testable.
    pages->AddPage("pCreate");
    pages->AddPage("pSetup");
    pages->AddPage("pSetup");
    int changes = 0;
    pages->OnChange = [&](Rtl::TObject*) { ++changes; };
    // The first page added shows; the later ones wait hidden.
    EXPECT_EQ(pages->PageIndex(), 0);
    EXPECT_EQ(pages->ActivePage(), "pCreate");
    struct TCase {
        std::function<void()> Do;
        int Index;
    };
    // Each case starts from the page the one before left showing. That is why the unknown caption
    // expects 1, and the two indexes outside 0 to 2 expect 2.
    const TCase cases[] = {
        {[&] { pages->SetActivePage("pSetup"); }, 1}, // the first page of that caption
        {[&] { pages->SetActivePage("pNone"); }, 1},  // an unknown caption changes nothing
        {[&] { pages->SetPageIndex(2); }, 2},
        {[&] { pages->SetPageIndex(3); }, 2}, // out of range: nothing
        {[&] { pages->SetPageIndex(-1); }, 2},
        {[&] { pages->SetActivePage("pCreate"); }, 0},
    };
    for (const TCase& c : cases) {
        c.Do();
        EXPECT_EQ(pages->PageIndex(), c.Index);
        EXPECT_EQ(pages->ActivePageIndex(), c.Index);
        // Looks at the pages themselves, so a switch that showed the new page without hiding the
        // old one would fail here.
        for (int i = 0; i < pages->PageCount(); ++i)
            EXPECT_EQ(pages->Pages(i)->Visible(), i == c.Index) << c.Index;
    }
    EXPECT_EQ(changes, 0);
}

TEST(ViewKitControls, MemoCountsItsLinesAndTellsChangedTexts) {
    TOwnerForm f;
    auto* memo = NewControl<TCUIMemo>(f.Form);
    int changes = 0;
    memo->OnChange = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, memo);
        ++changes;
    };
    struct TCase {
        const char* Text;
        const char* Shown;
        int Lines;
        int Changes;
    };
    // Changes is the running total over the cases. The carriage return and line feed become one
    // line feed, so that text has two lines. "one\n\n" has two as well: "one" and an empty line
    // closed by the second break. Setting it again leaves the total at 3.
    const TCase cases[] = {
        {"", "", 0, 0}, // the same (empty) text: nothing runs
        {"RMS:\r\nEfficiency:", "RMS:\nEfficiency:", 2, 1},
        {"one\n", "one\n", 1, 2}, // a line break at the end starts no line
        {"one\n\n", "one\n\n", 2, 3},
        {"one\n\n", "one\n\n", 2, 3}, // the same text again
        {"", "", 0, 4},
    };
    for (const TCase& c : cases) {
        memo->SetText(c.Text);
        EXPECT_EQ(memo->Text(), c.Shown);
        EXPECT_EQ(memo->LineCount(), c.Lines) << c.Shown;
        EXPECT_EQ(changes, c.Changes) << c.Shown;
    }
    EXPECT_FALSE(memo->ReadOnly());
    memo->SetReadOnly(true);
    EXPECT_TRUE(memo->ReadOnly());
    // The flag has to reach the Qt editor as well, as that is the part that takes the user's keys.
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(memo->Widget())->isReadOnly());
    memo->SetFontColor(0x12AB34);
    EXPECT_EQ(memo->FontColor(), 0x12AB34u);
}

TEST(ViewKitControls, BottomToolBarSetsItsShownButtonsFromTheRight) {
    TOwnerForm f;
    auto* bar = NewControl<TCUIBottomToolBar>(f.Form);
    bar->SetAlign(UiKit::alBottom);
    std::vector<UiKit::TButton*> buttons;
    // The widths are 75, 85 and 95. Being different, they let a wrong order or a wrong width in
    // the sum show in the expected positions.
    for (int i = 0; i < 3; ++i) {
        auto* b = NewControl<UiKit::TButton>(bar);
        b->SetBounds(0, 0, 75 + 10 * i, 25);
        buttons.push_back(b);
    }
    // The layout is asked for here, and again after a button is hidden, before the positions are
    // read.
    bar->RecalcControls();
    const int right = 400 - TCUIBottomToolBar::Margin, gap = TCUIBottomToolBar::Spacing;
    struct TCase {
        UiKit::TButton* Button;
        int Left;
    };
    // The button created first stands at the right edge. Each further one starts a gap and its own
    // width to the left of the one before, so the second is at right - 75 - gap - 85.
    const TCase all[] = {{buttons[0], right - 75},
                         {buttons[1], right - 75 - gap - 85},
                         {buttons[2], right - 75 - gap - 85 - gap - 95}};
    for (const TCase& c : all) {
        EXPECT_EQ(c.Button->Left(), c.Left);
        // A button keeps its height of 25 and is centred in the bar's default height.
        EXPECT_EQ(c.Button->Top(), (TCUIBottomToolBar::DefaultHeight - 25) / 2);
    }
    buttons[1]->SetVisible(false);
    bar->RecalcControls();
    EXPECT_EQ(buttons[0]->Left(), right - 75);
    // The hidden button takes neither its width nor its gap: the third one moves right to where
    // the widths 75 and 95 and a single gap put it.
    EXPECT_EQ(buttons[2]->Left(), right - 75 - gap - 95);
}

TEST(ViewKitControls, BigButtonsBreakTheirCaptionAtTheBar) {
    TOwnerForm f;
    for (UiKit::TButton* b : {static_cast<UiKit::TButton*>(NewControl<TZtCUIButtonBig>(f.Form)),
                              static_cast<UiKit::TButton*>(NewControl<TZtCUIButtonSmall>(f.Form))}) {
        // A static_cast tests nothing at run time, so this line depends on the small button's
        // class being the big one's or derived from it.
        auto* big = static_cast<TZtCUIButtonBig*>(b);
        big->SetCaption("Max Peaks|(2 or less)");
        // Caption gives back the text as it was set, with the bar. The line break appears in
        // ShownCaption alone, so code that compares captions goes on using the bar.
        EXPECT_EQ(big->Caption(), "Max Peaks|(2 or less)");
        EXPECT_EQ(big->ShownCaption(), "Max Peaks\n(2 or less)");
        big->SetCaption("Print");
        EXPECT_EQ(big->ShownCaption(), "Print");
    }
}

TEST(ViewKitControls, TheEditShowsKeysAndCharactersBeforeItTakesThem) {
    TOwnerForm f;
    auto* edit = NewControl<TCUIEdit>(f.Form);
    std::vector<std::uint16_t> keys;
    int changes = 0;
    // The key comes by reference, and setting it to 0 swallows it. It is recorded first, so a
    // swallowed key is still in the list.
    edit->OnKeyDown = [&](Rtl::TObject*, std::uint16_t& key) {
        keys.push_back(key);
        if (key == TCUIEdit::VK_DELETE) key = 0;
    };
    // The character behind a key is offered separately and dropped in the same way. X therefore
    // appears among the keys but not in the text.
    edit->OnKeyPress = [](Rtl::TObject*, char& c) {
        if (c == 'x') c = 0;
    };
    edit->OnChange = [&](Rtl::TObject*) { ++changes; };
    // The event goes straight to the edit's widget, and sendEvent returns when it has been
    // handled, so the text can be checked on the next line.
    auto type = [&](int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit->Widget(), &press);
    };
    type(Qt::Key_1, "1");
    type(Qt::Key_X, "x");
    type(Qt::Key_2, "2");
    EXPECT_EQ(edit->Text(), "12") << "a dropped character leaves the others";
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edit->SelStart(), 2);
    // With the caret at the start, Delete would remove the "1" if it got through. At the end of
    // the text it would do nothing anyway and the check would prove nothing.
    edit->SetSelStart(0);
    type(Qt::Key_Delete, "");
    EXPECT_EQ(edit->Text(), "12") << "a swallowed key does nothing";
    type(Qt::Key_Return, "\r");
    EXPECT_EQ(keys.back(), TCUIEdit::VK_RETURN);
    // The caret goes behind the "2", so Backspace removes that character and leaves "1".
    edit->SetSelStart(2);
    type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(edit->Text(), "1");
    // The recorded keys are 1, X, 2 and then Delete, which has index 3.
    EXPECT_EQ(keys[3], TCUIEdit::VK_DELETE);
}

TEST(ViewKitControls, SplitterKeepsItsPositionsForMaximisingAndRestoring) {
    TOwnerForm f;
    auto* list = NewControl<UiKit::TPanel>(f.Form);
    list->SetAlign(UiKit::alLeft);
    list->SetWidth(120);
    auto* splitter = NewControl<TdfsSplitter>(f.Form);
    splitter->SetAlign(UiKit::alLeft);
    // Both controls are aligned left. A left edge of 200 puts the splitter behind the panel, which
    // is 120 wide, so that is the panel it resizes and whose width it gives as its position.
    splitter->SetLeft(200);
    auto* rest = NewControl<UiKit::TPanel>(f.Form);
    rest->SetAlign(UiKit::alClient);
    EXPECT_EQ(splitter->Position(), 120);
    // Until the splitter is maximised, -1 stands for "no position kept" in both values.
    EXPECT_EQ(splitter->RestorePosition(), -1);
    EXPECT_EQ(splitter->MaximizedPosition(), -1);
    int moved = 0;
    splitter->OnMoved = [&](Rtl::TObject*) { ++moved; };
    splitter->SetPosition(150);
    EXPECT_EQ(list->Width(), 150);
    EXPECT_EQ(moved, 0) << "a position set in code is not a move of the user";
    // Keeps the position it leaves, 150, for restoring, and takes one further out.
    splitter->SetMaximized(true);
    EXPECT_EQ(splitter->RestorePosition(), 150);
    EXPECT_EQ(splitter->Position(), splitter->MaximizedPosition());
    EXPECT_GT(splitter->MaximizedPosition(), 150);
    // Overwrites the kept 150 while the splitter is maximised. Ending that state goes to 90, so
    // the restoring position is read then and not fixed at maximising.
    splitter->SetRestorePosition(90);
    splitter->SetMaximized(false);
    EXPECT_EQ(list->Width(), 90);
}

TEST(ViewKitControls, ActionButtonFollowsItsAction) {
    TOwnerForm f;
    auto* list = Rtl::New<UiKit::TActionList>(f.Form);
    auto* action = Rtl::New<UiKit::TAction>(f.Form);
    action->SetActionList(list);
    action->Caption = "Start Run";
    bool runnable = false;
    int runs = 0;
    // Runs when the list updates its actions, not when runnable changes, so a test step has to set
    // the variable first and then call UpdateActions.
    action->OnUpdate = [&](Rtl::TObject*) { action->Enabled = runnable; };
    action->OnExecute = [&](Rtl::TObject*) { ++runs; };
    auto* button = NewControl<TCUIActionButton>(f.Form);
    button->SetAction(action);
    EXPECT_EQ(button->Caption(), "Start Run");
    // Within a step the order is state, update, check, click. Runs is the total: the click in the
    // first step finds the button disabled and adds nothing, the second adds one, the third again
    // nothing.
    struct TStep {
        bool Runnable;
        std::string Caption;
        bool Enabled;
        int Runs;
    };
    const TStep steps[] = {
        {false, "Start Run", false, 0}, {true, "Stop Run", true, 1}, {false, "Start", false, 1}};
    for (const TStep& s : steps) {
        runnable = s.Runnable;
        action->Caption = s.Caption;
        list->UpdateActions();
        EXPECT_EQ(button->Caption(), s.Caption);
        EXPECT_EQ(button->Enabled(), s.Enabled);
        button->Click();
        EXPECT_EQ(runs, s.Runs);
    }
    // The button forgets an action that goes.
    action->Free();
    // The action goes before the button does, so the button has to drop its pointer. The click
    // after it would otherwise reach a freed object.
    EXPECT_EQ(button->Action(), nullptr);
    button->Click();
    EXPECT_EQ(runs, 1);
}

TEST(ViewKitControls, DropDownListsTellPicksAsTheirAreaExpects) {
    TOwnerForm f;
    // The two classes differ in two ways: TComboBox chooses its first item by itself when it is
    // filled, and it runs OnChange for an index set in code. TCUIComboBox does neither.
    struct TCase {
        TCUIComboBox* Box;
        int IndexAfterFill;
        int ChangesAfterCodeIndex;
    };
    auto* plain = NewControl<TCUIComboBox>(f.Form);
    auto* panes = NewControl<TComboBox>(f.Form);
    for (const TCase& c : {TCase{plain, -1, 0}, TCase{panes, 0, 1}}) {
        int changes = 0;
        c.Box->OnChange = [&](Rtl::TObject*) { ++changes; };
        EXPECT_EQ(c.Box->AddItem("FAM", 10), 0);
        c.Box->AddItem("HEX", 20);
        c.Box->AddItem("ROX", 30);
        EXPECT_EQ(c.Box->ItemIndex(), c.IndexAfterFill);
        // Holds for both classes: even the box that goes from no item to its first one while being
        // filled does not report it.
        EXPECT_EQ(changes, 0);
        c.Box->SetItemIndex(1);
        EXPECT_EQ(changes, c.ChangesAfterCodeIndex);
        EXPECT_EQ(c.Box->Text(), "HEX");
        // A pick as the user makes it runs OnChange once.
        c.Box->SelectItem(2);
        // The totals are 1 for the plain box and 2 for the other, which had already counted the
        // index set in code.
        EXPECT_EQ(changes, c.ChangesAfterCodeIndex + 1);
        EXPECT_EQ(c.Box->Objects(c.Box->ItemIndex()), 30);
        EXPECT_EQ(c.Box->IndexOfObject(20), 1);
        EXPECT_EQ(c.Box->IndexOf("ROX"), 2);
        EXPECT_EQ(c.Box->IndexOfObject(99), -1);
        // Three items have the indexes 0 to 2, so 3 is the first one outside. Asking for it
        // raises, where a search that finds nothing gives -1.
        EXPECT_EQ(TnTest::MessageOf<Rtl::EListError>([&] { c.Box->Objects(3); }),
                  "List index out of bounds (3)");
    }
}

TEST(ViewKitControls, FontsComeFromTheSettingsByKey) {
    TOwnerForm f;
    auto* label = NewControl<UiKit::TLabel>(f.Form);
    TCUISingleTonSettings& settings = TCUISingleTonSettings::Instance();
    settings.SetFontDef("Warning", TCUIFontDef{"Arial", 11, true, true, 0xFFC00000});
    struct TCase {
        const char* Key;
        bool Known;
        bool Bold;
        int Points;
    };
    // The order matters. The unknown key gives false and leaves the label as it was, so its
    // expected bold 11 points are those of the Warning font applied just before.
    const TCase cases[] = {{"header", true, true, 12},
                           {"Warning", true, true, 11},
                           {"NoSuchKey", false, true, 11},
                           {"Default", true, false, 9}};
    for (const TCase& c : cases) {
        EXPECT_EQ(settings.InitFontDef(label, c.Key), c.Known) << c.Key;
        EXPECT_EQ(label->Widget()->font().bold(), c.Bold) << c.Key;
        EXPECT_EQ(label->Widget()->font().pointSize(), c.Points) << c.Key;
    }
}

// ---- Plate control

TEST(SampleTray, SocketsKeepTheirStatesAndTellChanges) {
    TOwnerForm f;
    auto* tray = NewControl<TSampleTray>(f.Form);
    tray->SetBounds(0, 0, 300, 200);
    std::vector<int> modified;
    tray->OnSocketModified = [&](TSampleTray* sender, int index) {
        EXPECT_EQ(sender, tray);
        modified.push_back(index);
    };
    // The default tray has 8 rows of 12 sockets, counted along the rows: index 0 is A1, 12 is the
    // first of row B and 95 is H12.
    EXPECT_EQ(tray->SocketCount(), 96);
    EXPECT_EQ(tray->SocketName(0), "A1");
    EXPECT_EQ(tray->SocketName(95), "H12");
    // A socket without a well cannot be checked, so the tray is filled first. Socket 7 then loses
    // its well and socket 8 is disabled, to give the steps one of each kind that refuses.
    tray->SetAllWells(true);
    tray->SetHasWell(7, false);
    tray->SetSocketEnabled(8, false);
    // The checked sockets carry over from step to step, while the events are cleared before each.
    // Checked is thus the whole state and Modified just what the step itself caused.
    struct TStep {
        std::function<void()> Do;
        std::vector<int> Checked;
        std::vector<int> Modified;
    };
    const TStep steps[] = {
        {[&] { tray->SetChecked(5, true); }, {5}, {5}},
        {[&] { tray->SetChecked(5, true); }, {5}, {}},          // no change, no event
        {[&] { tray->SetChecked(7, true); }, {5}, {}},          // no well, nothing to check
        {[&] { EXPECT_FALSE(tray->ClickSocket(8)); }, {5}, {}}, // disabled
        {[&] { EXPECT_TRUE(tray->ClickSocket(9)); }, {5, 9}, {9}},
        {[&] { EXPECT_TRUE(tray->ClickSocket(5)); }, {9}, {5}},
        {[&] { tray->SetHasWell(9, false); }, {}, {9}}, // an emptied socket is unchecked
        {[&] { tray->CheckAll(true); }, {}, {}},        // filled below
    };
    for (std::size_t i = 0; i + 1 < std::size(steps); ++i) {
        modified.clear();
        steps[i].Do();
        EXPECT_EQ(tray->CheckedSockets(), steps[i].Checked) << i;
        EXPECT_EQ(modified, steps[i].Modified) << i;
    }
    // Check all: every enabled socket with a well, each telling once.
    modified.clear();
    tray->CheckAll(true);
    // The three left out are 7 without a well, 8 disabled and 9 emptied in the steps above. No
    // socket was checked before the call, so each of the other 93 changes and tells once.
    EXPECT_EQ(modified.size(), 96u - 3u);
    EXPECT_FALSE(tray->Checked(7));
    EXPECT_FALSE(tray->Checked(8));
    EXPECT_FALSE(tray->Checked(9));
    // A click of the mouse on a socket toggles it as ClickSocket does.
    modified.clear();
    const UiKit::TRect r = tray->SocketRect(13);
    // The centre of the socket, in the tray's own coordinates. CheckAll has left socket 13
    // checked, so this click unchecks it.
    const QPointF at(r.Left + r.Width / 2, r.Top + r.Height / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, tray->Widget()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tray->Widget(), &press);
    EXPECT_EQ(modified, std::vector<int>{13});
    EXPECT_FALSE(tray->Checked(13));
}

TEST(SampleTray, ColoursFollowTheSocketsStates) {
    TOwnerForm f;
    auto* tray = NewControl<TSampleTray>(f.Form);
    // Two rows of three give six sockets, one for each state: plain, checked, disabled, own well
    // colour, no well, own socket colour.
    tray->SetLayout(2, 3);
    tray->SetAllWells(true);
    tray->SetHasWell(4, false);
    tray->SetChecked(1, true);
    tray->SetSocketEnabled(2, false);
    tray->SetWellColor(3, 0xFF00FF00);
    tray->SetSocketColor(5, 0xFF0000FF);
    struct TCase {
        int Index;
        std::uint32_t Socket, Well;
    };
    // Socket and well are coloured independently. A check changes the well's colour, disabling
    // changes the socket's. A missing well takes the colour of its socket and so disappears into
    // it, as for index 4.
    const TCase cases[] = {
        {0, tray->SocketColor, tray->WellColor},   {1, tray->SocketColor, tray->CheckedColor},
        {2, tray->DisabledColor, tray->WellColor}, {3, tray->SocketColor, 0xFF00FF00},
        {4, tray->SocketColor, tray->SocketColor}, {5, 0xFF0000FF, tray->WellColor},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(tray->DrawnSocketColor(c.Index), c.Socket) << c.Index;
        EXPECT_EQ(tray->DrawnWellColor(c.Index), c.Well) << c.Index;
    }
}

TEST(SampleTray, FitsItsRoomOrTakesASocketSize) {
    TOwnerForm f;
    auto* tray = NewControl<TSampleTray>(f.Form);
    // The room that the sockets cannot use in either direction: a margin on both sides and one
    // strip for the labels.
    const int frame = 2 * TBaseContainer::Margin + TBaseContainer::LabelSize;
    struct TCase {
        int Width, Height, SocketSize;
    };
    // The smaller of the two fits decides.
    const TCase cases[] = {{frame + 12 * 20, frame + 8 * 20, 20},
                           {frame + 12 * 30, frame + 8 * 20 + 5, 20},
                           {frame + 12 * 15 + 11, frame + 8 * 40, 15},
                           {10, 10, TBaseContainer::MinSocketSize}};
    // The width less the frame is divided by 12, the height less the frame by 8, and fractions are
    // dropped. In the second case the width allows 30 but 165 / 8 gives 20. In the third, 191 / 12
    // gives 15 and the height would allow 40. The last is smaller than the frame itself and ends
    // at the minimum.
    for (const TCase& c : cases) {
        tray->SetBounds(0, 0, c.Width, c.Height);
        EXPECT_EQ(tray->SocketSize(), c.SocketSize) << c.Width << "x" << c.Height;
    }
    tray->SetBounds(0, 0, frame + 12 * 20, frame + 8 * 20);
    EXPECT_EQ(tray->OptimalWidth(), frame + 12 * 20);
    EXPECT_EQ(tray->OptimalHeight(), frame + 8 * 20);
    // A socket size of its own stops the fitting; the control takes the sockets' size when asked.
    tray->SetSocketSize(30);
    tray->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(tray->SocketSize(), 30);
    // Setting a size has switched the fitting off, which is why the small bounds of 100 by 100 did
    // not change the 30.
    EXPECT_FALSE(tray->AutoFit());
    tray->SizeToSockets();
    EXPECT_EQ(tray->Width(), frame + 12 * 30);
    EXPECT_EQ(tray->Height(), frame + 8 * 30);
    // Points find their sockets.
    for (int index : {0, 13, 95}) {
        const UiKit::TRect r = tray->SocketRect(index);
        // Tests a point just inside each of two opposite corners, for the first socket, one in the
        // middle and the last.
        EXPECT_EQ(tray->SocketAt(r.Left + 1, r.Top + 1), index);
        EXPECT_EQ(tray->SocketAt(r.Left + r.Width - 1, r.Top + r.Height - 1), index);
    }
    EXPECT_EQ(tray->SocketAt(1, 1), -1);
    tray->SetAutoFit(true);
    // SizeToSockets has made the control exactly large enough for sockets of 30, so fitting finds
    // the same size again. The smaller bounds after it then show that the fitting is active.
    EXPECT_EQ(tray->SocketSize(), 30);
    tray->SetBounds(0, 0, frame + 12 * 10, frame + 8 * 10);
    EXPECT_EQ(tray->SocketSize(), 10);
}

TEST(SampleTray, TellsAfterDrawingAndPrintsIntoAPdfFile) {
    TOwnerForm f;
    auto* tray = NewControl<TSampleTray>(f.Form);
    tray->SetBounds(0, 0, 300, 200);
    tray->SetAllWells(true);
    std::vector<QPainter*> painters;
    // The handler is given the painter while it can still draw. The pointers are kept just for
    // counting the drawings; the painters behind them may be gone later and must not be used.
    tray->OnAfterDraw = [&](TSampleTray* sender, QPainter* painter) {
        EXPECT_EQ(sender, tray);
        EXPECT_TRUE(painter && painter->isActive());
        painters.push_back(painter);
    };
    // Renders the widget into a pixmap, which runs its drawing once without the form being shown.
    const QPixmap picture = tray->Widget()->grab();
    EXPECT_EQ(painters.size(), 1u);
    // The checked well is drawn in the checked colour.
    tray->SetChecked(0, true);
    const UiKit::TRect r = tray->SocketRect(0);
    const QImage image = tray->Widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(r.Left + r.Width / 2, r.Top + r.Height / 2).rgba(), tray->CheckedColor);
    EXPECT_EQ(painters.size(), 2u);
    TnTest::TempFolder folder;
    const std::string file = folder.File("tray.pdf");
    // Printing goes through the same drawing, so OnAfterDraw is called a third time and additions
    // made there appear in the file too.
    EXPECT_TRUE(tray->Print({}, file));
    QFile pdf(QString::fromStdString(file));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_EQ(painters.size(), 3u);
}

// ---- PDF document

TEST(PdfDocument, TheEndWritesTheFile) {
    TnTest::TempFolder folder;
    auto* doc = Rtl::New<TPDFDocument>(nullptr);
    // Frees the document on each way out of the test, including the early return of a failed
    // ASSERT.
    struct TGuard {
        TPDFDocument* Doc;
        ~TGuard() { Doc->Free(); }
    } guard{doc};
    EXPECT_EQ(TnTest::MessageOf<Rtl::EComponentError>([&] { doc->BeginDoc(); }),
              "The PDF document has no file name");
    doc->FileName = folder.File("report.pdf");
    doc->Title = "Run report";
    struct TCase {
        bool End;
        bool Written;
    };
    // The aborted run comes first, so the file written by the second one is still there for the
    // checks after the loop. It also shows that the document can begin again after Abort.
    for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
        // Removes the file of a former run, so that its presence afterwards depends on this run
        // alone.
        QFile::remove(QString::fromStdString(doc->FileName));
        doc->BeginDoc();
        EXPECT_TRUE(doc->Printing());
        ASSERT_NE(doc->Canvas(), nullptr);
        EXPECT_GT(doc->PageWidth(), 0);
        // The page is higher than wide, so the default is portrait.
        EXPECT_GT(doc->PageHeight(), doc->PageWidth());
        doc->Canvas()->drawText(100, 100, "Page one");
        doc->NewPage();
        EXPECT_EQ(doc->PageNumber(), 2);
        doc->Canvas()->drawText(100, 100, "Page two");
        // Nothing reaches the file before the end.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(doc->FileName)));
        if (c.End)
            doc->EndDoc();
        else
            doc->Abort();
        EXPECT_FALSE(doc->Printing());
        EXPECT_EQ(QFile::exists(QString::fromStdString(doc->FileName)), c.Written);
    }
    QFile pdf(QString::fromStdString(doc->FileName));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray data = pdf.readAll();
    EXPECT_TRUE(data.startsWith("%PDF"));
    // In a PDF the page tree holds its number of pages under this key, so this proves that both
    // pages reached the file.
    EXPECT_TRUE(data.contains("/Count 2"));
    // EndDoc needs a document that was begun. The one from the loop has already been ended, so a
    // second call raises.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EComponentError>([&] { doc->EndDoc(); }),
              "Printer is not currently printing");
    doc->FileName = folder.File("no/such/folder/report.pdf");
    // Beginning succeeds although the folder does not exist, because nothing is written yet. The
    // bad path comes out at EndDoc, and a caller has to expect the error there.
    doc->BeginDoc();
    EXPECT_EQ(TnTest::MessageOf<Rtl::EFCreateError>([&] { doc->EndDoc(); }),
              "Cannot create file \"" + doc->FileName + "\"");
}

// ---- Sources, brokers and grids

// Rows of a name, a count and a flag in memory; "Twice" is calculated from the count.
class TRowsSource : public TQblObjectSource {
    TN_CLASS(TRowsSource, TQblObjectSource)
public:
    explicit TRowsSource(Rtl::TComponent* owner = nullptr) : TQblObjectSource(owner) {
        // Twice is listed as a property and as calculated, so it has an index of its own, 3,
        // besides being answered by GetCalcValue.
        SetPropertyNames({"Name", "Count", "Flag", "Twice"});
        CalculatedProperties = {"Twice"};
        SetActive(true);
    }
    struct TRow {
        std::string Name;
        std::int32_t Count;
        bool Flag;
    };
    std::vector<TRow> Rows{{"alpha", 1, false}, {"beta", 2, true}, {"gamma", 3, false}};
    int GetRowCount() override { return static_cast<int>(Rows.size()); }
    bool GetCalcValue(int row, const std::string&, Rtl::Variant& value) override {
        value = Rtl::Variant(Rows[static_cast<std::size_t>(row)].Count * 2);
        return true;
    }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& p) override {
        const TRow& r = Rows[static_cast<std::size_t>(row)];
        if (Rtl::SameText(p, "Name")) return Rtl::Variant(r.Name);
        if (Rtl::SameText(p, "Flag")) return Rtl::Variant(r.Flag);
        return Rtl::Variant(r.Count);
    }
    void DoUpdateValue(int row, const std::string& p, const Rtl::Variant& v) override {
        TRow& r = Rows[static_cast<std::size_t>(row)];
        // Thrown before anything is assigned, so a refused value leaves the row as it was. The
        // broker test for edit controls depends on this.
        if (Rtl::VarToStr(v) == "refuse") throw Rtl::EConvertError("Not a name");
        if (Rtl::SameText(p, "Name"))
            r.Name = Rtl::VarToStr(v);
        else if (Rtl::SameText(p, "Flag"))
            r.Flag = v.AsBoolean();
        else
            r.Count = v.AsInteger();
    }
};

// A source, a grid and the broker between them, wired in the order the broker needs: columns,
// source and tree list first, then the map, then the first display. The three are owned by the
// form, so the member f ends them and no destructor is needed.
struct TGrid {
    TGrid() {
        Source = Rtl::New<TRowsSource>(f.Form);
        Grid = NewControl<TZtCUIDxTreeList>(f.Form);
        Grid->SetAlign(UiKit::alClient);
        Broker = Rtl::New<TQblDxTableBroker>(f.Form);
        Broker->Columns = {"tlcName=Name", "tlcCount=Count", "tlcTwice=Twice"};
        Broker->SetObjectSource(Source);
        Broker->SetTreeList(Grid);
        Broker->RebuildColumnMap();
        Broker->Refresh();
    }
    // Gives the model of the Qt view inside the grid, through which the tests read what the view
    // is told. Null if no view is found, so the result has to be checked before it is used.
    QAbstractItemModel* Model() {
        auto* view = Grid->Widget()->findChild<QTreeView*>();
        return view ? view->model() : nullptr;
    }
    TOwnerForm f;
    TRowsSource* Source;
    TZtCUIDxTreeList* Grid;
    TQblDxTableBroker* Broker;
};

TEST(ViewKitGrid, AChangedValueShowsItsWholeRowAgain) {
    // With the row update on, one changed value reports the columns 0 to 2 of its row; with it off
    // just column 1, the one that changed.
    struct TCase {
        bool RowUpdate;
        std::pair<int, int> Columns;
    };
    for (const TCase& c : {TCase{true, {0, 2}}, TCase{false, {1, 1}}}) {
        // A new grid for each case, so changes from the first cannot be counted in the second.
        TGrid g;
        g.Broker->RowUpdateOnValueChange = c.RowUpdate;
        QAbstractItemModel* model = g.Model();
        ASSERT_NE(model, nullptr);
        std::vector<std::pair<QModelIndex, QModelIndex>> changes;
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& a, const QModelIndex& b) {
                             changes.push_back({a, b});
                         });
        g.Source->UpdateValue(nullptr, 1, "Count", Rtl::Variant(21));
        ASSERT_EQ(changes.size(), 1u) << c.RowUpdate;
        EXPECT_EQ(changes[0].first.row(), 1);
        EXPECT_EQ(changes[0].second.row(), 1);
        EXPECT_EQ(std::make_pair(changes[0].first.column(), changes[0].second.column()), c.Columns)
            << c.RowUpdate;
        // The calculated cell reads 2 * 21 in both cases. The setting changes which cells are
        // reported as changed, not the text a cell gives when asked.
        EXPECT_EQ(g.Grid->CellText(1, 2), "42");
    }
}

TEST(ViewKitGrid, ABrokerLetsGoOfAFreedTreeListAndTakesAnother) {
    TGrid g;
    ASSERT_EQ(g.Broker->TreeList(), g.Grid);
    g.Grid->Free();
    // The member would otherwise point to a freed object.
    g.Grid = nullptr;
    EXPECT_EQ(g.Broker->TreeList(), nullptr);
    g.Broker->Refresh(); // shows nothing and reaches no freed grid
    auto* other = NewControl<TZtCUIDxTreeList>(g.f.Form);
    g.Broker->SetTreeList(other);
    g.Broker->Refresh();
    EXPECT_EQ(g.Broker->TreeList(), other);
    // The other grid is filled by SetTreeList and Refresh alone; the test does not ask for a new
    // column map.
    EXPECT_FALSE(other->CellText(1, 0).empty());
}

TEST(ViewKitGrid, TheCurrentRowAndTheCursorFollowEachOther) {
    TGrid g;
    g.Broker->CursorName = "Current";
    TQblCursor* cursor = g.Source->CursorByName("Current");
    std::vector<int> told;
    g.Broker->OnCurrentRowChanged = [&](TQblDxTableBroker* sender, int row) {
        EXPECT_EQ(sender, g.Broker);
        told.push_back(row);
    };
    // Each step tells at most once, so a row set in the grid does not come back as a second event
    // through the cursor, or the other way round. Showing the rows again and moving a cursor of
    // another name leave the row alone and tell nothing.
    struct TStep {
        const char* What;
        std::function<void()> Do;
        int Focused, Cursor;
        std::vector<int> Told;
    };
    const TStep steps[] = {
        {"grid row", [&] { g.Grid->SetFocusedRow(2); }, 2, 2, {2}},
        {"cursor", [&] { cursor->SetCurrentRow(0); }, 0, 0, {0}},
        {"shown again", [&] { g.Broker->Refresh(); }, 0, 0, {}},
        {"other cursor", [&] { g.Source->CursorByName("Other")->SetCurrentRow(1); }, 0, 0, {}},
        {"grid row again", [&] { g.Grid->SetFocusedRow(1); }, 1, 1, {1}},
    };
    for (const TStep& s : steps) {
        // Emptied before the step, so Told holds just that step's events, while the focused row
        // and the cursor carry over.
        told.clear();
        s.Do();
        EXPECT_EQ(g.Grid->FocusedRow(), s.Focused) << s.What;
        EXPECT_EQ(cursor->CurrentRow(), s.Cursor) << s.What;
        EXPECT_EQ(told, s.Told) << s.What;
    }
}

TEST(ViewKitGrid, CellsShowHints) {
    TGrid g;
    QAbstractItemModel* model = g.Model();
    // Asks the model for the tool tip as the view does, anew on each call, so a handler or setting
    // changed in between takes effect at once.
    auto hint = [&](int row, int column) { return model->data(model->index(row, column), Qt::ToolTipRole); };
    EXPECT_EQ(hint(0, 0).toString(), "alpha");
    EXPECT_EQ(hint(2, 2).toString(), "6");
    // The text comes in holding the cell's own and may be changed or emptied. Emptied, it gives no
    // tool tip at all: the model answers with an invalid value, not with an empty string. Column 0
    // is left alone and keeps its text.
    g.Broker->OnGetHint = [](TQblDxTableBroker*, int row, int column, std::string& text) {
        if (column == 1) text = "Count of row " + std::to_string(row) + ": " + text;
        if (column == 2) text.clear();
    };
    struct TCase {
        int Row, Column;
        bool Shown;
        const char* Text;
    };
    const TCase cases[] = {{1, 1, true, "Count of row 1: 2"}, {1, 2, false, ""}, {1, 0, true, "beta"}};
    for (const TCase& c : cases) {
        EXPECT_EQ(hint(c.Row, c.Column).isValid(), c.Shown);
        EXPECT_EQ(hint(c.Row, c.Column).toString().toStdString(), c.Text);
    }
    g.Broker->ShowHints = false;
    EXPECT_FALSE(hint(1, 0).isValid());
}

// The rows' source giving hints of its own: "Count" rows say their flag, other properties none.
class THintingRowsSource : public TRowsSource, public IQblHintSource {
    TN_CLASS(THintingRowsSource, TRowsSource, IQblHintSource)
    TN_FORWARD_IINTERFACE(TRowsSource)
public:
    using TRowsSource::TRowsSource;
    // Compares with the property's name exactly, so it answers only if the broker passes "Count"
    // and not the column's name "tlcCount". The question is recorded first, which lets the test
    // see questions that got no hint.
    std::string GetHintByPropertyName(int row, const std::string& property) override {
        Asked.push_back(property);
        if (property != "Count") return {};
        return Rows[static_cast<std::size_t>(row)].Flag ? "flagged" : "plain";
    }
    std::vector<std::string> Asked;
};

TEST(ViewKitGrid, SuppliedHintsComeFromTheSourceByPropertyName) {
    TGrid g;
    auto* source = Rtl::New<THintingRowsSource>(g.f.Form);
    g.Broker->SetObjectSource(source);
    g.Broker->Refresh();
    QAbstractItemModel* model = g.Model();
    auto hint = [&](int row, int column) { return model->data(model->index(row, column), Qt::ToolTipRole); };
    // Supplied hints are off until asked for. A source that could give them is then not even
    // questioned, and the hint is the cell's text.
    EXPECT_FALSE(g.Broker->GetSupplyHints());
    EXPECT_EQ(hint(1, 1).toString(), "2") << "without supplied hints the cell's text";
    EXPECT_TRUE(source->Asked.empty());
    g.Broker->SetSupplyHints(true);
    struct TCase {
        int Row, Column;
        bool Shown;
        const char* Text;
    };
    // Row 1 has its flag set and row 0 has not. For Name the source gives an empty hint, which
    // shows none; the cell's text does not step in for it.
    for (const TCase& c : {TCase{1, 1, true, "flagged"}, TCase{0, 1, true, "plain"}, TCase{0, 0, false, ""}}) {
        EXPECT_EQ(hint(c.Row, c.Column).isValid(), c.Shown) << c.Row << c.Column;
        EXPECT_EQ(hint(c.Row, c.Column).toString().toStdString(), c.Text);
    }
    EXPECT_EQ(source->Asked.back(), "Name");
    EXPECT_EQ(g.Broker->CellHint(7, 1), "") << "a row the source does not have";
    // A source without hints of its own keeps giving the cells' texts.
    g.Broker->SetObjectSource(g.Source);
    g.Broker->Refresh();
    EXPECT_EQ(g.Broker->CellHint(1, 0), "beta");
}

TEST(ViewKitGrid, ReadOnlyCellsHaveTheirColour) {
    TGrid g;
    // The count column is read-only by its own flag.
    g.Grid->Column(1).ReadOnly = true;
    struct TCase {
        int Column;
        std::uint32_t Color;
    };
    // The colour is taken from the grid when the table is built, before the test changes it. The
    // cells of the other two columns stay white.
    const TCase cases[] = {{0, 0xFFFFFFFF}, {1, g.Grid->ReadOnlyColor}, {2, 0xFFFFFFFF}};
    for (const TCase& c : cases)
        EXPECT_EQ(g.Grid->CellStyle(0, c.Column).Color, c.Color) << c.Column;
    // The cell-draw hook has the last word; a read-only grid colours every cell.
    g.Grid->OnCustomDrawCell = [](int, int column, UiKit::TCellStyle& style) {
        if (column == 2) style.Color = 0xFFFF0000;
    };
    EXPECT_EQ(g.Grid->CellStyle(0, 2).Color, 0xFFFF0000u);
    // The flag of the whole grid reaches column 0, which is not read-only by itself.
    g.Grid->ReadOnly = true;
    EXPECT_EQ(g.Grid->CellStyle(0, 0).Color, g.Grid->ReadOnlyColor);
    // A read-only colour of 0 turns the colouring off: the cell is still read-only but is white
    // again.
    g.Grid->ReadOnlyColor = 0;
    EXPECT_EQ(g.Grid->CellStyle(0, 1).Color, 0xFFFFFFFFu);
}

TEST(ViewKitGrid, ColumnsEditWithTheirOwnEditors) {
    TGrid g;
    // Two columns show the same property, Name, so what is written through one is also the value
    // of the other.
    g.Broker->Columns = {"tlcName=Name", "tlcCount=Count", "tlcNote=Name"};
    // This column and the two after it are tied to the map by ColumnName, which has to be the left
    // side of an entry in Columns.
    auto* spin = Rtl::New<TQbcDxTreeListSpinColumn>(g.f.Form);
    spin->ColumnName = "tlcCount";
    spin->MinValue = -5;
    spin->MaxValue = 50;
    spin->Increment = 5;
    auto* memo = Rtl::New<TQbcDxMemoColumn>(g.f.Form);
    memo->ColumnName = "tlcNote";
    auto* name = Rtl::New<TZDTreeListTimeColumn>(g.f.Form);
    name->ColumnName = "tlcName";
    // Takes away the columns built with the grid, so those added next are the designed ones. The
    // count of 3 after rebuilding shows that the broker used them and added none of its own.
    g.Grid->ClearColumns();
    // Designed columns keep their editors when the broker rebuilds the grid from its map.
    name->AddTo(g.Grid);
    spin->AddTo(g.Grid);
    memo->AddTo(g.Grid);
    g.Broker->RebuildColumnMap();
    g.Broker->Refresh();
    ASSERT_EQ(g.Grid->ColumnCount(), 3);
    g.f.Form->Show();
    // Written straight into the row, past UpdateValue, to give the time editor a text it can read
    // as a time.
    g.Source->Rows[0].Name = "01:02:03";
    struct TCase {
        int Column;
        std::function<void(QWidget*)> Edit;
        std::string Expected;
    };
    // The cases share row 0 and run in this order for a reason: the last one puts two lines of
    // text into Name, which the time editor of the first could not start from. The spin box starts
    // at the count of 1 and goes up by its increment of 5, which gives 6.
    const TCase cases[] = {
        {0,
         [](QWidget* e) {
             auto* time = qobject_cast<QTimeEdit*>(e);
             ASSERT_NE(time, nullptr);
             EXPECT_EQ(time->time(), QTime(1, 2, 3));
             time->setTime(QTime(4, 5, 6));
         },
         "04:05:06"},
        {1,
         [](QWidget* e) {
             auto* box = qobject_cast<QSpinBox*>(e);
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->minimum(), -5);
             EXPECT_EQ(box->maximum(), 50);
             EXPECT_EQ(box->value(), 1);
             box->stepBy(1);
         },
         "6"},
        {2,
         [](QWidget* e) {
             auto* text = qobject_cast<QPlainTextEdit*>(e);
             ASSERT_NE(text, nullptr);
             text->setPlainText("line one\nline two");
         },
         "line one\nline two"},
    };
    for (const TCase& c : cases) {
        // Opening, changing and posting are separate steps. The editor exists between EditCell and
        // PostEditor, and the new value is sent to the source by the latter.
        ASSERT_TRUE(g.Grid->EditCell(0, c.Column)) << c.Column;
        c.Edit(g.Grid->ActiveEditor());
        g.Grid->PostEditor();
        EXPECT_EQ(g.Grid->LastEditError, "");
        // Reads the value back from the source, so a change that stayed in the grid would fail.
        EXPECT_EQ(Rtl::VarToStr(g.Source->GetValueByName(0, c.Column == 1 ? "Count" : "Name")), c.Expected);
    }
}

TEST(OSGUIBroker, ControlsShowTheSourceAndWriteBack) {
    TOwnerForm f;
    auto* source = Rtl::New<TRowsSource>(f.Form);
    // The cursor stands on row 1 before the broker gets the source, so the first display already
    // has to follow it and not start at row 0.
    source->CursorByName("Current")->SetCurrentRow(1);
    auto* edit = NewControl<UiKit::TEdit>(f.Form);
    auto* spin = NewControl<UiKit::TSpinEdit>(f.Form);
    spin->SetRange(0, 100);
    auto* check = NewControl<TCUICheckBox>(f.Form);
    auto* broker = Rtl::New<TOSGUIBroker>(f.Form);
    broker->CursorName = "Current";
    broker->SetObjectSource(source);
    broker->AddDataPoint(edit, "Name");
    broker->AddDataPoint(spin, "Count");
    broker->AddDataPoint(check, "Flag");
    auto* label = NewControl<UiKit::TLabel>(f.Form);
    EXPECT_EQ(TnTest::MessageOf<Rtl::EComponentError>([&] { broker->AddDataPoint(label, "Name"); }),
              "A data point needs an edit, spin edit, check box or drop-down list");
    // The refused label has left no data point behind.
    EXPECT_EQ(broker->DataPointCount(), 3);
    auto shown = [&] {
        return edit->Text() + "/" + std::to_string(spin->Value()) + "/" + (check->Checked() ? "on" : "off");
    };
    auto stored = [&](int row) {
        const TRowsSource::TRow& r = source->Rows[static_cast<std::size_t>(row)];
        return r.Name + "/" + std::to_string(r.Count) + "/" + (r.Flag ? "on" : "off");
    };
    // The steps run on one another's results. Shown is what the controls display and Row1 what the
    // source has stored; they part in the last step, where the controls show another row.
    struct TStep {
        const char* What;
        std::function<void()> Do;
        std::string Shown;
        std::string Row1;
    };
    const TStep steps[] = {
        {"shown", [] {}, "beta/2/on", "beta/2/on"},
        {"source changed", [&] { source->UpdateValue(nullptr, 1, "Count", Rtl::Variant(7)); }, "beta/7/on",
         "beta/7/on"},
        {"edit left",
         [&] {
             // Setting the text in code is not yet an edit. Calling OnEditingDone, which the test
             // itself has not assigned, stands for the user leaving the field and makes the broker
             // write the text.
             edit->SetText("delta");
             edit->OnEditingDone(edit);
         },
         "delta/7/on", "delta/7/on"},
        {"spun", [&] { spin->Spin(1); }, "delta/8/on", "delta/8/on"},
        {"clicked", [&] { check->Click(); }, "delta/8/off", "delta/8/off"},
        {"refused",
         [&] {
             // The source throws on this text. The error does not come out of the handler: the
             // broker keeps its message in LastError and the edit shows the stored "delta" again.
             edit->SetText("refuse");
             edit->OnEditingDone(edit);
         },
         "delta/8/off", "delta/8/off"},
        {"cursor moved",
         [&] {
             source->CursorByName("Current")->SetCurrentRow(2);
             broker->Display();
         },
         "gamma/3/off", "delta/8/off"},
    };
    for (const TStep& s : steps) {
        s.Do();
        EXPECT_EQ(shown(), s.Shown) << s.What;
        EXPECT_EQ(stored(1), s.Row1) << s.What;
    }
    // The message is still there after the cursor step, so moving to another row and displaying it
    // does not clear it.
    EXPECT_EQ(broker->LastError, "Not a name");
    // A control that goes leaves its data point.
    check->Free();
    EXPECT_EQ(broker->DataPointCount(), 2);
}

TEST(OSGUIBroker, ViewModeOnlyShows) {
    TOwnerForm f;
    auto* source = Rtl::New<TRowsSource>(f.Form);
    auto* edit = NewControl<UiKit::TEdit>(f.Form);
    auto* spin = NewControl<UiKit::TSpinEdit>(f.Form);
    spin->SetRange(0, 100);
    auto* broker = Rtl::New<TOSGUIBroker>(f.Form);
    broker->SetObjectSource(source);
    broker->AddDataPoint(edit, "Name");
    broker->AddDataPoint(spin, "Count");
    struct TCase {
        bool ViewMode;
        bool EditReadOnly;
        bool SpinEnabled;
        std::int32_t CountAfterSpin;
    };
    // No cursor is named, so the controls work on row 0. In view mode the spin edit is set to 2
    // but Commit writes nothing and the count stays 1; in edit mode the same steps store the 2.
    for (const TCase& c : {TCase{true, true, false, 1}, TCase{false, false, true, 2}}) {
        broker->SetViewMode(c.ViewMode);
        EXPECT_EQ(edit->ReadOnly(), c.EditReadOnly);
        // An edit is made read-only and stays enabled, while the spin edit is disabled.
        EXPECT_TRUE(edit->Enabled());
        EXPECT_EQ(spin->Enabled(), c.SpinEnabled);
        spin->SetValue(source->Rows[0].Count + 1);
        broker->Commit(spin);
        EXPECT_EQ(source->Rows[0].Count, c.CountAfterSpin) << c.ViewMode;
        // The source's changes show in both modes.
        source->UpdateValue(nullptr, 0, "Name", Rtl::Variant(std::string(c.ViewMode ? "viewed" : "edited")));
        EXPECT_EQ(edit->Text(), c.ViewMode ? "viewed" : "edited");
    }
    // Without a row the controls are emptied and disabled.
    source->Rows.clear();
    // The rows were removed directly and nothing was announced, so the display has to be asked
    // for.
    broker->Display();
    EXPECT_EQ(edit->Text(), "");
    // Having no row goes further than view mode, where this edit stayed enabled.
    EXPECT_FALSE(edit->Enabled());
}

// ---- Pop-up list clicks

TEST(BetterPopupList, APressThatClosesAPopupIsNoClick) {
    TOwnerForm f;
    auto* button = NewControl<UiKit::TButton>(f.Form);
    button->SetBounds(10, 10, 80, 25);
    auto* other = NewControl<UiKit::TButton>(f.Form);
    other->SetBounds(100, 10, 80, 25);
    f.Form->Show();
    // The remembered press is shared state outside the form, so one left by another test is
    // forgotten first.
    BetterPopupList::ResetMousePos();
    // Sends the press to the widget directly. The point (5, 5) lies inside both buttons, and the
    // global position is worked out from it, so the two buttons give different places.
    auto press = [](QWidget* w) {
        const QPointF at(5, 5);
        QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    struct TCase {
        const char* What;
        bool Popup;
        bool Reset;
        bool Button, Other;
    };
    // The press of the first case was a click on the button. In the second the same press with a
    // menu open must not count, nor may the earlier one still be found. In the third the press is
    // forgotten again before the question.
    const TCase cases[] = {
        {"plain press", false, false, true, false},
        {"press closing a popup", true, false, false, false},
        {"forgotten", false, true, false, false},
    };
    for (const TCase& c : cases) {
        QMenu menu;
        menu.addAction("Item");
        if (c.Popup) {
            // Shows the menu and returns at once, where exec would wait until it was closed.
            menu.popup(QPoint(300, 300));
            ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        }
        press(button->Widget());
        // Closed by hand after the press, because the event was sent to the button and not through
        // the menu. During the press the menu has to be open.
        if (c.Popup) menu.close();
        if (c.Reset) BetterPopupList::ResetMousePos();
        EXPECT_EQ(BetterPopupList::WasControlClicked(button), c.Button) << c.What;
        EXPECT_EQ(BetterPopupList::WasControlClicked(other), c.Other) << c.What;
    }
    // A new press takes the place of the former one, so the question is true for the last pressed
    // control and for no other.
    press(other->Widget());
    EXPECT_TRUE(BetterPopupList::WasControlClicked(other));
    EXPECT_FALSE(BetterPopupList::WasControlClicked(button));
}

} // namespace ViewKitControlsTests

namespace ViewKitControlsTests {

// A window of the package's controls for a person (or xdotool) to use under a display: run with
// --gtest_also_run_disabled_tests and TN_SHOW_SECONDS set. It prints where the tray's first wells are on the
// screen, waits, then asks a question in the real message dialog (left to the person, answered after the
// wait).
TEST(ViewKitShowcase, DISABLED_TrayAndMessageDialog) {
    // Without the variable the window waits one second, so the test also ends by itself when
    // nobody is there.
    const int seconds =
        qEnvironmentVariableIsSet("TN_SHOW_SECONDS") ? qEnvironmentVariableIntValue("TN_SHOW_SECONDS") : 1;
    QblFormsQt::TQtFormHost host;
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    TOwnerForm f;
    f.Form->SetCaption("Plate");
    f.Form->Widget()->setWindowTitle("Plate");
    f.Form->SetClientSize(560, 420);
    auto* bar = NewControl<TCUIBottomToolBar>(f.Form);
    bar->SetAlign(UiKit::alBottom);
    auto* list = Rtl::New<UiKit::TActionList>(f.Form);
    // Starts as null because the buttons are made before the tray. Their handlers take this
    // variable by reference and so find the tray assigned further down; a copy would stay null.
    auto* tray = static_cast<TSampleTray*>(nullptr);
    for (const char* caption : {"Check All", "Clear"}) {
        auto* action = Rtl::New<UiKit::TAction>(f.Form);
        action->SetActionList(list);
        action->Caption = caption;
        // Captured by value, as it is a different variable for each of the two buttons and ends
        // with its round of the loop.
        const bool all = std::string(caption) == "Check All";
        action->OnExecute = [&tray, all](Rtl::TObject*) { tray->CheckAll(all); };
        auto* button = NewControl<TCUIActionButton>(bar);
        button->SetBounds(0, 0, 90, 25);
        button->SetAction(action);
    }
    auto* status = NewControl<TCUIStatusBar>(f.Form);
    status->SetAlign(UiKit::alBottom);
    status->SetBounds(0, 0, 560, 22);
    status->AddPanel(160, "Checked: 0");
    status->AddPanel(200, "");
    auto* pages = NewControl<TCUIPageControl>(f.Form);
    pages->SetAlign(UiKit::alClient);
    UiKit::TPanel* page = pages->AddPage("Tray");
    pages->AddPage("Notes");
    tray = NewControl<TSampleTray>(page);
    tray->SetAlign(UiKit::alClient);
    tray->SetAllWells(true);
    // With 12 sockets to a row these are A8, B8 and C8. The disabled ones after them are D9 to
    // D12, and the checked ones A1, A2, B1 and B2.
    for (int i : {7, 19, 31})
        tray->SetHasWell(i, false);
    for (int i : {44, 45, 46, 47})
        tray->SetSocketEnabled(i, false);
    for (int i : {0, 1, 12, 13})
        tray->SetChecked(i, true);
    tray->SetWellColor(60, 0xFFFFC040);
    tray->SetWellColor(61, 0xFFFFC040);
    tray->SetSocketCaption(95, "NTC");
    // Set after the sockets were checked, so the events of those four did not reach it. The line
    // after it therefore writes the first count itself.
    tray->OnSocketModified = [&](TSampleTray* sender, int) {
        status->SetPanelText(0, "Checked: " + std::to_string(sender->CheckedSockets().size()));
    };
    status->SetPanelText(0, "Checked: " + std::to_string(tray->CheckedSockets().size()));
    f.Form->Show();
    // Done once the form is shown and the bar has its width, from which the buttons' places are
    // counted.
    bar->RecalcControls();
    QElapsedTimer clock;
    clock.start();
    // Lets the window appear and settle before positions on the screen are read from it.
    while (clock.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // These are A3, C2 and E3. They are enabled, have a well and are not checked, so a click on a
    // printed place checks the socket.
    for (int i : {2, 25, 50}) {
        const UiKit::TRect r = tray->SocketRect(i);
        const QPoint at = tray->Widget()->mapToGlobal(QPoint(r.Left + r.Width / 2, r.Top + r.Height / 2));
        std::printf("socket %s at %d %d\n", tray->SocketName(i).c_str(), at.x(), at.y());
    }
    for (int i = 0; i < bar->ControlCount(); ++i) {
        QWidget* w = bar->Controls(i)->Widget();
        const QPoint at = w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
        std::printf("button %s at %d %d\n", bar->Controls(i)->Caption().c_str(), at.x(), at.y());
    }
    // The positions have to be out before the wait begins, for whoever reads them and clicks
    // meanwhile; output into a pipe would otherwise stay in the buffer.
    std::fflush(stdout);
    clock.restart();
    while (clock.elapsed() < seconds * 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Started before the dialog, whose call does not return until it is answered. The timer fires
    // in the dialog's own event loop and clicks No after the wait. It fires once and then deletes
    // itself with deleteLater, which is allowed from within its own signal.
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (QWidget* w = QApplication::activeModalWidget())
            if (auto* b = w->findChild<QPushButton*>(QblFormsQt::NoButtonName)) b->click();
        timer->deleteLater();
    });
    timer->start(seconds * 1000);
    const TModalResult answer =
        CUIMessageDlg("The run was stopped.|Do you want to save the data?",
                      BaseRuntime::QblForms::TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
    std::printf("answer %d, checked %zu\n", answer, tray->CheckedSockets().size());
}

} // namespace ViewKitControlsTests
