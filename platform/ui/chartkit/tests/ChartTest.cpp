// The chart pack on Qt's offscreen platform: value formats and label steps, axis geometry, hit tests, the zoom
// rectangle and its undoing, panning, and drawing into images.

#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/chartkit/ChartExport.h"
#include "platform/ui/chartkit/ChartTools.h"

#include "platform/rtl/Owned.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace ChartKitTests {

using namespace ChartKit;

// Each case pairs a picture with a value and its expected text. A "#" digit drops out when it is
// zero, so 2.0 gives "2" under "0.###" but "2.00" under "0.00". The empty picture gives three
// decimals here, and -0.2 rounded to a whole number loses its minus sign. The value -1.25 is exact
// in binary, so it is a true tie, and the expected text is "-1.2", not "-1.3".
TEST(ChartKitFormat, FloatPicturesAndNiceSteps) {
    struct TCase {
        const char* Picture;
        double Value;
        const char* Text;
    };
    const TCase cases[] = {{"0.###", 1.5, "1.5"},      {"0.###", 2.0, "2"},        {"0.00", 2.0, "2.00"},
                           {"", 0.12345, "0.123"},     {"#,##0.0", 12345.67, "12,345.7"}, {"0", -0.2, "0"},
                           {"0.0", -1.25, "-1.2"}};
    for (const TCase& c : cases) EXPECT_EQ(FormatFloat(c.Picture, c.Value), c.Text) << c.Picture << " " << c.Value;
    // The arguments are a range and a number of steps; the quotient goes up to a round step. 10 /
    // 5 is already 2, 1 / 4 = 0.25 becomes 0.5, and 45 / 10 = 4.5 becomes 5.
    EXPECT_DOUBLE_EQ(NiceStep(10, 5), 2);
    EXPECT_DOUBLE_EQ(NiceStep(1, 4), 0.5);
    EXPECT_DOUBLE_EQ(NiceStep(45, 10), 5);
    // An empty range still has to give a usable step, so the result is 1 and not 0.
    EXPECT_DOUBLE_EQ(NiceStep(0, 10), 1);
}

// The shared 400 x 300 chart: series 0 is the line y = x with points at 0 to 10, series 1 has two
// loose points at (2, 8) and (8, 2). Many expected numbers below follow from these values, so a
// change here moves them too.
struct TChartRig {
    Rtl::TOwned<TCustomChart> Chart{Rtl::NewOwned<TCustomChart>()};
    TChartRig() {
        Chart->SetBounds(0, 0, 400, 300);
        auto* a = new TLineSeries;
        a->Title = "A";
        // Colours are written 0xBBGGRR: this one is red, which the image tests look for as
        // QColor(255, 0, 0).
        a->Color = 0x0000FF;
        for (int i = 0; i <= 10; ++i) a->Add(i, i);
        auto* b = new TPointSeries;
        b->Title = "B";
        b->Add(2, 8);
        b->Add(8, 2);
        Chart->AddSeries(a);
        Chart->AddSeries(b);
        // The axes get their ranges and pixel positions from a layout, so Px and the axis checks
        // depend on this call.
        Chart->Layout(400, 300);
    }
    // Turns a pair of axis values into the nearest whole pixel, by the last layout. Rounding loses
    // up to half a pixel, a little over 0.0125 units when 10 units share fewer than 400 pixels;
    // values read back after a mouse action are therefore compared with a tolerance of 0.05.
    std::pair<int, int> Px(double x, double y) {
        return {int(std::lround(Chart->BottomAxis().CalcPos(x))), int(std::lround(Chart->LeftAxis().CalcPos(y)))};
    }
};

TEST(ChartKit, AxesMapValuesToPixelsAndBack) {
    TChartRig rig;
    TChartAxis& x = rig.Chart->BottomAxis();
    // The automatic range runs exactly from the smallest to the largest X of the two series, with
    // no margin added.
    EXPECT_DOUBLE_EQ(x.Low(), 0);
    EXPECT_DOUBLE_EQ(x.High(), 10);
    EXPECT_NEAR(x.CalcValue(x.CalcPos(3.5)), 3.5, 1e-9);
    EXPECT_LT(rig.Chart->LeftAxis().CalcPos(10), rig.Chart->LeftAxis().CalcPos(0)) << "values grow upwards";
    EXPECT_FALSE(x.Labels().empty());
    // A step of 5 over 0 to 10 gives the labels 0, 5 and 10. Labels are rebuilt by a layout, hence
    // the new one before they are read.
    x.Increment = 5;
    rig.Chart->Layout(400, 300);
    ASSERT_EQ(x.Labels().size(), 3u);
    EXPECT_EQ(x.Labels()[1].second, "5");
    // This callback receives the finished text and may change it: "8" becomes "<8>".
    x.OnGetLabel = [](TChartAxis&, double v, std::string& text) { text = "<" + text + ">"; };
    // This callback supplies the label values in place of the regular steps. Calls 0, 1 and 2 give
    // 0, 4 and 8, and the false at 3 ends the row, so three labels remain although 12 would be
    // next.
    x.OnNextLabel = [](TChartAxis&, int i, double& v) {
        v = i * 4.0;
        return i < 3;
    };
    rig.Chart->Layout(400, 300);
    ASSERT_EQ(x.Labels().size(), 3u);
    EXPECT_EQ(x.Labels()[2].second, "<8>");
    TChartAxis& y = rig.Chart->LeftAxis();
    // A logarithmic scale needs a lower end above zero, so the range is fixed at 1 to 1000 before
    // the switch.
    y.SetMinMax(1, 1000);
    y.Logarithmic = true;
    rig.Chart->Layout(400, 300);
    // Equal ratios take equal distances: 1 to 10 is as many pixels as 10 to 100. Both differences
    // are negative, as pixels count downwards.
    EXPECT_NEAR(y.CalcPos(10) - y.CalcPos(1), y.CalcPos(100) - y.CalcPos(10), 1e-6);
    EXPECT_NEAR(y.CalcValue(y.CalcPos(100)), 100, 1e-6);
    // One label per decade: 1, 10, 100 and 1000.
    ASSERT_EQ(y.Labels().size(), 4u);
}

// A series on the right axis has that axis's range to itself; without one the right axis shows the left range.
TEST(ChartKit, SeriesOnTheRightAxisScaleItAlone) {
    TChartRig rig;
    TChartAxis& left = rig.Chart->LeftAxis();
    TChartAxis& right = rig.Chart->RightAxis();
    EXPECT_DOUBLE_EQ(right.Low(), left.Low());
    EXPECT_DOUBLE_EQ(right.High(), left.High());
    auto* t = new TLineSeries;
    t->VertAxis = akRight;
    // The values 60 to 95 lie far outside the left range of 0 to 10, so a mix-up of the two ranges
    // shows at once in either axis.
    t->Add(0, 60);
    t->Add(10, 95);
    rig.Chart->AddSeries(t);
    rig.Chart->Layout(400, 300);
    EXPECT_DOUBLE_EQ(right.Low(), 60);
    EXPECT_DOUBLE_EQ(right.High(), 95);
    EXPECT_DOUBLE_EQ(left.Low(), 0);
    EXPECT_DOUBLE_EQ(left.High(), 10);
    const auto [px, py] = std::pair<int, int>(static_cast<int>(rig.Chart->BottomAxis().CalcPos(10)),
                                              static_cast<int>(right.CalcPos(95)));
    int index = -1;
    // The left axis ends at 10 and would put 95 far above the plot, so a hit at this place needs
    // the series' own vertical axis. Index 1 is its second point, (10, 95).
    EXPECT_EQ(rig.Chart->SeriesAt(px, py, &index), t) << "hit where the right axis puts it";
    EXPECT_EQ(index, 1);
}

// In a 3D chart bar series stand in rows behind each other, the first at the back; bars keep their own colours.
TEST(ChartKit, BarRowsStandBehindEachOtherIn3D) {
    Rtl::TOwned<TCustomChart> chart(Rtl::NewOwned<TCustomChart>());
    chart->SetBounds(0, 0, 400, 300);
    auto* back = new TChartSeries(skBar);
    auto* front = new TChartSeries(skBar);
    for (TChartSeries* s : {back, front}) {
        // With mbNone the bars of the two series are not set side by side in a slot, so both stand
        // at the same X and the 3D view puts them in rows.
        s->MultiBar = TChartSeries::mbNone;
        // The third and fourth arguments are the point's label and its own colour; the next point
        // has neither and falls back on the series.
        s->Add(1, 50, "1: A", 0x00FF00);
        s->Add(2, 80);
    }
    back->Color = 0x0000FF;
    chart->AddSeries(back);
    chart->AddSeries(front);
    EXPECT_EQ(back->PointColor(0), 0x00FF00);
    EXPECT_EQ(back->PointColor(1), 0x0000FF) << "no colour of its own: the series'";
    // Lowers the front bar at X = 2 from 80 to 10, so that the back bar, still 80 high, shows
    // above it for the hit tests below.
    front->SetYValue(1, 10);
    EXPECT_EQ(front->YValue(1), 10.0);
    chart->Layout(400, 300);
    const int plainRight = chart->PlotRect().Right;
    chart->View3D = true;
    chart->Layout(400, 300);
    // Two rows need one step of depth, which is taken off the right side of the plot.
    EXPECT_EQ(chart->PlotRect().Right, plainRight - TCustomChart::DepthStep) << "room for the row behind";
    const int x = static_cast<int>(chart->BottomAxis().CalcPos(2));
    // The value 40 is above the front bar's top of 10 and below the back bar's top of 80.
    const int y = static_cast<int>(chart->LeftAxis().CalcPos(40));
    int index = -1;
    EXPECT_EQ(chart->SeriesAt(x, static_cast<int>(chart->LeftAxis().CalcPos(5)), &index), front);
    // The back row is drawn one DepthStep to the right and up, and the hit test must follow the
    // same shift. The front row, tested one line earlier, has none.
    EXPECT_EQ(chart->SeriesAt(x + TCustomChart::DepthStep, y - TCustomChart::DepthStep, &index), back);
    EXPECT_EQ(index, 1);
    chart->PaintOffscreen(400, 300);
}

// The six cells are added row by row, so a cell's index is row * 3 + column. X is the column and Z
// the row, while Y holds a value of up to 1002 that would stretch the vertical axis if it were
// used for placing.
TEST(ChartKit, ColourGridCellsRowsAndColumnLabels) {
    Rtl::TOwned<TCustomChart> chart(Rtl::NewOwned<TCustomChart>());
    chart->SetBounds(0, 0, 400, 300);
    auto* grid = new TColorGridSeries;
    grid->HorizAxis = akTop;
    grid->Color = 0x123456;
    // Two rows of three cells; the Y values do not place them.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) grid->AddXYZ(col, 1000.0 * row + col, row, std::to_string(col + 1), row == 0 ? 0x00FF00 : TChartSeries::clDefaultColor);
    chart->AddSeries(grid);
    chart->TopAxis().Visible = true;
    chart->LeftAxis().Inverted = true;
    std::vector<int> indices;
    // Called for each of the six points, although the second row repeats the columns of the first.
    // Clearing the text from index 3 on leaves one label for each column.
    chart->TopAxis().OnGetLabel = [&](TChartAxis& axis, double, std::string& text) {
        indices.push_back(axis.LabelIndex);
        if (axis.LabelIndex >= 3) text.clear();
    };
    chart->Layout(400, 300);
    // Cells are centred on their whole numbers and reach half a unit to both sides: rows 0 and 1
    // span -0.5 to 1.5, and columns 0 to 2 end at 2.5.
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Low(), -0.5);
    EXPECT_DOUBLE_EQ(chart->LeftAxis().High(), 1.5) << "rows, not values, span the vertical axis";
    EXPECT_DOUBLE_EQ(chart->TopAxis().High(), 2.5);
    const int bottom = chart->PlotRect().Bottom;
    chart->LeftAxis().Inverted = false;
    grid->HorizAxis = akBottom;
    chart->Layout(400, 300);
    EXPECT_LT(chart->PlotRect().Bottom, bottom) << "the bottom axis takes room only while a series uses it";
    grid->HorizAxis = akTop;
    chart->LeftAxis().Inverted = true;
    // The earlier layouts have called the callback too, so their indices are dropped before the
    // layout whose calls are compared.
    indices.clear();
    chart->Layout(400, 300);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(chart->TopAxis().Labels().size(), 3u) << "emptied labels are left out";
    EXPECT_EQ(chart->TopAxis().Labels()[2].second, "3");
    // LabelIndex has a meaning only during the callback; afterwards it is back at -1.
    EXPECT_EQ(chart->TopAxis().LabelIndex, -1);
    // Row 0 stands at the top of an inverted axis.
    EXPECT_LT(chart->LeftAxis().CalcPos(0), chart->LeftAxis().CalcPos(1));
    int index = -1;
    // The centre of the cell in column 2, row 1, whose index is 1 * 3 + 2 = 5.
    const int x = static_cast<int>(chart->TopAxis().CalcPos(2)), y = static_cast<int>(chart->LeftAxis().CalcPos(1));
    EXPECT_EQ(chart->SeriesAt(x, y, &index), grid);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(grid->ZValue(index), 1.0);
    EXPECT_EQ(grid->PointColor(0), 0x00FF00);
    EXPECT_EQ(grid->PointColor(5), 0x123456) << "no colour of its own: the series'";
    // Also prepares the drawing below, where this cell has to come out red.
    grid->SetPointColor(5, 0x0000FF);
    EXPECT_EQ(grid->PointColor(5), 0x0000FF);
    // Drawn: the cell's own colour fills it.
    QImage image(400, 300, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        chart->Draw(p, 400, 300);
    }
    EXPECT_EQ(image.pixelColor(x + 2, y + 2), QColor(0xFF, 0, 0));
    grid->Clear();
    // After Clear there is no point 0, and the answer is 0 instead of a read past the end.
    EXPECT_EQ(grid->ZValue(0), 0.0);
}

TEST(ChartKit, BarTextsLabelTheAxisOnceAndOnlyWhereTheyFit) {
    Rtl::TOwned<TCustomChart> chart(Rtl::NewOwned<TCustomChart>());
    auto* back = new TBarSeries;
    auto* front = new TBarSeries;
    for (TBarSeries* s : {back, front}) {
        s->MultiBar = TChartSeries::mbNone;
        // The check at the end looks for the plain series colour within the depth of a bar, so the
        // depth must not be drawn darker.
        s->Dark3D = false;
        s->Color = 0x00FF00;
        // Both series carry the same 200 texts, from "1: sample 1" to "200: sample 200", so labels
        // taken from both would be counted twice.
        for (int i = 1; i <= 200; ++i) s->Add(i, 50, std::to_string(i) + ": sample " + std::to_string(i));
        chart->AddSeries(s);
    }
    chart->View3D = true;
    std::vector<int> indices;
    // Records the point index when the label belongs to a point; a label for a mere value has
    // LabelIndex -1 and is not recorded. The text is cut at the first ": ", so "1: sample 1"
    // becomes "1", and a text without it stays whole.
    chart->BottomAxis().OnGetLabel = [&](TChartAxis& axis, double, std::string& text) {
        if (axis.LabelIndex >= 0) indices.push_back(axis.LabelIndex);
        text.erase(text.find(": ") == std::string::npos ? text.size() : text.find(": "));
    };
    chart->Layout(400, 300);
    EXPECT_TRUE(indices.empty()) << "without text labels the axis labels values";
    EXPECT_FALSE(chart->BottomAxis().Labels().empty());
    chart->BottomAxis().LabelStyle = lsText;
    indices.clear();
    chart->Layout(400, 300);
    // The callback sees every point's text before labels are dropped for lack of room, so the
    // count is 200 even though fewer labels remain. Using both series would give 400.
    EXPECT_EQ(indices.size(), 200u) << "the first series' points only";
    const auto& labels = chart->BottomAxis().Labels();
    ASSERT_GT(labels.size(), 2u);
    // 200 labels in less than 400 pixels would have under 2 pixels each, so more than half must
    // go.
    EXPECT_LT(labels.size(), 100u) << "labels that would overlap are left out";
    EXPECT_EQ(labels[0].second, "1") << "through the callback";
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(chart->BottomAxis().CalcPos(labels[i].first) - chart->BottomAxis().CalcPos(labels[i - 1].first), 8.0);
    // One-coloured narrow bars are drawn whole, their depth included.
    QImage image(400, 300, QImage::Format_RGB32);
    {
        QPainter p(&image);
        chart->Draw(p, 400, 300);
    }
    // The value 25 is halfway up the bars of 50. Three pixels right and up from there is beyond a
    // bar less than 2 pixels wide, but within its depth.
    const int x = static_cast<int>(chart->BottomAxis().CalcPos(100)), y = static_cast<int>(chart->LeftAxis().CalcPos(25));
    EXPECT_EQ(image.pixelColor(x + 3, y - 3), QColor(0, 0xFF, 0)) << "inside the depth of the front row";
}

TEST(ChartKit, HitTestsFindSeriesPointsAndAxes) {
    TChartRig rig;
    // The corners are axis values, not pixels: X from 1 to 3 and Y from 9 to 7 enclose the point
    // (2, 8).
    EXPECT_TRUE(rig.Chart->Series(1)->HasPointInRect(1, 9, 3, 7));
    EXPECT_TRUE(rig.Chart->Series(1)->HasPointInRect(3, 7, 1, 9)) << "corners in any order";
    // Line A passes through (5, 5) in this rectangle, but the question is put to series 1 alone,
    // which has no point there.
    EXPECT_FALSE(rig.Chart->Series(1)->HasPointInRect(4, 4, 6, 6));
    auto [px, py] = rig.Px(2, 8);
    int index = -1;
    EXPECT_EQ(rig.Chart->SeriesAt(px, py, &index), rig.Chart->Series(1));
    EXPECT_EQ(index, 0);
    // Halfway between the points 4 and 5 of line A, so a hit here comes from the segment and not
    // from a point.
    auto [lx, ly] = rig.Px(4.5, 4.5);
    TChartClickedPart part = rig.Chart->CalcClickedPart(lx, ly);
    EXPECT_EQ(part.Part, cpSeries) << "on the line between two points";
    EXPECT_EQ(part.ASeries, rig.Chart->Series(0));
    // At X = 9 the line is at 9 and the nearest loose point is (8, 2), so 4.5 is clear of both.
    auto [ex, ey] = rig.Px(9, 4.5);
    EXPECT_EQ(rig.Chart->CalcClickedPart(ex, ey).Part, cpNone);
    const auto plot = rig.Chart->PlotRect();
    // Five pixels outside the plot's edge, at the middle of its side, is the strip that belongs to
    // the axis.
    EXPECT_EQ(rig.Chart->AxisAt(plot.Left - 5, (plot.Top + plot.Bottom) / 2), &rig.Chart->LeftAxis());
    EXPECT_EQ(rig.Chart->AxisAt((plot.Left + plot.Right) / 2, plot.Bottom + 5), &rig.Chart->BottomAxis());
}

TEST(ChartKit, LegendCheckBoxesSwitchTheirSeries) {
    TChartRig rig;
    // Holds the right edge of the plot as it is without check boxes, for comparison after the next
    // layout.
    const int plainLegend = rig.Chart->PlotRect().Right;
    rig.Chart->Legend.CheckBoxes = true;
    rig.Chart->Layout(400, 300);
    EXPECT_LT(rig.Chart->PlotRect().Right, plainLegend) << "the check boxes take room from the plot";
    std::vector<TChartSeries*> switched;
    rig.Chart->OnLegendCheck = [&](TChartSeries* s) { switched.push_back(s); };
    // Entry 1 is series B. The click goes to the middle of its box.
    const auto box = rig.Chart->LegendCheckBoxRect(1);
    const int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    EXPECT_EQ(rig.Chart->LegendItemAt(cx, cy), 1);
    EXPECT_EQ(rig.Chart->CalcClickedPart(cx, cy).Part, cpLegend);
    EXPECT_EQ(rig.Chart->LegendItemAt(box.Left - 1, cy), -1) << "left of the legend";
    // There is no entry 2, but its rectangle can still be asked for: it is where the next row
    // would be, which gives a place just below the last entry.
    EXPECT_EQ(rig.Chart->LegendItemAt(cx, rig.Chart->LegendCheckBoxRect(2).Top + 2), -1) << "below the last entry";
    rig.Chart->MouseDown(mbLeft, cx, cy);
    rig.Chart->MouseUp(mbLeft, cx, cy);
    EXPECT_FALSE(rig.Chart->Series(1)->Visible);
    EXPECT_TRUE(rig.Chart->Series(0)->Visible);
    EXPECT_FALSE(rig.Chart->Zoom.Active) << "a legend click starts no zoom";
    // Press and release together switch once and raise one event.
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0], rig.Chart->Series(1));
    rig.Chart->Series(1)->Add(5, 5);
    EXPECT_EQ(rig.Chart->Series(1)->Count(), 3) << "a hidden series still takes points";
    rig.Chart->MouseDown(mbRight, cx, cy);
    EXPECT_FALSE(rig.Chart->Series(1)->Visible) << "only the left button switches";
    rig.Chart->MouseUp(mbRight, cx, cy);
    // The press alone switches the series back, without waiting for a release.
    rig.Chart->MouseDown(mbLeft, cx, cy);
    EXPECT_TRUE(rig.Chart->Series(1)->Visible);
    rig.Chart->Legend.CheckBoxes = false;
    rig.Chart->Layout(400, 300);
    rig.Chart->MouseDown(mbLeft, cx, cy);
    EXPECT_TRUE(rig.Chart->Series(1)->Visible) << "without check boxes a click on the legend switches nothing";
    // Entries are named by series index, not by row. With series 0 left out, series 1 moves to the
    // top row and is still reported as 1.
    rig.Chart->Series(0)->ShowInLegend = false;
    rig.Chart->Layout(400, 300);
    const auto first = rig.Chart->LegendCheckBoxRect(1);
    EXPECT_EQ(rig.Chart->LegendItemAt(first.Left + 2, first.Top + 2), 1) << "the entry after a left-out one moves up";
    // The top row begins 2 pixels below the plot's upper edge.
    EXPECT_EQ(first.Top, rig.Chart->PlotRect().Top + 2);
    EXPECT_EQ(rig.Chart->LegendItemAt(first.Left + 2, rig.Chart->LegendCheckBoxRect(2).Top + 2), -1);
}

// Covers the three outcomes of a drag with the left button: too short, which changes nothing; from
// upper left to lower right, which zooms; and back from lower right to upper left, which returns
// to the automatic ranges. The two counters tell which event was raised.
TEST(ChartKit, ZoomRectangleMinimumDistanceAndBackwardUndo) {
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    int zooms = 0, undos = 0;
    c.OnZoom = [&] { ++zooms; };
    c.OnUndoZoom = [&] { ++undos; };
    // (2, 8) is the upper left corner and (6, 4) the lower right one, as values grow upwards.
    auto [x0, y0] = rig.Px(2, 8);
    auto [x1, y1] = rig.Px(6, 4);
    // Too short a drag does nothing.
    c.MouseDown(mbLeft, x0, y0);
    // Five pixels each way is below the minimum distance, yet the rectangle is active until the
    // button is released.
    c.MouseMove(x0 + 5, y0 + 5);
    EXPECT_TRUE(c.Zoom.Active);
    c.MouseUp(mbLeft, x0 + 5, y0 + 5);
    EXPECT_EQ(zooms, 0);
    EXPECT_FALSE(c.Zoom.Active);
    // Even with animation on, the event and the final axis limits must be there as soon as the
    // release returns, since the checks follow directly.
    c.Zoom.Animated = true;
    c.MouseDown(mbLeft, x0, y0);
    // No move comes between press and release, so the corner has to be taken from the release
    // itself.
    c.MouseUp(mbLeft, x1, y1);
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(c.Zoomed());
    // A zoom works by fixing the axis limits, which ends the automatic range; the undo below has
    // to turn it on again.
    EXPECT_FALSE(c.BottomAxis().Automatic);
    EXPECT_NEAR(c.BottomAxis().Minimum, 2, 0.05);
    EXPECT_NEAR(c.BottomAxis().Maximum, 6, 0.05);
    EXPECT_NEAR(c.LeftAxis().Minimum, 4, 0.05);
    EXPECT_NEAR(c.LeftAxis().Maximum, 8, 0.05);
    // Dragging backwards undoes the zoom.
    c.Layout(400, 300);
    // The same pixels serve although the axes now show 2 to 6 and 4 to 8: for the undo the
    // direction of the drag counts, not the values under it.
    c.MouseDown(mbLeft, x1, y1);
    c.MouseUp(mbLeft, x0, y0);
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(c.BottomAxis().Automatic);
    EXPECT_FALSE(c.Zoomed());
}

TEST(ChartKit, PanningMovesTheRange) {
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    // Zooming also answers to the left button, so it is turned off before that button is given to
    // panning.
    c.Zoom.Allow = false;
    c.ScrollMouseButton = mbLeft;
    const double width = c.BottomAxis().High() - c.BottomAxis().Low();
    auto [x, y] = rig.Px(5, 5);
    c.MouseDown(mbLeft, x, y);
    c.MouseMove(x - 30, y);
    c.MouseUp(mbLeft, x - 30, y);
    EXPECT_GT(c.BottomAxis().Minimum, 0) << "dragging left shows higher values";
    // Panning shifts both ends by the same amount, so the width of the range stays.
    EXPECT_NEAR(c.BottomAxis().Maximum - c.BottomAxis().Minimum, width, 1e-9);
    c.AllowPanning = pmNone;
    const double before = c.BottomAxis().Minimum;
    // The direct call respects AllowPanning as well. The comparison is exact because the limits
    // must not be touched at all.
    c.Pan(50, 0);
    EXPECT_EQ(c.BottomAxis().Minimum, before);
}

TEST(ChartKit, ACountingAxisLabelsOnlyWholeNumbers) {
    // Cycles 1..n on charts of several widths: the plain axis may step by halves, a counting one never.
    const struct {
        int Cycles;
        int Width;
        double Increment; // 0: automatic
    } cases[] = {{45, 200, 0}, {45, 640, 0}, {45, 1600, 0}, {3, 200, 0},   {3, 640, 0},
                 {3, 1600, 0}, {2, 1600, 0}, {10, 3000, 0}, {3, 640, 0.5}, {45, 640, 2.5}};
    // Gathered over all cases on the plain axis. Had none of them produced a fraction, the checks
    // on the counting axis would prove nothing.
    bool plainHadFractions = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Cycles) + " cycles, " + std::to_string(c.Width) + " px, step " +
                     std::to_string(c.Increment));
        for (bool counting : {false, true}) {
            Rtl::TOwned<TCustomChart> chart{Rtl::NewOwned<TCustomChart>()};
            auto* line = new TLineSeries;
            for (int k = 1; k <= c.Cycles; ++k) line->Add(k, k * k);
            chart->AddSeries(line);
            chart->BottomAxis().IntegerLabels = counting;
            // The last two cases set steps of 0.5 and 2.5 by hand. A counting axis has to keep to
            // whole numbers even then, where 2.5 alone would lead to labels such as 7.5.
            chart->BottomAxis().Increment = c.Increment;
            chart->Layout(c.Width, 300);
            const auto& labels = chart->BottomAxis().Labels();
            ASSERT_FALSE(labels.empty());
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const double v = labels[i].first;
                const bool whole = v == std::floor(v);
                if (!counting) {
                    plainHadFractions = plainHadFractions || !whole;
                    continue;
                }
                EXPECT_TRUE(whole) << v;
                EXPECT_EQ(labels[i].second.find('.'), std::string::npos) << labels[i].second;
                if (i > 0) {
                    // Labels at least 1 apart rule out repeats, which rounding half steps to whole
                    // numbers would cause: 1, 1.5 and 2 would give one number twice.
                    EXPECT_GE(v - labels[i - 1].first, 1.0);
                }
                // There is no cycle 0 and none after the last, so labels must stay within 1 to
                // Cycles.
                EXPECT_GE(v, 1.0);
                EXPECT_LE(v, c.Cycles);
            }
        }
    }
    EXPECT_TRUE(plainHadFractions) << "the cases reach ranges an automatic step splits";
}

TEST(ChartKit, DrawsIntoImagesAndOnItsWidget) {
    TnTest::TempFolder folder;
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    c.Title.Text = "Curves";
    auto* bars = new TBarSeries;
    bars->Add(0, 3, "A1");
    bars->Add(1, 5, "B1");
    bars->Color = 0x00FF00;
    c.AddSeries(bars);
    // Hidden at first, so the first image shows the rig's series alone; the bars are checked in a
    // second image.
    bars->Visible = false;
    const std::string path = folder.File("chart.png");
    ASSERT_TRUE(c.SaveToImage(path, 320, 200));
    QImage image(QString::fromStdString(path));
    ASSERT_EQ(image.width(), 320);
    ASSERT_EQ(image.height(), 200);
    // The back wall is white and the red line crosses it.
    c.Layout(320, 200);
    // PlotRect belongs to the latest layout, so it fits the saved image only after a layout at the
    // same 320 x 200.
    const auto plot = c.PlotRect();
    EXPECT_EQ(image.pixelColor(plot.Left + 3, plot.Top + 3), QColor(Qt::white));
    int red = 0;
    for (int x = plot.Left; x < plot.Right; ++x)
        for (int y = plot.Top; y < plot.Bottom; ++y)
            if (image.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    // Pixels must match pure red exactly. The line crosses the plot from corner to corner, so more
    // than 50 are to be expected.
    EXPECT_GT(red, 50);
    bars->Visible = true;
    ASSERT_TRUE(c.SaveToImage(path, 320, 200));
    image.load(QString::fromStdString(path));
    int green = 0;
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; ++y)
            if (image.pixelColor(x, y) == QColor(0, 255, 0)) ++green;
    EXPECT_GT(green, 50) << "the bars are filled";
    const int painted = c.PaintCount();
    QWidget* w = c.Widget();
    w->resize(300, 200);
    // Grabbing renders the widget without showing it, which must raise the chart's paint count.
    QImage grabbed = w->grab().toImage();
    EXPECT_EQ(grabbed.width(), 300);
    EXPECT_GT(c.PaintCount(), painted) << "the widget paints through the chart";
    c.FreeAllSeries();
    EXPECT_EQ(c.SeriesCount(), 0);
}

// A back picture sits centred in the plotting area behind the series, opaque or with its white left out; none
// draws nothing.
TEST(ChartKit, BarsStandOnTheirOriginSideBySideWithErrorBarsAndHints) {
    Rtl::TOwned<TCustomChart> chart(Rtl::NewOwned<TCustomChart>());
    chart->SetBounds(0, 0, 400, 300);
    auto* first = new TBarSeries;
    auto* second = new TBarSeries;
    auto* errors = new TErrorSeries;
    // The bars start at 2: the value 5 rises from 2 to 5, and the value 1 hangs from 2 down to 1.
    first->YOrigin = 2;
    first->Add(0, 5, "a");
    first->Add(1, 1, "b");
    second->Add(0, 3);
    // The error bar takes its place from the series it is attached to, so it stands over the first
    // series' half of the slot and not at the centre.
    errors->AttachedTo = first;
    errors->ErrorWidth = 50;
    // The sign of the error is dropped: 5 with -1.5 reaches from 3.5 to 6.5.
    errors->AddXYError(0, 5, -1.5, {}, 0x404000);
    EXPECT_EQ(errors->ErrorValue(0), 1.5) << "a half height";
    chart->AddSeries(first);
    chart->AddSeries(second);
    chart->AddSeries(errors);
    chart->Layout(400, 300);
    EXPECT_DOUBLE_EQ(chart->LeftAxis().Low(), 0.0) << "the second series' origin 0";
    EXPECT_DOUBLE_EQ(chart->LeftAxis().High(), 6.5) << "the error bar's top";
    // Two bar series share each slot: the first on the left half, the second on the right.
    const double centre = chart->BottomAxis().CalcPos(0);
    // The bars of a slot fill 0.7 of the distance between two X values. Two series take half of
    // that each, and the middle of a half is a quarter of it from the centre: at 200 pixels
    // between values, 140 for the slot and 35 to each side.
    const double quarter = std::abs(chart->BottomAxis().CalcPos(1) - centre) * 0.7 / 4;
    int index = -1;
    // The value 3 is above the origin 2 and below the error bar's lower end at 3.5, so the bar
    // alone can be hit.
    const int above = static_cast<int>(chart->LeftAxis().CalcPos(3)); // below the error bar
    EXPECT_EQ(chart->SeriesAt(static_cast<int>(centre - quarter), above, &index), first);
    EXPECT_EQ(chart->SeriesAt(static_cast<int>(centre + quarter), static_cast<int>(chart->LeftAxis().CalcPos(2.5)), &index),
              second);
    EXPECT_EQ(chart->SeriesAt(static_cast<int>(centre - quarter), static_cast<int>(chart->LeftAxis().CalcPos(1))),
              nullptr)
        << "below the origin 2 the first series' bar has nothing";
    // 6.4 is above the bar's top of 5 but still under the error bar's end at 6.5.
    EXPECT_EQ(chart->SeriesAt(static_cast<int>(centre - quarter), static_cast<int>(chart->LeftAxis().CalcPos(6.4))),
              errors);
    first->UseYOrigin = false;
    chart->Layout(400, 300);
    EXPECT_EQ(chart->SeriesAt(static_cast<int>(centre - quarter), static_cast<int>(chart->LeftAxis().CalcPos(1)), &index),
              first)
        << "without its origin the bar rises from the axis' lower end";
    // Hints: inserted at the point's index, "|" a line break, shown at the point unless the chart has its own.
    first->InsertHint(0, "second");
    // Inserting at 0 pushes "second" to index 1; the index 9 below is past the end and appends,
    // which makes it the third hint.
    first->InsertHint(0, "first|line");
    first->InsertHint(9, "last");
    ASSERT_EQ(first->HintCount(), 3);
    EXPECT_EQ(first->PointHint(1), "second");
    // An index outside the list, on either side, gives an empty text.
    EXPECT_EQ(first->PointHint(3), "");
    EXPECT_EQ(first->PointHint(-1), "");
    // "|", a carriage return with line feed, and a lone carriage return each become one line feed.
    EXPECT_EQ(HintLines("first|line\r\nend\rx"), "first\nline\nend\nx");
    // The tooltip returns the hint with its "|" as stored; turning it into lines is left to
    // HintLines.
    EXPECT_EQ(chart->TooltipAt(static_cast<int>(centre - quarter), above), "first|line");
    chart->Hint = "own";
    chart->HintVisible = true;
    EXPECT_EQ(chart->TooltipAt(static_cast<int>(centre - quarter), above), "own");
    // Switches off both the chart's own hint and those of the points.
    chart->ShowHint = false;
    EXPECT_EQ(chart->TooltipAt(static_cast<int>(centre - quarter), above), "");
    // Hints go together with the points.
    first->Clear();
    EXPECT_EQ(first->HintCount(), 0);
    chart->PaintOffscreen(400, 300);
}

TEST(ChartKit, TheWheelScrollsTheValuesUnlessSwitchedOff) {
    TChartRig rig;
    const double low = rig.Chart->LeftAxis().Low(), high = rig.Chart->LeftAxis().High();
    // The switch is shared by all charts and has to be on when the test starts.
    ASSERT_TRUE(MouseWheelScrolling());
    EXPECT_TRUE(rig.Chart->MouseWheel(2));
    // Two steps of the wheel move the range by a fifth of its height, a tenth for each: from 0 to
    // 2 here.
    EXPECT_DOUBLE_EQ(rig.Chart->LeftAxis().Low(), low + (high - low) / 5);
    SetMouseWheelScrolling(false);
    EXPECT_FALSE(rig.Chart->MouseWheel(1));
    // Set back before the test ends, or the switch would stay off for whatever runs next in the
    // same process. The check above is an EXPECT, so a failure there still reaches this line.
    SetMouseWheelScrolling(true);
    rig.Chart->AllowPanning = pmHorizontal;
    EXPECT_FALSE(rig.Chart->MouseWheel(1)) << "no vertical scrolling allowed";
    // Still at the value after the first scroll: neither refused call moved the range.
    EXPECT_DOUBLE_EQ(rig.Chart->LeftAxis().Low(), low + (high - low) / 5);
}

TEST(ChartKit, TheBackImageIsCentredInThePlotBehindTheSeries) {
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    // With no series left, what the pixels show is the back wall and the picture.
    c.FreeAllSeries();
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(255, 255, 255));
    // Blue pixels in two opposite corners mark the picture's exact position and size; the rest is
    // white.
    picture.setPixelColor(0, 0, QColor(0, 0, 255));
    picture.setPixelColor(39, 19, QColor(0, 0, 255));
    c.BackWall.Color = 0x00FFFF; // yellow
    auto draw = [&c]() {
        QImage image(400, 300, QImage::Format_RGB32);
        QPainter p(&image);
        c.Draw(p, 400, 300);
        return image;
    };
    QImage image = draw();
    const auto plot = c.PlotRect();
    // Centred by the picture's size of 40 x 20 in the plot area, which the drawing before has laid
    // out for 400 x 300.
    const int left = (plot.Left + plot.Right - 40) / 2;
    const int top = (plot.Top + plot.Bottom - 20) / 2;
    EXPECT_EQ(image.pixelColor(left + 5, top + 5), QColor(255, 255, 0)) << "no picture yet";
    c.SetBackImage(&picture);
    ASSERT_NE(c.BackImage(), nullptr);
    image = draw();
    EXPECT_EQ(image.pixelColor(left, top), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(left + 39, top + 19), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(left + 5, top + 5), QColor(255, 255, 255)) << "opaque";
    EXPECT_EQ(image.pixelColor(left - 2, top + 5), QColor(255, 255, 0)) << "only the picture's own size";
    c.BackImageTransparent = true;
    image = draw();
    // The white is left out and the yellow wall shows through, while the blue corners stay.
    EXPECT_EQ(image.pixelColor(left + 5, top + 5), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(left, top), QColor(0, 0, 255));
    c.SetBackImage(nullptr);
    EXPECT_EQ(c.BackImage(), nullptr);
    image = draw();
    EXPECT_EQ(image.pixelColor(left, top), QColor(255, 255, 0));
}

TEST(ChartKit, PointMarksAreFilledOrOutlinedAsTheSeriesSays) {
    TnTest::TempFolder folder;
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    auto* points = new TPointSeries;
    points->Color = 0x00FF00;
    points->Add(0, 0);
    points->Add(1, 1);
    points->Add(2, 2);
    points->PointerSize = 8;
    c.FreeAllSeries();
    // A legend entry could show the series colour too and spoil the pixel counts, above all the
    // expected 0.
    c.Legend.Visible = false;
    c.AddSeries(points);
    const std::string path = folder.File("points.png");
    // Saves the chart in its present state, loads the file again and counts the pixels of exactly
    // this colour, so each call sees the settings made just before it.
    auto count = [&](QColor colour) {
        EXPECT_TRUE(c.SaveToImage(path, 320, 200));
        QImage image(QString::fromStdString(path));
        int n = 0;
        for (int x = 0; x < 320; ++x)
            for (int y = 0; y < 200; ++y)
                if (image.pixelColor(x, y) == colour) ++n;
        return n;
    };
    const int filled = count(QColor(0, 255, 0));
    points->PointerFilled = false;
    const int outlined = count(QColor(0, 255, 0));
    EXPECT_GT(outlined, 0);
    EXPECT_LT(outlined, filled) << "an outline has fewer pixels than a filled mark";
    points->PointerPenVisible = false;
    EXPECT_EQ(count(QColor(0, 255, 0)), 0) << "no outline and no filling";
    points->PointerFilled = true;
    // The filling does not depend on the outline, which is still off here.
    EXPECT_GT(count(QColor(0, 255, 0)), 0);
}

TEST(ChartKitTools, ColorLineDragRaisesStartDragEndAndLeavesZoomAlone) {
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    auto line = Rtl::NewOwned<TColorLineTool>();
    line->SetParentChart(&c);
    line->SetValue(3);
    std::vector<std::string> events;
    line->OnBeginDragLine = [&](Rtl::TObject*) { events.push_back("start"); };
    line->OnDragLine = [&](Rtl::TObject*) { events.push_back("drag"); };
    line->OnEndDragLine = [&](Rtl::TObject*) { events.push_back("end"); };
    // The line belongs to the bottom axis and is vertical, so the height of 5 plays no part and X
    // alone changes.
    auto [x3, y3] = rig.Px(3, 5);
    auto [x6, y6] = rig.Px(6, 5);
    auto [x7, y7] = rig.Px(7, 5);
    c.MouseDown(mbLeft, x3, y3);
    c.MouseMove(x6, y6);
    c.MouseUp(mbLeft, x7, y7);
    // The release at 7 differs from the last move at 6, so it counts as one more drag before the
    // end.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "drag", "drag", "end"}));
    EXPECT_NEAR(line->Value(), 7, 0.05);
    EXPECT_FALSE(c.Zoom.Active) << "the tool took the mouse";
    // A press away from the line is the chart's.
    events.clear();
    // The line now stands at 7, so a press at its old place misses it and starts the chart's zoom.
    c.MouseDown(mbLeft, x3, y3);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(c.Zoom.Active);
    c.MouseUp(mbLeft, x3, y3);
    // A tool freed first leaves the chart.
    ASSERT_EQ(c.ToolCount(), 1);
    // Destroying the tool must take it off the chart, which would otherwise keep a pointer to it.
    line.reset();
    EXPECT_EQ(c.ToolCount(), 0);
}

TEST(ChartKitTools, CursorMovesByItsStyleAndBandHoldsTwoLines) {
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    struct TCase {
        TCursorToolStyle Style;
        double X, Y;
    };
    // The cursor starts at (1, 1) and is dragged to (6, 6). A horizontal line follows Y alone and
    // gives (1, 6), a vertical one follows X alone and gives (6, 1), and both together reach (6,
    // 6).
    for (const TCase& k : {TCase{cssHorizontal, 1, 6}, TCase{cssVertical, 6, 1}, TCase{cssBoth, 6, 6}}) {
        // A new cursor for each style; the old one leaves the chart at the end of its round, so it
        // cannot take the next press.
        auto cursor = Rtl::NewOwned<TCursorTool>();
        cursor->Style = k.Style;
        cursor->SetParentChart(&c);
        cursor->SetXValue(1);
        cursor->SetYValue(1);
        int starts = 0, changes = 0, ends = 0;
        cursor->OnChangeStart = [&](Rtl::TObject*) { ++starts; };
        cursor->OnChange = [&](Rtl::TObject*) { ++changes; };
        cursor->OnChangeEnd = [&](Rtl::TObject*) { ++ends; };
        auto [x1, y1] = rig.Px(1, 1);
        auto [x6, y6] = rig.Px(6, 6);
        c.MouseDown(mbLeft, x1, y1);
        // No move is sent, so the single change event comes from the release at the new place.
        c.MouseUp(mbLeft, x6, y6);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_NEAR(cursor->XValue(), k.X, 0.05) << int(k.Style);
        EXPECT_NEAR(cursor->YValue(), k.Y, 0.05) << int(k.Style);
    }
    auto band = Rtl::NewOwned<TColorBandTool>();
    // Placing the band is enough for its two lines to be dragged; they are not put on the chart
    // separately here.
    band->SetParentChart(&c);
    band->StartLine()->SetValue(2);
    band->EndLine()->SetValue(5);
    int ends = 0;
    band->EndLine()->OnEndDragLine = [&](Rtl::TObject*) { ++ends; };
    // The end line stands at 5, so this press goes through the band to that line.
    auto [x5, y5] = rig.Px(5, 5);
    auto [x8, y8] = rig.Px(8, 5);
    c.MouseDown(mbLeft, x5, y5);
    c.MouseMove(x8, y8);
    c.MouseUp(mbLeft, x8, y8);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(band->EndLine()->Value(), 8, 0.05);
    // Exact, because dragging one line must leave the other untouched.
    EXPECT_DOUBLE_EQ(band->StartLine()->Value(), 2);
    TnTest::TempFolder folder;
    EXPECT_TRUE(c.SaveToImage(folder.File("band.png"), 400, 300));
    QImage image(QString::fromStdString(folder.File("band.png")));
    // 3.5 is between the band's lines, now at 2 and 8. The height 9.5 keeps clear of line A, which
    // is at 3.5 there, and of the point (2, 8).
    auto [xm, ym] = rig.Px(3.5, 9.5);
    EXPECT_EQ(image.pixelColor(xm, ym), QColor(0xC0, 0xE0, 0xF0)) << "the band is filled between its lines";
}

TEST(ChartKitExport, SeriesTextPngAndPdf) {
    TChartRig rig;
    TCustomChart& c = *rig.Chart;
    // Replaces the two points of series B with one that has a label, a fraction and a negative
    // value.
    c.Series(1)->Clear();
    c.Series(1)->Add(2.5, -1, "A1");
    const std::string text = SeriesDataText(c);
    // A search limited to position 0 tests the beginning of the text: the heading, then the first
    // point of A with an empty label field.
    EXPECT_EQ(text.rfind("Series\tIndex\tLabel\tX\tY\r\nA\t0\t\t0\t0\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nB\t0\tA1\t2.5\t-1\r\n"), std::string::npos) << text;
    // The heading, the 11 points of A and the one of B; the last row ends with a line feed as
    // well.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 11 + 1);
    TnTest::TempFolder folder;
    EXPECT_TRUE(SaveToPdf(c, folder.File("chart.pdf"), 400, 300));
    EXPECT_GT(std::filesystem::file_size(folder.File("chart.pdf")), 500u);
    // A missing folder is not created; the export reports failure.
    EXPECT_FALSE(SaveToPdf(c, folder.File("no/such/folder/chart.pdf"), 400, 300));
}

} // namespace ChartKitTests
