/*
 * Expands a format string in one pass from left to right: plain characters are copied, and a
 * specifier is parsed into index, alignment, width, precision and type, then turned into text and
 * padded. One cursor into the argument list is shared by the specifiers and the "*" fields, so the
 * order in which they take arguments matters. Numbers are rendered by the C library and then
 * corrected for separator, grouping and exponent length. A missing argument or one of the wrong
 * kind ends in an exception; arguments left over are ignored.
 */
#include "platform/core/Format.h"

#include "platform/rtl/Exceptions.h"

#include <cstdio>
#include <vector>

namespace Core {

namespace {

// Being noreturn matters to the callers: the floating-point branch leaves its value unset on the
// path that ends here. The message quotes the whole pattern, not the failing specifier.
[[noreturn]] void Invalid(std::string_view pattern) {
    throw Rtl::EConvertError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// A width of zero or less means no padding, and text longer than the width is never cut. The width
// counts bytes, so a multi-byte UTF-8 character uses up more than one column.
std::string Pad(std::string s, int width, bool left) {
    if (width > 0 && static_cast<int>(s.size()) < width) {
        std::string fill(static_cast<std::size_t>(width) - s.size(), ' ');
        s = left ? s + fill : fill + s;
    }
    return s;
}

// The format must take an int precision and then a double, as in "%.*f". snprintf returns the
// length it needed, so a result too long for the buffer, such as one with 600 decimals, is printed
// again into a vector with one more byte for the terminator.
std::string Printf(const char* fmt, int prec, double v) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, fmt, prec, v);
    if (n < 0) return {};
    if (n < static_cast<int>(sizeof buf)) return std::string(buf, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), fmt, prec, v);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

// The C library writes the locale's separator; numbers here always use ".".
std::string FixSeparator(std::string s) {
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

// Expects "." as the decimal separator and must therefore run after FixSeparator, which would also
// turn the commas added here into points. In "-1234567.50" a comma follows a digit when 6 or 3
// integer digits remain, giving "-1,234,567.50".
std::string Thousands(const std::string& fixed) {
    std::size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    std::size_t dot = fixed.find('.');
    std::size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    std::size_t digits = intEnd - start;
    for (std::size_t i = 0; i < digits; ++i) {
        out += fixed[start + i];
        std::size_t left = digits - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += fixed.substr(intEnd);
    return out;
}

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> list) {
    return Format(pattern, std::vector<TFormatArg>(list));
}

std::string Format(std::string_view pattern, const std::vector<TFormatArg>& args) {
    std::string out;
    std::size_t next = 0;
    // Hands out the argument under the cursor and moves on; running past the end is a format
    // error.
    auto take = [&]() -> const TFormatArg& {
        if (next >= args.size()) Invalid(pattern);
        return args[next++];
    };
    // Reads a width or precision at position i and leaves i behind it; -1 means none was given. A
    // "*" uses up an argument before the value does: "%*.*f" with 8, 2 and 3.14159 gives "3.14"
    // padded to 8 characters.
    auto number = [&](std::size_t& i) -> int {
        if (i < pattern.size() && pattern[i] == '*') {
            ++i;
            const TFormatArg& a = take();
            if (a.GetKind() != TFormatArg::kInt && a.GetKind() != TFormatArg::kUInt) Invalid(pattern);
            return static_cast<int>(a.AsInt());
        }
        int v = -1;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
            v = (v < 0 ? 0 : v * 10) + (pattern[i] - '0');
            // Checked after each digit, so v cannot overflow however many digits follow.
            if (v > 100000) Invalid(pattern);
            ++i;
        }
        return v;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= pattern.size()) Invalid(pattern);
        if (pattern[i] == '%') {
            out += '%';
            continue;
        }
        // An index ("%1:s") chooses the argument; later specifiers go on from it.
        {
            // Looks ahead with j because digits here may be an index or a width. Only a colon
            // after them commits the move; in "%5d" i stays put and the 5 is read again as the
            // width. After "%1:s" the cursor stands at argument 2, and an index beyond the list is
            // caught by take.
            std::size_t j = i;
            std::size_t index = 0;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && index < 100000)
                index = index * 10 + static_cast<std::size_t>(pattern[j++] - '0');
            if (j > i && j < pattern.size() && pattern[j] == ':') {
                next = index;
                i = j + 1;
            }
        }
        bool left = false;
        if (i < pattern.size() && pattern[i] == '-') {
            left = true;
            ++i;
        }
        int width = number(i);
        int prec = -1;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            prec = number(i);
            // A point without digits, or a negative "*" value, counts as precision zero, which the
            // type branches tell apart from -1, no precision.
            if (prec < 0) prec = 0;
        }
        if (i >= pattern.size()) Invalid(pattern);
        // Setting this bit makes ASCII letters lower-case, so "%D" and "%d" are the same type.
        char type = static_cast<char>(pattern[i] | 0x20);
        const TFormatArg& a = take();
        bool isInt = a.GetKind() == TFormatArg::kInt || a.GetKind() == TFormatArg::kUInt;
        std::string s;
        switch (type) {
        case 'd':
        case 'u': {
            if (!isInt) Invalid(pattern);
            bool neg = type == 'd' && a.GetKind() == TFormatArg::kInt && a.AsInt() < 0;
            // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
            // positive counterpart does not fit a long long.
            unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(a.AsInt()) : a.AsUInt();
            // Shows -1 as 4294967295 instead of the 20-digit 64-bit value. The test goes by the
            // value and not by the argument's type, so -1 passed as a long long is shown the same
            // way.
            if (type == 'u' && a.GetKind() == TFormatArg::kInt && a.AsInt() < 0 && a.IsNarrowInt())
                mag = static_cast<std::uint32_t>(a.AsInt());
            s = std::to_string(mag);
            // Zeros go in before the sign, so the precision counts digits alone: "%.3d" with -5
            // gives "-005".
            if (prec > 0 && static_cast<int>(s.size()) < prec) s.insert(0, static_cast<std::size_t>(prec) - s.size(), '0');
            if (neg) s.insert(0, "-");
            break;
        }
        case 'x': {
            if (!isInt) Invalid(pattern);
            unsigned long long v = a.AsUInt();
            if (a.GetKind() == TFormatArg::kInt && a.AsInt() < 0 && a.IsNarrowInt())
                v = static_cast<std::uint32_t>(a.AsInt());
            char buf[32];
            std::snprintf(buf, sizeof buf, "%llX", v);
            s = buf;
            if (prec > 0 && static_cast<int>(s.size()) < prec) s.insert(0, static_cast<std::size_t>(prec) - s.size(), '0');
            break;
        }
        case 's':
            if (a.GetKind() != TFormatArg::kText) Invalid(pattern);
            s = std::string(a.AsText());
            // The precision cuts by bytes: "%.3s" with "abcdef" gives "abc".
            if (prec >= 0 && static_cast<int>(s.size()) > prec) s.resize(static_cast<std::size_t>(prec));
            break;
        case 'f':
        case 'n':
        case 'e':
        case 'g': {
            double v;
            if (a.GetKind() == TFormatArg::kFloat)
                v = a.AsFloat();
            else if (a.GetKind() == TFormatArg::kInt)
                v = static_cast<double>(a.AsInt());
            else if (a.GetKind() == TFormatArg::kUInt)
                v = static_cast<double>(a.AsUInt());
            else
                Invalid(pattern);
            if (type == 'f' || type == 'n') {
                s = FixSeparator(Printf("%.*f", prec < 0 ? 2 : prec, v));
                if (type == 'n') s = Thousands(s);
            } else if (type == 'e') {
                // The precision counts significant digits, while the C library counts decimals,
                // hence the one less. "%.3e" with 12345.678 prints "1.23E+04", which the next step
                // widens to "1.23E+004".
                s = FixSeparator(Printf("%.*E", (prec < 0 ? 15 : (prec < 1 ? 1 : prec)) - 1, v));
                // Three exponent digits at least, as the platform writes them.
                std::size_t e = s.find('E');
                // e + 2 skips the letter and the sign of the exponent. Infinity and NaN print
                // without an "E" and pass unchanged.
                if (e != std::string::npos && e + 2 < s.size()) {
                    std::string digits = s.substr(e + 2);
                    while (digits.size() < 3) digits.insert(0, "0");
                    s = s.substr(0, e + 2) + digits;
                }
            } else {
                s = FixSeparator(Printf("%.*G", prec < 0 ? 15 : (prec < 1 ? 1 : prec), v));
            }
            break;
        }
        case 'p': {
            if (a.GetKind() != TFormatArg::kPointer) Invalid(pattern);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%016llX",
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a.AsPointer())));
            s = buf;
            break;
        }
        default:
            Invalid(pattern);
        }
        out += Pad(std::move(s), width, left);
    }
    return out;
}

} // namespace Core
