/*
 * Tests an array that constructs its objects inside one memory block that it owns. The sample
 * classes count living instances, log the order of destruction, fail on demand or ask for memory
 * again while being constructed, and the tests judge the array by those traces as well as by its
 * count, capacity and messages. The traces are plain globals, so the fixture resets them before a
 * test, and the threaded test uses a class that leaves them alone. An array needs its item class
 * before its count is raised, because the class determines the size of a slot.
 */
#include "foundation/base/objects/QblEmbeddedObjArray.h"
#include "foundation/base/objects/QblExceptions.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace EmbeddedObjArrayTests {

using namespace BaseRuntime;

namespace {

// Move construction raises this too, and destroying the moved-from object lowers it again, so
// relocating the block leaves the number unchanged. A wrong balance means a leaked or doubly
// destroyed item.
int g_alive = 0;
// Serial numbers in order of destruction. Relocation destroys the old objects and so writes here
// as well; a test of the order has to begin with items that have not been moved.
std::vector<int> g_destroyed;

class TSample : public TEmbeddedObject {
    TN_EMBEDDED_CLASS(TSample, TEmbeddedObject)
public:
    TSample() : Serial(++NextSerial) { ++g_alive; }
    // The base constructor takes only the base part of o, so the members read afterwards still
    // hold their values. Serial is copied, not drawn anew, so that an item can be recognised after
    // the block has moved.
    TSample(TSample&& o) noexcept : TEmbeddedObject(std::move(o)), Serial(o.Serial), Value(o.Value), Name(std::move(o.Name)), Untouched(o.Untouched) {
        ++g_alive;
    }
    ~TSample() override {
        --g_alive;
        g_destroyed.push_back(Serial);
    }
    // The cast is unchecked: source must be a TSample or a descendant. Serial and Untouched keep
    // the target's own values.
    void Assign(TEmbeddedObject* source) override {
        auto* s = static_cast<TSample*>(source);
        Value = s->Value;
        Name = s->Name;
    }
    // SetUp does not reset this, so the numbers depend on which tests ran before. Compare serials
    // with recorded ones, not with constants.
    static inline int NextSerial = 0;
    int Serial;
    double Value = 1.5;
    std::string Name;
    int Untouched; // no initialiser: must start at zero
};

class TWideSample : public TSample {
    TN_EMBEDDED_CLASS(TWideSample, TSample)
public:
    TWideSample() = default;
    TWideSample(TWideSample&&) noexcept = default;
    // Makes the class larger than its parent, so that slots spaced by the parent's size would
    // overlap.
    char Extra[40] = {};
};

// Declared with the plain class macro: its instances could not be moved without slicing.
class TUndeclared : public TSample {
    TN_CLASS(TUndeclared, TSample)
};

// A class whose construction fails for one serial number.
class TFragile : public TEmbeddedObject {
    TN_EMBEDDED_CLASS(TFragile, TEmbeddedObject)
public:
    TFragile() {
        // The throw has to come before the count is raised: no destructor runs for an object whose
        // constructor threw, and g_alive would stay one too high.
        if (++Made == FailAt) throw std::runtime_error("construction failed");
        ++g_alive;
    }
    // Made is left alone, so relocating items does not shift which construction fails.
    TFragile(TFragile&&) noexcept { ++g_alive; }
    ~TFragile() override { --g_alive; }
    static inline int Made = 0;
    // Made counts up from 1, so -1 matches no construction.
    static inline int FailAt = -1;
};

// Item constructors that reach for embedded allocation again.
TEmbeddedObjArray* g_other = nullptr;
class TGreedy : public TEmbeddedObject {
    TN_EMBEDDED_CLASS(TGreedy, TEmbeddedObject)
public:
    // g_other must point to a live array by now. This call asks for embedded allocation while the
    // outer SetCount is still constructing its item.
    TGreedy() { g_other->SetCount(g_other->Count() + 1); }
    TGreedy(TGreedy&&) noexcept {}
};
class TNesting : public TEmbeddedObject {
    TN_EMBEDDED_CLASS(TNesting, TEmbeddedObject)
public:
    TNesting() { Rtl::New<TSample>(); }
    TNesting(TNesting&&) noexcept {}
};

// Touches no shared state, so that threads can fill arrays of it side by side.
class TQuietSample : public TEmbeddedObject {
    TN_EMBEDDED_CLASS(TQuietSample, TEmbeddedObject)
public:
    TQuietSample() = default;
    TQuietSample(TQuietSample&&) noexcept = default;
    double Value = 1.5;
    // Forty characters exceed the inline buffer of the usual std::string implementations, so the
    // items own heap memory as well.
    std::string Name = std::string(40, 'q');
};

class TPlain : public Rtl::TObject {
    TN_CLASS(TPlain, Rtl::TObject)
};

using TnTest::MessageOf;

} // namespace

// The fixture has the file's own namespace rather than the anonymous one: the tests derive from it.
class EmbeddedObjArray : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, but these are globals and statics and would
    // carry over.
    void SetUp() override {
        g_alive = 0;
        g_destroyed.clear();
        TFragile::Made = 0;
        TFragile::FailAt = -1;
    }
    // A null class is accepted here because the new array has no capacity yet. The returned owner
    // frees the array when it leaves the test's scope.
    Rtl::TOwned<TEmbeddedObjArray> MakeArray(Rtl::TClass cls) {
        Rtl::TOwned<TEmbeddedObjArray> a(Rtl::New<TEmbeddedObjArray>());
        a->SetItemClass(cls);
        return a;
    }
    // Only for indexes below the count: a slot between count and capacity yields null, and the
    // cast is unchecked.
    TSample* Sample(TEmbeddedObjArray& a, int i) { return static_cast<TSample*>(a.Items(i)); }
};

TEST_F(EmbeddedObjArray, CalcGrowthStepsByFourSixteenOrTheGrowthFactor) {
    auto a = MakeArray(&TSample::StaticClass());
    EXPECT_EQ(a->GrowthFactor(), 4);
    struct Case { int n, expected; };
    // The pairs sit on both sides of each limit: 8 + 4 = 12 but 9 + 16 = 25, and 64 + 16 = 80 but
    // 65 + 65 / 4 = 81, with the fraction dropped.
    for (Case c : {Case{0, 4}, {1, 5}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}, {1000, 1250}})
        EXPECT_EQ(a->CalcGrowth(c.n), c.expected) << "n = " << c.n;
    a->SetGrowthFactor(2);
    EXPECT_EQ(a->CalcGrowth(100), 150);
    // The base is the capacity when that is larger than the request.
    a->SetCapacity(100);
    // The request of 3 gives way to the capacity of 100, and 100 + 100 / 2 = 150.
    EXPECT_EQ(a->CalcGrowth(3), 150);
    // Adding half of MaxInt would overflow an int, so the result stops at MaxInt.
    EXPECT_EQ(a->CalcGrowth(Rtl::MaxInt), Rtl::MaxInt);
}

TEST_F(EmbeddedObjArray, DirectCreationOfAnEmbeddedObjectIsRefused) {
    const std::string expected = "Can't create an TSample object outside of the owner embedded table!";
    EXPECT_EQ(MessageOf<Rtl::Exception>([] { Rtl::New<TSample>(); }), expected);
    EXPECT_EQ(MessageOf<Rtl::Exception>([] { TSample::StaticClass().Create(); }), expected);
    EXPECT_EQ(MessageOf<Rtl::Exception>([] { Rtl::New<TEmbeddedObject>(); }),
              "Can't create an TEmbeddedObject object outside of the owner embedded table!");
    EXPECT_EQ(g_alive, 0);
}

TEST_F(EmbeddedObjArray, ItemsAreConstructedInPlaceBackToBack) {
    auto a = MakeArray(&TSample::StaticClass());
    a->SetCount(5);
    EXPECT_EQ(a->Count(), 5);
    // Growth for a request of 5 adds 4, and the whole capacity is allocated at once while only
    // five slots hold objects.
    EXPECT_EQ(a->Capacity(), 9);
    EXPECT_EQ(g_alive, 5);
    ASSERT_NE(a->Heap(), nullptr);
    EXPECT_EQ(a->HeapSize(), sizeof(TSample) * 9);
    EXPECT_EQ(a->UsedHeapSize(), sizeof(TSample) * 5);
    auto* heap = static_cast<std::byte*>(a->Heap());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<void*>(a->Items(i)), heap + i * sizeof(TSample));
        EXPECT_EQ(a->Items(i)->ClassType().ClassName(), "TSample");
        EXPECT_EQ(Sample(*a, i)->Value, 1.5);
        EXPECT_EQ(Sample(*a, i)->Untouched, 0);
    }
    // Items checks its index against the capacity, not the count: slots 5 to 8 give null, while 9
    // and -1 throw.
    for (int i = 5; i < 9; ++i) EXPECT_EQ(a->Items(i), nullptr);
    EXPECT_THROW(a->Items(9), Rtl::ERangeError);
    EXPECT_THROW(a->Items(-1), Rtl::ERangeError);
    EXPECT_EQ(a->ItemList().size(), 9u);
}

TEST_F(EmbeddedObjArray, ReusedSlotsStartAtZero) {
    auto a = MakeArray(&TSample::StaticClass());
    a->SetCount(2);
    Sample(*a, 1)->Untouched = 77;
    a->SetCount(1);
    // The capacity is already 6, so the new item is built in the slot that held 77.
    a->SetCount(2);
    EXPECT_EQ(Sample(*a, 1)->Untouched, 0);
}

TEST_F(EmbeddedObjArray, GrowingTheBlockKeepsEveryItemIntact) {
    auto a = MakeArray(&TSample::StaticClass());
    a->SetCount(3);
    Sample(*a, 0)->Name = "short";                                               // held inside the object
    Sample(*a, 1)->Name = std::string(200, 'x');                                 // held on the heap
    Sample(*a, 2)->Value = -4.25;
    const int serial0 = Sample(*a, 0)->Serial;
    a->SetCount(300); // several moves of the block
    // Each move construction must have been matched by destroying its source, or this would exceed
    // 300.
    EXPECT_EQ(g_alive, 300);
    EXPECT_EQ(Sample(*a, 0)->Name, "short");
    EXPECT_EQ(Sample(*a, 1)->Name, std::string(200, 'x'));
    EXPECT_EQ(Sample(*a, 2)->Value, -4.25);
    EXPECT_EQ(Sample(*a, 0)->Serial, serial0);
    auto* heap = static_cast<std::byte*>(a->Heap());
    for (int i = 0; i < 300; ++i) ASSERT_EQ(static_cast<void*>(a->Items(i)), heap + i * sizeof(TSample));
    a->Compact();
    EXPECT_EQ(a->Capacity(), 300);
    EXPECT_EQ(Sample(*a, 0)->Name, "short");
}

TEST_F(EmbeddedObjArray, ShrinkingDestroysFromTheLastDown) {
    auto a = MakeArray(&TSample::StaticClass());
    a->SetCount(4);
    std::vector<int> serials;
    for (int i = 0; i < 4; ++i) serials.push_back(Sample(*a, i)->Serial);
    a->SetCount(1);
    // The first SetCount had no items to relocate, so the log holds just the three removed here.
    EXPECT_EQ(g_destroyed, (std::vector<int>{serials[3], serials[2], serials[1]}));
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(a->Items(1), nullptr);
    a->Clear();
    EXPECT_EQ(g_alive, 0);
    // Clear destroys the items but keeps the block, which was sized as 4 + 4.
    EXPECT_EQ(a->Capacity(), 8);
    EXPECT_THROW(a->SetCount(-1), Rtl::ERangeError);
}

TEST_F(EmbeddedObjArray, TheArrayFreesItsItems) {
    {
        auto a = MakeArray(&TSample::StaticClass());
        a->SetCount(20);
        EXPECT_EQ(g_alive, 20);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST_F(EmbeddedObjArray, CapacityBelowCountIsRefusedAndChangesNothing) {
    auto a = MakeArray(&TSample::StaticClass());
    a->SetCount(6);
    void* heap = a->Heap();
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { a->SetCapacity(5); }),
              "Can't set the acquisition table's capacity lower than the count!");
    EXPECT_EQ(a->Capacity(), 10);
    EXPECT_EQ(a->Count(), 6);
    EXPECT_EQ(a->Heap(), heap);
    EXPECT_EQ(g_alive, 6);
    EXPECT_THROW(a->SetCapacity(-1), Rtl::Exception);
}

TEST_F(EmbeddedObjArray, ItemClassAndGrowthFactorAreChecked) {
    auto a = MakeArray(nullptr);
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { a->SetItemClass(&TPlain::StaticClass()); }),
              "ItemClass must inherit from TEmbeddedObject!");
    EXPECT_EQ(a->ItemClass(), nullptr);
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { a->SetCount(1); }), "ItemClass must inherit from TEmbeddedObject!");
    a->SetItemClass(&TSample::StaticClass());
    a->SetCount(1);
    a->SetItemClass(&TSample::StaticClass()); // unchanged: nothing to refuse
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { a->SetItemClass(&TWideSample::StaticClass()); }),
              "Can't change ItemClass unless Capacity = 0!");
    // Capacity remains 5 after this, and it is the capacity, not the count, that locks the item
    // class.
    a->Clear();
    EXPECT_THROW(a->SetItemClass(nullptr), Rtl::Exception); // capacity is still above 0
    a->SetCapacity(0);
    a->SetItemClass(&TWideSample::StaticClass());
    EXPECT_EQ(a->ItemClass(), &TWideSample::StaticClass());

    for (int bad : {0, -3})
        EXPECT_EQ(MessageOf<Rtl::Exception>([&] { a->SetGrowthFactor(bad); }),
                  "The array's growth factor must be at least 1!");
    EXPECT_EQ(a->GrowthFactor(), 4);
}

TEST_F(EmbeddedObjArray, DescendantsTakeTheirOwnSize) {
    auto a = MakeArray(&TWideSample::StaticClass());
    a->SetCount(3);
    EXPECT_EQ(a->HeapSize(), sizeof(TWideSample) * 7);
    EXPECT_EQ(a->Items(2)->ClassType().ClassName(), "TWideSample");
    // The last byte of the object shows whether relocation carries the whole descendant.
    static_cast<TWideSample*>(a->Items(0))->Extra[39] = 'z';
    a->SetCapacity(100);
    EXPECT_EQ(static_cast<TWideSample*>(a->Items(0))->Extra[39], 'z');
    EXPECT_EQ(a->Items(0)->ClassType().ClassName(), "TWideSample");
}

TEST_F(EmbeddedObjArray, AClassWithoutItsOwnAllocationIsRefused) {
    auto a = MakeArray(&TUndeclared::StaticClass());
    EXPECT_THROW(a->SetCount(2), Rtl::Exception);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(g_alive, 0);
}

TEST_F(EmbeddedObjArray, AFailedConstructionUndoesTheItemsOfThatCall) {
    auto a = MakeArray(&TFragile::StaticClass());
    a->SetCount(2);
    // Two items exist, so the third and fourth succeed and the fifth throws. Those two must be
    // destroyed again, leaving the count at 2.
    TFragile::FailAt = 5;
    EXPECT_THROW(a->SetCount(6), std::runtime_error);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(g_alive, 2);
    EXPECT_EQ(a->Items(2), nullptr);
    // The thread is out of allocation again.
    TFragile::FailAt = -1;
    a->SetCount(6);
    EXPECT_EQ(g_alive, 6);
}

TEST_F(EmbeddedObjArray, ItemConstructorsCannotAllocateAgain) {
    auto other = MakeArray(&TSample::StaticClass());
    g_other = other.get();
    auto greedy = MakeArray(&TGreedy::StaticClass());
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { greedy->SetCount(1); }),
              "Attempted to perform reentrant access to the embedded object array's memory manager!");
    EXPECT_EQ(greedy->Count(), 0);
    EXPECT_EQ(other->Count(), 0);
    // The refusal comes before the other array reserves any memory.
    EXPECT_EQ(other->Capacity(), 0);

    auto nesting = MakeArray(&TNesting::StaticClass());
    EXPECT_EQ(MessageOf<Rtl::Exception>([&] { nesting->SetCount(1); }),
              "Can't create an TSample object outside of the owner embedded table!");
    EXPECT_EQ(nesting->Count(), 0);
    EXPECT_EQ(g_alive, 0);
    g_other = nullptr;
}

TEST_F(EmbeddedObjArray, ThreadsAllocateSideBySide) {
    std::vector<std::thread> threads;
    // Ints instead of bools: vector<bool> packs its elements into shared words, and threads
    // writing neighbouring ones would race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            TEmbeddedObjArray* a = Rtl::New<TEmbeddedObjArray>();
            a->SetItemClass(&TQuietSample::StaticClass());
            for (int n = 1; n <= 200; ++n) a->SetCount(n);
            bool good = a->Count() == 200;
            for (int i = 0; i < 200; ++i) {
                auto* item = static_cast<TQuietSample*>(a->Items(i));
                good = good && item->Value == 1.5 && item->Name == std::string(40, 'q');
            }
            a->Free();
            ok[static_cast<std::size_t>(t)] = good;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(EmbeddedObjArray, AssignCopiesShapeAndItems) {
    auto source = MakeArray(&TSample::StaticClass());
    source->SetGrowthFactor(3);
    source->SetCount(5);
    source->SetCapacity(7);
    for (int i = 0; i < 5; ++i) Sample(*source, i)->Name = "item" + std::to_string(i);

    auto dest = MakeArray(&TSample::StaticClass());
    dest->SetCount(30); // more than the source's capacity
    // Assign must empty the target before taking over capacity 7, since a capacity below the 30
    // items would be refused.
    dest->Assign(source.get());
    EXPECT_EQ(dest->Capacity(), 7);
    EXPECT_EQ(dest->Count(), 5);
    EXPECT_EQ(dest->GrowthFactor(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Sample(*dest, i)->Name, "item" + std::to_string(i));
    EXPECT_NE(dest->Items(0), source->Items(0));

    // A different item class is taken over.
    auto wide = MakeArray(&TWideSample::StaticClass());
    wide->SetCount(2);
    // The target still has capacity, which blocks SetItemClass, so Assign has to release it before
    // taking over the class.
    wide->Assign(source.get());
    EXPECT_EQ(wide->ItemClass(), &TSample::StaticClass());
    EXPECT_EQ(wide->Count(), 5);
    EXPECT_EQ(Sample(*wide, 4)->Name, "item4");

    // Emptying the target first would lose the items here, so assigning an array to itself must
    // leave them in place.
    dest->Assign(dest.get());
    EXPECT_EQ(dest->Count(), 5);
    EXPECT_THROW(dest->Assign(nullptr), ENullArgument);
}

} // namespace EmbeddedObjArrayTests
