#pragma once
// The binding of the melt smoother library "MeltDenoiseVer2": loaded by name, its start entry run, and its
// entry mlfMeltSmoother2 bound. The process holds one binding, made on first use under a guard of its own (a
// calculation and a version query may both be first); a failed load leaves none, so the next use tries again.

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace AnalysisModel {

class TMeltSmootherDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TMeltSmootherDLL, BaseModel::TKoralDynamicDLL)
public:
    // Out1 = mlfMeltSmoother2(&Out2, &Out3, &Out4, &Out5, In1 .. In5): inputs borrowed, outputs the caller's.
    mxArray* MeltSmoother(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5, mxArray* in1, mxArray* in2,
                          mxArray* in3, mxArray* in4, mxArray* in5);

    // The process's binding, made (and the library loaded) on first use.
    static TMeltSmootherDLL& Binding();
    // Tests only: another library base name for the binding made next, and the binding dropped (its library's
    // stop entry run and the library unloaded).
    static void SetFileNameForTests(const std::string& baseName);
    static void ResetForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace AnalysisModel
