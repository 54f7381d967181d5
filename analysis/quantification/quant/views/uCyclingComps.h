#pragma once
// The sample rows of cycling analyses: the list's own columns, then the Cp text, the sample type and whether the
// controls are on.

#include "ui/reports/impZDRootObjectSourceExt.h"

#include <array>
#include <string>

namespace QuantViews {

inline const std::array<std::string, 3> S_CYC_FIELD_NAMES = {"CPdisplay", "SampleType", "ControlsEnabled"};

// A Cp as the tables show it: two decimals, negative ones in brackets, nothing for 0 or beyond 1000; texts of a
// Cp below 10 get two leading blanks, so that the decimal points line up.
std::string CpDisplayText(double cp);

class TCyclingObjectSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TCyclingObjectSource, BaseViews::TEMListObjectSourceExt)
public:
    explicit TCyclingObjectSource(Rtl::TComponent* owner = nullptr, bool controlsEnabled = false)
        : TEMListObjectSourceExt(owner), FControlsEnabled(controlsEnabled) {}
    bool GetControlsEnabled() const { return FControlsEnabled; }

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;

private:
    bool FControlsEnabled = false;
};

} // namespace QuantViews
