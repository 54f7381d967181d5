// The gene-scanning analysis' pieces on a grouping analysis of the test's own whose samples are scanning samples:
// the samples' curves asked of the handler, what each data kind gives them, negativity, their stream; the scanning
// standard linking its samples; the pre-smoothing requestor, the group filter and the registrations.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/scanning/DLLScanAlgorithms.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/impScanningAnalysis.h"
#include "analysis/melting/scanning/impScanningService.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModel.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace ScanningAnalysisTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;
using namespace ScanModel;
using MeltModel::mdcNegative;
using MeltModel::mdcNone;
using MeltModel::mdcPositive;
using MeltModel::mdcWeaklyPositive;

using TCurve = std::vector<double>;

// A grouping analysis that creates scanning samples and the scanning filter but has none of the
// scanning calculation steps. Samples, standard and filter can thus be checked with curves that
// the tests assign themselves.
class TScanKitAnalysis : public TGroupingAnalysis {
    TN_CLASS(TScanKitAnalysis, TGroupingAnalysis)
public:
    std::string GetSampleClass() override { return "ScanningSample"; }
    // Takes an index into the sample list, not a plate position. The list keeps the sample alive,
    // so the pointer is good as long as the analysis is.
    TScanningSample* Sample(std::int32_t i) { return ObjectOf<TScanningSample>(GetSampleList()->GetSample(i)); }
    Intf<IGroupingGroup> Group(std::int32_t i) { return Rtl::As<IGroupingGroup>(GetGroups()->GetItems(i)); }

protected:
    TGroupingFilterControllerClass GetGroupingFilterControllerClass() override {
        return &TScanningAnlsFilterController::StaticClass();
    }
};

// A segment of a program; only its resolution matters here.
class TKitSegment : public TEMRoot, public IEMRunSegment {
    TN_CLASS(TKitSegment, TEMRoot, IEMRunSegment)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    // Starts as false, so a program made of fresh segments counts as one without high resolution
    // until a test sets the flag.
    bool HighResolution = false;
    double GetDefaultSlope() override { return 0; }
    bool GetHasAcquisitions() override { return true; }
    bool GetIsHighResolution() override { return HighResolution; }
    std::uint16_t GetHold() override { return 0; }
    std::uint8_t GetHoldHigh() override { return 0; }
    std::uint8_t GetHoldLow() override { return 0; }
    double GetMinSlope() override { return 0; }
    double GetMaxSlope() override { return 0; }
    double GetSlope() override { return 0; }
    std::int32_t GetStepDelay() override { return 0; }
    double GetStepSize() override { return 0; }
    std::int32_t GetTarget() override { return 0; }
    std::int32_t GetTarget2() override { return 0; }
    std::uint16_t MinHold() override { return 0; }
    void SetHold(std::uint16_t) override {}
    void SetHoldHigh(std::uint8_t) override {}
    void SetHoldLow(std::uint8_t) override {}
    void SetMinSlope(double) override {}
    void SetMaxSlope(double) override {}
    void SetSlope(double) override {}
    void SetStepDelay(std::int32_t) override {}
    void SetStepSize(double) override {}
    void SetTarget(std::int32_t) override {}
    void SetTarget2(std::int32_t) override {}
};

class TKitSegmentList : public TEMList, public IEMRunSegmentList {
    TN_CLASS(TKitSegmentList, TEMList, IEMRunSegmentList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Intf<IEMRunSegment> GetSegments(std::int32_t index) override { return Rtl::As<IEMRunSegment>(GetItems(index)); }
};

// Adds a settable segment list to the kit's program. The list is null until a test assigns one.
class TSegmentedProgram : public TKitProgram {
    TN_CLASS(TSegmentedProgram, TKitProgram)
public:
    Intf<IEMRunSegmentList> Segments;
    Intf<IEMRunSegmentList> GetSegments() override { return Segments; }
};

inline const Rtl::TClassRegistrar RegisterScanKitAnalysis(TScanKitAnalysis::StaticClass());
// Makes the class known under the name that the fixture uses for its schema lookups and property
// registrations.
inline const TModelClassIdsRegistrar ScanKitClassIds({
    {"ScanKitAnalysis", "Kit Scanning", "Other", &TScanKitAnalysis::StaticClass()},
});

// A braced list can neither be compared inside an EXPECT macro nor be passed through Rtl::New,
// which has to deduce its argument types. This gives it a type.
std::vector<double> Values(std::initializer_list<double> v) { return v; }

// Changes the first occurrence only. If the text is not found the test fails, because an unchanged
// stream would otherwise be loaded and checked as if it were an older one.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Fixture for the kit analysis: the schema and the experiment model are loaded, the scanning
// service is not, and the experiments are kept alive by the fixture.
class ScanningAnalysisTest : public ::testing::Test {
protected:
    // The order counts. The schema and the model come up first, then the two channel properties
    // and the analysis type are registered, all before an experiment is created, since an analysis
    // looks them up by name.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        Framework.Manager->AfterLoad();
        Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        Intf<ISamplePropertyType> type = schema->CreatePropertyType("GroupChannelTypeProp", "GroupSampleTypePropertyTypeNoPos");
        schema->RegisterSampleChannelProperty("ScanKitAnalysis", "Scanning Sample Type", type.get());
        Intf<ISamplePropertyType> geno = schema->CreatePropertyType("ChannelGenotype", "SamplePropType");
        schema->RegisterSampleChannelProperty("ScanKitAnalysis", "Scanning Genotype", geno.get());
        schema->RegisterAnalysisType(Schema()->FindObjectClass("ScanKitAnalysis").get(), "Kit Scanning",
                                     "AnlsKitExperiment", {});
        // The service registers the sample class; these tests stand in for it.
        SchemaRegistry()->RegisterObjectClass("ScanningSample", "Scanning Sample", &TScanningSample::StaticClass(), "Other",
                                      false, "");
    }
    // The experiments go first because their analyses hold samples of the class that is
    // unregistered next. The rest undoes SetUp entry by entry, so that nothing of it is left in
    // the schema.
    void TearDown() override {
        while (!Experiments.empty()) Experiments.pop_back();
        SchemaRegistry()->UnregisterObjectClass("ScanningSample");
        Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        schema->UnregisterAnalysisType("ScanKitAnalysis", "Kit Scanning");
        schema->UnregisterSampleChannelProperty("ScanKitAnalysis", "Scanning Sample Type");
        schema->UnregisterSampleChannelProperty("ScanKitAnalysis", "Scanning Genotype");
    }
    // Creates an experiment with one melting curve per well and adds the kit analysis to it. The
    // experiment is kept in Experiments, which keeps the returned analysis valid until TearDown.
    TScanKitAnalysis* Scanning(std::size_t wells) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        std::vector<double> T;
        // Runs from 60.5 to 95.5 in steps of 0.5, which makes 71 points. The small allowance keeps
        // the end point in. Even wells then melt at 79 degrees and odd ones at 81.
        for (double t = 60.5; t <= 95.5 + 1e-9; t += 0.5) T.push_back(t);
        std::vector<std::vector<double>> curves;
        for (std::size_t p = 0; p < wells; ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        WriteMeltReadings(e, T, curves);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The experiment has several interface bases, so the cast to IInterface goes through one
        // named base to be unambiguous. Experiment, subset and program must be in the setup before
        // AddAnalysis reads it.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("ScanKitAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("ScanKitAnalysis").get(), setup.get());
        auto* analysis = ObjectOf<TScanKitAnalysis>(a);
        EXPECT_NE(analysis, nullptr);
        if (analysis) analysis->Prepare();
        return analysis;
    }
    TnTest::TServiceHarness Framework;
    std::vector<Intf<IEMRoot>> Experiments;
};

// ---- Samples

TEST(ScanningSampleCurves, EachGetterAsksTheHandlerForItsStageAndTheCallAsksNothing) {
    // Curves are computed on demand: a getter first calls the handler with its stage and then
    // returns the field. The test records the stages to prove that each getter asks once and for
    // the right one.
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
    EXPECT_EQ(s->GetNormalizedCall(), mdcPositive);
    // Without a handler the fields answer as they are.
    EXPECT_TRUE(s->GetShiftedCurve().empty());
    std::vector<TDataAccessType> asked;
    s->SetDataAccessHandler([&](TDataAccessType t) { asked.push_back(t); });
    using TGetter = std::function<TCurve()>;
    // Eleven getters share four stages. The derivative belongs to smoothing, while the shifted
    // derivative belongs to the shift.
    const std::pair<TGetter, TDataAccessType> getters[] = {
        {[&] { return s->GetDifferenceCurve(); }, datDifference}, {[&] { return s->GetDifferenceTemps(); }, datDifference},
        {[&] { return s->GetNormalizedCurve(); }, datNormalize},  {[&] { return s->GetNormalizedTemps(); }, datNormalize},
        {[&] { return s->GetShiftedCurve(); }, datShift},         {[&] { return s->GetShiftedDCurve(); }, datShift},
        {[&] { return s->GetShiftedTemps(); }, datShift},         {[&] { return s->GetSmoothCurve(); }, datSmooth},
        {[&] { return s->GetSmoothTemps(); }, datSmooth},         {[&] { return s->GetDerivCurve(); }, datSmooth},
        {[&] { return s->GetDerivTemps(); }, datSmooth},
    };
    for (const auto& [getter, type] : getters) {
        asked.clear();
        getter();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], type);
    }
    // The normalized call is a plain value. If reading it asked the handler, a calculation step
    // that looks at the call could start another calculation.
    asked.clear();
    s->SetNormalizedCall(mdcNegative);
    EXPECT_EQ(s->GetNormalizedCall(), mdcNegative);
    EXPECT_TRUE(asked.empty());
    // The handler's work is what the getter returns.
    s->SetDataAccessHandler([&](TDataAccessType) {
        Intf<TScanTmShiftData> shifted(Rtl::New<TScanTmShiftData>(Values({3, 2}), Values({0.1}), Values({80, 81}), -1, true, ""));
        s->Assign(shifted.get());
    });
    EXPECT_EQ(s->GetShiftedCurve(), Values({3, 2}));
}

// One sample receives each kind of data in turn, so every step also shows that fields set earlier
// survive. No handler is set, and what a getter returns is therefore exactly what Assign stored.
TEST(ScanningSampleCurves, AssignTakesOverEachKindAndClearingKeepsTheShiftedDerivative) {
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
    ASSERT_EQ(s->GetPosition(), -1);
    Intf<TScanningData> scanning(Rtl::New<TScanningData>(2, 0.75, -1, true, ""));
    s->Assign(scanning.get());
    EXPECT_EQ(s->GetScore(), 0.75);
    Intf<TSmoothedData> smoothed(Rtl::New<TSmoothedData>(Values({-1, -2}), Values({70, 71}), Values({9, 8}), -1, true));
    s->Assign(smoothed.get());
    EXPECT_EQ(s->GetSmoothCurve(), Values({9, 8}));
    // One temperature axis, {70, 71}, is stored for both the smoothed curve and its derivative.
    EXPECT_EQ(s->GetSmoothTemps(), Values({70, 71}));
    EXPECT_EQ(s->GetDerivTemps(), Values({70, 71}));
    EXPECT_EQ(s->GetDerivCurve(), smoothed->GetDiffMeltingCurve());
    Intf<TDifferenceData> difference(Rtl::New<TDifferenceData>(Values({0.5}), Values({80}), -1, true, ""));
    s->Assign(difference.get());
    EXPECT_EQ(s->GetDifferenceCurve(), Values({0.5}));
    EXPECT_EQ(s->GetDifferenceTemps(), Values({80}));
    // A normalisation by the user's windows leaves the call; an automatic one brings its call.
    s->SetNormalizedCall(mdcWeaklyPositive);
    Intf<TScanNormalizeData> normalized(Rtl::New<TScanNormalizeData>(Values({100, 0}), Values({72, 87}), Values({1}), -1, true, ""));
    s->Assign(normalized.get());
    EXPECT_EQ(s->GetNormalizedCurve(), Values({100, 0}));
    EXPECT_EQ(s->GetNormalizedTemps(), Values({72, 87}));
    EXPECT_EQ(s->GetNormalizedCall(), mdcWeaklyPositive);
    Intf<TScanAutoNormalizeData> automatic(
        Rtl::New<TScanAutoNormalizeData>(mdcNegative, Values({90, 10}), Values({73, 86}), Values({1}), -1, true, ""));
    s->Assign(automatic.get());
    EXPECT_EQ(s->GetNormalizedCurve(), Values({90, 10}));
    EXPECT_EQ(s->GetNormalizedCall(), mdcNegative);
    Intf<TScanTmShiftData> shifted(Rtl::New<TScanTmShiftData>(Values({5, 4}), Values({0.2, 0.3}), Values({79, 80}), -1, true, ""));
    s->Assign(shifted.get());
    EXPECT_EQ(s->GetShiftedCurve(), Values({5, 4}));
    EXPECT_EQ(s->GetShiftedDCurve(), Values({0.2, 0.3}));
    EXPECT_EQ(s->GetShiftedTemps(), Values({79, 80}));
    Intf<TScanDetectData> detected(
        Rtl::New<TScanDetectData>(Values({7, 6}), Values({60, 61}), mdcPositive, Values({1}), Values({60}), -1, true, ""));
    s->Assign(detected.get());
    // Detection data replaces the smoothed curve and its axis but not the derivative. The two axes
    // differ from here on: {60, 61} for the curve and {70, 71} for the derivative.
    EXPECT_EQ(s->GetSmoothCurve(), Values({7, 6}));
    EXPECT_EQ(s->GetSmoothTemps(), Values({60, 61}));
    EXPECT_EQ(s->GetDerivTemps(), Values({70, 71}));
    // Clears the difference, normalized and shifted curves with their temperatures. The smoothed
    // data, the shifted derivative and the call must stay. Without a handler the cleared curves
    // stay empty when read.
    s->ClearCalculations();
    for (const TCurve& cleared : {s->GetDifferenceCurve(), s->GetDifferenceTemps(), s->GetNormalizedCurve(),
                                  s->GetNormalizedTemps(), s->GetShiftedCurve(), s->GetShiftedTemps()})
        EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(s->GetShiftedDCurve(), Values({0.2, 0.3}));
    EXPECT_EQ(s->GetSmoothCurve(), Values({7, 6}));
    EXPECT_EQ(s->GetDerivTemps(), Values({70, 71}));
    EXPECT_EQ(s->GetNormalizedCall(), mdcNegative);
}

// The sample is at position -1 and all the data at 4. Assigning the data of another well would put
// its curve into the wrong sample without any sign, so Assign asserts on the position for each of
// the six kinds.
TEST(ScanningSampleCurves, DataOfAnotherPositionFailsAnAssertionNamingItsKind) {
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
    const std::pair<Intf<Rtl::IInterface>, const char*> cases[] = {
        {Intf<Rtl::IInterface>(static_cast<IScanningData*>(Rtl::New<TScanningData>(1, 0.5, 4, true, ""))), "IScanningData"},
        {Intf<Rtl::IInterface>(static_cast<ISmoothedData*>(Rtl::New<TSmoothedData>(Values({1}), Values({2}), Values({3}), 4, true))),
         "ISmoothedData"},
        {Intf<Rtl::IInterface>(static_cast<IDifferenceData*>(Rtl::New<TDifferenceData>(Values({1}), Values({2}), 4, true, ""))),
         "IDifferenceData"},
        {Intf<Rtl::IInterface>(static_cast<IScanNormalizeData*>(
             Rtl::New<TScanNormalizeData>(Values({1}), Values({2}), Values({3}), 4, true, ""))),
         "IScanNormalizeData"},
        {Intf<Rtl::IInterface>(static_cast<IScanTmShiftData*>(
             Rtl::New<TScanTmShiftData>(Values({1}), Values({2}), Values({3}), 4, true, ""))),
         "IScanTmShiftData"},
        {Intf<Rtl::IInterface>(static_cast<IScanDetectData*>(
             Rtl::New<TScanDetectData>(Values({1}), Values({2}), mdcPositive, Values({1}), Values({2}), 4, true, ""))),
         "IScanDetectData"},
    };
    for (const auto& [data, kind] : cases) {
        // Assign takes the persistent object and not an interface, so the object behind the
        // interface is fetched first.
        auto* object = dynamic_cast<Rtl::TPersistent*>(Rtl::As<Rtl::IInterface>(data).get());
        ASSERT_NE(object, nullptr) << kind;
        const std::string message = TnTest::MessageOf<Rtl::EAssertionFailed>([&] { s->Assign(object); });
        EXPECT_EQ(message, std::string("TScanningSample.Assign was passed an ") + kind +
                               " with a different position (impScanningAnalysis)");
    }
    // The assertion comes before any field is written. After six refused assignments the sample is
    // still as it was created.
    EXPECT_TRUE(s->GetSmoothCurve().empty());
    EXPECT_EQ(s->GetScore(), 0.0);
}

// The stream spells the property "MormalizeCall". Saved experiments depend on that name, so it has
// to be read and written in this spelling.
TEST(ScanningSampleCurves, TheCallIsStreamedAsMormalizeCallAndAStreamWithoutItLeavesPositive) {
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
    // None is not the default call, so finding it after loading proves that it was read and not
    // just left from the constructor.
    s->SetNormalizedCall(mdcNone);
    const std::string xml =
        BaseStore::uZDXML::ObjectToXMLString(static_cast<IScanningSampleData*>(s.get()), false, true, false, 0);
    EXPECT_NE(xml.find("name=\"MormalizeCall\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("mdcNone"), std::string::npos) << xml;
    Intf<TScanningSample> back(Rtl::New<TScanningSample>());
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IScanningSampleData*>(back.get()), nullptr, true, true, true);
    EXPECT_EQ(back->GetNormalizedCall(), mdcNone);
    const auto at = xml.find("<prop name=\"MormalizeCall\"");
    ASSERT_NE(at, std::string::npos);
    // Cuts one property element out of the text, from its opening tag to the end of the closing
    // tag. The 7 is the length of "</prop>".
    const std::string without = xml.substr(0, at) + xml.substr(xml.find("</prop>", at) + 7);
    Intf<TScanningSample> older(Rtl::New<TScanningSample>());
    BaseStore::uZDXML::XMLStringToObject(without, static_cast<IScanningSampleData*>(older.get()), nullptr, true, true, true);
    EXPECT_EQ(older->GetNormalizedCall(), mdcPositive);
}

// With no genotype groups, index 0 of the default groups is the positive group and index 1 the
// negative one. The checks go through the order of precedence: inclusion first, then the manual
// group, then the calculated group.
TEST_F(ScanningAnalysisTest, ASampleIsNegativeByItsManualGroupFirstAndNeverWhenExcluded) {
    TScanKitAnalysis* a = Scanning(2);
    ASSERT_NE(a, nullptr);
    a->CreateDefaultGroups(0, false, true, true);
    TScanningSample* s = a->Sample(0);
    // The family's channel properties are found by their names.
    EXPECT_TRUE(s->GetSampleTypeProp());
    EXPECT_TRUE(s->GetGenoProp());
    s->SetGroup(a->Group(0).get());
    EXPECT_FALSE(s->GetIsNegative());
    // The calculated group is still the positive one here, so a negative answer can only come from
    // the manual group.
    s->SetManualGroup(a->Group(1).get());
    EXPECT_TRUE(s->GetIsNegative());
    s->SetManualGroup(nullptr);
    s->SetGroup(a->Group(1).get());
    EXPECT_TRUE(s->GetIsNegative());
    // The calculated group is still "Negative", yet an excluded sample must not count as a
    // negative.
    s->SetIsIncluded(false);
    EXPECT_FALSE(s->GetIsNegative());
}

// ---- The standard

TEST_F(ScanningAnalysisTest, StandardSamplesAnswerWithTheirAnalysisSampleAndEmptyBeforeTheyHaveOne) {
    // Three samples, of which one is marked as a standard. Assigning the analysis takes over just
    // that one and links it to the live sample instead of copying its curves.
    TScanKitAnalysis* a = Scanning(3);
    ASSERT_NE(a, nullptr);
    a->CreateDefaultGroups(0, false, true, true);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("ScanningStandard", nullptr, "");
    auto* standard = ObjectOf<TScanningStandard>(root);
    ASSERT_NE(standard, nullptr);
    TScanningSample* s = a->Sample(1);
    s->SetIsStandard(true);
    s->SetGroup(a->Group(1).get());
    s->SetNormalizedCall(mdcNegative);
    std::vector<TDataAccessType> asked;
    s->SetDataAccessHandler([&](TDataAccessType t) { asked.push_back(t); });
    // The data carries position 1 because sample 1 has to accept it.
    Intf<TScanTmShiftData> shifted(Rtl::New<TScanTmShiftData>(Values({5, 4}), Values({1}), Values({79, 80}), 1, true, ""));
    s->Assign(shifted.get());
    standard->Assign(a);
    ASSERT_EQ(standard->GetSampleCount(), 1);
    auto* stdSample = dynamic_cast<TScanningStandardSample*>(Rtl::As<IVodRoot>(standard->GetSample(0))->GetObject());
    ASSERT_NE(stdSample, nullptr);
    // The link is compared by address: the standard sample must point at this very sample,
    // otherwise later calculations would not show in it.
    EXPECT_EQ(stdSample->GetLinkedData().get(), static_cast<IScanningSampleData*>(s));
    asked.clear();
    EXPECT_EQ(stdSample->GetShiftedCurve(), Values({5, 4}));
    // Reading the curve through the standard sample reaches the handler of the analysis sample, so
    // a standard also gets its curves on demand.
    EXPECT_EQ(asked, std::vector<TDataAccessType>{datShift});
    EXPECT_EQ(stdSample->GetNormalizedCall(), mdcNegative);
    EXPECT_TRUE(s->GetIsNegative());
    // The linked sample is negative by its group, but a standard sample does not pass that on.
    EXPECT_FALSE(stdSample->GetIsNegative());
    // Calls are read through the link but not written through it. A change made on the standard
    // must not alter the analysis.
    stdSample->SetNormalizedCall(mdcPositive);
    EXPECT_EQ(s->GetNormalizedCall(), mdcNegative);
    // A standard sample of its own, not yet assigned from an analysis sample.
    Intf<IEMRoot> lone = intDUDuvModelSvc::ExpModel()->CreateObject("ScanningStdSample", nullptr, "A1");
    auto* unlinked = ObjectOf<TScanningStandardSample>(lone);
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(unlinked->GetNormalizedCall(), mdcPositive);
    EXPECT_FALSE(unlinked->GetIsNegative());
    // With no linked data the getters must give empty curves instead of following a null link.
    for (const TCurve& c : {unlinked->GetShiftedCurve(), unlinked->GetNormalizedCurve(), unlinked->GetDifferenceCurve(),
                            unlinked->GetSmoothCurve(), unlinked->GetDerivCurve(), unlinked->GetShiftedTemps()})
        EXPECT_TRUE(c.empty());
    // Taking over another standard sample links to the same data.
    unlinked->Assign(stdSample);
    EXPECT_EQ(unlinked->GetShiftedCurve(), Values({5, 4}));
}

// ---- Pre-smoothing, the group filter and the registrations

TEST_F(ScanningAnalysisTest, PreSmoothingTakesHighResolutionMeltsAt512PointsAndSensitivity1) {
    Intf<IObjectClass> cls = Schema()->FindObjectClass("ScanningSmoothingRequestor");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetCategory(), "Pre-Calc Requestor");
    EXPECT_EQ(cls->GetDescription(), "ScanningSmoothingRequestor");
    EXPECT_EQ(cls->GetNativeClass(), &TScanningSmoothRequestor::StaticClass());
    for (const auto& [id, description, category] :
         {std::tuple{"ScanningStdSample", "Scanning Standard Sample", "Other"},
          std::tuple{"ScanningStandard", "Scanning Standard", "Melt Standard"}}) {
        Intf<IObjectClass> c = Schema()->FindObjectClass(id);
        ASSERT_TRUE(c) << id;
        EXPECT_EQ(c->GetDescription(), description);
        EXPECT_EQ(c->GetCategory(), category);
    }
    Intf<IEMRoot> list = intDUDuvModelSvc::ExpModel()->CreateObject(&TKitSegmentList::StaticClass(), nullptr, "");
    Intf<IEMRoot> firstRoot = intDUDuvModelSvc::ExpModel()->CreateObject(&TKitSegment::StaticClass(), nullptr, "");
    Intf<IEMRoot> secondRoot = intDUDuvModelSvc::ExpModel()->CreateObject(&TKitSegment::StaticClass(), nullptr, "");
    auto* segments = ObjectOf<TKitSegmentList>(list);
    auto* second = ObjectOf<TKitSegment>(secondRoot);
    ASSERT_TRUE(segments && second);
    // Two segments are used and only the second will get high resolution. That shows that one such
    // segment is enough and that the search does not stop at the first.
    segments->Add(firstRoot.get(), false);
    segments->Add(secondRoot.get(), false);
    Intf<TSegmentedProgram> program(Rtl::New<TSegmentedProgram>());
    program->Segments = Rtl::As<IEMRunSegmentList>(list);
    program->Mode = "Melting Curves";
    EXPECT_TRUE(ValidScanningProgram(program.get()));
    Intf<IPreCalculateRequestor> request =
        Rtl::As<IPreCalculateRequestor>(Schema()->CreateObject("ScanningSmoothingRequestor", nullptr, ""));
    auto* requestor = ObjectOf<TScanningSmoothRequestor>(request);
    ASSERT_TRUE(requestor);
    // Asks the requestor again at each call, since the program is changed between the checks.
    auto valid = [&] { return requestor->ValidProgram(static_cast<IEMRunProgram*>(program.get())); };
    // Valid for the analysis, not for pre-smoothing: no high-resolution segment.
    EXPECT_FALSE(valid());
    second->HighResolution = true;
    EXPECT_TRUE(valid());
    // A program without acquisitions has no curve to calculate. Both checks refuse it, although
    // its mode and its segments still fit.
    program->Acquires = false;
    EXPECT_FALSE(ValidScanningProgram(program.get()));
    EXPECT_FALSE(valid());
    program->Acquires = true;
    program->Mode = "Color Compensation";
    EXPECT_FALSE(valid());
    // A null program is answered with false, so callers may pass the result of a failed lookup.
    EXPECT_FALSE(ValidScanningProgram(nullptr));
    // The request is the melt requestor's with the scanning smoothing.
    TScanKitAnalysis* a = Scanning(2);
    ASSERT_NE(a, nullptr);
    auto* e = dynamic_cast<TKitExperiment*>(Experiments.back()->GetObject());
    ASSERT_NE(e, nullptr);
    // Keeps the inputs that the requestor asks for instead of calculating them. Each is held by a
    // counted reference, so it is still there after CreateInput has returned.
    struct TRecorded : Rtl::TInterfacedObject, IRequestedCalculations {
        TN_CLASS(TRecorded, Rtl::TInterfacedObject, IRequestedCalculations)
        TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
    public:
        void RequestCalculation(ICalculator*, ICalcInput* input) override { Inputs.emplace_back(input); }
        std::vector<Intf<ICalcInput>> Inputs;
    };
    Intf<TRecorded> requests(Rtl::New<TRecorded>());
    request->CreateInput(static_cast<IExperimentDataSource*>(e), 0, 0, requests.get());
    ASSERT_EQ(requests->Inputs.size(), 1u);
    Intf<ISmoothInput> smooth = Rtl::As<ISmoothInput>(requests->Inputs[0]);
    EXPECT_EQ(smooth->GetNumPoints(), 512);
    EXPECT_EQ(smooth->GetSensitivity(), 1);
}

// Six genotype groups followed by "Unknown" and "Negative" make eight captions, so "Negative" is
// at index 7 and needs a colour of its own.
TEST_F(ScanningAnalysisTest, TheGroupFilterColoursNegativeWithTheTenthDefaultColourAndIncludedSamplesByGroup) {
    TScanKitAnalysis* a = Scanning(3);
    ASSERT_NE(a, nullptr);
    a->CreateDefaultGroups(6, false, true, true);
    Intf<IAnalysisFilterController> f = a->GetItems(0);
    auto* filter = dynamic_cast<TScanningAnlsFilterController*>(f.get());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(f->GetDescription(), "Scanning results");
    ASSERT_EQ(f->GetCaptions()->Count(), 8);
    EXPECT_EQ(f->GetCaptions()->Get(7), "Negative");
    std::vector<std::int32_t> colors = f->GetColors();
    ASSERT_EQ(colors.size(), 8u);
    EXPECT_EQ(colors[7], static_cast<std::int32_t>(DefaultColors[9]));
    // The base's choice for the others stays, and the base would have given the eighth another colour.
    EXPECT_EQ(colors[0], filter->TGroupingAnlsFilterController::GetColors()[0]);
    EXPECT_NE(filter->TGroupingAnlsFilterController::GetColors()[7], static_cast<std::int32_t>(DefaultColors[9]));
    // Asked a second time, the colours are the same. The replacement must not add to or shift the
    // list on each call.
    EXPECT_EQ(f->GetColors(), colors);
    // Included samples take their group's colour, calculated or not; one whose group is not listed has none.
    a->Sample(0)->SetGroup(a->Group(7).get());
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(filter->GetSampleColor(0), static_cast<std::int32_t>(DefaultColors[9]));
    // Sample 1 has not been given a group, so no entry of the colour list belongs to it.
    EXPECT_EQ(filter->GetSampleColor(1), clNoColor);
    a->Sample(2)->SetGroup(a->Group(1).get());
    a->Sample(2)->SetIsIncluded(false);
    // An excluded sample is left to the base's rule, even though it has a group.
    EXPECT_EQ(filter->GetSampleColor(2), filter->TGroupingAnlsFilterController::GetSampleColor(2));
    // The filter by group answers before the calculation as well; the framework's answer waits for it.
    EXPECT_TRUE(filter->FilterIncludesGroupSample(7, 0));
    EXPECT_FALSE(filter->FilterIncludesGroupSample(0, 0));
    EXPECT_FALSE(f->FilterIncludesSample(7, 0));
}

// ---- The analysis on the real libraries

// A calculator error from every automatic normalisation.
class TFailingAutoNormalize : public TScanAutoNormalizeCalculator {
    TN_CLASS(TFailingAutoNormalize, TScanAutoNormalizeCalculator)
public:
    Intf<ICalcOutput> Calculate(ICalcInput*) override {
        throw ECalcException("Error 7069: the automatic normalisation failed", 7069, NelkoES_Warning);
    }
};
// Registered so that a test can put it in the place of the real calculator by its alias.
inline const Rtl::TClassRegistrar RegisterFailingAutoNormalize(TFailingAutoNormalize::StaticClass());

// A shift of the first sample only.
class TShortShift : public TScanTmShiftCalculator {
    TN_CLASS(TShortShift, TScanTmShiftCalculator)
public:
    Intf<ICalcOutput> Calculate(ICalcInput*) override {
        Intf<IScanTmShiftOutputTestAccess> out(static_cast<IScanTmShiftOutputTestAccess*>(Rtl::New<TScanTmShiftOutput>()));
        // The output has one record, for position 0, however many samples the input had. The
        // analysis has to notice that the counts differ.
        out->AddData({1, 2}, {0}, {80, 81}, 0, true, "");
        return Rtl::As<ICalcOutput>(out);
    }
};
inline const Rtl::TClassRegistrar RegisterShortShift(TShortShift::StaticClass());

// Fixture for the full analysis with the real calculation libraries. Its static helpers build
// plates, make calculator outputs by hand and turn groups and windows into values that are easy to
// compare.
class ScanChainTest : public ::testing::Test {
protected:
    // The services are loaded before AfterLoad tells them that all are present. Packages are
    // enabled only while the bridge service is registered and created, and are switched off again
    // for everything after it.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Framework.Load("KORAL_ScanningService"));
        // The bridge is held globally. Without the reset this test could receive the one of an
        // earlier test.
        BaseModel::ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = BaseModel::MathBridge();
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        // Each library wrapper is reset before it gets its file name, so that its next use loads
        // the library named here and not one kept from before.
        for (auto reset : {&TScanNormalizeDLL::ResetForTests, &TScanTempShiftDLL::ResetForTests, &TScanningDLL::ResetForTests})
            reset();
        TScanNormalizeDLL::SetFileNameForTests("ScanNormalize1");
        TScanTempShiftDLL::SetFileNameForTests("ScanTempShift1");
        TScanningDLL::SetFileNameForTests("ScanCore1");
        // The kit's experiments offer the analysis as well.
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("Scanning").get(), "Kit Scanning",
                                                                "AnlsKitExperiment", {});
    }
    // The experiments go first, since their analyses use the registered type and the bridge. The
    // fixture's own reference is dropped before the global one is reset.
    void TearDown() override {
        Experiments.clear();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("Scanning", "Kit Scanning");
        Bridge = nullptr;
        BaseModel::ResetMathBridgeForTests();
    }
    static std::vector<double> Axis() {
        std::vector<double> T;
        // 151 points from 65 to 95 degrees. Each is computed from its index, so rounding does not
        // build up as it would when adding 0.2 again and again: index 150 gives 65 + 30.
        for (std::size_t k = 0; k < 151; ++k) T.push_back(65.0 + 0.2 * static_cast<double>(k));
        return T;
    }
    // Wells of two genotypes 2 degrees apart (odd wells higher); amplitudes as given (1 beyond the list).
    TKitExperiment* Plate(std::size_t wells, const std::vector<double>& amplitudes = {}) {
        // The experiment is stored in Experiments, which owns it. Tests that need sample types set
        // them on the returned experiment before they add the analysis.
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        const std::vector<double> T = Axis();
        std::vector<std::vector<double>> curves;
        for (std::size_t p = 0; p < wells; ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, p < amplitudes.size() ? amplitudes[p] : 1.0}},
                                                      T, unsigned(p + 1), 0.0005));
        WriteMeltReadings(e, T, curves);
        return e;
    }
    // The setup always names program 0. A negative argument deselects the program after the
    // analysis has been added but before Prepare, so that Prepare runs without one.
    TScanningAnalysis* AddScanning(TKitExperiment* e, std::int32_t program = 0) {
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("Scanning").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("Scanning").get(), setup.get());
        auto* scanning = ObjectOf<TScanningAnalysis>(a);
        EXPECT_NE(scanning, nullptr);
        if (scanning && program < 0) scanning->GetProgramInfo()->SetSelectedProgram(program);
        if (scanning) scanning->Prepare();
        return scanning;
    }
    TScanningAnalysis* Scanning(std::size_t wells) { return AddScanning(Plate(wells)); }
    // Sample types and genotypes of the plate's wells on every channel, set before an analysis is added.
    static void SetTypes(TKitExperiment* e, const std::vector<TGroupingSampleType>& types,
                         const std::vector<std::string>& genotypes = {}) {
        // All three channels are set, so it does not matter which one the analysis uses. Wells
        // beyond the end of the list keep their type.
        for (std::size_t p = 0; p < types.size(); ++p)
            for (std::int32_t c = 0; c < 3; ++c) {
                // The type is written before the genotype, because the genotype can be edited only
                // once the well is a standard or a positive control.
                Intf<ISampleInfo> info = e->GetAnalysisAndSampleInfo()->GetSampleInfo(std::int32_t(p));
                if (Intf<IProperty> type = info->PropertyByType("Scanning Sample Type", c))
                    Rtl::As<IGroupingSampleTypeProperty>(type)->SetSampleType(types[p]);
                // The genotype is editable only for standards and positive controls.
                if (p < genotypes.size() && (types[p] == mstMeltStd || types[p] == mstPosControl))
                    if (Intf<IProperty> geno = info->PropertyByType("Scanning Genotype", c))
                        Rtl::As<IGenotypeSampleProperty>(geno)->SetText(genotypes[p]);
            }
    }
    // An output of the scanning calculator of the test's own: group and score per position, the standards.
    static Intf<ICalcOutput> Output(const std::vector<std::pair<std::int32_t, std::int32_t>>& groups,
                                    const std::vector<std::int32_t>& standards) {
        Intf<IScanningOutputTestAccess> out(static_cast<IScanningOutputTestAccess*>(Rtl::New<TScanningOutput>()));
        // The pairs hold the position first and the group second, while AddData takes the group
        // first. Each record gets the score 0.5.
        for (const auto& [position, group] : groups) out->AddData(group, 0.5, position, true, "");
        out->SetGroupStandards(standards);
        out->SetNumGroups(2);
        return Rtl::As<ICalcOutput>(out);
    }
    // Gives "-" for a sample without a manual group, so that tests can compare plain text for both
    // cases.
    static std::string Manual(TScanningSample* s) {
        return s->GetManualGroup() ? Rtl::As<IEMNamedObject>(s->GetManualGroup())->GetName() : std::string("-");
    }
    int Reported(std::uint32_t number) {
        int n = 0;
        // Each matching report adds one, so a warning that was raised once per sample instead of
        // once per check would show.
        for (const auto& r : Framework.Errors->Reports) n += r.ErrorNo == number;
        return n;
    }
    static TScanningSample* Sample(TScanningAnalysis* a, std::int32_t i) {
        return ObjectOf<TScanningSample>(a->GetSampleList()->GetSample(i));
    }
    static std::vector<std::string> GroupNames(TScanningAnalysis* a) {
        std::vector<std::string> r;
        Intf<IEMList> groups = a->GetGroups();
        for (std::int32_t i = 0; i < groups->GetCount(); ++i) r.push_back(Rtl::As<IEMNamedObject>(groups->GetItems(i))->GetName());
        return r;
    }
    // The group is looked up at the time of the call. Applying results builds a new group list,
    // and a group fetched earlier may then no longer be the one listed at that index.
    static Intf<IGroupingGroup> Group(TScanningAnalysis* a, std::int32_t i) {
        return Rtl::As<IGroupingGroup>(a->GetGroups()->GetItems(i));
    }
    // The order is the rising one: pre-melt start and end, then post-melt start and end.
    static std::vector<double> Windows(TScanningAnalysis* a) {
        return {a->GetPremeltMinTemp(), a->GetPremeltMaxTemp(), a->GetPostmeltMinTemp(), a->GetPostmeltMaxTemp()};
    }
    TnTest::TServiceHarness Framework;
    Intf<BaseModel::IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(ScanChainTest, ANewAnalysisHasItsDefaultsAndWithoutAProgramTheFixedWindows) {
    // The -1 takes the program away, so these are the values that the analysis has before anything
    // was calculated.
    TScanningAnalysis* a = AddScanning(Plate(4), -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClassVersion(), 9);
    EXPECT_EQ(a->GetAnalysisMode(), amExpert);
    EXPECT_EQ(a->GetSensitivity(), 0.3);
    EXPECT_EQ(a->GetTmShiftLevel(), 5.0);
    EXPECT_FALSE(a->GetCallsPending());
    // The difference curves start as stale, which makes the first read compute them.
    EXPECT_TRUE(a->GetDifferenceStale());
    EXPECT_FALSE(a->GetNormalizationFailed());
    EXPECT_EQ(GroupNames(a), (std::vector<std::string>{"Positive", "Negative"}));
    EXPECT_NE(ObjectOf<TScanningStandard>(a->GetStandard()), nullptr);
    EXPECT_EQ(a->GetSampleClass(), "ScanningSample");
    ASSERT_EQ(Rtl::As<IEMList>(a->GetSampleList())->GetCount(), 4);
    EXPECT_NE(Sample(a, 0), nullptr);
    EXPECT_EQ(a->GetItems(0)->GetDescription(), "Scanning results");
    // Without a program no normaliser runs: the fixed windows, and no base curve.
    Intf<IEMRoot> lone = intDUDuvModelSvc::ExpModel()->CreateObject("Scanning", nullptr, "");
    auto* b = ObjectOf<TScanningAnalysis>(lone);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Windows(b), (std::vector<double>{72, 75, 85, 87}));
    // The largest 32-bit integer stands for no base curve. Zero would not do, as it is a valid
    // position.
    EXPECT_EQ(b->GetBasisPosition(), 2147483647);
    EXPECT_EQ(GroupNames(b), (std::vector<std::string>{"Positive", "Negative"}));
}

TEST_F(ScanChainTest, WindowSettersKeepTheirOrderAndClipToTheMeltRange) {
    TScanningAnalysis* a = Scanning(4);
    ASSERT_NE(a, nullptr);
    // The automatic windows lie inside the axis, in order.
    const std::vector<double> found = Windows(a);
    EXPECT_GT(found[0], 65);
    EXPECT_LT(found[1], found[2]);
    // Set from the highest value down. A setter moves neighbours that come too close, and in this
    // order no limit pushes one that has been set already.
    a->SetPostmeltMaxTemp(87);
    a->SetPostmeltMinTemp(85);
    a->SetPremeltMinTemp(72);
    a->SetPremeltMaxTemp(75);
    ASSERT_EQ(Windows(a), (std::vector<double>{72, 75, 85, 87}));
    EXPECT_FALSE(a->GetAlgoOptimizeMeltTemp());
    TChangeCounter changes(a->AsEMRoot());
    // Marks the analysis as calculated without running a calculation, so that the loss of that
    // state can be seen below.
    a->SetCalculatedForTest();
    // A new window drops the normalisation and the shift made from it.
    a->HandleDataAccess(datShift);
    ASSERT_TRUE(a->GetShiftOutput() && a->GetNormalizedOutput());
    a->SetPremeltMaxTemp(84.5);
    EXPECT_FALSE(a->GetShiftOutput());
    EXPECT_FALSE(a->GetNormalizedOutput());
    // The post-melt window must start at least 1 degree above the end of the pre-melt window. The
    // end at 84.5 pushes the start from 85 to 85.5, and each of the two changed values is notified
    // once.
    EXPECT_EQ(Windows(a), (std::vector<double>{72, 84.5, 85.5, 87}));
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(changes.Count("PremeltMaxTemp"), 1);
    EXPECT_EQ(changes.Count("PostmeltMinTemp"), 1);
    a->SetPremeltMaxTemp(75);
    a->SetPostmeltMinTemp(85);
    a->SetPostmeltMinTemp(74);
    // The push works downwards too: a post-melt start of 74 pulls the pre-melt end from 75 to 73.
    // The outer limits 72 and 87 have room enough and stay.
    EXPECT_EQ(Windows(a), (std::vector<double>{72, 73, 74, 87}));
    // The same value again: nothing.
    const int before = changes.Count("PostmeltMinTemp");
    a->SetPostmeltMinTemp(74);
    EXPECT_EQ(changes.Count("PostmeltMinTemp"), before);
    // Clipped to the melt range the grouping base derives from the axis 65 to 95.
    ASSERT_EQ(a->GetMinMeltTemp(), 66);
    a->SetPremeltMinTemp(50);
    EXPECT_EQ(a->GetPremeltMinTemp(), 66);
    a->SetPostmeltMaxTemp(99);
    EXPECT_EQ(a->GetPostmeltMaxTemp(), a->GetMaxMeltTemp());
    // Each window at least 0.1 wide, the post-melt window 1 above the pre-melt one.
    a->SetPremeltMinTemp(73.95);
    // One start value moves two others: 73.95 + 0.1 gives the end 74.05, and 74.05 + 1 gives the
    // post-melt start 75.05. The sums are not exact in binary, hence the tolerance.
    EXPECT_NEAR(a->GetPremeltMaxTemp(), 74.05, 1e-9);
    EXPECT_NEAR(a->GetPostmeltMinTemp(), 75.05, 1e-9);
}

// Each setter is checked for three things: the value it stores, how often it notifies and which
// cached outputs it drops.
TEST_F(ScanChainTest, SensitivityShiftLevelAndTheTwoUpdateBracketsChangeOnlyWhatTheyShould) {
    TScanningAnalysis* a = Scanning(4);
    ASSERT_NE(a, nullptr);
    TChangeCounter changes(a->AsEMRoot());
    // Values are clipped to the range 0 to 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0. Setting 0.0
    // once more is no change and sends no notification.
    a->SetSensitivity(1.7);
    EXPECT_EQ(a->GetSensitivity(), 1.0);
    a->SetSensitivity(-0.2);
    EXPECT_EQ(a->GetSensitivity(), 0.0);
    EXPECT_EQ(changes.Count("Sensitivity"), 2);
    a->SetSensitivity(0.0);
    EXPECT_EQ(changes.Count("Sensitivity"), 2);
    a->ResetSensitivity();
    EXPECT_EQ(a->GetSensitivity(), 0.3);
    // A sensitivity drops nothing; a level beyond 1e-6 drops the shift.
    a->HandleDataAccess(datShift);
    ASSERT_TRUE(a->GetShiftOutput());
    a->SetSensitivity(0.5);
    EXPECT_TRUE(a->GetShiftOutput());
    // The difference of 0.0000005 is below the limit of 0.000001. The setter takes it for the same
    // value, so rounding in an edit field cannot throw the shift away.
    a->SetTmShiftLevel(5.0000005);
    EXPECT_EQ(a->GetTmShiftLevel(), 5.0);
    EXPECT_EQ(changes.Count("TmShiftLevel"), 0);
    EXPECT_TRUE(a->GetShiftOutput());
    a->SetTmShiftLevel(4.0);
    EXPECT_EQ(changes.Count("TmShiftLevel"), 1);
    EXPECT_FALSE(a->GetShiftOutput());
    a->SetAnalysisMode(amAuto);
    EXPECT_EQ(changes.Count("AnalysisMode"), 1);
    // Nested normalisation updates drop the caches only when the last one ends.
    a->HandleDataAccess(datShift);
    ASSERT_TRUE(a->GetNormalizedOutput());
    // The updates are counted. The first end leaves one update open and the outputs in place; the
    // second closes it and drops both.
    a->BeginNormalizationUpdate();
    a->BeginNormalizationUpdate();
    a->EndNormalizationUpdate();
    EXPECT_TRUE(a->GetNormalizedOutput());
    a->EndNormalizationUpdate();
    EXPECT_FALSE(a->GetNormalizedOutput());
    EXPECT_FALSE(a->GetShiftOutput());
    // Base-curve updates: tried without notifications, then committed or cancelled.
    a->SetBasisPosition(1);
    const int updates = changes.Count("");
    // The bracket remembers position 1. While it is open the position can be moved without telling
    // anyone, and cancelling brings the 1 back just as silently.
    a->BeginBaseCurveUpdate();
    a->SetBasisPosition(3);
    EXPECT_EQ(changes.Count(""), updates);
    a->CancelBaseCurveUpdate();
    EXPECT_EQ(a->GetBasisPosition(), 1);
    EXPECT_EQ(changes.Count(""), updates);
    a->BeginBaseCurveUpdate();
    a->SetBasisPosition(2);
    // Ending keeps the new position and sends one notification for the whole update. The
    // difference curves become stale because they are taken against the base curve.
    a->EndBaseCurveUpdate();
    EXPECT_EQ(a->GetBasisPosition(), 2);
    EXPECT_EQ(changes.Count(""), updates + 1);
    EXPECT_TRUE(a->GetDifferenceStale());
}

TEST_F(ScanChainTest, TheBaseCurveIsTheLargestAreaAndNoneWithoutAPositiveArea) {
    // Well 2 has an amplitude of 1.6 against 1.0 for the others, so its area is the largest.
    TScanningAnalysis* a = AddScanning(Plate(4, {1.0, 1.0, 1.6, 1.0}));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetBasisPosition(), Sample(a, 2)->GetPosition());
    // Curves that end at their highest value have no positive area.
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 2");
    Experiments.push_back(root);
    auto* e = ObjectOf<TKitExperiment>(root);
    const std::vector<double> T = Axis();
    // The three curves are simply the temperature itself, which rises to the end of the axis.
    std::vector<std::vector<double>> rising(3);
    for (auto& c : rising)
        for (double t : T) c.push_back(t);
    WriteMeltReadings(e, T, rising);
    TScanningAnalysis* b = AddScanning(e);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetBasisPosition(), 2147483647);
}

// Each of the four samples stands for one combination of call, group and manual group. All are
// checked after the same invalidation.
TEST_F(ScanChainTest, InvalidationKeepsManualNegativesAndDropsControlsManualGroupsInRun) {
    TKitExperiment* e = Plate(4);
    SetTypes(e, {mstUnknown, mstUnknown, mstUnknown, mstNegControl});
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(GroupNames(a), (std::vector<std::string>{"Positive", "Negative"}));
    Intf<IGroupingGroup> positive = Group(a, 0), negative = Group(a, 1);
    // Fills the normalized output, so that the check after the invalidation can show that it was
    // dropped.
    a->HandleDataAccess(datNormalize);
    ASSERT_TRUE(a->GetNormalizedOutput());
    a->SetCalculatedForTest();
    // Called positive but set to "Negative" by hand. The manual group is kept, while the
    // calculated group falls back to the one of the call.
    Sample(a, 0)->SetNormalizedCall(mdcPositive);
    Sample(a, 0)->SetManualGroup(negative.get());
    // Called negative but placed in the positive group. The group follows the call and becomes
    // "Negative", and the differing placement is kept as a manual "Positive".
    Sample(a, 1)->SetNormalizedCall(mdcNegative);
    Sample(a, 1)->SetGroup(positive.get());
    // Call and group agree here, so no manual group must be made up for this sample.
    Sample(a, 2)->SetNormalizedCall(mdcNegative);
    Sample(a, 2)->SetGroup(negative.get());
    Sample(a, 3)->SetManualGroup(negative.get());
    a->InvalidateCalculation();
    // The names are the same as before, but the groups below are fetched again by index, since the
    // list may hold new objects.
    ASSERT_EQ(GroupNames(a), (std::vector<std::string>{"Positive", "Negative"}));
    // Outside the internal-standard mode the control keeps its manual "Negative" as well.
    EXPECT_EQ(Manual(Sample(a, 0)), "Negative");
    EXPECT_EQ(Sample(a, 0)->GetGroup().get(), Group(a, 0).get());
    EXPECT_EQ(Manual(Sample(a, 1)), "Positive");
    EXPECT_EQ(Sample(a, 1)->GetGroup().get(), Group(a, 1).get());
    EXPECT_EQ(Manual(Sample(a, 2)), "-");
    EXPECT_EQ(Manual(Sample(a, 3)), "Negative");
    EXPECT_FALSE(a->GetNormalizedOutput());
    // In the internal-standard mode a control loses its manual group.
    a->SetStandardMode(smUseInternal);
    a->SetCalculatedForTest();
    // The control gets a manual group again in the changed mode. Sample 0, which is no control,
    // shows that the mode affects controls only.
    Sample(a, 3)->SetManualGroup(Group(a, 1).get());
    Sample(a, 3)->SetNormalizedCall(mdcPositive);
    a->InvalidateCalculation();
    EXPECT_EQ(Manual(Sample(a, 3)), "-");
    EXPECT_EQ(Manual(Sample(a, 0)), "Negative");
}

TEST_F(ScanChainTest, SampleTypeAndChannelChangesResetTheSettings) {
    TKitExperiment* e = Plate(4);
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    a->SetSensitivity(0.8);
    a->SetAnalysisMode(amAuto);
    a->SetTmShiftLevel(3);
    Sample(a, 1)->SetManualGroup(Group(a, 1).get());
    // The counter is attached after the settings were changed, so it sees only the notifications
    // that the resets cause.
    TChangeCounter changes(a->AsEMRoot());
    // The types change on a plate that already has its analysis, and that is what triggers the
    // reset. Settings chosen for other samples must not carry over.
    SetTypes(e, {mstUnknown, mstPosControl});
    EXPECT_EQ(a->GetSensitivity(), 0.3);
    EXPECT_EQ(a->GetAnalysisMode(), amExpert);
    EXPECT_EQ(a->GetTmShiftLevel(), 5.0);
    EXPECT_EQ(Manual(Sample(a, 1)), "-");
    EXPECT_GE(changes.Count("ScanningSample"), 1);
    a->SetSensitivity(0.8);
    // The analysis is reached through one of its interfaces, because the cast to IInterface would
    // be ambiguous from the class. Another numerator channel means other curves, so the settings
    // go back to their defaults and new windows are sought.
    Intf<IChannelAnalysis> channels = Rtl::As<IChannelAnalysis>(Intf<IInterface>(static_cast<IScanningAnalysis*>(a)));
    ASSERT_TRUE(channels->GetChannelRatio());
    channels->GetChannelRatio()->SetNumeratorIndex(1);
    EXPECT_EQ(a->GetSensitivity(), 0.3);
    EXPECT_GE(changes.Count("PremeltMinTemp"), 1);
}

TEST_F(ScanChainTest, StreamsReadSensitivityByVersionLeaveTheBaseCurveOutOfTemplatesAndMarkOldCallsPending) {
    TKitExperiment* e = Plate(4);
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    a->SetSensitivity(0.7);
    a->SetBasisPosition(2);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    ASSERT_NE(xml.find("class=\"Scanning\" version=\"9\""), std::string::npos);
    EXPECT_NE(xml.find("name=\"BasisPosition\""), std::string::npos);
    // The one argument that differs from the call above asks for a template. A base position
    // belongs to a particular plate and has no meaning in a template.
    const std::string templ = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, true, 0);
    EXPECT_EQ(templ.find("name=\"BasisPosition\""), std::string::npos);
    // Reads a stream into a new analysis with the experiment as its context. The new object is
    // added to Experiments, which keeps the returned pointer valid.
    auto load = [&](const std::string& text) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Scanning", nullptr, "");
        auto* b = ObjectOf<TScanningAnalysis>(root);
        BaseStore::uZDXML::XMLStringToObject(text, b->AsEMRoot(), e, true, false, true);
        Experiments.push_back(root);
        return b;
    };
    TScanningAnalysis* b = load(xml);
    EXPECT_EQ(b->GetSensitivity(), 0.7);
    EXPECT_EQ(b->GetBasisPosition(), 2);
    EXPECT_FALSE(b->GetCallsPending());
    // An older stream: "SensitivityValue" below version 3, ignored from 3 on; calls pending below 4.
    std::string older = Replaced(xml, "class=\"Scanning\" version=\"9\"", "class=\"Scanning\" version=\"2\"");
    older = Replaced(older, "name=\"Sensitivity\"", "name=\"SensitivityValue\"");
    TScanningAnalysis* c = load(older);
    EXPECT_EQ(c->GetSensitivity(), 0.7);
    EXPECT_TRUE(c->GetCallsPending());
    TScanningAnalysis* d =
        load(Replaced(older, "class=\"Scanning\" version=\"2\"", "class=\"Scanning\" version=\"3\""));
    // The same text under version 3 is read by the newer rule: the old name is ignored and the
    // sensitivity stays at its default of 0.3.
    EXPECT_EQ(d->GetSensitivity(), 0.3);
    EXPECT_TRUE(d->GetCallsPending());
    // The pending flag puts the work off until someone needs the calls. The check does it once and
    // clears the flag.
    d->CheckCalls();
    EXPECT_FALSE(d->GetCallsPending());
    // The template leaves the base curve as it was.
    TScanningAnalysis* t = load(templ);
    EXPECT_EQ(t->GetSensitivity(), 0.7);
}

// The failures are set up one after another and at the end three at once, which also fixes the
// order in which the text lists them.
TEST_F(ScanChainTest, TheControlCheckNamesEachFailureIn7068sText) {
    TKitExperiment* e = Plate(8);
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    a->SetStandardMode(smUseInternal);
    EXPECT_NE(a->CheckControls().find("There are no melt standards defined. Switch to Auto-Group or define melt "
                                      "standards in the sample editor"),
              std::string::npos);
    // The calculation runs the same check and must stop with an error whose first entry is that
    // text.
    a->Calculate(false);
    EXPECT_EQ(a->GetCalculationState(), csError);
    ASSERT_GT(a->GetErrorList()->Count(), 0);
    EXPECT_NE(a->GetErrorList()->Get(0).find("There are no melt standards defined"), std::string::npos)
        << a->GetErrorList()->Get(0);
    const std::vector<TGroupingSampleType> seven(7, mstMeltStd);
    // Seven standards with seven different genotypes are one more than the six genotype groups can
    // take.
    SetTypes(e, seven, {"a", "b", "c", "d", "e", "f", "g"});
    // The mode is set again after each change of types, so the check does not depend on what such
    // a change does to the mode.
    a->SetStandardMode(smUseInternal);
    for (std::int32_t i = 0; i < 7; ++i) Sample(a, i)->SetNormalizedCall(mdcPositive);
    EXPECT_EQ(a->CheckControls(), "Control(s) failed\r\n   Too many melt standards");
    // "A" and "a" count as one genotype. The seven standards then need six groups, which is
    // allowed.
    SetTypes(e, seven, {"a", "b", "c", "d", "e", "f", "A"});
    a->SetStandardMode(smUseInternal);
    for (std::int32_t i = 0; i < 7; ++i) Sample(a, i)->SetNormalizedCall(mdcPositive);
    EXPECT_EQ(a->CheckControls(), "");
    std::vector<TGroupingSampleType> types(8, mstUnknown);
    types[1] = mstMeltStd;
    types[2] = mstMeltStd;
    types[3] = mstNegControl;
    SetTypes(e, types, {"", "wt", "", "", "", "", "", ""});
    a->SetStandardMode(smUseInternal);
    // One fault per sample: standard 1 has a name but is only weakly positive, standard 2 is
    // positive but has no name, and control 3 has no call where a negative one is required.
    Sample(a, 1)->SetNormalizedCall(mdcWeaklyPositive);
    Sample(a, 2)->SetNormalizedCall(mdcPositive);
    Sample(a, 3)->SetNormalizedCall(mdcNone);
    const std::string p1 = Sample(a, 1)->GetPosAsStr(), p2 = Sample(a, 2)->GetPosAsStr(), p3 = Sample(a, 3)->GetPosAsStr();
    EXPECT_EQ(a->CheckControls(), "Control(s) failed\r\n   Negative control(s) not called negative: " + p3 +
                                      "\r\n   Internal standard(s) not called positive: " + p1 +
                                      "\r\n   Internal standard(s) with no Genotype name: " + p2);
}

// An all-zero shifted curve is the sign of a sample that could not be normalized. Two such samples
// must lead to one report for the analysis, not to one each.
TEST_F(ScanChainTest, TwoUnnormalisedSamplesGiveOne7249) {
    TScanningAnalysis* a = Scanning(4);
    ASSERT_NE(a, nullptr);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The handler is removed, since reading the curve would otherwise compute a real one over
        // the zeros assigned here.
        Sample(a, i)->SetDataAccessHandler(nullptr);
        Intf<TScanTmShiftData> zero(Rtl::New<TScanTmShiftData>(Values({0, 0}), Values({0}), Values({80, 81}),
                                                               Sample(a, i)->GetPosition(), true, ""));
        Sample(a, i)->Assign(zero.get());
    }
    Framework.Errors->Reports.clear();
    a->CheckNormalization();
    EXPECT_EQ(Reported(7249), 1);
    ASSERT_FALSE(Framework.Errors->Reports.empty());
    EXPECT_EQ(Framework.Errors->Reports.back().Message, "Some samples could not be normalized.");
    EXPECT_EQ(Framework.Errors->Reports.back().Severity, NelkoES_Warning);
    // A negative sample is not checked.
    for (std::int32_t i = 0; i < 2; ++i) Sample(a, i)->SetManualGroup(Group(a, 1).get());
    Framework.Errors->Reports.clear();
    a->CheckNormalization();
    EXPECT_EQ(Reported(7249), 0);
}

// UseOutput is called with outputs made by hand, so the way results are applied is tested apart
// from the calculators.
TEST_F(ScanChainTest, AppliedResultsBuildTheGroupsNameStandardsKeepManualGroupsAndChooseTheBaseCurve) {
    TKitExperiment* e = Plate(4);
    SetTypes(e, {mstMeltStd, mstMeltStd, mstUnknown, mstUnknown}, {"wt", "mut"});
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    const std::int32_t p0 = Sample(a, 0)->GetPosition(), p1 = Sample(a, 1)->GetPosition();
    const std::int32_t p2 = Sample(a, 2)->GetPosition(), p3 = Sample(a, 3)->GetPosition();
    a->SetStandardMode(smUseInternal);
    // Manual groups: included "Negative" kept, included "Positive" dropped, excluded "Positive" kept.
    Sample(a, 1)->SetManualGroup(Group(a, 1).get());
    Sample(a, 2)->SetManualGroup(Group(a, 0).get());
    Sample(a, 3)->SetManualGroup(Group(a, 0).get());
    Sample(a, 3)->SetIsIncluded(false);
    // Sample 0 gets group 1, sample 1 group 7, sample 2 group 2 and sample 3 group 1. The
    // standards are listed with sample 1 first, so that list order and plate order differ.
    a->UseOutput(Output({{p0, 1}, {p1, 7}, {p2, 2}, {p3, 1}}, {p1, p0}).get());
    // Standard "wt" is in group 1 and gives it its name. No standard names groups 2 to 6, so they
    // keep their numbers. Group numbers start at 1 while list indexes start at 0.
    EXPECT_EQ(GroupNames(a), (std::vector<std::string>{"wt", "2", "3", "4", "5", "6", "Unknown", "Negative"}));
    EXPECT_EQ(Sample(a, 0)->GetGroup().get(), Group(a, 0).get());
    // Group 7 is beyond the six genotype groups: it names nothing.
    EXPECT_EQ(Sample(a, 1)->GetGroup().get(), Group(a, 6).get());
    EXPECT_EQ(Manual(Sample(a, 1)), "Negative");
    // The manual group was index 1 of the old two-group list. It is now the "Negative" of the new
    // list at index 7, so the call was carried over by its meaning and not by its index.
    EXPECT_EQ(Sample(a, 1)->GetManualGroup().get(), Group(a, 7).get());
    EXPECT_EQ(Manual(Sample(a, 2)), "-");
    EXPECT_NE(Manual(Sample(a, 3)), "-");
    EXPECT_TRUE(Sample(a, 0)->GetIsStandard());
    EXPECT_TRUE(Sample(a, 1)->GetIsStandard());
    EXPECT_FALSE(Sample(a, 2)->GetIsStandard());
    // The score comes from the same record as the group.
    EXPECT_EQ(Sample(a, 0)->GetScore(), 0.5);
    // The base curve is the first group standard; the standard takes the analysis' standards over.
    EXPECT_EQ(a->GetBasisPosition(), p1);
    EXPECT_EQ(Rtl::As<IStandard>(a->GetStandard())->GetSampleCount(), 2);
    // Canonical mode: "Common", "Variants", "Unknown", "Negative".
    a->SetStandardMode(smCanonicalGroup);
    a->UseOutput(Output({{p0, 1}, {p1, 2}, {p2, 2}, {p3, 1}}, {}).get());
    EXPECT_EQ(GroupNames(a), (std::vector<std::string>{"Common", "Variants", "Unknown", "Negative"}));
    // This output names no standards, so the base curve stays where the last one put it.
    EXPECT_EQ(a->GetBasisPosition(), p1);
}

TEST_F(ScanChainTest, AFailedAutomaticNormalisationMarksEverySampleNegativeAndFallsBackToTheFixedWindows) {
    // The calculator is swapped before the analysis is created, because the automatic windows are
    // already sought while the analysis is being prepared.
    TAliasSwap swap(TFailingAutoNormalize::StaticClass(), "ScanAutoNormalizeCalculator");
    Framework.Errors->Reports.clear();
    TScanningAnalysis* a = Scanning(4);
    ASSERT_NE(a, nullptr);
    // The analysis stays usable after the failure: it gets fixed windows, and the user can move
    // them.
    EXPECT_EQ(Windows(a), (std::vector<double>{72, 75, 85, 87}));
    // Reported silently with the calculator's text.
    EXPECT_TRUE(std::any_of(Framework.Errors->Reports.begin(), Framework.Errors->Reports.end(), [](const auto& r) {
        return r.Message.find("the automatic normalisation failed") != std::string::npos;
    }));
    EXPECT_TRUE(a->GetNormalizationFailed());
    for (std::int32_t i = 0; i < 4; ++i) {
        // Without a normalization there is no evidence of a melt, so each sample counts as
        // negative.
        EXPECT_EQ(Sample(a, i)->GetNormalizedCall(), mdcNegative) << i;
        EXPECT_TRUE(Sample(a, i)->GetIsNegative()) << i;
    }
    // While failed, nothing is normalised on demand; a new window clears the failure.
    a->EndNormalizationUpdate();
    EXPECT_FALSE(a->GetNormalizationFailed());
}

// Runs the whole chain once on sixteen wells: even wells melt at 79 degrees, odd ones at 81.
TEST_F(ScanChainTest, TheSeededPlateCalculatesIntoItsTwoGenotypesWithCurvesOnDemand) {
    TScanningAnalysis* a = Scanning(16);
    ASSERT_NE(a, nullptr);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    EXPECT_EQ(GroupNames(a), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "Unknown", "Negative"}));
    // Each well is compared with well 0 or 1 of its own genotype. The numbers of the groups are
    // left open, since only who belongs together matters.
    for (std::int32_t p = 2; p < 16; ++p)
        EXPECT_EQ(Sample(a, p)->GetGroup().get(), Sample(a, p % 2)->GetGroup().get()) << p;
    // Without this check a result with all wells in one group would pass the loop above.
    EXPECT_NE(Sample(a, 0)->GetGroup().get(), Sample(a, 1)->GetGroup().get());
    ASSERT_TRUE(a->GetScanningOutput());
    // In automatic mode as well, the first group standard of the output becomes the base curve.
    EXPECT_EQ(a->GetBasisPosition(), a->GetScanningOutput()->GetGroupStandards().front());
    EXPECT_FALSE(Sample(a, 3)->GetShiftedCurve().empty());
    EXPECT_FALSE(Sample(a, 3)->GetNormalizedCurve().empty());
    // The chain smooths at the scanning points.
    EXPECT_EQ(Sample(a, 3)->GetSmoothTemps().size(), 512u);
    // The difference curves are computed when read; the base curve's own is zero.
    EXPECT_TRUE(a->GetDifferenceStale());
    const std::vector<double> d3 = Sample(a, 3)->GetDifferenceCurve();
    // Reading the curve of one sample cleared the flag of the whole analysis.
    EXPECT_FALSE(a->GetDifferenceStale());
    ASSERT_FALSE(d3.empty());
    // The base curve is stored as a plate position, so it is turned into a list index first. A
    // curve minus itself is exactly zero, hence no tolerance.
    const std::int32_t k = a->GetSampleList()->IndexOfPosition(a->GetBasisPosition());
    for (double v : Sample(a, k)->GetDifferenceCurve()) EXPECT_EQ(v, 0.0);
    // Clearing keeps the shifted derivative and the call; the curves come back on demand.
    const std::vector<double> dshift = Sample(a, 3)->GetShiftedDCurve();
    Sample(a, 3)->ClearCalculations();
    EXPECT_EQ(Sample(a, 3)->GetShiftedDCurve(), dshift);
}

// The shift calculator returns one record for four samples. Applying it would give one sample a
// new curve and leave the others with old ones.
TEST_F(ScanChainTest, AStepOutputOfAnotherCountIsKeptButNotApplied) {
    TAliasSwap swap(TShortShift::StaticClass(), "ScanTmShiftCalculator");
    TScanningAnalysis* a = Scanning(4);
    ASSERT_NE(a, nullptr);
    // The one record is for position 0. This makes sure that it would have fitted sample 0, so
    // that the empty curve below can only come from the differing counts.
    ASSERT_EQ(Sample(a, 0)->GetPosition(), 0);
    a->HandleDataAccess(datShift);
    ASSERT_TRUE(a->GetShiftOutput());
    EXPECT_EQ(a->GetShiftOutput()->GetCount(), 1);
    EXPECT_TRUE(Sample(a, 0)->GetShiftedCurve().empty());
}

// Goes through calculation with internal standards, saving, loading and a second calculation in
// canonical mode on the same plate.
TEST_F(ScanChainTest, InternalStandardsAndTheCanonicalModeCalculateAndALoadedAnalysisRecomputesItsCurves) {
    TKitExperiment* e = Plate(16);
    std::vector<TGroupingSampleType> types(16, mstUnknown);
    types[0] = types[1] = mstMeltStd;
    SetTypes(e, types, {"low", "high"});
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    // The standards were on the plate before the analysis was added, and it chose the
    // internal-standard mode by itself.
    ASSERT_EQ(a->GetStandardMode(), smUseInternal);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    // The standards name their groups; every well is with the standard of its genotype.
    const std::vector<std::string> names = GroupNames(a);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Sample(a, 0)->GetGroup())->GetName(), "low");
    EXPECT_EQ(Rtl::As<IEMNamedObject>(Sample(a, 1)->GetGroup())->GetName(), "high");
    for (std::int32_t p = 2; p < 16; ++p)
        EXPECT_EQ(Sample(a, p)->GetGroup().get(), Sample(a, p % 2)->GetGroup().get()) << p;
    // Saved and loaded back: the same groups and settings, the curves computed again when read.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(a->AsEMRoot(), false, true, false, 0);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Scanning", nullptr, "");
    auto* b = ObjectOf<TScanningAnalysis>(root);
    Experiments.push_back(root);
    BaseStore::uZDXML::XMLStringToObject(xml, b->AsEMRoot(), e, true, false, true);
    EXPECT_EQ(GroupNames(b), names);
    // The temperatures went through text, so they are compared with a small tolerance. Groups and
    // positions must match exactly.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(Windows(b)[k], Windows(a)[k], 1e-9) << k;
    EXPECT_EQ(b->GetBasisPosition(), a->GetBasisPosition());
    for (std::int32_t p = 0; p < 16; ++p) {
        // Groups are compared by name, because the loaded analysis has group objects of its own.
        EXPECT_EQ(Sample(b, p)->GetGroupName(), Sample(a, p)->GetGroupName()) << p;
        EXPECT_EQ(Sample(b, p)->GetIsStandard(), Sample(a, p)->GetIsStandard()) << p;
    }
    EXPECT_FALSE(Sample(b, 3)->GetShiftedCurve().empty());
    // Canonical mode: the common and the variant group.
    a->SetStandardMode(smCanonicalGroup);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    EXPECT_EQ(GroupNames(a), (std::vector<std::string>{"Common", "Variants", "Unknown", "Negative"}));
}

// Measured curves take the place of computed ones here. The wells are all of one kind, so the
// expected result is a single group with each well positive.
TEST_F(ScanChainTest, ThePublicC316MeltsCalculateEveryWellPositiveInOneGroup) {
    // The path is worked out from the location of this source file, so the test does not depend on
    // the working directory.
    const std::string file = TnTest::PublicDataPath(__FILE__, "public-curves/C316.melt.hr.tsv");
    const TnTest::TMeltCurves set = TnTest::ReadMeltCurves(file);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "C316");
    Experiments.push_back(root);
    auto* e = ObjectOf<TKitExperiment>(root);
    WriteMeltReadings(e, set.T, set.Wells.Curves);
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    const auto K = static_cast<std::int32_t>(set.Wells.Curves.size());
    ASSERT_EQ(Rtl::As<IEMList>(a->GetSampleList())->GetCount(), K);
    // Collects the distinct group objects. One entry at the end means that all wells share the
    // same group.
    std::set<IGroupingGroup*> groups;
    for (std::int32_t p = 0; p < K; ++p) {
        EXPECT_EQ(Sample(a, p)->GetNormalizedCall(), mdcPositive) << p;
        groups.insert(Sample(a, p)->GetGroup().get());
    }
    EXPECT_EQ(groups.size(), 1u);
    // A set holding nothing but null would also have one entry, so this check makes sure that the
    // wells were really given a group.
    EXPECT_NE(*groups.begin(), nullptr);
}

// ---- The service

TEST_F(ScanChainTest, TheServiceRegistersTheAnalysisItsSamplesPropertiesColumnsAndHeaderAndTakesThemBack) {
    // The schema is asked after loading and again after unloading, so each registration seen here
    // has to be gone at the end.
    Intf<IObjectClass> cls = Schema()->FindObjectClass("Scanning");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Gene Scanning");
    EXPECT_EQ(cls->GetShortName(), "Gene Scan");
    EXPECT_EQ(cls->GetCategory(), "Analysis");
    Intf<IObjectClass> sample = Schema()->FindObjectClass("ScanningSample");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetDescription(), "Scanning Sample");
    Intf<IAnalysisType> type = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Scanning");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetSetupInfoClass()->GetName(), "ProgramSetup");
    Intf<IEMAnalysisGroupList> groups = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisGroups();
    // The index is asserted before it is used, because a missing group would give a negative one.
    const std::int32_t g = groups->IndexOfGroup("Melting Curve Analysis");
    ASSERT_GE(g, 0);
    EXPECT_TRUE(groups->GetGroups(g)->GetAnalysisTypes()->FindAnalysisType("Scanning"));
    Intf<IService> service = Framework.Manager->GetServiceByName("KORAL_ScanningService");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Scanning Analysis Module");
    auto* scanning = dynamic_cast<TEMScanningService*>(service.get());
    ASSERT_NE(scanning, nullptr);
    EXPECT_EQ(scanning->GetAnalysisNames(), std::vector<std::string>{"Scanning"});
    // The header line: eleven titles, tab-separated, some quoted, no line break after the last.
    const std::string& header = TEMScanningService::HeaderSheet();
    // The header is text inside a style sheet, so the tabs appear as the character reference &#9;
    // and not as real tabs.
    EXPECT_NE(header.find("<xsl:text>\"Analysis Name\"&#9;Included&#9;Position&#9;\"Sample Name\"&#9;\"Group\"&#9;"
                          "Resolution&#9;Score&#9;Manual Group&#9;\"Status Codes\"&#9;\"Status Description\"&#9;Call"
                          "</xsl:text>"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("encoding=\"ISO-8859-1\""), std::string::npos);
    // The columns' properties.
    EXPECT_EQ(Rtl::New<TScanningSampleTypeExporter>()->GetPropertyName(), "Scanning Sample Type");
    TKitExperiment* e = Plate(2);
    TScanningAnalysis* a = AddScanning(e);
    ASSERT_NE(a, nullptr);
    // The samples find these two properties by name on their channel, which works only while the
    // service has them registered.
    EXPECT_TRUE(Sample(a, 0)->GetSampleTypeProp());
    EXPECT_TRUE(Sample(a, 0)->GetGenoProp());
    // The experiments hold analyses and samples of the classes that the service provides, so they
    // are released before it is unloaded.
    Experiments.clear();
    ASSERT_TRUE(Framework.Unload("KORAL_ScanningService"));
    EXPECT_FALSE(Schema()->FindObjectClass("Scanning"));
    EXPECT_FALSE(Schema()->FindObjectClass("ScanningSample"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Scanning"));
}

} // namespace ScanningAnalysisTests
