#pragma once
// What the melt-genotyping and scanning entries and their Tm steps share: 1-based matrix access with the run
// time's index checks, picks of rows and columns, the nearest temperature row and the window normalisation.

#include "algorithms/scancore1/scanning/ClusterHelpers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <string>

extern "C" {
mxArray* mlfGroupCurves2(mxArray** SavePositionScoreMatrix, mxArray** NegScore, mxArray** StdSet, mxArray* T,
                         mxArray* Flors, mxArray* TRange, mxArray* TShift, mxArray* ScoreThreshold,
                         mxArray* ResThreshold, mxArray* MinGroups, mxArray* MaxInGroups, mxArray* ScoreFactor);
mxArray* mlfTmGroupDivision2(mxArray** HomStdSet, mxArray** HomSFlors, mxArray** HomIndex, mxArray** HetIndex,
                             mxArray* Temps, mxArray* Flors, mxArray* Noise, mxArray* FlorsNdx, mxArray* SampleInfo,
                             mxArray* ScoreMatrix);
mxArray* mlfTmGroupReCombination2(mxArray** OutStdSet, mxArray** OutStdFlors, mxArray** TmScoreMatrix,
                                  mxArray* Temps, mxArray* HetFlors, mxArray* HetNoise, mxArray* HetSampleInfo,
                                  mxArray* HetStdSet, mxArray* Sensitivity, mxArray* Tm_Score_Threshold,
                                  mxArray* Tm_Resolution_Threshold);
mxArray* mlfMeltTyper_Interface2(mxArray** NGroups, mxArray** StdSet, mxArray** OutTempRange, mxArray** ErrMsg,
                                 mxArray* Temps, mxArray* FlorsIn, mxArray* NoiseIn, mxArray* Call, mxArray* Tm,
                                 mxArray* Height, mxArray* StdTemps, mxArray* StdFlors, mxArray* TempRange,
                                 mxArray* ScoreThreshold, mxArray* ResolutionThreshold, mxArray* Sensitivity,
                                 mxArray* MaxPossibleSamples, mxArray* DebugFileName);
mxArray* mlfAnalyzeStandards(mxArray** NegStdList, mxArray** SFluors, mxArray* StdTemps, mxArray* StdFluors,
                             mxArray* Temps, mxArray* MaxPossibleSamples);
mxArray* mlfAnalyzeStandards2(mxArray** StdMeltNoise, mxArray* StdTemps, mxArray* StdFluors, mxArray* Temps);
mxArray* mlfExtractStdResults2(mxArray** Status, mxArray* PosSampleInfo, mxArray* ScoreMatrix, mxArray* NegScore,
                               mxArray* Threshold, mxArray* Resolution, mxArray* K, mxArray* Q);
mxArray* mlfGroupScanningCurves(mxArray** PositionScoreMatrix, mxArray** NegScore, mxArray** StdSet, mxArray* Temps,
                                mxArray* Flors, mxArray* TRange, mxArray* TShift, mxArray* ScoreThreshold,
                                mxArray* ResThreshold, mxArray* MinGroups, mxArray* MaxGroups, mxArray* ScoreFactor);
mxArray* mlfExtractScanningStdResults(mxArray** StdSet, mxArray** Status, mxArray** ErrMsg, mxArray* PosSampleInfo,
                                      mxArray* ScoreMatrix, mxArray* NegScore, mxArray* Threshold, mxArray* Resolution,
                                      mxArray* K, mxArray* Q, mxArray* StdGroups, mxArray* StdSetIn, mxArray* StdNames,
                                      mxArray* Pos);
mxArray* mlfScanPairScorer(mxArray** ScoreMatrix, mxArray* Fluors, mxArray* Temps, mxArray* TSet,
                           mxArray* ScoreFactor);
}

namespace ScanCore::MeltEntries {

// The Tm calling that the Tm steps of melt genotyping run on the group representatives: (NumMelts, CallOut, ErrMsg
// out-pointers, then Temps, Fluors, dFluors, Noise, Call, MaxPeaks, Chemistry, MaxPossibleSamples) -> Results. The
// steps take it as a parameter; a library carrying them names its own (LibraryTmCalling): the melt-analysis
// library its Tm-calling entry, the first-generation library its first-generation one.
using TTmCalling = mxArray* (*)(mxArray** NumMelts, mxArray** CallOut, mxArray** ErrMsg, mxArray* Temps,
                                mxArray* Fluors, mxArray* dFluors, mxArray* Noise, mxArray* Call, mxArray* MaxPeaks,
                                mxArray* Chemistry, mxArray* MaxPossibleSamples);
extern const TTmCalling LibraryTmCalling;

using Clustering::TMatrix;
using Clustering::TVec;

[[noreturn]] inline void IndexError() {
    mlfError("Index exceeds matrix dimensions.");
}

// A sample whose curve (or noise, when given) holds a value that is not a finite number cannot be compared with
// any other: its call becomes negative (-1) before anything looks at the plate as a whole, so that the others
// come out as they would without it. True when any call changed.
inline bool CallUnreadableNegative(TVec& call, const TMatrix& flors, const TVec* noise = nullptr) {
    bool changed = false;
    for (std::size_t k = 0; k < call.size() && k < flors.N; ++k) {
        if (call[k] == -1) continue;
        bool finite = !noise || k >= noise->size() || std::isfinite((*noise)[k]);
        for (std::size_t i = 0; i < flors.M && finite; ++i) finite = std::isfinite(flors(i, k));
        if (!finite) {
            call[k] = -1;
            changed = true;
        }
    }
    return changed;
}

// The 0-based position of the 1-based index k among n elements.
inline std::size_t Ix(double k, std::size_t n) {
    if (!(k >= 1) || k != std::floor(k)) mlfError("Subscript indices must either be real positive integers or logicals.");
    if (k > static_cast<double>(n)) IndexError();
    return static_cast<std::size_t>(k) - 1;
}

inline TMatrix Zeros(std::size_t m, std::size_t n) {
    return TMatrix{m, n, TVec(m * n, 0.0)};
}

inline double& At(TMatrix& a, std::size_t i, std::size_t j) { // 0-based
    return a.V[i + a.M * j];
}

// Columns cols (1-based) of a.
inline TMatrix PickColumns(const TMatrix& a, const TVec& cols) {
    TMatrix r = Zeros(a.M, cols.size());
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const std::size_t j = Ix(cols[c], a.N);
        std::copy_n(a.V.begin() + static_cast<std::ptrdiff_t>(a.M * j), a.M,
                    r.V.begin() + static_cast<std::ptrdiff_t>(a.M * c));
    }
    return r;
}

// The sub-matrix a(rows, cols), 1-based lists.
inline TMatrix Pick(const TMatrix& a, const TVec& rows, const TVec& cols) {
    TMatrix r = Zeros(rows.size(), cols.size());
    for (std::size_t c = 0; c < cols.size(); ++c) {
        const std::size_t j = Ix(cols[c], a.N);
        for (std::size_t k = 0; k < rows.size(); ++k) r.V[k + r.M * c] = a(Ix(rows[k], a.M), j);
    }
    return r;
}

inline TVec PickValues(const TVec& v, const TVec& at) {
    TVec r;
    r.reserve(at.size());
    for (double k : at) r.push_back(v[Ix(k, v.size())]);
    return r;
}

inline void AppendColumns(TMatrix& a, const TMatrix& b) {
    if (a.N == 0) a.M = b.M;
    if (b.N == 0) return;
    if (a.M != b.M) mlfError("Dimensions of matrices being concatenated are not consistent.");
    a.V.insert(a.V.end(), b.V.begin(), b.V.end());
    a.N += b.N;
}

inline void RemoveColumn(TMatrix& a, std::size_t j) { // 0-based
    a.V.erase(a.V.begin() + static_cast<std::ptrdiff_t>(a.M * j), a.V.begin() + static_cast<std::ptrdiff_t>(a.M * (j + 1)));
    a.N -= 1;
}

inline void AddZeroColumns(TMatrix& a, std::size_t n) {
    a.V.resize(a.V.size() + a.M * n, 0.0);
    a.N += n;
}

// A row vector, or [] when it holds nothing.
inline mxArray* RowOrEmpty(const TVec& v) {
    return v.empty() ? mclCreateEmptyArray() : NewRow(v);
}
inline mxArray* MatrixOrEmpty(const TMatrix& m) {
    return m.M == 0 || m.N == 0 ? mclCreateEmptyArray() : NewMatrix(m.M, m.N, m.V);
}

// The 1-based row of temps nearest to t (the first on ties).
inline double NearestRow(const TVec& temps, double t) {
    double k = 0, best = HUGE_VAL;
    for (std::size_t i = 0; i < temps.size(); ++i)
        if (std::fabs(temps[i] - t) < best) {
            best = std::fabs(temps[i] - t);
            k = static_cast<double>(i + 1);
        }
    if (k == 0) IndexError();
    return k;
}

// Derivative rows 2..M-1 = (F(r+1) - F(r-1)) / step, the first and last rows copying their neighbours.
inline TMatrix Derivative(const TMatrix& f, double step) {
    if (f.M < 3) IndexError();
    TMatrix d = Zeros(f.M, f.N);
    for (std::size_t j = 0; j < f.N; ++j) {
        for (std::size_t r = 1; r + 1 < f.M; ++r) d.V[r + f.M * j] = (f(r + 1, j) - f(r - 1, j)) / step;
        d.V[f.M * j] = d.V[1 + f.M * j];
        d.V[f.M - 1 + f.M * j] = d.V[f.M - 2 + f.M * j];
    }
    return d;
}

inline std::string TextOf(const mxArray* a) {
    if (!a || !mxIsChar(a)) return {};
    char* s = mxArrayToString(a);
    std::string v = s ? s : "";
    mxFree(s);
    return v;
}

// Calls a routine of the started library by name; outputs are bound to the given variables (null: dropped).
inline void CallByName(const char* routine, std::initializer_list<TVar*> outs, std::initializer_list<mxArray*> ins) {
    std::vector<mxArray*> in(ins), out(outs.size(), nullptr);
    mclFeval(routine, static_cast<int>(out.size()), out.data(), static_cast<int>(in.size()), in.data());
    std::size_t k = 0;
    for (TVar* v : outs) {
        if (v) *v = out[k];
        else mxDestroyArray(out[k]);
        ++k;
    }
}

// The run time's max and min: NaN ignored (all NaN gives NaN).
inline double MaxOf(const TVec& v) { return Extreme<true>(v.data(), v.size()).first; }
inline double MinOf(const TVec& v) { return Extreme<false>(v.data(), v.size()).first; }

// Stable ascending order (NaN last) as 0-based positions.
inline std::vector<std::size_t> AscendingOrder(const TVec& v) {
    std::vector<std::size_t> o(v.size());
    std::iota(o.begin(), o.end(), std::size_t{0});
    std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) {
        return std::isnan(v[b]) ? !std::isnan(v[a]) : v[a] < v[b];
    });
    return o;
}

inline double ScalarOf(const TRoutine& r, mxArray* const* in, int k) {
    const TVec v = Doubles(Input(r, in, k));
    if (v.empty()) IndexError();
    return v[0];
}

} // namespace ScanCore::MeltEntries
