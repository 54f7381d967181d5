#pragma once
// The binding of the melt-presence library "MeltPresence1": loaded by name, its start entry run, and its
// entry mlfMeltDetectorInterface bound. One object per process (MeltLibraryBinding.h).

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace MeltModel {

class TMeltDetectorDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TMeltDetectorDLL, BaseModel::TKoralDynamicDLL)
public:
    // Out1 = mlfMeltDetectorInterface(&Out2 .. &Out3, In1 .. In7): inputs borrowed, outputs the caller's.
    mxArray* MeltDetector(mxArray** out2, mxArray** out3, mxArray* in1, mxArray* in2, mxArray* in3,
                          mxArray* in4, mxArray* in5, mxArray* in6, mxArray* in7);

    // The process's library object, made (and the library loaded) on first use.
    static TMeltDetectorDLL& Binding();
    // Tests only: another library base name for the object made next, and the object dropped (its library's
    // stop entry run and the library unloaded).
    static void SetFileNameForTests(const std::string& baseName);
    static void ResetForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace MeltModel
