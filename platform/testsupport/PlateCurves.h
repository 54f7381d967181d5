#pragma once
// Test aid: the amplification curves of a public plate file (tab-separated, one row per cycle, one column per
// well headed by its name A1/A01 .. H12; other columns ignored), as one vector per well; a curve moved later
// by a number of cycles through linear interpolation (readings before the first one hold the first value), and a
// dilution series of such moved curves; and
// the public melt-curve files (first column the temperatures), read by well name or by column position; and
// melt curves made from the peak model, with their central-difference derivative.

#include "platform/testsupport/TestData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace TnTest {

struct TPlateCurves {
    std::vector<std::string> Wells;
    std::vector<std::vector<double>> Curves;
};

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream l(line);
    std::string t;
    while (std::getline(l, t, '\t')) f.push_back(t);
    return f;
}

inline TPlateCurves ReadPlateCurves(const std::string& file) {
    TPlateCurves p;
    std::istringstream in(ReadFile(file));
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> head = SplitTabs(line);
    std::vector<std::size_t> cols;
    for (std::size_t k = 0; k < head.size(); ++k) {
        const std::string& h = head[k];
        if (h.size() >= 2 && h[0] >= 'A' && h[0] <= 'H' &&
            std::all_of(h.begin() + 1, h.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
            cols.push_back(k);
            p.Wells.push_back(h);
        }
    }
    p.Curves.resize(cols.size());
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = SplitTabs(line);
        for (std::size_t k = 0; k < cols.size(); ++k)
            p.Curves[k].push_back(cols[k] < f.size() ? std::strtod(f[cols[k]].c_str(), nullptr) : std::nan(""));
    }
    return p;
}

// The curve moved later by shift cycles: the reading at cycle c is the original's at c - shift.
inline std::vector<double> ShiftedLater(const std::vector<double>& curve, double shift) {
    std::vector<double> out(curve.size());
    for (std::size_t k = 0; k < curve.size(); ++k) {
        const double x = static_cast<double>(k) - shift;
        if (x <= 0) {
            out[k] = curve.front();
            continue;
        }
        const auto i = static_cast<std::size_t>(std::floor(x));
        const double t = x - static_cast<double>(i);
        out[k] = i + 1 < curve.size() ? curve[i] * (1 - t) + curve[i + 1] * t : curve.back();
    }
    return out;
}

// A dilution series of ten-fold steps: well j of step k (k = 0 .. steps - 1, perStep wells each) is the plate's
// well k perStep + j moved later by k log2(10) cycles, as a template diluted k times ten-fold would amplify.
inline std::vector<std::vector<double>> DilutionSeries(const TPlateCurves& plate, std::size_t steps, std::size_t perStep) {
    std::vector<std::vector<double>> wells;
    for (std::size_t k = 0; k < steps; ++k)
        for (std::size_t w = 0; w < perStep && k * perStep + w < plate.Curves.size(); ++w)
            wells.push_back(ShiftedLater(plate.Curves[k * perStep + w], static_cast<double>(k) * std::log2(10.0)));
    return wells;
}

// A melt-curve file read by well name: the temperatures of its first column and the wells' curves.
struct TMeltCurves {
    std::vector<double> T;
    TPlateCurves Wells;
};
inline TMeltCurves ReadMeltCurves(const std::string& file) {
    TMeltCurves s;
    s.Wells = ReadPlateCurves(file);
    std::istringstream in(ReadFile(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) s.T.push_back(std::strtod(line.c_str(), nullptr));
    return s;
}

// A melt-curve file read by position: the first column the temperatures, every further column one well (rows
// with fewer than two cells skipped).
struct TMeltColumns {
    std::vector<double> Temps;
    std::vector<std::vector<double>> Wells;
    // Every well's readings one after the other (a temperatures x wells matrix by columns).
    std::vector<double> AllByColumns() const {
        std::vector<double> all;
        for (const auto& w : Wells)
            all.insert(all.end(), w.begin(), w.end());
        return all;
    }
};
inline TMeltColumns ReadMeltColumns(const std::string& file) {
    TMeltColumns p;
    std::istringstream in(ReadFile(file));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string cell;
        std::vector<double> row;
        while (std::getline(l, cell, '\t'))
            row.push_back(std::strtod(cell.c_str(), nullptr));
        if (row.size() < 2) continue;
        if (p.Wells.empty()) p.Wells.resize(row.size() - 1);
        p.Temps.push_back(row[0]);
        for (std::size_t w = 1; w < row.size() && w - 1 < p.Wells.size(); ++w)
            p.Wells[w - 1].push_back(row[w]);
    }
    return p;
}

namespace MeltModel {

struct TTransition {
    double Tm, Width, Share; // degrees, degrees (about the peak's width), share of the fall
};

// A melt curve from the model: two sloped baselines weighted by the melted fraction of tanh transitions, with
// seeded noise; SYBR curves carry an exponential background at the low end.
inline std::vector<double> Curve(const std::vector<TTransition>& tr, const std::vector<double>& T, unsigned seed,
                                 double noise, bool sybr = false) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    std::vector<double> f(T.size());
    for (std::size_t j = 0; j < T.size(); ++j) {
        double melt = 0;
        for (const auto& t : tr) melt += t.Share * (1 + std::tanh((T[j] - t.Tm) / t.Width)) / 2;
        const double upper = 1.0 - 0.004 * (T[j] - T.front()), lower = 0.05 - 0.001 * (T[j] - T.front());
        f[j] = upper * (1 - melt) + lower * melt + noise * n(gen);
        if (sybr) f[j] += 0.3 * std::exp(-(T[j] - T.front()) / 4.0);
    }
    return f;
}

// The central-difference derivative, its end points repeated from their neighbours.
inline std::vector<double> Derivative(const std::vector<double>& f, const std::vector<double>& T) {
    const std::size_t m = f.size();
    std::vector<double> d(m);
    for (std::size_t r = 1; r + 1 < m; ++r) d[r] = (f[r + 1] - f[r - 1]) / (T[r + 1] - T[r - 1]);
    d[0] = d[1];
    d[m - 1] = d[m - 2];
    return d;
}

// The raw melting peak above a temperature: where -dF/dT, by central differences of the moving mean one degree
// wide, is largest.
inline double RawMeltPeak(const std::vector<double>& T, const std::vector<double>& F, double above = 70) {
    const std::size_t M = T.size();
    const auto half = static_cast<std::size_t>(std::lround(0.5 / (T[1] - T[0])));
    std::vector<double> mean(M);
    for (std::size_t i = 0; i < M; ++i) {
        const std::size_t lo = i >= half ? i - half : 0, hi = std::min(M - 1, i + half);
        double sum = 0;
        for (std::size_t j = lo; j <= hi; ++j) sum += F[j];
        mean[i] = sum / static_cast<double>(hi - lo + 1);
    }
    double best = -1e300, at = 0;
    for (std::size_t i = 1; i + 1 < M; ++i) {
        const double d = -(mean[i + 1] - mean[i - 1]) / (T[i + 1] - T[i - 1]);
        if (T[i] > above && d > best) {
            best = d;
            at = T[i];
        }
    }
    return at;
}

} // namespace MeltModel

} // namespace TnTest
