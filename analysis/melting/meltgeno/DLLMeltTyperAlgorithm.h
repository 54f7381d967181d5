#pragma once
// The binding of the melt-genotyping library "MeltGenotyper2": loaded by name, its start entry run, and its
// entry mlfMeltTyper_Interface2 bound. One object per process (MeltLibraryBinding.h).

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace MeltGenoModel {

class TMeltTyperDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TMeltTyperDLL, BaseModel::TKoralDynamicDLL)
public:
    // Out1 = mlfMeltTyper_Interface2(&Out2 .. &Out5, In1 .. In14): inputs borrowed, outputs the caller's.
    mxArray* MeltTyper(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5, mxArray* const (&in)[14]);

    // The process's library object, made (and the library loaded) on first use.
    static TMeltTyperDLL& Binding();
    // Tests only: another library base name for the object made next, and the object dropped.
    static void SetFileNameForTests(const std::string& baseName);
    static void ResetForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace MeltGenoModel
