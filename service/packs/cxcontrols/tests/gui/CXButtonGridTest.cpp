/*
 * Checks a grid that lays out groups of buttons in cells, from the layout up to the handling of
 * mouse and keys. The tests fill the button list, ask the grid which button a cell shows, and send
 * Qt events to its widget at cell centres. A click or key passes through the enabled flags and the
 * OnCanSelect question before the button kind decides which buttons end up down. Further tests
 * cover sorting, hints, automatic size, movement over cells without a button, and the freeing of
 * the objects attached to buttons.
 */
#include "service/packs/cxcontrols/CXButtonGrid.h"

#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace CXButtonGridTests {

using namespace CXControls;
using namespace CxGuiTestAids;

// An object that tells when it goes.
struct TTracked : Rtl::TObject {
    explicit TTracked(int* freed) : Freed(freed) {}
    ~TTracked() override { ++*Freed; }
    int* Freed;
};

struct ButtonGridFixture : ::testing::Test {
    void SetUp() override {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(70, 70, 360, 240);
        Grid = Rtl::New<TCXButtonGrid>(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 320, 200);
    }
    void TearDown() override { delete Form; }
    // Gives "(none)" for a cell without a button, so a test can check empty cells and captions in
    // the same way.
    std::string CaptionAt(int col, int row) {
        std::string caption;
        int group = -1;
        TButtonData* data = nullptr;
        return Grid->GetCellValues(col, row, caption, group, data) ? caption : "(none)";
    }
    QPoint Centre(int col, int row) {
        const UiKit::TEdges r = Grid->CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // The last argument is the state of the buttons after the event, which is why a release passes
    // none although the left button caused it.
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QWidget* w = Grid->Widget();
        QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void Click(int col, int row) {
        Mouse(QEvent::MouseButtonPress, Centre(col, row), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, Centre(col, row), Qt::NoButton);
    }
    // The letters run on over the groups: sizes 5 and 2 give "a" to "e" in the first group and "f"
    // and "g" in the second.
    void Fill(std::initializer_list<int> groupSizes) {
        char name = 'a';
        for (int n : groupSizes) {
            const int g = Grid->ButtonList().AddButtons(-1);
            for (int i = 0; i < n; ++i)
                Grid->ButtonList().GetButtons(g)->Add(std::string(1, name++), -1, nullptr);
        }
    }
    UiKit::TForm* Form = nullptr;
    TCXButtonGrid* Grid = nullptr;
};

TEST_F(ButtonGridFixture, ColumnsFitTheWidthAndGroupsStartNewRows) {
    Fill({5, 2});
    EXPECT_EQ(Grid->GetColCount(), 4); // (320 - 20) div 75
    // Five buttons in four columns need two rows, and the second group starts a third one instead
    // of filling the gap behind "e".
    EXPECT_EQ(Grid->GetRowCount(), 3);
    EXPECT_EQ(CaptionAt(0, 2), "f"); // the second group's first button
    EXPECT_EQ(CaptionAt(0, 1), "e");
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(CaptionAt(c, 1), "(none)") << c;
    EXPECT_EQ(CaptionAt(2, 2), "(none)");
    EXPECT_FALSE(Grid->isValidCell(-1, 0));
    Grid->SetBounds(0, 0, 319, 200);
    // One pixel less is enough to lose a column: 299 div 75 is 3.
    EXPECT_EQ(Grid->GetColCount(), 3);
}

TEST_F(ButtonGridFixture, CaptionOrderAcrossGroupsIsKeptUntilAButtonChanges) {
    Grid->ButtonList().AddButtons(-1);
    Grid->ButtonList().AddButtons(-1);
    Grid->ButtonList().GetButtons(0)->Add("b", -1, nullptr);
    Grid->ButtonList().GetButtons(1)->Add("A", -1, nullptr);
    Grid->ButtonList().GetButtons(0)->Add("c", -1, nullptr);
    Grid->SetSortMode(smCaption);
    // Sorting by caption mixes the groups in one run of cells: "A" from the second group comes
    // before "b" and "c" from the first.
    EXPECT_EQ(CaptionAt(0, 0), "A");
    EXPECT_EQ(CaptionAt(1, 0), "b");
    EXPECT_EQ(CaptionAt(2, 0), "c");
    Grid->ButtonList().GetButtons(1)->SetCaption(0, "d");
    // The renamed button moves to the end, giving b, c, d. A sorted order kept from before the
    // change would still show it first.
    EXPECT_EQ(CaptionAt(0, 0), "b");
    EXPECT_EQ(CaptionAt(2, 0), "d");
    Grid->ButtonList().GetButtons(0)->Add("a", -1, nullptr);
    EXPECT_EQ(CaptionAt(0, 0), "a");
}

TEST_F(ButtonGridFixture, TheFourKinds) {
    Fill({3});
    Form->Show();
    Pump(20);
    TButtons* b = Grid->ButtonList().GetButtons(0);
    auto downs = [&] { return std::vector<bool>{b->GetDown(0), b->GetDown(1), b->GetDown(2)}; };
    // Each kind starts from the state the one before left behind, so the order of these blocks
    // matters.
    Grid->ButtonKind = bkNormal;
    Click(1, 0);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false}));
    Grid->ButtonKind = bkRadio;
    Click(1, 0);
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
    Click(1, 0); // the down one stays down
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
    Click(2, 0);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, true}));
    Grid->ButtonKind = bkRadioToggle;
    Click(2, 0); // releases it: none down
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false}));
    Click(0, 0);
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, false}));
    Grid->ButtonKind = bkToggleAll;
    Click(2, 0);
    // Buttons are independent here: pressing the third leaves the first one down.
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, true}));
    Click(0, 0);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, true}));
    // SetDown ends at the value for the toggle kinds.
    b->SetDown(1, true);
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, true}));
    Grid->ButtonKind = bkNormal;
    b->SetDown(0, true);
    // A normal button does not stay down, not even when SetDown asks for it.
    EXPECT_FALSE(b->GetDown(0));
    // Keys: Enter selects, Space selects on its release.
    Grid->ButtonKind = bkToggleAll;
    // The keys act on the current cell, so it is set to the first button, which is up at this
    // point.
    Grid->SetCol(0);
    QWidget* w = Grid->Widget();
    Key(w, Qt::Key_Return, QString());
    EXPECT_TRUE(b->GetDown(0));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(w, &press);
    // Press and release are sent apart to see the state between them: the press only marks the
    // grid as pressed, and the release toggles the first button, which Enter had put down, up
    // again.
    EXPECT_TRUE(Grid->Pressed());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(w, &release);
    EXPECT_FALSE(Grid->Pressed());
    EXPECT_FALSE(b->GetDown(0));
}

TEST_F(ButtonGridFixture, RefusalsDisabledButtonsAndADisabledGrid) {
    Fill({3});
    Form->Show();
    Pump(20);
    Grid->ButtonKind = bkToggleAll;
    TButtons* b = Grid->ButtonList().GetButtons(0);
    int selects = 0;
    std::vector<bool> askedDown;
    Grid->OnSelect = [&](Rtl::TObject*, const std::string&, bool, Rtl::TObject*, UiKit::TShiftState) {
        ++selects;
    };
    Grid->OnCanSelect = [&](Rtl::TObject*, const std::string&, bool down, Rtl::TObject*, UiKit::TShiftState,
                            bool& can) {
        askedDown.push_back(down);
        can = false;
    };
    Click(0, 0);
    EXPECT_FALSE(b->GetDown(0));
    EXPECT_EQ(selects, 0);
    // The question is asked once and carries the state before the click; after the refusal the
    // button stays up and OnSelect is not raised.
    EXPECT_EQ(askedDown, std::vector<bool>{false});
    Grid->OnCanSelect = nullptr;
    Click(0, 0);
    EXPECT_EQ(selects, 1);
    b->SetEnabled(1, false);
    Click(1, 0);
    EXPECT_FALSE(b->GetDown(1));
    EXPECT_EQ(selects, 1);
    // The disabled button's caption is embossed: highlight and shadow colours.
    QImage image = Grid->Widget()->grab().toImage();
    // The search stays five pixels inside the cell, to look at the caption and not at the edges of
    // the button.
    const UiKit::TEdges r = Grid->CellRect(1, 0);
    bool highlight = false, shadow = false;
    for (int y = r.Top + 5; y < r.Bottom - 5; ++y)
        for (int x = r.Left + 5; x < r.Right - 5; ++x) {
            highlight = highlight || image.pixelColor(x, y) == UiKit::ToQColor(UiKit::clBtnHighlight);
            shadow = shadow || image.pixelColor(x, y) == UiKit::ToQColor(UiKit::clBtnShadow);
        }
    EXPECT_TRUE(highlight);
    EXPECT_TRUE(shadow);
    Shot(Grid->Widget(), "buttongrid");
    // The grid's own switch stops mouse and keyboard alike, even for buttons that are enabled
    // themselves.
    Grid->SetGridEnabled(false);
    Click(2, 0);
    Key(Grid->Widget(), Qt::Key_Return, QString());
    EXPECT_FALSE(b->GetDown(2));
    EXPECT_EQ(selects, 1);
}

TEST_F(ButtonGridFixture, TheFirstHoverGivesAHint) {
    Fill({2});
    Form->Show();
    Pump(20);
    int asked = 0;
    Grid->OnGetHint = [&](Rtl::TObject*, const std::string& caption, Rtl::TObject*, std::string& hint) {
        ++asked;
        // The handler gets an empty text for each new cell, not the hint of the cell before.
        EXPECT_TRUE(hint.empty());
        hint = "Button " + caption;
    };
    Mouse(QEvent::MouseMove, Centre(0, 0), Qt::NoButton);
    EXPECT_EQ(Grid->Hint(), "Button a");
    Mouse(QEvent::MouseMove, Centre(0, 0) + QPoint(3, 0), Qt::NoButton);
    EXPECT_EQ(asked, 1); // the same cell asks once
    Mouse(QEvent::MouseMove, Centre(1, 0), Qt::NoButton);
    EXPECT_EQ(Grid->Hint(), "Button b");
    Mouse(QEvent::MouseMove, Centre(2, 0), Qt::NoButton); // no button there
    EXPECT_EQ(Grid->Hint(), "");
    // The empty cell clears the hint without asking, so the count stays at the two real buttons.
    EXPECT_EQ(asked, 2);
}

TEST_F(ButtonGridFixture, ObjectsAreFreedWithTheirButtons) {
    int freed = 0;
    const int g = Grid->ButtonList().AddButtons(-1);
    TButtons* b = Grid->ButtonList().GetButtons(g);
    b->Add("one", -1, new TTracked(&freed));
    b->Add("two", -1, new TTracked(&freed));
    b->Add("three", -1, new TTracked(&freed));
    b->Delete(0);
    EXPECT_EQ(freed, 1);
    // "two" has moved up to index 0 after the delete, and the search ignores case.
    EXPECT_EQ(b->IndexOf("TWO"), 0);
    Grid->ButtonList().AddButtons(2);
    Grid->ButtonList().GetButtons(1)->Add("four", -1, new TTracked(&freed));
    Grid->ButtonList().DeleteButtons(1);
    // Deleting a group frees the objects of its buttons; those of the other group are untouched.
    EXPECT_EQ(freed, 2);
    // The form goes inside the test because the objects count into a local variable, which would
    // no longer exist in TearDown. Clearing the pointer makes the delete there do nothing.
    delete Form;
    Form = nullptr;
    EXPECT_EQ(freed, 4);
}

TEST_F(ButtonGridFixture, AutoSizeTakesWholeButtons) {
    Grid->SetVertScrollBar(false);
    Grid->SetBounds(0, 0, 240, 80);
    Fill({6});
    int heightChanges = 0;
    Grid->OnHeightChanged = [&](Rtl::TObject*) { ++heightChanges; };
    Grid->SetAutoSize(true);
    EXPECT_EQ(Grid->GetColCount(), 3);
    EXPECT_EQ(Grid->GetRowCount(), 2);
    Grid->UpdateRowColCount();
    // Three columns of 75 are 225, and 4 more pixels make 229, so the 240 set before shrinks to
    // whole buttons.
    EXPECT_EQ(Grid->Width(), 229);
    EXPECT_EQ(Grid->Height(), 54);
    EXPECT_GE(heightChanges, 1);
    // Without a frame the grid keeps its size through its own re-layouts.
    Grid->SetBorderStyle(UiKit::bsNone);
    // Setting the size lays the grid out again, so an error of a few pixels would add up over the
    // rounds. The width must stay the same and be a multiple of 75.
    for (int i = 0; i < 3; ++i)
        Grid->UpdateRowColCount();
    const int w = Grid->Width(), h = Grid->Height();
    Grid->UpdateRowColCount();
    EXPECT_EQ(Grid->Width(), w);
    EXPECT_EQ(Grid->Height(), h);
    EXPECT_EQ(w % 75, 0);
    // An alignment ends AutoSize.
    Grid->SetAlign(UiKit::alTop);
    EXPECT_FALSE(Grid->AutoSize());
}

TEST_F(ButtonGridFixture, ArrowKeysWrapAndEndOnEmptyGrids) {
    // The cells are "a" to "d" in row 0, "e" alone in row 1, and "f" and "g" in row 2.
    Fill({5, 2});
    Form->Show();
    Pump(20);
    QWidget* w = Grid->Widget();
    Grid->SetCol(0);
    Grid->SetRow(0);
    Key(w, Qt::Key_Left);
    // Going left from the first cell wraps to "g" in column 1 of row 2, not to the empty last
    // column, and going right from there wraps back to the start.
    EXPECT_EQ(std::make_pair(Grid->Col(), Grid->Row()), std::make_pair(1, 2)); // last button of the last row
    Key(w, Qt::Key_Right);
    EXPECT_EQ(std::make_pair(Grid->Col(), Grid->Row()), std::make_pair(0, 0));
    Grid->SetCol(1);
    Key(w, Qt::Key_Down); // row 1 has no button in column 1
    EXPECT_EQ(Grid->Row(), 2);
    Key(w, Qt::Key_Up);
    EXPECT_EQ(Grid->Row(), 0);
    // With no button left the search for the next one has no target, so each key must give up
    // instead of looping forever.
    Grid->ButtonList().Clear();
    Key(w, Qt::Key_Left);
    Key(w, Qt::Key_Up);
    Key(w, Qt::Key_Down);
    EXPECT_EQ(Grid->Row(), 0);
}

} // namespace CXButtonGridTests
