// Single-colour samples, sample lists and standards of the older model.

#include "RelQuantTransferKit.h"

#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/util/numerics/tcData.h"
#include "platform/testsupport/FuzzSeeds.h"
#include "platform/testsupport/TestData.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace RelQuantTransferTests {

using AnalysisModel::pdcNegative;
using AnalysisModel::pdcNotCalculated;
using AnalysisModel::pdcPositive;
using AnalysisModel::pdcUncertain;
using AnalysisModel::TPCRDetectorCall;
using QuantModel::IStdCurve;

namespace {

// Copies the values out into a plain vector, so that a comparison covers length, order and values
// together.
std::vector<double> ValuesOf(ItcVecFloat* v) {
    TtcDoubleArray data;
    v->GetData(data);
    return std::vector<double>(data.begin(), data.end());
}

} // namespace

// Builds single-colour samples, sample lists and standards through the kit's Make. The helpers
// hand out raw pointers and hold no reference themselves, so a caller must not release one.
class RelQuantScTest : public RelQuantTransferTest {
protected:
    // A single-colour sample at the position, with a result assigned as the quantification gives it.
    TRQSCSample* Sample(std::int32_t position, const TRQSampleTypeSet& types, TPCRDetectorCall call, double cp,
                        double concentration = 0, std::int32_t replicateOf = 0) {
        // Position and replicate number live in the sample data, which must be filled before
        // Initialize hands it to the sample. In these cases a replicate carries the position of
        // its base plus one, 2 for base 1 and 6 for base 5, while 0 marks a base sample.
        Intf<IEMRoot> dataRoot = Make("RelQuantSampleData");
        Intf<IRQSampleData> data = Rtl::As<IRQSampleData>(dataRoot);
        data->SetPosition(position);
        data->SetReplicateOf(replicateOf);
        ObjectOf<TRQSampleData>(dataRoot)->SetPosAsStr("P" + std::to_string(position));
        auto* sample = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
        sample->Initialize(data.get(), types, concentration);
        // The call and Cp go in through Assign, the way a finished calculation delivers them, and
        // not through setters. That is how a negative call can end up without the Cp passed in
        // here.
        Intf<TCycling> output(Rtl::New<TCycling>());
        output->Position = position;
        output->Call = call;
        output->Cp = cp;
        sample->Assign(output.get());
        return sample;
    }
    // The order of the vector becomes the order of the list. Cases below rely on it when they
    // fetch by index: the sample at position 3 of a list starting at position 1 is index 2.
    Intf<IRQSampleList> List(const std::vector<TRQSCSample*>& samples) {
        Intf<IRQSampleList> list = Rtl::As<IRQSampleList>(Make("RelQuantSampleList"));
        for (TRQSCSample* s : samples) list->AddSample(s, false);
        return list;
    }
    // A new standard starts as an efficiency standard without a curve; cases that need another
    // kind set the type themselves.
    TRQScStandard* Standard() { return ObjectOf<TRQScStandard>(Make("RelQuantStandard")); }
};

// ---- Samples

TEST_F(RelQuantScTest, ValidityOfStandardsControlsAndUnknowns) {
    const TRQSampleTypeSet standard = SetOf({rtTargetStandard}), negative = SetOf({rtTargetNegative}),
                           unknown = SetOf({rtReferenceUnknown});
    // A standard needs a positive call, a Cp below 1000 and a concentration other than 0: 999.99
    // with 0.5 passes, exactly 1000 does not. A negative control needs a negative call. An unknown
    // takes positive or uncertain. A set that mixes negative and unknown is not valid with a
    // negative call, because the unknown part refuses it.
    struct Row {
        TRQSampleTypeSet Types;
        TPCRDetectorCall Call;
        double Cp, Concentration;
        bool Valid;
    } rows[] = {
        {standard, pdcPositive, 1000, 0.5, false},
        {standard, pdcPositive, 999.99, 0.5, true},
        {standard, pdcPositive, 999.99, 0, false},
        {standard, pdcUncertain, 25, 0.5, false},
        {negative, pdcNegative, 0, 0, true},
        {negative, pdcPositive, 25, 0, false},
        {unknown, pdcPositive, 25, 0, true},
        {unknown, pdcUncertain, 25, 0, true},
        {unknown, pdcNegative, 0, 0, false},
        {SetOf({rtTargetNegative, rtReferenceUnknown}), pdcNegative, 0, 0, false},
    };
    // A fresh sample is made per row, so no result or type is carried over from the row before.
    for (const Row& row : rows)
        EXPECT_EQ(Sample(1, row.Types, row.Call, row.Cp, row.Concentration)->GetIsValid(), row.Valid)
            << row.Types.Bits() << " " << row.Call << " " << row.Cp << " " << row.Concentration;
    // The target side and the reference side have different roles here. The role queries look at
    // the whole set, so one sample is both calibrator and negative control.
    TRQSCSample* s = Sample(1, SetOf({rtTargetCalibrator, rtReferenceNegative}), pdcPositive, 20);
    EXPECT_TRUE(s->GetIsCalibrator());
    EXPECT_TRUE(s->GetIsNegativeControl());
    EXPECT_FALSE(s->GetIsStandard());
    EXPECT_TRUE(Sample(1, SetOf({rtReferenceStandard}), pdcPositive, 20)->GetIsStandard());
    EXPECT_EQ(s->SetupErrorMessage(), "TRQSCSample is not setup property");
}

TEST_F(RelQuantScTest, ResultsComeFromTheCalculatorOutputAndDisplayCpsFollowTheCall) {
    // An uncertain Cp is marked by its sign for display: 30.5 is shown as -30.5, while the same Cp
    // with a positive call stays 30.5. Code that reads the display Cp must therefore not treat a
    // negative value as a missing one.
    TRQSCSample* uncertain = Sample(3, SetOf({rtTargetUnknown}), pdcUncertain, 30.5);
    EXPECT_EQ(uncertain->GetCall(), pdcUncertain);
    EXPECT_EQ(uncertain->GetCpState(), AnalysisModel::cpsSmall);
    EXPECT_TRUE(uncertain->GetCpUncertain());
    EXPECT_DOUBLE_EQ(uncertain->GetDisplayCp(), -30.5);
    EXPECT_DOUBLE_EQ(Sample(3, SetOf({rtTargetUnknown}), pdcPositive, 30.5)->GetDisplayCp(), 30.5);
    // A positive call with a Cp below zero shows 0, so that it cannot be mistaken for the negative
    // sign of an uncertain Cp.
    EXPECT_DOUBLE_EQ(Sample(3, SetOf({rtTargetUnknown}), pdcPositive, -1.0)->GetDisplayCp(), 0.0);
    TRQSCSample* negative = Sample(3, SetOf({rtTargetUnknown}), pdcNegative, 33.0);
    EXPECT_DOUBLE_EQ(negative->GetCP(), 0.0) << "a negative call keeps no Cp";
    TRQSCSample* excluded = Sample(3, SetOf({rtTargetUnknown}), pdcPositive, 30.5);
    // Exclusion hides the Cp from display at once, without a new calculation.
    excluded->SetIsIncluded(false);
    EXPECT_DOUBLE_EQ(excluded->GetDisplayCp(), 0.0);
    // A second output for the excluded sample is not taken over: neither the 22 offered here nor
    // the earlier 30.5 survives, and the call falls back to not calculated.
    Intf<TCycling> output(Rtl::New<TCycling>());
    output->Position = 3;
    output->Cp = 22;
    excluded->Assign(output.get());
    EXPECT_EQ(excluded->GetCall(), pdcNotCalculated) << "an excluded sample is invalidated";
    EXPECT_DOUBLE_EQ(excluded->GetCP(), 0.0);
}

TEST_F(RelQuantScTest, SampleSettersAnnounceAndStreamsLeaveResultsOutOfTemplates) {
    TRQSCSample* s = Sample(2, SetOf({rtTargetStandard}), pdcPositive, 21.25, 100);
    // Set before the handler is attached, so that the later SetIncomplete(true) is no change.
    s->SetIncomplete(true);
    TAnnounced announced;
    s->AddModifiedHandler(announced.Handler());
    // The sample already has 100, so this call is silent and the one with 50 announces. The flag
    // behaves alike: true again is silent, false announces. Two names come out of four calls.
    s->SetConcentration(100);
    s->SetConcentration(50);
    s->SetIncomplete(true);
    s->SetIncomplete(false);
    EXPECT_EQ(announced.Names, (std::vector<std::string>{"Concentration", "Incomplete"}));
    s->RemoveModifiedHandler(announced.Handler());
    // Changed after the check of the notices, so that the stream carries a true flag and the
    // loaded sample can be told from a fresh one.
    s->SetIncomplete(true);

    const std::string xml = Xml(s->AsEMRoot());
    auto* back = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
    // Seeds of samples begin with the byte 1, seeds of standards with the byte 3, under the same
    // seed name.
    TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(1)) + xml);
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    EXPECT_DOUBLE_EQ(back->GetCP(), 21.25);
    EXPECT_EQ(back->GetCall(), pdcPositive);
    EXPECT_DOUBLE_EQ(back->GetConcentration(), 50);
    EXPECT_TRUE(back->GetIncomplete());
    EXPECT_EQ(back->GetPosition(), 2);

    // Written and read under the template option by one filer.
    Intf<IQblObjectFiler> filer =
        uZDXML::CreateXMLFiler(false, true, false, true, TRQSCSample::TemplateOption | qsoNamedProperties);
    std::string templ;
    ASSERT_TRUE(filer->SaveToString(templ, Rtl::As<IQblStreamable>(Intf<IEMRoot>(s->AsEMRoot())).get()));
    const std::string plain = Xml(s->AsEMRoot());
    // An empty named property takes 21 characters, so the template must be more than 63 characters
    // shorter than the plain form. That is room for three left-out properties even if their names
    // and values were empty.
    EXPECT_LT(templ.size() + 3 * std::string("<prop name=\"\"></prop>").size(), plain.size()) << templ;
    // Differs from the written sample in type, Cp and concentration, which shows what a template
    // load touches: the type becomes target standard, while Cp 33 and concentration 7 stay
    // although the source had 21.25 and 50.
    TRQSCSample* kept = Sample(2, SetOf({rtTargetUnknown}), pdcPositive, 33, 7);
    ASSERT_TRUE(filer->LoadFromString(templ, Rtl::As<IQblStreamable>(Intf<IEMRoot>(kept->AsEMRoot())).get(), nullptr));
    EXPECT_DOUBLE_EQ(kept->GetCP(), 33) << "no results in the stream: the current ones stay";
    EXPECT_EQ(kept->GetCall(), pdcPositive);
    EXPECT_DOUBLE_EQ(kept->GetConcentration(), 7);
    EXPECT_EQ(kept->GetSampleType().Bits(), SetOf({rtTargetStandard}).Bits());

    // A stored Cp of a sample that is not valid is dropped after loading; a call outside the enumeration fails.
    TRQSCSample* unknown = Sample(4, SetOf({rtTargetUnknown}), pdcPositive, 28);
    // The stored call 2 is a positive one and 0 a negative one. Only the call is exchanged, so the
    // text still holds Cp 28 beside a negative call. An unknown is not valid with that call, and
    // the load ends with Cp 0.
    std::string invalid = Xml(unknown->AsEMRoot());
    const std::string call = "<prop name=\"RQSampleCall\">2</prop>";
    // Without this check a changed spelling in the stream would make the replacement below throw,
    // instead of showing the text that was written.
    ASSERT_NE(invalid.find(call), std::string::npos) << invalid;
    invalid.replace(invalid.find(call), call.size(), "<prop name=\"RQSampleCall\">0</prop>");
    auto* dropped = ObjectOf<TRQSCSample>(Make("RelQuantSample"));
    uZDXML::XMLStringToObject(invalid, dropped->AsEMRoot(), nullptr, true, false, true);
    EXPECT_EQ(dropped->GetCall(), pdcNegative);
    EXPECT_DOUBLE_EQ(dropped->GetCP(), 0.0);
    std::string bad = invalid;
    // The length of the element with 2 also fits the one with 0, since both ordinals have one
    // digit.
    bad.replace(bad.find("<prop name=\"RQSampleCall\">0</prop>"), call.size(), "<prop name=\"RQSampleCall\">4</prop>");
    EXPECT_THROW(uZDXML::XMLStringToObject(bad, dropped->AsEMRoot(), nullptr, true, false, true), ERelQuantException);
}

// ---- Sample lists

TEST_F(RelQuantScTest, AllCpsDropEverythingBeforeANegativeReplicate) {
    const TRQSampleTypeSet u = SetOf({rtTargetUnknown});
    // p1 = 1 with a replicate 2; p2 = 3 whose first member is negative; p3 = 5 with replicates 6 and 7 (7 excluded).
    TRQSCSample* excluded = Sample(7, u, pdcPositive, 19, 0, 6);
    Intf<IRQSampleList> list = List({Sample(1, u, pdcPositive, 24), Sample(2, u, pdcPositive, 24.5, 0, 2),
                                     Sample(3, u, pdcNegative, 0), Sample(4, u, pdcPositive, 26, 0, 4),
                                     Sample(5, u, pdcPositive, 21), Sample(6, u, pdcPositive, 20, 0, 6), excluded});
    excluded->SetIsIncluded(false);
    Intf<IRQSCSampleList> sc = Rtl::As<IRQSCSampleList>(list);
    Intf<ItcVecFloat> cps;
    // Group 1 brings 24 and 24.5, then the negative at position 3 discards them, and the 26 of its
    // own replicate does not count either. Group 5 follows with 21 and 20; the excluded 19 is left
    // out. The order of the positions matters, as groups after the negative one still contribute.
    sc->GetAllCPs(Positions({1, 3, 5}).get(), cps);
    EXPECT_EQ(ValuesOf(cps.get()), (std::vector<double>{20, 21}));
    sc->GetAllCPs(Positions({5, 1}).get(), cps);
    EXPECT_EQ(ValuesOf(cps.get()), (std::vector<double>{20, 21, 24, 24.5})) << "sorted";
    // With four values the median is the mean of the middle two: (21 + 24) / 2 = 22.5.
    EXPECT_DOUBLE_EQ(sc->GetMedianCrossingPoint(Positions({5, 1}).get()), 22.5);
    // Here the group with the negative comes last, so no Cp is left and the median is 0.
    EXPECT_DOUBLE_EQ(sc->GetMedianCrossingPoint(Positions({1, 3}).get()), 0.0);

    // No positions at all count as negative.
    EXPECT_EQ(sc->GetCallFromBasePositions(Positions({}).get()), pdcNegative);
    EXPECT_EQ(sc->GetCallFromBasePositions(Positions({1, 5}).get()), pdcPositive);
    // For the call a negative anywhere decides, even with group 1 after it. This differs from the
    // Cps, where later groups would still be gathered.
    EXPECT_EQ(sc->GetCallFromBasePositions(Positions({5, 3, 1}).get()), pdcNegative);
}

TEST_F(RelQuantScTest, CallsOfReplicateGroupsAndMembersThatAreNoSingleColourSamples) {
    const TRQSampleTypeSet u = SetOf({rtTargetUnknown});
    Intf<IRQSampleList> list = List({Sample(1, u, pdcPositive, 24), Sample(2, u, pdcUncertain, 36, 0, 2),
                                     Sample(3, u, pdcNotCalculated, 0)});
    // An older base sample among the single-colour ones is skipped.
    Intf<IEMRoot> plainRoot = Service->CreateObject(&TRQSample::StaticClass(), nullptr, "");
    // This sample comes straight from the service, so the fixture's list is given a reference of
    // its own.
    Keep.push_back(plainRoot);
    Intf<IRQSampleData> data = Rtl::As<IRQSampleData>(Make("RelQuantSampleData"));
    data->SetPosition(4);
    Rtl::As<IRQSample>(plainRoot)->Initialize(data.get(), u);
    list->AddSample(Rtl::As<IRQSample>(plainRoot).get(), false);
    Intf<IRQSCSampleList> sc = Rtl::As<IRQSCSampleList>(list);
    // Group 1 holds a positive and an uncertain member, and uncertain outweighs positive. The
    // sample that is not calculated does not change the outcome.
    EXPECT_EQ(sc->GetCallFromBasePositions(Positions({1, 3}).get()), pdcUncertain);
    // Taken first, so that reports made earlier do not disturb the count.
    const std::size_t recorded = Framework.Errors->Reports.size();
    // Neither position yields a usable call: one is not calculated, the other is no single-colour
    // sample. Positive is what remains when nothing speaks against it, so a caller cannot read it
    // as proof of a measured signal.
    EXPECT_EQ(sc->GetCallFromBasePositions(Positions({3, 4}).get()), pdcPositive);
    // Recorded silently, naming the position.
    ASSERT_EQ(Framework.Errors->Reports.size(), recorded + 1);
    EXPECT_EQ(Framework.Errors->Reports.back().ErrorNo, 7227u);
    EXPECT_EQ(Framework.Errors->Reports.back().Message,
              "There was a problem getting the call for position " + Rtl::As<IRQSample>(plainRoot)->GetPosAsStr() + ".");
    // The index counts from 0, so 3 is the plain base sample. It gives null and no failure, which
    // callers walking a mixed list must check.
    EXPECT_EQ(sc->GetSCSample(3), nullptr);
}

TEST_F(RelQuantScTest, BaseSamplesAndSampleUpdates) {
    Intf<IRQSampleList> list = List({Sample(1, SetOf({rtTargetStandard}), pdcPositive, 20, 10),
                                     Sample(2, SetOf({rtTargetStandard}), pdcPositive, 20.1, 10, 2),
                                     Sample(3, SetOf({rtTargetStandard, rtReferenceStandard}), pdcPositive, 23, 1),
                                     Sample(4, SetOf({rtTargetStandard}), pdcPositive, 26, 0.1)});
    Intf<IRQSCSampleList> sc = Rtl::As<IRQSCSampleList>(list);
    Intf<IRQSCSampleList> bases;
    // Position 2 is left out as a replicate, position 3 because its set holds the reference
    // standard as well. Positions 1 and 4 remain, in list order.
    sc->GetBaseSamples(rtTargetStandard, bases);
    Intf<IRQSampleList> b = Rtl::As<IRQSampleList>(bases);
    ASSERT_EQ(b->GetSampleCount(), 2);
    EXPECT_EQ(b->GetSample(0)->GetPosition(), 1);
    EXPECT_EQ(b->GetSample(1)->GetPosition(), 4);
    // The result merely refers to the samples of the source list; owning them would tie their life
    // to two lists.
    EXPECT_FALSE(Rtl::As<IEMList>(bases)->GetOwnsItems());

    Intf<IRQSampleData> data = Rtl::As<IRQSampleData>(Make("RelQuantSampleData"));
    data->SetPosition(9);
    // No sample of the list has position 9, so nothing is updated and the answer is false.
    EXPECT_FALSE(sc->UpdateSample(data.get(), rtReferenceStandard, 5));
    data->SetPosition(3);
    // The match goes by position, not by index. The new type replaces the whole set and is not
    // added to it, and the earlier result, positive at 23, is dropped because it belonged to the
    // old setup.
    EXPECT_TRUE(sc->UpdateSample(data.get(), rtReferenceStandard, 5));
    Intf<IRQSCSample> updated = sc->GetSCSample(2);
    EXPECT_EQ(list->GetSample(2)->GetSampleType().Bits(), SetOf({rtReferenceStandard}).Bits());
    EXPECT_DOUBLE_EQ(updated->GetConcentration(), 5);
    EXPECT_EQ(updated->GetCall(), pdcNotCalculated);
    EXPECT_DOUBLE_EQ(updated->GetCP(), 0.0);
}

// ---- Standards

TEST_F(RelQuantScTest, EfficiencyStandardAgainstTheOctaveFixture) {
    TRQScStandard* standard = Standard();
    // The expected number is 10^12 / 2^20, with the efficiency 2 raised to the Cp of 20.
    EXPECT_NEAR(standard->GetConcentration(20), 953674.3164, 1e-4);
    std::ifstream in(TnTest::DataPath(__FILE__, "RelQuantTransferCases.txt"));
    ASSERT_TRUE(in);
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::string kind;
        double cp = 0, expected = 0;
        row >> kind >> cp >> expected;
        // The fixture is shared with the normalised ratios of the pairings; rows of another kind
        // and blank lines fall through here.
        if (kind != "efficiency") continue;
        // Compared as a quotient, because a fixed tolerance would be too strict for large
        // concentrations and too loose for small ones.
        EXPECT_NEAR(standard->GetConcentration(cp) / expected, 1.0, 1e-12) << line;
        EXPECT_EQ(standard->GetEfficiency(cp), 2.0);
        ++cases;
    }
    // Guards against a fixture without efficiency rows, with which the loop would pass without
    // checking anything.
    EXPECT_EQ(cases, 5);
    struct Row {
        TRQStandardType Type;
    } rows[] = {{rstCOF}, {rstNone}};
    for (const Row& row : rows) {
        standard->SetStandardType(row.Type);
        // Stays empty if nothing is thrown, so the comparison after the handler also catches a
        // missing exception.
        std::string message;
        try {
            standard->GetConcentration(20);
        } catch (const AnalysisModel::EBaseAnalysis& e) {
            message = e.what();
            EXPECT_EQ(e.ErrorNo(), 7148);
        }
        EXPECT_EQ(message, "Standard Not Setup Correctly.");
        // The efficiency has an error number of its own, 7149, next to 7148 for the concentration.
        EXPECT_EQ(ErrorNoOf([&] { standard->GetEfficiency(20); }), 7149);
    }
}

TEST_F(RelQuantScTest, StandardSampleTypesRefuseUnknownsAndCalibrators) {
    TRQScStandard* standard = Standard();
    for (TRQSampleType refused : {rtTargetUnknown, rtTargetCalibrator, rtReferenceUnknown, rtReferenceCalibrator}) {
        std::string message;
        try {
            standard->SetSampleType(refused);
        } catch (const AnalysisModel::EBaseAnalysis& e) {
            message = e.what();
            EXPECT_EQ(e.ErrorNo(), 7150);
            EXPECT_EQ(e.Severity(), NelkoES_Warning);
        }
        EXPECT_EQ(message, GetTRQSampleTypeName(refused) + " is an invalid sample type for RelQuantStandard.");
    }
    // Made a curve standard so that there is a curve whose survival can be checked below.
    standard->SetStandardType(rstCurve);
    Intf<IStdCurve> curve = standard->GetStdCurve();
    for (TRQSampleType accepted : {rtTargetStandard, rtTargetNegative, rtReferenceStandard, rtReferenceNegative,
                                   rtInvalid}) {
        standard->SetSampleType(accepted);
        EXPECT_EQ(standard->GetSampleType(), accepted);
    }
    // The same type again neither clears nor changes anything.
    standard->SetSampleType(rtInvalid);
    // The pointer was taken before the loop, so this also shows that the five changes of sample
    // type kept the same curve object.
    EXPECT_EQ(standard->GetStdCurve(), curve);
}

TEST_F(RelQuantScTest, CurveStandardsKeepACurveOnlyWhileTheyAreCurves) {
    TRQScStandard* standard = Standard();
    EXPECT_EQ(standard->GetStdCurve(), nullptr);
    // Switching to the curve type is what creates the internal curve; before it the standard has
    // none.
    standard->SetStandardType(rstCurve);
    Intf<IStdCurve> internal = standard->GetStdCurve();
    ASSERT_TRUE(internal);
    EXPECT_FALSE(standard->GetIsExternalCurve());
    // A curve standard has no error text of its own and passes on that of its curve's state.
    EXPECT_EQ(standard->ErrorMessage(), QuantModel::StdCurveStateToString(internal->GetState()));
    // The curve's efficiency and the concentration of a Cp come from the standard-curve calculation.
    internal->SetCurveType(QuantModel::ctEfficiency);
    internal->SetEfficiency(1.9);
    EXPECT_DOUBLE_EQ(standard->GetEfficiency(25), 1.9);
    EXPECT_NEAR(standard->GetConcentration(25), 1.0, 1e-12) << "a lone Cp is its own median";

    const std::string xml = Xml(standard->AsEMRoot());
    // The curve travels inside the stream of its standard. The value 1.9 set above tells the
    // loaded curve from a fresh one.
    EXPECT_NE(xml.find("RQStandardStdCurve"), std::string::npos);
    TRQScStandard* back = Standard();
    TnTest::KeepFuzzSeed("relquant_transfer", std::string(1, char(3)) + xml);
    uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
    ASSERT_TRUE(back->GetStdCurve());
    EXPECT_DOUBLE_EQ(back->GetStdCurve()->GetEfficiency(), 1.9);

    // Leaving the curve type releases the curve, and with it the stream property and the error
    // text.
    standard->SetStandardType(rstCOF);
    EXPECT_EQ(standard->GetStdCurve(), nullptr);
    EXPECT_EQ(Xml(standard->AsEMRoot()).find("RQStandardStdCurve"), std::string::npos);
    EXPECT_EQ(standard->ErrorMessage(), "");

    Intf<IStdCurve> imported = Rtl::As<IStdCurve>(Make("StdCurve"));
    // The import turns a COF standard into a curve standard by itself, uses the very object passed
    // in and marks it as external.
    standard->ImportStdCurve(imported.get());
    EXPECT_EQ(standard->GetStandardType(), rstCurve);
    EXPECT_EQ(standard->GetStdCurve(), imported);
    EXPECT_TRUE(standard->GetIsExternalCurve());
    TRQScStandard* copy = Standard();
    // Given a type unlike the source's, so that the check after Assign proves it was copied.
    copy->SetSampleType(rtReferenceStandard);
    standard->SetSampleType(rtTargetNegative);
    copy->Assign(standard);
    EXPECT_EQ(copy->GetSampleType(), rtTargetNegative);
    // Assign shares the imported curve and makes no copy, so a later change to that curve shows in
    // both standards.
    EXPECT_EQ(copy->GetStdCurve(), imported);
    EXPECT_TRUE(copy->GetIsExternalCurve());
}

} // namespace RelQuantTransferTests
