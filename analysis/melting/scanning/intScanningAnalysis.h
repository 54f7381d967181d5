#pragma once
// The interfaces of the gene-scanning analysis: the user's analysis mode, the intermediate results a sample asks
// its analysis for before it hands out a curve, and the curves and normalised call of a scanning sample.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/melting/melt/intMelt.h"

#include <functional>
#include <vector>

namespace ScanModel {

// Stored by ordinal; offered to the panes, the calculation does not read it.
enum TAnalysisMode : std::uint8_t { amAuto, amExpert };
TN_ENUM_TYPEINFO(TAnalysisMode, "TAnalysisMode", {"amAuto", "amExpert"})

// Which intermediate result of the chain a sample needs.
enum TDataAccessType : std::uint8_t { datDifference, datNormalize, datShift, datSmooth };

// Called by a sample before it returns a curve, so the analysis can compute what is missing.
using TDataAccessEvent = std::function<void(TDataAccessType)>;

struct IScanningSampleData : Rtl::IInterface {
    TN_INTERFACE(IScanningSampleData, "{1C3F9EDB-4B60-4D3D-8186-DE20C840976F}");
    virtual std::vector<double> GetDerivCurve() = 0;
    virtual std::vector<double> GetDerivTemps() = 0;
    virtual std::vector<double> GetDifferenceCurve() = 0;
    virtual std::vector<double> GetDifferenceTemps() = 0;
    // Whether the sample's group (manual before calculated) is "Negative".
    virtual bool GetIsNegative() = 0;
    virtual MeltModel::TMeltDetectorCall GetNormalizedCall() = 0;
    virtual std::vector<double> GetNormalizedCurve() = 0;
    virtual void SetNormalizedCall(MeltModel::TMeltDetectorCall value) = 0;
    virtual std::vector<double> GetNormalizedTemps() = 0;
    virtual std::vector<double> GetShiftedCurve() = 0;
    virtual std::vector<double> GetShiftedDCurve() = 0;
    virtual std::vector<double> GetShiftedTemps() = 0;
    virtual std::vector<double> GetSmoothCurve() = 0;
    virtual std::vector<double> GetSmoothTemps() = 0;
};

struct IScanningDataAccess : Rtl::IInterface {
    TN_INTERFACE(IScanningDataAccess, "{FACCA621-EADC-48F9-B658-98F44A82DAB4}");
    virtual void SetDataAccessHandler(TDataAccessEvent handler) = 0;
};

struct IScanningAnalysis : virtual GroupingModel::IGroupingAnalysis {
    TN_INTERFACE(IScanningAnalysis, "{532D1AB1-76BE-4973-987E-EDD742073AEC}");
    virtual TAnalysisMode GetAnalysisMode() = 0;
    virtual void SetAnalysisMode(TAnalysisMode value) = 0;
    // Chooses the base curve first when none is chosen (MaxInt).
    virtual std::int32_t GetBasisPosition() = 0;
    virtual void SetBasisPosition(std::int32_t position) = 0;
    // A window read while undetermined (below 0) is found first; pending calls are recomputed first.
    virtual double GetPostmeltMaxTemp() = 0;
    virtual void SetPostmeltMaxTemp(double value) = 0;
    virtual double GetPostmeltMinTemp() = 0;
    virtual void SetPostmeltMinTemp(double value) = 0;
    virtual double GetPremeltMaxTemp() = 0;
    virtual void SetPremeltMaxTemp(double value) = 0;
    virtual double GetPremeltMinTemp() = 0;
    virtual void SetPremeltMinTemp(double value) = 0;
    // The item of the sample list; one that is no grouping sample is a cast error.
    virtual Rtl::Intf<GroupingModel::IGroupingSample> GetSample(std::int32_t index) = 0;
    virtual double GetSensitivity() = 0;
    virtual void SetSensitivity(double value) = 0;
    virtual double GetTmShiftLevel() = 0;
    virtual void SetTmShiftLevel(double value) = 0;
    virtual void BeginBaseCurveUpdate() = 0;
    virtual void BeginNormalizationUpdate() = 0;
    virtual void CancelBaseCurveUpdate() = 0;
    virtual void EndBaseCurveUpdate() = 0;
    virtual void EndNormalizationUpdate() = 0;
    virtual void CheckCalls() = 0;
    virtual void ResetSensitivity() = 0;
};

// A program the gene-scanning analysis works on: a melting program with acquisitions.
bool ValidScanningProgram(BaseModel::IEMRunProgram* program);

} // namespace ScanModel
