#pragma once
// Floating-point faults raised as the platform's errors. The numerical routines are written for a floating-point
// unit that traps invalid operations, division by zero and overflow; ours runs with every exception masked, so
// the routines check the operations that can fault and raise what the trap would have raised.

#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace BaseRuntime::FloatFaults {

[[noreturn]] inline void RaiseInvalidOp() { throw Rtl::EInvalidOp("Invalid floating point operation"); }
[[noreturn]] inline void RaiseZeroDivide() { throw Rtl::EZeroDivide("Floating point division by zero"); }
[[noreturn]] inline void RaiseOverflow() { throw Rtl::EOverflow("Floating point overflow"); }

// V itself when finite; NaN raises the invalid-operation error, an infinity the overflow error.
inline double Checked(double v) {
    if (std::isnan(v)) RaiseInvalidOp();
    if (std::isinf(v)) RaiseOverflow();
    return v;
}

// The result R of an operation on A and B, checked as the trapping unit would: a NaN made from operands that were
// not NaN (infinity minus infinity, zero times infinity) is an invalid operation, an infinity made from finite
// operands an overflow. NaNs and infinities that were already there pass through quietly.
inline double Op(double r, double a, double b) {
    if (std::isfinite(r)) return r;
    if (std::isnan(r)) {
        if (!std::isnan(a) && !std::isnan(b)) RaiseInvalidOp();
    } else if (std::isfinite(a) && std::isfinite(b)) {
        RaiseOverflow();
    }
    return r;
}

// A / B: B = 0 raises division by zero (invalid operation for 0 / 0); a result out of range overflows.
inline double Div(double a, double b) {
    if (b == 0) {
        if (a == 0 || std::isnan(a)) RaiseInvalidOp();
        RaiseZeroDivide();
    }
    return Checked(a / b);
}

// The square root; a negative argument is an invalid operation.
inline double Sqrt(double v) {
    if (v < 0 || std::isnan(v)) RaiseInvalidOp();
    return std::sqrt(v);
}

} // namespace BaseRuntime::FloatFaults
