/*
 * Drives the form routines through the registered Qt host with real widgets and checks what
 * appears and what comes back. A routine that shows a dialog blocks until it closes, so each test
 * first leaves a callback with WhenModal or WhenUp, then makes the call; the callback inspects the
 * window and answers it from within the running event loop. The fixture registers a new host for
 * each test and checks afterwards that no dialog is left on screen.
 */
#include "qt/forms/QblFormsQt.h"

#include "platform/testsupport/ModalWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace BaseRuntime::QblForms;
using QblFormsQt::Control;
using QblFormsQt::Widget;

namespace {

using TnTest::WhenModal;
using TnTest::WhenUp;

// The memo window shown without modal state.
QWidget* VisibleMemoForm() {
    // A form without modal state is not reported by activeModalWidget(), so it is looked up by the
    // object name that its constructor sets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "MemoForm") return w;
    return nullptr;
}

// Reports a missing part and still returns null, since gtest's ASSERT macros work only in
// functions returning void. A caller that goes on to use the part must allow for that.
template <class T>
T* Part(QWidget* window, const char* name) {
    T* part = window->findChild<T*>(name);
    EXPECT_NE(part, nullptr) << name;
    return part;
}

void Click(QWidget* window, const char* name) {
    if (auto* button = Part<QPushButton>(window, name)) button->click();
}

class QtForms : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the host is still registered while the last events
    // are handled.
    void TearDown() override {
        // Every routine frees what it made.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->objectName().toStdString();
        QApplication::processEvents();
    }
    // gtest makes a new fixture object for each test. A host marked as terminated or a cursor left
    // set therefore does not carry over into the next test.
    QblFormsQt::TQtFormsRegistration Forms;
};

} // namespace

TEST_F(QtForms, TheRegistrationInstallsTheQtHost) {
    EXPECT_EQ(&FormHost(), &Forms.Host());
    EXPECT_FALSE(FormHost().Terminated());
}

TEST_F(QtForms, MemoFormHasThePartsWhereTheLayoutSays) {
    TUiControl* memoControl = nullptr;
    TUiControl* formControl = CreateMemoForm("Run log", DefMemoDlgProperties, memoControl);
    auto* form = qobject_cast<QDialog*>(Widget(formControl));
    ASSERT_NE(form, nullptr);
    auto* memo = qobject_cast<QPlainTextEdit*>(Widget(memoControl));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->parentWidget(), form);
    EXPECT_EQ(form->windowTitle(), "Run log");
    EXPECT_EQ(form->size(), QSize(400, 300));
    EXPECT_EQ(form->windowType(), Qt::Tool);
    // Ten pixels are free at the left, top and right: 400 - 20 = 380. The memo ends at 265, and
    // the button row starts at 270.
    EXPECT_EQ(memo->geometry(), QRect(10, 10, 380, 255));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_NE(memo->frameShape(), QFrame::NoFrame);
    EXPECT_NE(memo->focusPolicy(), Qt::NoFocus);
    auto* ok = Part<QPushButton>(form, QblFormsQt::OkButtonName);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "&Ok");
    EXPECT_TRUE(ok->isDefault());
    // Centred with integer division: (400 - 75) / 2 = 162.
    EXPECT_EQ(ok->geometry(), QRect(162, 270, 75, 25));
    EXPECT_EQ(form->findChild<QPushButton*>(QblFormsQt::CancelButtonName), nullptr);

    SetMemoText(memoControl, "first line\nsecond line");
    EXPECT_EQ(MemoText(memoControl), "first line\nsecond line");
    // The form's control serves as well as the memo's, because the host looks up the memo inside
    // the form.
    EXPECT_EQ(MemoText(formControl), "first line\nsecond line");

    // The memo is anchored on all sides and the buttons keep their place at the bottom.
    form->show();
    // The form has to be visible for this: Qt holds back the resize event of a hidden widget.
    // Growing by 100 each way gives the memo 480 by 355 and puts OK at (500 - 75) / 2 = 212.
    form->resize(500, 400);
    EXPECT_EQ(memo->geometry(), QRect(10, 10, 480, 355));
    EXPECT_EQ(ok->geometry(), QRect(212, 370, 75, 25));
    FreeForm(formControl);
}

TEST_F(QtForms, MemoFormVariants) {
    TUiControl* memoControl = nullptr;
    // Flat, with OK and Cancel, unwrapped.
    TUiControl* formControl = CreateMemoForm("Edit", true, true, memoControl, false, 420, 200);
    QWidget* form = Widget(formControl);
    auto* memo = qobject_cast<QPlainTextEdit*>(Widget(memoControl));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(form->size(), QSize(420, 200));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(memo->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(memo->palette().color(QPalette::Base), form->palette().color(QPalette::Window));
    // Two buttons stand at the right instead of the centre. Cancel ends at 335 + 75 = 410, ten
    // pixels from the edge of 420, and OK ends at 325, ten pixels before Cancel.
    EXPECT_EQ(Part<QPushButton>(form, QblFormsQt::OkButtonName)->geometry(), QRect(250, 170, 75, 25));
    auto* cancel = Part<QPushButton>(form, QblFormsQt::CancelButtonName);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(cancel->geometry(), QRect(335, 170, 75, 25));
    FreeForm(formControl);

    // Without buttons the memo fills the form.
    TMemoDialogProperties bare = DefMemoDlgProperties;
    bare.Buttons = false;
    formControl = CreateMemoForm("Bare", bare, memoControl);
    // Without a button row the margins go as well, and the memo takes the full 400 by 300.
    EXPECT_EQ(Widget(memoControl)->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(Widget(formControl)->findChild<QPushButton*>(), nullptr);
    FreeForm(formControl);
}

TEST_F(QtForms, ShowMemoIsModalAndClosesWithOk) {
    bool seen = false;
    // The callback must be in place before ShowMemo, which returns only when the form is closed.
    // The flag proves that the callback ran and that the checks in it were made.
    WhenModal([&](QWidget* form) {
        seen = true;
        EXPECT_EQ(form->windowTitle(), "Report");
        auto* memo = Part<QPlainTextEdit>(form, QblFormsQt::MemoName);
        EXPECT_EQ(memo->toPlainText(), "all wells valid");
        EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(form->findChild<QPushButton*>(QblFormsQt::CancelButtonName), nullptr);
        Click(form, QblFormsQt::OkButtonName);
    });
    ShowMemo("Report", "all wells valid");
    EXPECT_TRUE(seen);
}

TEST_F(QtForms, InputMemoReturnsTheTextWhateverTheOutcome) {
    WhenModal([](QWidget* form) {
        auto* memo = Part<QPlainTextEdit>(form, QblFormsQt::MemoName);
        EXPECT_FALSE(memo->isReadOnly());
        EXPECT_EQ(memo->toPlainText(), "draft");
        EXPECT_EQ(form->size(), QSize(400, 300));
        memo->setPlainText("final");
        Click(form, QblFormsQt::OkButtonName);
    });
    std::string text = "draft";
    // The same variable carries the draft in and the edited text out.
    EXPECT_TRUE(InputMemo("Notes", text));
    EXPECT_EQ(text, "final");

    WhenModal([](QWidget* form) {
        Part<QPlainTextEdit>(form, QblFormsQt::MemoName)->setPlainText("abandoned");
        Click(form, QblFormsQt::CancelButtonName);
    });
    // Cancel makes the result false, yet the changed text still comes back; only the result tells
    // the caller to drop it.
    EXPECT_FALSE(InputMemo("Notes", text));
    EXPECT_EQ(text, "abandoned");
}

TEST_F(QtForms, ExitMessageRunsWithoutModalStateUntilAnsweredOrTimedOut) {
    QElapsedTimer clock;
    clock.start();
    // Starts with a value the time-out cannot produce, so that mrNone must have come from the
    // call.
    TModalResult result = mrOk;
    ExitMessage("Closing", "nobody is there", result, 60, true, true);
    EXPECT_EQ(result, mrNone);
    // Five milliseconds of slack, as Qt's ordinary timers may fire slightly early.
    EXPECT_GE(clock.elapsed(), 55);
    EXPECT_EQ(VisibleMemoForm(), nullptr);

    WhenUp(VisibleMemoForm, [](QWidget* form) {
        // No active modal widget while the form is up: this is what sets ExitMessage apart from
        // ShowMemo.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(form->size(), QSize(ExitMessageWidth, ExitMessageHeight));
        auto* memo = Part<QPlainTextEdit>(form, QblFormsQt::MemoName);
        EXPECT_EQ(memo->toPlainText(), "Save the run?");
        EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        Click(form, QblFormsQt::CancelButtonName);
    });
    // Zero means no time-out, so only the click on Cancel can end this call.
    ExitMessage("Closing", "Save the run?", result, 0, false, true);
    EXPECT_EQ(result, mrCancel);

    WhenUp(VisibleMemoForm, [](QWidget* form) {
        EXPECT_EQ(form->findChild<QPushButton*>(QblFormsQt::CancelButtonName), nullptr);
        Click(form, QblFormsQt::OkButtonName);
    });
    // The time-out of 2000 is only an upper limit; the click on OK ends the wait sooner.
    ExitMessage("Closing", "Done", result, 2000, true, false);
    EXPECT_EQ(result, mrOk);

    // Closing the window ends the wait as well, even without a time-out.
    WhenUp(VisibleMemoForm, [](QWidget* form) { form->close(); });
    // Closing reaches the form's reject(), which gives mrCancel even though this form has no
    // Cancel button.
    ExitMessage("Closing", "Done", result, 0, true, false);
    EXPECT_EQ(result, mrCancel);
}

TEST_F(QtForms, QuestionsDuringShutdownAreAnsweredByTheExitMessage) {
    // Marks the program as shutting down without ending the event loop. The questions then come up
    // as the memo form without modal state, which is why VisibleMemoForm looks for them here and
    // not WhenModal.
    Forms.Host().SetTerminated(true);
    EXPECT_TRUE(FormHost().Terminated());
    WhenUp(VisibleMemoForm, [](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), "");
        EXPECT_EQ(Part<QPlainTextEdit>(form, QblFormsQt::MemoName)->toPlainText(), "Stop the run?");
        Click(form, QblFormsQt::OkButtonName);
    });
    EXPECT_TRUE(YesNo("Stop the run?"));
    WhenUp(VisibleMemoForm, [](QWidget* form) { Click(form, QblFormsQt::CancelButtonName); });
    EXPECT_FALSE(YesNo("Stop the run?"));
    WhenUp(VisibleMemoForm, [](QWidget* form) { Click(form, QblFormsQt::OkButtonName); });
    // The memo form offers just OK and Cancel, so for a question with three answers OK counts as
    // Yes.
    EXPECT_EQ(YesNoCancel("Save?"), mrYes);
}

TEST_F(QtForms, YesNoIsAConfirmationDialogPlacedAsAsked) {
    WhenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Confirm");
        EXPECT_EQ(Part<QLabel>(dialog, QblFormsQt::MessageName)->text(), "Delete the plate?");
        // Coordinates given by the caller are taken as they are, without centring.
        EXPECT_EQ(dialog->pos(), QPoint(40, 60));
        auto* yes = Part<QPushButton>(dialog, QblFormsQt::YesButtonName);
        auto* no = Part<QPushButton>(dialog, QblFormsQt::NoButtonName);
        EXPECT_EQ(yes->text(), "&Yes");
        EXPECT_EQ(no->text(), "&No");
        EXPECT_TRUE(yes->isDefault());
        EXPECT_EQ(yes->size(), QSize(ButtonWidth, ButtonHeight));
        EXPECT_EQ(yes->y(), no->y());
        EXPECT_LT(yes->x(), no->x());
        EXPECT_LE(no->geometry().right(), dialog->width());
        EXPECT_EQ(dialog->findChild<QCheckBox*>(), nullptr);
        yes->click();
    });
    EXPECT_TRUE(YesNo("Delete the plate?", 40, 60));

    WhenModal([](QWidget* dialog) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = dialog->frameGeometry();
        // The same sum as in CentreOn, integer division included, on the whole frame and not on
        // its inside.
        EXPECT_EQ(frame.x(), screen.x() + (screen.width() - frame.width()) / 2);
        EXPECT_EQ(frame.y(), screen.y() + (screen.height() - frame.height()) / 2);
        Click(dialog, QblFormsQt::NoButtonName);
    });
    EXPECT_FALSE(JaNei("Delete the plate?"));

    // Escape on a question without Cancel answers No.
    WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(YesNo("Delete the plate?"));
}

TEST_F(QtForms, DontAskAgainBoxSitsAboveTheButtons) {
    // The same question without the box, to compare the sizes.
    QSize plain;
    int plainButtonTop = 0;
    // Measures the plain dialog first. Fonts differ between machines, so the sizes expected below
    // are stated relative to this one.
    WhenModal([&](QWidget* dialog) {
        plain = dialog->size();
        plainButtonTop = Part<QPushButton>(dialog, QblFormsQt::YesButtonName)->y();
        Click(dialog, QblFormsQt::NoButtonName);
    });
    YesNo("Continue?");

    WhenModal([&](QWidget* dialog) {
        auto* box = Part<QCheckBox>(dialog, QblFormsQt::DontAskAgainName);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), DontAskAgainCaption);
        EXPECT_TRUE(box->isChecked());
        const int captionWidth = box->fontMetrics().horizontalAdvance(DontAskAgainCaption);
        // The box takes over the place where the buttons began. The buttons and the dialog's lower
        // edge then move down by the height of the box plus 2.
        EXPECT_EQ(box->geometry(), QRect(10, plainButtonTop, captionWidth + 50, box->sizeHint().height()));
        auto* yes = Part<QPushButton>(dialog, QblFormsQt::YesButtonName);
        EXPECT_EQ(yes->y(), plainButtonTop + box->height() + 2);
        EXPECT_EQ(dialog->height(), plain.height() + box->height() + 2);
        // The dialog grows wider only when the caption needs it: 10 pixels to the left of the box,
        // the caption with 50 more for the box itself, and the dialog's width is at least the
        // caption plus 60.
        EXPECT_EQ(dialog->width(), std::max(plain.width(), captionWidth + 60));
        // The tick is changed but the answer is Yes, which shows that the two come back
        // independently of each other.
        box->setChecked(false);
        yes->click();
    });
    bool dontAsk = true;
    EXPECT_TRUE(YesNoDAA("Continue?", dontAsk));
    EXPECT_FALSE(dontAsk);
}

TEST_F(QtForms, YesNoCancelAndTheErrorDialog) {
    WhenModal([](QWidget* dialog) {
        EXPECT_NE(dialog->findChild<QPushButton*>(QblFormsQt::CancelButtonName), nullptr);
        static_cast<QDialog*>(dialog)->reject(); // closing is Cancel
    });
    EXPECT_EQ(YesNoCancel("Save changes?"), mrCancel);
    WhenModal([](QWidget* dialog) { Click(dialog, QblFormsQt::NoButtonName); });
    EXPECT_EQ(JaNeiAvbryt("Save changes?"), mrNo);

    WhenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Error");
        // An error only has to be acknowledged, so OK is the single button.
        EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), 1);
        auto* ok = Part<QPushButton>(dialog, QblFormsQt::OkButtonName);
        EXPECT_EQ(ok->text(), "OK");
        ok->click();
    });
    ErrorDlg("The instrument does not answer.");
}

TEST_F(QtForms, SelectFolderStartsAtTheFolderAndStaysInTheRoot) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QDir root(temp.path());
    ASSERT_TRUE(root.mkpath("runs/2024"));
    const QString runs = root.filePath("runs");
    const QString year = root.filePath("runs/2024");

    WhenModal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Choose the run folder");
        // Compares canonical paths, as the temporary folder may be reached through a symbolic link
        // and the plain strings could then differ.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(runs).canonicalPath());
        dialog->setDirectory(year);
        // The cast is needed because QFileDialog makes accept() protected while it is public in
        // QDialog. With nothing picked in the list, the folder just entered is the selection.
        static_cast<QDialog*>(dialog)->accept(); // the file dialog checks and takes the selection
    });
    std::string folder = runs.toStdString();
    EXPECT_TRUE(SelectFolder("Choose the run folder", "", folder));
    EXPECT_EQ(QDir(QString::fromStdString(folder)).canonicalPath(), QDir(year).canonicalPath());

    // Cancelled: the folder is empty afterwards.
    WhenModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    // The host returns false without touching its result, so the empty folder expected next comes
    // from the routine that calls it.
    EXPECT_FALSE(SelectFolder("Choose", "", folder));
    EXPECT_EQ(folder, "");

    // A start outside the root starts at the root.
    WhenModal([&](QWidget* window) {
        auto* dialog = static_cast<QFileDialog*>(window);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(runs).canonicalPath());
        dialog->reject();
    });
    // The system's temporary folder lies above the root and not in it, so the dialog has to open
    // at runs.
    folder = QDir::tempPath().toStdString();
    EXPECT_FALSE(SelectFolder("Choose", runs.toStdString(), folder));
}

TEST_F(QtForms, CursorRoutinesSetTheApplicationCursor) {
    ShowHourGlass();
    // An ASSERT, because the next line uses the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ShowSQLWait();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_EQ(ScreenCursor(), crSQLWait);
    ShowArrow();
    // An arrow is an override like the others and holds over the whole application, unlike
    // crDefault, which removes the override.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    ShowCursor(nullptr, crDefault);
    // Three cursors were set and one default takes them all back. This holds only because the host
    // changes its single entry in place instead of stacking new ones.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(QtForms, FindFormAndEnableAllForms) {
    QWidget main;
    main.setObjectName("MainForm");
    QWidget tool;
    tool.setObjectName("ToolForm");
    // Neither window has been shown: the search goes through all top-level widgets, hidden ones
    // included.
    EXPECT_EQ(Widget(FindForm("MainForm")), &main);
    EXPECT_EQ(Widget(FindForm("ToolForm")), &tool);
    EXPECT_EQ(FindForm("mainform"), nullptr); // exactly
    EXPECT_EQ(FindForm(""), nullptr);
    EnableAllForms(false);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(tool.isEnabled());
    EnableAllForms(true);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(tool.isEnabled());
}

TEST_F(QtForms, ToggleRedrawAndListBoxScrollExtent) {
    QListWidget list;
    list.resize(120, 100);
    list.addItems({"short", "a considerably longer entry of the list box", "mid-sized item"});
    ToggleRedraw(Control(&list), false);
    EXPECT_FALSE(list.updatesEnabled());
    ToggleRedraw(Control(&list), true);
    EXPECT_TRUE(list.updatesEnabled());

    UpdateListBoxScrollbar(Control(&list));
    // Item 1 has the longest text, so its width alone decides the extent that every row must get.
    const int extent = ListBoxScrollExtent(list.fontMetrics().horizontalAdvance(list.item(1)->text()));
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->sizeHint().width(), extent);
    // The scroll range is worked out when the list is laid out, which needs the list shown and its
    // events handled.
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), extent - list.viewport()->width());
    // A null control is passed over without a crash, since the host's cast then finds no list.
    UpdateListBoxScrollbar(Control(nullptr));
}

TEST_F(QtForms, UncoverWindowBringsAWindowBackIntoTheWorkArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(300, 200);
    // Leaves just a corner of the window in the work area: of its 300 columns some 100 are inside,
    // and of its 200 rows some 50.
    window.move(area.right() - 100, area.bottom() - 50);
    window.show();
    UncoverWindow(Control(&window));
    EXPECT_EQ(window.frameGeometry().right(), area.right());
    EXPECT_EQ(window.frameGeometry().bottom(), area.bottom());
    // The window is only moved, as it fits. SetBounds takes off the frame, so the inner size
    // survives the round trip.
    EXPECT_EQ(window.size(), QSize(300, 200));

    // Larger than the work area: moved to its corner and shrunk.
    window.resize(area.width() + 200, 100);
    window.move(area.left() + 50, area.top() + 10);
    UncoverWindow(Control(&window));
    EXPECT_EQ(window.frameGeometry().left(), area.left());
    EXPECT_EQ(window.frameGeometry().width(), area.width());

    // A child control is placed in screen coordinates too.
    QWidget child(&window);
    // The parent now spans the work area, so a child 60 wide that starts 20 before the right end
    // sticks out by about 40 pixels.
    child.setGeometry(area.width() - 20, 10, 60, 30);
    UncoverWindow(Control(&child));
    // x plus width is the first column after the child, whereas QRect::right() is the last one
    // inside the area, hence the + 1.
    EXPECT_EQ(child.mapToGlobal(QPoint(0, 0)).x() + child.width(), area.right() + 1);
}

namespace {
// Counts the living dialogs of the class below: one while the form is up, none after ShowModalForm
// has freed it.
int g_dialogs = 0;
class TCountedDialog : public QDialog {
public:
    // ShowModalForm<TForm> creates the form with just its owner, so a class used with it needs a
    // constructor like this one.
    explicit TCountedDialog(QWidget* owner) : QDialog(owner) { ++g_dialogs; }
    ~TCountedDialog() override { --g_dialogs; }
};
} // namespace

TEST_F(QtForms, ShowModalFormMakesShowsAndFreesTheForm) {
    QWidget owner;
    // Turns null when the dialog it points to is destroyed, which shows that the very window seen
    // in the callback was freed.
    QPointer<QWidget> seen;
    WhenModal([&](QWidget* dialog) {
        seen = dialog;
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(g_dialogs, 1);
        static_cast<QDialog*>(dialog)->accept();
    });
    QblFormsQt::ShowModalForm<TCountedDialog>(&owner);
    EXPECT_EQ(g_dialogs, 0);
    EXPECT_TRUE(seen.isNull());
}

TEST_F(QtForms, DialogsCentreOnTheActiveForm) {
    QWidget owner;
    owner.setGeometry(40, 30, 700, 500);
    owner.show();
    owner.activateWindow();
    QApplication::processEvents();
    // Activation takes effect only once events have been handled. The test stops here if it did
    // not, because the host would then find no owner and centre on the screen.
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    auto centredOnOwner = [&](QWidget* window) {
        const QRect around = owner.frameGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_EQ(frame.x(), around.x() + (around.width() - frame.width()) / 2);
        EXPECT_EQ(frame.y(), around.y() + (around.height() - frame.height()) / 2);
    };

    TUiControl* memo = nullptr;
    TUiControl* form = CreateMemoForm("Owned", DefMemoDlgProperties, memo);
    EXPECT_EQ(Widget(form)->parentWidget(), &owner);
    // The constructor centres the form, so its place can be checked without showing it.
    centredOnOwner(Widget(form));
    FreeForm(form);

    WhenModal([&](QWidget* dialog) {
        centredOnOwner(dialog);
        Click(dialog, QblFormsQt::YesButtonName);
    });
    // The position -2, -2 asks for the centre of the owner instead of the centre of the screen.
    EXPECT_TRUE(YesNo("Centred?", -2, -2));
}
