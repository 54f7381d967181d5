// The gene-scanning analysis' pieces on a grouping analysis of the test's own whose samples are scanning samples:
// the samples' curves asked of the handler, what each data kind gives them, negativity, their stream; the scanning
// standard linking its samples; the pre-smoothing requestor, the group filter and the registrations.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/scanning/impScanCalculators.h"
#include "analysis/melting/scanning/impScanningAnalysis.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModel.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/Raises.h"

#include <gtest/gtest.h>

#include <functional>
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

class TScanKitAnalysis : public TGroupingAnalysis {
    TN_CLASS(TScanKitAnalysis, TGroupingAnalysis)
public:
    std::string GetSampleClass() override { return "ScanningSample"; }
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

class TSegmentedProgram : public TKitProgram {
    TN_CLASS(TSegmentedProgram, TKitProgram)
public:
    Intf<IEMRunSegmentList> Segments;
    Intf<IEMRunSegmentList> GetSegments() override { return Segments; }
};

inline const Rtl::TClassRegistrar RegisterScanKitAnalysis(TScanKitAnalysis::StaticClass());
inline const TModelClassIdsRegistrar ScanKitClassIds({
    {"ScanKitAnalysis", "Kit Scanning", "Other", &TScanKitAnalysis::StaticClass()},
});

std::vector<double> Values(std::initializer_list<double> v) { return v; }

class ScanningAnalysisTest : public ::testing::Test {
protected:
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
    void TearDown() override {
        while (!Experiments.empty()) Experiments.pop_back();
        SchemaRegistry()->UnregisterObjectClass("ScanningSample");
        Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        schema->UnregisterAnalysisType("ScanKitAnalysis", "Kit Scanning");
        schema->UnregisterSampleChannelProperty("ScanKitAnalysis", "Scanning Sample Type");
        schema->UnregisterSampleChannelProperty("ScanKitAnalysis", "Scanning Genotype");
    }
    TScanKitAnalysis* Scanning(std::size_t wells) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        std::vector<double> T;
        for (double t = 60.5; t <= 95.5 + 1e-9; t += 0.5) T.push_back(t);
        std::vector<std::vector<double>> curves;
        for (std::size_t p = 0; p < wells; ++p)
            curves.push_back(TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        WriteMeltReadings(e, T, curves);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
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
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
    EXPECT_EQ(s->GetNormalizedCall(), mdcPositive);
    // Without a handler the fields answer as they are.
    EXPECT_TRUE(s->GetShiftedCurve().empty());
    std::vector<TDataAccessType> asked;
    s->SetDataAccessHandler([&](TDataAccessType t) { asked.push_back(t); });
    using TGetter = std::function<TCurve()>;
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

TEST(ScanningSampleCurves, AssignTakesOverEachKindAndClearingKeepsTheShiftedDerivative) {
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
    ASSERT_EQ(s->GetPosition(), -1);
    Intf<TScanningData> scanning(Rtl::New<TScanningData>(2, 0.75, -1, true, ""));
    s->Assign(scanning.get());
    EXPECT_EQ(s->GetScore(), 0.75);
    Intf<TSmoothedData> smoothed(Rtl::New<TSmoothedData>(Values({-1, -2}), Values({70, 71}), Values({9, 8}), -1, true));
    s->Assign(smoothed.get());
    EXPECT_EQ(s->GetSmoothCurve(), Values({9, 8}));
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
    EXPECT_EQ(s->GetSmoothCurve(), Values({7, 6}));
    EXPECT_EQ(s->GetSmoothTemps(), Values({60, 61}));
    EXPECT_EQ(s->GetDerivTemps(), Values({70, 71}));
    s->ClearCalculations();
    for (const TCurve& cleared : {s->GetDifferenceCurve(), s->GetDifferenceTemps(), s->GetNormalizedCurve(),
                                  s->GetNormalizedTemps(), s->GetShiftedCurve(), s->GetShiftedTemps()})
        EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(s->GetShiftedDCurve(), Values({0.2, 0.3}));
    EXPECT_EQ(s->GetSmoothCurve(), Values({7, 6}));
    EXPECT_EQ(s->GetDerivTemps(), Values({70, 71}));
    EXPECT_EQ(s->GetNormalizedCall(), mdcNegative);
}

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
        auto* object = dynamic_cast<Rtl::TPersistent*>(Rtl::As<Rtl::IInterface>(data).get());
        ASSERT_NE(object, nullptr) << kind;
        const std::string message = TnTest::MessageOf<Rtl::EAssertionFailed>([&] { s->Assign(object); });
        EXPECT_EQ(message, std::string("TScanningSample.Assign was passed an ") + kind +
                               " with a different position (impScanningAnalysis)");
    }
    EXPECT_TRUE(s->GetSmoothCurve().empty());
    EXPECT_EQ(s->GetScore(), 0.0);
}

TEST(ScanningSampleCurves, TheCallIsStreamedAsMormalizeCallAndAStreamWithoutItLeavesPositive) {
    Intf<TScanningSample> s(Rtl::New<TScanningSample>());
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
    const std::string without = xml.substr(0, at) + xml.substr(xml.find("</prop>", at) + 7);
    Intf<TScanningSample> older(Rtl::New<TScanningSample>());
    BaseStore::uZDXML::XMLStringToObject(without, static_cast<IScanningSampleData*>(older.get()), nullptr, true, true, true);
    EXPECT_EQ(older->GetNormalizedCall(), mdcPositive);
}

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
    s->SetManualGroup(a->Group(1).get());
    EXPECT_TRUE(s->GetIsNegative());
    s->SetManualGroup(nullptr);
    s->SetGroup(a->Group(1).get());
    EXPECT_TRUE(s->GetIsNegative());
    s->SetIsIncluded(false);
    EXPECT_FALSE(s->GetIsNegative());
}

// ---- The standard

TEST_F(ScanningAnalysisTest, StandardSamplesAnswerWithTheirAnalysisSampleAndEmptyBeforeTheyHaveOne) {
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
    Intf<TScanTmShiftData> shifted(Rtl::New<TScanTmShiftData>(Values({5, 4}), Values({1}), Values({79, 80}), 1, true, ""));
    s->Assign(shifted.get());
    standard->Assign(a);
    ASSERT_EQ(standard->GetSampleCount(), 1);
    auto* stdSample = dynamic_cast<TScanningStandardSample*>(Rtl::As<IVodRoot>(standard->GetSample(0))->GetObject());
    ASSERT_NE(stdSample, nullptr);
    EXPECT_EQ(stdSample->GetLinkedData().get(), static_cast<IScanningSampleData*>(s));
    asked.clear();
    EXPECT_EQ(stdSample->GetShiftedCurve(), Values({5, 4}));
    EXPECT_EQ(asked, std::vector<TDataAccessType>{datShift});
    EXPECT_EQ(stdSample->GetNormalizedCall(), mdcNegative);
    EXPECT_TRUE(s->GetIsNegative());
    EXPECT_FALSE(stdSample->GetIsNegative());
    stdSample->SetNormalizedCall(mdcPositive);
    EXPECT_EQ(s->GetNormalizedCall(), mdcNegative);
    // A standard sample of its own, not yet assigned from an analysis sample.
    Intf<IEMRoot> lone = intDUDuvModelSvc::ExpModel()->CreateObject("ScanningStdSample", nullptr, "A1");
    auto* unlinked = ObjectOf<TScanningStandardSample>(lone);
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(unlinked->GetNormalizedCall(), mdcPositive);
    EXPECT_FALSE(unlinked->GetIsNegative());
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
    auto valid = [&] { return requestor->ValidProgram(static_cast<IEMRunProgram*>(program.get())); };
    // Valid for the analysis, not for pre-smoothing: no high-resolution segment.
    EXPECT_FALSE(valid());
    second->HighResolution = true;
    EXPECT_TRUE(valid());
    program->Acquires = false;
    EXPECT_FALSE(ValidScanningProgram(program.get()));
    EXPECT_FALSE(valid());
    program->Acquires = true;
    program->Mode = "Color Compensation";
    EXPECT_FALSE(valid());
    EXPECT_FALSE(ValidScanningProgram(nullptr));
    // The request is the melt requestor's with the scanning smoothing.
    TScanKitAnalysis* a = Scanning(2);
    ASSERT_NE(a, nullptr);
    auto* e = dynamic_cast<TKitExperiment*>(Experiments.back()->GetObject());
    ASSERT_NE(e, nullptr);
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
    EXPECT_EQ(f->GetColors(), colors);
    // Included samples take their group's colour, calculated or not; one whose group is not listed has none.
    a->Sample(0)->SetGroup(a->Group(7).get());
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(filter->GetSampleColor(0), static_cast<std::int32_t>(DefaultColors[9]));
    EXPECT_EQ(filter->GetSampleColor(1), clNoColor);
    a->Sample(2)->SetGroup(a->Group(1).get());
    a->Sample(2)->SetIsIncluded(false);
    EXPECT_EQ(filter->GetSampleColor(2), filter->TGroupingAnlsFilterController::GetSampleColor(2));
    // The filter by group answers before the calculation as well; the framework's answer waits for it.
    EXPECT_TRUE(filter->FilterIncludesGroupSample(7, 0));
    EXPECT_FALSE(filter->FilterIncludesGroupSample(0, 0));
    EXPECT_FALSE(f->FilterIncludesSample(7, 0));
}

} // namespace ScanningAnalysisTests
