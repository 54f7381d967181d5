/*
 * Converts between the text of ABT files and typed values. Character data goes through one table
 * in both directions, so every byte survives the trip to UTF-8 and back. The number functions
 * report bad text by exception, while ParseDate and ParseTime return a fixed fallback value.
 * ParseDate tries its two forms in turn through helpers that return false. Only TJoinedText holds
 * state, a text with its running character count.
 */
#include "model/support/uAbtText.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/time/DateCalc.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace BaseModelSupport::uAbtText {

namespace {

// The characters of bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
const std::array<char32_t, 32> HighCharacters = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The cast matters where char is signed: a byte from 0x80 up would otherwise be negative and count
// as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CountCharacters(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// A run of decimal digits only (no sign, no blanks); false for anything else or more than nine digits.
bool ParseDigits(const std::string& s, int& value) {
    // Nine digits reach at most 999999999, so the sum below cannot overflow an int.
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

int CurrentYear() { return Rtl::DecodeDateTime(Rtl::Now()).Year; }

// The month comes first: "3/5/89" is 5 March 1989 and "3/5/88" is 5 March 2088. A year of three or
// more digits is taken as it stands.
bool TryMonthDayYear(const std::string& text, double& result) {
    const std::string t = Rtl::Trim(text);
    BaseRuntime::TtcStringArray parts = Split("/", t);
    if (parts.Length() < 2 || parts.Length() > 3) return false;
    int month = 0, day = 0, year = 0;
    if (!ParseDigits(Rtl::Trim(parts[0]), month) || !ParseDigits(Rtl::Trim(parts[1]), day)) return false;
    if (parts.Length() == 3) {
        const std::string y = Rtl::Trim(parts[2]);
        if (!ParseDigits(y, year)) return false;
        // One or two digits: the hundred years from 1989 to 2088.
        if (y.size() <= 2) year += year >= 89 ? 1900 : 2000;
    } else {
        year = CurrentYear();
    }
    return BaseRuntime::DateCalc::TryEncodeDate(year, month, day, result);
}

// Reads forms such as "5-mar-98". Day and year may have leading blanks through StrToInt, but the
// month must match an entry exactly apart from case. Year 98 becomes 1998 and 5 becomes 1905,
// unlike the slash form, where 5 becomes 2005.
bool TryDayMonthYear(const std::string& text, double& result) {
    static const std::array<const char*, 12> Months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    BaseRuntime::TtcStringArray parts = Split("-", text, 3);
    if (parts.Length() != 3) return false;
    std::int32_t day = 0, year = 0;
    // StrToInt throws on bad text; turning that into false lets ParseDate go on to its no-date
    // value.
    try {
        day = StrToInt(parts[0]);
        year = StrToInt(parts[2]);
    } catch (const Rtl::EConvertError&) {
        return false;
    }
    const std::string name = Rtl::UpperCase(parts[1]);
    int month = 0;
    for (std::size_t i = 0; i < Months.size(); ++i)
        if (name == Months[i]) month = static_cast<int>(i) + 1;
    if (month == 0) return false;
    if (year < 1900) year += 1900;
    return BaseRuntime::DateCalc::TryEncodeDate(year, month, day, result);
}

} // namespace

std::string Win1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char b : bytes) {
        // Bytes from 0xA0 up equal their code points, so only 0x80 to 0x9F need the table.
        if (b < 0x80) out += static_cast<char>(b);
        else Sys::AppendUtf8(out, b <= 0x9F ? HighCharacters[b - 0x80] : static_cast<char32_t>(b));
    }
    return out;
}

std::string Utf8ToWin1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const Sys::Utf8Char c = Sys::DecodeUtf8(text, i);
        // A length of 0 still advances by one byte, so the loop also ends on malformed input.
        i += c.Length ? c.Length : 1;
        char byte = '?';
        if (c.Code >= 0xA0 && c.Code <= 0xFF) {
            byte = static_cast<char>(c.Code);
        } else {
            // The position in the table gives the byte: U+20AC is entry 0 and becomes 0x80.
            // Without a match the "?" stays.
            for (std::size_t k = 0; k < HighCharacters.size(); ++k)
                if (HighCharacters[k] == c.Code) byte = static_cast<char>(0x80 + k);
        }
        out += byte;
    }
    return out;
}

double StrToFloat(const std::string& text) { return Rtl::StrToFloat(text); }

std::int32_t StrToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Stopping here keeps v from overflowing on long runs of digits. The limit is the
        // magnitude of INT32_MIN, so "-2147483648" still passes; after a break i has not reached
        // the end, which raises the error below.
        if (v > 2147483648LL) break;
    }
    const std::int64_t signedValue = negative ? -v : v;
    // Refuses a text without digits (i == first), anything after the digits, even a blank, and
    // values outside 32 bits.
    if (i == first || i != text.size() || signedValue < INT32_MIN || signedValue > INT32_MAX)
        throw Rtl::EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(signedValue);
}

std::int32_t TruncToInt32(double value) {
    const double t = std::trunc(value);
    // The range test is negated because comparisons with NaN are false, so NaN raises the error
    // too. Cutting first lets 2147483647.9 pass as 2147483647.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<std::int32_t>(t);
}

std::int32_t StrToTrunc(const std::string& text) { return TruncToInt32(StrToFloat(text)); }

std::string FormatG(double value) { return Rtl::FloatToStr(value, 15); }

BaseRuntime::TtcStringArray Split(const std::string& separator, const std::string& text, std::int32_t maxParts) {
    return BaseRuntime::tcUtil::Split(separator, text, maxParts);
}

void TJoinedText::Clear() {
    FText.clear();
    FChars = 0;
}

void TJoinedText::Join(const std::string& part) {
    if (part.empty() || FChars >= Limit) return;
    std::string piece = FText.empty() ? part : "\r\n" + part;
    // FChars stays below Limit here, so the subtraction cannot wrap. The CR LF in front of a later
    // part uses up two characters of the room.
    std::size_t room = Limit - FChars;
    // Cut the piece after `room` characters, at the start of a character.
    std::size_t end = 0, chars = 0;
    while (end < piece.size() && chars < room) {
        ++end;
        while (end < piece.size() && IsContinuation(piece[end])) ++end;
        ++chars;
    }
    piece.resize(end);
    FText += piece;
    FChars += CountCharacters(piece);
}

Rtl::TDateTime ParseDate(const std::string& text) {
    double result = 0;
    if (TryMonthDayYear(text, result)) return result;
    if (TryDayMonthYear(text, result)) return result;
    return BaseRuntime::DateCalc::NullDate;
}

// The result 0 is also midnight, so a caller cannot tell "00:00" from a text that is no time.
Rtl::TDateTime ParseTime(const std::string& text) {
    std::string t = Rtl::UpperCase(Rtl::Trim(text));
    int pm = -1; // -1: no mark, 0: AM, 1: PM
    if (t.size() >= 2 && (t.ends_with("AM") || t.ends_with("PM"))) {
        pm = t.ends_with("PM") ? 1 : 0;
        t = Rtl::Trim(t.substr(0, t.size() - 2));
    }
    BaseRuntime::TtcStringArray parts = Split(":", t);
    if (parts.Length() < 2 || parts.Length() > 3) return 0;
    int hour = 0, minute = 0, second = 0;
    if (!ParseDigits(Rtl::Trim(parts[0]), hour) || !ParseDigits(Rtl::Trim(parts[1]), minute)) return 0;
    if (parts.Length() == 3 && !ParseDigits(Rtl::Trim(parts[2]), second)) return 0;
    if (pm >= 0) {
        if (hour < 1 || hour > 12) return 0;
        // 12 counts as 0 before the PM offset is added: 12:30 AM gives hour 0, 12:30 PM gives 12
        // and 1:30 PM gives 13.
        hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    double result = 0;
    return BaseRuntime::DateCalc::TryEncodeTime(hour, minute, second, 0, result) ? result : 0;
}

std::string FormatDate(Rtl::TDateTime value) {
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.Month, p.Day, p.Year);
    return buf;
}

std::string FormatTime(Rtl::TDateTime value) {
    const Rtl::TDateTimeParts p = Rtl::DecodeDateTime(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
    return buf;
}

std::string FormatDateTime(Rtl::TDateTime value) { return FormatDate(value) + " " + FormatTime(value); }

} // namespace BaseModelSupport::uAbtText
