/*
 * Checks counting, cloning, comparison, assignment and interface lookup of the counted base
 * classes through small probe classes. Objects come from Rtl::New with a count of zero; then
 * either an Intf takes them over and its last release destroys them, or the test calls Free while
 * no reference is held. Live probes are tallied in one global counter, so destruction is proved by
 * watching that number fall. Raw pointers from GetAsObject add nothing to the count and are good
 * only while something else keeps the object alive.
 */
#include "foundation/base/objects/QblClasses.h"
#include "foundation/base/objects/QblIntfPersistent.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace IntfPersistentTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

// Tests that read this set it to zero first. A plain int is enough: in the threaded test the main
// thread holds a reference throughout, so no worker creates or destroys a probe.
int g_alive = 0;

// Takes and drops a reference to itself at both stages of construction. If either release
// destroyed the object on returning to zero, Rtl::New would hand out a dead pointer.
class TProbe : public TIntfPersistent {
    TN_CLASS(TProbe, TIntfPersistent)
public:
    TProbe() {
        ++g_alive;
        // A reference taken and dropped while constructing must not destroy the object.
        Intf<IIntfPersistent> self(this);
    }
    ~TProbe() override { --g_alive; }
    void Constructed() override {
        ++ConstructedCalls;
        Intf<IIntfPersistent> self(this);
    }
    // Copies Value alone, so a clone keeps its own ConstructedCalls. A source of another class, or
    // null, fails the cast and goes to the inherited method.
    void Assign(Rtl::TPersistent* source) override {
        if (auto* p = dynamic_cast<TProbe*>(source)) {
            Value = p->Value;
            return;
        }
        TIntfPersistent::Assign(source);
    }
    int Value = 0;
    int ConstructedCalls = 0;
};

class TStreamV1 : public TStreamablePersistent {
    TN_CLASS(TStreamV1, TStreamablePersistent)
};

// The version is a static function, not a virtual one, yet it is reported both through the
// object's interface and by the class itself.
class TStreamV7 : public TStreamV1 {
    TN_CLASS(TStreamV7, TStreamV1)
public:
    static std::uint16_t StaticClassVersion() { return 7; }
};

// Has no Assign of its own, which is what makes a filling clone fail. The counter shows whether
// the failed clone was left behind.
class TPlainComponent : public TIntfComponent {
    TN_CLASS(TPlainComponent, TIntfComponent)
public:
    TPlainComponent() { ++g_alive; }
    ~TPlainComponent() override { --g_alive; }
};

} // namespace

TEST(IntfPersistent, FreshObjectIsCountedFromZeroAndDiesWithItsLastReference) {
    g_alive = 0;
    TProbe* p = Rtl::New<TProbe>();
    EXPECT_EQ(p->GetRefCount(), 0);
    EXPECT_TRUE(p->GetEnableRefCount());
    EXPECT_EQ(p->ConstructedCalls, 1);
    EXPECT_EQ(g_alive, 1);
    { Intf<IIntfPersistent> ref(p); }
    // The reference in the block took the count from 0 to 1 and back, so p dangles from here on.
    EXPECT_EQ(g_alive, 0);
}

TEST(IntfPersistent, CountingOffSurvivesAnyReleaseAndFreesDirectly) {
    g_alive = 0;
    TProbe* p = Rtl::New<TProbe>();
    p->SetEnableRefCount(false);
    EXPECT_EQ(p->_AddRef(), Rtl::MaxInt);
    EXPECT_EQ(p->_Release(), Rtl::MaxInt);
    // With counting on, the first of these five releases would already have destroyed the probe.
    for (int i = 0; i < 5; ++i) { Intf<IIntfPersistent> ref(p); }
    EXPECT_EQ(g_alive, 1);
    EXPECT_NO_THROW(p->Free());
    EXPECT_EQ(g_alive, 0);
}

TEST(IntfPersistent, ReEnablingCountingWithReferencesHeldStartsFromZero) {
    TProbe* p = Rtl::New<TProbe>();
    p->SetEnableRefCount(false);
    // Taken while counting is off, so it leaves no trace: the count reads 0, not 1, once counting
    // is on again, and Free is accepted.
    p->_AddRef();
    p->SetEnableRefCount(true);
    EXPECT_EQ(p->GetRefCount(), 0);
    p->Free();
}

TEST(IntfPersistent, FreeWithAReferenceHeldRaisesAndTheObjectSurvives) {
    g_alive = 0;
    Intf<IIntfPersistent> ref(Rtl::New<TProbe>());
    auto* p = static_cast<TProbe*>(ref->GetAsObject());
    try {
        // The count is 1 here, and Free must refuse before it destroys anything, since ref would
        // otherwise point at a dead object.
        p->Free();
        FAIL() << "Free did not refuse";
    } catch (const Rtl::EInvalidPointer& e) {
        EXPECT_EQ(e.Message(), "Invalid pointer operation");
    }
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(p->GetRefCount(), 1);
    ref = nullptr;
    EXPECT_EQ(g_alive, 0);
}

TEST(IntfPersistent, CloneMakesADistinctObjectOfTheSameClass) {
    Intf<IIntfPersistent> orig(Rtl::New<TProbe>());
    static_cast<TProbe*>(orig->GetAsObject())->Value = 42;

    Intf<IIntfPersistent> bare = orig->Clone(false);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetAsObject()->ClassType().ClassName(), "TProbe");
    // Clone(false) runs the normal construction, hence one Constructed call, but carries over no
    // state: Value is 0, not 42.
    EXPECT_EQ(static_cast<TProbe*>(bare->GetAsObject())->Value, 0);
    EXPECT_EQ(static_cast<TProbe*>(bare->GetAsObject())->ConstructedCalls, 1);

    Intf<IIntfPersistent> copy = orig->Clone(true);
    EXPECT_EQ(static_cast<TProbe*>(copy->GetAsObject())->Value, 42);
    EXPECT_FALSE(TIntfPersistent::SameInstance(orig.get(), copy.get()));
    EXPECT_TRUE(TIntfPersistent::SameInstance(orig.get(), orig.get()));
}

TEST(IntfPersistent, EquivalenceAndSameInstanceOfNilReferences) {
    Intf<IIntfPersistent> a(Rtl::New<TProbe>());
    EXPECT_FALSE(a->EquivalentTo(nullptr));
    EXPECT_TRUE(a->Equals(a.get()));

    auto* comp = Rtl::New<TPlainComponent>();
    // A component counts as equivalent to nil, whereas the probe above does not.
    EXPECT_TRUE(comp->EquivalentTo(nullptr));
    comp->Free();

    // The free function and the static method of the same name differ in one case: two nil
    // references are the same instance for the first and not for the second.
    struct Case {
        IIntfPersistent* a;
        IIntfPersistent* b;
        bool unitLevel;
        bool classLevel;
    };
    for (const Case& c : {Case{nullptr, nullptr, true, false}, Case{a.get(), nullptr, false, false},
                          Case{nullptr, a.get(), false, false}, Case{a.get(), a.get(), true, true}}) {
        EXPECT_EQ(SameInstance(c.a, c.b), c.unitLevel);
        EXPECT_EQ(TIntfPersistent::SameInstance(c.a, c.b), c.classLevel);
    }
}

TEST(IntfPersistent, AssignBetweenUnrelatedClassesRaisesTheConversionError) {
    Intf<IIntfPersistent> a(Rtl::New<TProbe>());
    Intf<IIntfPersistent> s(Rtl::New<TStreamV1>());
    EXPECT_THROW(a->AssignIntf(s.get()), Rtl::EConvertError);
}

TEST(IntfPersistent, IntfToGUIDFindsTheEntryByPosition) {
    Intf<IIntfPersistent> p(Rtl::New<TStreamV7>());
    Rtl::TGUID g;
    EXPECT_TRUE(IntfToGUID(p.get(), g));
    EXPECT_EQ(g, IIntfPersistent::IID);

    auto* obj = p->GetAsObject();
    Intf<IQblStreamable> s = obj->GetInterface<IQblStreamable>();
    // The cast only goes up to the base of this interface and does not query the object again, so
    // the pointer still stands for the IQblStreamable entry.
    EXPECT_EQ(IntfToGUID(static_cast<Rtl::IInterface*>(s.get()), obj), IQblStreamable::IID);

    // A reference of another object matches no entry of this one.
    Intf<IIntfPersistent> other(Rtl::New<TProbe>());
    EXPECT_FALSE(IntfToGUID(static_cast<Rtl::IInterface*>(other.get()), obj, g));
    // A failed lookup overwrites g, which still held the IID found by the first call.
    EXPECT_EQ(g, NullGUID);

    // The reference-only form names the first entry the class or its nearest ancestor declares.
    EXPECT_EQ(IntfToGUID(p.get()), IQblStreamable::IID);
    // TProbe declares no interface itself, so its ancestor's entry is named.
    EXPECT_EQ(IntfToGUID(other.get()), IIntfPersistent::IID);
}

TEST(IntfPersistent, StreamableClassIdAndVersionFollowTheActualClass) {
    Intf<IQblStreamable> v1 = Rtl::New<TStreamV1>()->GetInterface<IQblStreamable>();
    Intf<IQblStreamable> v7 = Rtl::New<TStreamV7>()->GetInterface<IQblStreamable>();
    EXPECT_EQ(v1->GetClassId(), "TStreamV1");
    EXPECT_EQ(v1->GetClassVersion(), 1);
    EXPECT_EQ(v7->GetClassId(), "TStreamV7");
    EXPECT_EQ(v7->GetClassVersion(), 7);
    EXPECT_EQ(TStreamV7::StaticClass().ClassVersion(), 7);
}

TEST(IntfPersistent, ReferencesFromManyThreadsReachOneCount) {
    g_alive = 0;
    Intf<IIntfPersistent> keep(Rtl::New<TProbe>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads make 40000 copies in all. A lost update would leave the count off 1 or
            // let it reach zero too early.
            for (int i = 0; i < 10000; ++i) {
                Intf<IIntfPersistent> r = keep;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(static_cast<TProbe*>(keep->GetAsObject())->GetRefCount(), 1);
    keep = nullptr;
    EXPECT_EQ(g_alive, 0);
}

TEST(IntfPersistent, ComponentCloneThatCannotBeFilledIsFreed) {
    g_alive = 0;
    auto* comp = Rtl::New<TPlainComponent>();
    Intf<IIntfPersistent> bare = comp->Clone(false);
    ASSERT_TRUE(bare);
    EXPECT_EQ(g_alive, 2);
    Rtl::TObject* clone = bare->GetAsObject();
    // Unlike a probe, a component survives its last release, so the pointer taken before is still
    // good and Free has to end it.
    bare = nullptr;
    clone->Free();
    // Nothing in the class knows how to copy it: the assignment error passes on and no clone is left behind.
    EXPECT_THROW(comp->Clone(true), Rtl::EConvertError);
    // Only comp is left; a leaked clone would make this 2.
    EXPECT_EQ(g_alive, 1);
    comp->Free();
    EXPECT_EQ(g_alive, 0);
}

} // namespace IntfPersistentTests
