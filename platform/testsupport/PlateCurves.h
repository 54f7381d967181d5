#pragma once
// Test aid: the amplification curves of a public plate file (tab-separated, one row per cycle, one column per
// well headed by its name A1/A01 .. H12; other columns ignored), as one vector per well; and a curve moved later
// by a number of cycles through linear interpolation (readings before the first one hold the first value).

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

} // namespace TnTest
