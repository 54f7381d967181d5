// A library of the tests' own with the three scanning entries (normalisation, temperature shift, scanning): it
// records what each entry was given (per input: present, rows, columns, text or not, the text, the values) and
// answers what the test scripted through TnScanProbeScript.

#include "platform/mx/mclVersion.h"
#include "platform/mx/mx.h"
#include "platform/testsupport/MxProbe.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

TN_EXPORT_FILE_VERSION("1.4.2-probe");

#define TN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using TInput = TnTest::TProbeInput;
struct TOutput {
    std::vector<double> Values;
    mwSize Rows = 0, Cols = 0;
    std::string Text;
    bool IsText = false;
};
// Entry 0 normalisation (7 outputs), 1 temperature shift (4), 2 scanning (4).
std::vector<TInput> Seen[3];
TOutput Script[3][7];
int Calls[3] = {};

mxArray* Output(int entry, int k) {
    const TOutput& o = Script[entry][k];
    if (o.IsText) return mxCreateString(o.Text.c_str());
    mxArray* a = mxCreateDoubleMatrix(o.Rows, o.Cols, mxREAL);
    if (!o.Values.empty()) std::memcpy(mxGetPr(a), o.Values.data(), o.Values.size() * sizeof(double));
    return a;
}

void Record(int entry, std::initializer_list<mxArray*> ins) {
    ++Calls[entry];
    Seen[entry] = TnTest::ProbeInputsOf(ins);
}
} // namespace

TN_EXPORT void TnScanProbeInitialize() {}
TN_EXPORT void TnScanProbeTerminate() {}

// Output k of an entry: values of rows x cols in column order, or a text.
TN_EXPORT void TnScanProbeScript(int entry, int k, const double* values, int rows, int cols, const char* text) {
    TOutput& o = Script[entry][k];
    o.IsText = text != nullptr;
    o.Text = text ? text : "";
    o.Rows = static_cast<mwSize>(rows);
    o.Cols = static_cast<mwSize>(cols);
    o.Values.assign(values, values + rows * cols);
}

// Input i of an entry's last call: presence, rows, columns, text or not in head[0..3], the call count in
// head[4]; its text; its values (up to max); answers the number of values, -1 for no such input.
TN_EXPORT int TnScanProbeInput(int entry, int i, double* head, char* text, int maxText, double* values, int max) {
    head[4] = Calls[entry];
    return TnTest::CopyProbeInput(Seen[entry], i, head, text, maxText, values, max);
}

TN_EXPORT mxArray* mlfScanningNorm_Interface(mxArray** o2, mxArray** o3, mxArray** o4, mxArray** o5, mxArray** o6,
                                             mxArray** o7, mxArray* i1, mxArray* i2, mxArray* i3, mxArray* i4,
                                             mxArray* i5, mxArray* i6, mxArray* i7, mxArray* i8, mxArray* i9,
                                             mxArray* i10) {
    mlfEnterNewContext(6, 10, o2, o3, o4, o5, o6, o7, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10);
    Record(0, {i1, i2, i3, i4, i5, i6, i7, i8, i9, i10});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(0, 0));
    mxArray** outs[] = {o2, o3, o4, o5, o6, o7};
    for (int k = 0; k < 6; ++k) mlfAssign(outs[k], Output(0, k + 1));
    mlfRestorePreviousContext(6, 10, o2, o3, o4, o5, o6, o7, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10);
    return mlfReturnValue(result);
}

TN_EXPORT mxArray* mlfScanningTShift_Interface(mxArray** o2, mxArray** o3, mxArray** o4, mxArray* i1, mxArray* i2,
                                               mxArray* i3, mxArray* i4, mxArray* i5, mxArray* i6) {
    mlfEnterNewContext(3, 6, o2, o3, o4, i1, i2, i3, i4, i5, i6);
    Record(1, {i1, i2, i3, i4, i5, i6});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(1, 0));
    mlfAssign(o2, Output(1, 1));
    mlfAssign(o3, Output(1, 2));
    mlfAssign(o4, Output(1, 3));
    mlfRestorePreviousContext(3, 6, o2, o3, o4, i1, i2, i3, i4, i5, i6);
    return mlfReturnValue(result);
}

TN_EXPORT mxArray* mlfScanning_Interface(mxArray** o2, mxArray** o3, mxArray** o4, mxArray* i1, mxArray* i2,
                                         mxArray* i3, mxArray* i4, mxArray* i5, mxArray* i6, mxArray* i7, mxArray* i8,
                                         mxArray* i9, mxArray* i10, mxArray* i11, mxArray* i12, mxArray* i13,
                                         mxArray* i14, mxArray* i15) {
    mlfEnterNewContext(3, 15, o2, o3, o4, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14, i15);
    Record(2, {i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14, i15});
    mxArray* result = nullptr;
    mlfAssign(&result, Output(2, 0));
    mlfAssign(o2, Output(2, 1));
    mlfAssign(o3, Output(2, 2));
    mlfAssign(o4, Output(2, 3));
    mlfRestorePreviousContext(3, 15, o2, o3, o4, i1, i2, i3, i4, i5, i6, i7, i8, i9, i10, i11, i12, i13, i14, i15);
    return mlfReturnValue(result);
}
