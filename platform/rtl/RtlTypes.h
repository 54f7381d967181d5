#pragma once
// Basic types that stand in for the platform's run-time library: GUIDs, result codes, limits.

#include <cstdint>
#include <string>
#include <string_view>

namespace Rtl {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr std::int32_t MaxInt = 2147483647;

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

// Fixed point with four decimals: the value times 10000 in 64 bits.
struct Currency {
    std::int64_t Scaled = 0;
    static constexpr Currency FromScaled(std::int64_t scaled) { return Currency{scaled}; }
    // Rounds half to even to the fourth decimal; raises EOverflow outside the 64-bit range.
    static Currency FromDouble(double value);
    constexpr double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
    friend constexpr bool operator==(Currency a, Currency b) { return a.Scaled == b.Scaled; }
    friend constexpr bool operator<(Currency a, Currency b) { return a.Scaled < b.Scaled; }
};

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::uint8_t D4[8] = {};

    friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
        if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i]) return false;
        return true;
    }
    friend constexpr bool operator<(const TGUID& a, const TGUID& b) {
        if (a.D1 != b.D1) return a.D1 < b.D1;
        if (a.D2 != b.D2) return a.D2 < b.D2;
        if (a.D3 != b.D3) return a.D3 < b.D3;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i]) return a.D4[i] < b.D4[i];
        return false;
    }

    bool IsNull() const { return *this == TGUID{}; }
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    std::string ToString() const;
    // Accepts the braced form; throws EConvertError for anything else.
    static TGUID FromString(std::string_view text);
    // A fresh random GUID (version 4).
    static TGUID Create();
};

namespace detail {
consteval std::uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    throw "invalid hex digit in GUID literal";
}
consteval std::uint32_t HexField(const char* s, int pos, int len) {
    std::uint32_t v = 0;
    for (int i = 0; i < len; ++i) v = v * 16 + HexDigit(s[pos + i]);
    return v;
}
} // namespace detail

// Compile-time GUID from its braced text: MakeGUID("{C1B37422-AA61-11D4-96F5-00104B2EE61C}").
template <std::size_t N>
consteval TGUID MakeGUID(const char (&s)[N]) {
    static_assert(N == 39, "GUID literal must have the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw "malformed GUID literal";
    TGUID g;
    g.D1 = detail::HexField(s, 1, 8);
    g.D2 = static_cast<std::uint16_t>(detail::HexField(s, 10, 4));
    g.D3 = static_cast<std::uint16_t>(detail::HexField(s, 15, 4));
    g.D4[0] = static_cast<std::uint8_t>(detail::HexField(s, 20, 2));
    g.D4[1] = static_cast<std::uint8_t>(detail::HexField(s, 22, 2));
    for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(detail::HexField(s, 25 + 2 * i, 2));
    return g;
}

inline constexpr TGUID NullGUID{};

} // namespace Rtl
