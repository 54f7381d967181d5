#pragma once
// The three scanning algorithms as algorithm objects, created by their aliases: the normalisation
// ("ScanNormalizeAlgorithm": melt curves between a pre-melt and a post-melt window, found by the library when all
// four window temperatures are 0), the temperature shift ("ScanTempShiftAlgorithm": normalised curves aligned at
// a level of the normalised scale) and the scanning ("ScanningAlgorithm": shifted curves grouped by shape, with a
// standard per group). Curves are one row per sample; getters and setters hand the arrays over as they are.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/melting/melt/intMelt.h"
#include "foundation/util/arrays/tcUtil.h"
#include "model/samples/intZDAlgorithm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ScanModel {

struct IScanNormalizeAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IScanNormalizeAlgorithm, "{5B0E6D2A-8C41-4F7E-9A3D-2E61C04B7F18}");
    virtual BaseRuntime::TtcFloatMatrix GetNormalizedFlors() = 0;
    virtual BaseRuntime::TtcDoubleArray GetNormalizedTemps() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetNormalizedDFlors() = 0;
    // The windows used (found by the library in automatic mode), once calculated; the windows set before.
    virtual double GetPremeltMinTemp() = 0;
    virtual double GetPremeltMaxTemp() = 0;
    virtual double GetPostmeltMinTemp() = 0;
    virtual double GetPostmeltMaxTemp() = 0;
    // The calls set, then the library's: above 0 positive, anything else (not-a-number too) negative.
    virtual MeltModel::TMeltDetectorCallArray GetCall() = 0;
    virtual void SetCall(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetPremeltMinTemp(double value) = 0;
    virtual void SetPremeltMaxTemp(double value) = 0;
    virtual void SetPostmeltMinTemp(double value) = 0;
    virtual void SetPostmeltMaxTemp(double value) = 0;
    virtual void SetTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetDFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) = 0;
    virtual void SetMaxSamples(std::int32_t value) = 0;
};

struct IScanTempShiftAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IScanTempShiftAlgorithm, "{F1D19CF8-4070-4E71-AB2A-9CF8A209EDD3}");
    virtual BaseRuntime::TtcFloatMatrix GetShiftedDFlors() = 0;
    virtual BaseRuntime::TtcFloatMatrix GetShiftedFlors() = 0;
    virtual BaseRuntime::TtcDoubleArray GetShiftedTemps() = 0;
    virtual void SetCall(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetMaxSamples(std::int32_t value) = 0;
    virtual void SetNormalizedFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    // 0 to 100 of the normalised scale; a level between 0 and 1 is read by the library as a fraction.
    virtual void SetShiftLevel(double value) = 0;
    virtual void SetTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
};

struct IScanningAlgorithm : BaseModel::IEMAlgorithm {
    TN_INTERFACE(IScanningAlgorithm, "{289117CC-A63F-4986-86BF-F265531C45EF}");
    // Per sample the 1-based place in the analysis's group list: a group number, or the negative code -3 as 8
    // (4 in the canonical mode) and the not-grouped code 0 as 7 (3).
    virtual std::vector<std::int32_t> GetGroups() = 0;
    // Per group the 1-based index of the sample standing for it (one entry in the canonical mode).
    virtual std::vector<std::int32_t> GetGroupStandards() = 0;
    virtual std::int32_t GetNumGroups() = 0;
    virtual std::vector<double> GetScores() = 0;
    virtual void SetCall(const MeltModel::TMeltDetectorCallArray& value) = 0;
    virtual void SetFlors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetMaxSamples(std::int32_t value) = 0;
    virtual void SetMaxTemp(double value) = 0;
    virtual void SetMethod(GroupingModel::TgrStandardMode value) = 0;
    virtual void SetMinTemp(double value) = 0;
    // The analysis's sensitivity, 0 to 1.
    virtual void SetSensitivity(double value) = 0;
    virtual void SetStdFluors(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetStdTemps(const BaseRuntime::TtcFloatMatrix& value) = 0;
    virtual void SetStdGroups(const std::vector<std::int32_t>& value) = 0;
    virtual void SetStdNames(const std::vector<std::string>& value) = 0;
    virtual void SetTemps(const BaseRuntime::TtcDoubleArray& value) = 0;
};

} // namespace ScanModel
