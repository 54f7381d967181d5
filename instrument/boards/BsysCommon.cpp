#include "instrument/boards/BsysCommon.h"

#include <cstdio>
#include <cstring>

namespace Boards {

bool ParseDottedIPv4(const char* text, std::uint32_t& address) {
    if (!text) return false;
    std::uint32_t result = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part && *p++ != '.') return false;
        if (*p < '0' || *p > '9') return false;
        unsigned v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) {
            v = v * 10 + unsigned(*p++ - '0');
            ++digits;
        }
        if (v > 255 || digits > 3) return false;
        result = (result << 8) | v;
    }
    if (*p) return false;
    address = result;
    return true;
}

std::string DottedIPv4(std::uint32_t a) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return buf;
}

void CopyOut(char* out, std::size_t capacity, const std::string& text) {
    if (!out || !capacity) return;
    std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace Boards
