#pragma once
// The charts of a melt analysis: its raw melting curves (fluorescence against temperature), its melting peaks (the
// negative first derivative the calculation left on each sample) and the fluorescence history of the run, set up
// for melting programs. One line per displayed sample.

#include "analysis/melting/melt/intZDMeltAnalysis.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "ui/charts/impFluorHistChart.h"

#include <cstdint>
#include <string>

namespace MeltViews {

inline constexpr const char* MeltPeaksTitle = "Melting Peaks";
inline constexpr const char* MeltPeaksAxisPrefix = "-(d/dT) ";

// The melt sample behind a series of the designer (nil for a series whose sample the analysis does not list).
Rtl::Intf<MeltModel::IMeltAnalysisSample> MeltSampleOf(AnalysisViews::TAnalysisCurveDesigner* designer,
                                                       std::int32_t seriesIndex);

class TZDMeltCurveDesigner : public AnalysisViews::TAnalysisMeltCurveDesigner {
    TN_CLASS(TZDMeltCurveDesigner, AnalysisViews::TAnalysisMeltCurveDesigner)
public:
    using AnalysisViews::TAnalysisMeltCurveDesigner::TAnalysisMeltCurveDesigner;
    BaseRuntime::TtcDoubleArray GetXValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetYValues(std::int32_t seriesIndex) override;
};

class TZDMeltPeakDesigner : public AnalysisViews::TAnalysisCurveDesigner {
    TN_CLASS(TZDMeltPeakDesigner, AnalysisViews::TAnalysisCurveDesigner)
public:
    using AnalysisViews::TAnalysisCurveDesigner::TAnalysisCurveDesigner;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    BaseRuntime::TtcDoubleArray GetXValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetYValues(std::int32_t seriesIndex) override;
    // An invalidated calculation takes its stale peaks off the chart at once.
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                BaseStore::TModificationType type) override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

// The fluorescence history of a melt run: with the baseline; the cycling programs against cycles when the run has
// cycling data, else every program against temperature. The axis chosen here survives the designer's set-up.
class TMeltFluorHistDesigner : public BaseViews::TFluorHistDesigner {
    TN_CLASS(TMeltFluorHistDesigner, BaseViews::TFluorHistDesigner)
public:
    using BaseViews::TFluorHistDesigner::TFluorHistDesigner;
    bool PreserveAxisTypeInSetup() override { return true; }

protected:
    void DoLinkAdded(BaseViews::IDesignerLink* link) override;
};

} // namespace MeltViews
