// A standard-curve library of the tests' own, with the entry of the real one: it records the shapes and first
// values of what it was given and answers with the Cps to calculate as the log concentrations, the known Cps as
// the efficiencies, the first anchor Cp (or 0) as the fit error and the Cps to calculate above 30 as extrapolated
// (2 for one of them). The method code chooses a failure: 7 answers an error text whose only line break ends it,
// 8 a text of two lines, 9 an empty fit error.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"

#include <cstring>

TN_EXPORT_FILE_VERSION("15.0.1-probe");

namespace {
// Per input: rows, columns, first element (-1 when empty); then the method code.
double Seen[7 * 3 + 1] = {};
char Debug[512] = {};

double At(const mxArray* a, mwSize i) { return a && mxGetNumberOfElements(a) > i && mxGetPr(a) ? mxGetPr(a)[i] : -1; }

mxArray* Copy(const mxArray* a) {
    const mwSize n = a ? mxGetNumberOfElements(a) : 0;
    mxArray* out = mxCreateDoubleMatrix(1, n, mxREAL);
    for (mwSize k = 0; k < n; ++k) mxGetPr(out)[k] = mxGetPr(a)[k];
    return out;
}
} // namespace

#define TN_EXPORT extern "C" __attribute__((visibility("default")))
#define TN_CAT2(a, b) a##b
#define TN_CAT(a, b) TN_CAT2(a, b)

TN_EXPORT void TN_CAT(TN_PROBE_BASE, Initialize)() {}
TN_EXPORT void TN_CAT(TN_PROBE_BASE, Terminate)() {}

TN_EXPORT void TnStdCurveProbeSeen(double* values, char* debug) {
    std::memcpy(values, Seen, sizeof Seen);
    std::strcpy(debug, Debug);
}

TN_EXPORT mxArray* mlfStdCurve_Interface(mxArray** efficiency, mxArray** fitError, mxArray** sampleFlag,
                                         mxArray** linkConc, mxArray** slope, mxArray** yIntercept, mxArray** errMsg,
                                         mxArray* cpStd, mxArray* logConcStd, mxArray* cpOut, mxArray* cpInRun,
                                         mxArray* logConcInRun, mxArray* method, mxArray* debugFile) {
    mxArray* in[6] = {cpStd, logConcStd, cpOut, cpInRun, logConcInRun, method};
    for (int k = 0; k < 6; ++k) {
        Seen[3 * k] = static_cast<double>(mxGetM(in[k]));
        Seen[3 * k + 1] = static_cast<double>(mxGetN(in[k]));
        Seen[3 * k + 2] = At(in[k], 0);
    }
    Seen[18] = At(logConcInRun, 1);
    Seen[19] = static_cast<double>(mxGetNumberOfElements(cpInRun));
    Seen[21] = mxGetScalar(method);
    Debug[0] = 0;
    if (char* text = mxArrayToString(debugFile)) {
        std::strncpy(Debug, text, sizeof Debug - 1);
        mxFree(text);
    }
    const int code = static_cast<int>(mxGetScalar(method));
    const char* error = code == 7 ? "Only line\r\n" : code == 8 ? "Error 6520: the head\r\nthe fit failed" : "";
    *errMsg = mxCreateString(error);
    *efficiency = Copy(cpStd);
    *fitError = code == 9 ? mxCreateDoubleMatrix(0, 0, mxREAL) : mxCreateDoubleScalar(At(cpInRun, 0) < 0 ? 0 : At(cpInRun, 0));
    const mwSize n = mxGetNumberOfElements(cpOut);
    *sampleFlag = mxCreateDoubleMatrix(1, n, mxREAL);
    for (mwSize k = 0; k < n; ++k) mxGetPr(*sampleFlag)[k] = mxGetPr(cpOut)[k] > 30 ? (k % 2 ? 2 : 1) : 0;
    *linkConc = mxCreateDoubleScalar(0.25);
    *slope = mxCreateDoubleScalar(-3.5);
    *yIntercept = mxCreateDoubleScalar(40);
    return Copy(cpOut);
}
