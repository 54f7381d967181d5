#include "foundation/base/objects/QblMath.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>
#include <string>

namespace BaseRuntime::QblMath {

using namespace Rtl;

namespace {

constexpr const char* ZeroDivideMessage = "Floating point division by zero";
constexpr const char* InvalidOpMessage = "Invalid floating point operation";
constexpr const char* DivByZeroMessage = "Division by zero";

// Base raised to an integer power in extended precision, by repeated squaring; a negative power is the
// reciprocal.
Extended IntPower(Extended base, std::int32_t exponent) {
    std::int64_t e = exponent;
    bool negative = e < 0;
    if (negative) e = -e;
    Extended result = 1.0L;
    while (e > 0) {
        if (e & 1) result *= base;
        base *= base;
        e >>= 1;
    }
    return negative ? 1.0L / result : result;
}

// Whole numbers beyond 64 bits are already whole: truncation as a floating-point operation never overflows.
Extended Trunc(Extended v) { return std::trunc(v); }

std::int32_t CheckedInt32(Extended v) {
    if (std::isnan(v) || v < static_cast<Extended>(std::numeric_limits<std::int32_t>::min()) ||
        v > static_cast<Extended>(std::numeric_limits<std::int32_t>::max()))
        throw ERangeError(Messages::RangeError);
    return static_cast<std::int32_t>(v);
}

// Signed 64-bit division rounded to the nearest whole number, halves away from zero.
std::int64_t DivRoundHalfAway(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor;
    std::int64_t r = value % divisor;
    if (r >= divisor / 2) ++q;
    else if (r <= -(divisor / 2)) --q;
    return q;
}

} // namespace

std::int32_t CompareInt(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

std::int32_t Eksponent(std::int32_t base, std::int32_t exponent) {
    // Repeated squaring in unsigned arithmetic gives the same wrapped product as multiplying exponent times.
    std::uint32_t result = 1;
    std::uint32_t factor = static_cast<std::uint32_t>(base);
    for (std::int32_t e = exponent; e > 0; e >>= 1) {
        if (e & 1) result *= factor;
        factor *= factor;
    }
    return static_cast<std::int32_t>(result);
}

namespace {
std::uint64_t FactorialRec(std::uint32_t n) { return n <= 1 ? 1u : static_cast<std::uint64_t>(n) * FactorialRec(n - 1); }
// From 66 on, n! holds 2 at least 64 times, so its 64-bit remainder is 0: no need to recurse or loop there.
constexpr std::uint32_t FirstZeroFactorial = 66;
} // namespace

std::int64_t FactorialA(std::uint32_t n) {
    if (n >= FirstZeroFactorial) return 0;
    return static_cast<std::int64_t>(FactorialRec(n));
}

std::int64_t FactorialB(std::uint32_t n) {
    if (n < 2) return 1;
    if (n == 2) return 2;
    if (n >= FirstZeroFactorial) return 0;
    std::uint64_t result = 2;
    for (std::uint32_t i = 3; i <= n; ++i) result *= i;
    return static_cast<std::int64_t>(result);
}

Extended FactorialC(std::uint32_t n) {
    if (n < 2) return 1.0L;
    Extended result = 2.0L;
    for (std::uint32_t i = 3; i <= n; ++i) {
        result *= static_cast<Extended>(i);
        if (std::isinf(result)) break; // stays infinite: the rest of the product changes nothing
    }
    return result;
}

std::int32_t Max(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
Extended MaxR(Extended a, Extended b) { return a >= b ? a : b; }
Extended MinR(Extended a, Extended b) { return a > b ? b : a; }

double Power(double base, double exponent) {
    if (exponent == 0.0) return 1.0;
    if (base == 0.0) {
        if (exponent > 0.0) return 0.0;
        throw EZeroDivide(ZeroDivideMessage);
    }
    if (base < 0.0 && std::trunc(exponent) != exponent) throw EInvalidOp(InvalidOpMessage);
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647.0)
        return static_cast<double>(IntPower(base, static_cast<std::int32_t>(exponent)));
    return std::pow(base, exponent);
}

double RoundDec(double value, std::int32_t decimals) {
    Extended p = IntPower(10.0L, decimals);
    Extended scaled = static_cast<Extended>(value) * p;
    if (scaled > 0) return static_cast<double>(Trunc(scaled + 0.5L) / p);
    return static_cast<double>(Trunc(scaled - 0.5L) / p);
}

std::int32_t RoundWhole(TCurrency value) {
    std::int64_t whole = DivRoundHalfAway(value.Scaled, 10000);
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        throw ERangeError(Messages::RangeError);
    return static_cast<std::int32_t>(whole);
}

TCurrency RoundCurrency(TCurrency value) { return TCurrency{DivRoundHalfAway(value.Scaled, 100) * 100}; }

std::int32_t RoundUp(double value) {
    Extended v = value;
    Extended t = Trunc(v);
    if (v - t > 0) t += 1;
    return CheckedInt32(t);
}

double RoundUp(double value, std::int32_t decimals) {
    Extended p = IntPower(10.0L, decimals);
    return static_cast<double>(static_cast<Extended>(RoundUp(static_cast<double>(value * p))) / p);
}

std::int32_t RoundUpTo(std::int32_t step, double value) {
    if (step == 0) throw EDivByZero(DivByZeroMessage);
    std::int64_t c = RoundUp(value);
    std::int64_t r = c % step; // truncating: the sign of c
    if (r == 0) return static_cast<std::int32_t>(c);
    // Beyond 32 bits the sum wraps round, as the original integer arithmetic does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c + step - r));
}

std::int32_t Modulus10(std::string_view digits) {
    std::int32_t sum = 0;
    std::int32_t w = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // The platform's conversion of the one character: anything but a digit is a conversion error.
        std::int32_t p = w * StrToInt(std::string_view(&*it, 1));
        sum += p / 10 + p % 10;
        w = 3 - w;
    }
    return (10 - sum % 10) % 10;
}

std::int32_t Modulus10(std::int64_t value) {
    std::int64_t sum = 0;
    std::int64_t w = 2;
    do {
        std::int64_t d = value % 10;
        value /= 10;
        std::int64_t p = w * d;
        sum += p / 10 + p % 10;
        w = 3 - w;
    } while (value != 0);
    return static_cast<std::int32_t>((10 - sum % 10) % 10);
}

std::int32_t x2dec(std::int32_t base, std::string_view text) {
    if (text.size() > 40) text = text.substr(0, 40);
    std::uint32_t result = 0;
    const std::int32_t len = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < len; ++i) {
        char c = text[static_cast<std::size_t>(i)];
        std::int32_t v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
        else return 0;
        if (v >= base) return 0;
        result += static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(Eksponent(base, len - 1 - i));
    }
    return static_cast<std::int32_t>(result);
}

std::int32_t GetIntegerIndex(std::int32_t value, std::span<const std::int32_t> values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace BaseRuntime::QblMath
