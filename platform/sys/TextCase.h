#pragma once
// Text case rules of the platform over UTF-8 strings.
//
// "Locale" case rules are simple Unicode case mapping of the decoded text, the same on every machine whatever
// the process locale. Bytes that are not valid UTF-8 pass through unchanged and compare only with themselves.

#include <cstddef>
#include <string>
#include <string_view>

namespace Sys {

// One decoded character: its code point and how many bytes it took. An invalid byte decodes, alone, to
// 0xDC00 + byte (a lone surrogate, which no valid text holds), and encodes back to the same byte.
struct Utf8Char {
    char32_t Code = 0;
    std::size_t Length = 0;
};
Utf8Char DecodeUtf8(std::string_view text, std::size_t pos);
void AppendUtf8(std::string& out, char32_t code);

char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Case-insensitive order and equality under the upper-case mapping.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// ASCII-only case rules: only a-z and A-Z fold.
char UpperAscii(char c);
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Case-folded search on the original text. MatchFoldedAt gives the number of bytes of `text` from `pos` that
// match `pattern` under the upper-case mapping (npos when it does not start there); the byte counts of the two
// may differ. FindFolded gives the first (FindFoldedLast the last) byte offset at or after `from` where the
// pattern starts, npos when none; `matchLength` receives the matched byte count in `text`.
inline constexpr std::size_t npos = std::string_view::npos;
std::size_t MatchFoldedAt(std::string_view text, std::size_t pos, std::string_view pattern);
std::size_t FindFolded(std::string_view text, std::string_view pattern, std::size_t from, std::size_t& matchLength);
std::size_t FindFoldedLast(std::string_view text, std::string_view pattern, std::size_t& matchLength);

} // namespace Sys
