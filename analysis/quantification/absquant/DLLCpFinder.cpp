#include "analysis/quantification/absquant/DLLCpFinder.h"

namespace AbsQuantModel {

namespace {
const TReleaseAtUnload<TCpFinderDLL> ReleaseFinderAtUnload;
} // namespace

TLibraryBinding<TCpFinderDLL>& TCpFinderDLL::Library() { return LibraryBindingOf<TCpFinderDLL>("CrossPoint12"); }

void TCpFinderDLL::AfterLoad() {
    // The entry first: a library without it is never started, so it is not left started when unloaded.
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfCpFinder_Interface"));
    TKoralDynamicDLL::AfterLoad();
}

mxArray* TCpFinderDLL::CPFinder(mxArray** sampleFlag, mxArray** errMsg, mxArray* cycle, mxArray* fluor,
                                mxArray* call, mxArray* early, mxArray* maxPossibleSamples, mxArray* debugFileName) {
    return FEntry(sampleFlag, errMsg, cycle, fluor, call, early, maxPossibleSamples, debugFileName);
}

} // namespace AbsQuantModel
