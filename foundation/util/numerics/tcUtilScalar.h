#pragma once
// The small scalar routines of unit tcUtil: clamping, range assertions, signs, safe division, rounding and dice
// rolls, pointer arithmetic, a few Boolean and interface conveniences, a fire-once delayed call and an atomic add.

#include "foundation/util/arrays/tcUtil.h"
#include "platform/rtl/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace BaseRuntime::tcUtil {

// A point and a rectangle in integer coordinates (edges included in PointInRect).
struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Lo when Lo > Hi or X < Lo (a NaN X counts as below Lo); else Hi when X > Hi; else X.
std::int32_t Bound(std::int32_t x, std::int32_t lo, std::int32_t hi);
double Bound(double x, double lo, double hi);
// Raises the selected range-error class (see UseTestExceptions) with "<Name> (fBind):<X> < <Lo>" or
// "... > <Hi>"; nothing when Lo <= X <= Hi. A NaN X raises the first message.
void Bind(std::int32_t x, std::int32_t lo, std::int32_t hi, const std::string& name);
void Bind(double x, double lo, double hi, const std::string& name);

std::int32_t Sgn(std::int32_t x);
std::int32_t Sgn(double x); // 0 for 0 and NaN
// A / B, or 1.7e308 when B is 0 or NaN.
double SafeDiv(double a, double b);
// Y x Frac(X / Y): the remainder with the sign of X / Y. Y = 0 raises Rtl::EZeroDivide (Rtl::EInvalidOp for
// 0 / 0), as the platform's floating-point division does.
double fMod(double x, double y);
// Rounding half away from zero.
long double fRound(long double x);
double fSquare(double x);
bool IsValidFloat(long double x); // false for NaN and the infinities
std::int32_t BoolToInt(bool b);
bool IntToBool(std::int32_t n);

template <class I>
Rtl::Intf<I> IfThen(bool cond, const Rtl::Intf<I>& a, const Rtl::Intf<I>& b) {
    return cond ? a : b;
}

// Count dice with faces 1..Sides plus Bonus, from the process-wide random generator (seeded from the clock
// when the library loads). Count <= 0 gives Count + Bonus.
std::int32_t Dice(std::int32_t count, std::int32_t sides, std::int32_t bonus);
// A uniform draw from [0, 1) of that generator.
double Random();

bool PointInRect(const TPoint& p, const TRect& r);
// Bytes 0 and 2 exchanged, bytes 1 and 3 kept.
std::uint32_t BGR2RGB(std::uint32_t c);

// The pointer's value in upper-case hexadecimal, two digits per byte of a pointer.
std::string Address(const void* p);
const void* Offset(const void* p, std::ptrdiff_t n);
void* Offset(void* p, std::ptrdiff_t n);
std::ptrdiff_t Interval(const void* p1, const void* p2); // P2 - P1 in bytes
void Increment(const void*& p, std::ptrdiff_t n);
void Increment(void*& p, std::ptrdiff_t n);

// Frees the object swallowing any exception the destruction raises; Obj is nil afterwards in every case.
void SafeFreeObject(Rtl::TObject*& obj) noexcept;
template <class T>
void SafeFree(T*& obj) noexcept {
    Rtl::TObject* o = obj;
    obj = nullptr;
    SafeFreeObject(o);
}

// Adds N to Target in one atomic step; returns the new value (32-bit wrap-around).
std::int32_t ThreadSafeInc(std::int32_t& target, std::int32_t n);

// Calls Event on the main thread once, no earlier than Delay milliseconds from now, from a one-shot thread
// that frees itself; returns at once. The call runs where the main thread processes its loop; it cannot be
// cancelled.
void SleepThenRun(std::uint32_t delay, Method event);

void DoNothing();
void Nothing();

} // namespace BaseRuntime::tcUtil
