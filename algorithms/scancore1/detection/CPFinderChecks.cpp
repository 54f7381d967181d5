// The finder's saturation estimate (a logistic growth model, one scale per sample and one common growth
// factor, fitted to all curves at once by gradient descent, then run on until each curve would reach a fixed
// fraction of saturation) and its curve checks: the rows of the characteristic points, the order test, the
// parabola through the peak of the second derivative, the significance test, the test for a curve that stays
// within its own noise and the recomputation of crossing points that lie after the raw maximum.

#include "algorithms/scancore1/detection/AmpDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScanCore::Detection {

namespace {

constexpr double CheckGuard = 1000 * 2.220446049250313e-16;
constexpr double CheckInf = std::numeric_limits<double>::infinity();

// The 1-based row of the largest (smallest) value, NaN ignored, the first on ties; none is an index error.
template <bool Largest> double RowOf(const double* v, std::size_t n) {
    if (n == 0) mlfError("Index exceeds matrix dimensions.");
    return static_cast<double>(Extreme<Largest>(v, n).second);
}

double SignOf(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

} // namespace

void Dydt(const TVec& scale, double eff, double& energy, const TVec& fdata, std::size_t m, std::size_t s,
          TVec& dScale, double& dEff) {
    double de = 0;
    dScale.assign(s, 0.0);
    for (std::size_t j = 0; j < s; ++j) {
        const double* f = &fdata[j * m];
        const double sc = scale[j];
        double dy = 0;
        for (std::size_t i = 0; i + 1 < m; ++i) {
            const double z = f[i] * (1 - sc * f[i]);
            const double F = f[i + 1] - f[i] - eff * z;
            const double Fs = eff * f[i] * f[i];
            dy = dy - F * Fs;
            de = de + F * z;
            energy = energy + F * F;
        }
        dScale[j] = dy;
    }
    const double ms = static_cast<double>(m * s);
    for (double& d : dScale) d /= ms;
    dEff = de / ms;
    energy /= ms;
}

void ScaleSample(const TVec& fluor, std::size_t m, std::size_t s, TVec& saturation, TVec& sn) {
    constexpr std::size_t NUM_SN_POINTS = 10;
    constexpr double MAX_ITER = 20000, TOLERANCE = 0.001, h = 0.002, MinEff = 0.6, SATURATION_THRESHOLD = 0.35,
                     MAX_2D_SATURATION_CYCLES = 100, Growth = 0.35;
    if (m < NUM_SN_POINTS || fluor.size() != m * s) mlfError("Index exceeds matrix dimensions.");
    // The working copy of the plate is kept per thread: a plate-sized block mapped afresh each call costs more
    // than filling it.
    thread_local TVec fdata;
    fdata.assign(fluor.begin(), fluor.end());
    for (std::size_t j = 0; j < s; ++j) {
        double* f = &fdata[j * m];
        const double lo = Extreme<false>(f, m).first;
        for (std::size_t i = 0; i < m; ++i) f[i] -= lo;
    }
    double mf = Extreme<true>(fdata.data(), fdata.size()).first;
    if (mf == 0) mf = CheckGuard;
    for (double& v : fdata) v /= mf;
    sn.assign(s, 0.0);
    TVec colMax(s), maxScale(s);
    bool allZero = true;
    for (std::size_t j = 0; j < s; ++j) {
        sn[j] = SampledSNRatio(&fdata[j * m + m - NUM_SN_POINTS], NUM_SN_POINTS);
        colMax[j] = Extreme<true>(&fdata[j * m], m).first;
        if (colMax[j] != 0) allZero = false;
    }
    for (std::size_t j = 0; j < s; ++j) maxScale[j] = 1 / (allZero ? CheckGuard : colMax[j]);
    TVec scale(s, 1.0), dScale;
    double energy = 0, oldEnergy = CheckInf, iter = 0, eff = MinEff, dEff = 0;
    for (;;) {
        Dydt(scale, eff, energy, fdata, m, s, dScale, dEff);
        for (std::size_t j = 0; j < s; ++j) scale[j] = scale[j] + h * dScale[j];
        eff = std::max(eff + h * dEff, MinEff);
        for (std::size_t j = 0; j < s; ++j) scale[j] = std::min(std::max(scale[j], 0.0), maxScale[j]);
        if (std::fabs(oldEnergy - energy) / h < TOLERANCE || iter > MAX_ITER) break;
        iter += 1;
        oldEnergy = energy;
    }
    saturation.assign(s, 0.0);
    const double M = static_cast<double>(m);
    for (std::size_t j = 0; j < s; ++j) {
        double z = colMax[j] * scale[j];
        double k = M;
        while (z < SATURATION_THRESHOLD) {
            k += 1;
            z = z + Growth * z * (1 - z);
            if (k > MAX_2D_SATURATION_CYCLES) break;
        }
        saturation[j] = k == M ? -CheckInf : k;
    }
}

namespace {

// The 1-based row where TrimInitialGarbage's result begins.
std::size_t TrimmedStart(const double* data, std::size_t m) {
    std::size_t i = 6;
    if (m < i) mlfError("Index exceeds matrix dimensions.");
    const auto d = [&](std::size_t k) { return data[k - 1]; };
    if (i + 1 < m && d(i) < d(i + 1)) {
        while (i + 1 < m && d(i) <= d(i + 1) && SignOf(d(i)) == SignOf(d(i + 1))) ++i;
    } else {
        while (i + 1 < m && d(i) >= d(i + 1) && SignOf(d(i)) == SignOf(d(i + 1))) ++i;
    }
    return i;
}

} // namespace

TVec TrimInitialGarbage(const double* data, std::size_t m, double& index) {
    const std::size_t i = TrimmedStart(data, m);
    index = static_cast<double>(i);
    return TVec(data + (i - 1), data + m);
}

TMinMax CalculateMinMax(const double* fy, const double* f1y, const double* f2y, std::size_t m) {
    TMinMax r{};
    r.FMin = RowOf<false>(fy, m);
    r.FMax = RowOf<true>(fy, m);
    // The trimmed stretches are read in place.
    std::size_t i = TrimmedStart(f1y, m);
    r.F1Max = RowOf<true>(f1y + i - 1, m - i + 1) + static_cast<double>(i) - 1;
    i = TrimmedStart(f2y, m);
    r.F2Max = RowOf<true>(f2y + i - 1, m - i + 1) + static_cast<double>(i) - 1;
    r.F2Min = RowOf<false>(f2y + i - 1, m - i + 1) + static_cast<double>(i) - 1;
    const double M = static_cast<double>(m);
    if (r.F2Min < r.F2Max) {
        // The minimum moves behind the maximum only when the second derivative keeps falling to row M - 5.
        double j = r.F2Max, f = f2y[static_cast<std::size_t>(j) - 1];
        while (j < M - 5) {
            j += 1;
            if (j == M - 5) {
                const std::size_t from = static_cast<std::size_t>(r.F2Max);
                r.F2Min = r.F2Max - 1 + RowOf<false>(f2y + from - 1, m - from + 1);
                break;
            }
            if (f <= f2y[static_cast<std::size_t>(j) - 1]) break;
            f = f2y[static_cast<std::size_t>(j) - 1];
        }
    }
    return r;
}

double CheckCompleteReaction(double& status, const double* fy, const double* f1y, const double* f2y, std::size_t m,
                             bool relaxed) {
    if (status != 0) return std::nan("");
    const TMinMax r = CalculateMinMax(fy, f1y, f2y, m);
    if (!relaxed) {
        const bool ordered = r.FMin <= r.F2Max && r.F2Max <= r.F1Max && r.F1Max <= r.F2Min && r.F2Min <= r.FMax;
        status = ordered ? 1 : -1;
    }
    return r.F2Max;
}

TPulse FitF2Pulse(const double* fx, const double* f2y, std::size_t m, double f2Max) {
    constexpr double QUAD_SIZE = 5, QUAD_SIZE2 = 2;
    TPulse r{0, cpsUnknown, 0};
    const double M = static_cast<double>(m);
    if (!(f2Max >= 1) || f2Max > M || f2Max != std::floor(f2Max)) mlfError("Index exceeds matrix dimensions.");
    const double iMin = std::max(1.0, std::min(f2Max - QUAD_SIZE2 - 1, M - QUAD_SIZE));
    if (iMin + QUAD_SIZE > M) mlfError("Index exceeds matrix dimensions.");
    const std::size_t i0 = static_cast<std::size_t>(iMin);
    const auto y = [&](double k) { return f2y[static_cast<std::size_t>(k) - 1]; };
    if (y(iMin) >= y(f2Max) || y(f2Max) <= y(iMin + QUAD_SIZE)) return r;
    double p[3];
    mclPolyfit(fx + i0, f2y + i0, 5, 2, p, nullptr);
    if (p[0] == 0) return r;
    r.CP = -p[1] / (2 * p[0]);
    if (p[0] >= 0 || r.CP < fx[0]) return r;
    const double end = fx[m - static_cast<std::size_t>(WindowSize2) - 1];
    if (r.CP > end) {
        r.CP = end;
        r.Status = cpsIncomplete;
    } else {
        r.Status = cpsComplete;
    }
    r.Result = 1;
    return r;
}

double CheckSignificance(const double* fx, const double* fraw, const double* fy, const double* f1y,
                         const double* f2y, std::size_t m, double bgStart, double bgStop, double allSampleBGSD) {
    if (Extreme<true>(f1y, m).first < 0) return cpsNegative;
    const double fMax = CalculateMinMax(fy, f1y, f2y, m).FMax;
    double p[2] = {0, 0};
    if (bgStop - bgStart + 1 > 1) {
        if (!(bgStart >= 1) || bgStop > static_cast<double>(m)) mlfError("Index exceeds matrix dimensions.");
        const std::size_t a = static_cast<std::size_t>(bgStart), b = static_cast<std::size_t>(bgStop);
        mclPolyfit(fx + a - 1, fraw + a - 1, b - a + 1, 1, p, nullptr);
    }
    std::size_t x = static_cast<std::size_t>(fMax);
    if (x < 4) {
        while (x < m - 1 && fy[x - 1] > fy[x]) ++x;
        x = x - 1 + static_cast<std::size_t>(RowOf<true>(fy + x - 1, m - x + 1));
    }
    double status = fy[x - 1] > mclPolyval(p, 1, fx[x - 1]) + NumStdDev * allSampleBGSD ? cpsUnknown : cpsNegative;
    // A straight line within 6 % of its end value is no reaction.
    double q[2];
    mclPolyfit(fx, fraw, m, 1, q, nullptr);
    double largest = 0;
    for (std::size_t k = 0; k < m; ++k) largest = std::max(largest, std::fabs(fraw[k] - mclPolyval(q, 1, fx[k])));
    const double f = largest / std::max(std::fabs(mclPolyval(q, 1, fx[m - 1])), CheckGuard);
    if (f < 0.06) status = cpsNegative;
    return status;
}

bool RiseWithinNoise(const double* fx, const double* fraw, std::size_t m) {
    // The smoothed departure from the straight line through the curve may span this many times the reading noise
    // and still be noise alone: noise over any straight drift stays below about 5, a reaction fifteen times as
    // high as its noise already spans more.
    constexpr double NOISE_SPAN_LIMIT = 5, MadToSd = 0.6744897501960817;
    if (m < 11) return false;
    for (std::size_t k = 0; k < m; ++k)
        if (!std::isfinite(fx[k]) || !std::isfinite(fraw[k])) return false;
    // The reading noise from the median second difference, which the rise itself hardly moves: for white noise
    // of deviation s the second difference has deviation s * sqrt(6).
    TVec d2(m - 2);
    for (std::size_t k = 0; k + 2 < m; ++k) d2[k] = std::fabs(fraw[k] - 2 * fraw[k + 1] + fraw[k + 2]);
    // Their median: magnitudes of finite readings hold no NaN and no -0, so the middle values a partial sort
    // finds are those of a whole sort, bit for bit.
    const std::size_t half = d2.size() / 2;
    std::nth_element(d2.begin(), d2.begin() + static_cast<std::ptrdiff_t>(half), d2.end());
    const double upper = d2[half];
    const auto lowerHalfEnd = d2.begin() + static_cast<std::ptrdiff_t>(half);
    const double median = d2.size() % 2 ? upper : (*std::max_element(d2.begin(), lowerHalfEnd) + upper) / 2;
    const double noise = median / (MadToSd * std::sqrt(6.0));
    // Readings without noise (exact or coarsely quantised values) give nothing to judge by.
    if (!(noise > 0)) return false;
    double p[2];
    mclPolyfit(fx, fraw, m, 1, p, nullptr);
    TVec departure(m), smooth(m);
    for (std::size_t k = 0; k < m; ++k) departure[k] = fraw[k] - mclPolyval(p, 1, fx[k]);
    mclSgolayfilt(departure.data(), m, 2, 9, smooth.data()); // the smoothing alone (m >= 11 is past the frame)
    const double span = Extreme<true>(smooth.data(), m).first - Extreme<false>(smooth.data(), m).first;
    return span <= NOISE_SPAN_LIMIT * noise;
}

void CheckAgainstMaximum(const TVec& cycle, const TVec& fluor, std::size_t m, std::size_t s, TVec& cp) {
    (void)cycle;
    static const double t[6] = {0, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < s; ++i) {
        const double* f = &fluor[i * m];
        const double cycleMax = RowOf<true>(f, m);
        if (!(cp[i] > cycleMax)) continue;
        const TVec smooth = DiffusionFilter2(TVec(f, f + m), 10, 0.125);
        if (m < 3 || cycleMax > static_cast<double>(m - 2)) mlfError("Index exceeds matrix dimensions.");
        TVec d2(m - 2);
        for (std::size_t k = 0; k + 2 < m; ++k) d2[k] = smooth[k] - 2 * smooth[k + 1] + smooth[k + 2];
        const double guess = RowOf<true>(d2.data(), static_cast<std::size_t>(cycleMax));
        if (guess > 2 && guess + 2 < static_cast<double>(m)) {
            double q[5];
            mclPolyfit(t, smooth.data() + static_cast<std::size_t>(guess) - 3, 6, 4, q, nullptr);
            const double d3Zero = -6 * q[1] / (24 * q[0]);
            cp[i] = d3Zero + guess - 2;
        }
    }
}

} // namespace ScanCore::Detection
