#pragma once
// The crossing-point finder through CrossPoint12: curves one column per curve, the calls as -1 (negative or not
// calculated), 0 (uncertain), 1 (positive), in one exchange under the matrix bridge's lock. A library error
// text fails the calculation and keeps the earlier outputs; a Cp state outside -1 .. 2 is a range error. Its
// version is the library's file version.

#include "analysis/quantification/absquant/intCPFinder.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace AbsQuantModel {

class TCpFinder : public BaseModel::TEMAlgorithm, public ICpFinder {
    TN_CLASS(TCpFinder, BaseModel::TEMAlgorithm, ICpFinder)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcDoubleArray GetCrossingPoints() override { return CrossingPoints; }
    AnalysisModel::TCpStateArray GetCpState() override { return CpState; }
    void SetCycles(const BaseRuntime::TtcFloatMatrix& value) override { Cycles = value; }
    void SetFluors(const BaseRuntime::TtcFloatMatrix& value) override { Fluors = value; }
    void SetCall(const AnalysisModel::TPCRCallArray& value) override { Call = value; }
    void SetEarly(const BaseRuntime::TtcIntegerArray& value) override { Early = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { MaxPossibleSamples = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcFloatMatrix Cycles;
    BaseRuntime::TtcFloatMatrix Fluors;
    AnalysisModel::TPCRCallArray Call;
    BaseRuntime::TtcIntegerArray Early;
    std::int32_t MaxPossibleSamples = 0;
    BaseRuntime::TtcDoubleArray CrossingPoints;
    AnalysisModel::TCpStateArray CpState;
};

} // namespace AbsQuantModel
