#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

using namespace Rtl;

namespace {

struct IGreeter : IInterface {
    TN_INTERFACE(IGreeter, "{6F1B5E10-2C3D-4E5F-8A9B-0C1D2E3F4A5B}");
    virtual std::string Greet() = 0;
};

struct IShouter : IInterface {
    TN_INTERFACE(IShouter, "{6F1B5E11-2C3D-4E5F-8A9B-0C1D2E3F4A5B}");
    virtual std::string Shout() = 0;
};

int g_destroyed = 0;

class TGreeter : public TInterfacedObject, public IGreeter, public IShouter {
    TN_CLASS(TGreeter, TInterfacedObject, IGreeter, IShouter)
    TN_FORWARD_IINTERFACE(TInterfacedObject)
public:
    ~TGreeter() override { ++g_destroyed; }
    std::string Greet() override { return "hello"; }
    std::string Shout() override { return "HELLO"; }
};

class TLoudGreeter : public TGreeter {
    TN_CLASS(TLoudGreeter, TGreeter)
};

} // namespace

TEST(ObjectModel, ClassReferencesKnowNameParentAndAncestry) {
    const TClassInfo& c = TLoudGreeter::StaticClass();
    EXPECT_EQ(c.ClassName(), "TLoudGreeter");
    EXPECT_EQ(c.Parent, &TGreeter::StaticClass());
    EXPECT_TRUE(c.InheritsFrom(TInterfacedObject::StaticClass()));
    EXPECT_TRUE(c.InheritsFrom(TObject::StaticClass()));
    EXPECT_FALSE(TGreeter::StaticClass().InheritsFrom(c));
    EXPECT_TRUE(c.Supports(IShouter::IID)); // inherited table
}

TEST(ObjectModel, InterfacesShareOneCountAndFreeAtLastRelease) {
    g_destroyed = 0;
    {
        Intf<IGreeter> g = New<TLoudGreeter>();
        Intf<IShouter> s = Supports<IShouter>(g);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Shout(), "HELLO");
        auto* obj = dynamic_cast<TInterfacedObject*>(g.get());
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->RefCount(), 2);
        Intf<IInterface> base = Supports<IInterface>(s);
        Intf<IInterface> base2 = Supports<IInterface>(g);
        EXPECT_EQ(base.get(), base2.get()); // one identity whatever interface is asked
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ObjectModel, CreateByClassNameThroughTheRegistry) {
    TClassRegistrar reg(TLoudGreeter::StaticClass());
    TClass c = FindClass("tloudgreeter");
    ASSERT_EQ(c, &TLoudGreeter::StaticClass());
    TObject* o = c->Create();
    Intf<IGreeter> g = o->GetInterface<IGreeter>();
    EXPECT_EQ(g->Greet(), "hello");
    EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
}

TEST(ObjectModel, FreeRefusesWhileReferencesRemain) {
    Intf<IGreeter> g = New<TGreeter>();
    auto* obj = dynamic_cast<TObject*>(g.get());
    EXPECT_THROW(obj->Free(), EInvalidPointer);
    EXPECT_EQ(g->Greet(), "hello");
}

TEST(ObjectModel, GuidTextRoundTrip) {
    constexpr TGUID g = MakeGUID("{C1B37422-AA61-11D4-96F5-00104B2EE61C}");
    EXPECT_EQ(g.ToString(), "{C1B37422-AA61-11D4-96F5-00104B2EE61C}");
    EXPECT_EQ(TGUID::FromString("{c1b37422-aa61-11d4-96f5-00104b2ee61c}"), g);
    EXPECT_THROW(TGUID::FromString("{C1B37422-AA61-11D4-96F5-00104B2EE61}"), EConvertError);
    EXPECT_NE(TGUID::Create(), TGUID::Create());
}

TEST(ObjectModel, AssignBetweenStrangersRaisesConvertError) {
    TPersistent* a = New<TPersistent>();
    TPersistent* b = New<TPersistent>();
    try {
        a->Assign(b);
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
    EXPECT_THROW(b->SetName("button"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    b->SetName("Button1");
    EXPECT_EQ(owner->FindComponent("BUTTON1"), b);
    EXPECT_EQ(owner->ComponentCount(), 2);
    owner->Free(); // frees a and b; sanitizers would report a leak or double free
}

namespace QualifiedParentCheck {
TN_DECLARE_EXCEPTION(EOutside, Rtl::EConvertError);
}

TEST(ObjectModel, ExceptionsDeclareWithAQualifiedParent) {
    try {
        throw QualifiedParentCheck::EOutside("bad", 7);
    } catch (const Rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "bad");
        EXPECT_EQ(e.HelpContext(), 7);
        EXPECT_STREQ(e.ClassName(), "EOutside");
    }
}
