#pragma once
// The platform's small conversions between numbers and text, and its operating-system error helpers.
// Numbers are read and written with "." as decimal separator whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace Rtl {

// ---- Integers

std::string IntToStr(std::int64_t value);
// Decimal, or hexadecimal after "$" or "0x"; leading blanks and a sign are allowed, nothing after the digits.
bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
// Raise EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);

// ---- Floating point

// The general form: the shortest text of up to `precision` significant digits (15 for doubles, 7 for singles);
// the exponent form ("1E20", "1.5E-7") for exponents of `precision` and above or below -4; "NAN", "INF" and
// "-INF" for the special values.
std::string FloatToStr(double value, int precision = 15);
// Decimal or exponent form, surrounding blanks allowed. Special values are not accepted.
bool TryStrToFloat(std::string_view text, double& value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);

// Round half to even, as the platform's Round does.
std::int64_t RoundHalfEven(double value);

// ---- Currency: a 64-bit integer holding the value times 10000

// Up to four decimals, trailing zeros dropped ("1.5", "-0.0001", "12").
std::string CurrToStr(std::int64_t scaled);
bool TryStrToCurr(std::string_view text, std::int64_t& scaled);

// ---- Booleans

// "True"/"False" (useBoolStrs) or "-1"/"0".
std::string BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" in any ASCII case, or a number (non-zero is true).
bool TryStrToBool(std::string_view text, bool& value);

// ---- Text

// Without leading and trailing characters up to the space (codes 0 to 32).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string UpperCase(std::string_view text); // ASCII only
std::string LowerCase(std::string_view text); // ASCII only

// ---- Operating-system errors

// The system's text for an errno value.
std::string SysErrorMessage(int errorCode);
// Raises EOSError "System Error.  Code: <code>.\n<text>" with the code (errno when not given).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int errorCode);

} // namespace Rtl
