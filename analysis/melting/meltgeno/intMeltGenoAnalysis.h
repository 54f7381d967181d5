#pragma once
// The interfaces of the "Melt Curve Genotyping" analysis: the analysis with its window, thresholds, sensitivity
// and external standards, its samples, and the genotype standard's samples.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/melting/meltgeno/intMeltGeno.h"

#include <cstdint>
#include <vector>

namespace MeltGenoModel {

// Marks the analysis samples of melt genotyping.
struct IGenotypeSample : virtual GroupingModel::IGroupingSample {
    TN_INTERFACE(IGenotypeSample, "{D201FA0F-7AD5-41A2-BE0F-2B1AC687C2B7}");
};

// Beside IGroupingStandardSample on the same object.
struct IGenotypeStandardSample : Rtl::IInterface {
    TN_INTERFACE(IGenotypeStandardSample, "{C23D48EC-E562-4B42-A147-F44036679DEE}");
    virtual std::vector<double> GetSmoothedMeltingCurve() = 0;
};

struct IMeltGenoAnalysis : virtual GroupingModel::IGroupingAnalysis {
    TN_INTERFACE(IMeltGenoAnalysis, "{FF787DE2-0B87-455D-B12A-C278B98E2A7B}");
    virtual std::int32_t GetMaxTemp() = 0;
    virtual std::int32_t GetMinTemp() = 0;
    virtual double GetResThreshold() = 0;
    // The analysis sample at the index; one of another class is a cast error.
    virtual Rtl::Intf<IGenotypeSample> GetSample(std::int32_t index) = 0;
    virtual double GetScoreThreshold() = 0;
    virtual TgtSensitivity GetSensitivity() = 0;
    virtual void SetMaxTemp(std::int32_t value) = 0;
    virtual void SetMinTemp(std::int32_t value) = 0;
    virtual void SetResThreshold(double value) = 0;
    virtual void SetScoreThreshold(double value) = 0;
    virtual void SetSensitivity(TgtSensitivity value) = 0;
    // A new stand-alone genotype standard from the calculated analysis (7025 to 7027).
    virtual Rtl::Intf<GroupingModel::IGroupingStandard> CreateStandard() = 0;
    virtual void ResetSettings() = 0;
    // Copies the standard into the analysis and uses it (7055, 7056); an equivalent one changes nothing.
    virtual void UseStandard(GroupingModel::IGroupingStandard* standard) = 0;
};

struct IPolicyValidation : Rtl::IInterface {
    TN_INTERFACE(IPolicyValidation, "{1343841E-3820-4884-A3C0-8C81C5E931A6}");
    virtual bool IsValidPolicy(Rtl::IInterface* policy) = 0;
};

} // namespace MeltGenoModel
