// The standards' curves expressed at the samples' temperatures: AnalyzeStandards resamples each raw standard
// from its own temperatures (after a smoothing pass whose only lasting effect is its failure record) and calls
// every standard positive; AnalyzeStandards2 smooths the standards on one shared temperature column and
// resamples the smoothed curves, returning the smoother's noise figures too. Both use the not-a-knot spline.

#include "algorithms/scancore1/scanning/ClusterHelpers.h"
#include "algorithms/scancore1/scanning/ScanningRoutines.h"

#include <algorithm>

extern "C" mxArray* mlfMeltSmoother(mxArray** SmoothedFlors, mxArray** SmoothedDFlors, mxArray** MeltNoise,
                                    mxArray* temps, mxArray* flors);

namespace ScanCore::Clustering::Standards {

namespace {

// Column i (0-based) of a matrix as a column array; beyond its columns the run time's index error.
mxArray* ColumnOf(mxArray* a, std::size_t i) {
    const std::size_t m = mxGetM(a), n = mxGetNumberOfElements(a) ? mxGetNumberOfElements(a) / m : 0;
    if (i >= n) mlfError("Index exceeds matrix dimensions.");
    mxArray* c = mxCreateDoubleMatrix(m, 1, mxREAL);
    const TVec v = Doubles(a);
    std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(m * i), m, mxGetPr(c));
    return c;
}

// Column i of SFluors: the spline through (x, y) at the sample temperatures.
void Resample(TVec& sfluors, std::size_t i, mxArray* x, mxArray* y, mxArray* temps) {
    TVar v;
    v = mlfInterp1Spline(x, y, temps);
    const TVec r = Doubles(v);
    std::copy(r.begin(), r.end(), sfluors.begin() + static_cast<std::ptrdiff_t>(r.size() * i));
}

void Body1(int, mxArray** out, mxArray* const* in);
const char* const In1[] = {"StdTemps", "StdFluors", "Temps", "MaxPossibleSamples"};
const char* const Out1[] = {"PosStdList", "NegStdList", "SFluors"};
const TRoutine Routine1{LibraryName, "AnalyzeStandards", 1, 4, 3, Out1, Body1, In1};

void Body1(int, mxArray** out, mxArray* const* in) {
    mxArray* stdTemps = Input(Routine1, in, 0);
    mxArray* stdFluors = Input(Routine1, in, 1);
    mxArray* temps = Input(Routine1, in, 2);
    const std::size_t Q = mxGetN(stdFluors);
    {
        TVar smoothed;
        mxArray *f = nullptr, *d = nullptr, *n = nullptr;
        smoothed = mlfMeltSmoother(&f, &d, &n, stdTemps, stdFluors);
    }
    TVec pos(Q);
    for (std::size_t i = 0; i < Q; ++i) pos[i] = static_cast<double>(i + 1);
    Set(out[0], NewColumn(pos));
    Set(out[1], mxCreateDoubleMatrix(0, 1, mxREAL));
    if (Q == 0) return; // SFluors stays unset
    const std::size_t T = mxGetNumberOfElements(temps);
    TVec sfluors(T * Q);
    for (std::size_t i = 0; i < Q; ++i) {
        TVar x, y;
        x = ColumnOf(stdTemps, i);
        y = ColumnOf(stdFluors, i);
        Resample(sfluors, i, x, y, temps);
    }
    Set(out[2], NewMatrix(T, Q, sfluors));
}

void Body2(int, mxArray** out, mxArray* const* in);
const char* const In2[] = {"StdTemps", "StdFluors", "Temps"};
const char* const Out2[] = {"SFluors", "StdMeltNoise"};
const TRoutine Routine2{LibraryName, "AnalyzeStandards2", 1, 3, 2, Out2, Body2, In2};

void Body2(int, mxArray** out, mxArray* const* in) {
    mxArray* stdTemps = Input(Routine2, in, 0);
    mxArray* stdFluors = Input(Routine2, in, 1);
    mxArray* temps = Input(Routine2, in, 2);
    const std::size_t Q = mxGetN(stdFluors);
    TVar wide, grid, smoothed, noise;
    {
        // The shared column once per standard.
        const TVec column = Doubles(stdTemps);
        TVec v;
        for (std::size_t i = 0; i < Q; ++i) v.insert(v.end(), column.begin(), column.end());
        wide = NewMatrix(Q ? column.size() : 0, Q, v);
    }
    mxArray *f = nullptr, *n = nullptr;
    grid = mlfMeltSmoother(&f, nullptr, &n, wide, stdFluors);
    smoothed = f;
    noise = n;
    if (Q > 0) {
        const std::size_t T = mxGetNumberOfElements(temps);
        TVec sfluors(T * Q);
        for (std::size_t i = 0; i < Q; ++i) {
            TVar y;
            y = ColumnOf(smoothed, i);
            Resample(sfluors, i, grid, y, temps);
        }
        Set(out[0], NewMatrix(T, Q, sfluors));
    }
    Move(out[1], noise);
}

} // namespace

} // namespace ScanCore::Clustering::Standards

using namespace ScanCore::Clustering::Standards;

TN_CALIB_EXPORT mxArray* mlfAnalyzeStandards(mxArray** NegStdList, mxArray** SFluors, mxArray* StdTemps,
                                             mxArray* StdFluors, mxArray* Temps, mxArray* MaxPossibleSamples) {
    mxArray** outs[2] = {NegStdList, SFluors};
    mxArray* ins[4] = {StdTemps, StdFluors, Temps, MaxPossibleSamples};
    return ArrayEntry(Routine1, outs, ins);
}
TN_CALIB_EXPORT void mlxAnalyzeStandards(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine1, nlhs, plhs, nrhs, prhs);
}

TN_CALIB_EXPORT mxArray* mlfAnalyzeStandards2(mxArray** StdMeltNoise, mxArray* StdTemps, mxArray* StdFluors,
                                              mxArray* Temps) {
    mxArray** outs[1] = {StdMeltNoise};
    mxArray* ins[3] = {StdTemps, StdFluors, Temps};
    return ArrayEntry(Routine2, outs, ins);
}
TN_CALIB_EXPORT void mlxAnalyzeStandards2(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine2, nlhs, plhs, nrhs, prhs);
}
