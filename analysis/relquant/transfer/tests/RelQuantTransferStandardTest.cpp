// Older standards and pairing lists.

#include "RelQuantTransferKit.h"

namespace RelQuantTransferTests {

namespace {

// A standard with a curve that is valid when told so, counting what the base class calls.
class TCountingStandard : public TRQStandard {
    TN_CLASS(TCountingStandard, TRQStandard)
public:
    bool CurveValid = true;
    int Before = 0, After = 0, MaxCycles = 0;

protected:
    void AfterSetStandardType() override { ++After; }
    void BeforeSetStandardType() override { ++Before; }
    bool DoIsCurveValid() override { return CurveValid; }
    void DoSetMaxCycle(std::int32_t) override { ++MaxCycles; }
};

// A pairing that records leaving its group.
class TLinkedPairing : public TEMNamedObject, public IRQPairingGroupLink {
    TN_CLASS(TLinkedPairing, TEMNamedObject, IRQPairingGroupLink)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    static inline int Detached = 0;
    void SetRQGroup(Rtl::IInterface* group) override {
        if (!group) ++Detached;
    }
};

std::string AssertionOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::EAssertionFailed& e) {
        return e.what();
    }
    return "none";
}

} // namespace

class RelQuantStandardTest : public RelQuantTransferTest {
protected:
    template <class T>
    T* New() {
        Intf<IEMRoot> root = Service->CreateObject(&T::StaticClass(), nullptr, "");
        Keep.push_back(root);
        return ObjectOf<T>(root);
    }
    Intf<IRQPairingList> PairingList(const std::vector<std::string>& names, Rtl::TClass cls = &TEMNamedObject::StaticClass()) {
        auto* list = New<TRQPairingList>();
        for (const std::string& name : names) list->Add(Service->CreateObject(cls, nullptr, name).get());
        return Rtl::As<IRQPairingList>(Intf<IEMRoot>(list->AsEMRoot()));
    }
};

TEST_F(RelQuantStandardTest, StandardTypeGivesCurveTypeAndValidity) {
    auto* standard = New<TCountingStandard>();
    struct Row {
        TRQStandardType Type;
        TRQCurveType Curve;
        bool Valid, ValidWithBadCurve;
    } rows[] = {
        {rstEfficiency, rctNone, true, true},
        {rstCurve, rctQuant, true, false},
        {rstCOF, rctCof, true, true},
        {rstNone, rctNone, false, false},
    };
    for (const Row& row : rows) {
        standard->SetStandardType(row.Type);
        standard->CurveValid = true;
        EXPECT_EQ(standard->GetCurveType(), row.Curve) << row.Type;
        EXPECT_EQ(standard->GetIsValid(), row.Valid) << row.Type;
        EXPECT_EQ(standard->IsCurveValid(), row.Type == rstCurve) << row.Type;
        standard->CurveValid = false;
        EXPECT_EQ(standard->GetIsValid(), row.ValidWithBadCurve) << row.Type;
    }
    EXPECT_EQ(standard->ErrorMessage(), "");
}

TEST_F(RelQuantStandardTest, SettingTheTypeAnnouncesOnlyEfficiency) {
    auto* standard = New<TCountingStandard>();
    TAnnounced announced;
    standard->AddModifiedHandler(announced.Handler());
    standard->SetStandardType(rstEfficiency);
    EXPECT_EQ(standard->Before, 0) << "the current type again does nothing";
    standard->SetStandardType(rstCurve);
    standard->SetStandardType(rstCOF);
    EXPECT_TRUE(announced.Names.empty());
    standard->SetStandardType(rstEfficiency);
    EXPECT_EQ(announced.Names, (std::vector<std::string>{"RQStandardType"}));
    EXPECT_EQ(standard->Before, 3);
    EXPECT_EQ(standard->After, 3);

    standard->SetMaxCycle(40);
    standard->SetStandardType(rstCurve);
    standard->SetMaxCycle(40);
    EXPECT_EQ(standard->MaxCycles, 0) << "only a COF standard takes a maximum cycle";
    standard->SetStandardType(rstCOF);
    standard->SetMaxCycle(40);
    EXPECT_EQ(standard->MaxCycles, 1);

    announced.Names.clear();
    standard->BeforeImportStdCurve();
    EXPECT_EQ(standard->GetStandardType(), rstNone);
    standard->AfterImportStdCurve();
    EXPECT_EQ(standard->GetStandardType(), rstCurve);
    standard->ResetCurveAfterChange();
    EXPECT_EQ(standard->GetStandardType(), rstEfficiency);
    EXPECT_EQ(announced.Names,
              (std::vector<std::string>{"RQGroupDataStandard", "RQStandardType", "CurveInvalidated"}));
    standard->RemoveModifiedHandler(announced.Handler());
}

TEST_F(RelQuantStandardTest, AbstractOperationsOfTheBaseStandardAssert) {
    auto* standard = New<TRQStandard>();
    EXPECT_NE(AssertionOf([&] { standard->GetIsExternalCurve(); }).find("TRQStandard must implement GetIsExternalCurve"),
              std::string::npos);
    EXPECT_NE(AssertionOf([&] { standard->SetInternal(); }).find("TRQStandard must override SetInternal"),
              std::string::npos);
    standard->SetStandardType(rstCurve);
    EXPECT_NE(AssertionOf([&] { standard->GetIsValid(); }).find("TRQStandard does not implement DoIsCurveValid"),
              std::string::npos);
}

TEST_F(RelQuantStandardTest, StandardStreamsItsTypeAsOneByteAndAssignsIt) {
    auto* standard = New<TCountingStandard>();
    standard->SetStandardType(rstCOF);
    const std::string xml = Xml(standard->AsEMRoot());
    EXPECT_NE(xml.find("<prop name=\"RQStandardType\">2</prop>"), std::string::npos) << xml;
    auto* back = New<TCountingStandard>();
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(back->GetStandardType(), rstCOF);
    auto* other = New<TCountingStandard>();
    other->Assign(standard);
    EXPECT_EQ(other->GetStandardType(), rstCOF);
    // A stored type beyond the enumeration fails the load.
    std::string bad = xml;
    bad.replace(bad.find(">2</prop>"), 9, ">4</prop>");
    EXPECT_THROW(uZDXML::XMLStringToObject(bad, back->AsEMRoot(), nullptr, true, false, true), ERelQuantException);
}

TEST_F(RelQuantStandardTest, NewPairingNamesSkipTakenNames) {
    Intf<IRQPairingList> list = PairingList({"Pairing 1", "Pairing 2"});
    EXPECT_EQ(list->NewPairingName(), "Pairing 3");
    EXPECT_EQ(list->GetResultSetCount(), 3);
    EXPECT_EQ(list->NewPairingName(), "Pairing 4");
    // A name taken by an earlier pairing of the list is still seen: the new name is free.
    Intf<IRQPairingList> unordered = PairingList({"Pairing 2", "Pairing 1"});
    EXPECT_EQ(unordered->NewPairingName(), "Pairing 3");
    EXPECT_EQ(unordered->GetResultSetCount(), 3);
    Rtl::As<IEMRoot>(list)->Clear(false, true);
    EXPECT_EQ(list->GetResultSetCount(), 0);
    EXPECT_EQ(list->NewPairingName(), "Pairing 1");
    EXPECT_EQ(Rtl::As<ISummarySource>(list)->GetSummaryRoot(), "Pairings");
}

TEST_F(RelQuantStandardTest, PairingListStreamsItsCounterAndDetachesOwnedPairings) {
    Intf<IRQPairingList> list = PairingList({"Pairing 1"});
    list->NewPairingName();
    const std::string xml = Xml(list.get());
    EXPECT_NE(xml.find("<prop name=\"RQGroupResultSetCount\">2</prop>"), std::string::npos) << xml;
    auto* back = New<TRQPairingList>();
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(back->GetResultSetCount(), 2);
    EXPECT_EQ(back->GetCount(), 1);

    TLinkedPairing::Detached = 0;
    {
        Intf<IRQPairingList> owning = PairingList({"a", "b"}, &TLinkedPairing::StaticClass());
        Keep.clear();
    }
    EXPECT_EQ(TLinkedPairing::Detached, 2);
    TLinkedPairing::Detached = 0;
    {
        Intf<IRQPairingList> sharing = PairingList({"a"}, &TLinkedPairing::StaticClass());
        Rtl::As<IEMList>(sharing)->SetOwnsItems(false);
        Keep.clear();
    }
    EXPECT_EQ(TLinkedPairing::Detached, 0);
}

} // namespace RelQuantTransferTests
