#pragma once
// The binding of the standard-curve fit library "StdCurveFit15": loaded by name, its start entry run, and its
// entry mlfStdCurve_Interface bound. The process holds one binding, made on first use under a guard of its own
// (two calculating analyses, or a calculation and a version query, may both be first); a failed load leaves none,
// so the next use tries again; the package's unloading frees it, which unloads the library.

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace QuantModel {

class TStdCurveDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TStdCurveDLL, BaseModel::TKoralDynamicDLL)
public:
    // LogConcOut = mlfStdCurve_Interface(&Efficiency, &FitError, &SampleFlag, &LinkConc, &Slope, &YIntercept,
    // &ErrMsg, CpStdIn, LogConcStdIn, CpOut, CpInRun, LogConcInRun, Method, DebugFile): inputs borrowed, outputs
    // the caller's.
    mxArray* StdCurve(mxArray** efficiency, mxArray** fitError, mxArray** sampleFlag, mxArray** linkConc,
                      mxArray** slope, mxArray** yIntercept, mxArray** errMsg, mxArray* cpStd, mxArray* logConcStd,
                      mxArray* cpOut, mxArray* cpInRun, mxArray* logConcInRun, mxArray* method, mxArray* debugFile);

    // The process's binding, made (and the library loaded) on first use.
    static TStdCurveDLL& GetStdCurveDLL();
    // Frees the binding; the next use makes another.
    static void Release();
    // Tests only: another library base name for the binding made next, and how many bindings were made.
    static void SetFileNameForTests(const std::string& baseName);
    static int BindingsMadeForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray**, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace QuantModel
