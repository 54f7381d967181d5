#pragma once
// The gene-scanning analysis' samples and standards, its pre-smoothing requestor and its group filter. A scanning
// sample holds the intermediate curves of the chain and asks its analysis, through a handler, for a missing result
// before it hands a curve out; a standard sample answers with the analysis sample it was last assigned from.

#include "analysis/melting/grouping/impGroupingAnalysis.h"
#include "analysis/melting/melt/impZDMeltAnalysis.h"
#include "analysis/melting/scanning/intScanCalculators.h"
#include "analysis/melting/scanning/intScanningAnalysis.h"

#include <functional>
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

// The gene-scanning analysis: normalises the high-resolution melts of one channel between a pre-melt and a
// post-melt window, shifts them in temperature, compares them with a base curve and groups them by shape. The
// intermediate results are cached and computed on demand when a sample's curve is read.
class TScanningAnalysis : public GroupingModel::TGroupingAnalysis, public virtual IScanningAnalysis {
    TN_CLASS(TScanningAnalysis, GroupingModel::TGroupingAnalysis, IScanningAnalysis)
public:
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override {
        return TGroupingAnalysis::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return TGroupingAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TGroupingAnalysis::_Release(); }

    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 9; }
    // The windows and the shift level, which the pane's chart tools and edits change.
    static const Rtl::TPropertyTable& PublishedProperties();

    // IScanningAnalysis
    TAnalysisMode GetAnalysisMode() override { return Read(FAnalysisMode); }
    void SetAnalysisMode(TAnalysisMode value) override;
    std::int32_t GetBasisPosition() override;
    void SetBasisPosition(std::int32_t position) override;
    double GetPostmeltMaxTemp() override { return Window(FPostmeltMaxTemp); }
    void SetPostmeltMaxTemp(double value) override;
    double GetPostmeltMinTemp() override { return Window(FPostmeltMinTemp); }
    void SetPostmeltMinTemp(double value) override;
    double GetPremeltMaxTemp() override { return Window(FPremeltMaxTemp); }
    void SetPremeltMaxTemp(double value) override;
    double GetPremeltMinTemp() override { return Window(FPremeltMinTemp); }
    void SetPremeltMinTemp(double value) override;
    Rtl::Intf<GroupingModel::IGroupingSample> GetSample(std::int32_t index) override;
    double GetSensitivity() override { return Read(FSensitivity); }
    void SetSensitivity(double value) override;
    double GetTmShiftLevel() override { return Read(FTmShiftLevel); }
    void SetTmShiftLevel(double value) override;
    void SetStandardMode(GroupingModel::TgrStandardMode value) override { TGroupingAnalysis::SetStandardMode(value); }
    void BeginBaseCurveUpdate() override;
    void BeginNormalizationUpdate() override;
    void CancelBaseCurveUpdate() override;
    void EndBaseCurveUpdate() override;
    void EndNormalizationUpdate() override;
    void CheckCalls() override;
    void ResetSensitivity() override { SetSensitivity(0.3); }
    std::string GetSampleClass() override { return "ScanningSample"; }
    bool ValidProgram(BaseModel::IEMRunProgram* program) override { return ValidScanningProgram(program); }

    // The calculation chain; each step answers nil when it produced no output.
    Rtl::Intf<AnalysisModel::ISmoothOutput> CalcSmoothedData();
    Rtl::Intf<IScanNormalizeOutput> CalcNormalizedData();
    Rtl::Intf<IScanAutoNormalizeOutput> CalcAutoNormalizedData();
    Rtl::Intf<IScanTmShiftOutput> CalcShiftedData();
    void CalcDifferenceData();
    Rtl::Intf<IScanAutoNormalizeOutput> RunAutoNorm();
    // Called by a sample before it hands out the curve of the stage.
    void HandleDataAccess(TDataAccessType type);
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    Rtl::Intf<IScanningOutput> GetScanningOutput() { return Read(FScanningOutput); }
    Rtl::Intf<IScanNormalizeOutput> GetNormalizedOutput() { return Read(FNormalizedOutput); }
    Rtl::Intf<IScanTmShiftOutput> GetShiftOutput() { return Read(FShiftOutput); }
    Rtl::Intf<AnalysisModel::ISmoothOutput> GetSmoothOutput() { return Read(FSmoothOutput); }
    bool GetNormalizationFailed() { return Read(FNormalizationFailed); }
    bool GetDifferenceStale() { return Read(FDifferenceStale); }
    bool GetCallsPending() { return Read(FCallsPending); }
    // The "Control(s) failed" text of the internal standards and negative controls; empty when they pass.
    std::string CheckControls();
    // Reports 7249 once, silently, when an included sample that is not negative has no shifted curve.
    void CheckNormalization();

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void AfterUseOutput(BaseModel::ICalcOutput* output) override;
    void BeforeUseOutput(BaseModel::ICalcOutput* output) override;
    void DoCalculate() override;
    void DoInvalidateCalculation() override;
    bool DoPrepare() override;
    void DoSubsetChanged() override;
    void AfterUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample, std::int32_t index,
                            BaseModel::IBaseOutputData* data) override;
    void BeforeUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample, std::int32_t index,
                             BaseModel::IBaseOutputData* data) override;
    void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                 BaseModel::TModificationType type) override;
    void DoSampleTemplateApplied() override;
    void DoDenominatorChanged() override;
    void DoNumeratorChanged() override;
    GroupingModel::TGroupingFilterControllerClass GetGroupingFilterControllerClass() override {
        return &TScanningAnlsFilterController::StaticClass();
    }

private:
    // The settings, caches and flags are read and replaced by the calculation thread and by charts on the main
    // thread: each read or publication holds this lock, nothing else does (calculators run outside it).
    template <class T> T Read(const T& field) {
        std::lock_guard<std::mutex> hold(FStateLock);
        return field;
    }
    template <class T, class V> void Publish(T& field, V&& value) {
        std::lock_guard<std::mutex> hold(FStateLock);
        field = std::forward<V>(value);
    }
    double Window(double& field);
    void SetWindow(double& field, double value, const char* name);
    void Announce(const std::string& name, BaseModel::TModificationType type = BaseModel::mtUpdate) {
        Modified(AsEMRoot(), name, type);
    }
    void SetDefaults();
    void SetTemperatureRanges();
    void SetCalls();
    void ResetPosNegCalls();
    void RebuildPosNegGroups();
    void SetSampleDataAccessHandler();
    void ChannelChanged();
    bool Precondition();
    std::int32_t SampleCount();
    Rtl::Intf<AnalysisModel::IGroupingGroup> GroupFromEnd(std::int32_t fromEnd);
    MeltModel::TMeltDetectorCallArray SampleCalls();
    void StoreWindows(IScanBaseNormalizeOutput* output);
    // The common pattern of the steps: fill the calculator's input, calculate in a read section (a calculator
    // error is reported silently and answers nil), apply an output of one data object per sample in a write
    // section.
    Rtl::Intf<BaseModel::ICalcOutput> RunStep(const std::string& calculatorName,
                                              const std::function<bool(BaseModel::ICalcInput*)>& ready,
                                              const std::function<void()>& failed,
                                              const std::function<void(BaseModel::ICalcOutput*)>& beforeApply,
                                              const std::function<void(BaseModel::ICalcOutput*, bool)>& afterApply);

    std::mutex FStateLock;
    TAnalysisMode FAnalysisMode = amExpert;
    std::int32_t FBasisPosition = 2147483647;
    double FPostmeltMaxTemp = -1.0;
    double FPostmeltMinTemp = -1.0;
    double FPremeltMaxTemp = -1.0;
    double FPremeltMinTemp = -1.0;
    double FSensitivity = 0.3;
    double FTmShiftLevel = 5.0;
    bool FCallsPending = false;
    bool FDifferenceStale = true;
    bool FNormalizationFailed = false;
    std::int32_t FNormalizationUpdateCount = 0;
    std::int32_t FSavedBasisPosition = 2147483647;
    bool FBaseCurveUpdating = false;
    Rtl::Intf<IScanNormalizeOutput> FNormalizedOutput;
    Rtl::Intf<IScanTmShiftOutput> FShiftOutput;
    Rtl::Intf<AnalysisModel::ISmoothOutput> FSmoothOutput;
    Rtl::Intf<AnalysisModel::ISortMeltDataOutput> FSortOutput;
    Rtl::Intf<AnalysisModel::IGroupingGroup> FPreviousLastGroup;
    Rtl::Intf<AnalysisModel::IGroupingGroup> FPreviousSecondLastGroup;
    Rtl::Intf<IScanningOutput> FScanningOutput;
};

} // namespace ScanModel
