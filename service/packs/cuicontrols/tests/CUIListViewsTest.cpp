// The list view and the tree view with their outside bars: content measures, when the bars show, positions from
// the focused item and the selected node, the tree's whole rows; colours and screenshots.
#include "service/packs/cuicontrols/CUIListViews.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

class CUIListViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cColorScheme = DefaultColorSchemes();
        Form.SetBounds(0, 0, 600, 400);
    }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
    TForm Form;
};

} // namespace

TEST_F(CUIListViewsTest, ListViewMeasuresAndBars) {
    auto* list = Rtl::New<TTntCUIListView>(&Form);
    EXPECT_EQ(list->Width(), 121);
    EXPECT_EQ(list->Height(), 97);
    EXPECT_EQ(list->BorderStyle(), bsNone);
    EXPECT_TRUE(list->CUIBevel());
    EXPECT_EQ(list->CUIScrollBars(), ssNone);
    EXPECT_EQ(list->ScrollBarWidth(), 18);
    EXPECT_EQ(list->GetCUI()->ColorScheme(), csAreaTabSelected);
    list->SetParent(&Form);
    list->SetBounds(20, 20, 305, 120);
    list->SetViewStyle(vsReport);
    list->SetShowColumnHeaders(false);
    list->SetReadOnly(true);
    list->AddColumn("Setting", 305);
    // No items: no height; the vertical bar, when allowed, stays hidden.
    EXPECT_EQ(list->RowsHeight(), 0);
    list->SetCUIScrollBars(ssBoth);
    EXPECT_FALSE(list->VertScrollBar()->Visible());
    // One 305-pixel column in 305 pixels: no horizontal bar.
    EXPECT_EQ(list->ColumnsWidth(), 305);
    for (int i = 0; i < 3; ++i) list->SetSubItem(list->AddItem("Lamp " + std::to_string(i)), 0, "Lamp " + std::to_string(i));
    list->RecreateWnd();
    EXPECT_FALSE(list->HorzScrollBar()->Visible());
    EXPECT_GT(list->RowsHeight(), 0);
    EXPECT_EQ(list->RowsHeight(), list->ItemRect(2).Bottom);
    // Many items: the vertical bar comes and the list gives it its width.
    for (int i = 3; i < 30; ++i) list->AddItem("Lamp " + std::to_string(i));
    list->RecreateWnd();
    ASSERT_TRUE(list->VertScrollBar()->Visible());
    EXPECT_EQ(list->Width(), 305 - 18);
    // The horizontal bar is decided before the vertical one takes its room: the next pass shows it.
    EXPECT_FALSE(list->HorzScrollBar()->Visible());
    list->RecreateWnd();
    EXPECT_TRUE(list->HorzScrollBar()->Visible()); // now narrower than its column
    EXPECT_EQ(list->VertScrollBar()->BoundsRect(), TRect({20 + 287, 20, 18, list->Height()}));
    // Positions: nothing focused, 0; a focused item, its middle.
    EXPECT_EQ(list->GetVScrollPos(), 0);
    list->SetItemFocused(4);
    const TEdges r = list->ItemRect(4);
    EXPECT_EQ(list->GetVScrollPos(), (r.Bottom - r.Top) / 2 + r.Top);
    EXPECT_EQ(list->GetHScrollPos(), 0);
    list->UpdateScrollBars();
    EXPECT_EQ(list->VertScrollBar()->Max(), list->RowsHeight());
    EXPECT_EQ(list->VertScrollBar()->Position(), list->GetVScrollPos());
    // The bar moved: the items scroll by pixels.
    Form.Widget()->show();
    QApplication::processEvents();
    list->VertScrollBar()->SetPosition(40);
    EXPECT_EQ(list->ScrollY(), 40);
    Shoot(Form.Widget(), "listview-report-bars");
    Form.Widget()->hide();
    // Colours: read-only takes the parent's colour; disabled the CUI background.
    EXPECT_EQ(list->Color(), ParentBrushColor(list));
    list->SetReadOnly(false);
    list->RecreateWnd();
    EXPECT_EQ(list->Color(), 0x00FFFFFF);
    list->GetCUI()->SetColorScheme(csCondWarn);
    list->SetEnabled(false);
    EXPECT_EQ(list->Color(), 0x0233CCFF);
    EXPECT_FALSE(list->Bevel()->Ctl3D());
    // Without CUIScrollBars no bar ever shows.
    auto* plain = Rtl::New<TTntCUIListView>(&Form);
    plain->SetParent(&Form);
    plain->SetViewStyle(vsReport);
    plain->AddColumn("Wide", 900);
    for (int i = 0; i < 40; ++i) plain->AddItem("x");
    plain->RecreateWnd();
    EXPECT_FALSE(plain->HorzScrollBar()->Visible());
    EXPECT_FALSE(plain->VertScrollBar()->Visible());
}

TEST_F(CUIListViewsTest, TreeViewRowsPositionsAndWholeRows) {
    auto* tree = Rtl::New<TTntCUITreeView>(&Form);
    tree->SetParent(&Form);
    EXPECT_EQ(tree->Width(), 121);
    EXPECT_TRUE(tree->CUIBevel());
    TTreeNode* a = tree->AddChild(nullptr, "Plate");
    TTreeNode* b = tree->AddChild(nullptr, "Carousel");
    tree->AddChild(nullptr, "Lamp");
    TTreeNode* b1 = tree->AddChild(b, "Arm");
    tree->AddChild(b, "Gripper");
    TTreeNode* deep = tree->AddChild(b1, "Joint");
    EXPECT_EQ(tree->Rows(), 3); // all collapsed
    tree->SetExpanded(b, true);
    EXPECT_EQ(tree->Rows(), 5);
    EXPECT_FALSE(tree->IsVisible(deep));
    tree->SetExpanded(b1, true);
    EXPECT_EQ(tree->Rows(), 6);
    EXPECT_TRUE(tree->IsVisible(deep));

    // Positions: the first node 0, the second shown node 2; a root node's horizontal 0, a level-2 node's text
    // width + 2 x 20 + 20.
    tree->SetSelected(a);
    EXPECT_EQ(tree->GetVScrollPos(), 0);
    EXPECT_EQ(tree->GetHScrollPos(), 0);
    tree->SetSelected(b);
    EXPECT_EQ(tree->GetVScrollPos(), 2);
    tree->SetSelected(deep); // Plate, Carousel, Arm, Joint: the fourth row
    EXPECT_EQ(tree->GetVScrollPos(), 4);
    // A font in which the node's text is 50 pixels wide gives 110.
    bool found = false;
    for (int h = 8; h <= 40 && !found; ++h) {
        TFont f;
        f.SetName("Arial");
        f.SetHeight(-h);
        for (const char* text : {"Joint", "Joints", "Joint A", "Joint AB", "Joint 12", "Arms", "Arm"}) {
            if (QFontMetrics(ToQFont(f)).horizontalAdvance(text) != 50) continue;
            tree->SetFont(&f);
            deep->SetText(text);
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << "no text of 50 pixels";
    EXPECT_EQ(tree->GetHScrollPos(), 110);
    // Measures: the widest shown node with its indent, the rows' heights.
    int widest = 1;
    for (TTreeNode* n : tree->VisibleNodes())
        widest = std::max(widest, QFontMetrics(ToQFont(*tree->TCustomTreeView::Font())).horizontalAdvance(
                                      QString::fromStdString(n->Text())) + n->Level() * 20 + 20);
    EXPECT_EQ(tree->TextLength(), widest);
    const QFontMetrics fm(ToQFont(*tree->TCustomTreeView::Font()));
    EXPECT_EQ(tree->TextHeight(), 1 + 6 * (fm.height() + std::max(0, fm.leading())));

    // Whole rows: rows of 18 pixels and edges of 2 make a height of 100 into 94.
    bool rows18 = false;
    for (int h = 14; h <= 18 && !rows18; ++h) {
        TFont f;
        f.SetName("Arial");
        f.SetHeight(-h);
        if (h + std::max(0, QFontMetrics(ToQFont(f)).leading()) != 18) continue;
        tree->SetFont(&f);
        rows18 = true;
    }
    ASSERT_TRUE(rows18);
    tree->SetBounds(20, 20, 200, 100);
    EXPECT_EQ(tree->Height(), 94);
    tree->SetBounds(20, 20, 200, 94);
    EXPECT_EQ(tree->Height(), 94);

    // The bars with the grid's measures; the vertical one counts rows.
    tree->SetCUIScrollBars(ssVertical);
    for (int i = 0; i < 20; ++i) tree->AddChild(nullptr, "Node " + std::to_string(i));
    tree->CUICreateWnd();
    ASSERT_TRUE(tree->VertScrollBar()->Visible());
    EXPECT_EQ(tree->Width(), 200 - 18);
    tree->UpdateScrollBars();
    EXPECT_EQ(tree->VertScrollBar()->Max(), tree->Rows());
    EXPECT_EQ(tree->VertScrollBar()->Position(), tree->GetVScrollPos());
    tree->VertScrollBar()->SetPosition(7);
    EXPECT_EQ(tree->VertScrollBar()->Max(), tree->Rows() - 3);
    EXPECT_GE(tree->VertScrollBar()->ScrollerWidth(), MINSCROLLERWIDTH);
    Form.Widget()->show();
    QApplication::processEvents();
    tree->VertScrollBar()->SetPosition(9);
    EXPECT_EQ(tree->FirstRow(), 9); // by rows
    Shoot(Form.Widget(), "treeview-bars");
    Form.Widget()->hide();
    // Disabled: the CUI background.
    tree->SetEnabled(false);
    EXPECT_EQ(tree->Color(), tree->GetCUI()->ColorBackground());
}
