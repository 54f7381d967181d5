#pragma once
// The colour compensation analysis's interfaces: the analysis that turns a calibration run into a colour
// compensation, its samples (each of one dye or water, named by its dominant channel) and the package's service.

#include "analysis/framework/intZDAnalysis.h"
#include "foundation/framework/services/intService.h"

#include <cstdint>

namespace ColorCompModel {

// A calibration whose data cover fewer than two channels.
TN_DECLARE_NELKO_EXCEPTION(ECCNoCalibrationData, BaseModel::EColorCompensation, 1000);

struct ICCAnalysisSample : virtual AnalysisModel::IChannelAnalysisSample {
    TN_INTERFACE(ICCAnalysisSample, "{4E5C2B7A-91D3-4F06-8A3E-6C1B2D7F9E01}");
    virtual bool GetHasWarning() = 0;
    // The dominant channel: 0 water, k the k-th channel of the run's detection format.
    virtual std::uint16_t GetSampleType() = 0;
    virtual std::string GetWarning() = 0;
};

struct IColorCompAnalysis : virtual AnalysisModel::ISampleProgramAnalysis {
    TN_INTERFACE(IColorCompAnalysis, "{4E5C2B7A-91D3-4F06-8A3E-6C1B2D7F9E02}");
    virtual Rtl::Intf<ICCAnalysisSample> GetCCSample(std::int32_t index) = 0;
    virtual BaseStore::TFloatCube GetCompensatedFluor() = 0;
    // An external colour-compensation object (IExternalCC) of the calibration.
    virtual Rtl::Intf<Rtl::IInterface> CreateExternalCC() = 0;
    virtual bool HasError() = 0;
    virtual bool HasRunErrors(Rtl::TStrings* messages) = 0;
    virtual bool HasWarnings() = 0;
};

struct IColorCompAnalysisService : BaseRuntime::IService {
    TN_INTERFACE(IColorCompAnalysisService, "{4E5C2B7A-91D3-4F06-8A3E-6C1B2D7F9E03}");
};

} // namespace ColorCompModel
