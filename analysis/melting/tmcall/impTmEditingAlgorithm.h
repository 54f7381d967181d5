#pragma once
// The Tm editor algorithm: converts its inputs through the matrix bridge, calls the Tm-editing library under the
// bridge's lock (one exchange) and converts the results back. A library error text becomes the algorithm's error
// message and no output is converted. Its version is the library's file version.

#include "analysis/melting/tmcall/intTmEditingAlgorithm.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace TmCallModel {

class TTmEditingAlgorithm : public BaseModel::TEMAlgorithm, public ITmEditingAlgorithm {
    TN_CLASS(TTmEditingAlgorithm, BaseModel::TEMAlgorithm, ITmEditingAlgorithm)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcFloatMatrix GetTm() override { return Page(0); }
    BaseRuntime::TtcFloatMatrix GetWidth() override { return Page(1); }
    BaseRuntime::TtcFloatMatrix GetArea() override { return Page(2); }
    BaseRuntime::TtcFloatMatrix GetHeight() override { return Page(3); }
    BaseRuntime::TtcBooleanMatrix GetShoulder() override { return Shoulders; }
    BaseRuntime::TtcIntegerArray GetNumMelts() override { return NumMelts; }
    void SetSmoothTemps(const BaseRuntime::TtcDoubleArray& value) override { SmoothTemps = value; }
    void SetSmoothFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothFlors = value; }
    void SetSmoothDFlors(const BaseRuntime::TtcFloatMatrix& value) override { SmoothDFlors = value; }
    void SetTmValues(const BaseRuntime::TtcFloatMatrix& value) override { TmValues = value; }
    void SetMaxPeaks(std::int32_t value) override { MaxPeaks = value; }
    void SetChemistry(const std::string& value) override { Chemistry = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { MaxPossibleSamples = value; }
    BaseRuntime::TtcFloatCube GetResults() override { return Results; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcFloatMatrix Page(std::int32_t index) const;

    BaseRuntime::TtcDoubleArray SmoothTemps;
    BaseRuntime::TtcFloatMatrix SmoothFlors;
    BaseRuntime::TtcFloatMatrix SmoothDFlors;
    BaseRuntime::TtcFloatMatrix TmValues;
    std::int32_t MaxPeaks = 0;
    std::string Chemistry;
    BaseRuntime::TtcFloatCube Results;
    BaseRuntime::TtcBooleanMatrix Shoulders;
    BaseRuntime::TtcIntegerArray NumMelts;
    std::int32_t MaxPossibleSamples = 0;
};

} // namespace TmCallModel
