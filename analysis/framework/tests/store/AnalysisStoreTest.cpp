// An experiment holding an analysis, filed through the persistence manager on a Vantor4 daemon in the test's
// process (store database in a temporary folder, 127.0.0.1) and loaded back by another client's session.

#include "analysis/framework/DLLMeltSmootherAlgorithm.h"
#include "analysis/framework/intAnlsCalculator.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "model/samples/impCalculator.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"

#include <cmath>

#include <gtest/gtest.h>

namespace AnalysisStoreTests {

using namespace AnalysisKit;
using namespace AnalysisModel;

// Each test gets a store and a login of its own, and the sessions LoadStored opens are separate
// from the one the test files with. The kit's analysis types stay registered for the length of one
// test.
class AnalysisStore : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start();
        Store.LoginAs("admin");
        // A failed login ends the set-up here; gtest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        RegisterKitAnalysisType();
        RegisterKitSampleAnalysisTypes();
        // These three are static members, so a value left by one test would steer the next. The
        // count of 2 expected at the end of the first test relies on this reset.
        TKitAnalysis::Behaviour.Reset();
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
    }
    void TearDown() override {
        // The sessions opened by LoadStored close while the daemon still runs, and the types leave
        // the schema so that the next SetUp can register them afresh. Stopping the store comes
        // last.
        Store.CloseOthers();
        UnregisterKitAnalysisType();
        UnregisterKitSampleAnalysisTypes();
        Store.Stop();
    }
    // The experiment as another client's session loads it from the server.
    Intf<IEMRoot> LoadStored(TEMExperiment* e) {
        // Only the UID is handed over, so the result is built from stored data and not from the
        // object the test already holds.
        return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    }
    ModelTest::TStoreHarness Store;
};

// The experiment is made in memory, calculated, filed through a folder entry and then compared
// value by value with the copy a second session loads.
TEST_F(AnalysisStore, AnExperimentWithItsAnalysisIsFiledAndLoadedEqual) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate 9");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(24);
    Intf<ISampleSubset> standards = e->SampleSubsets()->AddNewItem("Standards", true, true, false);
    for (int p : {0, 5, 11}) standards->AddSample(p, false);

    Intf<ISubsetSetupInfo> setup = Rtl::As<ISubsetSetupInfo>(Schema()->CreateObject("SubsetSetup", nullptr, ""));
    // The cast goes through IEMExperiment to name one path to IInterface, as the experiment class
    // carries several interfaces.
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("AnlsKitAnalysis").get());
    // The subset gives the analysis the second half of its name, "Kit Quantification for
    // Standards"; the test never sets that name itself.
    setup->SetSubset(standards.get());
    Intf<ICoreAnalysis> analysis = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitAnalysis").get(), setup.get());
    auto* a = ObjectOf<TKitAnalysis>(analysis);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "Kit Quantification for Standards");
    a->SetNotes("stored notes");
    a->SetShortName("KQ");
    // The state is asserted straight after this call, so with false the calculation has to be
    // finished when it returns.
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated);
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    // Only the experiment is entered in the folder. Its analysis is filed along with it, which the
    // equal analysis UID after loading confirms.
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    ASSERT_TRUE(e->GetIsPersistent());

    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    // Without a second object the comparisons below would hold an object against itself and prove
    // nothing.
    EXPECT_NE(loaded, e);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    auto* back = ObjectOf<TKitAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "Kit Quantification for Standards");
    EXPECT_EQ(back->GetNotes(), "stored notes");
    EXPECT_EQ(back->GetShortName(), "KQ");
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_EQ(back->GetUID(), a->GetUID());
    // Bound to the loaded experiment and to its own subset of that name.
    EXPECT_EQ(back->GetExpData().get(), static_cast<IExperimentDataSource*>(loaded));
    ASSERT_TRUE(back->GetSubset());
    // Standards is the one subset the test added, yet it sits at index 1, because index 0 is taken
    // by a subset the experiment has of its own.
    EXPECT_EQ(back->GetSubset(), loaded->SampleSubsets()->GetSubsets(1));
    for (int p : {0, 5, 11}) EXPECT_TRUE(back->GetSubset()->HasPosition(p)) << p;
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(a->AsEMRoot())).get()));
    // The loaded analysis calculates again once invalidated.
    back->InvalidateCalculation();
    back->Calculate(false);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    // Behaviour is shared by both objects: one calculation by the analysis that was filed and one
    // by the loaded copy make 2. A calculation set off by loading would make it 3.
    EXPECT_EQ(TKitAnalysis::Behaviour.Calculations, 2);
}

TEST_F(AnalysisStore, AChannelAnalysisIsFiledLoadedEqualAndOpensStoredExperiments) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate 12");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(12);
    // Readings of program 0 for every well, and a colour compensation the analysis applies.
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(12, 3);
    TCycle* cycle = Rtl::New<TCycle>();
    cycle->ProgramNo = 0;
    cycle->CycleNo = 1;
    for (std::uint32_t p = 0; p < 12; ++p) {
        // Only the sample number is filled in. The kit's channel calculator builds its output from
        // the subset's positions and never looks at a reading.
        auto* reading = Rtl::New<TFloatFloAcquisition>();
        reading->SampleNo = p;
        cycle->AddAcquisition(reading);
    }
    acquisitions->AddCycle(cycle, false);
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);

    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                      e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
    // The default subset covers the whole experiment, so the sample list checked after loading has
    // 12 entries, one per position.
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    Intf<ICoreAnalysis> analysis =
        e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
    auto* a = ObjectOf<TKitChannelAnalysis>(analysis);
    ASSERT_NE(a, nullptr);
    a->ApplyNewCC(NewCC("CC-S").get());
    // Index 2 is the last of the three channels the kit's run sets up. The loaded samples are
    // expected on this same channel.
    a->GetChannelRatio()->SetNumeratorIndex(2);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
    // Left out after the calculation, so the flag can only reach the loaded list through the
    // store.
    a->GetSampleList()->GetSample(4)->SetIsIncluded(false);
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));

    // Opened again by path: from the root, and from the active user's home folder by a path inside it.
    Intf<IEMExperiment> byRoot = a->LoadExperiment("Data/Work/Plate 12");
    ASSERT_TRUE(byRoot);
    EXPECT_EQ(Rtl::As<IEMPersistent>(byRoot)->GetUID(), e->GetUID());
    // A bare name is looked up in the active user's home folder, and none is set yet. Returning at
    // all is a failure, and an exception of another type escapes the catch and fails the test too.
    try {
        a->LoadExperiment("Plate 12");
        ADD_FAILURE() << "found without a home folder";
    } catch (const EBaseAnalysis& x) {
        EXPECT_EQ(x.ErrorNo(), 7156);
        EXPECT_STREQ(x.what(), "Didn't find an experiment named \"Plate 12\".");
    }
    Intf<IEMUser> user = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
    ASSERT_TRUE(user);
    // With Data/Work as home folder the name that failed above now leads to the same stored
    // experiment.
    user->SetHomeFolder(work.get());
    Intf<IEMExperiment> byHome = a->LoadExperiment("Plate 12");
    ASSERT_TRUE(byHome);
    EXPECT_EQ(Rtl::As<IEMPersistent>(byHome)->GetUID(), e->GetUID());

    // Loaded by another session: equal, bound to its experiment, samples on the numerator channel.
    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    auto* back = ObjectOf<TKitChannelAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetExpData().get(), static_cast<IExperimentDataSource*>(loaded));
    EXPECT_EQ(back->GetChannelRatio()->GetNumeratorIndex(), 2);
    EXPECT_EQ(back->GetProgramInfo()->GetSelectedProgram(), 0);
    EXPECT_EQ(back->GetCCID(), "CC-S");
    // 96 is the capacity TKitRun reports, not the 12 samples in use.
    EXPECT_EQ(back->MaxPossibleSamples(), 96);
    ASSERT_EQ(Rtl::As<IEMList>(back->GetSampleList())->GetCount(), 12);
    EXPECT_FALSE(back->GetSampleList()->GetSample(4)->GetIsIncluded());
    for (std::int32_t i = 0; i < 12; ++i) {
        auto* s = ObjectOf<TKitChannelSample>(back->GetSampleList()->GetSample(i));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetCurrentChannel(), 2) << i;
        EXPECT_EQ(s->GetPosition(), i);
        EXPECT_TRUE(s->GetSample()) << i;
    }
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<IIntfPersistent>(Intf<IEMRoot>(a->AsEMRoot())).get()));
}

// Checks that an analysis without a stored identity borrows the persistence manager of the
// experiment it is bound to, and can open stored experiments with it.
TEST_F(AnalysisStore, AnAnalysisNotFiledYetWorksThroughItsFiledExperimentsManager) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Plate 13");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(12);
    e->SetisInitialized(true);
    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    ASSERT_TRUE(e->GetIsPersistent());
    // A program analysis and a sample analysis made after the experiment was filed, neither filed itself.
    for (const char* id : {"AnlsKitProgramAnalysis", "AnlsKitChannelAnalysis"}) {
        SCOPED_TRACE(id);
        Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(id, nullptr, "");
        // Both ids give classes derived from TAcqAwareAnalysis, so the same checks run on either
        // kind.
        auto* a = dynamic_cast<TAcqAwareAnalysis*>(made->GetObject());
        ASSERT_NE(a, nullptr);
        ASSERT_FALSE(a->GetIsPersistent());
        EXPECT_FALSE(a->GetPersistenceMgr()) << "no experiment yet";
        a->SetExpData(e);
        EXPECT_EQ(a->GetPersistenceMgr().get(), Store.Mgr.get());
        Intf<IEMExperiment> opened = a->LoadExperiment("Data/Work/Plate 13");
        ASSERT_TRUE(opened);
        EXPECT_EQ(Rtl::As<IEMPersistent>(opened)->GetUID(), e->GetUID());
        // Unbinds the analysis before made lets go of it at the end of the turn; the experiment
        // lives on and serves the next id.
        a->SetExpData(nullptr);
    }
}

TEST_F(AnalysisStore, StoredMeltSmoothResultsServeTheSameRequestAfterLoadingWithoutSmoothingAgain) {
    // The melt smoother library through the matrix bridge, loaded as a package.
    ResetMathBridgeForTests();
    // Packages are switched on just for the registration and the first fetch of the bridge, so
    // MathBridge() has to be called before they are switched off again.
    Store.Framework.Manager->SetUsePackages(true);
    Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
    Intf<IMatLabService> bridge = MathBridge();
    Store.Framework.Manager->SetUsePackages(false);
    ASSERT_TRUE(bridge);
    TMeltSmootherDLL::ResetForTests();
    TMeltSmootherDLL::SetFileNameForTests("MeltDenoiseVer2");
    // A failing ASSERT returns from the test at once, so the clean-up sits in a destructor. It
    // restores the library name that is changed further down, after the experiments and
    // calculators declared later are gone.
    struct TBridgeReset {
        ~TBridgeReset() {
            TMeltSmootherDLL::ResetForTests();
            TMeltSmootherDLL::SetFileNameForTests("MeltDenoiseVer2");
            ResetMathBridgeForTests();
        }
    } bridgeReset;

    constexpr std::int32_t K = 8;
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Melt 3");
    auto* e = ObjectOf<TKitExperiment>(root);
    ASSERT_NE(e, nullptr);
    e->GetAnalysisAndSampleInfo()->SetSampleInfoCount(K);
    // Melt readings of program 0 from 60 to 90 degrees: a falling sigmoid per well, melting near 80 degrees.
    Intf<TFloatAcquisitionStore> store(Rtl::New<TFloatAcquisitionStore>());
    Intf<IAcquisitionStore> acquisitions = Rtl::As<IAcquisitionStore>(store);
    acquisitions->Initialize(K, 3);
    // 61 cycles in steps of half a degree: j = 0 gives 60, j = 40 gives 80 and j = 60 gives 90.
    // Cycle numbers run from 1 to 61.
    for (std::uint32_t j = 0; j <= 60; ++j) {
        const double t = 60.0 + 0.5 * j;
        TCycle* cycle = Rtl::New<TCycle>();
        cycle->ProgramNo = 0;
        cycle->CycleNo = j + 1;
        for (std::uint32_t p = 0; p < static_cast<std::uint32_t>(K); ++p)
            for (std::uint32_t c = 0; c < 3; ++c) {
                auto* reading = Rtl::New<TFloatFloAcquisition>();
                reading->SampleNo = p;
                reading->Channel = c;
                reading->Temperature = t;
                // Well 0 on channel 1 at 79.5 degrees reads 200 + 1000 / 2 = 700. The midpoint
                // moves by 0.1 degree per well, from 79.5 to 80.2, and the base line by 100 per
                // channel, so mixed-up wells or channels give different curves.
                reading->Fluor = 100.0 * (c + 1) + 1000.0 / (1.0 + std::exp((t - 79.5 - 0.1 * p) / 1.2));
                cycle->AddAcquisition(reading);
            }
        acquisitions->AddCycle(cycle, false);
    }
    e->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    e->Run()->CompletedProgramNo = 1;

    const auto addAnalysis = [](TKitExperiment* experiment) {
        Intf<IProgramSetupInfo> setup =
            Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(experiment)),
                          experiment->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(experiment->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return experiment->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
    };
    // The calculator belongs to the experiment's own manager, so the filed and the loaded
    // experiment each have one, with results of their own.
    const auto calculatorOf = [](TKitExperiment* experiment) {
        return Rtl::As<ICalculatorMgrAware>(Intf<IInterface>(static_cast<IEMExperiment*>(experiment)))
            ->GetCalculatorMgr()
            ->GetCalculator("MeltSmoothCalculator");
    };
    // The analysis fills the input first, then the number of points and the sensitivity are set on
    // top. An output that is no smooth output comes back as null, which the callers assert on.
    const auto request = [](Intf<ICalculator>& calculator, ICoreAnalysis* analysis, std::int32_t points) {
        Intf<ICalcInput> input = calculator->CreateInput();
        ObjectOf<TKitChannelAnalysis>(Intf<ICoreAnalysis>(analysis))->SetCalcInputs(input.get());
        Rtl::As<ISmoothInput>(input)->SetNumPoints(points);
        Rtl::As<ISmoothInput>(input)->SetSensitivity(2);
        return Rtl::Supports<ISmoothOutput>(calculator->Calculate(input.get()));
    };

    Intf<ICoreAnalysis> analysis = addAnalysis(e);
    auto* a = ObjectOf<TKitChannelAnalysis>(analysis);
    ASSERT_NE(a, nullptr);
    a->GetChannelRatio()->SetNumeratorIndex(1);
    Intf<ICalculator> calculator = calculatorOf(e);
    ASSERT_TRUE(calculator);
    Intf<ISmoothOutput> smoothed = request(calculator, analysis.get(), 128);
    ASSERT_TRUE(smoothed);
    ASSERT_EQ(smoothed->Count(), K);
    // Copied, so that the curves from the real smoother are still at hand when the loaded results
    // are compared.
    const TMeltMatrix curves = smoothed->GetMeltingCurves();
    ASSERT_EQ(curves.size(), static_cast<std::size_t>(K));
    ASSERT_EQ(curves[0].size(), 128u);
    const std::vector<double> noise = smoothed->GetMeltNoise();
    // One result set is held now, before filing, so it goes into the store with the experiment.
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(calculator)->GetData()->GetDataCount(), 1);
    e->SetisInitialized(true);

    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));

    // Another session loads it; the smoother library is gone, so any smoothing would fail.
    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, e);
    // TKitRun files neither readings nor the completed program while FilesReadings is off, so both
    // are put back by hand. The request can then describe the same data as the one that was filed.
    loaded->Run()->Store = Rtl::As<IBaseAcquisitionStore>(store);
    loaded->Run()->CompletedProgramNo = 1;
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    Intf<ICoreAnalysis> back = loaded->GetAnalyses()->GetAnalyses(0);
    ASSERT_NE(ObjectOf<TKitChannelAnalysis>(back), nullptr);
    // The kit's run keeps no readings in the store: the loaded analysis reads the same ones.
    ObjectOf<TKitChannelAnalysis>(back)->GetAcquisitionProvider()->SetAcquisitionStore(
        Rtl::As<IBaseAcquisitionStore>(store).get());
    EXPECT_EQ(ObjectOf<TKitChannelAnalysis>(back)->GetChannelRatio()->GetNumeratorIndex(), 1);
    Intf<ICalculator> stored = calculatorOf(loaded);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), calculator.get());
    ASSERT_EQ(Rtl::As<ICalculatorImpl>(stored)->GetData()->GetDataCount(), 1);
    TMeltSmootherDLL::ResetForTests();
    // The reset drops the library already in use, and the new name leads nowhere. From here on a
    // result can only come from what was stored.
    TMeltSmootherDLL::SetFileNameForTests("TnMeltNoSuchLibrary");

    Intf<ISmoothOutput> served = request(stored, back.get(), 128);
    ASSERT_TRUE(served);
    ASSERT_EQ(served->Count(), K);
    ASSERT_EQ(served->GetMeltingCurves().size(), curves.size());
    // The tolerance grows with the value: about 7e-7 for a reading of 700, and 1e-9 near zero.
    for (std::size_t k = 0; k < curves.size(); ++k)
        for (std::size_t i = 0; i < curves[k].size(); ++i)
            ASSERT_NEAR(served->GetMeltingCurves()[k][i], curves[k][i], 1e-9 * (1 + std::fabs(curves[k][i])))
                << k << " " << i;
    ASSERT_EQ(served->GetMeltNoise().size(), noise.size());
    for (std::size_t k = 0; k < noise.size(); ++k) EXPECT_NEAR(served->GetMeltNoise()[k], noise[k], 1e-9) << k;
    // Still one set: the request was answered from the stored results and added none.
    EXPECT_EQ(Rtl::As<ICalculatorImpl>(stored)->GetData()->GetDataCount(), 1);

    // The control: a request the stored results do not match needs the smoother, which is not there.
    bool smoothedAgain = false;
    // 64 points match nothing stored under 128. An exception, a null or an incomplete output all
    // count as not smoothed; only a full set of 8 curves with 64 points would turn the flag true.
    try {
        Intf<ISmoothOutput> other = request(stored, back.get(), 64);
        smoothedAgain = other && other->Count() == K && !other->GetMeltingCurves().empty() &&
                        other->GetMeltingCurves()[0].size() == 64u;
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(smoothedAgain);
}

} // namespace AnalysisStoreTests
