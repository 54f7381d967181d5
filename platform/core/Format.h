#pragma once
// Formatting with the platform's format strings: "%" ["index:"] ["-"] [width] ["." precision] type, with the
// types d (decimal; precision = least digits), u (unsigned), x (upper-case hexadecimal), s (text; precision =
// most characters), f (fixed, 2 decimals unless a precision is given), n (as f with thousands separators),
// e (scientific), g (shortest), p (pointer) and "%%" for a percent sign. Width and precision may be "*" (taken
// from the arguments). The decimal separator is "." whatever the locale. A format that does not fit its
// arguments raises Rtl::EConvertError "Format '<format>' invalid or incompatible with argument".

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class TFormatArg {
public:
    enum Kind { kInt, kUInt, kFloat, kText, kPointer };
    TFormatArg(int v) : FKind(kInt), FInt(v) {}
    TFormatArg(long v) : FKind(kInt), FInt(v) {}
    TFormatArg(long long v) : FKind(kInt), FInt(v) {}
    TFormatArg(unsigned v) : FKind(kUInt), FUInt(v) {}
    TFormatArg(unsigned long v) : FKind(kUInt), FUInt(v) {}
    TFormatArg(unsigned long long v) : FKind(kUInt), FUInt(v) {}
    TFormatArg(double v) : FKind(kFloat), FFloat(v) {}
    TFormatArg(const char* v) : FKind(kText), FText(v ? v : "") {}
    TFormatArg(std::string_view v) : FKind(kText), FText(v) {}
    TFormatArg(const std::string& v) : FKind(kText), FText(v) {}
    TFormatArg(const void* v) : FKind(kPointer), FPointer(v) {}

    Kind GetKind() const { return FKind; }
    long long AsInt() const { return FKind == kUInt ? static_cast<long long>(FUInt) : FInt; }
    unsigned long long AsUInt() const { return FKind == kInt ? static_cast<unsigned long long>(FInt) : FUInt; }
    double AsFloat() const { return FFloat; }
    std::string_view AsText() const { return FText; }
    const void* AsPointer() const { return FPointer; }
    // Whether a negative value came from a 32-bit type (hexadecimal shows such values in 8 digits).
    bool IsNarrowInt() const { return FKind == kInt && FInt >= INT32_MIN && FInt <= INT32_MAX; }

private:
    Kind FKind;
    long long FInt = 0;
    unsigned long long FUInt = 0;
    double FFloat = 0;
    std::string_view FText;
    const void* FPointer = nullptr;
};

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args);
// The same with arguments counted at run time.
std::string Format(std::string_view pattern, const std::vector<TFormatArg>& args);
inline std::string Format(std::string_view pattern) { return Format(pattern, {}); }

} // namespace Core
