/*
 * Keeps one library binding for the whole process in a state that is made on first request and
 * shared under its mutex. Binding() creates the object, loading it resolves the entry pointer, and
 * calls then pass their arrays straight through that pointer. The reference handed out is not
 * counted, so Release() must not run while a call is still using it.
 */
#include "analysis/endpointgeno/DLLEndPointGenotypingAlgorithm.h"

#include <mutex>

namespace EndpointGenoModel {

namespace {
struct TBindingState {
    std::mutex Lock;
    TEndPointGenotypingDLL* Binding = nullptr;
    std::string FileName = "EndpointGeno1";
    int Made = 0;
};
TBindingState& State() {
    static TBindingState* s = new TBindingState; // outlives every user, also at process exit
    return *s;
}

// The package's unloading frees the binding, which unloads the library.
struct TReleaseAtUnload {
    ~TReleaseAtUnload() { TEndPointGenotypingDLL::Release(); }
} ReleaseAtUnload;
} // namespace

std::string TEndPointGenotypingDLL::GetFileName() {
    // Read without the lock: a load started by Binding() runs with it held, and a std::mutex
    // cannot be taken twice by one thread.
    return State().FileName;
}

void TEndPointGenotypingDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfEndPointGenotyping_Interface"));
}

mxArray* TEndPointGenotypingDLL::EndPointGenotyping(mxArray** score, mxArray** errMsg, mxArray* epFlors,
                                                    mxArray* baseline, mxArray* chemistry, mxArray* stdClass,
                                                    mxArray* sampleNames, mxArray* maxPossibleSamples,
                                                    mxArray* debugFileName) {
    return FEntry(score, errMsg, epFlors, baseline, chemistry, stdClass, sampleNames, maxPossibleSamples,
                  debugFileName);
}

TEndPointGenotypingDLL& TEndPointGenotypingDLL::Binding() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // A load that raises leaves nothing behind: the constructor's failure frees the object.
    if (!s.Binding) {
        s.Binding = Rtl::New<TEndPointGenotypingDLL>();
        // Reached only after a successful creation: make, release and make again gives 2.
        ++s.Made;
    }
    return *s.Binding;
}

void TEndPointGenotypingDLL::Release() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.Binding) s.Binding->Free();
    // Cleared under the same lock, so a second release finds null and does nothing.
    s.Binding = nullptr;
}

void TEndPointGenotypingDLL::SetFileNameForTests(const std::string& baseName) {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.FileName = baseName;
}

int TEndPointGenotypingDLL::BindingsMadeForTests() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.Made;
}

} // namespace EndpointGenoModel
