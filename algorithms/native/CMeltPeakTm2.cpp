// Melt-peak fit: a melting model of one to six sigmoid transitions fitted to one melt curve of 128 points by
// a quasi-Newton minimiser (factored matrix update, line search with backtracking and extrapolation). Every
// call keeps its whole working state to itself, so analyses on several threads do not disturb each other.

#include "platform/mx/mx.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int Points = 128;
constexpr int MaxIterations = 100;
const double Eps = std::ldexp(1.0, -52);

// The minimiser's vectors and matrices have as many entries as the fit has parameters, known when it is compiled
// (one instance per parameter count): the loops over them have fixed bounds and run without bookkeeping.
template <int N> double Norm(const double* v) {
    double a = 0;
    for (int i = 0; i < N; ++i) a = std::max(a, std::fabs(v[i]));
    if (a == 0) return 0;
    double s = 0;
    for (int i = 0; i < N; ++i) s += (v[i] / a) * (v[i] / a);
    return a * std::sqrt(s);
}

// Norm(v) == 0 without its divisions: the norm is 0 exactly when its largest magnitude (NaN passed over) is.
template <int N> bool AllZero(const double* v) {
    double a = 0;
    for (int i = 0; i < N; ++i) a = std::max(a, std::fabs(v[i]));
    return a == 0;
}

template <int N> double Dot(const double* a, const double* b) {
    double s = 0;
    for (int i = 0; i < N; ++i) s += a[i] * b[i];
    return s;
}

// Gaussian elimination without row exchanges of a 4 x 4 system, kept as its steps so that several right-hand sides
// take the same arithmetic: the pivots, the multipliers and the upper triangle after each row's division. A pivot
// below 1e-5 in magnitude fails the elimination, and every solve then gives zeros. The diagonal's own division
// (pivot / pivot) and the columns it zeroes are not formed: nothing reads them.
// The routines on it are not inlined, so that no caller compiled for a wider instruction set fuses their
// multiplications and subtractions: the products round before they are subtracted, on every machine.
struct TElimination {
    double Pivot[4] = {}, Factor[4][4] = {}, Upper[4][4] = {};
    bool Ok = false;
};

// The elimination of the symmetric system [s0 s1 s2 s3; s1 s4 s5 s6; s2 s5 s7 s8; s3 s6 s8 s9] (the sums read one by
// one) with its first solve, for the right-hand side rhs: the solve's steps are SolveEliminated's, taken beside the
// elimination's so that its divisions need not wait for the whole elimination.
[[gnu::noinline]] void EliminateAndSolve(const double* s, const double rhs[4], TElimination& e, double out[4]) {
    double a[4][4] = {{s[0], s[1], s[2], s[3]}, {s[1], s[4], s[5], s[6]}, {s[2], s[5], s[7], s[8]}, {s[3], s[6], s[8], s[9]}};
    double b[4] = {rhs[0], rhs[1], rhs[2], rhs[3]};
    e.Ok = false;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i][i]) < 1e-5) {
            std::fill(out, out + 4, 0.0);
            return;
        }
        const double pivot = a[i][i];
        e.Pivot[i] = pivot;
        for (int j = i + 1; j < 4; ++j) a[i][j] /= pivot;
        b[i] /= pivot;
        for (int r = i + 1; r < 4; ++r) {
            const double f = a[r][i];
            e.Factor[r][i] = f;
            for (int j = i + 1; j < 4; ++j) a[r][j] -= f * a[i][j];
            b[r] -= f * b[i];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) e.Upper[i][j] = a[i][j];
    e.Ok = true;
    for (int i = 3; i >= 0; --i) {
        double v = b[i];
        for (int j = i + 1; j < 4; ++j) v -= a[i][j] * out[j];
        out[i] = v;
    }
}

[[gnu::noinline]] void SolveEliminated(const TElimination& e, const double rhs[4], double out[4]) {
    if (!e.Ok) {
        std::fill(out, out + 4, 0.0);
        return;
    }
    double b[4] = {rhs[0], rhs[1], rhs[2], rhs[3]};
    for (int i = 0; i < 4; ++i) {
        b[i] /= e.Pivot[i];
        for (int r = i + 1; r < 4; ++r) b[r] -= e.Factor[r][i] * b[i];
    }
    for (int i = 3; i >= 0; --i) {
        double v = b[i];
        for (int j = i + 1; j < 4; ++j) v -= e.Upper[i][j] * out[j];
        out[i] = v;
    }
}

// tanh a, NaN staying NaN, good to about one unit in the last place and written without calls so that the compiler
// works on several points at once: tanh |a| = (1 - e) / (1 + e) with e = exp(-2 |a|), the power of two split off and
// the rest by its series; beyond |a| = 20 tanh is 1 to the last bit.
[[gnu::always_inline]] inline double TanhOf(double a) {
    constexpr double Log2e = 1.4426950408889634, Ln2Hi = 6.93147180369123816490e-01, Ln2Lo = 1.90821492927058770002e-10;
    constexpr double Shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to a whole number
    const double m0 = std::fabs(a);
    const double m = m0 > 20 ? 20 : m0; // NaN stays NaN
    const double x = -2 * m;
    const double kd = x * Log2e + Shifter;
    const auto ki = std::bit_cast<std::uint64_t>(kd);
    const double k = kd - Shifter;
    const double r = (x - k * Ln2Hi) - k * Ln2Lo;
    // |r| <= ln 2 / 2: exp(r) = (q + r p) / (q - r p) with p, q polynomials in r^2 (a rational approximation
    // good to the last bit), so that with e = 2^k exp(r) one division gives tanh.
    const double rr = r * r;
    const double pr = r * ((1.26177193074810590878e-4 * rr + 3.02994407707441961300e-2) * rr + 9.99999999999999999910e-1);
    const double q = ((3.00198505138664455042e-6 * rr + 2.52448340349684104192e-3) * rr + 2.27265548208155028766e-1) * rr +
                     2.00000000000000000009e0;
    // 2^k from the exponent bits: the low bits of kd hold k (here -58..0).
    const double scale = std::bit_cast<double>((ki + 1023) << 52);
    const double num = q - pr, top = scale * (q + pr);
    return std::copysign((num - top) / (num + top), a);
}

// The terms of all NB transitions at every point, in one pass over the points: t = tanh(slope (Tau - tm)) of each
// kept in its row of tk, and the melted fraction, the sum of half + half t over the transitions in their order
// (starting from zero), written once per point.
template <int NB>
[[gnu::always_inline]] inline void TransitionPoints(const double* tau, const double* slope, const double* tm, const double* half,
                                                    double (*tk)[Points], double* melt) {
    double sl[NB], c[NB], h[NB];
    for (int k = 0; k < NB; ++k) {
        sl[k] = slope[k];
        c[k] = tm[k];
        h[k] = half[k];
    }
    // The sum starts from zero: 0 + (h + h t) differs from h + h t only when that is -0, which it is only for
    // h = -0 (h t = -h rounds exactly, and a sum of exact opposites is +0); with h = -0 taken as +0 the first term
    // is +0 as well (or the same NaN), so the first term stands for the sum without the addition.
    h[0] = h[0] + 0.0;
    for (int j = 0; j < Points; ++j) {
        double sum = 0.0;
#pragma GCC unroll 6
        for (int k = 0; k < NB; ++k) {
            const double t = TanhOf(sl[k] * (tau[j] - c[k]));
            tk[k][j] = t;
            const double term = h[k] + h[k] * t;
            sum = k == 0 ? term : sum + term;
        }
        melt[j] = sum;
    }
}

// Compiled twice, the machine choosing at load time: with AVX2 and FMA four points go at once.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void TransitionTerms(const double* tau, int nb, const double* slope,
                                                                                 const double* tm, const double* half,
                                                                                 double (*tk)[Points], double* melt) {
    switch (nb) {
    case 1: TransitionPoints<1>(tau, slope, tm, half, tk, melt); break;
    case 2: TransitionPoints<2>(tau, slope, tm, half, tk, melt); break;
    case 3: TransitionPoints<3>(tau, slope, tm, half, tk, melt); break;
    case 4: TransitionPoints<4>(tau, slope, tm, half, tk, melt); break;
    case 5: TransitionPoints<5>(tau, slope, tm, half, tk, melt); break;
    default: TransitionPoints<6>(tau, slope, tm, half, tk, melt); break;
    }
}

constexpr int Lanes = 4;
inline double Fold(const double (&l)[Lanes]) {
    return (l[0] + l[1]) + (l[2] + l[3]);
}

// The helpers below take and give four-lane values only inside this file (always inlined), so the calling convention
// of such values outside it does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

// Four lanes as one value, so that the compiler keeps every lane's sum in a register (one vector register with AVX2):
// lane i adds the points j + i, as the lane arrays do.
using TLanes = double __attribute__((vector_size(Lanes * sizeof(double))));
[[gnu::always_inline]] inline TLanes LoadLanes(const double* p) {
    TLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void StoreLanes(double* p, const TLanes& v) {
    std::memcpy(p, &v, sizeof v);
}
using TLaneIndex = std::int64_t __attribute__((vector_size(Lanes * sizeof(std::int64_t))));
[[gnu::always_inline]] inline double Fold(const TLanes& l) {
    return (l[0] + l[1]) + (l[2] + l[3]);
}

// The gradient's sums per transition k over the points: h against (1 - t^2), (1 - t^2)(Tau - Tm) and t, in lanes,
// all NB transitions in one pass that forms h on the way, h = E (Tau y0 + y1) - U (Tau y2 + y3) + z U with
// E = r - U M (the model's change through its background coefficients and through U).
template <int NB>
[[gnu::always_inline]] inline void TransitionSums(const double* tau, const double* r, const double* U, const double* Mj,
                                                  const double* z, const double* y, const double (*t)[Points],
                                                  const double* Tm, double* A, double* Bw, double* C) {
    TLanes a[NB] = {}, bw[NB] = {}, cc[NB] = {}, tm[NB];
    for (int k = 0; k < NB; ++k) tm[k] = TLanes{Tm[k], Tm[k], Tm[k], Tm[k]};
    const TLanes y0 = {y[0], y[0], y[0], y[0]}, y1 = {y[1], y[1], y[1], y[1]}, y2 = {y[2], y[2], y[2], y[2]},
                 y3 = {y[3], y[3], y[3], y[3]};
    for (int j = 0; j < Points; j += Lanes) {
        const TLanes tauj = LoadLanes(tau + j), uj = LoadLanes(U + j);
        const TLanes E = LoadLanes(r + j) - uj * LoadLanes(Mj + j);
        const TLanes hj = E * (tauj * y0 + y1) - uj * (tauj * y2 + y3) + LoadLanes(z + j) * uj;
#pragma GCC unroll 6
        for (int k = 0; k < NB; ++k) {
            const TLanes tk = LoadLanes(t[k] + j);
            const TLanes d = (1 - tk * tk) * hj;
            a[k] += d;
            bw[k] += d * (tauj - tm[k]);
            cc[k] += tk * hj;
        }
    }
    for (int k = 0; k < NB; ++k) {
        A[k] = Fold(a[k]);
        Bw[k] = Fold(bw[k]);
        C[k] = Fold(cc[k]);
    }
}

class TMeltFit {
public:
    // Inputs of the call.
    double Flors[Points], Tau[Points];
    int TmFlag = 0;
    double TmSpecified[6] = {};
    double SYBRSettings[3] = {};
    double Trange = 1;
    int M = 0, B = 1;
    // The fitted curve and background slope of the most recent evaluation (FittedCurves).
    double Fapprox[Points] = {}, Fback[Points] = {};
    long FunEvals = 0;

    // The objective at x; with grad its gradient as well. The background coefficients are the least-squares
    // solution for the melted fraction of x, so the gradient carries their change with x too: for a parameter
    // q with dMelt/dq = D / 2, the model changes by N^-1 rr . basis + U D, rr the right-hand side of that
    // change. Its inner product with the objective's adjoint z (residual plus the smoothing term's) folds into
    // one sum over the points, D . h, with h formed once per evaluation from y = N^-1 (basis . z).
    // A call at the point of the previous one (the line search's accepted trial, asked again with its gradient)
    // reuses that call's model instead of computing it again: the same arithmetic on the same values.
    // N is the parameter count M, fixed for the minimiser's instance.
    template <int N> double Evaluate(const double* x, double* grad) {
        ++FunEvals;
        const bool same = haveModel && std::memcmp(x, lastX, N * sizeof(double)) == 0;
        if (!same) {
            Model(x);
            std::copy(x, x + N, lastX);
            haveModel = true;
            haveGradient = false;
        }
        if (!grad) return lastF;
        if (!haveGradient) {
            Gradient(x);
            haveGradient = true;
        }
        std::copy(lastGrad, lastGrad + N, grad);
        return lastF;
    }

    // The model at x: melted fraction, background coefficients, fitted curve, residual and objective.
    __attribute__((target_clones("arch=x86-64-v3", "default"))) void Model(const double* x) {
        for (int k = 0; k < B; ++k) {
            Tm[k] = TmFlag == 0 ? x[k] : TmSpecified[k];
            W[k] = TmFlag == 0 ? x[B + k] : x[k];
        }
        const int fracAt = TmFlag == 0 ? 2 * B : B;
        double sumA = 0;
        for (int k = 0; k + 1 < B; ++k) {
            frac[k] = x[fracAt + k];
            sumA += frac[k];
        }
        frac[B - 1] = 1 - sumA;
        for (int k = 0; k < B; ++k) slope[k] = SlopeBase + SlopeScale * W[k];
        double half[6];
        for (int k = 0; k < B; ++k) half[k] = frac[k] / 2;
        TransitionTerms(Tau, B, slope, Tm, half, t, Mj);
        // Normal equations of the basis [Tau M, M, Tau, 1] (symmetric: ten sums, four of them fixed by the curve).
        // Sums in four lanes (points j, j + 1, j + 2, j + 3 apart), so that the additions need not wait on each other.
        double s[10] = {}, rhs[4] = {};
        {
            TLanes l[9] = {};
            for (int j = 0; j < Points; j += Lanes) {
                const TLanes tau = LoadLanes(Tau + j), b1 = LoadLanes(Mj + j), f = LoadLanes(Flors + j);
                const TLanes b0 = tau * b1;
                l[0] += b0 * b0;
                l[1] += b0 * b1;
                l[2] += b0 * tau;
                l[3] += b0;
                l[4] += b1 * b1;
                l[5] += b1 * tau;
                l[6] += b1;
                l[7] += f * b0;
                l[8] += f * b1;
            }
            for (int q = 0; q < 7; ++q) s[q] = Fold(l[q]);
            rhs[0] = Fold(l[7]);
            rhs[1] = Fold(l[8]);
        }
        s[7] = SumTau2;
        s[8] = SumTau;
        s[9] = Points;
        rhs[2] = SumFTau;
        rhs[3] = SumF;
        EliminateAndSolve(s, rhs, Nfactor, c);
        // The residual, its squares and the squares of its differences two points apart, in one pass of lane groups:
        // each group's differences reach two points into the next group, so they are taken one group behind.
        static_assert(Points % Lanes == 0 && Lanes == 4);
        TLanes sseL = {}, smoothL = {};
        const TLanes c0 = {c[0], c[0], c[0], c[0]}, c1 = {c[1], c[1], c[1], c[1]}, c2 = {c[2], c[2], c[2], c[2]},
                     c3 = {c[3], c[3], c[3], c[3]};
        const auto residual = [&](int j) {
            const TLanes tau = LoadLanes(Tau + j);
            const TLanes u = c0 * tau + c1;
            const TLanes L = c2 * tau + c3;
            const TLanes fitted = u * LoadLanes(Mj + j) + L;
            const TLanes rj = LoadLanes(Flors + j) - fitted;
            StoreLanes(U + j, u);
            StoreLanes(r + j, rj);
            sseL += rj * rj;
            return rj;
        };
        TLanes behind = residual(0);
        for (int j = Lanes; j < Points; j += Lanes) {
            const TLanes rj = residual(j);
            const TLanes d = __builtin_shuffle(behind, rj, TLaneIndex{2, 3, 4, 5}) - behind;
            smoothL += d * d;
            behind = rj;
        }
        {
            // The last lane group reaches two points beyond the differences: they count as 0.
            const TLanes d = {behind[2] - behind[0], behind[3] - behind[1], 0.0, 0.0};
            smoothL += d * d;
        }
        const double sse = Fold(sseL), smooth = Fold(smoothL);
        auto penalty = [](double v) { return v > 1 ? v * v : v < 0 ? (1 - v) * (1 - v) : 0.0; };
        double P = penalty(frac[B - 1]);
        for (int q = 0; q < M; ++q) P += penalty(x[q]);
        lastF = sse + 15 * smooth + P;
    }

    // The objective's gradient at the point of the most recent Model.
    __attribute__((target_clones("arch=x86-64-v3", "default"))) void Gradient(const double* x) {
        auto penaltyDerivative = [](double v) { return v > 1 ? 2 * v : v < 0 ? -2 * (1 - v) : 0.0; };
        // z: the residual plus 15 times the smoothing term's adjoint, and its sums against the basis, in one pass of
        // lane groups. The two points at either end lack the difference behind (ahead) of them: it counts as 0.
        double z[Points];
        double S[4] = {};
        {
            static_assert(Points % Lanes == 0 && Lanes == 4);
            TLanes l[4] = {};
            const auto adjoint = [&](int j, const TLanes& rj, const TLanes& behind, const TLanes& ahead) {
                const TLanes zj = rj + 15 * (behind - ahead);
                StoreLanes(z + j, zj);
                const TLanes tau = LoadLanes(Tau + j), mj = LoadLanes(Mj + j);
                l[0] += zj * tau * mj;
                l[1] += zj * mj;
                l[2] += zj * tau;
                l[3] += zj;
            };
            {
                const TLanes rj = LoadLanes(r);
                const TLanes behind = {0.0, 0.0, r[2] - r[0], r[3] - r[1]};
                adjoint(0, rj, behind, LoadLanes(r + 2) - rj);
            }
            for (int j = Lanes; j < Points - Lanes; j += Lanes) {
                const TLanes rj = LoadLanes(r + j);
                adjoint(j, rj, rj - LoadLanes(r + j - 2), LoadLanes(r + j + 2) - rj);
            }
            {
                constexpr int j = Points - Lanes;
                const TLanes rj = LoadLanes(r + j);
                const TLanes ahead = {r[j + 2] - r[j], r[j + 3] - r[j + 1], 0.0, 0.0};
                adjoint(j, rj, rj - LoadLanes(r + j - 2), ahead);
            }
            for (int q = 0; q < 4; ++q) S[q] = Fold(l[q]);
        }
        double y[4];
        SolveEliminated(Nfactor, S, y);
        // Per transition: sums of h against (1 - t^2), (1 - t^2)(Tau - Tm) and t, all transitions in one pass.
        double A[6], Bw[6], C[6];
        switch (B) {
        case 1: TransitionSums<1>(Tau, r, U, Mj, z, y, t, Tm, A, Bw, C); break;
        case 2: TransitionSums<2>(Tau, r, U, Mj, z, y, t, Tm, A, Bw, C); break;
        case 3: TransitionSums<3>(Tau, r, U, Mj, z, y, t, Tm, A, Bw, C); break;
        case 4: TransitionSums<4>(Tau, r, U, Mj, z, y, t, Tm, A, Bw, C); break;
        case 5: TransitionSums<5>(Tau, r, U, Mj, z, y, t, Tm, A, Bw, C); break;
        default: TransitionSums<6>(Tau, r, U, Mj, z, y, t, Tm, A, Bw, C); break;
        }
        for (int q = 0; q < M; ++q) {
            int kind, k; // 0 melting temperature, 1 width, 2 fraction
            if (TmFlag == 0) {
                kind = q < B ? 0 : q < 2 * B ? 1 : 2;
                k = q < B ? q : q < 2 * B ? q - B : q - 2 * B;
            } else {
                kind = q < B ? 1 : 2;
                k = q < B ? q : q - B;
            }
            double g;
            if (kind == 0) g = slope[k] * frac[k] * A[k];
            else if (kind == 1) g = -0.97 * Trange * frac[k] * Bw[k];
            else g = -(C[k] - C[B - 1]);
            g += penaltyDerivative(x[q]);
            if (kind == 2) {
                const double fb = frac[B - 1];
                if (fb > 1) g -= 2 * fb;
                else if (fb < 0) g += 2 * (1 - fb);
            }
            lastGrad[q] = g;
        }
    }

    // The fitted curve and its background slope of the most recent model (what the minimiser hands back), formed
    // once at the end as the model forms them.
    __attribute__((target_clones("arch=x86-64-v3", "default"))) void FittedCurves() {
        for (int j = 0; j < Points; ++j) {
            const double L = c[2] * Tau[j] + c[3];
            Fapprox[j] = U[j] * Mj[j] + L;
            Fback[j] = c[0] * Mj[j] + c[2];
        }
    }

    // What does not change with the parameters: the fixed sums of the basis and the slopes' constant parts.
    void Prepare() {
        // A transition's slope is 200 / Trange + 0.97 Trange W: its two constant parts.
        SlopeBase = 200 / Trange;
        SlopeScale = 0.97 * Trange;
        SumTau = SumTau2 = SumFTau = SumF = 0;
        for (int j = 0; j < Points; ++j) {
            SumTau += Tau[j];
            SumTau2 += Tau[j] * Tau[j];
            SumFTau += Flors[j] * Tau[j];
            SumF += Flors[j];
        }
    }

private:
    // Written by every model before they are read.
    double t[6][Points];
    // The most recent model and its gradient.
    double Tm[6] = {}, W[6] = {}, frac[6] = {}, slope[6] = {};
    double Mj[Points], r[Points], U[Points];
    TElimination Nfactor; // the normal equations of the most recent model, eliminated
    double c[4] = {};
    double lastX[18] = {}, lastGrad[18] = {}, lastF = 0;
    bool haveModel = false, haveGradient = false;
    double SumTau = 0, SumTau2 = 0, SumFTau = 0, SumF = 0, SlopeBase = 0, SlopeScale = 0;
};

template <int N> class TMinimiser {
public:
    TMinimiser(TMeltFit& fit, const double* start) : F(fit) { std::copy(start, start + N, x); }
    TMinimiser(const TMinimiser&) = delete; // points into its own storage
    TMinimiser& operator=(const TMinimiser&) = delete;

    int ExitFlag = 0;
    int NumIter = 0;
    double x[N];
    double f = 0;

    void Run() {
        const double tolx = 1000 * std::pow(Eps, 2.0 / 3.0);
        tolg = 1000 * std::pow(Eps, 2.0 / 3.0);
        const double tolf = 1000 * Eps;
        minStep = 100 * tolx;
        F.FunEvals = 0;
        normX = Norm<N>(x);
        for (int i = 0; i < N; ++i) s[i] = std::fabs(x[i]) + 1;
        InitialMatrix(true, tolx);
        alphaPrev = 0;
        std::fill(pPrev, pPrev + N, 0.0);
        normPPrev = 1;
        int smallDecreases = 0;
        bool trusted = true;
        double kappaPrev = 0; // the condition estimate of the iteration before
        for (int k = 1;; ++k) {
            if (k > MaxIterations) {
                Finish(-2, MaxIterations);
                return;
            }
            const double minR = MinRDiag();
            double sumD = 0;
            for (int i = 0; i < N; ++i) sumD += D[i];
            if (k > 1 && ((Eps * trB > 1 && Eps * trBinv > 1) || minR * minR < Eps * sumD || kappaPrev > 1 / std::sqrt(Eps)))
                trusted = false;
            const double kappa = trB > 0 && trBinv > 0 ? trB * trBinv / (static_cast<double>(N) * N) : sumD / (minR * minR);
            kappaPrev = kappa;
            // The gradient's norm only matters once the step is small enough.
            if (Norm<N>(s) <= (normX + tolx) * tolx && [&] {
                    const double normG = Norm<N>(g);
                    return normG < tolg || normG < Eps * kappa;
                }()) {
                Finish(1, k);
                return;
            }
            for (;;) {
                SolveB(g, p);
                normP = Norm<N>(p);
                if (normP == 0) {
                    Finish(0, k);
                    return;
                }
                gp = Dot<N>(g, p);
                if (0.01 * gp <= (std::fabs(f) + 1) * Eps * 100000) {
                    Finish(2, k);
                    return;
                }
                if (LineSearch()) break;
                if (trusted) {
                    Finish(-1, k);
                    return;
                }
                InitialMatrix(false, tolx);
                trusted = true;
            }
            if (fPrev - f <= (std::fabs(f) + tolf) * tolf) {
                if (++smallDecreases == 4) {
                    Finish(3, k);
                    return;
                }
            } else {
                smallDecreases = 0;
            }
            if (AllZero<N>(s)) {
                Finish(4, k);
                return;
            }
            Update();
        }
    }

private:
    void Finish(int flag, int iterations) {
        ExitFlag = flag;
        NumIter = iterations;
    }

    double MinRDiag() const {
        double m = HUGE_VAL;
        for (int i = 0; i < N; ++i) m = std::min(m, R[i][i]);
        return m;
    }

    void InitialMatrix(bool start, double tolx) {
        double x2[N];
        for (int i = 0; i < N; ++i) {
            const double v = x[i];
            x2[i] = v >= 0 ? (1 + tolx) * v + tolx * tolx : (1 + tolx) * v - tolx * tolx;
        }
        f = F.template Evaluate<N>(x, g);
        if (start) tolg = tolg * (tolg + Norm<N>(g));
        double g2[N];
        F.template Evaluate<N>(x2, g2);
        double dg[N], dx[N];
        for (int i = 0; i < N; ++i) {
            dg[i] = g[i] - g2[i];
            dx[i] = x[i] - x2[i];
        }
        double h = Norm<N>(dg) / Norm<N>(dx) / N;
        if (!(h > std::sqrt(Eps))) h = 1;
        // Only the upper triangles of the matrix and its factor are ever read.
        for (int i = 0; i < N; ++i) {
            std::fill(Bm[i] + i, Bm[i] + N, 0.0);
            std::fill(R[i] + i, R[i] + N, 0.0);
        }
        for (int i = 0; i < N; ++i) {
            Bm[i][i] = h;
            R[i][i] = std::sqrt(h);
            D[i] = h;
        }
        trB = N * h;
        trBinv = N / h;
    }

    // B z = b with B = R'R (R upper, R[i][j] row i, column j).
    void SolveB(const double* b, double* z) const {
#pragma GCC unroll 17
        for (int i = 0; i < N; ++i) {
            double v = b[i];
#pragma GCC unroll 17
            for (int k = 0; k < i; ++k) v -= R[k][i] * z[k];
            z[i] = v / R[i][i];
        }
#pragma GCC unroll 17
        for (int i = N - 1; i >= 0; --i) {
            double v = z[i];
#pragma GCC unroll 17
            for (int k = i + 1; k < N; ++k) v -= R[i][k] * z[k];
            z[i] = v / R[i][i];
        }
    }

    bool LineSearch() {
        c = 1;
        for (int i = 0; i < N; ++i) {
            const double room = std::fabs(x[i]) + 1;
            if (std::fabs(p[i]) > room * (2 - 1)) c = std::min(c, room / std::fabs(p[i]));
        }
        if (c < 1) {
            for (double& v : p) v *= c;
            normP *= c;
            gp *= c;
        }
        const double cosine = std::fabs(Dot<N>(p, pPrev)) / (normPPrev * normP);
        double a = 6, bestA = 0, bestF = 0;
        double xt[N];
        auto trial = [&](double alpha) {
            for (int i = 0; i < N; ++i) xt[i] = x[i] - alpha * p[i];
            return F.template Evaluate<N>(xt, nullptr);
        };
        auto quadratic = [&](double alpha, double ft) { return alpha * alpha * gp / (2 * (ft - f + alpha * gp)); };
        for (;;) {
            const double ft = trial(a);
            if (a <= 6) {
                if (!(f - ft >= 0.01 * a * gp)) {
                    double q = quadratic(a, ft);
                    if (std::isnan(q)) q = 0.1 * a;
                    a = std::clamp(q, 0.1 * a, 0.5 * a);
                    if (a < minStep) return false;
                    continue;
                }
                if (!(a == 6 && cosine >= 0.99 && alphaPrev >= 6)) return Accept(a, xt);
                bestA = a;
                bestF = ft;
                if (f - ft < a * gp) {
                    const double q = quadratic(a, ft);
                    a = 2 * a > 2048 ? 2048 : std::min(2048.0, std::max(2 * a, std::isnan(q) ? 2 * a : q));
                } else {
                    a = std::min(2048.0, 2 * a);
                }
            } else {
                if (ft > bestF) {
                    for (int i = 0; i < N; ++i) xt[i] = x[i] - bestA * p[i];
                    return Accept(bestA, xt);
                }
                if (a >= 2048) return Accept(a, xt);
                bestA = a;
                bestF = ft;
                a = std::min(2048.0, 2 * a);
            }
        }
    }

    bool Accept(double alpha, const double* xt) {
        fPrev = f;
        normPPrev = normP;
        alphaPrev = alpha;
        std::copy(p, p + N, pPrev);
        std::copy(g, g + N, gPrev);
        for (int i = 0; i < N; ++i) s[i] = xt[i] - x[i];
        std::copy(xt, xt + N, x);
        f = F.template Evaluate<N>(x, g);
        normX = Norm<N>(x);
        lastAlpha = alpha;
        return true;
    }

    // The upper triangle of b factored into r; the lower triangles are neither read nor written.
    static bool Cholesky(const double (*b)[N], double (*r)[N]) {
#pragma GCC unroll 17
        for (int j = 0; j < N; ++j) {
            double d = b[j][j];
#pragma GCC unroll 17
            for (int k = 0; k < j; ++k) d -= r[k][j] * r[k][j];
            if (!(d > 0)) return false;
            const double rjj = std::sqrt(d);
            r[j][j] = rjj;
#pragma GCC unroll 17
            for (int i = j + 1; i < N; ++i) {
                double v = b[j][i];
#pragma GCC unroll 17
                for (int k = 0; k < j; ++k) v -= r[k][j] * r[k][i];
                r[j][i] = v / rjj;
            }
        }
        return true;
    }

    bool Update() {
        double y[N];
        for (int i = 0; i < N; ++i) y[i] = g[i] - gPrev[i];
        const double gamma = Dot<N>(p, gPrev) / c;
        if (!(gamma > 0)) return false;
        double u[N];
        for (int i = 0; i < N; ++i) u[i] = gPrev[i] / std::sqrt(gamma);
        double ys = Dot<N>(y, s);
        const double yy = Dot<N>(y, y);
        // An unchanged gradient carries no curvature: the update is discarded.
        if (ys == 0 && yy == 0) return false;
        if (ys < std::sqrt(Eps) * yy) {
            const double sBs = (lastAlpha * c) * (lastAlpha * c) * gamma;
            double theta = 1;
            if (ys < 0.2 * sBs) theta = 0.8 * sBs / (sBs - ys);
            if (theta != 1) {
                ys = 0.2 * sBs;
                for (int i = 0; i < N; ++i) y[i] = theta * y[i] + (1 - theta) * (-lastAlpha * c * gPrev[i]);
            }
        }
        if (!(ys > 0) || !std::isfinite(ys)) return false;
        double v[N];
        for (int i = 0; i < N; ++i) v[i] = y[i] / std::sqrt(ys);
        double w[N];
        SolveB(v, w);
        // The new matrix's upper triangle (all the factorisation reads), into the spare storage.
        if (N > 10) {
            // The factor is updated for the new matrix; D holds the factor's diagonal from before.
            for (int i = 0; i < N; ++i) D[i] = R[i][i];
            for (int i = 0; i < N; ++i)
                for (int j = i; j < N; ++j) {
                    double rr = 0;
                    for (int k = 0; k <= i; ++k) rr += R[k][i] * R[k][j];
                    newB[i][j] = rr + (-u[i] * u[j] + v[i] * v[j]);
                }
        } else {
#pragma GCC unroll 17
            for (int i = 0; i < N; ++i)
#pragma GCC unroll 17
                for (int j = i; j < N; ++j) newB[i][j] = Bm[i][j] + (-u[i] * u[j] + v[i] * v[j]);
        }
        if (!Cholesky(newB, newR)) return false;
        std::swap(Bm, newB);
        std::swap(R, newR);
        if (N <= 10)
            for (int i = 0; i < N; ++i) D[i] = Bm[i][i];
        if (trB > 0) trB = trB - Dot<N>(u, u) + Dot<N>(v, v);
        if (trBinv > 0) {
            const double rys = std::sqrt(ys);
            trBinv = trBinv - 2 * Dot<N>(s, w) / rys + (Dot<N>(s, v) / rys + Dot<N>(v, w)) * Dot<N>(s, s) / ys;
        }
        return true;
    }

    TMeltFit& F;
    // Upper triangles only (see InitialMatrix). The update forms its matrix and factor in the spare storage
    // (newB, newR) and, when they hold, swaps them in.
    double storage[4][N][N];
    double (*Bm)[N] = storage[0], (*R)[N] = storage[1], (*newB)[N] = storage[2], (*newR)[N] = storage[3];
    double D[N], g[N], gPrev[N], p[N], pPrev[N], s[N];
    double tolg = 0, minStep = 0, normX = 0, normP = 0, normPPrev = 1, gp = 0, c = 1;
    double fPrev = 0, alphaPrev = 0, lastAlpha = 0, trB = 0, trBinv = 0;
};

// Runs the minimiser instance for the fit's parameter count and hands back its results.
struct TMinimum {
    double X[18] = {};
    double F = 0;
    int ExitFlag = 0, NumIter = 0;
};

template <int N> TMinimum Minimise(TMeltFit& fit, const double* x0) {
    TMinimiser<N> minimiser(fit, x0);
    minimiser.Run();
    TMinimum r;
    std::copy(minimiser.x, minimiser.x + N, r.X);
    r.F = minimiser.f;
    r.ExitFlag = minimiser.ExitFlag;
    r.NumIter = minimiser.NumIter;
    return r;
}

TMinimum Minimise(TMeltFit& fit, const double* x0, int m) {
    switch (m) {
    case 1: return Minimise<1>(fit, x0);
    case 2: return Minimise<2>(fit, x0);
    case 3: return Minimise<3>(fit, x0);
    case 5: return Minimise<5>(fit, x0);
    case 7: return Minimise<7>(fit, x0);
    case 8: return Minimise<8>(fit, x0);
    case 9: return Minimise<9>(fit, x0);
    case 11: return Minimise<11>(fit, x0);
    case 14: return Minimise<14>(fit, x0);
    default: return Minimise<17>(fit, x0); // 3 b - 1 or 2 b - 1 parameters for b = 1 to 6: 17 is the last count left
    }
}

const char* const Usage = "[Xout, fxmin, exitflag, NumIter, Fapprox, Fback, FunEvals] = CMeltPeakTm('MinimizeOF', X, "
                          "Flors, Tau, TmFlag, TmSpecified, SYBRSettings, Trange);";

mxArray* Row(const double* v, int n) {
    mxArray* a = mxCreateDoubleMatrix(1, static_cast<mwSize>(n), mxREAL);
    if (n) std::copy(v, v + n, mxGetPr(a));
    return a;
}

} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nlhs != 7 || nrhs != 8) mexErrMsgTxt(Usage);
    for (int i = 1; i < 8; ++i)
        if (!mxIsDouble(prhs[i]) || (i != 5 && i != 6 && mxIsEmpty(prhs[i])))
            mexErrMsgTxt("CMeltPeakTm: the inputs after the command must be arrays of doubles.");
    TMeltFit fit;
    const int m = static_cast<int>(mxGetNumberOfElements(prhs[1]));
    if (mxGetNumberOfElements(prhs[2]) != Points || mxGetNumberOfElements(prhs[3]) != Points)
        mexErrMsgTxt("CMeltPeakTm: Flors and Tau must hold 128 values each.");
    fit.TmFlag = static_cast<int>(mxGetScalar(prhs[4]));
    fit.B = fit.TmFlag == 0 ? static_cast<int>(std::floor(m / 3.0 + 0.5)) : (m + 1) / 2;
    if (fit.B < 1 || fit.B > 6 || m != (fit.TmFlag == 0 ? 3 * fit.B - 1 : 2 * fit.B - 1))
        mexErrMsgTxt("CMeltPeakTm: X must hold 3b - 1 parameters (2b - 1 with given melting temperatures), b = 1 to 6.");
    const int nTm = static_cast<int>(mxGetNumberOfElements(prhs[5]));
    if (nTm > 6 || (fit.TmFlag != 0 && nTm < fit.B))
        mexErrMsgTxt("CMeltPeakTm: TmSpecified must hold one value per transition, at most 6.");
    const int nSybr = static_cast<int>(mxGetNumberOfElements(prhs[6]));
    if (nSybr > 3) mexErrMsgTxt("CMeltPeakTm: SYBRSettings holds at most 3 values.");
    fit.M = m;
    std::copy(mxGetPr(prhs[2]), mxGetPr(prhs[2]) + Points, fit.Flors);
    std::copy(mxGetPr(prhs[3]), mxGetPr(prhs[3]) + Points, fit.Tau);
    if (nTm) std::copy(mxGetPr(prhs[5]), mxGetPr(prhs[5]) + nTm, fit.TmSpecified);
    if (nSybr) std::copy(mxGetPr(prhs[6]), mxGetPr(prhs[6]) + nSybr, fit.SYBRSettings);
    fit.Trange = mxGetScalar(prhs[7]);
    fit.Prepare();
    const TMinimum minimum = Minimise(fit, mxGetPr(prhs[1]), m);
    fit.FittedCurves();
    plhs[0] = Row(minimum.X, m);
    plhs[1] = mxCreateDoubleScalar(minimum.F);
    plhs[2] = mxCreateDoubleScalar(minimum.ExitFlag);
    plhs[3] = mxCreateDoubleScalar(minimum.NumIter);
    plhs[4] = Row(fit.Fapprox, Points);
    plhs[5] = Row(fit.Fback, Points);
    plhs[6] = mxCreateDoubleScalar(static_cast<double>(fit.FunEvals));
}
