#pragma once
// The basic fluorescence analysis's interfaces: the analysis of one program, its samples with the descriptive
// figures of their fluorescence curves, and the package's service.

#include "analysis/basicfluor/intBasicFluorCalculator.h"
#include "analysis/framework/intZDAnalysis.h"
#include "foundation/framework/services/intService.h"

namespace BasicFluorModel {

struct IBasicFluorSample : virtual AnalysisModel::IAnalysisSample {
    TN_INTERFACE(IBasicFluorSample, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F11}");
    virtual TDoubleArray GetDerivativeCurve() = 0;
    virtual TDoubleArray GetDerivativeTemps() = 0;
    virtual double GetFluorRange() = 0;
    virtual double GetInitialFluor() = 0;
    virtual double GetMaxFluor() = 0;
    virtual double GetMinFluor() = 0;
    virtual double GetNoise() = 0;
    virtual double GetTerminalFluor() = 0;
};

struct IBasicFluorAnalysis : virtual AnalysisModel::ISampleProgramAnalysis {
    TN_INTERFACE(IBasicFluorAnalysis, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F12}");
    virtual Rtl::Intf<IBasicFluorSample> GetBasicFluorSample(std::int32_t index) = 0;
    // The selected program has more than one cycle.
    virtual bool GetCyclingValid() = 0;
    // A program is selected and it has at most one cycle.
    virtual bool GetTemperatureValid() = 0;
};

struct IEMBasicFluorService : BaseRuntime::IService {
    TN_INTERFACE(IEMBasicFluorService, "{2F6A8C1D-3B5E-4D70-9A12-7E4C6B8D0F13}");
};

} // namespace BasicFluorModel
