#pragma once
// The interfaces of the melt analysis base: the analysis every melting analysis derives from and its samples.

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/melting/melt/intMelt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MeltModel {

struct IMeltAnalysisSample;

struct IEMBaseMeltAnalysis : virtual AnalysisModel::IEMThreadedAnalysis {
    TN_INTERFACE(IEMBaseMeltAnalysis, "{A1D543C9-7D06-4338-B680-37539513EAF3}");
    // The smaller of the largest Tm count of the last calculation and MaxPeaks.
    virtual std::int32_t GetCalcPeakCount() = 0;
    virtual std::string GetChemistryDesc() = 0;
    virtual TMeltChemistryType GetChemistryType() = 0;
    virtual std::int32_t GetMaxPeaks() = 0;
    virtual Rtl::Intf<IMeltAnalysisSample> GetMeltSample(std::int32_t index) = 0;
    // A new value is stored, announced ("Chemistry") and invalidates the calculation.
    virtual void SetChemistryType(TMeltChemistryType value) = 0;
    // A new value is stored, announced ("MaxPeaks") and invalidates the calculation; no range check here.
    virtual void SetMaxPeaks(std::int32_t value) = 0;
};

struct IMeltAnalysisSample : virtual AnalysisModel::IChannelAnalysisSample {
    TN_INTERFACE(IMeltAnalysisSample, "{7431F43D-BDEC-4A0B-B1A9-46E627BC5F31}");
    // The smoothed derivative curve, negated so that melting peaks are positive, and its temperature axis.
    virtual std::vector<double> GetDiffMeltingCurves() = 0;
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    // The raw melting curve at the sorted temperatures.
    virtual std::vector<double> GetMeltingCurve() = 0;
    // The Tms that count as peaks: shoulders only while they are shown.
    virtual std::int32_t GetPeakCount() = 0;
    virtual std::vector<bool> GetPeakIsShoulder() = 0;
    virtual std::vector<double> GetTemperatures() = 0;
    virtual std::vector<double> GetTms() = 0;
    virtual void ClearCalculations() = 0;
    virtual void SetShowShoulders(bool value) = 0;
};

} // namespace MeltModel
