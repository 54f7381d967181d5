// The calculation of a relative quantification on a plate experiment of public curves, its genes calculated by the
// real second-derivative libraries: invalid manual pairings aborted or deleted by the subscriber's answer (also
// answered on the main thread while the calculation runs in the background), automatic pairing at the first
// calculation, a failing gene, failed negative controls, curve warnings, the report sets and the calibrator census.

#include "analysis/quantification/absquant/DLLPCRDetector.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "analysis/quantification/quant/intStdCurveQuery.h"
#include "persistence/intZDFolders.h"
#include "foundation/testsupport/ErrorNo.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantService.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace RelQuantCalculationTests {

using namespace AnalysisModel;
using namespace BaseModel;
using BaseRuntime::IPubArticle;
using BaseRuntime::Nelko;
using BaseRuntime::Schema;
using BaseRuntime::TArticleHandler;
using namespace BaseStore;
using namespace QuantModel;
using namespace RelQuantModel;
using Rtl::Intf;

// SetUp subscribes to this list and TearDown unsubscribes from the same one, so a name added here
// is covered at both ends.
constexpr const char* ArticleNames[] = {"InvalidPairings", "InvalidNegatives", "Warnings", "MultiTargetStd"};

// Wells 0, 1: adk unknowns S1, S2; 2: adk calibrator; 4, 5: gyrB unknowns S1, S2; 6: gyrB calibrator; 8: recA
// unknown S1. Wells without a curve read 0.
class RelQuantCalculationTest : public ::testing::Test {
protected:
    // The curves are read first because everything after them depends on them. The plate model is
    // put into the configuration folder before the store starts, and the property types are
    // registered before the experiment whose wells use them is made.
    void SetUp() override {
        try {
            Curves = TnTest::ReadPlateCurves(TnTest::PublicDataPath(__FILE__, "public-curves/C317.amp.tsv"));
        } catch (const std::exception& e) {
            // The skip returns from SetUp before the store is started or anything is subscribed.
            // Curves stays empty, and TearDown goes by that.
            GTEST_SKIP() << e.what();
        }
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"), Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model", "KORAL_TN3AbsQuantService"});
        Store.LoginAs("admin");
        ResetMathBridgeForTests();
        // Package use is on only while the bridge service is registered and fetched; the rest of
        // the fixture runs with it off.
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        RegisterRelQuantProperties();
        for (const char* name : ArticleNames) Nelko()->GetPublisher()->Subscribe("RelQuant", name, Handler());
        std::vector<std::vector<double>> wells(12);
        // The modulo reuses curves when the file has fewer than the wells need: with 5 curves,
        // well 6 would get curve 1. Wells not listed keep an empty vector.
        for (std::size_t w : {0u, 1u, 2u, 4u, 5u, 6u, 8u}) wells[w] = Curves.Curves[w % Curves.Curves.size()];
        Root = PlateRunKit::NewAmplificationExperiment("Calc run", "SYBR", static_cast<int>(Curves.Curves[0].size()));
        PlateRunKit::WriteAmplificationReadings(Root.get(), wells);
        Info = Rtl::As<IEMExperiment>(Root)->GetAnalysisAndSampleInfo();
        // Clears the target type of the whole plate, so that only wells given a role afterwards
        // count towards a gene.
        for (std::int32_t w = 0; w < 96; ++w)
            Rtl::As<IRelQuantTargetTypeProperty>(Info->GetSampleInfo(w)->PropertyByType("Target Type", 0))->SetTargetType(RelQuantModel::dtNone);
        // The sample names repeat across the two genes on purpose: S1 in wells 0 and 4 and S2 in
        // wells 1 and 5 are what one-to-one pairing brings together.
        Role(0, dtTarget, qsUnknown, "adk", "S1");
        Role(1, dtTarget, qsUnknown, "adk", "S2");
        Role(2, dtTarget, qsPosCalibrator, "adk", "Cal");
        Role(4, dtReference, qsUnknown, "gyrB", "S1");
        Role(5, dtReference, qsUnknown, "gyrB", "S2");
        Role(6, dtReference, qsPosCalibrator, "gyrB", "Cal");
    }
    void TearDown() override {
        // After a skipped SetUp there is nothing to undo, and the steps below would act on things
        // that were never set up.
        if (Curves.Curves.empty()) return;
        for (const char* name : ArticleNames) Nelko()->GetPublisher()->Unsubscribe("RelQuant", name, Handler());
        // The analyses and experiments go first, while the property types, the calculation
        // libraries and the store they were built on are still there. The remaining steps take
        // those away, the store last.
        Kept.clear();
        Info = nullptr;
        Root = nullptr;
        UnregisterRelQuantProperties();
        AbsQuantModel::TPCRDetectorDLL::Library().Release();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
    }
    // Writes to the experiment that Info currently refers to, so a test can redirect it to another
    // run by swapping Info. Roles are read when an analysis is set up: one given later needs the
    // gene's subset and sample list updated by hand.
    void Role(std::int32_t w, TRelQuantDataType type, TQuantSampleType kind, const std::string& target, const std::string& name) {
        Intf<ISampleInfo> sample = Info->GetSampleInfo(w);
        sample->PropertyByType("Target Name", 0)->SetAsString(target);
        Rtl::As<IRelQuantTargetTypeProperty>(sample->PropertyByType("Target Type", 0))->SetTargetType(type);
        Rtl::As<IQuantSampleTypeProperty>(sample->PropertyByType("Quantification Sample Type", 0))->SetSampleType(kind);
        sample->PropertyByType("Sample Name", -1)->SetAsString(name);
    }
    Intf<IAnalysisType> QuantType() {
        return Rtl::As<IEMExperiment>(Root)->GetAnalysisTypes()->FindAnalysisType(AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    }
    // A set-up of that class over the whole experiment, in-run reference, paired one to one by hand.
    Intf<IRelQuantSetup> Setup(const std::string& setupClass = "RelQuantSetup") {
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject(setupClass, nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(Rtl::As<IEMExperiment>(Root).get()), QuantType().get());
        setup->SetSubset(Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(Root)->GetSubsets())->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        setup->SetAnalysisType(QuantType().get());
        setup->SetReferenceType(rtInternal);
        setup->SetPairingRule(prOneToOne);
        // Leaves the new analysis without pairings. Most tests then add their own, and the
        // automatic one can show that its pairings come from Calculate.
        setup->SetSkipAutoPair(true);
        return setup;
    }
    // A relative quantification of the experiment from a set-up of that class.
    TRelQuantAnalysis* NewAnalysis(const std::string& setupClass = "RelQuantSetup") {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ");
        // Kept owns the analysis; the raw pointer returned below is valid only while this entry
        // stays. Because the entry is the last one, a caller can reach the new root through
        // Kept.back() straight afterwards.
        Kept.push_back(root);
        auto* a = dynamic_cast<TRelQuantAnalysis*>(root->GetObject());
        a->SetExpData(Rtl::As<IExperimentDataSource>(Root).get());
        a->Initialize(Setup(setupClass).get());
        return a;
    }
    // The pairing of the two genes' unknowns (and their calibrators).
    Intf<IRelQuantPairing> Pair(TRelQuantAnalysis* a, bool withCalibrators = false) {
        // CreatePairing only makes the pairing. It joins the analysis when the caller passes it to
        // AddPairing.
        Intf<IRelQuantPairing> p = a->CreatePairing("");
        // The gene index doubles as the side of the pairing: 0 is adk, the targets, and 1 is gyrB,
        // the references. Without calibrators the plate of SetUp gives two samples on each side
        // (wells 0, 1 and 4, 5); with them, three.
        for (std::int32_t g = 0; g < 2; ++g) {
            Intf<IRelQuantData> data = a->GetData()->GetData(g);
            for (std::int32_t k = 0; k < data->GetSampleCount(); ++k) {
                const TRQSampleType type = data->GetSample(k)->GetSampleType();
                // Both calibrator types are tested because the same loop runs over the target gene
                // and the reference gene.
                if (!withCalibrators && (type == rtTargetCalibrator || type == rtReferenceCalibrator)) continue;
                p->AddSample(data->GetSample(k).get(), g);
            }
        }
        return p;
    }
    // Paired by hand, with a second pairing that has no references.
    TRelQuantAnalysis* WithInvalidPairing() {
        TRelQuantAnalysis* a = NewAnalysis();
        a->AddPairing(Pair(a).get(), true, true);
        // Unlike CreatePairing, NewBlankPairing puts the pairing into the analysis itself, so the
        // analysis ends up with two after a single AddPairing.
        Intf<IRelQuantPairing> broken = a->NewBlankPairing();
        // One target and nothing on side 1 is what makes this pairing invalid.
        broken->AddSample(a->GetData()->GetData(0)->GetSample(0).get(), 0);
        return a;
    }
    // Bound anew on each call, so TearDown unsubscribes with an equal binding of the same method
    // and object, not with the instance that was subscribed.
    TArticleHandler Handler() { return TArticleHandler::Bind<&RelQuantCalculationTest::OnArticle>(this); }
    // Receives the articles of all four subscriptions and tells them apart by the interface they
    // support. The records are never cleared within a test, so counts and lists add up over
    // successive calculations.
    void OnArticle(IPubArticle* article) {
        Articles.push_back(article->GetName());
        OnMainThread.push_back(Core::isMainThread());
        if (Intf<IRelQuantInvalidPairingsArticle> invalid = Rtl::Supports<IRelQuantInvalidPairingsArticle>(article)) {
            EXPECT_TRUE(invalid->GetAnalysis());
            // The answer travels back inside the article: the calculation reads both flags once
            // the publishing is done, so they have to be set before this handler returns.
            invalid->SetOkayToDelete(AnswerDelete);
            invalid->SetHandled(AnswerHandled);
        }
        if (Intf<IRelQuantNegativeFailureArticle> negatives = Rtl::Supports<IRelQuantNegativeFailureArticle>(article))
            for (std::int32_t i = 0; i < negatives->GetSampleInfo()->GetCount(); ++i)
                NegativePositions.push_back(negatives->GetSampleInfo()->GetItems(i)->GetSamplePosition());
        if (Intf<IRelQuantStdCurveWarning> curves = Rtl::Supports<IRelQuantStdCurveWarning>(article))
            for (std::int32_t i = 0; i < curves->GetQuantNames()->Count(); ++i) CurveNames.push_back(curves->GetQuantNames()->Strings(i));
    }
    std::int32_t Published(const std::string& name) const {
        return static_cast<std::int32_t>(std::count(Articles.begin(), Articles.end(), name));
    }
    // Takes the base interface and asks for IEMList, so that lists of different interface types
    // can share it.
    static std::int32_t Count(Rtl::IInterface* list) { return Rtl::As<IEMList>(Intf<Rtl::IInterface>(list))->GetCount(); }
    static std::string Errors(IBaseAnalysis* a) { return a->GetErrorList()->Text(); }

    // Empty means that SetUp was skipped.
    TnTest::TPlateCurves Curves;
    // Members are destroyed in reverse order of declaration, so the harness outlives the interface
    // references declared below it.
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    Intf<IEMRoot> Root;
    Intf<IAnlsAndSampleInfo> Info;
    // Owns the objects the tests hold by raw pointer. The order of entries matters, since some
    // tests index from the end.
    std::vector<Intf<IEMRoot>> Kept;
    std::vector<std::string> Articles;
    // One entry for each article, in step with Articles.
    std::vector<bool> OnMainThread;
    std::vector<std::int32_t> NegativePositions;
    std::vector<std::string> CurveNames;
    // Both answers start as false, which is a subscriber that leaves the article unanswered.
    bool AnswerHandled = false;
    bool AnswerDelete = false;
};

TEST_F(RelQuantCalculationTest, InvalidManualPairingsAbortUnlessTheSubscriberAllowsTheirDeletion) {
    TRelQuantAnalysis* a = WithInvalidPairing();
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    EXPECT_EQ(Published("InvalidPairings"), 1);
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    // The genes are still untouched, so the pairings are checked, and the abort decided, before
    // any gene is calculated.
    EXPECT_EQ(a->GetData()->GetData(0)->GetQuant()->GetCalculationState(), csNotCalculated);
    // Handled alone is not enough.
    AnswerHandled = true;
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csAborted);
    AnswerDelete = true;
    // An aborted analysis can be calculated again without being invalidated first.
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    // Only the pairing without references was deleted; the valid one stays.
    ASSERT_EQ(a->GetPairings()->GetCount(), 1);
    EXPECT_TRUE(a->GetPairings()->GetPairing(0)->IsValid());
    for (std::int32_t g = 0; g < 2; ++g) EXPECT_EQ(a->GetData()->GetData(g)->GetQuant()->GetCalculationState(), csCalculated) << g;
    // The question is put again at each attempt: unanswered, handled without permission, and
    // handled with permission make three.
    EXPECT_EQ(Published("InvalidPairings"), 3);
    EXPECT_EQ(Published("MultiTargetStd"), 0);
    // The ratios were computed.
    Intf<IRelQuantResultList> results = a->GetResults();
    ASSERT_GT(results->GetCount(), 0);
    bool anyRatio = false;
    // One positive ratio is enough; the values themselves are not under test here.
    for (std::int32_t i = 0; i < results->GetCount(); ++i) anyRatio = anyRatio || results->GetResults(i)->GetConcentrationRatio() > 0;
    EXPECT_TRUE(anyRatio);
}

TEST_F(RelQuantCalculationTest, InTheBackgroundTheArticleIsAnsweredOnTheMainThread) {
    TRelQuantAnalysis* a = WithInvalidPairing();
    AnswerHandled = AnswerDelete = true;
    a->SetUseBackgroundCalculation(true);
    // The result is checked right after this call, so it has to wait for the calculation even in
    // background mode. The handler needs the main thread meanwhile, so the wait must keep serving
    // calls made to it; a plain block would leave both threads waiting for each other.
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    // Asserted first, because the loop over the thread flags would pass on an empty list.
    ASSERT_EQ(Published("InvalidPairings"), 1);
    for (bool main : OnMainThread) EXPECT_TRUE(main);
    EXPECT_EQ(a->GetPairings()->GetCount(), 1);
    // The calculation thread may still be announcing its end: it must be gone before the analysis.
    a->AbortCalculation(true);
}

TEST_F(RelQuantCalculationTest, AnAutomaticAnalysisPairsAtEveryCalculation) {
    TRelQuantAnalysis* a = NewAnalysis("EasyRelQuantSetup");
    ASSERT_EQ(a->GetPairings()->GetCount(), 0);
    // The flag is set before the first calculation and cleared by it, as the check after Calculate
    // shows.
    ASSERT_TRUE(a->GetAutoCalc());
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    EXPECT_FALSE(a->GetAutoCalc());
    // One pairing for S1 and one for S2.
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    EXPECT_EQ(Published("InvalidPairings"), 0);
    // Without this the analysis would still count as calculated. The number of pairings stays at 2
    // rather than growing to 4, so a new calculation replaces the automatic pairings instead of
    // adding to them.
    a->InvalidateCalculation();
    a->Calculate(true);
    EXPECT_EQ(a->GetPairings()->GetCount(), 2);
    // Without a report subset the report sets hold every pairing and result.
    EXPECT_EQ(a->GetReportPairings()->GetCount(), 2);
    EXPECT_EQ(a->GetReportResults()->GetCount(), a->GetResults()->GetCount());
    // A report subset of the reference wells only keeps the pairings of an in-run reference.
    Intf<ISampleSubset> references =
        Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(Root)->GetSubsets())->AddNewItem("References", true, true, false);
    for (std::int32_t w : {4, 5, 6}) references->AddSample(w, false);
    a->SetReportSubset(references.get());
    // Wells 4, 5 and 6 include no target at all, yet neither pairing is dropped.
    EXPECT_EQ(a->GetReportPairings()->GetCount(), 2);
    // Only the first target well: the pairing of S2 and its result are left out.
    Intf<ISampleSubset> first =
        Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(Root)->GetSubsets())->AddNewItem("First", true, true, false);
    first->AddSample(0, true);
    // Confirms that the subset holds well 0 alone; with more wells in it, the count of one below
    // would have another meaning.
    ASSERT_EQ(SubsetPositionsOf(first.get()), std::vector<std::int32_t>{0});
    a->SetReportSubset(first.get());
    ASSERT_EQ(a->GetReportPairings()->GetCount(), 1);
    // The count alone would not say which pairing was kept; base position 0 identifies the one of
    // S1.
    EXPECT_EQ(a->GetReportPairings()->GetPairing(0)->GetTargets()->GetPairingSampleInfo(0)->GetBasePosition(), 0);
    EXPECT_LT(a->GetReportResults()->GetCount(), a->GetResults()->GetCount());
}

TEST_F(RelQuantCalculationTest, ASecondGeneInErrorStopsTheCalculation) {
    // Given before the analysis is made, so that recA becomes a third gene. It is needed to show
    // what happens to a gene that comes after the failing one.
    Role(8, dtTarget, qsUnknown, "recA", "S1");
    TRelQuantAnalysis* a = NewAnalysis();
    ASSERT_EQ(Count(a->GetData().get()), 3);
    // The second gene's analysis cannot calculate: it has no program.
    Intf<IBaseQuantAnalysis> second = a->GetData()->GetData(1)->GetQuant();
    Rtl::As<ISampleProgramAnalysis>(second)->GetProgramInfo()->SetSelectedProgram(-1);
    // Calculated on its own first, to collect the messages this failure produces. The expected
    // list is then one heading line followed by those messages in their order, which avoids fixing
    // their wording here.
    second->Calculate(true);
    ASSERT_EQ(second->GetCalculationState(), csError);
    std::vector<std::string> lines{"Error occurred calculating subordinate analysis"};
    for (std::int32_t i = 0; i < second->GetErrorList()->Count(); ++i) lines.push_back(second->GetErrorList()->Strings(i));
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csError);
    std::vector<std::string> got;
    for (std::int32_t i = 0; i < a->GetErrorList()->Count(); ++i) got.push_back(a->GetErrorList()->Strings(i));
    EXPECT_EQ(got, lines);
    // The genes are calculated in order: the one before the failure is finished, the one after it
    // is never reached, and no results are made.
    EXPECT_EQ(a->GetData()->GetData(0)->GetQuant()->GetCalculationState(), csCalculated);
    EXPECT_NE(a->GetData()->GetData(2)->GetQuant()->GetCalculationState(), csCalculated);
    EXPECT_EQ(a->GetResults()->GetCount(), 0);
}

TEST_F(RelQuantCalculationTest, FailedNegativesAndInvalidCurvesArePublishedOnly) {
    // Well 9 is a negative control of gyrB without a curve: it passes.
    Role(9, dtReference, qsNegative, "gyrB", "NTC");
    TRelQuantAnalysis* a = NewAnalysis();
    a->AddPairing(Pair(a).get(), true, true);
    a->Calculate(true);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    EXPECT_EQ(Published("InvalidNegatives"), 0);
    EXPECT_EQ(Published("Warnings"), 0);
    // The target gene goes to an in-run curve without standards: named, and the calculation goes on.
    a->GetData()->GetData(0)->GetQuant()->UseInRunCurve();
    // The analysis is already calculated, so it must be invalidated for the change of curve to
    // take effect.
    a->InvalidateCalculation();
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    EXPECT_EQ(Published("Warnings"), 1);
    // The warning names the curve by its gene's quantification analysis, and names only that one:
    // the reference gene keeps a usable curve.
    EXPECT_EQ(CurveNames, std::vector<std::string>{Rtl::As<IEMNamedObject>(a->GetData()->GetData(0)->GetQuant())->GetName()});
    EXPECT_EQ(Published("InvalidNegatives"), 0);
    // Well 8 amplifies but is a negative control of the reference gene.
    Role(8, dtReference, qsNegative, "gyrB", "NTC2");
    Intf<IRelQuantData> reference = a->GetData()->GetData(1);
    // Well 8 had no target type when the analysis was made, so giving it a role does not bring it
    // in. It has to be added to the subset of the reference gene, and the sample list rebuilt from
    // that subset, before the calculation sees it.
    Rtl::As<ISubsetAnalysis>(reference->GetQuant())->GetSubset()->AddSample(8, true);
    reference->GetQuant()->UpdateSampleList(true);
    a->InvalidateCalculation();
    a->Calculate(true);
    EXPECT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    EXPECT_EQ(Published("InvalidNegatives"), 1);
    // Well 9 is a negative control of the same gene but stays out of the list, since only failed
    // controls are reported.
    EXPECT_EQ(NegativePositions, std::vector<std::int32_t>{8});
}

// Added as the create-analysis dialog adds it (the registered class and a set-up), its genes calculated by the real
// libraries, filed with its experiment on the store and loaded back by another session: the same pairings, genes
// and ratios.
TEST_F(RelQuantCalculationTest, AnAnalysisAddedThroughItsClassIsCalculatedFiledAndLoadsBackEqual) {
    Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(Root);
    Intf<IRelQuantSetup> setup = Setup();
    std::string reasons;
    ASSERT_TRUE(setup->IsValid(reasons)) << reasons;
    // The class is looked up by its registered name and the experiment creates and owns the
    // analysis, so nothing is added to Kept here.
    ASSERT_TRUE(e->AddAnalysis(Schema()->FindObjectClass(TRelQuantService::AnalysisName).get(), setup.get()));
    // Returns the last relative quantification in the experiment, or null if there is none. The
    // pointer belongs to the experiment, which must be held for as long as it is used.
    const auto analysisOf = [](IEMRoot* root) {
        Intf<IEMExperiment> x = Rtl::As<IEMExperiment>(Intf<IEMRoot>(root));
        TRelQuantAnalysis* found = nullptr;
        Intf<IEMList> list = Rtl::As<IEMList>(x->GetAnalyses());
        for (std::int32_t i = 0; i < list->GetCount(); ++i)
            if (auto* rq = dynamic_cast<TRelQuantAnalysis*>(list->GetItems(i)->GetObject())) found = rq;
        return found;
    };
    TRelQuantAnalysis* a = analysisOf(Root.get());
    ASSERT_NE(a, nullptr);
    a->SetName("RQ filed");
    // The calibrators are included this time, so that the normalized ratios compared at the end
    // have something to be normalized to.
    a->AddPairing(Pair(a, true).get(), true, true);
    a->Calculate(true);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << Errors(a);
    Intf<IRelQuantResultList> results = a->GetResults();
    ASSERT_GT(results->GetCount(), 0);
    // The libraries gave each unknown a crossing point.
    for (std::int32_t i = 0; i < results->GetCount(); ++i) {
        EXPECT_GT(results->GetResults(i)->GetTargetCp(), 0) << i;
        EXPECT_GT(results->GetResults(i)->GetReferenceCp(), 0) << i;
    }

    e->SetisInitialized(true);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(Root.get(), "made"));
    // Loaded through a second session, so the object is built from what was stored instead of
    // being the instance already in memory; the check on the two pointers confirms it.
    Intf<IEMRoot> loaded = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(Root)->GetUID()));
    ASSERT_TRUE(loaded);
    ASSERT_NE(loaded.get(), Root.get());
    // Keeps the loaded experiment alive, as the analysis taken from it is a raw pointer into it.
    Kept.push_back(loaded);
    TRelQuantAnalysis* back = analysisOf(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "RQ filed");
    // Nothing was calculated after loading, so the state and the results below come from the
    // store.
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    // Asserted, not just expected, because the loop indexes both lists by the same number. The
    // pairing and result counts are treated likewise.
    ASSERT_EQ(Count(back->GetData().get()), Count(a->GetData().get()));
    for (std::int32_t g = 0; g < Count(a->GetData().get()); ++g) {
        SCOPED_TRACE(g);
        Intf<IRelQuantData> mine = a->GetData()->GetData(g), theirs = back->GetData()->GetData(g);
        EXPECT_EQ(theirs->GetGeneInfo()->GetTargetName(), mine->GetGeneInfo()->GetTargetName());
        EXPECT_EQ(theirs->GetSampleCount(), mine->GetSampleCount());
        EXPECT_EQ(theirs->GetQuant()->GetCalculationState(), csCalculated);
    }
    ASSERT_EQ(back->GetPairings()->GetCount(), a->GetPairings()->GetCount());
    Intf<IRelQuantResultList> backResults = back->GetResults();
    ASSERT_EQ(backResults->GetCount(), results->GetCount());
    for (std::int32_t i = 0; i < results->GetCount(); ++i) {
        SCOPED_TRACE(i);
        Intf<IRelQuantResult> r = results->GetResults(i), b = backResults->GetResults(i);
        EXPECT_EQ(b->GetSampleName(), r->GetSampleName());
        EXPECT_EQ(b->GetTargetName(), r->GetTargetName());
        EXPECT_EQ(b->GetReferenceName(), r->GetReferenceName());
        // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so values rounded on
        // their way through the store would fail.
        EXPECT_DOUBLE_EQ(b->GetTargetCp(), r->GetTargetCp());
        EXPECT_DOUBLE_EQ(b->GetReferenceCp(), r->GetReferenceCp());
        EXPECT_DOUBLE_EQ(b->GetConcentrationRatio(), r->GetConcentrationRatio());
        EXPECT_DOUBLE_EQ(b->GetConcentrationRatioSTD(), r->GetConcentrationRatioSTD());
        EXPECT_DOUBLE_EQ(b->GetNormalizedRatio(), r->GetNormalizedRatio());
        EXPECT_DOUBLE_EQ(b->GetNormalizedRatioSTD(), r->GetNormalizedRatioSTD());
    }
}

TEST_F(RelQuantCalculationTest, TheCalibratorCensusCountsEachPositionOncePerChannel) {
    TRelQuantAnalysis* a = NewAnalysis();
    // Starting at -1 tells a count of 0 from an argument that was never written.
    std::int32_t targets = -1, references = -1;
    a->GetCalibratorCount(targets, references);
    EXPECT_EQ(targets, 1);
    EXPECT_EQ(references, 1);
    // Pairings referring to the calibrators change nothing.
    a->AddPairing(Pair(a, true).get(), true, true);
    // Two pairings now refer to wells 2 and 6, and the counts stay at one each: positions are
    // counted, not references to them.
    a->CopyPairing(a->GetPairings()->GetPairing(0).get());
    a->GetCalibratorCount(targets, references);
    EXPECT_EQ(targets, 1);
    EXPECT_EQ(references, 1);
    // One entry for each calibrator well, the target gene's first.
    Intf<IEMList> info = a->GetCalibratorInfo();
    ASSERT_EQ(info->GetCount(), 2);
    Intf<IRelQuantCalibratorInfo> first = Rtl::As<IRelQuantCalibratorInfo>(info->GetItems(0));
    EXPECT_EQ(first->GetTargetName(), "adk");
    EXPECT_EQ(first->GetSampleName(), "Cal");
    EXPECT_EQ(first->GetChannel(), 0);
    EXPECT_FALSE(first->GetIsExternal());
}

} // namespace RelQuantCalculationTests

namespace RelQuantCalculationTests {

// A valid curve of three adk standards on that channel, created then, filed in the store under that name.
void FileCurve(ModelTest::TStoreHarness& store, std::vector<Intf<IEMRoot>>& kept, const std::string& name, IChannel* numerator,
               double created) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", nullptr, name);
    // Each call adds two entries to Kept, the curve and then its sample list. A caller that wants
    // the curve finds it second from the end.
    kept.push_back(root);
    Rtl::As<IEMPersistent>(root)->SetCreated(created);
    auto* curve = dynamic_cast<TStdCurve*>(root->GetObject());
    Intf<IEMList> list = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
    kept.push_back(Rtl::As<IEMRoot>(list));
    std::int32_t i = 0;
    // Each tenfold step in concentration lowers the crossing point by 3.3, so the points lie on a
    // line of slope -3.3, an efficiency of 10^(1/3.3), about 2.01. That is close to a doubling per
    // cycle.
    for (auto [conc, cp] : {std::pair{100.0, 30.0}, {1000.0, 26.7}, {10000.0, 23.4}}) {
        // The index gives each standard its own name and position: the first is S0 at A1 with
        // index 0, the last S2 at A3 with index 2.
        auto* s = Rtl::New<TStdCurveSampleSource>(pdcPositive, conc, cp, "adk", "S" + std::to_string(i), "A" + std::to_string(i + 1), i,
                                                  true, true);
        list->Add(s->AsEMRoot(), false);
        ++i;
    }
    curve->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
    // Stored curves are searched by channel, so the curve has to carry the numerator of the gene
    // that is meant to find it.
    curve->GetExternalStandard()->SetNumerator(numerator);
    curve->GetExternalStandard()->SetSourceExpName("Run of " + name);
    // A failed ASSERT leaves only this function: the calling test goes on, with the curve not
    // filed.
    ASSERT_TRUE(curve->GetIsValid());
    ASSERT_TRUE(store.Folder("Data/Work")->AddEntry(root.get(), "made"));
}

// The quantification analysis of the gene "adk".
Intf<IBaseQuantAnalysis> AdkOf(TRelQuantAnalysis* a) {
    // Searches by gene name, so callers do not depend on the order of the genes. Null means that
    // no gene has that name, which they check before use.
    const std::int32_t genes = Rtl::As<IEMList>(Intf<Rtl::IInterface>(a->GetData().get()))->GetCount();
    for (std::int32_t g = 0; g < genes; ++g)
        if (a->GetData()->GetData(g)->GetGeneInfo()->GetTargetName() == "adk") return a->GetData()->GetData(g)->GetQuant();
    return nullptr;
}

TEST_F(RelQuantCalculationTest, AGeneWithOneStandardTakesTheNewerOfTwoStoredCurves) {
    // A single standard is too little for a curve of its own, so the gene has to get one from
    // elsewhere.
    Role(3, dtTarget, qsStandard, "adk", "Std");
    Intf<IBaseQuantAnalysis> before = AdkOf(NewAnalysis());
    ASSERT_TRUE(before);
    // Nothing stored yet: the standard efficiency.
    EXPECT_EQ(before->GetStandardCurve()->GetCurveType(), ctEfficiency);
    // Taken from the gene's own analysis, so that the filed curves match the channel it will
    // search for.
    Intf<IChannel> numerator = before->GetChannelRatio()->GetNumerator();
    // The newer one is filed first.
    FileCurve(Store, Kept, "Newer", numerator.get(), 46000.5);
    FileCurve(Store, Kept, "Older", numerator.get(), 46000.25);
    // The filed curves have to be visible to queries before the next analysis looks for them.
    Store.SettleQueries();
    // A new analysis is needed because the curve is chosen when the analysis is set up.
    Intf<IBaseQuantAnalysis> after = AdkOf(NewAnalysis());
    ASSERT_TRUE(after);
    Intf<IStdCurve> applied = after->GetStandardCurve();
    ASSERT_EQ(applied->GetCurveType(), ctExternal);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(applied)->GetName(), "Newer");
}

TEST_F(RelQuantCalculationTest, AStoredCurveWithoutDatesIsStillApplied) {
    Role(3, dtTarget, qsStandard, "adk", "Std");
    Intf<IBaseQuantAnalysis> before = AdkOf(NewAnalysis());
    ASSERT_TRUE(before);
    FileCurve(Store, Kept, "Undated", before->GetChannelRatio()->GetNumerator().get(), 46000.5);
    // Its entry loses both dates, as an entry filed without them has none.
    Intf<IEMPersistent> filed = Rtl::As<IEMPersistent>(Kept[Kept.size() - 2]);
    Intf<IFolderEntry> entry = filed->GetFolderEntry();
    Rtl::As<IFolderEntryImpl>(entry)->SetCreated(0);
    Rtl::As<IFolderEntryImpl>(entry)->SetLastModified(0);
    // The dates were cleared only on the entry in memory; saving it carries that to the store,
    // where the query reads them.
    Rtl::As<IPersistenceMgrImpl>(Store.Mgr)->SaveFolderEntry(entry.get());
    Store.SettleQueries();
    // Runs the query directly to show that the curve is found and really has no date. If the last
    // checks then fail, the cause is the choice among the hits and not the search.
    Intf<IQueryResults> hits = Rtl::As<IStdCurveQueryTool>(Store.Mgr->GetQueryTool("StdCurveQuery"))
                                   ->ExecuteStdCurveQuery(false, before->GetChannelRatio()->GetNumerator().get(), nullptr,
                                                          false, "adk", true);
    ASSERT_EQ(hits->GetCount(), 1);
    EXPECT_EQ(hits->GetItems(0)->GetCreated(), 0);
    Intf<IBaseQuantAnalysis> after = AdkOf(NewAnalysis());
    ASSERT_TRUE(after);
    Intf<IStdCurve> applied = after->GetStandardCurve();
    ASSERT_EQ(applied->GetCurveType(), ctExternal);
    EXPECT_EQ(Rtl::As<IEMNamedObject>(applied)->GetName(), "Undated");
}

TEST_F(RelQuantCalculationTest, AStoredReferencePathThatFindsNoExperimentStopsTheTemplate7156) {
    // A template of an analysis whose reference genes come from a second run, filed in the store.
    Intf<IEMRoot> reference = PlateRunKit::NewAmplificationExperiment("Reference run", "SYBR", static_cast<int>(Curves.Curves[0].size()));
    Kept.push_back(reference);
    PlateRunKit::WriteAmplificationReadings(reference.get(), {Curves.Curves[0], Curves.Curves[1]});
    // Info is pointed at the reference run so that Role writes there, and is set back to the main
    // run afterwards. The later steps rely on that, since the path property is added through Info.
    Info = Rtl::As<IEMExperiment>(reference)->GetAnalysisAndSampleInfo();
    // Starts at 2 because wells 0 and 1 get a role just below.
    for (std::int32_t w = 2; w < 96; ++w)
        Rtl::As<IRelQuantTargetTypeProperty>(Info->GetSampleInfo(w)->PropertyByType("Target Type", 0))->SetTargetType(RelQuantModel::dtNone);
    Role(0, dtReference, qsUnknown, "recA", "S1");
    Role(1, dtReference, qsUnknown, "recA", "S2");
    Info = Rtl::As<IEMExperiment>(Root)->GetAnalysisAndSampleInfo();
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(reference.get(), "made"));
    Intf<IEMExperiment> run = Rtl::As<IEMExperiment>(Root);
    TRelQuantAnalysis* source = NewAnalysis();
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    setup->Initialize(static_cast<Rtl::IInterface*>(run.get()), QuantType().get());
    Intf<ISampleSubset> all = Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(Root)->GetSubsets())->GetDefaultSubset();
    setup->SetSubset(all.get());
    setup->SetProgramNo(0);
    setup->SetAnalysisType(QuantType().get());
    setup->SetReferenceType(rtExternal);
    setup->SetReferenceData(Rtl::As<IExperimentDataSource>(reference).get());
    setup->SetReferenceSubset(Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(reference)->GetSubsets())->GetDefaultSubset().get());
    setup->SetReferenceProgramNo(0);
    setup->SetSkipAutoPair(true);
    // Initializes the analysis a second time, replacing the in-run set-up from NewAnalysis with
    // one whose reference is the other run.
    source->Initialize(setup.get());
    ASSERT_TRUE(source->GetExtRef());
    Intf<IEMRoot> tplRoot = intDUDuvModelSvc::ExpModel()->CreateObject("Template", nullptr, "Tpl");
    Kept.push_back(tplRoot);
    Intf<IEMTemplate> tpl = Rtl::As<IEMTemplate>(tplRoot);
    tpl->ExtractFrom(source->AsEMRoot(), "Store");
    // The run names its reference by a path.
    Intf<ISamplePropertyType> extRefType =
        intDUDuvModelSvc::ExpModelSchema()->CreatePropertyType("RelQuantExtRefProperty", "SamplePropType");
    extRefType->SetName("ExtRef");
    Intf<IProperty> where = Rtl::As<IProperty>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantExtRefProperty", nullptr, ""));
    where->SetPropertyType(extRefType.get());
    Intf<IPropertyList> properties = Info->GetAnalysisProperties();
    properties->AddProperty(where.get());
    // The analysis the template is applied to is the store's, as one loaded from it.
    TRelQuantAnalysis* a = NewAnalysis();
    // Kept.back() is the root of the analysis made just above; nothing may be added to Kept in
    // between.
    Rtl::As<IBasePCImpl>(Kept.back())->SetPersistenceMgr(Store.Mgr.get());
    ASSERT_TRUE(a->GetPersistenceMgr());
    Rtl::As<IExtExpProperty>(where)->SetExtExpPath("Data/Work/No such run");
    try {
        // The lookup of the path happens in this step, before the template is applied, and a path
        // without an experiment is reported by an exception that quotes it.
        a->BeforeApplyTemplate(tpl.get());
        ADD_FAILURE() << "no exception";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7156);
        EXPECT_EQ(std::string(x.Message()), "Didn't find an experiment named \"Data/Work/No such run\".");
    }
    // The path of the filed reference run is found: the template gets past the reference.
    Rtl::As<IExtExpProperty>(where)->SetExtExpPath("Data/Work/Reference run");
    // Checks only that the reference is no longer the obstacle: finishing without an error and
    // stopping on a different one both pass.
    EXPECT_NE(TnTest::ErrorNoOf([&] { a->BeforeApplyTemplate(tpl.get()); }), 7156);
    // Takes the path property off the run again, so that it does not outlast the test on the
    // experiment.
    properties->RemoveProperty(where.get());
}

} // namespace RelQuantCalculationTests
