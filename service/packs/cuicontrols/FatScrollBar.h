/*
 * Keeps a bar's range, position and sizes as plain numbers beside the geometry used to draw and
 * hit-test it: a rectangle and a state per area, and two arrow triangles. Appearance is a tree of
 * objects, in which the bar has four styles, a style has a border and a fill, and these hold one
 * colour, brush style and bitmap per state. Enum values serve directly as array indexes, so the
 * enums and the array sizes must change together. Changes to a style travel upwards through
 * OnChange callbacks, while mouse input and the timer share the fields for the pressed area, the
 * timed area and the last pointer data.
 */
#pragma once
// A self-drawn scroll bar with wide arrow buttons and a fixed-size scroller, for touch and large pointers. Each
// of its five areas is painted cold, hot or down from style objects; a held arrow or track repeats on a timer.

#include "platform/ui/uikit/Canvas.h"

#include <array>
#include <functional>

namespace CUIControls {

using UiKit::TColor;

// The order fixes the slots in FRects and FStates. Those arrays have five entries, so saNone, with
// the value 5, lies past their end and must be ruled out before AreaRect or AreaState is called.
enum TScrollbarArea { saArrowDown, saArrowUp, saTrackDown, saTrackUp, saScroller, saNone };
// Indexes the three-entry arrays below. asCold is 0, so a value-initialised FStates starts with
// all areas cold.
enum TAreaState { asCold, asHot, asDown };

using TStyleNotify = std::function<void()>;

// Colour, brush style and pattern per state.
class TStateStyleProperty : public Rtl::TPersistent {
    TN_CLASS(TStateStyleProperty, Rtl::TPersistent)
public:
    TStateStyleProperty();
    ~TStateStyleProperty() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TColor Color(TAreaState s) const { return FColor[s]; }
    void SetColor(TAreaState s, TColor value);
    UiKit::TBrushStyle Style(TAreaState s) const { return FStyle[s]; }
    void SetStyle(TAreaState s, UiKit::TBrushStyle value);
    UiKit::TBitmap* Pattern(TAreaState s) const { return FPattern[s]; }
    // Copies the bitmap (every call tells the owner).
    void SetPattern(TAreaState s, UiKit::TBitmap* value);
    TStyleNotify OnChange;

private:
    void Changed() {
        // Calling an empty std::function throws, so a property that nobody listens to must skip
        // the call.
        if (OnChange) OnChange();
    }
    std::array<TColor, 3> FColor{};
    // Spelled out because empty braces would give the enumerator with the value 0 instead of a
    // chosen style.
    std::array<UiKit::TBrushStyle, 3> FStyle{UiKit::bsSolid, UiKit::bsSolid, UiKit::bsSolid};
    std::array<UiKit::TBitmap*, 3> FPattern{};
};

class TStyleProperty : public Rtl::TPersistent {
    TN_CLASS(TStyleProperty, Rtl::TPersistent)
public:
    TStyleProperty();
    ~TStyleProperty() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TStateStyleProperty* Border() const { return FBorder; }
    TStateStyleProperty* Fill() const { return FFill; }
    TStyleNotify OnChange;

private:
    // Neither pointer has an initialiser, so the constructor must set both before Border or Fill
    // is read.
    TStateStyleProperty* FBorder;
    TStateStyleProperty* FFill;
};

// What GetStyleByState answers for one state of a style.
struct TStateStyle {
    // Plain pointers without a destructor: copying this struct copies the addresses and frees
    // nothing, so the bitmaps must outlive it.
    const UiKit::TBitmap* FillPattern = nullptr;
    const UiKit::TBitmap* BorderPattern = nullptr;
    UiKit::TBrushStyle FillStyle = UiKit::bsSolid;
    UiKit::TBrushStyle BorderStyle = UiKit::bsSolid;
    TColor FillColor = 0;
    TColor BorderColor = 0;
};

class TFatScrollBar : public UiKit::TGraphicControl {
    TN_CLASS(TFatScrollBar, UiKit::TGraphicControl)
public:
    explicit TFatScrollBar(Rtl::TComponent* owner = nullptr);
    ~TFatScrollBar() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    UiKit::TScrollBarKind Kind() const { return FKind; }
    void SetKind(UiKit::TScrollBarKind value);
    int ArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int value);
    int ArrowStretch() const { return FArrowStretch; }
    void SetArrowStretch(int value);
    int ScrollerWidth() const { return FScrollerWidth; }
    void SetScrollerWidth(int value);
    int Min() const { return FMin; }
    void SetMin(int value);
    int Max() const { return FMax; }
    void SetMax(int value);
    int Position() const { return FPosition; }
    void SetPosition(int value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int value);
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int value);
    int GetInterval() const;
    void SetInterval(int value);
    // The slot numbers 0 to 3 in these four getters are the sole link between a role and its
    // style, so whatever fills FStyles must keep this order.
    TStyleProperty* StyleArrow() const { return FStyles[0]; }
    TStyleProperty* StyleArrowButton() const { return FStyles[1]; }
    TStyleProperty* StyleScroller() const { return FStyles[2]; }
    TStyleProperty* StyleTrack() const { return FStyles[3]; }
    UiKit::TNotifyEvent OnChange;
    UiKit::TNotifyEvent OnMouseIn;
    UiKit::TNotifyEvent OnMouseOut;

    int CheckArrowWidth(int w);
    int CheckScrollerWidth(int w);
    void GetScrollerInfo(int& left, int& top, int& across, int& along) const;
    // Static, so the answer cannot depend on a particular bar; the caller passes in the area's
    // state.
    static TStateStyle GetStyleByState(TAreaState state, const TStyleProperty* style);
    const UiKit::TEdges& AreaRect(TScrollbarArea a) const { return FRects[a]; }
    TAreaState AreaState(TScrollbarArea a) const { return FStates[a]; }
    // The arrow triangle of saArrowDown (0) or saArrowUp (1).
    const std::array<std::pair<int, int>, 3>& Triangle(int arrow) const { return FTriangles[arrow]; }
    TScrollbarArea PressedArea() const { return FPressed; }
    bool TimerRunning() const;
    void RecalculateAreas();
    void RecalculateArrows();
    void RecalculateScroller();
    void ScrollToPos(int x, int y);
    void DoScrollTimer();

protected:
    void Paint() override;
    void PaintArea(TScrollbarArea area);
    void Resized() override;
    void MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void MouseMove(UiKit::TShiftState shift, int x, int y) override;
    void MouseUp(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    virtual void AreaMouseDown(TScrollbarArea area);
    virtual void AreaMouseUp(TScrollbarArea area);
    virtual void AreaClick(TScrollbarArea) {}

private:
    int BarLength();
    void SetAreaState(TScrollbarArea area, TAreaState state);
    UiKit::TScrollBarKind FKind = UiKit::sbHorizontal;
    int FArrowWidth = 18;
    int FArrowStretch = 35;
    int FScrollerWidth = 18;
    int FMin = 0, FMax = 100, FPosition = 0;
    int FSmallChange = 1, FLargeChange = 5;
    std::array<TStyleProperty*, 4> FStyles{};
    std::array<UiKit::TEdges, 5> FRects{};
    std::array<TAreaState, 5> FStates{};
    std::array<std::array<std::pair<int, int>, 3>, 2> FTriangles{};
    TScrollbarArea FPressed = saNone;
    TScrollbarArea FTimerArea = saNone;
    // A client area starts at 0, so -1 matches no point inside the bar before the first mouse
    // event.
    int FLastX = -1, FLastY = -1;
    UiKit::TMouseButton FLastButton = UiKit::mbLeft;
    UiKit::TShiftState FLastShift;
    int FDragX = 0, FDragY = 0;
    UiKit::TTimer* FTimer;
};

} // namespace CUIControls
