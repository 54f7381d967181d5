#pragma once
// The Tm caller algorithm: converts its inputs through the matrix bridge, calls the Tm-calling library under
// the bridge's lock (one exchange) and converts the results back. A library error text becomes the
// algorithm's error message and leaves the outputs of the last good calculation. Its version is the library's
// file version.

#include "analysis/melting/melt/intTmCallingAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace MeltModel {

// Calls as they come back from the melt libraries (doubles): each taken to the nearest integer, halves to the
// even neighbour; 0, 1 and 2 become mdcPositive, mdcNegative and mdcWeaklyPositive. Any other value, NaN
// included, leaves the element as it was (mdcPositive when the array grew). The array gets storage of its own
// and the length of the values.
void ReadMeltCalls(const BaseRuntime::TtcDoubleArray& values, TMeltDetectorCallArray& calls);

class TTmCallingAlgorithm : public BaseModel::TEMAlgorithm, public ITmCallingAlgorithm {
    TN_CLASS(TTmCallingAlgorithm, BaseModel::TEMAlgorithm, ITmCallingAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatCube GetResults() override { return Results; }
    BaseRuntime::TtcFloatMatrix GetTm() override { return Page(0); }
    BaseRuntime::TtcFloatMatrix GetArea() override { return Page(2); }
    BaseRuntime::TtcFloatMatrix GetWidth() override { return Page(1); }
    BaseRuntime::TtcFloatMatrix GetHeight() override { return Page(3); }
    BaseRuntime::TtcBooleanMatrix GetShoulder() override { return Shoulder; }
    BaseRuntime::TtcIntegerArray GetNumMelts() override { return NumMelts; }
    TMeltDetectorCallArray GetNewCall() override { return NewCall; }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) override { SmoothTemps = value; }
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothFlors = value; }
    void SetSmoothDFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothDFlors = value; }
    void SetMeltNoise(const BaseRuntime::TtcDoubleArray& value) override { MeltNoise = value; }
    void SetCall(const TMeltDetectorCallArray& value) override { Call = value; }
    void SetMaxPeaks(std::int32_t value) override { MaxPeaks = value; }
    void SetChemistry(const std::string& value) override { Chemistry = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { MaxPossibleSamples = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    // A page of Results; empty when the results have fewer pages (nothing calculated yet).
    BaseRuntime::TtcFloatMatrix Page(std::int32_t index) const {
        return index < Results.Length() ? Results[index] : BaseRuntime::TtcFloatMatrix();
    }

    BaseRuntime::TtcDoubleArray SmoothTemps;
    BaseRuntime::TtcFloatMatrix SmoothFlors;
    BaseRuntime::TtcFloatMatrix SmoothDFlors;
    BaseRuntime::TtcDoubleArray MeltNoise;
    TMeltDetectorCallArray Call;
    std::int32_t MaxPeaks = 0;
    std::string Chemistry;
    BaseRuntime::TtcFloatCube Results;
    BaseRuntime::TtcBooleanMatrix Shoulder;
    BaseRuntime::TtcIntegerArray NumMelts;
    TMeltDetectorCallArray NewCall;
    std::int32_t MaxPossibleSamples = 0;
};

} // namespace MeltModel
