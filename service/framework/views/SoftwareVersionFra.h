#pragma once
// The software-version page: the database's version and description and one row per loaded package with the
// version the start-up configuration asks for and the one its file carries; rows that differ are light red.

#include "service/framework/views/CUIBaseFra.h"

#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIStringGrid.h"

namespace AppFrameBase {
class TPackageLoader;
}

namespace AppFrameBaseViews {

class TFraSoftwareVersion : public TFraCUIBase {
    TN_CLASS(TFraSoftwareVersion, TFraCUIBase)
public:
    explicit TFraSoftwareVersion(Rtl::TComponent* owner = nullptr);
    // The colour of a package whose versions differ: RGB(255, 102, 102).
    static constexpr UiKit::TColor MismatchColor = 40265471;
    static constexpr int WideLastColumn = 580;

    void SetActive(bool value) override;
    void DoActivate() override;

    CUIControls::TTntCUIGroupBox* grpDB;
    CUIControls::TTntCUILabel* lblDBVersion;
    CUIControls::TTntCUILabel* lblDBDescription;
    CUIControls::TTntCUIStringGrid* GrdSoftwareVersion;

private:
    AppFrameBase::TPackageLoader* FLoader = nullptr;
};

extern TFraSoftwareVersion* FraSoftwareVersion;

} // namespace AppFrameBaseViews
