// An endpoint genotyping library of the tests' own, with the entry of the real one: it records what it was given
// and answers with the first row of EP_Flors as the calls and the second as the scores, so that a test chooses
// the values the binding reads back. MaxPossibleSamples 91 answers an error text of one line, 92 of two lines
// (the first the user's part). Each call lasts a few milliseconds and notes whether another call was inside at
// the same time. "TnEndptGenoProbeNoEntry" is the same library without the entry.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

TN_EXPORT_FILE_VERSION("3.1.4-probe");

namespace {
std::atomic<int> Inside{0};
std::atomic<int> Overlaps{0};
std::atomic<int> Calls{0};
struct TSeen {
    // Rows and columns of EP_Flors and Baseline, Chemistry, MaxPossibleSamples, the count of StdClass values,
    // EP_Flors(1,1), EP_Flors(2,1), Baseline(1,1), Baseline(2,1), StdClass(1), StdClass(end), rows of SampleNames.
    double Values[15] = {};
    char Names[512] = {};
    char Debug[512] = {};
} Seen;
} // namespace

#define TN_EXPORT extern "C" __attribute__((visibility("default")))
#define TN_CAT2(a, b) a##b
#define TN_CAT(a, b) TN_CAT2(a, b)

TN_EXPORT void TN_CAT(TN_PROBE_BASE, Initialize)() {}
TN_EXPORT void TN_CAT(TN_PROBE_BASE, Terminate)() {}

// What the last call was given (see TSeen), the names' rows joined by '|', the debug text; calls; overlaps.
TN_EXPORT void TnEndptGenoProbeSeen(double* values, char* names, char* debug, int* calls, int* overlaps) {
    std::memcpy(values, Seen.Values, sizeof Seen.Values);
    std::strcpy(names, Seen.Names);
    std::strcpy(debug, Seen.Debug);
    *calls = Calls.load();
    *overlaps = Overlaps.load();
}

#ifndef TN_NO_ENTRY
namespace {
double At(const mxArray* a, mwSize i) {
    return a && mxGetNumberOfElements(a) > i && mxGetPr(a) ? mxGetPr(a)[i] : -1;
}
} // namespace

TN_EXPORT mxArray* mlfEndPointGenotyping_Interface(mxArray** score, mxArray** errMsg, mxArray* epFlors,
                                                   mxArray* baseline, mxArray* chemistry, mxArray* stdClass,
                                                   mxArray* sampleNames, mxArray* maxPossibleSamples,
                                                   mxArray* debugFileName) {
    if (Inside.fetch_add(1) > 0) ++Overlaps;
    ++Calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mlfEnterNewContext(2, 7, score, errMsg, epFlors, baseline, chemistry, stdClass, sampleNames,
                       maxPossibleSamples, debugFileName);
    const mwSize classes = mxGetNumberOfElements(stdClass);
    const double v[15] = {static_cast<double>(mxGetM(epFlors)),
                          static_cast<double>(mxGetN(epFlors)),
                          static_cast<double>(mxGetM(baseline)),
                          static_cast<double>(mxGetN(baseline)),
                          mxGetScalar(chemistry),
                          mxGetScalar(maxPossibleSamples),
                          static_cast<double>(classes),
                          At(epFlors, 0),
                          At(epFlors, 1),
                          At(baseline, 0),
                          At(baseline, 1),
                          At(stdClass, 0),
                          classes > 0 ? At(stdClass, classes - 1) : -1,
                          static_cast<double>(mxGetM(sampleNames)),
                          0};
    std::memcpy(Seen.Values, v, sizeof v);
    // The names' rows, blanks that pad them to one width dropped.
    std::string names;
    const mwSize rows = mxGetM(sampleNames), width = mxGetN(sampleNames);
    char* stored = mxIsChar(sampleNames) ? mxArrayToString(sampleNames) : nullptr; // by columns
    for (mwSize r = 0; stored && r < rows; ++r) {
        std::string row;
        for (mwSize c = 0; c < width; ++c) row.push_back(stored[r + rows * c]);
        row.erase(row.find_last_not_of(' ') + 1);
        names += (r ? "|" : "") + row;
    }
    if (stored) mxFree(stored);
    std::strncpy(Seen.Names, names.c_str(), sizeof Seen.Names - 1);
    Seen.Debug[0] = 0;
    if (char* text = mxArrayToString(debugFileName)) {
        std::strncpy(Seen.Debug, text, sizeof Seen.Debug - 1);
        mxFree(text);
    }
    const int level = static_cast<int>(mxGetScalar(maxPossibleSamples));
    const char* error = level == 91   ? "6275: the clusters could not be found"
                        : level == 92 ? "6275:  Matlab error in PCR End Point Genotyping\r\nthe clusters could not be found"
                                      : "";
    mxArray* call = nullptr;
    if (*error) {
        mlfAssign(&call, mclCreateEmptyArray());
        mlfAssign(score, mclCreateEmptyArray());
    } else {
        const mwSize n = mxGetN(epFlors);
        mlfAssign(&call, mxCreateDoubleMatrix(1, n, mxREAL));
        mlfAssign(score, mxCreateDoubleMatrix(1, n, mxREAL));
        for (mwSize k = 0; k < n; ++k) {
            mxGetPr(call)[k] = mxGetPr(epFlors)[2 * k];
            mxGetPr(*score)[k] = mxGetPr(epFlors)[2 * k + 1];
        }
    }
    mlfAssign(errMsg, mxCreateString(error));
    mlfRestorePreviousContext(2, 7, score, errMsg, epFlors, baseline, chemistry, stdClass, sampleNames,
                              maxPossibleSamples, debugFileName);
    Inside.fetch_sub(1);
    return mlfReturnValue(call);
}
#endif
