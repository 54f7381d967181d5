/*
 * Fills two lookup tables during static initialisation: the inner entries are computed in long
 * double, narrowed to double and passed through Round14, so the stored numbers carry 14
 * significant decimal digits.
 */
#include "foundation/util/numerics/tcMathIGS.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace BaseRuntime::tcMathIGS {

namespace {

// The value rounded to 14 significant digits, through its decimal text (locale-independent conversions).
double Round14(double v) {
    // Precision 13 counts the digits after the point in scientific form, so 14 significant digits
    // remain: 1/3 becomes 3.3333333333333e-01.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 13).ptr;
    double r = 0;
    std::from_chars(text, end, r);
    return r;
}

std::array<double, 1281> MakeDensity() {
    std::array<double, 1281> t{};
    const long double norm = 1 / std::sqrt(2 * std::numbers::pi_v<long double>);
    for (std::size_t k = 0; k < t.size(); ++k) {
        const long double x = static_cast<long double>(k) / 256;
        t[k] = Round14(static_cast<double>(norm * std::exp(-x * x / 2)));
    }
    return t;
}

std::array<double, 2561> MakeDistribution() {
    std::array<double, 2561> t{};
    for (std::size_t k = 1; k + 1 < t.size(); ++k) {
        const long double x = static_cast<long double>(k) / 256 - 5;
        t[k] = Round14(static_cast<double>(std::erfc(-x / std::numbers::sqrt2_v<long double>) / 2));
    }
    // The ends are pinned rather than computed: Phi(-5) is about 2.87e-7, not 0.
    t[0] = 0;
    t[t.size() - 1] = 1;
    return t;
}

} // namespace

const std::array<double, 1281> GS_arr = MakeDensity();
const std::array<double, 2561> IGS_arr = MakeDistribution();

} // namespace BaseRuntime::tcMathIGS
