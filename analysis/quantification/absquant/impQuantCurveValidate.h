#pragma once
// The amplification-curve check through QuantCurveCheck1: curves one column per curve, in one exchange under the
// matrix bridge's lock; the library's one-based curve numbers come back zero-based. The library has no error
// output: the calculation fails only by an exception. Its version is the library's file version.

#include "analysis/quantification/absquant/intQuantCurveValidate.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace AbsQuantModel {

class TQuantCurveValidate : public BaseModel::TEMAlgorithm, public IQuantCurveValidate {
    TN_CLASS(TQuantCurveValidate, BaseModel::TEMAlgorithm, IQuantCurveValidate)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcIntegerArray GetSampleIdx() override { return SampleIdx; }
    BaseRuntime::TtcIntegerArray GetErrCodes() override { return ErrCodes; }
    BaseRuntime::TtcStringArray GetErrMsgs() override { return ErrMsgs; }
    void SetCycles(const BaseRuntime::TtcFloatMatrix& value) override { Cycles = value; }
    void SetFluors(const BaseRuntime::TtcFloatMatrix& value) override { Fluors = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcFloatMatrix Cycles;
    BaseRuntime::TtcFloatMatrix Fluors;
    BaseRuntime::TtcIntegerArray SampleIdx;
    BaseRuntime::TtcIntegerArray ErrCodes;
    BaseRuntime::TtcStringArray ErrMsgs;
};

} // namespace AbsQuantModel
