/*
 * Exercises TEditGrid by sending synthetic key and mouse events to its widget and reading the
 * grid's state back. The fixture's handlers supply the cell texts and record committed values in
 * Sets, so a test can tell an edit that was set from one that was dropped. Click positions come
 * from CellRect, and the tests show the form before they type, click or grab an image. Nothing is
 * written back to Value, so cell 1,1 still reads "old" after a commit.
 */
#include "service/packs/cxcontrols/EditGrid.h"

#include "service/packs/cxcontrols/tests/gui/CxGuiTestAids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace EditGridTests {

using namespace CXControls;
using namespace CxGuiTestAids;

struct EditGridFixture : ::testing::Test {
    void SetUp() override {
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(90, 90, 520, 320);
        Grid = Rtl::New<TEditGrid>(Form);
        Grid->SetParent(Form);
        Grid->SetAutoSizeLastCol(false);
        Grid->SetColCount(5);
        Grid->SetRowCount(4);
        // Cell texts carry their row and column, as in r2c3, apart from cell 1,1, which reads
        // Value at the time of the call.
        Grid->OnGetCellValue = [this](Rtl::TObject*, int c, int r, TImageArray&, std::string& v) {
            v = "r" + std::to_string(r) + "c" + std::to_string(c);
            if (c == 1 && r == 1) v = Value;
        };
        Grid->OnGetTilteCaption = [](Rtl::TObject*, TImageArray&, int c, std::string& v) {
            v = "Title " + std::to_string(c);
        };
        // Entries read col,row=text#index: "1,1=oldy#-1" is typed text, while a choice from a pick
        // list gives the item's index instead of -1.
        Grid->OnSetCellValue = [this](Rtl::TObject*, int c, int r, const std::string& v, Rtl::TStrings&,
                                      int index) {
            Sets.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v + "#" +
                           std::to_string(index));
        };
    }
    void TearDown() override { delete Form; }
    void Show() {
        Form->Show();
        Pump(30);
    }
    QPoint Centre(int col, int row) {
        const UiKit::TEdges r = Grid->CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(QPoint p) {
        QWidget* w = Grid->Widget();
        QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // Neither pointer is checked, so an editor must have been opened before the call.
    QWidget* EditorWidget() { return Grid->GetInplaceEditor()->Edit(); }
    UiKit::TForm* Form = nullptr;
    TEditGrid* Grid = nullptr;
    std::string Value = "old";
    std::vector<std::string> Sets;
};

TEST_F(EditGridFixture, ADisabledColumnIsSkippedByTabAndCannotBeChosen) {
    // Columns are entered by index as text. With 2 shut, Tab from 1 lands on 3 and Shift+Tab from
    // 3 lands on 1.
    Grid->DisabledCols().Add("2");
    Show();
    Grid->FocusCell(1, 1);
    EXPECT_EQ(Grid->Col(), 1);
    Key(Grid->Widget(), Qt::Key_Tab);
    EXPECT_EQ(Grid->Col(), 3);
    Key(Grid->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Grid->Col(), 1);
    Click(Centre(2, 2));
    EXPECT_NE(Grid->Col(), 2);
    EXPECT_FALSE(Grid->CellEnabled(2, 3));
    EXPECT_TRUE(Grid->CellEnabled(3, 3));
    // A cell needs both its column and its row enabled: 1,3 has an open column and is still
    // refused.
    Grid->DisabledRows().Add("3");
    EXPECT_FALSE(Grid->CellEnabled(1, 3));
    // Enter moves on like Tab.
    Grid->FocusCell(1, 1);
    Key(Grid->Widget(), Qt::Key_Return);
    EXPECT_EQ(Grid->Col(), 3);
    // With every column disabled the moves end.
    for (const char* c : {"0", "1", "3", "4"})
        Grid->DisabledCols().Add(c);
    // The search for the next enabled column has to stop although none is left; the cell stays in
    // column 3.
    Key(Grid->Widget(), Qt::Key_Tab);
    EXPECT_EQ(Grid->Col(), 3);
    // Scrolled to the right, the rows are still painted (their text is dark).
    ASSERT_GT(Grid->LeftCol(), 0);
    const UiKit::TEdges r1 = Grid->CellRect(Grid->LeftCol(), 2);
    const QImage image = Grid->Widget()->grab().toImage();
    bool text = false;
    // One pixel darker than grey 100 inside the cell counts as text, so this depends on a
    // background lighter than that.
    for (int x = r1.Left; x < r1.Right; ++x)
        for (int y = r1.Top; y < r1.Bottom; ++y)
            text = text || qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(text);
    Shot(Grid->Widget(), "editgrid");
}

TEST_F(EditGridFixture, AtLeastTwoRowsAndTheLastColumnFitsTheRoom) {
    Grid->SetRowCount(1);
    EXPECT_EQ(Grid->GetRowCount(), 2);
    Grid->SetColCount(3);
    for (int c = 0; c < 3; ++c)
        Grid->SetColWidths(c, 100);
    Show();
    // What the border takes from the width. Adding it to the wanted size makes the client area
    // exactly 400 and later 240 wide.
    const int frame = Grid->Width() - Grid->ClientEdges().Width();
    Grid->SetBounds(0, 0, 400 + frame, 200);
    ASSERT_EQ(Grid->ClientEdges().Width(), 400);
    Grid->SetAutoSizeLastCol(true);
    // 400 less the two columns of 100 is 200, and the last column gets 2 less than that.
    EXPECT_EQ(Grid->ColWidths(2), 198);
    Grid->SetColWidths(2, 100);
    Grid->SetBounds(0, 0, 240 + frame, 200);
    EXPECT_EQ(Grid->ColWidths(2), 100); // 38 left: unchanged
    Grid->SetTitleHeight(22);
    // Row 0 holds the titles and must keep its 22 when the default height changes afterwards.
    Grid->SetDefaultRowHeight(18);
    EXPECT_EQ(Grid->RowHeights(0), 22);
    EXPECT_EQ(Grid->RowHeights(1), 18);
}

TEST_F(EditGridFixture, EnterSetsTheValueOnceEscNever) {
    Show();
    Grid->FocusCell(1, 1);
    Grid->ShowEditor();
    ASSERT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->Text(), "old");
    EXPECT_EQ(Grid->GetInplaceEditor()->EditStyle, esSimple);
    static_cast<QLineEdit*>(EditorWidget())->setFocus();
    Key(EditorWidget(), Qt::Key_X, "x");
    EXPECT_TRUE(Grid->GetInplaceEditor()->Modified());
    Key(EditorWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_TRUE(Sets.empty());
    // The cell still reads "old", so the cancelled x is gone and typing y gives "oldy".
    Grid->ShowEditor();
    Key(EditorWidget(), Qt::Key_Y, "y");
    Key(EditorWidget(), Qt::Key_Return);
    EXPECT_EQ(Sets, (std::vector<std::string>{"1,1=oldy#-1"}));
    EXPECT_FALSE(Grid->EditorMode());
    // A character typed on the grid opens the editor with it.
    Grid->FocusCell(1, 1);
    // The typed character replaces the cell's text, giving "z" and not "oldz".
    Key(Grid->Widget(), Qt::Key_Z, "z");
    ASSERT_TRUE(Grid->EditorMode());
    EXPECT_EQ(Grid->GetInplaceEditor()->Text(), "z");
    Click(Centre(3, 2)); // a press elsewhere closes the edit
    EXPECT_EQ(Sets.back(), "1,1=z#-1");
    EXPECT_EQ(Sets.size(), 2u);
}

TEST_F(EditGridFixture, PickListsEmptyOrChosen) {
    std::vector<std::string> items;
    // items is captured by reference, so filling it later changes what the same handler offers the
    // next time the editor opens.
    Grid->OnGetPickList = [&](Rtl::TObject*, int, int, Rtl::TStrings& list, int& rows) {
        for (const auto& i : items)
            list.Add(i);
        rows = 3;
    };
    Show();
    Grid->FocusCell(1, 1);
    Grid->ShowEditor();
    EXPECT_EQ(Grid->GetInplaceEditor()->EditStyle, esSimple); // an empty list edits as plain text
    Key(EditorWidget(), Qt::Key_Escape);
    items = {"old", "new", "A pick-list item much wider than the editor of this cell"};
    Grid->ShowEditor();
    TAdvInplaceEditor* editor = Grid->GetInplaceEditor();
    EXPECT_EQ(editor->EditStyle, esPickList);
    editor->DropDown();
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->DropDownRows, 3);
    const QFontMetrics fm(editor->Edit()->font());
    std::vector<int> widths;
    for (const auto& i : items)
        widths.push_back(fm.horizontalAdvance(QString::fromStdString(i)));
    EXPECT_EQ(editor->ListWidth(), TAdvInplaceEditor::PickListWidth(editor->Width(), widths));
    EXPECT_GT(editor->ListWidth(), editor->Width());
    editor->SetItemIndex(0); // the current text
    // Accepting the item that equals the cell's text sets nothing, and the editor stays usable for
    // the next DropDown.
    editor->CloseUp(true);
    EXPECT_TRUE(Sets.empty());
    EXPECT_FALSE(editor->ListVisible());
    std::vector<std::string> chosen;
    // v comes in as the chosen item and can be replaced: item 1 arrives as "new" and is set as
    // "newer", still with index 1.
    Grid->OnPickListItemSelected = [&](Rtl::TObject*, int, int, Rtl::TStrings&, int index, std::string& v) {
        chosen.push_back(v);
        if (index == 1) v = "newer";
    };
    editor->DropDown();
    editor->SetItemIndex(1);
    editor->CloseUp(true);
    EXPECT_EQ(chosen, std::vector<std::string>{"new"});
    EXPECT_EQ(Sets, (std::vector<std::string>{"1,1=newer#1"}));
    EXPECT_FALSE(Grid->EditorMode());
    // An item 200 wide needs a list of 240; one of 100 fits, so the list keeps the editor's 150.
    EXPECT_EQ(TAdvInplaceEditor::PickListWidth(150, {200}), 240);
    EXPECT_EQ(TAdvInplaceEditor::PickListWidth(150, {100}), 150);
}

TEST_F(EditGridFixture, TitleClicksAreNotCellClicks) {
    std::vector<std::string> clicks;
    Grid->OnTitleClick = [&](Rtl::TObject*, int c, int r) {
        clicks.push_back("title " + std::to_string(c) + "," + std::to_string(r));
    };
    Grid->OnCellClick = [&](Rtl::TObject*, int c, int r) {
        clicks.push_back("cell " + std::to_string(c) + "," + std::to_string(r));
    };
    Grid->SetColCount(2);
    Show();
    Click(Centre(1, 0));
    Click(Centre(0, 2));
    const UiKit::TEdges last = Grid->CellRect(1, 2);
    // Ten pixels past the last column but level with row 2, which is reported as column -1 with
    // the row kept.
    Click(QPoint(last.Right + 10, (last.Top + last.Bottom) / 2));
    EXPECT_EQ(clicks, (std::vector<std::string>{"title 1,0", "cell 0,2", "cell -1,2"}));
}

} // namespace EditGridTests
