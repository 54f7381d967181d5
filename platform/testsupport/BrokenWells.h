#pragma once
// Test aid: a well broken the way instruments break one (a reading that is not a number, an infinite or a huge
// reading, a spike, a top clipped at the detector's ceiling, a curve that falls, a run that stopped early), the
// wells of a plate to break (the first, one in the middle, the last), the public amplification plates tiled into
// one of 384 wells, low-noise flat controls, and an exact comparison of two results.

#include "platform/testsupport/PlateCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace TnTest {

enum class TBreak { NotANumber, Infinite, Huge, Spike, Saturated, Falling, ShortRun };

inline const std::vector<TBreak>& AllBreaks() {
    static const std::vector<TBreak> all = {TBreak::NotANumber, TBreak::Infinite,  TBreak::Huge,    TBreak::Spike,
                                            TBreak::Saturated,  TBreak::Falling,   TBreak::ShortRun};
    return all;
}

inline std::string BreakName(TBreak b) {
    switch (b) {
    case TBreak::NotANumber: return "NaN reading";
    case TBreak::Infinite: return "Inf reading";
    case TBreak::Huge: return "reading of 1e9";
    case TBreak::Spike: return "spike";
    case TBreak::Saturated: return "saturated";
    case TBreak::Falling: return "falling";
    case TBreak::ShortRun: return "short run";
    }
    return "?";
}

// The curve broken one way. The reading broken is the one in the middle of the run; a spike adds half the curve's
// largest reading to it; a saturated curve is clipped at 60 % of the way up its rise; a falling one is the curve
// negated; a short run has no readings after its eighth.
inline std::vector<double> Broken(std::vector<double> f, TBreak b) {
    const std::size_t mid = f.size() / 2;
    const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
    const double bottom = *lo, top = *hi;
    switch (b) {
    case TBreak::NotANumber: f[mid] = std::numeric_limits<double>::quiet_NaN(); break;
    case TBreak::Infinite: f[mid] = std::numeric_limits<double>::infinity(); break;
    case TBreak::Huge: f[mid] = 1e9; break;
    case TBreak::Spike: f[mid] += 0.5 * std::max(std::fabs(top), std::fabs(bottom)); break;
    case TBreak::Saturated:
        for (double& v : f) v = std::min(v, bottom + 0.6 * (top - bottom));
        break;
    case TBreak::Falling:
        for (double& v : f) v = -v;
        break;
    case TBreak::ShortRun:
        for (std::size_t k = 8; k < f.size(); ++k) f[k] = std::numeric_limits<double>::quiet_NaN();
        break;
    }
    return f;
}

// The wells broken in turn: the first, one in the middle and the last.
inline std::vector<std::size_t> WellsToBreak(std::size_t s) { return {0, s / 2, s - 1}; }

// The four public amplification plates of 40 cycles side by side: 384 wells.
inline TPlateCurves PublicPlate384(const char* testFile) {
    TPlateCurves all;
    for (const char* f : {"C316.amp.tsv", "C317.amp.tsv", "VIMCFX96_60.tsv", "VIMCFX96_69.tsv"}) {
        const TPlateCurves p = ReadPlateCurves(PublicDataPath(testFile, std::string("public-curves/") + f));
        for (std::size_t w = 0; w < p.Curves.size(); ++w) {
            all.Wells.push_back(std::string(f).substr(0, std::string(f).find('.')) + ":" + p.Wells[w]);
            all.Curves.push_back(p.Curves[w]);
        }
    }
    return all;
}

// Every curve's readings one after the other (a cycles x wells matrix by columns).
inline std::vector<double> ByColumns(const std::vector<std::vector<double>>& curves) {
    std::vector<double> v;
    for (const auto& c : curves) v.insert(v.end(), c.begin(), c.end());
    return v;
}

// A flat negative control as real ones read: a 5,000-unit baseline drifting by drift units over the run along one
// of five courses (straight, slowly starting, creeping to a level, a slow S, a square root), with white noise of
// the given deviation.
inline std::vector<double> FlatDrift(std::size_t m, double drift, int course, double noise, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    std::vector<double> f(m);
    for (std::size_t i = 0; i < m; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(m - 1);
        double d = t;
        if (course == 1) d = t * t;
        if (course == 2) d = (1 - std::exp(-3 * t)) / (1 - std::exp(-3.0));
        if (course == 3) d = (1 - std::cos(3.141592653589793 * t)) / 2;
        if (course == 4) d = std::sqrt(t);
        f[i] = 5000 + drift * d + noise * n(gen);
    }
    return f;
}

// Whether two values are the same bits.
inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The melt curves' breaks: a NaN or an infinite reading, a well of NaN only, a spike ten times the curve's range.
enum class EMeltBreak { NaNReading, InfReading, AllNaN, Spike };

struct TMeltBreak {
    EMeltBreak Kind;
    const char* Name;
};

inline const std::vector<TMeltBreak>& MeltBreaks() {
    static const std::vector<TMeltBreak> all = {{EMeltBreak::NaNReading, "a NaN reading"},
                                            {EMeltBreak::InfReading, "an infinite reading"},
                                            {EMeltBreak::AllNaN, "NaN only"},
                                            {EMeltBreak::Spike, "a spike"}};
    return all;
}

// One curve broken: the NaN at its middle reading, the infinite reading a third of the way in, the spike at its
// middle reading, ten times the curve's range above it.
inline std::vector<double> BrokenCurve(std::vector<double> c, EMeltBreak kind) {
    if (c.empty()) return c;
    const std::size_t mid = c.size() / 2;
    switch (kind) {
    case EMeltBreak::NaNReading: c[mid] = std::numeric_limits<double>::quiet_NaN(); break;
    case EMeltBreak::InfReading: c[c.size() / 3] = std::numeric_limits<double>::infinity(); break;
    case EMeltBreak::AllNaN: std::fill(c.begin(), c.end(), std::numeric_limits<double>::quiet_NaN()); break;
    case EMeltBreak::Spike: {
        const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
        c[mid] += 10 * (*hi - *lo);
        break;
    }
    }
    return c;
}

// Columns of m values each, laid one after the other: column w broken.
inline std::vector<double> WithBrokenColumn(std::vector<double> all, std::size_t m, std::size_t w, EMeltBreak kind) {
    const std::vector<double> col(all.begin() + static_cast<std::ptrdiff_t>(m * w),
                                  all.begin() + static_cast<std::ptrdiff_t>(m * (w + 1)));
    const std::vector<double> broken = BrokenCurve(col, kind);
    std::copy(broken.begin(), broken.end(), all.begin() + static_cast<std::ptrdiff_t>(m * w));
    return all;
}

// The same values to the last bit (NaN included).
inline bool SameBits(const double* a, const double* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Column w (of m values) of two matrices laid out by columns, to the last bit.
inline bool SameColumn(const std::vector<double>& a, const std::vector<double>& b, std::size_t m, std::size_t w) {
    return a.size() >= m * (w + 1) && b.size() >= m * (w + 1) && SameBits(a.data() + m * w, b.data() + m * w, m);
}

} // namespace TnTest
