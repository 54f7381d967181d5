#include "foundation/util/numerics/tcUtilScalar.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <chrono>
#include <thread>

using namespace BaseRuntime;
namespace U = BaseRuntime::tcUtil;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string BindMessage(auto x, auto lo, auto hi, const char* name) {
    try {
        U::Bind(x, lo, hi, name);
    } catch (const Rtl::ERangeError& e) {
        return e.Message();
    }
    return "";
}
} // namespace

TEST(tcUtilScalar, BoundOnIntegersAndFloats) {
    struct Case {
        int x, lo, hi, expected;
    };
    const Case ints[] = {{5, 10, 1, 10}, {0, 1, 3, 1}, {9, 1, 3, 3}, {2, 1, 3, 2}, {1, 1, 1, 1}};
    for (const Case& c : ints) EXPECT_EQ(U::Bound(c.x, c.lo, c.hi), c.expected) << c.x << " " << c.lo << " " << c.hi;
    EXPECT_EQ(U::Bound(0.5, 1.0, 3.0), 1.0);
    EXPECT_EQ(U::Bound(3.5, 1.0, 3.0), 3.0);
    EXPECT_EQ(U::Bound(2.5, 1.0, 3.0), 2.5);
    EXPECT_EQ(U::Bound(kNaN, 1.0, 3.0), 1.0);
    EXPECT_EQ(U::Bound(HUGE_VAL, 1.0, 3.0), 3.0);
}

TEST(tcUtilScalar, BindRaisesTheSelectedRangeError) {
    EXPECT_EQ(BindMessage(11, 0, 10, "Count"), "Count (fBind):11 > 10");
    EXPECT_EQ(BindMessage(-1, 0, 10, "Count"), "Count (fBind):-1 < 0");
    EXPECT_EQ(BindMessage(5, 0, 10, "Count"), "");
    EXPECT_EQ(BindMessage(1.5, 2.0, 3.0, "Gain"), "Gain (fBind):1.50 < 2.00");
    EXPECT_EQ(BindMessage(3.25, 2.0, 3.0, "Gain"), "Gain (fBind):3.25 > 3.00");
    EXPECT_EQ(BindMessage(kNaN, 2.0, 3.0, "Gain"), "Gain (fBind):NAN < 2.00");
    U::UseTestExceptions(true);
    EXPECT_THROW(U::Bind(11, 0, 10, "Count"), EtcUnitTest_RangeError);
    U::UseTestExceptions(false);
}

TEST(tcUtilScalar, SignsDivisionAndRounding) {
    EXPECT_EQ(U::Sgn(-5), -1);
    EXPECT_EQ(U::Sgn(0), 0);
    EXPECT_EQ(U::Sgn(7), 1);
    EXPECT_EQ(U::Sgn(-0.1), -1);
    EXPECT_EQ(U::Sgn(kNaN), 0);
    EXPECT_EQ(U::SafeDiv(1, 0), 1.7e308);
    EXPECT_EQ(U::SafeDiv(1, kNaN), 1.7e308);
    EXPECT_EQ(U::SafeDiv(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(U::fMod(7, 3), 1);
    EXPECT_DOUBLE_EQ(U::fMod(-7, 3), -1);
    EXPECT_DOUBLE_EQ(U::fMod(7.5, 2), 1.5);
    EXPECT_THROW(U::fMod(1, 0), Rtl::EZeroDivide);
    EXPECT_THROW(U::fMod(0, 0), Rtl::EInvalidOp);
    struct Case {
        long double x, expected;
    };
    const Case rounds[] = {{2.5L, 3}, {-2.5L, -3}, {0, 0}, {2.4999L, 2}, {-0.5L, -1}, {0.49999999999999994L, 0}};
    for (const Case& c : rounds) EXPECT_EQ(U::fRound(c.x), c.expected) << static_cast<double>(c.x);
    EXPECT_EQ(U::fSquare(-3), 9);
    EXPECT_TRUE(U::IsValidFloat(1e308L));
    EXPECT_FALSE(U::IsValidFloat(HUGE_VALL));
    EXPECT_FALSE(U::IsValidFloat(-HUGE_VALL));
    EXPECT_FALSE(U::IsValidFloat(std::numeric_limits<long double>::quiet_NaN()));
    EXPECT_EQ(U::BoolToInt(true), 1);
    EXPECT_FALSE(U::IntToBool(0));
    EXPECT_TRUE(U::IntToBool(-3));
}

TEST(tcUtilScalar, DiceStayWithinTheirFaces) {
    for (int i = 0; i < 500; ++i) {
        const int d = U::Dice(3, 6, 2);
        ASSERT_GE(d, 5);
        ASSERT_LE(d, 20);
    }
    EXPECT_EQ(U::Dice(0, 6, 2), 2);
    EXPECT_EQ(U::Dice(-2, 6, 2), 0);
    bool seen[7] = {};
    for (int i = 0; i < 600; ++i) seen[U::Dice(1, 6, 0)] = true;
    for (int f = 1; f <= 6; ++f) EXPECT_TRUE(seen[f]) << "face " << f;
}

TEST(tcUtilScalar, PointsColoursAndPointers) {
    const U::TRect r{1, 2, 5, 6};
    EXPECT_TRUE(U::PointInRect({1, 2}, r));
    EXPECT_TRUE(U::PointInRect({5, 6}, r));
    EXPECT_FALSE(U::PointInRect({6, 6}, r));
    EXPECT_FALSE(U::PointInRect({3, 1}, r));
    EXPECT_EQ(U::BGR2RGB(0x11223344u), 0x11443322u);
    EXPECT_EQ(U::BGR2RGB(0xFF0000FFu), 0xFFFF0000u);

    char buf[16];
    void* p = buf;
    EXPECT_EQ(U::Offset(p, 5), buf + 5);
    EXPECT_EQ(U::Interval(buf + 2, buf + 9), 7);
    U::Increment(p, 3);
    EXPECT_EQ(p, buf + 3);
    EXPECT_EQ(U::Address(nullptr), std::string(2 * sizeof(void*), '0'));
    EXPECT_EQ(U::Address(reinterpret_cast<void*>(0xAB12)).substr(2 * sizeof(void*) - 4), "AB12");
}

namespace {
int g_freed = 0;
class TRefusing : public Rtl::TObject {
public:
    bool Refuse = true;
    ~TRefusing() override { ++g_freed; }
    void BeforeDestruction() override {
        if (Refuse) throw Rtl::EInvalidPointer("refused");
    }
};
} // namespace

TEST(tcUtilScalar, SafeFreeSwallowsAndClears) {
    g_freed = 0;
    auto* ok = new TRefusing;
    ok->Refuse = false;
    U::SafeFree(ok);
    EXPECT_EQ(ok, nullptr);
    EXPECT_EQ(g_freed, 1);
    TRefusing* bad = new TRefusing;
    TRefusing* keep = bad;
    U::SafeFree(bad);
    EXPECT_EQ(bad, nullptr);
    keep->Refuse = false;
    keep->Free();
    TRefusing* none = nullptr;
    U::SafeFree(none);
}

TEST(tcUtilScalar, IfThenHandsOutCountedReferences) {
    Rtl::Intf<Rtl::IInterface> a = static_cast<Rtl::IInterface*>(Rtl::New<Rtl::TInterfacedObject>());
    Rtl::Intf<Rtl::IInterface> b = static_cast<Rtl::IInterface*>(Rtl::New<Rtl::TInterfacedObject>());
    auto* objA = dynamic_cast<Rtl::TInterfacedObject*>(a.get());
    {
        Rtl::Intf<Rtl::IInterface> r = U::IfThen(true, a, b);
        EXPECT_EQ(r.get(), a.get());
        EXPECT_EQ(objA->RefCount(), 2);
    }
    EXPECT_EQ(objA->RefCount(), 1);
    EXPECT_EQ(U::IfThen(false, a, b).get(), b.get());
}

TEST(tcUtilScalar, ThreadSafeIncFromTwoThreads) {
    std::int32_t target = 5;
    auto work = [&] {
        for (int i = 0; i < 1000; ++i) U::ThreadSafeInc(target, 1);
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(target, 2005);
    EXPECT_EQ(U::ThreadSafeInc(target, -5), 2000);
    std::int32_t edge = 2147483647;
    EXPECT_EQ(U::ThreadSafeInc(edge, 1), -2147483647 - 1);
    U::DoNothing();
    U::Nothing();
}

TEST(tcUtilScalar, SleepThenRunCallsOnTheMainThreadAfterTheDelay) {
    ASSERT_TRUE(Core::isMainThread());
    std::atomic<bool> ran{false};
    bool onMain = false;
    std::chrono::steady_clock::time_point when;
    const auto start = std::chrono::steady_clock::now();
    U::SleepThenRun(100, [&] {
        onMain = Core::isMainThread();
        when = std::chrono::steady_clock::now();
        ran = true;
    });
    // The call waits for the main thread to process its loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ran.load());
    ASSERT_TRUE(Core::pumpUntil([&] { return ran.load(); }, 5000));
    EXPECT_TRUE(onMain);
    EXPECT_GE(when - start, std::chrono::milliseconds(100));
    U::SleepThenRun(0, nullptr); // no event: the thread just ends and frees itself
}
