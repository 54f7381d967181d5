#pragma once
// The text side of unit tcUtil: renderings of numbers, sizes, dates, durations and ages; padding, splitting,
// joining and white-space clean-up; XML character escaping and its reverse; lenient parsing of Booleans,
// floats and hexadecimal numbers; text and byte arrays; the classic run-time error texts; the two-digit-year
// pivot. Numbers and dates are rendered with the English-language conventions ("," for thousands, "." for
// decimals, "Jan".."Dec") whatever the process locale.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace Rtl {
class TStrings;
class Variant;
} // namespace Rtl

namespace BaseRuntime::tcUtil {

// ---- Numbers, sizes, dates

// X rounded to Decimals places, thousands grouped, right-aligned in at least Width characters.
std::string PrettyNum(double x, std::int32_t width, std::int32_t decimals);
// A size with a binary prefix: "2k", "1,023", "1,024E".
std::string PrettyKMG(double x, std::int32_t width);
// A value with an SI prefix and a blank before it ("0.5 m", "1.5 k"), trimmed.
std::string PrettyMetric(double x, std::int32_t width, std::int32_t decimals);
// X rounded to Figures significant figures; "INF" beyond 1e308; numeric trouble gives
// "Math error calculating significant figures: <message>".
std::string PrettySigFigs(double x, std::int32_t width, std::int32_t figures);
std::string PrettyBool(bool b);
// "Mar 05, 2024"; empty for the null date 2958465.
std::string PrettyDate(Rtl::TDateTime d);
// "Mar 05, 2024 14:07" or with ":ss"; empty for the null date.
std::string PrettyDateTime(Rtl::TDateTime d, bool withSeconds);
// A duration in days as hours:minutes:seconds ("36:00:00", "0:01:02.5"); the sign is dropped.
std::string PrettyHHMMSS(double days);
// The age from Earlier to Later in whole years ("3 Y"), months ("22 M") or days ("24 D"); "? ?" when Later
// is before Earlier or either is day 0.
std::string PrettyAge(Rtl::TDateTime later, Rtl::TDateTime earlier);

// ---- Padding and repetition

std::string Fill(std::int32_t count, const std::string& s);
std::string Pad(const std::string& s, std::int32_t width, char c);
std::string PadCentre(const std::string& s, std::int32_t width, char c);

// ---- Splitting, joining, clean-up

// Parts between the occurrences of Delimiter (at most MaxParts when MaxParts >= 1, the last taking the rest);
// an empty Delimiter splits into characters.
TtcStringArray Split(const std::string& delimiter, const std::string& s, std::int32_t maxParts);
// Runs of characters above the blank; with MaxParts >= 1 the last part is the untouched rest.
TtcStringArray SplitWhiteSpace(const std::string& s, std::int32_t maxParts);
std::string Join(const TtcStringArray& a, const std::string& separator);
std::string Join(std::span<const std::string> a, const std::string& separator);
std::string Join(const Rtl::TStrings* lines, const std::string& separator);
// Every run of TAB, LF, FF, CR and blank replaced by its first character (a TAB by a blank).
std::string CompactSpaces(const std::string& s);
// S without the control characters 0 to 31; Flag has no effect.
std::string StripWhiteSpace(const std::string& s, bool flag);
// The characters from Start up to Stop; empty when Start is not before Stop.
std::string ExtractString(const char* start, const char* stop);
// The first occurrence of the zero-terminated Sub inside the Size bytes of Buffer (which may hold zero
// bytes); null when there is none or an argument is null or empty.
const char* StrPosN(const char* sub, const void* buffer, std::uint32_t size);
// A person's name from title, first names, last name and suffix parts (variants holding text count, others
// are empty): "Dr Ann Lee, PhD", or with LastFirst "Lee, Dr Ann, PhD".
std::string CombineName(const Rtl::Variant& p1, const Rtl::Variant& p2, const Rtl::Variant& p3,
                        const Rtl::Variant& p4, const Rtl::Variant& p5, const Rtl::Variant& p6, bool lastFirst);

// ---- XML escaping

// Markup characters as entities (quotes and line breaks only when asked), control characters and characters
// from code 127 up as references to their code points ("&#xE9;", "&#x20AC;"); a byte that is not UTF-8 as the
// two-digit reference of its value.
std::string StrToXML(const std::string& s, bool escapeQuotes, bool escapeBreaks);
// The reverse: entities and references (a reference gives the UTF-8 form of its code point).
std::string XMLToStr(const std::string& s);

// ---- Parsing and conversion

bool StrToBool(const std::string& s);
bool StrToBoolDef(const std::string& s, bool defaultValue);
// A decimal number with "." (blanks around allowed), or Default.
double StrToFloatDef(const std::string& s, double defaultValue);
// 1 to 8 hexadecimal digits into 32 bits, or Default.
std::int32_t HexToIntDef(const std::string& s, std::int32_t defaultValue);
TtcByteArray StringToByteArray(const std::string& s);
std::string ByteArrayToString(std::span<const std::uint8_t> bytes);
// The classic run-time error text of the code, or "Error #<code>".
std::string Error_message(std::uint16_t code);
// Sets the process-wide two-digit-year century window from a pivot year (0..99); a window outside 0..65535
// raises Rtl::ERangeError.
void SetY2KPivot(std::uint16_t pivot);
// The window in force: two-digit years are read in the century that begins this many years before the
// current year.
std::uint16_t TwoDigitYearCenturyWindow();

} // namespace BaseRuntime::tcUtil
