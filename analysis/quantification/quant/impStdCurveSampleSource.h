#pragma once
// A stand-alone source of a standard for a curve that does not come from a sample of the present run (the
// points of a stored curve, demonstration standards): every value fixed at construction, held only in memory.

#include "analysis/quantification/quant/intStdCurve.h"

namespace QuantModel {

class TStdCurveSampleSource : public AnalysisModel::TStandardSampleSource, public IStdCurveSampleSource {
    TN_CLASS(TStdCurveSampleSource, AnalysisModel::TStandardSampleSource, IStdCurveSampleSource)
    TN_FORWARD_IINTERFACE(AnalysisModel::TStandardSampleSource)
public:
    TStdCurveSampleSource() = default;
    TStdCurveSampleSource(AnalysisModel::TPCRDetectorCall call, double concentration, double cp,
                          const std::string& targetName, const std::string& name, const std::string& posAsStr,
                          std::int32_t position, bool included, bool isStandard)
        : TStandardSampleSource(name, posAsStr, position, included, isStandard), FCall(call),
          FConcentration(concentration), FCp(cp), FTargetName(targetName) {}
    bool GetIsIncluded() override { return TStandardSampleSource::GetIsIncluded(); }
    bool GetIsStandard() override { return TStandardSampleSource::GetIsStandard(); }
    std::int32_t GetPosition() override { return TStandardSampleSource::GetPosition(); }
    std::string GetPosAsStr() override { return TStandardSampleSource::GetPosAsStr(); }
    AnalysisModel::TPCRDetectorCall GetCall() override { return FCall; }
    double GetConcentration() override { return FConcentration; }
    double GetCp() override { return FCp; }
    std::string GetTargetName() override { return FTargetName; }

private:
    AnalysisModel::TPCRDetectorCall FCall = AnalysisModel::pdcPositive;
    double FConcentration = 0;
    double FCp = 0;
    std::string FTargetName;
};

} // namespace QuantModel
