// Pair distances of melt curves: how well one curve, shifted by a few rows and rescaled linearly, explains
// another.

#include "platform/mx/mx.h"

#include <Eigen/Dense>

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The cores this process may run on (its affinity), not the machine's: a worker beyond them only waits its turn.
long UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<long>(std::thread::hardware_concurrency());
}

// For every second curve j against one shifted first curve: the fit from the sums, the residual sum of squares it
// leaves (an estimate), the estimate's rounding bound, and the least estimate plus bound so far. The arrays do not
// overlap, so the curves are taken a vector at a time; each element's arithmetic is the same.
template <bool Solvable>
[[gnu::always_inline]] inline void EstimateFits(std::size_t N, double C, double Sx, double Sxx, double invD, const double* __restrict sy,
                  const double* __restrict syy, const double* __restrict sxy, double* __restrict est,
                  double* __restrict bound, double* __restrict fa, double* __restrict fb,
                  double* __restrict least) {
    for (std::size_t j = 0; j < N; ++j) {
        const double Sy = sy[j], Syy = syy[j], Sxy = sxy[j];
        double a = 1.0, b = 0.0;
        if constexpr (Solvable) {
            a = (C * Sxy - Sx * Sy) * invD;
            b = (Sy * Sxx - Sx * Sxy) * invD;
        }
        const double e = Syy - 2 * a * Sxy - 2 * b * Sy + a * a * Sxx + 2 * a * b * Sx + C * b * b;
        const double size = 1e-10 * (std::fabs(Syy) + 2 * std::fabs(a * Sxy) + 2 * std::fabs(b * Sy) +
                                     a * a * Sxx + 2 * std::fabs(a * b * Sx) + C * b * b);
        est[j] = e;
        bound[j] = size;
        fa[j] = a;
        fb[j] = b;
        least[j] = std::min(least[j], e + size);
    }
}

// The same, four curves at a time where the processor has 256-bit vectors (each element's arithmetic unchanged:
// no fused steps).
template <bool Solvable>
__attribute__((target("avx"))) void EstimateFitsWide(std::size_t N, double C, double Sx, double Sxx, double invD,
                                                     const double* sy, const double* syy, const double* sxy,
                                                     double* est, double* bound, double* fa, double* fb,
                                                     double* least) {
    EstimateFits<Solvable>(N, C, Sx, Sxx, invD, sy, syy, sxy, est, bound, fa, fb, least);
}

// The cross sums of four second curves (j0..j0+3; yt holds the curves row by row, n to a row) with eight shifted
// first curves (x, c rows to a curve) into p (n rows to a column): each sum runs from zero along the rows in
// order, with a product and a sum per row and no fused step, as the blocked matrix product takes them for
// these shapes; four curves share a vector.
__attribute__((target("avx"))) void CrossSums4x8(const double* yt, long n, long j0, const double* x, long c,
                                                 double* p) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    for (long t = 0; t < c; ++t) {
        const __m256d y = _mm256_loadu_pd(yt + t * n + j0);
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(y, _mm256_broadcast_sd(x + t)));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(y, _mm256_broadcast_sd(x + c + t)));
        s2 = _mm256_add_pd(s2, _mm256_mul_pd(y, _mm256_broadcast_sd(x + 2 * c + t)));
        s3 = _mm256_add_pd(s3, _mm256_mul_pd(y, _mm256_broadcast_sd(x + 3 * c + t)));
        s4 = _mm256_add_pd(s4, _mm256_mul_pd(y, _mm256_broadcast_sd(x + 4 * c + t)));
        s5 = _mm256_add_pd(s5, _mm256_mul_pd(y, _mm256_broadcast_sd(x + 5 * c + t)));
        s6 = _mm256_add_pd(s6, _mm256_mul_pd(y, _mm256_broadcast_sd(x + 6 * c + t)));
        s7 = _mm256_add_pd(s7, _mm256_mul_pd(y, _mm256_broadcast_sd(x + 7 * c + t)));
    }
    _mm256_storeu_pd(p + j0, s0);
    _mm256_storeu_pd(p + n + j0, s1);
    _mm256_storeu_pd(p + 2 * n + j0, s2);
    _mm256_storeu_pd(p + 3 * n + j0, s3);
    _mm256_storeu_pd(p + 4 * n + j0, s4);
    _mm256_storeu_pd(p + 5 * n + j0, s5);
    _mm256_storeu_pd(p + 6 * n + j0, s6);
    _mm256_storeu_pd(p + 7 * n + j0, s7);
}

// Working room each thread keeps from one call to the next: the shifted copies of a run of curves are large, and
// room handed back after every call returns as fresh pages on the next.
struct TScratch {
    std::vector<double> Y, X, P;
};
TScratch& Scratch() {
    thread_local TScratch s;
    return s;
}

} // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    static const char* const Usage = "[Dist,Score] = PairScorer(TSet,Fluors,MaxShift,ScoreFactor)";
    if (nlhs != 2 || nrhs != 4) mexErrMsgTxt(Usage);
    const mxArray* tsetArray = prhs[0];
    const mxArray* fluorArray = prhs[1];
    if (mxGetNumberOfElements(tsetArray) == 0) mexErrMsgTxt("PairScorer: TSet is empty.");
    const long c = static_cast<long>(std::max(mxGetM(tsetArray), mxGetN(tsetArray)));
    const long rows = static_cast<long>(mxGetM(fluorArray));
    const long n = static_cast<long>(mxGetN(fluorArray));
    const double shiftValue = mxGetScalar(prhs[2]);
    const double f = mxGetScalar(prhs[3]);
    const double* tset = mxGetPr(tsetArray);
    const double* fl = mxGetPr(fluorArray);
    if ((c > 0 && !tset) || (n > 0 && rows > 0 && !fl) || !mxIsDouble(tsetArray) || !mxIsDouble(fluorArray))
        mexErrMsgTxt("PairScorer: TSet and Fluors must be double arrays.");
    // A row number outside the curves, shifted or not, would be read from beyond them.
    if (!(shiftValue >= 0.0) || !std::isfinite(shiftValue)) mexErrMsgTxt("PairScorer: MaxShift must be 0 or more.");
    const long s = static_cast<long>(shiftValue);
    std::vector<long> row(static_cast<std::size_t>(c));
    for (long t = 0; t < c; ++t) {
        const double v = tset[t];
        if (!std::isfinite(v) || v - s < 1.0 || v + s >= static_cast<double>(rows) + 1.0)
            mexErrMsgTxt("PairScorer: a TSet row, shifted by up to MaxShift, lies outside the rows of Fluors.");
        row[static_cast<std::size_t>(t)] = static_cast<long>(v) - 1;
    }
    plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(n), mxREAL);
    plhs[1] = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(n), mxREAL);
    if (n == 0) return;
    double* dist = mxGetPr(plhs[0]);
    double* score = mxGetPr(plhs[1]);
    // The cross sums of every pair at one shift are one matrix product; the fit's residual sum of squares then
    // follows from the sums (an estimate, with a bound on its rounding), and only the shifts whose estimate may be
    // the smallest are summed point by point, as the distance itself always is.
    const double C = static_cast<double>(c);
    const long S = 2 * s + 1;
    using TMat = Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>>;
    TScratch& room = Scratch();
    room.Y.resize(static_cast<std::size_t>(c * n));
    room.X.resize(static_cast<std::size_t>(S * c * n));
    TMat Y(room.Y.data(), c, n);
    std::vector<double> sy(static_cast<std::size_t>(n), 0.0), syy(static_cast<std::size_t>(n), 0.0);
    for (long j = 0; j < n; ++j)
        for (long t = 0; t < c; ++t) {
            const double y = fl[row[static_cast<std::size_t>(t)] + j * rows];
            Y(t, j) = y;
            sy[static_cast<std::size_t>(j)] += y;
            syy[static_cast<std::size_t>(j)] += y * y;
        }
    std::vector<TMat> X; // every element is written below
    X.reserve(static_cast<std::size_t>(S));
    for (long k = 0; k < S; ++k) X.emplace_back(room.X.data() + k * c * n, c, n);
    std::vector<double> sx(static_cast<std::size_t>(S * n), 0.0), sxx(static_cast<std::size_t>(S * n), 0.0);
    for (long k = -s; k <= s; ++k) {
        TMat& Xk = X[static_cast<std::size_t>(k + s)];
        for (long i = 0; i < n; ++i) {
            double a = 0, q = 0;
            for (long t = 0; t < c; ++t) {
                const double v = fl[row[static_cast<std::size_t>(t)] + k + i * rows];
                Xk(t, i) = v;
                a += v;
                q += v * v;
            }
            sx[static_cast<std::size_t>((k + s) * n + i)] = a;
            sxx[static_cast<std::size_t>((k + s) * n + i)] = q;
        }
    }
    constexpr long Block = 64;
    // (Shapes the product would hand to its vector or coefficient paths, which sum in another order, keep it.)
    const bool direct = n >= 2 && n <= 3 && c >= 20 && c <= 240;
    const auto N = static_cast<std::size_t>(n);
    // Curves in fours on a processor with 256-bit vectors: the product's order (one pass along the rows per
    // element, from zero, within one depth block) taken four curves to a vector. (The product keeps other shapes:
    // a remainder of rows or columns there is summed in two interleaved halves.)
    const bool vectors = n >= 8 && n % 4 == 0 && c >= 20 && c <= 240 && __builtin_cpu_supports("avx");
    const bool wide = __builtin_cpu_supports("avx");
    std::vector<double> yt;
    if (vectors) {
        yt.resize(static_cast<std::size_t>(c * n));
        for (long j = 0; j < n; ++j)
            for (long t = 0; t < c; ++t) yt[static_cast<std::size_t>(t * n + j)] = Y(t, j);
    }
    // The blocks of first curves are independent: each worker takes the next block and writes only its columns
    // of the distances, so the result does not depend on the number of workers.
    std::atomic<long> nextBlock{0};
    const auto work = [&] {
        // n x nb per shift, every element written before it is read.
        std::vector<double>& pRoom = Scratch().P;
        pRoom.resize(static_cast<std::size_t>(S * n * Block));
        const auto products = [&](long k) { return pRoom.data() + k * n * Block; };
        // Per shift, for every second curve j: the estimate, its rounding bound and the fit.
        std::vector<double> est(static_cast<std::size_t>(S) * N), bound(est.size()), fa(est.size()),
            fb(est.size()), least(N);
        // One point-by-point sum: the second curve, the shifted first curve and the fit.
        struct TSum {
            long J;
            const double* X;
            double A, B;
        };
        std::vector<TSum> todo;
        for (long i0 = Block * nextBlock++; i0 < n; i0 = Block * nextBlock++) {
            const long nb = std::min(Block, n - i0);
            for (long k = 0; k < S; ++k) { // n x nb: the cross sums of the block's shifted curves with every curve
                TMat Pk(products(k), n, nb);
                const TMat& Xk = X[static_cast<std::size_t>(k)];
                if (vectors && nb % 8 == 0) {
                    for (long ii = 0; ii < nb; ii += 8)
                        for (long j0 = 0; j0 < n; j0 += 4)
                            CrossSums4x8(yt.data(), n, j0, Xk.data() + (i0 + ii) * c, c, Pk.data() + ii * n);
                    continue;
                }
                if (!direct) {
                    Pk.noalias() = Y.transpose() * Xk.middleCols(i0, nb);
                    continue;
                }
                // Two or three curves: the product's packing costs more than the sums themselves. The sums are
                // taken in the product's own order for such shapes (one pass along the rows per element, from
                // zero, within one depth block), so the fits keep every bit.
                for (long ii = 0; ii < nb; ++ii) {
                    const double* x = Xk.data() + (i0 + ii) * c;
                    for (long j = 0; j < n; ++j) {
                        const double* y = Y.data() + j * c;
                        double a = 0;
                        for (long t = 0; t < c; ++t) a += y[t] * x[t];
                        Pk(j, ii) = a;
                    }
                }
            }
            for (long ii = 0; ii < nb; ++ii) {
                const long i = i0 + ii;
                std::fill(least.begin(), least.end(), HUGE_VAL);
                for (long k = 0; k < S; ++k) {
                    const double Sx = sx[static_cast<std::size_t>(k * n + i)],
                                 Sxx = sxx[static_cast<std::size_t>(k * n + i)];
                    const double D = C * Sxx - Sx * Sx, invD = 1.0 / D;
                    const double* sxy = products(k) + ii * n;
                    const std::size_t o = static_cast<std::size_t>(k) * N;
                    const auto estimate = D != 0.0 ? (wide ? EstimateFitsWide<true> : EstimateFits<true>)
                                                   : (wide ? EstimateFitsWide<false> : EstimateFits<false>);
                    estimate(N, C, Sx, Sxx, invD, sy.data(), syy.data(), sxy, est.data() + o, bound.data() + o,
                             fa.data() + o, fb.data() + o, least.data());
                }
                // The shifts left to sum point by point, four at a time: each sum still runs along the rows in
                // order, from zero, but four independent sums keep the arithmetic units busy.
                todo.clear();
                for (long j = 0; j < n; ++j) {
                    dist[j + i * n] = HUGE_VAL;
                    for (long k = 0; k < S; ++k) {
                        const std::size_t at = static_cast<std::size_t>(k) * N + static_cast<std::size_t>(j);
                        // A shift whose estimate cannot be the smallest is skipped (a NaN estimate never is).
                        if (est[at] - bound[at] > least[static_cast<std::size_t>(j)]) continue;
                        todo.push_back({j, X[static_cast<std::size_t>(k)].data() + i * c, fa[at], fb[at]});
                    }
                }
                // The least distance of the shifts summed (a NaN one is passed over, whatever the order).
                const auto keep = [&](const TSum& u, double sse) {
                    const double d = 128.0 * std::sqrt(sse) / C;
                    double& best = dist[u.J + i * n];
                    if (d < best) best = d;
                };
                std::size_t q = 0;
                for (; q + 4 <= todo.size(); q += 4) {
                    const TSum &u0 = todo[q], &u1 = todo[q + 1], &u2 = todo[q + 2], &u3 = todo[q + 3];
                    const double *y0 = Y.data() + u0.J * c, *y1 = Y.data() + u1.J * c, *y2 = Y.data() + u2.J * c,
                                 *y3 = Y.data() + u3.J * c;
                    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                    for (long t = 0; t < c; ++t) {
                        const double r0 = y0[t] - u0.A * u0.X[t] - u0.B, r1 = y1[t] - u1.A * u1.X[t] - u1.B,
                                     r2 = y2[t] - u2.A * u2.X[t] - u2.B, r3 = y3[t] - u3.A * u3.X[t] - u3.B;
                        s0 += r0 * r0;
                        s1 += r1 * r1;
                        s2 += r2 * r2;
                        s3 += r3 * r3;
                    }
                    keep(u0, s0);
                    keep(u1, s1);
                    keep(u2, s2);
                    keep(u3, s3);
                }
                for (; q < todo.size(); ++q) {
                    const TSum& u = todo[q];
                    const double* y = Y.data() + u.J * c;
                    double sse = 0;
                    for (long t = 0; t < c; ++t) {
                        const double r = y[t] - u.A * u.X[t] - u.B;
                        sse += r * r;
                    }
                    keep(u, sse);
                }
            }
        }
    };
    const long blocks = (n + Block - 1) / Block;
    const long workers = std::min<long>(blocks, std::clamp<long>(UsableCores(), 1, 4));
    Eigen::initParallel();
    std::vector<std::thread> pool;
    for (long w = 1; w < workers; ++w)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    for (long i = 0; i < n; ++i)
        for (long j = i; j < n; ++j) {
            const double m = std::max(dist[i + j * n], dist[j + i * n]);
            dist[i + j * n] = dist[j + i * n] = m;
            const double z = f * m;
            score[i + j * n] = score[j + i * n] = std::exp(-z * z);
        }
}
