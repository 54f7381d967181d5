#pragma once
// The second-derivative-maximum analysis: the quantification base over the crossing-point calculator
// "2ndDerivCalc", with its calculation mode (how the amplification detector calls the curves); its
// create-analysis setup, the requestor that has the detector results of both modes calculated in advance, and
// the result filter with its "Uncertain" filter.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/quantification/absquant/intZDQuantAnalysis.h"
#include "analysis/quantification/quant/impBaseQuantAnalysis.h"
#include "analysis/quantification/quant/impQuantFilterControllers.h"
#include "model/samples/intCalculator.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace AbsQuantModel {

class TEMQuantAnalysis : public QuantModel::TBaseQuantAnalysis, public virtual IEMQuantAnalysis {
    TN_CLASS(TEMQuantAnalysis, QuantModel::TBaseQuantAnalysis, IEMQuantAnalysis)
public:
    ::Rtl::HRESULT QueryInterface(const ::Rtl::TGUID& iid, void** obj) override {
        return TBaseQuantAnalysis::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return TBaseQuantAnalysis::_AddRef(); }
    std::int32_t _Release() override { return TBaseQuantAnalysis::_Release(); }

    void Constructed() override;
    std::uint16_t GetClassVersion() override { return 6; }

    // IEMQuantAnalysis
    AnalysisModel::TCyclingCalcMode GetMode() override { return FMode.load(); }
    void SetMode(AnalysisModel::TCyclingCalcMode value) override;
    QuantModel::TStdCurveMethod GetCurveMethod() override { return QuantModel::scmNonLinear; }

    using TBaseQuantAnalysis::Initialize;
    void Initialize(Rtl::IInterface* setupInfo) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SetCalcInputs(BaseModel::ICalcInput* input) override;

protected:
    void DoClear(bool notify, bool deep) override;
    std::string GetCalculatorName() override { return "2ndDerivCalc"; }
    Rtl::TClass GetFilterControllerClass() override;
    // Statistics are stored from class version 3 on.
    bool LoadStatistics(std::uint16_t version) override { return version > 2; }
    // Before class version 6 the internal curve's standards had no target names.
    bool UpdateCurveTargets(std::uint16_t version) override { return version < 6; }

private:
    // Read by the calculation thread while the main thread may set it.
    std::atomic<AnalysisModel::TCyclingCalcMode> FMode{AnalysisModel::cmConfidence};
};

class T2ndDerivativeSetup : public AnalysisModel::TProgramSetupInfo, public virtual I2ndDerivativeSetup {
    TN_CLASS(T2ndDerivativeSetup, AnalysisModel::TProgramSetupInfo, I2ndDerivativeSetup)
    TN_FORWARD_IINTERFACE(AnalysisModel::TProgramSetupInfo)
public:
    AnalysisModel::TCyclingCalcMode GetMode() override { return FMode; }
    void SetMode(AnalysisModel::TCyclingCalcMode value) override { FMode = value; }
    bool GetWhenUsed() override { return true; }
    // From another setup of this kind, or from a second-derivative analysis: its mode too.
    void Assign(Rtl::TPersistent* source) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoIsValid(std::string& reasons) override;

private:
    AnalysisModel::TCyclingCalcMode FMode = AnalysisModel::cmConfidence;
};

// Asks for the detector results of every quantification program of more than 10 cycles, in both modes.
class TDetectorRequestor : public BaseModel::TEMRoot, public BaseModel::IPreCalculateRequestor {
    TN_CLASS(TDetectorRequestor, BaseModel::TEMRoot, BaseModel::IPreCalculateRequestor)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void CreateInput(BaseModel::IExperimentDataSource* source, std::int32_t programIndex, std::int32_t channel,
                     BaseModel::IRequestedCalculations* requested) override;
    bool ValidProgram(BaseModel::IBaseRunProgramList* programs, std::int32_t index) override;
};

// The result filter with one more filter, "Uncertain" (blue), for uncertain samples that are no standards.
class TEMQuantFilterController : public QuantModel::TQuantFilterController {
    TN_CLASS(TEMQuantFilterController, QuantModel::TQuantFilterController)
public:
    TEMQuantFilterController() { updateFilters(); }
    std::int32_t GetSampleColor(std::int32_t index) override;
    bool IsSampleSelected(BaseModel::IEMSample* sample) override;
    std::int32_t GetUncertainIndex() const { return FUncertainIndex; }

protected:
    void CreateNonStandardFilters() override;
    std::int32_t NonStandardFilterCount() override { return TQuantFilterController::NonStandardFilterCount() + 1; }
    bool ShowUnknown(std::int32_t index, AnalysisModel::TPCRDetectorCall call) override;

private:
    static bool Uncertain(QuantModel::IQuantAnalysisSample* sample);
    std::int32_t FUncertainIndex = -1;
};

inline constexpr std::int32_t UncertainFilterColor = 16711680;

} // namespace AbsQuantModel
