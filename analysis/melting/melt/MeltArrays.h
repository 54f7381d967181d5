#pragma once
// The melt calculators' conversions between the model's arrays and plain vectors (one row per position).

#include "analysis/framework/intAnlsCalculator.h"
#include "analysis/melting/melt/intMeltCalculator.h"
#include "foundation/util/arrays/tcUtil.h"

#include <cmath>
#include <span>
#include <vector>

namespace MeltModel {

// The nearest integer, halves to the even one, whatever rounding mode the thread runs in: the libraries' numbers
// read as calls and group numbers.
inline double NearestEven(double v) {
    double r = std::floor(v + 0.5);
    if (r - v == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;
    return r;
}

inline BaseRuntime::TtcDoubleArray ToTc(const std::vector<double>& a) {
    return BaseRuntime::TtcDoubleArray::FromSpan(std::span<const double>(a));
}

inline BaseRuntime::TtcFloatMatrix ToTc(const TTmMatrix& m) {
    BaseRuntime::TtcFloatMatrix r;
    r.SetLength(static_cast<std::ptrdiff_t>(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i) r[static_cast<std::int32_t>(i)] = ToTc(m[i]);
    return r;
}

inline std::vector<double> FromTc(const BaseRuntime::TtcDoubleArray& a) { return {a.begin(), a.end()}; }

inline TTmMatrix FromTc(const BaseRuntime::TtcFloatMatrix& m) {
    TTmMatrix r(static_cast<std::size_t>(m.Length()));
    for (std::int32_t i = 0; i < m.Length(); ++i) r[static_cast<std::size_t>(i)] = FromTc(m[i]);
    return r;
}

inline TTmBoolMatrix FromTc(const BaseRuntime::TtcBooleanMatrix& m) {
    TTmBoolMatrix r(static_cast<std::size_t>(m.Length()));
    for (std::int32_t i = 0; i < m.Length(); ++i)
        for (std::int32_t j = 0; j < m[i].Length(); ++j) r[static_cast<std::size_t>(i)].push_back(m[i][j]);
    return r;
}

// Row r, or an empty row past the end.
template <class T>
std::vector<T> RowOf(const std::vector<std::vector<T>>& m, std::size_t r) {
    return r < m.size() ? m[r] : std::vector<T>();
}

// A measured curve at the points of another axis, by straight lines between its own readings (ascending
// temperatures) and held at its ends.
inline std::vector<double> OnAxis(const std::vector<double>& temps, const std::vector<double>& values,
                           const std::vector<double>& axis) {
    const std::size_t n = std::min(temps.size(), values.size());
    std::vector<double> r(axis.size(), n ? values[0] : 0.0);
    if (n == 0) return r;
    std::size_t k = 0;
    for (std::size_t i = 0; i < axis.size(); ++i) {
        const double t = axis[i];
        while (k + 1 < n && temps[k + 1] < t) ++k;
        if (t <= temps[0])
            r[i] = values[0];
        else if (k + 1 >= n)
            r[i] = values[n - 1];
        else {
            const double span = temps[k + 1] - temps[k];
            r[i] = span > 0 ? values[k] + (values[k + 1] - values[k]) * (t - temps[k]) / span : values[k + 1];
        }
    }
    return r;
}

// The measured curves of a sorting output as the melt detector takes them beside smoothed curves: it measures
// their jaggedness point by point and refuses curves of another length (empty answers, no call at all). Unchanged
// when every curve has the smoothed point count, else each at the smoothed temperatures.
inline void MeasuredForDetector(AnalysisModel::ISortMeltDataOutput* sorted, const TTmMatrix& fluor,
                                const TTmMatrix& temp, const std::vector<double>& smoothTemps,
                                BaseRuntime::TtcFloatMatrix& fluorOut, BaseRuntime::TtcFloatMatrix& tempOut) {
    bool sameLength = true;
    for (std::size_t i = 0; i < fluor.size() && sameLength; ++i) sameLength = fluor[i].size() == smoothTemps.size();
    if (sameLength) {
        fluorOut = ToTc(fluor);
        tempOut = ToTc(temp);
        return;
    }
    TTmMatrix onAxis(fluor.size()), axes(fluor.size(), smoothTemps);
    for (std::size_t i = 0; i < fluor.size(); ++i) {
        Rtl::Intf<AnalysisModel::ISortMeltData> item = sorted->GetData(static_cast<std::int32_t>(i));
        onAxis[i] = OnAxis(FromTc(item->GetTemperatures()), FromTc(item->GetMeltingCurve()), smoothTemps);
    }
    fluorOut = ToTc(onAxis);
    tempOut = ToTc(axes);
}

} // namespace MeltModel
