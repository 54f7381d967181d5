#pragma once
// Small text, bit and checksum helpers: line and word counting for text layout, whitespace compaction,
// random words, bit reversal, a CRC-16 and date-time texts read by an explicit format.

#include "foundation/base/strings/QblStrings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Rtl {
class TStream;
}

namespace BaseRuntime {

class EDateUtil : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EDateUtil"; }
};
TN_DECLARE_EXCEPTION(EDateInvalidInput, EDateUtil);

namespace zvUtils {

// The set of 8-bit characters the text helpers take.
using BaseRuntime::TCharSet;

// Horizontal alignment of a text block, and the text-drawing flags that stand for it.
enum class TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_RIGHT = 0x2;
inline constexpr std::uint32_t DT_EXPANDTABS = 0x40;
std::uint32_t DrawTextFlags(TAlignment alignment);

// True when the bytes from each stream's position to its end are the same. Two absent streams are equal, one
// absent is not. Both positions are restored afterwards, also when a read fails.
bool CompareStreams(Rtl::TStream* a, Rtl::TStream* b);

// 1 plus the line breaks (CR LF) inside the text; a break that ends the text adds nothing.
int CountLines(std::string_view text);
// The lines the text takes when wrapped at word boundaries into `width`, each character being `charWidth`
// wide (characters are counted as code points).
int CountLines(std::string_view text, int width, int charWidth);
// Maximal runs of characters other than tab, line feed, carriage return and space.
int CountWords(std::string_view text);
// The longest word (words separated by line feed, carriage return or space); the first of equal length wins.
std::string GetLargestWord(std::string_view text);

// Leading and trailing characters of the set removed; each inner run of them reduced to one character: the
// replacement when it is not NUL, otherwise the run's first character.
std::string TrimWhiteSpace(std::string_view text, const TCharSet& set, char replacement);
// wordCount words of 1 to 7 random lower-case letters, separated by single spaces.
std::string RandomString(int wordCount);

std::uint8_t ReverseByteBits(std::uint8_t value);
std::uint16_t ReverseWordBits(std::uint16_t value);

// CRC-16 over `count` bytes with the polynomial 0x1021, most significant bit first. `initOverride` >= 0
// replaces the start value by its low byte in both halves; a negative `reflect` reflects every input byte and
// the result (and the start value when it is not overridden).
std::uint16_t crc_16(std::uint16_t initial, const void* buffer, std::int32_t count, std::int32_t initOverride,
                     std::int32_t reflect);

// Reads a date and time from the text by the format: d/dd day, m/mm month (minutes right after an hour),
// yy/yyyy year, h/hh hour, n/nn minutes, s/ss seconds, z/zzz milliseconds, am/pm or a/p, quoted text and
// other characters literally. Raises EDateInvalidInput for an empty format or text and EConvertError for a
// text that does not fit the format or names no valid date.
Rtl::TDateTime StrToDateTimeEx(std::string_view format, std::string_view text);
// StrToDateTimeEx with the locale's short date format.
Rtl::TDateTime StrToDateTime(std::string_view text);
// The locale's short date format in the letters StrToDateTimeEx reads ("mm/dd/yy" in the C locale).
std::string ShortDateFormat();

} // namespace zvUtils
} // namespace BaseRuntime
