#pragma once
// The melt-curve validation algorithm: converts the raw curves through the matrix bridge, calls the
// validation library under the bridge's lock (one exchange) and converts its findings back, sample indexes
// counted from 0. Flagged samples are no error of the algorithm: the caller reads the codes and texts. Its
// version is the library's file version.

#include "analysis/melting/melt/intMeltCurveValidate.h"
#include "model/samples/impColorCompAlgorithms.h"

namespace MeltModel {

class TMeltCurveValidate : public BaseModel::TEMAlgorithm, public IMeltCurveValidate {
    TN_CLASS(TMeltCurveValidate, BaseModel::TEMAlgorithm, IMeltCurveValidate)
    TN_FORWARD_IINTERFACE(BaseModel::TEMAlgorithm)
    TN_EMALGORITHM_FORWARDS
public:
    BaseRuntime::TtcIntegerArray GetSampleIdx() override { return SampleIdx; }
    BaseRuntime::TtcIntegerArray GetErrCodes() override { return ErrCodes; }
    BaseRuntime::TtcStringArray GetErrMsgs() override { return ErrMsgs; }
    void SetTemps(const BaseRuntime::TtcFloatMatrix& value) override { Temps = value; }
    void SetFluors(const BaseRuntime::TtcFloatMatrix& value) override { Fluors = value; }

protected:
    void DoCalculate() override;
    std::string DoGetVersion() override;

private:
    BaseRuntime::TtcIntegerArray SampleIdx;
    BaseRuntime::TtcIntegerArray ErrCodes;
    BaseRuntime::TtcStringArray ErrMsgs;
    BaseRuntime::TtcFloatMatrix Temps;
    BaseRuntime::TtcFloatMatrix Fluors;
};

} // namespace MeltModel
