// The "Abs Quant/2nd Derivative Max" analysis loaded by a real service manager: the service's registrations and
// their undoing at unloading; the analysis over the crossing-point and detector calculators on the tests' probe
// library (the mode reaching the detector, the mode's changes, streams of class versions 2 and 6, equivalence),
// its setup, the pre-calculation requests of the detector results, and the result filter's "Uncertain" filter.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impQuantCalculators.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/absquant/tests/AbsQuantProbe.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"

#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/intColumnExporter.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <utility>
#include <vector>

namespace AbsQuantAnalysisTests {

using namespace AbsQuantModel;
using namespace AbsQuantProbe;
using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace QuantModel;

// Replaces every occurrence, or just the first when all is false. The search goes on behind the
// inserted text, so a replacement that contains the searched text ends: "aa" with "a" to "ba"
// becomes "baa", then "baba". The searched text must not be empty, as an empty one is found at
// every position. Without a match the text comes back unchanged and no error is given.
std::string Replaced(std::string text, const std::string& from, const std::string& to, bool all = true) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = all ? text.find(from, at + to.size()) : std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Gathers the calculations a requestor asks for.
class TRequests : public Rtl::TInterfacedObject, public IRequestedCalculations {
    TN_CLASS(TRequests, Rtl::TInterfacedObject, IRequestedCalculations)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void RequestCalculation(ICalculator* calculator, ICalcInput* input) override {
        // Pairs are kept in the order they were asked for, which the requestor test relies on when
        // it reads the modes by index. Holding both as references keeps them usable after the call
        // returns.
        Made.emplace_back(Intf<ICalculator>(calculator), Rtl::As<ICyclingInput>(Intf<ICalcInput>(input)));
    }
    std::vector<std::pair<Intf<ICalculator>, Intf<ICyclingInput>>> Made;
};

// Makes the base's SetCheckedValues callable from a test, which stands in for the pane that would
// set the checks.
class TOpenFilter : public TEMQuantFilterController {
    TN_CLASS(TOpenFilter, TEMQuantFilterController)
public:
    using TEMQuantFilterController::SetCheckedValues;
};

// Gives each test its own service manager with the analysis service, the math bridge and the probe
// library in place of the real ones. The usual path is NewExperiment, ScriptProbe with one call
// per sample, AddAnalysis and then Calculate on the result. Scripted answers stay in force, so
// several analyses of one test can be calculated from the same script.
class AbsQuantAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // The schema comes first because the model and the analysis service register their classes
        // in it; the service in turn adds its type to the experiment model's schema.
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Framework.Load("KORAL_TN3AbsQuantService"));
        // Clears what an earlier test may have left, so that MathBridge below gives the bridge of
        // this test's manager.
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        // Packages are switched on only while the bridge is registered and fetched, and off again
        // before AfterLoad.
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        ASSERT_TRUE(ProbeLoaded());
        // One probe library takes all three places, so the scripts and the recorded inputs are
        // told apart by entry: enCurveCheck, enDetector and enCpFinder.
        UseLibraries(Probe, Probe, Probe);
        TStdCurveDLL::Release();
    }
    void TearDown() override {
        // The experiments, and the analyses they hold, go while the bridge and the probe are still
        // in place.
        Experiments.clear();
        // Has to run before Bridge is given up below. A calculation that kept the lock fails its
        // own test here instead of stalling a later one.
        EXPECT_TRUE(MatLabLockIsFree(Bridge.get()));
        UseRealLibraries();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    // Probe answers for n curves: calls as given (1 positive, 0 uncertain, -1 negative), early 0, uncertain where
    // the call is, Cps 20 + k, states normal.
    static void ScriptProbe(const TVec& calls) {
        // The number of calls sets the length of every scripted vector, so it has to match the
        // number of samples in the experiment.
        const std::size_t n = calls.size();
        Script(enCurveCheck, 0, {});
        Script(enCurveCheck, 1, {});
        ScriptText(enCurveCheck, 2, "");
        Script(enDetector, 0, calls);
        Script(enDetector, 1, TVec(n, 0.9));
        Script(enDetector, 2, TVec(n, 0));
        Script(enDetector, 3, TVec(n, 1));
        TVec flags;
        for (double c : calls) flags.push_back(c == 0 ? 1 : 0);
        // Follows the calls: for 1, 0, -1 the flags are 0, 1, 0.
        Script(enDetector, 4, flags);
        ScriptText(enDetector, 5, "");
        TVec cps;
        // The position counts on over negative calls: for 1, 0, -1 the crossing points are 20, 21,
        // 0, and a positive fourth sample would get 23, not 22.
        for (std::size_t k = 0; k < n; ++k) cps.push_back(calls[k] < 0 ? 0 : 20.0 + static_cast<double>(k));
        Script(enCpFinder, 0, cps);
        Script(enCpFinder, 1, TVec(n, 1));
        ScriptText(enCpFinder, 2, "");
    }
    // An experiment of samples samples whose program 0 has cycles cycles; sample s reads 100 s + c in channel 0.
    TKitExperiment* NewExperiment(std::int32_t samples, std::int32_t cycles = 40) {
        // Made through the schema like any model object, then cast to the kit's class so that its
        // run can be filled. The reference kept in Experiments holds the object, so the returned
        // pointer is good until TearDown.
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Quantification run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        // The formula makes readings easy to trace back: sample 2 at c = 5 reads 205.
        WriteKitAmplification(e, samples, cycles, 0, [](std::int32_t s, std::int32_t a) { return 100.0 * s + a; });
        // The program's cycle count is set to the number of cycles written, so that the program
        // and the data agree.
        e->Run()->Programs[0]->Cycles = cycles;
        Experiments.push_back(root);
        return e;
    }
    Intf<I2ndDerivativeSetup> SetupOf(TKitExperiment* e) {
        Intf<I2ndDerivativeSetup> setup = Rtl::As<I2ndDerivativeSetup>(Schema()->CreateObject("2ndDerivSetup", nullptr, ""));
        // The setup learns its experiment and analysis type first; the subset and program number
        // that follow refer to that experiment. The cast names IEMExperiment to settle which of
        // the experiment's interfaces is handed over.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return setup;
    }
    // Writes the mode only when it differs from high confidence, so the default case also tests
    // what a new setup brings along. The analysis is added but not calculated. The local reference
    // ends on return, so the pointer relies on the experiment holding the analysis.
    TTN3AbsQuantAnalysis* AddAnalysis(TKitExperiment* e, TCyclingCalcMode mode = cmConfidence) {
        Intf<I2ndDerivativeSetup> setup = SetupOf(e);
        if (mode != cmConfidence) setup->SetMode(mode);
        Intf<ICoreAnalysis> a =
            e->AddAnalysis(Schema()->FindObjectClass(TTN3AbsQuantService::AnalysisName).get(), setup.get());
        return ObjectOf<TTN3AbsQuantAnalysis>(a);
    }
    // The first error only, or an empty text when there is no list or it is empty; used mainly to
    // explain a failed state check.
    static std::string ErrorOf(TBaseAnalysis* a) {
        Rtl::TStrings* errors = a->GetErrorList();
        return errors && errors->Count() ? errors->Get(0) : std::string();
    }
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

// Whether the schema's analysis group of the name offers the type.
bool CategoryHolds(const std::string& group, const std::string& type) {
    Intf<IEMAnalysisGroupList> groups = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisGroups();
    // The index is negative for an unknown group, and the test on k then answers false before
    // GetGroups is reached. After unloading, a vanished group and a group without the type
    // therefore count the same.
    const std::int32_t k = groups->IndexOfGroup(group);
    return k >= 0 && groups->GetGroups(k)->GetAnalysisTypes()->FindAnalysisType(type);
}

// A missing list counts as no exporter, so this can also be asked after the service has unloaded.
bool ExporterFiled(const std::string& column) {
    Intf<IColumnExporters> list = ColumnExporterRegistry()->GetExporters(TBaseAnalysisService::SampleEditorExporterType);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        if (list->GetItems(i)->GetColumnName() == column) return true;
    return false;
}

TEST_F(AbsQuantAnalysisTest, TheServiceRegistersTheTypeItsClassesAndColumnsAndTakesThemBackAtUnloading) {
    // The class is found under its "Legacy" name, while the description a user reads is another
    // text. Lookups, here and in the types and groups, go by the former.
    Intf<IObjectClass> cls = Schema()->FindObjectClass("Legacy Absolute Quantification Analysis");
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Abs Quant/2nd Derivative Max");
    EXPECT_EQ(cls->GetShortName(), "Abs Quant/2nd Der");
    EXPECT_EQ(cls->GetCategory(), "Analysis");
    EXPECT_EQ(cls->GetNativeClass(), &TTN3AbsQuantAnalysis::StaticClass());
    Intf<IAnalysisType> type =
        intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Legacy Absolute Quantification Analysis");
    ASSERT_TRUE(type);
    ASSERT_TRUE(type->GetSetupInfoClass());
    EXPECT_EQ(type->GetSetupInfoClass()->GetName(), "2ndDerivSetup");
    EXPECT_TRUE(CategoryHolds("Quantification Analysis", "Legacy Absolute Quantification Analysis"));
    for (const char* id : {"2ndDerivSetup", "DetectorRequestor", "QuantSampleB", "QuantSampleTypeProperty"})
        EXPECT_TRUE(Schema()->FindObjectClass(id)) << id;
    EXPECT_EQ(Schema()->FindObjectClass("DetectorRequestor")->GetCategory(), "Pre-Calc Requestor");
    EXPECT_TRUE(intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName("Concentration"));
    for (const char* column : {"Abs Quant:Sample Type", "Abs Quant:Concentration", "Abs Quant:Cp High", "Abs Quant:Cp Low"})
        EXPECT_TRUE(ExporterFiled(column)) << column;
    Intf<ITN3AbsQuantService> service =
        Rtl::Supports<ITN3AbsQuantService>(Framework.Manager->GetService(ITN3AbsQuantService::IID));
    ASSERT_TRUE(service);
    EXPECT_EQ(Rtl::As<IService>(service)->GetVersionDescription(), "KORAL Absolute Quantification Analysis Module");
    EXPECT_EQ(TTN3AbsQuantService::GetAnalysisNames(),
              (std::vector<std::string>{"Abs Quant/2nd Derivative Max", "Legacy Absolute Quantification Analysis"}));
    // Lets go of the test's reference before the service is unloaded.
    service = nullptr;

    ASSERT_TRUE(Framework.Unload("KORAL_TN3AbsQuantService"));
    // The checks from here on mirror those made before unloading: class, type, group, sample
    // property and exporters all have to be gone.
    EXPECT_FALSE(Schema()->FindObjectClass("Legacy Absolute Quantification Analysis"));
    EXPECT_FALSE(
        intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType("Legacy Absolute Quantification Analysis"));
    EXPECT_FALSE(CategoryHolds("Quantification Analysis", "Legacy Absolute Quantification Analysis"));
    EXPECT_FALSE(Schema()->FindObjectClass("QuantSampleTypeProperty"));
    EXPECT_FALSE(intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName("Concentration"));
    for (const char* column : {"Abs Quant:Sample Type", "Abs Quant:Concentration", "Abs Quant:Cp High", "Abs Quant:Cp Low"})
        EXPECT_FALSE(ExporterFiled(column)) << column;
}

TEST_F(AbsQuantAnalysisTest, TheHeaderSheetIsOneLineOfThirteenCaptions) {
    const std::string sheet = TTN3AbsQuantService::HeaderSheet();
    EXPECT_NE(sheet.find("encoding=\"ISO-8859-1\""), std::string::npos);
    EXPECT_NE(sheet.find("<xsl:template match=\"/\"><text>\"Analysis Name\"&#9;</text><text>Included&#9;</text>"),
              std::string::npos)
        << sheet;
    // Every caption checked ends in a tab (&#9;) except the last, so the header line does not end
    // in an empty column.
    EXPECT_NE(sheet.find("<text>CpState&#9;</text><text>CalcConcUncertain</text></xsl:template>"), std::string::npos);
    std::size_t captions = 0;
    // Counts opening tags only. A closing tag has a slash in it and does not match, so the total
    // is the number of captions.
    for (std::size_t at = sheet.find("<text>"); at != std::string::npos; at = sheet.find("<text>", at + 1)) ++captions;
    EXPECT_EQ(captions, 13u);
}

TEST_F(AbsQuantAnalysisTest, TheModeOfTheSetupReachesTheDetector) {
    for (TCyclingCalcMode mode : {cmConfidence, cmSensitivity}) {
        TKitExperiment* e = NewExperiment(3);
        // One sample of each kind: positive, uncertain, negative, in that order, which the checks
        // by index below follow.
        ScriptProbe({1, 0, -1});
        TTN3AbsQuantAnalysis* a = AddAnalysis(e, mode);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetMode(), mode);
        EXPECT_EQ(a->GetStandardCurve()->GetMethod(), scmNonLinear);
        a->Calculate(false);
        ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        // The mode reaches the library as a number: 1 for high confidence and 0 for high
        // sensitivity. The index 5 counts the detector's inputs and has nothing to do with output
        // 5 in ScriptProbe.
        EXPECT_EQ(InputSeen(enDetector, 5).Values, TVec{mode == cmConfidence ? 1.0 : 0.0}) << mode;
        EXPECT_EQ(InputSeen(enDetector, 2).Text, "TN 1.3");
        EXPECT_EQ(a->GetQuantSample(0)->GetCall(), pdcPositive);
        EXPECT_DOUBLE_EQ(a->GetQuantSample(0)->GetCp(), 20);
        EXPECT_EQ(a->GetQuantSample(1)->GetCall(), pdcUncertain);
        EXPECT_TRUE(a->GetQuantSample(1)->GetCpUncertain());
        // A negative call keeps no crossing point.
        EXPECT_EQ(a->GetQuantSample(2)->GetCall(), pdcNegative);
        EXPECT_DOUBLE_EQ(a->GetQuantSample(2)->GetCp(), 0);
    }
}

TEST_F(AbsQuantAnalysisTest, ChangingTheModeInvalidatesAndAnnouncesTheSameModeDoesNothing) {
    TKitExperiment* e = NewExperiment(2);
    TTN3AbsQuantAnalysis* a = AddAnalysis(e);
    // Marks the analysis as calculated without running the libraries, so that losing the mark
    // below can be put down to the mode change.
    a->SetCalculatedForTest();
    // Attached only now, so notices from setting up the analysis are not counted.
    TChangeCounter changes(a->AsEMRoot());
    a->SetMode(cmConfidence);
    EXPECT_TRUE(a->GetCalculated());
    EXPECT_EQ(changes.Count("Mode"), 0);
    a->SetMode(cmSensitivity);
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(changes.Count("Mode"), 1);
    // A clear brings back high confidence.
    a->AsEMRoot()->Clear(false, false);
    EXPECT_EQ(a->GetMode(), cmConfidence);
}

TEST_F(AbsQuantAnalysisTest, TheStreamsModeTheOlderVersionsAndEquivalence) {
    TKitExperiment* e = NewExperiment(4);
    ScriptProbe({1, 1, 1, 1});
    Intf<ISampleInfo> first = e->GetAnlsAndSampleInfo()->GetSampleInfo(0);
    // Sample 1 becomes a replicate of sample 0. That makes the one group of replicates behind the
    // single statistics entry expected below.
    Rtl::As<IGeneralReplicateProperty>(e->GetAnlsAndSampleInfo()->GetSampleInfo(1)->PropertyByType("Replicate of", -1))
        ->SetReplOf(0);
    // High sensitivity is not the default, so finding it after reading a stream proves that it was
    // read.
    TTN3AbsQuantAnalysis* a = AddAnalysis(e, cmSensitivity);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    ASSERT_EQ(Rtl::As<IEMList>(a->GetStatistics())->GetCount(), 1);
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IEMQuantAnalysis*>(a), false, true, false, 0);
    // Guards the version test below: if this text were missing, Replaced would change nothing and
    // the stream would still be read as version 6.
    ASSERT_NE(xml.find("version=\"6\""), std::string::npos) << xml.substr(0, 400);
    ASSERT_NE(xml.find("name=\"Mode\""), std::string::npos);

    // Class version 6: the mode and the statistics come back.
    TTN3AbsQuantAnalysis* back = AddAnalysis(e);
    // The receiving analysis was added in high confidence, so both the mode and the statistics
    // entry have to come from the stream.
    BaseStore::uZDXML::XMLStringToObject(xml, static_cast<IEMQuantAnalysis*>(back), nullptr, true, false, true);
    EXPECT_EQ(back->GetMode(), cmSensitivity);
    EXPECT_EQ(Rtl::As<IEMList>(back->GetStatistics())->GetCount(), 1);

    // Class version 2: no statistics are read.
    TTN3AbsQuantAnalysis* old = AddAnalysis(e);
    // Only the first version is changed, which is that of the outermost object; objects within it
    // keep their own class versions.
    BaseStore::uZDXML::XMLStringToObject(Replaced(xml, "version=\"6\"", "version=\"2\"", false),
                                         static_cast<IEMQuantAnalysis*>(old), nullptr, true, false, true);
    EXPECT_EQ(Rtl::As<IEMList>(old->GetStatistics())->GetCount(), 0);
    EXPECT_EQ(old->GetMode(), cmSensitivity);

    // Without the key the mode stays what it was.
    const std::size_t at = xml.find("name=\"Mode\"");
    // Finds the whole element around the name: back to the bracket that opens it, then forward to
    // the end of the first closing tag. This holds because the mode is a plain value with no
    // elements inside.
    const std::size_t open = xml.rfind('<', at), close = xml.find('>', xml.find("</", at));
    const std::string withoutMode = xml.substr(0, open) + xml.substr(close + 1);
    ASSERT_EQ(withoutMode.find("name=\"Mode\""), std::string::npos);
    TTN3AbsQuantAnalysis* kept = AddAnalysis(e);
    BaseStore::uZDXML::XMLStringToObject(withoutMode, static_cast<IEMQuantAnalysis*>(kept), nullptr, true, false, true);
    // The stream came from an analysis in high sensitivity, so cmConfidence here is the receiver's
    // own mode, left untouched.
    EXPECT_EQ(kept->GetMode(), cmConfidence);

    // Equal in everything but the mode: not equivalent.
    TTN3AbsQuantAnalysis* twin = AddAnalysis(e, cmSensitivity);
    // The twin is calculated from the same scripted answers as the original, so results and
    // settings agree and only the mode is left to differ later.
    twin->Calculate(false);
    const Intf<IIntfPersistent> original = Rtl::As<IIntfPersistent>(Intf<IEMQuantAnalysis>(a));
    EXPECT_TRUE(twin->EquivalentTo(original.get()));
    twin->SetMode(cmConfidence);
    // Changing the mode dropped the results. Calculating again makes this a comparison of two
    // calculated analyses, so the difference found is not merely a missing calculation.
    twin->Calculate(false);
    EXPECT_FALSE(twin->EquivalentTo(original.get()));
}

TEST_F(AbsQuantAnalysisTest, StreamsBeforeVersionSixGiveTheInternalCurveTheSamplesTargetNames) {
    TKitExperiment* e = NewExperiment(4);
    ScriptProbe({1, 1, 1, 1});
    Intf<IAnlsAndSampleInfo> info = e->GetAnlsAndSampleInfo();
    // Samples 0 to 2 become standards of 1000, 100 and 10 (ten to the power of 3 - w), and sample
    // 3 stays as it is. The curve therefore has three samples.
    for (std::int32_t w = 0; w < 3; ++w) {
        Rtl::As<IQuantSampleTypeProperty>(info->GetSampleInfo(w)->PropertyByType("Quantification Sample Type", 0))
            ->SetSampleType(qsStandard);
        Rtl::As<IBaseQuantConcProperty>(info->GetSampleInfo(w)->PropertyByType("Concentration", 0))
            ->SetConcentration(std::pow(10.0, 3 - w));
    }
    TTN3AbsQuantAnalysis* a = AddAnalysis(e);
    ASSERT_EQ(a->GetStandardCurve()->GetCurveType(), ctInternal);
    a->Calculate(false);
    ASSERT_EQ(a->GetStandardCurve()->GetSampleCount(), 3);
    EXPECT_EQ(a->GetStandardCurve()->GetStdCurveSample(0)->GetTargetName(), "");
    // Named after the curve was stored.
    const std::string xml = BaseStore::uZDXML::ObjectToXMLString(static_cast<IEMQuantAnalysis*>(a), false, true, false, 0);
    // The name is given after the stream was written, so the stream cannot contain it. An analysis
    // read back shows "Gene A" only if reading fetched the name from the sample.
    info->GetSampleInfo(0)->PropertyByType("Target Name", 0)->SetAsString("Gene A");
    // The same stream is read twice, labelled as version 6 and as version 5. Version 6 keeps the
    // stored empty name, while version 5 takes the name the sample has now.
    for (const auto& [version, target] : std::vector<std::pair<std::string, std::string>>{{"6", ""}, {"5", "Gene A"}}) {
        TTN3AbsQuantAnalysis* back = AddAnalysis(e);
        BaseStore::uZDXML::XMLStringToObject(Replaced(xml, "version=\"6\"", "version=\"" + version + "\"", false),
                                             static_cast<IEMQuantAnalysis*>(back), nullptr, true, false, true);
        ASSERT_EQ(back->GetStandardCurve()->GetSampleCount(), 3) << version;
        EXPECT_EQ(back->GetStandardCurve()->GetStdCurveSample(0)->GetTargetName(), target) << version;
        // Sample 1 never got a name, so it stays empty in both versions; a name copied to the
        // whole curve would show here.
        EXPECT_EQ(back->GetStandardCurve()->GetStdCurveSample(1)->GetTargetName(), "") << version;
    }
}

TEST_F(AbsQuantAnalysisTest, TheSetupsModeValidityAndAssignment) {
    TKitExperiment* e = NewExperiment(2);
    Intf<I2ndDerivativeSetup> setup = SetupOf(e);
    EXPECT_EQ(setup->GetMode(), cmConfidence);
    EXPECT_TRUE(setup->GetWhenUsed());
    std::string reasons;
    EXPECT_TRUE(setup->IsValid(reasons)) << reasons;
    // The rest of the setup was valid just before, so the single reason that comes back belongs to
    // the mode.
    setup->SetMode(cmNotSet);
    EXPECT_FALSE(setup->IsValid(reasons));
    EXPECT_EQ(reasons, "Calculation Mode has not been set");
    setup->SetProgramNo(7);
    EXPECT_FALSE(setup->IsValid(reasons));
    // The sentence has 33 characters and the line break before it 2, hence 35. The check shows
    // that the reason for the mode is added on a line of its own behind other text, without fixing
    // the wording of what precedes it.
    EXPECT_EQ(reasons.substr(reasons.size() - 35), "\r\nCalculation Mode has not been set");
    // From an analysis, and from another setup.
    TTN3AbsQuantAnalysis* a = AddAnalysis(e, cmSensitivity);
    // The setup's mode is cmNotSet at this point, so cmSensitivity can only have come from the
    // analysis.
    ObjectOf<T2ndDerivativeSetup>(Intf<I2ndDerivativeSetup>(setup))->Assign(a);
    EXPECT_EQ(setup->GetMode(), cmSensitivity);
    Intf<I2ndDerivativeSetup> other = SetupOf(e);
    // The second setup starts in high confidence and has to take over the mode the first one got
    // from the analysis.
    ObjectOf<T2ndDerivativeSetup>(other)->Assign(ObjectOf<T2ndDerivativeSetup>(setup));
    EXPECT_EQ(other->GetMode(), cmSensitivity);
}

TEST_F(AbsQuantAnalysisTest, TheRequestorAsksForBothModesOfProgramsOfMoreThanTenCycles) {
    Intf<TDetectorRequestor> requestor(Rtl::New<TDetectorRequestor>());
    // The two sides of the limit: 10 cycles are refused and 11 are accepted.
    for (const auto& [cycles, valid] : std::vector<std::pair<std::int32_t, bool>>{{10, false}, {11, true}}) {
        TKitExperiment* e = NewExperiment(2, cycles);
        Intf<IBaseRunProgramList> programs = e->Run()->GetPrograms();
        EXPECT_EQ(requestor->ValidProgram(programs.get(), 0), valid) << cycles;
        // The analysis refuses it all the same below 11 cycles.
        TTN3AbsQuantAnalysis* a = AddAnalysis(e);
        a->Calculate(false);
        // Only the refusal is checked. No answers are scripted in this test, so the outcome at 11
        // cycles is left open.
        if (!valid) {
            EXPECT_EQ(a->GetCalculationState(), csError);
            EXPECT_NE(ErrorOf(a).find("Must have at least 11 cycles to calculate"), std::string::npos) << ErrorOf(a);
        }
    }
    // This experiment has the default 40 cycles, far above the limit, so the refusal can only come
    // from the program's mode.
    TKitExperiment* e = NewExperiment(2);
    e->Run()->Programs[0]->Mode = "Melting Curves";
    EXPECT_FALSE(requestor->ValidProgram(e->Run()->GetPrograms().get(), 0));
    Intf<TRequests> requests(Rtl::New<TRequests>());
    // CreateInput makes its requests even for this melting program: it does not ask ValidProgram
    // itself, so a caller has to do that first.
    requestor->CreateInput(static_cast<IExperimentDataSource*>(e), 0, 2, requests.get());
    ASSERT_EQ(requests->Made.size(), 2u);
    // The order is fixed: high sensitivity is asked for first, high confidence second.
    EXPECT_EQ(requests->Made[0].second->GetMode(), cmSensitivity);
    EXPECT_EQ(requests->Made[1].second->GetMode(), cmConfidence);
    for (const auto& [calculator, input] : requests->Made) {
        EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->CalculatorName(), "DetectorCalc");
        EXPECT_EQ(input->GetProgramNo(), 0);
        EXPECT_EQ(input->GetNumerator()->GetEmissionWL(), 600u);
        // The input is laid out for 96 samples although the experiment holds only two.
        EXPECT_EQ(input->GetMaxPossibleSamples(), 96);
    }
}

TEST_F(AbsQuantAnalysisTest, TheUncertainFilterHidesUncertainUnknownsButNotStandards) {
    TKitExperiment* e = NewExperiment(3);
    // Samples 0 and 1 get the same uncertain call. Sample 1 is then made a standard, so any
    // difference between the two below comes from the sample type.
    ScriptProbe({0, 0, 1});
    Rtl::As<IQuantSampleTypeProperty>(e->GetAnlsAndSampleInfo()->GetSampleInfo(1)->PropertyByType("Quantification Sample Type", 0))
        ->SetSampleType(qsStandard);
    TTN3AbsQuantAnalysis* a = AddAnalysis(e);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    // The analysis's own result filter is of this kind.
    EXPECT_EQ(a->GetItems(0)->GetCaptions()->Get(2), "Uncertain");
    // A controller as a pane holds it, with the checks it sets.
    Intf<TOpenFilter> c(Rtl::New<TOpenFilter>());
    c->SetAnalysis(static_cast<IDataAwareAnalysis*>(a));
    // The same controller under its interface: checks are set through c, and answers are read
    // through filter.
    Intf<IAnalysisFilterController> filter(static_cast<IAnalysisFilterController*>(c.get()));
    std::vector<std::string> captions;
    for (int i = 0; i < filter->GetCaptions()->Count(); ++i) captions.push_back(filter->GetCaptions()->Get(i));
    EXPECT_EQ(captions, (std::vector<std::string>{"Positive", "Negative", "Uncertain", "Standard"}));
    // The index points into the captions just listed, and the colors and FilterIncludesSample use
    // the same numbering.
    EXPECT_EQ(c->GetUncertainIndex(), 2);
    EXPECT_EQ(filter->GetColors().at(2), 16711680);
    EXPECT_EQ(filter->GetSampleColorByPosition(0), 16711680);
    EXPECT_EQ(filter->GetSampleColorByPosition(1), 128); // an uncertain standard is a standard
    // The first argument is the filter, 2 for "Uncertain", and the second the sample's position.
    // Sample 0 belongs to it; sample 1 counts as a standard and sample 2 is positive.
    EXPECT_TRUE(filter->FilterIncludesSample(2, 0));
    EXPECT_FALSE(filter->FilterIncludesSample(2, 1));
    EXPECT_FALSE(filter->FilterIncludesSample(2, 2));
    auto sample = [&](std::int32_t p) { return e->SampleSubsets()->GetDefaultSubset()->GetSampleList()->GetSampleItems(p); };
    EXPECT_TRUE(filter->IsSampleSelected(sample(0).get()));
    // The values stand in the order of the captions, so only "Uncertain" is switched off. Sample 0
    // disappears, sample 1 stays through "Standard" and sample 2 through "Positive".
    c->SetCheckedValues({true, true, false, true});
    EXPECT_FALSE(filter->IsSampleSelected(sample(0).get()));
    EXPECT_TRUE(filter->IsSampleSelected(sample(1).get()));
    EXPECT_TRUE(filter->IsSampleSelected(sample(2).get()));
    // The controller lets go of the analysis before TearDown clears the experiments that hold it.
    c->SetAnalysis(nullptr);
}

} // namespace AbsQuantAnalysisTests
