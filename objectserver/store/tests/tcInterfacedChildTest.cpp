/*
 * Exercises a reference-counted child object whose last release first calls its owner's handler,
 * and a last-in, first-out pool that holds references to such objects. The child is destroyed
 * after the handler only if FreeOnRelease is set and the handler took no new reference. Each test
 * owns an int counter that the child's destructor raises, so lifetime is checked by number and not
 * by touching an object that may be gone.
 */
#include "objectserver/store/tcInterfacedChild.h"
#include "objectserver/store/tcPool.h"

#include <gtest/gtest.h>

using namespace Vantor4;
using Rtl::Intf;

namespace {

// Counts its destructions, and takes a new reference from its owner's handler when asked to.
class TCountedChild : public TtcInterfacedChild {
    TN_CLASS(TCountedChild, TtcInterfacedChild)
public:
    explicit TCountedChild(int* destroyed) : FDestroyed(destroyed) {}
    ~TCountedChild() override { ++*FDestroyed; }

private:
    // Points at a local of the test, which must outlive the child because the destructor writes
    // through it.
    int* FDestroyed;
};

struct TOwner {
    int Released = 0;
    bool Keep = false;
    bool Fail = false;
    Intf<Rtl::IInterface> Kept;
    void OnRelease(Rtl::TObject* sender) {
        ++Released;
        // The count has reached zero when the handler runs; storing this reference brings it back
        // to one, which is what keeps the object alive.
        if (Keep) Kept = Intf<Rtl::IInterface>(static_cast<Rtl::IInterface*>(static_cast<TtcInterfacedChild*>(sender)));
        if (Fail) throw Rtl::Exception("handler failed");
    }
};

} // namespace

TEST(tcInterfacedChild, LastReleaseAsksTheOwnerThenFreesWhenToldTo) {
    int destroyed = 0;
    TOwner owner;
    auto* child = Rtl::New<TCountedChild>(&destroyed);
    child->OnRelease = TtcChildReleaseEvent::Bind<&TOwner::OnRelease>(&owner);
    {
        Intf<Rtl::IInterface> a(static_cast<Rtl::IInterface*>(child));
        Intf<Rtl::IInterface> b = a;
        // Two smart pointers give exactly two, so New hands out an object with a count of zero and
        // the raw pointer holds no reference.
        EXPECT_EQ(2, child->RefCount());
    }
    // Not told to free itself: the object survives its last release.
    EXPECT_EQ(1, owner.Released);
    EXPECT_EQ(0, destroyed);
    child->FreeOnRelease = true;
    { Intf<Rtl::IInterface> a(static_cast<Rtl::IInterface*>(child)); }
    EXPECT_EQ(2, owner.Released);
    EXPECT_EQ(1, destroyed);
}

TEST(tcInterfacedChild, AnOwnerThatTakesAReferenceKeepsTheObject) {
    int destroyed = 0;
    TOwner owner;
    owner.Keep = true;
    auto* child = Rtl::New<TCountedChild>(&destroyed);
    child->FreeOnRelease = true;
    child->OnRelease = TtcChildReleaseEvent::Bind<&TOwner::OnRelease>(&owner);
    { Intf<Rtl::IInterface> a(static_cast<Rtl::IInterface*>(child)); }
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, child->RefCount());
    // Has to come before Kept is cleared: that release runs the handler again, and with Keep still
    // set it would take yet another reference.
    owner.Keep = false;
    owner.Kept = nullptr;
    EXPECT_EQ(1, destroyed);
}

TEST(tcInterfacedChild, AFailingHandlerStillFreesAndPropagates) {
    int destroyed = 0;
    TOwner owner;
    owner.Fail = true;
    auto* child = Rtl::New<TCountedChild>(&destroyed);
    child->FreeOnRelease = true;
    child->OnRelease = TtcChildReleaseEvent::Bind<&TOwner::OnRelease>(&owner);
    // Counted by hand so that the exception leaves _Release directly. Thrown from a smart
    // pointer's destructor, it could end the program instead of reaching EXPECT_THROW.
    child->_AddRef();
    EXPECT_THROW(child->_Release(), Rtl::Exception);
    EXPECT_EQ(1, destroyed);
}

TEST(tcInterfacedChild, AnswersItsBaseInterface) {
    int destroyed = 0;
    auto* child = Rtl::New<TCountedChild>(&destroyed);
    child->FreeOnRelease = true;
    Intf<Rtl::IInterface> a(static_cast<Rtl::IInterface*>(child));
    void* p = nullptr;
    ASSERT_EQ(Rtl::S_OK, a->QueryInterface(Rtl::IInterface::IID, &p));
    EXPECT_EQ(2, child->RefCount());
    // A successful QueryInterface adds a reference, hence the count of two, and the caller has to
    // give it back.
    static_cast<Rtl::IInterface*>(p)->_Release();
    EXPECT_EQ(Rtl::E_NOINTERFACE, a->QueryInterface(ItcPool::IID, &p));
    // p still held the earlier pointer, so this shows that a refused query clears the output.
    EXPECT_EQ(nullptr, p);
}

TEST(tcPool, LastInFirstOutAndKeepsItsItemsAlive) {
    Intf<ItcInterfacePool> pool = CotcInterfacePool::CreateInstance();
    EXPECT_TRUE(pool->IsEmpty());
    int destroyed = 0;
    std::vector<Rtl::IInterface*> items;
    for (int i = 0; i < 3; ++i) {
        auto* c = Rtl::New<TCountedChild>(&destroyed);
        c->FreeOnRelease = true;
        Intf<Rtl::IInterface> ref(static_cast<Rtl::IInterface*>(c));
        items.push_back(ref.get());
        pool->Push(ref.get());
    }
    // A null item is ignored: the count below stays at three.
    pool->Push(nullptr);
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(3, pool->GetCount());
    Intf<Rtl::IInterface> got;
    pool->Pop(got);
    EXPECT_EQ(items[2], got.get());
    EXPECT_EQ(2, pool->GetCount());
    got = nullptr;
    EXPECT_EQ(1, destroyed);
    pool->Pop(got);
    EXPECT_EQ(items[1], got.get());
    got = nullptr;
    pool->Pop(got);
    got = nullptr;
    // Popping an empty pool is allowed and leaves got empty.
    pool->Pop(got);
    EXPECT_FALSE(got);
    EXPECT_EQ(3, destroyed);
}

TEST(tcPool, ShrinkFreesFromTheTop) {
    struct Case {
        int keep;
        int remain;
    };
    // Keeping 5 of 4 items frees none, keeping 2 frees two, and a negative number acts like 0.
    for (const Case c : {Case{5, 4}, Case{2, 2}, Case{0, 0}, Case{-3, 0}}) {
        Intf<ItcInterfacePool> pool = CotcInterfacePool::CreateInstance();
        int destroyed = 0;
        Rtl::IInterface* bottom = nullptr;
        for (int i = 0; i < 4; ++i) {
            auto* child = Rtl::New<TCountedChild>(&destroyed);
            child->FreeOnRelease = true;
            Intf<Rtl::IInterface> ref(static_cast<Rtl::IInterface*>(child));
            if (i == 0) bottom = ref.get();
            pool->Push(ref.get());
        }
        pool->Shrink(c.keep);
        EXPECT_EQ(c.remain, pool->GetCount()) << c.keep;
        EXPECT_EQ(4 - c.remain, destroyed) << c.keep;
        if (c.remain > 0) {
            Intf<Rtl::IInterface> got;
            for (int i = 0; i < c.remain; ++i) pool->Pop(got);
            // The item pushed first comes out last. With keep 2, the two newest items are gone and
            // the second pop returns the bottom one.
            EXPECT_EQ(bottom, got.get());
        }
        pool->Clear();
        EXPECT_TRUE(pool->IsEmpty());
    }
}
