#pragma once
// Text and number rules shared by the ABT records, the line reader and the line writer: the Windows-1252 code
// page of the files, numbers read and written with "." whatever the locale, range-checked truncation, error
// texts joined up to a limit, and the dates and times of the files. Nothing here changes process-wide state.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/RtlTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace BaseModelSupport::uAbtText {

// Every byte as its character of the Windows-1252 code page, in UTF-8; the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control characters of the same value.
std::string Win1252ToUtf8(std::string_view bytes);
// The reverse; a character the code page lacks (and a byte that is not UTF-8) becomes "?".
std::string Utf8ToWin1252(std::string_view text);

// A decimal number with "." and an optional exponent, blanks around allowed; no NaN, infinity or hexadecimal
// form. Anything else raises Rtl::EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const std::string& text);
// A decimal integer of 32 bits (leading blanks and a sign allowed); else Rtl::EConvertError
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);
// The value cut toward zero; Rtl::ERangeError "Range check error" when that does not fit 32 bits (or is NaN).
std::int32_t TruncToInt32(double value);
// The float read, then cut toward zero (both errors above).
std::int32_t StrToTrunc(const std::string& text);
// The general number format of 15 significant digits with "." ("%g" of the files): "0.5", "1E-6", "1E20".
std::string FormatG(double value);

// Split and join at one separator (empty parts kept; maxParts <= 0: no limit).
BaseRuntime::TtcStringArray Split(const std::string& separator, const std::string& text, std::int32_t maxParts = 0);

// Error texts joined with CR LF between non-empty parts, at most Limit characters (code points); the text is
// never cut inside a UTF-8 sequence, and once full no more is joined (each join then costs nothing).
class TJoinedText {
public:
    static constexpr std::size_t Limit = 65535;
    void Clear();
    void Join(const std::string& part);
    const std::string& Text() const { return FText; }
    bool Full() const { return FChars >= Limit; }

private:
    std::string FText;
    std::size_t FChars = 0;
};

// Dates: "m/d/y" or "m/d" (the current year), years of one or two digits in 1989 to 2088; else "d-MON-y"
// (years below 1900 plus 1900). The no-date value when neither form holds.
Rtl::TDateTime ParseDate(const std::string& text);
// "h:n" or "h:n:s", an optional AM/PM mark; 0 when the text is not a time.
Rtl::TDateTime ParseTime(const std::string& text);
// "mm/dd/yyyy", "mm/dd/yyyy hh:nn:ss", "hh:nn:ss".
std::string FormatDate(Rtl::TDateTime value);
std::string FormatDateTime(Rtl::TDateTime value);
std::string FormatTime(Rtl::TDateTime value);

} // namespace BaseModelSupport::uAbtText
