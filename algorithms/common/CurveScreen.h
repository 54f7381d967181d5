#pragma once
// What one amplification curve shows on its own, before any analysis reads it: readings that cannot be analysed
// (not a number, infinite), an isolated spike, a top clipped at the detector's ceiling, a curve that falls
// through the run; and whether its shape shows no reaction at all. Each answer is the curve's own: no other
// curve of its plate takes part, so a well is judged the same alone and on any plate.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace CurveScreen {

enum class TFault {
    None,
    NotANumber, // a reading is NaN (also a run that stopped early: its missing readings)
    Infinite,   // a reading is infinite
    Spike,      // one reading far outside its neighbours
    Saturated,  // the top readings equal and in a row, as a detector at its ceiling gives them
    Falling,    // the curve ends well below where it starts
};

// The reading noise from the median magnitude of the second differences, which a smooth rise hardly moves: for
// white noise of deviation s the second difference has deviation s sqrt(6). Finite readings only.
inline double ReadingNoise(const double* f, std::size_t m) {
    if (m < 3) return 0;
    std::vector<double> d2(m - 2);
    for (std::size_t k = 0; k + 2 < m; ++k) d2[k] = std::fabs(f[k] - 2 * f[k + 1] + f[k + 2]);
    std::sort(d2.begin(), d2.end());
    const std::size_t h = d2.size() / 2;
    const double median = d2.size() % 2 ? d2[h] : (d2[h - 1] + d2[h]) / 2;
    return median / (0.6744897501960817 * std::sqrt(6.0));
}

// The smallest departure that counts as far from the curve's own course: many times its noise, and a share of
// its largest level (so that readings quantised to nothing do not make every step a spike). The level is the
// largest running median of three, which one spike does not move.
inline double FarOff(const double* f, std::size_t m) {
    double level = 0;
    for (std::size_t k = 0; k + 2 < m; ++k) {
        double a = std::fabs(f[k]), b = std::fabs(f[k + 1]), c = std::fabs(f[k + 2]);
        level = std::max(level, std::max(std::min(a, b), std::min(std::max(a, b), c)));
    }
    return std::max(10 * ReadingNoise(f, m), 0.05 * level);
}

// Where a reading leaves the course of its neighbours by more than far: an interior reading outside the range of
// both neighbours, an end reading off the line through its two neighbours by twice that.
inline bool IsSpike(const double* f, std::size_t m, std::size_t k, double far) {
    if (k == 0) return std::fabs(f[0] - (2 * f[1] - f[2])) > 2 * far;
    if (k == m - 1) return std::fabs(f[m - 1] - (2 * f[m - 2] - f[m - 3])) > 2 * far;
    const double lo = std::min(f[k - 1], f[k + 1]), hi = std::max(f[k - 1], f[k + 1]);
    return f[k] > hi + far || f[k] < lo - far;
}

// The faults of a curve's readings, the first that holds in the order of TFault.
inline TFault Fault(const double* f, std::size_t m) {
    for (std::size_t k = 0; k < m; ++k)
        if (std::isnan(f[k])) return TFault::NotANumber;
    for (std::size_t k = 0; k < m; ++k)
        if (std::isinf(f[k])) return TFault::Infinite;
    if (m < 5) return TFault::None;
    const double far = FarOff(f, m);
    for (std::size_t k = 0; k < m; ++k)
        if (IsSpike(f, m, k, far)) return TFault::Spike;
    // A clipped top: four readings in a row exactly at the largest value, of a curve that does rise to it (a
    // plateau's noise, even on coarse whole-number readings, hardly repeats its largest value four times running).
    const double top = *std::max_element(f, f + m), bottom = *std::min_element(f, f + m);
    std::size_t run = 0, longest = 0;
    for (std::size_t k = 0; k < m; ++k) {
        run = f[k] == top ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (top - bottom > far && longest >= 4) return TFault::Saturated;
    // A fall through the run: the last readings well below the first.
    const double start = (f[0] + f[1] + f[2]) / 3, end = (f[m - 1] + f[m - 2] + f[m - 3]) / 3;
    if (start - end > far) return TFault::Falling;
    return TFault::None;
}

// The curve with each isolated spike (finite readings) replaced by the course of its neighbours: their mean
// inside, the line through the two neighbours at an end. Whether any was replaced.
inline bool RepairSpikes(double* f, std::size_t m) {
    if (m < 5) return false;
    for (std::size_t k = 0; k < m; ++k)
        if (!std::isfinite(f[k])) return false;
    const double far = FarOff(f, m);
    bool any = false;
    // The inside first: a spike next to an end throws the end's line off.
    for (std::size_t k = 1; k + 1 < m; ++k)
        if (IsSpike(f, m, k, far)) {
            f[k] = (f[k - 1] + f[k + 1]) / 2;
            any = true;
        }
    for (std::size_t k : {std::size_t{0}, m - 1})
        if (IsSpike(f, m, k, far)) {
            f[k] = k == 0 ? 2 * f[1] - f[2] : 2 * f[m - 2] - f[m - 3];
            any = true;
        }
    return any;
}

// A curve whose shape shows no reaction: its whole rise is a small fraction of its baseline, and it has no
// exponential phase (what departs from a gentle bend is within its noise, or a small part of its rise). Real
// negative controls drift by a few per cent of their baseline, slowly and smoothly; an amplification, however
// weak, bends sharply where it takes off. Curves near a zero baseline (already corrected) are not judged here.
inline bool ShowsNoReaction(const double* f, std::size_t m) {
    constexpr double SMALL_RISE = 0.1, BEND_SHARE = 0.15, BEND_NOISE = 8;
    if (m < 11) return false;
    for (std::size_t k = 0; k < m; ++k)
        if (!std::isfinite(f[k])) return false;
    double baseline = 0;
    for (std::size_t k = 0; k < 6; ++k) baseline += f[k];
    baseline = std::fabs(baseline / 6);
    // The curve smoothed by a moving mean of five readings (the ends by the readings there are).
    std::vector<double> s(m);
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t a = k >= 2 ? k - 2 : 0, b = std::min(m - 1, k + 2);
        double sum = 0;
        for (std::size_t j = a; j <= b; ++j) sum += f[j];
        s[k] = sum / static_cast<double>(b - a + 1);
    }
    const double rise = *std::max_element(s.begin(), s.end()) - *std::min_element(s.begin(), s.end());
    if (!(rise <= SMALL_RISE * baseline)) return false;
    // The gentle bend: the least-squares parabola through the readings (on centred cycles, by the normal
    // equations of 1, t, t^2).
    double n = static_cast<double>(m), c = (n - 1) / 2;
    double S[5] = {0, 0, 0, 0, 0}, R[3] = {0, 0, 0};
    for (std::size_t k = 0; k < m; ++k) {
        const double t = (static_cast<double>(k) - c) / n;
        double p = 1;
        for (double& v : S) {
            v += p;
            p *= t;
        }
        R[0] += f[k];
        R[1] += t * f[k];
        R[2] += t * t * f[k];
    }
    // Solve [S0 S1 S2; S1 S2 S3; S2 S3 S4] q = R by Cramer's rule (a well-conditioned 3 x 3 on centred t).
    const auto det3 = [](double a, double b, double c1, double d, double e, double f1, double g, double h, double i) {
        return a * (e * i - f1 * h) - b * (d * i - f1 * g) + c1 * (d * h - e * g);
    };
    const double D = det3(S[0], S[1], S[2], S[1], S[2], S[3], S[2], S[3], S[4]);
    if (D == 0) return false;
    const double q0 = det3(R[0], S[1], S[2], R[1], S[2], S[3], R[2], S[3], S[4]) / D;
    const double q1 = det3(S[0], R[0], S[2], S[1], R[1], S[3], S[2], R[2], S[4]) / D;
    const double q2 = det3(S[0], S[1], R[0], S[1], S[2], R[1], S[2], S[3], R[2]) / D;
    double most = -INFINITY, least = INFINITY;
    for (std::size_t k = 2; k + 2 < m; ++k) {
        const double t = (static_cast<double>(k) - c) / n;
        const double d = s[k] - (q0 + q1 * t + q2 * t * t);
        most = std::max(most, d);
        least = std::min(least, d);
    }
    const double bend = most - least;
    return bend <= std::max(BEND_NOISE * ReadingNoise(f, m), BEND_SHARE * rise);
}

} // namespace CurveScreen
