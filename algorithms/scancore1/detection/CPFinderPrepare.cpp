// The finder's curve preparation: each sample's offset and fitted background line removed, the curve smoothed
// and differentiated twice by Savitzky-Golay filters, its background window chosen as the straightest stretch
// before the rise (early risers and long flat curves treated apart), and the pooled background noise of all
// samples. Also the path-length ratio that tells a smooth stretch from noise, and the diffusion smoother of the
// maximum check.

#include "algorithms/scancore1/detection/DetectionRoutines.h"
#include "algorithms/scancore1/detection/WellWorkers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScanCore::Detection {

namespace {

constexpr std::size_t MINIMUM_NUM_BACKGROUND_POINTS = 6, NUM_SN_POINTS = 6, NUM_NOISY_SN_POINTS = 8;
constexpr double EARLY_RISER_SN_RATIO = 1.25;
constexpr int SmoothDegree = 2, SmoothFrame = 9;
constexpr double PrepareGuard = 1000 * 2.220446049250313e-16;
constexpr double PrepareInf = std::numeric_limits<double>::infinity();

struct TSums {
    double N = 0, X = 0, Y = 0, XX = 0, YY = 0, XY = 0;
};

// The sums and the residual sum of squares visit the points through visit(fn), which hands fn each point's
// abscissa and value in order: the points of a stretch, or those of several stretches one after the other.
template <class V> TSums SumsOf(std::size_t n, const V& visit) {
    TSums s;
    s.N = static_cast<double>(n);
    visit([&](double x, double y) {
        s.X += x;
        s.Y += y;
        s.XX += x * x;
        s.YY += y * y;
        s.XY += x * y;
    });
    return s;
}

// The points of a stretch.
auto Stretch(const double* x, const double* y, std::size_t n) {
    return [=](auto&& fn) {
        for (std::size_t k = 0; k < n; ++k) fn(x[k], y[k]);
    };
}

TSums Sums(const double* x, const double* y, std::size_t n) { return SumsOf(n, Stretch(x, y, n)); }

// The residual sum of squares of the least-squares line through the points, or Inf when the abscissae do not
// differ or the values are constant.
template <class V> double FitErrorFrom(const TSums& s, const V& visit) {
    const double d1 = s.N * s.XX - s.X * s.X;
    if (d1 == 0 || d1 * (s.N * s.YY - s.Y * s.Y) <= 0) return PrepareInf;
    const double slope = (s.N * s.XY - s.X * s.Y) / d1, intercept = (s.Y - slope * s.X) / s.N;
    double ssr = 0;
    visit([&](double x, double y) {
        const double r = y - (slope * x + intercept);
        ssr += r * r;
    });
    return ssr;
}

template <class V> double FitErrorOf(std::size_t n, const V& visit) { return FitErrorFrom(SumsOf(n, visit), visit); }

double FitError(const double* x, const double* y, std::size_t n) { return FitErrorOf(n, Stretch(x, y, n)); }

void Line(const double* x, const double* y, std::size_t n, double* p) { mclPolyfit(x, y, n, 1, p, nullptr); }

} // namespace

void PseudoSavitzkyGolay(const double* y, std::size_t m, int degree, int frame, double* sY, double* sYp,
                         double* sYpp) {
    mclSgolayfilt(y, m, degree, frame, sY);
    SavitzkyGolayDerivatives(y, m, degree, frame, sYp, sYpp);
}

void SavitzkyGolayDerivatives(const double* y, std::size_t m, int degree, int frame, double* sYp, double* sYpp) {
    const std::size_t half = static_cast<std::size_t>(frame / 2), f = static_cast<std::size_t>(frame);
    // The derivative filters of the degree and frame this thread last used are kept: every curve takes the same.
    struct TFilters {
        int Degree = -1, Frame = -1;
        TVec G;
    };
    thread_local TFilters last;
    if (last.Degree != degree || last.Frame != frame) {
        last.G.assign(f * static_cast<std::size_t>(degree + 1), 0.0);
        mclSgolay(degree, frame, nullptr, last.G.data());
        last.Degree = degree;
        last.Frame = frame;
    }
    const TVec& G = last.G;
    if (degree < 2) mlfError("Index exceeds matrix dimensions.");
    for (std::size_t i = half; i + half < m; ++i) {
        const double* w = y + (i - half);
        double d1 = 0, d2 = 0;
        for (std::size_t k = 0; k < f; ++k) {
            d1 += G[k + f] * w[k];
            d2 += G[k + 2 * f] * w[k];
        }
        sYp[i] = d1;
        sYpp[i] = 2 * d2;
    }
    for (std::size_t i = 0; i < half; ++i) {
        sYp[i] = sYp[half];
        sYpp[i] = sYpp[half];
        sYp[m - 1 - i] = sYp[m - 1 - half];
        sYpp[m - 1 - i] = sYpp[m - 1 - half];
    }
}

double SampledSNRatio(const double* y, std::size_t n) {
    if (n == 0) mlfError("Index exceeds matrix dimensions.");
    const double s = std::max(std::fabs(y[0] - y[n - 1]), PrepareGuard);
    double path = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) path += std::fabs(y[k + 1] - y[k]);
    const double r = path / s;
    return std::isnan(r) ? PrepareInf : r;
}

TVec DiffusionFilter2(const TVec& data, double iter, double scale) {
    TVec result = data, temp;
    const std::size_t m = data.size();
    for (double pass = 1; pass <= iter; ++pass) {
        temp = result;
        for (std::size_t i = 1; i + 1 < m; ++i)
            result[i] = result[i] + scale * (temp[i - 1] - 2 * temp[i] + temp[i + 1]);
    }
    return result;
}

TPrepared CachePrepare(const TVec& cycle, const TVec& fluor, std::size_t M, std::size_t S) {
    TPrepared r;
    CachePrepare(cycle, fluor, M, S, r);
    return r;
}

void CachePrepare(const TVec& cycle, const TVec& fluor, std::size_t M, std::size_t S, TPrepared& r) {
    CachePrepare(cycle, fluor, M, S, r, {});
}

bool CachePrepare(const TVec& cycle, const TVec& fluor, std::size_t M, std::size_t S, TPrepared& r,
                  const std::function<void()>& aside) {
    if (M < 9 || cycle.size() != M * S || fluor.size() != M * S) mlfError("Index exceeds matrix dimensions.");
    r.M = M;
    r.S = S;
    // Every value of the plate-sized buffers is set below, each sample's by its own pass (so by the thread that
    // takes the sample): kept buffers of the plate's size are not cleared first.
    r.Fx.resize(M * S);
    r.Fraw.resize(M * S);
    r.Fy.resize(M * S);
    r.F1y.resize(M * S);
    r.F2y.resize(M * S);
    TVec line(2 * S, 0.0), error(S, 0.0), extent(2 * S, 0.0);
    bool asideDone = false;
    r.BGStart.assign(S, 0.0);
    r.BGStop.assign(S, 0.0);
    // A sample's smoothing, then its background window: each sample on its own (the samples may be shared among
    // threads; the smoothing raises no error, so a failing window is the first in sample order either way).
    const auto smooth = [&](std::size_t i) {
        std::copy(&cycle[i * M], &cycle[i * M] + M, &r.Fx[i * M]);
        std::copy(&fluor[i * M], &fluor[i * M] + M, &r.Fraw[i * M]);
        double* raw = &r.Fraw[i * M];
        double mean = 0;
        for (std::size_t k = 1; k <= 5; ++k) mean += raw[k];
        mean /= 5;
        for (std::size_t k = 0; k < M; ++k) raw[k] -= mean;
        // The smoothed curve, then its derivatives (the plate is long enough for the frame: M >= 9).
        const double* fy = &r.Fy[i * M];
        mclSgolayfilt(raw, M, SmoothDegree, SmoothFrame, &r.Fy[i * M]);
        SavitzkyGolayDerivatives(fy, M, SmoothDegree, SmoothFrame, &r.F1y[i * M], &r.F2y[i * M]);
        // The sample's extent of smoothed values (NaN left out), for the test for long flat curves.
        double most = -PrepareInf, least = PrepareInf;
        for (std::size_t k = 0; k < M; ++k) {
            const double v = fy[k];
            if (std::isnan(v)) continue;
            most = std::max(most, v);
            least = std::min(least, v);
        }
        extent[i] = most;
        extent[i + S] = least;
    };
    const auto window = [&](std::size_t i) {
        const double* x = &r.Fx[i * M];
        const double* y = &r.Fy[i * M];
        const double* f2 = &r.F2y[i * M];
        const double* raw = &r.Fraw[i * M];
        // The second derivative's peak: its first rise is followed, then the largest value after it.
        std::size_t N = 1;
        bool initial = true;
        for (std::size_t j = 2; j <= M; ++j) {
            if (initial) {
                if (f2[N - 1] <= f2[j - 1])
                    N = j;
                else
                    initial = false;
            } else if (f2[N - 1] < f2[j - 1]) {
                N = j;
            }
        }
        const std::size_t B = std::max<std::size_t>(3, N > 6 ? N - 6 : 0);
        r.BGStart[i] = 3;
        std::size_t hi = std::max<std::size_t>(B, 7);
        r.BGStop[i] = static_cast<double>(hi);
        std::size_t n = B - 1;
        const std::size_t lo = 3;
        auto windowEnd = [&] { return std::min(M, lo + n - 1); };
        const double eStart = FitError(x + lo - 1, y + lo - 1, windowEnd() - lo + 1) / static_cast<double>(n);
        std::size_t lohi = hi;
        double loe = PrepareInf;
        // The window's sums grow with it: the points come in the order the sums of the whole window take them.
        TSums s;
        std::size_t summed = 0;
        do {
            const std::size_t cnt = windowEnd() - lo + 1;
            for (; summed < cnt; ++summed) {
                const double xk = x[lo - 1 + summed], yk = y[lo - 1 + summed];
                s.X += xk;
                s.Y += yk;
                s.XX += xk * xk;
                s.YY += yk * yk;
                s.XY += xk * yk;
            }
            s.N = static_cast<double>(cnt);
            const double pearson =
                (s.N * s.XY - s.X * s.Y) /
                std::sqrt((s.N * s.XX - s.X * s.X) * (s.N * s.YY - s.Y * s.Y) + PrepareGuard);
            const double rr = 1 - std::fabs(pearson);
            const double e = FitErrorFrom(s, Stretch(x + lo - 1, y + lo - 1, cnt)) / static_cast<double>(n);
            if (rr < loe && e < 10 * eStart) {
                loe = rr;
                lohi = hi;
            }
            ++hi;
            ++n;
        } while (hi <= M);
        r.BGStop[i] = static_cast<double>(lohi);
        // An early riser: a short window and a smooth rise from its start.
        if (lohi - lo + 1 < MINIMUM_NUM_BACKGROUND_POINTS && lo + NUM_SN_POINTS - 1 <= M &&
            SampledSNRatio(raw + lo - 1, NUM_SN_POINTS) < EARLY_RISER_SN_RATIO) {
            r.BGStop[i] = static_cast<double>(lo);
            line[i] = 0;
            line[i + S] = raw[0];
            error[i] = 0;
            return;
        }
        if (lohi - lo + 1 < MINIMUM_NUM_BACKGROUND_POINTS && lo + NUM_SN_POINTS - 1 > M)
            mlfError("Index exceeds matrix dimensions.");
        // A noisy end of the window moves its stop on.
        std::size_t l = lohi, j = std::min(M, l + NUM_NOISY_SN_POINTS);
        double f = SampledSNRatio(raw + l - 1, j - l + 1);
        while (f > EARLY_RISER_SN_RATIO && j < M) {
            ++l;
            ++j;
            f = SampledSNRatio(raw + l - 1, j - l + 1);
        }
        if (l != lohi) r.BGStop[i] = static_cast<double>(l);
        const std::size_t a = 3, b = static_cast<std::size_t>(r.BGStop[i]);
        double p[2];
        Line(x + a - 1, y + a - 1, b - a + 1, p);
        line[i] = p[0];
        line[i + S] = p[1];
        double ssr = 0;
        for (std::size_t k = a; k <= b; ++k) {
            const double res = y[k - 1] - mclPolyval(p, 1, x[k - 1]);
            ssr += res * res;
        }
        error[i] = std::sqrt(ssr / static_cast<double>(b - a + 1));
    };
    if (!aside || WellWorkers(S) <= 1) {
        ForEachWell(S, [&](std::size_t i) {
            smooth(i);
            window(i);
        });
    } else {
        // The work aside is the first piece, so that it ends with the samples. Its failure is not reported
        // here: the caller does it again in its own place, to fail there.
        bool asideFailed = false;
        ForEachWell(S + 1, [&](std::size_t k) {
            if (k > 0) {
                smooth(k - 1);
                window(k - 1);
                return;
            }
            const int token = mclEnterTryContext();
            try {
                aside();
                mclLeaveTryContext(token);
            } catch (...) {
                mclCatchTryContext(token);
                asideFailed = true;
            }
        });
        asideDone = !asideFailed;
    }
    // Long flat curves: a straight middle takes the background window to its end. The plate's extent of the
    // smoothed values is the samples' extents taken in sample order: of equal values the first is kept, as in one
    // pass over all of them.
    double fyMax = -PrepareInf, fyMin = PrepareInf;
    for (std::size_t i = 0; i < S; ++i) {
        fyMax = std::max(fyMax, extent[i]);
        fyMin = std::min(fyMin, extent[i + S]);
    }
    // Only this sample's values are read or set, so the samples are taken in the same pass as their baselines (the
    // baseline pass raises no error, so a failing polynomial fit here is still the first error in sample order).
    const auto flat = [&](std::size_t i) {
        if (!(error[i] > 0)) return;
        const std::size_t lo = M / 10 + 1, hi = M - std::max<std::size_t>(lo, 8) + 1;
        const double* x = &r.Fx[i * M];
        const double* y = &r.Fy[i * M];
        const std::size_t cnt = hi - lo + 1;
        const TSums s = Sums(x + lo - 1, y + lo - 1, cnt);
        const double num = s.N * s.XY - s.X * s.Y;
        const double r2 = num * num / ((s.N * s.XX - s.X * s.X) * (s.N * s.YY - s.Y * s.Y));
        const auto mm = std::minmax_element(y + lo - 1, y + hi);
        const double g = (*mm.second - *mm.first) / (fyMax - fyMin);
        if ((r2 > 0.95 && g < 0.1) || r2 > 0.99) {
            r.BGStop[i] = std::max(r.BGStop[i], static_cast<double>(hi));
            const std::size_t a = 3, b = static_cast<std::size_t>(r.BGStop[i]);
            double p[2];
            Line(x + a - 1, y + a - 1, b - a + 1, p);
            line[i] = p[0];
            line[i + S] = p[1];
        }
    };
    ForEachWell(S, [&](std::size_t i) {
        flat(i);
        for (std::size_t k = 0; k < M; ++k) {
            const double base = line[i] * r.Fx[i * M + k] + line[i + S];
            r.Fraw[i * M + k] -= base;
            r.Fy[i * M + k] -= base;
        }
        SavitzkyGolayDerivatives(&r.Fy[i * M], M, SmoothDegree, SmoothFrame, &r.F1y[i * M], &r.F2y[i * M]);
    });
    // The pooled background noise of all samples around one line: the points of every sample's window, taken in
    // place sample after sample.
    std::size_t points = 0;
    for (std::size_t i = 0; i < S; ++i)
        if (r.BGStop[i] >= r.BGStart[i]) points += static_cast<std::size_t>(r.BGStop[i] - r.BGStart[i]) + 1;
    const double ssr = FitErrorOf(points, [&](auto&& fn) {
        for (std::size_t i = 0; i < S; ++i)
            for (std::size_t k = static_cast<std::size_t>(r.BGStart[i]); k <= static_cast<std::size_t>(r.BGStop[i]);
                 ++k)
                fn(r.Fx[i * M + k - 1], r.Fraw[i * M + k - 1]);
    });
    r.AllSampleBGSD = std::isinf(ssr) ? PrepareInf : std::sqrt(ssr / static_cast<double>(points));
    return asideDone;
}

} // namespace ScanCore::Detection
