#pragma once
// The binding of the Tm-editing library "TmEditor1": loaded by name, its start entry run, and its entry
// mlfTmEditing_Interface bound. One object per process (MeltLibraryBinding.h).

#include "model/samples/impKORALDynamicDLL.h"
#include "platform/mx/mx.h"

#include <string>

namespace TmCallModel {

class TTmEditingDll : public BaseModel::TKoralDynamicDLL {
    TN_CLASS(TTmEditingDll, BaseModel::TKoralDynamicDLL)
public:
    // Results = mlfTmEditing_Interface(&NumMelts, &ErrMsg, the eight inputs): inputs borrowed, outputs the
    // caller's.
    mxArray* TmEditing(mxArray** numMelts, mxArray** errMsg, mxArray* temps, mxArray* fluors, mxArray* dFluors,
                       mxArray* tmValues, mxArray* maxPeaks, mxArray* chemistry, mxArray* maxPossibleSamples,
                       mxArray* debugFileName);

    // The process's library object, made (and the library loaded) on first use.
    static TTmEditingDll& Binding();
    // Tests only: another library base name for the object made next, and the object dropped.
    static void SetFileNameForTests(const std::string& baseName);
    static void ResetForTests();

protected:
    std::string GetFileName() override;
    void AfterLoad() override;

private:
    using TEntry = mxArray* (*)(mxArray**, mxArray**, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*, mxArray*,
                                mxArray*, mxArray*);
    TEntry FEntry = nullptr;
};

} // namespace TmCallModel
