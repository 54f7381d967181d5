/*
 * Splits text into units for XML escaping and formats character references, relying on DecodeUtf8
 * to mark malformed bytes.
 */
#include "platform/sys/XmlText.h"

#include "platform/sys/TextCase.h"

namespace Sys {

XmlTextUnit NextXmlTextUnit(std::string_view text, std::size_t pos) {
    const Utf8Char c = DecodeUtf8(text, pos);
    const bool invalidByte = c.Code >= 0xDC80 && c.Code <= 0xDCFF;
    if (invalidByte || c.Code == 0xFFFE || c.Code == 0xFFFF)
        return {static_cast<unsigned char>(text[pos]), 1};
    return {c.Code, c.Length};
}

void AppendXmlCharReference(std::string& out, char32_t code) {
    // Digits are collected lowest first and written out backwards: 0xB stores "B", then the
    // padding "0", and prints "0B". Eight digits hold any 32-bit code.
    static const char hex[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    do {
        digits[n++] = hex[code & 15];
        code >>= 4;
    } while (code != 0 && n < 8);
    if (n < 2) digits[n++] = '0';
    out += "&#x";
    while (n > 0) out += digits[--n];
    out += ';';
}

bool IsUnicodeScalar(char32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

} // namespace Sys
