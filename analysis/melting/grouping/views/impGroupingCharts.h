#pragma once
// The charts of the grouping analyses: the sample curves of the analysis curve designer and, when asked, one
// titled line per sample of the analysis' standard next to them. Melting curves and melting peaks (the difference
// curves); the scanning charts derive theirs from these.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/ui/impAnalysisCharts.h"

#include <cstdint>
#include <string>

namespace GroupingViews {

inline constexpr const char* StandardSeriesTitle = "Standard for group: %s";
inline constexpr const char* MeltingCurvesTitle = "Melting Curves";

// The title of the standard series of a genotype.
std::string StandardTitle(const std::string& genotype);

class TGroupingDesigner : public AnalysisViews::TAnalysisCurveDesigner {
    TN_CLASS(TGroupingDesigner, AnalysisViews::TAnalysisCurveDesigner)
public:
    using AnalysisViews::TAnalysisCurveDesigner::TAnalysisCurveDesigner;
    BaseRuntime::TtcDoubleArray GetXValues(std::int32_t seriesIndex) override { return GetRegularXValues(seriesIndex); }
    BaseRuntime::TtcDoubleArray GetYValues(std::int32_t seriesIndex) override { return GetRegularYValues(seriesIndex); }
    // The curves of a sample (by series index) and of a standard sample (by its index in the standard).
    virtual BaseRuntime::TtcDoubleArray GetRegularXValues(std::int32_t) { return {}; }
    virtual BaseRuntime::TtcDoubleArray GetRegularYValues(std::int32_t) { return {}; }
    virtual BaseRuntime::TtcDoubleArray GetStandardXValues(std::int32_t) { return {}; }
    virtual BaseRuntime::TtcDoubleArray GetStandardYValues(std::int32_t) { return {}; }

    bool GetShowStandards() const { return FShowStandards; }
    void SetShowStandards(bool value);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    // The melt sample behind a series, the standard sample of an index (nil when there is none).
    Rtl::Intf<MeltModel::IMeltAnalysisSample> RegularSample(std::int32_t seriesIndex);
    Rtl::Intf<GroupingModel::IGroupingStandardSample> StandardSample(std::int32_t index);

private:
    bool FShowStandards = false;
};

class TGroupingMeltCurveDesigner : public TGroupingDesigner {
    TN_CLASS(TGroupingMeltCurveDesigner, TGroupingDesigner)
public:
    using TGroupingDesigner::TGroupingDesigner;
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    BaseRuntime::TtcDoubleArray GetRegularXValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetRegularYValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetStandardXValues(std::int32_t index) override;
    BaseRuntime::TtcDoubleArray GetStandardYValues(std::int32_t index) override;

protected:
    void DoBeforeDisplayDesign(BaseViews::IDesignerLink* link) override;
};

class TGroupingMeltPeakDesigner : public TGroupingDesigner {
    TN_CLASS(TGroupingMeltPeakDesigner, TGroupingDesigner)
public:
    using TGroupingDesigner::TGroupingDesigner;
    BaseRuntime::TtcDoubleArray GetRegularXValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetRegularYValues(std::int32_t seriesIndex) override;
    BaseRuntime::TtcDoubleArray GetStandardXValues(std::int32_t index) override;
    BaseRuntime::TtcDoubleArray GetStandardYValues(std::int32_t index) override;
    // A calculation state change of its analysis redraws every design.
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                BaseStore::TModificationType type) override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

} // namespace GroupingViews
