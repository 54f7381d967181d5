#include "analysis/quantification/absquant/DLLPCRDetector.h"

namespace AbsQuantModel {

namespace {
const TReleaseAtUnload<TPCRDetectorDLL> ReleaseDetectorAtUnload;
} // namespace

TLibraryBinding<TPCRDetectorDLL>& TPCRDetectorDLL::Library() {
    return LibraryBindingOf<TPCRDetectorDLL>("AmpDetector13");
}

void TPCRDetectorDLL::AfterLoad() {
    // The entry first: a library without it is never started, so it is not left started when unloaded.
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfPCRDetector_Interface"));
    TKoralDynamicDLL::AfterLoad();
}

mxArray* TPCRDetectorDLL::PCRDetector(mxArray** callScore, mxArray** early, mxArray** certainty,
                                      mxArray** sampleFlag, mxArray** errMsg, mxArray* cycle, mxArray* fluor,
                                      mxArray* machineType, mxArray* bias, mxArray* maxPossibleSamples,
                                      mxArray* highConfidence, mxArray* debugFileName) {
    return FEntry(callScore, early, certainty, sampleFlag, errMsg, cycle, fluor, machineType, bias,
                  maxPossibleSamples, highConfidence, debugFileName);
}

} // namespace AbsQuantModel
