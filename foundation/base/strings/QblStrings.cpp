/*
 * Supplies byte-based text routines, a growing text buffer and a wildcard matcher. Positions
 * handed to callers count from 1 with 0 for not found, while the private finders count from 0 and
 * return npos. The cutting routines build on each other: FindFirst and FindLast locate a
 * delimiter, Before and After cut around it, and Parse and ParseR consume a text piece by piece.
 * The routines on char buffers compute a complete new string first and copy it back only if it
 * fits. TQblFastString keeps its used length apart from its buffer size, and TWildCardMatcher
 * re-evaluates its result when mask or target changes.
 */
#include "foundation/base/strings/QblStrings.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sys/TextCase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>

// The process environment of the C library, an array of "NAME=value" strings ended by a null
// pointer; GetEnvironmentStrings walks it.
extern char** environ;

namespace BaseRuntime {

namespace QblStrings {

namespace {

constexpr std::size_t npos = std::string::npos;

// Sizes become int here so that they compare directly with the signed widths and positions of the
// interface, which may be negative.
int Len(std::string_view s) { return static_cast<int>(s.size()); }

// Exact or locale-folded search for the first / last occurrence; `len` receives the matched byte count.
std::size_t FindFirst(std::string_view text, std::string_view sub, bool caseSensitive, std::size_t& len) {
    len = sub.size();
    // An empty search text counts as not found, so Before then yields the whole text and After
    // yields nothing.
    if (sub.empty()) return npos;
    if (caseSensitive) return text.find(sub);
    // A folded match can take a different number of bytes than the search text, because upper and
    // lower case of a letter may differ in UTF-8 length. Callers must therefore skip `len` bytes,
    // not sub.size().
    return Sys::FindFolded(text, sub, 0, len);
}

// Mirrors FindFirst from the other end. PosR reports a position from 1 with 0 for none, which is
// converted here to an index from 0 or npos.
std::size_t FindLast(std::string_view text, std::string_view sub, bool caseSensitive, std::size_t& len) {
    len = sub.size();
    if (sub.empty()) return npos;
    if (caseSensitive) {
        int p = PosR(sub, text);
        return p == 0 ? npos : static_cast<std::size_t>(p - 1);
    }
    return Sys::FindFoldedLast(text, sub, len);
}

bool IsPathDelim(char c) { return c == '\\' || c == '/'; }

// The extension of the file name part: from its last ".", empty when it has none.
std::size_t ExtStart(std::string_view name) {
    // Scanning backwards stops at the first path delimiter or colon, so a dot in a folder name is
    // not taken for an extension: "dir.d/name" gives npos, "dir.d/name.txt" gives 10.
    for (std::size_t i = name.size(); i > 0; --i) {
        char c = name[i - 1];
        if (c == '.') return i - 1;
        if (IsPathDelim(c) || c == ':') break;
    }
    return npos;
}

// Returns -1 for a character that is no hexadecimal digit; callers must test for it before using
// the value in arithmetic.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Created on first use and kept for the life of the process, so AddFmtV can switch a thread to it
// without building a locale each time.
locale_t NumericCLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

// Every code in the set is below 128, so no byte of a multi-byte UTF-8 character is ever taken for
// a delimiter. The set is built once, on the first call.
const TCharSet& WordDelimitersA() {
    static const TCharSet set = [] {
        TCharSet s{9, 10, 13, 32, 33, 34};
        s += TCharSet::Range(37, 47);
        s += TCharSet::Range(58, 64);
        s += TCharSet::Range(91, 96);
        s += TCharSet::Range(124, 126);
        return s;
    }();
    return set;
}

// The percent sign belongs to the word here: MixedCaps turns "a%b" into "A%b", not "A%B".
const TCharSet& WordDelimitersB() {
    static const TCharSet set = WordDelimitersA() - TCharSet{'%'};
    return set;
}

// ---- Searching and comparing

int CharPos(char c, std::string_view text, int length, bool sorted) {
    if (text.empty()) return 0;
    if (length < 0) length = Len(text);
    const auto u = [](char x) { return static_cast<unsigned char>(x); };
    // In a sorted text the first and last characters bound all others, so a character outside them
    // is rejected without a scan. The comparison is unsigned because a signed char would order
    // bytes above 127 before the ASCII ones.
    if (sorted) {
        if (u(c) < u(text[0])) return 0;
        int last = std::min(length, Len(text));
        if (last >= 1 && u(c) > u(text[static_cast<std::size_t>(last - 1)])) return 0;
    }
    if (c == '\0') return 0;
    // The scan ends at the first NUL even when the view goes on, and a NUL is itself never found.
    // `length` has no influence here; it only picks the upper bound of the sorted test.
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i)
        if (text[i] == c) return static_cast<int>(i) + 1;
    return 0;
}

bool FindChar(std::string_view text, char c) { return CharPos(c, text, -1, false) > 0; }

// The size test comes first because substr would shorten itself silently; an empty start matches
// every text.
bool StartMatch(std::string_view start, std::string_view text) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

// `wild` in the mask stands for exactly one byte, so texts of different length never match: mask
// "a?c" with "?" as wild fits "abc" but not "ac".
bool StringsMatch(std::string_view text, std::string_view mask, char wild) {
    if (text.size() != mask.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (mask[i] != wild && mask[i] != text[i]) return false;
    return true;
}

int PosR(std::string_view sub, std::string_view text) {
    if (sub.empty() || text.empty() || sub.size() > text.size()) return 0;
    // Starts at the last position where `sub` still fits and counts down to 1. In "abab" the
    // search for "ab" starts at 3 and matches there at once. The counter is unsigned, so the loop
    // has to end at 1 and not test for a value below 0.
    for (std::size_t i = text.size() - sub.size() + 1; i >= 1; --i)
        if (text.compare(i - 1, sub.size(), sub) == 0) return static_cast<int>(i);
    return 0;
}

// Returns the index from 0 of the first equal string, or -1. Without case sensitivity only ASCII
// letters are folded.
int GetStringIndex(std::string_view text, const TStringArray& strings, bool caseSensitive) {
    for (std::size_t i = 0; i < strings.size(); ++i)
        if (caseSensitive ? strings[i] == text : Sys::SameTextAscii(strings[i], text)) return static_cast<int>(i);
    return -1;
}

bool InStringSet(std::string_view text, const TStringArray& strings, bool caseSensitive) {
    return GetStringIndex(text, strings, caseSensitive) != -1;
}

bool AnyStringInSet(std::string_view text, const TStringArray& strings) {
    if (text.empty()) return false;
    // The text is split by the string list's comma-text rules, and one item that equals a set
    // member exactly, case included, is enough.
    Rtl::TOwned<Rtl::TStringList> items(Rtl::New<Rtl::TStringList>());
    items->SetCommaText(text);
    for (int i = 0; i < items->Count(); ++i)
        if (InStringSet(items->Get(i), strings, true)) return true;
    return false;
}

// An empty `chars` gives true here but false in ContainsAnyChar, as there is no character that
// could fail or succeed.
bool ContainsAllChars(std::string_view text, std::string_view chars) {
    return std::all_of(chars.begin(), chars.end(), [&](char c) { return text.find(c) != npos; });
}

bool ContainsAnyChar(std::string_view text, std::string_view chars) {
    return std::any_of(chars.begin(), chars.end(), [&](char c) { return text.find(c) != npos; });
}

int CharCount(std::string_view text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

// Element k counts chars[k], so the result is as long as `chars`, and a character listed twice
// gets its full count in both places.
std::vector<std::uint32_t> CharCount(std::string_view text, std::string_view chars) {
    std::vector<std::uint32_t> counts(chars.size(), 0);
    if (chars.size() == 1) {
        counts[0] = static_cast<std::uint32_t>(CharCount(text, chars[0]));
        return counts;
    }
    for (std::size_t k = 0; k < chars.size(); ++k)
        counts[k] = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), chars[k]));
    return counts;
}

// Counts the changes from delimiter to non-delimiter, so runs of delimiters and delimiters at
// either end add no empty words: ",,a,b," has two words with "," as delimiter.
int WordCount(std::string_view text, std::string_view delimiters) {
    int count = 0;
    bool inWord = false;
    for (char c : text) {
        bool delim = delimiters.find(c) != npos;
        if (!delim && !inWord) ++count;
        inWord = !delim;
    }
    return count;
}

bool WordPosition(int n, std::string_view text, std::string_view delimiters, int& position) {
    int count = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool delim = delimiters.find(text[i]) != npos;
        // The word counter only advances at a word start, because the increment stands behind the
        // two other tests. For n below 1 nothing is found, and `position` is written only on
        // success.
        if (!delim && !inWord && ++count == n) {
            position = static_cast<int>(i) + 1;
            return true;
        }
        inWord = !delim;
    }
    return false;
}

// WordPosition gives the start from 1; the word then runs to the next delimiter or to the end of
// the text. A word number that does not exist gives an empty string.
std::string ExtractWord(int n, std::string_view text, std::string_view delimiters) {
    int pos = 0;
    if (!WordPosition(n, text, delimiters, pos)) return {};
    std::size_t start = static_cast<std::size_t>(pos - 1);
    std::size_t end = text.find_first_of(delimiters, start);
    return std::string(text.substr(start, end == npos ? npos : end - start));
}

// Text without letters, such as digits or an empty string, also counts as upper case, because
// upper-casing leaves it unchanged.
bool IsUpper(std::string_view text) { return Sys::AnsiUpperCase(text) == text; }

// The text is upper-cased first, so the exact comparison with the list accepts any mix of case.
// Surrounding blanks are not removed.
bool IsTrue(std::string_view text) {
    return InStringSet(Sys::UpperCaseAscii(text), {"TRUE", "YES", "1", "SANT", "JA"}, true);
}

std::string MaxStr(const std::string& a, const std::string& b) { return a > b ? a : b; }
std::string MinStr(const std::string& a, const std::string& b) { return a < b ? a : b; }
std::string Iif(bool condition, const std::string& a, const std::string& b) { return condition ? a : b; }

// ---- Cutting and parsing

std::string Before(std::string_view text, std::string_view sub, bool caseSensitive) {
    // Without a match the whole text is returned, while After returns nothing. Parse relies on
    // this pair to hand out the last item and leave an empty rest.
    std::size_t len;
    std::size_t p = FindFirst(text, sub, caseSensitive, len);
    return std::string(p == npos ? text : text.substr(0, p));
}

std::string After(std::string_view text, std::string_view sub, bool caseSensitive) {
    std::size_t len;
    std::size_t p = FindFirst(text, sub, caseSensitive, len);
    return p == npos ? std::string() : std::string(text.substr(p + len));
}

std::string BeforeR(std::string_view text, std::string_view sub, bool caseSensitive) {
    std::size_t len;
    std::size_t p = FindLast(text, sub, caseSensitive, len);
    // Without a match the whole text counts as the part before, and AfterR gives an empty string;
    // this decides what ParseR does on a text without delimiter.
    return std::string(p == npos ? text : text.substr(0, p));
}

std::string AfterR(std::string_view text, std::string_view sub, bool caseSensitive) {
    std::size_t len;
    std::size_t p = FindLast(text, sub, caseSensitive, len);
    return p == npos ? std::string() : std::string(text.substr(p + len));
}

// Takes the first item off `text`: from "a, b" with "," and trimming it returns "a" and leaves
// "b". Without a delimiter the whole text is returned and `text` becomes empty, so a loop can run
// until it is empty.
std::string Parse(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive) {
    if (trim) text = Rtl::Trim(text);
    std::string result = Before(text, delimiter, caseSensitive);
    // Both parts are cut before `text` is overwritten, since each needs the undivided text.
    std::string rest = After(text, delimiter, caseSensitive);
    if (trim) {
        result = Rtl::Trim(result);
        rest = Rtl::Trim(rest);
    }
    text = std::move(rest);
    return result;
}

std::string ParseL(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive) {
    return Parse(text, delimiter, trim, caseSensitive);
}

std::string ParsePrimL(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive) {
    return Parse(text, delimiter, trim, caseSensitive);
}

// Takes the last item off: "a.b.c" with "." returns "c" and leaves "a.b". Without a delimiter it
// returns an empty string and leaves `text` whole, the reverse of Parse, so a loop that waits for
// an empty `text` would not end.
std::string ParseR(std::string& text, std::string_view delimiter, bool trim, bool caseSensitive) {
    if (trim) text = Rtl::Trim(text);
    std::string result = AfterR(text, delimiter, caseSensitive);
    std::string rest = BeforeR(text, delimiter, caseSensitive);
    if (trim) {
        result = Rtl::Trim(result);
        rest = Rtl::Trim(rest);
    }
    text = std::move(rest);
    return result;
}

std::string ParseS(std::string& text, int maxLength, std::string_view delimiter, bool trim, bool caseSensitive) {
    // Follows the size limits of short strings: `text` is cut to 255 bytes before parsing, and
    // what remains afterwards to `maxLength`. The returned item is not cut to `maxLength`.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(maxLength, 0, 255));
    if (text.size() > 255) text.resize(255);
    std::string result = Parse(text, delimiter, trim, caseSensitive);
    if (text.size() > limit) text.resize(limit);
    return result;
}

std::string ParsePrimS(std::string& text, int maxLength, std::string_view delimiter, bool trim, bool caseSensitive) {
    return ParseS(text, maxLength, delimiter, trim, caseSensitive);
}

TStringArray StringToArray(std::string_view text, char delimiter, bool trim) {
    // One element more than there are delimiters, so "a,b," gives three elements with the last one
    // empty.
    TStringArray result(static_cast<std::size_t>(CharCount(text, delimiter)) + 1);
    std::string rest(text);
    const std::string_view delim(&delimiter, 1);
    result[0] = Parse(rest, delim, trim, true);
    // Stops as soon as nothing is left; the elements not reached keep their empty strings. This
    // happens after a delimiter at the end, or when trimming removed delimiters that had been
    // counted.
    for (std::size_t i = 1; i < result.size() && !rest.empty(); ++i) result[i] = Parse(rest, delim, trim, true);
    return result;
}

std::string Join(const std::string& first, const std::string& second, std::string_view separator, int maxLength) {
    // The separator is inserted only between two non-empty parts, so joining to an empty string
    // adds no stray separator.
    std::string r = (!first.empty() && !second.empty()) ? first + std::string(separator) + second : first + second;
    // A negative limit would turn into a huge unsigned size and cut nothing; it is treated as 0
    // and yields an empty string. The cut counts bytes, not characters.
    if (maxLength < 0) maxLength = 0;
    if (r.size() > static_cast<std::size_t>(maxLength)) r.resize(static_cast<std::size_t>(maxLength));
    return r;
}

std::string ConcatStrings(const TStringArray& strings, std::string_view separator, bool skipEmpty) {
    std::string r;
    for (const std::string& s : strings) {
        if (skipEmpty && s.empty()) continue;
        r += separator;
        r += s;
    }
    // Every string was added with a separator in front, so the first separator is removed here:
    // ",a,b" becomes "a,b". The minimum keeps substr valid when no string was added at all.
    return r.substr(std::min(r.size(), separator.size()));
}

std::string WrapLine(std::string_view text, std::string& rest, int maxLength, const TCharSet& breakChars,
                     std::string_view lineBreak) {
    rest.clear();
    // A text shorter than the limit is returned whole, without looking for line breaks in it.
    if (Len(text) < maxLength) return std::string(text);
    char quote = 0;
    std::size_t lastBreak = 0; // 1-based
    for (std::size_t i = 1; i <= text.size(); ++i) {
        const char ch = text[i - 1];
        if (quote == 0 && !lineBreak.empty() && ch == lineBreak[0] &&
            Sys::SameTextAscii(text.substr(i - 1, lineBreak.size()), lineBreak)) {
            // The rest starts behind the whole line break, so wrapping the rest again makes progress.
            rest = std::string(text.substr(std::min(text.size(), i - 1 + lineBreak.size())));
            return std::string(text.substr(0, i - 1));
        }
        // Remembers the latest break position outside quotes, counted from 1. The character there
        // is dropped, going neither to the line nor to the rest.
        if (quote == 0 && breakChars.Contains(ch)) lastBreak = i;
        // A quote is closed only by the same character that opened it, so an apostrophe inside
        // double quotes has no effect. While a quote is open the text is not broken, even beyond
        // the limit, and an unpaired quote keeps everything behind it together.
        if (ch == '"' || ch == '\'') {
            if (quote == 0)
                quote = ch;
            else if (quote == ch)
                quote = 0;
        }
        // With "ab cd ef", limit 5 and a blank as break character, the loop reaches i = 5 with
        // lastBreak = 3 and returns "ab", leaving "cd ef". If no break was seen by then, the line
        // grows until the next one. A break at position 1 is not used, as it would give an empty
        // line.
        if (quote == 0 && static_cast<int>(i) >= maxLength && lastBreak >= 2) {
            rest = std::string(text.substr(lastBreak));
            return std::string(text.substr(0, lastBreak - 1));
        }
    }
    return std::string(text);
}

// ---- Case, padding and alignment

char AnsiUpcase(char c) { return Sys::UpperAscii(c); }
char32_t AnsiUpcase(char32_t c) { return Sys::UpperChar(c); }

namespace {
// Upper-cases the character that starts at byte `pos`.
std::string UpcaseAt(std::string_view text, std::size_t pos) {
    // The whole character is decoded and replaced, because its upper case may take a different
    // number of bytes; `pos` must be the first byte of a character.
    Sys::Utf8Char ch = Sys::DecodeUtf8(text, pos);
    std::string out(text.substr(0, pos));
    Sys::AppendUtf8(out, Sys::UpperChar(ch.Code));
    out += text.substr(pos + ch.Length);
    return out;
}
} // namespace

std::string Caps(std::string_view text) { return text.empty() ? std::string() : UpcaseAt(text, 0); }

std::string FirstCaps(std::string_view text) {
    if (text.empty()) return {};
    const TCharSet& delims = WordDelimitersA();
    // Delimiters are single-byte characters, so the first byte that is none is also the start of a
    // character, as UpcaseAt needs.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!delims.Contains(text[i])) return UpcaseAt(text, i);
    return std::string(text); // all delimiters: upper-casing the last one changes nothing
}

std::string MixedCaps(std::string_view text) {
    const TCharSet& delims = WordDelimitersB();
    std::string out;
    out.reserve(text.size());
    bool wordStart = true;
    for (std::size_t i = 0; i < text.size();) {
        Sys::Utf8Char ch = Sys::DecodeUtf8(text, i);
        // Only a one-byte character can be a delimiter. Each delimiter makes the next character a
        // word start, so "foo-bar" becomes "Foo-Bar"; letters inside a word keep their case.
        bool delim = ch.Length == 1 && delims.Contains(text[i]);
        Sys::AppendUtf8(out, (!delim && wordStart) ? Sys::UpperChar(ch.Code) : ch.Code);
        wordStart = delim;
        i += ch.Length;
    }
    return out;
}

std::string Capitalize(std::string_view text, TCapType capType) {
    switch (capType) {
    case TCapType::ctUpper:
        // The two bytes are the UTF-8 form of the sharp s, whose upper case is two letters and
        // cannot come from a mapping of one character to one.
        return ReplaceAll(Sys::AnsiUpperCase(text), "\xC3\x9F", "SS");
    case TCapType::ctLower:
        return Sys::AnsiLowerCase(text);
    case TCapType::ctMixedCaps:
        return MixedCaps(text);
    case TCapType::ctFirstCaps:
        return FirstCaps(text);
    case TCapType::ctNone:
        break;
    }
    return std::string(text);
}

TCapType StrToCapType(std::string_view text) {
    if (text.empty()) return TCapType::ctNone;
    // Only the first letter decides, in either case; an empty text or another letter means no
    // change of case.
    switch (Sys::UpperAscii(text[0])) {
    case 'F':
        return TCapType::ctFirstCaps;
    case 'L':
        return TCapType::ctLower;
    case 'M':
        return TCapType::ctMixedCaps;
    case 'U':
        return TCapType::ctUpper;
    default:
        return TCapType::ctNone;
    }
}

std::string Space(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

// Widths in this and the following routines count bytes, so text with multi-byte characters gets
// fewer fill characters than its visible length suggests. A text that is already wide enough is
// never cut.
std::string PadCh(std::string_view text, char c, int width) {
    std::string r(text);
    if (Len(text) < width) r.append(static_cast<std::size_t>(width - Len(text)), c);
    return r;
}

std::string Pad(std::string_view text, int width) { return PadCh(text, ' ', width); }

std::string LeftPadCh(std::string_view text, char c, int width) {
    if (Len(text) >= width) return std::string(text);
    return std::string(static_cast<std::size_t>(width - Len(text)), c) + std::string(text);
}

std::string LeftPad(std::string_view text, int width) { return LeftPadCh(text, ' ', width); }

std::string Center(std::string_view text, int width) {
    if (Len(text) >= width) return std::string(text);
    std::string r(static_cast<std::size_t>(width), ' ');
    // With an odd number of blanks the extra one goes to the right: "ab" in width 5 has 3 / 2 = 1
    // blank before it and two after it.
    r.replace(static_cast<std::size_t>((width - Len(text)) / 2), text.size(), text);
    return r;
}

std::string Extend(std::string_view text, int width) {
    if (Len(text) < width) return Pad(text, width);
    // The result always has exactly `width` bytes. A negative width is raised to 0, since it would
    // otherwise become a huge length and return the whole text.
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
}

std::string LeftExtend(std::string_view text, int width) {
    if (Len(text) < width) return LeftPad(text, width);
    // Blanks are added on the left, but a text that is too long still loses its end: "abcd" in
    // width 2 gives "ab".
    return std::string(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
}

// The letter is accepted in either case, and an unknown one returns the text unchanged. All three
// alignments only pad and never cut.
std::string Align(std::string_view text, std::int16_t width, char alignment) {
    switch (Sys::UpperAscii(alignment)) {
    case 'C':
        return Center(text, width);
    case 'L':
        return Pad(text, width);
    case 'R':
        return LeftPad(text, width);
    default:
        return std::string(text);
    }
}

std::string TrimChLeft(std::string_view text, char c) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == c) ++i;
    return std::string(text.substr(i));
}

std::string TrimChRight(std::string_view text, char c) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == c) --n;
    return std::string(text.substr(0, n));
}

std::string Detab(std::string_view text, std::uint8_t tabSize, TTabType tabType) {
    std::string r(text);
    // Searching from the start each time costs nothing in correctness: earlier tabs are already
    // spaces, so p0 is the position in the expanded text. Each pass removes one tab and inserts
    // only spaces, so the loop ends.
    for (std::size_t p0; (p0 = r.find('\t')) != npos;) {
        r.erase(p0, 1);
        const std::size_t p = p0 + 1; // 1-based
        std::size_t spaces = 0;
        if (tabType == TTabType::ttFixed) {
            // The tab size must not be 0 in the division below; with size 0 either mode simply
            // removes the tabs.
            spaces = tabSize;
        } else if (tabSize > 0) {
            // The text behind the tab starts at position k: with size 8 a tab at position 3 gives
            // k = 8 and 5 spaces, and one at position 8 gives k = 16 and 8 spaces. Positions count
            // from the start of the whole text, not of a line.
            const std::size_t k = (p / tabSize + 1) * tabSize; // smallest multiple above p
            spaces = k - p;
        }
        r.insert(p0, spaces, ' ');
    }
    return r;
}

// ---- Replacing

std::string ReplaceString(std::string_view text, std::string_view oldText, std::string_view newText,
                          bool caseSensitive) {
    // An empty search text would match at every position without moving on, so the text is
    // returned as it is.
    if (oldText.empty()) return std::string(text);
    std::string r;
    std::size_t from = 0;
    for (;;) {
        std::size_t len = oldText.size();
        std::size_t p = caseSensitive ? text.find(oldText, from) : Sys::FindFolded(text, oldText, from, len);
        if (p == npos) break;
        r += text.substr(from, p - from);
        r += newText;
        // The search goes on behind the match in the original text, so inserted text is never
        // searched again. The step is the matched length, which may differ from oldText.size() in
        // a folded search.
        from = p + len;
    }
    r += text.substr(from);
    return r;
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText) {
    std::string r(text);
    if (oldText.empty()) return r;
    // Works from the end so that a replacement of another length does not shift the positions
    // still to come. This also decides overlapping matches: "aaa" with "aa" replaced by "b" gives
    // "ab", where ReplaceString gives "ba". The comparison uses the changed text, so a match may
    // include characters inserted just before.
    for (std::size_t i = text.size(); i >= 1; --i)
        if (r.compare(i - 1, oldText.size(), oldText) == 0)
            r = ReplaceCharsAtPos(r, static_cast<int>(i), static_cast<int>(oldText.size()), newText);
    return r;
}

std::string ReplaceCharsAtPos(std::string_view text, int position, int count, std::string_view newText) {
    // Positions count from 1. One outside the text returns it unchanged, so nothing can be
    // appended this way.
    if (position < 1 || position > Len(text)) return std::string(text);
    if (count < 0) count = 0;
    std::string r(text.substr(0, static_cast<std::size_t>(position - 1)));
    r += newText;
    // Index from 0 of the first character kept behind the gap, computed in 64 bits because
    // position plus count may exceed int. For "abcdef", position 3, count 2 and "X" it is 4, which
    // gives "abXef". A count of 0 only inserts.
    const long long tail = static_cast<long long>(position) + count - 1;
    if (tail < Len(text)) r += text.substr(static_cast<std::size_t>(tail));
    return r;
}

// Changes the argument itself and also returns a copy of the result.
std::string ReplaceChars(std::string& text, char oldChar, char newChar) {
    std::replace(text.begin(), text.end(), oldChar, newChar);
    return text;
}

std::string ReplaceMappedChars(std::string_view text, std::string_view fromChars, std::string_view toChars) {
    std::string r(text);
    // The strings map position by position, so with unequal lengths nothing is replaced. Each
    // character is mapped once, which allows swaps such as "ab" to "ba"; of a character listed
    // twice the first entry counts.
    if (fromChars.size() != toChars.size()) return r;
    for (char& c : r) {
        std::size_t k = fromChars.find(c);
        if (k != npos) c = toChars[k];
    }
    return r;
}

std::string StripChars(std::string_view text, const TCharSet& chars) {
    std::string r;
    for (char c : text) {
        // Copying ends at the first NUL, and whatever follows it is dropped.
        if (c == '\0') break;
        if (!chars.Contains(c)) r += c;
    }
    return r;
}

std::string MergeNumber(std::string_view text, long long number) {
    std::size_t p = text.find('#');
    if (p == npos) return std::string(text);
    // The whole first run of "#" gives way to the number whatever its length, and later runs stay:
    // "No ### of ##" with 7 becomes "No 7 of ##".
    std::size_t e = text.find_first_not_of('#', p);
    if (e == npos) e = text.size();
    return std::string(text.substr(0, p)) + std::to_string(number) + std::string(text.substr(e));
}

std::string ReplaceTags(std::string_view text, char openChar, char closeChar, const TTagReplaceFunc& callback,
                        void* userData) {
    std::string out;
    out.reserve(text.size() * 2);
    std::string tag;
    bool inTag = false;
    for (char c : text) {
        // The closing character is tested only inside a tag and the opening one only outside, so
        // both may be the same character, as in "%name%". An opening character inside a tag
        // becomes part of the tag's text.
        if (inTag && c == closeChar) {
            inTag = false;
            // The callback's text goes directly to the output and is not searched for tags.
            // Without a callback the tags just disappear, and so does a tag that is still open at
            // the end of the text.
            if (callback) out += callback(tag, userData);
        } else if (!inTag && c == openChar) {
            inTag = true;
            tag.clear();
        } else if (inTag) {
            tag += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ReplaceTags(std::string_view text, std::string_view openTag, std::string_view closeTag,
                        const TTagReplaceFunc& callback, bool caseSensitive, bool useLocale, void* userData) {
    // Empty markers would match everywhere without moving on.
    if (openTag.empty() || closeTag.empty()) return std::string(text);
    // The matched byte count at `pos`, or npos.
    auto matchAt = [&](std::size_t pos, std::string_view tag) -> std::size_t {
        // The locale flag matters only when case is ignored. Near the end of the text the compared
        // piece is shorter than the tag and so does not match. The folded match reports its own
        // length, which the caller must use to step over the marker.
        if (caseSensitive) return text.compare(pos, tag.size(), tag) == 0 ? tag.size() : npos;
        if (useLocale) return Sys::MatchFoldedAt(text, pos, tag);
        return Sys::SameTextAscii(text.substr(pos, tag.size()), tag) ? tag.size() : npos;
    };
    std::string out;
    out.reserve(text.size() * 2);
    bool inTag = false;
    std::size_t tagStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n;
        if (!inTag && (n = matchAt(i, openTag)) != npos) {
            inTag = true;
            i += n;
            tagStart = i;
        } else if (inTag && (n = matchAt(i, closeTag)) != npos) {
            inTag = false;
            // `i` still stands at the closing marker here, so the range from tagStart up to i is
            // exactly the text between the markers; only afterwards does i move past it.
            if (callback) out += callback(std::string(text.substr(tagStart, i - tagStart)), userData);
            i += n;
        } else {
            if (!inTag) out += text[i];
            ++i;
        }
    }
    return out;
}

// ---- Hexadecimal and identifiers

std::string HexDump(const void* buffer, int count, bool spaced) {
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    if (count <= 0 || !buffer) return r;
    const auto* p = static_cast<const unsigned char*>(buffer);
    // Two digits and at most one blank for each byte, so three characters per byte are always
    // enough.
    r.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        if (spaced && i > 0) r += ' ';
        r += digits[p[i] >> 4];
        r += digits[p[i] & 15];
    }
    return r;
}

std::string HexDump(const TByteDynArray& bytes, bool spaced) {
    return HexDump(bytes.data(), static_cast<int>(bytes.size()), spaced);
}

std::string HexToAscii(const void* buffer, int count) {
    // The size limit is tested before the null check, so too large a count raises the error even
    // without a buffer.
    if (count > 32768) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    std::string r;
    if (count <= 0 || !buffer) return r;
    const auto* p = static_cast<const unsigned char*>(buffer);
    for (int i = 0; i < count; ++i) {
        const unsigned char b = p[i];
        // Control codes, 127 and 255 appear as dots. Other bytes above 127 are written as the
        // UTF-8 character with that code, taking two bytes, so the result can be longer than
        // `count`.
        if (b < 32 || b == 127 || b == 255)
            r += '.';
        else
            Sys::AppendUtf8(r, b);
    }
    return r;
}

std::string HexToAscii(const TByteDynArray& bytes) {
    // A size beyond int could turn negative and look like an empty buffer; with this cap it
    // reaches the range error instead.
    return HexToAscii(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)));
}

TByteDynArray HexStrToByteDynArray(std::string_view text) {
    // Two digits make one byte, so "1FA0" gives 31 and 160. A single digit left over at the end of
    // an odd-length text is ignored.
    TByteDynArray r(text.size() / 2);
    for (std::size_t i = 0; i < r.size(); ++i) {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw Rtl::EConvertError("'$" + std::string(text.substr(2 * i, 2)) + "' is not a valid integer value");
        r[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return r;
}

void CreateGUID(Rtl::TGUID& guid) {
    // A failure to create an identifier is not passed on; the caller gets an all-zero one, which
    // CreateGUIDStr recognizes by its first field and shows as "n/a".
    try {
        guid = Rtl::TGUID::Create();
    } catch (...) {
        guid = Rtl::TGUID{};
    }
}

std::string CreateGUIDStr() {
    Rtl::TGUID g;
    CreateGUID(g);
    return g.D1 == 0 ? std::string("n/a") : GUIDToStr(g);
}

std::string GUIDToStr(const Rtl::TGUID& guid) { return guid.ToString(); }

Rtl::TGUID StrToGUID(std::string_view text) {
    // Never returns normally. The return type only lets callers write `return bad()` in a function
    // that must give a value.
    auto bad = [&]() -> Rtl::TGUID {
        throw Rtl::EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    };
    std::string s(text);
    if (s.find('[') != npos) {
        // ['{...}'] as some configuration texts write it
        if (s.size() < 2) return bad();
        // Removes the square brackets, then two characters at each end for the quote and the
        // brace: 42 characters become 40 and then 36. The size tests keep the subtractions from
        // wrapping below zero.
        s = Rtl::Trim(s.substr(1, s.size() - 2));
        if (s.size() < 4) return bad();
        s = s.substr(2, s.size() - 4);
    }
    // Exactly 36 characters with hyphens after 8, 13, 18 and 23 are accepted, so the fixed
    // positions used below always lie inside the string.
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return bad();
    auto field = [&](std::size_t pos, std::size_t len) -> std::uint32_t {
        std::uint32_t v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            int d = HexValue(s[i]);
            // This throws, so the -1 of HexValue never enters the sum. The longest field has 8
            // digits, which just fills 32 bits.
            if (d < 0) bad();
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return v;
    };
    Rtl::TGUID g;
    g.D1 = field(0, 8);
    g.D2 = static_cast<std::uint16_t>(field(9, 4));
    g.D3 = static_cast<std::uint16_t>(field(14, 4));
    // Starts of the last eight digit pairs; the step from 21 to 24 passes over the hyphen at 23.
    const std::size_t pairs[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(field(pairs[i], 2));
    return g;
}

std::string FormatInt(std::uint32_t value) {
    // The separator of the calling thread's locale; the C locale has none, and then "," stands in for it.
    locale_t loc = uselocale(static_cast<locale_t>(nullptr));
    // nl_langinfo_l must not be given the LC_GLOBAL_LOCALE marker, which uselocale returns when
    // the thread has no locale of its own; the plain call reads the global locale then.
    const char* sep = (loc == LC_GLOBAL_LOCALE) ? nl_langinfo(THOUSEP) : nl_langinfo_l(THOUSEP, loc);
    const std::string separator = (sep && *sep) ? sep : ",";
    const std::string digits = std::to_string(value);
    std::string r;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in front of a digit when the number of digits left is a multiple of 3.
        // In 1234567 that holds with 6 and 3 left, giving "1,234,567"; the test of i keeps 123
        // from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) r += separator;
        r += digits[i];
    }
    return r;
}

// ---- Files, environment, arrays

std::string DefaultExtension(std::string_view fileName, std::string_view ext) {
    std::size_t p = ExtStart(fileName);
    // A lone dot at the end is no extension: "name." with "txt" becomes "name.txt", and with an
    // empty extension "name".
    if (p != npos && fileName.size() - p > 1) return std::string(fileName); // has an extension of its own
    std::string base(p == npos ? fileName : fileName.substr(0, p));
    if (ext.empty()) return base;
    // The dot is added only when `ext` contains none, so "txt" and ".txt" have the same effect.
    if (ext.find('.') == npos) base += '.';
    return base + std::string(ext);
}

std::string DefaultFileExt(std::string_view fileName, std::string_view ext) { return DefaultExtension(fileName, ext); }

// Cuts off the folder first, then the last extension only: "dir/a.b.txt" gives "a.b".
std::string JustName(std::string_view path) {
    std::size_t s = path.find_last_of("\\/:");
    std::string_view name = s == npos ? path : path.substr(s + 1);
    std::size_t p = ExtStart(name);
    return std::string(p == npos ? name : name.substr(0, p));
}

// Cuts at the last dot of the whole text and keeps everything before it, folders included.
std::string RemoveExtension(std::string_view text) {
    std::size_t p = text.rfind('.');
    return std::string(p == npos ? text : text.substr(0, p));
}

std::string RemoveBackslash(std::string_view text) {
    // Removes at most one delimiter, of either kind, so "/" alone becomes an empty string.
    if (!text.empty() && IsPathDelim(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string SearchOnPath(std::string_view folders, std::string_view fileName) {
    if (fileName.empty()) return {};
    namespace fs = std::filesystem;
    auto isFile = [](const std::string& p) {
        struct stat st;
        // Follows symbolic links and accepts everything that exists and is not a directory;
        // whether it may be executed is not tested.
        return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    // An absolute name is checked as it stands, and the folder list plays no part.
    if (!name.empty() && name[0] == '/') return isFile(name) ? name : std::string();
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find_first_of(";:", start);
        if (end == npos) end = folders.size();
        std::string folder(folders.substr(start, end - start));
        // Set before the tests below, so that `continue` also moves on. After the last folder it
        // exceeds the size and ends the loop.
        start = end + 1;
        // An empty entry is skipped and does not stand for the current folder.
        if (folder.empty()) continue;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (folder.back() != '/') folder += '/';
        std::string candidate = folder + name;
        if (isFile(candidate)) {
            std::error_code ec;
            // The first hit wins and is returned as an absolute path with "." and ".." removed by
            // text alone, without resolving links. If the absolute path cannot be formed, the path
            // as found is returned.
            fs::path full = fs::absolute(candidate, ec);
            return ec ? candidate : full.lexically_normal().string();
        }
    }
    return {};
}

void GetEnvironmentStrings(Rtl::TStrings* list) {
    if (!list) return;
    list->BeginUpdate();
    try {
        list->Clear();
        for (char** e = environ; e && *e; ++e) list->Add(*e);
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

TStringArray StringsToArray(const Rtl::TStrings* list) {
    TStringArray r;
    if (!list) return r;
    r.reserve(static_cast<std::size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i) r.push_back(list->Get(i));
    return r;
}

void ArrayToStrings(const TStringArray& strings, Rtl::TStrings* list, bool clear) {
    if (!list) return;
    if (clear) list->Clear();
    // Reserves room for the present entries plus the new ones in one step; it has to come after
    // the optional clearing to count the right entries.
    list->SetCapacity(list->Count() + static_cast<int>(strings.size()));
    for (const std::string& s : strings) list->Add(s);
}

// ---- In place on NUL-terminated buffers

namespace {
char* StoreResult(char* buffer, std::size_t capacity, const std::string& result) {
    // One more byte is needed for the closing NUL. The test comes before any write, so on the
    // exception the buffer still holds its old content.
    if (result.size() + 1 > capacity) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    std::memcpy(buffer, result.data(), result.size());
    buffer[result.size()] = '\0';
    return buffer;
}
} // namespace

char* ZFirstCaps(char* buffer) {
    if (!buffer) return buffer;
    const std::size_t len = std::strlen(buffer);
    std::string r = FirstCaps(std::string_view(buffer, len));
    // Only a same-length upper case fits in place; the few letters whose upper case is longer stay as they are.
    if (r.size() == len) std::memcpy(buffer, r.data(), len);
    return buffer;
}

char* ZReplaceCharsAtPos(char* buffer, std::size_t capacity, int position, int count, std::string_view newText) {
    if (!buffer) return buffer;
    const std::string_view text(buffer, std::strlen(buffer));
    // Positions count from 0 here, unlike ReplaceCharsAtPos, which is why 1 is added in the call
    // below.
    if (position < 0 || position >= Len(text)) return buffer;
    return StoreResult(buffer, capacity, ReplaceCharsAtPos(text, position + 1, count, newText));
}

char* ZReplaceAll(char* buffer, std::size_t capacity, std::string_view oldText, std::string_view newText) {
    if (!buffer) return buffer;
    return StoreResult(buffer, capacity, ReplaceAll(std::string_view(buffer, std::strlen(buffer)), oldText, newText));
}

char* ZReplaceBuf(char* buffer, std::size_t capacity, std::string_view oldText, std::string_view newText,
                  int& length) {
    // The data is taken by `length` and may contain NUL bytes or lack a closing one. The result
    // does get a NUL, so `capacity` must have room for it.
    if (!buffer || length <= 0) return buffer;
    std::string r = ReplaceAll(std::string_view(buffer, static_cast<std::size_t>(length)), oldText, newText);
    StoreResult(buffer, capacity, r);
    // Set only after the copy succeeded, so on a range error buffer and length still belong
    // together.
    length = static_cast<int>(r.size());
    return buffer;
}

char* ZReplaceAllSafe(char* dest, std::size_t capacity, const char* source, std::string_view oldText,
                      std::string_view newText) {
    if (!dest) return dest;
    // A missing source counts as empty text. As the result is built in a string of its own, source
    // and destination may be the same buffer.
    const std::string_view src = source ? std::string_view(source) : std::string_view();
    return StoreResult(dest, capacity, ReplaceAll(src, oldText, newText));
}

} // namespace QblStrings

// ---- TQblFastString

void TQblFastString::Initialize(std::string_view text, int capacity) {
    FLength = static_cast<std::int32_t>(text.size());
    // A capacity of -1 or one smaller than the text gives a buffer of exactly the text's size.
    // Otherwise the buffer takes the full capacity and FLength alone tells how much of it is text.
    if (capacity != -1 && capacity >= FLength) {
        FBuffer.assign(static_cast<std::size_t>(capacity), '\0');
        FBuffer.replace(0, text.size(), text);
    } else {
        FBuffer.assign(text);
    }
}

// `text` must not point into this object's own buffer, since growing may move the buffer before
// the copy. FastReplace works from a copy for this reason.
void TQblFastString::Add(std::string_view text) {
    if (text.empty()) return;
    const std::size_t needed = static_cast<std::size_t>(FLength) + text.size();
    if (FBuffer.empty())
        FBuffer.resize(text.size());
    else if (needed > FBuffer.size())
        FBuffer.resize(needed * 2);
    FBuffer.replace(static_cast<std::size_t>(FLength), text.size(), text);
    FLength = static_cast<std::int32_t>(needed);
}

void TQblFastString::AddFmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AddFmtV(format, args);
    va_end(args);
}

void TQblFastString::AddFmtV(const char* format, va_list args) {
    if (!format || !*format) return;
    // Numbers in built text use "." whatever the locale of the thread.
    locale_t previous = uselocale(QblStrings::NumericCLocale());
    // An empty buffer or a very long format takes the exact way: measure first, then format into a
    // string of the right size. The other way writes directly into the buffer and limits the
    // result.
    if (FBuffer.empty() || std::strlen(format) > 3072) {
        va_list copy;
        // The measuring call uses up its argument list, so it gets a copy and `args` stays fresh
        // for the real formatting.
        va_copy(copy, args);
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        // Zero means an empty result and a negative value a formatting error; in both cases
        // nothing is added.
        if (n > 0) {
            std::string s(static_cast<std::size_t>(n) + 1, '\0');
            std::vsnprintf(s.data(), s.size(), format, args);
            s.resize(static_cast<std::size_t>(n));
            uselocale(previous);
            Add(s);
            return;
        }
    } else {
        constexpr int Limit = 4094;
        // Room for the largest result and its NUL is made beforehand, because vsnprintf writes
        // straight behind the present text.
        if (FBuffer.size() < static_cast<std::size_t>(FLength) + Limit + 1)
            FBuffer.resize(static_cast<std::size_t>(FLength) + Limit + 1);
        int n = std::vsnprintf(FBuffer.data() + FLength, Limit + 1, format, args);
        // vsnprintf returns the length the full text would have had, not what it wrote. With n =
        // 5000 only 4094 bytes are in the buffer, so the length must grow by no more than that.
        if (n > 0) FLength += std::min(n, Limit);
    }
    uselocale(previous);
}

void TQblFastString::FastReplace(char c, std::string_view replacement) {
    // The text is rebuilt in the same buffer, which the first Add already overwrites, so the
    // original must be copied first.
    const std::string copy = FBuffer.substr(0, static_cast<std::size_t>(FLength));
    FLength = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != c) continue;
        Add(std::string_view(copy).substr(last, i - last));
        Add(replacement);
        last = i + 1;
    }
    // Adds what follows the last match, or the whole text when there was none.
    Add(std::string_view(copy).substr(last));
}

void TQblFastString::FastReplace(std::string_view chars, const TStringArray& replacements) {
    if (chars.empty()) return;
    // Must use the same unsigned order as CharPos, which relies on this flag to reject characters
    // early.
    const bool sorted = std::is_sorted(chars.begin(), chars.end(), [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    });
    const unsigned char lo = static_cast<unsigned char>(chars.front());
    const unsigned char hi = static_cast<unsigned char>(chars.back());
    const std::string copy = FBuffer.substr(0, static_cast<std::size_t>(FLength));
    FLength = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(copy[i]);
        // With sorted characters most of the text can usually be passed over by this range test
        // alone; unsorted ones need a search for every byte.
        if (sorted && (u < lo || u > hi)) continue;
        const int k = QblStrings::CharPos(copy[i], chars, -1, sorted);
        if (k <= 0) continue;
        Add(std::string_view(copy).substr(last, i - last));
        // The character at position k is replaced by the entry with the same position. Where the
        // array is too short the character is just removed.
        if (static_cast<std::size_t>(k - 1) < replacements.size()) Add(replacements[static_cast<std::size_t>(k - 1)]);
        last = i + 1;
    }
    Add(std::string_view(copy).substr(last));
}

const std::string& TQblFastString::GetText() {
    // Cuts off the spare room, so the returned reference shows exactly the text. It stays bound to
    // the live buffer and changes with the next Add; that Add must also enlarge the buffer again.
    FBuffer.resize(static_cast<std::size_t>(FLength));
    return FBuffer;
}

// ---- TWildCardMatcher

namespace {
// Turns UTF-8 into one upper-case code per character, so that matching ignores case and "?" stands
// for a whole character, not a byte.
std::u32string UpperChars(std::string_view text) {
    std::u32string r;
    for (std::size_t i = 0; i < text.size();) {
        Sys::Utf8Char ch = Sys::DecodeUtf8(text, i);
        r += Sys::UpperChar(ch.Code);
        i += ch.Length;
    }
    return r;
}
} // namespace

void TWildCardMatcher::SetMask(const std::string& mask) {
    // An unchanged mask needs no new evaluation, since FResult already belongs to the present mask
    // and target.
    if (mask == FMask) return;
    FMask = mask;
    FUpMask = UpperChars(mask);
    // Counts characters, not bytes, because the matching positions index the converted string.
    FMaskLen = static_cast<int>(FUpMask.size());
    Evaluate();
}

void TWildCardMatcher::SetTarget(const std::string& target) {
    if (target == FTarget) return;
    FTarget = target;
    FUpTarget = UpperChars(target);
    FTargetLen = static_cast<int>(FUpTarget.size());
    Evaluate();
}

// Sets both texts before evaluating once, where SetMask followed by SetTarget could evaluate
// twice, the first time with a mismatched pair.
bool TWildCardMatcher::Rematch(const std::string& mask, const std::string& target) {
    FMask = mask;
    FUpMask = UpperChars(mask);
    FMaskLen = static_cast<int>(FUpMask.size());
    FTarget = target;
    FUpTarget = UpperChars(target);
    FTargetLen = static_cast<int>(FUpTarget.size());
    Evaluate();
    return FResult;
}

bool TWildCardMatcher::Match(const std::string& mask, const std::string& target) {
    TWildCardMatcher* m = Rtl::New<TWildCardMatcher>();
    bool r = false;
    try {
        r = m->Rematch(mask, target);
    } catch (...) {
        m->Free();
        throw;
    }
    m->Free();
    return r;
}

void TWildCardMatcher::Evaluate() {
    if (FUpMask.empty()) {
        FResult = FUpTarget.empty();
    } else if (FUpTarget.empty()) {
        FResult = FUpMask == U"*";
    } else if (FUpMask == FUpTarget) {
        FResult = true;
    } else {
        // Positions count from 1 and are shared by the matching methods below, which each move
        // them forward; they must start here at the beginning of both texts.
        FMaskPos = 1;
        FTargetPos = 1;
        FResult = MatchMask();
    }
}

bool TWildCardMatcher::MatchMask() {
    for (;;) {
        // When the mask is used up the match holds only if the target is too: mask "AB" does not
        // match "ABC".
        if (FMaskPos > FMaskLen) return FTargetPos > FTargetLen;
        const char32_t c = FUpMask[static_cast<std::size_t>(FMaskPos - 1)];
        // An asterisk settles the rest of the mask itself, so its answer is final, while the other
        // two cases only consume their part and let the loop go on.
        if (c == U'*') return MatchAsterix();
        if (c == U'?') {
            if (!MatchQuestionMark()) return false;
        } else if (!MatchCharacters()) {
            return false;
        }
    }
}

bool TWildCardMatcher::MatchAsterix() {
    const auto maskAt = [&](int pos) { return FUpMask[static_cast<std::size_t>(pos - 1)]; };
    while (FMaskPos <= FMaskLen && maskAt(FMaskPos) == U'*') ++FMaskPos;
    if (FMaskPos > FMaskLen) {
        FTargetPos = FTargetLen + 1;
        return true;
    }
    if (maskAt(FMaskPos) == U'?') {
        if (FMaskPos == FMaskLen) {
            // A "?" that ends the mask behind an asterisk needs at least one remaining character:
            // "A*?" matches "AB" but not "A".
            const bool any = FTargetPos <= FTargetLen;
            FTargetPos = FTargetLen + 1;
            ++FMaskPos;
            return any;
        }
        if (FTargetPos > FTargetLen) return false;
        ++FTargetPos;
        // The "?" was not the last mask character, so the next position exists and can be read
        // without another test.
        ++FMaskPos;
        const char32_t next = maskAt(FMaskPos);
        if (next == U'*' || next == U'?') return MatchMask();
    }
    const char32_t c = maskAt(FMaskPos);
    for (int p = FTargetPos; p <= FTargetLen; ++p)
        if (FUpTarget[static_cast<std::size_t>(p - 1)] == c) {
            FTargetPos = p;
            return MatchMask();
        }
    return false;
}

bool TWildCardMatcher::MatchQuestionMark() {
    // "?" needs a character to stand for, so it fails at the end of the target.
    if (FTargetPos > FTargetLen) return false;
    ++FMaskPos;
    ++FTargetPos;
    return true;
}

bool TWildCardMatcher::MatchCharacters() {
    FindNextWildCharPos();
    // The literal run ends before the next wildcard, or at the mask's end when there is none. For
    // "AB*" from position 1 the wildcard is at 3, so two characters are compared in one step.
    const int end = FWildPos ? FWildPos : FMaskLen + 1;
    const int len = end - FMaskPos;
    // Fails when fewer target characters remain than the run needs; the positions are moved only
    // after a full match.
    if (FTargetPos + len - 1 > FTargetLen) return false;
    if (FUpMask.compare(static_cast<std::size_t>(FMaskPos - 1), static_cast<std::size_t>(len), FUpTarget,
                        static_cast<std::size_t>(FTargetPos - 1), static_cast<std::size_t>(len)) != 0)
        return false;
    FMaskPos += len;
    FTargetPos += len;
    return true;
}

void TWildCardMatcher::FindNextWildCharPos() {
    // Zero means no wildcard follows, which is unambiguous because positions start at 1.
    FWildPos = 0;
    FWildChar = 0;
    for (int p = FMaskPos; p <= FMaskLen; ++p) {
        const char32_t c = FUpMask[static_cast<std::size_t>(p - 1)];
        if (c == U'*' || c == U'?') {
            FWildPos = p;
            FWildChar = c;
            return;
        }
    }
}

} // namespace BaseRuntime
