#pragma once
// The report of the second-derivative analysis: its report object interface, its amplification-curve chart and
// the section "Legacy Absolute Quantification Analysis" with its six sub-sections and the common analysis ones,
// registered with the report service while the analysis's user interface is loaded.

#include "analysis/quantification/quant/views/BaseQuantReport.h"

#include <string>

namespace AbsQuantViews {

inline constexpr const char* AbsQuantSectionName = "Legacy Absolute Quantification Analysis";
inline constexpr const char* AbsQuantCurveDesignerName = "Absolute Quantification Curve Designer";

class TAbsQuantIntf : public QuantViews::TQuantAnalysisIntf {
    TN_CLASS(TAbsQuantIntf, QuantViews::TQuantAnalysisIntf)
public:
    std::string GetAnalysisClassName() override { return AbsQuantSectionName; }
};

void RegisterAbsQuantReport(BaseViews::IEMReportService* service);
void UnregisterAbsQuantReport(BaseViews::IEMReportService* service);

} // namespace AbsQuantViews
