// The standard curve and its sample sources on the running model service: the validity states and their texts
// (the "0.00E-0" distinctness of concentrations, the Cp bounds, the first failing standard), the anchors of an
// external curve (valid, out of range, two concentrations, none, 7017, 7018), efficiency curves, CpInRange at
// both ends, ShowStats, the target name, Assign without anchors, equality and the streams of versions 1 to 5.

#include "analysis/quantification/quant/tests/QuantTestKit.h"

#include "persistence/uZDXML.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Owned.h"

#include <cmath>
#include <limits>

namespace QuantTests {

// Builds curves from short lists of concentration, Cp and optional call, inclusion, standard and
// target values, then checks the state that the curve reports for them. Most tests follow one
// path: sources make a curve, setters change its type, anchors or statistics, and the getters are
// read after each step. The stream tests take a longer path, writing a curve to XML, editing that
// text to look older or damaged, and loading it into a new curve. The fixtures derived from this
// one add the external curve and the XML helpers, so the tests share builders but each makes its
// own curves.
class StdCurveTest : public QuantModelTest {};

TEST_F(StdCurveTest, StatesHaveTheirTexts) {
    const std::pair<TStdCurveState, const char*> texts[] = {
        {scsValid, ""},
        {scsAnchorOutOfRange, "Standard concentration out of range."},
        {scsNegativeStandards, "One or more standards are negative."},
        {scsTooManyConcentrations, "Cannot have more than one standard conc defined to apply an external std curve."},
        {scsNotEnoughSamples, "Not enough samples in standard."},
        {scsNotEnoughConcentrations, "Not enough standards."},
        {scsCpOutOfRange, "Invalid Cps in standards."},
        {scsIncomplete, ""},
        {scsNoAnchor, "No standards defined."},
        {scsInvalidConcentration, "One or more standards have no concentration."},
    };
    // The number of the state is printed on failure because scsValid and scsIncomplete share an
    // empty text, so the text alone would not tell which row failed.
    for (const auto& [state, text] : texts) EXPECT_EQ(StdCurveStateToString(state), text) << int(state);
}

TEST_F(StdCurveTest, TheStandardsDecideTheStateOfAnInternalCurve) {
    struct TCase {
        const char* What;
        std::vector<TSource> Standards;
        TStdCurveState State;
    };
    // Concentrations are compared as three significant figures: 100 and 100.4 both become 1.00E2,
    // while 101 becomes 1.01E2. The second row therefore has three samples but only two
    // concentrations. The row with two standards is short of both and reports the samples, so the
    // sample count takes precedence. In the rows that mix a negative and a zero standard, the
    // earlier one in the list decides the state. Cp limits are inclusive, from 0 to 1000.
    const TCase cases[] = {
        {"three concentrations", {{100, 20}, {1000, 17}, {10000, 14}}, scsValid},
        {"100 and 100.4 are one concentration", {{100, 20}, {100.4, 19.9}, {1000, 17}}, scsNotEnoughConcentrations},
        {"100 and 101 are two", {{100, 20}, {101, 19.9}, {1000, 17}}, scsValid},
        {"two standards", {{100, 20}, {1000, 17}}, scsNotEnoughSamples},
        {"Cp 1000 and 0 pass", {{100, 1000}, {1000, 0}, {10000, 14}}, scsValid},
        {"Cp 1000.5", {{100, 1000.5}, {1000, 17}, {10000, 14}}, scsCpOutOfRange},
        {"Cp -0.1", {{100, 20}, {1000, -0.1}, {10000, 14}}, scsCpOutOfRange},
        {"no concentration", {{100, 20}, {0, 17}, {10000, 14}}, scsInvalidConcentration},
        {"negative before zero", {{100, 20, pdcNegative}, {0, 17}, {10000, 14}}, scsNegativeStandards},
        {"zero before negative", {{0, 20}, {100, 17, pdcNegative}, {10000, 14}}, scsInvalidConcentration},
        {"excluded and non-standards give no sample",
         {{100, 20}, {1000, 17}, {10000, 14, pdcPositive, false}, {100000, 11, pdcPositive, true, false}},
         scsNotEnoughSamples},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TStdCurve* curve = CurveOf(c.Standards);
        EXPECT_EQ(curve->GetState(), c.State);
        // Validity is no separate flag to the caller: it must be true for scsValid and false for
        // each failing state in the table.
        EXPECT_EQ(curve->GetIsValid(), c.State == scsValid);
    }
    // A new curve is incomplete until it is validated.
    TStdCurve* fresh = NewCurve();
    // NewCurve adds no standards and validates nothing, so the values here are the defaults that
    // the stream tests later rely on, above all the non-linear method.
    EXPECT_EQ(fresh->GetState(), scsIncomplete);
    EXPECT_EQ(fresh->GetCurveType(), ctInternal);
    EXPECT_EQ(fresh->GetMethod(), scmNonLinear);
    EXPECT_TRUE(fresh->GetExtStdReqAnchor());
    // Without samples the range is inverted: the minimum lies near the largest double and the
    // maximum is the smallest positive one, so no Cp lies between them.
    EXPECT_EQ(fresh->GetMinCp(), 1.7e308);
    EXPECT_EQ(fresh->GetMaxCp(), 5e-324);
}

TEST_F(StdCurveTest, StandardSamplesCopyTheirSources) {
    TStdCurve* curve = CurveOf({{100, 20, pdcPositive, true, true, "HBV"},
                                {1000, 17, pdcUncertain, true, true, "HBV"},
                                {5, 30, pdcPositive, false, true, "HBV"},
                                {10000, 14, pdcPositive, true, true, "HBV"}});
    // The third source is excluded, so four sources give three samples. Sample indexes close the
    // gap, but each sample keeps the position of its source: sample 2 reports position 3 below.
    ASSERT_EQ(curve->GetSampleCount(), 3);
    Intf<IStdCurveSample> second = curve->GetStdCurveSample(1);
    EXPECT_EQ(second->GetConcentration(), 1000.0);
    EXPECT_EQ(second->GetCp(), 17.0);
    EXPECT_EQ(second->GetCall(), pdcUncertain);
    EXPECT_EQ(second->GetTargetName(), "HBV");
    // Positions count from zero while their text counts from one, so position 1 reads as A2.
    EXPECT_EQ(second->GetPosition(), 1);
    EXPECT_EQ(second->GetPosAsStr(), "A2");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(second)->GetName(), "S1");
    EXPECT_EQ(curve->GetSample(2)->GetPosition(), 3);
    // The common target of the standards; any other target clears it.
    EXPECT_EQ(curve->GetTargetName(), "HBV");
    // The target is carried along the list: an empty start takes up HBV, and HCV then clears it.
    TStdCurve* mixed = CurveOf({{100, 20, pdcPositive, true, true, ""},
                                {1000, 17, pdcPositive, true, true, "HBV"},
                                {10000, 14, pdcPositive, true, true, "HCV"}});
    EXPECT_EQ(mixed->GetTargetName(), "");
    // A standard that names no target also counts as a different one once a target has been found,
    // so the third standard clears HBV here. In the next curve only the first standard lacks a
    // target, and HBV stays.
    TStdCurve* late = CurveOf({{100, 20}, {1000, 17, pdcPositive, true, true, "HBV"}, {10000, 14}});
    EXPECT_EQ(late->GetTargetName(), "");
    TStdCurve* first = CurveOf({{100, 20}, {1000, 17, pdcPositive, true, true, "HBV"},
                                {10000, 14, pdcPositive, true, true, "HBV"}});
    EXPECT_EQ(first->GetTargetName(), "HBV");
    // A changed target is announced once.
    second->SetTargetName("HCV");
    EXPECT_EQ(second->GetTargetName(), "HCV");
}

class StdCurveAnchorTest : public StdCurveTest {
protected:
    // An external curve with standards from 1e2 to 1e6.
    TStdCurve* External(bool requireAnchor = true) {
        // Cp falls by 3 for each tenfold step, so the Cp range is 18 to 30 and the concentration
        // range 1e2 to 1e6. The anchor and Assign tests depend on these limits.
        TStdCurve* curve = CurveOf({{1e2, 30}, {1e3, 27}, {1e4, 24}, {1e5, 21}, {1e6, 18}});
        // The requirement is set before the type, so it is already in place when the curve becomes
        // external.
        curve->SetExtStdReqAnchor(requireAnchor);
        curve->SetCurveType(ctExternal);
        return curve;
    }
};

TEST_F(StdCurveAnchorTest, AnchorsOfAnExternalCurve) {
    struct TCase {
        const char* What;
        std::vector<TSource> Anchors;
        TStdCurveState State;
        std::vector<double> Cps;
    };
    // Anchors obey the same three-figure rule as standards: 1e3 * 1.0005 is 1000.5, which still
    // reads 1.00E3. The range includes its ends, so 1e2 is accepted, while 10 and 1e7 fall outside
    // 1e2 to 1e6. A refused list leaves no Cps at all, even when, as with the negative anchor, an
    // earlier item in it was good.
    const TCase cases[] = {
        {"one concentration in range", {{1e3, 27.1}, {1e3, 26.9}, {1e3 * 1.0005, 27.0}}, scsValid, {27.1, 26.9, 27.0}},
        {"the lowest standard concentration", {{1e2, 30}}, scsValid, {30}},
        {"above the range", {{1e7, 15}}, scsAnchorOutOfRange, {}},
        {"below the range", {{10, 33}}, scsAnchorOutOfRange, {}},
        {"two concentrations", {{1e3, 27}, {1e4, 24}}, scsTooManyConcentrations, {}},
        {"excluded and non-standard items are ignored",
         {{1e4, 24, pdcPositive, false}, {1e3, 27}, {1e5, 21, pdcPositive, true, false}}, scsValid, {27}},
        {"none counted", {{1e3, 27, pdcPositive, false}, {1e3, 27, pdcPositive, true, false}}, scsNoAnchor, {}},
        {"a negative anchor", {{1e3, 27}, {1e3, 40, pdcNegative}}, scsNegativeStandards, {}},
        {"an anchor without concentration", {{0, 27}}, scsInvalidConcentration, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TStdCurve* curve = External();
        EXPECT_EQ(curve->GetState(), scsNoAnchor); // required, none yet
        curve->SetAnchorStandards(Sources(c.Anchors).get());
        EXPECT_EQ(curve->GetState(), c.State);
        EXPECT_EQ(curve->GetAnchorCps(), c.Cps);
        if (c.State == scsValid) {
            // One concentration is expected for each Cp, all equal to that of the first counted
            // anchor, so 1000.5 is reported as 1000. The index is 1 only for the row whose
            // description starts with 'e', because its first anchor is excluded. Rewording a
            // description, or adding a valid row that starts with 'e', changes which anchor is
            // expected.
            EXPECT_EQ(curve->GetAnchorConcentration(), std::vector<double>(c.Cps.size(), c.Anchors[c.What[0] == 'e' ? 1 : 0].Concentration));
        }
    }
    // Without a required anchor an external curve is valid without any.
    EXPECT_EQ(External(false)->GetState(), scsValid);
    TStdCurve* optional = External(false);
    // The only anchor is excluded, so none counts. A curve that requires an anchor would report
    // scsNoAnchor here; this one stays valid with an empty Cp list.
    optional->SetAnchorStandards(Sources({{1e3, 27, pdcPositive, false}}).get());
    EXPECT_EQ(optional->GetState(), scsValid);
    EXPECT_TRUE(optional->GetAnchorCps().empty());
    // Back to internal: the anchors go.
    TStdCurve* curve = External();
    curve->SetAnchorStandards(Sources({{1e3, 27}}).get());
    curve->SetCurveType(ctInternal);
    EXPECT_TRUE(curve->GetAnchorCps().empty());
    // The state is judged again by the rules for internal curves, which the five standards meet.
    EXPECT_EQ(curve->GetState(), scsValid);
}

TEST_F(StdCurveAnchorTest, AnAnchorListMustHoldSampleSources) {
    TStdCurve* curve = External();
    Intf<IEMList> empty = Rtl::As<IEMList>(Make("EMList"));
    // A list without items and a null pointer are the same error to the caller.
    EXPECT_EQ(ErrorNoOf([&] { curve->SetAnchorStandards(empty.get()); }), 7017);
    EXPECT_EQ(ErrorNoOf([&] { curve->SetAnchorStandards(nullptr); }), 7017);
    // The throw itself is checked above with the same list, so this block only inspects the text
    // and the severity.
    try {
        curve->SetAnchorStandards(empty.get());
    } catch (const EBaseAnalysis& e) {
        EXPECT_EQ(std::string(e.Message()), "Cannot pass an empty sample list to TStdCurve.SetAnchorStandards");
        EXPECT_EQ(e.Severity(), NelkoES_Warning);
    }
    Intf<IEMList> others = Rtl::As<IEMList>(Make("EMList"));
    // A curve sample is not a sample source, so the list is not empty but its item lacks the
    // interface that anchors need. This separates error 7018 from 7017.
    others->Add(Make("StdCrvSam").get(), false);
    try {
        curve->SetAnchorStandards(others.get());
        FAIL() << "no exception";
    } catch (const EBaseAnalysis& e) {
        EXPECT_EQ(e.ErrorNo(), 7018);
        EXPECT_EQ(std::string(e.Message()), "List passed to TStdCurve.SetAnchorStandards must contain items "
                                            "implementing the IStdCurveSampleSource interface");
    }
    // The refused lists left the curve as it was: external, with its required anchor still to
    // come.
    EXPECT_EQ(curve->GetState(), scsNoAnchor);
}

TEST_F(StdCurveAnchorTest, AnEfficiencyCurveIgnoresStandardsAndIsValidWithoutAnchors) {
    TStdCurve* curve = CurveOf({{100, 20}, {1000, 17}, {10000, 14}});
    // Setting an efficiency also switches the curve type and drops the three samples taken from
    // the standards.
    curve->SetEfficiency(1.95);
    EXPECT_EQ(curve->GetCurveType(), ctEfficiency);
    EXPECT_EQ(curve->GetEfficiency(), 1.95);
    EXPECT_EQ(curve->GetSampleCount(), 0);
    EXPECT_TRUE(curve->GetIsValid());
    // An efficiency curve has no standards to bound it, so even a Cp of 1000, far outside the 14
    // to 20 of the dropped standards, is in range.
    EXPECT_TRUE(curve->CpInRange(1000));
    // Anchors of any concentration are taken; an invalid anchor list makes the curve invalid.
    curve->SetAnchorStandards(Sources({{1e9, 25}}).get());
    EXPECT_TRUE(curve->GetIsValid());
    EXPECT_EQ(curve->GetAnchorCps(), std::vector<double>{25});
    // The range check is waived for this type, but the anchors must still share one concentration,
    // and 1e9 and 1e3 do not.
    curve->SetAnchorStandards(Sources({{1e9, 25}, {1e3, 30}}).get());
    EXPECT_EQ(curve->GetState(), scsTooManyConcentrations);
    EXPECT_FALSE(curve->GetIsValid());
    // Clearing the anchors must also renew the state, or the curve would stay invalid because of a
    // list it no longer holds.
    curve->ClearAnchorStandards(true);
    EXPECT_TRUE(curve->GetIsValid());
}

TEST_F(StdCurveTest, CpInRangeExcludesBothEndsAndWhatIsAlmostEqualToThem) {
    // The highest concentration has the lowest Cp, so the minimum comes from the last standard and
    // the maximum from the first.
    TStdCurve* curve = CurveOf({{100, 36.0}, {1000, 25}, {10000, 15.3}});
    EXPECT_EQ(curve->GetMinCp(), 15.3);
    EXPECT_EQ(curve->GetMaxCp(), 36.0);
    struct TCase {
        double Cp;
        bool In;
    };
    // The values close to the ends pin the tolerance. Near 15.3 a gap of 0.01 still counts as
    // equal and is refused, while 0.02 is enough to pass. Near 36 a gap of 0.01 is refused and 0.1
    // passes. A comparison with a plain less-than would wrongly accept 35.99 and 15.31.
    for (const TCase& c : {TCase{20, true}, TCase{36.0, false}, TCase{15.3, false}, TCase{35.99, false},
                           TCase{15.31, false}, TCase{15.32, true}, TCase{35.9, true}, TCase{15.4, true}, TCase{40, false}, TCase{10, false}})
        EXPECT_EQ(curve->CpInRange(c.Cp), c.In) << c.Cp;
}

TEST_F(StdCurveTest, ShowStatsListsTheFitStatistics) {
    TStdCurve* curve = NewCurve();
    Rtl::TOwned<Rtl::TStringList> lines = Rtl::NewOwned<Rtl::TStringList>();
    // One list serves all calls, so each result also shows that ShowStats replaces the earlier
    // lines instead of adding to them.
    auto shown = [&] {
        curve->ShowStats(lines.get());
        std::vector<std::string> out;
        for (int i = 0; i < lines->Count(); ++i) out.push_back(lines->Get(i));
        return out;
    };
    // The arguments are efficiency, error, link concentration, slope and intercept, in an order
    // that differs from that of the lines shown. An error of 5e-7 lies below the limit of 1e-6, so
    // the limit is printed in place of the value.
    curve->SetStats(1.9876, 5e-7, 0.5, -3.3219, 38.25);
    char small[16];
    // The limit is formatted by the C library at run time, so the expected text does not fix how
    // many digits the exponent has.
    std::snprintf(small, sizeof small, "%.0e", 1e-6);
    EXPECT_EQ(shown(), (std::vector<std::string>{std::string("Error: less than ") + small, "Efficiency: 1.988",
                                                 "Slope: -3.322", "YIntercept: 38.25", "Link: 5.00E-1"}));
    // A fit's full doubles are shown to the four significant figures of its efficiency, its link as a concentration.
    curve->SetStats(1.94745, 0.00232, 3226.59293313845, -3.45457676575396, 32.3251931915669);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Error: 0.00232", "Efficiency: 1.947", "Slope: -3.455",
                                                 "YIntercept: 32.33", "Link: 3.23E3"}));
    curve->SetStats(2.0, 1.23456, 0.5, -3.3219, 38.25);
    EXPECT_EQ(shown()[0], "Error: 1.235");
    // Neither NaN nor a negative number can be a fit error, and both give the same text. The line
    // is replaced, not left out, which is why four lines remain once the link is gone.
    curve->SetStats(2.0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0);
    EXPECT_EQ(shown()[0], "Error incalculable");
    curve->SetStats(2.0, -1, 0, 0, 0);
    EXPECT_EQ(shown()[0], "Error incalculable");
    curve->SetMethod(scmCOF);
    EXPECT_EQ(shown().size(), 4u); // no link concentration but for the non-linear method
    // An efficiency curve has no fit to show, yet the list must still be emptied, or the lines of
    // an earlier curve would remain on display.
    lines->Add("left over");
    curve->SetEfficiency(2.0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(StdCurveAnchorTest, AssignCopiesTheStateButNotTheAnchors) {
    TStdCurve* source = External();
    source->SetMethod(scmCOF);
    source->SetAnchorStandards(Sources({{1e3, 27}}).get());
    source->SetStats(1.98, 0.02, 0.3, -3.3, 37);
    source->SetSourceType("Ext");
    source->GetExternalStandard()->SetSourceExpName("Run 7");
    ASSERT_EQ(source->GetState(), scsValid);
    TStdCurve* copy = NewCurve();
    // The source keeps the default of requiring an anchor, so a false value after Assign proves
    // that the copy kept its own setting. It also fits the expected valid state of a copy that has
    // no anchors.
    copy->SetExtStdReqAnchor(false);
    copy->Assign(source);
    EXPECT_EQ(copy->GetState(), scsValid);
    EXPECT_EQ(copy->GetCurveType(), ctExternal);
    EXPECT_EQ(copy->GetMethod(), scmCOF);
    EXPECT_EQ(copy->GetSampleCount(), 5);
    EXPECT_TRUE(copy->GetAnchorCps().empty());
    EXPECT_TRUE(copy->GetAnchorConcentration().empty());
    EXPECT_FALSE(copy->GetExtStdReqAnchor()); // not copied either
    EXPECT_EQ(copy->GetSlope(), -3.3);
    EXPECT_EQ(copy->GetFitError(), 0.02);
    EXPECT_EQ(copy->GetSourceType(), "Ext");
    EXPECT_EQ(copy->GetExternalStandard()->GetSourceExpName(), "Run 7");
    EXPECT_EQ(copy->GetMinCp(), 18);
    EXPECT_EQ(copy->GetMaxCp(), 30);
    // The copy differs from its source in its anchors and in whether it requires one, so equality
    // must ignore both. The method does count, as the change to scmLinear shows.
    EXPECT_TRUE(copy->Equals(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(source->AsEMRoot())).get()));
    copy->SetMethod(scmLinear);
    EXPECT_FALSE(copy->Equals(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(source->AsEMRoot())).get()));
    // The external-standard record is the curve's answer to IExternalStandard.
    Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(Intf<IEMRoot>(copy->AsEMRoot()));
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext.get(), copy->GetExternalStandard().get());
}

// ---- Streams

class StdCurveStreamTest : public StdCurveTest {
protected:
    std::string Xml(TStdCurve* curve) {
        return BaseStore::uZDXML::ObjectToXMLString(curve->AsEMRoot(), false, true, false, 0);
    }
    TStdCurve* Read(const std::string& xml) {
        // Loading goes into a new curve, so whatever the stream leaves out or the reader ignores
        // shows up as a default value.
        TStdCurve* curve = NewCurve();
        BaseStore::uZDXML::XMLStringToObject(xml, curve->AsEMRoot(), nullptr, true, false, true);
        return curve;
    }
    // The stream as an older version wrote it: the class version and the curve's own keys replaced.
    static std::string AsVersion(std::string xml, int version) {
        // Only the tag of the curve matches, since its samples are written under the class
        // StdCrvSam. For version 5 the text is replaced by itself.
        Replace(xml, "class=\"StdCurve\" version=\"5\"", "class=\"StdCurve\" version=\"" + std::to_string(version) + "\"");
        // Up to version 2 the type was a yes-or-no key. The replacement looks for ctExternal, so
        // the curve must be external when it is written, or the search fails.
        if (version <= 2) Replace(xml, "<prop name=\"CurveType\">ctExternal</prop>", "<prop name=\"IsExternal\">1</prop>");
        return xml;
    }
    static void Replace(std::string& text, const std::string& what, const std::string& by) {
        const auto at = text.find(what);
        // Without this check a key that is not found would leave the text unchanged, and a test
        // could pass on a stream that it never altered. The assertion leaves only this helper, so
        // the calling test still runs on.
        ASSERT_NE(at, std::string::npos) << what << "\n" << text;
        text.replace(at, what.size(), by);
    }
};

TEST_F(StdCurveStreamTest, VersionFiveRoundTripsEveryKey) {
    TStdCurve* curve = CurveOf({{100, 20, pdcPositive, true, true, "HBV"}, {1000, 17, pdcUncertain, true, true, "HBV"},
                                {10000, 14, pdcPositive, true, true, "HBV"}},
                               scmCOF);
    // With no anchor required, the external curve is valid without one, so the stream holds
    // scsValid.
    curve->SetExtStdReqAnchor(false);
    curve->SetCurveType(ctExternal);
    curve->SetStats(1.97, 0.031, 0.4, -3.4, 36.5);
    curve->SetSourceType("Stored");
    curve->GetExternalStandard()->SetInstrumentID("LC-12");
    const std::string xml = Xml(curve);
    for (const char* key : {"\"Method\">Cof<", "\"CurveType\">ctExternal<", "\"ExtData\"", "\"State\">scsValid<",
                            "\"FitError\"", "\"Efficiency\"", "\"LinkConc\"", "\"Slope\"", "\"YIntercept\"",
                            "\"CurveEff\"", "\"TargetName\">HBV<", "\"ExtStdRqAnchor\"", "\"SourceType\">Stored<",
                            "\"CrossingPoint\"", "\"Call\">pdcUncertain<", "version=\"5\"", "class=\"StdCrvSam\""})
        EXPECT_NE(xml.find(key), std::string::npos) << key << "\n" << xml;
    TStdCurve* back = Read(xml);
    EXPECT_EQ(back->GetMethod(), scmCOF);
    EXPECT_EQ(back->GetCurveType(), ctExternal);
    EXPECT_EQ(back->GetState(), scsValid);
    EXPECT_EQ(back->GetSlope(), -3.4);
    EXPECT_EQ(back->GetFittedEfficiency(), 1.97);
    EXPECT_EQ(back->GetSourceType(), "Stored");
    EXPECT_FALSE(back->GetExtStdReqAnchor());
    EXPECT_EQ(back->GetExternalStandard()->GetInstrumentID(), "LC-12");
    EXPECT_EQ(back->GetStdCurveSample(1)->GetCall(), pdcUncertain);
    // The Cp bounds have no key in the list above, yet they must hold again after loading: 14 and
    // 20 from the three samples.
    EXPECT_EQ(back->GetMinCp(), 14);
    EXPECT_EQ(back->GetMaxCp(), 20);
    EXPECT_TRUE(back->Equals(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(curve->AsEMRoot())).get()));
}

TEST_F(StdCurveStreamTest, OlderVersionsReadTheirOwnKeys) {
    TStdCurve* curve = CurveOf({{100, 20}, {1000, 17}, {10000, 14}}, scmLinear);
    curve->SetCurveType(ctExternal);
    const std::string xml = Xml(curve);
    struct TCase {
        int Version;
        TStdCurveMethod Method;
        bool Reported;
    };
    // Before version 5 the method is not read (the default stays); before 2 the loss is reported silently.
    for (const TCase& c : {TCase{1, scmNonLinear, true}, TCase{2, scmNonLinear, false}, TCase{4, scmNonLinear, false},
                           TCase{5, scmLinear, false}}) {
        SCOPED_TRACE(c.Version);
        // The reports gather in the shared framework, so they are emptied to count only those of
        // the next load.
        Framework.Errors->Reports.clear();
        TStdCurve* back = Read(AsVersion(xml, c.Version));
        EXPECT_EQ(back->GetCurveType(), ctExternal);
        // AsVersion leaves the method key in the text, so versions 2 and 4 carry a linear method
        // that the reader must pass over. Getting scmNonLinear proves that it did.
        EXPECT_EQ(back->GetMethod(), c.Method);
        // This must stop the test on a wrong count, because the lines below index the first
        // report.
        ASSERT_EQ(Framework.Errors->Reports.size(), c.Reported ? 1u : 0u);
        if (c.Reported) {
            EXPECT_EQ(Framework.Errors->Reports[0].ErrorNo, 7218u);
            EXPECT_EQ(Framework.Errors->Reports[0].Severity, NelkoES_Warning);
            EXPECT_EQ(Framework.Errors->Reports[0].Message,
                      "Standard Curve was created with an unsupported version of the software.  Unable to determime "
                      "if this curve is linear or non-linear");
        }
    }
}

TEST_F(StdCurveStreamTest, AMethodTextOfNoMethodKeepsTheCurrentMethod) {
    TStdCurve* curve = CurveOf({{100, 20}, {1000, 17}, {10000, 14}}, scmCOF);
    // The stored word is Cof, and the match respects case: COF and linear are refused just like
    // the unknown word Quadratic.
    for (const char* text : {"linear", "COF", "Quadratic", ""}) {
        std::string xml = Xml(curve);
        Replace(xml, "\"Method\">Cof<", std::string("\"Method\">") + text + "<");
        TStdCurve* back = NewCurve();
        // Linear is neither the default of a new curve nor the method that was written, so finding
        // it after the load shows that the reader changed nothing. Read cannot be used here
        // because it makes its own curve with the default method.
        back->SetMethod(scmLinear);
        BaseStore::uZDXML::XMLStringToObject(xml, back->AsEMRoot(), nullptr, true, false, true);
        EXPECT_EQ(back->GetMethod(), scmLinear) << text;
    }
}

TEST_F(StdCurveStreamTest, AnEfficiencyCurveWithoutEfficiencyLoadsWithTwo) {
    TStdCurve* curve = NewCurve();
    curve->SetEfficiency(1.8);
    std::string xml = Xml(curve);
    EXPECT_NE(xml.find("ctEfficiency"), std::string::npos);
    for (const char* value : {"1.8", "0", "-1"}) {
        std::string damaged = xml;
        Replace(damaged, "\"CurveEff\">1.8<", std::string("\"CurveEff\">") + value + "<");
        // The first value puts back the original text and must load as 1.8. Zero and -1 are no
        // usable efficiencies and are replaced by 2.0. The expectation is chosen by the first
        // character, so another value starting with '1' would be expected to load as 1.8.
        EXPECT_EQ(Read(damaged)->GetEfficiency(), value[0] == '1' ? 1.8 : 2.0) << value;
    }
}

} // namespace QuantTests
