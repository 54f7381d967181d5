/*
 * Holds the persistent model of a standard curve: one class for a single standard, and one for the
 * curve, which reaches its list of standards through its base class. The calculators read the
 * curve's standards, type, method and anchors through IStdCurve, and SetStats takes in the figures
 * of a fit. A curve carries two efficiencies, the given one and the fitted one, in separate
 * fields. Its anchors are handed out as two vectors whose equal indexes belong together, beside
 * the list passed to SetAnchorStandards.
 */
#pragma once
// The standard curve of a quantification analysis: its standards (Cp, concentration, call, target of each), the
// kind of curve (the run's own standards, another run's standards optionally anchored by standards of this run,
// or a given efficiency), the fitting method, the statistics of the last fit, and a validity state that says why
// a curve cannot be used. Invalid standards never raise: they set the state.

#include "analysis/quantification/quant/intStdCurve.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuantModel {

class TStdCurveSample : public AnalysisModel::TStandardSample, public IStdCurveSample {
    TN_CLASS(TStdCurveSample, AnalysisModel::TStandardSample, IStdCurveSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TStandardSample)
public:
    // Forwarded by name because the base class and the interface each declare this method; the one
    // override answers calls through either side.
    std::int32_t GetPosition() override { return TStandardSample::GetPosition(); }
    std::string GetPosAsStr() override { return TStandardSample::GetPosAsStr(); }
    AnalysisModel::TPCRDetectorCall GetCall() override { return FCall; }
    double GetConcentration() override { return FConcentration; }
    double GetCp() override { return FCp; }
    std::string GetTargetName() override { return FTargetName; }
    void SetTargetName(const std::string& value) override;

    // From another standard-curve sample or from any standard-curve sample source.
    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    AnalysisModel::TPCRDetectorCall FCall = AnalysisModel::pdcPositive;
    double FConcentration = 0;
    double FCp = 0;
    std::string FTargetName;
};

class TStdCurve : public AnalysisModel::TStandard, public IStdCurve {
    TN_CLASS(TStdCurve, AnalysisModel::TStandard, IStdCurve)
public:
    std::int32_t _AddRef() override { return TStandard::_AddRef(); }
    std::int32_t _Release() override { return TStandard::_Release(); }
    static std::uint16_t StaticClassVersion() { return 5; }
    // The external-standard record is handed out for IExternalStandard.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;

    void Constructed() override;
    Rtl::Intf<AnalysisModel::IStandardSample> GetSample(std::int32_t index) override { return TStandard::GetSample(index); }
    std::int32_t GetSampleCount() override { return TStandard::GetSampleCount(); }
    Rtl::Intf<BaseModel::IEMList> GetSampleList() override { return TStandard::GetSampleList(); }

    std::vector<double> GetAnchorConcentration() override { return FAnchorConcentrations; }
    std::vector<double> GetAnchorCps() override { return FAnchorCps; }
    // The efficiency of an efficiency curve (the fitted one is GetFittedEfficiency).
    double GetEfficiency() override { return FCurveEff; }
    // While this is true, the calculation inputs refuse an external curve that has no anchor
    // concentrations. When false, such a curve may be calculated, and its samples that are not
    // extrapolated are then marked csRelative.
    bool GetExtStdReqAnchor() override { return FExtStdReqAnchor; }
    // True for ctExternal alone. An efficiency curve answers false, although the calculators take
    // anchors from it too.
    bool GetIsExternal() override { return FCurveType == ctExternal; }
    TStdCurveType GetCurveType() override { return FCurveType; }
    bool GetIsValid() override;
    double GetMaxCp() override { return FMaxCp; }
    double GetMinCp() override { return FMinCp; }
    TStdCurveMethod GetMethod() override { return FMethod; }
    std::string GetSourceType() override { return FSourceType; }
    TStdCurveState GetState() override { return FState; }
    // The calculators walk indexes 0 to GetSampleCount() - 1 and use the result without a null
    // test, so each of those indexes has to yield a sample.
    Rtl::Intf<IStdCurveSample> GetStdCurveSample(std::int32_t index) override;
    std::string GetTargetName() override { return FTargetName; }
    void SetCurveType(TStdCurveType value) override;
    void SetEfficiency(double value) override;
    // Stores the flag only: the state and the anchors stay as they are.
    void SetExtStdReqAnchor(bool value) override { FExtStdReqAnchor = value; }
    // Stores the method only; the statistics of an earlier fit stay in place. The choice also
    // affects the anchors, because the calculators reduce the anchor Cps to one median for
    // scmLinear.
    void SetMethod(TStdCurveMethod value) override { FMethod = value; }
    void SetSourceType(const std::string& value) override { FSourceType = value; }
    void ClearAnchorStandards(bool validate) override;
    bool CpInRange(double cp) override;
    void SetAnchorStandards(BaseModel::IEMList* list) override;
    // The five arguments are all doubles, so the compiler does not notice a swapped pair. The
    // order is efficiency, fit error, link concentration, slope, intercept.
    void SetStats(double efficiency, double fitError, double linkConc, double slope, double yIntercept) override;
    void ShowStats(Rtl::TStrings* lines) override;

    // The statistics of the last fit.
    double GetFittedEfficiency() const { return FEfficiency; }
    double GetFitError() const { return FFitError; }
    double GetLinkConc() const { return FLinkConc; }
    double GetSlope() const { return FSlope; }
    double GetYIntercept() const { return FYIntercept; }
    Rtl::Intf<AnalysisModel::IExternalStandard> GetExternalStandard() const { return FExtData; }
    // Empties the standard sample list without a notice.
    void EmptySamples();

    void Assign(Rtl::TPersistent* source) override;
    // Both names give the same answer, so a change to EquivalentTo changes Equals as well.
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return EquivalentTo(other); }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseModel::IEMRoot* target, const std::string& propertyName,
                    BaseModel::TModificationType type) override;
    Rtl::Intf<BaseModel::IEMRoot> CreateStandardSample(const std::string& name) override;

private:
    void Validate();
    void UpdateMinMaxCp();
    void UpdateTargetName();
    void RefreshStats();

    TStdCurveMethod FMethod = scmNonLinear;
    TStdCurveType FCurveType = ctInternal;
    Rtl::Intf<AnalysisModel::IExternalStandard> FExtData;
    // A new curve starts as incomplete, since it has no standards yet.
    TStdCurveState FState = scsIncomplete;
    double FFitError = 0;
    // The efficiency found by a fit. The one given for an efficiency curve is FCurveEff, and only
    // that one feeds a calculation.
    double FEfficiency = 0;
    double FLinkConc = 0;
    double FSlope = 0;
    double FYIntercept = 0;
    double FCurveEff = 0;
    std::string FTargetName;
    bool FExtStdReqAnchor = true;
    std::string FSourceType;
    Rtl::Intf<BaseModel::IEMList> FAnchorStandards;
    // Runs parallel to FAnchorCps. For an external curve the inputs refuse to calculate when the
    // two lengths differ.
    std::vector<double> FAnchorConcentrations;
    std::vector<double> FAnchorCps;
    // The range starts inverted, with the minimum near the largest double and the maximum at the
    // smallest positive one. Until a Cp has been counted the minimum therefore lies above the
    // maximum, and no value falls between them.
    double FMinCp = 1.7e308;
    double FMaxCp = 5e-324;
};

} // namespace QuantModel
