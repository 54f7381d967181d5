#pragma once
// The splash window of the start-up: the maker's logo, the product version once known and the step the start-up
// is at, fed by the package loader's progress through a mediating view.

#include "service/framework/views/CUIBaseFrm.h"

#include "service/packs/cuicontrols/CUIEdit.h"

#include "service/framework/mediators/Subject.h"

#include <memory>

namespace AppFrameBaseViews {

class TfrmSplash : public TfrmCUIDialog {
    TN_CLASS(TfrmSplash, TfrmCUIDialog)
public:
    explicit TfrmSplash(Rtl::TComponent* owner = nullptr);
    ~TfrmSplash() override;
    // The window's place on the screen when shown.
    static constexpr int ScreenLeft = 10, ScreenTop = 10;

    void SetActionText(const std::string& text);
    void SetProductVersion(const std::string& text);

    CUIControls::TTntCUIPanel* pnlInfo;
    UiKit::TGraphicControl* imgSplash;
    CUIControls::TTntCUILabel* lblVersion;
    CUIControls::TTntCUILabel* lblAction;
    CUIControls::TTntCUIVeltraLogo* VeltraLogo;

protected:
    void DoShow() override;

private:
    class TMoveWatch;
    TMoveWatch* FMoveWatch;
};

extern TfrmSplash* frmSplash;

// Shows the loader's notifications on the splash window while one exists: "ProductVersion" as the version line,
// every other name as the action line.
class TSplashScreenMediatingView {
public:
    TSplashScreenMediatingView();
    ~TSplashScreenMediatingView();
    TSplashScreenMediatingView(const TSplashScreenMediatingView&) = delete;
    TSplashScreenMediatingView& operator=(const TSplashScreenMediatingView&) = delete;
    MediatorKit::TModelGUIMediator* Mediator() const { return FMediator; }

private:
    void HandleUpdate(const std::string& name, Rtl::Variant& value);
    MediatorKit::TModelGUIMediator* FMediator;
    MediatorKit::TObserverItem* FItem;
};

} // namespace AppFrameBaseViews
