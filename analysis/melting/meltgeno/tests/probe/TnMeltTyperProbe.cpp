// A library of the tests' own with the melt-genotyping entry: it records what the entry was given (per input:
// rows, columns, text, values) and answers what the test scripted through TnMeltTyperProbeScript.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/MxProbe.h"

#include <cstring>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION("2.0.7-probe");

#define TN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using TInput = TnTest::TProbeInput;
std::vector<TInput> Seen;
int Calls = 0;

struct TOutput {
    std::vector<double> Values;
    mwSize Rows = 0, Cols = 0;
    std::string Text;
    bool IsText = false;
};
TOutput Script[5];

mxArray* Output(int k) {
    const TOutput& o = Script[k];
    if (o.IsText) return mxCreateString(o.Text.c_str());
    mxArray* a = mxCreateDoubleMatrix(o.Rows, o.Cols, mxREAL);
    if (!o.Values.empty()) std::memcpy(mxGetPr(a), o.Values.data(), o.Values.size() * sizeof(double));
    return a;
}
} // namespace

TN_EXPORT void TnMeltTyperProbeInitialize() {}
TN_EXPORT void TnMeltTyperProbeTerminate() {}

// Output k (0 the sample information .. 4 the error text): values of rows x cols in column order, or a text.
TN_EXPORT void TnMeltTyperProbeScript(int k, const double* values, int rows, int cols, const char* text) {
    TOutput& o = Script[k];
    o.IsText = text != nullptr;
    o.Text = text ? text : "";
    o.Rows = static_cast<mwSize>(rows);
    o.Cols = static_cast<mwSize>(cols);
    o.Values.assign(values, values + rows * cols);
}

// Input i of the last call: presence, rows, columns, text or not in head[0..3]; its text; its values (up to
// max); answers the number of values, -1 for no such input. The call count in head[4].
TN_EXPORT int TnMeltTyperProbeInput(int i, double* head, char* text, int maxText, double* values, int max) {
    head[4] = Calls;
    return TnTest::CopyProbeInput(Seen, i, head, text, maxText, values, max);
}

TN_EXPORT mxArray* mlfMeltTyper_Interface2(mxArray** nGroups, mxArray** stdSet, mxArray** range, mxArray** err,
                                           mxArray* i1, mxArray* i2, mxArray* i3, mxArray* i4, mxArray* i5,
                                           mxArray* i6, mxArray* i7, mxArray* i8, mxArray* i9, mxArray* i10,
                                           mxArray* i11, mxArray* i12, mxArray* i13, mxArray* i14) {
    ++Calls;
    mlfEnterNewContext(4, 14, nGroups, stdSet, range, err, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14);
    Seen = TnTest::ProbeInputsOf({i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(0));
    mlfAssign(nGroups, Output(1));
    mlfAssign(stdSet, Output(2));
    mlfAssign(range, Output(3));
    mlfAssign(err, Output(4));
    mlfRestorePreviousContext(4, 14, nGroups, stdSet, range, err, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13,
                              i14);
    return mlfReturnValue(result);
}
