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
    InitControlCUI(FCUI, csAreaTabSelected);
    CreateScrollBars();
    CreateWnd();
}

TTntCUICustomMemo::~TTntCUICustomMemo() {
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
    if (value == ssHorizontal || value == ssBoth) SetWordWrap(false);
    RecreateWnd();
}

void TTntCUICustomMemo::SetScrollBarWidth(int value) {
    if (value == FScrollBarWidth) return;
    FScrollBarWidth = value;
    RecreateWnd();
}

void TTntCUICustomMemo::CreateScrollBars() {
    const auto make = [this](TScrollBarKind kind, void (TTntCUICustomMemo::*handler)(Rtl::TObject*)) {
        auto* bar = Rtl::New<TFatScrollBar>(this);
        bar->SetKind(kind);
        // Hidden for good: a widget hidden only by never being shown would show when it gets its parent.
        bar->Widget()->hide();
        bar->OnChange = [this, handler](Rtl::TObject* sender) { (this->*handler)(sender); };
        return bar;
    };
    FHorz = make(sbHorizontal, &TTntCUICustomMemo::ScrollHorizontal);
    FVert = make(sbVertical, &TTntCUICustomMemo::ScrollVertical);
}

void TTntCUICustomMemo::CreateBevel() {
    if (!FCUIBevel) {
        Rtl::FreeAndNil(FBevel);
        return;
    }
    if (FBevel) return;
    FBevel = Rtl::New<TTntCUIBevel>(this);
    FBevel->SetStyle(bsLowered);
    FBevel->SetShape(bsBox);
    FBevel->SetCtl3D(true);
    if (Parent()) FBevel->SetParent(Parent());
}

void TTntCUICustomMemo::SetParent(TWinControl* parent) {
    TCustomMemo::SetParent(parent);
    FCUI->AdjustColor();
    CreateWnd();
}

// Window creation: the bevel, the bars on the memo's parent, their places, then the colours.
void TTntCUICustomMemo::CreateWnd() {
    if (!FCUI) return;
    CreateBevel();
    if (Parent()) {
        if (FHorz->Parent() != Parent()) FHorz->SetParent(Parent());
        if (FVert->Parent() != Parent()) FVert->SetParent(Parent());
        if (FBevel && FBevel->Parent() != Parent()) FBevel->SetParent(Parent());
    }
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
    if (!FHorz || FShowing) return;
    FShowing = true;
    if (IsDesigning()) {
        FHorz->SetVisible(false);
        FVert->SetVisible(false);
        FShowing = false;
        return;
    }
    // The memo and its bar keep the space they had together.
    const bool wasH = FHorz->Visible(), nowH = ScrollBarVisible(sbHorizontal);
    FHorz->SetVisible(nowH);
    FHorz->SetEnabled(nowH);
    if (wasH && !nowH) SetHeight(Height() + FScrollBarWidth);
    if (!wasH && nowH) SetHeight(Height() - FScrollBarWidth);
    CalcScrollerWidth(FHorz);
    const bool wasV = FVert->Visible(), nowV = ScrollBarVisible(sbVertical);
    FVert->SetVisible(nowV);
    FVert->SetEnabled(nowV);
    if (wasV && !nowV) SetWidth(Width() + FScrollBarWidth);
    if (!wasV && nowV) SetWidth(Width() - FScrollBarWidth);
    CalcScrollerWidth(FVert);
    FShowing = false;
}

void TTntCUICustomMemo::ResizeScrollBars() {
    if (!FHorz) return;
    const TRect r = BoundsRect();
    const int s = FScrollBarWidth;
    FHorz->SetArrowWidth(s);
    FVert->SetArrowWidth(s);
    FHorz->SetBounds(r.Left, r.Top + r.Height, r.Width, s);
    FVert->SetBounds(r.Left + r.Width, r.Top, s, r.Height);
}

void TTntCUICustomMemo::ResizeBevel() {
    if (!FBevel) return;
    const TRect r = BoundsRect();
    const bool designing = IsDesigning();
    const int extraW = !designing && FVert->Visible() ? FVert->Width() : 0;
    const int extraH = !designing && FHorz->Visible() ? FHorz->Height() : 0;
    FBevel->SetBounds(r.Left - 2, r.Top - 2, r.Width + extraW + 4, r.Height + extraH + 4);
}

void TTntCUICustomMemo::CalcScrollerWidth(TFatScrollBar* bar) {
    const bool horizontal = bar->Kind() == sbHorizontal;
    int sw = bar->ScrollerWidth();
    const int track = (horizontal ? bar->Width() : bar->Height()) - 2 * bar->ArrowWidth();
    if (!Empty()) {
        if (horizontal)
            sw = Width() * track / TextLength();
        else
            sw = Height() * track / TextHeight();
    }
    sw = std::max(sw, MINSCROLLERWIDTH);
    sw = std::min(sw, track);
    bar->SetScrollerWidth(sw);
}

void TTntCUICustomMemo::UpdateScrollBars() {
    const auto update = [](TFatScrollBar* bar, int max, int position) {
        if (!bar->Visible()) return;
        const TNotifyEvent handler = bar->OnChange;
        bar->OnChange = nullptr;
        bar->SetMax(std::max(max, 1));
        bar->SetPosition(position);
        bar->Invalidate();
        bar->OnChange = handler;
    };
    update(FHorz, MaxRowLength(), CaretColumn());
    update(FVert, Lines()->Count(), CaretLine());
}

void TTntCUICustomMemo::ScrollHorizontal(Rtl::TObject*) {
    if (!ParentForm()) return;
    TCanvas measure;
    measure.Font().Assign(TCustomMemo::Font());
    TEdges box{0, 0, 0x7FFF, 0};
    measure.DrawText(Text(), box, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    FHorz->SetMax(std::max((box.Width() - Width()) / 2, 1));
    // One unit of the bar is two pixels of the text: its range is half the hidden width.
    ScrollToX(FHorz->Position() * 2);
}

void TTntCUICustomMemo::ScrollVertical(Rtl::TObject*) {
    FVert->SetMax(Lines()->Count() - 3);
    ScrollToLine(FVert->Position());
}

void TTntCUICustomMemo::DoUpdate(Rtl::TObject*, bool, TColor, TColor) {
    if (FBevel) FBevel->SetCtl3D(Enabled());
    SetColor(0x00FFFFFF);
    if (ReadOnly()) SetColor(ParentBrushColor(this));
    if (FCUI) {
        FCUI->Font()->SetColor(FCUI->ColorForeground());
        if (!Enabled()) SetColor(FCUI->ColorBackground());
    }
    if (FHorz) ApplyCUIScrollBarColors(FHorz);
    if (FVert) ApplyCUIScrollBarColors(FVert);
}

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
    if (!FShowing) Follow();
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
    ShowScrollBars();
    ResizeScrollBars();
    ResizeBevel();
    UpdateScrollBars();
}

} // namespace CUIControls
