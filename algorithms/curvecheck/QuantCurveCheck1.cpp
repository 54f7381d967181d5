// libQuantCurveCheck1.so: lists the amplification curves of a run that cannot be analysed, each with a numbered
// reason (empty readings, unequal sizes, a flat curve, missing readings, too few cycles, and readings that cannot
// be analysed: not a number, infinite, a spike, a clipped top, a fall through the run).

#include "algorithms/common/CurveScreen.h"
#include "algorithms/curvecheck/CurveCheckDriver.h"
#include "platform/mx/mclVersion.h"

TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace QuantCurveCheck1 {

using namespace CalibFrame;
using namespace CurveCheck;

const char Library[] = "QuantCurveCheck1";

// ---- module of the driver
TConst Empty, DriverFailed;
void StartValidate() {
    Empty.Make(mclCreateEmptyArray());
    DriverFailed.Make(mxCreateString("Matlab Error in QuantCurveValidate"));
}
void StopValidate() {
    DriverFailed.Drop();
    Empty.Drop();
}

// ---- module of the per-curve check
TConst NoText, EmptyCycles, EmptyFluors, Unequal, Flat, MissingData, TooShort, SampleFailed, FlatLimit, MaxStep,
    MaxGapCount, MinReadings, NotANumber, Infinite, Spike, Saturated, Falling;
void StartSample() {
    NoText.Make(mxCreateString(""));
    EmptyCycles.Make(mxCreateString("Empty Cycles Array"));
    EmptyFluors.Make(mxCreateString("Empty Fluorescence Array"));
    Unequal.Make(mxCreateString("Cycle and Fluorescence data matrices must be identically sized"));
    Flat.Make(mxCreateString("Fluorescence is constant"));
    MissingData.Make(mxCreateString("Too much missing fluorescence acquisition data"));
    TooShort.Make(mxCreateString("At least 11 cycles of data are required"));
    SampleFailed.Make(mxCreateString("Matlab Error in QuantCurveValidateSample"));
    FlatLimit.Make(mlfScalar(2.220446049250313e-13));
    MaxStep.Make(mlfScalar(2));
    MaxGapCount.Make(mlfScalar(1));
    MinReadings.Make(mlfScalar(11));
    NotANumber.Make(mxCreateString("Fluorescence reading is not a number"));
    Infinite.Make(mxCreateString("Fluorescence reading is infinite"));
    Spike.Make(mxCreateString("Fluorescence has a spike"));
    Saturated.Make(mxCreateString("Fluorescence is saturated"));
    Falling.Make(mxCreateString("Fluorescence falls through the run"));
}
void StopSample() {
    Falling.Drop();
    Saturated.Drop();
    Spike.Drop();
    Infinite.Drop();
    NotANumber.Drop();
    MinReadings.Drop();
    MaxGapCount.Drop();
    MaxStep.Drop();
    FlatLimit.Drop();
    SampleFailed.Drop();
    TooShort.Drop();
    MissingData.Drop();
    Flat.Drop();
    Unequal.Drop();
    EmptyFluors.Drop();
    EmptyCycles.Drop();
    NoText.Drop();
}

const char* const SampleIn[] = {"Cycles", "Fluors"};
const char* const SampleOut[] = {"ErrCode", "ErrMsg"};
void SampleBody(int nargout, mxArray** out, mxArray* const* in);
const TRoutine Sample{Library, "QuantCurveValidateSample", 1, 2, 2, SampleOut, SampleBody, SampleIn};

const char* const ValidateIn[] = {"Cycle", "Fluor"};
const char* const ValidateOut[] = {"SampleIdx", "ErrCodes", "ErrMsgs"};
void ValidateBody(int nargout, mxArray** out, mxArray* const* in);
const TRoutine Validate{Library, "QuantCurveValidate", 1, 2, 3, ValidateOut, ValidateBody, ValidateIn};

// The tests after the sizes, on the per-vector values of the fluorescence and of the cycles (these read only
// when the fluorescence is not flat), with length(Fluors).
template <class CyclesOf> double Tests(const TColumns& f, CyclesOf cyclesOf, double length, const TConst*& text) {
    const double flat = Num(FlatLimit), maxStep = Num(MaxStep), maxGaps = Num(MaxGapCount);
    if (AllHold(f, 1, Span, [&](double s) { return s < flat; })) return text = &Flat, 5;
    const TColumns c = cyclesOf();
    if (AllHold(c, 2, LargestStep, [&](double s) { return s > maxStep; })) return text = &MissingData, 6;
    // sum of an empty step list is 0 per vector.
    if (AllHold(c, 1, [](const TColumns& x, mwSize j) { return StepsAbove(x, j, 1); },
                [&](double n) { return n > maxGaps; }))
        return text = &MissingData, 7;
    if (length < Num(MinReadings)) return text = &TooShort, 8;
    // The readings of each curve on their own: the first fault of the first curve that has one.
    for (mwSize j = 0; j < f.Count; ++j) {
        switch (CurveScreen::Fault(f.P + j * f.Length, f.Length)) {
        case CurveScreen::TFault::None: break;
        case CurveScreen::TFault::NotANumber: return text = &NotANumber, 9;
        case CurveScreen::TFault::Infinite: return text = &Infinite, 10;
        case CurveScreen::TFault::Spike: return text = &Spike, 11;
        case CurveScreen::TFault::Saturated: return text = &Saturated, 12;
        case CurveScreen::TFault::Falling: return text = &Falling, 13;
        }
    }
    return 0;
}

// The first failing test decides.
double Check(mxArray* cycles, mxArray* fluors, const TConst*& text) {
    if (mxIsEmpty(cycles)) return text = &EmptyCycles, -2;
    if (mxIsEmpty(fluors)) return text = &EmptyFluors, -3;
    if (!SameSize(fluors, cycles)) return text = &Unequal, -4;
    return Tests(Columns(fluors), [&] { return Columns(cycles); }, LengthOf(fluors), text);
}

// The same on an m x 1 column of cycles and an n x 1 column of fluorescence.
double CheckColumn(const double* cycles, mwSize m, const double* fluors, mwSize n, const TConst*& text) {
    if (m == 0) return text = &EmptyCycles, -2;
    if (n == 0) return text = &EmptyFluors, -3;
    if (m != n) return text = &Unequal, -4;
    return Tests(OneColumn(fluors, n), [&] { return OneColumn(cycles, m); }, static_cast<double>(n), text);
}

void SampleBody(int, mxArray** out, mxArray* const* in) {
    RunSample(Sample, Check, NoText, SampleFailed, out, in);
}

} // namespace QuantCurveCheck1

using namespace QuantCurveCheck1;

TN_FRAME_MLF(QuantCurveValidateSample, Sample, (mxArray * *ErrMsg, mxArray* Cycles, mxArray* Fluors), ErrMsg,
             Cycles, Fluors)
TN_FRAME_MLX(QuantCurveValidateSample, Sample)
TN_FRAME_MLF(QuantCurveValidate, Validate,
             (mxArray * *ErrCodes, mxArray** ErrMsgs, mxArray* Cycle, mxArray* Fluor), ErrCodes, ErrMsgs, Cycle,
             Fluor)
TN_FRAME_MLX(QuantCurveValidate, Validate)

namespace QuantCurveCheck1 {

void ValidateBody(int nargout, mxArray** out, mxArray* const* in) {
    RunDriver({&Validate, mlfQuantCurveValidateSample, &DriverFailed, &Empty, CheckColumn}, nargout, out, in);
}

// The whole library from one table: no math-library module, one module per routine in table order.
const TLibraryDecl Declaration{
    Library,
    {{&Validate, mlxQuantCurveValidate}, {&Sample, mlxQuantCurveValidateSample}},
    {},
    {},
    {{StartValidate, StopValidate}, {StartSample, StopSample}},
};

} // namespace QuantCurveCheck1

TN_FRAME_START_STOP(QuantCurveCheck1, QuantCurveCheck1::Declaration)
