#pragma once
// Unit CheckCameraAndFiltersFrm: the forms of the filter dark position and cover marker checks (two values each,
// in the colour of their judgement) and of the camera and filters check, which shows its five sub-checks' verdicts
// and the overall one in a panel of its own.

#include "service/checks/panes/CheckObjectFrm.h"

namespace CheckPanes {

class TfrmCheckFilterDarkPosition : public TCheckObjectForm {
    TN_CLASS(TfrmCheckFilterDarkPosition, TCheckObjectForm)
public:
    TfrmCheckFilterDarkPosition(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckFilterDarkPosition() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

class TfrmCheckCoverMarker : public TCheckObjectForm {
    TN_CLASS(TfrmCheckCoverMarker, TCheckObjectForm)
public:
    TfrmCheckCoverMarker(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckCoverMarker() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;
};

class TfrmCheckCameraAndFilters : public TCheckObjectForm {
    TN_CLASS(TfrmCheckCameraAndFilters, TCheckObjectForm)
public:
    // What a value panel shows before its check has run.
    static constexpr const char* kUnset = "xx";
    static constexpr const char* kAllPassed = "All Passed";
    static constexpr const char* kFailed = "Failed";

    TfrmCheckCameraAndFilters(Rtl::TComponent* owner, int checkNumber);
    ~TfrmCheckCameraAndFilters() override { FreeCheck(); }
    void BODataChangedHandler(const std::string& name, Rtl::Variant& value) override;

    CUIControls::TTntCUIPanel* pnlOutputCameraAndFilter;
    CUIControls::TTntCUILabel* lblOutputCameraAndFilter[5];
    CUIControls::TTntCUILabel* lblCameraAndFiltersCheckOutput;
    CUIControls::TTntCUIPanel* pnlOutputCameraAndFilterValue[5];
    CUIControls::TTntCUIPanel* pnlCameraAndFiltersTestResult;
};

} // namespace CheckPanes
