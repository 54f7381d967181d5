#pragma once
// The second-derivative-maximum analysis ("Abs Quant/2nd Derivative Max") as other packages reach it: its
// calculation mode, its create-analysis setup and its service.

#include "analysis/framework/intCycling.h"
#include "analysis/framework/intZDAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "foundation/framework/services/intService.h"

#include <cstdint>

namespace AbsQuantModel {

struct IEMQuantAnalysis : virtual QuantModel::IBaseQuantAnalysis {
    TN_INTERFACE(IEMQuantAnalysis, "{8B14447D-714E-44A4-8EB9-970E27713334}");
    virtual AnalysisModel::TCyclingCalcMode GetMode() = 0;
    // A new mode invalidates the calculation and announces "Mode"; the same one does nothing.
    virtual void SetMode(AnalysisModel::TCyclingCalcMode value) = 0;
};

struct I2ndDerivativeSetup : virtual AnalysisModel::IProgramSetupInfo {
    TN_INTERFACE(I2ndDerivativeSetup, "{D846FE06-96F8-4D90-B8CC-43CFB6CF7143}");
    virtual AnalysisModel::TCyclingCalcMode GetMode() = 0;
    virtual void SetMode(AnalysisModel::TCyclingCalcMode value) = 0;
};

// Identifies the service when other packages look it up by interface.
struct ITN3AbsQuantService : Rtl::IInterface {
    TN_INTERFACE(ITN3AbsQuantService, "{83A04A2C-94B7-4EE1-94D9-8A1929B8E2B2}");
};

} // namespace AbsQuantModel
