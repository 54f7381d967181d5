#pragma once
// The one rule by which the XML text writers escape non-ASCII text: a UTF-8 text is taken character by
// character, and a character that is escaped is written as a reference to its code point. A byte that is not
// part of valid UTF-8, and each byte of a character XML does not allow (U+FFFE, U+FFFF), stands alone as the
// code of its value, so an escaper writes it as a two-digit reference and no byte is lost on writing.

#include <cstddef>
#include <string>
#include <string_view>

namespace Sys {

struct XmlTextUnit {
    char32_t Code = 0;      // the code point, or the byte's value for a lone byte
    std::size_t Length = 0; // bytes taken from the text
};
// The unit at `pos` (pos < text.size()).
XmlTextUnit NextXmlTextUnit(std::string_view text, std::size_t pos);
// "&#x", the code in upper-case hexadecimal with at least two digits, ";": "&#x0B;", "&#xE4;", "&#x20AC;".
void AppendXmlCharReference(std::string& out, char32_t code);
// True for a code point that a character reference may name and that has a UTF-8 form: not a surrogate, not
// beyond U+10FFFF.
bool IsUnicodeScalar(char32_t code);

} // namespace Sys
