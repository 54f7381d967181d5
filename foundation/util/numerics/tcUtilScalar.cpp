/*
 * Small scalar helpers, nearly all of them stateless. Bound replaces an out-of-range value,
 * whereas Bind raises for it. Random and Dice share one generator behind a mutex, created while
 * the library loads. SleepThenRun hands its event to a one-shot thread that nobody waits for.
 */
#include "foundation/util/numerics/tcUtilScalar.h"

#include "foundation/util/arrays/FloatFormat.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace BaseRuntime::tcUtil {

std::int32_t Bound(std::int32_t x, std::int32_t lo, std::int32_t hi) {
    // Crossed limits are tested first, so Bound(20, 10, 1) gives 10 and not 1.
    if (lo > hi || x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

double Bound(double x, double lo, double hi) {
    // An unordered comparison counts as "below", as the platform's floating-point compare reports it.
    if (lo > hi || std::isnan(x) || x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

void Bind(std::int32_t x, std::int32_t lo, std::int32_t hi, const std::string& name) {
    if (x < lo) RaiseSelectedRangeError(name + " (fBind):" + std::to_string(x) + " < " + std::to_string(lo));
    if (x > hi) RaiseSelectedRangeError(name + " (fBind):" + std::to_string(x) + " > " + std::to_string(hi));
}

void Bind(double x, double lo, double hi, const std::string& name) {
    auto f = [](double v) { return FloatFormat::Fixed(v, 2, false); };
    // Comparisons with NaN are false, so without the explicit test a NaN would slip through both
    // checks.
    if (std::isnan(x) || x < lo) RaiseSelectedRangeError(name + " (fBind):" + f(x) + " < " + f(lo));
    if (x > hi) RaiseSelectedRangeError(name + " (fBind):" + f(x) + " > " + f(hi));
}

std::int32_t Sgn(std::int32_t x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
std::int32_t Sgn(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

double SafeDiv(double a, double b) {
    if (b == 0 || std::isnan(b)) return 1.7e308;
    return a / b;
}

double fMod(double x, double y) {
    if (y == 0) {
        // C++ division would quietly give NaN or infinity here, so the faults are raised by hand.
        // A NaN x counts as invalid, like 0 / 0.
        if (x == 0 || std::isnan(x)) throw Rtl::EInvalidOp("Invalid floating point operation");
        throw Rtl::EZeroDivide("Floating point division by zero");
    }
    // For x = -7 and y = 2, q is -3.5, its fraction -0.5 and the result -1; for 7 and -2 the
    // result is 1.
    const long double q = static_cast<long double>(x) / y;
    return static_cast<double>(y * (q - std::trunc(q)));
}

// 2.5 becomes trunc(3.0) = 3 and -2.5 becomes trunc(-3.0) = -3. Zero takes the second branch and
// gives a negative zero, which still compares equal to 0.
long double fRound(long double x) { return x > 0 ? std::trunc(x + 0.5L) : std::trunc(x - 0.5L); }

double fSquare(double x) { return static_cast<double>(static_cast<long double>(x) * x); }

bool IsValidFloat(long double x) { return std::isfinite(x); }

std::int32_t BoolToInt(bool b) { return b ? 1 : 0; }
bool IntToBool(std::int32_t n) { return n != 0; }

namespace {
struct RandomSource {
    std::mutex Lock;
    std::mt19937_64 Gen{static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
};
RandomSource& Source() {
    // A function-local static is built at the first call, so a draw made during the static
    // initialisation of another file still finds a seeded generator.
    static RandomSource s;
    return s;
}
// Seeds the generator while the library loads, not at the first draw.
[[maybe_unused]] const bool g_seeded = (Source(), true);
} // namespace

double Random() {
    RandomSource& s = Source();
    // A draw changes the generator's state, so concurrent callers must take turns.
    std::lock_guard<std::mutex> guard(s.Lock);
    return std::generate_canonical<double, 53>(s.Gen);
}

std::int32_t Dice(std::int32_t count, std::int32_t sides, std::int32_t bonus) {
    // The 1 that each die shows at least is added up front as count, and the loop adds 0 to sides
    // - 1 per die. Dice(3, 6, 2) starts at 5 and ends between 5 and 20. The sum is kept in 64 bits
    // so that it cannot overflow on the way.
    std::int64_t total = static_cast<std::int64_t>(count) + bonus;
    for (std::int32_t i = 0; i < count; ++i) total += static_cast<std::int64_t>(std::trunc(Random() * sides));
    return static_cast<std::int32_t>(total);
}

bool PointInRect(const TPoint& p, const TRect& r) {
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}

std::uint32_t BGR2RGB(std::uint32_t c) {
    // 0x11223344 keeps 0x11003300, moves 0x44 up and 0x22 down, and gives 0x11443322.
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

std::string Address(const void* p) {
    // Two digits for each byte of a pointer and one place for the terminating zero.
    char buf[2 * sizeof(void*) + 1];
    std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return buf;
}

const void* Offset(const void* p, std::ptrdiff_t n) { return static_cast<const char*>(p) + n; }
void* Offset(void* p, std::ptrdiff_t n) { return static_cast<char*>(p) + n; }
std::ptrdiff_t Interval(const void* p1, const void* p2) {
    return static_cast<const char*>(p2) - static_cast<const char*>(p1);
}
void Increment(const void*& p, std::ptrdiff_t n) { p = Offset(p, n); }
void Increment(void*& p, std::ptrdiff_t n) { p = Offset(p, n); }

void SafeFreeObject(Rtl::TObject*& obj) noexcept {
    Rtl::TObject* o = obj;
    // Cleared before Free, so code run by the destruction no longer finds the object through this
    // pointer.
    obj = nullptr;
    try {
        if (o) o->Free();
    } catch (...) {
        // A refusing destruction must not take the caller down with it.
    }
}

std::int32_t ThreadSafeInc(std::int32_t& target, std::int32_t n) {
    const std::int32_t old = std::atomic_ref<std::int32_t>(target).fetch_add(n);
    // fetch_add returns the value before the addition. The sum is repeated in unsigned arithmetic
    // because signed overflow is undefined: 2147483647 plus 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(old) + static_cast<std::uint32_t>(n));
}

namespace {
// A one-shot thread: sleeps, then its termination event runs on the main thread, and it frees itself.
class TDelayThread : public Core::TThread {
    TN_CLASS(TDelayThread, Core::TThread)
public:
    // Starts suspended, which gives SleepThenRun time to set Delay and the event before Execute
    // reads them.
    TDelayThread() : Core::TThread(true) {}
    std::uint32_t Delay = 0;

protected:
    void Execute() override {
        SetFreeOnTerminate(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
    }
};
} // namespace

void SleepThenRun(std::uint32_t delay, Method event) {
    TDelayThread* t = Rtl::New<TDelayThread>();
    t->Delay = delay;
    if (event) t->SetOnTerminate([event = std::move(event)](Rtl::TObject*) { event(); });
    // From here on the thread frees itself, and after a short delay it may be gone before Resume
    // returns, so t must not be used below.
    t->Resume();
}

void DoNothing() {}
void Nothing() {}

} // namespace BaseRuntime::tcUtil
