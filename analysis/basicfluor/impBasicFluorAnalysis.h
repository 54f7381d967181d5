/*
 * Declares the analysis, its per-sample figures and the service that registers both. The analysis
 * owns the two program flags, while the figures live in the sample objects, which receive them
 * through Assign and lose them through ClearCalculations. The getters just return what was last
 * assigned, so reading a figure does not start a calculation.
 */
#pragma once
// The basic fluorescence analysis: for every sample of one program the initial, terminal, minimum and maximum
// fluorescence, their range, a noise figure and the derivative curve over temperature, as the basic fluorescence
// calculator computes them; and the package's service.

#include "analysis/basicfluor/intBasicFluorAnalysis.h"
#include "analysis/framework/impBaseAnalysisService.h"
#include "analysis/framework/impZDAnalysis.h"
#include "foundation/framework/services/uServiceForward.h"

#include <string>
#include <vector>

namespace BasicFluorModel {

// Key of the analysis class in the schema registry as well as the name the service reports;
// registering and unregistering both rely on it.
inline constexpr const char* AnalysisName = "Basic Fluorescence";

class TBasicFluorAnalysis : public AnalysisModel::TSampleProgramAnalysis, public virtual IBasicFluorAnalysis {
    TN_CLASS(TBasicFluorAnalysis, AnalysisModel::TSampleProgramAnalysis, IBasicFluorAnalysis)
    TN_FORWARD_IINTERFACE(AnalysisModel::TSampleProgramAnalysis)
public:
    Rtl::Intf<IBasicFluorSample> GetBasicFluorSample(std::int32_t index) override;
    // Both flags come from the last program change or from loading, not from the calculation.
    bool GetCyclingValid() override { return FCyclingValid; }
    bool GetTemperatureValid() override { return FTemperatureValid; }
    // Must match the name under which the service registers TBasicFluorSample.
    std::string GetSampleClass() override { return "BasicFluorSample"; }
    // A null program is refused, as is one without acquisitions, which would give no readings to
    // calculate from.
    bool ValidProgram(BaseModel::IEMRunProgram* program) override { return program && program->GetHasAcquisitions(); }
    void SetCalcInputs(BaseModel::ICalcInput* input) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoCalculate() override;
    void DoProgramChanged() override;

private:
    bool FCyclingValid = false;
    bool FTemperatureValid = false;
};

// Holds one sample's figures as a copy, so they remain readable after the calculator's output is
// gone.
class TBasicFluorSample : public AnalysisModel::TAnalysisSample, public virtual IBasicFluorSample {
    TN_CLASS(TBasicFluorSample, AnalysisModel::TAnalysisSample, IBasicFluorSample)
    TN_FORWARD_IINTERFACE(AnalysisModel::TAnalysisSample)
public:
    TDoubleArray GetDerivativeCurve() override { return FDerivativeCurve; }
    TDoubleArray GetDerivativeTemps() override { return FDerivativeTemps; }
    double GetFluorRange() override { return FFluorRange; }
    double GetInitialFluor() override { return FInitialFluor; }
    double GetMaxFluor() override { return FMaxFluor; }
    double GetMinFluor() override { return FMinFluor; }
    double GetNoise() override { return FNoise; }
    double GetTerminalFluor() override { return FTerminalFluor; }
    // The six figures, read-only, for the pane's result columns.
    static const Rtl::TPropertyTable& PublishedProperties();
    // Throws if the source's position differs from this sample's, before any member has changed.
    void Assign(Rtl::TPersistent* source) override;
    void ClearCalculations() override;

private:
    // Entry j of the curve is the slope at temperature j, so the two arrays must be replaced or
    // cleared together.
    TDoubleArray FDerivativeCurve, FDerivativeTemps;
    double FFluorRange = 0, FInitialFluor = 0, FMaxFluor = 0, FMinFluor = 0, FNoise = 0, FTerminalFluor = 0;
};

class TEMBasicFluorService : public AnalysisModel::TBaseAnalysisService, public IEMBasicFluorService {
    TN_CLASS(TEMBasicFluorService, AnalysisModel::TBaseAnalysisService, IEMBasicFluorService)
    TN_FORWARD_ISERVICE(AnalysisModel::TBaseAnalysisService)
public:
    void AfterConstruction() override;
    // Built anew for each call from the one registered name.
    std::vector<std::string> GetAnalysisNames() { return {AnalysisName}; }

protected:
    void RegisterAnalysis() override;
    void UnregisterAnalysis() override;
};

} // namespace BasicFluorModel
