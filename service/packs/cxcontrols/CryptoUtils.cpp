/*
 * Turns an integer into fixed-width hexadecimal text, filled from the right, so 0x1AF in two
 * digits gives af.
 */
#include "service/packs/cxcontrols/CryptoUtils.h"

namespace CXControls::CryptoUtils {

std::string IntToHex(std::uint64_t value, std::uint8_t digits) {
    static const char hex[] = "0123456789abcdef";
    std::string r(digits, '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) r[static_cast<std::size_t>(i)] = hex[value & 15];
    return r;
}

} // namespace CXControls::CryptoUtils
