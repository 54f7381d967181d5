/*
 * Builds the page frame's back panel and its two tab actions, and turns the flag passed to
 * SetActive into the overridable activation hooks.
 */
#include "service/framework/views/CUIBaseFra.h"

namespace AppFrameBaseViews {

using namespace CUIControls;

TFraCUIBase* FraCUIBase = nullptr;

TFraCUIBase::TFraCUIBase(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    pnlBack = Rtl::New<TTntCUIPanel>(this);
    pnlBack->SetName("pnlBack");
    pnlBack->SetParent(this);
    pnlBack->SetAlign(UiKit::alClient);
    pnlBack->SetBevelOuter(bvNone);
    pnlBack->CUI()->SetColorScheme(csAreaTabSelected);
    BaseTabActivatedAction = Rtl::New<CXControls::TCXAction>(this);
    BaseTabActivatedAction->SetName("BaseTabActivatedAction");
    BaseTabActivatedAction->Caption = "BaseTabActivated";
    BaseTabDeactivatedAction = Rtl::New<CXControls::TCXAction>(this);
    BaseTabDeactivatedAction->SetName("BaseTabDeactivatedAction");
    BaseTabDeactivatedAction->Caption = "BaseTabDeactivated";
}

// The new value is not compared with the old one, so SetActive(true) on an active page runs the
// activation again.
void TFraCUIBase::SetActive(bool value) {
    FActive = value;
    if (value)
        DoActivate();
    else
        DoDeactivate();
}

void TFraCUIBase::DoActivate() {
    BaseTabActivatedAction->Execute();
    // The argument selects the overload that takes a sender, so this is no recursion.
    DoActivate(this);
}

void TFraCUIBase::DoDeactivate() { BaseTabDeactivatedAction->Execute(); }

} // namespace AppFrameBaseViews
