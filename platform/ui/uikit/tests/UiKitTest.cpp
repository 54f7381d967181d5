// The user-interface kit on Qt's offscreen platform: alignment inside a parent (and the order of controls at an
// edge), labels and their fields, where forms open, popup menus opened again and again, the splitter and its
// maximise button, actions updated when the program goes idle, free notification, creation by registered class, the
// screen's focus handler, the grid's columns, editors and ranges, and the list view's published column collection.

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "platform/ui/uikit/ScrolledViews.h"
#include "platform/ui/uikit/TreeList.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace UiKitTests {

using namespace UiKit;

// Holds a form without an owner, freed by the destructor, so a test that leaves early through a
// failed ASSERT still frees it. Controls made with the form as their owner go with it and need no
// Free of their own. Whatever a control only points at, such as the grid's rows, has to be
// declared before the fixture so that it is destroyed after it.
struct TOwnerForm {
    TOwnerForm() {
        Form = Rtl::New<TForm>(nullptr);
        // The expected rectangles in the alignment and splitter tests are worked out from this 300
        // by 200 client area; a change here changes their numbers.
        Form->SetClientSize(300, 200);
    }
    ~TOwnerForm() { Form->Free(); }
    TForm* Form;
};

// Makes a panel that has the parent both as owner and as parent. The bounds are set before the
// alignment because the position decides where a panel goes among those at the same edge.
// Alignment then overrides part of the size: an alTop panel keeps its height and takes the
// parent's width, an alLeft one keeps its width.
TPanel* NewPanel(TWinControl* parent, TAlign align, int width, int height, int top = 0) {
    auto* p = Rtl::New<TPanel>(parent);
    p->SetParent(parent);
    p->SetBounds(0, top, width, height);
    p->SetAlign(align);
    return p;
}

TEST(UiKit, ControlsAreLaidOutByTheirAlignment) {
    TOwnerForm f;
    TPanel* top = NewPanel(f.Form, alTop, 10, 30);
    TPanel* bottom = NewPanel(f.Form, alBottom, 10, 20);
    TPanel* left = NewPanel(f.Form, alLeft, 40, 10);
    TPanel* right = NewPanel(f.Form, alRight, 50, 10);
    TPanel* client = NewPanel(f.Form, alClient, 1, 1);
    TPanel* free = NewPanel(f.Form, alNone, 7, 9, 100);
    // The rectangles read left, top, width, height. The top and bottom panels take 30 and 20 of
    // the 200 in height, which leaves 150 starting at 30 for the sides. Left and right take 40 and
    // 50 of the 300 in width, so the client panel gets 210 starting at 40. The unaligned panel
    // keeps the bounds it was given and takes no room from the others.
    struct {
        TControl* Control;
        TRect Expected;
    } cases[] = {
        {top, {0, 0, 300, 30}},      {bottom, {0, 180, 300, 20}}, {left, {0, 30, 40, 150}},
        {right, {250, 30, 50, 150}}, {client, {40, 30, 210, 150}}, {free, {0, 100, 7, 9}},
    };
    for (auto& c : cases) EXPECT_EQ(c.Control->BoundsRect(), c.Expected) << c.Control->ClassName();
    // A resize of the parent realigns; a hidden control gives its room away.
    f.Form->SetClientSize(400, 300);
    // The client panel absorbs the growth: 400 - 40 - 50 = 310 wide and 300 - 30 - 20 = 250 high.
    EXPECT_EQ(client->BoundsRect(), (TRect{40, 30, 310, 250}));
    top->SetVisible(false);
    // The 30 pixels of the hidden top panel go to the client panel, which now starts at 0 and is
    // 300 - 20 = 280 high.
    EXPECT_EQ(client->BoundsRect(), (TRect{40, 0, 310, 280}));
    // Two top controls stack in the order of their positions.
    top->SetVisible(true);
    // Placed at 31, just below the first top panel's 0 to 30, so it sorts after that one and is
    // then pulled up to 30. Its 15 pixels push the client panel down to 45.
    TPanel* second = NewPanel(f.Form, alTop, 10, 15, 31);
    EXPECT_EQ(second->Top(), 30);
    EXPECT_EQ(client->Top(), 45);
    // The parent's children go with it.
    EXPECT_EQ(f.Form->ControlCount(), 7);
}

TEST(UiKit, ControlsAlignedToAnEdgeStackInTheOrderTheyWereAligned) {
    // Made as forms are built in code: parent, size, alignment; each new one goes after those at its edge.
    struct TCase {
        TAlign Align;
        // Where the n-th control (0-based, each 20 pixels deep) must be.
        std::function<TRect(int)> Expected;
    };
    // The first control sits at the edge itself and later ones go inwards. At the bottom, control
    // 0 is at 200 - 20 = 180 and control 1 at 160; at the right, control 0 is at 280 and control 1
    // at 260.
    const TCase cases[] = {
        {alTop, [](int n) { return TRect{0, 20 * n, 300, 20}; }},
        {alBottom, [](int n) { return TRect{0, 200 - 20 * (n + 1), 300, 20}; }},
        {alLeft, [](int n) { return TRect{20 * n, 0, 20, 200}; }},
        {alRight, [](int n) { return TRect{300 - 20 * (n + 1), 0, 20, 200}; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Align));
        TOwnerForm f;
        std::vector<TControl*> made;
        for (int n = 0; n < 4; ++n) {
            // Edits and labels alternate, so the order is seen to hold across different kinds of
            // control and not only among equal ones.
            auto* control = n % 2 ? static_cast<TControl*>(Rtl::New<TLabel>(f.Form)) : Rtl::New<TEdit>(f.Form);
            control->SetParent(f.Form);
            // Only the depth away from the edge is set. The length along the edge comes from the
            // form: 300 for top and bottom, 200 for left and right.
            if (c.Align == alTop || c.Align == alBottom)
                control->SetHeight(20);
            else
                control->SetWidth(20);
            control->SetAlign(c.Align);
            made.push_back(control);
        }
        for (int n = 0; n < 4; ++n) EXPECT_EQ(made[n]->BoundsRect(), c.Expected(n)) << n;
        // Aligned before it has a parent, a control still goes after the ones there.
        auto* late = Rtl::New<TPanel>(f.Form);
        // The position 0, 0 would put this panel first if it counted. Because it is aligned before
        // it gets a parent, it takes the fifth place instead, which is top 80 in the alTop case.
        late->SetBounds(0, 0, 20, 20);
        late->SetAlign(c.Align);
        late->SetParent(f.Form);
        EXPECT_EQ(late->BoundsRect(), c.Expected(4));
        // Moved by the code, an aligned control takes the place its position gives it.
        if (c.Align == alTop) {
            // Before the move the tops are 0, 20, 40, 60 and 80. The position 25 falls inside
            // control 1, which covers 20 to 40, so control 3 comes right after it at 40 and
            // control 2 moves down to 60.
            made[3]->SetTop(25); // within the second one: it comes after it
            EXPECT_EQ(made[3]->Top(), 40);
            EXPECT_EQ(made[2]->Top(), 60);
        }
    }
}

// The link between label and field is held twice, by the kit's label and as the buddy of the Qt
// label. Both are checked after each step, since a buddy that outlived its field would be a
// dangling pointer.
TEST(UiKit, ALabelTakesTheFocusToItsField) {
    TOwnerForm f;
    auto* label = Rtl::New<TLabel>(f.Form);
    label->SetParent(f.Form);
    label->SetCaption("&Name:");
    auto* edit = Rtl::New<TEdit>(f.Form);
    edit->SetParent(f.Form);
    label->SetFocusControl(edit);
    EXPECT_EQ(label->FocusControl(), edit);
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->buddy(), edit->Widget());
    // Freeing the field while the label lives on must clear the link on both sides without any
    // call on the label.
    edit->Free();
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(label->Widget())->buddy(), nullptr);
}

// Each case goes through four placements of the same dialog: opened for the first time, opened
// again at a place set by code, and moved past the top left and then the bottom right edge while
// on show. The cases are fractions of the real screen area, so the test doesn't depend on one
// screen size.
TEST(UiKit, AFormOpensCentredOnItsOwnerAndWhollyOnTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    ASSERT_GT(area.width(), 200);
    ASSERT_GT(area.height(), 200);
    // Uses the frame geometry, so the title bar and borders count as well; a window whose client
    // area alone fits is not inside.
    auto inside = [&](TForm* form) { return area.contains(form->Widget()->frameGeometry()); };
    struct TCase {
        const char* Name;
        QRect Owner;      // the owner window's place (empty: no owner)
        QSize Size;       // the dialog's size
        bool Centred;     // on the owner (or the screen)
    };
    const int w = area.width(), h = area.height();
    // With an area of 800 by 600 at 0, 0, the first owner is 400 by 300 at 200, 150 and its 200 by
    // 150 dialog fits when centred. In the third case the owner is 150 high at the top and the
    // dialog 300 high, so centring would put its top near 75 - 150 = -75. Such a dialog is moved
    // onto the screen and can't be centred, hence false.
    const TCase cases[] = {
        {"on its owner", QRect(area.x() + w / 4, area.y() + h / 4, w / 2, h / 2), QSize(w / 4, h / 4), true},
        {"on the screen", QRect(), QSize(w / 3, h / 3), true},
        {"owner at the top edge, dialog taller", QRect(area.x(), area.y(), w / 2, h / 4), QSize(w / 4, h / 2), false},
        {"owner at the bottom right", QRect(area.right() - 60, area.bottom() - 40, 60, 40), QSize(w / 3, h / 3),
         false},
        {"larger than the screen", QRect(area.x() + 10, area.y() + 10, 100, 100), QSize(w + 200, h + 150), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* owner = Rtl::New<TForm>(nullptr);
        owner->SetBounds(c.Owner.x(), c.Owner.y(), c.Owner.width(), c.Owner.height());
        // With an empty rectangle the owner exists but is never shown, and the dialog is then
        // expected in the middle of the screen area.
        if (!c.Owner.isEmpty()) owner->Show();
        // Showing and moving a window take effect through events, so they are processed before a
        // geometry is read or another window is placed against it.
        QApplication::processEvents();
        auto* dialog = Rtl::New<TForm>(owner);
        dialog->SetClientSize(c.Size.width(), c.Size.height());
        dialog->Show();
        QApplication::processEvents();
        const QRect frame = dialog->Widget()->frameGeometry();
        EXPECT_TRUE(inside(dialog)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.Centred) {
            const QPoint centre = c.Owner.isEmpty() ? area.center() : owner->Widget()->frameGeometry().center();
            // Off by no more than the frame (not known of a window never on show, when no other one is).
            EXPECT_LE((frame.center() - centre).manhattanLength(), 4) << frame.center().x() << "," << frame.center().y();
        }
        // Placed by the code, a form keeps its place when it lies on the screen.
        dialog->Hide();
        const QPoint placed(area.x() + 5, area.y() + 7);
        // Set while the dialog is hidden, and the next Show must not centre it again: a place
        // given by code wins as long as the window fits there.
        dialog->SetBounds(placed.x(), placed.y(), 50, 40);
        dialog->Show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->Widget()->geometry().topLeft(), placed);
        // Moved by the code while on show (a saved place restored) beyond the screen's edge: back on the screen.
        dialog->SetBounds(area.x() - 70, area.y() - 90, 50, 40);
        QApplication::processEvents();
        EXPECT_TRUE(inside(dialog)) << dialog->Widget()->frameGeometry().x() << "," << dialog->Widget()->frameGeometry().y();
        // Starts about 10 pixels inside the right and bottom edges with a size of 50 by 40, so
        // roughly 40 pixels in width and 30 in height would hang over.
        dialog->SetBounds(area.right() - 10, area.bottom() - 10, 50, 40);
        QApplication::processEvents();
        EXPECT_TRUE(inside(dialog)) << dialog->Widget()->frameGeometry().x() << "," << dialog->Widget()->frameGeometry().y();
        // Frees the dialog too, which was made with this form as its owner.
        owner->Free();
    }
}

// The check reads the transient parent of the native window, which is what keeps one window in
// front of another. The modal dialog is tested first, then freed, so that the second half runs
// with no modal window up.
TEST(UiKit, AWindowOpenedWhileAModalOneIsUpBelongsToTheModalOneElseToItsOwner) {
    auto* main = Rtl::New<TForm>(nullptr);
    main->Show();
    auto* dialog = Rtl::New<TForm>(main);
    // Set before Show, because Qt does not apply a change of modality to a window that is already
    // visible.
    dialog->Widget()->setWindowModality(Qt::ApplicationModal);
    dialog->Show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog->Widget());
    // A widget has a window handle only once its native window has been created; the assertion
    // guards the dereference that follows.
    ASSERT_NE(dialog->Widget()->windowHandle(), nullptr);
    EXPECT_EQ(dialog->Widget()->windowHandle()->transientParent(), main->Widget()->windowHandle());
    // A message owned by the main window, opened from the dialog's work: in front of the dialog.
    auto* message = Rtl::New<TForm>(main);
    // The owner is the main form, yet the expected transient parent is the dialog: an active modal
    // window takes precedence over the owner. Parented to the main window, the message could end
    // up behind the dialog that blocks it.
    message->Show();
    QApplication::processEvents();
    ASSERT_NE(message->Widget()->windowHandle(), nullptr);
    EXPECT_EQ(message->Widget()->windowHandle()->transientParent(), dialog->Widget()->windowHandle());
    message->Free();
    dialog->Free();
    // No modal window: a window belongs to its owner's; a window without an owner to none.
    auto* child = Rtl::New<TForm>(main);
    child->Show();
    auto* alone = Rtl::New<TForm>(nullptr);
    alone->Show();
    QApplication::processEvents();
    EXPECT_EQ(child->Widget()->windowHandle()->transientParent(), main->Widget()->windowHandle());
    EXPECT_EQ(alone->Widget()->windowHandle()->transientParent(), nullptr);
    alone->Free();
    child->Free();
    main->Free();
}

// A key press is sent to the edit and the clicks on the button are counted. The edit doesn't use
// the key, so it travels on to the form, which has to find the default button. The table varies
// one condition at a time: default, enabled, and the modifiers.
TEST(UiKit, EnterThatNoFieldTakesPressesTheDefaultButton) {
    struct TCase {
        const char* Name;
        bool Default;
        bool Enabled;
        Qt::KeyboardModifiers Modifiers;
        int Pressed;
    };
    const TCase cases[] = {{"default and enabled", true, true, Qt::NoModifier, 1},
                           {"default, keypad Enter", true, true, Qt::KeypadModifier, 1},
                           {"not the default", false, true, Qt::NoModifier, 0},
                           {"default but disabled", true, false, Qt::NoModifier, 0},
                           {"with Ctrl held", true, true, Qt::ControlModifier, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOwnerForm f;
        auto* edit = Rtl::New<TEdit>(f.Form);
        edit->SetParent(f.Form);
        auto* button = Rtl::New<TButton>(f.Form);
        button->SetParent(f.Form);
        button->SetCaption("OK");
        static_cast<QPushButton*>(button->Widget())->setDefault(c.Default);
        button->SetEnabled(c.Enabled);
        int pressed = 0;
        button->OnClick = [&](Rtl::TObject*) { ++pressed; };
        f.Form->Show();
        QApplication::processEvents();
        // Qt has two key codes here: Key_Enter for the keypad and Key_Return for the main key. The
        // keypad modifier is allowed and must still press the button, while Ctrl must not.
        const Qt::Key key = c.Modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
        QKeyEvent press(QEvent::KeyPress, key, c.Modifiers, "\r");
        // sendEvent delivers the event before it returns, so the count can be checked at once
        // without running the event loop.
        QApplication::sendEvent(edit->Widget(), &press);
        EXPECT_EQ(pressed, c.Pressed);
    }
}

TEST(UiKit, SplitterResizesAndMaximisesTheControlBeforeIt) {
    TOwnerForm f;
    TPanel* upper = NewPanel(f.Form, alTop, 10, 50);
    auto* splitter = Rtl::New<TSplitter>(f.Form);
    splitter->SetParent(f.Form);
    // The top of 50 is the lower edge of the upper panel, so among the alTop controls the splitter
    // sorts right after that panel, and FindControl gives the panel as the one to resize.
    splitter->SetBounds(0, 50, 10, 5);
    splitter->SetAlign(alTop);
    TPanel* lower = NewPanel(f.Form, alClient, 1, 1);
    EXPECT_EQ(splitter->FindControl(), upper);
    EXPECT_EQ(splitter->Top(), 50);
    int moved = 0;
    splitter->OnMoved = [&](Rtl::TObject*) { ++moved; };
    // The upper panel grows from 50 to 70 and the splitter follows it. The lower panel then starts
    // at 70 + 5 = 75 and keeps 200 - 75 = 125.
    splitter->DragBy(20);
    EXPECT_EQ(upper->Height(), 70);
    EXPECT_EQ(splitter->Top(), 70);
    EXPECT_EQ(lower->BoundsRect(), (TRect{0, 75, 300, 125}));
    splitter->DragBy(-100); // never below its minimum
    EXPECT_EQ(upper->Height(), splitter->MinSize);
    // The button maximises the upper control and gives its size back.
    splitter->ClickButton();
    EXPECT_TRUE(splitter->Maximized());
    EXPECT_EQ(upper->Height(), 195);
    EXPECT_EQ(lower->Height(), 0);
    splitter->ClickButton();
    EXPECT_FALSE(splitter->Maximized());
    EXPECT_EQ(upper->Height(), splitter->MinSize);
    // Two drags and two button clicks, each told once; the drag that was cut short at the minimum
    // counts as well.
    EXPECT_EQ(moved, 4);
}

// OnUpdate copies a flag into Enabled, so the state of the action shows whether an update pass has
// run. The first pass comes from a real event loop, the later ones from direct calls of
// ProcessIdle.
TEST(UiKit, ActionsAreUpdatedWhenTheProgramGoesIdle) {
    auto* list = Rtl::New<TActionList>(nullptr);
    auto* action = Rtl::New<TAction>(list);
    action->SetActionList(list);
    int updates = 0, runs = 0;
    bool allowed = false;
    action->OnUpdate = [&](Rtl::TObject*) {
        ++updates;
        action->Enabled = allowed;
    };
    action->OnExecute = [&](Rtl::TObject*) { ++runs; };
    // The event loop going idle runs the updates.
    QEventLoop loop;
    // Gives the loop 30 ms in which it has nothing to do, then ends it; without the timer exec
    // would not return.
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(updates, 0);
    EXPECT_FALSE(action->Enabled);
    // A disabled action refuses to run and says so. The final count of one run confirms that
    // OnExecute was not called here.
    EXPECT_FALSE(action->Execute());
    allowed = true;
    ProcessIdle();
    EXPECT_TRUE(action->Enabled);
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(runs, 1);
    // An action list that went is not updated any more.
    list->Free();
    const int before = IdlePassCount();
    ProcessIdle();
    EXPECT_EQ(IdlePassCount(), before + 1);
}

// Records the components it is told are going away. The pointers in Gone are only compared as
// addresses; the component behind one is being destroyed and must not be used.
class TWatcher : public TUiComponent {
    TN_CLASS(TWatcher, TUiComponent)
public:
    using TUiComponent::TUiComponent;
    std::vector<TUiComponent*> Gone;

protected:
    void Notification(TUiComponent* c, TOperation op) override {
        // The operation is checked because the same method can also report other operations, which
        // would otherwise be counted as removals.
        if (op == opRemove) Gone.push_back(c);
    }
};
const UiKit::TComponentClassInfo* WatcherClass() { return ComponentClass<TWatcher>(); }

TEST(UiKit, FreeNotificationAndCreationByRegisteredClass) {
    auto* watcher = Rtl::New<TWatcher>(nullptr);
    auto* other = Rtl::New<TWatcher>(nullptr);
    // Neither component owns the other, so the watcher hears of the removal because it asked for
    // it here. The size of 1 also shows that it is told once and not twice.
    watcher->FreeNotification(other);
    other->Free();
    ASSERT_EQ(watcher->Gone.size(), 1u);
    EXPECT_EQ(watcher->Gone[0], other);
    RegisterComponentClass(WatcherClass());
    // The lookup ignores case: the class is registered as TWatcher and found as twatcher.
    TComponentClass cls = FindComponentClass("twatcher");
    ASSERT_EQ(cls, WatcherClass());
    TUiComponent* made = cls->Create(watcher);
    EXPECT_EQ(made->Owner(), watcher);
    EXPECT_STREQ(made->ClassType().Name, "TWatcher");
    // The registry is shared by the whole program, so the class is taken out again and later tests
    // don't find it.
    UnregisterComponentClass(WatcherClass());
    EXPECT_EQ(FindComponentClass("TWatcher"), nullptr);
    watcher->Free(); // frees what it owns
}

TEST(UiKit, OnlyTheHolderClearsTheScreensFocusHandler) {
    TScreen& screen = TScreen::Instance();
    int older = 0, newer = 0;
    // The first argument identifies the holder; the addresses of the two counters serve as
    // distinct keys. A second call replaces the handler and its holder, so from the next line on
    // only newer is in charge.
    screen.SetOnActiveControlChange(&older, [&] { ++older; });
    screen.SetOnActiveControlChange(&newer, [&] { ++newer; });
    // A holder that was replaced gets false and changes nothing. Otherwise an old holder that
    // shuts down late would remove the handler of its successor.
    EXPECT_FALSE(screen.ClearOnActiveControlChange(&older));
    EXPECT_TRUE(screen.HasActiveControlChange());
    // Focus moving between two edits of a shown form reaches the handler; the form follows its active control.
    TOwnerForm f;
    auto* a = Rtl::New<TControl>(f.Form);
    a->SetParent(f.Form);
    a->SetTabStop(true);
    auto* b = Rtl::New<TControl>(f.Form);
    b->SetParent(f.Form);
    b->SetTabStop(true);
    f.Form->Show();
    a->SetFocus();
    b->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.Form->ActiveControl(), b);
    // The first tab stop depends on the order of the controls and not on the focus, so it stays a
    // while b is active.
    EXPECT_EQ(f.Form->FindFirstTabStop(), a);
    EXPECT_EQ(older, 0);
    // The handler refers to a local of this test and the screen object outlives the test, so it
    // has to be cleared before the function ends.
    EXPECT_TRUE(screen.ClearOnActiveControlChange(&newer));
    EXPECT_FALSE(screen.HasActiveControlChange());
    // The form must drop its active control when that control is freed, or ActiveControl would
    // return a dangling pointer.
    b->Free();
    EXPECT_EQ(f.Form->ActiveControl(), nullptr);
}

TEST(UiKit, BusySectionsNest) {
    EXPECT_EQ(TScreen::Instance().BusyCount(), 0);
    {
        // Each object adds one to the count while it lives. The override cursor has to stay until
        // the outer one is gone too, so both the count and Qt's cursor are checked after the
        // block.
        TBusyCursor outer;
        TBusyCursor inner;
        EXPECT_EQ(TScreen::Instance().BusyCount(), 2);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(TScreen::Instance().BusyCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        // Returning false passes the event on, so the widget still paints as usual while it is
        // being counted.
        return false;
    }
};

TEST(UiKit, TheMainFormPaintsAtOnceWhenAskedAndIsForgottenOnlyByItself) {
    TScreen& screen = TScreen::Instance();
    TForm* main = Rtl::New<TForm>(nullptr);
    TForm* other = Rtl::New<TForm>(nullptr);
    main->Show();
    QApplication::processEvents();
    TPaintCounter counter;
    // Installed after the form was shown and its events processed, so the paints of the first
    // showing are not in the count.
    main->Widget()->installEventFilter(&counter);
    screen.UpdateMainForm(); // none registered: nothing happens
    EXPECT_EQ(counter.Paints, 0);
    screen.SetMainForm(main);
    EXPECT_EQ(screen.MainForm(), main);
    screen.UpdateMainForm(); // painted before the call returns, without an event loop
    EXPECT_EQ(counter.Paints, 1);
    // Only the registered form can take itself out. A different form that closes and calls this
    // must leave the registration alone.
    screen.ForgetMainForm(other);
    EXPECT_EQ(screen.MainForm(), main);
    screen.ForgetMainForm(main);
    EXPECT_EQ(screen.MainForm(), nullptr);
    main->Widget()->removeEventFilter(&counter);
    other->Free();
    main->Free();
}

// Rows of texts for the grid.
class TRows : public ITreeListData {
public:
    std::vector<std::vector<std::string>> Cells{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    int RowCount() override { return static_cast<int>(Cells.size()); }
    std::string CellText(int r, int c) override { return Cells[r][c]; }
    bool SetCellText(int r, int c, const std::string& t) override {
        // One fixed text is turned down, which lets a test see what the grid does when its data
        // refuses an edit.
        if (t == "refused") return false;
        Cells[r][c] = t;
        return true;
    }
};

TEST(UiKit, TreeListFitsItsColumnsIntoItsWidthOrToTheirContent) {
    TRows rows;
    // Makes the first column's content far wider than its 60 pixels, while the second holds single
    // digits, so fitting to content must give clearly different widths.
    rows.Cells[1][0] = std::string(40, 'W');
    TOwnerForm f;
    f.Form->SetBounds(0, 0, 500, 200);
    auto* grid = Rtl::New<TTreeList>(f.Form);
    grid->SetParent(f.Form);
    grid->SetAlign(alClient);
    for (const char* caption : {"Name", "Count"}) {
        TTreeListColumn column;
        column.Caption = caption;
        column.Width = 60;
        grid->AddColumn(column);
    }
    grid->SetData(&rows);
    f.Form->Show();
    auto* view = grid->Widget()->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    EXPECT_FALSE(grid->AutoWidth());
    EXPECT_EQ(header->sectionSize(0), 60);
    grid->SetAutoWidth(true);
    // The header's length is the sum of its sections, so equality means that the columns fill the
    // view exactly, with neither a gap nor an overhang.
    EXPECT_EQ(header->length(), view->viewport()->width());
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Off again, the columns keep their own widths.
    grid->SetAutoWidth(false);
    EXPECT_EQ(header->sectionSize(0), 60);
    EXPECT_EQ(header->sectionSize(1), 60);
    int changed = 0;
    grid->OnColumnWidthChanged = [&](TTreeList*) { ++changed; };
    // Both columns are fitted in this one call, and the width handler is expected to run once for
    // the call and not once per column.
    grid->BestFitColumns();
    EXPECT_GE(header->sectionSize(0), view->fontMetrics().horizontalAdvance(QString(40, 'W')));
    EXPECT_LT(header->sectionSize(1), header->sectionSize(0));
    EXPECT_EQ(grid->ColumnWidth(0), header->sectionSize(0));
    EXPECT_EQ(changed, 1);
}

// A cell keeps its shaped text between paints: what is drawn still follows the cell's text and its column's width.
TEST(UiKit, TreeListRedrawsACellWhoseTextOrWidthChanged) {
    TRows rows;
    TOwnerForm f;
    f.Form->SetBounds(0, 0, 300, 200);
    auto* grid = Rtl::New<TTreeList>(f.Form);
    grid->SetParent(f.Form);
    grid->SetAlign(alClient);
    TTreeListColumn name;
    name.Caption = "Name";
    name.Width = 40;
    grid->AddColumn(name);
    grid->SetData(&rows);
    f.Form->Show();
    auto* view = grid->Widget()->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QWidget* port = view->viewport();
    // Renders the viewport into an image straight away, with no need for a paint event. The white
    // background is filled in first so that two images can be compared pixel by pixel.
    auto paint = [&] {
        QImage image(port->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        port->render(&image);
        return image;
    };
    // Counts the pixels darker than the middle of the 0 to 255 grey range, as a measure of how
    // much text is drawn.
    auto ink = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ++dark;
        return dark;
    };
    const QImage first = paint();
    EXPECT_GT(ink(first), 0) << "the texts are drawn";
    rows.Cells[0][0] = "WWWWWWWWWW";
    // Writing to Cells tells the grid nothing. RefreshCell is what makes it drop the shaped text
    // it kept and read the cell again.
    grid->RefreshCell(0, 0);
    const QImage changed = paint();
    EXPECT_NE(changed, first);
    // Elided into the narrow column, the long text draws no further than the column.
    for (int y = 0; y < changed.height(); ++y)
        for (int x = 40; x < changed.width(); ++x)
            ASSERT_GE(qGray(changed.pixel(x, y)), 128) << x << "," << y;
    rows.Cells[0][0] = "a";
    grid->RefreshCell(0, 0);
    EXPECT_EQ(paint(), first) << "the earlier text is not kept";
    rows.Cells[0][0] = "WWWWWWWWWW";
    grid->RefreshCell(0, 0);
    EXPECT_EQ(paint(), changed);
    // Wider, the text is elided less.
    grid->SetColumnWidth(0, 200);
    const QImage wide = paint();
    EXPECT_GT(ink(wide), ink(changed));
    // Back at 40 the image must equal the earlier one exactly, so the text shaped for a width of
    // 200 may not be reused.
    grid->SetColumnWidth(0, 40);
    EXPECT_EQ(paint(), changed);
    // Drawn as the style draws the same texts in a plain view: elided, placed and coloured alike.
    QStandardItemModel plain(3, 1);
    // The first row still holds the long text, so this view shows the same content as the image in
    // changed. The model takes ownership of the items.
    for (int r = 0; r < 3; ++r) plain.setItem(r, 0, new QStandardItem(QString::fromStdString(rows.Cells[r][0])));
    QTreeView other;
    other.setRootIsDecorated(false);
    other.setUniformRowHeights(true);
    other.setModel(&plain);
    other.header()->setStretchLastSection(false);
    other.resize(view->size());
    other.show();
    other.setColumnWidth(0, 40);
    other.setCurrentIndex(view->currentIndex());
    QImage reference(other.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    other.viewport()->render(&reference);
    EXPECT_EQ(reference.copy(0, 0, 40, 60), changed.copy(0, 0, 40, 60));
}

TEST(UiKit, TreeListShowsEditsAndSelectsRanges) {
    TRows rows; // outlives the grid
    TOwnerForm f;
    auto* grid = Rtl::New<TTreeList>(f.Form);
    grid->SetParent(f.Form);
    grid->SetAlign(alClient);
    TTreeListColumn name;
    name.Caption = "Name";
    name.FieldName = "Name";
    grid->AddColumn(name);
    TTreeListColumn count;
    count.Caption = "Count";
    count.Editor = ekSpin;
    count.Width = 60;
    grid->AddColumn(count);
    grid->SetData(&rows);
    f.Form->Show();
    EXPECT_EQ(grid->NodeCount(), 3);
    EXPECT_EQ(grid->CellText(1, 0), "b");
    EXPECT_EQ(grid->ColumnWidth(1), 60);
    // The cell-draw hook changes what is drawn.
    grid->OnCustomDrawCell = [](int row, int column, TCellStyle& s) {
        if (row == 2) s.Color = 0xFFFF0000;
    };
    EXPECT_EQ(grid->CellStyle(2, 0).Color, 0xFFFF0000u);
    EXPECT_EQ(grid->CellStyle(1, 0).Color, 0xFFFFFFFFu);
    // A text editor commits its text; a refused text leaves the cell.
    ASSERT_TRUE(grid->EditCell(0, 0));
    auto* edit = qobject_cast<QLineEdit*>(grid->ActiveEditor());
    ASSERT_NE(edit, nullptr);
    edit->setText("z");
    // Posting the editor hands its text to SetCellText of the data, which is why the result is
    // read from rows and not from the grid.
    grid->PostEditor();
    EXPECT_EQ(rows.Cells[0][0], "z");
    ASSERT_TRUE(grid->EditCell(0, 0));
    qobject_cast<QLineEdit*>(grid->ActiveEditor())->setText("refused");
    grid->PostEditor();
    EXPECT_EQ(rows.Cells[0][0], "z");
    // The editing hook may forbid an edit; a read-only column has none.
    grid->OnEditing = [](TTreeList*, int row, int, bool& allow) { allow = row != 1; };
    EXPECT_FALSE(grid->EditCell(1, 0));
    grid->Column(1).ReadOnly = true;
    // The hook allows row 0, so this refusal comes from the read-only column alone.
    EXPECT_FALSE(grid->EditCell(0, 1));
    // Header clicks, sort marks and title lines.
    int clicked = -1;
    grid->OnHeaderClick = [&](TTreeList*, int column) { clicked = column; };
    grid->ClickHeader(1);
    EXPECT_EQ(clicked, 1);
    grid->SetSortMark(1, smDown);
    EXPECT_EQ(grid->Column(1).SortMark, smDown);
    EXPECT_EQ(grid->Column(0).SortMark, smNone);
    grid->SetTitleLines({"Experiment: E1"});
    EXPECT_EQ(grid->TitleText(), "Experiment: E1");
    // Ranges of rows, and the columns a range covers.
    grid->StartRange(0);
    // Both ends belong to the range: from 0 to 2 makes three rows.
    grid->EndRange(2);
    EXPECT_EQ(grid->GetRange(), std::make_pair(0, 2));
    EXPECT_EQ(grid->GetSelectedRowCount(), 3);
    grid->OnIncludeColumn = [](TTreeList*, int column) { return column != 1; };
    EXPECT_EQ(grid->RangeColumns(), std::vector<int>{0});
    // Column indices follow the current order, so after the move index 0 is the Count column.
    grid->MoveColumn(1, 0);
    EXPECT_EQ(grid->Column(0).Caption, "Count");
}

TEST(UiKit, SpeedButtonsToggleOrTakeTheirGroupUp) {
    TOwnerForm owner;
    TSpeedButton* buttons[3];
    // A reference to the pointer, so that the assignment fills the array and not a copy of its
    // element.
    for (auto*& b : buttons) {
        b = Rtl::New<TSpeedButton>(owner.Form);
        b->SetParent(owner.Form);
        b->GroupIndex = 1;
    }
    buttons[2]->GroupIndex = 2;
    buttons[2]->AllowAllUp = true;
    int clicks = 0;
    // Adds one only when the sender is this very button, so a wrong sender would show up as a
    // missing click.
    buttons[0]->OnClick = [&](Rtl::TObject* sender) { clicks += sender == buttons[0]; };
    buttons[0]->Click();
    EXPECT_TRUE(buttons[0]->Down());
    EXPECT_EQ(clicks, 1);
    buttons[0]->Click();
    EXPECT_TRUE(buttons[0]->Down()) << "without AllowAllUp a down button stays down";
    buttons[2]->SetDown(true);
    buttons[1]->Click();
    EXPECT_FALSE(buttons[0]->Down()) << "the group's other button goes up";
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_TRUE(buttons[2]->Down()) << "another group is left alone";
    buttons[2]->Click();
    EXPECT_FALSE(buttons[2]->Down()) << "AllowAllUp toggles";
    // A click on the widget goes the same way.
    static_cast<QAbstractButton*>(buttons[2]->Widget())->click();
    EXPECT_TRUE(buttons[2]->Down());
    EXPECT_TRUE(static_cast<QAbstractButton*>(buttons[2]->Widget())->isChecked());
    auto* plain = Rtl::New<TSpeedButton>(owner.Form);
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down()) << "no group: never down";

    auto* spin = Rtl::New<TSpinEdit>(owner.Form);
    int changes = 0;
    spin->OnChange = [&](Rtl::TObject*) { ++changes; };
    spin->SetValue(5);
    // Setting the same value again is no change, so the count stays at 1.
    spin->SetValue(5);
    EXPECT_EQ(changes, 1);
    // The value 5 lies above the new maximum and is cut to 3, which is told like any other change.
    spin->SetRange(1, 3);
    EXPECT_EQ(spin->Value(), 3);
    EXPECT_EQ(changes, 2) << "a range that moves the value changes it";
}

// Checks for each control which names can be reached through the published properties and events
// and which can't, then uses them by name and reads the result through the ordinary methods.
TEST(UiKit, EditControlsPublishTheirValuesAndEventsByName) {
    TOwnerForm owner;
    auto* edit = Rtl::New<TEdit>(owner.Form);
    auto* spin = Rtl::New<TSpinEdit>(owner.Form);
    auto* track = Rtl::New<TTrackBar>(owner.Form);
    auto* label = Rtl::New<TLabel>(owner.Form);
    struct TCase {
        TControl* Control;
        const char* Value;
        std::vector<const char*> Events;
        std::vector<const char*> Absent;
    };
    const TCase cases[] = {
        {edit, "Text", {"OnExit", "OnKeyUp"}, {"Value", "Position", "OnChange", "OnSpinned"}},
        {spin, "Value", {"OnExit", "OnKeyUp", "OnSpinned"}, {"Text", "Position", "OnChange"}},
        {track, "Position", {"OnChange", "OnExit", "OnKeyUp"}, {"Text", "Value", "OnSpinned"}},
        {label, "Caption", {}, {"Text", "OnExit", "OnKeyUp"}},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(Rtl::IsPublishedProp(c.Control, c.Value)) << c.Value;
        for (const char* e : c.Events) EXPECT_TRUE(c.Control->EventByName(e)) << c.Value << " " << e;
        for (const char* a : c.Absent) {
            EXPECT_FALSE(c.Control->EventByName(a)) << c.Value << " " << a;
            // In this table the names that start with O are events and the rest are value
            // properties. A value name is therefore checked a second time, as a property.
            if (a[0] != 'O') {
                EXPECT_FALSE(Rtl::IsPublishedProp(c.Control, a)) << c.Value << " " << a;
            }
        }
    }
    EXPECT_FALSE(edit->EventByName("OnResize")) << "held by every control, published by none of these";
    Rtl::SetStrProp(edit, Rtl::GetPropInfo(edit, "Text"), "12.5");
    EXPECT_EQ(edit->Text(), "12.5");
    Rtl::SetOrdProp(spin, Rtl::GetPropInfo(spin, "Value"), 7);
    EXPECT_EQ(spin->Value(), 7);
    int changes = 0, spins = 0, exits = 0;
    std::vector<int> keys;
    *track->EventByName("OnChange").Notify = [&](Rtl::TObject*) { ++changes; };
    Rtl::SetOrdProp(track, Rtl::GetPropInfo(track, "Position"), 4);
    EXPECT_EQ(track->Position(), 4);
    EXPECT_EQ(changes, 1);
    spin->OnSpinned = [&](Rtl::TObject*) { ++spins; };
    // Spin adds to the current value: 7 + 2 = 9. It reports through OnSpinned, which the table
    // lists apart from OnChange.
    spin->Spin(2);
    EXPECT_EQ(spin->Value(), 9);
    EXPECT_EQ(spins, 1);
    *edit->EventByName("OnExit").Notify = [&](Rtl::TObject* s) { exits += s == edit; };
    *edit->EventByName("OnKeyUp").Key = [&](Rtl::TObject*, std::uint16_t& key) { keys.push_back(key); };
    // Qt's code for Return doesn't fit the handler's 16-bit key, so the control has to translate
    // it; 13 is expected. The letter A arrives as 65.
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent a(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(edit->Widget(), &a);
    QCoreApplication::sendEvent(edit->Widget(), &enter);
    QFocusEvent out(QEvent::FocusOut);
    // The focus event is sent directly, so OnExit can be tested on a form that is never shown.
    QCoreApplication::sendEvent(edit->Widget(), &out);
    EXPECT_EQ(keys, (std::vector<int>{65, 13}));
    EXPECT_EQ(exits, 1);
}

// The menu empties and refills itself each time it opens, even when its own item's handler opens
// it. The point is that the popup whose handler is still running must not be destroyed under it,
// which a guarded pointer observes from inside that handler.
TEST(UiKit, APopupMenuFilledAfreshAsItOpensOpensAgainAndAgain) {
    TOwnerForm f;
    f.Form->Show();
    auto* menu = Rtl::New<TPopupMenu>(f.Form);
    int opened = 0;
    std::vector<std::string> chosen;
    // The menu on show, and whether it was still there when its item's handler had opened the menu again.
    QPointer<QWidget> onShow;
    std::vector<bool> keptWhileItsHandlerRan;
    // Filled as it opens; its item opens it once more (from inside the item's own handler).
    menu->OnPopup = [&](Rtl::TObject* sender) {
        auto* m = static_cast<TPopupMenu*>(sender);
        m->Clear();
        ++opened;
        // The handler reads opened by reference, at the time of the choice. Choosing Item 2 finds
        // 2, records it and opens the menu a third time; choosing Item 3 finds 3, which is not
        // below 3, so nothing opens and the steps end.
        m->Add("Item " + std::to_string(opened), [&](Rtl::TObject*) {
            chosen.push_back("Item " + std::to_string(opened));
            if (opened < 3) menu->Popup(f.Form, 5, 5);
            keptWhileItsHandlerRan.push_back(!onShow.isNull());
        });
    };
    struct TStep {
        std::function<void()> Open;
        std::vector<std::string> Shown;
    };
    const TStep steps[] = {
        {[&] { menu->Popup(f.Form, 5, 5); }, {"Item 1"}},
        {[&] { menu->Popup(f.Form, 5, 5); }, {"Item 2"}}, // while it is on show
        {[&] { EXPECT_TRUE(menu->ChooseShown("Item 2")); }, {"Item 3"}},
        {[&] { EXPECT_TRUE(menu->ChooseShown("Item 3")); }, {}},
    };
    for (const TStep& step : steps) {
        step.Open();
        QApplication::processEvents();
        EXPECT_EQ(menu->ShownCaptions(), step.Shown);
        EXPECT_EQ(menu->Count(), 1);
        // Taken after each step, so in the next step the handler checks the popup it was chosen
        // from and not the one it has just opened.
        onShow = QApplication::activePopupWidget();
        EXPECT_EQ(onShow.isNull(), step.Shown.empty());
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"Item 2", "Item 3"}));
    EXPECT_EQ(keptWhileItsHandlerRan, (std::vector<bool>{true, true}));
    // A menu freed by its own item's handler is left alone afterwards.
    auto* gone = Rtl::New<TPopupMenu>(nullptr);
    gone->Add("Free", [&](Rtl::TObject* sender) { static_cast<TPopupMenu*>(sender)->Free(); });
    gone->Popup(f.Form, 5, 5);
    EXPECT_TRUE(gone->ChooseShown("Free"));
    // Runs whatever was still queued when the menu was freed; such work must not reach the freed
    // menu.
    QApplication::processEvents();
}

// Counts what a collection is told.
class TCountedCollection : public TCollection {
    TN_CLASS(TCountedCollection, TCollection)
public:
    TCountedCollection() : TCollection(TListColumn::StaticClass()) {}
    std::vector<TCollectionItem*> Told;

protected:
    void Update(TCollectionItem* item) override { Told.push_back(item); }
};

TEST(UiKit, CollectionsKeepTheirItemsInOrderAndTellTheirChanges) {
    // The class given to a collection must be one of collection items. A list view is not, so the
    // constructor throws.
    EXPECT_THROW({ TCollection bad(TListView::StaticClass()); }, Rtl::EInvalidCast);
    TCountedCollection c;
    auto* first = static_cast<TListColumn*>(c.Add());
    // Adding changes the collection as a whole, so each of the two calls is told with null.
    auto* second = static_cast<TListColumn*>(c.Add());
    EXPECT_EQ(c.Told, (std::vector<TCollectionItem*>{nullptr, nullptr}));
    second->SetCaption("B");
    EXPECT_EQ(c.Told.back(), second);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(c.Items(1), second);
    // With two items the valid indices are 0 and 1; these are the nearest ones outside on either
    // side.
    for (int bad : {-1, 2}) {
        try {
            c.Items(bad);
            ADD_FAILURE() << bad;
        } catch (const Rtl::EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    // IDs stay with their items; a freed item leaves its collection.
    first->Free();
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(second->Index(), 0);
    // The index of the second item fell from 1 to 0 but its ID is still 1. The next item gets 2:
    // the freed ID 0 is not given out again.
    EXPECT_EQ(c.FindItemID(1), second);
    EXPECT_EQ(c.FindItemID(0), nullptr);
    EXPECT_EQ(c.Add()->ID(), 2);
    // Changes inside an update are told once, as a change of the whole collection.
    c.Told.clear();
    c.BeginUpdate();
    second->SetCaption("C");
    // Removes the item added just above with ID 2. Together with the caption change that makes two
    // changes, told as a single null when the update ends.
    c.Delete(1);
    c.EndUpdate();
    EXPECT_EQ(c.Told, (std::vector<TCollectionItem*>{nullptr}));
    TCountedCollection other;
    // Moving an item takes it out of its old collection, so it is never in both at once.
    second->SetCollection(&other);
    EXPECT_EQ(second->Collection(), &other);
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(other.Items(0), second);
}

TEST(UiKit, AListViewPublishesItsColumnsWhoseCaptionsRenameTheHeader) {
    TOwnerForm f;
    auto* view = Rtl::New<TListView>(f.Form);
    view->SetParent(f.Form);
    view->SetViewStyle(vsReport);
    view->AddColumn("Name", 40);
    view->AddColumn("Value", 60);
    auto* tree = static_cast<QTreeWidget*>(view->Widget());
    ASSERT_EQ(view->ColumnCount(), 2);
    const Rtl::TPropInfo* columns = Rtl::GetPropInfo(view, "Columns");
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->PropType->Kind, Rtl::tkClass);
    // Read-only concerns the property itself: the collection can't be replaced through it, but the
    // object it returns can still be changed, as the next steps do.
    EXPECT_TRUE(columns->IsReadOnly());
    auto* collection = dynamic_cast<TCollection*>(Rtl::GetObjectProp(view, columns));
    ASSERT_EQ(collection, view->Columns());
    TCollectionItem* item = collection->Items(1);
    // The caption is set on the column item alone; the item tells its collection and the view then
    // renames the header of the Qt widget.
    Rtl::SetStrProp(item, Rtl::GetPropInfo(item, "Caption"), "Wert");
    EXPECT_EQ(tree->headerItem()->text(1).toStdString(), "Wert");
    EXPECT_EQ(tree->headerItem()->text(0).toStdString(), "Name");
    Rtl::SetOrdProp(item, Rtl::GetPropInfo(item, "Width"), 80);
    EXPECT_EQ(view->ColumnWidth(1), 80);
    // A column the user dragged wider keeps its width when the columns change.
    tree->header()->resizeSection(0, 120);
    EXPECT_EQ(view->Columns()->Items(0)->Width(), 120);
    EXPECT_EQ(view->AddColumn("Unit", 30), 2);
    EXPECT_EQ(view->ColumnWidth(0), 120);
    EXPECT_EQ(view->ColumnWidth(2), 30);
    // The columns behind it move up: the one with the caption Wert becomes index 0 and brings its
    // width of 80 along.
    view->Columns()->Delete(0);
    ASSERT_EQ(view->ColumnCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0).toStdString(), "Wert");
    EXPECT_EQ(view->ColumnWidth(0), 80);
    // Items keep the one column they need after the last column goes.
    view->AddItem("row");
    view->Columns()->Clear();
    EXPECT_EQ(view->ColumnCount(), 1);
    EXPECT_EQ(tree->headerItem()->text(0).toStdString(), "");
}

} // namespace UiKitTests
