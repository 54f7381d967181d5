/*
 * Exercises the object model: class references with their ancestry, interface tables, reference
 * counting, GUID text, creation by name, component ownership and declared exceptions. Small
 * greeter classes serve the counting and registry tests, while a second family, TBase to TMany,
 * has GUIDs that are near neighbours. For that family a plain walk up the parent chain gives the
 * expected answer, and the library's own look-up must agree with it. Objects held by an interface
 * reference go with the last release; the others are freed by hand or by their owner.
 */
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

using namespace Rtl;

namespace {

struct IModelGreeter : IInterface {
    TN_INTERFACE(IModelGreeter, "{6F1B5E10-2C3D-4E5F-8A9B-0C1D2E3F4A5B}");
    virtual std::string Greet() = 0;
};

struct IShouter : IInterface {
    TN_INTERFACE(IShouter, "{6F1B5E11-2C3D-4E5F-8A9B-0C1D2E3F4A5B}");
    virtual std::string Shout() = 0;
};

// Counts greeter destructions across the whole test program. Other tests destroy greeters too, so
// a test that reads it must set it to 0 first.
int g_destroyed = 0;

class TModelGreeter : public TInterfacedObject, public IModelGreeter, public IShouter {
    TN_CLASS(TModelGreeter, TInterfacedObject, IModelGreeter, IShouter)
    TN_FORWARD_IINTERFACE(TInterfacedObject)
public:
    ~TModelGreeter() override { ++g_destroyed; }
    std::string Greet() override { return "hello"; }
    std::string Shout() override { return "HELLO"; }
};

class TLoudGreeter : public TModelGreeter {
    TN_CLASS(TLoudGreeter, TModelGreeter)
};

} // namespace

TEST(ObjectModel, ClassReferencesKnowNameParentAndAncestry) {
    const TClassInfo& c = TLoudGreeter::StaticClass();
    EXPECT_EQ(c.ClassName(), "TLoudGreeter");
    // Identity holds here because both sides name the one class reference linked into this
    // program.
    EXPECT_EQ(c.Parent, &TModelGreeter::StaticClass());
    EXPECT_TRUE(c.InheritsFrom(TInterfacedObject::StaticClass()));
    EXPECT_TRUE(c.InheritsFrom(TObject::StaticClass()));
    EXPECT_FALSE(TModelGreeter::StaticClass().InheritsFrom(c));
    EXPECT_TRUE(c.Supports(IShouter::IID)); // inherited table
}

// A package loaded on its own keeps its own copy of the class reference of a class declared in a header: the copy
// (same name, size and ancestry) counts as the class; a class that differs in name or size, or whose ancestry
// differs, does not.
TEST(ObjectModel, ACopyOfAClassReferenceCountsAsTheClass) {
    using detail::MakeClassInfo;
    const TClassInfo copy = MakeClassInfo<TModelGreeter>("TModelGreeter", &TInterfacedObject::StaticClass());
    EXPECT_TRUE(TLoudGreeter::StaticClass().InheritsFrom(copy));
    EXPECT_TRUE(TModelGreeter::StaticClass().InheritsFrom(copy));
    // The parent link of this child leads to the copy, not to the original class reference. Its
    // ancestry checks therefore succeed only if classes are matched by content at each step, not
    // by address.
    const TClassInfo copiedChild = MakeClassInfo<TLoudGreeter>("TLoudGreeter", &copy);
    EXPECT_TRUE(copiedChild.InheritsFrom(TModelGreeter::StaticClass()));
    EXPECT_TRUE(copiedChild.InheritsFrom(TObject::StaticClass()));
    struct TCase {
        const char* Name;
        TClassInfo Info;
    };
    // Each entry changes one property of the matching copy and keeps the others, so a match that
    // skipped the name, the size or the parent would show up under its own trace name.
    const TCase others[] = {
        {"another name", MakeClassInfo<TModelGreeter>("TModelGreeter2", &TInterfacedObject::StaticClass())},
        {"another size", MakeClassInfo<TInterfacedObject>("TModelGreeter", &TInterfacedObject::StaticClass())},
        {"another parent", MakeClassInfo<TModelGreeter>("TModelGreeter", &TObject::StaticClass())},
    };
    for (const TCase& c : others) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(TLoudGreeter::StaticClass().InheritsFrom(c.Info));
    }
    // Ancestry runs one way: a copy of the derived class is no ancestor of its base.
    EXPECT_FALSE(TModelGreeter::StaticClass().InheritsFrom(copiedChild));
}

TEST(ObjectModel, InterfacesShareOneCountAndFreeAtLastRelease) {
    g_destroyed = 0;
    {
        // The inner block makes the references go out of scope before the destruction count is
        // read.
        Intf<IModelGreeter> g = New<TLoudGreeter>();
        Intf<IShouter> s = Supports<IShouter>(g);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Shout(), "HELLO");
        auto* obj = dynamic_cast<TInterfacedObject*>(g.get());
        ASSERT_NE(obj, nullptr);
        // The count is 2 for g and s. The raw pointer obj holds no reference, and the two base
        // references are taken only afterwards.
        EXPECT_EQ(obj->RefCount(), 2);
        Intf<IInterface> base = Supports<IInterface>(s);
        Intf<IInterface> base2 = Supports<IInterface>(g);
        EXPECT_EQ(base.get(), base2.get()); // one identity whatever interface is asked
    }
    // Exactly one destruction: four references through different interfaces shared one count, so
    // none of them freed the object early or a second time.
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ObjectModel, CreateByClassNameThroughTheRegistry) {
    TClassRegistrar reg(TLoudGreeter::StaticClass());
    // The registry ignores case: the class was registered as TLoudGreeter and is found in lower
    // case.
    TClass c = FindClass("tloudgreeter");
    ASSERT_EQ(c, &TLoudGreeter::StaticClass());
    // Create hands back a plain pointer. The object is not freed by hand here, because g holds it
    // from the next line on and Free refuses while a reference remains.
    TObject* o = c->Create();
    Intf<IModelGreeter> g = o->GetInterface<IModelGreeter>();
    EXPECT_EQ(g->Greet(), "hello");
    EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
}

TEST(ObjectModel, FreeRefusesWhileReferencesRemain) {
    Intf<IModelGreeter> g = New<TModelGreeter>();
    auto* obj = dynamic_cast<TObject*>(g.get());
    // Free must throw before it destroys anything, since g still refers to the object and is used
    // again on the next line.
    EXPECT_THROW(obj->Free(), EInvalidPointer);
    EXPECT_EQ(g->Greet(), "hello");
}

TEST(ObjectModel, GuidTextRoundTrip) {
    constexpr TGUID g = MakeGUID("{C1B37422-AA61-11D4-96F5-00104B2EE61C}");
    EXPECT_EQ(g.ToString(), "{C1B37422-AA61-11D4-96F5-00104B2EE61C}");
    // Parsing accepts lower-case digits, while ToString writes upper case.
    EXPECT_EQ(TGUID::FromString("{c1b37422-aa61-11d4-96f5-00104b2ee61c}"), g);
    // The last group has 11 digits instead of 12, so the text is refused rather than padded.
    EXPECT_THROW(TGUID::FromString("{C1B37422-AA61-11D4-96F5-00104B2EE61}"), EConvertError);
    EXPECT_NE(TGUID::Create(), TGUID::Create());
}

TEST(ObjectModel, AssignBetweenStrangersRaisesConvertError) {
    TPersistent* a = New<TPersistent>();
    TPersistent* b = New<TPersistent>();
    try {
        a->Assign(b);
        // Reached only if Assign returned normally, which would mean that the refusal did not
        // happen.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a TPersistent");
    }
    a->Free();
    b->Free();
}

TEST(ObjectModel, ComponentsAreFreedByTheirOwnerAndNamedUniquely) {
    auto* owner = New<TComponent>(nullptr);
    auto* a = New<TComponent>(owner);
    a->SetName("Button");
    auto* b = New<TComponent>(owner);
    // Names are compared without regard to case, so "button" clashes with the sibling "Button".
    // The next name fails because it starts with a digit. After both refusals b can still take a
    // valid name.
    EXPECT_THROW(b->SetName("button"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    b->SetName("Button1");
    EXPECT_EQ(owner->FindComponent("BUTTON1"), b);
    // Counts the two components created with this owner; the owner itself is not included.
    EXPECT_EQ(owner->ComponentCount(), 2);
    owner->Free(); // frees a and b; sanitizers would report a leak or double free
}

namespace QualifiedParentCheck {
// The parent is written with its namespace on purpose: the macro has to accept a qualified name
// where it names the base class.
TN_DECLARE_EXCEPTION(EOutside, Rtl::EConvertError);
}

TEST(ObjectModel, ExceptionsDeclareWithAQualifiedParent) {
    try {
        throw QualifiedParentCheck::EOutside("bad", 7);
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "bad");
        EXPECT_EQ(e.HelpContext(), 7);
        // Caught through a reference to the parent, the exception still reports the name of the
        // class that was thrown.
        EXPECT_STREQ(e.ClassName(), "EOutside");
    }
}

namespace ObjectModelIndexTests {

// GUIDs that differ in one place only, so that the look-up table has to tell near neighbours apart.
#define TN_INDEX_TEST_INTERFACE(N, Guid)                                                                           \
    struct I##N : Rtl::IInterface {                                                                                \
        TN_INTERFACE(I##N, Guid);                                                                                  \
    };
// A0 to A2 differ in the last digit, A3 to A8 each change another group or another digit of it,
// and A9 changes the very first digit. Unused is one digit away from A2 and no class here declares
// it, so a look-up that compares only part of a GUID would wrongly find it.
TN_INDEX_TEST_INTERFACE(A0, "{7A2C0000-1111-4222-8333-444455556660}")
TN_INDEX_TEST_INTERFACE(A1, "{7A2C0000-1111-4222-8333-444455556661}")
TN_INDEX_TEST_INTERFACE(A2, "{7A2C0000-1111-4222-8333-444455556662}")
TN_INDEX_TEST_INTERFACE(A3, "{7A2C0001-1111-4222-8333-444455556660}")
TN_INDEX_TEST_INTERFACE(A4, "{7A2C0002-1111-4222-8333-444455556660}")
TN_INDEX_TEST_INTERFACE(A5, "{7A2C0000-1112-4222-8333-444455556660}")
TN_INDEX_TEST_INTERFACE(A6, "{7A2C0000-1111-4223-8333-444455556660}")
TN_INDEX_TEST_INTERFACE(A7, "{7A2C0000-1111-4222-8334-444455556660}")
TN_INDEX_TEST_INTERFACE(A8, "{7A2C0000-1111-4222-8333-544455556660}")
TN_INDEX_TEST_INTERFACE(A9, "{8A2C0000-1111-4222-8333-444455556660}")
TN_INDEX_TEST_INTERFACE(Unused, "{7A2C0000-1111-4222-8333-444455556663}")
#undef TN_INDEX_TEST_INTERFACE

class TBase : public Rtl::TInterfacedObject, public IA0, public IA1, public IA2 {
    TN_CLASS(TBase, Rtl::TInterfacedObject, IA0, IA1, IA2)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
};
class TMiddle : public TBase {
    // Declares no interfaces of its own, so a look-up from TMany has to pass a class with an empty
    // table before it reaches TBase.
    TN_CLASS(TMiddle, TBase)
};
// Declares IA1 again: its own entry answers for it, as the nearest class does in a walk up the chain.
class TMany : public TMiddle, public IA3, public IA4, public IA5, public IA6, public IA7, public IA8, public IA9 {
    // IA1 stands last in this list on purpose: a test below takes the last entry of the table as
    // TMany's own entry for it. Keep it at the end when adding interfaces.
    TN_CLASS(TMany, TMiddle, IA3, IA4, IA5, IA6, IA7, IA8, IA9, IA1)
    TN_FORWARD_IINTERFACE(TMiddle)
};

// What a walk up the chain finds: the first entry of the GUID, nearest class first.
const Rtl::TInterfaceEntry* Walk(const Rtl::TClassInfo& cls, const Rtl::TGUID& iid) {
    // Goes from the class towards the root and returns at the first match, so an entry in a
    // derived class hides one with the same GUID further up. Null means that no class in the chain
    // declares it.
    for (const Rtl::TClassInfo* c = &cls; c; c = c->Parent)
        for (const Rtl::TInterfaceEntry& e : c->Interfaces)
            if (e.IID == iid) return &e;
    return nullptr;
}

// The same entry: the same interface reached the same way.
bool SameEntry(const Rtl::TInterfaceEntry* a, const Rtl::TInterfaceEntry* b) {
    // Two missing entries count as the same, one missing entry does not. The rest compares
    // contents instead of addresses, so a look-up that answers from a copied table passes too.
    if (!a || !b) return a == b;
    return a->IID == b->IID && a->Cast == b->Cast && a->CastBase == b->CastBase;
}

} // namespace ObjectModelIndexTests

TEST(ObjectModel, InterfaceLookUpFindsWhatAWalkUpTheChainFinds) {
    using namespace ObjectModelIndexTests;
    const Rtl::TGUID guids[] = {IA0::IID, IA1::IID, IA2::IID, IA3::IID, IA4::IID, IA5::IID,
                                IA6::IID, IA7::IID, IA8::IID, IA9::IID, IUnused::IID, IInterface::IID};
    const Rtl::TClassInfo* classes[] = {&TObject::StaticClass(), &TInterfacedObject::StaticClass(),
                                        &TBase::StaticClass(), &TMiddle::StaticClass(), &TMany::StaticClass()};
    // Five classes times twelve GUIDs make 60 pairs. Many of them are misses, such as all those
    // for TObject, and there both sides must be null.
    for (const Rtl::TClassInfo* cls : classes)
        for (const Rtl::TGUID& iid : guids) {
            SCOPED_TRACE(std::string(cls->ClassName()) + " " + iid.ToString());
            EXPECT_TRUE(SameEntry(cls->GetInterfaceEntry(iid), Walk(*cls, iid)));
        }
    // The redeclared interface is the derived class's own entry, the inherited ones the base's.
    const Rtl::TInterfaceEntry* own = TMany::StaticClass().GetInterfaceEntry(IA1::IID);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(SameEntry(own, &TMany::StaticClass().Interfaces.back()));
    // Both entries carry the GUID of IA1, so they can differ only in their cast functions, which
    // start from different classes.
    EXPECT_FALSE(SameEntry(own, &TBase::StaticClass().Interfaces[1]));
    EXPECT_TRUE(SameEntry(TMany::StaticClass().GetInterfaceEntry(IA0::IID), &TBase::StaticClass().Interfaces.front()));
    EXPECT_EQ(TMany::StaticClass().GetInterfaceEntry(IUnused::IID), nullptr);
}

TEST(ObjectModel, TheBaseInterfaceIsTheFirstOfTheMostDistantDeclaringAncestor) {
    using namespace ObjectModelIndexTests;
    // Without any declared interface in the chain there is no entry to stand for the object's
    // identity.
    EXPECT_EQ(TObject::StaticClass().IdentityEntry(), nullptr);
    EXPECT_EQ(TInterfacedObject::StaticClass().IdentityEntry(), nullptr);
    // This is the entry for IA0: TBase is the furthest ancestor that declares interfaces, and IA0
    // comes first in its list.
    const Rtl::TInterfaceEntry* first = &TBase::StaticClass().Interfaces.front();
    EXPECT_TRUE(SameEntry(TMany::StaticClass().IdentityEntry(), first));
    // TMany contains a separate IInterface part for each interface it derives from, so the cast
    // says which path is meant.
    Intf<IA9> many(static_cast<IA9*>(New<TMany>()));
    Intf<IInterface> viaNine = Supports<IInterface>(many);
    Intf<IInterface> viaZero = Supports<IInterface>(Supports<IA0>(many));
    ASSERT_TRUE(viaNine);
    // Asking through IA9 and through IA0 must give one and the same pointer, or comparing objects
    // by their base interface would fail.
    EXPECT_EQ(viaNine.get(), viaZero.get());
    // The object model's own answer for the base interface (a counted object answers it itself, as above).
    auto* object = dynamic_cast<TObject*>(many.get());
    void* identity = nullptr;
    ASSERT_TRUE(object->GetInterface(IInterface::IID, &identity));
    Intf<IInterface> held = Intf<IInterface>::Adopt(static_cast<IInterface*>(identity));
    // The expected pointer is worked out directly from the first entry, apart from the look-up
    // that is being tested.
    EXPECT_EQ(held.get(), first->CastBase(object));
    EXPECT_FALSE(Supports<IUnused>(many));
}
