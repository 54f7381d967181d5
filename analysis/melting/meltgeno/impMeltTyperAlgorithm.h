/*
 * Keeps the inputs in plain fields that the setters fill without checking or calculating, and the
 * outputs in fields that only DoCalculate writes. Group, score and resolution are not stored
 * separately but read as rows of SampleInfo, and the resulting window as two values of
 * OutTempRange. Setting an input does not clear the outputs, so the getters describe the last
 * successful calculation, not the present inputs.
 */
#pragma once
// The melt-genotyping algorithm: converts its inputs through the matrix bridge, calls the melt-genotyping
// library under the bridge's lock (one exchange) and converts the results back. A library error text becomes the
// algorithm's error message and leaves the outputs of the last good calculation. Its version is the library's
// file version.

#include "analysis/melting/meltgeno/intMeltTyperAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace MeltGenoModel {

class TMeltTyperAlgorithm : public BaseModel::TEMAlgorithm, public IMeltTyperAlgorithm {
    TN_CLASS(TMeltTyperAlgorithm, BaseModel::TEMAlgorithm, IMeltTyperAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatMatrix GetSampleInfo() override { return SampleInfo; }
    // Takes row 0 of SampleInfo and converts each value through NearestEven, since the matrix
    // holds the group numbers as floating-point values.
    BaseRuntime::TtcIntegerArray GetGroup() override;
    BaseRuntime::TtcDoubleArray GetScore() override { return InfoRow(1); }
    BaseRuntime::TtcDoubleArray GetResolution() override { return InfoRow(2); }
    std::int32_t GetNumGroups() override { return NumGroups; }
    BaseRuntime::TtcIntegerArray GetStdSet() override { return StdSet; }
    // Before the first successful calculation this raises ERangeError, whereas GetNumGroups simply
    // returns 0.
    double GetOutMinTemp() override { return RangeValue(0); }
    double GetOutMaxTemp() override { return RangeValue(1); }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) override { SmoothTemps = value; }
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothFlors = value; }
    void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) override { MeltNoise = value; }
    void SetCall(const MeltModel::TMeltDetectorCallArray& value) override { Call = value; }
    void SetTm(const BaseRuntime::TtcFloatMatrix& value) override { Tm = value; }
    void SetHeight(const BaseRuntime::TtcFloatMatrix& value) override { Height = value; }
    void SetStdFlors(const BaseRuntime::TtcFloatMatrix& value) override { StdFlors = value; }
    void SetStdTemps(const BaseRuntime::TtcFloatMatrix& value) override { StdTemps = value; }
    void SetMinTemp(double value) override { MinTemp = value; }
    void SetMaxTemp(double value) override { MaxTemp = value; }
    void SetThreshold(double value) override { Threshold = value; }
    // Sets the input field only; GetResolution reads row 2 of the results and does not return this
    // value.
    void SetResolution(double value) override { Resolution = value; }
    void SetSensitivity(double value) override { Sensitivity = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { MaxPossibleSamples = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    // The row counts from 0 but the error text counts from 1: row 2 of a two-row matrix is
    // reported as row 3 of 2 rows. Only the upper bound is checked, so callers must not pass a
    // negative row.
    BaseRuntime::TtcDoubleArray InfoRow(std::int32_t row);
    double RangeValue(std::int32_t index);
    BaseRuntime::TtcDoubleArray SmoothTemps;
    BaseRuntime::TtcFloatMatrix SmoothFlors;
    BaseRuntime::TtcDoubleArray MeltNoise;
    MeltModel::TMeltDetectorCallArray Call;
    BaseRuntime::TtcFloatMatrix Height;
    BaseRuntime::TtcFloatMatrix Tm;
    BaseRuntime::TtcFloatMatrix StdTemps;
    BaseRuntime::TtcFloatMatrix StdFlors;
    double MinTemp = 0;
    double MaxTemp = 0;
    double Threshold = 0;
    double Resolution = 0;
    double Sensitivity = 0;
    std::int32_t MaxPossibleSamples = 0;
    BaseRuntime::TtcFloatMatrix SampleInfo;
    std::int32_t NumGroups = 0;
    BaseRuntime::TtcIntegerArray StdSet;
    BaseRuntime::TtcDoubleArray OutTempRange;
};

} // namespace MeltGenoModel
