#pragma once
// The binding of the endpoint genotyping library "EndpointGeno1": loaded by name, its start entry run, and its
// entry mlfEndPointGenotyping_Interface bound. The process holds one binding, made on first use under a guard of
// its own: two calculating threads, or a calculation and the main thread asking the version, may both be first,
// and each would otherwise load the library and leave one loader behind. A failed load leaves none, so the next
// use tries again; the package's unloading frees it, which unloads the library.

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace EndpointGenoModel {

class TEndPointGenotypingDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TEndPointGenotypingDLL, BaseModel::TKoralDynamicDLL)
public:
    // Call = mlfEndPointGenotyping_Interface(&Score, &ErrMsg, EP_Flors, Baseline, Chemistry, StdClass,
    // SampleNames, MaxPossibleSamples, DebugFileName): inputs borrowed, outputs the caller's.
    mxArray* EndPointGenotyping(mxArray** score, mxArray** errMsg, mxArray* epFlors, mxArray* baseline,
                                mxArray* chemistry, mxArray* stdClass, mxArray* sampleNames,
                                mxArray* maxPossibleSamples, mxArray* debugFileName);

    // The process's binding, made (and the library loaded) on first use.
    static TEndPointGenotypingDLL& Binding();
    // Frees the binding (its library's stop entry run and the library unloaded); the next use makes another.
    static void Release();
    // Tests only: another library base name for the binding made next, and how many bindings were made.
    static void SetFileNameForTests(const std::string& baseName);
    static int BindingsMadeForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace EndpointGenoModel
