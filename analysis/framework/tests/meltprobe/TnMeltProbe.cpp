// A melt smoother library of the tests' own, with the entry of the real one: it records what it was given and
// answers by the sensitivity: 0..10 a result (grid 1..NumPoints, curve k of value 100 k + i, derivative its
// negation, noise k), 91 an error text of one line, 92 of two lines, 93 of three lines, 97 a result for one
// sample fewer than given. Each call lasts a few milliseconds and notes whether another call was inside at the
// same time. "TnMeltProbeNoEntry" is the same library without the entry.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

TN_EXPORT_FILE_VERSION("7.0.1-probe");

namespace {
std::atomic<int> Inside{0};
std::atomic<int> Overlaps{0};
std::atomic<int> Calls{0};
struct TSeen {
    double Rows1 = -1, Cols1 = -1, Rows2 = -1, Cols2 = -1, NumPoints = -1, Sensitivity = -1;
    double First1 = 0, Second1 = 0, First2 = 0;
    char Debug[512] = {};
} Seen;
} // namespace

#define TN_EXPORT extern "C" __attribute__((visibility("default")))
#define TN_CAT2(a, b) a##b
#define TN_CAT(a, b) TN_CAT2(a, b)

TN_EXPORT void TN_CAT(TN_PROBE_BASE, Initialize)() {}
TN_EXPORT void TN_CAT(TN_PROBE_BASE, Terminate)() {}

// Rows and columns of In1 and In2, NumPoints, Sensitivity, In1(1,1), In1(2,1), In2(1,1); the debug text; calls;
// overlaps.
TN_EXPORT void TnMeltProbeSeen(double* values, char* debug, int* calls, int* overlaps) {
    const double v[] = {Seen.Rows1, Seen.Cols1, Seen.Rows2, Seen.Cols2, Seen.NumPoints, Seen.Sensitivity,
                        Seen.First1, Seen.Second1, Seen.First2};
    std::memcpy(values, v, sizeof v);
    std::strcpy(debug, Seen.Debug);
    *calls = Calls.load();
    *overlaps = Overlaps.load();
}

#ifndef TN_NO_ENTRY
TN_EXPORT mxArray* mlfMeltSmoother2(mxArray** out2, mxArray** out3, mxArray** out4, mxArray** out5, mxArray* in1,
                                    mxArray* in2, mxArray* in3, mxArray* in4, mxArray* in5) {
    if (Inside.fetch_add(1) > 0) ++Overlaps;
    ++Calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mlfEnterNewContext(4, 5, out2, out3, out4, out5, in1, in2, in3, in4, in5);
    Seen.Rows1 = static_cast<double>(mxGetM(in1));
    Seen.Cols1 = static_cast<double>(mxGetN(in1));
    Seen.Rows2 = static_cast<double>(mxGetM(in2));
    Seen.Cols2 = static_cast<double>(mxGetN(in2));
    Seen.NumPoints = mxGetScalar(in3);
    Seen.Sensitivity = mxGetScalar(in4);
    Seen.First1 = mxGetNumberOfElements(in1) > 0 ? mxGetPr(in1)[0] : 0;
    Seen.Second1 = mxGetNumberOfElements(in1) > 1 ? mxGetPr(in1)[1] : 0;
    Seen.First2 = mxGetNumberOfElements(in2) > 0 ? mxGetPr(in2)[0] : 0;
    Seen.Debug[0] = 0;
    if (char* text = mxArrayToString(in5)) {
        std::strncpy(Seen.Debug, text, sizeof Seen.Debug - 1);
        mxFree(text);
    }
    const int level = static_cast<int>(Seen.Sensitivity);
    const mwSize n = static_cast<mwSize>(Seen.NumPoints);
    const mwSize k = static_cast<mwSize>(Seen.Cols2) - (level == 97 ? 1 : 0);
    mxArray* grid = nullptr;
    const char* error = level == 91   ? "the curves are flat"
                        : level == 92 ? "Smoothing failed\r\nthe curves are flat"
                        : level == 93 ? "MeltSmoother2\r\nSmoothing failed\r\nthe curves are flat"
                                      : "";
    if (*error) {
        mlfAssign(&grid, mclCreateEmptyArray());
        mlfAssign(out2, mclCreateEmptyArray());
        mlfAssign(out3, mclCreateEmptyArray());
        mlfAssign(out4, mclCreateEmptyArray());
    } else {
        mlfAssign(&grid, mxCreateDoubleMatrix(n, 1, mxREAL));
        mlfAssign(out2, mxCreateDoubleMatrix(n, k, mxREAL));
        mlfAssign(out3, mxCreateDoubleMatrix(n, k, mxREAL));
        mlfAssign(out4, mxCreateDoubleMatrix(k, 1, mxREAL));
        for (mwSize i = 0; i < n; ++i) {
            mxGetPr(grid)[i] = static_cast<double>(i + 1);
            for (mwSize c = 0; c < k; ++c) {
                mxGetPr(*out2)[i + n * c] = 100.0 * static_cast<double>(c) + static_cast<double>(i);
                mxGetPr(*out3)[i + n * c] = -(100.0 * static_cast<double>(c) + static_cast<double>(i));
            }
        }
        for (mwSize c = 0; c < k; ++c) mxGetPr(*out4)[c] = static_cast<double>(c);
    }
    mlfAssign(out5, mxCreateString(error));
    mlfRestorePreviousContext(4, 5, out2, out3, out4, out5, in1, in2, in3, in4, in5);
    Inside.fetch_sub(1);
    return mlfReturnValue(grid);
}
#endif
