#pragma once
// Small arithmetic routines: comparisons, integer powers and factorials, decimal rounding, check digits and
// conversion of digit texts in any base up to 36.

#include "foundation/base/streams/intSerializer.h" // TCurrency, Extended

#include <cstdint>
#include <span>
#include <string_view>

namespace BaseRuntime::QblMath {

// -1, 0 or 1 as a is below, equal to or above b.
std::int32_t CompareInt(std::int32_t a, std::int32_t b);
// base multiplied exponent times, starting from 1 (1 for exponent <= 0); wraps round on overflow.
std::int32_t Eksponent(std::int32_t base, std::int32_t exponent);
// n! in 64 bits, wrapping round on overflow (every n from 66 on yields 0); 1 for n <= 1.
std::int64_t FactorialA(std::uint32_t n); // by recursion
std::int64_t FactorialB(std::uint32_t n); // by iteration
Extended FactorialC(std::uint32_t n);     // in extended precision (infinite beyond its range)
std::int32_t Max(std::int32_t a, std::int32_t b);
std::int32_t Min(std::int32_t a, std::int32_t b);
// The first when it is >= the second, else the second.
Extended MaxR(Extended a, Extended b);
// The second when the first is greater, else the first.
Extended MinR(Extended a, Extended b);
// base raised to exponent. Raises EZeroDivide for 0 to a negative power and EInvalidOp for a negative base with
// a fractional exponent.
double Power(double base, double exponent);
// value rounded to `decimals` decimals, halves away from zero.
double RoundDec(double value, std::int32_t decimals);
// The currency value rounded to a whole number, halves away from zero; ERangeError outside 32 bits.
std::int32_t RoundWhole(TCurrency value);
// The currency value rounded to whole cents (2 decimals), halves away from zero.
TCurrency RoundCurrency(TCurrency value);
// The ceiling of value; ERangeError outside 32 bits (and for a value that is not a number).
std::int32_t RoundUp(double value);
// value rounded up at `decimals` decimals.
double RoundUp(double value, std::int32_t decimals);
// RoundUp(value) raised to the next multiple of step when it is not one (EDivByZero for step 0).
std::int32_t RoundUpTo(std::int32_t step, double value);
// The Luhn check digit of a text of decimal digits (EConvertError for any other character).
std::int32_t Modulus10(std::string_view digits);
// The same over the decimal digits of the number.
std::int32_t Modulus10(std::int64_t value);
// The value of a text of digits '0'..'9' and letters 'A'..'Z' (either case, 10..35) in the base; 0 when a character
// is none of these or not below the base. Only the first 40 characters count.
std::int32_t x2dec(std::int32_t base, std::string_view text);
// Index of the first element equal to value, -1 when none.
std::int32_t GetIntegerIndex(std::int32_t value, std::span<const std::int32_t> values);

} // namespace BaseRuntime::QblMath
