#pragma once
// The splash window shown while the packages load, and the view that shows the loader's progress in it.

#include "service/framework/mediators/Subject.h"
#include "service/framework/views/CUIBaseFrm.h"
#include "service/packs/cuicontrols/CUIEdit.h"

#include <memory>
#include <string>

namespace VKTService {

class TfrmSplash : public AppFrameBaseViews::TfrmCUIDialog {
    TN_CLASS(TfrmSplash, AppFrameBaseViews::TfrmCUIDialog)
public:
    explicit TfrmSplash(Rtl::TComponent* owner = nullptr);
    ~TfrmSplash() override;

    static constexpr int InfoWidth = 488;
    static constexpr int InfoHeight = 326;

    CUIControls::TTntCUIPanel* pnlInfo;
    CUIControls::TTntCUILabel* lblVersion = nullptr;
    CUIControls::TTntCUILabel* lblAction = nullptr;

    void SetActionText(const std::string& value);
    void SetProductVersion(const std::string& value);
    const std::string& ActionText() const { return FActionText; }
    const std::string& ProductVersion() const { return FProductVersion; }
    // Releases the mouse and lets the window manager move the borderless window with it.
    void FormMove(UiKit::TControl* control);

protected:
    void DoShow() override;

private:
    std::string FActionText;
    std::string FProductVersion;
};

// The one splash window of the program, null once it is gone.
extern TfrmSplash* frmSplash;

// Shows what the package loader notifies in the splash: "ProductVersion" as the version, every other name as
// the action text; nothing once the splash is gone.
class TSplashScreenMediatingView {
public:
    TSplashScreenMediatingView();
    ~TSplashScreenMediatingView();
    TSplashScreenMediatingView(const TSplashScreenMediatingView&) = delete;
    TSplashScreenMediatingView& operator=(const TSplashScreenMediatingView&) = delete;

private:
    void ChangeBOValue(const std::string& name, Rtl::Variant& value);
    MediatorKit::TModelGUIMediator FMediator;
    MediatorKit::TObserverItem* FItem;
};

} // namespace VKTService
