#pragma once
// The binding of the Tm-calling library "TmCaller1": loaded by name, its start entry run, and its entry
// mlfTmCalling_Interface bound. One object per process (MeltLibraryBinding.h).

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace MeltModel {

class TTMCallingDLL : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TTMCallingDLL, BaseModel::TKoralDynamicDLL)
public:
    // Out1 = mlfTmCalling_Interface(&Out2 .. &Out4, In1 .. In9): inputs borrowed, outputs the caller's.
    mxArray* TmCalling(mxArray** out2, mxArray** out3, mxArray** out4, mxArray* in1, mxArray* in2,
                       mxArray* in3, mxArray* in4, mxArray* in5, mxArray* in6, mxArray* in7, mxArray* in8,
                       mxArray* in9);

    // The process's library object, made (and the library loaded) on first use.
    static TTMCallingDLL& Binding();
    // Tests only: another library base name for the object made next, and the object dropped (its library's
    // stop entry run and the library unloaded).
    static void SetFileNameForTests(const std::string& baseName);
    static void ResetForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*, mxArray*, mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace MeltModel
