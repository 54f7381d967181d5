// The fit-points analysis over a plate experiment whose readings are a dilution series of a public plate's
// curves: its background statistics and crossing points, filed with its experiment on a Vantor4 daemon in the
// test's process (store database in a temporary folder, 127.0.0.1) and loaded back equal in another client's
// session.

#include "analysis/quantification/fitpoints/impFitPointsService.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace FitPointsStoreTests {

using namespace FitPointsModel;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace QuantModel;
using BaseRuntime::Schema;
using Rtl::Intf;

// Five ten-fold steps of sixteen wells: twelve standards (10^6 .. 10^2) and four unknowns per step.
constexpr std::size_t Steps = 5, PerStep = 16, Standards = 12;

// Integer division runs before the cast, so it groups the wells in blocks of sixteen: wells 0 to
// 15 give 6, wells 16 to 31 give 5, and wells 64 to 79 give 2.
double LogOf(std::size_t well) { return 6.0 - static_cast<double>(well / PerStep); }

// Every test gets its own store, math bridge and experiments. SetUp builds them in order of
// dependence, and TearDown gives up the experiments and the bridge while the store is still
// running.
class FitPointsStore : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            CurveFile = TnTest::PublicDataPath(__FILE__, "public-curves/C317.amp.tsv");
        } catch (const std::exception& e) {
            // The skip leaves CurveFile empty. Google Test still calls TearDown after a skipped
            // SetUp, and the empty name tells it that no store was started.
            GTEST_SKIP() << e.what();
        }
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model", "SummaryGenerator", "KORAL_FitPointsService"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ResetMathBridgeForTests();
        // Packages are switched on only while the bridge is registered and fetched. They go off
        // again before the assertion, so a missing bridge does not leave the switch on.
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        TStdCurveDLL::Release();
    }
    void TearDown() override {
        // The experiments go first, because they are the test's references to model objects and
        // must not outlast the store that is stopped below.
        Experiments.clear();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        if (!CurveFile.empty()) Store.Stop();
    }
    // Takes the first analysis of the experiment and returns a plain pointer without ownership, so
    // the caller must keep the root alive while using it. The result is null when that analysis is
    // of another class.
    static TFitPointsAnalysis* AnalysisOf(IEMRoot* root) {
        Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(Intf<IEMRoot>(root));
        return dynamic_cast<TFitPointsAnalysis*>(Rtl::As<IEMRoot>(e->GetAnalyses()->GetAnalyses(0))->GetObject());
    }
    // Supplies the text for a failed assertion: the first recorded error, or an empty string when
    // the list is null or has no entries.
    static std::string ErrorOf(TBaseAnalysis* a) {
        Rtl::TStrings* errors = a->GetErrorList();
        return errors && errors->Count() ? errors->Get(0) : std::string();
    }
    std::string CurveFile;
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(FitPointsStore, ADilutionSeriesIsQuantifiedFiledAndLoadsBackEqual) {
    Intf<IEMRoot> root = PlateRunKit::NewDilutionSeriesExperiment("Fit points plate", CurveFile, Steps, PerStep);
    Experiments.push_back(root);
    Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(root);
    Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
    for (std::size_t w = 0; w < Steps * PerStep; ++w) {
        // The last four wells of each block (12 to 15, 28 to 31 and so on) stay unknowns and get
        // no concentration. Well 20, for example, is a standard of the second step and gets 10^5.
        if (w % PerStep >= Standards) continue;
        Intf<ISampleInfo> sample = info->GetSampleInfo(static_cast<std::int32_t>(w));
        Rtl::As<IQuantSampleTypeProperty>(sample->PropertyByType("Quantification Sample Type", 0))->SetSampleType(qsStandard);
        Rtl::As<IBaseQuantConcProperty>(sample->PropertyByType("Concentration", 0))->SetConcentration(std::pow(10.0, LogOf(w)));
    }
    // The setup must know its experiment, analysis type, subset and program before AddAnalysis
    // receives it below.
    Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
    setup->Initialize(static_cast<Rtl::IInterface*>(e.get()),
                      e->GetAnalysisTypes()->FindAnalysisType(TFitPointsService::AnalysisName).get());
    setup->SetSubset(
        Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(root)->GetSubsets())->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    e->AddAnalysis(Schema()->FindObjectClass(TFitPointsService::AnalysisName).get(), setup.get());
    TFitPointsAnalysis* a = AnalysisOf(root.get());
    ASSERT_NE(a, nullptr);
    a->SetName("Fit 1");
    // The series' standards make the internal curve; the automatic threshold is the best curve's.
    a->SetNumFitPoints(4);
    a->UseInRunCurve();
    EXPECT_GT(a->GetCycleCount(), 30);
    EXPECT_EQ(a->GetLastCycle(), a->GetCycleCount());
    EXPECT_GT(a->GetStandardDeviation(), 0);
    EXPECT_GE(a->GetMinFluor(), 0);
    EXPECT_EQ(a->GetThresholdMethod(), tmAuto);
    EXPECT_GT(a->GetThreshold(), 0);
    a->Calculate(false);
    ASSERT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
    ASSERT_TRUE(a->GetStandardCurve()->GetIsValid()) << StdCurveStateToString(a->GetStandardCurve()->GetState());
    // Every well of the series gets a crossing point and its four fit points; each ten-fold step comes later
    // (log2(10) = 3.3 cycles in the readings) and its unknowns at a lower concentration.
    double previousCp = 0, previousConc = 1e300;
    for (std::size_t k = 0; k < Steps; ++k) {
        double cp = 0, conc = 0;
        for (std::size_t w = k * PerStep; w < (k + 1) * PerStep; ++w) {
            Intf<IFitPointsSample> s = a->GetFitPointsSample(static_cast<std::int32_t>(w));
            SCOPED_TRACE(w);
            EXPECT_GT(s->GetCp(), 0);
            EXPECT_EQ(s->GetFitPoints().Length(), 4);
            cp += s->GetCp() / PerStep;
            // Averages the logarithms of the four unknowns, so one step's value is the log of
            // their geometric mean and a single high well cannot dominate it.
            if (w % PerStep >= Standards) conc += std::log10(s->GetCalculatedConcentration()) / (PerStep - Standards);
        }
        SCOPED_TRACE(k);
        // The first step has no predecessor to be compared with.
        if (k > 0) {
            // The bounds leave room around the ideal 3.3 cycles: a gap of 5 cycles means growth by
            // 10^(1/5) = 1.58 per cycle, a gap of 2.5 means 10^(1/2.5) = 2.51.
            EXPECT_GT(cp - previousCp, 2.5);
            EXPECT_LT(cp - previousCp, 5);
            EXPECT_LT(conc, previousConc);
        }
        previousCp = cp;
        previousConc = conc;
    }
    e->SetisInitialized(true);
    ASSERT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
    Intf<IEMRoot> loadedRoot =
        Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(root)->GetUID()));
    ASSERT_TRUE(loadedRoot);
    // A distinct object shows that the experiment was really rebuilt from the store. With the same
    // object, every comparison below would compare the analysis with itself.
    ASSERT_NE(loadedRoot.get(), root.get());
    TFitPointsAnalysis* back = AnalysisOf(loadedRoot.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_TRUE(back->EquivalentTo(Rtl::As<BaseRuntime::IIntfPersistent>(Intf<IFitPointsAnalysis>(a)).get()));
    EXPECT_EQ(back->GetNumFitPoints(), 4);
    // The doubles are compared exactly, without a tolerance, so storing and loading must not round
    // any of them.
    EXPECT_EQ(back->GetThreshold(), a->GetThreshold());
    EXPECT_EQ(back->GetNoiseBand(), a->GetNoiseBand());
    EXPECT_EQ(back->GetZeroAdjust(), a->GetZeroAdjust());
    EXPECT_EQ(back->GetMinFluor(), a->GetMinFluor());
    // Runs over all 96 wells, not just the 80 of the series, so the 16 wells outside it must also
    // come back unchanged.
    for (std::int32_t w = 0; w < 96; ++w) {
        SCOPED_TRACE(w);
        Intf<IFitPointsSample> s = a->GetFitPointsSample(w), b = back->GetFitPointsSample(w);
        EXPECT_EQ(b->GetBaselineAdjustment(), s->GetBaselineAdjustment());
        EXPECT_EQ(b->GetCp(), s->GetCp());
        EXPECT_EQ(b->GetCall(), s->GetCall());
        // Has to be an assertion that ends the test, because the loop below indexes both arrays by
        // the length of the first.
        ASSERT_EQ(b->GetFitPoints().Length(), s->GetFitPoints().Length());
        for (std::ptrdiff_t p = 0; p < s->GetFitPoints().Length(); ++p) {
            EXPECT_EQ(b->GetFitPoints()[p][0], s->GetFitPoints()[p][0]);
            EXPECT_EQ(b->GetFitPoints()[p][1], s->GetFitPoints()[p][1]);
        }
    }
}

} // namespace FitPointsStoreTests
