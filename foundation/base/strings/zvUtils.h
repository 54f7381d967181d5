#pragma once
// Small text, bit and checksum helpers: line and word counting for text layout, whitespace compaction,
// random words, bit reversal, a CRC-16 and date-time texts read by an explicit format.

#include "foundation/base/strings/QblStrings.h"
#include "foundation/base/objects/QblForms.h"
#include "platform/core/MessageTarget.h"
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

// Whether a message with that number waits for the target in the calling thread's queue (see Core::HasMessage).
bool HasMessage(Core::TMessageHandle target, std::uint32_t msg);
// Posts the message unless one with the same number already waits for the target: then nothing is posted and
// the result is true. On the main thread at most one such message waits at a time; from another thread the
// check sees nothing and the message is always posted. False when the handle names no target.
bool PostSingleMessage(Core::TMessageHandle target, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

// The message a form's deferred release is posted as.
inline constexpr std::uint32_t CM_RELEASE = 0xB021;

// What CloseAndReleaseForm needs of a form; the toolkit's forms provide it.
struct IReleasableForm {
    // Asks the form to close; it may refuse.
    virtual void Close() = 0;
    virtual bool Visible() = 0;
    virtual bool Minimized() = 0;
    // Requests the deferred release: CM_RELEASE is posted to the form's handle, and the form is freed when it
    // arrives.
    virtual void Release() = 0;
    virtual Core::TMessageHandle Handle() = 0;

protected:
    ~IReleasableForm() = default;
};

// Asks the form to close and, when it is then hidden or minimized, requests its release. True when a release
// waits for the form or the application is terminating (and for no form); false when the form stays.
bool CloseAndReleaseForm(IReleasableForm* form);

// What DrawText needs of a canvas; the toolkit's canvases provide it.
struct ITextCanvas {
    virtual int TextHeight(const std::string& text) = 0;
    // The system's text drawing into the rectangle with the flags; its result is passed on.
    virtual int DrawText(const QblForms::TRect& rect, const std::string& text, std::uint32_t flags) = 0;

protected:
    ~ITextCanvas() = default;
};

// Draws the text block centred vertically in the rectangle: as many lines as CountLines gives, each as high as
// a "W".
int DrawText(ITextCanvas* canvas, const QblForms::TRect& rect, const std::string& text, std::uint32_t flags);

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
