#pragma once
// Our chart pack: a chart control holding series (lines with point marks, points, bars with X labels, colour
// grids), four
// axes, a title, a legend, margins and a back wall, drawn with a painter on its widget and into images; a zoom
// rectangle (animated, with a minimum drag distance, undone by a backward drag), panning, and hit tests of
// series and axes; bars standing on an origin, side by side per series, error bars, per-point hints shown as
// tooltips, and a switch for scrolling with the mouse wheel. No Qt header is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QRectF;

namespace ChartKit {

// A colour as the platform writes it: 0x00BBGGRR.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clNone = 0x1FFFFFFF;

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// The eleven point shapes; ptNothing draws no mark.
enum TPointerStyle : std::uint8_t {
    ptRectangle, ptCircle, ptTriangle, ptDownTriangle, ptCross, ptDiagCross, ptStar, ptDiamond, ptSmallDot,
    ptNothing, ptLeftTriangle
};
enum TTextAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle, mbNone };
enum TPanning : std::uint8_t { pmNone, pmHorizontal, pmVertical, pmBoth };
enum TAxisLabelStyle : std::uint8_t { lsAuto, lsValue, lsText, lsNone };
enum TLegendStyle : std::uint8_t { lgsAuto, lgsSeries, lgsValues };

struct TFont {
    std::string Name = "DejaVu Sans";
    int Size = 8; // points
    bool Bold = false;
    bool Italic = false;
    TColor Color = clBlack;
    friend bool operator==(const TFont&, const TFont&) = default;
};

struct TChartPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    bool Visible = true;
};

struct TChartTitle {
    std::string Text;
    TFont Font;
    bool Visible = true;
    TTextAlignment Alignment = taCenter;
};

struct TDoubleRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TCustomChart;
class TChartAxis;

// The axis label callback: the text of the label at a value, and (for axes that place their labels themselves)
// the next value to label; returning false from the next-value callback ends the labels.
using TAxisLabelEvent = std::function<void(TChartAxis& axis, double value, std::string& text)>;
using TAxisNextLabelEvent = std::function<bool(TChartAxis& axis, int labelIndex, double& value)>;

enum TAxisKind : std::uint8_t { akLeft, akBottom, akRight, akTop, akDepth };

class TChartAxis {
public:
    explicit TChartAxis(TAxisKind kind) : Kind(kind) {}
    TAxisKind Kind;
    bool Horizontal() const { return Kind == akBottom || Kind == akTop; }

    bool Automatic = true;
    double Minimum = 0, Maximum = 0;
    double Increment = 0; // the desired step between labels, 0 for automatic
    bool Logarithmic = false;
    // The axis counts whole things (cycles): labels only at whole numbers, so the step is never below 1.
    bool IntegerLabels = false;
    int StartPosition = 0, EndPosition = 100; // percent of the plot length the axis spans
    double PositionPercent = 0;
    bool Visible = true;
    // Values grow downwards (vertical axes) or to the left (horizontal axes).
    bool Inverted = false;
    // Grid lines between the labels instead of through them.
    bool GridCentered = false;
    // While a label's text is made: the index of the point whose label it is (labels a colour grid gives its
    // horizontal axis), -1 for a label of a value.
    int LabelIndex = -1;
    TFont LabelsFont;
    bool LabelsVisible = true;
    int LabelsAngle = 0;
    int LabelsSeparation = 10; // percent of a label's size kept free between labels
    int LabelsSize = 0;        // 0: as the text needs
    TAxisLabelStyle LabelStyle = lsAuto;
    std::string ValueFormat = "0.###";
    TChartTitle Title;
    int TitleSize = 0;
    TChartPen AxisPen;
    TChartPen GridPen{clSilver, 1, psDot, true};
    TChartPen TicksPen;
    TChartPen MinorTicksPen{clBlack, 1, psSolid, false};
    TAxisLabelEvent OnGetLabel;
    TAxisNextLabelEvent OnNextLabel;

    void SetMinMax(double minimum, double maximum);
    // The range in use after the last layout (automatic ranges are found from the series).
    double Low() const { return FLow; }
    double High() const { return FHigh; }
    // Screen position of a value and back, in the chart's pixels (valid after a layout).
    double CalcPos(double value) const;
    double CalcValue(double pos) const;
    // The label texts of the last layout.
    const std::vector<std::pair<double, std::string>>& Labels() const { return FLabels; }
    std::string FormatValue(double value) const;
    int StartPixel() const { return FStartPx; }
    int EndPixel() const { return FEndPx; }

private:
    friend class TCustomChart;
    double FLow = 0, FHigh = 1;
    int FStartPx = 0, FEndPx = 1;
    std::vector<std::pair<double, std::string>> FLabels;
};

enum TSeriesKind : std::uint8_t { skLine, skPoint, skBar, skColorGrid, skError };

class TChartSeries {
public:
    explicit TChartSeries(TSeriesKind kind) : FKind(kind) {
        if (kind == skPoint) PointerStyle = ptRectangle;
    }
    virtual ~TChartSeries();
    TSeriesKind Kind() const { return FKind; }
    std::string Title;
    TChartPen Pen;
    TColor Color = clBlack;
    bool Visible = true;
    // Off, the series has no legend entry (the entries after it move up).
    bool ShowInLegend = true;
    TPointerStyle PointerStyle = ptNothing;
    bool PointerVisible = false;
    int PointerSize = 3;
    // The marks' outline and their filling, both in the series colour.
    bool PointerPenVisible = true;
    bool PointerFilled = true;
    double BarWidthPercent = 70;
    // The axis its values are drawn against: akLeft or akRight.
    TAxisKind VertAxis = akLeft;
    // The axis its X values are drawn against: akBottom or akTop.
    TAxisKind HorizAxis = akBottom;
    // Bars of several series: side by side (each visible series a slot of the bar width), or (in a 3D chart)
    // each series in a row of its own behind the series after it.
    enum TMultiBar : std::uint8_t { mbSide, mbNone };
    TMultiBar MultiBar = mbSide;
    // Bars stand on the origin (and the automatic range takes it in); without it they rise from the axis'
    // lower end.
    bool UseYOrigin = true;
    double YOrigin = 0;
    // Sides of 3D bars drawn darker.
    bool Dark3D = true;
    // The value written over each bar.
    struct {
        bool Visible = false;
        bool ShowValues = false;
    } Marks;

    int Add(double x, double y, const std::string& xLabel = {});
    // A point in a colour of its own (bars); the others take the series' colour.
    int Add(double x, double y, const std::string& xLabel, TColor color);
    void SetYValue(int i, double y);
    // A point's own colour, clDefaultColor for the series' colour.
    void SetPointColor(int i, TColor color);
    TColor PointColor(int i) const {
        const auto at = static_cast<std::size_t>(i);
        return at < FColors.size() && FColors[at] != clDefaultColor ? FColors[at] : Color;
    }
    static constexpr TColor clDefaultColor = 0x1FFFFFFF;
    void Clear();
    // Room for that many more points, so that a long line is added without regrowing its value lists.
    void Reserve(int count) {
        FX.reserve(FX.size() + static_cast<std::size_t>(count));
        FY.reserve(FY.size() + static_cast<std::size_t>(count));
        FLabels.reserve(FLabels.size() + static_cast<std::size_t>(count));
    }
    int Count() const { return static_cast<int>(FX.size()); }
    double XValue(int i) const { return FX.at(static_cast<std::size_t>(i)); }
    double YValue(int i) const { return FY.at(static_cast<std::size_t>(i)); }
    // The row of a colour grid's cell (0 for points of the other kinds).
    double ZValue(int i) const {
        const auto at = static_cast<std::size_t>(i);
        return at < FZ.size() ? FZ[at] : 0;
    }
    const std::string& XLabel(int i) const { return FLabels.at(static_cast<std::size_t>(i)); }
    // Hints of the points, kept beside them: a hint inserted at a point's index goes before the hints after it;
    // "|" in a hint breaks its line where it is shown.
    void InsertHint(int index, const std::string& hint);
    int HintCount() const { return static_cast<int>(FHints.size()); }
    // The hint at the index, empty outside the list.
    std::string PointHint(int index) const {
        return index >= 0 && index < HintCount() ? FHints[static_cast<std::size_t>(index)] : std::string();
    }
    const std::vector<double>& XValues() const { return FX; }
    const std::vector<double>& YValues() const { return FY; }
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    bool Updating() const { return FUpdating > 0; }
    // Whether at least one point lies inside the rectangle given in axis values (corners in any order).
    bool HasPointInRect(double x1, double y1, double x2, double y2) const;
    TCustomChart* ParentChart() const { return FChart; }
    void SetParentChart(TCustomChart* chart);

private:
    friend class TCustomChart;
    friend class TColorGridSeries;
    friend class TErrorSeries;
    TSeriesKind FKind;
    std::vector<double> FX, FY, FZ;
    std::vector<std::string> FLabels;
    std::vector<std::string> FHints;
    std::vector<TColor> FColors;
    // The half height of each error bar (error series).
    std::vector<double> FErrors;
    int FUpdating = 0;
    TCustomChart* FChart = nullptr;
};

class TLineSeries : public TChartSeries {
public:
    TLineSeries() : TChartSeries(skLine) {}
};
class TPointSeries : public TChartSeries {
public:
    TPointSeries() : TChartSeries(skPoint) {}
};
class TBarSeries : public TChartSeries {
public:
    TBarSeries() : TChartSeries(skBar) {}
};
// Cells of a grid: X the column, Z the row (against the vertical axis), Y the cell's value, each cell filled in
// its own colour (the series' colour when it has none).
class TColorGridSeries : public TChartSeries {
public:
    TColorGridSeries() : TChartSeries(skColorGrid) {}
    int AddXYZ(double x, double y, double z, const std::string& xLabel = {}, TColor color = clDefaultColor);
    // The palette of the values (kept for the chart's editor; cells carry their colours).
    TColor StartColor = clBlack;
    TColor EndColor = clWhite;
};

// Error bars: Y is each bar's centre, the error its half height; drawn as a vertical line with a whisker at
// either end. Attached to a bar series, the bars stand in that series' slot, over its bars.
class TErrorSeries : public TChartSeries {
public:
    TErrorSeries() : TChartSeries(skError) {}
    int AddXYError(double x, double y, double error, const std::string& xLabel = {}, TColor color = clDefaultColor);
    double ErrorValue(int i) const { return FErrors.at(static_cast<std::size_t>(i)); }
    // The whiskers' width, percent of the bar width.
    int ErrorWidth = 100;
    const TChartSeries* AttachedTo = nullptr;
};

// Whether the mouse wheel scrolls charts (vertically, a tenth of the range a notch); on by default, for all
// charts of the process.
void SetMouseWheelScrolling(bool on);
bool MouseWheelScrolling();
// A hint as shown: "|" and carriage returns break its lines.
std::string HintLines(const std::string& hint);

// What a point on the chart is over.
enum TChartClickedPartStyle : std::uint8_t { cpNone, cpSeries, cpAxis, cpTitle, cpLegend };
struct TChartClickedPart {
    TChartClickedPartStyle Part = cpNone;
    TChartSeries* ASeries = nullptr;
    TChartAxis* AAxis = nullptr;
    int PointIndex = -1;
};

struct TZoomState {
    bool Allow = true;
    bool Animated = false;
    int AnimatedSteps = 8;
    int MinimumPixels = 16; // the least drag, in X and in Y, that zooms
    TChartPen Pen;
    TMouseButton MouseButton = mbLeft;
    // While the rectangle is dragged.
    bool Active = false;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

class TChartWidget;
class TChartTool;

// The chart control. It owns its series (a series given to it is freed with it or by FreeAllSeries).
class TCustomChart : public UiKit::TWinControl {
    TN_CLASS(TCustomChart, UiKit::TWinControl)
public:
    explicit TCustomChart(Rtl::TComponent* owner = nullptr);
    ~TCustomChart() override;

    // ---- Content
    void AddSeries(TChartSeries* series); // takes ownership
    void RemoveSeries(TChartSeries* series); // gives ownership back to the caller
    void FreeAllSeries();
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    TChartSeries* Series(int index) const { return FSeries.at(static_cast<std::size_t>(index)).get(); }
    int SeriesIndexOf(const TChartSeries* series) const;

    TChartAxis& LeftAxis() { return FLeft; }
    TChartAxis& BottomAxis() { return FBottom; }
    TChartAxis& RightAxis() { return FRight; }
    TChartAxis& TopAxis() { return FTop; }
    // The rows of a 3D chart's bar series standing behind each other; labelled with the series' titles.
    TChartAxis& DepthAxis() { return FDepth; }
    bool View3D = false;
    static constexpr int DepthStep = 10; // pixels between rows
    int AxisCount() const { return 4; }
    TChartAxis& Axis(int index);

    TChartTitle Title;
    struct {
        bool Visible = true;
        TLegendStyle LegendStyle = lgsAuto;
        TFont Font;
        // A check box before each entry shows whether its series is visible; clicking the entry switches it.
        bool CheckBoxes = false;
        // Each entry's text in its series' colour instead of the font's.
        bool FontSeriesColor = false;
    } Legend;
    int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0; // pixels
    TColor Color = clWhite;       // background
    struct {
        TColor Color = clWhite;
        bool Transparent = false;
        bool Visible = true;
    } BackWall;
    bool View3DWalls = true;
    // A picture behind the series: centred inside the plotting area (Inside) or stretched over the whole chart;
    // a transparent one lets the back wall show through its white. No picture draws nothing.
    void SetBackImage(const QImage* image);
    const QImage* BackImage() const { return FBackImage.get(); }
    bool BackImageInside = true;
    bool BackImageTransparent = false;
    int BorderWidth = 0;
    TZoomState Zoom;
    TPanning AllowPanning = pmBoth;
    TMouseButton ScrollMouseButton = mbRight;
    bool ShowHint = true;
    std::string Hint;
    bool HintVisible = false;
    // The hint shown as a tooltip at a point: Hint while it is visible, else the hint of the point under it;
    // empty for none.
    std::string TooltipAt(int x, int y);

    // ---- Geometry (valid after Layout, which every drawing runs)
    void Layout(int width, int height);
    struct TPlotRect {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    TPlotRect PlotRect() const { return FPlot; }
    TChartClickedPart CalcClickedPart(int x, int y);
    // The series under the point and the point index, or null.
    TChartSeries* SeriesAt(int x, int y, int* pointIndex = nullptr);
    TChartAxis* AxisAt(int x, int y);
    // The index of the series whose legend entry lies under the point, or -1.
    int LegendItemAt(int x, int y);
    // The check box of a series' legend entry, in the chart's pixels (valid after a layout with check boxes).
    TPlotRect LegendCheckBoxRect(int index) const;
    // A legend check box switched a series on or off.
    std::function<void(TChartSeries* series)> OnLegendCheck;

    // ---- Drawing
    void Draw(QPainter& painter, int width, int height);
    // Draws into an image of that size and writes it as PNG; false when it could not be written.
    bool SaveToImage(const std::string& path, int width, int height);
    // Draws into an offscreen image of that size (the cost of a repaint without a screen).
    void PaintOffscreen(int width, int height);
    void Invalidate();
    int PaintCount() const { return FPaintCount; }

    // ---- Zoom and panning (pixel coordinates of the chart)
    void ZoomRect(int x0, int y0, int x1, int y1);
    void UndoZoom();
    bool Zoomed() const { return FZoomed; }
    void Pan(int dx, int dy);

    // ---- Tools (not owned: a tool leaves its chart when it goes). Tools see the mouse before the chart.
    int ToolCount() const { return static_cast<int>(FTools.size()); }
    TChartTool* Tool(int index) const { return FTools.at(static_cast<std::size_t>(index)); }

    std::function<void()> OnAfterDraw;
    std::function<void()> OnZoom;
    std::function<void()> OnUndoZoom;

    // The mouse as the widget reports it (also callable from tests).
    void MouseDown(TMouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(TMouseButton button, int x, int y);
    // The context menu was asked for at the point; true when it is shown.
    bool ContextPopup(int x, int y);
    // The wheel turned by that many notches (positive away from the user); true when the chart scrolled.
    bool MouseWheel(int notches);

protected:
    QWidget* CreateWidget() override;
    // The border frames the client area, as that of a bordered window: aligned children stay inside it.
    void AdjustClientRect(UiKit::TRect& rect) override;
    // Hooks of descendants.
    virtual void DoMouseDown(TMouseButton button, int x, int y) { DefaultMouseDown(button, x, y); }
    virtual void DoMouseMove(int x, int y) { DefaultMouseMove(x, y); }
    virtual void DoMouseUp(TMouseButton button, int x, int y) { DefaultMouseUp(button, x, y); }
    virtual bool DoContextPopup(int x, int y) { return false; }
    // The zoom rectangle was released (pixel corners); the default zooms the axes to it.
    virtual void CalcZoomPoints(int x0, int y0, int x1, int y1) { ZoomRect(x0, y0, x1, y1); }
    // The rectangle was dragged backwards; the default restores the automatic ranges.
    virtual void DoUndoZoom() { UndoZoom(); }
    virtual void AfterDraw() {
        if (OnAfterDraw) OnAfterDraw();
    }
    void DefaultMouseDown(TMouseButton button, int x, int y);
    void DefaultMouseMove(int x, int y);
    void DefaultMouseUp(TMouseButton button, int x, int y);
    friend class TChartWidget;
    friend class TChartSeries;
    friend class TChartTool;
    void SeriesChanged();

private:
    void CalcAxisRanges();
    void LayoutAxis(TChartAxis& axis);
    void DrawAxis(QPainter& p, TChartAxis& axis);
    void DrawSeries(QPainter& p, TChartSeries& s);
    void DrawLegend(QPainter& p);
    std::vector<std::unique_ptr<TChartSeries>> FSeries;
    TChartAxis FLeft{akLeft}, FBottom{akBottom}, FRight{akRight}, FTop{akTop}, FDepth{akDepth};
    // The depth offset in pixels of each bar series standing in a row of its own (3D charts).
    int DepthOffset(const TChartSeries& s) const;
    bool Shown(const TChartAxis& axis) const;
    // The legend rows: the indexes of the series with an entry, in order.
    std::vector<int> LegendSeries() const;
    // The horizontal offset and width of a bar-like series' bars, in pixels (side-by-side slots).
    std::pair<double, double> BarSlot(const TChartSeries& s) const;
    // A colour grid's cell in the chart's pixels.
    QRectF GridCell(const TChartSeries& s, int i) const;
    void DrawDepthAxis(QPainter& p);
    void DrawBackImage(QPainter& p);
    std::shared_ptr<QImage> FBackImage;
    TPlotRect FPlot;
    int FWidth = 0, FHeight = 0;
    int FPaintCount = 0;
    bool FZoomed = false;
    bool FPanning = false;
    int FPanX = 0, FPanY = 0;
    int FLegendLeft = -1;
    int FLegendRowHeight = 0;
    std::vector<TChartTool*> FTools;
    TChartTool* FMouseTool = nullptr;
};

// Nice label steps: 1, 2, 5 times a power of ten, so that about `count` labels fit into the range.
double NiceStep(double range, int count);
// A value by a picture of the platform's float format ("0.###", "0.00", "#,##0.0"); "." whatever the locale.
std::string FormatFloat(const std::string& picture, double value);

} // namespace ChartKit
