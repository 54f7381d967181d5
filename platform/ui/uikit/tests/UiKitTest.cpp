// The user-interface kit on Qt's offscreen platform: alignment inside a parent, the splitter and its maximise
// button, actions updated when the program goes idle, free notification, creation by registered class, the
// screen's focus handler and the grid's columns, editors and ranges.

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace UiKitTests {

using namespace UiKit;

struct TOwnerForm {
    TOwnerForm() {
        Form = Rtl::New<TForm>(nullptr);
        Form->SetClientSize(300, 200);
    }
    ~TOwnerForm() { Form->Free(); }
    TForm* Form;
};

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
    EXPECT_EQ(client->BoundsRect(), (TRect{40, 30, 310, 250}));
    top->SetVisible(false);
    EXPECT_EQ(client->BoundsRect(), (TRect{40, 0, 310, 280}));
    // Two top controls stack in the order of their positions.
    top->SetVisible(true);
    TPanel* second = NewPanel(f.Form, alTop, 10, 15, 31);
    EXPECT_EQ(second->Top(), 30);
    EXPECT_EQ(client->Top(), 45);
    // The parent's children go with it.
    EXPECT_EQ(f.Form->ControlCount(), 7);
}

TEST(UiKit, SplitterResizesAndMaximisesTheControlBeforeIt) {
    TOwnerForm f;
    TPanel* upper = NewPanel(f.Form, alTop, 10, 50);
    auto* splitter = Rtl::New<TSplitter>(f.Form);
    splitter->SetParent(f.Form);
    splitter->SetBounds(0, 50, 10, 5);
    splitter->SetAlign(alTop);
    TPanel* lower = NewPanel(f.Form, alClient, 1, 1);
    EXPECT_EQ(splitter->FindControl(), upper);
    EXPECT_EQ(splitter->Top(), 50);
    int moved = 0;
    splitter->OnMoved = [&](Rtl::TObject*) { ++moved; };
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
    EXPECT_EQ(moved, 4);
}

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
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(updates, 0);
    EXPECT_FALSE(action->Enabled);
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

class TWatcher : public TUiComponent {
    TN_CLASS(TWatcher, TUiComponent)
public:
    using TUiComponent::TUiComponent;
    std::vector<TUiComponent*> Gone;

protected:
    void Notification(TUiComponent* c, TOperation op) override {
        if (op == opRemove) Gone.push_back(c);
    }
};
const UiKit::TComponentClassInfo* WatcherClass() { return ComponentClass<TWatcher>(); }

TEST(UiKit, FreeNotificationAndCreationByRegisteredClass) {
    auto* watcher = Rtl::New<TWatcher>(nullptr);
    auto* other = Rtl::New<TWatcher>(nullptr);
    watcher->FreeNotification(other);
    other->Free();
    ASSERT_EQ(watcher->Gone.size(), 1u);
    EXPECT_EQ(watcher->Gone[0], other);
    RegisterComponentClass(WatcherClass());
    TComponentClass cls = FindComponentClass("twatcher");
    ASSERT_EQ(cls, WatcherClass());
    TUiComponent* made = cls->Create(watcher);
    EXPECT_EQ(made->Owner(), watcher);
    EXPECT_STREQ(made->ClassType().Name, "TWatcher");
    UnregisterComponentClass(WatcherClass());
    EXPECT_EQ(FindComponentClass("TWatcher"), nullptr);
    watcher->Free(); // frees what it owns
}

TEST(UiKit, OnlyTheHolderClearsTheScreensFocusHandler) {
    TScreen& screen = TScreen::Instance();
    int older = 0, newer = 0;
    screen.SetOnActiveControlChange(&older, [&] { ++older; });
    screen.SetOnActiveControlChange(&newer, [&] { ++newer; });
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
    EXPECT_EQ(f.Form->FindFirstTabStop(), a);
    EXPECT_EQ(older, 0);
    EXPECT_TRUE(screen.ClearOnActiveControlChange(&newer));
    EXPECT_FALSE(screen.HasActiveControlChange());
    b->Free();
    EXPECT_EQ(f.Form->ActiveControl(), nullptr);
}

TEST(UiKit, BusySectionsNest) {
    EXPECT_EQ(TScreen::Instance().BusyCount(), 0);
    {
        TBusyCursor outer;
        TBusyCursor inner;
        EXPECT_EQ(TScreen::Instance().BusyCount(), 2);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(TScreen::Instance().BusyCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Rows of texts for the grid.
class TRows : public ITreeListData {
public:
    std::vector<std::vector<std::string>> Cells{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    int RowCount() override { return static_cast<int>(Cells.size()); }
    std::string CellText(int r, int c) override { return Cells[r][c]; }
    bool SetCellText(int r, int c, const std::string& t) override {
        if (t == "refused") return false;
        Cells[r][c] = t;
        return true;
    }
};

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
    grid->EndRange(2);
    EXPECT_EQ(grid->GetRange(), std::make_pair(0, 2));
    EXPECT_EQ(grid->GetSelectedRowCount(), 3);
    grid->OnIncludeColumn = [](TTreeList*, int column) { return column != 1; };
    EXPECT_EQ(grid->RangeColumns(), std::vector<int>{0});
    grid->MoveColumn(1, 0);
    EXPECT_EQ(grid->Column(0).Caption, "Count");
}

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
    spin->Spin(2);
    EXPECT_EQ(spin->Value(), 9);
    EXPECT_EQ(spins, 1);
    *edit->EventByName("OnExit").Notify = [&](Rtl::TObject* s) { exits += s == edit; };
    *edit->EventByName("OnKeyUp").Key = [&](Rtl::TObject*, std::uint16_t& key) { keys.push_back(key); };
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent a(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(edit->Widget(), &a);
    QCoreApplication::sendEvent(edit->Widget(), &enter);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit->Widget(), &out);
    EXPECT_EQ(keys, (std::vector<int>{65, 13}));
    EXPECT_EQ(exits, 1);
}

} // namespace UiKitTests
