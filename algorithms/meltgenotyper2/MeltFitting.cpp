// The melt-fitting core of MeltGenotyper2: the analysis parameters of one curve with its scaled axes, the fit of a
// fixed number of melting transitions by the quasi-Newton minimiser, and the model's objective that the minimiser
// evaluates by name against the fit state held in the library's globals.

#include "algorithms/meltgenotyper2/MeltGenotyper2Routines.h"
#include "algorithms/meltgenotyper2/TransitionRows.h"

#include <cstring>
#include <limits>

#include <immintrin.h>

// The objective's feval entry (exported by the library's record file).
extern "C" __attribute__((visibility("default"))) void mlxFitObjectiveFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                              mxArray* prhs[]);

namespace MeltGenotyper2 {

// ---- MeltAnalysisParams

namespace {
TConst SybrSettingsConst, OnesConst;
const char* const ParamsIn[] = {"Temps", "Flors", "Method", "SYBRFlag"};
const char* const ParamsOut[] = {"Parameter", "Tau", "ScaleFlors"};
void ParamsBody(int nargout, mxArray** out, mxArray* const* in);
} // namespace

const TRoutine MeltAnalysisParamsRoutine{LibraryName, "MeltAnalysisParams", 1, 4, 3, ParamsOut, ParamsBody, ParamsIn};
void StartMeltAnalysisParams() {
    SybrSettingsConst.Make(NewRow({10, 1}));
    OnesConst.Make(mlfScalar(1));
}
void StopMeltAnalysisParams() {
    SybrSettingsConst.Drop();
    OnesConst.Drop();
}

namespace {

void ParamsBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = MeltAnalysisParamsRoutine;
    mxArray* temps = Input(r, in, 0);
    mxArray* flors = Input(r, in, 1);
    mxArray* method = Input(r, in, 2);
    mxArray* sybrFlag = Input(r, in, 3);
    const std::size_t M = mxGetM(flors);
    const TVec t = Doubles(temps), f = Doubles(flors), m = Doubles(method), s = Doubles(sybrFlag);
    if (mxGetN(flors) != 1 && !mxIsEmpty(flors))
        mlfError("Matrix dimensions must agree."); // min of a matrix is a row: one curve per call
    TVar p;
    mlfSetField(&p.A, "StartFit", mxDuplicateArray(OnesConst));
    mlfSetField(&p.A, "NumFits", mxDuplicateArray(method));
    mlfSetField(&p.A, "EndFit", mxDuplicateArray(method));
    const double minT = Min(t), maxT = Max(t);
    struct TBranch {
        double Method, Sybr;
    };
    const TBranch branches[] = {{2, 0}, {2, 1}, {6, 0}, {6, 1}};
    int branch = -1;
    for (int b = 0; b < 4 && branch < 0; ++b)
        if (Equals(m, branches[b].Method) && Equals(s, branches[b].Sybr)) branch = b;
    if (branch >= 0) {
        struct TRow {
            const char* Name;
            double V[4];
        };
        const TRow rows[] = {
            {"StartFit", {1, 1, 3, 3}},
            {"MaxWidth", {9, 10, 9, 9}},
            {"MinRelHigh", {0.1, 0.077, 0.1, 0.1}},
            {"MinRelArea", {0.05, 0, 0.05, 0.07}},
            {"MinTmRange", {minT + 5, minT + 3, minT + 5, minT + 3}},
            {"MinTmRange2", {minT + 12, minT + 6, minT + 12, minT + 12}},
            {"MaxTmRange", {maxT - 3, maxT - 1, maxT - 3, maxT}},
            {"Cutoff", {3, 2, 3, 1.5}},
            {"MaxAnneal", {0.2, 0.45, 0.2, 0.15}},
            {"Threshold", {0.9, 0.99, 0.9, 0.99}},
            {"TRange", {minT, minT + 3, minT + 3, MaxPair(minT + 3, 45)}}, // [this, upper end]
            {"Threshold1", {0.72, 0.99, 0.72, 0.99}},
            {"Threshold2", {0.93, 0.99, 0.93, 0.99}},
            {"Improvement", {1.15, 1.3, 1.1, 1.02}},
            {"Method", {2, 2, 6, 6}},
            {"SYBR", {0, 1, 0, 1}},
            {"HeightWidth", {0.02, 0.2, 0, 0.2}},
        };
        const double upper[4] = {maxT, maxT - 1, maxT, maxT};
        for (const TRow& row : rows) {
            if (std::strcmp(row.Name, "TRange") == 0)
                mlfSetField(&p.A, row.Name, NewRow({row.V[branch], upper[branch]}));
            else
                mlfSetField(&p.A, row.Name, mlfScalar(row.V[branch]));
        }
    }
    const double delT = maxT - minT;
    mlfSetField(&p.A, "SYBRSettings", mxDuplicateArray(SybrSettingsConst));
    mlfSetField(&p.A, "Sensitivity", mlfScalar(1));
    mlfSetField(&p.A, "Resolution", mlfScalar(0));
    mlfSetField(&p.A, "MinT", mlfScalar(minT));
    mlfSetField(&p.A, "DelT", mlfScalar(delT));
    // Tau and ScaleFlors keep their inputs' shapes; a flat curve or a single temperature divides by zero.
    {
        TVec tau(t.size()), scaled(f.size());
        for (std::size_t i = 0; i < t.size(); ++i) tau[i] = (t[i] - minT) / delT;
        const double lo = Min(f), hi = Max(f);
        for (std::size_t i = 0; i < f.size(); ++i) scaled[i] = (f[i] - lo) / (hi - lo);
        Set(out[1], ArrayValues::NewArray(ArrayValues::DimsOf(temps), tau));
        Set(out[2], ArrayValues::NewArray(ArrayValues::DimsOf(flors), scaled));
    }
    TVec weight(M, 1.0);
    if (Equals(s, 1)) {
        // A bump of height 2 and width 6 samples, centred 5 degrees below the top of the melt.
        const double dT = std::ceil(5 * static_cast<double>(M) / delT);
        if (std::isinf(dT)) mlfError("Maximum variable size allowed by the program is exceeded.");
        if (!std::isnan(dT)) {
            const double from = std::floor(-3 * dT / 4), to = std::ceil(3 * dT / 4);
            for (double R = from; R <= to; R += 1) {
                const double S = static_cast<double>(M) - dT - R;
                if (S < 1 || S != std::floor(S))
                    mlfError("Subscript indices must either be real positive integers or logicals.");
                if (S > static_cast<double>(M)) mlfError("Index exceeds matrix dimensions.");
            }
            for (double R = from; R <= to; R += 1) {
                const std::size_t S = static_cast<std::size_t>(static_cast<double>(M) - dT - R);
                weight[S - 1] += 2 * std::exp(-(R / 6) * (R / 6));
            }
        }
    }
    mlfSetField(&p.A, "Weight", NewColumn(weight));
    mlfSetField(&p.A, "SYBRFlag", mxDuplicateArray(sybrFlag));
    Move(out[0], p);
}

} // namespace

// ---- FitObjectiveFunction

namespace {

// LU factorisation with partial pivoting (the largest magnitude, the first of equals) of an n x n matrix stored by
// columns, in place; false when a pivot is zero or not finite. Written once for a size known when compiling (the
// 4 and 5 of the melt model: unrolled) and once for any size, with the same operations in the same order.
template <std::size_t Fixed> bool FactorLUOf(double* a, std::size_t nAny, std::size_t* piv) {
    const std::size_t n = Fixed ? Fixed : nAny;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i + n * k]) > std::fabs(a[p + n * k])) p = i;
        piv[k] = p;
        if (!(a[p + n * k] != 0) || !std::isfinite(a[p + n * k])) return false;
        if (p != k)
            for (std::size_t j = 0; j < n; ++j) std::swap(a[k + n * j], a[p + n * j]);
        const double d = a[k + n * k];
        for (std::size_t i = k + 1; i < n; ++i) a[i + n * k] /= d;
        for (std::size_t j = k + 1; j < n; ++j) {
            const double t = a[k + n * j];
            for (std::size_t i = k + 1; i < n; ++i) a[i + n * j] -= a[i + n * k] * t;
        }
    }
    return true;
}

template <std::size_t Fixed> void SubstituteLUOf(const double* lu, std::size_t nAny, const std::size_t* piv, double* x) {
    const std::size_t n = Fixed ? Fixed : nAny;
    for (std::size_t k = 0; k < n; ++k) std::swap(x[k], x[piv[k]]);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = k + 1; i < n; ++i) x[i] -= lu[i + n * k] * x[k];
    for (std::size_t k = n; k-- > 0;) {
        x[k] /= lu[k + n * k];
        for (std::size_t i = 0; i < k; ++i) x[i] -= lu[i + n * k] * x[k];
    }
}

bool FactorLU(double* a, std::size_t n, std::size_t* piv) {
    return FactorLUOf<0>(a, n, piv);
}
void SubstituteLU(const double* lu, std::size_t n, const std::size_t* piv, double* x) {
    SubstituteLUOf<0>(lu, n, piv, x);
}

} // namespace

// x = a \ b for a small non-singular matrix (columns): LU with partial pivoting, then substitution.
void SolveLU(const double* a, std::size_t n, const double* b, double* x) {
    double lu[25];
    std::size_t piv[5];
    std::copy(a, a + n * n, lu);
    std::copy(b, b + n, x);
    if (!FactorLU(lu, n, piv)) {
        for (std::size_t i = 0; i < n; ++i) x[i] = NaN();
        return;
    }
    SubstituteLU(lu, n, piv, x);
}


namespace {

// The smallest and largest of n values as Min and Max take them: NaN ignored, NaN when all are.
double MinOf(const double* v, std::size_t n) {
    double m = NaN();
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(v[i]) && (std::isnan(m) || v[i] < m)) m = v[i];
    return m;
}
double MaxOf(const double* v, std::size_t n) {
    double m = NaN();
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(v[i]) && (std::isnan(m) || v[i] > m)) m = v[i];
    return m;
}

// The reciprocal condition number of a small matrix with, when it exceeds the limit, the solution of a x = b from
// the same factorisation (as ReciprocalCondition and SolveLU give them one after the other).
template <std::size_t Fixed>
double ConditionAndSolveOf(const double* a, std::size_t nAny, const double* b, double limit, double* x, bool& solved) {
    const std::size_t n = Fixed ? Fixed : nAny;
    solved = false;
    double lu[25];
    std::size_t piv[5];
    double norm = 0;
    for (std::size_t j = 0; j < n; ++j) {
        double c = 0;
        for (std::size_t i = 0; i < n; ++i) c += std::fabs(a[i + n * j]);
        if (!std::isfinite(c)) return 0;
        norm = std::max(norm, c);
    }
    std::copy(a, a + n * n, lu);
    if (!FactorLUOf<Fixed>(lu, n, piv)) return 0;
    double inv = 0;
    for (std::size_t j = 0; j < n; ++j) {
        double e[5] = {0, 0, 0, 0, 0};
        e[j] = 1;
        SubstituteLUOf<Fixed>(lu, n, piv, e);
        double c = 0;
        for (std::size_t i = 0; i < n; ++i) c += std::fabs(e[i]);
        inv = std::max(inv, c);
    }
    const double rc = norm == 0 || !std::isfinite(inv) ? 0 : 1 / (norm * inv);
    if (rc > limit) {
        std::copy(b, b + n, x);
        SubstituteLUOf<Fixed>(lu, n, piv, x);
        solved = true;
    }
    return rc;
}
// The same for the model's 4 and 5 unknowns with the substitutions of all right-hand sides (the unit vectors for
// the inverse, then b) done together: each lane of a row holds one right-hand side and goes through exactly the
// operations the one-at-a-time substitution gives it, so every value is the same to the last bit; the lanes only
// let the independent substitutions overlap. b is always solved; its lane is kept only when the condition allows.
template <std::size_t N>
inline __attribute__((always_inline)) double ConditionAndSolveBlock(const double* a, const double* b, double limit, double* x, bool& solved) {
    using TLanes = double __attribute__((vector_size(32)));
    solved = false;
    double lu[N * N];
    std::size_t piv[N];
    double norm = 0;
    for (std::size_t j = 0; j < N; ++j) {
        double c = 0;
        for (std::size_t i = 0; i < N; ++i) c += std::fabs(a[i + N * j]);
        if (!std::isfinite(c)) return 0;
        norm = std::max(norm, c);
    }
    std::copy(a, a + N * N, lu);
    if (!FactorLUOf<N>(lu, N, piv)) return 0;
    // Row i of the right-hand sides: lanes 0..N-1 the unit vectors, lane N b, the rest unused.
    TLanes X[N][2];
    for (std::size_t i = 0; i < N; ++i) {
        double row[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        row[i] = 1;
        row[N] = b[i];
        X[i][0] = TLanes{row[0], row[1], row[2], row[3]};
        X[i][1] = TLanes{row[4], row[5], row[6], row[7]};
    }
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t p = piv[k];
        const TLanes t0 = X[k][0], t1 = X[k][1];
        X[k][0] = X[p][0];
        X[k][1] = X[p][1];
        X[p][0] = t0;
        X[p][1] = t1;
    }
    for (std::size_t k = 0; k < N; ++k)
        for (std::size_t i = k + 1; i < N; ++i) {
            const double l = lu[i + N * k];
            X[i][0] -= l * X[k][0];
            X[i][1] -= l * X[k][1];
        }
    for (std::size_t k = N; k-- > 0;) {
        const double d = lu[k + N * k];
        X[k][0] /= d;
        X[k][1] /= d;
        for (std::size_t i = 0; i < k; ++i) {
            const double u = lu[i + N * k];
            X[i][0] -= u * X[k][0];
            X[i][1] -= u * X[k][1];
        }
    }
    double inv = 0;
    for (std::size_t j = 0; j < N; ++j) {
        double c = 0;
        for (std::size_t i = 0; i < N; ++i) c += std::fabs(X[i][j / 4][j % 4]);
        inv = std::max(inv, c);
    }
    const double rc = norm == 0 || !std::isfinite(inv) ? 0 : 1 / (norm * inv);
    if (rc > limit) {
        for (std::size_t i = 0; i < N; ++i) x[i] = X[i][N / 4][N % 4];
        solved = true;
    }
    return rc;
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) double ConditionAndSolve(const double* a, std::size_t n,
                                                                                    const double* b, double limit,
                                                                                    double* x, bool& solved) {
    if (n == 4) return ConditionAndSolveBlock<4>(a, b, limit, x, solved);
    if (n == 5) return ConditionAndSolveBlock<5>(a, b, limit, x, solved);
    return ConditionAndSolveOf<0>(a, n, b, limit, x, solved);
}

// One minimisation's transitions: the melted fraction (tanh + 1) / 2 of each peak on the samples, kept for the
// three latest (width, position) pairs of that peak (the point and its two moved parameters). A forward-difference
// gradient moves one parameter at a time, so all but one peak (or all, for an amplitude or the annealing) keep
// their values and need no new tanh.
struct TTransitionCache {
    struct TRow {
        double K = 0, Tm = 0;
        bool Valid = false;
        unsigned long Used = 0;
        TVec T;
    };
    static constexpr std::size_t PerPeak = 3;
    std::vector<TRow> Rows; // PerPeak for each peak
    unsigned long Clock = 0;
    // The evaluation's working lists, kept with their room from one evaluation to the next.
    TVec Melts, Widths, Amps, Melt, MeltOne, TauTa2, Res, C1, C2, C4;

    const double* Row(std::size_t i, double k, double tm, const double* tau, std::size_t M) {
        if (Rows.size() < PerPeak * (i + 1)) Rows.resize(PerPeak * (i + 1));
        TRow* rows = &Rows[PerPeak * i];
        TRow* oldest = rows;
        for (std::size_t r = 0; r < PerPeak; ++r) {
            if (rows[r].Valid && rows[r].K == k && rows[r].Tm == tm) {
                rows[r].Used = ++Clock;
                return rows[r].T.data();
            }
            if (rows[r].Used < oldest->Used) oldest = &rows[r];
        }
        TRow& row = *oldest;
        row.T.resize(M);
        TransitionRow(k, tm, tau, M, row.T.data());
        for (std::size_t j = 0; j < M; ++j) row.T[j] = (row.T[j] + 1) / 2; // the melted fraction, (tanh + 1) / 2
        row.K = k;
        row.Tm = tm;
        row.Valid = true;
        row.Used = ++Clock;
        return row.T.data();
    }
};

// The sums of the normal equations of the basis MeltOne (c0), MeltOne Tau (c1), MeltOne TauTa2 (c2), Melt (c3),
// Melt Tau (c4) with the curve F: sums[0..14] s00 s01 s02 s03 s04 s11 s12 s13 s14 s22 s23 s24 s33 s34 s44 (sij the
// sum of ci cj), sums[15..19] t0..t4 (the sum of ci F). Every sum is its own running sum in sample order, so both
// forms below give the same values to the last bit; they differ in how the sums share the vector lanes.
//
// With pairs: two passes of five pairs, so that the sums stay in registers.
void NormalSumsPairs(const double* meltOne, const double* melt, const double* tau, const double* tauTa2,
                     const double* F, std::size_t M, double* sums) {
    using TPair = double __attribute__((vector_size(16)));
    TPair a0{}, a1{}, a2{}, a3{}, a4{}, a5{}, a6{}, a7{}, a8{}, a9{};
    for (std::size_t j = 0; j < M; ++j) {
        const double c0 = meltOne[j], c3 = melt[j];
        const TPair c0c0 = {c0, c0};
        const TPair c12 = c0c0 * TPair{tau[j], tauTa2[j]}; // MeltOne Tau, MeltOne TauTa2
        const double c1 = c12[0], c2 = c12[1], c4 = c3 * tau[j];
        a0 += c0c0 * TPair{c0, c1};          // s00 s01
        a1 += c0c0 * TPair{c2, c3};          // s02 s03
        a2 += c0c0 * TPair{c4, F[j]};        // s04 t0
        a3 += TPair{c1, c1} * c12;           // s11 s12
        a4 += TPair{c1, c1} * TPair{c3, c4}; // s13 s14
    }
    for (std::size_t j = 0; j < M; ++j) {
        const double c0 = meltOne[j], c3 = melt[j], f = F[j];
        const TPair c12 = TPair{c0, c0} * TPair{tau[j], tauTa2[j]};
        const double c2 = c12[1], c4 = c3 * tau[j];
        const TPair c4f = {c4, f};
        a5 += c12 * TPair{f, c2};            // t1 s22
        a6 += TPair{c2, c2} * TPair{c3, c4}; // s23 s24
        a7 += TPair{c2, c3} * TPair{f, c3};  // t2 s33
        a8 += TPair{c3, c3} * c4f;           // s34 t3
        a9 += TPair{c4, c4} * c4f;           // s44 t4
    }
    const double all[20] = {a0[0], a0[1], a1[0], a1[1], a2[0], a3[0], a3[1], a4[0], a4[1], a5[1],
                            a6[0], a6[1], a7[1], a8[0], a9[0], a2[1], a5[0], a7[0], a8[1], a9[1]};
    std::copy(all, all + 20, sums);
}

// With AVX2: the products c1, c2, c4 first (four samples at once), then one pass of five groups of four sums; each
// sample's values are broadcast from memory and blended into the groups' factors, fewer instructions than pairs.
__attribute__((target("avx2"))) void NormalSumsAvx2(const double* meltOne, const double* melt, const double* tau,
                                                    const double* tauTa2, const double* F, std::size_t M, TVec& c1v,
                                                    TVec& c2v, TVec& c4v, double* sums) {
    c1v.resize(M);
    c2v.resize(M);
    c4v.resize(M);
    double* const c1 = c1v.data();
    double* const c2 = c2v.data();
    double* const c4 = c4v.data();
    std::size_t j0 = 0;
    for (; j0 + 4 <= M; j0 += 4) {
        const __m256d m1 = _mm256_loadu_pd(meltOne + j0), m = _mm256_loadu_pd(melt + j0), t = _mm256_loadu_pd(tau + j0);
        _mm256_storeu_pd(c1 + j0, _mm256_mul_pd(m1, t));
        _mm256_storeu_pd(c2 + j0, _mm256_mul_pd(m1, _mm256_loadu_pd(tauTa2 + j0)));
        _mm256_storeu_pd(c4 + j0, _mm256_mul_pd(m, t));
    }
    for (; j0 < M; ++j0) {
        c1[j0] = meltOne[j0] * tau[j0];
        c2[j0] = meltOne[j0] * tauTa2[j0];
        c4[j0] = melt[j0] * tau[j0];
    }
    __m256d g1 = _mm256_setzero_pd(), g2 = g1, g3 = g1, g4 = g1, g5 = g1;
    for (std::size_t j = 0; j < M; ++j) {
        const __m256d b0 = _mm256_broadcast_sd(meltOne + j), b1 = _mm256_broadcast_sd(c1 + j),
                      b2 = _mm256_broadcast_sd(c2 + j), b3 = _mm256_broadcast_sd(melt + j),
                      b4 = _mm256_broadcast_sd(c4 + j), bf = _mm256_broadcast_sd(F + j);
        const __m256d A = _mm256_blend_pd(b0, b1, 0b1100);                                 // c0 c0 c1 c1
        const __m256d B = _mm256_blend_pd(b2, b3, 0b1010);                                 // c2 c3 c2 c3
        const __m256d C = _mm256_blend_pd(b4, bf, 0b1010);                                 // c4 f c4 f
        const __m256d D = _mm256_blend_pd(b2, b3, 0b1100);                                 // c2 c2 c3 c3
        const __m256d P = _mm256_blend_pd(_mm256_blend_pd(b0, b1, 0b0010), B, 0b1100);    // c0 c1 c2 c3
        const __m256d L5 = _mm256_blend_pd(_mm256_blend_pd(b0, b2, 0b0010), b4, 0b1100);  // c0 c2 c4 c4
        const __m256d R5 = _mm256_blend_pd(_mm256_blend_pd(b1, b3, 0b0010), C, 0b1100);   // c1 c3 c4 f
        g1 = _mm256_add_pd(g1, _mm256_mul_pd(A, B));   // s02 s03 s12 s13
        g2 = _mm256_add_pd(g2, _mm256_mul_pd(A, C));   // s04 t0 s14 t1
        g3 = _mm256_add_pd(g3, _mm256_mul_pd(D, C));   // s24 t2 s34 t3
        g4 = _mm256_add_pd(g4, _mm256_mul_pd(P, P));   // s00 s11 s22 s33
        g5 = _mm256_add_pd(g5, _mm256_mul_pd(L5, R5)); // s01 s23 s44 t4
    }
    double x1[4], x2[4], x3[4], x4[4], x5[4];
    _mm256_storeu_pd(x1, g1);
    _mm256_storeu_pd(x2, g2);
    _mm256_storeu_pd(x3, g3);
    _mm256_storeu_pd(x4, g4);
    _mm256_storeu_pd(x5, g5);
    const double all[20] = {x4[0], x5[0], x1[0], x1[1], x2[0], x4[1], x1[2], x1[3], x2[2], x4[2],
                            x5[1], x3[0], x4[3], x3[2], x5[2], x2[1], x2[3], x3[1], x3[3], x5[3]};
    std::copy(all, all + 20, sums);
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The objective at X (Lx values); cache holds the transitions of the minimisation running. Compiled twice, the
// machine choosing at load time: with AVX2 the loops over the samples take four at once. The source is built
// without contraction into fused multiply-adds, so both give the same values to the last bit.
__attribute__((target_clones("arch=x86-64-v3", "default"))) bool Evaluate(const TFitState& s, const double* X,
                                                                          std::size_t Lx, double& err, double* fapprox,
                                                                          double* fback, TTransitionCache& cache) {
    const std::size_t M = s.M;
    const double addLength = s.MaxAnneal == 0 ? 1 : 0;
    const double L = static_cast<double>(Lx);
    const auto at = [&](double k) -> double {
        const std::size_t i = static_cast<std::size_t>(k);
        if (i < 1) mlfError("Subscript indices must either be real positive integers or logicals.");
        if (i > Lx) mlfError("Index exceeds matrix dimensions.");
        return X[i - 1];
    };
    const auto part = [&](double from, double to, TVec& r) {
        r.clear();
        for (double k = from; k <= to; k += 1) r.push_back(at(k));
    };
    TVec& tMelt = cache.Melts;
    TVec& tWidth = cache.Widths;
    TVec& tAmp = cache.Amps;
    double N;
    if (s.TmFlag == 0) {
        N = RoundAway((L + addLength) / 3);
        part(1, N, tMelt);
        part(N + 1, 2 * N, tWidth);
        part(2 * N + 1, 3 * N - 1, tAmp);
    } else {
        tMelt = s.TmSpecified;
        N = RoundAway((L + addLength) / 2);
        part(1, N, tWidth);
        part(N + 1, 2 * N - 1, tAmp);
    }
    const std::size_t n = static_cast<std::size_t>(std::max(N, 0.0));
    if (N > 1) {
        const double sum = Sum(tAmp);
        tAmp.resize(std::max(tAmp.size(), n), 0.0);
        tAmp[n - 1] = 1 - sum;
    } else {
        if (tAmp.empty()) tAmp.push_back(0);
        tAmp[0] = 1;
    }
    if (tMelt.size() < n || tWidth.size() < n) mlfError("Index exceeds matrix dimensions.");
    const double tAnneal = s.MaxAnneal > 0 ? std::max(std::min(at(L), s.MaxAnneal), 0.1) : 0.0;
    const double tWide0 = 0.05;
    TVec& melt = cache.Melt;
    TVec& meltOne = cache.MeltOne;
    TVec& tauTa2 = cache.TauTa2;
    // The sum of the peaks from 0, the first peak added to the zero it starts from as the later ones are added.
    if (n == 0)
        melt.assign(M, 0.0);
    else
        melt.resize(M);
    meltOne.resize(M);
    tauTa2.resize(M);
    const double* tau = s.Tau;
    for (std::size_t i = 0; i < n; ++i) {
        const double k = tWidth[i] / tWide0, tm = tMelt[i], a = tAmp[i];
        const double* fraction = cache.Row(i, k, tm, tau, M);
        if (i == 0)
            for (std::size_t j = 0; j < M; ++j) melt[j] = 0.0 + a * fraction[j];
        else
            for (std::size_t j = 0; j < M; ++j) melt[j] += a * fraction[j];
    }
    for (std::size_t j = 0; j < M; ++j) {
        meltOne[j] = 1 - melt[j];
        const double heavi = tau[j] <= tAnneal ? 1 : 0;
        const double d = tau[j] - tAnneal;
        tauTa2[j] = d * d * heavi;
    }
    // Normal equations of the basis MeltOne, MeltOne Tau, MeltOne TauTa2, Melt, Melt Tau.
    static const std::size_t all[5] = {0, 1, 2, 3, 4}, noAnneal[4] = {0, 1, 3, 4};
    const std::size_t* index = s.MaxAnneal == 0 ? noAnneal : all;
    const std::size_t nb = s.MaxAnneal == 0 ? 4 : 5;
    double sums[20];
    if (HasAvx2())
        NormalSumsAvx2(meltOne.data(), melt.data(), tau, tauTa2.data(), s.F, M, cache.C1, cache.C2, cache.C4, sums);
    else
        NormalSumsPairs(meltOne.data(), melt.data(), tau, tauTa2.data(), s.F, M, sums);
    const double S[5][5] = {{sums[0], sums[1], sums[2], sums[3], sums[4]},
                            {0, sums[5], sums[6], sums[7], sums[8]},
                            {0, 0, sums[9], sums[10], sums[11]},
                            {0, 0, 0, sums[12], sums[13]},
                            {0, 0, 0, 0, sums[14]}};
    const double T[5] = {sums[15], sums[16], sums[17], sums[18], sums[19]};
    double A[25], B[5];
    for (std::size_t a = 0; a < nb; ++a) {
        for (std::size_t b = a; b < nb; ++b) {
            A[a + nb * b] = S[index[a]][index[b]];
            A[b + nb * a] = S[index[a]][index[b]];
        }
        B[a] = T[index[a]];
    }
    double lin[5] = {0, 0, 0, 0, 0};
    double x[5];
    bool solved = false;
    // A curve holding NaN or an infinity gives a solution that is not a number, as left division gives it.
    ConditionAndSolve(A, nb, B, 1e-07, x, solved);
    if (solved)
        for (std::size_t a = 0; a < nb; ++a) lin[index[a]] = x[a];
    double sse = 0, smooth = 0;
    TVec& res = cache.Res;
    res.resize(M);
    // The residuals first (sample by sample independent: four at once), the fitted curve when asked for, then the
    // two sums in one loop: each keeps its order (the roughness term of sample j - 1 once sample j is known) and
    // their chains of additions overlap.
    const double l0 = lin[0], l1 = lin[1], l2 = lin[2], l3 = lin[3], l4 = lin[4];
    for (std::size_t j = 0; j < M; ++j)
        res[j] = s.F[j] - ((l0 + l1 * tau[j] + l2 * tauTa2[j]) * meltOne[j] + (l3 + l4 * tau[j]) * melt[j]);
    if (fapprox || fback)
        for (std::size_t j = 0; j < M; ++j) {
            if (fapprox) fapprox[j] = (l0 + l1 * tau[j] + l2 * tauTa2[j]) * meltOne[j] + (l3 + l4 * tau[j]) * melt[j];
            if (fback) fback[j] = l1 * meltOne[j] + l4 * melt[j];
        }
    for (std::size_t j = 0; j < M; ++j) {
        sse += res[j] * res[j];
        if (j >= 2) smooth += (res[j] - res[j - 2]) * (res[j] - res[j - 2]);
    }
    if (n == 0) return false; // the extremes of empty lists leave the objective empty
    const auto sq = [](double v) { return v * v; };
    const double tmW = s.SybrLimit - 2.8 * MaxOf(tWidth.data(), n);
    const double tmMin = MinOf(tMelt.data(), n);
    double penalty = sq(MinPair(MinOf(tAmp.data(), n), 0.0));
    penalty += sq(MinPair(tmMin, 0.0));
    penalty += sq(MinPair(MinOf(tWidth.data(), n) - 0.5, 0.0));
    penalty += sq(MinPair(tmMin - tAnneal - 0.02, 0.0));
    penalty += sq(MaxPair(MaxOf(tMelt.data(), n), 1.0) - 1);
    penalty += sq(MinPair(tmW, 0.0));
    err = (sse + 15 * smooth) + 10 * penalty;
    return true;
}

} // namespace

// The reciprocal condition number in the 1-norm of a small matrix (columns), from its inverse: 0 for a singular
// matrix or one holding a NaN or an infinity.
double ReciprocalCondition(const double* a, std::size_t n) {
    bool solved = false;
    return ConditionAndSolveOf<0>(a, n, nullptr, std::numeric_limits<double>::infinity(), nullptr, solved);
}

bool ObjectiveValue(const TFitState& s, const TVec& X, double& err, double* fapprox, double* fback) {
    TTransitionCache once;
    return Evaluate(s, X.data(), X.size(), err, fapprox, fback, once);
}

namespace {

const char* const ObjectiveIn[] = {"X", "Dummy"};
const char* const ObjectiveOut[] = {"Err"};
void ObjectiveBody(int, mxArray** out, mxArray* const* in);
TConst TWideConst;

// The fit state as the globals hold it: F and Tau of 128 rows (the model's basis is built on that length).
TFitState StateFromGlobals() {
    TFitState s{};
    mxArray* F = GlobalArray(GF);
    mxArray* Tau = GlobalArray(GTau);
    const TVec maxAnneal = GlobalValues(GMaxAnneal), tmFlag = GlobalValues(GTmFlag);
    if (maxAnneal.empty() || tmFlag.empty()) mlfError("Index exceeds matrix dimensions.");
    if (!mxIsDouble(F) || !mxIsDouble(Tau) || mxGetM(F) != 128 || mxGetM(Tau) != 128 ||
        mxGetNumberOfElements(F) != 128 || mxGetNumberOfElements(Tau) != 128)
        mlfError("Matrix dimensions must agree. (The melt model needs F and Tau of 128 samples.)");
    s.F = mxGetPr(F);
    s.Tau = mxGetPr(Tau);
    s.M = 128;
    s.MaxAnneal = maxAnneal[0];
    s.TmFlag = tmFlag[0];
    if (s.TmFlag != 0) s.TmSpecified = GlobalValues(GTmSpecified);
    const TVec sybr = GlobalValues(GSYBRSettings);
    s.SybrLimit = sybr.empty() ? NaN() : sybr[0];
    return s;
}

void ObjectiveBody(int, mxArray** out, mxArray* const* in) {
    const TVec X = Doubles(Input(FitObjectiveRoutine, in, 0));
    const TFitState s = StateFromGlobals();
    if (std::isnan(s.SybrLimit)) mlfError("Index exceeds matrix dimensions.");
    mxArray* fa = mxCreateDoubleMatrix(128, 1, mxREAL);
    mxArray* fb = mxCreateDoubleMatrix(128, 1, mxREAL);
    double err = 0;
    bool value = false;
    try {
        value = ObjectiveValue(s, X, err, mxGetPr(fa), mxGetPr(fb));
    } catch (...) {
        mxDestroyArray(fa);
        mxDestroyArray(fb);
        throw;
    }
    AssignGlobal(GFapprox, fa);
    AssignGlobal(GFback, fb);
    Set(out[0], value ? mlfScalar(err) : mclCreateEmptyArray());
}

} // namespace

const TRoutine FitObjectiveRoutine{LibraryName, "FitObjectiveFunction", 1, 2, 1, ObjectiveOut, ObjectiveBody, ObjectiveIn};
void StartFitObjective() { TWideConst.Make(mlfScalar(0.05)); }
void StopFitObjective() { TWideConst.Drop(); }

// ---- fminOrvane: the minimiser by name (objective named by input 1, start vector input 2)

namespace {
const char* const FminIn[] = {"FUN", "x"};
const char* const FminOut[] = {"x", "FVAL", "EXITFLAG", "OUTPUT"};
void FminBody(int, mxArray** out, mxArray* const* in) {
    mxArray* fun = Input(FminRoutine, in, 0);
    mxArray* x0 = Input(FminRoutine, in, 1);
    if (!mxIsChar(fun)) mlfError("Run-time Error: fminOrvane: the objective must be named by a text.");
    const std::string name = ArrayValues::Text(fun);
    mxArray* fval = nullptr;
    mxArray* flag = nullptr;
    mxArray* report = nullptr;
    // nargout counts the outputs asked for, not which: every output is made, the entry drops those not wanted.
    mxArray* x = mclFminOrvaneByName(&fval, &flag, &report, name.c_str(), x0);
    AssignGlobal(GnumFunEvals, mxDuplicateArray(mxGetField(report, 0, "funcCount")));
    Set(out[0], x);
    Set(out[1], fval);
    Set(out[2], flag);
    Set(out[3], report);
}
} // namespace
const TRoutine FminRoutine{LibraryName, "fminOrvane", 1, 2, 4, FminOut, FminBody, FminIn};
void StartFmin() {}
void StopFmin() {}

// ---- FitThisNumberOnly

namespace {

struct TDirect {
    TFitState State;
    std::size_t L;
    TTransitionCache Transitions;
};

double DirectObjective(const double* x, void* data) {
    auto* d = static_cast<TDirect*>(data);
    double err = 0;
    if (!Evaluate(d->State, x, d->L, err, nullptr, nullptr, d->Transitions))
        mlfError("fminOrvane: the objective FitObjectiveFunction must return a real scalar.");
    return err;
}

TConst ObjectiveName;
const char* const FitIn[] = {"Tau", "Flors", "X"};
const char* const FitOut[] = {"FitResults"};

void FitBody(int, mxArray** out, mxArray* const* in) {
    const TRoutine& r = FitThisNumberOnlyRoutine;
    mxArray* flors = Input(r, in, 1);
    AssignGlobal(GF, mxDuplicateArray(flors));
    const TVec maxAnneal = GlobalValues(GMaxAnneal);
    if (maxAnneal.empty()) mlfError("Index exceeds matrix dimensions.");
    const double addLength = maxAnneal[0] == 0 ? 1 : 0;
    mxArray* X = Input(r, in, 2);
    if (Equals(GlobalValues(GUseCMeltPeakTm), 1))
        mlfError("Run-time Error: FitThisNumberOnly: the library holds no second minimiser (UseCMeltPeakTm is 1); "
                 "its Tm calling runs the quasi-Newton fit only.");
    TVar xout;
    const std::string objective = ArrayValues::Text(ObjectiveName);
    // The objective is found by name once. When it is this library's own, its code runs on the fit state read once
    // (nothing changes that state while the minimiser runs): the same values without the array traffic of an
    // entry call per evaluation. Any other routine of that name is called through its entry.
    const mlfFunctionTableEntry* found = mclFindRoutine(objective.c_str());
    if (found && found->function == &mlxFitObjectiveFunction && mxIsDouble(X) && !mxIsEmpty(X)) {
        TDirect d{StateFromGlobals(), mxGetNumberOfElements(X), {}};
        if (std::isnan(d.State.SybrLimit)) mlfError("Index exceeds matrix dimensions.");
        TVec x = Doubles(X);
        int count = 0;
        mclFminOrvane(DirectObjective, &d, x.size(), x.data(), nullptr, nullptr, nullptr, &count);
        AssignGlobal(GnumFunEvals, mlfScalar(count));
        xout = ArrayValues::NewArray(ArrayValues::DimsOf(X), x);
    } else {
        TVar report;
        xout = mclFminOrvaneByName(nullptr, nullptr, &report.A, objective.c_str(), X);
        AssignGlobal(GnumFunEvals, mxDuplicateArray(mxGetField(report, 0, "funcCount")));
    }
    // The fitted curve and its background belong to the returned vector, not to the last trial point.
    {
        TVar err;
        mxArray* o[1] = {nullptr};
        mxArray* i[2] = {xout, mclCreateEmptyArray()};
        FevalEntry(FitObjectiveRoutine, 1, o, 2, i);
        err = o[0];
    }
    const TVec xo = Doubles(xout);
    const TVec tmFlag = GlobalValues(GTmFlag);
    if (tmFlag.empty()) mlfError("Index exceeds matrix dimensions.");
    const double L = static_cast<double>(mxGetNumberOfElements(X));
    const auto part = [&](double from, double to) {
        TVec v;
        for (double k = from; k <= to; k += 1) v.push_back(At(xo, static_cast<std::size_t>(k)));
        return v;
    };
    TVar tm, width;
    TVec amp;
    double N;
    if (tmFlag[0] == 0) {
        N = RoundAway((L + addLength) / 3);
        tm = NewRow(part(1, N));
        width = NewRow(part(N + 1, 2 * N));
        if (N > 1) {
            amp = part(2 * N + 1, 3 * N - 1);
            amp.push_back(1 - Sum(amp));
        } else {
            amp = {1};
        }
    } else {
        N = RoundAway((L + addLength) / 2);
        tm = mxDuplicateArray(GlobalArray(GTmSpecified));
        width = NewRow(part(1, N));
        if (N > 1) {
            amp = part(N + 1, static_cast<double>(xo.size()) - 1);
            amp.push_back(1 - Sum(amp));
        } else {
            amp = {1};
        }
    }
    const double anneal = maxAnneal[0] != 0 ? At(xo, xo.size()) : 0.0;
    mxArray* cell = mxCreateCellMatrix(1, 6);
    mxSetCell(cell, 0, mxDuplicateArray(tm));
    mxSetCell(cell, 1, mxDuplicateArray(width));
    mxSetCell(cell, 2, NewRow(amp));
    mxSetCell(cell, 3, mxDuplicateArray(GlobalArray(GFapprox)));
    mxSetCell(cell, 4, mxDuplicateArray(GlobalArray(GFback)));
    mxSetCell(cell, 5, mlfScalar(anneal));
    Set(out[0], cell);
}
} // namespace

const TRoutine FitThisNumberOnlyRoutine{LibraryName, "FitThisNumberOnly", 1, 3, 1, FitOut, FitBody, FitIn};
void StartFitThisNumberOnly() { ObjectiveName.Make(mxCreateString("FitObjectiveFunction")); }
void StopFitThisNumberOnly() { ObjectiveName.Drop(); }

} // namespace MeltGenotyper2
