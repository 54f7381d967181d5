/*
 * Exercises a method reference that pairs a piece of code with the object it runs on. Small
 * counters, a free function and a lambda are bound, called and compared, which shows that equality
 * needs the same code and the same object, while Code alone ignores the object.
 */
#include "platform/rtl/Method.h"

#include <gtest/gtest.h>

namespace {

struct TCounter {
    int Step = 1;
    int Total = 0;
    int Add(int n) { return Total += n * Step; }
    virtual int Scale(int n) { return n; }
    virtual ~TCounter() = default;
};

struct TDoubler : TCounter {
    int Scale(int n) override { return 2 * n; }
};

int Negate(int n) { return -n; }

using TIntEvent = Rtl::TMethod<int(int)>;

} // namespace

TEST(Method, CallsTheOperationOnItsObject) {
    TCounter a, b;
    b.Step = 10;
    TIntEvent onA = TIntEvent::Bind<&TCounter::Add>(&a);
    TIntEvent onB = TIntEvent::Bind<&TCounter::Add>(&b);
    onA(3);
    onB(3);
    EXPECT_EQ(a.Total, 3);
    EXPECT_EQ(b.Total, 30);
    // Same operation: same code; another object: not equal.
    EXPECT_EQ(onA.Code(), onB.Code());
    EXPECT_FALSE(onA == onB);
    EXPECT_TRUE(onA == TIntEvent::Bind<&TCounter::Add>(&a));
}

TEST(Method, VirtualOperationsDispatchOnTheObject) {
    TDoubler d;
    TCounter* base = &d;
    // Binding names the base operation, yet the call still goes through the virtual table, so
    // TDoubler answers 2 * 5 = 10.
    EXPECT_EQ(TIntEvent::Bind<&TCounter::Scale>(base)(5), 10);
}

TEST(Method, FreeFunctionsLambdasAndEmptyReferences) {
    TIntEvent neg = TIntEvent::Bind<&Negate>();
    EXPECT_EQ(neg(4), -4);
    EXPECT_EQ(neg.Data(), nullptr);
    TIntEvent sq = TIntEvent::Bind<[](int n) { return n * n; }>();
    EXPECT_EQ(sq(5), 25);
    EXPECT_NE(sq.Code(), neg.Code());

    TIntEvent none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    // Binding to a null object gives an empty reference.
    EXPECT_FALSE(TIntEvent::Bind<&TCounter::Add>(static_cast<TCounter*>(nullptr)));
}
