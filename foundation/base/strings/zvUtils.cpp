/*
 * Measures and reshapes text, compares streams, computes a CRC-16 and turns date texts into day
 * numbers, mostly in free functions that keep nothing between calls; the CRC table, built on first
 * use, is the exception. Text is taken as UTF-8 bytes, and lengths are counted in code points by
 * passing over continuation bytes. DrawText takes its block height from CountLines. StrToDateTime
 * feeds the format built by ShortDateFormat to StrToDateTimeEx, which walks the format while a
 * scanner moves through the text, and checks the ranges only after all fields are read.
 */
#include "foundation/base/strings/zvUtils.h"

#include "platform/rtl/Random.h"
#include "platform/rtl/Streams.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace BaseRuntime::zvUtils {

using namespace Rtl;

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Keeps the top two bits, which are 10 in a continuation byte. The character C3 A9 counts once: C3
// gives C0, a lead byte, and A9 gives 80.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Code points of UTF-8 text: continuation bytes do not count.
int CodePoints(std::string_view s) {
    int n = 0;
    for (char c : s)
        if (!IsContinuationByte(c)) ++n;
    return n;
}

} // namespace

std::uint32_t DrawTextFlags(TAlignment alignment) {
    switch (alignment) {
    case TAlignment::taRightJustify:
        return DT_RIGHT | DT_EXPANDTABS;
    case TAlignment::taCenter:
        return DT_CENTER | DT_EXPANDTABS;
    case TAlignment::taLeftJustify:
        break;
    }
    // A value outside the enumeration ends here too, as left-justified.
    return DT_LEFT | DT_EXPANDTABS;
}

bool HasMessage(Core::TMessageHandle target, std::uint32_t msg) { return Core::HasMessage(target, msg); }

bool PostSingleMessage(Core::TMessageHandle target, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    // The waiting message keeps its own wParam and lParam; those passed here are dropped.
    if (HasMessage(target, msg)) return true;
    return Core::PostMessage(target, msg, wParam, lParam);
}

bool CloseAndReleaseForm(IReleasableForm* form) {
    if (!form) return true;
    form->Close();
    // Asked after Close, because a form that refused is still on screen and must not be released.
    if (!form->Visible() || form->Minimized()) form->Release();
    // Looks in the queue instead of noting whether Release was called above, so a release
    // requested earlier counts as well.
    return HasMessage(form->Handle(), CM_RELEASE) || QblForms::FormHost().Terminated();
}

int DrawText(ITextCanvas* canvas, const QblForms::TRect& rect, const std::string& text, std::uint32_t flags) {
    if (!canvas) throw EInvalidPointer("DrawText: no canvas");
    const int lineHeight = canvas->TextHeight("W");
    // Only CR LF breaks add height; wrapping to the rectangle's width is not taken into account.
    const int height = lineHeight * CountLines(text);
    QblForms::TRect block;
    block.Left = rect.Left;
    block.Right = rect.Right;
    // With a rectangle from 0 to 100 and three lines of 20 the block runs from 20 to 80. Text
    // higher than the rectangle sticks out on both sides: from 0 to 30 the same block starts at
    // -15.
    block.Top = (rect.Top + rect.Bottom - height) / 2; // truncated toward zero
    block.Bottom = block.Top + height;
    return canvas->DrawText(block, text, flags);
}

bool CompareStreams(TStream* a, TStream* b) {
    if (!a || !b) return !a && !b;
    // Must come before any reading: two reads per round on one object would move its single
    // position twice and compare different parts of it.
    if (a == b) return true;
    const std::int64_t posA = a->Position();
    const std::int64_t posB = b->Position();
    std::int64_t remaining = a->Size() - posA;
    // Unequal remainders settle the answer without reading, and equal ones let a single counter
    // serve both streams.
    if (remaining != b->Size() - posB) return false;
    if (remaining <= 0) return true;
    bool equal = true;
    try {
        char bufA[1024], bufB[1024];
        while (equal && remaining > 0) {
            // The last chunk is shorter: 2500 bytes are read as 1024, 1024 and 452.
            const std::int64_t n = remaining < 1024 ? remaining : 1024;
            a->ReadBuffer(bufA, n);
            b->ReadBuffer(bufB, n);
            equal = std::memcmp(bufA, bufB, static_cast<std::size_t>(n)) == 0;
            remaining -= n;
        }
    } catch (...) {
        a->SetPosition(posA);
        b->SetPosition(posB);
        throw;
    }
    a->SetPosition(posA);
    b->SetPosition(posB);
    return equal;
}

int CountLines(std::string_view text) {
    // A break counts only with a character after it, so three bytes are the least that can give a
    // second line: CR LF x gives 2, x CR LF gives 1. Empty text is one line.
    if (text.size() <= 2) return 1;
    int lines = 1;
    // A break whose line feed is the last character ends the text and adds no line.
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == CR && text[i + 1] == LF) ++lines;
    return lines;
}

int CountLines(std::string_view text, int width, int charWidth) {
    if (text.size() <= 2) return 1;
    int lines = 1;
    // The bytes of the line being filled, kept so that its last word can be carried over when the
    // line overflows.
    std::string line;
    // The length of `line` in code points; it has to change together with `line`, since the width
    // test relies on it.
    int lineChars = 0;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const char c = text[i];
        if (c == CR && text[i + 1] == LF) {
            ++lines;
            line.clear();
            lineChars = 0;
        } else if (IsContinuationByte(c)) {
            line += c; // the rest of a character already placed
        } else if (static_cast<long long>(width) >= static_cast<long long>(charWidth) * (lineChars + 1)) {
            // Reached while one more character fits: at width 50 and charWidth 10 the fifth is
            // placed and the sixth wraps. The LF of a break comes round here after its CR was
            // handled, and takes no room.
            if (c != LF) {
                line += c;
                ++lineChars;
            }
        } else {
            ++lines;
            // A space or break character that no longer fits is swallowed by the wrap, so the new
            // line starts empty.
            if (c == ' ' || c == CR || c == LF) {
                line.clear();
                lineChars = 0;
            } else {
                // The word being written moves to the new line.
                std::size_t space = line.rfind(' ');
                // At width 5 and charWidth 1, "abc de" overflows at the e: `line` is "abc d", the
                // word is "d", and the new line starts as "de" with lineChars 2.
                std::string word = space == std::string::npos ? line : line.substr(space + 1);
                line = word + c;
                // Counted afresh because the carried word may hold characters of several bytes.
                lineChars = CodePoints(line);
            }
        }
    }
    return lines;
}

int CountWords(std::string_view text) {
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool sep = c == '\t' || c == LF || c == CR || c == ' ';
        // A word is counted at its first character, so one that runs to the end of the text needs
        // no closing step, and a run of separators adds nothing.
        if (!sep && !inWord) ++words;
        inWord = !sep;
    }
    return words;
}

std::string GetLargestWord(std::string_view text) {
    std::string_view best;
    int bestLen = 0;
    std::size_t start = 0;
    // Runs one step past the last character so that a word at the end of the text is closed like
    // the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A tab is no separator here, unlike in CountWords.
        if (i == text.size() || text[i] == LF || text[i] == CR || text[i] == ' ') {
            std::string_view word = text.substr(start, i - start);
            int len = CodePoints(word);
            // Adjacent separators give an empty word of length 0, which cannot beat the initial 0;
            // text without words returns an empty string.
            if (len > bestLen) {
                best = word;
                bestLen = len;
            }
            start = i + 1;
        }
    }
    return std::string(best);
}

std::string TrimWhiteSpace(std::string_view text, const TCharSet& set, char replacement) {
    // The ends are trimmed first, so a run met in the loop below has kept text on both sides. Text
    // made up of the set alone shrinks to nothing.
    std::size_t first = 0, last = text.size();
    while (first < last && set.Contains(text[first])) ++first;
    while (last > first && set.Contains(text[last - 1])) --last;
    std::string out;
    // Enough for the whole result, as a run of any length puts out one character.
    out.reserve(last - first);
    for (std::size_t i = first; i < last;) {
        if (!set.Contains(text[i])) {
            out += text[i++];
            continue;
        }
        // With space and tab in the set, "a", space, tab, "b" becomes "a b" for a NUL replacement
        // and "a-b" for '-'.
        out += replacement != '\0' ? replacement : text[i];
        while (i < last && set.Contains(text[i])) ++i;
    }
    return out;
}

std::string RandomString(int wordCount) {
    std::string out;
    // Zero or a negative wordCount gives an empty string.
    for (int w = 0; w < wordCount; ++w) {
        if (w > 0) out += ' ';
        const int length = 1 + Random(7);
        for (int i = 0; i < length; ++i) out += static_cast<char>('a' + Random(26));
    }
    return out;
}

// Bit i moves to bit 7 - i: 0x13 (00010011) becomes 0xC8 (11001000).
std::uint8_t ReverseByteBits(std::uint8_t value) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (value & (1u << i)) r |= static_cast<std::uint8_t>(0x80u >> i);
    return r;
}

std::uint16_t ReverseWordBits(std::uint16_t value) {
    // Reverses each byte and swaps the two: 0x1234 becomes 0x2C48.
    return static_cast<std::uint16_t>((ReverseByteBits(static_cast<std::uint8_t>(value & 0xFF)) << 8) |
                                      ReverseByteBits(static_cast<std::uint8_t>(value >> 8)));
}

namespace {

const std::array<std::uint16_t, 256>& Crc16Table() {
    // A function-local static: built once, on the first call, even when several threads arrive
    // together.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            // Entry i is what the register becomes when byte i is shifted out of its top. For i =
            // 1, seven shifts give 0x8000 and the eighth brings in the polynomial: 0x1021.
            unsigned crc = i << 8;
            // Bits pushed above bit 15 stay in the wider variable without effect: the test looks
            // at bit 15 alone and the cast below cuts them off.
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
            t[i] = static_cast<std::uint16_t>(crc);
        }
        return t;
    }();
    return table;
}

} // namespace

std::uint16_t crc_16(std::uint16_t initial, const void* buffer, std::int32_t count, std::int32_t initOverride,
                     std::int32_t reflect) {
    // A count of zero or less needs no buffer; the loop is then skipped.
    if (count > 0 && !buffer) throw EInvalidPointer("crc_16: no buffer for " + std::to_string(count) + " bytes");
    const auto& table = Crc16Table();
    std::uint16_t reg = initial;
    if (initOverride >= 0) {
        // 0x1FF is cut to 0xFF and gives the start value 0xFFFF.
        const unsigned lo = static_cast<unsigned>(initOverride) & 0xFF;
        reg = static_cast<std::uint16_t>((lo << 8) | lo);
    } else if (reflect < 0) {
        // The register runs most significant bit first, so a reflected start value is turned round
        // here and the result turned back at the end. With a negative initOverride, a result can
        // therefore be passed as `initial` to continue over the next block.
        reg = ReverseWordBits(reg);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t b = bytes[i];
        if (reflect < 0) b = ReverseByteBits(b);
        // The byte and the register's high half pick the table entry; the low half moves up.
        reg = static_cast<std::uint16_t>(table[b ^ (reg >> 8)] ^ ((reg & 0xFF) << 8));
    }
    if (reflect < 0) reg = ReverseWordBits(reg);
    return reg;
}

// ---- Date-time texts

namespace {

// Days from 0001-01-01 of the proleptic Gregorian calendar to the date (civil-from-days inverted).
long long DaysFromCivil(int y, int m, int d) {
    // Years are taken to begin in March, which puts the leap day last; day 0 is 1 March of year 0.
    // The caller subtracts two results, so the starting day drops out.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months from March repeat 31, 30, 31, 30, 31 days, 153 for five. For 1 May the month index is
    // 2 and (306 + 2) / 5 = 61, March plus April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe);
}

// m must be 1 to 12, as it indexes the table; StrToDateTimeEx tests the month first.
int DaysInMonth(int y, int m) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

[[noreturn]] void InvalidDateTime(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

// The cast matters: std::tolower is undefined for a negative char, which a byte above 0x7F may be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != Lower(prefix[i])) return false;
    return true;
}

// A cursor over text it does not own, which must outlive it. Each reading step either moves past
// what it matched or leaves the position alone; errors quote the whole text.
class TDateTimeScanner {
public:
    explicit TDateTimeScanner(std::string_view text) : FText(text) {}

    // Takes one digit up to maxDigits and stops at the first other character, so "5/12" gives 5
    // and "0512" splits into 05 and 12. Callers ask for four digits at most, so the value cannot
    // overflow.
    int Number(int maxDigits) {
        int value = 0, digits = 0;
        while (digits < maxDigits && FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
            value = value * 10 + (FText[FPos] - '0');
            ++FPos;
            ++digits;
        }
        if (digits == 0) InvalidDateTime(FText);
        return value;
    }
    void Literal(char c) {
        if (FPos >= FText.size() || FText[FPos] != c) InvalidDateTime(FText);
        ++FPos;
    }
    // Moves only on a match, so the caller can try another word after a false.
    bool TakeNoCase(std::string_view word) {
        if (!StartsWithNoCase(FText.substr(FPos), word)) return false;
        FPos += word.size();
        return true;
    }
    bool AtEnd() const { return FPos >= FText.size(); }

private:
    std::string_view FText;
    // Stays within FText.size(), which the substr in TakeNoCase needs.
    std::size_t FPos = 0;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

} // namespace

TDateTime StrToDateTimeEx(std::string_view format, std::string_view text) {
    if (format.empty()) throw EDateInvalidInput("aFormat cannot be blank");
    if (text.empty()) throw EDateInvalidInput("aValue cannot be blank");

    const std::string_view value = Trim(text);
    TDateTimeScanner in(value);
    // The -1 makes a missing part fail the range check once any date field was read: "dd/mm" alone
    // raises. A format with time fields only leaves the date at 0.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, msec = 0;
    bool haveDate = false;
    int ampm = 0; // 0: 24-hour clock, 1: am, 2: pm
    // Literals do not clear this, so in "hh:mm" the mm is read as minutes; a further mm is the
    // month again.
    bool afterHour = false;

    for (std::size_t i = 0; i < format.size();) {
        const char f = Lower(format[i]);
        std::size_t run = 1;
        while (i + run < format.size() && Lower(format[i + run]) == f) ++run;
        switch (f) {
        case '"':
        case '\'': {
            std::size_t close = format.find(format[i], i + 1);
            // An unclosed quote reaches to the end of the format.
            if (close == std::string_view::npos) close = format.size();
            for (std::size_t k = i + 1; k < close; ++k) in.Literal(format[k]);
            i = close + 1;
            continue;
        }
        case 'd':
            if (run > 2) InvalidDateTime(value);
            day = in.Number(2);
            haveDate = true;
            afterHour = false;
            break;
        case 'm':
            if (run > 2) InvalidDateTime(value);
            if (afterHour) {
                minute = in.Number(2);
            } else {
                month = in.Number(2);
                haveDate = true;
            }
            afterHour = false;
            break;
        case 'y':
            if (run <= 2) {
                const int yy = in.Number(2);
                // 49 becomes 2049 and 50 becomes 1950.
                year = yy < 50 ? 2000 + yy : 1900 + yy;
            } else {
                // Taken as written, without a century: "99" is the year 99.
                year = in.Number(4);
            }
            haveDate = true;
            afterHour = false;
            break;
        case 'h':
            hour = in.Number(2);
            afterHour = true;
            break;
        case 'n':
            minute = in.Number(2);
            afterHour = false;
            break;
        case 's':
            second = in.Number(2);
            afterHour = false;
            break;
        case 'z':
            msec = in.Number(3);
            afterHour = false;
            break;
        case 'a':
            if (StartsWithNoCase(format.substr(i), "am/pm")) {
                if (in.TakeNoCase("am")) ampm = 1;
                else if (in.TakeNoCase("pm")) ampm = 2;
                else InvalidDateTime(value);
                i += 5;
                continue;
            }
            if (StartsWithNoCase(format.substr(i), "a/p")) {
                if (in.TakeNoCase("a")) ampm = 1;
                else if (in.TakeNoCase("p")) ampm = 2;
                else InvalidDateTime(value);
                i += 3;
                continue;
            }
            [[fallthrough]];
        default:
            // Compared in the format's own case, not the lowered one; an 'a' that starts neither
            // am/pm nor a/p ends up here.
            for (std::size_t k = 0; k < run; ++k) in.Literal(format[i + k]);
            break;
        }
        i += run;
    }
    if (!in.AtEnd()) InvalidDateTime(value);

    if (ampm != 0) {
        if (hour < 1 || hour > 12) InvalidDateTime(value);
        // 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13.
        hour = hour % 12 + (ampm == 2 ? 12 : 0);
    }
    // Number reads no sign, so upper limits are enough.
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) InvalidDateTime(value);
    double date = 0;
    if (haveDate) {
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
            InvalidDateTime(value);
        // Day 0 is 1899-12-30, so 1900-01-01 gives 2.
        date = static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
    }
    // 18:00 gives 0.75; with the date 1899-12-29, day -1, the result is -1.75.
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
    // Before the epoch the time still counts away from the date, as the day fraction of every date does.
    return date < 0 ? date - time : date + time;
}

std::string ShortDateFormat() {
    // Follows the process's current locale. "%d.%m.%Y" comes out as "dd.mm.yyyy".
    std::string_view fmt = nl_langinfo(D_FMT);
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            // Letters of the locale's text would read as fields: keep them quoted.
            if (std::isalpha(static_cast<unsigned char>(fmt[i])))
                out += std::string("'") + fmt[i] + "'";
            else
                out += fmt[i];
            continue;
        }
        char c = fmt[++i];
        if (c == 'E' || c == 'O') { // alternative-numeral modifiers
            if (i + 1 >= fmt.size()) break;
            c = fmt[++i];
        }
        switch (c) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'D': out += "mm/dd/yy"; break;
        case 'F': out += "yyyy-mm-dd"; break;
        case '%': out += '%'; break;
        default: break; // names of days and months are not read back
        }
    }
    // Reached with nothing when the locale's format is empty or holds only fields that are left
    // out above.
    return out.empty() ? std::string("mm/dd/yy") : out;
}

// The locale decides the field order: in the C locale "03/04/24" is 4 March 2024. The format has
// no time fields, so a time after the date is left over and raises EConvertError.
TDateTime StrToDateTime(std::string_view text) { return StrToDateTimeEx(ShortDateFormat(), text); }

} // namespace BaseRuntime::zvUtils
