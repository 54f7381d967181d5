#pragma once
// The login dialog: admits one of the two service accounts and records who logged in.

#include "service/framework/views/CUIBaseFrm.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIEdit.h"

namespace VKTService {

class TfrmVKTLogon : public AppFrameBaseViews::TfrmCUIDialog {
    TN_CLASS(TfrmVKTLogon, AppFrameBaseViews::TfrmCUIDialog)
public:
    explicit TfrmVKTLogon(Rtl::TComponent* owner = nullptr);

    CUIControls::TTntCUILabel* lblName;
    CUIControls::TTntCUILabel* lblPassword;
    CUIControls::TTntCUIEdit* edtName;
    CUIControls::TTntCUIEdit* edtPassword;
    CUIControls::TTntCUIButton* btnLogon = nullptr;

    bool isValidUser();
    void btnLogonClick();

protected:
    // Whatever closes the dialog, its result is OK exactly while the typed credentials are valid.
    void DoClose() override;
    void Resized() override;

private:
    void edtChange();
};

} // namespace VKTService
