// A library of the tests' own with the three melt entries (Tm calling, melt presence, curve validation): it
// records what each entry was given (per input: present, rows, columns, text or not, the text, the first
// values) and answers what the test scripted through TnMeltBindProbeScript. Each call lasts a few
// milliseconds and notes whether another call was inside at the same time; the start entry counts its runs.
// "TnMeltBindProbeNoEntry" is the same library without the three entries.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/MxProbe.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

TN_EXPORT_FILE_VERSION("3.3.1-probe");

#define TN_EXPORT extern "C" __attribute__((visibility("default")))
#define TN_CAT2(a, b) a##b
#define TN_CAT(a, b) TN_CAT2(a, b)

namespace {
std::atomic<int> Inside{0};
std::atomic<int> Overlaps{0};
std::atomic<int> Calls{0};
std::atomic<int> Starts{0};

using TInput = TnTest::TProbeInput;
// Entry 0 Tm calling, 1 melt presence, 2 curve validation.
std::vector<TInput> Seen[3];

// What the next call of an entry answers: output k as a double array of the given dimensions, or as a text
// (output given as text when Texts[k] is set; a cell row of texts for the validation's third output).
struct TScript {
    std::vector<std::vector<double>> Values;
    std::vector<std::vector<mwSize>> Dims;
    std::vector<std::string> Texts;
    std::vector<bool> IsText;
};
TScript Scripts[3];
std::mutex ScriptLock;

#ifndef TN_NO_ENTRY
void Record(int entry, std::initializer_list<mxArray*> ins) {
    Seen[entry] = TnTest::ProbeInputsOf(ins);
}

mxArray* Output(int entry, std::size_t k) {
    const TScript& s = Scripts[entry];
    if (k < s.IsText.size() && s.IsText[k]) {
        return entry == 2 ? TnTest::CellRowOfTexts(s.Texts[k]) : mxCreateString(s.Texts[k].c_str());
    }
    if (k >= s.Values.size()) return mclCreateEmptyArray();
    const std::vector<mwSize>& d = s.Dims[k];
    mxArray* a = d.size() == 3 ? mxCreateNumericArray(3, d.data(), mxDOUBLE_CLASS, mxREAL)
                               : mxCreateDoubleMatrix(d[0], d[1], mxREAL);
    if (!s.Values[k].empty())
        std::memcpy(mxGetPr(a), s.Values[k].data(), s.Values[k].size() * sizeof(double));
    return a;
}

#endif

struct TCallScope {
    TCallScope() {
        if (Inside.fetch_add(1) > 0) ++Overlaps;
        ++Calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ~TCallScope() { Inside.fetch_sub(1); }
};
} // namespace

TN_EXPORT void TN_CAT(TN_PROBE_BASE, Initialize)() {
    ++Starts;
}
TN_EXPORT void TN_CAT(TN_PROBE_BASE, Terminate)() {}

// The counts: calls, overlaps, starts.
TN_EXPORT void TnMeltBindProbeCounts(int* calls, int* overlaps, int* starts) {
    *calls = Calls.load();
    *overlaps = Overlaps.load();
    *starts = Starts.load();
}

// Output k of an entry: values with 2 or 3 dimensions, or (text != null) a text; for the validation's third
// output the texts are separated by '|'.
TN_EXPORT void TnMeltBindProbeScript(int entry, int k, const double* values, int count, const mwSize* dims,
                                     int nd, const char* text) {
    std::lock_guard<std::mutex> guard(ScriptLock);
    TScript& s = Scripts[entry];
    const std::size_t at = static_cast<std::size_t>(k);
    if (s.Values.size() <= at) {
        s.Values.resize(at + 1);
        s.Dims.resize(at + 1, std::vector<mwSize>{0, 0});
        s.Texts.resize(at + 1);
        s.IsText.resize(at + 1);
    }
    s.IsText[at] = text != nullptr;
    s.Texts[at] = text ? text : "";
    s.Values[at].assign(values, values + count);
    s.Dims[at].assign(dims, dims + nd);
}

// Input i of the entry's last call: presence, rows, columns, text or not (as 0/1) in head[0..4]; its text; up
// to max values; answers the number of values.
TN_EXPORT int TnMeltBindProbeInput(int entry, int i, double* head, char* text, int maxText, double* values,
                                   int max) {
    return TnTest::CopyProbeInput(Seen[entry], i, head, text, maxText, values, max);
}

#ifndef TN_NO_ENTRY
TN_EXPORT mxArray* mlfTmCalling_Interface(mxArray** numMelts, mxArray** callOut, mxArray** errMsg,
                                          mxArray* in1, mxArray* in2, mxArray* in3, mxArray* in4,
                                          mxArray* in5, mxArray* in6, mxArray* in7, mxArray* in8,
                                          mxArray* in9) {
    TCallScope scope;
    std::lock_guard<std::mutex> guard(ScriptLock);
    // As a compiled library does: its own context, outputs bound to the caller's variables, the result handed
    // back.
    mlfEnterNewContext(3, 9, numMelts, callOut, errMsg, in1, in2, in3, in4, in5, in6, in7, in8, in9);
    Record(0, {in1, in2, in3, in4, in5, in6, in7, in8, in9});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(0, 0));
    mlfAssign(numMelts, Output(0, 1));
    mlfAssign(callOut, Output(0, 2));
    mlfAssign(errMsg, Output(0, 3));
    mlfRestorePreviousContext(3, 9, numMelts, callOut, errMsg, in1, in2, in3, in4, in5, in6, in7, in8, in9);
    return mlfReturnValue(result);
}

TN_EXPORT mxArray* mlfMeltDetectorInterface(mxArray** negDist, mxArray** negScore, mxArray* in1, mxArray* in2,
                                            mxArray* in3, mxArray* in4, mxArray* in5, mxArray* in6,
                                            mxArray* in7) {
    TCallScope scope;
    std::lock_guard<std::mutex> guard(ScriptLock);
    mlfEnterNewContext(2, 7, negDist, negScore, in1, in2, in3, in4, in5, in6, in7);
    Record(1, {in1, in2, in3, in4, in5, in6, in7});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(1, 0));
    mlfAssign(negDist, Output(1, 1));
    mlfAssign(negScore, Output(1, 2));
    mlfRestorePreviousContext(2, 7, negDist, negScore, in1, in2, in3, in4, in5, in6, in7);
    return mlfReturnValue(result);
}

TN_EXPORT mxArray* mlfMeltCurveValidate(mxArray** errCodes, mxArray** errMsgs, mxArray* in1, mxArray* in2) {
    TCallScope scope;
    std::lock_guard<std::mutex> guard(ScriptLock);
    mlfEnterNewContext(2, 2, errCodes, errMsgs, in1, in2);
    Record(2, {in1, in2});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(2, 0));
    mlfAssign(errCodes, Output(2, 1));
    mlfAssign(errMsgs, Output(2, 2));
    mlfRestorePreviousContext(2, 2, errCodes, errMsgs, in1, in2);
    return mlfReturnValue(result);
}
#endif
