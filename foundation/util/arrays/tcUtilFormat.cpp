/*
 * Turns numbers, durations, dates, names, lists and XML text into display strings, and reads some
 * of those forms back. The numeric formatters first scale the value, then pass it to FloatFormat
 * and fill on the left through PadLeft; the date formatters share DatePattern, which relies on
 * DateCalc to take a date apart. Widths and lengths count bytes, so a UTF-8 character of several
 * bytes takes several columns. StrToXML and XMLToStr work in opposite directions, the latter using
 * HexToIntDef for hexadecimal references. The functions can be called in any order: the one piece
 * of changeable state is the century window, written by SetY2KPivot and read by
 * TwoDigitYearCenturyWindow.
 */
#include "foundation/util/arrays/tcUtilFormat.h"

#include "foundation/util/arrays/FloatFormat.h"
#include "foundation/util/time/DateCalc.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/sys/TextCase.h"
#include "platform/sys/XmlText.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace BaseRuntime::tcUtil {

namespace {

// Fixed English names, so dates read the same under any locale. Indexed by month number less one.
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The width in the format is a minimum, not a cut: 7 gives "07" and 123 stays "123". The buffer
// has room for any 32-bit int with its sign and the closing zero.
std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Only ever lengthens: a text already as wide as asked, or a width of zero or less, comes back
// unchanged. The size is compared as a signed 64-bit number so that it is not mixed with a signed
// width.
std::string PadLeft(std::string s, std::int32_t width) {
    if (width > 0 && static_cast<std::int64_t>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// "mmm dd, yyyy" and the time after it.
std::string DatePattern(Rtl::TDateTime d, int timeFields) {
    // timeFields picks how much of the time follows the date: 1 gives none, 2 adds hours and
    // minutes, 3 adds seconds as well. The month must be 1 to 12, as it indexes the name table
    // directly.
    const DateCalc::TDateParts p = DateCalc::Decode(d);
    std::string s = std::string(kShortMonths[p.Month - 1]) + " " + TwoDigits(p.Day) + ", ";
    char year[16];
    std::snprintf(year, sizeof year, "%04d", p.Year);
    s += year;
    if (timeFields >= 2) s += " " + TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute);
    if (timeFields >= 3) s += ":" + TwoDigits(p.Second);
    return s;
}

// The C-locale view of a text up to its first zero byte, as the routines that search zero-terminated texts
// see it.
std::string_view ZView(const std::string& s) { return std::string_view(s.c_str()); }

} // namespace

// ---- Numbers, sizes, dates

std::string PrettyNum(double x, std::int32_t width, std::int32_t decimals) {
    return PadLeft(FloatFormat::Fixed(x, decimals, true), width);
}

// The number alone is filled to the width; the suffix comes after it, so a suffixed result is one
// byte wider than the same number without one.
std::string PrettyKMG(double x, std::int32_t width) {
    static const char* const suffix[] = {"", "k", "M", "G", "T", "P", "E"};
    int n = 0;
    // The limit of 6 keeps n inside the seven suffixes, even for infinity, which no division makes
    // smaller. 2097152 is divided twice and ends as 2 with "M"; 1023 is not divided and gets no
    // suffix. NaN fails the comparison and is not scaled.
    while (n < 6 && std::fabs(x) >= 1024) {
        x /= 1024;
        ++n;
    }
    return PrettyNum(x, width, 0) + suffix[n];
}

std::string PrettyMetric(double x, std::int32_t width, std::int32_t decimals) {
    static const char* const prefix[] = {"f", "p", "n", "\xC2\xB5", "m", " ", "k", "M", "G", "T", "P", "E"};
    int e = 0;
    long double v = x;
    // Zero has no logarithm, so it skips the scaling and keeps the blank prefix at index 5.
    if (x != 0) {
        // Powers of a thousand, -5 (femto) to 6 (exa); an unordered value (x is NaN) counts as below the range.
        const double thousands = std::log10(std::fabs(x)) / 3;
        // NaN is tested before the clamp because converting it to int is undefined; the clamp then
        // holds e to -5 to 6, which e + 5 maps onto the twelve prefixes. For 25000, log10 is about
        // 4.4, a third of that 1.47, so e is 1 and the value becomes 25 with "k".
        e = std::isnan(thousands) ? -5 : static_cast<int>(std::trunc(std::clamp(thousands, -5.0, 6.0)));
        v = x / std::pow(1000.0L, e);
    }
    // Trim also removes the blank that stands for "no prefix", so an unscaled number does not end
    // in spaces.
    return Rtl::Trim(PadLeft(FloatFormat::Fixed(v, decimals, true), width) + " " + prefix[e + 5]);
}

std::string PrettySigFigs(double x, std::int32_t width, std::int32_t figures) {
    // Zero has no leading digit to count from, so it gets figures - 1 decimals: three figures give
    // 0.00.
    if (x == 0) return PrettyNum(0, width, figures - 1);
    const long double s = x >= 0 ? 1 : -1;
    try {
        const long double l = std::log10(std::fabs(static_cast<long double>(x)));
        // Tested before the range checks, since NaN would pass both of them and reach the integer
        // cast.
        if (std::isnan(l)) throw Rtl::EInvalidOp("Invalid floating point operation");
        // These two limits also keep an infinite logarithm away from the cast to an integer.
        // Magnitudes under 1e-308 are shown as zero.
        if (l < -308) return PrettyNum(0, width, figures - 1);
        if (l > 308) return "INF";
        // e is the number of digits before the decimal point for values of 1 and up. With
        // 1234.5678 and three figures, l is about 3.09, e is 4 and f is 0.1; the scaled 123.45678
        // rounds to 123, and multiplying by 10 gives 1230.
        const std::int64_t e = static_cast<std::int64_t>(std::trunc(l)) + 1;
        const long double f = std::pow(10.0L, static_cast<long double>(figures - e));
        long double v = std::fabs(static_cast<long double>(x)) * f;
        // Asking for very many figures can scale the value beyond the 64-bit integer range; the
        // number is then formatted unrounded, with figures as its count of decimals.
        if (v > 9223372036854775807.0L) return PrettyNum(x, width, figures);
        const long double two63 = 9223372036854775808.0L;
        v = std::nearbyint(std::fmax(-two63, std::fmin(two63, v))) *
            std::pow(10.0L, static_cast<long double>(e - figures));
        // Decimals are needed only where the figures reach past the decimal point: 12.345 with
        // three figures has e = 2 and so one decimal, giving 12.3. When e is at least figures, the
        // count is held at zero.
        const std::int64_t decimals = std::clamp<std::int64_t>(figures - e, 0, 2147483647);
        return PadLeft(FloatFormat::Fixed(s * v, static_cast<int>(std::min<std::int64_t>(decimals, 1000)), true),
                       width);
    } catch (const Rtl::Exception& ex) {
        return "Math error calculating significant figures: " + ex.Message();
    }
}

std::string PrettyBool(bool b) { return b ? "true" : "false"; }

// The null date gives an empty text and is caught here, before DatePattern would decode it as a
// real day.
std::string PrettyDate(Rtl::TDateTime d) { return d == DateCalc::NullDate ? "" : DatePattern(d, 1); }

std::string PrettyDateTime(Rtl::TDateTime d, bool withSeconds) {
    return d == DateCalc::NullDate ? "" : DatePattern(d, withSeconds ? 3 : 2);
}

// Hours are not wrapped at 24: 1.5 days is 1296000000 units, which is 36 hours with nothing left
// over. The magnitude is what gets formatted, so a negative duration reads like the positive one.
std::string PrettyHHMMSS(double days) {
    if (!std::isfinite(days)) throw Rtl::EInvalidOp("Invalid floating point operation");
    // Counted in units of the last decimal shown (0.1 ms), so that rounding the seconds carries into the
    // minutes and hours instead of showing 60.
    constexpr long double unitsPerHour = 36000000.0L, unitsPerMinute = 600000.0L, unitsPerSecond = 10000.0L;
    const long double total = std::nearbyint(std::fabs(static_cast<long double>(days)) * 24 * unitsPerHour);
    const long double hours = std::floor(total / unitsPerHour);
    // Total is already a whole number of units, so the remainders left here for minutes and
    // seconds are whole units too, and the seconds stay below 60.
    long double rest = total - hours * unitsPerHour;
    const long double minutes = std::floor(rest / unitsPerMinute);
    rest -= minutes * unitsPerMinute;
    return FloatFormat::Fixed(hours, 0, false) + ":" + FloatFormat::Pattern(minutes, 2, 0, 0) + ":" +
           FloatFormat::Pattern(rest / unitsPerSecond, 2, 0, 4);
}

// Gives one unit only: years, months or days, the largest that suits the distance. The time of day
// is cut off first, so two moments on the same day are "0 D" apart.
std::string PrettyAge(Rtl::TDateTime later, Rtl::TDateTime earlier) {
    const double l = std::trunc(later), e = std::trunc(earlier);
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // along with reversed dates. Day zero counts as an absent date on either side.
    if (!(l >= e) || l == 0 || e == 0) return "? ?";
    const DateCalc::TDateParts a = DateCalc::Decode(l), b = DateCalc::Decode(e);
    const int y = a.Year - b.Year;
    if (y >= 3) {
        // The last year counts only once its anniversary is reached: December 2020 to January 2024
        // differs by 4 in the year number but gives "3 Y".
        const bool short_ = a.Month < b.Month || (a.Month == b.Month && a.Day < b.Day);
        return std::to_string(y - (short_ ? 1 : 0)) + " Y";
    }
    if (y == 2) {
        if (b.Month < a.Month || (a.Month == b.Month && a.Day >= b.Day)) return "2 Y";
        // Under two full years the age is in months, and the last month counts only when its day
        // is reached. From 15 March 2020 to 10 January 2022 this is 23 + 1 - 3 + 0, or "21 M".
        return std::to_string(23 + a.Month - b.Month + (a.Day >= b.Day ? 1 : 0)) + " M";
    }
    const int m = a.Month + 12 * y - b.Month;
    // The difference in calendar months loses one when the day is not reached yet: 31 January to 1
    // March has m = 2 and gives "1 M". With m = 1 and the day not reached, as from 31 January to
    // 28 February, the result falls through to days, "28 D".
    if (m >= 2) return std::to_string(m - (a.Day < b.Day ? 1 : 0)) + " M";
    if (m == 1 && a.Day >= b.Day) return "1 M";
    return std::to_string(static_cast<std::int64_t>(l - e)) + " D";
}

// ---- Padding and repetition

std::string Fill(std::int32_t count, const std::string& s) {
    // The count is of repetitions, not of bytes: 3 times "ab" is "ababab".
    std::string r;
    if (count <= 0) return r;
    r.reserve(s.size() * static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) r += s;
    return r;
}

// The result has exactly width bytes: a longer text loses its end, which may split a UTF-8
// character, and a shorter one is filled on the right.
std::string Pad(const std::string& s, std::int32_t width, char c) {
    if (width < 1) return "";
    std::string r = s.substr(0, static_cast<std::size_t>(width));
    r.resize(static_cast<std::size_t>(width), c);
    return r;
}

std::string PadCentre(const std::string& s, std::int32_t width, char c) {
    if (width < 1) return "";
    // Starts as a full line of the fill character and has the text written over it, so the length
    // stays equal to width. A text longer than the line starts at its first column and loses its
    // end: "abcdef" in 4 columns gives "abcd".
    std::string r(static_cast<std::size_t>(width), c);
    const std::int64_t len = static_cast<std::int64_t>(s.size());
    const std::int64_t lead = std::max<std::int64_t>((width - len) / 2, 0);
    const std::int64_t n = std::min<std::int64_t>(width - lead, len);
    const std::int64_t at = std::max<std::int64_t>(lead - 1, 0);
    // Never past the end: the copy is cut where the fill ends.
    const std::int64_t fit = std::min<std::int64_t>(n, width - at);
    if (fit > 0) r.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(fit), s, 0, static_cast<std::size_t>(fit));
    return r;
}

// ---- Splitting, joining, clean-up

TtcStringArray Split(const std::string& delimiter, const std::string& s, std::int32_t maxParts) {
    // An empty delimiter splits into single bytes. Otherwise there is always at least one part, so
    // an empty text gives one empty string, and neighbouring delimiters give empty parts between
    // them. A maxParts of zero or less means no limit.
    TtcStringArray r;
    if (!delimiter.empty()) {
        const std::string_view text = ZView(s), delim = ZView(delimiter);
        std::vector<std::size_t> found;
        // A delimiter that starts with a zero byte has a view of no length; searching for it would
        // match at every position without moving on, so the text is left in one part.
        if (!delim.empty()) {
            std::size_t from = 0;
            for (;;) {
                // Parts are one more than the cuts found, so the search stops while the last part
                // can still take the rest: "a,b,c" with a maximum of 2 gives "a" and "b,c".
                if (maxParts >= 1 && static_cast<std::int64_t>(found.size()) + 1 >= maxParts) break;
                const std::size_t at = text.find(delim, from);
                if (at == std::string_view::npos) break;
                found.push_back(at);
                from = at + delim.size();
            }
        }
        r.SetLength(static_cast<std::ptrdiff_t>(found.size()) + 1);
        std::size_t start = 0;
        for (std::size_t i = 0; i < found.size(); ++i) {
            r[static_cast<std::ptrdiff_t>(i)] = s.substr(start, found[i] - start);
            start = found[i] + delim.size();
        }
        // Cut from s and not from the view, so the last part also carries whatever follows a zero
        // byte.
        r[static_cast<std::ptrdiff_t>(found.size())] = s.substr(start);
        return r;
    }
    const auto len = static_cast<std::int64_t>(s.size());
    // The last part takes all bytes that remain: "abcd" with a maximum of 3 gives "a", "b" and
    // "cd".
    if (maxParts > 0 && maxParts < len) {
        r.SetLength(maxParts);
        for (std::int32_t i = 0; i < maxParts - 1; ++i) r[i] = s.substr(static_cast<std::size_t>(i), 1);
        r[maxParts - 1] = s.substr(static_cast<std::size_t>(maxParts - 1));
        return r;
    }
    r.SetLength(len);
    for (std::int64_t i = 0; i < len; ++i) r[i] = s.substr(static_cast<std::size_t>(i), 1);
    return r;
}

TtcStringArray SplitWhiteSpace(const std::string& s, std::int32_t maxParts) {
    // The text ends at its first zero byte.
    const std::string_view t = ZView(s);
    // Zero is left out of the range, and the unsigned cast keeps bytes of 128 and up from turning
    // negative and passing as white space.
    auto white = [](char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; };
    TtcStringArray r;
    std::size_t i = 0;
    while (i < t.size() && white(t[i])) ++i;
    while (i < t.size()) {
        // The last allowed part takes the rest as it stands, inner and trailing white space
        // included: "a b c " with a maximum of 2 gives "a" and "b c ".
        if (maxParts >= 1 && r.Length() == maxParts - 1) {
            Append(r, std::string(t.substr(i)));
            break;
        }
        const std::size_t start = i;
        while (i < t.size() && !white(t[i])) ++i;
        Append(r, std::string(t.substr(start, i - start)));
        while (i < t.size() && white(t[i])) ++i;
    }
    return r;
}

std::string Join(std::span<const std::string> a, const std::string& separator) {
    // Must come before the length is summed, as a.size() - 1 would wrap around for an empty list.
    if (a.empty()) return "";
    std::size_t len = separator.size() * (a.size() - 1);
    for (const std::string& s : a) len += s.size();
    std::string r;
    r.reserve(len);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) r += separator;
        r += a[i];
    }
    return r;
}

std::string Join(const TtcStringArray& a, const std::string& separator) {
    // Naming the span type selects the overload above; passing the array itself would call this
    // function again without end.
    return Join(std::span<const std::string>(a), separator);
}

std::string Join(const Rtl::TStrings* lines, const std::string& separator) {
    // A null list is accepted and reads as an empty one.
    if (!lines) return "";
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(lines->Count()));
    for (int i = 0; i < lines->Count(); ++i) items.push_back(lines->Get(i));
    return Join(std::span<const std::string>(items), separator);
}

// Each run of white space shrinks to its first character, with a tab turned into a blank. A line
// break followed by blanks thus stays a line break, while a blank followed by a line break becomes
// a blank. Runs at either end shrink as well but are not removed.
std::string CompactSpaces(const std::string& s) {
    auto white = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (!white(s[i])) {
            r += s[i++];
            continue;
        }
        r += s[i] == '\t' ? ' ' : s[i];
        while (i < s.size() && white(s[i])) ++i;
    }
    return r;
}

std::string StripWhiteSpace(const std::string& s, bool /*flag*/) {
    // Drops the control bytes 0 to 31, tabs and line breaks among them, and keeps blanks. Without
    // the unsigned cast, UTF-8 bytes could compare as negative and be lost.
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32) r += c;
    return r;
}

std::string ExtractString(const char* start, const char* stop) {
    // The range excludes the byte at stop. Both pointers must lie in the same buffer for the
    // comparison to mean anything.
    if (!start || !stop || !(start < stop)) return "";
    return std::string(start, stop);
}

// Searches by length, so the buffer may hold zero bytes and needs no terminator, whereas sub must
// be zero-terminated. The result points into the caller's buffer and lives only as long as that
// does.
const char* StrPosN(const char* sub, const void* buffer, std::uint32_t size) {
    if (!sub || !buffer || size < 1) return nullptr;
    const std::size_t n = std::strlen(sub);
    if (n == 0 || n > size) return nullptr;
    const auto* b = static_cast<const char*>(buffer);
    // The bound keeps the whole comparison inside the buffer; n is already known to be no larger
    // than size.
    for (std::size_t i = 0; i + n <= size; ++i)
        if (b[i] == sub[0] && std::memcmp(b + i, sub, n) == 0) return b + i;
    return nullptr;
}

// With "A" in p1, "B" in p4 and "C" in p6, lastFirst gives "B, A, C" and the other order "A B, C".
// Values that are not strings count as empty and leave neither a blank nor a comma behind.
std::string CombineName(const Rtl::Variant& p1, const Rtl::Variant& p2, const Rtl::Variant& p3,
                        const Rtl::Variant& p4, const Rtl::Variant& p5, const Rtl::Variant& p6, bool lastFirst) {
    auto text = [](const Rtl::Variant& v) { return v.IsString() ? v.AsString() : std::string(); };
    auto add = [](std::string& t, const std::string& part, bool comma) {
        if (part.empty()) return;
        t += part;
        if (comma) t += ",";
        t += " ";
    };
    std::string r, inner;
    if (lastFirst) {
        add(r, text(p4), true);
        for (const Rtl::Variant* p : {&p1, &p2, &p3, &p5}) add(inner, text(*p), false);
    } else {
        for (const Rtl::Variant* p : {&p1, &p2, &p3, &p4, &p5}) add(inner, text(*p), false);
    }
    add(r, Rtl::Trim(inner), true);
    add(r, text(p6), false);
    r = Rtl::Trim(r);
    // When p6 is empty, the comma written after the part before it is left at the end and has to
    // go.
    if (!r.empty() && r.back() == ',') r.pop_back();
    return r;
}

// ---- XML escaping

namespace {
// The escape of one character (a code point, or the value of a byte that is not UTF-8) appended to `out`; false
// when it stands for itself.
bool AppendXmlEscape(std::string& out, char32_t c, bool escapeQuotes, bool escapeBreaks) {
    // Whatever returns false here lies below 128, which lets StrToXML copy such a character as a
    // single byte. Line breaks and tabs that are to be escaped leave the switch and become numeric
    // references, as do other control characters and everything above 126.
    switch (c) {
    case '<': out += "&lt;"; return true;
    case '>': out += "&gt;"; return true;
    case '&': out += "&amp;"; return true;
    case '"':
        if (!escapeQuotes) return false;
        out += "&quot;";
        return true;
    case '\'':
        if (!escapeQuotes) return false;
        out += "&apos;";
        return true;
    case '\t':
    case '\n':
    case '\r':
        if (!escapeBreaks) return false;
        break;
    default:
        if (c >= 32 && c <= 126) return false;
    }
    Sys::AppendXmlCharReference(out, c);
    return true;
}
} // namespace

std::string StrToXML(const std::string& s, bool escapeQuotes, bool escapeBreaks) {
    std::string r;
    bool changed = false;
    for (std::size_t i = 0; i < s.size();) {
        // UTF-8 characters are escaped whole, as references to their code points; a byte that is not UTF-8 as
        // the two-digit reference of its value.
        const Sys::XmlTextUnit u = Sys::NextXmlTextUnit(s, i);
        if (AppendXmlEscape(r, u.Code, escapeQuotes, escapeBreaks))
            changed = true;
        else
            r += static_cast<char>(u.Code);
        i += u.Length;
    }
    return changed ? r : s;
}

std::string XMLToStr(const std::string& s) {
    static const struct {
        std::string_view entity;
        char c;
    } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    const std::string_view t = s;
    std::string r;
    r.reserve(s.size());
    std::size_t i = 0;
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // One pass from left to right, and decoded text is not looked at again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    while (i < t.size()) {
        if (t[i] != '&') {
            r += t[i++];
            continue;
        }
        bool done = false;
        for (const auto& n : named)
            if (t.substr(i, n.entity.size()) == n.entity) {
                r += n.c;
                i += n.entity.size();
                done = true;
                break;
            }
        if (done) continue;
        if (t.substr(i, 2) == "&#") {
            const bool hex = t.substr(i, 3) == "&#x";
            std::size_t j = i + (hex ? 3 : 2);
            const std::size_t first = j;
            while (j < t.size() && (hex ? isHex(t[j]) : isDigit(t[j]))) ++j;
            // A reference needs at least one digit and its closing semicolon; "&#;" and "&#65"
            // fail here and keep their "&".
            if (j < t.size() && t[j] == ';' && j > first) {
                const std::string digits(t.substr(first, j - first));
                // Both failed conversions and hexadecimal values from 80000000 up come out
                // negative, so the one test for v >= 0 turns them all away.
                const std::int32_t v = hex ? HexToIntDef(digits, -1) : Rtl::StrToIntDef(digits, -1);
                // A reference gives the UTF-8 form of its code point. A text that held bytes that are not
                // UTF-8 was written with those bytes as references and reads back as their Latin-1 characters.
                if (v >= 0 && Sys::IsUnicodeScalar(static_cast<char32_t>(v))) {
                    Sys::AppendUtf8(r, static_cast<char32_t>(v));
                    i = j + 1;
                    continue;
                }
            }
            r += '&'; // not a character reference this library reads: the text stays as it is
            ++i;
            continue;
        }
        ++i; // an unknown or unterminated entity loses its "&"
    }
    return r;
}

// ---- Parsing and conversion

bool StrToBool(const std::string& s) { return Rtl::UpperCase(s).find('T') != std::string::npos; }

// T is looked for first, so a text with both letters is true. Either letter counts anywhere and in
// either case; a text with neither, such as "yes" or "1", gives the default.
bool StrToBoolDef(const std::string& s, bool defaultValue) {
    const std::string u = Rtl::UpperCase(s);
    if (u.find('T') != std::string::npos) return true;
    if (u.find('F') != std::string::npos) return false;
    return defaultValue;
}

double StrToFloatDef(const std::string& s, double defaultValue) {
    double v;
    return Rtl::TryStrToFloat(s, v) ? v : defaultValue;
}

std::int32_t HexToIntDef(const std::string& s, std::int32_t defaultValue) {
    // Eight digits are the most that fit in 32 bits, so the sum below cannot overflow. Signs,
    // blanks and prefixes are refused. "FFFFFFFF" gives -1, which a caller passing -1 as the
    // default cannot tell from a failure.
    if (s.empty() || s.size() > 8) return defaultValue;
    std::uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return defaultValue;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(v);
}

TtcByteArray StringToByteArray(const std::string& s) {
    TtcByteArray a;
    a.SetLength(static_cast<std::ptrdiff_t>(s.size()));
    // memcpy requires valid pointers even for a count of zero, so an empty text skips it.
    if (!s.empty()) std::memcpy(a.Data(), s.data(), s.size());
    return a;
}

std::string ByteArrayToString(std::span<const std::uint8_t> bytes) {
    // The length comes from the span, so zero bytes are carried over like any others.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Error_message(std::uint16_t code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many files open";
    case 5: return "Access denied";
    case 6: return "Invalid file handle";
    case 8: return "Not enough memory";
    case 10: return "Invalid environment";
    case 11: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 16: return "Can't remove current directory";
    case 17: return "Can't rename across drives";
    case 18: return "No more files";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not ASSIGNed";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Unknown unit";
    case 152: return "Drive not ready";
    case 153: return "CRC error";
    case 154: return "Bad structure length in drive request";
    case 156: return "Disk seek error";
    case 157: return "Unknown media type";
    case 158: return "Sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    // Codes without a text of their own keep their number visible: 7 gives "Error #7".
    default: return "Error #" + std::to_string(code);
    }
}

namespace {
// Atomic, so one thread may set the window while others read it. The value is 50 until SetY2KPivot
// succeeds.
std::atomic<std::uint16_t> g_centuryWindow{50};
}

void SetY2KPivot(std::uint16_t pivot) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Only the last two digits of pivot count, and tm_year counts from 1900. In 2024 a pivot of 30
    // gives 2024 - 1930 + 1 = 95. The window follows from the local year at the time of the call
    // and does not move on by itself when the year changes.
    const long window = (local.tm_year + 1900L) - (1900L + pivot % 100) + 1;
    // Checked before the store, so a refused pivot leaves the earlier window in force.
    if (window < 0 || window > 65535) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    g_centuryWindow.store(static_cast<std::uint16_t>(window));
}

std::uint16_t TwoDigitYearCenturyWindow() { return g_centuryWindow.load(); }

} // namespace BaseRuntime::tcUtil
