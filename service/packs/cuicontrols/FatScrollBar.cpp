/*
 * Implements a scroll bar that draws itself and is divided into two arrow buttons, two track
 * pieces and a scroller. Size, kind, arrow width and position are turned into rectangles and
 * triangles, which painting and mouse hit tests both read, so they must be recalculated before
 * either runs. A press records the area and starts a timer whose ticks move the position, while
 * dragging the scroller computes the position from the pointer. Both ways end in SetPosition,
 * which updates the geometry, repaints and then calls OnChange. Colours, brush styles and patterns
 * come from four style objects, looked up by the cold, hot or down state of each area.
 */
#include "service/packs/cuicontrols/FatScrollBar.h"

#include "platform/rtl/SysUtils.h"

namespace CUIControls {

using namespace UiKit;

namespace {

// Takes p percent of a, with halves going to the even neighbour: 25 percent of 10 is 2.5 and gives
// 2, 25 percent of 30 is 7.5 and gives 8.
int Percent(int a, int p) { return static_cast<int>(Rtl::RoundHalfEven(a / 100.0 * p)); }

// Right and bottom are exclusive, so neighbouring areas do not both claim the pixel on their
// common edge, and an empty rectangle, such as the lower track at position 0, contains no point.
bool Contains(const TEdges& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Indexed by the number of a TAreaState, so the order has to follow that enumeration. The words
// become part of the published property names, for example "ColorHot".
const char* const StateWords[] = {"Cold", "Hot", "Down"};

} // namespace

TStateStyleProperty::TStateStyleProperty() {
    // Each state gets a bitmap of its own from the start, so SetPattern and Assign can copy into
    // it without testing for null.
    for (auto& p : FPattern) p = Rtl::New<TBitmap>();
}

TStateStyleProperty::~TStateStyleProperty() {
    for (auto& p : FPattern) Rtl::FreeAndNil(p);
}

const Rtl::TPropertyTable& TStateStyleProperty::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TStateStyleProperty> b;
        for (int i = 0; i < 3; ++i) {
            // A copy made in each pass and captured by value: the accessors outlive the loop, and
            // a captured reference would dangle.
            const auto s = static_cast<TAreaState>(i);
            b.Property(std::string("Color") + StateWords[i], ColorTypeInfo(),
                       [s](TStateStyleProperty& p) { return p.Color(s); },
                       [s](TStateStyleProperty& p, TColor v) { p.SetColor(s, v); });
        }
        for (int i = 0; i < 3; ++i) {
            const auto s = static_cast<TAreaState>(i);
            b.Property(std::string("Style") + StateWords[i], [s](TStateStyleProperty& p) { return p.Style(s); },
                       [s](TStateStyleProperty& p, TBrushStyle v) { p.SetStyle(s, v); });
        }
        for (int i = 0; i < 3; ++i) {
            const auto s = static_cast<TAreaState>(i);
            b.Property(std::string("Pattern") + StateWords[i], [s](TStateStyleProperty& p) { return p.Pattern(s); },
                       [s](TStateStyleProperty& p, TBitmap* v) { p.SetPattern(s, v); });
        }
        return b.Build();
    }();
    return table;
}

void TStateStyleProperty::Assign(Rtl::TPersistent* source) {
    if (auto* p = dynamic_cast<TStateStyleProperty*>(source)) {
        // The fields are copied directly and not through the setters, so a full copy is reported
        // once by the Changed below instead of once for each differing value.
        FColor = p->FColor;
        FStyle = p->FStyle;
        for (int i = 0; i < 3; ++i) FPattern[i]->Assign(p->FPattern[i]);
        Changed();
        return;
    }
    Rtl::TPersistent::Assign(source);
}

void TStateStyleProperty::SetColor(TAreaState s, TColor value) {
    if (FColor[s] == value) return;
    FColor[s] = value;
    Changed();
}

void TStateStyleProperty::SetStyle(TAreaState s, TBrushStyle value) {
    if (FStyle[s] == value) return;
    FStyle[s] = value;
    Changed();
}

void TStateStyleProperty::SetPattern(TAreaState s, TBitmap* value) {
    // Copies the picture, leaving the caller's bitmap with the caller. There is no test for
    // equality as in SetColor, so each call counts as a change.
    FPattern[s]->Assign(value);
    Changed();
}

TStyleProperty::TStyleProperty() : FBorder(Rtl::New<TStateStyleProperty>()), FFill(Rtl::New<TStateStyleProperty>()) {
    // The handler looks up OnChange when it runs, not when it is made, so an owner may attach its
    // own handler later. Border and fill share this one handler and cannot be told apart by the
    // listener.
    FBorder->OnChange = [this] {
        if (OnChange) OnChange();
    };
    FFill->OnChange = FBorder->OnChange;
}

TStyleProperty::~TStyleProperty() {
    Rtl::FreeAndNil(FBorder);
    Rtl::FreeAndNil(FFill);
}

const Rtl::TPropertyTable& TStyleProperty::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TStyleProperty>()
            .Property("Border", &TStyleProperty::Border,
                      [](TStyleProperty& p, TStateStyleProperty* v) { p.FBorder->Assign(v); })
            .Property("Fill", &TStyleProperty::Fill, [](TStyleProperty& p, TStateStyleProperty* v) { p.FFill->Assign(v); })
            .Build();
    return table;
}

void TStyleProperty::Assign(Rtl::TPersistent* source) {
    if (auto* p = dynamic_cast<TStyleProperty*>(source)) {
        // No report is made here, because each of the two parts reports its own copy. A listener
        // therefore hears of one Assign twice.
        FBorder->Assign(p->FBorder);
        FFill->Assign(p->FFill);
        return;
    }
    Rtl::TPersistent::Assign(source);
}

TFatScrollBar::TFatScrollBar(Rtl::TComponent* owner) : TGraphicControl(owner), FTimer(Rtl::New<TTimer>(this)) {
    // Border and fill colours, cold, hot and down, of the arrows, arrow buttons, scroller and track.
    const TColor colours[4][6] = {
        {clWindowText, clWindowText, clWindow, clWindow, clWindow, clWindow},
        {clBtnShadow, clBtnFace, clBtnShadow, clBtnShadow, clWindow, clWindowText},
        {clBtnShadow, clBtnFace, clBtnShadow, clBtnShadow, clWindow, clWindowText},
        {clBtnShadow, clWindow, clBtnShadow, clBtnShadow, clWindow, clWindowText},
    };
    for (int i = 0; i < 4; ++i) {
        FStyles[i] = Rtl::New<TStyleProperty>();
        for (int s = 0; s < 3; ++s) {
            // Each row holds border and fill pairs in state order, so the down state, s = 2, takes
            // its border from column 4 and its fill from column 5.
            FStyles[i]->Border()->SetColor(static_cast<TAreaState>(s), colours[i][s * 2]);
            FStyles[i]->Fill()->SetColor(static_cast<TAreaState>(s), colours[i][s * 2 + 1]);
        }
        // Attached after the colours are in place, so filling in the defaults asks for no repaint.
        FStyles[i]->OnChange = [this] { Invalidate(); };
    }
    FTimer->SetEnabled(false);
    // Ticks between scroll steps while an area is held; ScrollInterval publishes this value. The
    // timer stays off until AreaMouseDown enables it.
    FTimer->SetInterval(75);
    FTimer->OnTimer = [this](Rtl::TObject*) { DoScrollTimer(); };
    SetBounds(Left(), Top(), 150, 18);
    // Must follow SetBounds, since the areas are derived from the current width and height.
    RecalculateAreas();
}

TFatScrollBar::~TFatScrollBar() {
    // The timer is not freed here; it was created with this bar as its owner.
    for (auto& s : FStyles) Rtl::FreeAndNil(s);
}

const Rtl::TPropertyTable& TFatScrollBar::PublishedProperties() {
    using B = Rtl::TPropertyTableBuilder<TFatScrollBar>;
    auto event = [](const char* type) { return Rtl::NamedTypeInfo(Rtl::tkMethod, type); };
    // Makes a setter out of a getter: it fetches the bar's own style object and copies the new
    // value into it, so the object and its OnChange link stay in place.
    auto style = [](TStyleProperty* (TFatScrollBar::*get)() const) {
        return [get](TFatScrollBar& b, TStyleProperty* v) { (b.*get)()->Assign(v); };
    };
    static const Rtl::TPropertyTable table =
        B()
            .Property("Kind", &TFatScrollBar::Kind, &TFatScrollBar::SetKind)
            .Property("ArrowWidth", &TFatScrollBar::ArrowWidth, &TFatScrollBar::SetArrowWidth)
            .Property("ArrowStretch", &TFatScrollBar::ArrowStretch, &TFatScrollBar::SetArrowStretch)
            .Property("ScrollerWidth", &TFatScrollBar::ScrollerWidth, &TFatScrollBar::SetScrollerWidth)
            .Property("Min", &TFatScrollBar::Min, &TFatScrollBar::SetMin)
            .Property("Max", &TFatScrollBar::Max, &TFatScrollBar::SetMax)
            .Property("Position", &TFatScrollBar::Position, &TFatScrollBar::SetPosition)
            .Property("SmallChange", &TFatScrollBar::SmallChange, &TFatScrollBar::SetSmallChange)
            .Property("LargeChange", &TFatScrollBar::LargeChange, &TFatScrollBar::SetLargeChange)
            .Property("ScrollInterval", &TFatScrollBar::GetInterval, &TFatScrollBar::SetInterval)
            .Property("StyleArrow", &TFatScrollBar::StyleArrow, style(&TFatScrollBar::StyleArrow))
            .Property("StyleArrowButton", &TFatScrollBar::StyleArrowButton, style(&TFatScrollBar::StyleArrowButton))
            .Property("StyleScroller", &TFatScrollBar::StyleScroller, style(&TFatScrollBar::StyleScroller))
            .Property("StyleTrack", &TFatScrollBar::StyleTrack, style(&TFatScrollBar::StyleTrack))
            .Declared("OnChange", event("TNotifyEvent"))
            .Declared("OnMouseIn", event("TNotifyEvent"))
            .Declared("OnMouseOut", event("TNotifyEvent"))
            .Build();
    return table;
}

// The extent along the scrolling direction. It follows FKind, so the limits below change axis when
// the kind does.
int TFatScrollBar::BarLength() { return FKind == sbHorizontal ? Width() : Height(); }

int TFatScrollBar::CheckArrowWidth(int w) {
    if (w <= 1) return 2;
    // Half the length is the limit, so that the two buttons cannot overlap: on a bar 150 long a
    // request for 100 gives 75.
    return std::min(BarLength() / 2, w);
}

int TFatScrollBar::CheckScrollerWidth(int w) {
    if (w <= 1) return 2;
    // Leaves at least one pixel of travel for the scroller. With length 150 and arrows of 18 the
    // limit is 150 - 36 - 1 = 113. The limit is worked out from the sizes at the time of the call.
    return std::min(w, BarLength() - 2 * FArrowWidth - 1);
}

void TFatScrollBar::SetKind(TScrollBarKind value) {
    if (FKind == value) return;
    // Only the layout turns; the width and height of the control stay as they are.
    FKind = value;
    RecalculateAreas();
    Invalidate();
}

void TFatScrollBar::SetArrowWidth(int value) {
    const int w = CheckArrowWidth(value);
    if (w == FArrowWidth) return;
    FArrowWidth = w;
    RecalculateAreas();
    Invalidate();
}

void TFatScrollBar::SetArrowStretch(int value) {
    // A percentage, clamped where the range setters below refuse bad values. RecalculateArrows
    // uses it as the inset of the arrow's points.
    const int s = std::clamp(value, 1, 100);
    if (s == FArrowStretch) return;
    FArrowStretch = s;
    RecalculateAreas();
    Invalidate();
}

void TFatScrollBar::SetScrollerWidth(int value) {
    const int w = CheckScrollerWidth(value);
    if (w == FScrollerWidth) return;
    FScrollerWidth = w;
    // The arrows do not depend on the scroller's width, so only the scroller and the track are
    // laid out again.
    RecalculateScroller();
    Invalidate();
}

void TFatScrollBar::SetMin(int value) {
    // Values that are negative or above Max are ignored without notice, not clamped.
    if (value < 0 || value > FMax || value == FMin) return;
    FMin = value;
    RecalculateScroller();
    Invalidate();
}

void TFatScrollBar::SetMax(int value) {
    if (value < 0 || value < FMin || value == FMax) return;
    FMax = value;
    // The scroller's offset is a share of FMax, so it moves even though the position stays the
    // same.
    RecalculateScroller();
    Invalidate();
}

void TFatScrollBar::SetPosition(int value) {
    // Ignoring an unchanged value also stops recursion when an OnChange handler sets the same
    // position again. Values out of range are dropped, so callers that want to stop at a limit
    // must clamp first, as DoScrollTimer does.
    if (value < FMin || value > FMax || value == FPosition) return;
    FPosition = value;
    // Comes before painting and the event, so that both the picture and an OnChange handler see
    // the new geometry. The arrow buttons do not move and are left out of the repaint.
    RecalculateScroller();
    PaintArea(saTrackDown);
    PaintArea(saScroller);
    PaintArea(saTrackUp);
    if (OnChange) OnChange(this);
}

void TFatScrollBar::SetSmallChange(int value) {
    // Must stay below the large step, so the order of calls matters: to go from 1 and 10 to 20 and
    // 50, set the large change first, or the 20 is refused.
    if (value > 0 && value < FLargeChange) FSmallChange = value;
}

void TFatScrollBar::SetLargeChange(int value) {
    // The counterpart of the rule above: when lowering both steps, set the small change first.
    if (value > 0 && value >= FSmallChange) FLargeChange = value;
}

int TFatScrollBar::GetInterval() const { return FTimer->Interval(); }

void TFatScrollBar::SetInterval(int value) {
    if (value >= 1 && value <= 9999) FTimer->SetInterval(value);
}

bool TFatScrollBar::TimerRunning() const { return FTimer->Enabled(); }

void TFatScrollBar::RecalculateAreas() {
    RecalculateArrows();
    RecalculateScroller();
}

void TFatScrollBar::RecalculateArrows() {
    const int w = Width(), h = Height(), a = FArrowWidth, s = FArrowStretch;
    if (FKind == sbHorizontal) {
        FRects[saArrowDown] = {0, 0, a, h};
        FRects[saArrowUp] = {w - a, 0, w, h};
        // The first point is the tip, the other two the base. With a = 20, h = 20 and a stretch of
        // 25 the points are (5,10), (15,5) and (15,15). The second triangle mirrors this and is
        // shifted by w - a to the far end.
        FTriangles[0] = {{{Percent(a, s), Percent(h, 50)},
                          {Percent(a, 100 - s), Percent(h, s)},
                          {Percent(a, 100 - s), Percent(h, 100 - s)}}};
        FTriangles[1] = {{{Percent(a, 100 - s) + w - a, Percent(h, 50)},
                          {Percent(a, s) + w - a, Percent(h, s)},
                          {Percent(a, s) + w - a, Percent(h, 100 - s)}}};
    } else {
        FRects[saArrowDown] = {0, 0, w, a};
        FRects[saArrowUp] = {0, h - a, w, h};
        FTriangles[0] = {{{Percent(w, 50), Percent(a, s)},
                          {Percent(w, s), Percent(a, 100 - s)},
                          {Percent(w, 100 - s), Percent(a, 100 - s)}}};
        FTriangles[1] = {{{Percent(w, 50), Percent(a, 100 - s) + h - a},
                          {Percent(w, s), Percent(a, s) + h - a},
                          {Percent(w, 100 - s), Percent(a, s) + h - a}}};
    }
}

void TFatScrollBar::RecalculateScroller() {
    const int w = Width(), h = Height(), a = FArrowWidth, l = FScrollerWidth;
    const int start = a;
    const int end = (FKind == sbHorizontal ? w : h) - a;
    // The offset counts from 0, not from Min.
    const int d = FMax == 0 ? 0
                            : static_cast<int>(Rtl::RoundHalfEven(
                                  (end - start - l) * (static_cast<double>(FPosition) / FMax * 100) / 100));
    if (FKind == sbHorizontal) {
        // The three rectangles fill the span between the buttons without gaps. With width 150,
        // arrows of 18, a scroller of 20, position 50 and Max 100, the free travel is 94 and d is
        // 47: lower track 18 to 65, scroller 65 to 85, upper track 85 to 132.
        FRects[saScroller] = {start + d, 0, start + d + l, h};
        FRects[saTrackDown] = {start, 0, start + d, h};
        FRects[saTrackUp] = {start + d + l, 0, end, h};
    } else {
        FRects[saScroller] = {0, start + d, w, start + d + l};
        FRects[saTrackDown] = {0, start, w, start + d};
        FRects[saTrackUp] = {0, start + d + l, w, end};
    }
}

void TFatScrollBar::GetScrollerInfo(int& left, int& top, int& across, int& along) const {
    const TEdges& r = FRects[saScroller];
    left = r.Left;
    top = r.Top;
    // Across and along are relative to the scrolling direction, so a caller need not look at the
    // kind, while left and top remain plain coordinates within the bar.
    across = FKind == sbHorizontal ? r.Height() : r.Width();
    along = FKind == sbHorizontal ? r.Width() : r.Height();
}

TStateStyle TFatScrollBar::GetStyleByState(TAreaState state, const TStyleProperty* style) {
    // Gathers one state's values from both halves of the style. The patterns still belong to the
    // style object and must not be freed by the user of the result.
    TStateStyle s;
    s.FillPattern = style->Fill()->Pattern(state);
    s.BorderPattern = style->Border()->Pattern(state);
    s.FillStyle = style->Fill()->Style(state);
    s.BorderStyle = style->Border()->Style(state);
    s.FillColor = style->Fill()->Color(state);
    s.BorderColor = style->Border()->Color(state);
    return s;
}

void TFatScrollBar::Paint() {
    for (int a = saArrowDown; a <= saScroller; ++a) PaintArea(static_cast<TScrollbarArea>(a));
}

void TFatScrollBar::PaintArea(TScrollbarArea area) {
    // Leaves before the area is used as an index into the state and rectangle arrays.
    if (area == saNone) return;
    TCanvas& c = Canvas();
    if (!c.Drawing()) {
        // Outside a paint the area is asked for again.
        Invalidate();
        return;
    }
    const TStyleProperty* style = area == saArrowDown || area == saArrowUp ? StyleArrowButton()
                                  : area == saScroller                     ? StyleScroller()
                                                                           : StyleTrack();
    const TStateStyle s = GetStyleByState(FStates[area], style);
    auto useBrush = [&c](const TBitmap* pattern, TColor color, TBrushStyle brushStyle) {
        // An empty bitmap means no pattern. Null is then set explicitly, which also clears the
        // pattern of the previous use.
        c.Brush().SetBitmap(pattern && !pattern->Empty() ? pattern : nullptr);
        c.Brush().SetColor(color);
        c.Brush().SetStyle(brushStyle);
    };
    const TEdges& r = FRects[area];
    useBrush(s.FillPattern, s.FillColor, s.FillStyle);
    c.FillRect(r);
    // The frame comes after the fill because it lies on the edge of the same rectangle and would
    // be painted over otherwise.
    useBrush(s.BorderPattern, s.BorderColor, s.BorderStyle);
    c.FrameRect(r);
    if (area == saArrowDown || area == saArrowUp) {
        // The arrow shares the state of its button, so both turn hot or down together, but takes
        // its colours from a separate style.
        const TStateStyle arrow = GetStyleByState(FStates[area], StyleArrow());
        useBrush(arrow.FillPattern, arrow.FillColor, arrow.FillStyle);
        c.Pen().SetColor(arrow.BorderColor);
        c.Pen().SetStyle(psSolid);
        c.Pen().SetWidth(1);
        const auto& t = FTriangles[area == saArrowDown ? 0 : 1];
        c.Polygon({t.begin(), t.end()});
    }
    // The bitmap belongs to a style object, so the canvas is not left pointing at it.
    c.Brush().SetBitmap(nullptr);
}

void TFatScrollBar::Resized() {
    TGraphicControl::Resized();
    RecalculateAreas();
}

void TFatScrollBar::SetAreaState(TScrollbarArea area, TAreaState state) {
    // The mouse handlers set the state of each area on every event; without this test each small
    // movement would repaint the whole bar.
    if (FStates[area] == state) return;
    FStates[area] = state;
    PaintArea(area);
}

void TFatScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    FLastButton = button;
    FLastShift = shift;
    // Stored before the loop, because AreaMouseDown works out the grab offset from them and the
    // timer tests them later.
    FLastX = x;
    FLastY = y;
    for (int i = saArrowDown; i <= saScroller; ++i) {
        const auto a = static_cast<TScrollbarArea>(i);
        if (Contains(FRects[a], x, y)) {
            if (button == mbLeft) {
                SetAreaState(a, asDown);
                // Only the left button marks an area as pressed; the others merely turn it hot.
                FPressed = a;
                AreaMouseDown(a);
            } else {
                SetAreaState(a, asHot);
            }
        } else {
            SetAreaState(a, asCold);
        }
    }
}

void TFatScrollBar::AreaMouseDown(TScrollbarArea area) {
    if (area == saScroller) {
        // Keeps the distance from the scroller's edge to the pointer, so the scroller does not
        // jump when dragged: a press at 70 on a scroller starting at 65 stores 5.
        FDragX = FLastX - FRects[saScroller].Left;
        FDragY = FLastY - FRects[saScroller].Top;
        return;
    }
    // No step is taken here; the position first changes when the timer calls DoScrollTimer.
    FTimerArea = area;
    // A running timer keeps its rhythm.
    if (!FTimer->Enabled()) FTimer->SetEnabled(true);
}

void TFatScrollBar::AreaMouseUp(TScrollbarArea) { FTimer->SetEnabled(false); }

void TFatScrollBar::MouseMove(TShiftState shift, int x, int y) {
    FLastShift = shift;
    FLastX = x;
    FLastY = y;
    const bool left = shift.Contains(ssLeft);
    // A drag skips the hit test, so the scroller stays down and follows the pointer even when it
    // slips off the bar sideways.
    if (left && FPressed == saScroller) {
        ScrollToPos(x, y);
        return;
    }
    for (int i = saArrowDown; i <= saScroller; ++i) {
        const auto a = static_cast<TScrollbarArea>(i);
        if (Contains(FRects[a], x, y)) {
            if (left && a == FPressed) {
                SetAreaState(a, asDown);
                // Reached when the pointer is over the pressed button or track piece, including on
                // its return after DoScrollTimer had stopped the timer; scrolling then resumes.
                AreaMouseDown(a);
            } else {
                SetAreaState(a, asHot);
            }
        } else {
            SetAreaState(a, asCold);
        }
    }
}

void TFatScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    FLastButton = button;
    FLastShift = shift;
    FLastX = x;
    FLastY = y;
    // Done before the hit test, so a release away from the pressed area ends the repeated
    // scrolling too.
    if (button == mbLeft) FTimer->SetEnabled(false);
    for (int i = saArrowDown; i <= saScroller; ++i) {
        const auto a = static_cast<TScrollbarArea>(i);
        if (Contains(FRects[a], x, y)) {
            SetAreaState(a, asHot);
            if (a == FPressed) {
                AreaMouseUp(a);
                FPressed = saNone;
            }
        } else {
            SetAreaState(a, asCold);
        }
    }
}

void TFatScrollBar::MouseEnter() {
    if (OnMouseIn) OnMouseIn(this);
}

void TFatScrollBar::MouseLeave() {
    // The point (-1, -1) lies in no area and the empty shift state rules out the drag branch, so
    // all areas turn cold. The next timer tick then finds the pointer outside and stops.
    MouseMove({}, -1, -1);
    if (OnMouseOut) OnMouseOut(this);
}

void TFatScrollBar::DoScrollTimer() {
    // Checked again on each tick because the track changes under a resting pointer: paging moves
    // the scroller towards it, and once the scroller covers the point the track no longer contains
    // it and scrolling ends.
    if (FTimerArea != saNone && FTimerArea == FPressed && Contains(FRects[FTimerArea], FLastX, FLastY)) {
        switch (FTimerArea) {
        // Clamped because SetPosition drops values out of range. At 95 with Max 100 and a large
        // change of 10, the 105 would be refused, while the clamped 100 is taken.
        case saArrowDown: SetPosition(std::max(FMin, FPosition - FSmallChange)); break;
        case saArrowUp: SetPosition(std::min(FMax, FPosition + FSmallChange)); break;
        case saTrackDown: SetPosition(std::max(FMin, FPosition - FLargeChange)); break;
        case saTrackUp: SetPosition(std::min(FMax, FPosition + FLargeChange)); break;
        default: break;
        }
        return;
    }
    FTimer->SetEnabled(false);
    // Replays the last pointer position, so the area now under it gets its hover state without
    // waiting for a real movement.
    MouseMove(FLastShift, FLastX, FLastY);
}

void TFatScrollBar::ScrollToPos(int x, int y) {
    const bool horizontal = FKind == sbHorizontal;
    const int free = (horizontal ? Width() : Height()) - 2 * FArrowWidth - FScrollerWidth;
    // No travel means nothing to drag, and the division below would have a zero divisor.
    if (free == 0) return;
    // Reverses RecalculateScroller. With arrows of 18, a grab offset of 5, a free travel of 94 and
    // x = 70, the scroller's offset is 47, which is 50 percent and gives position 50 for a Max of
    // 100.
    const double p = (horizontal ? x - FArrowWidth - FDragX : y - FArrowWidth - FDragY) / static_cast<double>(free) * 100;
    SetPosition(static_cast<int>(Rtl::RoundHalfEven(FMax * p / 100)));
}

} // namespace CUIControls
