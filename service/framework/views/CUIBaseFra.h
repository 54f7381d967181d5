#pragma once
// The base of every page of the service software: a frame with a back panel in the selected-tab scheme that the
// frame manager activates and deactivates as its tab is shown and left, and starts once.

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/packs/cuicontrols/CUIPanels.h"
#include "service/packs/cxcontrols/CXActions.h"

#include "platform/ui/uikit/Controls.h"

namespace AppFrameBaseViews {

using TOnAlarmEvent = Rtl::TMethod<void(const std::string& alarm, Rtl::TObject* sender)>;

class TFraCUIBase : public UiKit::TFrame {
    TN_CLASS(TFraCUIBase, UiKit::TFrame)
public:
    explicit TFraCUIBase(Rtl::TComponent* owner = nullptr);

    virtual void SetActive(bool value);
    bool Active() const { return FActive; }
    virtual void DoActivate();
    virtual void DoDeactivate();
    virtual void StartUp() {}
    virtual void ShutDown() {}
    // The page was shown on behalf of the sender (a path of tabs, a button); nothing in the base.
    virtual void DoActivate(Rtl::TObject* sender) {}
    virtual bool CanDeactivate() { return true; }
    virtual void SetColorBlind(bool value) {}

    CUIControls::TTntCUIPanel* pnlBack;
    CXControls::TCXAction* BaseTabActivatedAction;
    CXControls::TCXAction* BaseTabDeactivatedAction;
    bool DoubleBuffered = true;
    // Set by whoever ran StartUp (the frame factory at creation, the frame manager on the first showing).
    bool Started = false;
    // The frame manager's error report, handed to every frame it creates.
    ServiceDefinitions::TErrorEvent OnError;

protected:
    bool FActive = false;
};

// The frame class instance the unit keeps, when one is made.
extern TFraCUIBase* FraCUIBase;

} // namespace AppFrameBaseViews
