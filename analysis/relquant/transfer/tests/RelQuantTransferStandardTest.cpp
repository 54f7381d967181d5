// Older standards and pairing lists.

#include "RelQuantTransferKit.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/testsupport/StreamFakes.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/TestData.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace RelQuantTransferTests {

namespace {

// A standard with a curve that is valid when told so, counting what the base class calls.
class TCountingStandard : public TRQStandard {
    TN_CLASS(TCountingStandard, TRQStandard)
public:
    // Answer of DoIsCurveValid. It has an effect only while the base class asks for it, that is
    // for a curve standard.
    bool CurveValid = true;
    // Before and After count the hooks around a change of type. MaxCycles counts how often a
    // maximum cycle was passed on; it does not hold the cycle.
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
    // Static because it is read after the pairings are destroyed. It adds up over the whole run,
    // so a case must set it to 0 first.
    static inline int Detached = 0;
    void SetRQGroup(Rtl::IInterface* group) override {
        // A null group means leaving. Joining a group is not counted.
        if (!group) ++Detached;
    }
};

// A pairing whose calls and raw ratios are what the test sets; it counts its error calculations.
class TTestPairing : public TRQPairing {
    TN_CLASS(TTestPairing, TRQPairing)
public:
    // Positive on both sides by default, which gives a positive calibrator state until a case
    // changes one of them.
    AnalysisModel::TPCRDetectorCall CalibratorReference = AnalysisModel::pdcPositive, CalibratorTarget = AnalysisModel::pdcPositive;
    // Raw inputs that DoCalculateRatios hands to the base class. Changing them has no effect until
    // CalculateRatios runs again.
    double Ratio = 0, CalibratorRatio = 0;
    int ErrorCalculations = 0;
    bool HasCalibrator = false;
    bool GetHasCalibrator() override { return HasCalibrator; }
    AnalysisModel::TPCRDetectorCall GetCalibratorReferenceCall() override { return CalibratorReference; }
    AnalysisModel::TPCRDetectorCall GetCalibratorTargetCall() override { return CalibratorTarget; }

protected:
    // Sets the two raw ratios and nothing else. The base class derives the normalised ratio from
    // them and the factors, and then asks for the errors.
    void DoCalculateRatios() override {
        SetConcentrationRatio(Ratio);
        SetCalibratorConcentrationRatio(CalibratorRatio);
    }
    // Computes no errors, so error values seen in the cases are those set by hand or loaded.
    void DoCalculateErrors() override { ++ErrorCalculations; }
};
const Rtl::TClassRegistrar RegisterTestPairing(TTestPairing::StaticClass());

// Returns the text of a failed assertion, or "none" if the call went through. Exceptions of other
// types are not caught and end the case as a failure.
std::string AssertionOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Rtl::EAssertionFailed& e) {
        return e.what();
    }
    return "none";
}

} // namespace

// Creates objects through the service and holds them in Keep. The pairing and group cases further
// down build on it.
class RelQuantStandardTest : public RelQuantTransferTest {
protected:
    template <class T>
    T* New() {
        Intf<IEMRoot> root = Service->CreateObject(&T::StaticClass(), nullptr, "");
        // Keep holds a reference, which keeps the returned raw pointer usable. After Keep.clear()
        // such pointers must not be used unless something else holds the object.
        Keep.push_back(root);
        return ObjectOf<T>(root);
    }
    // Naming and streaming need nothing but a name, so plain named objects stand for pairings by
    // default. Cases about leaving a group pass TLinkedPairing instead.
    Intf<IRQPairingList> PairingList(const std::vector<std::string>& names, Rtl::TClass cls = &TEMNamedObject::StaticClass()) {
        auto* list = New<TRQPairingList>();
        // The reference from the service ends with this statement, after which the list is left
        // holding the object.
        for (const std::string& name : names) list->Add(Service->CreateObject(cls, nullptr, name).get());
        return Rtl::As<IRQPairingList>(Intf<IEMRoot>(list->AsEMRoot()));
    }
};

TEST_F(RelQuantStandardTest, StandardTypeGivesCurveTypeAndValidity) {
    auto* standard = New<TCountingStandard>();
    // The two validity columns differ in the curve row alone: the answer about the curve is
    // consulted there and ignored for the other types. A standard of type rstNone is not valid in
    // either case.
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
        // CurveValid is true here, and still the answer is true for rstCurve alone: a standard of
        // another type has no valid curve, whatever the hook would say.
        EXPECT_EQ(standard->IsCurveValid(), row.Type == rstCurve) << row.Type;
        standard->CurveValid = false;
        EXPECT_EQ(standard->GetIsValid(), row.ValidWithBadCurve) << row.Type;
    }
    // The standard ends as rstNone and is not valid, yet the base class has no text for it.
    EXPECT_EQ(standard->ErrorMessage(), "");
}

TEST_F(RelQuantStandardTest, SettingTheTypeAnnouncesOnlyEfficiency) {
    auto* standard = New<TCountingStandard>();
    TAnnounced announced;
    standard->AddModifiedHandler(announced.Handler());
    // A new standard is already an efficiency standard, so neither hook runs.
    standard->SetStandardType(rstEfficiency);
    EXPECT_EQ(standard->Before, 0) << "the current type again does nothing";
    standard->SetStandardType(rstCurve);
    standard->SetStandardType(rstCOF);
    EXPECT_TRUE(announced.Names.empty());
    standard->SetStandardType(rstEfficiency);
    EXPECT_EQ(announced.Names, (std::vector<std::string>{"RQStandardType"}));
    // Three real changes: to curve, to COF and back to efficiency. The hooks run for each of them,
    // although just the last is announced.
    EXPECT_EQ(standard->Before, 3);
    EXPECT_EQ(standard->After, 3);

    // Tried as efficiency and then as curve standard; both calls end before DoSetMaxCycle. The
    // third, after the switch to COF, gets through.
    standard->SetMaxCycle(40);
    standard->SetStandardType(rstCurve);
    standard->SetMaxCycle(40);
    EXPECT_EQ(standard->MaxCycles, 0) << "only a COF standard takes a maximum cycle";
    standard->SetStandardType(rstCOF);
    standard->SetMaxCycle(40);
    EXPECT_EQ(standard->MaxCycles, 1);

    announced.Names.clear();
    // An import is bracketed by two calls. The first parks the standard at rstNone, so that it
    // does not count as valid while the curve is exchanged, and the second makes it a curve
    // standard.
    standard->BeforeImportStdCurve();
    EXPECT_EQ(standard->GetStandardType(), rstNone);
    standard->AfterImportStdCurve();
    EXPECT_EQ(standard->GetStandardType(), rstCurve);
    // Returns to efficiency, the type that needs no curve. RQStandardType appears once in the
    // notices below and comes from this step, since the moves to none and curve are silent.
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
    // Needed first: as an efficiency standard the object would be valid without asking for the
    // curve, and the assertion would not be reached.
    standard->SetStandardType(rstCurve);
    EXPECT_NE(AssertionOf([&] { standard->GetIsValid(); }).find("TRQStandard does not implement DoIsCurveValid"),
              std::string::npos);
}

TEST_F(RelQuantStandardTest, StandardStreamsItsTypeAsOneByteAndAssignsIt) {
    auto* standard = New<TCountingStandard>();
    // Not the default type, so the load and the assignment must really transfer it. It is stored
    // as the ordinal 2.
    standard->SetStandardType(rstCOF);
    const std::string xml = Xml(standard->AsEMRoot());
    EXPECT_NE(xml.find("<prop name=\"RQStandardType\">2</prop>"), std::string::npos) << xml;
    auto* back = New<TCountingStandard>();
    TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(3)) + xml);
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(back->GetStandardType(), rstCOF);
    auto* other = New<TCountingStandard>();
    other->Assign(standard);
    EXPECT_EQ(other->GetStandardType(), rstCOF);
    // A stored type beyond the enumeration fails the load.
    std::string bad = xml;
    // The 9 is the length of the text searched for, so just the digit changes.
    bad.replace(bad.find(">2</prop>"), 9, ">4</prop>");
    EXPECT_THROW(uZDXML::XMLStringToObject(bad, back->AsEMRoot(), nullptr, true, false, true), ERelQuantException);
}

TEST_F(RelQuantStandardTest, NewPairingNamesSkipTakenNames) {
    Intf<IRQPairingList> list = PairingList({"Pairing 1", "Pairing 2"});
    // The numbers 1 and 2 are taken, which makes 3 the first free one, and the counter then holds
    // the number handed out.
    EXPECT_EQ(list->NewPairingName(), "Pairing 3");
    EXPECT_EQ(list->GetResultSetCount(), 3);
    // "Pairing 3" was not added to the list, and still the next name is 4. The counter moves on
    // with each name given, whether it is used or not.
    EXPECT_EQ(list->NewPairingName(), "Pairing 4");
    // A name taken by an earlier pairing of the list is still seen: the new name is free.
    Intf<IRQPairingList> unordered = PairingList({"Pairing 2", "Pairing 1"});
    // A single pass that raised the number on a match would end at 2: 1 differs from "Pairing 2",
    // matches "Pairing 1" and becomes 2, which was passed already. The names have to be compared
    // again after a raise.
    EXPECT_EQ(unordered->NewPairingName(), "Pairing 3");
    EXPECT_EQ(unordered->GetResultSetCount(), 3);
    // Clearing the list also resets the counter, so numbering restarts at 1.
    Rtl::As<IEMRoot>(list)->Clear(false, true);
    EXPECT_EQ(list->GetResultSetCount(), 0);
    EXPECT_EQ(list->NewPairingName(), "Pairing 1");
    EXPECT_EQ(Rtl::As<ISummarySource>(list)->GetSummaryRoot(), "Pairings");
}

TEST_F(RelQuantStandardTest, PairingListStreamsItsCounterAndDetachesOwnedPairings) {
    Intf<IRQPairingList> list = PairingList({"Pairing 1"});
    // Raises the counter to 2 while the list still holds one pairing. The stored counter thus
    // differs from the number of items, and the load must restore it and not derive it.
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
        // Drops the fixture's reference, so that the local one is the last and the list dies at
        // the closing brace. The pointer to the list loaded above is gone as well and must not be
        // used after this.
        Keep.clear();
    }
    // A list that owns its pairings tells both of them that their group is gone, so they keep no
    // pointer to it.
    EXPECT_EQ(TLinkedPairing::Detached, 2);
    TLinkedPairing::Detached = 0;
    {
        Intf<IRQPairingList> sharing = PairingList({"a"}, &TLinkedPairing::StaticClass());
        // A list that merely shares pairings must not cut them from a group they still belong to,
        // so the count stays 0.
        Rtl::As<IEMList>(sharing)->SetOwnsItems(false);
        Keep.clear();
    }
    EXPECT_EQ(TLinkedPairing::Detached, 0);
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

// Works on TTestPairing, whose calls and raw ratios are fields, so that the arithmetic and state
// rules of the base class can be tried without samples.
class RelQuantPairingTest : public RelQuantStandardTest {
protected:
    // The multiplication factor comes before the correction factor. The state defaults to positive
    // because a new pairing is unusable, and the raw ratios of an unusable pairing read as
    // infinity.
    TTestPairing* Pairing(double ratio, double calibratorRatio, double multiplication, double correction,
                          TRQPairingState state = psPositive) {
        auto* p = New<TTestPairing>();
        p->Ratio = ratio;
        p->CalibratorRatio = calibratorRatio;
        p->SetMultiplicationFactor(multiplication);
        p->SetCorrectionFactor(correction);
        p->SetState(state);
        return p;
    }
    static Intf<IIntegerList> List(std::initializer_list<std::int32_t> values) { return Positions(values); }
};

TEST_F(RelQuantPairingTest, NormalisedRatioOfTheExamplesAndTheOctaveFixture) {
    TTestPairing* p = Pairing(4, 2, 3, 1.5);
    p->CalculateRatios();
    // The ratio is divided by the calibrator's, multiplied by the multiplication factor and
    // divided by the correction factor: 4 / 2 * 3 / 1.5 = 4.
    EXPECT_EQ(p->GetNormalizedRatio(), 4.0);
    EXPECT_EQ(p->ErrorCalculations, 1);
    // A ratio of 0 gives a normalised ratio of 0, and the errors are still calculated.
    p->Ratio = 0;
    p->CalculateRatios();
    EXPECT_EQ(p->GetNormalizedRatio(), 0.0);
    EXPECT_EQ(p->ErrorCalculations, 2);
    p->Ratio = 4;
    // A calibrator ratio of 0 gives 0 as well. It is handled before the division, which would
    // otherwise yield infinity.
    p->CalibratorRatio = 0;
    p->CalculateRatios();
    EXPECT_EQ(p->GetNormalizedRatio(), 0.0);
    std::ifstream in(TnTest::DataPath(__FILE__, "RelQuantTransferCases.txt"));
    ASSERT_TRUE(in);
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string kind;
        double r = 0, c = 0, m = 0, d = 0, expected = 0;
        // The columns are ratio, calibrator ratio, multiplication factor, correction factor and
        // the expected result, in the order the Pairing helper takes them.
        row >> kind >> r >> c >> m >> d >> expected;
        if (kind != "normalized") continue;
        TTestPairing* q = Pairing(r, c, m, d);
        q->CalculateRatios();
        EXPECT_NEAR(q->GetNormalizedRatio() / expected, 1.0, 1e-12) << line;
        // The raw ratios must read back unchanged; factors go into the normalised ratio alone.
        EXPECT_EQ(q->GetConcentrationRatio(), r);
        EXPECT_EQ(q->GetCalibratorConcentrationRatio(), c);
        ++cases;
    }
    // Without this count a fixture lacking these rows would pass unnoticed.
    EXPECT_EQ(cases, 6);
    // While unusable or invalid the ratios read as infinity, and so the stored normalised ratio is infinite.
    const double inf = std::numeric_limits<double>::infinity();
    for (TRQPairingState state : {psUnusable, psInvalid}) {
        TTestPairing* q = Pairing(4, 2, 3, 1.5, state);
        q->CalculateRatios();
        EXPECT_EQ(q->GetConcentrationRatio(), inf) << state;
        EXPECT_EQ(q->GetNormalizedRatio(), inf) << state;
        // The infinity of the raw ratio was a matter of reading, so a new state brings the 4 back.
        // The normalised ratio was stored as infinite and stays so until the next calculation.
        q->SetState(psIndeterminateNegative);
        EXPECT_EQ(q->GetConcentrationRatio(), 4.0) << "the stored value kept";
        EXPECT_EQ(q->GetNormalizedRatio(), inf);
    }
    // A zero divisor gives infinity and the calculation goes on to the errors.
    TTestPairing* zero = Pairing(4, 2, 3, 0);
    // A correction factor of 0 divides 6 by 0. The calibrator ratio gets special handling, this
    // factor does not.
    zero->CalculateRatios();
    EXPECT_EQ(zero->GetNormalizedRatio(), inf);
    EXPECT_EQ(zero->ErrorCalculations, 1);
    TTestPairing* none = Pairing(4, 2, 0, 0);
    none->CalculateRatios();
    // With both factors 0 the last step is 0 / 0, which is not a number; it compares unequal even
    // to itself, hence isnan.
    EXPECT_TRUE(std::isnan(none->GetNormalizedRatio()));
}

TEST_F(RelQuantPairingTest, GettersStateFactorsAndInvalidation) {
    auto* p = New<TTestPairing>();
    EXPECT_EQ(p->GetState(), psUnusable);
    EXPECT_EQ(p->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(p->GetMultiplicationFactor(), 1.0);
    EXPECT_FALSE(p->GetHasCalibrator());
    EXPECT_FALSE(p->GetIsValid());
    EXPECT_FALSE(p->GetRQGroup());
    EXPECT_EQ(p->GetSummaryRoot(), "Pairing");
    TAnnounced told;
    p->AddModifiedHandler(told.Handler());
    // Equal to the initial value, so nothing is announced. The repeated calls below are silent for
    // the same reason.
    p->SetCorrectionFactor(1.0);
    p->SetMultiplicationFactor(2.5);
    p->SetMultiplicationFactor(2.5);
    // The pairing stores what it is given. Refusing zero, negative or non-finite factors is the
    // work of the group, which checks them before passing them on.
    p->SetCorrectionFactor(-3);
    p->SetState(psPositive);
    p->SetState(psPositive);
    EXPECT_EQ(told.Names, (std::vector<std::string>{"MultiplicationFactor", "CorrectionFactor", "RQResultSetState"}));
    EXPECT_EQ(p->GetCorrectionFactor(), -3.0) << "no range check here";
    p->Ratio = 4;
    p->CalibratorRatio = 2;
    p->CalculateRatios();
    // Set by hand because the test class computes no errors; otherwise the zeros after the
    // invalidation would prove nothing.
    p->SetConcentrationRatioError(0.1);
    p->SetCalibratorConcentrationRatioError(0.2);
    p->SetNormalizedRatioError(0.3);
    EXPECT_EQ(p->GetNormalizedRatioError(), 0.3);
    told.Names.clear();
    // Clears the results but keeps the factors, which are settings. No notice goes out, so whoever
    // invalidates must tell its own listeners.
    p->InvalidateCalculation();
    EXPECT_EQ(p->GetState(), psNotCalculated);
    // The zeros can be read directly because psNotCalculated is not one of the states in which a
    // ratio reads as infinity.
    for (double v : {p->GetConcentrationRatio(), p->GetCalibratorConcentrationRatio(), p->GetNormalizedRatio(),
                     p->GetConcentrationRatioError(), p->GetCalibratorConcentrationRatioError(), p->GetNormalizedRatioError()})
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(p->GetMultiplicationFactor(), 2.5);
    EXPECT_TRUE(told.Names.empty());
    p->RemoveModifiedHandler(told.Handler());
    // The calibrator state from the two calibrator calls.
    struct Case {
        AnalysisModel::TPCRDetectorCall Reference, Target;
        TRQPairingState State;
    } cases[] = {
        {AnalysisModel::pdcPositive, AnalysisModel::pdcPositive, psPositive},
        {AnalysisModel::pdcNegative, AnalysisModel::pdcUncertain, psInvalid},
        {AnalysisModel::pdcUncertain, AnalysisModel::pdcNegative, psInvalid},
        {AnalysisModel::pdcPositive, AnalysisModel::pdcUncertain, psCalibratorIndeterminate},
        {AnalysisModel::pdcUncertain, AnalysisModel::pdcPositive, psCalibratorIndeterminate},
    };
    // A negative call on either side makes the calibrator invalid, even beside an uncertain one.
    // Failing that, an uncertain call on either side makes it indeterminate.
    for (const Case& c : cases) {
        p->CalibratorReference = c.Reference;
        p->CalibratorTarget = c.Target;
        EXPECT_EQ(p->GetCalibratorState(), c.State) << c.Reference << " " << c.Target;
    }
    // What the base class leaves to the single-colour pairing.
    EXPECT_EQ(AssertionOf([&] { p->GetReferenceCall(); }), "TTestPairing must implement GetReferenceCall");
    // The text names the class of the object and not the base class in which the assertion stands.
    EXPECT_EQ(AssertionOf([&] { p->GetTargetCall(); }), "TTestPairing must implement GetTargetCall");
    EXPECT_EQ(AssertionOf([&] { p->ReferenceCallsSame(); }), "TTestPairing must implement ReferenceCallsSame");
    EXPECT_EQ(AssertionOf([&] { p->TargetCallsSame(); }), "TTestPairing must implement TargetCallsSame");
    auto* bare = New<TRQPairing>();
    // The calibrator state asks for the reference call first, so the assertion is about that one
    // although the target call is missing too.
    EXPECT_EQ(AssertionOf([&] { bare->GetCalibratorState(); }), "TRQPairing must implement GetCalibratorReferenceCall");
    EXPECT_EQ(AssertionOf([&] { bare->GetCalibratorTargetCall(); }), "TRQPairing must implement GetCalibratorTargetCall");
    // ListsSame: the same count and every item of the first in the second.
    EXPECT_TRUE(TRQPairing::ListsSame(List({1, 2, 3}).get(), List({3, 2, 1}).get()));
    EXPECT_FALSE(TRQPairing::ListsSame(List({1, 2}).get(), List({1, 2, 3}).get()));
    // Equal counts are not enough: 4 has no partner in the second list.
    EXPECT_FALSE(TRQPairing::ListsSame(List({1, 2, 4}).get(), List({1, 2, 3}).get()));
    EXPECT_TRUE(TRQPairing::ListsSame(List({}).get(), List({}).get()));
    // The group back pointer.
    Intf<IEMRoot> group = Service->CreateObject(&TEMNamedObject::StaticClass(), nullptr, "");
    // Any interface will do as the group here, since the pairing stores it and hands it back.
    // Passing null later releases it.
    p->Initialize(group.get());
    EXPECT_EQ(p->GetRQGroup().get(), static_cast<Rtl::IInterface*>(group.get()));
    p->SetRQGroup(nullptr);
    EXPECT_FALSE(p->GetRQGroup());
}

TEST_F(RelQuantPairingTest, StreamsTemplatesAndErrorsRecomputedAfterLoad) {
    TTestPairing* p = Pairing(4, 2, 3, 1.5);
    p->SetName("A1/B1");
    p->CalculateRatios();
    p->SetConcentrationRatioError(0.25);
    p->SetCalibratorConcentrationRatioError(0.5);
    p->SetNormalizedRatioError(0.75);
    const std::string xml = Xml(p->AsEMRoot());
    // The state is stored as its ordinal, and psPositive is 6. Inserting a state before it would
    // change the meaning of stored streams.
    EXPECT_NE(xml.find("<prop name=\"RQResultSetState\">6</prop>"), std::string::npos) << xml;
    auto* back = New<TTestPairing>();
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(back->GetName(), "A1/B1");
    EXPECT_EQ(back->GetState(), psPositive);
    EXPECT_EQ(back->GetNormalizedRatio(), 4.0);
    EXPECT_EQ(back->GetConcentrationRatio(), 4.0);
    EXPECT_EQ(back->GetCalibratorConcentrationRatio(), 2.0);
    EXPECT_EQ(back->GetConcentrationRatioError(), 0.25);
    EXPECT_EQ(back->GetCalibratorConcentrationRatioError(), 0.5);
    EXPECT_EQ(back->GetNormalizedRatioError(), 0.75);
    EXPECT_EQ(back->GetMultiplicationFactor(), 3.0);
    EXPECT_EQ(back->GetCorrectionFactor(), 1.5);
    // The errors were in the stream, so they are taken as stored and not calculated again.
    EXPECT_EQ(back->ErrorCalculations, 0);
    // A stream from before the errors: -1 each, and the errors are calculated after the load.
    std::string older = xml;
    for (const char* key : {"RQResultSetNormalizedRatioError", "RQResultSetConcentrationRatioError",
                            "RQResultSetCalibratorConcentrationRatioError"}) {
        const std::size_t at = older.find(std::string("<prop name=\"") + key + "\">");
        ASSERT_NE(at, std::string::npos) << key;
        // Removes one property from its opening tag to the end of its closing tag; 7 is the length
        // of "</prop>".
        older.erase(at, older.find("</prop>", at) + 7 - at);
    }
    auto* old = New<TTestPairing>();
    uZDXML::XMLStringToObject(older, old->AsEMRoot(), nullptr, true, false, true);
    // The marker -1 stays visible because the test class counts the request and computes nothing.
    // A real pairing would replace it at this point.
    EXPECT_EQ(old->GetNormalizedRatioError(), -1.0);
    EXPECT_EQ(old->GetConcentrationRatioError(), -1.0);
    EXPECT_EQ(old->GetCalibratorConcentrationRatioError(), -1.0);
    // One calculation serves the three missing errors together.
    EXPECT_EQ(old->ErrorCalculations, 1);
    // A stored state beyond the enumeration fails the load.
    std::string bad = xml;
    bad.replace(bad.find("<prop name=\"RQResultSetState\">6</prop>"), 35, "<prop name=\"RQResultSetState\">10</prop>");
    EXPECT_EQ((AssertionOf([&] {
                  // Turned into an assertion so that AssertionOf, which catches no other type, can
                  // return the text.
                  try {
                      uZDXML::XMLStringToObject(bad, New<TTestPairing>()->AsEMRoot(), nullptr, true, false, true);
                  } catch (const ERelQuantException& e) {
                      throw Rtl::EAssertionFailed(e.what());
                  }
              })),
              "TTestPairing: the stored pairing state 10 is outside 0 to 9.");
    // The template form carries the name and the factors only; the reader keeps its state and ratios.
    Intf<IQblObjectFiler> filer = uZDXML::CreateXMLFiler(false, true, false, true, TRQPairing::TemplateOption | qsoNamedProperties);
    std::string text;
    ASSERT_TRUE(filer->SaveToString(text, Rtl::As<IQblStreamable>(Intf<IEMRoot>(p->AsEMRoot())).get()));
    EXPECT_EQ(text.find("RQResultSetState"), std::string::npos) << text;
    EXPECT_NE(text.find("RQResultSetMultFactor"), std::string::npos) << text;
    // Its normalised ratio is 8 / 2 * 1 / 1 = 4, and state and factors differ from those in the
    // template.
    TTestPairing* kept = Pairing(8, 2, 1, 1, psNegative);
    kept->CalculateRatios();
    filer->LoadFromString(text, Rtl::As<IQblStreamable>(Intf<IEMRoot>(kept->AsEMRoot())).get(), nullptr);
    EXPECT_EQ(kept->GetName(), "A1/B1");
    EXPECT_EQ(kept->GetState(), psNegative);
    // Still 4, although the loaded factors would give 8 / 2 * 3 / 1.5 = 8. Loading a template
    // calculates nothing, so ratios and factors do not match until the next calculation.
    EXPECT_EQ(kept->GetNormalizedRatio(), 4.0);
    EXPECT_EQ(kept->GetMultiplicationFactor(), 3.0);
    EXPECT_EQ(kept->GetCorrectionFactor(), 1.5);
    // The summary names the state.
    Intf<StreamFakes::TRecordingWriter> writer(Rtl::New<StreamFakes::TRecordingWriter>());
    p->SaveSummary(svLow, writer.get());
    std::vector<std::string> names;
    for (const auto& e : writer->Entries) names.push_back(e.Name);
    // Compared from the end, so that entries written before these nine by the base classes do not
    // matter. The order is part of the summary's form.
    const std::vector<std::string> tail = {"RQResultSetNormalizedRatio", "RQResultSetConcentrationRatio",
                                           "RQResultSetCalibratorConcentrationRatio", "RQResultSetState",
                                           "RQResultSetNormalizedRatioError", "RQResultSetConcentrationRatioError",
                                           "RQResultSetCalibratorConcentrationRatioError", "RQResultSetMultFactor",
                                           "RQResultSetCorrFactor"};
    // Must hold before the iterator arithmetic below, which would otherwise start in front of the
    // vector.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(tail.size()), names.end()), tail);
    const auto state = std::find_if(writer->Entries.begin(), writer->Entries.end(), [](const auto& e) { return e.Name == "RQResultSetState"; });
    // The summary is for reading and gives the name, where the stream stores 6.
    EXPECT_EQ(state->Value, "psPositive");
}

TEST_F(RelQuantPairingTest, TemplatesTakeTheirFactorsUnlessPlainOverSetOnes) {
    struct Case {
        // Plain means that both factors are 1. In the last row the correction is 1 but the
        // multiplication 0.5, and that is enough to overwrite both, so the pairing's own 3 gives
        // way to 1.
        double SourceCorrection, SourceMultiplication, OwnCorrection, OwnMultiplication;
        double Correction, Multiplication;
    } cases[] = {
        {1.0, 1.0, 2.0, 1.0, 2.0, 1.0},  // a plain template keeps the pairing's own
        {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
        {2.0, 1.0, 3.0, 4.0, 2.0, 1.0},  // any other template overwrites both
        {1.0, 0.5, 3.0, 4.0, 1.0, 0.5},
    };
    for (const Case& c : cases) {
        // The table lists the correction first while Pairing takes the multiplication first, hence
        // the changed order of the arguments.
        TTestPairing* source = Pairing(0, 0, c.SourceMultiplication, c.SourceCorrection);
        source->SetName("T1/R1");
        TTestPairing* p = Pairing(4, 2, c.OwnMultiplication, c.OwnCorrection);
        // Gives the pairing results other than 0, which the template then has to clear.
        p->CalculateRatios();
        p->AfterTemplate(source);
        EXPECT_EQ(p->GetName(), "T1/R1");
        EXPECT_EQ(p->GetCorrectionFactor(), c.Correction) << c.SourceCorrection << " " << c.OwnCorrection;
        EXPECT_EQ(p->GetMultiplicationFactor(), c.Multiplication) << c.SourceMultiplication << " " << c.OwnMultiplication;
        EXPECT_EQ(p->GetNormalizedRatio(), 0.0);
        EXPECT_EQ(p->GetConcentrationRatio(), 0.0);
        EXPECT_EQ(p->GetCalibratorConcentrationRatio(), 0.0);
    }
}

} // namespace RelQuantTransferTests

// ---- Result rows, settings views, the pairing-sample view and the invalid-pairings article

namespace RelQuantTransferTests {

namespace {

// The articles of the test's own subscription, answered as told.
struct TPairingsAnswer {
    // Holds references, so that an article can be examined after it was published. An article of
    // another kind leaves a null entry and still counts.
    std::vector<Intf<IRQInvalidPairingsArticle>> Seen;
    bool OkayToDelete = true;
    void OnArticle(IPubArticle* article) {
        Intf<IRQInvalidPairingsArticle> a = Rtl::Supports<IRQInvalidPairingsArticle>(Intf<IPubArticle>(article));
        Seen.push_back(a);
        if (!a) return;
        // The decision has to come before SetHandled, because a handled article refuses any later
        // change of it.
        a->SetOkayToDelete(OkayToDelete);
        a->SetHandled(true);
    }
};

} // namespace

using TDisplay = TRQResultDisplayTypeSet;

TEST_F(RelQuantPairingTest, ResultRowsShowThePairingOnItsFirstRowAndTheCalibratorOnItsLine) {
    TTestPairing* p = Pairing(4, 2, 2, 0.5);
    p->SetName("A1/B1");
    p->CalculateRatios();
    // Four different numbers for errors and ratios of pairing and calibrator, so that a mix-up of
    // two columns shows. The normalised ratio is 4 / 2 * 2 / 0.5 = 8.
    p->SetConcentrationRatioError(0.25);
    p->SetCalibratorConcentrationRatioError(0.125);
    p->SetNormalizedRatioError(0.5);
    ASSERT_DOUBLE_EQ(p->GetNormalizedRatio(), 8.0);
    TDisplay all;
    all.Include(rdConcentration);
    all.Include(rdNormalizedRatio);
    // Varies the pairing and the two flags; the texts and display types stay the same and are
    // checked for each row.
    auto row = [&](IRQPairing* pairing, bool show, bool calibrator) {
        return Intf<IRQResultDisplay>(static_cast<IRQResultDisplay*>(
            Rtl::New<TRQResultDisplay>(pairing, "A1, A2", "Target Unknown", "S1", all, show, calibrator)));
    };
    // Show is set on the row that displays the pairing in the table. The Chart columns ignore it,
    // since a chart needs the values on the other rows too.
    struct Case {
        bool Show, Calibrator;
        double ChartConc, ChartConcError, ChartNorm, ChartNormError;
        const char* ChartName;
        double Conc, ConcError, Norm, NormError;
        const char* Name;
        const char* Factors;
    };
    // With Show off the table columns turn to 0 or an empty text while the chart columns keep
    // their values. A calibrator row takes the calibrator's ratio 2 and error 0.125, has no
    // normalised ratio, and is named in the chart alone.
    const Case cases[] = {
        {true, false, 4, 0.25, 8, 0.5, "A1/B1", 4, 0.25, 8, 0.5, "A1/B1", "2/0.5"},
        {false, false, 4, 0.25, 8, 0.5, "A1/B1", 0, 0, 0, 0, "", ""},
        {true, true, 2, 0.125, 0, 0, "Calibrator", 2, 0.125, 0, 0, "", ""},
        {false, true, 2, 0.125, 0, 0, "Calibrator", 0, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        // Labels a failure with the two flags, for example "10" for a shown row that is not the
        // calibrator's.
        SCOPED_TRACE(std::to_string(c.Show) + std::to_string(c.Calibrator));
        Intf<IRQResultDisplay> r = row(p, c.Show, c.Calibrator);
        EXPECT_EQ(r->GetChartConcentrationRatio(), c.ChartConc);
        EXPECT_EQ(r->GetChartConcentrationRatioError(), c.ChartConcError);
        EXPECT_EQ(r->GetChartNormalizedRatio(), c.ChartNorm);
        EXPECT_EQ(r->GetChartNormalizedRatioError(), c.ChartNormError);
        EXPECT_EQ(r->GetChartPairingName(), c.ChartName);
        EXPECT_EQ(r->GetConcentrationRatio(), c.Conc);
        EXPECT_EQ(r->GetConcentrationRatioError(), c.ConcError);
        EXPECT_EQ(r->GetNormalizedRatio(), c.Norm);
        EXPECT_EQ(r->GetNormalizedRatioError(), c.NormError);
        EXPECT_EQ(r->GetPairingName(), c.Name);
        EXPECT_EQ(r->GetCorrMultFactors(), c.Factors);
        EXPECT_EQ(r->GetCalibratorLine(), c.Calibrator);
        EXPECT_EQ(r->GetPosition(), "A1, A2");
        EXPECT_EQ(r->GetSampleDescription(), "Target Unknown");
        EXPECT_EQ(r->GetSampleName(), "S1");
        EXPECT_TRUE(r->GetDisplayType() == all);
        EXPECT_EQ(r->GetPairing().get(), static_cast<IRQPairing*>(p));
    }
    // The factors text needs both factors: the multiplication factor first.
    p->SetCorrectionFactor(0);
    // One factor of 0 is enough to leave the text empty, so no half-filled pair is displayed.
    EXPECT_EQ(row(p, true, false)->GetCorrMultFactors(), "");
    p->SetCorrectionFactor(0.5);
    p->SetMultiplicationFactor(0);
    EXPECT_EQ(row(p, true, false)->GetCorrMultFactors(), "");
    p->SetMultiplicationFactor(3);
    p->SetCorrectionFactor(1.5);
    EXPECT_EQ(row(p, true, false)->GetCorrMultFactors(), "3/1.5");
    // States: the pairing's; the calibrator's on its line; invalid when a calibrator there is invalid.
    p->SetState(psIndeterminate);
    // The pairing's state and the calibrator's are made different, so the two rows show which one
    // each of them reads.
    p->CalibratorTarget = AnalysisModel::pdcUncertain;
    EXPECT_EQ(row(p, true, false)->GetState(), psIndeterminate);
    EXPECT_EQ(row(p, true, true)->GetState(), psCalibratorIndeterminate);
    // The calibrator's state is now invalid, but the pairing says it has no calibrator, and its
    // own row is left alone.
    p->CalibratorTarget = AnalysisModel::pdcNegative;
    EXPECT_EQ(row(p, true, false)->GetState(), psIndeterminate) << "no calibrator";
    p->HasCalibrator = true;
    // An invalid calibrator overrides the pairing's own state once the pairing has one.
    EXPECT_EQ(row(p, true, false)->GetState(), psInvalid);
    EXPECT_EQ(row(p, false, true)->GetState(), psInvalid);
    p->CalibratorTarget = AnalysisModel::pdcUncertain;
    // An uncertain calibrator does not override it; that state appears on the calibrator's row
    // alone.
    EXPECT_EQ(row(p, true, false)->GetState(), psIndeterminate);
    // Without a pairing: nothing to show.
    Intf<IRQResultDisplay> blank = row(nullptr, true, false);
    EXPECT_EQ(blank->GetChartConcentrationRatio(), 0);
    EXPECT_EQ(blank->GetChartConcentrationRatioError(), 0);
    EXPECT_EQ(blank->GetChartNormalizedRatio(), 0);
    EXPECT_EQ(blank->GetConcentrationRatioError(), 0);
    EXPECT_EQ(blank->GetChartPairingName(), "");
    EXPECT_EQ(blank->GetPairingName(), "");
    EXPECT_EQ(blank->GetCorrMultFactors(), "");
    // A row without a pairing must answer each query without touching the null pointer, and
    // psUnusable is its state.
    EXPECT_EQ(blank->GetState(), psUnusable);
    EXPECT_EQ(row(nullptr, true, true)->GetState(), psUnusable);
    // The table's columns are the row's published properties.
    Intf<IRQResultDisplay> shown = row(p, true, false);
    // The property functions need the object behind the interface.
    auto* object = dynamic_cast<TRQResultDisplay*>(Rtl::As<IEMRoot>(shown)->GetObject());
    // Looked up by name at run time, so renaming one of these properties would compile and still
    // break the column.
    EXPECT_EQ(Rtl::GetStrProp(object, Rtl::GetPropInfo(object, "PairingName")), "A1/B1");
    EXPECT_EQ(Rtl::GetStrProp(object, Rtl::GetPropInfo(object, "CorrMultFactors")), "3/1.5");
}

TEST_F(RelQuantPairingTest, DisplayListsSettingsViewsAndPairingSamples) {
    // The base list adds no rows of its own and hands rows out by index.
    auto* list = New<TRQDisplayResultList>();
    Intf<IRQResultDisplayList> rows = Rtl::As<IRQResultDisplayList>(Intf<IEMRoot>(list->AsEMRoot()));
    TTestPairing* p = Pairing(4, 2, 1, 1);
    p->SetName("A1/B1");
    rows->AddBlankDisplay();
    rows->AddPairing(p);
    rows->AddCalibratorPairing(p);
    // The three Add methods of the base class do nothing; a derived list supplies the rows, as
    // TRowList does further down.
    EXPECT_EQ(list->GetCount(), 0);
    TDisplay none;
    auto row = [&](const std::string& name) {
        return Intf<IRQResultDisplay>(
            static_cast<IRQResultDisplay*>(Rtl::New<TRQResultDisplay>(p, "A1", "", name, none, false, false)));
    };
    list->Add(Rtl::As<IEMRoot>(row("first")).get());
    list->Add(Rtl::As<IEMRoot>(row("second")).get());
    EXPECT_EQ(rows->GetResultDisplay(1)->GetSampleName(), "second");
    // Replaces the row at the index, and the count stays at 2.
    rows->SetResultDisplay(0, row("third").get());
    EXPECT_EQ(rows->GetResultDisplay(0)->GetSampleName(), "third");
    EXPECT_EQ(list->GetCount(), 2);

    // A sample's settings as they were; the group settings from the live group, the channels the subclass's.
    Intf<IEMRoot> sampleRoot = Make("RelQuantSample");
    Intf<IRQSample> sample = Rtl::As<IRQSample>(sampleRoot);
    Rtl::As<IRQSampleImpl>(sample)->SetName("Calibrator 1");
    sample->SetSampleType(SetOf({rtTargetCalibrator, rtReferenceCalibrator}));
    // Copies the sample's values on construction, so the rename that follows does not reach it.
    Intf<IRQSampleSettings> settings(
        static_cast<IRQSampleSettings*>(Rtl::New<TRQSampleSettings>(sample.get(), nullptr)));
    Rtl::As<IRQSampleImpl>(sample)->SetName("renamed");
    EXPECT_EQ(settings->GetName(), "Calibrator 1");
    EXPECT_EQ(settings->GetPosition(), sample->GetPosition());
    EXPECT_EQ(settings->GetPosAsStr(), sample->GetPosAsStr());
    EXPECT_TRUE(settings->GetSampleType() == SetOf({rtTargetCalibrator, rtReferenceCalibrator}));
    Intf<TStandInGroup> group(Rtl::New<TStandInGroup>());
    group->Correction = 1.5;
    group->Multiplication = 3;
    Intf<IRQGroupSettings> groupSettings(static_cast<IRQGroupSettings*>(Rtl::New<TRQGroupSettings>(group.get())));
    EXPECT_EQ(groupSettings->GetCorrectionFactor(), 1.5);
    // Changed after the view was made. The view reads the group on each query, unlike the sample
    // settings above, and returns 4.
    group->Multiplication = 4;
    EXPECT_EQ(groupSettings->GetMultiplicationFactor(), 4);
    EXPECT_EQ(AssertionOf([&] { groupSettings->GetChannelCount(); }), "TRQGroupSettings must implement GetChannelCount");
    EXPECT_EQ(AssertionOf([&] { groupSettings->GetReferenceRatio(); }),
              "TRQGroupSettings must implement GetReferenceRatio");
    EXPECT_EQ(AssertionOf([&] { groupSettings->GetTargetRatio(); }), "TRQGroupSettings must implement GetTargetRatio");

    // A pairing's sample: the sample's texts and the pairing's name, empty without them.
    auto* view = New<TRQPairingSample>();
    // Both parts are unset here, and the view answers with empty texts.
    EXPECT_EQ(view->GetPairingName(), "");
    EXPECT_EQ(view->GetPosAsStr(), "");
    EXPECT_EQ(view->GetSampleName(), "");
    EXPECT_EQ(view->GetSampleType(), "");
    view->SetPairing(p);
    view->SetSample(sample.get());
    EXPECT_EQ(view->GetPairingName(), "A1/B1");
    // The new name, since this view asks the sample itself and keeps no copy.
    EXPECT_EQ(view->GetSampleName(), "renamed");
    EXPECT_EQ(view->GetPosAsStr(), sample->GetPosAsStr());
    // One type per line, target before reference, with a line end after the last one too.
    EXPECT_EQ(view->GetSampleType(), "Target Calibrator\nReference Calibrator\n");
    EXPECT_EQ(view->GetSample().get(), sample.get());
    EXPECT_EQ(view->GetPairing().get(), static_cast<IRQPairing*>(p));
}

TEST_F(RelQuantPairingTest, TheInvalidPairingsArticleThroughThePublisher7201) {
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    ASSERT_TRUE(publisher);
    TPairingsAnswer answer;
    // Bound to a local object, so it has to be unsubscribed before that object goes out of scope.
    const TArticleHandler handler = TArticleHandler::Bind<&TPairingsAnswer::OnArticle>(&answer);
    publisher->Subscribe("RelQuant", "InvalidPairings", handler);
    Intf<TStandInGroup> group(Rtl::New<TStandInGroup>());
    auto ask = [&] {
        Intf<IRQInvalidPairingsArticle> article(static_cast<IRQInvalidPairingsArticle*>(
            Rtl::New<TRQInvalidPairingsArticle>("RelQuant", "InvalidPairings", 0)));
        // A fresh article is neither handled nor allows deletion. A publisher must look at the
        // handled flag first, because a false permission alone may just mean that nobody answered.
        EXPECT_FALSE(article->GetHandled());
        EXPECT_FALSE(article->GetOkayToDelete());
        article->SetGroup(group.get());
        // The single subscription made here gives the 1.
        EXPECT_EQ(publisher->Publish(article.get()), 1);
        return article;
    };
    Intf<IRQInvalidPairingsArticle> yes = ask();
    ASSERT_EQ(answer.Seen.size(), 1u);
    // The subscriber gets the publisher's own object and no copy, which is how the answer finds
    // its way back.
    EXPECT_EQ(answer.Seen[0].get(), yes.get());
    EXPECT_EQ(yes->GetAuthor(), "RelQuant");
    EXPECT_EQ(yes->GetName(), "InvalidPairings");
    EXPECT_EQ(yes->GetGroup().get(), static_cast<IRQGroup*>(group.get()));
    EXPECT_TRUE(yes->GetHandled());
    EXPECT_TRUE(yes->GetOkayToDelete());
    answer.OkayToDelete = false;
    Intf<IRQInvalidPairingsArticle> no = ask();
    EXPECT_TRUE(no->GetHandled());
    EXPECT_FALSE(no->GetOkayToDelete());
    // Once handled the answer stays: Handled again is allowed, OkayToDelete fails.
    no->SetHandled(true);
    try {
        // The permission is already false on this article, and the attempt to raise it must fail
        // and leave it so.
        no->SetOkayToDelete(true);
        // Reached when nothing is thrown; without it a missing exception would pass.
        ADD_FAILURE() << "no 7201";
    } catch (const ERelQuantException& e) {
        EXPECT_EQ(e.ErrorNo(), 7201);
        EXPECT_EQ(std::string(e.what()), "Article is already handled, cannot change OkayToDelete.");
    }
    EXPECT_FALSE(no->GetOkayToDelete());
    publisher->Unsubscribe("RelQuant", "InvalidPairings", handler);
    // Answered in the wrong order (Handled first), OkayToDelete fails.
    Intf<IRQInvalidPairingsArticle> late(static_cast<IRQInvalidPairingsArticle*>(
        Rtl::New<TRQInvalidPairingsArticle>("RelQuant", "InvalidPairings", 0)));
    late->SetHandled(true);
    // Being handled is what blocks the change. This article was neither published nor given a
    // decision before.
    EXPECT_EQ(ErrorNoOf([&] { late->SetOkayToDelete(true); }), 7201);
}

} // namespace RelQuantTransferTests

namespace RelQuantTransferTests {

namespace {

// A pairing of a group whose calls, validity and calibrator (a number: the same number, the same calibrator) are
// what the test sets.
class TGroupPairing : public TTestPairing {
    TN_CLASS(TGroupPairing, TTestPairing)
public:
    // Calls of the pairing itself, apart from the calibrator calls inherited from TTestPairing.
    // The group derives the pairing's state from them.
    AnalysisModel::TPCRDetectorCall Target = AnalysisModel::pdcPositive, Reference = AnalysisModel::pdcPositive;
    // TargetSame says whether the replicates of the target agree. Valid replaces the base class's
    // own check, and the group deletes or keeps the pairing by it.
    bool TargetSame = true, Valid = true;
    int Calibrator = 0;
    AnalysisModel::TPCRDetectorCall GetTargetCall() override { return Target; }
    AnalysisModel::TPCRDetectorCall GetReferenceCall() override { return Reference; }
    bool TargetCallsSame() override { return TargetSame; }
    bool GetIsValid() override { return Valid; }
    bool CalibratorsSame(IRQPairing* other) override {
        // Null or a pairing of another class gives null here, and the answer is then that the
        // calibrators differ.
        auto* o = dynamic_cast<TGroupPairing*>(other);
        return o && o->Calibrator == Calibrator;
    }
};
// Registered before the cases run, so that a group read from a stream gets its pairings back as
// this class. The At helper casts them to it.
const Rtl::TClassRegistrar RegisterGroupPairing(TGroupPairing::StaticClass());

// Rows named by their kind and pairing.
class TRowList : public TRQDisplayResultList {
    TN_CLASS(TRowList, TRQDisplayResultList)
public:
    // Where the base list does nothing, these three methods record a row each, so the sequence of
    // calls made by the group can be read back as text.
    void AddBlankDisplay() override { Row("blank", nullptr); }
    void AddCalibratorPairing(IRQPairing* p) override { Row("calibrator ", p); }
    void AddPairing(IRQPairing* p) override { Row("pairing ", p); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        // The position text is free for use here, and Row stores kind and pairing name in it.
        for (std::int32_t i = 0; i < GetCount(); ++i) rows.push_back(GetResultDisplay(i)->GetPosition());
        return rows;
    }

private:
    void Row(const std::string& kind, IRQPairing* p) {
        // A blank row has no pairing, and the name must then not be asked for.
        const std::string name = p ? Rtl::As<IEMNamedObject>(Intf<IRQPairing>(p))->GetName() : std::string();
        Intf<IRQResultDisplay> row(static_cast<IRQResultDisplay*>(
            Rtl::New<TRQResultDisplay>(p, kind + name, "", "", TRQResultDisplayTypeSet(), false, false)));
        Add(Rtl::As<IEMRoot>(row).get(), false);
    }
};

// A group whose status, Cp state, pairing checks and report choice are what the test sets.
class TTestRQGroup : public TRQGroup {
    TN_CLASS(TTestRQGroup, TRQGroup)
public:
    // The outcome DetermineGroupStatus reports. It takes effect once the group is calculated and
    // updates its status, not when the field is set.
    TGroupStatus Status = gsValid;
    // Answer of CpState, which the group asks for when both calls of a pairing are positive.
    TRQPairingState Cp = psPositive;
    // PositionsValid feeds the checks of a template and of the pairings before a calculation.
    // ForReport switches all pairings out of the report at once.
    bool PositionsValid = true, ForReport = true;
    TRQCalibratorState Calibrators = csNone;
    int Calculations = 0;
    using TRQGroup::CpState;
    bool CanChangeCorrectionFactor() override { return true; }
    bool IsValidPolicy(IRQGroup*) override { return true; }
    TRQCalibratorState GetCalibratorState() override { return Calibrators; }
    // CalibratorValid makes the calibrator check of a pairing fail, Fail makes the calculation
    // throw.
    bool CalibratorValid = true, Fail = false;
    static TRowList* RowsOf(const Intf<IRQResultDisplayList>& list) {
        return dynamic_cast<TRowList*>(Rtl::As<IEMRoot>(list)->GetObject());
    }
    // Fetching the list makes the group fill it if needed, so the rows reflect the state at the
    // time of this call.
    TRowList* Screen() { return RowsOf(GetDisplayResults()); }

protected:
    TRQPairingState CpState(IRQPairing*) override { return Cp; }
    Intf<IRQResultDisplayList> CreateDisplayResultList() override {
        return Rtl::As<IRQResultDisplayList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRowList::StaticClass(), nullptr, ""));
    }
    Intf<IRQPairing> CreatePairing(const std::string& name) override {
        // Makes new pairings of the test class, on whose fields the cases depend.
        return Rtl::As<IRQPairing>(intDUDuvModelSvc::ExpModel()->CreateObject(&TGroupPairing::StaticClass(), nullptr, name));
    }
    TGroupStatus DetermineGroupStatus() override { return Status; }
    void DoCalculate() override {
        // Counted before the throw, so a failed calculation is included.
        ++Calculations;
        if (Fail) throw ERQCalculation("failed", 7000, NelkoES_Warning);
    }
    bool PairingCalibratorValid(IRQPairing*) override { return CalibratorValid; }
    bool PairingPositionsValid(IRQPairing*, Rtl::TStrings* whyNot, IRQGroup*) override {
        // The caller may pass no list if it wants no reason.
        if (!PositionsValid && whyNot) whyNot->Add("positions");
        return PositionsValid;
    }
    bool UsePairingForReport(IRQPairing* p) override {
        // A pairing named "skip" is left out, which lets a case remove a single one from the
        // report.
        return ForReport && Rtl::As<IEMNamedObject>(Intf<IRQPairing>(p))->GetName() != "skip";
    }
    bool DoUpdateSampleInformation(IRQExp*, IRQSampleData*, const Rtl::Variant&, const Rtl::Variant&,
                                   TRQSampleProperty) override {
        // Plays the loss of the last calibrator: the state is csOne before the call and csNone
        // after it, and the group compares the two.
        Calibrators = csNone;
        return true;
    }
};
const Rtl::TClassRegistrar RegisterTestRQGroup(TTestRQGroup::StaticClass());

// A group of no kind: its abstract operations assert.
class TBareRQGroup : public TRQGroup {
    TN_CLASS(TBareRQGroup, TRQGroup)
public:
    using TRQGroup::CpState;
    using TRQGroup::CreatePairing;

protected:
    // Supplied so that the group has a list to work with; the operations whose assertions are
    // checked stay those of the base class.
    Intf<IRQResultDisplayList> CreateDisplayResultList() override {
        return Rtl::As<IRQResultDisplayList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRowList::StaticClass(), nullptr, ""));
    }
};

} // namespace

// Groups are filled through NewPairing, the way a user would add pairings, so names, factors and
// the back pointer are set by the group itself.
class RelQuantGroupTest : public RelQuantStandardTest {
protected:
    TTestRQGroup* Group(int pairings = 0) {
        auto* g = New<TTestRQGroup>();
        for (int i = 0; i < pairings; ++i) g->NewPairing();
        return g;
    }
    static TGroupPairing* At(TRQGroup* g, std::int32_t i) {
        // Gives null if the pairing is not of the test class. The pointer is borrowed from the
        // list and ends with DeletePairing.
        return dynamic_cast<TGroupPairing*>(Rtl::As<IEMList>(g->GetPairings())->GetItems(i)->GetObject());
    }
    static std::int32_t Count(TRQGroup* g) { return Rtl::As<IEMList>(g->GetPairings())->GetCount(); }
    // Puts the group in the calculated state without running Calculate, so no pairing is checked
    // or deleted and no article goes out. The status must be updated afterwards to follow.
    static void Calculated(TTestRQGroup* g) {
        g->SetCalculatedForTest();
        g->UpdateGroupStatus();
    }
};

TEST_F(RelQuantGroupTest, FactorsAreCheckedAndHandedToEveryPairing7202) {
    TTestRQGroup* g = Group(2);
    EXPECT_EQ(g->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(g->GetMultiplicationFactor(), 1.0);
    EXPECT_EQ(g->GetMode(), AnalysisModel::cmSensitivity);
    EXPECT_EQ(g->GetGroupStatus(), gsNone);
    EXPECT_EQ(g->GetSummaryRoot(), "RelQuantGroup");
    TAnnounced seen;
    g->AddModifiedHandler(seen.Handler());
    // Zero, negative, infinite and not-a-number values are refused, the last needing a check of
    // its own because comparisons with it are false.
    struct Case {
        double Value;
        bool Correction;
        const char* Text;
    } bad[] = {{0, true, "0 is not a valid Correction Factor"},
               {-1, false, "-1 is not a valid Multiplication Factor"},
               {std::numeric_limits<double>::infinity(), true, "inf is not a valid Correction Factor"},
               {std::nan(""), false, "nan is not a valid Multiplication Factor"}};
    for (const Case& c : bad) {
        try {
            c.Correction ? g->SetCorrectionFactor(c.Value) : g->SetMultiplicationFactor(c.Value);
            ADD_FAILURE() << c.Text;
        } catch (const AnalysisModel::EBaseAnalysis& e) {
            EXPECT_EQ(e.ErrorNo(), 7202u);
            EXPECT_EQ(std::string(e.what()), c.Text);
        }
    }
    // A refused value leaves no trace in the group.
    EXPECT_EQ(g->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(g->GetMultiplicationFactor(), 1.0);
    g->SetCorrectionFactor(1.0);
    g->SetMultiplicationFactor(1.0);
    EXPECT_TRUE(seen.Names.empty());
    // Two pairings and the group itself announce, which makes three notices per factor.
    g->SetCorrectionFactor(2.0);
    // Tiny but positive, and accepted: the bound is 0 itself and not some smallest sensible
    // factor.
    g->SetMultiplicationFactor(1e-300);
    // Each pairing's notice reaches the group's handlers before the group's own.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"CorrectionFactor", "CorrectionFactor", "CorrectionFactor",
                                                    "MultiplicationFactor", "MultiplicationFactor",
                                                    "MultiplicationFactor"}));
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(At(g, i)->GetCorrectionFactor(), 2.0);
        EXPECT_EQ(At(g, i)->GetMultiplicationFactor(), 1e-300);
    }
    // A new pairing starts with the group's factors.
    Intf<IRQPairing> third = g->NewPairing();
    EXPECT_EQ(third->GetCorrectionFactor(), 2.0);
    EXPECT_EQ(third->GetMultiplicationFactor(), 1e-300);
    // The addresses are compared, so the group has to be converted by way of IRQGroup to reach the
    // same base as the stored pointer.
    EXPECT_EQ(third->GetRQGroup().get(), static_cast<Rtl::IInterface*>(static_cast<IRQGroup*>(g)));
    // Losing the last calibrator resets both factors.
    g->Calibrators = csOne;
    // The factors belong to a calibrator. When the state drops from one calibrator to none, 2.0
    // and 1e-300 go back to 1.
    EXPECT_TRUE(g->UpdateSampleInformation(nullptr, nullptr, Rtl::Variant(), Rtl::Variant(), spName));
    EXPECT_EQ(g->GetCorrectionFactor(), 1.0);
    EXPECT_EQ(g->GetMultiplicationFactor(), 1.0);
    g->RemoveModifiedHandler(seen.Handler());
    // The base class's abstract operations.
    auto* bare = New<TBareRQGroup>();
    EXPECT_EQ(AssertionOf([&] { bare->CanChangeCorrectionFactor(); }), "TBareRQGroup must override CanChangeCorrectionFactor");
    EXPECT_EQ(AssertionOf([&] { bare->CpState(nullptr); }), "TBareRQGroup must override CpState");
    EXPECT_EQ(AssertionOf([&] { bare->CreatePairing("x"); }), "TBareRQGroup must override CreatePairing");
    EXPECT_EQ(AssertionOf([&] { bare->IsValidPolicy(nullptr); }), "TBareRQGroup must override IsValidPolicy");
    // NewPairing relies on CreatePairing, which explains the name in the text.
    EXPECT_EQ(AssertionOf([&] { bare->NewPairing(); }), "TBareRQGroup must override CreatePairing");
}

TEST_F(RelQuantGroupTest, CalculationStatesStatusAndInvalidation) {
    TTestRQGroup* g = Group(2);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(AssertionOf([&] { g->SetCalculationState(csNotCalculated); }), "none") << "the same state is no change";
    g->SetCalculationState(csCalculating);
    // Going back to not calculated involves more than the state, so the direct way is barred and
    // InvalidateCalculation has to be used.
    EXPECT_EQ(AssertionOf([&] { g->SetCalculationState(csNotCalculated); }),
              "Cannot set calculate state to csNotCalculated directly, must call TTestRQGroup.InvalidateCalculation");
    g->InvalidateCalculation();
    TAnnounced seen;
    g->AddModifiedHandler(seen.Handler());
    g->Calculate();
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    EXPECT_EQ(g->Calculations, 1);
    EXPECT_EQ(g->GetGroupStatus(), gsValid);
    EXPECT_TRUE(g->GetIsValid());
    // CalcState comes twice, for calculating and for calculated. The two pairings follow and the
    // group's status comes last, so a listener to the status finds the pairings up to date.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"CalcState", "CalcState", "RQResultSetState", "RQResultSetState",
                                                    "RQGroupStatus"}));
    for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(At(g, i)->GetState(), psPositive);
    // A change of mode, of a factor or of the pairings invalidates; a status change re-derives every pairing.
    g->SetMode(AnalysisModel::cmConfidence);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    g->UpdateGroupStatus();
    // The status hook would still say valid, but a group that is not calculated does not get as
    // far as asking it.
    EXPECT_EQ(g->GetGroupStatus(), gsNotCalculated);
    EXPECT_FALSE(g->GetIsValid());
    for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(At(g, i)->GetState(), psNotCalculated);
    g->Calculate();
    g->SetCorrectionFactor(3.0);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    g->Calculate();
    // Removes by index, and the remaining pairing keeps a state that belongs to the old
    // calculation until the next one.
    g->DeletePairing(1);
    EXPECT_EQ(g->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(Count(g), 1);
    // A calculation can finish and the group still not be usable: the state is csCalculated while
    // the status speaks of the calibrator, and the pairings become unusable.
    g->Status = gsCalibratorInvalid;
    g->Calculate();
    EXPECT_EQ(g->GetGroupStatus(), gsCalibratorInvalid);
    EXPECT_EQ(At(g, 0)->GetState(), psUnusable);
    g->RemoveModifiedHandler(seen.Handler());
    // A failure of the calculation leaves csError and goes on up.
    g->InvalidateCalculation();
    g->Fail = true;
    EXPECT_THROW(g->Calculate(), ERQCalculation);
    // The exception passes through to the caller, but the group must not be left in csCalculating.
    EXPECT_EQ(g->GetCalculationState(), csError);
}

TEST_F(RelQuantGroupTest, PairingStatesFromStatusCalibratorAndCalls) {
    using namespace AnalysisModel;
    TTestRQGroup* g = Group(1);
    TGroupPairing* p = At(g, 0);
    // The rules apply in order: group status, calibrator of the pairing, agreement of the targets,
    // then the calls. A negative target with an uncertain or positive reference has a state of its
    // own, while a negative reference is invalid with any of the three measured target calls. A
    // call that is not calculated leaves the state alone.
    struct Case {
        TGroupStatus Status;
        bool CalibratorValid;
        TPCRDetectorCall Target, Reference;
        bool TargetSame;
        TRQPairingState Expected;
    } cases[] = {
        {gsNotCalculated, true, pdcPositive, pdcPositive, true, psNotCalculated},
        {gsCalibratorInvalid, true, pdcPositive, pdcPositive, true, psUnusable},
        {gsNegativeInvalid, true, pdcPositive, pdcPositive, true, psUnusable},
        {gsNone, true, pdcPositive, pdcPositive, true, psUnusable},
        {gsValid, false, pdcPositive, pdcPositive, true, psInvalid},
        {gsValid, true, pdcNegative, pdcPositive, false, psInvalid},
        {gsValid, true, pdcNegative, pdcNegative, true, psInvalid},
        {gsValid, true, pdcNegative, pdcUncertain, true, psNegativeUncertain},
        {gsValid, true, pdcNegative, pdcPositive, true, psNegativePositive},
        {gsValid, true, pdcUncertain, pdcNegative, true, psInvalid},
        {gsValid, true, pdcUncertain, pdcUncertain, true, psIndeterminate},
        {gsValid, true, pdcUncertain, pdcPositive, true, psIndeterminate},
        {gsValid, true, pdcPositive, pdcNegative, true, psInvalid},
        {gsValid, true, pdcPositive, pdcUncertain, true, psIndeterminate},
        {gsValid, true, pdcPositive, pdcPositive, true, psCalibratorIndeterminate},
        {gsValid, true, pdcNotCalculated, pdcPositive, true, psNegative},
        {gsValid, true, pdcPositive, pdcNotCalculated, true, psNegative},
        {gsValid, true, pdcNegative, pdcNotCalculated, true, psNegative},
    };
    // A value the calls themselves do not lead to, so the row with two positive calls shows that
    // the answer of CpState was used.
    g->Cp = psCalibratorIndeterminate;
    for (const Case& c : cases) {
        // psNegative is a state no rule gives: an unchanged state shows as it.
        p->Target = c.Target;
        p->Reference = c.Reference;
        p->TargetSame = c.TargetSame;
        g->CalibratorValid = c.CalibratorValid;
        g->Status = c.Status;
        // Comes after the fields are set, because the status is derived in this call from Status.
        Calculated(g);
        // Set after the update, which has already given the pairing a state, so that the direct
        // call below is seen alone.
        p->SetState(psNegative);
        g->SetPairingState(p);
        const TRQPairingState got = p->GetState();
        EXPECT_EQ(got, c.Expected) << int(c.Status) << " " << c.CalibratorValid << " " << int(c.Target) << " "
                                   << int(c.Reference) << " " << c.TargetSame;
    }
}

TEST_F(RelQuantGroupTest, InRangeAndPickStateOfTheCases) {
    // The first two arguments are the ends of a range. A fourth argument above the upper end, 35
    // against 30, makes the calibrator indeterminate; a third one above it, 31, makes the pairing
    // indeterminate.
    EXPECT_EQ(TRQGroup::InRange(20, 30, 25, 35), psCalibratorIndeterminate);
    EXPECT_EQ(TRQGroup::InRange(0, 0, 5, 35), psIndeterminate);
    EXPECT_EQ(TRQGroup::InRange(20, 30, 31, 25), psIndeterminate);
    // Both ends belong to the range: 30 and 20 are still positive, while 30.01 is outside.
    EXPECT_EQ(TRQGroup::InRange(20, 30, 30, 20), psPositive);
    EXPECT_EQ(TRQGroup::InRange(20, 30, 20, 30), psPositive);
    EXPECT_EQ(TRQGroup::InRange(20, 30, 19.99, 30.01), psCalibratorIndeterminate);
    // Four zeros are positive, although the range 0 to 0 with 5 and 35 was indeterminate above.
    EXPECT_EQ(TRQGroup::InRange(0, 0, 0, 0), psPositive);
    EXPECT_EQ(TRQGroup::InRange(0, 30, 25, 0), psPositive);
    // Combines two findings so that the stronger stays. Positive gives way to both indeterminate
    // states, and indeterminate gives way to the calibrator's. Other current states are kept, and
    // a candidate psInvalid does not replace psIndeterminate.
    struct Case {
        TRQPairingState Current, Candidate, Expected;
    } cases[] = {
        {psIndeterminate, psCalibratorIndeterminate, psCalibratorIndeterminate},
        {psIndeterminate, psPositive, psIndeterminate},
        {psIndeterminate, psInvalid, psIndeterminate},
        {psCalibratorIndeterminate, psPositive, psCalibratorIndeterminate},
        {psCalibratorIndeterminate, psIndeterminate, psCalibratorIndeterminate},
        {psPositive, psIndeterminate, psIndeterminate},
        {psPositive, psCalibratorIndeterminate, psCalibratorIndeterminate},
        {psPositive, psPositive, psPositive},
        {psInvalid, psPositive, psInvalid},
        {psNegativePositive, psIndeterminate, psNegativePositive},
    };
    for (const Case& c : cases) EXPECT_EQ(TRQGroup::PickState(c.Current, c.Candidate), c.Expected) << int(c.Current);
}

TEST_F(RelQuantGroupTest, DisplayBlocksShareCalibratorsAndTheReportTakesItsPairings) {
    TTestRQGroup* g = Group(4);
    const char* names[] = {"P0", "P1", "P2", "P3"};
    for (std::int32_t i = 0; i < 4; ++i) {
        At(g, i)->SetName(names[i]);
        // P0 and P2 share calibrator 0, P1 and P3 share calibrator 1, so the pairings of a block
        // are not neighbours in the list.
        At(g, i)->Calibrator = i % 2;
    }
    // Nothing before the group is calculated and valid.
    EXPECT_TRUE(g->Screen()->Rows().empty());
    // Being calculated is not enough: with a calibrator out of range the group is not valid and
    // shows no rows.
    g->Status = gsCalibratorOutOfRange;
    Calculated(g);
    EXPECT_TRUE(g->Screen()->Rows().empty());
    g->Status = gsValid;
    g->UpdateGroupStatus();
    // P0 opens a block with its calibrator, and P2 joins it because it has the same one. P1 opens
    // the next and takes P3. A blank row stands between blocks, none after the last.
    const std::vector<std::string> rows{"calibrator P0", "pairing P0", "pairing P2", "blank",
                                        "calibrator P1", "pairing P1", "pairing P3"};
    EXPECT_EQ(g->Screen()->Rows(), rows);
    // Asked again, the rows are not built twice; a change of a pairing empties them.
    EXPECT_EQ(g->Screen()->Rows(), rows);
    TAnnounced seen;
    Rtl::As<IEMRoot>(g->GetDisplayResults())->AddModifiedHandler(seen.Handler());
    // Emptying a filled list gives one notice, so a view refreshes once.
    g->ClearDisplayResults();
    EXPECT_EQ(seen.Names.size(), 1u);
    g->ClearDisplayResults();
    EXPECT_EQ(seen.Names.size(), 1u) << "an empty list reports no refresh";
    Rtl::As<IEMRoot>(g->GetDisplayResults())->RemoveModifiedHandler(seen.Handler());
    // The report's rows and samples are of the pairings it uses, in list order.
    At(g, 2)->SetName("skip");
    auto* report = TTestRQGroup::RowsOf(g->GetReportDisplayResults());
    // Without P2 the first block has one pairing left, which makes six rows. P0 still brings the
    // calibrator row.
    EXPECT_EQ(report->Rows(), (std::vector<std::string>{"calibrator P0", "pairing P0", "blank", "calibrator P1",
                                                         "pairing P1", "pairing P3"}));
    EXPECT_EQ(Rtl::As<IEMList>(g->GetPairingSamples())->GetCount(), 0);
    g->SetReportSubset(nullptr);
    EXPECT_EQ(report->Rows().size(), 6u) << "the same subset changes nothing";
    // The choice is not watched by the group, so the rows have to be cleared before it shows.
    g->ForReport = false;
    g->ClearDisplayResults();
    EXPECT_TRUE(report->Rows().empty());
    // Asking again rebuilds the report, and with no pairing chosen it has neither calibrator nor
    // blank rows.
    EXPECT_TRUE(TTestRQGroup::RowsOf(g->GetReportDisplayResults())->Rows().empty());
}

TEST_F(RelQuantGroupTest, InvalidPairingsDeletedOrKeptThroughThePublisher) {
    Intf<IPublisher> publisher = Framework.N.GetPublisher();
    TPairingsAnswer answer;
    const TArticleHandler handler = TArticleHandler::Bind<&TPairingsAnswer::OnArticle>(&answer);
    publisher->Subscribe("RelQuant", "InvalidPairings", handler);
    TTestRQGroup* g = Group(3);
    // One of three pairings is not valid, which is enough for the group to publish its question.
    At(g, 1)->Valid = false;
    // Refused: the group ends aborted and keeps every pairing.
    answer.OkayToDelete = false;
    g->Calculate();
    ASSERT_EQ(answer.Seen.size(), 1u);
    EXPECT_EQ(answer.Seen[0]->GetGroup().get(), static_cast<IRQGroup*>(g));
    EXPECT_EQ(g->GetCalculationState(), csAborted);
    EXPECT_EQ(Count(g), 3);
    // The question comes before the calculation, so a refusal means that nothing was computed.
    EXPECT_EQ(g->Calculations, 0);
    // Allowed: the invalid one goes and the group is calculated.
    answer.OkayToDelete = true;
    // An aborted group can be calculated again directly, without being invalidated first. The
    // answer is asked for anew and not remembered.
    g->Calculate();
    EXPECT_EQ(answer.Seen.size(), 2u);
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    EXPECT_EQ(Count(g), 2);
    EXPECT_EQ(g->Calculations, 1);
    // Positions that are not valid count as an invalid pairing too.
    g->InvalidateCalculation();
    // Applies to both remaining pairings, although each of them still reports itself valid.
    g->PositionsValid = false;
    answer.OkayToDelete = false;
    g->Calculate();
    EXPECT_EQ(answer.Seen.size(), 3u);
    EXPECT_EQ(g->GetCalculationState(), csAborted);
    EXPECT_EQ(Count(g), 2);
    publisher->Unsubscribe("RelQuant", "InvalidPairings", handler);
    // Nobody answers: the invalid pairings are deleted.
    g->Calculate();
    // The subscription is gone, so the number of articles seen stays at 3. Without a handled
    // answer the group goes ahead, and as both pairings fail the position check, none is left. An
    // empty group still counts as calculated.
    EXPECT_EQ(answer.Seen.size(), 3u);
    EXPECT_EQ(g->GetCalculationState(), csCalculated);
    EXPECT_EQ(Count(g), 0);
}

TEST_F(RelQuantGroupTest, StreamsOfVersionsTwoToFourAndTemplates) {
    TTestRQGroup* g = Group(2);
    g->SetName("Gene");
    // Set after the pairings were made, so the group passes the factors on and the stream holds
    // them in the group and in each pairing. The older formats depend on the second place.
    g->SetCorrectionFactor(2.5);
    g->SetMultiplicationFactor(4.0);
    g->SetMode(AnalysisModel::cmConfidence);
    g->Calculate();
    ASSERT_EQ(g->GetGroupStatus(), gsValid);
    const std::string xml = Xml(g->AsEMRoot());
    EXPECT_NE(xml.find("RQGroupResultSets"), std::string::npos) << xml;
    auto* back = New<TTestRQGroup>();
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(back->GetName(), "Gene");
    EXPECT_EQ(back->GetCorrectionFactor(), 2.5);
    EXPECT_EQ(back->GetMultiplicationFactor(), 4.0);
    EXPECT_EQ(back->GetMode(), AnalysisModel::cmConfidence);
    EXPECT_EQ(back->GetGroupStatus(), gsValid);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    ASSERT_EQ(Count(back), 2);
    // The pointer to the group is restored on loading and refers to the new group, not to the one
    // written.
    EXPECT_EQ(At(back, 0)->GetRQGroup().get(), static_cast<Rtl::IInterface*>(static_cast<IRQGroup*>(back)));
    // Removes the first property of each given name. The name is matched with its quotes, so
    // CorrectionFactor does not hit the pairings' own factor keys.
    auto without = [](std::string text, std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const std::size_t at = text.find(std::string("<prop name=\"") + key + "\">");
            EXPECT_NE(at, std::string::npos) << key;
            if (at != std::string::npos) text.erase(at, text.find("</prop>", at) + 7 - at);
        }
        return text;
    };
    // Rewrites the version in the header of the group and leaves those of the nested objects
    // alone. If the header is not found, replace throws and the case fails.
    auto version = [](std::string text, const char* v) {
        const std::string from = "class=\"TTestRQGroup\" version=\"4\"";
        return text.replace(text.find(from), from.size(), std::string("class=\"TTestRQGroup\" version=\"") + v + "\"");
    };
    // Version 3: the group's factors are those of its first pairing, whatever the group keys say.
    std::string v3 = xml;
    const std::string stored = "<prop name=\"RQResultSetCorrFactor\">2.5";
    // The position is not moved on by hand: the replaced text no longer matches, so the next
    // search finds the following pairing and the loop ends after the last.
    for (std::size_t at = 0; (at = v3.find(stored, at)) != std::string::npos;)
        v3.replace(at, stored.size(), "<prop name=\"RQResultSetCorrFactor\">1.5");
    auto* three = New<TTestRQGroup>();
    uZDXML::XMLStringToObject(version(v3, "3"), three->AsEMRoot(), nullptr, true, false, true);
    // The group's own key still says 2.5, but the pairings say 1.5, and they win for this version.
    EXPECT_EQ(three->GetCorrectionFactor(), 1.5);
    EXPECT_EQ(three->GetMultiplicationFactor(), 4.0);
    EXPECT_EQ(three->GetGroupStatus(), gsValid);
    // Version 2: no stored status; the status is worked out after the load and every pairing follows it.
    auto* two = New<TTestRQGroup>();
    // Unlike the stored status, which was valid, so the result shows that the status was worked
    // out anew.
    two->Status = gsCalibratorInvalid;
    uZDXML::XMLStringToObject(version(without(xml, {"CorrectionFactor", "MultiplicationFactor"}), "2"),
                              two->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(two->GetGroupStatus(), gsCalibratorInvalid);
    // The group's keys were removed, so 2.5 can come from the pairings alone.
    EXPECT_EQ(two->GetCorrectionFactor(), 2.5);
    EXPECT_EQ(At(two, 0)->GetState(), psUnusable);
    EXPECT_EQ(At(two, 1)->GetState(), psUnusable);
    // Stored ordinals beyond their enumerations fail the load.
    struct Bad {
        const char* From;
        const char* To;
        const char* Text;
    } bad[] = {{"<prop name=\"RQGroupStatus\">4", "<prop name=\"RQGroupStatus\">7",
                "TTestRQGroup: the stored group status 7 is outside 0 to 6."},
               {"<prop name=\"CalcState\">4", "<prop name=\"CalcState\">5",
                "TTestRQGroup: the stored calculation state 5 is outside 0 to 4."}};
    // Both stored values are 4, for a valid group and a finished calculation. One is raised to the
    // first number past its range at a time, in an otherwise good stream.
    for (const Bad& b : bad) {
        std::string text = xml;
        text.replace(text.find(b.From), std::strlen(b.From), b.To);
        try {
            uZDXML::XMLStringToObject(text, New<TTestRQGroup>()->AsEMRoot(), nullptr, true, false, true);
            ADD_FAILURE() << b.Text;
        } catch (const ERelQuantException& e) {
            EXPECT_EQ(std::string(e.what()), b.Text);
        }
    }
    // A template carries no calculation state; applying one takes over mode, name, factors and pairings.
    Intf<IQblObjectFiler> filer = uZDXML::CreateXMLFiler(false, true, false, true, TRQGroup::TemplateOption | qsoNamedProperties);
    std::string plate;
    ASSERT_TRUE(filer->SaveToString(plate, Rtl::As<IQblStreamable>(Intf<IEMRoot>(g->AsEMRoot())).get()));
    EXPECT_EQ(plate.find("CalcState"), std::string::npos);
    auto* fromTemplate = New<TTestRQGroup>();
    filer->LoadFromString(plate, Rtl::As<IQblStreamable>(Intf<IEMRoot>(fromTemplate->AsEMRoot())).get(), nullptr);
    EXPECT_EQ(fromTemplate->GetCalculationState(), csNotCalculated);
    EXPECT_EQ(fromTemplate->GetCorrectionFactor(), 2.5);
    TTestRQGroup* target = Group(3);
    Rtl::TStringList why;
    EXPECT_TRUE(target->CanApplyTemplateGroup(g, &why));
    target->PositionsValid = false;
    EXPECT_FALSE(target->CanApplyTemplateGroup(g, &why));
    // The template has two pairings and both would be refused, yet there is one reason in the
    // list.
    EXPECT_EQ(why.Count(), 1) << "the first refusal ends the checks";
    int informed = 0;
    // Counts a call only if the target itself is the sender.
    target->SetOnInformationChanged([&](Rtl::TObject* sender) { informed += sender == target; });
    At(g, 0)->SetName("A1/B1");
    target->AfterTemplate(g, nullptr);
    EXPECT_EQ(target->GetName(), "Gene");
    EXPECT_EQ(target->GetMode(), AnalysisModel::cmConfidence);
    EXPECT_EQ(target->GetCorrectionFactor(), 2.5);
    EXPECT_EQ(target->GetMultiplicationFactor(), 4.0);
    // The target had three pairings and ends with the template's two; the surplus one is removed.
    ASSERT_EQ(Count(target), 2);
    EXPECT_EQ(At(target, 0)->GetName(), "A1/B1");
    // Results do not come with a template, so the group and its pairings wait for a calculation of
    // their own.
    EXPECT_EQ(target->GetGroupStatus(), gsNotCalculated);
    EXPECT_EQ(At(target, 1)->GetState(), psNotCalculated);
    // Name, mode, factors and pairings change, but listeners hear of it once, at the end.
    EXPECT_EQ(informed, 1);
    TTestRQGroup* grows = Group(1);
    grows->AfterTemplate(g, nullptr);
    // The other direction: one pairing grows to the template's two.
    EXPECT_EQ(Count(grows), 2);
}

} // namespace RelQuantTransferTests
