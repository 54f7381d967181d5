#include "foundation/base/objects/intCollection.h"
#include "foundation/framework/system/intContentProvider.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoBootStrap.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <gtest/gtest.h>

namespace NelkoSystemTests {

using namespace BaseRuntime;
using Rtl::Intf;

namespace {

struct IProbe : Rtl::IInterface {
    TN_INTERFACE(IProbe, "{6A1F40C2-1B7E-4C11-9D2E-0F4B7C3A5E01}");
    virtual int Value() = 0;
};

int g_destroyed = 0;
int g_finalized = 0;

class TProbe : public TNelkoIntfRoot, public IProbe {
    TN_CLASS(TProbe, TNelkoIntfRoot, IProbe)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    explicit TProbe(int value = 0, bool touchInConstructor = false) : FValue(value) {
        // A reference taken and dropped while constructing must not destroy the object.
        if (touchInConstructor) Intf<IProbe> self(this);
    }
    ~TProbe() override { ++g_destroyed; }
    int Value() override { return FValue; }
    void Finalize() override {
        ++g_finalized;
        // Finalize may take and drop references of its own while the object goes.
        Intf<IProbe> self(this);
    }
    int Compare(Rtl::TObject* other) override {
        auto* p = dynamic_cast<TProbe*>(other);
        return p ? FValue - p->FValue : 0;
    }
    using TNelkoIntfRoot::Compare;

private:
    int FValue;
};

} // namespace

// The fixture has the file's own namespace rather than the anonymous one: the tests derive from it.
class NelkoRoots : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = g_finalized = 0; }
};

TEST_F(NelkoRoots, AnObjectNeverReferencedKeepsCountZeroAndIsFreedExplicitly) {
    TProbe* p = Rtl::New<TProbe>(1, true);
    EXPECT_EQ(p->GetRefCount(), 0);
    EXPECT_EQ(g_destroyed, 0);
    p->Free();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(g_finalized, 1);
}

TEST_F(NelkoRoots, TheLastReleaseDestroysAfterFinalize) {
    {
        Intf<IProbe> a(Rtl::New<TProbe>(5));
        Intf<INelkoIntfRoot> b = Rtl::Supports<INelkoIntfRoot>(a);
        EXPECT_EQ(b->GetRefCount(), 2);
        EXPECT_EQ(b->AsObject()->ClassName(), "TProbe");
        a = nullptr;
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_finalized, 1);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(NelkoRoots, FreeingAReferencedObjectFailsWith103AndLeavesItAlive) {
    Intf<IProbe> ref(Rtl::New<TProbe>(7));
    auto* obj = static_cast<TProbe*>(Rtl::Supports<INelkoIntfRoot>(ref)->AsObject());
    try {
        obj->Free();
        FAIL() << "expected ENelkoInvalidPointer";
    } catch (const ENelkoInvalidPointer& e) {
        EXPECT_EQ(e.Message(), "RefCount should be zero but is 1!");
        EXPECT_EQ(e.ErrorNo(), 103);
        EXPECT_EQ(e.Severity(), NelkoES_Error);
    }
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(ref->Value(), 7);
    ref = nullptr;
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(NelkoRoots, InterfacesAreAnsweredByTheClassAndOthersRefused) {
    Intf<IProbe> ref(Rtl::New<TProbe>());
    void* p = nullptr;
    EXPECT_EQ(ref->QueryInterface(IProbe::IID, &p), Rtl::S_OK);
    static_cast<IProbe*>(p)->_Release();
    EXPECT_EQ(ref->QueryInterface(ICollection::IID, &p), Rtl::E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
}

TEST_F(NelkoRoots, CompareEqualsAndSameInstance) {
    Intf<INelkoIntfRoot> a = Rtl::Supports<INelkoIntfRoot>(Intf<IProbe>(Rtl::New<TProbe>(3)));
    Intf<INelkoIntfRoot> b = Rtl::Supports<INelkoIntfRoot>(Intf<IProbe>(Rtl::New<TProbe>(10)));
    // Against an interface: the other's comparison against this object, sign unchanged.
    EXPECT_EQ(a->Compare(b.get()), 7);
    EXPECT_EQ(b->Compare(a.get()), -7);
    EXPECT_EQ(a->Compare(static_cast<INelkoIntfRoot*>(nullptr)), 1);
    EXPECT_FALSE(a->Equals(a.get()));
    EXPECT_TRUE(a->SameInstance(a.get()));
    EXPECT_FALSE(a->SameInstance(b.get()));
    EXPECT_FALSE(a->SameInstance(static_cast<INelkoIntfRoot*>(nullptr)));
    EXPECT_TRUE(a->SameInstance(a->AsObject()));
    // The root itself compares everything as 0.
    Intf<INelkoIntfRoot> plain(Rtl::New<TNelkoIntfRoot>());
    EXPECT_EQ(plain->Compare(a->AsObject()), 0);
}

TEST(NelkoException, NumberZeroGivesTheDefaultAndTimeZeroTheTimeOfRaising) {
    double before = NelkoNow();
    ENelkoException e("boom");
    double after = NelkoNow();
    EXPECT_EQ(e.Message(), "boom");
    EXPECT_EQ(e.ErrorNo(), 100);
    EXPECT_EQ(e.Severity(), NelkoES_Unknown);
    EXPECT_EQ(e.UserMessage(), "");
    EXPECT_GE(e.Time(), before);
    EXPECT_LE(e.Time(), after);
    EXPECT_GT(e.Time(), 36526.0); // after 2000-01-01
    ENelkoException kept("x", 42, NelkoES_Warning, "for you", 1234.5);
    EXPECT_EQ(kept.ErrorNo(), 42);
    EXPECT_EQ(kept.Time(), 1234.5);
    EXPECT_STREQ(kept.ClassName(), "ENelkoException");
}

TEST(NelkoException, TheFourConstructorsTakeTheSameFivePieces) {
    ENelkoException c1("m1", NelkoES_Info, "u1", 11, 1.0);
    ENelkoException c2("m2", 12, NelkoES_Warning, "u2", 2.0);
    ENelkoException c3(NelkoFmt, "m%d-%s", {3, "x"}, NelkoES_Error, "u3", 13, 3.0);
    ENelkoException c4(NelkoFmt, "m%d", {4}, 14, NelkoES_Info, "u4", 4.0);
    struct Row {
        const ENelkoException& E;
        const char* Message;
        TNelkoExceptionSeverity Severity;
        const char* User;
        int Number;
        double Time;
    };
    const Row rows[] = {{c1, "m1", NelkoES_Info, "u1", 11, 1.0},
                        {c2, "m2", NelkoES_Warning, "u2", 12, 2.0},
                        {c3, "m3-x", NelkoES_Error, "u3", 13, 3.0},
                        {c4, "m4", NelkoES_Info, "u4", 14, 4.0}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.E.Message(), r.Message);
        EXPECT_EQ(r.E.Severity(), r.Severity);
        EXPECT_EQ(r.E.UserMessage(), r.User);
        EXPECT_EQ(r.E.ErrorNo(), r.Number);
        EXPECT_EQ(r.E.Time(), r.Time);
    }
}

TEST(NelkoException, AssignCopiesMessageAndFrameworkFields) {
    ENelkoException source("src", 77, NelkoES_Error, "user", 9.0);
    source.SetHelpContext(5);
    ENelkoException target("dst");
    target.Assign(&source);
    EXPECT_EQ(target.Message(), "src");
    EXPECT_EQ(target.HelpContext(), 5);
    EXPECT_EQ(target.ErrorNo(), 77);
    EXPECT_EQ(target.Severity(), NelkoES_Error);
    EXPECT_EQ(target.UserMessage(), "user");
    EXPECT_EQ(target.Time(), 9.0);
    Rtl::Exception plain("plain");
    target.Assign(&plain);
    EXPECT_EQ(target.Message(), "plain");
    EXPECT_EQ(target.ErrorNo(), 77);
}

TEST(NelkoException, NelkoErrorRaisesTheClassWithTheGivenSeverity) {
    try {
        NelkoError<EInternalSystemError>("internal", NelkoES_Error);
        FAIL();
    } catch (const ENelkoException& e) {
        EXPECT_STREQ(e.ClassName(), "EInternalSystemError");
        EXPECT_EQ(e.Severity(), NelkoES_Error);
        EXPECT_EQ(e.ErrorNo(), 100);
        EXPECT_EQ(e.UserMessage(), "");
        EXPECT_GT(e.Time(), 0);
    }
    try {
        NelkoErrorFmt<ENelkoInvalidPointer>("count %d of %s", {3, "x"}, NelkoES_Warning);
        FAIL();
    } catch (const EQblException& e) {
        auto& n = dynamic_cast<const ENelkoException&>(e);
        EXPECT_EQ(n.Message(), "count 3 of x");
        EXPECT_EQ(n.Severity(), NelkoES_Warning);
        EXPECT_STREQ(n.ClassName(), "ENelkoInvalidPointer");
    }
}

TEST(NelkoRoutines, FindParameterStringTakesTheFirstSlashOrDashMatch) {
    struct Case {
        std::vector<std::string> Args;
        const char* Expected;
    };
    const Case cases[] = {
        {{"/conf:/etc/a.sxc"}, "/etc/a.sxc"},
        {{"-conf:b.sxc"}, "b.sxc"},
        {{"/CONF:c.sxc"}, "c.sxc"},
        {{"/conf:"}, ""},                         // empty value replaces the default
        {{"conf:d.sxc"}, "default"},              // no slash or dash
        {{"/conf"}, "default"},                   // no colon
        {{"/config:e.sxc"}, "default"},           // another name
        {{"", "x", "/conf:first", "/conf:second"}, "first"},
        {{"/conf:with:colon"}, "with:colon"},
        {{}, "default"},
    };
    for (const Case& c : cases) EXPECT_EQ(FindParameterString(c.Args, "conf", "default"), c.Expected);
    // The test program is started without such an argument.
    EXPECT_EQ(FindParameterString("no-such-parameter", "dflt"), "dflt");
}

TEST(NelkoRoutines, GUIDtoStrUsesParentheses) {
    constexpr Rtl::TGUID g = Rtl::MakeGUID("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    EXPECT_EQ(GUIDtoStr(g), "(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)");
}

TEST(NelkoRoutines, CheckRefCountAssertsWithTheCounts) {
    EXPECT_NO_THROW(CheckRefCount(2, 2, "%d %d"));
    try {
        CheckRefCount(3, 1, "RefCount = %d (should be %d).");
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "RefCount = 3 (should be 1).");
    }
}

TEST_F(NelkoRoots, ReleaseAndNilChecksClassAndCount) {
    Rtl::TPersistent* plain = Rtl::New<Rtl::TPersistent>();
    try {
        ReleaseAndNil(plain);
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Object passed to ReleaseAndNil is not a TNelkoIntfRoot descendant!");
    }
    plain->Free();

    TProbe* p = Rtl::New<TProbe>();
    Intf<IProbe> one(p);
    Intf<IProbe> two(p);
    try {
        ReleaseAndNil(p);
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Object passed to ReleaseAndNil has multiple references to it!");
    }
    two.Detach(); // the reference ReleaseAndNil will give back
    one.Detach();
    p->_Release();
    EXPECT_NE(p, nullptr);
    ReleaseAndNil(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(NelkoRoots, ReleaseIntfReleasesTheLastReferenceAfterFinalize) {
    Intf<IProbe> ref(Rtl::New<TProbe>());
    ReleaseIntf(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(g_finalized, 2); // by ReleaseIntf, then before destruction
    Intf<IProbe> none;
    EXPECT_NO_THROW(ReleaseIntf(none));
}

TEST_F(NelkoRoots, ReleaseIntfOfAnObjectHeldElsewhereAssertsAfterClearingTheVariable) {
    Intf<IProbe> mine(Rtl::New<TProbe>());
    Intf<IProbe> other = mine;
    try {
        ReleaseIntf(mine);
        FAIL();
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "RefCount = 2 (should be 1). Classname = TProbe");
    }
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(g_destroyed, 0);
    other = nullptr;
    EXPECT_EQ(g_destroyed, 1);
}

TEST(NelkoRoutines, ReleaseIntfRefusesOtherInterfacesAndLeavesTheVariable) {
    Intf<IIterator> it(Rtl::New<TIterator>());
    try {
        ReleaseIntf(it);
        FAIL();
    } catch (const ENelkoException& e) {
        EXPECT_EQ(e.Message(), "Interface passed to SafeReleaseIntf does not implement INelkoIntfRoot!");
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
    }
    EXPECT_NE(it, nullptr);
}

TEST(NelkoTypes, StatesSeveritiesAndAlertTypes) {
    EXPECT_TRUE(csRunStates.Contains(ctrlsInitializing));
    EXPECT_TRUE(csRunStates.Contains(ctrlsStarting));
    EXPECT_TRUE(csRunStates.Contains(ctrlsRunning));
    EXPECT_FALSE(csRunStates.Contains(ctrlsShutdownPending));
    EXPECT_FALSE(csRunStates.Contains(ctrlsStopped));
    EXPECT_EQ(Rtl::GetEnumName(Rtl::TypeInfo<TControllerState>(), ctrlsShutdownPending), "ctrlsShutdownPending");
    EXPECT_STREQ(NelkoSeverityStrings[NelkoES_Info], "Information");
    EXPECT_EQ(sizeof(TNelkoExceptionSeverity), 1u);
    EXPECT_STREQ(NelkoEventAlertTypeStrings[atWarning], "Warning");
    EXPECT_EQ(static_cast<int>(ctrlsStopping), 5);
}

TEST(NelkoTypes, IteratorBasesHaveNeutralDefaults) {
    Intf<IBiDiIterator> it(Rtl::New<TBiDiIterator>());
    EXPECT_TRUE(it->Eof());
    EXPECT_TRUE(it->Bof());
    it->First();
    it->Next();
    it->Last();
    it->Prior();
    EXPECT_EQ(it->GetAsInterface(), nullptr);
    EXPECT_EQ(it->GetAsObject(), nullptr);
    EXPECT_EQ(it->GetAsPointer(), nullptr);
    EXPECT_TRUE(Rtl::Supports<IIterator>(it));
}

TEST(NelkoException, TheFrameworkFamilyKeepsItsParentsAndDefaultNumber) {
    auto check = [](auto&& raise, const char* name) {
        try {
            raise();
            FAIL() << name;
        } catch (const ENelkoException& e) {
            EXPECT_STREQ(e.ClassName(), name);
            EXPECT_EQ(e.ErrorNo(), 100) << name;
        }
    };
    check([] { NelkoError<ESchema>("s", NelkoES_Error); }, "ESchema");
    check([] { NelkoError<ENelkoBootStrap>("b", NelkoES_Error); }, "ENelkoBootStrap");
    check([] { NelkoError<ELangNotFound>("l", NelkoES_Error); }, "ELangNotFound");
    EXPECT_THROW(NelkoError<EElementNotFound>("e", NelkoES_Info), EContentError);
    EXPECT_THROW(NelkoError<ELangTypeNotFound>("t", NelkoES_Info), EContentError);
}

} // namespace NelkoSystemTests
