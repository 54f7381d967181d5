#pragma once
// The gene-scanning analysis' samples and standards, its pre-smoothing requestor and its group filter. A scanning
// sample holds the intermediate curves of the chain and asks its analysis, through a handler, for a missing result
// before it hands a curve out; a standard sample answers with the analysis sample it was last assigned from.

#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/scanning/intScanningAnalysis.h"

#include <mutex>
#include <vector>

namespace ScanModel {

class TScanningSample : public GroupingModel::TGroupingSample, public IScanningDataAccess, public IScanningSampleData {
    TN_CLASS(TScanningSample, GroupingModel::TGroupingSample, IScanningDataAccess, IScanningSampleData)
    TN_FORWARD_IINTERFACE(GroupingModel::TGroupingSample)
public:
    // IScanningDataAccess
    void SetDataAccessHandler(TDataAccessEvent handler) override;
    // IScanningSampleData: each curve getter lets the handler compute its stage first.
    std::vector<double> GetDerivCurve() override { return Curve(datSmooth, FDerivCurve); }
    std::vector<double> GetDerivTemps() override { return Curve(datSmooth, FDerivTemps); }
    std::vector<double> GetDifferenceCurve() override { return Curve(datDifference, FDifferenceCurve); }
    std::vector<double> GetDifferenceTemps() override { return Curve(datDifference, FDifferenceTemps); }
    bool GetIsNegative() override { return GetGroupName() == "Negative"; }
    MeltModel::TMeltDetectorCall GetNormalizedCall() override { return FNormalizedCall; }
    std::vector<double> GetNormalizedCurve() override { return Curve(datNormalize, FNormalizedCurve); }
    void SetNormalizedCall(MeltModel::TMeltDetectorCall value) override { FNormalizedCall = value; }
    std::vector<double> GetNormalizedTemps() override { return Curve(datNormalize, FNormalizedTemps); }
    std::vector<double> GetShiftedCurve() override { return Curve(datShift, FShiftedCurve); }
    std::vector<double> GetShiftedDCurve() override { return Curve(datShift, FShiftedDCurve); }
    std::vector<double> GetShiftedTemps() override { return Curve(datShift, FShiftedTemps); }
    std::vector<double> GetSmoothCurve() override { return Curve(datSmooth, FSmoothCurve); }
    std::vector<double> GetSmoothTemps() override { return Curve(datSmooth, FSmoothTemps); }

    void Constructed() override;
    // Takes over the first of: scanning data (score), smoothed data, difference data, normalisation data (with
    // the call of an automatic one), shifted data, scan-detector data. A data object of another position is a
    // programming error.
    void Assign(Rtl::TPersistent* source) override;
    // Keeps the shifted derivative, the smoothed and derivative curves and the normalised call.
    void ClearCalculations() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    std::string GetGenoPropName() override { return "Scanning Genotype"; }
    std::string GetSampleTypePropName() override { return "Scanning Sample Type"; }

private:
    std::vector<double> Curve(TDataAccessType type, const std::vector<double>& field);
    // The curves are published by the calculation thread and read by charts on the main thread; the lock is
    // held only to copy a field in or out, never while the handler computes.
    std::mutex FCurveLock;
    TDataAccessEvent FDataAccessHandler;
    std::vector<double> FDerivCurve;
    std::vector<double> FDerivTemps;
    std::vector<double> FDifferenceCurve;
    std::vector<double> FDifferenceTemps;
    MeltModel::TMeltDetectorCall FNormalizedCall = MeltModel::mdcPositive;
    std::vector<double> FNormalizedCurve;
    std::vector<double> FNormalizedTemps;
    std::vector<double> FShiftedCurve;
    std::vector<double> FShiftedDCurve;
    std::vector<double> FShiftedTemps;
    std::vector<double> FSmoothCurve;
    std::vector<double> FSmoothTemps;
};

// Answers with the analysis sample it was last assigned from; before that, empty curves, the call mdcPositive and
// never negative.
class TScanningStandardSample : public GroupingModel::TGroupingStandardSample, public IScanningSampleData {
    TN_CLASS(TScanningStandardSample, GroupingModel::TGroupingStandardSample, IScanningSampleData)
    TN_FORWARD_IINTERFACE(GroupingModel::TGroupingStandardSample)
public:
    std::vector<double> GetDerivCurve() override { return FLinked ? FLinked->GetDerivCurve() : Empty(); }
    std::vector<double> GetDerivTemps() override { return FLinked ? FLinked->GetDerivTemps() : Empty(); }
    std::vector<double> GetDifferenceCurve() override { return FLinked ? FLinked->GetDifferenceCurve() : Empty(); }
    std::vector<double> GetDifferenceTemps() override { return FLinked ? FLinked->GetDifferenceTemps() : Empty(); }
    bool GetIsNegative() override { return false; }
    MeltModel::TMeltDetectorCall GetNormalizedCall() override {
        return FLinked ? FLinked->GetNormalizedCall() : MeltModel::mdcPositive;
    }
    std::vector<double> GetNormalizedCurve() override { return FLinked ? FLinked->GetNormalizedCurve() : Empty(); }
    void SetNormalizedCall(MeltModel::TMeltDetectorCall) override {}
    std::vector<double> GetNormalizedTemps() override { return FLinked ? FLinked->GetNormalizedTemps() : Empty(); }
    std::vector<double> GetShiftedCurve() override { return FLinked ? FLinked->GetShiftedCurve() : Empty(); }
    std::vector<double> GetShiftedDCurve() override { return FLinked ? FLinked->GetShiftedDCurve() : Empty(); }
    std::vector<double> GetShiftedTemps() override { return FLinked ? FLinked->GetShiftedTemps() : Empty(); }
    std::vector<double> GetSmoothCurve() override { return FLinked ? FLinked->GetSmoothCurve() : Empty(); }
    std::vector<double> GetSmoothTemps() override { return FLinked ? FLinked->GetSmoothTemps() : Empty(); }

    Rtl::Intf<IScanningSampleData> GetLinkedData() { return FLinked; }
    void Assign(Rtl::TPersistent* source) override;

private:
    static std::vector<double> Empty() { return {}; }
    Rtl::Intf<IScanningSampleData> FLinked;
};

class TScanningStandard : public GroupingModel::TGroupingStandard {
    TN_CLASS(TScanningStandard, GroupingModel::TGroupingStandard)
protected:
    Rtl::Intf<BaseModel::IEMRoot> CreateStandardSample(const std::string& name) override;
};

// Smooths the melts of high-resolution melting programs in advance as the scanning analysis will ask for them.
class TScanningSmoothRequestor : public MeltModel::TMeltSmoothRequestor {
    TN_CLASS(TScanningSmoothRequestor, MeltModel::TMeltSmoothRequestor)
public:
    using TMeltSmoothRequestor::ValidProgram;
    // A scanning program with a high-resolution segment.
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;

protected:
    std::int32_t GetNumPoints() override { return 512; }
    std::int32_t GetSensitivity() override { return 1; }
};

// The group filter of the scanning panes and charts: "Negative" has a colour of its own, included samples take
// their group's colour whether calculated or not.
class TScanningAnlsFilterController : public GroupingModel::TGroupingAnlsFilterController {
    TN_CLASS(TScanningAnlsFilterController, GroupingModel::TGroupingAnlsFilterController)
public:
    std::vector<std::int32_t> GetColors() override;
    std::string GetDescription() override { return "Scanning results"; }
    std::int32_t GetSampleColor(std::int32_t index) override;
    // Whether the sample at the position is in the row's group, calculated or not.
    bool FilterIncludesGroupSample(std::int32_t row, std::int32_t position) {
        return FilterIncludesSamplePrim(row, position);
    }

private:
    std::size_t FColorCount = 0;
    bool FNegativeColored = false;
};

} // namespace ScanModel
