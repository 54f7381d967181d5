/*
 * Keeps one loaded melt smoother library for the process and passes calls through to its entry.
 * Binding() creates the object under the state's lock, and loading it takes the name from
 * GetFileName() and the entry pointer from AfterLoad(). MeltSmoother() then calls through that
 * pointer without locking.
 */
#include "analysis/framework/DLLMeltSmootherAlgorithm.h"

#include <mutex>

namespace AnalysisModel {

namespace {
struct TBindingState {
    std::mutex Lock;
    TMeltSmootherDLL* Binding = nullptr;
    std::string FileName = "MeltDenoiseVer2";
};
TBindingState& State() {
    static TBindingState* s = new TBindingState; // outlives every user, also at process exit
    return *s;
}
} // namespace

// Reads the name without locking, because loading happens inside Binding(), which already holds
// this non-recursive mutex.
std::string TMeltSmootherDLL::GetFileName() {
    return State().FileName;
}

void TMeltSmootherDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfMeltSmoother2"));
}

mxArray* TMeltSmootherDLL::MeltSmoother(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5, mxArray* in1,
                                        mxArray* in2, mxArray* in3, mxArray* in4, mxArray* in5) {
    return FEntry(out2, out3, out4, out5, in1, in2, in3, in4, in5);
}

TMeltSmootherDLL& TMeltSmootherDLL::Binding() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // A load that raises leaves nothing behind: the constructor's failure frees the object.
    if (!s.Binding) s.Binding = Rtl::New<TMeltSmootherDLL>();
    return *s.Binding;
}

void TMeltSmootherDLL::SetFileNameForTests(const std::string& baseName) {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.FileName = baseName;
}

// References obtained earlier from Binding() dangle after this; clearing the pointer makes the
// next Binding() load afresh.
void TMeltSmootherDLL::ResetForTests() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.Binding) s.Binding->Free();
    s.Binding = nullptr;
}

} // namespace AnalysisModel
