// The pair scorer and the Tm grouping. The pair scorer gives every two curves a distance over a band of rows (root
// sum of squares times 128 over the band's length) and a score exp(-(factor x distance)^2); it is carried under two
// names, one per caller. The grouping sorts the samples that are not negative into at most twelve groups of similar
// curves, each led by the least noisy sample not yet grouped.

#include "algorithms/scancore1/tmcalling/TmCallingRoutines.h"
#include "algorithms/scancore1/tmcalling/TmHelpers.h"

namespace ScanCore::Tm::Grouping {

// The rows from..to (1-based, clamped to 1..M) of a pair distance: the first row (0-based) and the count (0 when the
// band is empty).
struct TBand {
    std::size_t First = 0, Rows = 0;
    double N = 0;
};

TBand Band(std::size_t M, const TVec& tset) {
    const double lo = std::max(1.0, Min(tset)), hi = std::min(static_cast<double>(M), Max(tset));
    TBand b;
    for (double r = lo; r <= hi; r += 1) b.N += 1;
    if (b.N > 0 && lo != std::floor(lo)) mlfError("Subscript indices must either be real positive integers or logicals.");
    if (b.N > 0) {
        b.First = static_cast<std::size_t>(lo) - 1;
        b.Rows = static_cast<std::size_t>(b.N);
    }
    return b;
}

// Root sum of squares of two columns over the band (the same in either order: each square is).
double PairDistance(const double* a, const double* b, std::size_t rows) {
    // Four partial sums, so that the additions need not wait on each other.
    double s[4] = {0, 0, 0, 0};
    std::size_t r = 0;
    for (; r + 4 <= rows; r += 4)
        for (std::size_t l = 0; l < 4; ++l) {
            const double d = a[r + l] - b[r + l];
            s[l] += d * d;
        }
    for (; r < rows; ++r) s[0] += (a[r] - b[r]) * (a[r] - b[r]);
    return std::sqrt((s[0] + s[1]) + (s[2] + s[3]));
}

// The distance (scaled to 128 rows) and score of columns i and j.
double PairScore(const TVec& f, std::size_t M, const TBand& band, double factor, std::size_t i, std::size_t j) {
    const double raw = band.Rows == 0 || i == j ? 0.0 : PairDistance(f.data() + band.First + M * i, f.data() + band.First + M * j, band.Rows);
    const double x = factor * (raw * 128 / band.N);
    return std::exp(-(x * x));
}

// Distances and scores of the columns of an M x K matrix over the rows from..to (1-based, clamped to 1..M).
void Score(const TVec& f, std::size_t M, std::size_t K, const TVec& tset, double factor, TVec& dist, TVec& score) {
    const TBand band = Band(M, tset);
    dist.assign(K * K, 0.0);
    if (band.Rows > 0)
        for (std::size_t i = 0; i < K; ++i)
            for (std::size_t j = i + 1; j < K; ++j)
                dist[i + K * j] = PairDistance(f.data() + band.First + M * i, f.data() + band.First + M * j, band.Rows);
    for (std::size_t i = 0; i < K; ++i)
        for (std::size_t j = 0; j < i; ++j) dist[i + K * j] = dist[j + K * i];
    score.resize(K * K);
    for (std::size_t e = 0; e < K * K; ++e) {
        dist[e] = dist[e] * 128 / band.N;
        const double x = factor * dist[e];
        score[e] = std::exp(-(x * x));
    }
}

void ScoreBody(const TRoutine& r, mxArray** out, mxArray* const* in) {
    mxArray* fluors = Input(r, in, 0);
    (void)in[1]; // the temperatures are accepted and not read
    const TVec tset = Doubles(Input(r, in, 2));
    const double factor = Doubles(Input(r, in, 3)).at(0);
    if (tset.empty()) mlfError("Index exceeds matrix dimensions.");
    const std::size_t M = mxGetM(fluors), K = mxGetN(fluors);
    TVec dist, score;
    Score(Doubles(fluors), M, K, tset, factor, dist, score);
    Set(out[0], NewMatrix(K, K, dist));
    Set(out[1], NewMatrix(K, K, score));
}

const char* const ScoreIn[] = {"Fluors", "Temps", "TSet", "ScoreFactor"};
const char* const ScoreOut[] = {"DistMatrix", "ScoreMatrix"};
void TmScoreBody(int, mxArray** out, mxArray* const* in);
void ScanScoreBody(int, mxArray** out, mxArray* const* in);
const TRoutine TmScorer{LibraryName, "TmPairScorer", 1, 4, 2, ScoreOut, TmScoreBody, ScoreIn};
const TRoutine ScanScorer{LibraryName, "ScanPairScorer", 1, 4, 2, ScoreOut, ScanScoreBody, ScoreIn};
void TmScoreBody(int, mxArray** out, mxArray* const* in) { ScoreBody(TmScorer, out, in); }
void ScanScoreBody(int, mxArray** out, mxArray* const* in) { ScoreBody(ScanScorer, out, in); }

constexpr double ScoreThreshold = 0.7;
constexpr double MostGroups = 12;

void Body(int, mxArray** out, mxArray* const* in);
const char* const InNames[] = {"Temps", "FlorsIn", "NoiseIn", "Call", "TempRange", "ScoreFactorIn"};
const char* const OutNames[] = {"SampleInfoOut", "NGroups", "StdSet", "ErrMsg"};
const TRoutine Routine{LibraryName, "TmGrouping", 1, 6, 4, OutNames, Body, InNames};

// The 1-based row of the temperature nearest t (the first on ties).
double Nearest(const TVec& temps, double t) {
    double k = 0, best = HUGE_VAL;
    for (std::size_t i = 0; i < temps.size(); ++i)
        if (std::fabs(temps[i] - t) < best) {
            best = std::fabs(temps[i] - t);
            k = static_cast<double>(i + 1);
        }
    if (k == 0) mlfError("Index exceeds matrix dimensions.");
    return k;
}

void Body(int, mxArray** out, mxArray* const* in) {
    mxArray* florsIn = Input(Routine, in, 1);
    const std::size_t S = mxGetN(florsIn);
    TVar errMsg;
    errMsg = mxCreateString("");
    TVec info(S * 3, 0.0), stdSet;
    const bool ok = RunProtected("Error 6152: ", "Matlab Error occured in Tm Grouping", errMsg, [&] {
        const TVec temps = Doubles(Input(Routine, in, 0));
        // A double plate is read in place; other numbers through a copy.
        const TVec florsCopy = mxIsDouble(florsIn) ? TVec() : Doubles(florsIn);
        const double* flors = mxIsDouble(florsIn) ? mxGetPr(florsIn) : florsCopy.data();
        const TVec noiseIn = Doubles(Input(Routine, in, 2)), call = Doubles(Input(Routine, in, 3));
        const TVec tempRange = Doubles(Input(Routine, in, 4));
        const double factor = Doubles(Input(Routine, in, 5)).at(0);
        const std::size_t M = mxGetM(florsIn);
        std::vector<std::size_t> nonNegs;
        for (std::size_t s = 0; s < S; ++s)
            if (At(call, static_cast<double>(s + 1)) != 1) nonNegs.push_back(s);
        const std::size_t K = nonNegs.size();
        TVec f(M * K), noise(K);
        for (std::size_t k = 0; k < K; ++k) {
            for (std::size_t r = 0; r < M; ++r) f[r + M * k] = flors[r + M * nonNegs[k]];
            noise[k] = At(noiseIn, static_cast<double>(nonNegs[k] + 1));
        }
        TVec work(K * 3, 0.0);
        const double maxGroups = std::min(static_cast<double>(K), MostGroups);
        double lo, hi;
        const double Md = static_cast<double>(temps.size());
        if (Min(tempRange) > 0) {
            if (temps.size() < 2 || tempRange.size() < 2) mlfError("Index exceeds matrix dimensions.");
            const double dT = temps[1] - temps[0];
            lo = std::max(std::ceil(1 / dT), Nearest(temps, tempRange[0])) + 1;
            hi = std::min(std::floor(Md - 1 / dT), Nearest(temps, tempRange[1])) - 1;
        } else {
            lo = 10;
            hi = static_cast<double>(M) - 10;
        }
        for (std::size_t k = 0; k < K; ++k) {
            double mn = HUGE_VAL, mx = -HUGE_VAL;
            for (std::size_t r = 0; r < M; ++r) {
                mn = std::min(mn, f[r + M * k]);
                mx = std::max(mx, f[r + M * k]);
            }
            for (std::size_t r = 0; r < M; ++r) f[r + M * k] = (f[r + M * k] - mn) / (Eps + mx - mn);
        }
        TVec tset;
        for (double r = lo; r <= hi; r += 1) tset.push_back(r);
        if (tset.empty()) mlfError("Index exceeds matrix dimensions.");
        // Only the standards' columns of the score matrix are read: each is computed when its standard is chosen.
        // A grouped sample's row and column count as zero from then on.
        const TBand band = Band(M, tset);
        std::vector<char> cleared(K, 0);
        TVec column(K);
        const double noiseMax = Max(noise);
        double j = 0;
        for (;;) {
            j += 1;
            if (K == 0) mlfError("Index exceeds matrix dimensions.");
            const std::size_t standard = Extreme<false>(noise.data(), noise.size()).second - 1;
            stdSet.push_back(static_cast<double>(standard + 1));
            for (std::size_t k = 0; k < K; ++k)
                column[k] = cleared[k] || cleared[standard] ? 0.0 : PairScore(f, M, band, factor, k, standard);
            std::vector<std::size_t> group;
            for (std::size_t k = 0; k < K; ++k)
                if (column[k] >= ScoreThreshold) group.push_back(k);
            for (std::size_t k : group) {
                work[k] = j;
                work[k + K] = column[k];
            }
            for (std::size_t k : group) {
                cleared[k] = 1;
                noise[k] = 10 * noiseMax;
            }
            bool left = false;
            for (std::size_t k = 0; k < K; ++k)
                if (work[k] == 0) left = true;
            if (!left || j >= maxGroups) break;
        }
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t c = 0; c < 3; ++c) info[nonNegs[k] + S * c] = work[k + K * c];
        for (double& s : stdSet) s = static_cast<double>(nonNegs[static_cast<std::size_t>(s) - 1] + 1);
    });
    if (!ok) {
        info.assign(S * 3, 0.0);
        stdSet.clear();
    }
    Set(out[0], NewMatrix(S, 3, info));
    Set(out[1], mlfScalar(static_cast<double>(stdSet.size())));
    Set(out[2], stdSet.empty() ? mclCreateEmptyArray() : NewRow(stdSet));
    Set(out[3], errMsg);
}

} // namespace ScanCore::Tm::Grouping

using namespace ScanCore::Tm::Grouping;

TN_CALIB_EXPORT mxArray* mlfTmPairScorer(mxArray** ScoreMatrix, mxArray* Fluors, mxArray* Temps, mxArray* TSet,
                                         mxArray* ScoreFactor) {
    mxArray** outs[1] = {ScoreMatrix};
    mxArray* ins[4] = {Fluors, Temps, TSet, ScoreFactor};
    return ArrayEntry(TmScorer, outs, ins);
}
TN_CALIB_EXPORT void mlxTmPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(TmScorer, nlhs, plhs, nrhs, prhs);
}
TN_CALIB_EXPORT mxArray* mlfScanPairScorer(mxArray** ScoreMatrix, mxArray* Fluors, mxArray* Temps, mxArray* TSet,
                                           mxArray* ScoreFactor) {
    mxArray** outs[1] = {ScoreMatrix};
    mxArray* ins[4] = {Fluors, Temps, TSet, ScoreFactor};
    return ArrayEntry(ScanScorer, outs, ins);
}
TN_CALIB_EXPORT void mlxScanPairScorer(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(ScanScorer, nlhs, plhs, nrhs, prhs);
}
TN_CALIB_EXPORT mxArray* mlfTmGrouping(mxArray** NGroups, mxArray** StdSet, mxArray** ErrMsg, mxArray* Temps,
                                       mxArray* FlorsIn, mxArray* NoiseIn, mxArray* Call, mxArray* TempRange,
                                       mxArray* ScoreFactorIn) {
    mxArray** outs[3] = {NGroups, StdSet, ErrMsg};
    mxArray* ins[6] = {Temps, FlorsIn, NoiseIn, Call, TempRange, ScoreFactorIn};
    return ArrayEntry(Routine, outs, ins);
}
TN_CALIB_EXPORT void mlxTmGrouping(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    FevalEntry(Routine, nlhs, plhs, nrhs, prhs);
}
