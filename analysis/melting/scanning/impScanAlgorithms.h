/*
 * Wraps three library calculations on melting curves as objects of one pattern: setters store the
 * inputs, a calculation sends them to the library, and getters return what the last successful run
 * stored. The objects do not know each other, so a caller carries curves, axis and calls from one
 * step to the next. Setters only store, and a pure output read before the first run is an empty
 * array or zero.
 */
#pragma once
// The scanning algorithm objects: each converts its inputs through the matrix bridge, calls its library under the
// bridge's lock (one exchange) and converts the results back. A library error text becomes the algorithm's error
// message (its part before the first line break the user's) and leaves every output as it was. Their version is
// their library's file version.

#include "analysis/melting/scanning/intScanAlgorithms.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace ScanModel {

// Calls and windows go in and come out through the same fields. A second calculation on the same
// object therefore starts from what the first one wrote there, so set them again when the original
// values are wanted.
class TScanNormalizeAlgorithm : public BaseModel::TEMAlgorithm, public IScanNormalizeAlgorithm {
    TN_CLASS(TScanNormalizeAlgorithm, BaseModel::TEMAlgorithm, IScanNormalizeAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatMatrix GetNormalizedFlors() override { return NormalizedFlors; }
    BaseRuntime::TtcDoubleArray GetNormalizedTemps() override { return NormalizedTemps; }
    BaseRuntime::TtcFloatMatrix GetNormalizedDFlors() override { return NormalizedDFlors; }
    double GetPremeltMinTemp() override { return PremeltMinTemp; }
    double GetPremeltMaxTemp() override { return PremeltMaxTemp; }
    double GetPostmeltMinTemp() override { return PostmeltMinTemp; }
    double GetPostmeltMaxTemp() override { return PostmeltMaxTemp; }
    MeltModel::TMeltDetectorCallArray GetCall() override { return Call; }
    void SetCall(const MeltModel::TMeltDetectorCallArray& value) override { Call = value; }
    void SetPremeltMinTemp(double value) override { PremeltMinTemp = value; }
    void SetPremeltMaxTemp(double value) override { PremeltMaxTemp = value; }
    void SetPostmeltMinTemp(double value) override { PostmeltMinTemp = value; }
    void SetPostmeltMaxTemp(double value) override { PostmeltMaxTemp = value; }
    void SetTemps(const BaseRuntime::TtcDoubleArray& value) override { Temps = value; }
    // One row per sample, on the axis given to SetTemps. Rows shorter than the longest are filled
    // up with zeros for the call: lengths 3, 0 and 3 send three zeros for the second sample.
    void SetFlors(const BaseRuntime::TtcFloatMatrix& value) override { Flors = value; }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) override { SmoothTemps = value; }
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothFlors = value; }
    void SetDFlors(const BaseRuntime::TtcFloatMatrix& value) override { DFlors = value; }
    void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) override { MeltNoise = value; }
    void SetMaxSamples(std::int32_t value) override { MaxSamples = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    // Only positive is told apart: it is sent as 1 and any other call as -1. After a run the array
    // has the library's length, with positive for values above 0 and negative for the rest, so
    // other kinds of call do not survive it.
    MeltModel::TMeltDetectorCallArray Call;
    // Replaced after a run only if the library returns exactly four window values; with another
    // count the four limits set by the caller stay, next to the new curves.
    double PremeltMinTemp = 0;
    double PremeltMaxTemp = 0;
    double PostmeltMinTemp = 0;
    double PostmeltMaxTemp = 0;
    BaseRuntime::TtcDoubleArray Temps;
    BaseRuntime::TtcFloatMatrix Flors;
    BaseRuntime::TtcDoubleArray SmoothTemps;
    BaseRuntime::TtcFloatMatrix SmoothFlors;
    BaseRuntime::TtcFloatMatrix DFlors;
    BaseRuntime::TtcDoubleArray MeltNoise;
    std::int32_t MaxSamples = 0;
    BaseRuntime::TtcFloatMatrix NormalizedFlors;
    BaseRuntime::TtcDoubleArray NormalizedTemps;
    BaseRuntime::TtcFloatMatrix NormalizedDFlors;
};

// A run leaves every input as it was, so it can be repeated with another shift level without
// setting the curves again.
class TScanTempShiftAlgorithm : public BaseModel::TEMAlgorithm, public IScanTempShiftAlgorithm {
    TN_CLASS(TScanTempShiftAlgorithm, BaseModel::TEMAlgorithm, IScanTempShiftAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatMatrix GetShiftedDFlors() override { return ShiftedDFlors; }
    BaseRuntime::TtcFloatMatrix GetShiftedFlors() override { return ShiftedFlors; }
    BaseRuntime::TtcDoubleArray GetShiftedTemps() override { return ShiftedTemps; }
    void SetCall(const MeltModel::TMeltDetectorCallArray& value) override { Call = value; }
    void SetMaxSamples(std::int32_t value) override { MaxSamples = value; }
    void SetNormalizedFlors(const BaseRuntime::TtcFloatMatrix& value) override { NormalizedFlors = value; }
    void SetShiftLevel(double value) override { ShiftLevel = value; }
    void SetTemps(const BaseRuntime::TtcDoubleArray& value) override { Temps = value; }

protected:
    // The three outputs are converted first and assigned together at the end, so a conversion that
    // raises leaves the earlier result whole.
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    MeltModel::TMeltDetectorCallArray Call;
    std::int32_t MaxSamples = 0;
    BaseRuntime::TtcFloatMatrix NormalizedFlors;
    BaseRuntime::TtcFloatMatrix ShiftedDFlors;
    BaseRuntime::TtcFloatMatrix ShiftedFlors;
    BaseRuntime::TtcDoubleArray ShiftedTemps;
    double ShiftLevel = 0;
    BaseRuntime::TtcDoubleArray Temps;
};

class TScanningAlgorithm : public BaseModel::TEMAlgorithm, public IScanningAlgorithm {
    TN_CLASS(TScanningAlgorithm, BaseModel::TEMAlgorithm, IScanningAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    // The library's codes -3 and 0 are replaced: canonical mode gives 4 and 3, the other modes 8
    // and 7. Other numbers pass through, rounded to an integer, so callers never see -3 or 0.
    std::vector<std::int32_t> GetGroups() override { return Groups; }
    // Canonical mode gives one entry whatever NumGroups says; otherwise there is one per group, so
    // 3 groups give 3 entries. Go by the array's own length.
    std::vector<std::int32_t> GetGroupStandards() override { return GroupStandards; }
    std::int32_t GetNumGroups() override { return NumGroups; }
    std::vector<double> GetScores() override { return Scores; }
    void SetCall(const MeltModel::TMeltDetectorCallArray& value) override { Call = value; }
    void SetFlors(const BaseRuntime::TtcFloatMatrix& value) override { Flors = value; }
    void SetMaxSamples(std::int32_t value) override { MaxSamples = value; }
    void SetMaxTemp(double value) override { MaxTemp = value; }
    // Not sent to the library: the mode picks the second or the first column of its answer
    // afterwards. Only smCanonicalGroup is tested, so every other value is read as automatic.
    void SetMethod(GroupingModel::TgrStandardMode value) override { Method = value; }
    void SetMinTemp(double value) override { MinTemp = value; }
    void SetSensitivity(double value) override { Sensitivity = value; }
    void SetStdFluors(const BaseRuntime::TtcFloatMatrix& value) override { StdFluors = value; }
    void SetStdTemps(const BaseRuntime::TtcFloatMatrix& value) override { StdTemps = value; }
    void SetStdGroups(const std::vector<std::int32_t>& value) override { StdGroups = value; }
    void SetStdNames(const std::vector<std::string>& value) override { StdNames = value; }
    void SetTemps(const BaseRuntime::TtcDoubleArray& value) override { Temps = value; }

protected:
    // An output with too few rows or columns raises ERangeError before any result field is
    // assigned, so the last result stays complete.
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    std::vector<std::int32_t> Groups;
    std::vector<std::int32_t> GroupStandards;
    std::int32_t NumGroups = 0;
    std::vector<double> Scores;
    MeltModel::TMeltDetectorCallArray Call;
    BaseRuntime::TtcFloatMatrix Flors;
    std::int32_t MaxSamples = 0;
    double MaxTemp = 0;
    GroupingModel::TgrStandardMode Method = GroupingModel::smAutoGroup;
    double MinTemp = 0;
    double Sensitivity = 0;
    BaseRuntime::TtcFloatMatrix StdFluors;
    BaseRuntime::TtcFloatMatrix StdTemps;
    std::vector<std::int32_t> StdGroups;
    std::vector<std::string> StdNames;
    BaseRuntime::TtcDoubleArray Temps;
};

} // namespace ScanModel
