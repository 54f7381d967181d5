// The string grid: caption collections, cell colours by name, fixed cell sizes, exact look-ups, highlight,
// vertical and horizontal placement, scroll positions, outside bars moving the selection, word wrap; screenshots.
#include "service/packs/cuicontrols/CUIStringGrid.h"

#include "service/packs/cuicontrols/tests/Shots.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

using namespace CUIControls;
using namespace UiKit;
using CUIControlsTest::Shoot;

namespace {

QColor GridRgb(TColor c) { return ToQColor(c); }

QImage Picture(TControl& c) { return CUIControlsTest::RenderOver(c.Widget(), Qt::magenta); }

// The first row and column of the rectangle holding a pixel other than the background.
std::pair<int, int> InkTopLeft(const QImage& img, const TEdges& r, QColor back) {
    int top = -1, left = -1;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (img.pixelColor(x, y) != back) {
                if (top < 0) top = y - r.Top;
                if (left < 0 || x - r.Left < left) left = x - r.Left;
            }
    return {top, left};
}

class CUIStringGridTest : public ::testing::Test {
protected:
    void SetUp() override { cColorScheme = DefaultColorSchemes(); }
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
};

} // namespace

TEST_F(CUIStringGridTest, CreationCaptionsAndCollections) {
    TTntCUIStringGrid g;
    EXPECT_EQ(g.Width(), 128);
    EXPECT_EQ(g.Height(), 82);
    EXPECT_FALSE(g.Ctl3D());
    EXPECT_EQ(g.BorderStyle(), bsNone);
    EXPECT_TRUE(g.Options().Contains(goThumbTracking));
    EXPECT_FALSE(g.CUIBevel());
    EXPECT_EQ(g.ScrollBarWidth(), 18);
    EXPECT_EQ(g.VerticalPosition(), vpTop);
    EXPECT_EQ(g.GetCUIFixed()->ColorScheme(), csAreaActivatable);
    EXPECT_EQ(g.GetCUI()->ColorScheme(), csAreaTabSelected);
    EXPECT_EQ(g.GetFontFixed()->Name(), "Arial");
    // Colours: white cells, fixed cells in the fixed CUI background.
    EXPECT_EQ(g.Color(), 0x00FFFFFF);
    EXPECT_EQ(g.FixedColor(), cColorScheme[csAreaActivatable].BackgroundColor);
    EXPECT_EQ(g.HorzScrollBar()->StyleScroller()->Fill()->Color(asHot), 0x02E0AD80);

    // Four column captions on an empty grid: 4 columns, 2 rows, one fixed row of captions.
    TTntCUIStringGrid empty;
    empty.SetColCount(1);
    empty.SetRowCount(1);
    for (const char* n : {"Name", "Required", "Current", "Description"}) empty.Columns()->Add()->SetName(n);
    EXPECT_EQ(empty.ColCount(), 4);
    EXPECT_EQ(empty.RowCount(), 2);
    EXPECT_EQ(empty.FixedRows(), 1);
    EXPECT_EQ(empty.Cells(2, 0), "Current");
    // Row captions: one fixed column, a row per caption below the captions' row.
    empty.Rows()->Add()->SetName("Firmware");
    empty.Rows()->Add()->SetName("Driver");
    EXPECT_EQ(empty.RowCount(), 3);
    EXPECT_EQ(empty.FixedCols(), 1);
    EXPECT_EQ(empty.Cells(0, 2), "Driver");
    // Exact look-up; display names.
    EXPECT_EQ(empty.Columns()->IndexOf("Name"), 0);
    EXPECT_EQ(empty.Columns()->IndexOf("name"), -1);
    EXPECT_EQ(empty.Columns()->Items(1)->DisplayName(), "Required");
    EXPECT_EQ(empty.Columns()->Add()->DisplayName(), "TGridColumn");
    TGridColumn copy;
    copy.SetName("Copied");
    empty.Columns()->SetItems(0, &copy);
    EXPECT_EQ(empty.Cells(0, 0), "Copied");

    // Fixed cells: "12" reads back as "0;0", blanks too; the same value does nothing; others unchanged.
    TFixedCell* f = g.FixedCells()->Add();
    EXPECT_EQ(f->Cell(), "0;0");
    f->SetCell("12");
    EXPECT_EQ(f->Cell(), "0;0");
    f->SetCell("   ");
    EXPECT_EQ(f->Cell(), "0;0");
    f->SetCell(" 1;0");
    EXPECT_EQ(f->Cell(), " 1;0");
    EXPECT_EQ(g.FixedCells()->IndexOf(" 1;0"), 0);
    EXPECT_EQ(f->DisplayName(), " 1;0");
}

TEST_F(CUIStringGridTest, FixedCellSizesAndStoredCollections) {
    TForm form;
    auto* g = Rtl::New<TTntCUIStringGrid>(&form);
    g->SetName("Versions");
    g->SetFixedCols(2);
    g->SetFixedRows(1);
    TFixedCell* f = g->FixedCells()->Add();
    f->SetCell("1;0"); // column 1, row 0
    f->SetWidth(90);
    f->SetHeight(40);
    EXPECT_EQ(g->ColWidths(1), 90);
    EXPECT_EQ(g->RowHeights(0), 40);
    EXPECT_EQ(g->ColWidths(0), 64);
    auto* bad = g->FixedCells()->Add();
    bad->SetCell("x;0");
    bad->SetWidth(10);
    EXPECT_EQ(g->ColWidths(0), 64); // not a number: skipped
    g->CellColors()->Add()->SetName("3;1");
    g->CellColors()->Items(0)->SetColor(0x000000FF);
    g->Columns()->Add()->SetName("Name");
    g->Columns()->Items(0)->SetAlignment(taRightJustify);
    Rtl::TStringStream stream("");
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(&form);
    TForm other;
    auto* read = Rtl::New<TTntCUIStringGrid>(&other);
    read->SetName("Versions");
    stream.SetPosition(0);
    Rtl::TReader reader(&stream);
    reader.ReadRootComponent(&other);
    ASSERT_EQ(read->FixedCells()->Count(), 2);
    EXPECT_EQ(read->FixedCells()->Items(0)->Cell(), "1;0");
    EXPECT_EQ(read->FixedCells()->Items(0)->Width(), 90);
    ASSERT_EQ(read->CellColors()->Count(), 1);
    EXPECT_EQ(read->CellColors()->Items(0)->Color(), 0x000000FF);
    ASSERT_EQ(read->Columns()->Count(), 1);
    EXPECT_EQ(read->Columns()->Items(0)->Alignment(), taRightJustify);
    EXPECT_EQ(read->Columns()->Items(0)->Name(), "Name");
}

TEST_F(CUIStringGridTest, CellColoursHighlightAndPlacement) {
    TTntCUIStringGrid g;
    g.SetBounds(0, 0, 400, 200);
    g.SetRowCount(8);
    TCellColor* red = g.CellColors()->Add();
    red->SetName("3;1"); // row 3, column 1
    red->SetColor(0x000000FF);
    red->SetFontColor(0x00FFFFFF);
    TCellColor* green = g.CellColors()->Add();
    green->SetName("1;3"); // row 1, column 3
    green->SetColor(0x0000FF00);
    TCellColor* current = g.CellColors()->Add();
    current->SetName("1;1");
    current->SetColor(0x00FF0000);
    g.SetCells(1, 3, "red");
    QImage img = Picture(g);
    const TEdges r31 = g.CellRect(1, 3), r13 = g.CellRect(3, 1), r11 = g.CellRect(1, 1);
    EXPECT_EQ(img.pixelColor(r31.Right - 3, r31.Bottom - 3), GridRgb(0x000000FF));
    EXPECT_EQ(img.pixelColor(r13.Right - 3, r13.Bottom - 3), GridRgb(0x0000FF00));
    // The selected cell shows the highlight, whatever its colour.
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(img.pixelColor(r11.Right - 3, r11.Bottom - 3), GridRgb(clHighlight));
    // White text on the red cell.
    bool white = false;
    for (int y = r31.Top; y < r31.Bottom; ++y)
        for (int x = r31.Left; x < r31.Right; ++x) white = white || img.pixelColor(x, y) == GridRgb(0x00FFFFFF);
    EXPECT_TRUE(white);
    Shoot(g.Widget(), "stringgrid-cell-colours");

    // Vertical placement: the text sits at the bottom of the fifth row as of the first.
    const QColor back = GridRgb(0x00FFFFFF);
    g.SetCells(2, 1, "Xy");
    g.SetCells(2, 5, "Xy");
    const int topTop = InkTopLeft(Picture(g), g.CellRect(2, 5), back).first;
    g.SetVerticalPosition(vpBottom);
    img = Picture(g);
    const int first = InkTopLeft(img, g.CellRect(2, 1), back).first, fifth = InkTopLeft(img, g.CellRect(2, 5), back).first;
    EXPECT_EQ(first, fifth);
    EXPECT_GT(fifth, topTop);
    g.SetVerticalPosition(vpCenter);
    img = Picture(g);
    const int centre = InkTopLeft(img, g.CellRect(2, 5), back).first;
    EXPECT_GT(centre, topTop);
    EXPECT_LT(centre, fifth);
    Shoot(g.Widget(), "stringgrid-vpcenter");
    g.SetVerticalPosition(vpTop);

    // A right-aligned column whose text is wider than the cell starts it at the cell's left edge.
    TTntCUIStringGrid a;
    a.SetBounds(0, 0, 400, 120);
    for (const char* n : {"A", "B", "C"}) a.Columns()->Add()->SetName(n);
    a.Columns()->Items(2)->SetAlignment(taRightJustify);
    a.SetCells(2, 1, "a text much wider than its cell");
    a.SetCells(1, 1, "");
    a.SetRow(1);
    a.SetCol(1);
    img = Picture(a);
    const TEdges wide = a.CellRect(2, 1);
    const int inkLeft = InkTopLeft(img, {wide.Left, wide.Top, wide.Right, wide.Bottom}, back).second;
    EXPECT_GE(inkLeft, 2);
    EXPECT_LE(inkLeft, 4);
    a.SetCells(2, 1, "ab");
    img = Picture(a);
    EXPECT_GT(InkTopLeft(img, wide, back).second, wide.Width() / 2); // short: at the right
    Shoot(a.Widget(), "stringgrid-captions");
}

TEST_F(CUIStringGridTest, ScrollPositionsBarsAndSplitToFit) {
    TForm form;
    form.SetBounds(0, 0, 500, 300);
    auto* g = Rtl::New<TTntCUIStringGrid>(&form);
    g->SetParent(&form);
    g->SetBounds(20, 20, 200, 100);
    g->SetColCount(10);
    g->SetRowCount(12);
    EXPECT_EQ(g->ColumnsWidth(), 10 * 65);
    EXPECT_EQ(g->RowsHeight(), 12 * 25);
    g->SetCol(3);
    EXPECT_EQ(g->GetHScrollPos(), 130); // two non-fixed columns of 64 and lines of 1 before column 3
    g->SetCol(1);
    EXPECT_EQ(g->GetHScrollPos(), 0);
    g->SetRow(4);
    EXPECT_EQ(g->GetVScrollPos(), 3 * 25);

    g->SetCUIScrollBars(ssBoth);
    g->SetCUIBevel(true);
    QImage img = Picture(*g); // the bars come with a paint
    ASSERT_TRUE(g->HorzScrollBar()->Visible());
    ASSERT_TRUE(g->VertScrollBar()->Visible());
    EXPECT_EQ(g->Width(), 200 - 18);
    EXPECT_EQ(g->Height(), 100 - 18);
    EXPECT_EQ(g->VertScrollBar()->BoundsRect(), TRect({20 + 182, 20, 18, 82}));
    ASSERT_NE(g->Bevel(), nullptr);
    EXPECT_EQ(g->Bevel()->BoundsRect(), TRect({18, 18, 182 + 18 + 4, 82 + 18 + 4}));
    // Moving a bar moves the selection one cell per change.
    g->SetRow(1);
    g->SetCol(1);
    g->VertScrollBar()->SetPosition(3);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->VertScrollBar()->Position(), 1); // the bar follows the selection the key moved
    g->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(g->Row(), 1);
    g->HorzScrollBar()->SetPosition(4);
    EXPECT_EQ(g->Col(), 2);
    // Keys update the bars; with row selection the horizontal bar keeps its place.
    g->SetCol(8);
    g->SetRow(5);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(g->Widget(), &right);
    EXPECT_EQ(g->Col(), 9);
    EXPECT_EQ(g->HorzScrollBar()->Max(), 9);
    EXPECT_EQ(g->HorzScrollBar()->Position(), 9); // the last column: Max
    EXPECT_EQ(g->VertScrollBar()->Position(), 5 - 1);
    TGridOptions o = g->Options();
    o.Include(goRowSelect);
    g->SetOptions(o);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(g->Widget(), &left);
    EXPECT_EQ(g->Col(), 8);
    EXPECT_EQ(g->HorzScrollBar()->Position(), 9);
    form.Widget()->show();
    QApplication::processEvents();
    Shoot(form.Widget(), "stringgrid-bars-bevel");
    form.Widget()->hide();

    // Word wrap of a text into lines that fit.
    Rtl::TStringList lines;
    TCanvas measure;
    measure.Font().Assign(g->GetCUI()->Font());
    const int two = measure.TextWidth("alpha beta") + g->GridLineWidth() + 3;
    g->SplitToFit("alpha beta gamma", {0, 0, two, 20}, &lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(0), "alpha beta");
    EXPECT_EQ(lines.Get(1), "gamma");
    lines.Clear();
    g->SplitToFit("", {0, 0, two, 20}, &lines);
    EXPECT_EQ(lines.Count(), 0);
    g->SplitToFit("supercalifragilistic word", {0, 0, 10, 20}, &lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(0), "supercalifragilistic");
    g->SplitToFit("x", {0, 0, 10, 20}, nullptr);
}
