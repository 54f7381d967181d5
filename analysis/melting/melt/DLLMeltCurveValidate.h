#pragma once
// The binding of the melt-curve validation library "MeltCurveCheck1": loaded by name, its start entry run,
// and its entry mlfMeltCurveValidate bound. One object per process (MeltLibraryBinding.h).

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace MeltModel {

class TMeltCurveValidateDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TMeltCurveValidateDLL, BaseModel::TKoralDynamicDLL)
public:
    // Out1 = mlfMeltCurveValidate(&Out2 .. &Out3, In1 .. In2): inputs borrowed, outputs the caller's.
    mxArray* MeltCurveValidate(mxArray** out2, mxArray** out3, mxArray* in1, mxArray* in2);

    // The process's library object, made (and the library loaded) on first use.
    static TMeltCurveValidateDLL& Binding();
    // Tests only: another library base name for the object made next, and the object dropped (its library's
    // stop entry run and the library unloaded).
    static void SetFileNameForTests(const std::string& baseName);
    static void ResetForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace MeltModel
