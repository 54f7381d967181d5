#pragma once
// The base of the absolute-quantification analyses: one channel (or channel ratio) of one run program, its
// standard curve (the run's own standards, another run's curve, or a given efficiency), the replicate statistics,
// the two filter controllers and the sample information list. Its calculation runs the cycling calculator the
// concrete analysis names, then the standard-curve calculator when the curve allows it, then the statistics.
//
// Also what the quantification analysis-type services register while their packages load and unload: the
// classes of the sample type and concentration with the schema registry, and the five quantification sample
// properties (category "Quantification Analysis") with the experiment-model schema. The units, Cp-range and
// Cp-type classes and the display texts of the sample type come and go with this package.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/quant/intQuantAnalysisSample.h"

#include <array>
#include <cstdint>
#include <string>

namespace QuantModel {

inline constexpr const char* QuantPropertyCategory = "Quantification Analysis";

void RegisterCommonClasses();
void UnregisterCommonClasses();
// "Quantification Sample Type", "Concentration", "Units" (an analysis property), "Cp Low", "Cp High".
void RegisterCommonProperties();
void UnregisterCommonProperties();

class TBaseQuantAnalysis : public AnalysisModel::TChannelAnalysis,
                           public virtual IBaseQuantAnalysis,
                           public IBaseQuantAnalysisConvert,
                           public AnalysisModel::IAnalysisFilterControllerSource,
                           public IPolicyValidation {
    TN_CLASS(TBaseQuantAnalysis, AnalysisModel::TChannelAnalysis, IBaseQuantAnalysis, IBaseQuantAnalysisConvert,
             AnalysisModel::IAnalysisFilterControllerSource, IPolicyValidation)
public:
    // The sample information list answers for the analysis as its own interface.
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TChannelAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TChannelAnalysis::_Release(); }

    ~TBaseQuantAnalysis() override;
    void Constructed() override;
    static const Rtl::TPropertyTable& PublishedProperties();

    // IBaseQuantAnalysis
    bool GetExtStdReqAnchor() override { return FExtStdReqAnchor; }
    Rtl::Intf<IQuantAnalysisSample> GetQuantSample(std::int32_t index) override;
    Rtl::Intf<IStdCurve> GetStandardCurve() override;
    Rtl::Intf<IQuantStatList> GetStatistics() override { return FStatistics; }
    TQuantStatMethod GetStatMethod() override { return FStatMethod; }
    void SetExtStdReqAnchor(bool value) override;
    void SetStatMethod(TQuantStatMethod value) override;
    void ApplyExternalStdCurve(IStdCurve* curve) override;
    bool CanApplyExternalStdCurve(std::string& message) override;
    bool CanUseEfficiency(std::string& message) override;
    void ExtractExternalStdCurve(Rtl::Intf<IStdCurve>& curve) override;
    void GetConcentrationRange(double& low, double& high) override;
    void Initialize(Rtl::IInterface* setupInfo) override;
    void Initialize(Rtl::IInterface* setupInfo, BaseModel::IChannelRatio* ratio) override;
    std::int32_t StandardConcentrationCount() override;
    void UpdateSampleList(bool notify) override { TChannelAnalysis::UpdateSampleList(notify); }
    void UseInRunCurve() override;
    void UseStandardEfficiency(double efficiency, bool check) override;
    // IBaseQuantAnalysisConvert
    void CalcStdDeviation() override;
    // IAnalysisFilterControllerSource: 0 the result filter, 1 the sample-type filter; another index is a range
    // error.
    std::int32_t GetCount() override { return 2; }
    Rtl::Intf<AnalysisModel::IAnalysisFilterController> GetItems(std::int32_t index) override;
    // IPolicyValidation
    bool IsValidPolicy(Rtl::IInterface* policy) override;

    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> GetSocketInfoList();
    bool GetExtStdMultConc() const { return FExtStdMultConc; }
    void SetExtStdMultConc(bool value) { FExtStdMultConc = value; }
    bool GetCurveIsEfficiency();

    std::string GetSampleClass() override { return "QuantSampleB"; }
    std::string GetInformation() override;
    bool ValidProgram(BaseModel::IEMRunProgram* program) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;

protected:
    // Hooks after the external curve was applied, the efficiency curve changed, the internal curve was set.
    virtual void DoApplyExternalStdCurve() {}
    virtual void DoSetEfficiency() {}
    virtual void DoSetInternalCurve() {}
    // The cycling calculator's name; none here.
    virtual std::string GetCalculatorName() { return {}; }
    virtual Rtl::TClass GetFilterControllerClass();
    // Whether a stream of that class version holds statistics worth reading.
    virtual bool LoadStatistics(std::uint16_t version) { return true; }
    // Whether loading a stream of that class version copies the samples' target names into the internal curve.
    virtual bool UpdateCurveTargets(std::uint16_t version) { return false; }

    // A new "StdCurve" of the analysis's method and anchor requirement replaces the curve.
    void CreateInternalCurve();
    void SetDefaultStd();
    void SetInternalCurve();
    void InvalidateCurve();

    void DoClear(bool notify, bool deep) override;
    void DoCalculate() override;
    void DoInvalidateCalculation() override;
    void DoCCChanged() override;
    void DoSamplePropertyChanged(BaseModel::ISampleProperty* property, const std::string& propertyName,
                                 BaseModel::TModificationType type) override;
    void DoDenominatorChanged() override;
    void DoNumeratorChanged() override;

private:
    void Announce(const std::string& name) { Modified(AsEMRoot(), name, BaseModel::mtUpdate); }
    void UpdateChannel();
    Rtl::Intf<BaseModel::ICalculator> CalculatorNamed(const std::string& name);
    Rtl::Intf<BaseModel::IEMList> SampleEMList();
    bool StandardCountAllows(std::int32_t count);

    bool FExtStdMultConc = false;
    std::array<Rtl::Intf<AnalysisModel::IAnalysisFilterController>, 2> FFilterControllers;
    bool FExtStdReqAnchor = true;
    Rtl::Intf<AnalysisModel::IAnlsSocketInfoList> FSocketInfoList;
    Rtl::Intf<IStdCurve> FStdCurve;
    Rtl::Intf<IQuantStatList> FStatistics;
    TQuantStatMethod FStatMethod = qsMean;
};

} // namespace QuantModel
