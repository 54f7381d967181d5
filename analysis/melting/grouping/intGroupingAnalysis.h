#pragma once
// The interfaces of the grouping analyses (melt genotyping, gene scanning): the analysis with its groups,
// standard mode and temperature window, its samples with their groups, and the grouping standard.

#include "analysis/framework/impGrouping.h"
#include "analysis/framework/impStandard.h"
#include "analysis/melting/melt/intZDMeltAnalysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GroupingModel {

// Stored by ordinal.
enum TgrStandardMode : std::uint8_t { smAutoGroup, smUseInternal, smCanonicalGroup, smUseExternal, smNotSet };
TN_ENUM_TYPEINFO(TgrStandardMode, "TgrStandardMode",
                 {"smAutoGroup", "smUseInternal", "smCanonicalGroup", "smUseExternal", "smNotSet"})

struct IGroupingSample;
struct IGroupingStandard;
struct IGroupingStandardSample;

struct IGroupingAnalysis : virtual MeltModel::IEMBaseMeltAnalysis {
    TN_INTERFACE(IGroupingAnalysis, "{FEA69786-EDC4-45E4-8F3B-E00A62004FF0}");
    virtual bool GetAlgoOptimizeMeltTemp() = 0;
    virtual void SetAlgoOptimizeMeltTemp(bool value) = 0;
    virtual Rtl::Intf<BaseModel::IEMList> GetGroups() = 0;
    // The sample at the index of the sample list; one that is no grouping sample is a cast error.
    virtual Rtl::Intf<IGroupingSample> GetGroupingSample(std::int32_t index) = 0;
    virtual double GetMaxMeltTemp() = 0;
    virtual double GetMinMeltTemp() = 0;
    virtual Rtl::Intf<IGroupingStandard> GetStandard() = 0;
    virtual TgrStandardMode GetStandardMode() = 0;
    virtual void SetStandardMode(TgrStandardMode value) = 0;
};

struct IGroupingSample : virtual MeltModel::IMeltAnalysisSample {
    TN_INTERFACE(IGroupingSample, "{12167E50-3EC4-41D8-A09B-A9AE1AD60A16}");
    virtual MeltModel::TMeltDetectorCall GetCall() = 0;
    virtual std::string GetGenotype() = 0;
    virtual Rtl::Intf<AnalysisModel::IGroupingGroup> GetGroup() = 0;
    // Empty for an excluded sample; the manual group's name before the calculated group's.
    virtual std::string GetGroupName() = 0;
    virtual bool GetIsControl() = 0;
    virtual bool GetIsManualGroup() = 0;
    virtual bool GetIsNegativeControl() = 0;
    virtual bool GetIsPositiveControl() = 0;
    virtual bool GetIsStandard() = 0;
    virtual bool GetIsStandardControl() = 0;
    virtual Rtl::Intf<AnalysisModel::IGroupingGroup> GetManualGroup() = 0;
    virtual double GetResolution() = 0;
    virtual double GetScore() = 0;
    virtual void ClearManualGroup() = 0;
    virtual AnalysisModel::TGroupingSampleType GetSampleType() = 0;
    virtual void SetManualGroup(AnalysisModel::IGroupingGroup* group) = 0;
    virtual void SetIsStandard(bool value) = 0;
};

// The standard classes implement the framework's IStandard and IStandardSample beside these.
struct IGroupingStandard : Rtl::IInterface {
    TN_INTERFACE(IGroupingStandard, "{7AF7344B-5936-4CB3-9BF2-2D37EB101879}");
    virtual Rtl::Intf<IGroupingStandardSample> GetStdSample(std::int32_t index) = 0;
};

struct IGroupingStandardSample : Rtl::IInterface {
    TN_INTERFACE(IGroupingStandardSample, "{EF4FF739-6114-47D6-A39A-497CE4723791}");
    virtual std::vector<double> GetDiffMeltingCurve() = 0;
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    // The bound group's name when it has one, else the stored text.
    virtual std::string GetGenotype() = 0;
    virtual std::vector<double> GetMeltingCurve() = 0;
    virtual std::vector<double> GetTemperatures() = 0;
    virtual void SetGroup(AnalysisModel::IGroupingGroup* group) = 0;
};

} // namespace GroupingModel
