/*
 * Gives a control two scroll bars and an optional sunken frame that sit beside it on its parent.
 * Show trades the control's own size against the bars that come and go. Resize and ResizeBevel
 * read the control's bounds as they then are, so they belong after it. Until the control has a
 * parent, Reparent does nothing and the widgets have no place to go.
 */
#include "service/packs/cuicontrols/CUIOutsideBars.h"

namespace CUIControls {

using namespace UiKit;

TCUIOutsideBars::TCUIOutsideBars(TControl* control, TNotifyEvent horizontal, TNotifyEvent vertical)
    : FControl(control) {
    const auto make = [control](TScrollBarKind kind, TNotifyEvent handler) {
        auto* bar = Rtl::New<TFatScrollBar>(control);
        bar->SetKind(kind);
        // Hidden for good: a widget hidden only by never being shown would show when it gets its parent.
        bar->Widget()->hide();
        bar->OnChange = std::move(handler);
        return bar;
    };
    FHorz = make(sbHorizontal, std::move(horizontal));
    FVert = make(sbVertical, std::move(vertical));
}

void TCUIOutsideBars::CreateBevel(bool wanted) {
    if (!wanted) {
        Rtl::FreeAndNil(FBevel);
        return;
    }
    if (FBevel) return;
    FBevel = Rtl::New<TTntCUIBevel>(FControl);
    FBevel->SetStyle(bsLowered);
    FBevel->SetShape(bsBox);
    // A bevel made before the control has a parent gets its parent later, in Reparent.
    if (FControl->Parent()) FBevel->SetParent(FControl->Parent());
}

void TCUIOutsideBars::Reparent() {
    TWinControl* parent = FControl->Parent();
    if (!parent) return;
    for (TControl* c : {static_cast<TControl*>(FHorz), static_cast<TControl*>(FVert), static_cast<TControl*>(FBevel)})
        if (c && c->Parent() != parent) c->SetParent(parent);
}

bool TCUIOutsideBars::Show(bool horizontal, bool vertical) {
    // The size changes below may lead back here; the nested call is turned away, so the same room
    // is not taken or returned twice.
    if (FBusy) return false;
    FBusy = true;
    const bool wasH = FHorz->Visible();
    FHorz->SetVisible(horizontal);
    FHorz->SetEnabled(horizontal);
    // Only a change of visibility moves the size: at Width 18 a height of 200 becomes 182 when the
    // bar comes and 200 again when it goes.
    if (wasH && !horizontal) FControl->SetHeight(FControl->Height() + Width);
    if (!wasH && horizontal) FControl->SetHeight(FControl->Height() - Width);
    const bool wasV = FVert->Visible();
    FVert->SetVisible(vertical);
    FVert->SetEnabled(vertical);
    if (wasV && !vertical) FControl->SetWidth(FControl->Width() + Width);
    if (!wasV && vertical) FControl->SetWidth(FControl->Width() - Width);
    FBusy = false;
    return true;
}

void TCUIOutsideBars::HideBoth() {
    FHorz->SetVisible(false);
    FVert->SetVisible(false);
}

void TCUIOutsideBars::Resize() {
    const TRect r = FControl->BoundsRect();
    FHorz->SetArrowWidth(Width);
    FVert->SetArrowWidth(Width);
    FHorz->SetBounds(r.Left, r.Top + r.Height, r.Width, Width);
    FVert->SetBounds(r.Left + r.Width, r.Top, Width, r.Height);
}

void TCUIOutsideBars::ResizeBevel(bool designing) {
    if (!FBevel) return;
    const TRect r = FControl->BoundsRect();
    // The shown vertical bar widens the frame, the horizontal one heightens it.
    const int extraW = !designing && FVert->Visible() ? FVert->Width() : 0;
    const int extraH = !designing && FHorz->Visible() ? FHorz->Height() : 0;
    FBevel->SetBounds(r.Left - 2, r.Top - 2, r.Width + extraW + 4, r.Height + extraH + 4);
}

void TCUIOutsideBars::ApplyColors() {
    ApplyCUIScrollBarColors(FHorz);
    ApplyCUIScrollBarColors(FVert);
}

void TCUIOutsideBars::Update(TFatScrollBar* bar, int max, int position) {
    // The handler is off during the change, so a position set by the program is not reported as a
    // scroll.
    const TNotifyEvent handler = bar->OnChange;
    bar->OnChange = nullptr;
    bar->SetMax(std::max(max, 1));
    bar->SetPosition(position);
    bar->Invalidate();
    bar->OnChange = handler;
}

} // namespace CUIControls
