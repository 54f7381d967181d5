#pragma once
// The binding of the amplification-curve check "QuantCurveCheck1": loaded by name, its start entry run and its
// entry mlfQuantCurveValidate bound. One binding per process (AbsQuantLibraryBinding.h).

#include "analysis/quantification/absquant/AbsQuantLibraryBinding.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

namespace AbsQuantModel {

class TQuantCurveValidateDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TQuantCurveValidateDLL, BaseModel::TKoralDynamicDLL)
public:
    // SampleIdx = mlfQuantCurveValidate(&ErrCodes, &ErrMsgs, Cycle, Fluor): inputs borrowed, outputs the caller's.
    mxArray* QuantCurveValidate(mxArray** errCodes, mxArray** errMsgs, mxArray* cycle, mxArray* fluor);

    static TLibraryBinding<TQuantCurveValidateDLL>& Library();
    static TQuantCurveValidateDLL& Binding() { return Library().Get(); }

protected:
    std::string GetFileName() override { return Library().FileName(); }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace AbsQuantModel
