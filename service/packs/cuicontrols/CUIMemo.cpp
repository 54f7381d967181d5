/*
 * Keeps three things in step: the native memo with its text and caret, the CUI object with colours
 * and font, and the outside bars and bevel. Text and size changes flow outward: ShowScrollBars
 * decides which bars are needed, then ResizeScrollBars and ResizeBevel place the parts.
 * UpdateScrollBars moves visible bars to the caret after keys, clicks and edits, and a moved bar
 * comes back through ScrollHorizontal or ScrollVertical, which scroll the text. CreateWnd repeats
 * the whole layout and needs both FCUI and FBars in place.
 */
#include "service/packs/cuicontrols/CUIMemo.h"

#include "platform/rtl/Lists.h"

#include <QCoreApplication>
#include <QFontMetrics>

namespace CUIControls {

using namespace UiKit;

TTntCUICustomMemo::TTntCUICustomMemo(Rtl::TComponent* owner) : TCustomMemo(owner) {
    SetBounds(0, 0, 128, 82);
    SetBorderStyle(bsNone);
    SetBorderWidth(0);
    SetScrollBars(ssNone);
    FCUI = Rtl::New<TTntCUI>(this);
    FCUI->OnUpdateCtrl = [this](Rtl::TObject* s, bool r, TColor fg, TColor bg) { DoUpdate(s, r, fg, bg); };
    FCUI->Font()->OnChange = [this](Rtl::TObject* s) { DoFontChange(s); };
    // This already fires OnUpdateCtrl while FBars is still null, so the first DoUpdate calls pass
    // null bars to ApplyEditingColors.
    InitControlCUI(FCUI, csAreaTabSelected);
    CreateScrollBars();
    CreateWnd();
}

TTntCUICustomMemo::~TTntCUICustomMemo() {
    delete FBars;
    // Both handlers capture this, so they are cleared before FCUI is freed and cannot call back
    // into a memo being destroyed.
    FCUI->OnUpdateCtrl = nullptr;
    FCUI->Font()->OnChange = nullptr;
    Rtl::FreeAndNil(FCUI);
}

const Rtl::TPropertyTable& TTntCUICustomMemo::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using M = TTntCUICustomMemo;
        Rtl::TPropertyTableBuilder<M> b;
        b.Property("CUI", &M::GetCUI, &M::SetCUI)
            .Property("Font", &M::Font, &M::SetFont)
            .Property("CUIBevel", &M::CUIBevel, &M::SetCUIBevel)
            .Default(1)
            .Property("CUIScrollBars", &M::CUIScrollBars, &M::SetCUIScrollBars)
            .Default(ssNone)
            .Property("ScrollBarWidth", &M::ScrollBarWidth, &M::SetScrollBarWidth);
        return b.Build();
    }();
    return table;
}

void TTntCUICustomMemo::SetFont(TFont* value) {
    if (!value || value == Font()) return;
    Font()->Assign(value);
    Invalidate();
}

void TTntCUICustomMemo::DoFontChange(Rtl::TObject*) {
    // Font() of this class returns the CUI font, so the memo's own font is reachable only by the
    // qualified name.
    if (FCUI && FCUI->Font() != TCustomMemo::Font()) TCustomMemo::SetFont(FCUI->Font());
    Invalidate();
}

void TTntCUICustomMemo::SetCUIBevel(bool value) {
    if (value == FCUIBevel) return;
    FCUIBevel = value;
    RecreateWnd();
}

void TTntCUICustomMemo::SetCUIScrollBars(TScrollStyle value) {
    if (value == FCUIScrollBars) return;
    FCUIScrollBars = value;
    // A wrapped line would not outgrow the memo, leaving a horizontal bar nothing to scroll. Going
    // back to another style does not turn wrapping on again.
    if (value == ssHorizontal || value == ssBoth) SetWordWrap(false);
    RecreateWnd();
}

void TTntCUICustomMemo::SetScrollBarWidth(int value) {
    if (value == FScrollBarWidth) return;
    FScrollBarWidth = value;
    RecreateWnd();
}

void TTntCUICustomMemo::CreateScrollBars() {
    FBars = new TCUIOutsideBars(
        this, [this](Rtl::TObject* sender) { ScrollHorizontal(sender); },
        [this](Rtl::TObject* sender) { ScrollVertical(sender); });
}

void TTntCUICustomMemo::CreateBevel() {
    const bool had = FBars->Bevel();
    FBars->CreateBevel(FCUIBevel);
    // Only a newly made bevel takes the enabled state here; an existing one keeps its setting.
    if (!had && FBars->Bevel()) FBars->Bevel()->SetCtl3D(Enabled());
}

void TTntCUICustomMemo::SetParent(TWinControl* parent) {
    TCustomMemo::SetParent(parent);
    // The parent must be set first, because AdjustColor reads the new parent's colour.
    FCUI->AdjustColor();
    CreateWnd();
}

// Window creation: the bevel, the bars on the memo's parent, their places, then the colours.
void TTntCUICustomMemo::CreateWnd() {
    // Covers calls that come before the constructor has made the CUI object.
    if (!FCUI) return;
    CreateBevel();
    if (!IsDesigning()) FBars->Reparent();
    ShowScrollBars();
    ResizeScrollBars();
    ResizeBevel();
    FCUI->Reload();
    DoUpdate(this, true, FCUI->ColorForeground(), FCUI->ColorBackground());
}

int TTntCUICustomMemo::TextLength() {
    if (!ParentForm()) return 1;
    return std::max(1, WidestLine());
}

int TTntCUICustomMemo::TextHeight() {
    if (!ParentForm()) return 1;
    const QFontMetrics fm(ToQFont(*TCustomMemo::Font()));
    // With a font height of 18, no leading and 10 lines this gives 181, so a memo 180 high needs a
    // vertical bar and one 181 high does not.
    return 1 + Lines()->Count() * (fm.height() + std::max(0, fm.leading()));
}

int TTntCUICustomMemo::MaxRowLength() {
    if (!ParentForm()) return 0;
    return LongestLine();
}

bool TTntCUICustomMemo::ScrollBarVisible(TScrollBarKind kind) {
    if (IsDesigning()) return false;
    if (kind == sbHorizontal)
        return (FCUIScrollBars == ssHorizontal || FCUIScrollBars == ssBoth) && Width() < TextLength();
    return (FCUIScrollBars == ssVertical || FCUIScrollBars == ssBoth) && Height() < TextHeight();
}

void TTntCUICustomMemo::ShowScrollBars() {
    if (!FBars) return;
    if (IsDesigning()) {
        FBars->HideBoth();
        return;
    }
    if (!FBars->Show(ScrollBarVisible(sbHorizontal), ScrollBarVisible(sbVertical))) return;
    CalcScrollerWidth(FBars->Horz());
    CalcScrollerWidth(FBars->Vert());
}

void TTntCUICustomMemo::ResizeScrollBars() {
    if (!FBars) return;
    FBars->Width = FScrollBarWidth;
    FBars->Resize();
}

void TTntCUICustomMemo::ResizeBevel() {
    if (FBars) FBars->ResizeBevel(IsDesigning());
}

void TTntCUICustomMemo::CalcScrollerWidth(TFatScrollBar* bar) {
    const bool horizontal = bar->Kind() == sbHorizontal;
    int sw = bar->ScrollerWidth();
    const int track = (horizontal ? bar->Width() : bar->Height()) - 2 * bar->ArrowWidth();
    // The scroller takes the share of the track that the memo shows of the text: 200 wide, text
    // 800, track 160 gives 200 * 160 / 800 = 40. Both text measures are at least 1, so the
    // division holds. An empty memo keeps the present scroller size, subject to the limits below.
    if (!Empty()) {
        if (horizontal)
            sw = Width() * track / TextLength();
        else
            sw = Height() * track / TextHeight();
    }
    sw = std::max(sw, MINSCROLLERWIDTH);
    // Applied last, so a track shorter than the minimum wins over it.
    sw = std::min(sw, track);
    bar->SetScrollerWidth(sw);
}

void TTntCUICustomMemo::UpdateScrollBars() {
    // The horizontal bar counts characters and the vertical one lines, each positioned at the
    // caret.
    if (HorzScrollBar()->Visible()) TCUIOutsideBars::Update(HorzScrollBar(), MaxRowLength(), CaretColumn());
    if (VertScrollBar()->Visible()) TCUIOutsideBars::Update(VertScrollBar(), Lines()->Count(), CaretLine());
}

void TTntCUICustomMemo::ScrollHorizontal(Rtl::TObject*) {
    if (!ParentForm()) return;
    TCanvas measure;
    measure.Font().Assign(TCustomMemo::Font());
    TEdges box{0, 0, 0x7FFF, 0};
    measure.DrawText(Text(), box, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    // Text 500 wide in a memo 200 wide gives a maximum of 150, and position 150 then scrolls to
    // pixel 300. Text that fits still leaves a maximum of 1.
    HorzScrollBar()->SetMax(std::max((box.Width() - Width()) / 2, 1));
    // One unit of the bar is two pixels of the text: its range is half the hidden width.
    ScrollToX(HorzScrollBar()->Position() * 2);
}

void TTntCUICustomMemo::ScrollVertical(Rtl::TObject*) {
    VertScrollBar()->SetMax(Lines()->Count() - 3);
    ScrollToLine(VertScrollBar()->Position());
}

void TTntCUICustomMemo::DoUpdate(Rtl::TObject*, bool, TColor, TColor) { ApplyEditingColors(*this, FCUI, FBars); }

void TTntCUICustomMemo::Clear() {
    TCustomMemo::Clear();
    ShowScrollBars();
}

void TTntCUICustomMemo::Follow() {
    ShowScrollBars();
    ResizeScrollBars();
    ResizeBevel();
}

void TTntCUICustomMemo::Resized() {
    TCustomMemo::Resized();
    // Showing or hiding a bar resizes the memo itself; Busy keeps that resize from starting
    // another layout. FBars is null during the constructor's SetBounds.
    if (FBars && !FBars->Busy()) Follow();
}

void TTntCUICustomMemo::PlacedByCode() {
    TCustomMemo::PlacedByCode();
    ResizeScrollBars();
    ResizeBevel();
}

void TTntCUICustomMemo::KeyDown(std::uint16_t& key, TShiftState shift) {
    TCustomMemo::KeyDown(key, shift);
    UpdateScrollBars();
}

void TTntCUICustomMemo::MouseUp() { UpdateScrollBars(); }

void TTntCUICustomMemo::Change() {
    TCustomMemo::Change();
    // Visibility is settled first because UpdateScrollBars skips hidden bars; a bar that has just
    // appeared thus gets its range at once.
    ShowScrollBars();
    ResizeScrollBars();
    ResizeBevel();
    UpdateScrollBars();
}

} // namespace CUIControls
