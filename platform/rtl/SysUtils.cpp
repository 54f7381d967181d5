/*
 * Converts integers, floating-point numbers, currency amounts and booleans to and from text, and
 * turns errno values into messages and exceptions. Parsing sits in the Try functions, which report
 * failure by returning false; the StrTo functions wrap them and raise EConvertError or fall back
 * to a default. Currency parsing and boolean parsing both build on TryStrToFloat, so they share
 * its rules for blanks, signs and range. The conversions keep no state between calls.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlTypes.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Rtl {

namespace {
// The cast matters where char is signed: bytes from 128 up would otherwise be negative and count
// as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
// Bytes outside a to z pass unchanged, so multi-byte UTF-8 characters survive a case change.
char UpperAsciiChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char LowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Reads an optionally signed decimal or hexadecimal integer that fills the rest of the text.
bool ParseInteger(std::string_view s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    // The sign comes before the base prefix, so "-$FF" is read as -255.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text, a lone sign and a prefix without digits, such as "$" or "0x".
    if (i >= s.size()) return false;
    // Accumulate as a negative number so that the lowest value fits.
    std::int64_t v = 0;
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d = (c >= '0' && c <= '9')                ? c - '0'
                : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
        if (d < 0) return false;
        // Tests for overflow before the multiplication. The division truncates toward zero, which
        // gives the exact limit: in base 10, with v at -922337203685477580, the digit 8 is still
        // accepted and gives the lowest 64-bit value, while the digit 9 has the limit
        // -922337203685477579 and is refused.
        if (v < (min + d) / base) return false;
        v = v * base - d;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so negating it would overflow.
        if (v == min) return false;
        v = -v;
    }
    if (v < lo || v > hi) return false;
    // The result is stored only on success; after a false return the caller's variable is
    // unchanged.
    out = v;
    return true;
}
} // namespace

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::int64_t v;
    // Hexadecimal text is range-checked as a signed number too: "$FFFFFFFF" is 4294967295 and is
    // refused here, but TryStrToInt64 accepts it.
    if (!ParseInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v))
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
    return ParseInteger(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                        value);
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t v;
    if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t v;
    if (!TryStrToInt64(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    std::int32_t v;
    // Malformed text and a number outside 32 bits both give the default.
    return TryStrToInt(text, v) ? v : defaultValue;
}

std::string FloatToStr(double value, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    // to_chars ignores the locale, unlike printf.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    std::string s(buf, r.ptr);
    // The general form writes the exponent as "e+20" / "e-07": the platform writes "E20" / "E-7".
    std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    // Skips the sign and the padding zeros together: "1.5e-07" splits into "1.5" and "-07", the
    // digits start at "7", and the result is "1.5E-7".
    std::size_t digits = exponent.find_first_not_of("+-0");
    exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
    return mantissa + "E" + (negative ? "-" : "") + exponent;
}

bool TryStrToFloat(std::string_view text, double& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    std::string_view s = text.substr(b, e - b);
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a plus. A second sign then
    // fails the test for a leading digit or point.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Only digits or a point may start the number: no "inf", "nan" or hexadecimal forms.
    if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" fails. A number outside the range of a double is
    // reported through ec and fails as well.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    value = negative ? -v : v;
    return true;
}

double StrToFloat(std::string_view text) {
    double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

std::int64_t RoundHalfEven(double value) {
    double r = std::nearbyint(value); // the default rounding mode is to nearest, ties to even
    // The condition is written as a negated range so that NaN, for which each comparison is false,
    // is refused too. The upper bound is 2^63 itself and is excluded, since the cast could not
    // hold it.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(r);
}

Currency Currency::FromDouble(double value) {
    // Scales to ten-thousandths and rounds to a whole number: 1.23456 becomes about 12345.6 and is
    // stored as 12346. Values out of range and NaN raise EOverflow here, before RoundHalfEven
    // could raise EInvalidOp.
    double x = value * 10000.0;
    if (!(x > -9.2233720368547758e18 && x < 9.2233720368547758e18)) throw EOverflow("Floating point overflow");
    return Currency{RoundHalfEven(x)};
}

std::string CurrToStr(std::int64_t scaled) {
    bool negative = scaled < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude,
    // 2^63, does not fit the signed type.
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string s = std::to_string(u / 10000);
    unsigned frac = static_cast<unsigned>(u % 10000);
    if (frac != 0) {
        char buf[8];
        // The padding keeps the zeros after the point: 10005 leaves a fraction of 5, printed as
        // "0005", which gives "1.0005". For -15000 the fraction "5000" is trimmed to "5" and the
        // result is "-1.5".
        std::snprintf(buf, sizeof buf, "%04u", frac);
        std::string f = buf;
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return negative ? "-" + s : s;
}

bool TryStrToCurr(std::string_view text, std::int64_t& scaled) {
    double v;
    if (!TryStrToFloat(text, v)) return false;
    double x = v * 10000.0;
    // Same limits as Currency::FromDouble, but the failure is returned instead of raised.
    if (!(x > -9.2233720368547758e18 && x < 9.2233720368547758e18)) return false;
    scaled = RoundHalfEven(x);
    return true;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

bool TryStrToBool(std::string_view text, bool& value) {
    std::string t = Trim(text);
    if (UpperCase(t) == "TRUE") {
        value = true;
        return true;
    }
    if (UpperCase(t) == "FALSE") {
        value = false;
        return true;
    }
    double d;
    // Numbers come last, after the two words. Both forms that BoolToStr writes are read back this
    // way: "-1" is true and "0" is false.
    if (TryStrToFloat(t, d)) {
        value = d != 0;
        return true;
    }
    return false;
}

// The string returned by TrimRight lives until the end of the full expression, long enough for
// TrimLeft to copy from it.
std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string TrimLeft(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) ++b;
    return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(0, e));
}

std::string UpperCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = UpperAsciiChar(c);
    return s;
}

std::string LowerCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = LowerAsciiChar(c);
    return s;
}

std::string SysErrorMessage(int errorCode) {
    char buf[256];
    // The GNU strerror_r returns the text, which may or may not live in buf.
    const char* msg = strerror_r(errorCode, buf, sizeof buf);
    return msg ? msg : "";
}

// Must directly follow the failed system call, since a library call in between may change errno.
void RaiseLastOSError() { RaiseLastOSError(errno); }

void RaiseLastOSError(int errorCode) {
    if (errorCode == 0) throw EOSError("A call to an OS function failed", 0);
    throw EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\n" + SysErrorMessage(errorCode), errorCode);
}

} // namespace Rtl
