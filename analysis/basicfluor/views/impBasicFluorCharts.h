#pragma once
// The basic fluorescence pane's charts: the fluorescence history of the analysed program, and the samples'
// derivative curves (-dF/dT over temperature) as the calculator computed them.

#include "analysis/basicfluor/intBasicFluorAnalysis.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "ui/charts/impFluorHistChart.h"

#include <cstdint>
#include <string>

namespace BasicFluorViews {

inline constexpr const char* DerivativeCaptionPrefix = "-(d/dT) ";
inline constexpr const char* DerivativeTitle = "Derivative Curves";

class TBasicFluorHistDesigner : public BaseViews::TFluorHistDesigner {
    TN_CLASS(TBasicFluorHistDesigner, BaseViews::TFluorHistDesigner)
public:
    explicit TBasicFluorHistDesigner(Rtl::TComponent* owner = nullptr);
    // Offered, selected, by the fluorescence-history settings of every active link.
    void AddProgram(bool cycling, bool temperature, std::int32_t programNo, const std::string& description);
};

// Line i is row i of the sample list; its values are those of the analysis sample at the row's sorted index.
class TBasicFluorDerivativeDesigner : public AnalysisViews::TAnalysisCurveDesigner {
    TN_CLASS(TBasicFluorDerivativeDesigner, AnalysisViews::TAnalysisCurveDesigner)
public:
    using AnalysisViews::TAnalysisCurveDesigner::TAnalysisCurveDesigner;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    BaseRuntime::TtcDoubleArray GetXValues(std::int32_t index) override;
    BaseRuntime::TtcDoubleArray GetYValues(std::int32_t index) override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;

private:
    Rtl::Intf<BasicFluorModel::IBasicFluorSample> SampleOfLine(std::int32_t index);
};

} // namespace BasicFluorViews
