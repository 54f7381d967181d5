#pragma once
// Decimal renderings of floating-point numbers as the utility library's texts need them: the fixed and
// grouped forms of the platform's "%.*f" and "%.*n" and the "0"/"#" float patterns. Digits come from the
// value's 18 significant decimal digits and are rounded half away from zero at the last place shown, so that
// 2.5 shows as 3 and 0.125 with two decimals as 0.13. The decimal separator is always "." and the thousands
// separator "," (the English-language conventions), whatever the process locale.

#include <string>

namespace BaseRuntime::FloatFormat {

// Decimals places (clamped to 0..1000), digits of the integer part grouped by thousands when asked.
// Values of more than 18 integer digits fall back to the exponent form ("1.5E20"); NaN and the infinities
// give "NAN", "INF" and "-INF". A value that rounds to zero shows no minus sign.
std::string Fixed(long double value, int decimals, bool thousands);

// A float pattern of the form "0...0.0...0#...#": at least minIntDigits integer digits (zero-filled), then
// between minDecimals and maxDecimals decimals (trailing zeros beyond minDecimals dropped, and the point with
// them when no decimal is left). "00.####" is Pattern(v, 2, 0, 4).
std::string Pattern(long double value, int minIntDigits, int minDecimals, int maxDecimals);

} // namespace BaseRuntime::FloatFormat
