#pragma once
// The tests' probe library with the three entries of the second-derivative analysis (tests/probe), reached by
// name, the bindings pointed at it or at the real libraries, and plain values to and from the model's arrays.

#include "analysis/quantification/absquant/DLLCpFinder.h"
#include "analysis/quantification/absquant/DLLPCRDetector.h"
#include "analysis/quantification/absquant/DLLQuantCurveValidate.h"
#include "foundation/testsupport/DynArrays.h"
#include "foundation/util/arrays/tcUtil.h"
#include "platform/testsupport/AlgorithmLibrary.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace AbsQuantProbe {

using TVec = std::vector<double>;

using TnTest::ArrayOf;
using TnTest::IntsOf;
using TnTest::MatrixOf;
using TnTest::VectorOf;
inline std::vector<bool> BoolsOf(const BaseRuntime::TtcBooleanArray& a) { return std::vector<bool>(a.begin(), a.end()); }

const std::string Probe = "TnAbsQuantProbe";

template <class F> F ProbeFn(const char* name) { return TnTest::ProbeFunction<F>(Probe, name); }
inline bool ProbeLoaded() { return ProbeFn<void*>("TnAbsQuantProbeScript") != nullptr; }

enum TEntryNo { enCpFinder = 0, enDetector = 1, enCurveCheck = 2 };

// Output k of an entry's answers from now on: a row of values, or a text ('|' between the curve check's texts).
inline void Script(TEntryNo entry, int k, const TVec& values) {
    ProbeFn<void (*)(int, int, const double*, int, const char*)>("TnAbsQuantProbeScript")(
        entry, k, values.data(), static_cast<int>(values.size()), nullptr);
}
inline void ScriptText(TEntryNo entry, int k, const std::string& text) {
    ProbeFn<void (*)(int, int, const double*, int, const char*)>("TnAbsQuantProbeScript")(entry, k, nullptr, 0,
                                                                                          text.c_str());
}

struct TInputSeen {
    bool Present = false, IsText = false;
    double Rows = -1, Cols = -1;
    std::string Text;
    TVec Values;
};
inline TInputSeen InputSeen(TEntryNo entry, int i) {
    double head[4] = {};
    char text[512] = {};
    TVec values(8192);
    const int n = ProbeFn<int (*)(int, int, double*, char*, int, double*, int)>("TnAbsQuantProbeInput")(
        entry, i, head, text, 512, values.data(), 8192);
    TInputSeen s;
    if (n < 0) return s;
    s.Present = head[0] != 0;
    s.Rows = head[1];
    s.Cols = head[2];
    s.IsText = head[3] != 0;
    s.Text = text;
    values.resize(static_cast<std::size_t>(std::min(n, 8192)));
    s.Values = values;
    return s;
}
struct TCounts {
    int Calls = 0, Starts = 0;
};
inline TCounts ProbeCounts() {
    TCounts c;
    ProbeFn<void (*)(int*, int*)>("TnAbsQuantProbeCounts")(&c.Calls, &c.Starts);
    return c;
}

// Each binding dropped and pointed at the library given.
inline void UseLibraries(const std::string& finder, const std::string& detector, const std::string& check) {
    using namespace AbsQuantModel;
    TCpFinderDLL::Library().Release();
    TCpFinderDLL::Library().SetFileName(finder);
    TPCRDetectorDLL::Library().Release();
    TPCRDetectorDLL::Library().SetFileName(detector);
    TQuantCurveValidateDLL::Library().Release();
    TQuantCurveValidateDLL::Library().SetFileName(check);
}
inline void UseRealLibraries() { UseLibraries("CrossPoint12", "AmpDetector13", "QuantCurveCheck1"); }

} // namespace AbsQuantProbe
