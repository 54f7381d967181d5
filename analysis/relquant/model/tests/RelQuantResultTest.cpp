// The ratio result record and its calculation, on gene data of real quantification analyses driven by a
// relative quantification analysis: texts, status codes, hidden Cps, the version-7 stream and the older versions, the
// summary; replicate summaries, the four pairing rules against the fixture file of the arithmetic, 7168, Cps that
// are not numbers, the efficiency and concentration forms, and a zero divisor.

#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/model/tests/RelQuantDataKit.h"
#include "model/uZDutils.h"
#include "persistence/intSummaries.h"
#include "platform/testsupport/TestData.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace RelQuantTests {

// A result of the tests over two pairing-sample lists of a stand-in analysis.
class TTestResult : public TRelQuantResult {
    TN_CLASS(TTestResult, TRelQuantResult)
public:
    Intf<IRelQuantAnalysis> GetAnalysis() override { return Analysis; }
    // A value other than 0 or 1, so it can be recognised in the summary text.
    double GetCorrectionFactor() override { return 1.5; }
    // Zero on purpose: the summary has to write this one as "0", while a zero Cp becomes a space.
    double GetMultiplicationFactor() override { return 0; }
    Intf<IPairingSampleInfoList> GetReferences() override { return References; }
    Intf<IPairingSampleInfoList> GetTargets() override { return Targets; }
    // Switched by the Valid field, so a test can make Calculate stop after the replicate
    // summaries.
    bool IsValid() override { return Valid; }
    using TRelQuantResult::CheckCp;
    // Reads the field directly. GetTargetCp gives 0 for a negative or invalid side, so the tests
    // need this to see what was really calculated.
    double StoredTargetCp() const { return FTargetCp; }
    double StoredTargetCpSTD() const { return FTargetCpSTD; }
    Intf<IRelQuantAnalysis> Analysis;
    Intf<IPairingSampleInfoList> Targets, References;
    bool Valid = true;
};

// A result of the base class itself: every abstract operation stops.
class TBareResult : public TRelQuantResult {
    // Overrides none of the operations, so each call in the test below ends in the base class's
    // assertion.
    TN_CLASS(TBareResult, TRelQuantResult)
};

class RelQuantResultTest : public RelQuantDataTest {
protected:
    // The result starts with two empty pairing lists. It takes over the fixture's current
    // analysis, which is null unless NewAnalysis ran first; tests of plain values and texts do
    // without one.
    Intf<TTestResult> NewResult() {
        Intf<TTestResult> result(Rtl::New<TTestResult>());
        result->Targets = Rtl::As<IPairingSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
        result->References = Rtl::As<IPairingSampleInfoList>(intDUDuvModelSvc::ExpModel()->CreateObject("PairSampleInfoList", nullptr, ""));
        result->Analysis = Analysis;
        return result;
    }
    // An analysis over the experiment, one to one, whose genes are efficiency genes over the given positions.
    void NewAnalysis(TKitExperiment* e) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        // Keep owns the analysis. The Analysis member is a plain pointer and is good only as long
        // as this entry stays in the list.
        Keep.push_back(root);
        Analysis = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        Analysis->SetExpData(e);
        Analysis->SetPairingRule(prOneToOne);
    }
    TRelQuantData* AddGene(TKitExperiment* e, const std::string& target, TRelQuantDataType type,
                           std::initializer_list<std::int32_t> positions, double efficiency) {
        // The order of the calls matters to the tests: the gene's place in the analysis data is
        // the index that AddSampleInfo takes, so the target added first is 0 and the reference
        // added second is 1.
        TRelQuantData* data = NewData(e, GeneOf(e, target, type, positions).get());
        // With an efficiency curve the gene needs no standards; its value for a Cp comes from the
        // efficiency alone, as efficiency to the power of Cp.
        data->GetQuant()->GetStandardCurve()->SetCurveType(ctEfficiency);
        data->SetEfficiency(efficiency);
        Rtl::As<IEMList>(Analysis->GetData())->Add(Rtl::As<IEMRoot>(Intf<IRelQuantData>(data)).get(), true);
        return data;
    }
    // The replicate at the position: its Cp and call.
    static void SetReplicate(TRelQuantData* data, std::int32_t position, double cp, TPCRDetectorCall call = pdcPositive) {
        // Pairing entries name a position in the experiment, but the quantification data counts
        // within its own gene. Position 4 of a gene over {4, 5} is index 0.
        const std::int32_t at = data->GetQuant()->GetSampleList()->IndexOfPosition(position);
        // A fatal assertion in a helper leaves the helper and not the test, so the position in the
        // message is what leads back to the wrong call.
        ASSERT_GE(at, 0) << position;
        Intf<IQuantAnalysisSampleConvert> convert = Rtl::As<IQuantAnalysisSampleConvert>(data->GetQuant()->GetQuantSample(at));
        convert->SetCp(cp);
        convert->SetCall(call);
    }
    // Points into the newest entry made by NewAnalysis and is replaced by each further call; it
    // does not own the analysis.
    TRelQuantAnalysis* Analysis = nullptr;
};

// Without a status the texts are empty and not "0", so a result that was never calculated cannot
// be taken for a ratio of zero.
TEST_F(RelQuantResultTest, AFreshResultHasNoStatusAndEmptyTexts) {
    Intf<TTestResult> r = NewResult();
    for (TRatioStatusType t : {rstConcentration, rstNormalized}) {
        EXPECT_EQ(r->GetControlStatus(t), rsNone);
        EXPECT_FALSE(r->GetHasError(t));
    }
    EXPECT_EQ(r->ConcentrationRatioAsString(false), "");
    EXPECT_EQ(r->ConcentrationRatioSTDAsString(true), "");
    EXPECT_EQ(r->NormalizedRatioAsString(true), "");
    EXPECT_EQ(r->NormalizedRatioSTDAsString(false), "");
    EXPECT_TRUE(r->GetInChart());
    EXPECT_EQ(r->GetTargetCall(), gcNone);
    EXPECT_EQ(r->GetSummaryRoot(), "RelQuantResult");
}

// The status decides the text before the number does: 2.5 is shown for the valid and uncertain
// statuses, and gives way to "Invalid", "0" or nothing for the others.
TEST_F(RelQuantResultTest, RatioTextsByStatusAndTheDeviationOnlyWithAnError) {
    struct Case { TRatioStatus status; const char* text; };
    for (const Case& c : {Case{rsValid, "2.5"}, Case{rsUncertain, "2.5"}, Case{rsInvalid, "Invalid"},
                          Case{rsInvalidStandard, "Invalid"}, Case{rsZero, "0"}, Case{rsUncertainZero, "0"},
                          Case{rsNone, ""}})
        EXPECT_EQ(TRelQuantResult::RatioToString(c.status, false, 2.5), c.text) << c.status;
    // The flag switches from the plain number to the display format for ratios, so the expected
    // text is built with the same formatter and does not depend on its digits.
    EXPECT_EQ(TRelQuantResult::RatioToString(rsValid, true, 2.5), uZDutils::ztFormatFloat(2.5, zdfRqRatio, ""));
    Intf<TTestResult> r = NewResult();
    r->SetConcentrationRatioSTD(0.25);
    r->SetControlStatus(rstConcentration, rsValid);
    // A valid status alone does not bring out the deviation, although 0.25 is already stored; the
    // error flag has to be set as well.
    EXPECT_EQ(r->ConcentrationRatioSTDAsString(false), "");
    r->SetHasError(rstConcentration, true);
    EXPECT_EQ(r->ConcentrationRatioSTDAsString(false), "0.25");
    r->SetNormalizedRatio(3);
    r->SetControlStatus(rstNormalized, rsUncertainZero);
    // The stored ratio is 3, but a status of uncertain zero wins over the number.
    EXPECT_EQ(r->NormalizedRatioAsString(false), "0");
}

TEST_F(RelQuantResultTest, StatusCodesInTheirOrder) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    Intf<TTestResult> r = NewResult();
    r->SetControlStatus(rstConcentration, rsUncertain);
    r->SetControlStatus(rstNormalized, rsUncertainZero);
    r->SetTargetCall(gcUncertain);
    r->SetReferenceCall(gcUncertain);
    // Leaves the mark for an extrapolated standard curve, which comes out below as the code E and
    // survives the recalculation of the statuses.
    r->CheckCp(20, csUncertain, 0, 0, dtTarget);
    // The base class works out the statuses from the curves first (valid here: none), then adds the codes.
    r->CalculateStatus();
    // The uncertain status set above has been put back to none, which is why neither C nor N shows
    // up in the codes.
    EXPECT_EQ(r->GetControlStatus(rstConcentration), rsNone);
    EXPECT_EQ(r->GetStatusCodes(), "T, R, E");
    // A code already there is not added twice.
    r->CalculateStatus();
    EXPECT_EQ(r->GetStatusCodes(), "T, R, E");
    // With the statuses set after the curve check (as the subclasses do): C, N, T, R, E.
    class TKeeping : public TTestResult {
    public:
        // The base step runs first because it resets both statuses; set before it, they would be
        // lost and C and N would be missing from the codes.
        void DoCalculateStatus() override {
            TRelQuantResult::DoCalculateStatus();
            SetControlStatus(rstConcentration, rsUncertain);
            SetControlStatus(rstNormalized, rsUncertainZero);
        }
    };
    Intf<TKeeping> k(Rtl::New<TKeeping>());
    k->Analysis = Analysis;
    // The lists are shared with the first result and are empty, so no curve gets in the way of the
    // statuses set by the override.
    k->Targets = r->Targets;
    k->References = r->References;
    k->SetTargetCall(gcUncertain);
    k->SetReferenceCall(gcUncertain);
    k->CheckCp(20, csUncertain, 0, 0, dtTarget);
    k->CalculateStatus();
    // The code order is fixed: the two ratios, the two Cps, then the curve. The descriptions below
    // follow the same order.
    EXPECT_EQ(k->GetStatusCodes(), "C, N, T, R, E");
    EXPECT_EQ(k->GetStatusDesc(), "Target/Reference ratio uncertain, Normalized ratio uncertain, Uncertain target Cp, "
                                  "Uncertain reference Cp, Extrapolated Standard Curve");
}

TEST_F(RelQuantResultTest, AnInvalidCurveMakesBothStatusesInvalidStandard) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    // The pointer is kept because the test later spoils this gene's curve, while the reference's
    // curve stays valid throughout.
    TRelQuantData* target = AddGene(e, "adk", dtTarget, {0, 1}, 2);
    AddGene(e, "ref", dtReference, {4, 5}, 2);
    Intf<TTestResult> r = NewResult();
    r->Targets->AddSampleInfo(0, 0, 0);
    r->References->AddSampleInfo(4, 1, 0);
    r->CalculateStatus();
    // Both genes have valid efficiency curves here, which shows that the invalid status further
    // down comes from the change of curve type alone.
    EXPECT_EQ(r->GetControlStatus(rstConcentration), rsNone);
    // An internal curve without standards is not valid.
    target->GetQuant()->GetStandardCurve()->SetCurveType(ctInternal);
    // Fatal, since a curve that still counted as valid would make the next expectations fail for a
    // misleading reason.
    ASSERT_FALSE(target->GetQuant()->GetStandardCurve()->GetIsValid());
    r->CalculateStatus();
    EXPECT_EQ(r->GetControlStatus(rstConcentration), rsInvalidStandard);
    // One invalid curve on the target side is enough to invalidate the normalized status along
    // with the concentration status.
    EXPECT_EQ(r->GetControlStatus(rstNormalized), rsInvalidStandard);
    EXPECT_EQ(r->ConcentrationRatioAsString(false), "Invalid");
}

TEST_F(RelQuantResultTest, CpsOfANegativeOrInvalidSideAreHiddenButStored) {
    Intf<TTestResult> r = NewResult();
    r->SetTargetCP(31.2);
    r->SetTargetCPSTD(0.4);
    r->SetReferenceCP(25);
    for (TGroupedSampleCall call : {gcNegative, gcInvalid, gcUncertain, gcPositive, gcNone}) {
        r->SetTargetCall(call);
        r->SetReferenceCall(call);
        // Hiding applies to negative and invalid sides. An uncertain side still shows its Cp, and
        // so does one without any call.
        const bool hidden = call == gcNegative || call == gcInvalid;
        EXPECT_EQ(r->GetTargetCp(), hidden ? 0 : 31.2) << call;
        EXPECT_EQ(r->GetTargetCpSTD(), hidden ? 0 : 0.4) << call;
        EXPECT_EQ(r->GetReferenceCp(), hidden ? 0 : 25) << call;
    }
    r->SetTargetCall(gcInvalid);
    // The target call is invalid at this point, so the getter gives 0 while the stream has to
    // carry 31.2. Writing the hidden value would lose the Cp for good.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(Intf<IRelQuantResult>(r.get())).get(),
                                                                  false, true, false, 0);
    EXPECT_NE(xml.find("\"TargetCpMedian\">31.2<"), std::string::npos) << xml;
}

TEST_F(RelQuantResultTest, AbstractOperationsStopWithTheirNames) {
    Intf<TBareResult> r(Rtl::New<TBareResult>());
    // Turns the outcome of a call into text. A call that does not assert gives "no assertion",
    // which contains none of the expected names, so the expectation fails with a readable value.
    auto text = [](auto call) {
        try {
            call();
        } catch (const Rtl::EAssertionFailed& x) {
            return std::string(x.what());
        }
        return std::string("no assertion");
    };
    // The message names the class of the object, TBareResult, and not the base class whose method
    // ran, so a forgotten override can be traced to its subclass.
    EXPECT_NE(text([&] { r->GetAnalysis(); }).find("TBareResult must override GetAnalysis"), std::string::npos);
    EXPECT_NE(text([&] { r->GetReferences(); }).find("TBareResult must override GetReferences"), std::string::npos);
    EXPECT_NE(text([&] { r->GetTargets(); }).find("TBareResult must override GetTargets"), std::string::npos);
    EXPECT_NE(text([&] { r->IsValid(); }).find("TBareResult must override IsValid"), std::string::npos);
    EXPECT_NE(text([&] { r->GetCorrectionFactor(); }).find("TBareResult must override GetCorrectionFactor"), std::string::npos);
    EXPECT_NE(text([&] { r->GetMultiplicationFactor(); }).find("TBareResult must override GetMultiplicationFactor"),
              std::string::npos);
}


namespace {
// Wraps the raw pointer in a counted reference for the length of the call; the caller must hold
// its own reference as well.
std::string XmlOf(TRelQuantResult* r, std::uint32_t options = 0) {
    return BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(Intf<IRelQuantResult>(r)).get(), false, true, false,
                                                options);
}
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Replaces the first match only and returns the text unchanged if there is none. A test that
    // depends on a replacement should therefore check first that the text is there.
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
// The stream of a result of class version 7 with the version attribute changed.
std::string AsVersion(const std::string& xml, int version) {
    // Changes nothing but the version attribute. The properties stay as version 7 wrote them, so a
    // test has to replace those that the older version stored differently.
    return Replaced(xml, "version=\"7\"", "version=\"" + std::to_string(version) + "\"");
}
} // namespace

// The values differ from those of a fresh result wherever the comparison after reading has to
// notice a loss, and the two ratios and their deviations are distinct so that swapped properties
// show too.
TEST_F(RelQuantResultTest, TheVersionSevenStreamCarriesEveryStoredValue) {
    Intf<TTestResult> r = NewResult();
    r->SetConcentrationRatio(2.5);
    r->SetConcentrationRatioSTD(0.5);
    r->SetNormalizedRatio(1.25);
    r->SetNormalizedRatioSTD(0.125);
    r->SetReferenceCP(22.5);
    r->SetReferenceCPSTD(0.3);
    r->SetTargetCP(20.5);
    r->SetTargetCPSTD(0.7);
    r->SetReferenceCall(gcUncertain);
    r->SetTargetCall(gcPositive);
    r->CheckCp(20, csUncertain, 0, 0, dtTarget);
    r->SetInChart(false);
    r->SetControlStatus(rstConcentration, rsUncertain);
    r->SetControlStatus(rstNormalized, rsValid);
    r->SetHasError(rstConcentration, true);
    const std::string xml = XmlOf(r.get());
    // Each key must lie behind the one before, so the loop checks the order of the properties as
    // well as their presence.
    std::size_t last = 0;
    // The closing quote belongs to the key; without it "ConcRatio" would also match "ConcRatioSTD"
    // or "ConcRatioStat".
    for (const char* key : {"\"ConcRatio\"", "\"ConcRatioSTD\"", "\"NormRatio\"", "\"NormRatioSTD\"", "\"RefCpMedian\"",
                            "\"RefCpMedianSTD\"", "\"TargetCpMedian\"", "\"TargetCpMedianSTD\"", "\"RefCall\">gcUncertain<",
                            "\"TargetCall\">gcPositive<", "\"ExtCurve\">1<", "\"InChart\">0<", "\"ConcRatioStat\">rsUncertain<",
                            "\"NormRatioStat\">rsValid<", "\"HasConcError\">1<", "\"HasNormError\">0<"}) {
        const std::size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << xml;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    Intf<TTestResult> back = NewResult();
    BaseStore::uZDXML::XMLStringToObject(xml, Rtl::As<IEMRoot>(Intf<IRelQuantResult>(back.get())).get(), nullptr, true,
                                         false, true);
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IRelQuantResult>(r.get())).get()));
    EXPECT_EQ(back->GetReferenceCall(), gcUncertain);
    EXPECT_EQ(back->GetControlStatus(rstConcentration), rsUncertain);
    EXPECT_TRUE(back->GetHasError(rstConcentration));
    EXPECT_FALSE(back->GetInChart());
    back->SetNormalizedRatio(1.5);
    // One differing ratio is enough to break the equivalence that the line after reading has just
    // confirmed.
    EXPECT_FALSE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IRelQuantResult>(r.get())).get()));
    // Not-a-number ratios are never equal.
    r->SetConcentrationRatio(std::nan(""));
    // The result is compared with itself here. Since NaN is unequal even to itself, identity does
    // not short-cut the comparison.
    EXPECT_FALSE(r->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IRelQuantResult>(r.get())).get()));
}

TEST_F(RelQuantResultTest, OlderStreamsAreReadByTheirVersion) {
    Intf<TTestResult> r = NewResult();
    r->SetConcentrationRatio(2.5);
    r->SetControlStatus(rstConcentration, rsValid);
    r->SetControlStatus(rstNormalized, rsValid);
    r->SetReferenceCall(gcUncertain);
    const std::string xml = XmlOf(r.get());
    // Each call reads into a new result, so what one stream leaves behind cannot affect the next.
    auto read = [&](const std::string& text) {
        Intf<TTestResult> back = NewResult();
        back->SetTargetCall(gcPositive);
        BaseStore::uZDXML::XMLStringToObject(text, Rtl::As<IEMRoot>(Intf<IRelQuantResult>(back.get())).get(), nullptr,
                                             true, false, true);
        return back;
    };
    // Calls: the amplification call's names before version 3, unknown names keep the current call.
    EXPECT_EQ(read(xml)->GetReferenceCall(), gcUncertain);
    const std::string pdc = Replaced(xml, ">gcUncertain<", ">pdcUncertain<");
    // Version 7 does not know the older call name, so the reference call remains at the gcNone of
    // a new result instead of raising an error.
    EXPECT_EQ(read(pdc)->GetReferenceCall(), gcNone);
    EXPECT_EQ(read(AsVersion(pdc, 2))->GetReferenceCall(), gcUncertain);
    // There is no grouped call for "not calculated"; the older name is read as invalid.
    EXPECT_EQ(read(AsVersion(Replaced(xml, ">gcUncertain<", ">pdcNotCalculated<"), 2))->GetReferenceCall(), gcInvalid);
    // The extrapolated flag.
    const std::string ext = "<prop name=\"ExtCurve\">0</prop>";
    // Guards the replacements below: if the property were written differently, they would leave
    // the text as it is and the checks would run on the wrong stream.
    ASSERT_NE(xml.find(ext), std::string::npos);
    // In version 1 a stored 1 in CpInRange sets the extrapolated flag, in spite of what the
    // property's name suggests.
    EXPECT_TRUE(read(AsVersion(Replaced(xml, ext, "<prop name=\"CpInRange\">1</prop>"), 1))->GetExtrapolatedCurve());
    EXPECT_FALSE(read(AsVersion(xml, 1))->GetExtrapolatedCurve());
    // Version 6 splits the flag by side. One side with 1 sets the flag, and it takes 0 on both
    // sides to leave it clear.
    const std::string both = "<prop name=\"RefCpInRange\">0</prop><prop name=\"TargetCpInRange\">1</prop>";
    EXPECT_TRUE(read(AsVersion(Replaced(xml, ext, both), 6))->GetExtrapolatedCurve());
    EXPECT_FALSE(read(AsVersion(Replaced(xml, ext, Replaced(both, ">1<", ">0<")), 6))->GetExtrapolatedCurve());
    // ExtCurve is a version 7 property. In a version 6 stream its 1 is ignored and the flag stays
    // false.
    EXPECT_FALSE(read(AsVersion(Replaced(xml, ext, "<prop name=\"ExtCurve\">1</prop>"), 6))->GetExtrapolatedCurve());
    // Statuses from version 4, error flags from version 5; before, ConvertErrors derives them.
    EXPECT_EQ(read(AsVersion(xml, 3))->GetControlStatus(rstConcentration), rsNone);
    Intf<TTestResult> v4 = read(AsVersion(xml, 4));
    EXPECT_EQ(v4->GetControlStatus(rstConcentration), rsValid);
    // Version 4 has statuses but no error flags. The flag is derived from the ratio, and 2.5 is
    // not zero, so it comes out true although the writer had it false.
    EXPECT_TRUE(v4->GetHasError(rstConcentration));
    EXPECT_FALSE(v4->GetHasError(rstNormalized)); // a normalised ratio of 0
    // From the current version the stored flag is taken as it is; the same ratio of 2.5 leads to
    // no derived error.
    EXPECT_FALSE(read(xml)->GetHasError(rstConcentration));
    // Reading under the settings option clears the calculation; writing under it stores only the status part.
    Intf<TTestResult> settings = NewResult();
    // A ratio that differs from the 2.5 in the stream: 7 afterwards would mean nothing was
    // cleared, 2.5 that the calculation was read, and 0 is right.
    settings->SetConcentrationRatio(7);
    Intf<IQblObjectFiler> filer = BaseStore::uZDXML::CreateXMLFiler(false, true, false, true, 16);
    ASSERT_TRUE(filer->LoadFromString(xml, Rtl::As<IQblStreamable>(Intf<IRelQuantResult>(settings.get())).get(), nullptr));
    EXPECT_EQ(settings->GetConcentrationRatio(), 0);
    EXPECT_EQ(settings->GetReferenceCall(), gcNone);
    const std::string only = XmlOf(r.get(), 16);
    // The source has a valid status and an uncertain call, so their absence shows that they were
    // left out and were not simply empty.
    EXPECT_EQ(only.find(">rsValid<"), std::string::npos) << only;
    EXPECT_EQ(only.find(">gcUncertain<"), std::string::npos) << only;
}

TEST_F(RelQuantResultTest, TheSummaryWritesBlankZeroCpsAndTheRatioTexts) {
    Intf<TTestResult> r = NewResult();
    // The reference Cp is the only one of the four Cp values that is set, so it must appear as a
    // number while the other three appear as blanks.
    r->SetReferenceCP(22.5);
    r->SetConcentrationRatio(2.5);
    r->SetControlStatus(rstConcentration, rsValid);
    // The generator is loaded by name from the framework, and the test cannot go on without it.
    Intf<BaseStore::ISummaryGenerator> generator = Rtl::Supports<BaseStore::ISummaryGenerator>(Framework.Load("SummaryGenerator"));
    ASSERT_TRUE(generator);
    Intf<IEMRoot> asRoot = Rtl::As<IEMRoot>(Intf<IRelQuantResult>(r.get()));
    const std::string text = generator->GenerateSummary(BaseStore::svHigh, Rtl::As<BaseStore::ISummarySource>(asRoot).get());
    std::size_t last = 0;
    // Empty texts leave their keys out; a blank zero is one space.
    for (const char* key : {"\"TargetCpMedian\"> <", "\"TargetCpMedianSTD\"> <", "\"RefCpMedian\">22.5<",
                            "\"RefCpMedianSTD\"> <", "\"ConcRatio\">2.5<", "\"CorrectionFactor\">1.5<",
                            "\"MultiplicationFactor\">0<"}) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << text;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST_F(RelQuantResultTest, TheValueFormsOfARatio) {
    // Concentrations grow with the amount, so the ratio is target over reference: 4 / 2 = 2.
    EXPECT_EQ(TRelQuantResult::CalcConcRatio(4.0, 2.0, rvConcentration, rvConcentration), 2.0);
    // Efficiency values grow with the Cp and so shrink with the amount, which turns the division
    // round: 2^21 / 2^20 = 2. Dividing target by reference would give 0.5.
    EXPECT_EQ(TRelQuantResult::CalcConcRatio(std::pow(2.0, 20), std::pow(2.0, 21), rvEfficiency, rvEfficiency), 2.0);
    EXPECT_EQ(ErrorNoOf([] { TRelQuantResult::CalcConcRatio(4.0, 2.0, rvConcentration, rvEfficiency); }), 7168);
    try {
        TRelQuantResult::CalcConcRatio(4.0, 2.0, rvEfficiency, rvConcentration);
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.Severity(), NelkoES_Warning);
        EXPECT_EQ(std::string(x.Message()), "Unable to calculation concentration ratio when only one of the target and "
                                            "reference analyses are using an efficiency with no internal standards.");
    }
    // A zero divisor gives the IEEE values and no trap.
    EXPECT_TRUE(std::isinf(TRelQuantResult::CalcConcRatio(4.0, 0.0, rvConcentration, rvConcentration)));
    // Zero over zero is not a number, whereas 4 / 0 above is infinite. Callers have to expect
    // both, as no exception marks them.
    EXPECT_TRUE(std::isnan(TRelQuantResult::CalcConcRatio(0.0, 0.0, rvEfficiency, rvEfficiency)));
}

// The anchored target is valued by concentration and the plain reference by efficiency. The test
// shows which entry points refuse that mix and which settle on one form for both sides.
TEST_F(RelQuantResultTest, OneSideValuedByConcentrationAndTheOtherByEfficiencyRaises7168) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    // The standards and their concentrations are set on the positions before the gene is made over
    // them.
    for (std::int32_t p : {0, 1, 2}) {
        Rtl::As<IQuantSampleTypeProperty>(Property(e, p, "Quantification Sample Type", 0))->SetSampleType(qsStandard);
        Rtl::As<IBaseQuantConcProperty>(Property(e, p, "Concentration", 0))->SetConcentration(1000);
    }
    TRelQuantData* anchored = AddGene(e, "adk", dtTarget, {0, 1, 2}, 2);
    for (std::int32_t p : {0, 1, 2}) SetReplicate(anchored, p, 25);
    // Anchoring the curve to the gene's own three standards is what turns its values into
    // concentrations, so the replicates need their Cps before this call.
    anchored->GetQuant()->GetStandardCurve()->SetAnchorStandards(Rtl::As<IEMList>(anchored->GetQuant()->GetSampleList()).get());
    TRelQuantData* plain = AddGene(e, "ref", dtReference, {4, 5}, 2);
    Intf<TTestResult> r = NewResult();
    r->Targets->AddSampleInfo(0, 0, 0);
    r->References->AddSampleInfo(4, 1, 0);
    // The last argument asks for efficiencies. With false each side keeps its own form, and the
    // two forms cannot be divided by each other.
    EXPECT_EQ(ErrorNoOf([&] { r->CalcConcRatioRefData(25, 22, plain, false); }), 7168);
    // Asked for efficiencies, both sides are efficiency values.
    EXPECT_EQ(ErrorNoOf([&] { r->CalcConcRatioRefData(25, 22, plain, true); }), 0);
    // With both genes known the efficiency curve decides for both.
    EXPECT_NEAR(r->CalcConcRatio(25, 22, anchored, plain) * std::pow(anchored->CalcEfficiency(25), 25) / std::pow(2.0, 22),
                1, 1e-12);
}

// One case of the fixture file: the pairing of two efficiency genes, its replicates and what the arithmetic gives.
struct TRatioCase {
    TPairingRule Rule;
    TQuantStatMethod Stat;
    double Et, Er;
    std::vector<double> Targets, References;
    // One number for each reference replicate; replicates with the same number share a target
    // name.
    std::vector<int> Groups;
    double TargetCp, TargetCpSTD, RefCp, RefCpSTD, Ratio, RatioSTD;
    bool HasError;
};

// A case line holds the rule, the statistic, the two efficiencies, the target count and Cps, the
// reference count and Cps, one group for each reference, the six expected values and the error
// flag. Blank lines and lines starting with # are skipped.
std::vector<TRatioCase> RatioCases() {
    std::ifstream in(TnTest::DataPath(__FILE__, "RelQuantRatioCases.txt"));
    std::vector<TRatioCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        // Zero-initialised, so a line that breaks off early gives zeros and not random values.
        TRatioCase c{};
        int rule = 0, stat = 0, n = 0, has = 0;
        s >> rule >> stat >> c.Et >> c.Er >> n;
        // The file stores the rule and the statistic as numbers, so reordering either enumeration
        // would silently change what its cases mean.
        c.Rule = static_cast<TPairingRule>(rule);
        c.Stat = static_cast<TQuantStatMethod>(stat);
        c.Targets.resize(static_cast<std::size_t>(n));
        for (double& v : c.Targets) s >> v;
        s >> n;
        c.References.resize(static_cast<std::size_t>(n));
        for (double& v : c.References) s >> v;
        // The groups have no count of their own in the file; they reuse the reference count just
        // read.
        c.Groups.resize(static_cast<std::size_t>(n));
        for (int& g : c.Groups) s >> g;
        s >> c.TargetCp >> c.TargetCpSTD >> c.RefCp >> c.RefCpSTD >> c.Ratio >> c.RatioSTD >> has;
        c.HasError = has != 0;
        cases.push_back(c);
    }
    return cases;
}

TEST_F(RelQuantResultTest, EachPairingRuleAgainstTheFixture) {
    const std::vector<TRatioCase> cases = RatioCases();
    // Without this check a missing or unreadable file would give no cases, and the loop would pass
    // without testing anything.
    ASSERT_EQ(cases.size(), 9u);
    // Relative to the expected value, or absolute where that is 0 and a division is impossible. A
    // NaN result fails in either form, because its comparison is false.
    auto near = [](double actual, double expected) {
        return expected == 0 ? std::abs(actual) < 1e-12 : std::abs(actual / expected - 1) < 1e-12;
    };
    int k = 0;
    for (const TRatioCase& c : cases) {
        // Counts from 1 and is printed with each failure, so the number is that of the case in the
        // file, not counting comments and blank lines.
        ++k;
        // Sixteen samples give the targets positions 0 to 7 and the references 8 to 15, so a case
        // can have up to eight replicates on each side.
        TKitExperiment* e = NewExperiment(16);
        NewAnalysis(e);
        Analysis->SetPairingRule(c.Rule);
        Analysis->SetStatMethod(c.Stat);
        const auto nT = static_cast<std::int32_t>(c.Targets.size());
        const auto nR = static_cast<std::int32_t>(c.References.size());
        for (std::int32_t p = 0; p < nT; ++p) Property(e, p, "Target Name", 0)->SetAsString("adk");
        // The group number goes into the target name: groups 1 and 2 become "ref1" and "ref2",
        // which lets one reference gene hold replicates of several targets.
        for (std::int32_t j = 0; j < nR; ++j)
            Property(e, 8 + j, "Target Name", 0)->SetAsString("ref" + std::to_string(c.Groups[static_cast<std::size_t>(j)]));
        // Both genes cover eight positions whatever the case needs. Only the positions entered in
        // the pairing lists below take part in the calculation.
        TRelQuantData* target = NewData(e, GeneOf(e, "adk", dtTarget, {0, 1, 2, 3, 4, 5, 6, 7}).get());
        TRelQuantData* reference = NewData(e, GeneOf(e, "ref", dtReference, {8, 9, 10, 11, 12, 13, 14, 15}).get());
        // The target goes in first, so it is gene 0 and the reference gene 1, as the pairing
        // entries below expect.
        for (auto [data, efficiency] : {std::pair{target, c.Et}, std::pair{reference, c.Er}}) {
            data->GetQuant()->GetStandardCurve()->SetCurveType(ctEfficiency);
            data->SetEfficiency(efficiency);
            Rtl::As<IEMList>(Analysis->GetData())->Add(Rtl::As<IEMRoot>(Intf<IRelQuantData>(data)).get(), true);
        }
        Intf<TTestResult> r = NewResult();
        for (std::int32_t p = 0; p < nT; ++p) {
            SetReplicate(target, p, c.Targets[static_cast<std::size_t>(p)]);
            r->Targets->AddSampleInfo(p, 0, 0);
        }
        for (std::int32_t j = 0; j < nR; ++j) {
            SetReplicate(reference, 8 + j, c.References[static_cast<std::size_t>(j)]);
            r->References->AddSampleInfo(8 + j, 1, 0);
        }
        r->Calculate();
        // Compares the number of Cps used, so a replicate that was dropped shows up directly and
        // not just as a small shift of the mean.
        EXPECT_EQ(r->GetTargetCps().size(), c.Targets.size()) << k;
        EXPECT_TRUE(near(r->GetTargetCp(), c.TargetCp)) << k << ": " << r->GetTargetCp() << " " << c.TargetCp;
        EXPECT_TRUE(near(r->GetTargetCpSTD(), c.TargetCpSTD)) << k << ": " << r->GetTargetCpSTD();
        EXPECT_TRUE(near(r->GetReferenceCp(), c.RefCp)) << k << ": " << r->GetReferenceCp();
        EXPECT_TRUE(near(r->GetReferenceCpSTD(), c.RefCpSTD)) << k << ": " << r->GetReferenceCpSTD();
        EXPECT_TRUE(near(r->GetConcentrationRatio(), c.Ratio)) << k << ": " << r->GetConcentrationRatio() << " " << c.Ratio;
        EXPECT_TRUE(near(r->GetConcentrationRatioSTD(), c.RatioSTD)) << k << ": " << r->GetConcentrationRatioSTD() << " "
                                                                     << c.RatioSTD;
        EXPECT_EQ(r->GetHasError(rstConcentration), c.HasError) << k;
        // SetReplicate gives a positive call by default, so each side as a whole must come out
        // positive.
        EXPECT_EQ(r->GetTargetCall(), gcPositive) << k;
        EXPECT_EQ(r->GetReferenceCall(), gcPositive) << k;
        // Releases this case's analysis before the next one is made; NewAnalysis then points
        // Analysis at the new object.
        Keep.clear();
    }
}

// One result is recalculated again and again while its replicates, lists and pairing rule change,
// so each step builds on the state left by the one before.
TEST_F(RelQuantResultTest, ReplicateSummariesNegativeSidesAndCpsThatAreNoNumbers) {
    TKitExperiment* e = NewExperiment();
    NewAnalysis(e);
    TRelQuantData* target = AddGene(e, "adk", dtTarget, {0, 1, 2}, 2);
    TRelQuantData* reference = AddGene(e, "ref", dtReference, {4, 5, 6}, 2);
    Intf<TTestResult> r = NewResult();
    SetReplicate(target, 0, 20.0);
    SetReplicate(target, 1, 21.0);
    // The Cp of a negative replicate must not enter the statistics: a 0 averaged with 20 and 21
    // would pull the mean down to about 13.7.
    SetReplicate(target, 2, 0, pdcNegative);
    SetReplicate(reference, 4, 22.0, pdcUncertain);
    for (std::int32_t p : {0, 1, 2}) r->Targets->AddSampleInfo(p, 0, 0);
    r->References->AddSampleInfo(4, 1, 0);
    r->Calculate();
    ASSERT_EQ(r->GetTargetCps().size(), 2u);
    // Read from the field, since the getter hides the Cp of an invalid side. The mean of 20 and 21
    // is 20.5, and the deviation is sqrt((0.25 + 0.25) / 1).
    EXPECT_NEAR(r->StoredTargetCp(), 20.5, 1e-12);
    EXPECT_NEAR(r->StoredTargetCpSTD(), std::sqrt(0.5), 1e-12);
    // A negative among positives: the side is invalid and its Cp hidden, so the ratio of both genes known is 0.
    EXPECT_EQ(r->GetTargetCall(), gcInvalid);
    EXPECT_EQ(r->GetConcentrationRatio(), 0);
    // Takes an empty list from a throwaway result, so the target side can be filled again without
    // the negative replicate.
    r->Targets = NewResult()->Targets;
    for (std::int32_t p : {0, 1}) r->Targets->AddSampleInfo(p, 0, 0);
    r->Calculate();
    EXPECT_NEAR(r->GetTargetCp(), 20.5, 1e-12);
    // One replicate: its Cp, no deviation and no pairwise ratios.
    EXPECT_EQ(r->GetReferenceCp(), 22.0);
    EXPECT_EQ(r->GetReferenceCpSTD(), 0);
    // The single reference replicate is uncertain, and the side takes over its call; an uncertain
    // side still shows its Cp and yields a ratio.
    EXPECT_EQ(r->GetReferenceCall(), gcUncertain);
    EXPECT_FALSE(r->GetHasError(rstConcentration));
    EXPECT_EQ(r->GetConcentrationRatioSTD(), 0);
    // Reference over target, as for any pair of efficiency values: 2^(22 - 20.5) = 2^1.5, about
    // 2.83.
    EXPECT_NEAR(r->GetConcentrationRatio(), std::pow(2.0, 22.0) / std::pow(2.0, 20.5), 1e-9);
    // A target Cp that is no number: the ratio of both genes known is 0 and the pairwise ratios are dropped.
    SetReplicate(reference, 5, 22.5);
    r->References->AddSampleInfo(5, 1, 0);
    SetReplicate(target, 1, std::nan(""));
    r->Calculate();
    // The NaN passes through the mean into the getter; only the ratio is put to 0.
    EXPECT_TRUE(std::isnan(r->GetTargetCp()));
    EXPECT_EQ(r->GetConcentrationRatio(), 0);
    EXPECT_FALSE(r->GetHasError(rstConcentration));
    Intf<IConcRatioInfo> ratios = Rtl::As<IConcRatioInfo>(r->GetConcRatioInfo());
    // The collection itself exists and is empty. The pairwise ratios were dropped, not the object
    // that holds them.
    EXPECT_TRUE(ratios->GetRatios()->GetAsArray().empty());
    // All to mean with a negative reference side: ratio 0, the earlier collection kept.
    Analysis->SetPairingRule(prAllToMean);
    // Restores a usable Cp on the target side, so the zero ratio that follows is due to the
    // negative reference alone.
    SetReplicate(target, 1, 21.0);
    for (std::int32_t p : {4, 5}) SetReplicate(reference, p, 0, pdcNegative);
    // Holding a reference keeps the old collection alive. The pointer comparison below therefore
    // cannot be fooled by a new object at the same address.
    Intf<IBaseConcRatioInfo> before = r->GetConcRatioInfo();
    r->Calculate();
    EXPECT_EQ(r->GetReferenceCall(), gcNegative);
    EXPECT_EQ(r->GetConcentrationRatio(), 0);
    EXPECT_EQ(r->GetConcRatioInfo().get(), before.get());
    // Not valid: the summaries only.
    r->Valid = false;
    Analysis->SetPairingRule(prOneToOne);
    for (std::int32_t p : {4, 5}) SetReplicate(reference, p, 22.0);
    // A marker that no pairing of these replicates would give; finding it again proves that
    // Calculate left the ratio alone.
    r->SetConcentrationRatio(9);
    r->Calculate();
    EXPECT_EQ(r->GetConcentrationRatio(), 9);
    // The summaries are still brought up to date for a result that is not valid: both reference
    // replicates are now 22, and so is their mean.
    EXPECT_EQ(r->GetReferenceCp(), 22.0);
}

} // namespace RelQuantTests
