// Colour line, cursor and colour band tools: drawing on the plot and dragging with the mouse.

#include "platform/ui/chartkit/ChartTools.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace ChartKit {

namespace {
// Draws lines and bands over a chart's plot and lets them be dragged. SetParentChart enters a tool
// in the chart's FTools and then calls ChartChanged. MouseDown returns true when it takes the
// mouse, MouseMove turns the pixel into an axis value, and MouseUp makes a last move before the
// end event. Positions are kept as axis values and converted to pixels at each drawing, so they
// follow the axis range. The band has two line tools of its own and passes drawing and mouse calls
// on to them.
constexpr int GrabPixels = 4; // how near the mouse must come to a line to take it

QPen PenOf(const TChartPen& pen) {
    // Red is in the lowest byte, then green, then blue: 0xFF8040 gives red 0x40, green 0x80 and
    // blue 0xFF.
    const QColor c(pen.Color & 0xFF, (pen.Color >> 8) & 0xFF, (pen.Color >> 16) & 0xFF);
    QPen p(c);
    p.setWidth(pen.Width);
    switch (pen.Style) {
    case psDash:
        p.setStyle(Qt::DashLine);
        break;
    case psDot:
        p.setStyle(Qt::DotLine);
        break;
    case psDashDot:
        p.setStyle(Qt::DashDotLine);
        break;
    case psDashDotDot:
        p.setStyle(Qt::DashDotDotLine);
        break;
    case psClear:
        p.setStyle(Qt::NoPen);
        break;
    // Other styles keep the solid line a QPen starts with.
    default:
        break;
    }
    return p;
}
} // namespace

// ---- TChartTool

TChartTool::~TChartTool() {
    // Takes the tool out of the chart's list, so that the chart keeps no pointer to a destroyed
    // tool.
    SetParentChart(nullptr);
}

void TChartTool::SetParentChart(TCustomChart* chart) {
    // Keeps a tool from being entered twice in the list of the same chart.
    if (chart == FChart) return;
    if (FChart) {
        auto& tools = FChart->FTools;
        tools.erase(std::remove(tools.begin(), tools.end(), this), tools.end());
        // A tool that leaves in the middle of a drag must not stay the chart's mouse tool.
        if (FChart->FMouseTool == this) FChart->FMouseTool = nullptr;
        FChart->Invalidate();
    }
    FChart = chart;
    if (FChart) {
        FChart->FTools.push_back(this);
        FChart->Invalidate();
    }
    // Called last, and also when the chart is now null, so that derived tools see the new FChart.
    ChartChanged();
}

void TChartTool::Repaint() {
    if (FChart) FChart->Invalidate();
}

// ---- TColorLineTool

TChartAxis* TColorLineTool::Axis() const {
    // Null without a chart; callers that use the result directly test FChart first.
    return FChart ? &FChart->Axis(AxisKind) : nullptr;
}

void TColorLineTool::SetValue(double value) {
    // Setting a value from code repaints but raises no OnDragLine; that event belongs to the
    // mouse.
    if (value == FValue) return;
    FValue = value;
    Repaint();
}

double TColorLineTool::Pixel() const {
    TChartAxis* axis = Axis();
    return axis ? axis->CalcPos(FValue) : 0;
}

void TColorLineTool::Draw(QPainter& painter) {
    if (!FChart || !Pen.Visible) return;
    const auto plot = FChart->PlotRect();
    const double pos = Pixel();
    painter.setPen(PenOf(Pen));
    // A value on a horizontal axis is an x position, so the line runs from top to bottom. A
    // position outside the plot is not drawn at all, rather than moved to the edge.
    if (Axis()->Horizontal()) {
        if (pos < plot.Left || pos > plot.Right) return;
        painter.drawLine(QPointF(pos, plot.Top), QPointF(pos, plot.Bottom));
    } else {
        if (pos < plot.Top || pos > plot.Bottom) return;
        painter.drawLine(QPointF(plot.Left, pos), QPointF(plot.Right, pos));
    }
}

bool TColorLineTool::MouseDown(TMouseButton button, int x, int y) {
    if (!FChart || !AllowDrag || button != mbLeft) return false;
    const double pos = Pixel();
    const double at = Axis()->Horizontal() ? x : y;
    // The limit itself still counts: a line at pixel 100 is taken from 96 to 104. Returning false
    // leaves the click unused by this tool.
    if (std::abs(at - pos) > GrabPixels) return false;
    FDragging = true;
    if (OnBeginDragLine) OnBeginDragLine(this);
    return true;
}

void TColorLineTool::MouseMove(int x, int y) {
    if (!FDragging || !FChart) return;
    TChartAxis* axis = Axis();
    const double value = axis->CalcValue(axis->Horizontal() ? x : y);
    // Mouse moves that give the same value raise no event. The new value is stored before
    // OnDragLine, so the handler can read it from the tool.
    if (value == FValue) return;
    FValue = value;
    Repaint();
    if (OnDragLine) OnDragLine(this);
}

void TColorLineTool::MouseUp(TMouseButton, int x, int y) {
    if (!FDragging) return;
    // Must come before FDragging is cleared, as MouseMove ignores calls outside a drag.
    // OnEndDragLine then finds the final value and a finished drag.
    MouseMove(x, y);
    FDragging = false;
    if (OnEndDragLine) OnEndDragLine(this);
}

// ---- TCursorTool

void TCursorTool::SetXValue(double value) {
    if (value == FX) return;
    FX = value;
    Repaint();
}

void TCursorTool::SetYValue(double value) {
    if (value == FY) return;
    FY = value;
    Repaint();
}

void TCursorTool::Draw(QPainter& painter) {
    if (!FChart || !Pen.Visible) return;
    const auto plot = FChart->PlotRect();
    painter.setPen(PenOf(Pen));
    // cssVertical leaves out the horizontal line and cssHorizontal the vertical one; another style
    // draws both. FY is measured on the left axis, FX on the bottom axis.
    if (Style != cssVertical) {
        const double y = FChart->LeftAxis().CalcPos(FY);
        if (y >= plot.Top && y <= plot.Bottom)
            painter.drawLine(QPointF(plot.Left, y), QPointF(plot.Right, y));
    }
    if (Style != cssHorizontal) {
        const double x = FChart->BottomAxis().CalcPos(FX);
        if (x >= plot.Left && x <= plot.Right)
            painter.drawLine(QPointF(x, plot.Top), QPointF(x, plot.Bottom));
    }
}

bool TCursorTool::MouseDown(TMouseButton button, int x, int y) {
    if (!FChart || button != mbLeft) return false;
    // Being near one of the drawn lines is enough to start; which one it was is not remembered.
    const bool nearY = Style != cssVertical && std::abs(y - FChart->LeftAxis().CalcPos(FY)) <= GrabPixels;
    const bool nearX = Style != cssHorizontal && std::abs(x - FChart->BottomAxis().CalcPos(FX)) <= GrabPixels;
    if (!nearX && !nearY) return false;
    FDragging = true;
    if (OnChangeStart) OnChangeStart(this);
    return true;
}

// Needs a chart, which MouseMove checks. With both lines shown, both jump to the mouse, whichever
// was taken. FX and FY are both stored before OnChange, so a diagonal move raises it once.
void TCursorTool::MoveTo(int x, int y) {
    bool changed = false;
    if (Style != cssVertical) {
        const double v = FChart->LeftAxis().CalcValue(y);
        changed = changed || v != FY;
        FY = v;
    }
    if (Style != cssHorizontal) {
        const double v = FChart->BottomAxis().CalcValue(x);
        changed = changed || v != FX;
        FX = v;
    }
    if (!changed) return;
    Repaint();
    if (OnChange) OnChange(this);
}

void TCursorTool::MouseMove(int x, int y) {
    if (FDragging && FChart) MoveTo(x, y);
}

void TCursorTool::MouseUp(TMouseButton, int x, int y) {
    if (!FDragging) return;
    // The last position is taken while FDragging is still set, so OnChangeEnd sees the final
    // values.
    MouseMove(x, y);
    FDragging = false;
    if (OnChangeEnd) OnChangeEnd(this);
}

// ---- TColorBandTool

TColorBandTool::TColorBandTool(Rtl::TComponent* owner) : TChartTool(owner) {
    // The lines are owned by the band and get their chart from ChartChanged, not through
    // SetParentChart.
    FStart = Rtl::New<TColorLineTool>(this);
    FEnd = Rtl::New<TColorLineTool>(this);
    FStart->SetName("StartLine");
    FEnd->SetName("EndLine");
    // Asks for a call of Notification when a line is destroyed, so that the band can drop its
    // pointer.
    FStart->FreeNotification(this);
    FEnd->FreeNotification(this);
}

// Not left to the base destructor: there, ChartChanged would no longer reach this class's version,
// which clears FChart in both lines.
TColorBandTool::~TColorBandTool() {
    // The lines go with the band (they are owned by it) and must not reach the chart the band leaves.
    SetParentChart(nullptr);
}

void TColorBandTool::SetAxisKind(TAxisKind kind) {
    FStart->AxisKind = kind;
    FEnd->AxisKind = kind;
    Repaint();
}

void TColorBandTool::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    TChartTool::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    // The other methods test for these nulls: without one of the lines the band is not drawn, but
    // the remaining line can still be dragged.
    if (component == FStart) FStart = nullptr;
    if (component == FEnd) FEnd = nullptr;
    if (component == FMouseLine) FMouseLine = nullptr;
}

void TColorBandTool::ChartChanged() {
    // Written directly because SetParentChart would enter the lines in the chart's list as tools
    // of their own.
    if (FStart) FStart->FChart = FChart;
    if (FEnd) FEnd->FChart = FChart;
}

void TColorBandTool::Draw(QPainter& painter) {
    if (!FChart || !FStart || !FEnd) return;
    const auto plot = FChart->PlotRect();
    const double a = FStart->Pixel(), b = FEnd->Pixel();
    const QColor c(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    // The smaller pixel comes first whichever line it belongs to, so the band stays filled when
    // the lines are dragged past each other.
    QRectF band = FChart->Axis(FStart->AxisKind).Horizontal()
                      ? QRectF(QPointF(std::min(a, b), plot.Top), QPointF(std::max(a, b), plot.Bottom))
                      : QRectF(QPointF(plot.Left, std::min(a, b)), QPointF(plot.Right, std::max(a, b)));
    // Cut to the plot: a band from 50 to 300 in a plot from 100 to 400 fills 100 to 300, and one
    // wholly outside fills nothing.
    band = band.intersected(QRectF(plot.Left, plot.Top, plot.Right - plot.Left, plot.Bottom - plot.Top));
    painter.fillRect(band, c);
    // Drawn after the fill, so that the lines lie on top of it.
    FStart->Draw(painter);
    FEnd->Draw(painter);
}

bool TColorBandTool::MouseDown(TMouseButton button, int x, int y) {
    // The start line is asked first and wins where both are within reach of the mouse.
    for (TColorLineTool* line : {FStart, FEnd}) {
        if (!line) continue;
        if (line->MouseDown(button, x, y)) {
            FMouseLine = line;
            return true;
        }
    }
    return false;
}

void TColorBandTool::MouseMove(int x, int y) {
    if (FMouseLine) FMouseLine->MouseMove(x, y);
}

void TColorBandTool::MouseUp(TMouseButton button, int x, int y) {
    // FMouseLine is cleared before the call, so a handler of OnEndDragLine already finds the band
    // without a dragged line.
    if (TColorLineTool* line = std::exchange(FMouseLine, nullptr)) line->MouseUp(button, x, y);
}

} // namespace ChartKit
