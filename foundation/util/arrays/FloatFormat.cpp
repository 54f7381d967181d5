/*
 * Turns a long double into decimal text, with either a fixed or a variable number of decimals.
 * Both public functions take the same path: non-finite values leave first, the rest become a digit
 * string with a point position, numbers too long for the available digits leave in exponent form,
 * and what remains is rounded and laid out. Rounding works on the decimal digits, not on the
 * binary value.
 */
#include "foundation/util/arrays/FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace BaseRuntime::FloatFormat {

namespace {

// Also the longest integer part written in full, since digits beyond these are not known.
constexpr int kPrecision = 18;

// |value| as up to 18 significant digits (no leading zeros) and the number of digits before the point.
struct Decimal {
    std::string digits; // empty for zero
    int point = 0;      // value = 0.digits x 10^point
};

// The value must be finite, as the text for infinity has no exponent to find. The sign is dropped;
// callers take it from the value. 123.5 gives digits "1235" and point 3, 0.03125 gives "3125" and
// point -1.
Decimal ToDecimal(long double value) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0) return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", kPrecision - 1, value);
    // "d.ddddde+XX"
    const char* e = buf;
    while (*e && *e != 'e') ++e;
    // Picking out digits alone skips the decimal separator, whichever character the locale uses.
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    d.point = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps the digits down to `decimals` places after the point, rounding half away from zero.
void RoundAt(Decimal& d, int decimals) {
    // How many leading digits survive: 123.5 to 0 decimals keeps 3.
    const long keep = static_cast<long>(d.point) + decimals;
    if (keep >= static_cast<long>(d.digits.size())) return;
    // The value is below a tenth of the last place kept, so it cannot round up.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = d.digits.size();
        for (;;) {
            // The carry ran through every digit: 99.5 to 0 decimals goes from "99" to "00", then
            // "100" with point 3.
            if (i == 0) {
                d.digits.insert(d.digits.begin(), '1');
                ++d.point;
                break;
            }
            --i;
            if (d.digits[i] == '9') {
                d.digits[i] = '0';
            } else {
                ++d.digits[i];
                break;
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

// Supplies the zeros that are not stored: those after the point in 0.03125 (index -1) and the
// trimmed ones at the end.
char DigitAt(const Decimal& d, long index) {
    if (index < 0 || index >= static_cast<long>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

std::string IntegerPart(const Decimal& d, int minDigits, bool thousands) {
    std::string s;
    for (long i = 0; i < d.point; ++i) s += DigitAt(d, i);
    if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<std::size_t>(minDigits) - s.size(), '0');
    if (thousands && s.size() > 3) {
        std::string g;
        // Size of the short first group: 1234567 has lead 1 and becomes 1,234,567.
        const std::size_t lead = s.size() % 3;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // i + 3 - lead keeps the unsigned count from wrapping before the first group.
            if (i != 0 && (i + 3 - lead) % 3 == 0) g += ',';
            g += s[i];
        }
        s = g;
    }
    return s;
}

std::string Special(long double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string Exponent(long double value, const Decimal& d) {
    // The general form of the platform: significant digits with the point after the first, then "E" and the
    // exponent.
    std::string s = value < 0 ? "-" : "";
    // Needs at least one digit; zero never gets here because its point is 0.
    s += d.digits[0];
    if (d.digits.size() > 1) s += "." + d.digits.substr(1);
    s += "E" + std::to_string(d.point - 1);
    return s;
}

} // namespace

std::string Fixed(long double value, int decimals, bool thousands) {
    if (!std::isfinite(value)) return Special(value);
    decimals = std::clamp(decimals, 0, 1000);
    Decimal d = ToDecimal(value);
    // 10^18 has point 19 and comes out as 1E18, ignoring decimals and grouping.
    if (d.point > kPrecision) return Exponent(value, d);
    RoundAt(d, decimals);
    // The sign is decided after rounding, so -0.001 to 2 decimals gives 0.00 without a minus.
    std::string s = d.digits.empty() ? "" : (value < 0 ? "-" : "");
    s += IntegerPart(d, 1, thousands);
    if (decimals > 0) {
        s += '.';
        for (int i = 0; i < decimals; ++i) s += DigitAt(d, d.point + i);
    }
    return s;
}

std::string Pattern(long double value, int minIntDigits, int minDecimals, int maxDecimals) {
    if (!std::isfinite(value)) return Special(value);
    maxDecimals = std::clamp(maxDecimals, 0, 1000);
    // Clamped second, because its upper bound must already be valid.
    minDecimals = std::clamp(minDecimals, 0, maxDecimals);
    Decimal d = ToDecimal(value);
    if (d.point > kPrecision) return Exponent(value, d);
    RoundAt(d, maxDecimals);
    std::string s = d.digits.empty() ? "" : (value < 0 ? "-" : "");
    // With minIntDigits 0, a value of 0.5 starts at the point: ".5".
    s += IntegerPart(d, minIntDigits, false);
    std::string frac;
    for (int i = 0; i < maxDecimals; ++i) frac += DigitAt(d, d.point + i);
    while (static_cast<int>(frac.size()) > minDecimals && frac.back() == '0') frac.pop_back();
    // With no decimals left the point goes too: 2 with minDecimals 0 gives "2", with 2 it gives
    // "2.00".
    if (!frac.empty()) s += "." + frac;
    return s;
}

} // namespace BaseRuntime::FloatFormat
