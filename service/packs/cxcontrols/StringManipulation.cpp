/*
 * Converts numbers, parses replies by a format, splits delimited texts, fills templates and
 * scrambles short texts. Extract and ExtractFix share one parser, ExtractBy, and differ in how it
 * reads floats; the delimiter routines build mostly on Parts, and the template functions loop over
 * FindFormatSequence. Failures detected here leave through RaiseConvert as EConvertError, while
 * DecryptString reports a failed check by returning false. The one shared state is the decimal
 * separator, an atomic read at the time of each conversion. Several routines first cut their input
 * with ZView, so whatever follows a code-0 character does not exist for them.
 */
#include "service/packs/cxcontrols/StringManipulation.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/SysUtils.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace CXControls::StringManipulation {

namespace {

// Reads the separator from a temporary locale object, so the process's global locale stays
// untouched. A separator of several bytes does not fit a char and falls back to '.'. The character
// is copied out before freelocale, because radix points into the locale's data.
char UserDecimalSeparator() {
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    const char c = radix && radix[0] && !radix[1] ? radix[0] : '.';
    freelocale(loc);
    return c;
}

std::atomic<char> gDecimalSeparator{UserDecimalSeparator()};

// The text up to its first code-0 character, as the routines that work on the zero-terminated view see it.
std::string_view ZView(std::string_view s) {
    const std::size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// Fills the first "%s" only; the inserted text is not scanned again, so a "%s" inside user data
// stays as it is.
std::string Replace1(const char* pattern, std::string_view a) {
    std::string p = pattern;
    const std::size_t at = p.find("%s");
    if (at != std::string::npos) p.replace(at, 2, a);
    return p;
}

[[noreturn]] void RaiseConvert(const std::string& message) { throw Rtl::EConvertError(message); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with "." alone: sign, digits, "." with digits, exponent.
bool IsFixNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and "+"
    // fail.
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < t.size() && IsDigit(t[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == t.size();
}

enum class TFloatMode { Locale, Fix };

// The literal text of the format is skipped by length, not compared. For "T=12;5.5" and "T=%d;%f":
// the first "%" is at 2, so reading starts at 2 and runs to the ';' at 4, giving 12; the next "%"
// is one past the ';', so reading resumes at 5 and runs to the end, giving 5.5.
void ExtractBy(std::string_view text, std::string_view format, TExtractTargets targets, TFloatMode mode) {
    const std::string_view s = ZView(text);
    const std::string_view f = ZView(format);
    std::size_t in = 0;
    std::size_t fp = 0;
    std::size_t i = 0;
    for (;;) {
        const std::size_t pct = f.find('%', fp);
        if (pct == std::string_view::npos) return;
        // The first conversion may meet an empty text, so "%s" of "" stores an empty string. Later
        // ones need at least one character left, counted before the literal is skipped: "1;" with
        // "%d;%s" still passes and stores an empty second value.
        if (i > 0 && in >= s.size()) RaiseConvert(Messages::MoreFormatThanData);
        // Must come before targets[i] is read, since the span does no range check of its own.
        if (i >= targets.size()) RaiseConvert(Messages::MoreParamsThanTargets);
        in = std::min(in + (pct - fp), s.size());
        while (in < s.size() && s[in] == ' ') ++in;
        const std::string_view token = f.substr(pct, 2);
        std::size_t end = s.size();
        if (pct + 2 < f.size()) {
            // fp stays on the delimiter, and the read position is later left on the same delimiter
            // in the text. The next round's pct - fp then counts it as literal and steps over both
            // together.
            fp = pct + 2;
            // One character, the one right after the conversion, ends the value. If the text lacks
            // it, the value runs to the end of the text.
            const std::size_t t = s.find(f[fp], in);
            if (t != std::string_view::npos) end = t;
        } else {
            fp = f.size();
        }
        const std::string_view value = s.substr(in, end - in);
        const TExtractTarget& target = targets[i];
        auto wrongTarget = [&] {
            RaiseConvert(Core::Format(Messages::WrongTarget, {static_cast<long long>(i), token}));
        };
        // A value that runs to the end of the text goes through StrToIntSave, which picks out the
        // first integer, so "12 mm" yields 12. A value ended by its delimiter is handed whole to
        // Rtl::StrToInt.
        if (token == "%d") {
            if (target.Kind() != TExtractTarget::tkInteger) wrongTarget();
            *static_cast<std::int32_t*>(target.Ptr()) =
                end == s.size() ? StrToIntSave(s.substr(in)) : Rtl::StrToInt(value);
        } else if (token == "%s" || token == "%o") {
            if (target.Kind() != TExtractTarget::tkString && target.Kind() != TExtractTarget::tkShortString)
                wrongTarget();
            std::string v(value);
            // Either side can impose the 255 limit: the "%o" conversion, or a ShortStr target read
            // with "%s".
            if (token == "%o" || target.Kind() == TExtractTarget::tkShortString)
                if (v.size() > 255) v.resize(255);
            *static_cast<std::string*>(target.Ptr()) = std::move(v);
        } else if (token == "%f" || token == "%e") {
            // In Locale mode the value passes through a double, so the long double target gets no
            // more than double precision; Fix mode parses as long double directly.
            if (target.Kind() != TExtractTarget::tkExtended) wrongTarget();
            *static_cast<long double*>(target.Ptr()) =
                mode == TFloatMode::Fix ? StrToExtFix(value) : static_cast<long double>(LocaleStrToFloat(value));
        } else {
            RaiseConvert(Replace1(Messages::InvalidIdentifier, token));
        }
        in = end;
        ++i;
    }
}

} // namespace

char LocaleDecimalSeparator() { return gDecimalSeparator.load(); }
void SetLocaleDecimalSeparator(char separator) { gDecimalSeparator = separator; }

TCharSet CharSet(std::string_view chars) {
    TCharSet set;
    // The cast matters where char is signed: a character above 127 would otherwise become a huge
    // index and make bitset::set throw.
    for (char c : chars) set.set(static_cast<unsigned char>(c));
    return set;
}

// ---- Fixed decimal point

std::string FormatFix(std::string_view format, std::initializer_list<Core::TFormatArg> args) {
    // The explicit vector selects the other overload; passing args on unchanged would call this
    // one again.
    return FormatFix(format, std::vector<Core::TFormatArg>(args));
}

std::string FormatFix(std::string_view format, const std::vector<Core::TFormatArg>& args) {
    std::string r = Core::Format(format, args);
    const char sep = LocaleDecimalSeparator();
    if (sep != '.')
        for (char& c : r)
            if (c == sep) c = '.';
    return r;
}

long double StrToExtFix(std::string_view s) {
    const std::string t = Rtl::Trim(s);
    long double v = 0;
    // The check comes first because from_chars also accepts "inf" and "nan". It also guarantees
    // that t is not empty when t[0] is read.
    if (IsFixNumber(t)) {
        // from_chars takes a leading '-' but not a '+', so the plus is stepped over.
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        const auto r = std::from_chars(first, t.data() + t.size(), v);
        // A well-formed number outside the range of long double, such as 1e99999, fails here and
        // ends in the same NoFixFloat error.
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    }
    RaiseConvert(Replace1(Messages::NoFixFloat, t));
}

double LocaleStrToFloat(std::string_view s) {
    std::string t = Rtl::Trim(s);
    const char sep = LocaleDecimalSeparator();
    double v = 0;
    // With ',' as separator a '.' must be refused before the replacement below; afterwards "1.5"
    // and "1,5" would look the same.
    bool ok = sep == '.' || t.find('.') == std::string::npos;
    if (ok && sep != '.')
        for (char& c : t)
            if (c == sep) c = '.';
    if (ok) ok = Rtl::TryStrToFloat(t, v);
    // Trims s again instead of using t, whose separators may already have been rewritten, so the
    // message shows the caller's text.
    if (!ok) RaiseConvert("'" + Rtl::Trim(s) + "' is not a valid floating point value");
    return v;
}

double SaveStrToFloat(std::string_view s) {
    std::string t(s);
    const char sep = LocaleDecimalSeparator();
    // The order of this list picks the character, not its position in the text, and just its first
    // occurrence changes. With '.' as separator, "3,5" becomes "3.5".
    if (t.find(sep) == std::string::npos)
        for (char c : std::string_view(".,;:!?^/|@#-")) {
            const std::size_t at = t.find(c);
            if (at != std::string::npos) {
                t[at] = sep;
                break;
            }
        }
    return LocaleStrToFloat(t);
}

// ---- Parsing by format

void Extract(std::string_view s, std::string_view format, TExtractTargets targets) {
    ExtractBy(s, format, targets, TFloatMode::Locale);
}

void ExtractFix(std::string_view s, std::string_view format, TExtractTargets targets) {
    ExtractBy(s, format, targets, TFloatMode::Fix);
}

// Takes the first run of digits and ignores the rest: in "ab-12x7" the '-' at index 2 is followed
// by a digit, j runs from 3 to 5, and "-12" is converted. In "a-b5" the '-' has no digit after it
// and is passed over, giving 5.
std::int32_t StrToIntSave(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool minus = s[i] == '-' && i + 1 < s.size() && IsDigit(s[i + 1]);
        if (!minus && !IsDigit(s[i])) continue;
        std::size_t j = i + (minus ? 1 : 0);
        while (j < s.size() && IsDigit(s[j])) ++j;
        return Rtl::StrToInt(s.substr(i, j - i));
    }
    RaiseConvert(Replace1(Messages::NoInteger, s));
}

// ---- Characters

int CharPos(std::string_view s, const TCharSet& chars, int start) {
    // The result counts from start, not from the beginning of s: in "a;b;c" with ';' and start 3,
    // the match is at index 3 and the result is 3 - 3 + 2 = 2. Add start - 1 to get a position in
    // s.
    if (start < 1 || start > static_cast<int>(s.size())) return 0;
    const std::string_view z = ZView(s);
    for (std::size_t i = static_cast<std::size_t>(start - 1); i < z.size(); ++i)
        if (chars.test(static_cast<unsigned char>(z[i]))) return static_cast<int>(i) - start + 2;
    return 0;
}

int ReplaceChar(std::string& s, char oldChar, char newChar) {
    // Equal characters count as no replacement. ReplaceChars has no such shortcut and counts
    // characters that already equal newChar if the set holds them.
    if (oldChar == newChar) return 0;
    int n = 0;
    for (char& c : s) {
        if (c == '\0') break;
        if (c == oldChar) c = newChar, ++n;
    }
    return n;
}

int ReplaceChars(std::string& s, const TCharSet& chars, char newChar) {
    int n = 0;
    for (char& c : s) {
        if (c == '\0') break;
        if (chars.test(static_cast<unsigned char>(c))) c = newChar, ++n;
    }
    return n;
}

// Works on the full length, past code-0 characters too, unlike ReplaceChar.
std::string DeleteChar(std::string_view s, char c) {
    std::string r;
    for (char x : s)
        if (x != c) r.push_back(x);
    return r;
}

std::string TrimEx(std::string_view s, const TCharSet& chars) {
    // The second loop stops at b, so a text made up of set characters alone ends with b == e and
    // gives an empty string.
    std::size_t b = 0, e = s.size();
    while (b < e && chars.test(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && chars.test(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// ---- Separator-delimited texts

namespace {
// The parts of s between separators (the last one running to the end), left to right, non-overlapping.
std::vector<std::string_view> Parts(std::string_view s, std::string_view sep) {
    // The parts are views into s, so the text behind s must outlive them. The result holds at
    // least one element: "a;;b" gives "a", "", "b", and an empty s gives one empty part.
    std::vector<std::string_view> parts;
    // Without this case an empty separator would match at from again and again, and the loop below
    // would not end.
    if (sep.empty()) {
        parts.push_back(s);
        return parts;
    }
    std::size_t from = 0;
    for (std::size_t at = s.find(sep); at != std::string_view::npos; at = s.find(sep, from)) {
        parts.push_back(s.substr(from, at - from));
        from = at + sep.size();
    }
    parts.push_back(s.substr(from));
    return parts;
}

// The parts that the dismantling routines store: a last empty part (a trailing separator) is not one.
std::vector<std::string_view> StoredParts(std::string_view s, std::string_view sep) {
    if (s.empty()) return {};
    std::vector<std::string_view> parts = Parts(s, sep);
    // Drops one empty part at most: "a;b;" stores "a" and "b", while "a;;" stores "a" and "".
    if (parts.back().empty()) parts.pop_back();
    return parts;
}
} // namespace

// Counts the empty part after a trailing separator: "a;b;" gives 3, although DismantleConcatedStr
// stores 2.
int GetNrOfStrConcated(std::string_view s, std::string_view sep) {
    const std::string_view z = ZView(s);
    if (z.empty()) return 0;
    return static_cast<int>(Parts(z, sep).size());
}

std::string GetLeftSubString(std::string_view s, std::string_view sep) {
    const std::size_t at = sep.empty() ? std::string_view::npos : s.find(sep);
    return std::string(at == std::string_view::npos ? s : s.substr(0, at));
}

// For "a;b;c" it returns "a" and leaves "b;c". The left part must be copied before the trim
// changes s. Without a separator the whole text is returned and s becomes empty, which ends a loop
// that cuts until nothing is left.
std::string CutLeftSubString(std::string& s, std::string_view sep) {
    std::string left = GetLeftSubString(s, sep);
    TrimLeftSubStrings(s, sep, 1);
    return left;
}

// n counts from 1. A missing part and an empty part both give an empty string; GetNrOfStrConcated
// tells them apart.
std::string GetNthSubString(std::string_view s, std::string_view sep, int n) {
    if (n < 1) return {};
    const std::vector<std::string_view> parts = Parts(ZView(s), sep);
    return static_cast<std::size_t>(n) <= parts.size() ? std::string(parts[static_cast<std::size_t>(n - 1)]) : std::string();
}

// Removes n parts with their separators: "a;b;c" with n = 2 moves from to 2, then to 4, and leaves
// "c". With fewer than n separators nothing remains.
void TrimLeftSubStrings(std::string& s, std::string_view sep, int n) {
    if (n < 1) return;
    const std::string_view z = ZView(s);
    std::size_t from = 0;
    for (int k = 0; k < n; ++k) {
        const std::size_t at = sep.empty() ? std::string_view::npos : z.find(sep, from);
        if (at == std::string_view::npos) {
            s.clear();
            return;
        }
        from = at + sep.size();
    }
    // z views the buffer of s, so the remainder is copied into a new string before s is assigned.
    s = std::string(z.substr(from));
}

void TrimRightSubStrings(std::string& s, std::string_view sep, int n) {
    if (n < 1 || s.empty()) return;
    const std::string_view z = ZView(s);
    const std::vector<std::string_view> parts = Parts(z, sep);
    if (parts.size() <= static_cast<std::size_t>(n)) {
        s.clear();
        return;
    }
    // For "a;b;c" and n = 1 this is parts[1], "b", at offset 2 with length 1, so the first 3
    // characters, "a;b", stay. The pointer difference is valid because the parts are views into z.
    const std::string_view& keepLast = parts[parts.size() - 1 - static_cast<std::size_t>(n)];
    s = std::string(z.substr(0, static_cast<std::size_t>(keepLast.data() - z.data()) + keepLast.size()));
}

// Slots beyond the returned count keep their old contents. When the slots run out, the parts
// stored before the error stay written.
int DismantleConcatedStr(std::string_view s, std::string_view sep, std::span<std::string> parts) {
    int n = 0;
    for (std::string_view part : StoredParts(s, sep)) {
        if (static_cast<std::size_t>(n) >= parts.size()) RaiseConvert(Messages::MoreSubstrings);
        parts[static_cast<std::size_t>(n++)] = std::string(part);
    }
    return n;
}

int DismantleConcatedInts(std::string_view s, std::string_view sep, std::span<std::int32_t> ints) {
    int n = 0;
    for (std::string_view part : StoredParts(s, sep)) {
        if (static_cast<std::size_t>(n) >= ints.size()) RaiseConvert(Messages::MoreSubstrings);
        ints[static_cast<std::size_t>(n++)] = Rtl::StrToInt(Rtl::Trim(part));
    }
    return n;
}

// Appends to the list without clearing it; the returned count covers the added parts alone.
int ConcatedStrToStringList(std::string_view s, std::string_view sep, Rtl::TStrings* list) {
    int n = 0;
    for (std::string_view part : StoredParts(s, sep)) {
        list->Add(std::string(part));
        ++n;
    }
    return n;
}

std::string StringListToString(const Rtl::TStrings* list) {
    std::string r;
    for (int i = 0; i < list->Count(); ++i) {
        if (i > 0) r += "\r\n";
        r += list->Strings(i);
    }
    return r;
}

std::string GetLastLineFromListText(std::string_view text) {
    Rtl::TStringList lines;
    lines.SetText(text);
    return lines.Count() > 0 ? lines.Strings(lines.Count() - 1) : std::string();
}

// ---- Templates

void FindFormatSequence(std::string_view s, int start, int& seqPos, int& seqLen, int& index) {
    // Positions count from 1, and seqPos 0 means none found. In "Axis %2:s ok" the 's' of "Axis"
    // is passed over because no '%' is open; then pStart = 6, dStart = dEnd = 7, and the 's' at 9
    // gives seqPos 6, seqLen 4, index 2. "%s" and "%:s" leave index at -1.
    seqPos = 0;
    seqLen = 0;
    index = -1;
    bool inside = false;
    int pStart = 0, dStart = 0, dEnd = 0;
    for (int p = std::max(start, 1); p <= static_cast<int>(s.size()); ++p) {
        const char c = s[static_cast<std::size_t>(p - 1)];
        if (c == '%') {
            // A new '%' restarts the sequence, so in "%%s" the match begins at the second one.
            inside = true;
            pStart = p;
            dStart = dEnd = 0;
        } else if (IsDigit(c)) {
            if (inside && dStart == 0) dStart = p;
        } else if (c == ':') {
            if (dEnd != 0)
                inside = false;
            else if (inside && dStart != 0)
                dEnd = p - 1;
        } else if (c == 's' || c == 'S') {
            if (!inside) continue;
            if (dStart != 0) {
                const int last = dEnd != 0 ? dEnd : p - 1;
                index = 0;
                for (int k = dStart; k <= last; ++k) {
                    const char d = s[static_cast<std::size_t>(k - 1)];
                    if (!IsDigit(d)) break;
                    index = index * 10 + (d - '0');
                    // Stops before an int could overflow. The index is then beyond 1000000, which
                    // FormatFromList handles like any other item past the end of its list.
                    if (index > 1000000) break;
                }
            }
            seqPos = pStart;
            seqLen = p - pStart + 1;
            return;
        } else {
            inside = false;
        }
    }
}

std::string FormatFromList(std::string_view format, const Rtl::TStrings* list, bool appendUnused) {
    std::string r(format);
    if (!list) return r;
    std::vector<bool> used(static_cast<std::size_t>(list->Count()), false);
    int start = 1;
    int running = -1;
    for (;;) {
        int pos, len, index;
        FindFormatSequence(r, start, pos, len, index);
        if (pos == 0) break;
        // A placeholder without a number takes the item after the one used last, numbered or not:
        // "%1:s %s" uses items 1 and 2.
        const int item = index >= 0 ? index : running + 1;
        running = item;
        if (item < list->Count()) {
            const std::string value = list->Strings(item);
            r.replace(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len), value);
            used[static_cast<std::size_t>(item)] = true;
            // Resumes behind the inserted value, so placeholders inside list texts are not
            // expanded and cannot make the loop run on.
            start = pos + static_cast<int>(value.size());
        } else {
            // A placeholder without a matching item stays in the text as written.
            start = pos + len;
        }
    }
    // Items no placeholder used follow on lines of their own: "%1:s" with items "a" and "b" gives
    // "b", a line break, then "a".
    if (appendUnused)
        for (int i = 0; i < list->Count(); ++i)
            if (!used[static_cast<std::size_t>(i)]) r += "\r\n" + list->Strings(i);
    return r;
}

std::string FormatFromListText(std::string_view format, std::string_view listText, bool appendUnused) {
    Rtl::TStringList list;
    list.SetText(listText);
    return FormatFromList(format, &list, appendUnused);
}

std::string FormatFromStringArray(std::string_view format, std::span<const std::string> strings) {
    Rtl::TStringList list;
    for (const std::string& s : strings) list.Add(s);
    return FormatFromList(format, &list, true);
}

// ---- The reversible scrambler

namespace {
constexpr unsigned kCheckModulus = 251;
// Divides filler from text. Fillers are letters and digits, so the first marker found on decoding
// is the inserted one, even if the text itself contains this character.
constexpr char kMarker = '\x01';

// The sum is taken over unsigned bytes, so it does not depend on the signedness of char; no bytes
// give 0.
char CheckChar(std::string_view t) {
    unsigned sum = 0;
    for (char c : t) sum += static_cast<unsigned char>(c);
    return static_cast<char>(sum % kCheckModulus);
}

char RandomFiller() {
    for (;;) {
        const char c = static_cast<char>(Rtl::Random(256));
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c)) return c;
    }
}

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Name as the password key: its first "*" deleted and a-z upper-cased.
std::string PasswordKey(std::string_view name) {
    std::string key(name);
    const std::size_t star = key.find('*');
    if (star != std::string::npos) key.erase(star, 1);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}
} // namespace

// Layout before the key is applied: check character, filler, marker, text. With s = "ab", no key,
// len = 12 and no random fill, target is 5, two fillers make "ba", marker, "ab", the byte sum 391
// % 251 is 140, and the result is "8c6261016162". len is a minimum: longer texts are not cut, and
// an odd len rounds down.
void EncryptString(std::string& s, std::string_view key, int len, bool randomFill) {
    std::string t = kMarker + s;
    const int target = len / 2 - 1;
    char cycle = 'a';
    while (static_cast<int>(t.size()) < target) {
        char filler;
        if (randomFill) {
            filler = RandomFiller();
        } else {
            filler = cycle;
            cycle = cycle == 'y' ? 'a' : static_cast<char>(cycle + 1);
        }
        t.insert(t.begin(), filler);
    }
    // The check covers filler, marker and text, and is taken before the key is applied, so
    // DecryptString must undo the key before comparing.
    t.insert(t.begin(), CheckChar(t));
    static const char hex[] = "0123456789abcdef";
    std::string r;
    r.reserve(t.size() * 2);
    for (std::size_t p = 0; p < t.size(); ++p) {
        auto b = static_cast<unsigned char>(t[p]);
        // The key repeats over the bytes, starting at the check character; DecryptString must use
        // the same position p to undo it.
        if (!key.empty()) b ^= static_cast<unsigned char>(key[p % key.size()]);
        r.push_back(hex[b >> 4]);
        r.push_back(hex[b & 15]);
    }
    s = std::move(r);
}

// Changes s only when the check matches. An empty s succeeds, because the default check '\0'
// equals the sum of no bytes. An odd last digit is ignored.
bool DecryptString(std::string& s, std::string_view key) {
    std::string t;
    for (std::size_t p = 0; 2 * p + 1 < s.size(); ++p) {
        const int hi = HexDigit(s[2 * p]), lo = HexDigit(s[2 * p + 1]);
        // A pair that is not hexadecimal counts as byte 32 instead of ending the loop; the check
        // character decides about the whole text.
        unsigned b = hi < 0 || lo < 0 ? 32u : static_cast<unsigned>(hi * 16 + lo);
        if (!key.empty()) b ^= static_cast<unsigned char>(key[p % key.size()]);
        t.push_back(static_cast<char>(b & 0xFF));
    }
    const char check = t.empty() ? '\0' : t[0];
    if (!t.empty()) t.erase(0, 1);
    if (check != CheckChar(t)) return false;
    const std::size_t marker = t.find(kMarker);
    if (marker != std::string::npos) t.erase(0, marker + 1);
    s = std::move(t);
    return true;
}

std::string CryptPW(std::string_view name, std::string_view text) {
    std::string s(text);
    // A text of up to 8 characters gives exactly 20 digits: check, filler, marker and text fill 10
    // bytes. With random filler, the same short text can give different results from call to call.
    EncryptString(s, PasswordKey(name), 20, true);
    return s;
}

// The key comes from what follows the first '.' in name, at most 100 characters, so "x.user" reads
// what CryptPW wrote for "user". A text that fails the check is returned unchanged.
std::string DeCryptPW(std::string_view name, std::string_view scrambled) {
    std::string_view n = name;
    const std::size_t dot = n.find('.');
    if (dot != std::string_view::npos) n = n.substr(dot + 1, 100);
    std::string s(scrambled);
    if (!DecryptString(s, PasswordKey(n))) return std::string(scrambled);
    return s;
}

// Compares decoded texts, since random filler can make two results for the same text differ. A
// text that fails the check takes part as it stands.
bool ComparePW(std::string_view name, std::string_view a, std::string_view b) {
    return DeCryptPW(name, a) == DeCryptPW(name, b);
}

} // namespace CXControls::StringManipulation
