// The smoothing filters of the spline crossing-point method: low-pass filters on the orthonormal cosine
// transform (computed through one complex transform of power-of-two length, hence the resampling pair that
// expands a signal to such a length and contracts it back), the explicit diffusion smoother and the sampled
// second derivative.

#include "algorithms/scancore1/detection/DetectionRoutines.h"

#include <cmath>

namespace ScanCore::Detection {

namespace {

constexpr double Pi = 3.141592653589793;

bool PowerOfTwo(std::size_t n) { return n && (n & (n - 1)) == 0; }

// The piecewise-linear interpolant of data (sample k at abscissa k) at n equally spaced abscissae 1 .. M.
TVec Resample(const TVec& data, std::size_t n) {
    const std::size_t m = data.size();
    TVec out(n);
    const double delta = (static_cast<double>(m) - 1) / (static_cast<double>(n) - 1);
    for (std::size_t k = 0; k < n; ++k) {
        const double xi = k + 1 == n ? static_cast<double>(m) : 1 + static_cast<double>(k) * delta;
        std::size_t idx = static_cast<std::size_t>(std::floor(xi)); // 1-based left node
        if (idx < 1) idx = 1;
        if (idx > m - 1) idx = m - 1;
        const double s = xi - static_cast<double>(idx);
        out[k] = s * (data[idx] - data[idx - 1]) + data[idx - 1];
    }
    return out;
}

// exp(-i pi k / (2N)) for k = 0 .. N-1, kept per thread for the length last used.
struct TShifts {
    std::vector<double> Cos, Sin;
};
const TShifts& Shifts(std::size_t n) {
    thread_local TShifts s;
    if (s.Cos.size() != n) {
        s.Cos.resize(n);
        s.Sin.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double a = -Pi * static_cast<double>(k) / (2 * static_cast<double>(n));
            s.Cos[k] = std::cos(a);
            s.Sin[k] = std::sin(a);
        }
    }
    return s;
}

// The orthonormal cosine transform of y (length N, a power of two) and its inverse, through one complex
// transform of the reordered values.
TVec Dct(const TVec& y) {
    const std::size_t n = y.size();
    TVec re(n), im(n, 0.0);
    for (std::size_t k = 0; k < n / 2; ++k) {
        re[k] = y[2 * k];
        re[n - 1 - k] = y[2 * k + 1];
    }
    mclFftPow2(re.data(), im.data(), n, 0);
    TVec c(n);
    const double dn = static_cast<double>(n);
    c[0] = re[0] / std::sqrt(dn);
    const TShifts& w = Shifts(n);
    for (std::size_t k = 1; k < n; ++k) c[k] = 2 * (w.Cos[k] * re[k] - w.Sin[k] * im[k]) / std::sqrt(2 * dn);
    return c;
}

TVec Idct(const TVec& c) {
    const std::size_t n = c.size();
    const double dn = static_cast<double>(n);
    TVec re(n), im(n);
    re[0] = c[0] * std::sqrt(dn);
    im[0] = 0;
    const TShifts& sh = Shifts(n);
    for (std::size_t k = 1; k < n; ++k) {
        const double w = c[k] * std::sqrt(2 * dn);
        re[k] = w * sh.Cos[k];
        im[k] = -w * sh.Sin[k];
    }
    mclFftPow2(re.data(), im.data(), n, 1);
    TVec y(n);
    for (std::size_t k = 0; k < n / 2; ++k) {
        y[2 * k] = re[k];
        y[n - 1 - 2 * k] = re[n / 2 + k];
    }
    return y;
}

} // namespace

TVec ExpandArray(const TVec& data) {
    const std::size_t m = data.size();
    if (m == 0 || PowerOfTwo(m)) return data;
    std::size_t n = 1;
    while (n < m) n <<= 1;
    return Resample(data, n);
}

TVec ContractArray(const TVec& data, double n) {
    const std::size_t m = data.size();
    if (m == 0 || !(n >= 2) || n != std::floor(n) || !PowerOfTwo(m))
        mlfError("ContractArray: the data must have a power-of-two length and the count must be 2 or more.");
    if (n > 1e8) mlfError("Out of memory: the contracted length is too large.");
    if (m == 1) return TVec(static_cast<std::size_t>(n), data[0]);
    return Resample(data, static_cast<std::size_t>(n));
}

namespace {

TVec LowPass(const TVec& data, bool byNodes, double parameter) {
    if (data.empty()) return data;
    const TVec y = ExpandArray(data);
    TVec c = Dct(y);
    const std::size_t n = c.size();
    if (byNodes) {
        for (std::size_t k = 0; k < n; ++k)
            if (static_cast<double>(k + 1) > parameter) c[k] = 0;
    } else {
        double ss = 0;
        for (std::size_t k = 1; k < n; ++k) ss += c[k] * c[k];
        const double tol = parameter * std::sqrt(ss);
        for (double& v : c)
            if (std::fabs(v) < tol) v = 0;
    }
    if (data.size() == 1) return Idct(c);
    return ContractArray(Idct(c), static_cast<double>(data.size()));
}

} // namespace

TVec FourierSmoothingThreshhold(const TVec& data, double threshhold) { return LowPass(data, false, threshhold); }

TVec FourierSmoothingNodes(const TVec& data, double numNodes) { return LowPass(data, true, numNodes); }

TVec DiffusionFilter(const TVec& data, double iter, double scale) {
    TVec result = data, temp;
    const std::size_t m = data.size();
    for (double pass = 1; pass <= iter; ++pass) {
        temp = result;
        for (std::size_t i = 1; i + 1 < m; ++i)
            result[i] = temp[i] + scale * (temp[i - 1] - 2 * temp[i] + temp[i + 1]);
    }
    return result;
}

TVec SampledSecondDerivative(const TVec& v) {
    const std::size_t n = v.size();
    if (n < 3) mlfError("Index exceeds matrix dimensions.");
    TVec r(n);
    for (std::size_t i = 1; i + 1 < n; ++i) r[i] = v[i - 1] - 2 * v[i] + v[i + 1];
    r[0] = r[1];
    r[n - 1] = r[n - 2];
    return r;
}

} // namespace ScanCore::Detection
