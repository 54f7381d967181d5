// A compiled algorithm library of the tests' own, built in three forms: whole ("TnTestAlgo1"), without its
// termination entry ("TnTestAlgoNoTerm") and without a version text ("TnTestAlgoNoVersion").
//   mlfTnScale(&error, values, factor, debugFile) -> values * factor; the error text output is not empty
//   (user text, CR LF, detail) for empty values; a NaN factor is a run-time error outside any trap.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"

#include <cmath>
#include <cstdio>

#define TN_CAT2(a, b) a##b
#define TN_CAT(a, b) TN_CAT2(a, b)

#ifndef TN_NO_VERSION
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);
#endif

namespace {
int Initialized = 0;
int Terminated = 0;
} // namespace

extern "C" {

__attribute__((visibility("default"))) void TN_CAT(TN_ALGO_BASE, Initialize)() { ++Initialized; }
#ifndef TN_NO_TERMINATE
__attribute__((visibility("default"))) void TN_CAT(TN_ALGO_BASE, Terminate)() { ++Terminated; }
#endif
__attribute__((visibility("default"))) int TN_CAT(TN_ALGO_BASE, Counts)(int* terminated) {
    if (terminated) *terminated = Terminated;
    return Initialized;
}

__attribute__((visibility("default"))) mxArray* mlfTnScale(mxArray** error, mxArray* values, mxArray* factor,
                                                          mxArray* debugFile) {
    mlfEnterNewContext(1, 3, error, values, factor, debugFile);
    mxArray* result = nullptr;
    const double f = mxGetScalar(factor);
    if (std::isnan(f)) {
        mlfRestorePreviousContext(1, 3, error, values, factor, debugFile);
        mlfError("TnScale: the factor is not a number.");
    }
    if (mxIsEmpty(values)) {
        mlfAssign(error, mxCreateString("The values are missing.\r\nTnScale: no values were given."));
        mlfAssign(&result, mclCreateEmptyArray());
    } else {
        mlfAssign(error, mxCreateString(""));
        const mwSize n = mxGetNumberOfElements(values);
        mlfAssign(&result, mxCreateNumericArray(mxGetNumberOfDimensions(values), mxGetDimensions(values),
                                                mxDOUBLE_CLASS, mxREAL));
        const double* in = mxGetPr(values);
        double* out = mxGetPr(result);
        for (mwSize i = 0; i < n; ++i) out[i] = in[i] * f;
    }
    if (char* path = mxArrayToString(debugFile)) {
        if (*path)
            if (std::FILE* file = std::fopen(path, "w")) {
                std::fputs("TnScale\n", file);
                std::fclose(file);
            }
        mxFree(path);
    }
    mlfRestorePreviousContext(1, 3, error, values, factor, debugFile);
    return mlfReturnValue(result);
}

} // extern "C"
