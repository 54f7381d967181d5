/*
 * Draws bevels and frames, and builds on them a panel with borders and a caption, along with a
 * splitter and a tab sheet. The panel and the sheet can follow an action: they put small hook
 * objects on its two change events, and when an event fires they read the action's state and copy
 * it to themselves. Free notifications clear the stored pointers when the other component goes
 * away. The panel's client rectangle and its painting use the same bevel and border widths, so the
 * two have to be changed together.
 */
#include "service/packs/cxcontrols/CXExtCtrls.h"

#include <QWidget>

using namespace UiKit;

namespace CXControls {

// Both bevel tables are indexed by the bevel cut, so their order must follow that enum. Shadow
// above with highlight below looks sunken, as in entry 1; entry 2 is the reverse and looks raised.
const std::array<TColor, 4> ULBevelColor = {clWindow, clBtnShadow, clBtnHighlight, clBtnText};
const std::array<TColor, 4> LRBevelColor = {clWindow, clBtnHighlight, clBtnShadow, clBtnText};
// Indexed by frame style without a range check, so a style must lie in 0 to 5. Entries 2 and 4
// look sunken, 3 and 5 raised, and 1 is a flat frame of one colour.
const std::array<TColor, 6> ULFrameColor = {clWindow,    clWindowFrame, clBtnShadow,
                                            clBtnHighlight, clBtnShadow, clBtnHighlight};
const std::array<TColor, 6> LRFrameColor = {clWindow,    clWindowFrame,  clBtnHighlight,
                                            clBtnShadow, clBtnHighlight, clBtnShadow};
// Indexed by TAlignment and OR-ed into the DrawText flags by the panel's Paint, so the order must
// match the enum.
const std::array<std::uint16_t, 3> TextAlignments = {0, 2, 1};

namespace {

void BorderLine(TCanvas& c, TColor color, std::initializer_list<std::pair<int, int>> points) {
    c.Pen().SetColor(color);
    c.Polyline(points);
}

// The bevel's rings on the chosen sides; r shrinks by a pixel per ring on every side.
void DrawBevel(TCanvas& c, TEdges& r, TColor upperLeft, TColor lowerRight, int width, TSides sides) {
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    // The caller goes on with the shrunken r: a width of 2 turns 0, 0, 100, 50 into 2, 2, 98, 48,
    // even for sides that are not drawn.
    for (int i = 0; i < width; ++i) {
        if (sides.Contains(sdLeft)) BorderLine(c, upperLeft, {{r.Left, r.Top}, {r.Left, r.Bottom}});
        if (sides.Contains(sdTop)) BorderLine(c, upperLeft, {{r.Left, r.Top}, {r.Right, r.Top}});
        // Right and Bottom lie one past the last pixel, hence the minus one for the far lines.
        if (sides.Contains(sdRight)) BorderLine(c, lowerRight, {{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom}});
        if (sides.Contains(sdBottom)) BorderLine(c, lowerRight, {{r.Left, r.Bottom - 1}, {r.Right, r.Bottom - 1}});
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

} // namespace

// Two nested one-pixel rings that look sunken: shadow and highlight outside, text and face colour
// inside. For 0, 0, 20, 10 the outer far lines are at x 19 and y 9, the inner ones at x 18 and y
// 8.
void DrawCtl3DBorder(TCanvas& c, const TEdges& r) {
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    BorderLine(c, clBtnShadow, {{L, B - 1}, {L, T}, {R, T}});
    BorderLine(c, clBtnHighlight, {{R - 1, T + 1}, {R - 1, B - 1}, {L, B - 1}});
    BorderLine(c, clBtnText, {{L + 1, B - 2}, {L + 1, T + 1}, {R - 1, T + 1}});
    BorderLine(c, clBtnFace, {{R - 2, T + 2}, {R - 2, B - 2}, {L + 1, B - 2}});
}

// A single ring; r is not changed. The lower-right line is drawn second and starts in the top
// right corner, so that corner takes its colour.
void DrawBorder(TCanvas& c, const TEdges& r, TFrameStyle style) {
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    BorderLine(c, ULFrameColor[style], {{L, B - 1}, {L, T}, {R - 1, T}});
    BorderLine(c, LRFrameColor[style], {{R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
}

// ---- TCXPanel

namespace {
// The handlers a panel or a tab sheet puts on its action; they tell whose they are, so that only the owner's are
// taken back.
struct TPanelHook {
    // A plain pointer that does not keep the panel alive, so the panel must unhook before it is
    // destroyed.
    TCXPanel* Panel;
    bool Visible;
    void operator()(Rtl::TObject* sender) const {
        if (Visible)
            Panel->ChangePanelVisible(sender);
        else
            Panel->ChangePanelEnabled(sender);
    }
};
struct TSheetHook {
    TCXTabsheet* Sheet;
    bool Visible;
    void operator()(Rtl::TObject* sender) const {
        if (Visible)
            Sheet->ChangeTabsheetVisible(sender);
        else
            Sheet->ChangeTabsheetEnabled(sender);
    }
};
// target gives null when the event is empty or holds another kind of handler. The pointer
// comparison then tells this control's hook from that of another panel or sheet on the same
// action.
template <class H, class C>
bool HookedBy(const TNotifyEvent& event, const C* control) {
    const H* hook = event.template target<H>();
    // Decided at compile time, because the two hook types name their control member differently.
    if constexpr (std::is_same_v<H, TPanelHook>)
        return hook && hook->Panel == control;
    else
        return hook && hook->Sheet == control;
}
} // namespace

TCXPanel::TCXPanel(Rtl::TComponent* owner) : TCustomControl(owner), FFont(Rtl::New<TFont>()) {}

// Unhooking comes first, so that the action cannot call into a panel that is being destroyed.
TCXPanel::~TCXPanel() {
    Unhook();
    Rtl::FreeAndNil(FFont);
}

const Rtl::TPropertyTable& TCXPanel::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using P = TCXPanel;
        Rtl::TPropertyTableBuilder<P> b;
        // The border width indexes are 0 left, 1 top, 2 right and 3 bottom, the order Paint and
        // AdjustClientRect rely on. An object that is not a TCXAction becomes null in the cast,
        // and SetAction ignores null.
        b.Property("BevelSides", &P::BevelSides, &P::SetBevelSides)
            .Default(0xF)
            .Property("BorderColor", ColorTypeInfo(), &P::BorderColor, &P::SetBorderColor)
            .Default(clBtnFace)
            .Property("AlignmentVertical", &P::AlignmentVertical, &P::SetAlignmentVertical)
            .Default(avCenter)
            .Property("BorderWidth_Equal", &P::BorderWidthEqual, &P::SetBorderWidthEqual)
            .Default(1)
            .Property("BorderWidthLeft", [](P& p) { return p.GetBorderWidth(0); },
                      [](P& p, int v) { p.SetBorderWidth(0, v); })
            .Default(0)
            .Property("BorderWidthTop", [](P& p) { return p.GetBorderWidth(1); },
                      [](P& p, int v) { p.SetBorderWidth(1, v); })
            .Default(0)
            .Property("BorderWidthRight", [](P& p) { return p.GetBorderWidth(2); },
                      [](P& p, int v) { p.SetBorderWidth(2, v); })
            .Default(0)
            .Property("BorderWidthBottom", [](P& p) { return p.GetBorderWidth(3); },
                      [](P& p, int v) { p.SetBorderWidth(3, v); })
            .Default(0)
            .Property("Action", [](P& p) { return static_cast<Rtl::TObject*>(p.Action()); },
                      [](P& p, Rtl::TObject* v) { p.SetAction(dynamic_cast<TCXAction*>(v)); })
            .Property("Alignment", &P::Alignment, &P::SetAlignment)
            .Default(taCenter)
            .Property("BevelInner", &P::BevelInner, &P::SetBevelInner)
            .Default(bvNone)
            .Property("BevelOuter", &P::BevelOuter, &P::SetBevelOuter)
            .Default(bvRaised)
            .Property("BevelWidth", &P::BevelWidth, &P::SetBevelWidth)
            .Default(1);
        return b.Build();
    }();
    return table;
}

// Only repaints. Setters that alter the room left for child controls call Realign before it.
void TCXPanel::Changed() { Invalidate(); }

void TCXPanel::SetBevelSides(TSides value) {
    if (value == FBevelSides) return;
    FBevelSides = value;
    Changed();
}

void TCXPanel::SetBorderColor(TColor value) {
    if (value == FBorderColor) return;
    FBorderColor = value;
    Changed();
}

void TCXPanel::SetAlignmentVertical(TAlignmentVertical value) {
    if (value == FAlignmentVertical) return;
    FAlignmentVertical = value;
    Changed();
}

// Switching on copies the left width to the other sides: 3, 0, 5, 1 becomes 3, 3, 3, 3. Switching
// off leaves the widths as they are, so there is nothing to redraw.
void TCXPanel::SetBorderWidthEqual(bool value) {
    if (value == FBorderWidthEqual) return;
    FBorderWidthEqual = value;
    if (!value) return;
    FBorderWidths.fill(FBorderWidths[0]);
    Realign();
    Changed();
}

// An index outside 0 to 3 or a negative width is ignored without an error. While the widths are
// kept equal, setting one side sets all four.
void TCXPanel::SetBorderWidth(int index, int value) {
    if (index < 0 || index > 3 || value < 0 || value == FBorderWidths[static_cast<std::size_t>(index)]) return;
    if (FBorderWidthEqual)
        FBorderWidths.fill(value);
    else
        FBorderWidths[static_cast<std::size_t>(index)] = value;
    Realign();
    Changed();
}

// The inner bevel takes its width from the client area, so children are realigned as well as the
// panel repainted.
void TCXPanel::SetBevelInner(TBevelCut value) {
    if (value == FBevelInner) return;
    FBevelInner = value;
    Realign();
    Changed();
}

void TCXPanel::SetBevelOuter(TBevelCut value) {
    if (value == FBevelOuter) return;
    FBevelOuter = value;
    Realign();
    Changed();
}

// A width below 1 is ignored; a bevel is removed by setting its cut to bvNone.
void TCXPanel::SetBevelWidth(int value) {
    if (value < 1 || value == FBevelWidth) return;
    FBevelWidth = value;
    Realign();
    Changed();
}

void TCXPanel::SetAlignment(TAlignment value) {
    if (value == FAlignment) return;
    FAlignment = value;
    Changed();
}

void TCXPanel::SetCaption(const std::string& value) {
    TCustomControl::SetCaption(value);
    Changed();
}

// Both bevels and the borders are taken off. With one bevel of width 1 and borders of 2, a
// rectangle of 100 by 50 moves in by 3 and shrinks by 3 + 1 + 2 = 6 to 94 by 44. The bevel counts
// on all four sides whatever BevelSides says, just as DrawBevel shrinks its rectangle.
void TCXPanel::AdjustClientRect(TRect& r) {
    int bevel = 0;
    if (FBevelOuter != bvNone) bevel += FBevelWidth;
    if (FBevelInner != bvNone) bevel += FBevelWidth;
    const int left = bevel + FBorderWidths[0], top = bevel + FBorderWidths[1];
    r.Left += left;
    r.Top += top;
    r.Width -= left + bevel + FBorderWidths[2];
    r.Height -= top + bevel + FBorderWidths[3];
}

// Works from the outside in: outer bevel, border strips, inner bevel, background, caption. Each
// step takes its part off r, so the order decides where the next one lands.
void TCXPanel::Paint() {
    TCanvas& c = Canvas();
    TEdges r = ClientEdges();
    if (FBevelOuter != bvNone)
        DrawBevel(c, r, ULBevelColor[FBevelOuter], LRBevelColor[FBevelOuter], FBevelWidth, FBevelSides);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(FBorderColor);
    // The left strip has the full remaining height; the top strip starts to the right of it, so
    // the strips do not overlap.
    if (const int w = FBorderWidths[0]; w > 0) {
        c.FillRect({r.Left, r.Top, r.Left + w, r.Bottom});
        r.Left += w;
    }
    if (const int w = FBorderWidths[1]; w > 0) {
        c.FillRect({r.Left, r.Top, r.Right, r.Top + w});
        r.Top += w;
    }
    if (const int w = FBorderWidths[2]; w > 0) {
        c.FillRect({r.Right - w, r.Top, r.Right, r.Bottom});
        r.Right -= w;
    }
    if (const int w = FBorderWidths[3]; w > 0) {
        c.FillRect({r.Left, r.Bottom - w, r.Right, r.Bottom});
        r.Bottom -= w;
    }
    if (FBevelInner != bvNone)
        DrawBevel(c, r, ULBevelColor[FBevelInner], LRBevelColor[FBevelInner], FBevelWidth, FBevelSides);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(r);
    // A clear brush keeps the text from painting a box over the background.
    c.Brush().SetStyle(bsClear);
    c.Font().Assign(FFont);
    const unsigned flags = DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | TextAlignments[FAlignment];
    // Measured on a copy, because DT_CALCRECT changes the rectangle and r is still needed for
    // placing the text.
    TEdges measured = r;
    const int h = c.DrawText(Caption(), measured, flags | DT_CALCRECT);
    if (FAlignmentVertical == avCenter) {
        // With r from 10 to 50 and a text height of 20, the top is (60 - 20) / 2 = 20 and the
        // bottom 40. At the bottom alignment the top would be 50 - 20 - 1 = 29. Otherwise r stays
        // whole and the text starts at its top.
        r.Top = (r.Top + r.Bottom - h) / 2;
        r.Bottom = r.Top + h;
    } else if (FAlignmentVertical == avBottom) {
        r.Top = r.Bottom - h - 1;
    }
    FCaptionRect = r;
    c.DrawText(Caption(), r, flags);
}

// Null or the same action changes nothing. The old action is released before the new one is
// stored, since Unhook works on FAction. Nothing is copied from the action here; its state arrives
// when one of its events fires.
void TCXPanel::SetAction(TCXAction* value) {
    if (!value || value == FAction) return;
    Unhook();
    FAction = value;
    FreeNotification(value);
    value->OnEnabledChanged = TPanelHook{this, false};
    value->OnVisibleChanged = TPanelHook{this, true};
}

// Clears an event only if it still holds this panel's hook, so a handler set later by someone else
// stays. FAction is cleared last because the steps before need it.
void TCXPanel::Unhook() {
    if (!FAction) return;
    if (HookedBy<TPanelHook>(FAction->OnEnabledChanged, this)) FAction->OnEnabledChanged = nullptr;
    if (HookedBy<TPanelHook>(FAction->OnVisibleChanged, this)) FAction->OnVisibleChanged = nullptr;
    RemoveFreeNotification(FAction);
    FAction = nullptr;
}

// The action is on its way out, so only the pointer is dropped and its events are left alone.
void TCXPanel::Notification(TUiComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FAction) FAction = nullptr;
}

// The sender is ignored: the state is read from the stored action, and the help context is brought
// up to date along with it.
void TCXPanel::ChangePanelEnabled(Rtl::TObject*) {
    if (!FAction) return;
    SetEnabled(FAction->GetActEnabled());
    HelpContext = FAction->HelpContext;
}

void TCXPanel::ChangePanelVisible(Rtl::TObject*) {
    if (!FAction) return;
    SetVisible(FAction->GetActVisible());
    HelpContext = FAction->HelpContext;
}

// ---- TCXSplitter

TCXSplitter::TCXSplitter(Rtl::TComponent* owner) : TSplitter(owner) { SetWidth(8); }

const Rtl::TPropertyTable& TCXSplitter::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using S = TCXSplitter;
        Rtl::TPropertyTableBuilder<S> b;
        // The default of 8 repeats the width set in the constructor, so change both together.
        b.Property("Width", [](S& s) { return s.Width(); }, [](S& s, int v) { s.SetWidth(v); })
            .Default(8)
            .Property("Enabled", [](S& s) { return s.Enabled(); }, [](S& s, bool v) { s.SetEnabled(v); })
            .Default(1);
        return b.Build();
    }();
    return table;
}

// ---- TCXTabsheet

TCXTabsheet::~TCXTabsheet() { Unhook(); }

// Unlike the panel, a sheet takes null, which just detaches it. A plain TAction is stored and
// watched for its removal, but only a TCXAction gets the hooks.
void TCXTabsheet::SetInhAction(TAction* value) {
    if (value == FAction) return;
    Unhook();
    FAction = value;
    if (!value) return;
    FreeNotification(value);
    if (auto* action = dynamic_cast<TCXAction*>(value)) {
        action->OnVisibleChanged = TSheetHook{this, true};
        action->OnEnabledChanged = TSheetHook{this, false};
    }
}

// The free notification is removed for a plain TAction too, which has no hooks to take back.
void TCXTabsheet::Unhook() {
    if (!FAction) return;
    if (auto* action = dynamic_cast<TCXAction*>(FAction)) {
        if (HookedBy<TSheetHook>(action->OnEnabledChanged, this)) action->OnEnabledChanged = nullptr;
        if (HookedBy<TSheetHook>(action->OnVisibleChanged, this)) action->OnVisibleChanged = nullptr;
    }
    RemoveFreeNotification(FAction);
    FAction = nullptr;
}

// Two components are watched, the action and the page control the sheet was hidden from; either
// pointer would dangle if it were not cleared here.
void TCXTabsheet::Notification(TUiComponent* component, TOperation operation) {
    TTabSheet::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FAction) FAction = nullptr;
    if (component == FHiddenFrom) FHiddenFrom = nullptr;
}

// Hiding takes the sheet out of its page control and remembers that control; showing puts it back.
// A sheet hidden while it had no page control only changes its flag.
void TCXTabsheet::SetTabVisible(bool value) {
    if (value == FTabVisible) return;
    FTabVisible = value;
    if (!value) {
        FHiddenFrom = PageControl();
        if (FHiddenFrom) {
            // The page control may be destroyed while the sheet is hidden; the notification then
            // clears FHiddenFrom, and a later show has nowhere to return to.
            FreeNotification(FHiddenFrom);
            SetPageControl(nullptr);
        }
    } else if (FHiddenFrom) {
        RemoveFreeNotification(FHiddenFrom);
        SetPageControl(FHiddenFrom);
        FHiddenFrom = nullptr;
    }
}

// For a plain TAction its own Visible is used and the help context stays as it was.
void TCXTabsheet::ChangeTabsheetVisible(Rtl::TObject*) {
    if (!FAction) return;
    auto* action = dynamic_cast<TCXAction*>(FAction);
    SetTabVisible(action ? action->GetActVisible() : FAction->Visible);
    if (action) HelpContext = action->HelpContext;
}

void TCXTabsheet::ChangeTabsheetEnabled(Rtl::TObject*) {
    if (!FAction) return;
    auto* action = dynamic_cast<TCXAction*>(FAction);
    SetEnabled(action ? action->GetActEnabled() : FAction->Enabled);
    if (action) HelpContext = action->HelpContext;
}

} // namespace CXControls
