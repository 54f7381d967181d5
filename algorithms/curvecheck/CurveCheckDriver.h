#pragma once
// The driver that both curve checks share (amplification and melt): every column of the readings checked by the
// library's per-curve routine, the failing curves listed with their codes and texts in curve order; a failure of
// the driver itself becomes one more entry (curve 1, code -1, the driver's own text). Also the per-column values
// the per-curve tests take: extremes with NaN skipped, steps down the column, the truth of a condition.

#include "algorithms/common/CalibFrame.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace CurveCheck {

using namespace CalibFrame;

// The per-curve routine as the driver calls it: the code, and the text through the pointer.
using TSampleEntry = mxArray* (*)(mxArray** errMsg, mxArray* readings, mxArray* fluors);

// The library's per-curve test on one column of each plain double matrix (m readings, n fluorescence values),
// giving what the per-curve routine gives for those columns: the code, and the text when it is not 0.
using TColumnTest = double (*)(const double* readings, mwSize m, const double* fluors, mwSize n, const TConst*& text);

struct TDriver {
    const TRoutine* Routine;
    TSampleEntry Sample;
    const TConst* CatchText; // the driver's own failure text
    const TConst* Empty;     // []
    TColumnTest Column = nullptr;
};

// Column i (from 1) of a, as a(:, i): a double matrix is copied directly, anything else through the run time's
// indexing (whose errors are the driver's failure).
inline mxArray* ColumnOf(mxArray* a, mwSize i) {
    if (mxIsDouble(a) && mxGetNumberOfDimensions(a) == 2 && !mxIsComplex(a)) {
        const mwSize m = mxGetM(a);
        if (i > mxGetN(a)) mlfError("Index exceeds matrix dimensions.");
        mxArray* c = mxCreateDoubleMatrix(m, 1, mxREAL);
        if (m) std::memcpy(mxGetPr(c), mxGetPr(a) + (i - 1) * m, m * sizeof(double));
        return c;
    }
    mxArray* idx[2] = {nullptr, mlfScalar(static_cast<double>(i))};
    return mlfIndexRef(a, 2, idx);
}

// One curve through a library's test: code 0 and the empty text when it passes, the test's code and text when
// not, -1 and the library's failure text when the run time raised inside the test.
using TCurveTest = double (*)(mxArray* readings, mxArray* fluors, const TConst*& text);
inline void RunSample(const TRoutine& sample, TCurveTest test, const TConst& noText, const TConst& failed,
                      mxArray** out, mxArray* const* in) {
    Set(out[0], mlfScalar(0));
    Set(out[1], mxDuplicateArray(noText));
    const int token = mclEnterTryContext();
    try {
        mxArray* readings = Input(sample, in, 0);
        mxArray* fluors = Input(sample, in, 1);
        const TConst* text = nullptr;
        const double code = test(readings, fluors, text);
        if (code != 0) {
            Set(out[0], mlfScalar(code));
            Set(out[1], mxDuplicateArray(*text));
        }
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        Set(out[0], mlfScalar(-1));
        Set(out[1], mxDuplicateArray(failed));
    }
}

inline void RunDriver(const TDriver& d, int nargout, mxArray** out, mxArray* const* in) {
    std::vector<double> index, codes;
    std::vector<mxArray*> texts; // kept by the driver until the cell is made
    const int token = mclEnterTryContext();
    try {
        mxArray* readings = Input(*d.Routine, in, 0);
        mxArray* fluor = Input(*d.Routine, in, 1);
        const mwSize curves = mxGetDimensions(fluor)[1]; // size(Fluor, 2)
        // Plain double matrices: the two column variables are made once and refilled per curve (the check only
        // borrows them); anything else is indexed by the run time.
        const auto plain = [](mxArray* a) { return mxIsDouble(a) && !mxIsComplex(a) && mxGetNumberOfDimensions(a) == 2; };
        const bool reuse = plain(readings) && plain(fluor);
        // Plain double matrices with a column test: each curve is tested in place, no column arrays and no entry
        // call per curve (the per-curve routine cannot fail on a double column).
        if (reuse && d.Column) {
            const mwSize mr = mxGetM(readings), mf = mxGetM(fluor);
            const double* r = mxGetPr(readings);
            const double* f = mxGetPr(fluor);
            for (mwSize i = 1; i <= curves; ++i) {
                if (i > mxGetN(readings)) mlfError("Index exceeds matrix dimensions.");
                const TConst* text = nullptr;
                const double c = d.Column(mr ? r + (i - 1) * mr : r, mr, mf ? f + (i - 1) * mf : f, mf, text);
                if (c != 0) {
                    index.push_back(static_cast<double>(i));
                    codes.push_back(c);
                    texts.push_back(mxDuplicateArray(*text));
                }
            }
        } else {
            TVar column, fluors;
            if (reuse) {
                column = mxCreateDoubleMatrix(mxGetM(readings), 1, mxREAL);
                fluors = mxCreateDoubleMatrix(mxGetM(fluor), 1, mxREAL);
            }
            for (mwSize i = 1; i <= curves; ++i) {
                if (reuse) {
                    if (i > mxGetN(readings)) mlfError("Index exceeds matrix dimensions.");
                    const mwSize mr = mxGetM(readings), mf = mxGetM(fluor);
                    if (mr) std::memcpy(mxGetPr(column), mxGetPr(readings) + (i - 1) * mr, mr * sizeof(double));
                    if (mf) std::memcpy(mxGetPr(fluors), mxGetPr(fluor) + (i - 1) * mf, mf * sizeof(double));
                } else {
                    column = ColumnOf(readings, i);
                    fluors = ColumnOf(fluor, i);
                }
                // The code and text are the driver's own new arrays: read, kept or destroyed here.
                mxArray* msg = nullptr;
                mxArray* code = d.Sample(&msg, column, fluors);
                const double c = mxGetScalar(code);
                mxDestroyArray(code);
                if (c != 0) {
                    index.push_back(static_cast<double>(i));
                    codes.push_back(c);
                    texts.push_back(msg);
                } else {
                    mxDestroyArray(msg);
                }
            }
        }
        mclLeaveTryContext(token);
    } catch (const Mx::ERunTime&) {
        mclCatchTryContext(token);
        index.push_back(1);
        codes.push_back(-1);
        mxArray* t = nullptr;
        mlfAssign(&t, mxDuplicateArray(*d.CatchText));
        texts.push_back(t);
    }
    const mwSize k = index.size();
    if (k == 0) {
        Set(out[0], mxDuplicateArray(*d.Empty));
        Set(out[1], mxDuplicateArray(*d.Empty));
        Set(out[2], mxCreateCellMatrix(0, 0));
        return;
    }
    mxArray* idx = mxCreateDoubleMatrix(1, k, mxREAL);
    std::memcpy(mxGetPr(idx), index.data(), k * sizeof(double));
    Set(out[0], idx);
    if (nargout >= 2) {
        mxArray* c = mxCreateDoubleMatrix(1, k, mxREAL);
        std::memcpy(mxGetPr(c), codes.data(), k * sizeof(double));
        Set(out[1], c);
    }
    if (nargout >= 3) {
        mxArray* cell = mxCreateCellMatrix(1, k);
        for (mwSize j = 0; j < k; ++j)
            mxSetCell(cell, j, mxDuplicateArray(texts[j]));
        Set(out[2], cell);
    }
    for (mxArray* t : texts)
        mxDestroyArray(t);
}

// ---- per-column values as the run time computes them along the first dimension whose size is not 1

struct TColumns {
    const double* P = nullptr; // the array's own values, or Copy's
    std::vector<double> Copy;  // only for arrays that are not double
    mwSize Length = 0;         // along the reduced dimension
    mwSize Count = 0;          // number of vectors
    double At(mwSize j, mwSize i) const { return P[j * Length + i]; }
};

// One vector of m values read in place (a column of a double matrix).
inline TColumns OneColumn(const double* p, mwSize m) {
    TColumns c;
    c.P = p;
    c.Length = m;
    c.Count = 1;
    return c;
}

inline TColumns Columns(mxArray* a) {
    TColumns c;
    const mwSize n = mxGetNumberOfElements(a);
    if (mxIsDouble(a) && !mxIsComplex(a)) {
        c.P = mxGetPr(a);
    } else if (mxIsLogical(a)) {
        c.Copy.resize(n);
        for (mwSize i = 0; i < n; ++i) c.Copy[i] = mxGetLogicals(a)[i];
    } else if (mxIsChar(a)) {
        c.Copy.resize(n);
        for (mwSize i = 0; i < n; ++i) c.Copy[i] = static_cast<unsigned char>(static_cast<const char*>(mxGetData(a))[i]);
    } else {
        mlfError("Function 'max' is not defined for values of this class.");
    }
    if (!c.P) c.P = c.Copy.data();
    const mwSize m = mxGetM(a);
    if (m == 1) {
        c.Length = n;
        c.Count = 1;
    } else {
        c.Length = m;
        c.Count = m ? n / m : 0;
    }
    return c;
}

// max(x) - min(x) of vector j (NaN skipped; NaN when all are NaN).
// A comparison with NaN is false: once the extremes start from a value, NaN readings drop out by themselves. Two
// pairs of extremes, over the even and the odd places, shorten the chain of comparisons that each value waits
// for; the extremes of the whole do not depend on the order they are taken in.
inline double Span(const TColumns& c, mwSize j) {
    const double* x = c.P + j * c.Length;
    mwSize i = 0;
    while (i < c.Length && std::isnan(x[i])) ++i;
    if (i == c.Length) return NAN;
    double hi = x[i], lo = x[i], hi2 = x[i], lo2 = x[i];
    for (++i; i + 1 < c.Length; i += 2) {
        hi = x[i] > hi ? x[i] : hi;
        lo = x[i] < lo ? x[i] : lo;
        hi2 = x[i + 1] > hi2 ? x[i + 1] : hi2;
        lo2 = x[i + 1] < lo2 ? x[i + 1] : lo2;
    }
    if (i < c.Length) {
        hi = x[i] > hi ? x[i] : hi;
        lo = x[i] < lo ? x[i] : lo;
    }
    hi = hi2 > hi ? hi2 : hi;
    lo = lo2 < lo ? lo2 : lo;
    return hi - lo;
}

// max(diff(x)) of vector j (NaN skipped), in two runs as Span.
inline double LargestStep(const TColumns& c, mwSize j) {
    const double* x = c.P + j * c.Length;
    mwSize i = 1;
    while (i < c.Length && std::isnan(x[i] - x[i - 1])) ++i;
    if (i >= c.Length) return NAN;
    double hi = x[i] - x[i - 1], hi2 = hi;
    for (++i; i + 1 < c.Length; i += 2) {
        const double s = x[i] - x[i - 1], s2 = x[i + 1] - x[i];
        hi = s > hi ? s : hi;
        hi2 = s2 > hi2 ? s2 : hi2;
    }
    if (i < c.Length) {
        const double s = x[i] - x[i - 1];
        hi = s > hi ? s : hi;
    }
    return hi2 > hi ? hi2 : hi;
}

// sum(diff(x) > limit) of vector j.
inline double StepsAbove(const TColumns& c, mwSize j, double limit) {
    const double* x = c.P + j * c.Length;
    mwSize n = 0;
    for (mwSize i = 1; i < c.Length; ++i) n += x[i] - x[i - 1] > limit ? 1 : 0;
    return static_cast<double>(n);
}

// The truth of an if condition over a per-vector value: not empty and true for every vector. `minLength` is the
// length a vector needs to give a value at all (max of an empty vector or of no steps is empty).
template <class V, class P> bool AllHold(const TColumns& c, mwSize minLength, V value, P pred) {
    if (c.Length < minLength || c.Count == 0) return false;
    for (mwSize j = 0; j < c.Count; ++j)
        if (!pred(value(c, j))) return false;
    return true;
}

inline bool SameSize(mxArray* a, mxArray* b) {
    if (mxGetNumberOfDimensions(a) != mxGetNumberOfDimensions(b)) return false;
    return std::memcmp(mxGetDimensions(a), mxGetDimensions(b), mxGetNumberOfDimensions(a) * sizeof(mwSize)) == 0;
}

// length(x): the largest dimension, 0 when empty.
inline double LengthOf(mxArray* a) {
    if (mxGetNumberOfElements(a) == 0) return 0;
    mwSize n = 0;
    for (mwSize k = 0; k < mxGetNumberOfDimensions(a); ++k)
        n = std::max(n, mxGetDimensions(a)[k]);
    return static_cast<double>(n);
}

} // namespace CurveCheck
