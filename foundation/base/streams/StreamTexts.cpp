/*
 * Turns floats, currency, integers, booleans and date-times into locale-independent text and back.
 * Floats are first written in scientific notation, then LayScientific reduces that to sign, digits
 * and exponent and LaidOut arranges them as plain or exponent text. Reading numbers rests on two
 * parsers, ParseInteger and TryStrToReal, which report bad text as an empty optional; the public
 * functions around them turn that into an exception, a default or the optional itself. Currency in
 * plain decimal form and date-times have parsers of their own. Nothing is kept between calls.
 */
#include "foundation/base/streams/StreamTexts.h"
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace BaseRuntime::StreamTexts {

namespace {

[[noreturn]] void BadFloat(std::string_view text) {
    throw Rtl::EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}
[[noreturn]] void BadInteger(std::string_view text) {
    throw Rtl::EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Integer text: leading blanks, sign, decimal or "$"/"0x" hexadecimal of at most `hexDigits` digits. Decimal
// values must lie in [minValue, maxValue]; hexadecimal ones wrap into the signed range of that width.
std::optional<std::int64_t> ParseInteger(std::string_view text, int hexDigits, std::int64_t minValue,
                                         std::int64_t maxValue) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Catches empty text, a lone sign and a prefix without digits, such as "$" or "0x".
    if (i >= text.size()) return std::nullopt;
    if (hex) {
        std::uint64_t v = 0;
        int digits = 0;
        for (; i < text.size(); ++i) {
            int d = HexValue(text[i]);
            if (d < 0) return std::nullopt;
            // Leading zeros do not count against the width.
            if (v == 0 && d == 0) continue;
            if (++digits > hexDigits) return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        std::int64_t r;
        // Eight digits are taken as a 32-bit pattern and sign-extended: "$FFFFFFFF" is -1 here,
        // but 4294967295 when 16 digits are allowed.
        if (hexDigits == 8)
            r = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        else
            r = static_cast<std::int64_t>(v);
        return negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(r)) : r;
    }
    std::uint64_t v = 0;
    // The largest magnitude allowed for this sign. Adding one before negating minValue and one
    // again afterwards avoids overflow: for the 32-bit range it gives 2147483648, one more than
    // the positive limit.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(minValue + 1)) + 1
                                         : static_cast<std::uint64_t>(maxValue);
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        std::uint64_t d = static_cast<std::uint64_t>(text[i] - '0');
        // Tests before multiplying, so that v never passes the limit. With limit 2147483647 and v
        // 214748364, the digit 7 passes, since 2147483640 / 10 is 214748364, and 8 fails, since
        // 2147483639 / 10 is 214748363.
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    if (negative) return static_cast<std::int64_t>(0 - v);
    return static_cast<std::int64_t>(v);
}

using Rtl::CivilFromDays;
using Rtl::DaysFromCivil;
using Rtl::MSecsPerDay;

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m indexes the table and has to be 1 to 12; the caller tests that first.
unsigned DaysInMonth(std::int64_t y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

} // namespace

std::string Trim(std::string_view text) {
    // Bytes are compared as unsigned, so those from 0x80 up, as in UTF-8 text, are not taken for
    // blanks. Text of blanks alone gives an empty string.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

namespace {
// The general form of significant digits (no trailing zeros, at least one) and the decimal exponent of the first:
// "0.1", "1E20", "-1.5E-7".
std::string LaidOut(bool negative, std::string_view digits, int exponent) {
    // digits holds at least one digit, and the value is d.ddd times ten to the exponent. Exponents
    // from -4 to 14 give plain notation: 1E14 becomes "100000000000000", while 1E15 and 0.00001
    // become "1E15" and "1E-5".
    std::string out;
    out.reserve(digits.size() + 8);
    if (negative) out += '-';
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits.substr(1));
        }
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(exponent < 0 ? -exponent : exponent);
    } else if (exponent >= 0) {
        // The number of digits before the point. Digits "12" with exponent 3 are padded to "1200";
        // digits "125" with exponent 1 are split into "12.5".
        const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out.append(digits);
            out.append(intLen - digits.size(), '0');
        } else {
            out.append(digits.substr(0, intLen));
            out += '.';
            out.append(digits.substr(intLen));
        }
    } else {
        // Zeros fill the places between the point and the first digit: digits "15" with exponent
        // -3 get two zeros and give "0.0015".
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits);
    }
    return out;
}

// Splits a scientific text "[-]d[.ddd]e[+-]x" into sign, digits without trailing zeros and exponent.
std::string LayScientific(const char* p, const char* end) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    char digits[48];
    std::size_t n = 0;
    // Whatever is not a digit is skipped, including the separator, which snprintf takes from the
    // locale and which may be a comma.
    for (; p < end && *p != 'e' && *p != 'E'; ++p)
        if (IsDigit(*p) && n < sizeof digits) digits[n++] = *p;
    int exponent = 0;
    if (p < end) {
        ++p;
        const bool minus = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        for (; p < end && IsDigit(*p); ++p) exponent = exponent * 10 + (*p - '0');
        if (minus) exponent = -exponent;
    }
    while (n > 1 && digits[n - 1] == '0') --n;
    return LaidOut(negative, std::string_view(digits, n), exponent);
}

// The general form with that many significant digits.
std::string GeneralText(Extended value, int digitCount) {
    // These have no digits to lay out. Zero is answered here too, so negative zero loses its sign.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    char buf[64];
    const int length = std::snprintf(buf, sizeof buf, "%.*Le", digitCount - 1, value);
    return LayScientific(buf, buf + std::max(0, std::min<int>(length, sizeof buf - 1)));
}
} // namespace

std::string FloatToStrUS(Extended value) { return GeneralText(value, 15); }

// The shortest digits that read back as the value decide: up to 15 of them are what the 15-digit rounding gives
// (a normal double lies far closer to its shortest text than half a unit of the 15th digit), more mean that no
// 15-digit text reads back and 17 are written. Subnormal values hold fewer digits than that: they are checked.
std::string DoubleToStrUS(double value) {
    if (!std::isfinite(value) || value == 0) return GeneralText(value, 15);
    if (std::fabs(value) < std::numeric_limits<double>::min()) {
        std::string text = GeneralText(value, 15);
        if (TryStrToDoubleUS(text) == value) return text;
        return GeneralText(value, 17);
    }
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double:
    // 0.1 gives "1e-01".
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::size_t significant = 0;
    for (const char* p = buf; p < r.ptr && *p != 'e'; ++p)
        if (IsDigit(*p)) ++significant;
    // A precision of 16 means 17 significant digits. One third needs 16 digits in its shortest
    // form, so it is written again and ends up as "0.33333333333333331".
    if (significant > 15) r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    return LayScientific(buf, r.ptr);
}

namespace {
// The text's value, of the type it is read as (a double is read to the nearest double, not by way of an extended
// value, whose second rounding could miss it).
template <class T> std::optional<T> TryStrToReal(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    const std::string_view t = text.substr(b, e - b);
    if (t.empty()) return std::nullopt;
    if (EqualsNoCase(t, "NAN")) return std::numeric_limits<T>::quiet_NaN();
    if (EqualsNoCase(t, "INF") || EqualsNoCase(t, "+INF")) return std::numeric_limits<T>::infinity();
    if (EqualsNoCase(t, "-INF")) return -std::numeric_limits<T>::infinity();
    // Check the grammar ourselves: sign, digits, optional fraction, optional exponent; nothing else.
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading plus; a minus is
    // applied to the result at the end.
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    // Digits on both sides of the point count together, so "5." and ".5" are accepted and "." is
    // not.
    std::size_t mantStart = i, mantDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++mantDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++mantDigits;
    }
    if (mantDigits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    T v = 0;
    std::string_view body = t.substr(mantStart);
    // Declared outside the block because body becomes a view of it and is used after the block.
    std::string withZero;
    if (body[0] == '.') {
        withZero = "0" + std::string(body);
        body = withZero;
    }
    auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow and underflow: the platform reports an overflowing text as invalid; an underflow is 0.
        const std::size_t epos = body.find_first_of("eE");
        // The error code does not say which end of the range was passed, so the exponent's sign
        // decides: as a double, "1E400" is refused and "1E-400" becomes 0.
        const bool tiny = epos != std::string_view::npos && body.size() > epos + 1 && body[epos + 1] == '-';
        if (!tiny) return std::nullopt;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}
} // namespace

std::optional<Extended> TryStrToFloatUS(std::string_view text) { return TryStrToReal<Extended>(text); }

std::optional<double> TryStrToDoubleUS(std::string_view text) { return TryStrToReal<double>(text); }

double StrToDoubleUS(std::string_view text) {
    if (auto v = TryStrToDoubleUS(text)) return *v;
    BadFloat(text);
}

double StrToDoubleUSdef(std::string_view text, double defaultValue) {
    if (auto v = TryStrToDoubleUS(text)) return *v;
    return defaultValue;
}

Extended StrToFloatUS(std::string_view text) {
    if (auto v = TryStrToFloatUS(text)) return *v;
    BadFloat(text);
}

Extended StrToFloatUSdef(std::string_view text, Extended defaultValue) {
    if (auto v = TryStrToFloatUS(text)) return *v;
    return defaultValue;
}

std::string CurrToStrUS(TCurrency value) {
    const bool negative = value.Scaled < 0;
    // Scaled counts ten-thousandths. The magnitude is formed as unsigned, since the smallest int64
    // cannot be negated as signed.
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(value.Scaled)
                                     : static_cast<std::uint64_t>(value.Scaled);
    std::string out = negative ? "-" : "";
    out += std::to_string(a / 10000);
    std::uint64_t frac = a % 10000;
    // The four places are padded first and then stripped from the right: Scaled 10005 gives
    // "1.0005" and 125000 gives "12.5". A nonzero fraction guarantees that the stripping stops at
    // a digit.
    if (frac != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        out += "." + f;
    }
    return out;
}

TCurrency StrToCurrUS(std::string_view text) {
    // Plain decimals are computed in integers so that no binary rounding touches them. Text that
    // this pass cannot finish, such as an exponent form, starts again through the float parser
    // below.
    std::string t = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // Exact decimal path: digits[.digits], rounded half away from zero at the fourth decimal.
    std::uint64_t whole = 0;
    bool ok = i < t.size();
    std::size_t digits = 0;
    constexpr std::uint64_t maxWhole = 922337203685477ull;
    while (ok && i < t.size() && IsDigit(t[i])) {
        whole = whole * 10 + static_cast<std::uint64_t>(t[i++] - '0');
        ++digits;
        // Stops before whole can overflow. The text then goes to the float parser, which can still
        // accept it with a negative exponent, as in "9999999999999999E-5".
        if (whole > maxWhole + 1) ok = false;
    }
    std::uint64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (ok && i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) {
            if (fracDigits < 4) {
                frac = frac * 10 + static_cast<std::uint64_t>(t[i] - '0');
                ++fracDigits;
            } else if (fracDigits == 4) {
                // Only the fifth decimal decides the rounding; raising the count to five makes the
                // loop pass over the rest. "0.00005" becomes 0.0001 and "0.000049" becomes 0.
                roundUp = t[i] >= '5';
                ++fracDigits;
            }
            ++i;
            ++digits;
        }
    }
    if (ok && digits > 0 && i == t.size()) {
        while (fracDigits < 4) frac *= 10, ++fracDigits;
        // Adding the rounding unit to the scaled number lets it carry: "0.99995" gives 0 + 9999 +
        // 1, which is 1.0000.
        std::uint64_t scaled = whole * 10000 + frac + (roundUp ? 1 : 0);
        const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
        if (whole <= maxWhole + 1 && scaled <= limit)
            return TCurrency{negative ? static_cast<std::int64_t>(0 - scaled) : static_cast<std::int64_t>(scaled)};
        BadFloat(text);
    }
    // Exponent forms go through the float conversion.
    auto v = TryStrToFloatUS(text);
    if (!v || !std::isfinite(*v)) BadFloat(text);
    const Extended scaled = std::round(*v * 10000);
    if (scaled >= 9.2233720368547758e18L || scaled < -9.2233720368547758e18L) BadFloat(text);
    return TCurrency{static_cast<std::int64_t>(scaled)};
}

std::int32_t StrToInt(std::string_view text) {
    // Hexadecimal text may use all 32 bits, so "$FFFFFFFF" is -1, while the decimal "4294967295"
    // is out of range and raises.
    auto v = ParseInteger(text, 8, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!v) BadInteger(text);
    return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
    return ParseInteger(text, 16, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

std::int64_t StrToInt64(std::string_view text) {
    auto v = TryStrToInt64(text);
    if (!v) BadInteger(text);
    return *v;
}

std::string Int64ToHexText(std::int64_t value) {
    // -1 gives "$FFFFFFFFFFFFFFFF" and 10 gives "$000000000000000A"; TryStrToInt64 reads both
    // back, as it wraps 16 digits and does not count leading zeros.
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%016llX", static_cast<unsigned long long>(value));
    return buf;
}

bool StrToBoolDef(std::string_view text, bool defaultValue) {
    // The words are compared without trimming, so " true" gives the default, whereas numbers may
    // have blanks around them. NAN and INF count as true because they differ from zero.
    if (EqualsNoCase(text, "true")) return true;
    if (EqualsNoCase(text, "false")) return false;
    if (auto v = TryStrToFloatUS(text)) return *v != 0;
    return defaultValue;
}

std::string DateTimeToStreamText(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 1e9) throw Rtl::EConvertError("Invalid date-time value");
    // Rounding the whole value before splitting it lets a carry reach the minutes, hours and date,
    // so 59.9996 seconds shows neither as 60 seconds nor as 1000 milliseconds.
    const std::int64_t total = std::llround(value * static_cast<double>(MSecsPerDay));
    // -1.25 gives day -1 and 06:00:00, not day -2 and 18:00:00.
    const std::int64_t days = total / MSecsPerDay; // toward zero: the time of day is that of the absolute value
    std::int64_t ms = (total < 0 ? -total : total) % MSecsPerDay;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days - Rtl::UnixEpochDays, y, m, d);
    const int hh = static_cast<int>(ms / 3600000);
    ms %= 3600000;
    const int nn = static_cast<int>(ms / 60000);
    ms %= 60000;
    const int ss = static_cast<int>(ms / 1000);
    const int zz = static_cast<int>(ms % 1000);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld.%02u.%02u %02d:%02d:%02d:%02d", static_cast<long long>(y), m, d, hh, nn, ss,
                  zz);
    return buf;
}

std::optional<double> TryStreamTextToDateTime(std::string_view text) {
    std::string t = Trim(text);
    std::size_t i = 0;
    // Reads up to maxDigits digits from the shared position i and leaves i behind them; false when
    // there is none. A longer run stops at the limit, and the test that follows the call then
    // refuses the next digit.
    auto number = [&](int maxDigits, long& out) {
        std::size_t start = i;
        out = 0;
        while (i < t.size() && IsDigit(t[i]) && static_cast<int>(i - start) < maxDigits) out = out * 10 + (t[i++] - '0');
        return i > start;
    };
    long y, m, d;
    if (!number(4, y) || i >= t.size() || t[i++] != '.') return std::nullopt;
    if (!number(2, m) || i >= t.size() || t[i++] != '.') return std::nullopt;
    if (!number(2, d)) return std::nullopt;
    if (y < 1 || m < 1 || m > 12 || d < 1 || static_cast<unsigned>(d) > DaysInMonth(y, static_cast<unsigned>(m)))
        return std::nullopt;
    double date = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) +
                                      Rtl::UnixEpochDays);
    double time = 0;
    if (i < t.size()) {
        if (t[i] != ' ') return std::nullopt;
        while (i < t.size() && t[i] == ' ') ++i;
        long h, n, s = 0;
        if (!number(2, h) || i >= t.size() || t[i++] != ':') return std::nullopt;
        if (!number(2, n)) return std::nullopt;
        if (i < t.size()) {
            if (t[i++] != ':' || !number(2, s)) return std::nullopt;
            if (i < t.size()) {
                // The milliseconds after a third colon are accepted but not read back.
                if (t[i++] != ':') return std::nullopt;
                long zz;
                if (!number(3, zz) || i != t.size()) return std::nullopt;
            }
        }
        if (h > 23 || n > 59 || s > 59) return std::nullopt;
        time = static_cast<double>(h * 3600 + n * 60 + s) / 86400.0;
    }
    // Mirrors DateTimeToStreamText: before day zero the time counts away from it, so day -1 at
    // 06:00 is -1.25.
    return date < 0 ? date - time : date + time;
}

} // namespace BaseRuntime::StreamTexts
