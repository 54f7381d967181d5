/*
 * Connects the melt presence class to its process-wide holder, which creates the object on demand;
 * loading it resolves the entry that MeltDetector forwards to.
 */
#include "analysis/melting/melt/DLLMeltDetectorAlgorithm.h"

#include "analysis/melting/melt/MeltLibraryBinding.h"

namespace MeltModel {

namespace {
TLibraryBinding<TMeltDetectorDLL>& MeltPresenceLibrary() {
    return LibraryBindingOf<TMeltDetectorDLL>("MeltPresence1");
}
} // namespace

std::string TMeltDetectorDLL::GetFileName() {
    return MeltPresenceLibrary().FileName();
}

// The inherited step comes first, then the entry is looked up by its exported name.
void TMeltDetectorDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfMeltDetectorInterface"));
}

mxArray* TMeltDetectorDLL::MeltDetector(mxArray** out2, mxArray** out3, mxArray* in1, mxArray* in2,
                                        mxArray* in3, mxArray* in4, mxArray* in5, mxArray* in6,
                                        mxArray* in7) {
    return FEntry(out2, out3, in1, in2, in3, in4, in5, in6, in7);
}

TMeltDetectorDLL& TMeltDetectorDLL::Binding() {
    return MeltPresenceLibrary().Get();
}
void TMeltDetectorDLL::SetFileNameForTests(const std::string& baseName) {
    MeltPresenceLibrary().SetFileName(baseName);
}
// The next Binding loads anew under the current name; references taken earlier are dead after
// this.
void TMeltDetectorDLL::ResetForTests() {
    MeltPresenceLibrary().Reset();
}

} // namespace MeltModel
