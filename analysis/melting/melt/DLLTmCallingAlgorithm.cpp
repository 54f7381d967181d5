/*
 * Connects the Tm calling class to its process-wide holder, so that all callers share one loaded
 * library and the entry resolved while loading it.
 */
#include "analysis/melting/melt/DLLTmCallingAlgorithm.h"

#include "analysis/melting/melt/MeltLibraryBinding.h"

namespace MeltModel {

namespace {
TLibraryBinding<TTMCallingDLL>& TmCallerLibrary() {
    return LibraryBindingOf<TTMCallingDLL>("TmCaller1");
}
} // namespace

std::string TTMCallingDLL::GetFileName() {
    return TmCallerLibrary().FileName();
}

void TTMCallingDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfTmCalling_Interface"));
}

// Needs the entry bound by AfterLoad, so call it on the object Binding returns. The holder's lock
// covers only creation, not this call.
mxArray* TTMCallingDLL::TmCalling(mxArray** out2, mxArray** out3, mxArray** out4, mxArray* in1, mxArray* in2,
                                  mxArray* in3, mxArray* in4, mxArray* in5, mxArray* in6, mxArray* in7,
                                  mxArray* in8, mxArray* in9) {
    return FEntry(out2, out3, out4, in1, in2, in3, in4, in5, in6, in7, in8, in9);
}

TTMCallingDLL& TTMCallingDLL::Binding() {
    return TmCallerLibrary().Get();
}
void TTMCallingDLL::SetFileNameForTests(const std::string& baseName) {
    TmCallerLibrary().SetFileName(baseName);
}
// Drops the object but keeps the name last set.
void TTMCallingDLL::ResetForTests() {
    TmCallerLibrary().Reset();
}

} // namespace MeltModel
