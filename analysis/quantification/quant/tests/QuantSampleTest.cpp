// The quantification analysis sample on a sample table of the running model service: what it takes from cycling
// and standard-curve data items (status codes, the negative call's Cp, excluded samples), its settings through
// the sample's properties, its streams and summary, the policy answer; the grouped call, the sample information
// items and the export style sheet.

#include "analysis/quantification/quant/tests/QuantTestKit.h"

#include "analysis/quantification/quant/impBaseQuantCalculators.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/quantification/quant/impQuantStatistics.h"
#include "analysis/quantification/quant/impStdCurveCalc.h"
#include "foundation/testsupport/StreamFakes.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/testsupport/SampleTable.h"
#include "model/uZDutils.h"
#include "persistence/uZDXML.h"

#include <cmath>
#include <cstdio>

namespace QuantTests {

namespace {
// Records doubles and enumerations as well (a blank double as an empty value).
class TSummaryWriter : public StreamFakes::TRecordingWriter {
    TN_CLASS(TSummaryWriter, StreamFakes::TRecordingWriter)
public:
    // With %g a value has no trailing zeros, so the tests compare with "21.5" and "125". A zero
    // becomes an empty text only when the caller asks for blanks.
    void WriteDouble(double value, const std::string& name, bool blankIfZero) override {
        char text[40];
        std::snprintf(text, sizeof text, "%g", value);
        Entries.push_back({"double", name, blankIfZero && value == 0 ? "" : text});
    }
    // The enumeration is kept by its name, such as "pdcPositive", so expectations do not depend on
    // ordinals.
    void WriteEnum(const Rtl::TTypeInfo* type, std::int32_t value, const std::string& name) override {
        Entries.push_back({"enum", name, Rtl::GetEnumName(type, value)});
    }
    std::string ValueOf(const std::string& name) const {
        for (const auto& e : Entries)
            if (e.Name == name) return e.Value;
        return "<none>";
    }
};

// A filter controller of the tests that colours every position by its number.
class TPositionColors : public AnalysisModel::TBaseFilterController {
    TN_CLASS(TPositionColors, AnalysisModel::TBaseFilterController)
public:
    // The offset makes a colour traceable to its position and keeps it apart from a bare position
    // number: position 2 gives 1002.
    std::int32_t GetSampleColorByPosition(std::int32_t position) override { return 1000 + position; }
};
} // namespace

// Builds analysis samples over a table of four samples and feeds them with cycling and
// standard-curve items through Assign. A test makes a sample with Sample, gives it a call and a Cp
// with Give, and only then a concentration with GiveConc, since without a Cp no concentration is
// taken.
class QuantSampleTest : public QuantModelTest {
protected:
    void SetUp() override {
        QuantModelTest::SetUp();
        RegisterCommonClasses();
        RegisterCommonProperties();
        Experiment = Intf<SampleTableSupport::TInfoExperiment>(Rtl::New<SampleTableSupport::TInfoExperiment>());
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(), 4);
    }
    void TearDown() override {
        // The table and the experiment are released while the model service and the registered
        // classes are still there.
        if (Experiment) Experiment->Table = nullptr;
        Experiment = nullptr;
        QuantModelTest::TearDown();
        UnregisterCommonProperties();
        UnregisterCommonClasses();
    }
    // The analysis sample of table sample index in channel 0, of the given type and concentration.
    TQuantAnalysisSample* Sample(std::int32_t index, TQuantSampleType type = qsUnknown, double concentration = 0) {
        Intf<ISampleInfo> info = Experiment->Table->GetSampleInfo(index);
        // The type is written to the sample's own property in the table, not to the analysis
        // sample, which reads it from there. It therefore stays set for later calls with the same
        // index.
        Rtl::As<IQuantSampleTypeProperty>(info->PropertyByType("Quantification Sample Type", 0))->SetSampleType(type);
        // Zero leaves the property untouched, so a concentration set by an earlier call for the
        // same index is still there.
        if (concentration > 0)
            Rtl::As<IBaseQuantConcProperty>(info->PropertyByType("Concentration", 0))->SetConcentration(concentration);
        auto* s = ObjectOf<TQuantAnalysisSample>(Make("QuantSampleB"));
        s->Initialize(nullptr, info.get());
        // This has to be the channel whose properties were set above, because the type and the
        // concentration are kept per channel.
        s->SetCurrentChannelPrim(0, true);
        return s;
    }
    static void Give(TQuantAnalysisSample* s, TPCRDetectorCall call, double cp, TCpState state, bool hasData = true,
                     bool uncertain = false) {
        // The two flags change places here: Give takes hasData before uncertain, while the item
        // takes uncertain first and hasData after the position. Both are bool, so a mix-up would
        // compile. The position is the sample's own, so the item is meant for this sample.
        Intf<TCyclingData> data(Rtl::New<TCyclingData>(call, cp, state, uncertain, s->GetPosition(), hasData, ""));
        s->Assign(data.get());
    }
    static void GiveConc(TQuantAnalysisSample* s, double concentration, TConcentrationState state) {
        Intf<TStdCurveData> data(Rtl::New<TStdCurveData>(concentration, state, s->GetPosition(), true, ""));
        s->Assign(data.get());
    }
    Intf<SampleTableSupport::TInfoExperiment> Experiment;
};

// The codes start with "?" for an uncertain call, followed by "<" for an early or ">" for a late
// Cp, joined by a comma. They appear for positive and uncertain calls only: a late Cp whose call
// is not calculated keeps its 25 but gets no code.
TEST_F(QuantSampleTest, ACyclingItemGivesTheCallTheCpAndTheStatusCodes) {
    struct TCase {
        const char* Name;
        TPCRDetectorCall Call;
        TCpState State;
        double Cp;
        std::string Codes;
    };
    const TCase cases[] = {
        {"negative keeps no Cp", pdcNegative, cpsSmall, 0, ""},
        {"positive early", pdcPositive, cpsSmall, 25, "<"},
        {"positive late", pdcPositive, cpsLarge, 25, ">"},
        {"uncertain late", pdcUncertain, cpsLarge, 25, "?, >"},
        {"uncertain normal", pdcUncertain, cpsNormal, 25, "?"},
        {"positive normal", pdcPositive, cpsNormal, 25, ""},
        {"not calculated late", pdcNotCalculated, cpsLarge, 25, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuantAnalysisSample* s = Sample(0);
        // The same Cp of 25 goes into each row, so the 0 expected for the negative call shows that
        // the sample dropped it. The Cp uncertainty is set throughout and yields no code of its
        // own, as the empty codes of "positive normal" show.
        Give(s, c.Call, 25, c.State, true, true);
        EXPECT_EQ(s->GetCall(), c.Call);
        EXPECT_DOUBLE_EQ(s->GetCp(), c.Cp);
        EXPECT_EQ(s->GetCpState(), c.State);
        EXPECT_TRUE(s->GetCpUncertain());
        EXPECT_EQ(s->GetStatusCodes(), c.Codes);
    }
    TQuantAnalysisSample* s = Sample(1);
    Give(s, pdcUncertain, 22, cpsLarge);
    // The descriptions come in the same order as the codes, the call before the Cp, with the same
    // comma between them.
    EXPECT_EQ(s->GetStatusDesc(), "Detector Call uncertain, Late Cp call (last five cycles) has higher uncertainty");
    Give(s, pdcPositive, 22, cpsSmall);
    // Only the presence of the early text is checked, so other wording around it would not fail
    // the test.
    EXPECT_NE(s->GetStatusDesc().find("Early Cp call (first five cycles) has higher uncertainty"), std::string::npos);
    // No data: every result cleared.
    Give(s, pdcPositive, 22, cpsNormal, false);
    EXPECT_EQ(s->GetCall(), pdcNotCalculated);
    EXPECT_DOUBLE_EQ(s->GetCp(), 0);
    EXPECT_EQ(s->GetCpState(), cpsNone);
}

// The sample first gets a Cp of 24 and a concentration of 150, so the zeros at the end mean that
// values were removed, not that they were never there.
TEST_F(QuantSampleTest, AnExcludedSampleKeepsOnlyItsCall) {
    TQuantAnalysisSample* s = Sample(0);
    Give(s, pdcPositive, 24, cpsNormal);
    GiveConc(s, 150, csNormal);
    s->SetIsIncluded(false);
    // The item is given again after the exclusion, this time with a late Cp. Had its state been
    // kept, the status codes would be ">" instead of empty.
    Give(s, pdcPositive, 24, cpsLarge);
    EXPECT_EQ(s->GetCall(), pdcPositive);
    EXPECT_DOUBLE_EQ(s->GetCp(), 0);
    EXPECT_EQ(s->GetCpState(), cpsNone);
    EXPECT_DOUBLE_EQ(s->GetCalculatedConcentration(), 0);
    EXPECT_EQ(s->GetStatusCodes(), "");
    // Nor does it take a concentration.
    GiveConc(s, 150, csNormal);
    EXPECT_DOUBLE_EQ(s->GetCalculatedConcentration(), 0);
}

// An uncertain concentration state is kept, with the code "E", for unknowns and calibrators;
// standards and negatives have it turned into a normal one. The value itself, 33.5, is the same
// for each type, and a relative state passes through without a code.
TEST_F(QuantSampleTest, AConcentrationIsTakenForACrossingPointAndExtrapolationsOfUnknownsAreMarked) {
    struct TCase {
        const char* Name;
        TQuantSampleType Type;
        TConcentrationState Given, Kept;
        std::string Codes;
    };
    const TCase cases[] = {
        {"unknown extrapolated", qsUnknown, csUncertain, csUncertain, "E"},
        {"standard extrapolated", qsStandard, csUncertain, csNormal, ""},
        {"negative extrapolated", qsNegative, csUncertain, csNormal, ""},
        {"calibrator extrapolated", qsPosCalibrator, csUncertain, csUncertain, "E"},
        {"unknown relative", qsUnknown, csRelative, csRelative, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuantAnalysisSample* s = Sample(2, c.Type, 10);
        // The call is positive in each row, even for the sample type qsNegative. That row tests
        // the type; the sample below tests the negative call, which sets the Cp to 0 and so shuts
        // out the concentration.
        Give(s, pdcPositive, 20, cpsNormal);
        GiveConc(s, 33.5, c.Given);
        EXPECT_DOUBLE_EQ(s->GetCalculatedConcentration(), 33.5);
        EXPECT_EQ(s->GetConcentrationState(), c.Kept);
        EXPECT_EQ(s->GetStatusCodes(), c.Codes);
        EXPECT_EQ(s->GetCalculatedConcUncertain(), c.Kept == csUncertain);
    }
    // A negative sample (Cp 0) takes no concentration.
    TQuantAnalysisSample* negative = Sample(3);
    Give(negative, pdcNegative, 31, cpsNormal);
    GiveConc(negative, 12, csNormal);
    EXPECT_DOUBLE_EQ(negative->GetCalculatedConcentration(), 0);
    // A newly made sample starts with a concentration that is not marked uncertain.
    EXPECT_TRUE(Sample(3)->GetCalculatedConcUncertain() == false);
}

// Type, concentration and description are read from the properties of the table's sample. A valid
// standard needs more than the type: a Cp, a positive or uncertain call, and inclusion. The test
// adds or removes one of these at a time.
TEST_F(QuantSampleTest, TheSettingsComeFromTheSamplesProperties) {
    TQuantAnalysisSample* standard = Sample(0, qsStandard, 250);
    EXPECT_TRUE(standard->GetIsStandard());
    EXPECT_DOUBLE_EQ(standard->GetConcentration(), 250);
    EXPECT_EQ(standard->GetSampleTypeDesc(), Rtl::As<IProperty>(Experiment->Table->GetSampleInfo(0)->PropertyByType(
                                                                    "Quantification Sample Type", 0))
                                                 ->GetAsString());
    EXPECT_FALSE(standard->GetIsValidStandard()); // no Cp yet
    Give(standard, pdcUncertain, 18, cpsNormal);
    EXPECT_TRUE(standard->GetIsValidStandard());
    // A negative call also takes the Cp away, so the sample stops being a valid standard although
    // its type has not changed.
    Give(standard, pdcNegative, 18, cpsNormal);
    EXPECT_FALSE(standard->GetIsValidStandard());
    Give(standard, pdcPositive, 18, cpsNormal);
    // The call just given was positive with a Cp of 18, so exclusion alone makes the standard
    // invalid here.
    standard->SetIsIncluded(false);
    EXPECT_FALSE(standard->GetIsValidStandard());
    // An unknown has a concentration property but no standard concentration.
    TQuantAnalysisSample* unknown = Sample(1, qsUnknown, 40);
    EXPECT_FALSE(unknown->GetIsStandard());
    // GetConcentration answers only for a standard and gives 0 for other types; GetStandard
    // returns the 40 held in the property whatever the type.
    EXPECT_DOUBLE_EQ(unknown->GetConcentration(), 0);
    EXPECT_DOUBLE_EQ(unknown->GetStandard(), 40);
    // Without sample information: no properties.
    auto* bare = ObjectOf<TQuantAnalysisSample>(Make("QuantSampleB"));
    EXPECT_EQ(bare->GetSampleType(), qsUnknown);
    EXPECT_EQ(bare->GetTargetName(), "");
    EXPECT_DOUBLE_EQ(bare->GetConcentration(), 0);
    EXPECT_EQ(bare->GetSampleTypeDesc(), "");
    // The policy answer: the same inclusion.
    EXPECT_TRUE(unknown->IsValidPolicy(true));
    EXPECT_FALSE(unknown->IsValidPolicy(false));
    unknown->SetIsIncluded(false);
    EXPECT_TRUE(unknown->IsValidPolicy(false));
}

// One sample with a full set of results is written once, and that text serves three checks: the
// keys, the values read back into a second sample, and, after editing, the older form of the
// stream.
TEST_F(QuantSampleTest, TheResultsThroughTheStreamNotInATemplateAndTheOlderUncertainFlag) {
    TQuantAnalysisSample* s = Sample(0, qsUnknown);
    Give(s, pdcUncertain, 27.25, cpsLarge, true, true);
    GiveConc(s, 8.5, csUncertain);
    Intf<IQuantAnalysisSample> intf = Rtl::Supports<IQuantAnalysisSample>(s->AsEMRoot());
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(intf.get(), false, true, false, 0);
    for (const char* key : {"Call", "CrossingPointStatus", "CrossingPoint", "CpState", "CpUncertain", "CalcConc", "ConcStatus"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    // A new sample holds no results, so what is found in it afterwards came from the stream. The
    // values 27.25 and 8.5 are exact in binary, so rounding plays no part in the comparison.
    TQuantAnalysisSample* back = Sample(0, qsUnknown);
    BaseStore::uZDXML::XMLStringToObject(xml, Rtl::Supports<IQuantAnalysisSample>(back->AsEMRoot()).get(), nullptr, true,
                                         false, true);
    EXPECT_EQ(back->GetCall(), pdcUncertain);
    EXPECT_DOUBLE_EQ(back->GetCp(), 27.25);
    EXPECT_EQ(back->GetCpState(), cpsLarge);
    EXPECT_TRUE(back->GetCpUncertain());
    EXPECT_DOUBLE_EQ(back->GetCalculatedConcentration(), 8.5);
    EXPECT_EQ(back->GetConcentrationState(), csUncertain);
    EXPECT_TRUE(s->EquivalentTo(Rtl::Supports<IIntfPersistent>(back->AsEMRoot()).get()));
    // A quarter of a cycle is enough to end the equivalence, so the comparison does look at the
    // Cp.
    back->SetCp(27.5);
    EXPECT_FALSE(s->EquivalentTo(Rtl::Supports<IIntfPersistent>(back->AsEMRoot()).get()));

    // A template stream holds none of the results.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(intf.get(), false, true, false, 16);
    // The list is shorter than the one for the full stream: Call and CrossingPointStatus are not
    // looked for, so this test settles nothing about them in a template.
    for (const char* key : {"CrossingPoint", "CpState", "CpUncertain", "CalcConc", "ConcStatus"})
        EXPECT_EQ(templ.find(std::string("name=\"") + key + "\""), std::string::npos) << key;

    // Version 1: "CalcConcUnc" true is an uncertain concentration, false leaves the state.
    auto older = [&](const char* flag) {
        std::string text = xml;
        // The search is for the exact text of the property, so a change in how the XML writer lays
        // out a property shows up here first, with the whole stream in the message.
        const std::string status = "<prop name=\"ConcStatus\">csUncertain</prop>";
        const auto at = text.find(status);
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and this lambda
        // returns a string. The test on the next line therefore guards the replacement itself.
        EXPECT_NE(at, std::string::npos) << xml;
        if (at != std::string::npos) text.replace(at, status.size(), std::string("<prop name=\"CalcConcUnc\">") + flag + "</prop>");
        const auto version = text.find("version=\"2\"");
        // 11 is the length of version="2": seven letters, the equals sign, two quotes and the
        // digit. Only the first occurrence is changed.
        if (version != std::string::npos) text.replace(version, 11, "version=\"1\"");
        return text;
    };
    for (const auto& [flag, state] : {std::pair{"1", csUncertain}, std::pair{"0", csNormal}}) {
        // A new object for each flag, so that the "0" round cannot inherit the uncertain state
        // from the "1" round.
        auto* old = ObjectOf<TQuantAnalysisSample>(Make("QuantSampleB"));
        BaseStore::uZDXML::XMLStringToObject(older(flag), Rtl::Supports<IQuantAnalysisSample>(old->AsEMRoot()).get(),
                                             nullptr, true, false, true);
        EXPECT_EQ(old->GetConcentrationState(), state) << flag;
    }
}

// The summary is caught by the recording writer and read back by key. Both samples write their
// keys even when there is nothing to show, and the value is then blank.
TEST_F(QuantSampleTest, TheSummaryBlanksZerosAndARelativeConcentration) {
    TQuantAnalysisSample* s = Sample(0, qsStandard, 125);
    Give(s, pdcPositive, 21.5, cpsNormal);
    GiveConc(s, 120, csRelative);
    Intf<TSummaryWriter> writer(Rtl::New<TSummaryWriter>());
    s->SaveSummary(svHigh, writer.get());
    EXPECT_EQ(writer->ValueOf("Call"), "pdcPositive");
    EXPECT_EQ(writer->ValueOf("CrossingPoint"), "21.5");
    EXPECT_EQ(writer->ValueOf("CpState"), "cpsNormal");
    EXPECT_EQ(writer->ValueOf("CalcConc"), "");
    EXPECT_EQ(writer->ValueOf("StandardConc"), "125");
    EXPECT_EQ(writer->ValueOf("CalcConcUnc"), "0");
    TQuantAnalysisSample* negative = Sample(1);
    // The 30 given here is dropped with the negative call, which leaves a Cp of 0 and so a blank.
    // The standard concentration is blank because this sample is an unknown.
    Give(negative, pdcNegative, 30, cpsNormal);
    Intf<TSummaryWriter> other(Rtl::New<TSummaryWriter>());
    negative->SaveSummary(svHigh, other.get());
    EXPECT_EQ(other->ValueOf("CrossingPoint"), "");
    EXPECT_EQ(other->ValueOf("StandardConc"), "");
    EXPECT_EQ(other->ValueOf("Call"), "pdcNegative");
}

TEST_F(QuantSampleTest, ThePublishedResultsAndTheConvertersSetters) {
    const Rtl::TPropertyTable& table = TQuantAnalysisSample::PublishedProperties();
    const Rtl::TPropertyTable& base = AnalysisModel::TAnalysisSample::PublishedProperties();
    const std::vector<std::string> names = {"CalculatedConcentration", "CalculatedConcUncertain", "Call", "Concentration",
                                            "ConcentrationState", "Cp", "CpState", "CpUncertain", "IsStandard",
                                            "IsValidStandard", "ReplicateOf", "TargetName"};
    // The published properties of the base class come first and these twelve follow in
    // alphabetical order, so the entries are found from base.Count() on. The ASSERT stops the test
    // before the loop could index past the end of the table.
    ASSERT_EQ(table.Count(), base.Count() + static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(table.Item(base.Count() + static_cast<std::int32_t>(i)).Name, names[i]);
    TQuantAnalysisSample* s = Sample(1);
    Intf<IQuantAnalysisSampleConvert> convert = Rtl::Supports<IQuantAnalysisSampleConvert>(s->AsEMRoot());
    ASSERT_TRUE(convert);
    // These setters put the values in directly, without a cycling item, so none of the rules
    // applied by Assign are asked for here.
    convert->SetCall(pdcUncertain);
    convert->SetCp(19.5);
    convert->SetCpState(cpsSmall);
    // Read by published name through the type information, which shows that the setters and the
    // published properties work on the same values. Enumerations come back as ordinals.
    EXPECT_EQ(Rtl::GetOrdProp(s, Rtl::GetPropInfo(s, "Call")), pdcUncertain);
    EXPECT_EQ(Rtl::GetOrdProp(s, Rtl::GetPropInfo(s, "CpState")), cpsSmall);
    EXPECT_DOUBLE_EQ(s->GetCp(), 19.5);
    // No concentration was given, yet the flag is true after the three setters, whereas a newly
    // made sample answers false.
    EXPECT_TRUE(s->GetCalculatedConcUncertain());
    // Cleared: no Cp, state or call; the Cp uncertainty stays.
    Give(s, pdcPositive, 20, cpsNormal, true, true);
    s->ClearCalculations();
    EXPECT_EQ(s->GetCall(), pdcNotCalculated);
    EXPECT_EQ(s->GetCpState(), cpsNone);
    EXPECT_DOUBLE_EQ(s->GetCp(), 0);
    EXPECT_TRUE(s->GetCpUncertain());
}

// ---- Statistics

class QuantStatisticsTest : public QuantSampleTest {
protected:
    // The state comes last and has a default, so a row names it only where it matters, as the
    // relative one does.
    struct TReplicate {
        TPCRDetectorCall Call;
        double Cp;
        double Conc;
        TConcentrationState State = csNormal;
    };
    // One group of replicates (positions 0 ..) whose master is position 0, in a statistics list of the method.
    Intf<IQuantStatList> Statistics(const std::vector<TReplicate>& replicates, TQuantStatMethod method = qsMean) {
        // Replaces the table made in SetUp by one with exactly as many samples as there are
        // replicates, so each index below has its sample. A second call within one test replaces
        // it again.
        Experiment->Table = SampleTableSupport::MakeTable(Service.get(), Experiment.get(),
                                                          static_cast<std::int32_t>(replicates.size()));
        Intf<IEMList> list = Rtl::As<IEMList>(Make("TAnalysisSampleList"));
        for (std::size_t i = 0; i < replicates.size(); ++i) {
            const auto index = static_cast<std::int32_t>(i);
            // Each sample points to position 0, the master included, which makes them a single
            // group. This property is asked for with channel -1 and not with channel 0 like the
            // quantification properties.
            Rtl::As<IGeneralReplicateProperty>(Experiment->Table->GetSampleInfo(index)->PropertyByType("Replicate of", -1))
                ->SetReplOf(0);
            TQuantAnalysisSample* s = Sample(index);
            // The Cp has to be there before the concentration item, and a negative replicate
            // therefore ends with neither.
            Give(s, replicates[i].Call, replicates[i].Cp, cpsNormal);
            Intf<TStdCurveData> data(Rtl::New<TStdCurveData>(replicates[i].Conc, replicates[i].State, index, true, ""));
            s->Assign(data.get());
            list->Add(s->AsEMRoot(), false);
        }
        Intf<IQuantStatList> stats = Rtl::As<IQuantStatList>(Make("QuantStatList"));
        // The method is set before the calculation, because changing it later clears the figures.
        stats->SetStatMethod(method);
        auto* object = ObjectOf<TQuantStatList>(Rtl::As<IEMRoot>(stats));
        // The statistics list takes its samples over from the plain sample list by Assign, and
        // Calculate then forms the groups and their figures. Calculate needs the samples, so the
        // order matters.
        object->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
        object->Calculate();
        return stats;
    }
    static Intf<IQuantStatistic> First(const Intf<IQuantStatList>& stats) {
        Intf<IEMList> list = Rtl::As<IEMList>(stats);
        // An empty list gives null, so callers check the result before they use it.
        return list->GetCount() ? Rtl::Supports<IQuantStatistic>(list->GetItems(0)) : nullptr;
    }
};

TEST_F(QuantStatisticsTest, OnlyPositiveAndUncertainReplicatesCount) {
    struct TCase {
        const char* Name;
        std::vector<TReplicate> Replicates;
        TQuantStatMethod Method;
        double CpAverage, CpDeviation, ConcAverage, ConcDeviation;
    };
    // Deviations divide by the number of values less one. For 20 and 21 the mean is 20.5, the
    // squares add up to 0.5, and 0.5 divided by 1 leaves the root of 0.5.
    const double sd2 = std::sqrt(0.5); // of two values one apart
    // The median replaces the average only; the deviation is still taken around the mean. For 20,
    // 21 and 30 the average is 21, but the deviation uses 71/3. For four values the median is
    // halfway between the middle two, 21.5, and the mean is 23.25. A relative concentration counts
    // as 0, not as missing: 0 and 30 average 15, with a deviation of the root of 450. A single
    // remaining value has a deviation of 0.
    const TCase cases[] = {
        {"triplicate, one negative", {{pdcPositive, 20, 100}, {pdcUncertain, 21, 101}, {pdcNegative, 35, 0}}, qsMean,
         20.5, sd2, 100.5, sd2},
        {"duplicate, one negative", {{pdcPositive, 22, 50}, {pdcNegative, 30, 0}}, qsMean, 22, 0, 50, 0},
        {"all negative", {{pdcNegative, 0, 0}, {pdcNegative, 0, 0}}, qsMean, 0, 0, 0, 0},
        {"median of three", {{pdcPositive, 20, 1}, {pdcPositive, 21, 2}, {pdcPositive, 30, 9}}, qsMedian, 21,
         std::sqrt(((20 - 71.0 / 3) * (20 - 71.0 / 3) + (21 - 71.0 / 3) * (21 - 71.0 / 3) +
                    (30 - 71.0 / 3) * (30 - 71.0 / 3)) / 2),
         2, std::sqrt(((1 - 4.0) * (1 - 4.0) + (2 - 4.0) * (2 - 4.0) + (9 - 4.0) * (9 - 4.0)) / 2)},
        {"median of four", {{pdcPositive, 20, 1}, {pdcPositive, 21, 1}, {pdcPositive, 22, 1}, {pdcPositive, 30, 1}},
         qsMedian, 21.5, std::sqrt((3.25 * 3.25 + 2.25 * 2.25 + 1.25 * 1.25 + 6.75 * 6.75) / 3), 1, 0},
        {"relative is concentration 0", {{pdcPositive, 20, 10, csRelative}, {pdcPositive, 22, 30}}, qsMean, 21,
         std::sqrt(2.0), 15, std::sqrt(450.0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Intf<IQuantStatistic> stat = First(Statistics(c.Replicates, c.Method));
        // Even a group with only negative replicates has its statistic, with all four figures 0.
        ASSERT_TRUE(stat);
        EXPECT_NEAR(static_cast<double>(stat->GetCPAverage()), c.CpAverage, 1e-12);
        EXPECT_NEAR(static_cast<double>(stat->GetCPDeviation()), c.CpDeviation, 1e-12);
        EXPECT_NEAR(static_cast<double>(stat->GetConcAverage()), c.ConcAverage, 1e-12);
        EXPECT_NEAR(static_cast<double>(stat->GetConcDeviation()), c.ConcDeviation, 1e-12);
    }
}

TEST_F(QuantStatisticsTest, TheMethodReachesEveryStatisticAndClearsItsFigures) {
    Intf<IQuantStatList> stats = Statistics({{pdcPositive, 20, 1}, {pdcPositive, 22, 3}});
    Intf<IQuantStatistic> stat = First(stats);
    ASSERT_TRUE(stat);
    EXPECT_DOUBLE_EQ(static_cast<double>(stat->GetCPAverage()), 21);
    // The figures belong to the method they were calculated with, so the change sets them to 0 at
    // once. They stay so until the list is calculated again.
    stats->SetStatMethod(qsMedian);
    EXPECT_EQ(ObjectOf<TQuantStatistic>(Rtl::As<IEMRoot>(stat))->GetStatMethod(), qsMedian);
    EXPECT_DOUBLE_EQ(static_cast<double>(stat->GetCPAverage()), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(stat->GetConcDeviation()), 0);
    // A statistic added later gets the list's method.
    Intf<IEMRoot> added = Make("QuantStat");
    Rtl::As<IEMList>(stats)->Add(added.get(), false);
    EXPECT_EQ(ObjectOf<TQuantStatistic>(added)->GetStatMethod(), qsMedian);

    // Through the stream: the four figures and the method under their keys.
    Intf<IQuantStatList> again = Statistics({{pdcPositive, 20, 1}, {pdcPositive, 22, 3}}, qsMedian);
    Intf<IQuantStatistic> figures = First(again);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(figures.get(), false, true, false, 0);
    for (const char* key : {"CpAverage", "CpDeviation", "ConcAverage", "ConcDeviation", "StatMethod"})
        EXPECT_NE(xml.find(std::string("name=\"") + key + "\""), std::string::npos) << key;
    Intf<IEMRoot> back = Make("QuantStat");
    BaseStore::uZDXML::XMLStringToObject(xml, Rtl::Supports<IQuantStatistic>(back).get(), nullptr, true, false, true);
    Intf<IQuantStatistic> read = Rtl::Supports<IQuantStatistic>(back);
    EXPECT_DOUBLE_EQ(static_cast<double>(read->GetCPAverage()), 21);
    // The concentrations 1 and 3 have the mean 2; the squares add up to 2, divided by 1, which
    // gives the root of 2. The Cp median of the two values 20 and 22 is their middle, 21.
    EXPECT_NEAR(static_cast<double>(read->GetConcDeviation()), std::sqrt(2.0), 1e-12);
    EXPECT_EQ(ObjectOf<TQuantStatistic>(back)->GetStatMethod(), qsMedian);
    EXPECT_TRUE(ObjectOf<TQuantStatistic>(back)->EquivalentTo(Rtl::Supports<IIntfPersistent>(figures).get()));
    const Rtl::TPropertyTable& table = TQuantStatistic::PublishedProperties();
    const char* names[] = {"BasePosition", "ConcDeviation", "ConcAverage", "CPAverage", "CPDeviation", "SampleIDs",
                           "SampleCount"};
    ASSERT_GE(table.Count(), 7);
    // Counted from the end of the table, so properties inherited from a base class may grow in
    // number without disturbing this check. The order is fixed as listed and is not alphabetical.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(table.Item(table.Count() - 7 + i).Name, names[i]);
}

// The rules apply in order: a negative together with a positive or uncertain call is invalid;
// otherwise a negative decides, then an uncertain call. What remains is positive, including the
// empty set and a set with only calls that were not calculated.
TEST(QuantGroupedCall, TheCallOfASetOfReplicateCalls) {
    const std::vector<std::pair<TPCRCallSet, TGroupedSampleCall>> cases = {
        {{pdcNegative, pdcPositive}, gcInvalid},   {{pdcNegative, pdcUncertain}, gcInvalid},
        {{pdcNegative}, gcNegative},               {{pdcNegative, pdcNotCalculated}, gcNegative},
        {{pdcPositive, pdcUncertain}, gcUncertain}, {{pdcUncertain}, gcUncertain},
        {{pdcPositive}, gcPositive},               {{}, gcPositive},
        {{pdcNotCalculated}, gcPositive},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(GroupedCallFromCallSet(cases[i].first), cases[i].second) << i;
}

// The five items are the name, the Cp, the calculated concentration, the sample type and the
// standard concentration, in that order. Expected numbers go through the same formatting function
// as the program's, so the test does not fix the number of digits.
TEST_F(QuantSampleTest, TheInformationItemsOfASample) {
    TQuantAnalysisSample* s = Sample(2, qsStandard, 50);
    Give(s, pdcPositive, 23.456, cpsNormal);
    GiveConc(s, 48.5, csNormal);
    Intf<TPositionColors> colors(Rtl::New<TPositionColors>());
    Intf<IAnalysisSample> sample = Rtl::Supports<IAnalysisSample>(s->AsEMRoot());
    Intf<TQuantInfo> info(Rtl::New<TQuantInfo>(sample.get(), colors.get()));
    ASSERT_EQ(info->GetCount(), 5);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Sample name", s->GetName()},
        {"Cp", uZDutils::ztFormatFloat(23.456, zdfCrossingPoint)},
        {"Conc", uZDutils::ztFormatFloat(48.5, zdfConcentration)},
        {"Sample type", s->GetSampleTypeDesc()},
        {"Std Conc", uZDutils::ztFormatFloat(50, zdfConcentration)},
    };
    for (std::int32_t i = 0; i < 5; ++i) {
        Intf<ISocketInfoItem> item = info->GetSocketItems(i);
        EXPECT_EQ(item->GetName(), expected[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(item->GetValue(), expected[static_cast<std::size_t>(i)].second) << i;
        // Only the first item, the name, takes the colour of the sample's position from the
        // controller; the others have none.
        EXPECT_EQ(item->GetColor(), i == 0 ? 1000 + s->GetPosition() : clNoColor) << i;
    }
    // The valid indexes are 0 to 4, and the count itself is already out of range.
    EXPECT_THROW(info->GetSocketItems(5), Rtl::ERangeError);
    // A relative concentration is not shown.
    GiveConc(s, 48.5, csRelative);
    // The information object is the one made before the new concentration was given, so the items
    // read the sample when asked and do not keep earlier values.
    EXPECT_EQ(info->GetSocketItems(2)->GetValue(), "n/a");
    // Without a controller no item is coloured.
    Intf<TQuantInfo> plain(Rtl::New<TQuantInfo>(sample.get(), nullptr));
    EXPECT_EQ(plain->GetSocketItems(0)->GetColor(), clNoColor);
    // Another kind of sample has no items.
    Intf<TQuantInfo> none(Rtl::New<TQuantInfo>(nullptr, colors.get()));
    // The controller is present and only the sample is missing, so it is the sample that decides
    // whether there are items.
    EXPECT_EQ(none->GetCount(), 0);
}

// The analysis class name passed in becomes the root of the paths in the style sheet. The test
// then follows the output line field by field and ends by comparing everything that is left.
TEST(QuantExportSheet, TheLineOfASampleInItsOrder) {
    const std::string xsl = BaseQuantBatchXSL("TAbsQuantAnalysis");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the XML declaration.
    EXPECT_EQ(xsl.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    EXPECT_NE(xsl.find("<xsl:for-each select=\"/TAbsQuantAnalysis/analysis/AnalysisSamples/AnalysisSample\">"),
              std::string::npos);
    EXPECT_NE(xsl.find("\t\t\t<xsl:value-of select=\"/TAbsQuantAnalysis/analysis/prop[@name = 'name']\"/>"),
              std::string::npos);
    // The keys in their order, each followed by its separator.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"IsIncluded", "&#9;"},    {"Position", "&#9;\""},     {"name", "\"&#9;"},     {"CrossingPoint", "&#9;"},
        {"CalcConc", "&#9;"},      {"StandardConc", "&#9;\""}, {"WarnCodes", "\"&#9;\""}, {"WarnDesc", "\"&#9;"},
        {"Call", "&#9;"},          {"CpUncertain", "&#9;"},    {"CpState", "&#9;"},    {"CalcConcUnc", "&#10;"},
    };
    // The pattern leaves out the start of the path, so it fits the analysis name as well as the
    // sample name. The first match is the analysis name, which opens the line ahead of the
    // sample's fields.
    std::size_t at = xsl.find("prop[@name = 'name']\"/>\t\t\t<xsl:text>\"&#9;</xsl:text>");
    ASSERT_NE(at, std::string::npos);
    // Text fields stand in quotes that are spread over the separators: the one after Position
    // opens the quote for the name, and the one after the name closes it. Tabs part the fields,
    // and the line feed after CalcConcUnc ends the line.
    for (const auto& [key, separator] : fields) {
        const std::string piece =
            "\t\t\t<xsl:value-of select=\"prop[@name = '" + key + "']\"/>\t\t\t<xsl:text>" + separator + "</xsl:text>";
        // Each search starts behind the previous field, so a field in the wrong place is not found
        // even though it is in the sheet.
        const std::size_t next = xsl.find(piece, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next + piece.size();
    }
    // Only the closing tags may follow the last field, so a field added at the end of the line
    // fails here.
    EXPECT_EQ(xsl.substr(at), "\t\t</xsl:for-each>\t</xsl:template></xsl:stylesheet>");
}

} // namespace QuantTests
