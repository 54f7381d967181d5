// The chart control's layout and drawing with QPainter, its widget, and the zoom and panning gestures.

#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/chartkit/ChartTools.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ChartKit {

namespace {

// The lowest byte is red and the third one blue, so 0x0000FF gives red. clNone is tested first,
// because its bits would otherwise be read as an ordinary colour.
QColor ToQColor(TColor c) {
    if (c == clNone) return QColor(Qt::transparent);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Qt::PenStyle ToQtStyle(TPenStyle s) {
    switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPen ToQPen(const TChartPen& pen) {
    // A hidden pen and a clear one both become NoPen. Shapes drawn with it keep their fill and
    // lose only the outline.
    if (!pen.Visible || pen.Style == psClear) return QPen(Qt::NoPen);
    QPen p(ToQColor(pen.Color));
    // Qt takes a width of 0 as a cosmetic pen and does not accept negative ones, so the width is
    // held at 1 or more.
    p.setWidth(std::max(1, pen.Width));
    p.setStyle(ToQtStyle(pen.Style));
    return p;
}

QFont ToQFont(const TFont& f) {
    QFont font(QString::fromStdString(f.Name));
    // Qt accepts only point sizes above 0. The axis code treats a size of 0 as "no text" and tests
    // for it itself, but it still builds fonts for measuring, so the size is raised to 1 here.
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    return font;
}

// The radius r is half the mark's size: with r = 4 a rectangle spans 8 pixels around c. Pen and
// brush are the caller's, and the crosses and the star consist of lines alone, so they show
// nothing without a pen. The small dot ignores r.
void DrawPointer(QPainter& p, TPointerStyle style, QPointF c, int r) {
    const double s = r;
    switch (style) {
    case ptRectangle: p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s)); break;
    case ptCircle: p.drawEllipse(c, s, s); break;
    case ptTriangle: p.drawPolygon(QPolygonF({{c.x(), c.y() - s}, {c.x() + s, c.y() + s}, {c.x() - s, c.y() + s}})); break;
    case ptDownTriangle:
        p.drawPolygon(QPolygonF({{c.x() - s, c.y() - s}, {c.x() + s, c.y() - s}, {c.x(), c.y() + s}}));
        break;
    case ptLeftTriangle:
        p.drawPolygon(QPolygonF({{c.x() - s, c.y()}, {c.x() + s, c.y() - s}, {c.x() + s, c.y() + s}}));
        break;
    case ptCross:
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
        break;
    case ptDiagCross:
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
        p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
        break;
    case ptStar:
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
        p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
        break;
    case ptDiamond:
        p.drawPolygon(QPolygonF({{c.x(), c.y() - s}, {c.x() + s, c.y()}, {c.x(), c.y() + s}, {c.x() - s, c.y()}}));
        break;
    case ptSmallDot: p.drawEllipse(c, 1.0, 1.0); break;
    case ptNothing: break;
    }
}

// Where a series' bars start, in pixels: at its origin (held inside the axis range) or at the axis' lower end.
double BarBase(const TChartAxis& v, const TChartSeries& s) {
    // With an axis from 10 to 50 and an origin of 0 the bars start at 10, the lower edge of the
    // plot. The min and max keep the bounds in the order std::clamp requires.
    const double origin = s.UseYOrigin ? s.YOrigin : v.Low();
    return v.CalcPos(std::clamp(origin, std::min(v.Low(), v.High()), std::max(v.Low(), v.High())));
}

TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbNone;
    }
}

} // namespace

// ---- Free routines

namespace {
// One switch for all charts of the process. It is atomic, so it can be set and read from different
// threads without a lock.
std::atomic<bool> WheelScrolling{true};
}

void SetMouseWheelScrolling(bool on) { WheelScrolling = on; }
bool MouseWheelScrolling() { return WheelScrolling; }

// Turns the separators of a hint into line breaks: '|', a lone carriage return, and a carriage
// return with line feed, which counts as one break. "a|b\r\nc" becomes three lines, and a plain
// line feed passes through unchanged.
std::string HintLines(const std::string& hint) {
    std::string text;
    text.reserve(hint.size());
    for (std::size_t i = 0; i < hint.size(); ++i) {
        const char c = hint[i];
        if (c == '|' || c == '\r') {
            text += '\n';
            if (c == '\r' && i + 1 < hint.size() && hint[i + 1] == '\n') ++i;
        } else {
            text += c;
        }
    }
    return text;
}

// Rounds range / count up to 1, 2, 5 or 10 times a power of ten, so the range never needs more
// than about count steps. For a range of 10 and a count of 4, raw is 2.5, power is 1 and the step
// is 5; for 0.7 and 5, raw is 0.14 and the step 0.2.
double NiceStep(double range, int count) {
    // The negated test also catches NaN, which would pass a plain range <= 0. The step of 1 keeps
    // callers from dividing by zero.
    if (!(range > 0) || count < 1) return 1;
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * power;
}

// Reads three things from the picture: the zeros after the point (digits always shown), the #
// signs after it (digits shown only when needed) and a comma before the point (thousands
// separators). An empty picture means up to three optional decimals.
std::string FormatFloat(const std::string& picture, double value) {
    const std::string pic = picture.empty() ? "0.###" : picture;
    const std::size_t dot = pic.find('.');
    int required = 0, optional = 0;
    if (dot != std::string::npos)
        for (std::size_t i = dot + 1; i < pic.size(); ++i) {
            if (pic[i] == '0') ++required;
            else if (pic[i] == '#') ++optional;
            else break;
        }
    // Only a comma in front of the decimal point asks for thousands separators.
    const bool thousands = pic.find(',') != std::string::npos && (dot == std::string::npos || pic.find(',') < dot);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", required + optional, value);
    std::string s = buf;
    if (optional > 0) {
        std::size_t d = s.find('.');
        // The required digits are kept and the zeros behind them go: "0.0##" with 1.5 prints 1.500
        // and is cut to 1.5. With no required digit, 2.000 shrinks to "2." and the next step takes
        // the point away too.
        std::size_t keep = d + 1 + static_cast<std::size_t>(required);
        while (s.size() > keep && s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // Small negative values such as -0.0001 round to "-0" under the default picture, and the sign
    // would look odd on an axis.
    if (s == "-0") s = "0";
    if (thousands) {
        std::size_t end = s.find('.');
        if (end == std::string::npos) end = s.size();
        const std::size_t begin = (s[0] == '-') ? 1 : 0;
        // Works from the right so that positions still to come do not shift: 1234567 gets its
        // first comma at 4 and the next at 1. Stopping before begin keeps a comma from landing in
        // front of the first digit or right after a minus sign, as in -123.
        for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(end) - 3; i > static_cast<std::ptrdiff_t>(begin); i -= 3)
            s.insert(static_cast<std::size_t>(i), ",");
    }
    return s;
}

// ---- Axis

void TChartAxis::SetMinMax(double minimum, double maximum) {
    // The two limits may come in either order. Switching Automatic off makes CalcAxisRanges take
    // these limits instead of the data's. FLow and FHigh, which CalcPos uses, change only at the
    // next layout.
    Minimum = std::min(minimum, maximum);
    Maximum = std::max(minimum, maximum);
    Automatic = false;
}

// Maps a value to a pixel in proportion between FStartPx and FEndPx. With a range of 0 to 100
// drawn from pixel 300 up to 100, the value 25 lands at 250. Values outside the range give pixels
// outside the axis; nothing is clamped here. LayoutAxis must have set both ends first.
double TChartAxis::CalcPos(double value) const {
    double lo = FLow, hi = FHigh, v = value;
    if (Logarithmic && lo > 0 && hi > 0) {
        lo = std::log10(lo);
        hi = std::log10(hi);
        // A value of 0 or less has no logarithm, so it is placed at the axis' low end.
        v = v > 0 ? std::log10(v) : lo;
    }
    const double span = hi - lo;
    const double t = span != 0 ? (v - lo) / span : 0;
    return FStartPx + t * (FEndPx - FStartPx);
}

// The reverse of CalcPos, used by zooming and panning to turn mouse positions into axis values. An
// axis without length answers its low limit, which avoids a division by zero.
double TChartAxis::CalcValue(double pos) const {
    const double t = FEndPx != FStartPx ? (pos - FStartPx) / double(FEndPx - FStartPx) : 0;
    if (Logarithmic && FLow > 0 && FHigh > 0) {
        const double lo = std::log10(FLow), hi = std::log10(FHigh);
        return std::pow(10.0, lo + t * (hi - lo));
    }
    return FLow + t * (FHigh - FLow);
}

std::string TChartAxis::FormatValue(double value) const {
    std::string text = FormatFloat(ValueFormat, value);
    // The handler takes a mutable axis while this method is const, hence the cast. It runs after
    // the standard formatting, so it starts from the finished text.
    if (OnGetLabel) OnGetLabel(const_cast<TChartAxis&>(*this), value, text);
    return text;
}

// ---- Series

TChartSeries::~TChartSeries() = default;

int TChartSeries::Add(double x, double y, const std::string& xLabel) { return Add(x, y, xLabel, clDefaultColor); }

// X, Y, label and colour sit in parallel arrays and share one index, so all four must grow
// together. Inside an update the chart is not told; EndUpdate does that once for the whole batch.
// The result is the new point's index.
int TChartSeries::Add(double x, double y, const std::string& xLabel, TColor color) {
    FX.push_back(x);
    FY.push_back(y);
    FLabels.push_back(xLabel);
    FColors.push_back(color);
    if (!FUpdating && FChart) FChart->SeriesChanged();
    return Count() - 1;
}

void TChartSeries::SetYValue(int i, double y) {
    // at() throws std::out_of_range for a bad index. A negative one turns into a huge unsigned
    // number and is caught the same way.
    FY.at(static_cast<std::size_t>(i)) = y;
    if (!FUpdating && FChart) FChart->SeriesChanged();
}

void TChartSeries::SetPointColor(int i, TColor color) {
    FColors.at(static_cast<std::size_t>(i)) = color;
    if (!FUpdating && FChart) FChart->SeriesChanged();
}

int TErrorSeries::AddXYError(double x, double y, double error, const std::string& xLabel, TColor color) {
    // The half height is in place before the chart hears of the point.
    FErrors.resize(static_cast<std::size_t>(Count()));
    // The sign is dropped because the value is a half height. The resize above gives a half height
    // of 0 to points that were added without one, so the index of the error matches that of the
    // point.
    FErrors.push_back(std::abs(error));
    return Add(x, y, xLabel, color);
}

void TChartSeries::InsertHint(int index, const std::string& hint) {
    // An index outside the list is moved to its nearest end, so a large one appends. The chart is
    // not told, because hints are not part of the drawing and are fetched when a tooltip is
    // wanted.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, HintCount()));
    FHints.insert(FHints.begin() + static_cast<std::ptrdiff_t>(at), hint);
}

int TColorGridSeries::AddXYZ(double x, double y, double z, const std::string& xLabel, TColor color) {
    // The row is in place before the chart hears of the cell.
    FZ.resize(static_cast<std::size_t>(Count()));
    // Rows are matched to cells by index, as the half heights of error series are: cells added
    // without a row were just padded with 0.
    FZ.push_back(z);
    return Add(x, y, xLabel, color);
}

// The arrays describe the same points, so they are emptied together. One left filled would pair
// old hints or colours with new points.
void TChartSeries::Clear() {
    FX.clear();
    FY.clear();
    FZ.clear();
    FLabels.clear();
    FHints.clear();
    FColors.clear();
    FErrors.clear();
    if (!FUpdating && FChart) FChart->SeriesChanged();
}

void TChartSeries::EndUpdate() {
    // Updates may nest, and only the outermost end tells the chart. A call without a matching
    // start finds the counter at 0 and does nothing.
    if (FUpdating > 0 && --FUpdating == 0 && FChart) FChart->SeriesChanged();
}

// The corners are in axis values and may come in any order. Points lying exactly on the border
// count as inside.
bool TChartSeries::HasPointInRect(double x1, double y1, double x2, double y2) const {
    const double xl = std::min(x1, x2), xh = std::max(x1, x2), yl = std::min(y1, y2), yh = std::max(y1, y2);
    for (std::size_t i = 0; i < FX.size(); ++i)
        if (FX[i] >= xl && FX[i] <= xh && FY[i] >= yl && FY[i] <= yh) return true;
    return false;
}

void TChartSeries::SetParentChart(TCustomChart* chart) {
    if (chart == FChart) return;
    // The old chart must let go before the new one takes the series, since each chart deletes the
    // series it holds. With a null chart the series just stays with the caller.
    if (FChart) FChart->RemoveSeries(this); // the caller owns it again
    if (chart) chart->AddSeries(this);
}

// ---- Widget

class TChartWidget : public QWidget {
public:
    explicit TChartWidget(TCustomChart* chart) : FChart(chart) {
        // Without tracking, Qt sends moves only while a button is held, and tools could not follow
        // a free pointer.
        setMouseTracking(true);
        // Draw starts by filling the whole area, so Qt need not erase it first, which would cost
        // time and can flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FChart->Draw(p, width(), height());
    }
    void mousePressEvent(QMouseEvent* e) override {
        FChart->MouseDown(ButtonOf(e->button()), e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        FChart->MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        FChart->MouseUp(ButtonOf(e->button()), e->position().toPoint().x(), e->position().toPoint().y());
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        // When the chart does not handle the request, ignoring the event lets Qt offer it to the
        // parent widget.
        if (!FChart->ContextPopup(e->pos().x(), e->pos().y())) e->ignore();
    }
    void wheelEvent(QWheelEvent* e) override {
        // Qt reports 120 units for one notch of an ordinary wheel, so 240 gives 2. A smaller turn
        // divides to 0 and is passed on to the parent, as is one the chart does not want.
        const int notches = e->angleDelta().y() / 120;
        if (notches == 0 || !FChart->MouseWheel(notches)) e->ignore();
    }
    bool event(QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return QWidget::event(e);
        auto* help = static_cast<QHelpEvent*>(e);
        // The text is asked for at the pointer's position each time, so it can differ from point
        // to point. An empty answer hides a tip still showing from an earlier place.
        const std::string hint = FChart->TooltipAt(help->pos().x(), help->pos().y());
        if (hint.empty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), QString::fromStdString(HintLines(hint)), this);
        return true;
    }

private:
    TCustomChart* FChart;
};

// ---- Chart

TCustomChart::TCustomChart(Rtl::TComponent* owner) : UiKit::TWinControl(owner) {
    Title.Font.Size = 10;
    Zoom.Pen.Color = clBlack;
    FLeft.Title.Visible = true;
    FRight.Visible = false;
    FTop.Visible = false;
}

// Tools are only unhooked, not deleted, because the chart does not own them. FChart is cleared
// before ChartChanged so that the tool no longer finds a chart that is going away. The series are
// owned and go with FSeries.
TCustomChart::~TCustomChart() {
    for (TChartTool* tool : FTools) {
        tool->FChart = nullptr;
        tool->ChartChanged();
    }
}

QWidget* TCustomChart::CreateWidget() { return new TChartWidget(this); }

void TCustomChart::AdjustClientRect(UiKit::TRect& rect) {
    UiKit::TWinControl::AdjustClientRect(rect);
    // The border takes room on both sides: with a width of 2 the left edge moves by 2 and the
    // width shrinks by 4.
    rect.Left += BorderWidth;
    rect.Top += BorderWidth;
    rect.Width -= 2 * BorderWidth;
    rect.Height -= 2 * BorderWidth;
}

// Layout and Draw run through the indexes 0 to 3 to reach the four edge axes. The depth axis is
// not among them, and any other index answers the top axis.
TChartAxis& TCustomChart::Axis(int index) {
    switch (index) {
    case 0: return FLeft;
    case 1: return FBottom;
    case 2: return FRight;
    default: return FTop;
    }
}

// The chart takes ownership here and will delete the series. A series held by another chart must
// leave it first, as SetParentChart arranges, or two charts would delete the same object. Null and
// a series already here are ignored.
void TCustomChart::AddSeries(TChartSeries* series) {
    if (!series || series->FChart == this) return;
    series->FChart = this;
    FSeries.emplace_back(series);
    SeriesChanged();
}

void TCustomChart::RemoveSeries(TChartSeries* series) {
    for (auto it = FSeries.begin(); it != FSeries.end(); ++it)
        if (it->get() == series) {
            // release() gives the object up before its entry is erased; erasing alone would delete
            // the series the caller is about to own. The loop must end afterwards, because erase
            // makes the iterator invalid.
            it->release();
            FSeries.erase(it);
            series->FChart = nullptr;
            SeriesChanged();
            return;
        }
}

// Unlike RemoveSeries this deletes the series objects, so pointers to them kept elsewhere are no
// longer valid.
void TCustomChart::FreeAllSeries() {
    if (FSeries.empty()) return;
    FSeries.clear();
    SeriesChanged();
}

int TCustomChart::SeriesIndexOf(const TChartSeries* series) const {
    for (std::size_t i = 0; i < FSeries.size(); ++i)
        if (FSeries[i].get() == series) return static_cast<int>(i);
    return -1;
}

void TCustomChart::SeriesChanged() { Invalidate(); }

void TCustomChart::Invalidate() {
    // There may be no widget yet, and during destruction it must not be touched. update() only
    // schedules a paint, so many changes in a row cost one redraw.
    if (QWidget* w = Destroying() ? nullptr : Widget()) w->update();
}

// Collects the extent of the visible series and gives each axis its working range FLow to FHigh.
// Axes with Automatic off take their own limits instead. It must run before any CalcPos of the
// same layout.
void TCustomChart::CalcAxisRanges() {
    // Each range starts inside out, low at plus and high at minus infinity, so the first point
    // sets both ends. One that is still inside out at the end has met no points.
    double xl = std::numeric_limits<double>::infinity(), xh = -xl, yl = xl, yh = -xl, rl = xl, rh = -xl;
    for (const auto& s : FSeries) {
        if (!s->Visible) continue;
        if (s->Kind() == skColorGrid) {
            // The cells fill a unit square around their column and row.
            for (int i = 0; i < s->Count(); ++i) {
                xl = std::min(xl, s->FX[i] - 0.5);
                xh = std::max(xh, s->FX[i] + 0.5);
                yl = std::min(yl, s->ZValue(i) - 0.5);
                yh = std::max(yh, s->ZValue(i) + 0.5);
            }
            continue;
        }
        const bool right = s->VertAxis == akRight;
        // The references send the Y values to the range of the series' own axis, while the X
        // values of all series share one range.
        double& lo = right ? rl : yl;
        double& hi = right ? rh : yh;
        const bool errors = s->Kind() == skError;
        // A bar takes half a step either side of its X value.
        const double half = s->Kind() == skBar ? 0.5 : 0;
        for (int i = 0; i < s->Count(); ++i) {
            const double e = errors ? s->FErrors[static_cast<std::size_t>(i)] : 0;
            // Bars at 0 to 3 give an X range of -0.5 to 3.5, so the first and last bars are not
            // cut in half. For error series the range covers the whole error bar, from Y - e to Y
            // + e.
            xl = std::min(xl, s->FX[i] - half);
            xh = std::max(xh, s->FX[i] + half);
            lo = std::min(lo, s->FY[i] - e);
            hi = std::max(hi, s->FY[i] + e);
        }
        // Bars are drawn from their origin, so it has to be in view: values from 5 to 9 with an
        // origin of 0 give a range of 0 to 9.
        if (s->Kind() == skBar && s->UseYOrigin && s->Count() > 0) {
            lo = std::min(lo, s->YOrigin);
            hi = std::max(hi, s->YOrigin);
        }
    }
    if (!(xl <= xh)) xl = 0, xh = 1;
    // Without series of its own the right axis shows the left one's range.
    const bool rightOwn = rl <= rh;
    if (!(yl <= yh)) yl = 0, yh = 1;
    // A range of one value has no width to scale by. It is widened on both sides, so a single
    // value of 5 gives 4 to 6 with the point in the middle.
    if (xl == xh) xl -= 1, xh += 1;
    if (yl == yh) yl -= 1, yh += 1;
    // Comes after the left range has been filled in and widened, so that the right axis copies the
    // finished limits.
    if (!rightOwn) rl = yl, rh = yh;
    if (rl == rh) rl -= 1, rh += 1;
    auto apply = [](TChartAxis& a, double lo, double hi) {
        if (a.Automatic) {
            a.FLow = lo;
            a.FHigh = hi;
        } else {
            a.FLow = a.Minimum;
            // A maximum that is not above the minimum would leave an empty range: limits of 5 and
            // 5 become 5 to 6.
            a.FHigh = a.Maximum > a.Minimum ? a.Maximum : a.Minimum + 1;
        }
    };
    apply(FBottom, xl, xh);
    apply(FTop, xl, xh);
    apply(FLeft, yl, yh);
    apply(FRight, rl, rh);
}

// Sets the axis' pixel ends first and then picks its labels, because the label choice measures
// distances with CalcPos. Labels come from the first source that applies: point texts, the
// OnNextLabel handler, decades of a logarithmic axis, or even steps.
void TCustomChart::LayoutAxis(TChartAxis& a) {
    const int len = a.Horizontal() ? FPlot.Right - FPlot.Left : FPlot.Bottom - FPlot.Top;
    if (a.Horizontal()) {
        // The positions are percentages of the plot: from 0 to 50 on a plot between pixels 100 and
        // 500, the axis runs from 100 to 300. Several axes can thus share one side of the plot.
        a.FStartPx = FPlot.Left + len * a.StartPosition / 100;
        a.FEndPx = FPlot.Left + len * a.EndPosition / 100;
    } else { // values grow upwards
        a.FStartPx = FPlot.Bottom - len * a.StartPosition / 100;
        a.FEndPx = FPlot.Bottom - len * a.EndPosition / 100;
    }
    // Swapping the ends is all that turning an axis around takes, since CalcPos and CalcValue both
    // work from them.
    if (a.Inverted) std::swap(a.FStartPx, a.FEndPx);
    a.FLabels.clear();
    // The pixel ends are already set at this point, because the series need them even when the
    // axis shows no labels.
    if (!a.LabelsVisible || a.LabelStyle == lsNone) return;
    // Bars (with text labels) and colour grids label their horizontal axis with their points' texts: those of the
    // first series that has any, each through the label callback, and only as many as fit side by side.
    if (a.Horizontal() && a.LabelStyle != lsValue)
        for (const auto& s : FSeries) {
            const bool texts = s->Kind() == skColorGrid || (s->Kind() == skBar && a.LabelStyle == lsText);
            if (!s->Visible || !texts || s->HorizAxis != a.Kind) continue;
            std::vector<std::pair<double, std::string>> candidates;
            for (int i = 0; i < s->Count(); ++i) {
                if (s->FLabels[static_cast<std::size_t>(i)].empty()) continue;
                std::string text = s->FLabels[static_cast<std::size_t>(i)];
                // LabelIndex tells the handler which point the text belongs to. It goes back to -1
                // afterwards, so calls made for plain values are not taken for a point. A text
                // that is empty after the handler is left out.
                a.LabelIndex = i;
                if (a.OnGetLabel) a.OnGetLabel(a, s->FX[i], text);
                a.LabelIndex = -1;
                if (!text.empty()) candidates.emplace_back(s->FX[i], std::move(text));
            }
            if (candidates.empty()) continue;
            // Sorted by pixel, not by value, because an inverted axis runs the other way. The pass
            // below needs the labels from left to right; labels at the same place keep their point
            // order.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [&a](const auto& x, const auto& y) { return a.CalcPos(x.first) < a.CalcPos(y.first); });
            const QFontMetrics fm(ToQFont(a.LabelsFont));
            const int gap = std::max(2, fm.averageCharWidth() * a.LabelsSeparation / 100);
            // The leftmost pixel at which the next label may begin. It starts at minus infinity,
            // so the first label is accepted wherever it lies.
            double free = -std::numeric_limits<double>::infinity();
            for (auto& [value, text] : candidates) {
                const double pos = a.CalcPos(value);
                // A label's left edge lies before its centre: one centred before the free place overlaps anyway,
                // and is dropped without being measured.
                if (pos < free) continue;
                const double half = fm.horizontalAdvance(QString::fromStdString(text)) / 2.0;
                if (pos - half < free) continue;
                // A 40 pixel wide label centred at 100 with a gap of 2 moves the free place to
                // 122, so the next label of that width must be centred at 142 or beyond.
                free = pos + half + gap;
                a.FLabels.emplace_back(value, std::move(text));
            }
            // The first series with texts supplies all labels of the axis. Later series and the
            // numeric labels below are not used.
            return;
        }
    if (a.OnNextLabel) {
        double v = a.FLow;
        // The handler goes on until it answers false; the limit of 1000 ends the loop if it never
        // does. Values outside the range are skipped without stopping, so it may begin below the
        // axis.
        for (int i = 0; i < 1000 && a.OnNextLabel(a, i, v); ++i)
            if (v >= a.FLow && v <= a.FHigh) a.FLabels.emplace_back(v, a.FormatValue(v));
        return;
    }
    const QFontMetrics fm(ToQFont(a.LabelsFont));
    const int pixels = std::abs(a.FEndPx - a.FStartPx);
    const int labelSize = a.Horizontal() ? fm.horizontalAdvance(QStringLiteral("00000")) : fm.height();
    // How many labels fit, with LabelsSeparation as extra room in percent: 400 pixels, labels of
    // 40 and a separation of 10 give 40000 / 4400 = 9. At least 1, so that NiceStep has a usable
    // count.
    const int fit = std::max(1, pixels * 100 / std::max(1, labelSize * (100 + a.LabelsSeparation)));
    if (a.Logarithmic && a.FLow > 0) {
        // Starts at the power of ten at or below the low end and multiplies by ten: from 5 to 1000
        // it visits 1, 10, 100 and 1000 and skips the 1. The small factor on the upper end keeps a
        // last decade that rounding has put just above it.
        for (double v = std::pow(10.0, std::floor(std::log10(a.FLow))); v <= a.FHigh * 1.0000001; v *= 10)
            if (v >= a.FLow && (!a.IntegerLabels || v >= 1)) a.FLabels.emplace_back(v, a.FormatValue(v));
        return;
    }
    double step = a.Increment > 0 ? a.Increment : NiceStep(a.FHigh - a.FLow, fit);
    // A narrow range of a counting axis would get steps of 0.5 or 0.2: a whole step keeps its labels whole.
    if (a.IntegerLabels) step = std::max(1.0, std::ceil(step - 1e-9));
    while ((a.FHigh - a.FLow) / step > 1000) step *= 10;
    // The first multiple of the step inside the range: 5 for a low end of 3 and a step of 5. The
    // 1e-9 lets a low end that is itself a multiple keep its label despite rounding.
    const double first = std::ceil(a.FLow / step - 1e-9) * step;
    // Repeated adding gathers small errors. The margin on the upper end saves the last label, and
    // a value within a billionth of a step of zero is set to 0 so that it does not print as a tiny
    // number.
    for (double v = first; v <= a.FHigh + step * 1e-9; v += step)
        a.FLabels.emplace_back(std::abs(v) < step * 1e-9 ? 0.0 : v, a.FormatValue(std::abs(v) < step * 1e-9 ? 0.0 : v));
}

// Works from the outside in: margins and border, title, legend, axis labels, rows of 3D bars. What
// remains is FPlot, and only then can the axes be laid out in it. Drawing and hit tests both rely
// on the positions stored here.
void TCustomChart::Layout(int width, int height) {
    FWidth = width;
    FHeight = height;
    CalcAxisRanges();
    int top = MarginTop + BorderWidth + 4, left = MarginLeft + BorderWidth + 4;
    int right = width - MarginRight - BorderWidth - 4, bottom = height - MarginBottom - BorderWidth - 4;
    if (Title.Visible && !Title.Text.empty()) top += QFontMetrics(ToQFont(Title.Font)).height() + 4;
    // -1 means that no legend is shown; DrawLegend and LegendItemAt test for it.
    FLegendLeft = -1;
    if (const std::vector<int> rows = LegendSeries(); Legend.Visible && !rows.empty()) {
        const QFontMetrics fm(ToQFont(Legend.Font));
        int w = 0;
        for (const int i : rows) w = std::max(w, fm.horizontalAdvance(QString::fromStdString(Series(i)->Title)));
        FLegendRowHeight = fm.height();
        right -= w + 24 + (Legend.CheckBoxes ? FLegendRowHeight : 0);
        // Taken before the right axis claims its room, so that axis' labels lie between the plot
        // and the legend. The 24 pixels cover the 8 before the legend, the 14 from swatch to text
        // and 2 to spare.
        FLegendLeft = right + 8;
    }
    // The room one axis needs beside the plot: nothing when it is not shown, otherwise 6 pixels
    // plus labels and title. Without a fixed LabelsSize a vertical axis reserves the width of a
    // sample number, since its real labels are not known until the plot has its size.
    auto room = [&](TChartAxis& a) {
        if (!Shown(a)) return 0;
        const QFontMetrics fm(ToQFont(a.LabelsFont));
        int r = 6;
        if (a.LabelsVisible && a.LabelsFont.Size > 0)
            r += a.LabelsSize > 0 ? a.LabelsSize : (a.Horizontal() ? fm.height() : fm.horizontalAdvance(QStringLiteral("-0000.0")));
        if (a.Title.Visible && !a.Title.Text.empty() && a.Title.Font.Size > 0)
            r += (a.TitleSize > 0 ? a.TitleSize : QFontMetrics(ToQFont(a.Title.Font)).height()) + 2;
        return r;
    };
    left += room(FLeft);
    right -= room(FRight);
    bottom -= room(FBottom);
    top += room(FTop);
    // Rows standing behind the front one take room at the right and at the top.
    int depth = 0;
    // The row furthest back has the largest offset, and that one decides how much room is needed.
    for (const auto& series : FSeries) depth = std::max(depth, DepthOffset(*series));
    right -= depth;
    top += depth;
    // The plot keeps at least one pixel each way, even when the control is smaller than its
    // margins and labels.
    FPlot = {left, top, std::max(left + 1, right), std::max(top + 1, bottom)};
    for (int i = 0; i < 4; ++i) LayoutAxis(Axis(i));
}

bool TCustomChart::Shown(const TChartAxis& a) const {
    // Layout and DrawAxis both ask here, so an axis that is not drawn takes no room either.
    if (!a.Visible) return false;
    if (a.Kind != akBottom || FSeries.empty()) return true;
    // The bottom axis stays away while every series is drawn against the top one.
    return std::any_of(FSeries.begin(), FSeries.end(), [](const auto& s) { return s->HorizAxis != akTop; });
}

// Draws the grid, the labels, the axis line and the title from the positions Layout stored. The
// series come later and so cover the grid lines.
void TCustomChart::DrawAxis(QPainter& p, TChartAxis& a) {
    if (!Shown(a)) return;
    const QFont labelFont = ToQFont(a.LabelsFont);
    const QFontMetrics fm(labelFont);
    p.setFont(labelFont);
    const bool labels = a.LabelsVisible && a.LabelsFont.Size > 0;
    if (a.GridCentered && a.GridPen.Visible && !a.FLabels.empty()) {
        // Half a label step before each label and after the last.
        const double step = a.FLabels.size() > 1 ? std::abs(a.FLabels[1].first - a.FLabels[0].first) : 1;
        p.setPen(ToQPen(a.GridPen));
        std::vector<double> at;
        for (const auto& label : a.FLabels) at.push_back(label.first - step / 2);
        at.push_back(a.FLabels.back().first + step / 2);
        for (const double value : at) {
            const double pos = a.CalcPos(value);
            if (a.Horizontal()) p.drawLine(QPointF(pos, FPlot.Top), QPointF(pos, FPlot.Bottom));
            else p.drawLine(QPointF(FPlot.Left, pos), QPointF(FPlot.Right, pos));
        }
    }
    for (const auto& [value, text] : a.FLabels) {
        const double pos = a.CalcPos(value);
        if (a.GridPen.Visible && !a.GridCentered) {
            p.setPen(ToQPen(a.GridPen));
            if (a.Horizontal()) p.drawLine(QPointF(pos, FPlot.Top), QPointF(pos, FPlot.Bottom));
            else p.drawLine(QPointF(FPlot.Left, pos), QPointF(FPlot.Right, pos));
        }
        // The test comes after the grid line, so the grid stays when the labels are switched off.
        if (!labels) continue;
        p.setPen(ToQColor(a.LabelsFont.Color));
        const QString t = QString::fromStdString(text);
        switch (a.Kind) {
        case akLeft: p.drawText(QRectF(0, pos - fm.height() / 2.0, FPlot.Left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter, t); break;
        case akRight: p.drawText(QPointF(FPlot.Right + 4, pos + fm.ascent() / 2.0), t); break;
        case akBottom:
            if (a.LabelsAngle != 0) {
                p.save();
                p.translate(pos, FPlot.Bottom + 4);
                // Qt turns clockwise for positive angles, so the minus sign makes LabelsAngle
                // count the other way. The origin is moved to the label's place first, which makes
                // the text turn around that point.
                p.rotate(-a.LabelsAngle);
                p.drawText(QPointF(0, fm.ascent()), t);
                p.restore();
            } else {
                p.drawText(QPointF(pos - fm.horizontalAdvance(t) / 2.0, FPlot.Bottom + 4 + fm.ascent()), t);
            }
            break;
        case akTop: p.drawText(QPointF(pos - fm.horizontalAdvance(t) / 2.0, FPlot.Top - 4), t); break;
        case akDepth: break; // the depth axis draws the rows' titles (DrawDepthAxis)
        }
    }
    p.setPen(ToQPen(a.AxisPen));
    switch (a.Kind) {
    // The line spans only the axis' own part of the plot, from FStartPx to FEndPx, while the grid
    // lines cross the whole plot.
    case akLeft: p.drawLine(FPlot.Left, a.FStartPx, FPlot.Left, a.FEndPx); break;
    case akRight: p.drawLine(FPlot.Right, a.FStartPx, FPlot.Right, a.FEndPx); break;
    case akBottom: p.drawLine(a.FStartPx, FPlot.Bottom, a.FEndPx, FPlot.Bottom); break;
    case akTop: p.drawLine(a.FStartPx, FPlot.Top, a.FEndPx, FPlot.Top); break;
    case akDepth: break;
    }
    if (a.Title.Visible && !a.Title.Text.empty() && a.Title.Font.Size > 0) {
        const QFont tf = ToQFont(a.Title.Font);
        p.setFont(tf);
        p.setPen(ToQColor(a.Title.Font.Color));
        const QString t = QString::fromStdString(a.Title.Text);
        const double mid = (a.FStartPx + a.FEndPx) / 2.0;
        if (a.Horizontal()) {
            const double y = a.Kind == akBottom ? FHeight - MarginBottom - BorderWidth - 6 : MarginTop + BorderWidth + 16;
            p.drawText(QPointF(mid - QFontMetrics(tf).horizontalAdvance(t) / 2.0, y), t);
        } else {
            p.save();
            const double x = a.Kind == akLeft ? MarginLeft + BorderWidth + QFontMetrics(tf).ascent() + 4 : FWidth - MarginRight - BorderWidth - 6;
            p.translate(x, mid);
            // The title of a vertical axis reads from bottom to top. After the turn the text runs
            // along the axis, so half its width to the left of the origin centres it on the axis'
            // middle.
            p.rotate(-90);
            p.drawText(QPointF(-QFontMetrics(tf).horizontalAdvance(t) / 2.0, 0), t);
            p.restore();
        }
    }
}

// How far a row of 3D bars is moved right and up. With three rows and a DepthStep of 10 the first
// series gets 20, the second 10 and the last 0. Hidden series are counted too, so the other rows
// stay in place when one is switched off.
int TCustomChart::DepthOffset(const TChartSeries& s) const {
    if (!View3D || s.Kind() != skBar || s.MultiBar != TChartSeries::mbNone) return 0;
    int rows = 0, row = -1;
    for (const auto& other : FSeries)
        if (other->Kind() == skBar && other->MultiBar == TChartSeries::mbNone) {
            if (other.get() == &s) row = rows;
            ++rows;
        }
    // The first series stands at the back.
    return row < 0 ? 0 : (rows - 1 - row) * DepthStep;
}

void TCustomChart::DrawDepthAxis(QPainter& p) {
    if (!View3D || !FDepth.Visible || !FDepth.LabelsVisible || FDepth.LabelsFont.Size <= 0) return;
    p.save();
    p.setFont(ToQFont(FDepth.LabelsFont));
    p.setPen(ToQColor(FDepth.LabelsFont.Color));
    for (const auto& s : FSeries) {
        if (s->Kind() != skBar || s->MultiBar != TChartSeries::mbNone || s->Title.empty()) continue;
        const int d = DepthOffset(*s);
        p.save();
        p.translate(FPlot.Right + d + DepthStep / 2.0, FPlot.Bottom - d);
        p.rotate(-FDepth.LabelsAngle);
        p.drawText(QPointF(2, 0), QString::fromStdString(s->Title));
        p.restore();
    }
    p.restore();
}

// Gives the centre of a series' bar relative to its X position, and its width, both in pixels.
// With 100 pixels per X unit, a bar width of 80 percent and two series side by side, each bar is
// 40 wide and the centres lie at -20 and +20.
std::pair<double, double> TCustomChart::BarSlot(const TChartSeries& s) const {
    const TChartAxis& h = s.HorizAxis == akTop ? FTop : FBottom;
    const double unit = std::abs(h.CalcPos(1) - h.CalcPos(0));
    // An error series takes the slot of the bars it is attached to, so its marks sit on the right
    // bar of a group. Without such a series it is centred on the X value.
    const TChartSeries* bars = s.Kind() == skError ? static_cast<const TErrorSeries&>(s).AttachedTo : &s;
    if (!bars) return {0.0, std::max(1.0, unit * s.BarWidthPercent / 100)};
    const double total = unit * bars->BarWidthPercent / 100;
    int shared = 0, place = 0;
    if (bars->MultiBar == TChartSeries::mbSide)
        for (const auto& other : FSeries) {
            // The place is noted before the series counts itself, so it is the number of visible
            // neighbours to its left. Only side by side bars on the same horizontal axis share the
            // room.
            if (other.get() == bars) place = shared;
            if (other->Kind() == skBar && other->Visible && other->MultiBar == TChartSeries::mbSide &&
                other->HorizAxis == bars->HorizAxis)
                ++shared;
        }
    // Bars that do not stand side by side leave the count at 0. Raised to 1, they get the full
    // width and, with place 0, an offset of 0.
    shared = std::max(shared, 1);
    const double w = total / shared;
    const double width = s.Kind() == skError ? w * static_cast<const TErrorSeries&>(s).ErrorWidth / 100 : w;
    return {-total / 2 + w * (place + 0.5), std::max(1.0, width)};
}

void TCustomChart::DrawSeries(QPainter& p, TChartSeries& s) {
    if (!s.Visible || s.Count() == 0) return;
    TChartAxis& h = s.HorizAxis == akTop ? FTop : FBottom;
    TChartAxis& v = s.VertAxis == akRight ? FRight : FLeft;
    if (s.Kind() == skColorGrid) {
        p.setPen(ToQPen(s.Pen));
        for (int i = 0; i < s.Count(); ++i) {
            // Each cell has its own colour, while the pen around the cells is the same for the
            // whole series.
            p.setBrush(ToQColor(s.PointColor(i)));
            p.drawRect(GridCell(s, i));
        }
        p.setBrush(Qt::NoBrush);
        return;
    }
    if (s.Kind() == skError) {
        const auto [offset, w] = BarSlot(s);
        for (int i = 0; i < s.Count(); ++i) {
            // A copy, so that the colour of one point does not change the pen of the series.
            TChartPen pen = s.Pen;
            pen.Color = s.PointColor(i);
            p.setPen(ToQPen(pen));
            const double x = h.CalcPos(s.FX[i]) + offset, e = s.FErrors[static_cast<std::size_t>(i)];
            const double top = v.CalcPos(s.FY[i] + e), bottom = v.CalcPos(s.FY[i] - e);
            p.drawLine(QPointF(x, top), QPointF(x, bottom));
            p.drawLine(QPointF(x - w / 2, top), QPointF(x + w / 2, top));
            p.drawLine(QPointF(x - w / 2, bottom), QPointF(x + w / 2, bottom));
        }
        return;
    }
    if (s.Kind() == skBar) {
        const auto [offset, w] = BarSlot(s);
        // Both the base and the tops move by the row's offset, so a bar keeps its height wherever
        // its row stands.
        const double d = DepthOffset(s), base = BarBase(v, s) - d;
        // The visible depth of a 3D bar: most of its row, so that the rows stay apart.
        const double e = View3D ? DepthStep * 0.7 : 0;
        p.setPen(ToQPen(s.Pen));
        const QFontMetrics fm(ToQFont(h.LabelsFont));
        // Faces of one colour on a bar too narrow to show the edges between them: its outline is the whole bar.
        const bool outlineOnly = e > 0 && !s.Dark3D && w < 3;
        for (int i = 0; i < s.Count(); ++i) {
            const double x = h.CalcPos(s.FX[i]) + offset + d, y = v.CalcPos(s.FY[i]) - d;
            const QColor colour = ToQColor(s.PointColor(i));
            // A value below the origin makes the bar hang down, with y under the base. Taking the
            // smaller pixel gives the upper edge in both cases.
            const double top = std::min(y, base), left = x - w / 2, right = x + w / 2;
            if (outlineOnly) {
                const double bottom = std::max(y, base);
                p.setBrush(colour);
                // The outline of front, top and side faces in one piece, starting at the lower
                // left and going around clockwise. One polygon replaces three shapes for each bar.
                p.drawPolygon(QPolygonF({QPointF(left, bottom), QPointF(left, top), QPointF(left + e, top - e),
                                         QPointF(right + e, top - e), QPointF(right + e, bottom - e), QPointF(right, bottom)}));
            } else if (e > 0) {
                // The side face and then the top face are drawn first, the front follows below.
                // With Dark3D the side is darker than the top, which makes the bar look lit from
                // above.
                p.setBrush(s.Dark3D ? colour.darker(140) : colour);
                p.drawPolygon(QPolygonF({QPointF(right, top), QPointF(right + e, top - e), QPointF(right + e, std::max(y, base) - e),
                                         QPointF(right, std::max(y, base))}));
                p.setBrush(s.Dark3D ? colour.darker(115) : colour);
                p.drawPolygon(QPolygonF({QPointF(left, top), QPointF(left + e, top - e), QPointF(right + e, top - e),
                                         QPointF(right, top)}));
            }
            if (!outlineOnly) {
                p.setBrush(colour);
                p.drawRect(QRectF(left, top, w, std::abs(base - y)));
            }
            if (s.Marks.Visible && s.Marks.ShowValues) {
                const QString t = QString::number(s.FY[i]);
                // The text is centred over the bar and clears its top face by e, which is 0 for
                // flat bars.
                p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2.0, top - e - 2), t);
            }
        }
        p.setBrush(Qt::NoBrush);
        return;
    }
    // The points are turned into pixels once, for both the line and the marks on it.
    QPolygonF poly;
    poly.reserve(s.Count());
    for (int i = 0; i < s.Count(); ++i) poly.append(QPointF(h.CalcPos(s.FX[i]), v.CalcPos(s.FY[i])));
    if (s.Kind() == skLine) {
        TChartPen pen = s.Pen;
        // The line takes the series' colour in place of the pen's own; width and style still come
        // from the pen.
        pen.Color = s.Color;
        p.setPen(ToQPen(pen));
        p.drawPolyline(poly);
    }
    const bool marks = s.Kind() == skPoint || s.PointerVisible;
    // Marks come after the line so that they lie on top of it. A point series shows them
    // regardless of PointerVisible.
    if (marks && s.PointerStyle != ptNothing) {
        if (s.PointerPenVisible) p.setPen(QPen(ToQColor(s.Color)));
        else p.setPen(Qt::NoPen);
        if (s.PointerFilled) p.setBrush(ToQColor(s.Color));
        else p.setBrush(Qt::NoBrush);
        for (const QPointF& pt : poly) DrawPointer(p, s.PointerStyle, pt, s.PointerSize);
        p.setBrush(Qt::NoBrush);
    }
}

// Rows start at the top of the plot and are one font height each. LegendItemAt and
// LegendCheckBoxRect compute with the same start and height, so a change here must be made there
// too or clicks will hit the wrong row.
void TCustomChart::DrawLegend(QPainter& p) {
    if (FLegendLeft < 0) return;
    const QFont f = ToQFont(Legend.Font);
    const QFontMetrics fm(f);
    p.setFont(f);
    int y = FPlot.Top;
    const int swatch = FLegendLeft + (Legend.CheckBoxes ? FLegendRowHeight : 0);
    for (const int i : LegendSeries()) {
        const TChartSeries* s = Series(i);
        if (Legend.CheckBoxes) {
            const TPlotRect b = LegendCheckBoxRect(i);
            const QRect box(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
            p.setPen(QPen(ToQColor(Legend.Font.Color)));
            p.setBrush(Qt::white);
            p.drawRect(box);
            if (s->Visible) {
                // The tick consists of two strokes, down to the middle of the lower edge and up to
                // the right corner.
                p.drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
                p.drawLine(box.center().x(), box.bottom() - 2, box.right() - 2, box.top() + 2);
            }
            p.setBrush(Qt::NoBrush);
        }
        p.fillRect(QRect(swatch, y + 2, 10, fm.height() - 4), ToQColor(s->Color));
        p.setPen(ToQColor(Legend.FontSeriesColor ? s->Color : Legend.Font.Color));
        p.drawText(QPointF(swatch + 14, y + fm.ascent()), QString::fromStdString(s->Title));
        y += fm.height();
    }
}

int TCustomChart::LegendItemAt(int x, int y) {
    // A width of 0 means nothing has been laid out yet. Mouse calls can come before the first
    // paint, so the positions are worked out here.
    if (FWidth == 0) Layout(Width(), Height());
    if (FLegendLeft < 0 || x < FLegendLeft || y < FPlot.Top || FLegendRowHeight <= 0) return -1;
    const std::vector<int> rows = LegendSeries();
    const auto row = static_cast<std::size_t>((y - FPlot.Top) / FLegendRowHeight);
    // The answer is an index into the chart's series, not the row: series kept out of the legend
    // make the two differ. With the plot's top at 20 and rows of 15, a y of 52 is row 32 / 15 = 2.
    return row < rows.size() ? rows[row] : -1;
}

std::vector<int> TCustomChart::LegendSeries() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < FSeries.size(); ++i)
        if (FSeries[i]->ShowInLegend) rows.push_back(static_cast<int>(i));
    return rows;
}

TCustomChart::TPlotRect TCustomChart::LegendCheckBoxRect(int index) const {
    const std::vector<int> rows = LegendSeries();
    // The index is that of a series and is turned into its row first. One that is not in the
    // legend gives the place below the last row.
    const auto row = std::find(rows.begin(), rows.end(), index) - rows.begin();
    const int top = FPlot.Top + static_cast<int>(row) * FLegendRowHeight + 2;
    const int size = std::max(4, FLegendRowHeight - 4);
    return {FLegendLeft, top, FLegendLeft + size, top + size};
}

// Paints from back to front: background, back wall, picture, title, axes, series, tools, legend
// and the zoom frame on top. The widget, SaveToImage and PaintOffscreen all draw through here.
void TCustomChart::Draw(QPainter& p, int width, int height) {
    ++FPaintCount;
    // Done at every paint, so changed data, limits or sizes take effect without the setters having
    // to lay anything out.
    Layout(width, height);
    p.fillRect(QRect(0, 0, width, height), ToQColor(Color));
    const QRect plot(FPlot.Left, FPlot.Top, FPlot.Right - FPlot.Left, FPlot.Bottom - FPlot.Top);
    if (BackWall.Visible && !BackWall.Transparent) p.fillRect(plot, ToQColor(BackWall.Color));
    DrawBackImage(p);
    if (Title.Visible && !Title.Text.empty()) {
        const QFont f = ToQFont(Title.Font);
        p.setFont(f);
        p.setPen(ToQColor(Title.Font.Color));
        const int flags = (Title.Alignment == taLeftJustify ? Qt::AlignLeft
                           : Title.Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop;
        p.drawText(QRect(MarginLeft + 4, MarginTop + BorderWidth + 2, width - MarginLeft - MarginRight - 8,
                         QFontMetrics(f).height() + 2),
                   flags, QString::fromStdString(Title.Text));
    }
    for (int i = 0; i < 4; ++i) DrawAxis(p, Axis(i));
    p.save();
    p.setClipRect(plot.adjusted(-1, -1, 1, 1));
    for (const auto& s : FSeries) DrawSeries(p, *s);
    DrawDepthAxis(p);
    p.restore();
    // Tools draw after the clipping has been undone, so they may also draw outside the plot.
    for (TChartTool* tool : FTools)
        if (tool->Active) tool->Draw(p);
    DrawLegend(p);
    if (Zoom.Active) {
        p.setPen(ToQPen(Zoom.Pen));
        p.setBrush(Qt::NoBrush);
        // The frame can be dragged in any direction, and normalized() puts its corners in order.
        p.drawRect(QRect(QPoint(Zoom.X0, Zoom.Y0), QPoint(Zoom.X1, Zoom.Y1)).normalized());
    }
    AfterDraw();
}

void TCustomChart::SetBackImage(const QImage* image) {
    // The chart keeps its own QImage, so the caller's may go afterwards. A null pointer or an
    // empty image removes the picture.
    if (image && !image->isNull()) FBackImage = std::make_shared<QImage>(*image);
    else FBackImage.reset();
    Invalidate();
}

void TCustomChart::DrawBackImage(QPainter& p) {
    if (!FBackImage) return;
    // Works on a copy, so the white pixels are cleared only for this drawing and the stored
    // picture stays whole if the setting is switched off later.
    QImage image = *FBackImage;
    if (BackImageTransparent) {
        // White is the picture's background: it goes, the back wall shows.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
        }
    }
    if (!BackImageInside) {
        // Outside the plot mode the picture is stretched to the whole control.
        p.drawImage(QRect(0, 0, FWidth, FHeight), image);
        return;
    }
    // Inside the plot the picture keeps its size and is centred. One larger than the plot gets a
    // negative margin, and the clipping cuts off what hangs over.
    const int left = (FPlot.Left + FPlot.Right - image.width()) / 2;
    const int top = (FPlot.Top + FPlot.Bottom - image.height()) / 2;
    p.save();
    p.setClipRect(QRect(FPlot.Left, FPlot.Top, FPlot.Right - FPlot.Left, FPlot.Bottom - FPlot.Top));
    p.drawImage(QPoint(left, top), image);
    p.restore();
}

bool TCustomChart::SaveToImage(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved, since a painter must be
        // finished before its image is used elsewhere.
        QPainter p(&image);
        Draw(p, width, height);
    }
    return image.save(QString::fromStdString(path), "PNG");
}

void TCustomChart::PaintOffscreen(int width, int height) {
    // The image is kept for the next call of the same thread and made anew only when the size
    // changes, so repeated calls do not allocate. Its contents are not handed out.
    static thread_local QImage image;
    if (image.width() != width || image.height() != height) image = QImage(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    Draw(p, width, height);
}

QRectF TCustomChart::GridCell(const TChartSeries& s, int i) const {
    const TChartAxis& h = s.HorizAxis == akTop ? FTop : FBottom;
    const TChartAxis& v = s.VertAxis == akRight ? FRight : FLeft;
    const double x0 = h.CalcPos(s.FX[i] - 0.5), x1 = h.CalcPos(s.FX[i] + 0.5);
    const double y0 = v.CalcPos(s.ZValue(i) - 0.5), y1 = v.CalcPos(s.ZValue(i) + 0.5);
    // Pixel rows grow downwards and an axis may be inverted, so either edge can come out smaller.
    // Sorting them gives a rectangle of positive size, which contains() in SeriesAt can test.
    return QRectF(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
}

// Finds the topmost series at a pixel and, if asked, the point's index, which is written only on a
// hit. The tests use the same BarSlot, BarBase, DepthOffset and GridCell as the drawing.
TChartSeries* TCustomChart::SeriesAt(int x, int y, int* pointIndex) {
    if (FWidth == 0) Layout(Width(), Height());
    constexpr double tolerance = 3.5;
    // Later series are drawn over earlier ones, so the search runs backwards and finds what the
    // user sees on top.
    for (int si = SeriesCount() - 1; si >= 0; --si) {
        TChartSeries& s = *FSeries[static_cast<std::size_t>(si)];
        if (!s.Visible) continue;
        if (s.Kind() == skColorGrid) {
            for (int i = 0; i < s.Count(); ++i)
                if (GridCell(s, i).contains(QPointF(x, y))) {
                    if (pointIndex) *pointIndex = i;
                    return &s;
                }
            continue;
        }
        QPointF prev;
        for (int i = 0; i < s.Count(); ++i) {
            const double d = DepthOffset(s);
            const QPointF pt(FBottom.CalcPos(s.FX[i]) + d, (s.VertAxis == akRight ? FRight : FLeft).CalcPos(s.FY[i]) - d);
            bool hit = false;
            if (s.Kind() == skBar) {
                const auto [offset, w] = BarSlot(s);
                const double base = BarBase(s.VertAxis == akRight ? FRight : FLeft, s) - d;
                hit = std::abs(x - pt.x() - offset) <= w / 2 && y >= std::min(pt.y(), base) && y <= std::max(pt.y(), base);
            } else if (s.Kind() == skError) {
                const auto [offset, w] = BarSlot(s);
                const TChartAxis& v = s.VertAxis == akRight ? FRight : FLeft;
                const double e = s.FErrors[static_cast<std::size_t>(i)];
                const double top = v.CalcPos(s.FY[i] + e), bottom = v.CalcPos(s.FY[i] - e);
                // Narrow error bars and their ends get the tolerance as a margin, as they would be
                // hard to hit exactly.
                hit = std::abs(x - pt.x() - offset) <= std::max(tolerance, w / 2) &&
                      y >= std::min(top, bottom) - tolerance && y <= std::max(top, bottom) + tolerance;
            } else {
                hit = std::hypot(x - pt.x(), y - pt.y()) <= std::max(tolerance, double(s.PointerSize));
                if (!hit && s.Kind() == skLine && i > 0) {
                    const QPointF d = pt - prev;
                    const double len2 = d.x() * d.x() + d.y() * d.y();
                    // Projects the mouse onto the segment from the previous point. From (0,0) to
                    // (10,0) with the mouse at (4,3), t is 0.4 and the distance 3, a hit within
                    // 3.5. Two points at the same place give t = 0.
                    double t = len2 > 0 ? ((x - prev.x()) * d.x() + (y - prev.y()) * d.y()) / len2 : 0;
                    // Held between 0 and 1, so the nearest place stays on the segment and does not
                    // run on along the endless line.
                    t = std::clamp(t, 0.0, 1.0);
                    hit = std::hypot(x - (prev.x() + t * d.x()), y - (prev.y() + t * d.y())) <= tolerance;
                }
            }
            if (hit) {
                if (pointIndex) *pointIndex = i;
                // A hit on a segment reports the point at its end, the one with the higher index.
                return &s;
            }
            prev = pt;
        }
    }
    return nullptr;
}

// An axis is hit in a fixed band beside the plot: 60 pixels at the left and right, 40 below and 30
// above. The plot itself belongs to no axis.
TChartAxis* TCustomChart::AxisAt(int x, int y) {
    if (FWidth == 0) Layout(Width(), Height());
    if (FLeft.Visible && x < FPlot.Left && x >= FPlot.Left - 60 && y >= FPlot.Top && y <= FPlot.Bottom) return &FLeft;
    if (FBottom.Visible && y > FPlot.Bottom && y <= FPlot.Bottom + 40 && x >= FPlot.Left && x <= FPlot.Right)
        return &FBottom;
    if (FRight.Visible && x > FPlot.Right && x <= FPlot.Right + 60 && y >= FPlot.Top && y <= FPlot.Bottom) return &FRight;
    if (FTop.Visible && y < FPlot.Top && y >= FPlot.Top - 30 && x >= FPlot.Left && x <= FPlot.Right) return &FTop;
    return nullptr;
}

TChartClickedPart TCustomChart::CalcClickedPart(int x, int y) {
    TChartClickedPart part;
    int index = -1;
    // The order decides when areas overlap: series come before axes and axes before the legend.
    // With no hit the part keeps its default.
    if (TChartSeries* s = SeriesAt(x, y, &index)) {
        part.Part = cpSeries;
        part.ASeries = s;
        part.PointIndex = index;
    } else if (TChartAxis* a = AxisAt(x, y)) {
        part.Part = cpAxis;
        part.AAxis = a;
    } else if (const int item = LegendItemAt(x, y); item >= 0) {
        part.Part = cpLegend;
        part.ASeries = Series(item);
    }
    return part;
}

void TCustomChart::ZoomRect(int x0, int y0, int x1, int y1) {
    const double nx0 = FBottom.CalcValue(std::min(x0, x1)), nx1 = FBottom.CalcValue(std::max(x0, x1));
    // Pixels grow downwards, so the lower edge of the rectangle gives the low limit. All four
    // limits are read before the axes change, because CalcValue depends on the current range.
    const double ny0 = FLeft.CalcValue(std::max(y0, y1)), ny1 = FLeft.CalcValue(std::min(y0, y1));
    const int steps = Zoom.Animated ? std::max(1, Zoom.AnimatedSteps) : 1;
    // The start is kept in locals, since each repaint lays the chart out again and overwrites FLow
    // and FHigh.
    const double ox0 = FBottom.FLow, ox1 = FBottom.FHigh, oy0 = FLeft.FLow, oy1 = FLeft.FHigh;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        // Each step goes an equal part of the way from the old to the new limits: a low end going
        // from 0 to 40 in four steps passes 10, 20 and 30.
        FBottom.SetMinMax(ox0 + (nx0 - ox0) * t, ox1 + (nx1 - ox1) * t);
        FLeft.SetMinMax(oy0 + (ny0 - oy0) * t, oy1 + (ny1 - oy1) * t);
        // repaint() draws at once, where update() would merge the steps into one picture. The last
        // step is left to Invalidate below.
        if (i < steps && Widget()->isVisible()) Widget()->repaint();
    }
    FZoomed = true;
    Invalidate();
    if (OnZoom) OnZoom();
}

void TCustomChart::UndoZoom() {
    // The axes go back to following the data; the limits in force before the zoom are not kept.
    FBottom.Automatic = true;
    FLeft.Automatic = true;
    FZoomed = false;
    Invalidate();
    if (OnUndoZoom) OnUndoZoom();
}

void TCustomChart::Pan(int dx, int dy) {
    if (AllowPanning == pmNone) return;
    if (AllowPanning != pmVertical) {
        // The distance is measured in axis values, with the sign that makes the contents follow
        // the mouse. On an axis from 0 to 100 over 200 pixels, a drag of 20 to the right gives -10
        // and a new range of -10 to 90.
        const double d = FBottom.CalcValue(0) - FBottom.CalcValue(dx);
        FBottom.SetMinMax(FBottom.FLow + d, FBottom.FHigh + d);
    }
    if (AllowPanning != pmHorizontal) {
        const double d = FLeft.CalcValue(0) - FLeft.CalcValue(dy);
        FLeft.SetMinMax(FLeft.FLow + d, FLeft.FHigh + d);
    }
    // SetMinMax leaves FLow and FHigh alone. Laying out at once makes the next move start from the
    // new range, even if several moves arrive before a paint.
    Layout(FWidth, FHeight);
    Invalidate();
}

void TCustomChart::MouseDown(TMouseButton button, int x, int y) {
    if (FWidth == 0) Layout(Width(), Height());
    // The check boxes come first, so a click on a legend row never reaches the tools or starts a
    // zoom. The whole row reacts, not just its box.
    if (button == mbLeft && Legend.CheckBoxes)
        if (const int item = LegendItemAt(x, y); item >= 0) {
            TChartSeries* s = Series(item);
            s->Visible = !s->Visible;
            Invalidate();
            if (OnLegendCheck) OnLegendCheck(s);
            return;
        }
    // Runs over a copy, because a tool's handler may add or remove tools. The first active tool
    // that accepts the press gets the moves and the release as well.
    for (TChartTool* tool : std::vector<TChartTool*>(FTools))
        if (tool->Active && tool->MouseDown(button, x, y)) {
            FMouseTool = tool;
            return;
        }
    DoMouseDown(button, x, y);
}
void TCustomChart::MouseMove(int x, int y) {
    // While a tool holds the mouse, the chart's own zooming and panning do not see the moves.
    if (FMouseTool) {
        FMouseTool->MouseMove(x, y);
        return;
    }
    DoMouseMove(x, y);
}
void TCustomChart::MouseUp(TMouseButton button, int x, int y) {
    // The tool is let go before its handler runs, so whatever the handler does already finds the
    // mouse free.
    if (TChartTool* tool = std::exchange(FMouseTool, nullptr)) {
        tool->MouseUp(button, x, y);
        return;
    }
    DoMouseUp(button, x, y);
}
bool TCustomChart::ContextPopup(int x, int y) { return DoContextPopup(x, y); }

bool TCustomChart::MouseWheel(int notches) {
    if (!MouseWheelScrolling() || notches == 0 || AllowPanning == pmNone || AllowPanning == pmHorizontal) return false;
    if (FWidth == 0) Layout(Width(), Height());
    // One notch moves the range by a tenth of its height: 0 to 100 becomes 10 to 110 for a notch
    // of +1. The layout that follows lets quick notches add up before the next paint.
    const double d = (FLeft.FHigh - FLeft.FLow) / 10 * notches;
    FLeft.SetMinMax(FLeft.FLow + d, FLeft.FHigh + d);
    Layout(FWidth, FHeight);
    Invalidate();
    return true;
}

// A hint set on the chart itself wins over the hints of points when HintVisible is on. An empty
// answer makes the widget hide its tip.
std::string TCustomChart::TooltipAt(int x, int y) {
    if (!ShowHint) return {};
    if (HintVisible && !Hint.empty()) return Hint;
    int index = -1;
    const TChartSeries* s = SeriesAt(x, y, &index);
    return s ? s->PointHint(index) : std::string();
}

void TCustomChart::DefaultMouseDown(TMouseButton button, int x, int y) {
    if (FWidth == 0) Layout(Width(), Height());
    // Zooming is tested first, so it wins when both gestures use the same button. Both corners
    // start at the press, and a click without a move leaves a frame of no size.
    if (Zoom.Allow && button == Zoom.MouseButton) {
        Zoom.Active = true;
        Zoom.X0 = Zoom.X1 = x;
        Zoom.Y0 = Zoom.Y1 = y;
    } else if (AllowPanning != pmNone && button == ScrollMouseButton) {
        FPanning = true;
        FPanX = x;
        FPanY = y;
    }
}

void TCustomChart::DefaultMouseMove(int x, int y) {
    if (Zoom.Active) {
        Zoom.X1 = x;
        Zoom.Y1 = y;
        Invalidate();
    } else if (FPanning) {
        // Only the distance since the last move is passed on, because the range has already
        // followed the earlier ones. Measuring from the press would count them again.
        Pan(x - FPanX, y - FPanY);
        FPanX = x;
        FPanY = y;
    }
}

void TCustomChart::DefaultMouseUp(TMouseButton button, int x, int y) {
    if (Zoom.Active && button == Zoom.MouseButton) {
        Zoom.Active = false;
        Zoom.X1 = x;
        Zoom.Y1 = y;
        const int dx = x - Zoom.X0, dy = y - Zoom.Y0;
        // A drag up and to the left undoes the zoom, and reaching MinimumPixels in one direction
        // is enough. Every other drag must reach it in both to zoom: with a minimum of 10, one of
        // 50 by 4 does nothing, so a slip of the hand while clicking has no effect.
        if (dx < 0 && dy < 0 && (-dx >= Zoom.MinimumPixels || -dy >= Zoom.MinimumPixels)) DoUndoZoom();
        else if (std::abs(dx) >= Zoom.MinimumPixels && std::abs(dy) >= Zoom.MinimumPixels)
            CalcZoomPoints(Zoom.X0, Zoom.Y0, x, y);
        // Needed in each case, since the frame must vanish even when the drag was too small to
        // change anything.
        Invalidate();
    }
    if (FPanning && button == ScrollMouseButton) FPanning = false;
}

} // namespace ChartKit
