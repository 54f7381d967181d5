#pragma once
// The calculators of the melting analyses: the melt data sorting calculator ("SortMeltCalculator"), which reads
// the melt acquisitions of one program and channel and hands out each sample's readings sorted by temperature.

#include "model/samples/intCalculator.h"
#include "foundation/util/arrays/tcUtil.h"

#include <cstdint>
#include <vector>

namespace AnalysisModel {

// One sample's readings: temperatures ascending, each fluorescence value with its temperature.
struct TMeltSeries {
    std::vector<double> Temps;
    std::vector<double> Fluors;
};
using TMeltSeriesList = std::vector<TMeltSeries>;

struct ISortMeltInput : Rtl::IInterface {
    TN_INTERFACE(ISortMeltInput, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F51}");
    virtual bool GetOutputAllSamples() = 0;
    // Refused once the input was used in a calculation (the framework's already-calculated error).
    virtual void SetOutputAllSamples(bool value) = 0;
};

struct ISortMeltResults : Rtl::IInterface {
    TN_INTERFACE(ISortMeltResults, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F52}");
    // Series i belongs to the i-th position of the results.
    virtual const TMeltSeriesList& GetData() = 0;
    virtual void SetData(TMeltSeriesList data) = 0;
};

struct ISortMeltData : BaseModel::IBaseOutputData {
    TN_INTERFACE(ISortMeltData, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F53}");
    virtual BaseRuntime::TtcDoubleArray GetMeltingCurve() = 0;
    virtual BaseRuntime::TtcDoubleArray GetTemperatures() = 0;
    // Same position, flag and error text, and curves and temperatures of the same lengths that agree within
    // 0.1 per cent of the larger value (of 1 below 1).
    virtual bool DataSame(ISortMeltData* other) = 0;
};

struct ISortMeltDataOutput : Rtl::IInterface {
    TN_INTERFACE(ISortMeltDataOutput, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F54}");
    virtual std::int32_t Count() = 0;
    virtual Rtl::Intf<ISortMeltData> GetData(std::int32_t index) = 0;
    virtual double GetMaxTemp() = 0;
    virtual double GetMinTemp() = 0;
};

struct ISortMeltDataOutputImpl : Rtl::IInterface {
    TN_INTERFACE(ISortMeltDataOutputImpl, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F55}");
    virtual void AddData(const BaseRuntime::TtcDoubleArray& meltingCurve, const BaseRuntime::TtcDoubleArray& temperatures,
                         std::int32_t position, bool hasData) = 0;
    virtual void SetMinMaxTemp(double minTemp, double maxTemp) = 0;
};

} // namespace AnalysisModel
