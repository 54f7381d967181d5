#pragma once
// Tools of the chart pack: a colour line across the plot at a value of an axis that the user drags (drag
// start, drag, drag end), a cursor that follows the mouse horizontally, vertically or both ways (change
// start, change, change end), and a colour band between two colour lines. A tool is a component placed on a
// chart; it leaves the chart when it goes.

#include "platform/ui/chartkit/Chart.h"

namespace ChartKit {

class TChartTool : public UiKit::TUiComponent {
    TN_CLASS(TChartTool, UiKit::TUiComponent)
public:
    explicit TChartTool(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    ~TChartTool() override;
    TCustomChart* ParentChart() const { return FChart; }
    void SetParentChart(TCustomChart* chart);
    bool Active = true;

protected:
    friend class TCustomChart;
    friend class TColorBandTool;
    virtual void Draw(QPainter& painter) {}
    // True when the tool takes the press (and then the moves and the release that follow).
    virtual bool MouseDown(TMouseButton button, int x, int y) { return false; }
    virtual void MouseMove(int x, int y) {}
    virtual void MouseUp(TMouseButton button, int x, int y) {}
    void Repaint();
    // The tool was put on a chart, taken off, or its chart went.
    virtual void ChartChanged() {}
    TCustomChart* FChart = nullptr;
};

// A line at a value of its axis (a vertical line for a horizontal axis).
class TColorLineTool : public TChartTool {
    TN_CLASS(TColorLineTool, TChartTool)
public:
    explicit TColorLineTool(Rtl::TComponent* owner = nullptr) : TChartTool(owner) {}
    TAxisKind AxisKind = akBottom;
    double Value() const { return FValue; }
    void SetValue(double value);
    TChartPen Pen{0x0000FF, 1, psSolid, true};
    bool AllowDrag = true;
    bool Dragging() const { return FDragging; }
    // The line's position in pixels of the chart (after a layout).
    double Pixel() const;
    UiKit::TNotifyEvent OnBeginDragLine;
    UiKit::TNotifyEvent OnDragLine;
    UiKit::TNotifyEvent OnEndDragLine;

protected:
    friend class TColorBandTool;
    void Draw(QPainter& painter) override;
    bool MouseDown(TMouseButton button, int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseUp(TMouseButton button, int x, int y) override;

private:
    TChartAxis* Axis() const;
    double FValue = 0;
    bool FDragging = false;
};

enum TCursorToolStyle : std::uint8_t { cssHorizontal, cssVertical, cssBoth };

// A cursor on the plot: a horizontal line at YValue, a vertical one at XValue, or both.
class TCursorTool : public TChartTool {
    TN_CLASS(TCursorTool, TChartTool)
public:
    explicit TCursorTool(Rtl::TComponent* owner = nullptr) : TChartTool(owner) {}
    TCursorToolStyle Style = cssBoth;
    double XValue() const { return FX; }
    double YValue() const { return FY; }
    void SetXValue(double value);
    void SetYValue(double value);
    TChartPen Pen{0x008000, 1, psSolid, true};
    bool Dragging() const { return FDragging; }
    UiKit::TNotifyEvent OnChangeStart;
    UiKit::TNotifyEvent OnChange;
    UiKit::TNotifyEvent OnChangeEnd;

protected:
    void Draw(QPainter& painter) override;
    bool MouseDown(TMouseButton button, int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseUp(TMouseButton button, int x, int y) override;

private:
    void MoveTo(int x, int y);
    double FX = 0, FY = 0;
    bool FDragging = false;
};

// A band between a start and an end line of one axis; the lines are its own sub-components.
class TColorBandTool : public TChartTool {
    TN_CLASS(TColorBandTool, TChartTool)
public:
    explicit TColorBandTool(Rtl::TComponent* owner = nullptr);
    ~TColorBandTool() override;
    TColorLineTool* StartLine() const { return FStart; }
    TColorLineTool* EndLine() const { return FEnd; }
    TAxisKind AxisKind() const { return FStart->AxisKind; }
    void SetAxisKind(TAxisKind kind);
    TColor Color = 0xF0E0C0;

protected:
    void Draw(QPainter& painter) override;
    bool MouseDown(TMouseButton button, int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseUp(TMouseButton button, int x, int y) override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;
    void ChartChanged() override;

private:
    TColorLineTool* FStart = nullptr;
    TColorLineTool* FEnd = nullptr;
    TColorLineTool* FMouseLine = nullptr;
};

} // namespace ChartKit
