/*
 * Folds and searches UTF-8 text by decoding one character at a time, mapping its code point and
 * then re-encoding or comparing the result. DecodeUtf8 sets the pace: callers advance by the
 * Length it returns, so a malformed byte costs one step and travels on as a value in
 * 0xDC80..0xDCFF that the mappings leave alone and AppendUtf8 turns back into the byte. Comparison
 * and search fold on the fly, so offsets refer to the caller's text. The ASCII functions work byte
 * by byte without decoder or locale.
 */
#include "platform/sys/TextCase.h"

#include <locale.h>
#include <wctype.h>

namespace Sys {

namespace {

// The case tables of the C.UTF-8 locale: full Unicode simple mappings, independent of the process locale.
locale_t CaseLocale() {
    // Built on first use, under the thread-safe initialisation of local statics, and kept for the
    // life of the process because every mapping call shares it.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

// The range starts at 0xDC80 because bytes below 0x80 always decode as themselves.
bool IsEscapedByte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

} // namespace

// Needs pos < s.size(), since the first byte is read unchecked. For E2 82 AC the lead gives 2, the
// next byte makes 0x82 and the last 0x20AC.
Utf8Char DecodeUtf8(std::string_view s, std::size_t pos) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c0 = b(pos);
    const Utf8Char invalid{static_cast<char32_t>(0xDC00 + c0), 1};
    if (c0 < 0x80) return {c0, 1};
    std::size_t len;
    char32_t cp;
    // C0 and C1 could only begin overlong two-byte forms. Leaving them out here is why the
    // overlong test below covers lengths 3 and 4 only.
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        len = 2;
        cp = c0 & 0x1F;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        len = 3;
        cp = c0 & 0x0F;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        len = 4;
        cp = c0 & 0x07;
    } else {
        return invalid;
    }
    if (pos + len > s.size()) return invalid;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char c = b(pos + i);
        // A failure consumes just the lead byte, so a good character after it survives: E4
        // followed by "x" yields the byte E4, then "x".
        if ((c & 0xC0) != 0x80) return invalid;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return invalid;
    return {cp, len};
}

void AppendUtf8(std::string& out, char32_t c) {
    // Must come before the range tests, or the value would be written as a three-byte surrogate
    // instead of its one byte.
    if (IsEscapedByte(c)) {
        out += static_cast<char>(c - 0xDC00);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t UpperChar(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (IsEscapedByte(c)) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), CaseLocale()));
}

char32_t LowerChar(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (IsEscapedByte(c)) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), CaseLocale()));
}

static std::string MapText(std::string_view text, char32_t (*map)(char32_t)) {
    std::string out;
    // Only an estimate: a mapped character may need a different number of bytes than its source.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Utf8Char ch = DecodeUtf8(text, i);
        AppendUtf8(out, map(ch.Code));
        i += ch.Length;
    }
    return out;
}

std::string AnsiUpperCase(std::string_view text) { return MapText(text, UpperChar); }
std::string AnsiLowerCase(std::string_view text) { return MapText(text, LowerChar); }

// Orders by upper-cased code point, so "_" (0x5F) sorts after the ASCII letters, which fold to
// 0x41..0x5A. When one text is a prefix of the other, the shorter comes first.
int AnsiCompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        Utf8Char x = DecodeUtf8(a, i), y = DecodeUtf8(b, j);
        char32_t ux = UpperChar(x.Code), uy = UpperChar(y.Code);
        if (ux != uy) return ux < uy ? -1 : 1;
        i += x.Length;
        j += y.Length;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Bytes of multi-byte characters lie outside a-z whether char is signed or not, so UTF-8 text
// stays intact.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

std::string LowerCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Folding bytes never changes the length, so unequal sizes settle it.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::size_t MatchFoldedAt(std::string_view text, std::size_t pos, std::string_view pattern) {
    std::size_t i = pos, j = 0;
    while (j < pattern.size()) {
        if (i >= text.size()) return npos;
        Utf8Char x = DecodeUtf8(text, i), y = DecodeUtf8(pattern, j);
        if (UpperChar(x.Code) != UpperChar(y.Code)) return npos;
        i += x.Length;
        j += y.Length;
    }
    // Counted in the text, not the pattern: the two-byte U+017F matches a one-byte "s", since both
    // upper-case to "S". An empty pattern gives 0.
    return i - pos;
}

std::size_t FindFolded(std::string_view text, std::string_view pattern, std::size_t from, std::size_t& matchLength) {
    matchLength = 0;
    if (pattern.empty()) return npos;
    // Steps by whole characters so that no match begins inside one. For the same reason `from`
    // should lie on a character boundary; at or past the end it finds nothing.
    for (std::size_t i = from; i < text.size(); i += DecodeUtf8(text, i).Length) {
        std::size_t n = MatchFoldedAt(text, i, pattern);
        if (n != npos) {
            matchLength = n;
            return i;
        }
    }
    return npos;
}

std::size_t FindFoldedLast(std::string_view text, std::string_view pattern, std::size_t& matchLength) {
    matchLength = 0;
    std::size_t found = npos;
    if (pattern.empty()) return npos;
    // Scans forward and keeps the latest hit, overlapping ones included: "aa" in "aaa" is found at
    // 1.
    for (std::size_t i = 0; i < text.size(); i += DecodeUtf8(text, i).Length) {
        std::size_t n = MatchFoldedAt(text, i, pattern);
        if (n != npos) {
            found = i;
            matchLength = n;
        }
    }
    return found;
}

} // namespace Sys
