#pragma once
// What a cycling (amplification) calculation hands to a quantification analysis: one record per sample with its
// call, crossing point and Cp state, in a list output.

#include "analysis/framework/intCycling.h"
#include "model/samples/intCalculator.h"

#include <cstdint>

namespace QuantModel {

struct ICyclingData : BaseModel::IBaseOutputData {
    TN_INTERFACE(ICyclingData, "{ADCDF507-2D9E-40BB-AEA6-F233AB4003FC}");
    virtual AnalysisModel::TPCRDetectorCall GetCall() = 0;
    virtual double GetCp() = 0;
    virtual AnalysisModel::TCpState GetCpState() = 0;
    virtual bool GetCpUncertain() = 0;
};

struct ICyclingOutput : Rtl::IInterface {
    TN_INTERFACE(ICyclingOutput, "{F5BFCF1E-DEDA-4A75-8DC9-C48283CC31F7}");
    virtual std::int32_t GetCount() = 0;
    // Item index of the list; an item of another kind raises the run time's invalid-cast error.
    virtual Rtl::Intf<ICyclingData> GetData(std::int32_t index) = 0;
};

} // namespace QuantModel
