/*
 * Holds the process's single binding of the curve fit library in a state record whose mutex guards
 * the making, the release and the test settings. GetStdCurveDLL makes the binding on first use,
 * AfterLoad looks up the entry, and StdCurve passes its arguments straight to it. Release drops
 * the binding, so a reference handed out earlier must not be used after it.
 */
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"

#include <mutex>

namespace QuantModel {

namespace {
struct TBindingState {
    std::mutex Lock;
    TStdCurveDLL* Binding = nullptr;
    std::string FileName = "StdCurveFit15";
    int Made = 0;
};
TBindingState& State() {
    static TBindingState* s = new TBindingState; // outlives every user, also at process exit
    return *s;
}

// The package's unloading frees the binding, which unloads the library.
struct TReleaseAtUnload {
    ~TReleaseAtUnload() { TStdCurveDLL::Release(); }
} ReleaseAtUnload;
} // namespace

// Takes no lock, because the load asks for the name while GetStdCurveDLL already holds the mutex,
// which is not recursive.
std::string TStdCurveDLL::GetFileName() { return State().FileName; }

void TStdCurveDLL::AfterLoad() {
    TKoralDynamicDLL::AfterLoad();
    FEntry = reinterpret_cast<TEntry>(GetProcAddress("mlfStdCurve_Interface"));
}

mxArray* TStdCurveDLL::StdCurve(mxArray** efficiency, mxArray** fitError, mxArray** sampleFlag, mxArray** linkConc,
                                mxArray** slope, mxArray** yIntercept, mxArray** errMsg, mxArray* cpStd,
                                mxArray* logConcStd, mxArray* cpOut, mxArray* cpInRun, mxArray* logConcInRun,
                                mxArray* method, mxArray* debugFile) {
    return FEntry(efficiency, fitError, sampleFlag, linkConc, slope, yIntercept, errMsg, cpStd, logConcStd, cpOut,
                  cpInRun, logConcInRun, method, debugFile);
}

TStdCurveDLL& TStdCurveDLL::GetStdCurveDLL() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // A load that raises leaves nothing behind: the constructor's failure frees the object.
    if (!s.Binding) {
        s.Binding = Rtl::New<TStdCurveDLL>();
        // Counted after the construction, so a load that raises adds nothing.
        ++s.Made;
    }
    return *s.Binding;
}

void TStdCurveDLL::Release() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (s.Binding) s.Binding->Free();
    s.Binding = nullptr;
}

void TStdCurveDLL::SetFileNameForTests(const std::string& baseName) {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // A binding that already exists keeps its library; the new name counts after Release.
    s.FileName = baseName;
}

int TStdCurveDLL::BindingsMadeForTests() {
    TBindingState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.Made;
}

} // namespace QuantModel
