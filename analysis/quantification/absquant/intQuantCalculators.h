#pragma once
// The interfaces of the detector calculator ("DetectorCalc": the curve check and the amplification call of every
// curve, cached and stored with the experiment) and the crossing-point calculator ("2ndDerivCalc": the crossing
// points of the called curves): their common input and the detector's results and output.

#include "analysis/framework/intCycling.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AbsQuantModel {

struct ICyclingInput : virtual BaseModel::IChannelCalcInput {
    TN_INTERFACE(ICyclingInput, "{BF62676A-A43E-486C-9D5E-3920EB9DB016}");
    virtual std::int32_t GetBias() = 0;
    virtual double GetDefaultSignalToNoise() = 0;
    virtual AnalysisModel::TCyclingCalcMode GetMode() = 0;
    // These setters refuse a change once the input was calculated (1129); the mode's does not.
    virtual void SetBias(std::int32_t value) = 0;
    virtual void SetCallsPerAssay(bool value) = 0;
    virtual void SetDefaultSignalToNoise(double value) = 0;
    virtual void SetMode(AnalysisModel::TCyclingCalcMode value) = 0;
    virtual void ClearInhibitionControls() = 0;
    virtual void SetInhibitionControls(const std::vector<std::int32_t>& values) = 0;
};

// The inhibition-control positions, in the order given.
struct ICyclingInputImpl : Rtl::IInterface {
    TN_INTERFACE(ICyclingInputImpl, "{FB2C9A02-2DC3-410F-8346-2BFE4336B85D}");
    virtual BaseModel::TPositions GetControlPositions() = 0;
};

struct ICyclingInputTestAccess : Rtl::IInterface {
    TN_INTERFACE(ICyclingInputTestAccess, "{2E0379A2-AB94-4882-9E11-8F2EF6BA23D4}");
    virtual BaseModel::TPositions GetControlPositions() = 0;
};

// One element per curve, in the order of the samples with data. Derived from IInterface as the cycling
// results are: the class has ISampleResults through its framework base.
struct IDetectorResults : Rtl::IInterface {
    TN_INTERFACE(IDetectorResults, "{332F6242-AE5F-41FB-A8FC-DB356F401261}");
    virtual AnalysisModel::TPCRCallArray GetCalls() = 0;
    virtual std::vector<bool> GetCpUncertain() = 0;
    virtual std::vector<std::int32_t> GetEarly() = 0;
    virtual void SetCalls(const AnalysisModel::TPCRCallArray& value) = 0;
    virtual void SetCpUncertain(const std::vector<bool>& value) = 0;
    virtual void SetEarly(const std::vector<std::int32_t>& value) = 0;
};

struct IDetectorOutputImpl : Rtl::IInterface {
    TN_INTERFACE(IDetectorOutputImpl, "{F59504BE-EB0D-451A-B076-C5B55874E5B5}");
    virtual BaseModel::TPositions GetErrorPositions() = 0;
    virtual std::vector<std::string> GetErrors() = 0;
    virtual BaseModel::TPositions GetSamplesWithData() = 0;
    virtual void SetCalls(const AnalysisModel::TPCRCallArray& value) = 0;
    virtual void SetCpUncertain(const std::vector<bool>& value) = 0;
    virtual void SetEarly(const std::vector<std::int32_t>& value) = 0;
};

// One element per output position (the subset's samples with data, in subset order): the error positions are
// sample positions. The class has ICalcOutput through its framework base.
struct IDetectorOutput : Rtl::IInterface {
    TN_INTERFACE(IDetectorOutput, "{B107EABB-4E01-4B8C-B454-21B36BA2881E}");
    virtual std::vector<bool> GetCpUncertain() = 0;
    virtual AnalysisModel::TPCRCallArray GetCalls() = 0;
    virtual std::vector<std::int32_t> GetEarly() = 0;
    virtual BaseModel::TPositions GetErrorPositions() = 0;
    virtual std::vector<std::string> GetErrors() = 0;
    virtual BaseModel::TPositions GetSamplesWithData() = 0;
    virtual void SetCpUncertain(const std::vector<bool>& value) = 0;
};

} // namespace AbsQuantModel
