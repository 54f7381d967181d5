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

// ---- The melt calculators: smoothed melt curves on a common grid ("MeltSmoothCalculator"), stored with the
// experiment, and the older calculator whose stored data it takes over ("TMeltSmooth13Calculator").
namespace AnalysisModel {

using TMeltMatrix = std::vector<std::vector<double>>;

// Marks a request for a melt calculator.
struct IMeltInput : Rtl::IInterface {
    TN_INTERFACE(IMeltInput, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F60}");
};

struct ISmoothInput : Rtl::IInterface {
    TN_INTERFACE(ISmoothInput, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F61}");
    virtual std::int32_t GetNumPoints() = 0;
    virtual std::int32_t GetSensitivity() = 0;
    // Refused once the input was used in a calculation.
    virtual void SetNumPoints(std::int32_t value) = 0;
    virtual void SetSensitivity(std::int32_t value) = 0;
};

struct ISmoothInputImpl : ISmoothInput {
    TN_INTERFACE(ISmoothInputImpl, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F62}");
    virtual void SetNumPointsPrim(std::int32_t value) = 0;
    virtual void SetPositionsWithData(const BaseModel::TPositions& positions) = 0;
    virtual void SetSensitivityPrim(std::int32_t value) = 0;
    virtual BaseModel::TPositions GetPositionsWithData() = 0;
};

struct IMeltSmoothResults : Rtl::IInterface {
    TN_INTERFACE(IMeltSmoothResults, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F63}");
    // One row per position of the results, in their order; the grid is shared by all rows.
    virtual TMeltMatrix GetDiffMeltingCurves() = 0;
    virtual void SetDiffMeltingCurves(const TMeltMatrix& value) = 0;
    virtual void SetMeltingCurves(const TMeltMatrix& value) = 0;
    virtual TMeltMatrix GetMeltingCurves() = 0;
    virtual void SetMeltingTemps(const std::vector<double>& value) = 0;
    virtual std::vector<double> GetMeltingTemps() = 0;
    virtual std::vector<double> GetMeltNoise() = 0;
    virtual void SetMeltNoise(const std::vector<double>& value) = 0;
};

struct ISmoothedData : BaseModel::IBaseOutputData {
    TN_INTERFACE(ISmoothedData, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F64}");
    // The melting peak curve, -dF/dT.
    virtual std::vector<double> GetDiffMeltingCurve() = 0;
    virtual std::vector<double> GetDiffMeltingTemps() = 0;
    virtual std::vector<double> GetSmoothedCurve() = 0;
};

struct ISmoothOutput : Rtl::IInterface {
    TN_INTERFACE(ISmoothOutput, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F65}");
    virtual std::int32_t Count() = 0;
    virtual Rtl::Intf<ISmoothedData> GetData(std::int32_t index) = 0;
    // dF/dT as the smoother returned it (not negated).
    virtual TMeltMatrix GetDiffMeltingCurves() = 0;
    virtual TMeltMatrix GetMeltingCurves() = 0;
    virtual std::vector<double> GetMeltingTemps() = 0;
    virtual std::vector<double> GetMeltNoise() = 0;
};

struct ISmoothOutputImpl : Rtl::IInterface {
    TN_INTERFACE(ISmoothOutputImpl, "{2E7F4A91-6C3B-4D58-8A1E-9B0C2D3E4F66}");
    virtual void AddData(const std::vector<double>& derivative, const std::vector<double>& grid,
                         const std::vector<double>& curve, std::int32_t position, bool hasData) = 0;
};

} // namespace AnalysisModel
