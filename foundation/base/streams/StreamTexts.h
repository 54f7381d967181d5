#pragma once
// Text forms of the values that the object streams write: numbers with "." whatever the locale, the stream's
// date-time form and the 64-bit hexadecimal form. Shared by the XML and the binary streams; not meant for use
// outside them.

#include "foundation/base/streams/intSerializer.h"
#include "platform/rtl/Float80.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BaseRuntime::StreamTexts {

// General format, 15 significant digits, "." as separator: "0.1", "1E20", "-1.5E-7", "NAN", "INF", "-INF".
std::string FloatToStrUS(Extended value);
// A double as the streams write it: the 15-digit form of FloatToStrUS when that reads back as the same double,
// else 17 significant digits in the same form, which always do. A stored value so loads back exactly, while a
// value that 15 digits hold is written as before.
std::string DoubleToStrUS(double value);
// Accepts what FloatToStrUS writes (and the usual decimal forms, blanks around); raises EConvertError otherwise.
Extended StrToFloatUS(std::string_view text);
std::optional<Extended> TryStrToFloatUS(std::string_view text);
Extended StrToFloatUSdef(std::string_view text, Extended defaultValue);
// The same text read as the nearest double (what DoubleToStrUS writes reads back exactly).
double StrToDoubleUS(std::string_view text);
std::optional<double> TryStrToDoubleUS(std::string_view text);
double StrToDoubleUSdef(std::string_view text, double defaultValue);

// Currency: up to four decimals, trailing zeros dropped ("12.5", "3", "-0.0001").
std::string CurrToStrUS(TCurrency value);
TCurrency StrToCurrUS(std::string_view text); // raises EConvertError

// Integers as the platform converts them: leading blanks, a sign, decimal or "$"/"0x" hexadecimal (which may
// wrap to negative). Raise EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
// "$" and the 16 upper-case hexadecimal digits of the two's complement.
std::string Int64ToHexText(std::int64_t value);
// "0", "1", "true"/"false" (any case) and other numbers (non-zero is true); anything else gives the default.
bool StrToBoolDef(std::string_view text, bool defaultValue);

std::string Trim(std::string_view text); // blanks and control characters at both ends

// "yyyy.mm.dd hh:nn:ss:zz" (the milliseconds with at least two digits).
std::string DateTimeToStreamText(double value);
// "yyyy.mm.dd" with an optional time "hh:nn[:ss[:...]]" after a blank; milliseconds are not read back.
std::optional<double> TryStreamTextToDateTime(std::string_view text);

// The 80-bit extended-precision format of the binary form: the platform's converter.
using Rtl::BytesToExtended;
using Rtl::ExtendedToBytes;

} // namespace BaseRuntime::StreamTexts
