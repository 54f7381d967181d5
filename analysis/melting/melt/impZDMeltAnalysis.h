#pragma once
// The melt analysis base: the analysis every melting analysis derives from (it runs the Tm calculator on its
// calculation thread and keeps the raw sorted melting curves of its samples up to date), its per-sample result
// object and the requestor that has melt curves smoothed in advance.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/melting/melt/intMeltCalculator.h"
#include "analysis/melting/melt/intZDMeltAnalysis.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisModel {
struct ISortMeltDataOutput;
}

namespace MeltModel {

class TEMBaseMeltAnalysis : public AnalysisModel::TEMThreadedAnalysis, public virtual IEMBaseMeltAnalysis {
    TN_CLASS(TEMBaseMeltAnalysis, AnalysisModel::TEMThreadedAnalysis, IEMBaseMeltAnalysis)
    TN_FORWARD_IINTERFACE(AnalysisModel::TEMThreadedAnalysis)
public:
    // IEMBaseMeltAnalysis
    std::int32_t GetCalcPeakCount() override;
    std::string GetChemistryDesc() override { return ChemistryDescription(GetChemistryType()); }
    TMeltChemistryType GetChemistryType() override { return FChemistryType.load(); }
    std::int32_t GetMaxPeaks() override { return FMaxPeaks.load(); }
    Rtl::Intf<IMeltAnalysisSample> GetMeltSample(std::int32_t index) override;
    void SetChemistryType(TMeltChemistryType value) override;
    void SetMaxPeaks(std::int32_t value) override;

    std::int32_t GetCalcPeaks() const { return FCalcPeaks.load(); }
    // Only stores.
    void SetCalcPeaksPrim(std::int32_t value) { FCalcPeaks.store(value); }
    // Only stores.
    void SetChemistryTypePrim(TMeltChemistryType value) { FChemistryType.store(value); }

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;
    // Empties the calculated data of every sample in a write section; the flag is for descendants.
    virtual void ClearData(bool flag);
    // The raw melting curves sorted by temperature, handed to the samples; nil when the analysis cannot sort
    // yet (no program, no samples, no experiment data).
    Rtl::Intf<AnalysisModel::ISortMeltDataOutput> SortData();

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    void DoCalculate() override;
    void DoInvalidateCalculation() override;
    bool DoPrepare() override;
    void AfterUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample, std::int32_t index,
                            BaseModel::IBaseOutputData* data) override;
    void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                 BaseModel::TModificationType type) override;
    // Whether the caller runs on this analysis's own calculation thread.
    bool InOwnCalcThread();
    Rtl::Intf<BaseModel::ICalculator> CalculatorNamed(const std::string& name);

private:
    // Read by the calculation thread while the main thread may set them.
    std::atomic<std::int32_t> FMaxPeaks{2};
    std::atomic<std::int32_t> FCalcPeaks{0};
    std::atomic<TMeltChemistryType> FChemistryType{mcNormal};
};

class TMeltAnalysisSample : public AnalysisModel::TChannelAnalysisSample, public virtual IMeltAnalysisSample {
    TN_CLASS(TMeltAnalysisSample, AnalysisModel::TChannelAnalysisSample, IMeltAnalysisSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TChannelAnalysisSample)
public:
    // "Call", read-only, as the call is shown ("Positive", ..., "No Call").
    static const Rtl::TPropertyTable& PublishedProperties();
    // IMeltAnalysisSample
    std::vector<double> GetDiffMeltingCurves() override { return FDiffMeltingCurves; }
    std::vector<double> GetDiffMeltingTemps() override { return FDiffMeltingTemps; }
    std::vector<double> GetMeltingCurve() override { return FMeltingCurve; }
    std::int32_t GetPeakCount() override;
    std::vector<bool> GetPeakIsShoulder() override { return FPeakIsShoulder; }
    std::vector<double> GetTemperatures() override { return FTemperatures; }
    std::vector<double> GetTms() override { return FTms; }
    void ClearCalculations() override;
    void SetShowShoulders(bool value) override { FShowShoulders = value; }

    TMeltDetectorCall GetCall() const { return FCall; }
    std::int32_t GetTmCount() const { return FTmCount; }
    bool GetShowShoulders() const { return FShowShoulders; }
    // Only store.
    void SetDiffMeltingCurves(const std::vector<double>& value) { FDiffMeltingCurves = value; }
    void SetMeltingCurve(const std::vector<double>& value) { FMeltingCurve = value; }
    void SetPeakIsShoulder(const std::vector<bool>& value) { FPeakIsShoulder = value; }
    void SetTemperatures(const std::vector<double>& value) { FTemperatures = value; }

    void Assign(Rtl::TPersistent* source) override;
    std::uint16_t GetClassVersion() override { return 2; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    std::vector<double> FTemperatures;
    std::vector<double> FMeltingCurve;
    std::vector<double> FDiffMeltingCurves;
    std::vector<double> FDiffMeltingTemps;
    std::vector<bool> FPeakIsShoulder;
    std::vector<double> FTms;
    std::int32_t FTmCount = 0;
    TMeltDetectorCall FCall = mdcNone;
    bool FShowShoulders = false;
};

// Asks the calculator framework to smooth the melt curves of every valid program and channel in advance.
class TMeltSmoothRequestor : public BaseModel::TEMRoot, public BaseModel::IPreCalculateRequestor {
    TN_CLASS(TMeltSmoothRequestor, BaseModel::TEMRoot, BaseModel::IPreCalculateRequestor)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void CreateInput(BaseModel::IExperimentDataSource* source, std::int32_t programIndex, std::int32_t channel,
                     BaseModel::IRequestedCalculations* requested) override;
    bool ValidProgram(BaseModel::IBaseRunProgramList* programs, std::int32_t index) override;

protected:
    virtual std::int32_t GetNumPoints() { return 128; }
    virtual std::int32_t GetSensitivity() { return 2; }
    virtual bool ValidProgram(BaseModel::IEMRunProgram* program) { return ValidMeltProgram(program); }
};

// The schema class of the requestor ("MeltSmoothRequester"), which is how the pre-calculation finds it; the
// package registers it while it is loaded.
void RegisterMeltClasses();
void UnregisterMeltClasses();

} // namespace MeltModel
