#pragma once
// The binding of the crossing-point library "CrossPoint12": loaded by name, its start entry run and its entry
// mlfCpFinder_Interface bound. One binding per process (AbsQuantLibraryBinding.h).

#include "analysis/quantification/absquant/AbsQuantLibraryBinding.h"
#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

namespace AbsQuantModel {

class TCpFinderDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TCpFinderDLL, BaseModel::TKoralDynamicDLL)
public:
    // CP = mlfCpFinder_Interface(&SampleFlag, &ErrMsg, Cycle, Fluor, Call, Early, MaxPossibleSamples,
    // DebugFileName): inputs borrowed, outputs the caller's.
    mxArray* CPFinder(mxArray** sampleFlag, mxArray** errMsg, mxArray* cycle, mxArray* fluor, mxArray* call,
                      mxArray* early, mxArray* maxPossibleSamples, mxArray* debugFileName);

    static TLibraryBinding<TCpFinderDLL>& Library();
    // The process's binding, made (and the library loaded) on first use.
    static TCpFinderDLL& Binding() { return Library().Get(); }

protected:
    std::string GetFileName() override { return Library().FileName(); }
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace AbsQuantModel
