// libMetaCaller12.so: final calls of a run's curves that take its controls into account. MetaCall_Interface
// checks its inputs (a failed check is raised to the caller as the run time's error), judges every control curve
// by itself, spreads failures between related controls and calls every unknown sample: its own call when all
// controls that apply to it passed (or none applies), "invalid" when any failed. IsIntInRange tests whether
// numbers are whole and within a range.

#include "algorithms/common/ArrayValues.h"
#include "algorithms/common/CalibFrame.h"
#include "platform/mx/mclVersion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

// Twelve per-curve inputs become one meta call and one control state per curve. MetaCallBody
// validates everything first, then works in a fixed sequence: each control's own verdict, three
// passes that carry failures among controls, and last the unknown samples, which read the settled
// control verdicts. Its checks reuse IntInRange, which is also exported as an entry of its own
// through a wrapper that opens a context. Both rely on constants that exist only between start and
// stop of the library.
TN_EXPORT_FILE_VERSION(TN_LIBRARY_VERSION);

namespace MetaCaller12 {

using namespace CalibFrame;
using namespace ArrayValues;

const char Library[] = "MetaCaller12";

// Type codes and call codes (one numbering for calls, meta calls and control states).
constexpr double TIgnore = 0, TUnknown = 1, TPosCtrl = 2, TNegCtrl = 3, TIntCPCtrl = 4, TExtCPCtrl = 5;
// A call of 0 is valid input but has no name here: it passes neither a positive nor a negative
// control. Meta calls therefore run from -1 to 5, control states from 3 to 6.
constexpr double Negative = -1, Positive = 1, Invalid = 2, Success = 3, Failure = 4, Ignored = 5, None = 6;

// ---- module constants
TConst WrongCount, InvalidRange;
// MetaCall_Interface depends on these texts too, since its checks run through IntInRange, so this
// module must be started for that routine as well.
void StartRange() {
    WrongCount.Make(mxCreateString("Error: wrong number of input items."));
    InvalidRange.Make(mxCreateString("Error: invalid range."));
}
void StopRange() {
    InvalidRange.Drop();
    WrongCount.Drop();
}
TConst NoLimit;
void StartMetaCall() {
    NoLimit.Make(mlfScalar(mxGetInf()));
}
void StopMetaCall() {
    NoLimit.Drop();
}

// ---- IsIntInRange: whole numbers, within [low high] when a range is given. Never raises: a failure is the
// text of the error output, the answer keeping what it held when the error struck.

mxArray* IntInRange(const std::vector<mxArray*>& in, std::string& errMsg) {
    // The answer starts as scalar 0, so a wrong input count or a non-numeric first input yields a
    // single 0. The wrong count also sets the error text; the non-numeric input does not.
    errMsg.clear();
    TVar answer;
    answer = mlfScalar(0);
    // Inside this context mlfError arrives as an ERunTime that the handler below turns into text.
    // The early return has to leave the context itself, as it skips the normal end.
    const int token = mclEnterTryContext();
    try {
        if (in.size() != 1 && in.size() != 2) mlfError(Text(WrongCount).c_str());
        mxArray* number = in[0];
        if (!number || !mxIsNumeric(number)) {
            mclLeaveTryContext(token);
            return mlfReturnValue(answer.A ? mxDuplicateArray(answer) : nullptr);
        }
        // NaN is unequal to its own rounding and counts as not whole, while an infinity rounds to
        // itself and counts as whole: [NaN Inf] gives [0 1].
        std::vector<double> v = Doubles(number);
        std::vector<double> whole(v.size());
        for (std::size_t k = 0; k < v.size(); ++k)
            whole[k] = std::round(v[k]) == v[k] ? 1 : 0;
        // Stored before the range is looked at, so a bad range still returns the whole-number
        // result: [1 7] with range [5 0] gives [1 1] along with the range error.
        answer = NewArray(DimsOf(number), whole);
        if (in.size() == 2) {
            mxArray* range = in[1];
            // The size test must come before the limits are compared, because r stays empty for
            // anything but two numbers. Equal limits are accepted; a NaN limit is not, as its
            // comparison is false.
            bool valid = range && mxIsNumeric(range) && mxGetNumberOfDimensions(range) == 2 &&
                         ((mxGetM(range) == 1 && mxGetN(range) == 2) || (mxGetM(range) == 2 && mxGetN(range) == 1));
            const std::vector<double> r = valid ? Doubles(range) : std::vector<double>{};
            valid = valid && r[1] >= r[0];
            if (!valid) mlfError(Text(InvalidRange).c_str());
            for (std::size_t k = 0; k < v.size(); ++k)
                whole[k] = whole[k] != 0 && v[k] >= r[0] && v[k] <= r[1] ? 1 : 0;
            answer = NewArray(DimsOf(number), whole);
        }
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        errMsg = mlfLasterr();
    }
    return mlfReturnValue(mxDuplicateArray(answer));
}

// all(IsIntInRange(values, [low high])).
bool AllIntInRange(const std::vector<double>& values, double low, double high) {
    // An empty list passes, as nothing in it can fail. The error text is dropped, so low must not
    // exceed high: with a reversed range the values would be judged on wholeness alone.
    TVar v, r;
    v = NewColumn(values);
    r = NewRow({low, high});
    std::string err;
    TVar answer;
    answer = IntInRange({v, r}, err);
    for (double x : Doubles(answer))
        if (x == 0) return false;
    return true;
}

// ---- MetaCall_Interface (12 inputs, 3 outputs; no trap: a failed check is raised)

void MetaCallBody(int nargout, mxArray** out, mxArray* const* in);
const char* const MetaCallIn[] = {"Position", "Channel", "ReplicateOf", "Target", "SampleID", "Type",
                                  "CPRange", "CP", "CPFlag", "ConcRange", "Conc", "Call"};
const char* const MetaCallOut[] = {"MetaCall", "Control", "ErrMsg"};
const TRoutine MetaCall{Library, "MetaCall_Interface", 173, 12, 3, MetaCallOut, MetaCallBody, MetaCallIn};

[[noreturn]] void Fail(const char* text) {
    mlfError(text);
}

// A C x 2 range: its size, no row reversed, no negative limit; rows [0 0] become [-Inf Inf].
struct TRange {
    std::vector<double> Lo, Hi;
};
// The matrix is stored by columns: the first C numbers are lower limits, the rest upper ones, and
// the shape must be tested before this split. With C = 4, {0,20,0,0,0,30,0,0} gives the second
// curve [20 30]. All rows are tested for reversal before any is tested for negative limits, which
// decides the error reported.
TRange CheckRange(mxArray* a, std::size_t C, const char* shape, const char* reversed, const char* negative) {
    const std::vector<double> v = Doubles(a);
    if (mxGetNumberOfDimensions(a) != 2 || mxGetM(a) != C || mxGetN(a) != 2) Fail(shape);
    TRange r;
    r.Lo.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(C));
    r.Hi.assign(v.begin() + static_cast<std::ptrdiff_t>(C), v.end());
    for (std::size_t k = 0; k < C; ++k)
        if (r.Hi[k] < r.Lo[k]) Fail(reversed);
    for (std::size_t k = 0; k < C; ++k)
        if (r.Lo[k] < 0 || r.Hi[k] < 0) Fail(negative);
    // This has to follow the negative-limit test, which would reject the -Inf put in here.
    for (std::size_t k = 0; k < C; ++k)
        if (r.Lo[k] == 0 && r.Hi[k] == 0) {
            r.Lo[k] = -Num(NoLimit);
            r.Hi[k] = Num(NoLimit);
        }
    return r;
}

std::vector<double> Column(const TRoutine& r, mxArray* const* in, int k) {
    return Doubles(Input(r, in, k));
}

// The crossing-point test of one curve: by flag, a crossing point below the upper limit of a range starting at
// 0 (-1), within the range (0), an infinite crossing point within it (1), never (2).
double IsCPInRange(double cp, double flag, double lo, double hi) {
    // Flag -1 excludes the upper limit and flag 0 includes it: against [0 30] a crossing point of
    // 30 fails the first and passes the second. Flag 1 ignores cp and needs an infinite upper
    // limit, which a row given as [0 0] has by now.
    if (flag == -1) return lo == 0 && cp < hi ? 1 : 0;
    if (flag == 0) return lo <= cp && cp <= hi ? 1 : 0;
    if (flag == 1) return lo <= mxGetInf() && mxGetInf() <= hi ? 1 : 0;
    return 0;
}

// The order of the checks decides which error a caller sees when several inputs are bad;
// ReplicateOf comes last although it is the third input. Outputs are set only at the end, so a
// failed check leaves them untouched.
void MetaCallBody(int, mxArray** out, mxArray* const* in) {
    mxArray* positionArray = Input(MetaCall, in, 0);
    {
        const std::vector<mwSize> d = DimsOf(positionArray);
        if (*std::min_element(d.begin(), d.end()) > 1) Fail("Position must be vector");
    }
    const std::vector<double> position = Doubles(positionArray);
    const std::size_t C = position.size();
    // Distinct positions, counted in S as the upper bound for ReplicateOf: positions 1, 2, 3, 1
    // give S = 3. The comparison puts NaN last because a plain less-than is no valid ordering for
    // sort when NaN is present.
    std::vector<double> labels = position;
    std::sort(labels.begin(), labels.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    labels.erase(std::unique(labels.begin(), labels.end(), [](double a, double b) { return a == b; }), labels.end());
    const double S = static_cast<double>(labels.size());

    // Only the number of channels matters; their values have no influence on the result.
    if (Column(MetaCall, in, 1).size() != C) Fail("Different number of Channel and Position labels.");
    // An empty Target puts all curves on target 1, and an empty SampleID likewise gives them one
    // sample, so that input then separates no curves.
    std::vector<double> target = Column(MetaCall, in, 3);
    if (target.empty()) target.assign(C, 1.0);
    if (target.size() != C) Fail("Different number of Target and Position labels.");
    std::vector<double> sampleID = Column(MetaCall, in, 4);
    if (sampleID.empty()) sampleID.assign(C, 1.0);
    if (sampleID.size() != C) Fail("Different number of SampleID and Position labels.");
    const std::vector<double> type = Column(MetaCall, in, 5);
    if (type.size() != C) Fail("Different number of Type and Position labels.");
    if (!AllIntInRange(type, 0, 5)) Fail("Invalid Type value");
    const TRange cpRange = CheckRange(Input(MetaCall, in, 6), C, "Incorrect size/shape of CPRange",
                                      "Upper limit of CPRange greater than lower limit",
                                      "Negative CPRange limits not allowed");
    const std::vector<double> cp = Column(MetaCall, in, 7);
    if (cp.size() != C) Fail("Different number of CP values and Positions.");
    for (double x : cp)
        if (x < 0) Fail("Negative CP not allowed");
    const std::vector<double> cpFlag = Column(MetaCall, in, 8);
    if (cpFlag.size() != C) Fail("Different number of CPFlag values and Positions.");
    if (!AllIntInRange(cpFlag, -1, 2)) Fail("Invalid CPFlag value");
    const TRange concRange = CheckRange(Input(MetaCall, in, 9), C, "Incorrect size/shape of ConcRange",
                                        "Upper limit of ConcRange greater than lower limit",
                                        "Negative ConcRange limits not allowed");
    const std::vector<double> conc = Column(MetaCall, in, 10);
    if (conc.size() != C) Fail("Different number of Concentration values and Positions.");
    for (double x : conc)
        if (x < 0) Fail("Negative Concentration not allowed");
    const std::vector<double> call = Column(MetaCall, in, 11);
    if (call.size() != C) Fail("Different number of Call values and Positions.");
    if (!AllIntInRange(call, -1, 1)) Fail("Invalid Call value");
    // Valid labels are -1 or a whole number from 1 to S; the range check lets 0 through, hence the
    // extra loop. The labels are only validated: no verdict below depends on them.
    const std::vector<double> replicateOf = Column(MetaCall, in, 2);
    if (replicateOf.size() != C) Fail("Different number of ReplicateOf and Position labels.");
    if (!AllIntInRange(replicateOf, -1, S)) Fail("Invalid replicate label");
    for (double x : replicateOf)
        if (x == 0) Fail("Invalid replicate label");
    for (double label : labels) {
        std::vector<double> of;
        for (std::size_t k = 0; k < C; ++k)
            if (position[k] == label) of.push_back(replicateOf[k]);
        for (std::size_t k = 1; k < of.size(); ++k)
            if (of[k] - of[k - 1] != 0) Fail("All curves in a Sample Position must be replicates of the same Sample");
    }
    std::vector<double> replicated;
    for (double x : replicateOf)
        if (x > 0) replicated.push_back(x);
    std::sort(replicated.begin(), replicated.end());
    replicated.erase(std::unique(replicated.begin(), replicated.end()), replicated.end());
    // A position named as an original must not carry a positive label itself. Positions 1, 2, 3, 1
    // with labels 2, 3, -1, 2 fail because position 2, the original of position 1, names position
    // 3.
    for (double r : replicated)
        for (std::size_t k = 0; k < C; ++k)
            if (position[k] == r && replicateOf[k] > 0) Fail("Samples may not be Replicates of Replicates");

    // Each control judged by itself.
    std::vector<double> metaCall(C, NaN()), control(C, None);
    const auto ownTests = [&](std::size_t k) {
        return call[k] == Positive && IsCPInRange(cp[k], cpFlag[k], cpRange.Lo[k], cpRange.Hi[k]) == 1 &&
               concRange.Lo[k] <= conc[k] && conc[k] <= concRange.Hi[k];
    };
    for (std::size_t k = 0; k < C; ++k) {
        const double t = type[k];
        if (t == TIgnore) {
            metaCall[k] = Ignored;
            control[k] = Ignored;
        } else if (t == TPosCtrl || t == TExtCPCtrl) {
            metaCall[k] = ownTests(k) ? Success : Failure;
        } else if (t == TIntCPCtrl) {
            if (ownTests(k)) {
                metaCall[k] = Success;
            } else {
                // A failing internal control is excused when another curve at its position is
                // positive. Only that curve's call is looked at, not its type or verdict.
                bool otherPositive = false;
                for (std::size_t j = 0; j < C; ++j)
                    if (j != k && position[j] == position[k] && call[j] == Positive) otherPositive = true;
                metaCall[k] = otherPositive ? Success : Failure;
            }
        } else if (t == TNegCtrl) {
            metaCall[k] = call[k] == Negative ? Success : Failure;
        }
    }

    // Failures spread between related controls, each pass seeing its own earlier changes.
    const auto ofType = [&](std::initializer_list<double> types) {
        std::vector<std::size_t> list;
        for (std::size_t k = 0; k < C; ++k)
            if (std::find(types.begin(), types.end(), type[k]) != types.end()) list.push_back(k);
        return list;
    };
    const auto anyFailed = [&](const std::vector<std::size_t>& list) {
        for (std::size_t j : list)
            if (metaCall[j] == Failure) return true;
        return false;
    };
    const std::vector<std::size_t> intList = ofType({TIntCPCtrl});
    const std::vector<std::size_t> otherList = ofType({TPosCtrl, TNegCtrl, TExtCPCtrl});
    // A control with target 0 applies to every target. Only internal controls change here and only
    // the others are read, so list order is irrelevant. An internal control that failed by itself
    // while its related controls passed keeps metaCall Failure but gets control Success.
    for (std::size_t self : intList) {
        std::vector<std::size_t> ctrl;
        for (std::size_t j : otherList)
            if (target[j] == target[self] || target[j] == 0) ctrl.push_back(j);
        if (ctrl.empty()) continue;
        if (anyFailed(ctrl)) {
            metaCall[self] = Failure;
            control[self] = Failure;
        } else {
            control[self] = Success;
        }
    }
    // This must run after the previous pass: an internal control failed there now fails the
    // controls at its position, even if it had passed its own tests.
    for (std::size_t c : otherList) {
        std::vector<std::size_t> ints;
        for (std::size_t j : intList)
            if (position[j] == position[c]) ints.push_back(j);
        if (ints.empty()) continue;
        if (anyFailed(ints)) {
            metaCall[c] = Failure;
            control[c] = Failure;
        } else if (control[c] == None) {
            control[c] = Success;
        }
    }
    // A control's list normally holds the control itself, so its own failure also becomes its
    // control state: a lone positive control with crossing point 31 against [20 30] ends with 4 in
    // both outputs.
    for (std::size_t self : otherList) {
        std::vector<std::size_t> ctrl;
        for (std::size_t j : otherList)
            if ((target[j] == target[self] || target[j] == 0) && (sampleID[j] == sampleID[self] || sampleID[j] == 0))
                ctrl.push_back(j);
        if (anyFailed(ctrl)) {
            metaCall[self] = Failure;
            control[self] = Failure;
        } else if (control[self] == None) {
            control[self] = Success;
        }
    }

    // The unknown samples.
    const std::vector<std::size_t> posList = ofType({TPosCtrl}), negList = ofType({TNegCtrl}),
                                   extList = ofType({TExtCPCtrl});
    // Positive and negative controls are tied to an unknown by target, internal ones by position
    // and sample, external ones by sample alone. A 0 is a wildcard on the control's side only: an
    // unknown with target 0 matches just the positive and negative controls that have target 0.
    for (std::size_t k = 0; k < C; ++k) {
        if (type[k] != TUnknown) continue;
        std::vector<std::size_t> all;
        for (std::size_t j : posList)
            if (target[j] == target[k] || target[j] == 0) all.push_back(j);
        for (std::size_t j : negList)
            if (target[j] == target[k] || target[j] == 0) all.push_back(j);
        for (std::size_t j : intList)
            if (position[j] == position[k] && (sampleID[j] == sampleID[k] || sampleID[j] == 0)) all.push_back(j);
        for (std::size_t j : extList)
            if (sampleID[j] == sampleID[k] || sampleID[j] == 0) all.push_back(j);
        bool allPassed = true;
        for (std::size_t j : all)
            if (metaCall[j] != Success) allPassed = false;
        if (all.empty()) {
            metaCall[k] = call[k];
            control[k] = None;
        } else if (allPassed) {
            metaCall[k] = call[k];
            control[k] = Success;
        } else {
            metaCall[k] = Invalid;
            control[k] = Failure;
        }
    }
    Set(out[0], NewColumn(metaCall));
    Set(out[1], NewColumn(control));
    Set(out[2], mxCreateString(""));
}

// The first null ends the list, so callers must close it with a null of pointer type; a null first
// argument means no inputs.
std::vector<mxArray*> NullTerminated(mxArray* first, va_list ap) {
    std::vector<mxArray*> v;
    for (mxArray* a = first; a; a = va_arg(ap, mxArray*))
        v.push_back(a);
    return v;
}

// The entry of IsIntInRange: both outputs are always assigned.
mxArray* RunIntInRange(mxArray** errMsg, const std::vector<mxArray*>& in) {
    // Checked before the context is opened, so a library that is not started raises with nothing
    // to undo. From then on both ways out must restore the context.
    mclCheckLibStarted(Library);
    mlfEnterNewContext(0, 0);
    TVar answer, text;
    try {
        std::string err;
        answer = IntInRange(in, err);
        text = mxCreateString(err.c_str());
    } catch (...) {
        mlfRestorePreviousContext(0, 0);
        throw;
    }
    mlfRestorePreviousContext(0, 0);
    // Detaching the array keeps the variable from releasing what is being returned. The text is
    // detached only if the caller asked for it.
    mxArray* a = answer.A;
    answer.A = nullptr;
    if (errMsg) {
        *errMsg = mlfReturnValue(text.A);
        text.A = nullptr;
    }
    return mlfReturnValue(a);
}

} // namespace MetaCaller12

using namespace MetaCaller12;

TN_FRAME_MLF(MetaCall_Interface, MetaCall,
             (mxArray * *Control, mxArray** ErrMsg, mxArray* Position, mxArray* Channel, mxArray* ReplicateOf,
              mxArray* Target, mxArray* SampleID, mxArray* Type, mxArray* CPRange, mxArray* CP,
              mxArray* CPFlag, mxArray* ConcRange, mxArray* Conc, mxArray* Call),
             Control, ErrMsg, Position, Channel, ReplicateOf, Target, SampleID, Type, CPRange, CP, CPFlag,
             ConcRange, Conc, Call)

TN_FRAME_MLX(MetaCall_Interface, MetaCall)

TN_CALIB_EXPORT mxArray* mlfIsIntInRange(mxArray** ErrMsg, ...) {
    va_list ap;
    va_start(ap, ErrMsg);
    const std::vector<mxArray*> in = NullTerminated(va_arg(ap, mxArray*), ap);
    va_end(ap);
    return RunIntInRange(ErrMsg, in);
}

TN_CALIB_EXPORT void mlxIsIntInRange(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    mclCheckLibStarted(Library);
    // The inputs are a variable list: only the outputs are counted.
    mclCheckArgCounts("IsIntInRange", 1, nlhs, 2, nrhs, INT_MAX);
    mxArray* err = nullptr;
    // The first output slot is filled even if nlhs is 0. Without an output array the answer is
    // destroyed here, because no one would receive it.
    mxArray* answer = RunIntInRange(nlhs > 1 ? &err : nullptr, std::vector<mxArray*>(prhs, prhs + nrhs));
    if (plhs) {
        plhs[0] = answer;
        if (nlhs > 1) plhs[1] = err;
    } else {
        mxDestroyArray(answer);
    }
}

namespace MetaCaller12 {

// IsIntInRange takes a variable list of inputs: its row is written whole, with its own entries above.
const mlfFunctionTableEntry RangeRow{"IsIntInRange", mlxIsIntInRange, -1, 2, nullptr};

// The whole library from one table: the math library's module first, then one module per routine.
const TLibraryDecl Declaration{
    Library,
    Joined({{&MetaCall, mlxMetaCall_Interface}}, SharedRows(&RangeRow, 1)),
    {},
    {},
    {{libmmfileInitialize, libmmfileTerminate}, {StartMetaCall, StopMetaCall}, {StartRange, StopRange}},
};

} // namespace MetaCaller12

// Until the initialize entry has run, the exported routines raise an error.
TN_FRAME_START_STOP(MetaCaller12, MetaCaller12::Declaration)
