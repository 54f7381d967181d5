#pragma once
// Test aid: the amplification curves of a public plate file (tab-separated, one row per cycle, one column per
// well headed by its name A1/A01 .. H12; other columns ignored), as one vector per well; a curve moved later
// by a number of cycles through linear interpolation (readings before the first one hold the first value); and
// the public melt-curve files (first column the temperatures), read by well name or by column position.

#include "platform/testsupport/TestData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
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

} // namespace TnTest

