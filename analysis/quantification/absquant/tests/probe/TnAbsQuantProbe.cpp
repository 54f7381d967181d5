// A library of the tests' own with the three entries of the second-derivative analysis (crossing-point finder,
// amplification detector, curve check): it records what each entry was given (per input: present, rows, columns,
// text or not, the text, the values) and answers what the test scripted through TnAbsQuantProbeScript; an entry
// never scripted answers empty outputs. The start entry counts its runs.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/MxProbe.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION("13.2.1-probe");

#define TN_EXPORT extern "C" __attribute__((visibility("default")))
#define TN_CAT2(a, b) a##b
#define TN_CAT(a, b) TN_CAT2(a, b)

namespace {
std::atomic<int> Calls{0};
std::atomic<int> Starts{0};

using TInput = TnTest::TProbeInput;
// Entry 0 crossing-point finder, 1 amplification detector, 2 curve check.
std::vector<TInput> Seen[3];

// Output k of an entry: a row of values, or a text (a cell row of texts split at '|' for the curve check).
struct TScript {
    std::vector<std::vector<double>> Values;
    std::vector<std::string> Texts;
    std::vector<bool> IsText;
};
TScript Scripts[3];
std::mutex Lock;

void Record(int entry, std::initializer_list<mxArray*> ins) { Seen[entry] = TnTest::ProbeInputsOf(ins); }

mxArray* Output(int entry, std::size_t k) {
    const TScript& s = Scripts[entry];
    if (k < s.IsText.size() && s.IsText[k]) {
        return entry == 2 ? TnTest::CellRowOfTexts(s.Texts[k]) : mxCreateString(s.Texts[k].c_str());
    }
    if (k >= s.Values.size()) return mclCreateEmptyArray();
    mxArray* a = mxCreateDoubleMatrix(s.Values[k].empty() ? 0 : 1, s.Values[k].size(), mxREAL);
    if (!s.Values[k].empty()) std::memcpy(mxGetPr(a), s.Values[k].data(), s.Values[k].size() * sizeof(double));
    return a;
}

// As a compiled library answers: every output a new array of the caller's.
void Answer(int entry, mxArray** result, std::initializer_list<mxArray**> outs) {
    *result = Output(entry, 0);
    std::size_t k = 1;
    for (mxArray** out : outs) *out = Output(entry, k++);
}
} // namespace

TN_EXPORT void TN_CAT(TN_PROBE_BASE, Initialize)() { ++Starts; }
TN_EXPORT void TN_CAT(TN_PROBE_BASE, Terminate)() {}

// The counts: entry calls and starts.
TN_EXPORT void TnAbsQuantProbeCounts(int* calls, int* starts) {
    *calls = Calls.load();
    *starts = Starts.load();
}

// Output k of an entry's answers from now on: values (text == null) or a text.
TN_EXPORT void TnAbsQuantProbeScript(int entry, int k, const double* values, int count, const char* text) {
    std::lock_guard<std::mutex> guard(Lock);
    TScript& s = Scripts[entry];
    const auto at = static_cast<std::size_t>(k);
    if (s.Values.size() <= at) {
        s.Values.resize(at + 1);
        s.Texts.resize(at + 1);
        s.IsText.resize(at + 1);
    }
    s.IsText[at] = text != nullptr;
    s.Texts[at] = text ? text : "";
    s.Values[at].assign(values, values + count);
}

// Input i of the entry's last call: presence, rows, columns, text or not (0/1) in head[0..3]; its text; up to max
// values; answers the number of values, -1 for no such input.
TN_EXPORT int TnAbsQuantProbeInput(int entry, int i, double* head, char* text, int maxText, double* values,
                                   int max) {
    std::lock_guard<std::mutex> guard(Lock);
    return TnTest::CopyProbeInput(Seen[entry], i, head, text, maxText, values, max);
}

TN_EXPORT mxArray* mlfCpFinder_Interface(mxArray** sampleFlag, mxArray** errMsg, mxArray* cycle, mxArray* fluor,
                                         mxArray* call, mxArray* early, mxArray* maxPossibleSamples,
                                         mxArray* debugFileName) {
    ++Calls;
    std::lock_guard<std::mutex> guard(Lock);
    Record(0, {cycle, fluor, call, early, maxPossibleSamples, debugFileName});
    mxArray* result = nullptr;
    Answer(0, &result, {sampleFlag, errMsg});
    return result;
}

TN_EXPORT mxArray* mlfPCRDetector_Interface(mxArray** callScore, mxArray** early, mxArray** certainty,
                                            mxArray** sampleFlag, mxArray** errMsg, mxArray* cycle, mxArray* fluor,
                                            mxArray* machineType, mxArray* bias, mxArray* maxPossibleSamples,
                                            mxArray* highConfidence, mxArray* debugFileName) {
    ++Calls;
    std::lock_guard<std::mutex> guard(Lock);
    Record(1, {cycle, fluor, machineType, bias, maxPossibleSamples, highConfidence, debugFileName});
    mxArray* result = nullptr;
    Answer(1, &result, {callScore, early, certainty, sampleFlag, errMsg});
    return result;
}

TN_EXPORT mxArray* mlfQuantCurveValidate(mxArray** errCodes, mxArray** errMsgs, mxArray* cycle, mxArray* fluor) {
    ++Calls;
    std::lock_guard<std::mutex> guard(Lock);
    Record(2, {cycle, fluor});
    mxArray* result = nullptr;
    Answer(2, &result, {errCodes, errMsgs});
    return result;
}
