#include "analysis/quantification/absquant/DLLQuantCurveValidate.h"

namespace AbsQuantModel {

namespace {
const TReleaseAtUnload<TQuantCurveValidateDLL> ReleaseCurveCheckAtUnload;
} // namespace

TLibraryBinding<TQuantCurveValidateDLL>& TQuantCurveValidateDLL::Library() {
    return LibraryBindingOf<TQuantCurveValidateDLL>("QuantCurveCheck1");
}

void TQuantCurveValidateDLL::AfterLoad() {
    // The entry first: a library without it is never started, so it is not left started when unloaded.
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfQuantCurveValidate"));
    TKoralDynamicDLL::AfterLoad();
}

mxArray* TQuantCurveValidateDLL::QuantCurveValidate(mxArray** errCodes, mxArray** errMsgs, mxArray* cycle,
                                                    mxArray* fluor) {
    return FEntry(errCodes, errMsgs, cycle, fluor);
}

} // namespace AbsQuantModel
