// libMeltCurveCheck1.so: lists the melt curves of a run that cannot be analysed, each with a numbered reason
// (empty readings, unequal sizes, a flat curve, too narrow a temperature range, a gap in the temperatures).

#include "algorithms/curvecheck/CurveCheckDriver.h"
#include "platform/mx/mclVersion.h"

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace MeltCurveCheck1 {

using namespace CalibFrame;
using namespace CurveCheck;

const char Library[] = "MeltCurveCheck1";

// ---- module of the driver
TConst Empty, DriverFailed;
void StartValidate() {
    Empty.Make(mclCreateEmptyArray());
    DriverFailed.Make(mxCreateString("Matlab Error in MeltCurveValidate"));
}
void StopValidate() {
    DriverFailed.Drop();
    Empty.Drop();
}

// ---- module of the per-curve check
TConst NoText, EmptyTemps, EmptyFluors, Unequal, Flat, Narrow, Gap, SampleFailed, FlatLimit, MinRange, MaxStep;
void StartSample() {
    NoText.Make(mxCreateString(""));
    EmptyTemps.Make(mxCreateString("Empty Temperature Array"));
    EmptyFluors.Make(mxCreateString("Empty Fluorescence Array"));
    Unequal.Make(mxCreateString("Temperatures and Fluorescence data matrices must be identically sized"));
    Flat.Make(mxCreateString("Fluorescence is constant"));
    Narrow.Make(mxCreateString("Temperature range < 15 degrees"));
    Gap.Make(mxCreateString("Temperature gap in data > 3 degrees"));
    SampleFailed.Make(mxCreateString("Matlab Error in MeltCurveValidateSample"));
    FlatLimit.Make(mlfScalar(2.220446049250313e-13));
    MinRange.Make(mlfScalar(15));
    MaxStep.Make(mlfScalar(3));
}
void StopSample() {
    MaxStep.Drop();
    MinRange.Drop();
    FlatLimit.Drop();
    SampleFailed.Drop();
    Gap.Drop();
    Narrow.Drop();
    Flat.Drop();
    Unequal.Drop();
    EmptyFluors.Drop();
    EmptyTemps.Drop();
    NoText.Drop();
}

const char* const SampleIn[] = {"Temps", "Fluors"};
const char* const SampleOut[] = {"ErrCode", "ErrMsg"};
void SampleBody(int nargout, mxArray** out, mxArray* const* in);
const TRoutine Sample{Library, "MeltCurveValidateSample", 1, 2, 2, SampleOut, SampleBody, SampleIn};

const char* const ValidateIn[] = {"Temp", "Fluor"};
const char* const ValidateOut[] = {"SampleIdx", "ErrCodes", "ErrMsgs"};
void ValidateBody(int nargout, mxArray** out, mxArray* const* in);
const TRoutine Validate{Library, "MeltCurveValidate", 1, 2, 3, ValidateOut, ValidateBody, ValidateIn};

// The tests after the sizes, on the per-vector values of the fluorescence and of the temperatures (these read
// only when the fluorescence is not flat).
template <class TempsOf> double Tests(const TColumns& f, TempsOf tempsOf, const TConst*& text) {
    const double flat = Num(FlatLimit), minRange = Num(MinRange), maxStep = Num(MaxStep);
    if (AllHold(f, 1, Span, [&](double s) { return s < flat; })) return text = &Flat, 5;
    const TColumns t = tempsOf();
    if (AllHold(t, 1, Span, [&](double s) { return s < minRange; })) return text = &Narrow, 6;
    if (AllHold(t, 2, LargestStep, [&](double s) { return s > maxStep; })) return text = &Gap, 7;
    return 0;
}

// The first failing test decides; no test of the number of readings or of gaps.
double Check(mxArray* temps, mxArray* fluors, const TConst*& text) {
    if (mxIsEmpty(temps)) return text = &EmptyTemps, -2;
    if (mxIsEmpty(fluors)) return text = &EmptyFluors, -3;
    if (!SameSize(fluors, temps)) return text = &Unequal, -4;
    return Tests(Columns(fluors), [&] { return Columns(temps); }, text);
}

// The same on an m x 1 column of temperatures and an n x 1 column of fluorescence.
double CheckColumn(const double* temps, mwSize m, const double* fluors, mwSize n, const TConst*& text) {
    if (m == 0) return text = &EmptyTemps, -2;
    if (n == 0) return text = &EmptyFluors, -3;
    if (m != n) return text = &Unequal, -4;
    return Tests(OneColumn(fluors, n), [&] { return OneColumn(temps, m); }, text);
}

void SampleBody(int, mxArray** out, mxArray* const* in) {
    RunSample(Sample, Check, NoText, SampleFailed, out, in);
}

} // namespace MeltCurveCheck1

using namespace MeltCurveCheck1;

TN_FRAME_MLF(MeltCurveValidateSample, Sample, (mxArray * *ErrMsg, mxArray* Temps, mxArray* Fluors), ErrMsg,
             Temps, Fluors)
TN_FRAME_MLX(MeltCurveValidateSample, Sample)
TN_FRAME_MLF(MeltCurveValidate, Validate,
             (mxArray * *ErrCodes, mxArray** ErrMsgs, mxArray* Temp, mxArray* Fluor), ErrCodes, ErrMsgs, Temp,
             Fluor)
TN_FRAME_MLX(MeltCurveValidate, Validate)

namespace MeltCurveCheck1 {

void ValidateBody(int nargout, mxArray** out, mxArray* const* in) {
    RunDriver({&Validate, mlfMeltCurveValidateSample, &DriverFailed, &Empty, CheckColumn}, nargout, out, in);
}

// The whole library from one table: no math-library module, one module per routine in table order.
const TLibraryDecl Declaration{
    Library,
    {{&Validate, mlxMeltCurveValidate}, {&Sample, mlxMeltCurveValidateSample}},
    {},
    {},
    {{StartValidate, StopValidate}, {StartSample, StopSample}},
};

} // namespace MeltCurveCheck1

TN_FRAME_START_STOP(MeltCurveCheck1, MeltCurveCheck1::Declaration)
