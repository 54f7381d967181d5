// The "Abs Quant/2nd Derivative Max" analysis on the real libraries over a plate experiment whose readings are a
// dilution series of a public plate's curves: it calls and quantifies the series, is filed with its experiment
// and the stored detector results on a Vantor4 daemon in the test's process (store database in a temporary
// folder, 127.0.0.1), loads back equal in another client's session and recalculates there without a new
// detection; and it is exported as text through the results exporter.

#include "analysis/framework/testsupport/ResultsExport.h"
#include "analysis/quantification/absquant/DLLPCRDetector.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace AbsQuantStoreTests {

using namespace AbsQuantModel;
using namespace AnalysisModel;
using namespace BaseModel;
using namespace QuantModel;
using BaseRuntime::Schema;
using Rtl::Intf;

// Five ten-fold steps of sixteen wells: twelve standards (10^6 .. 10^2) and four unknowns per step.
constexpr std::size_t Steps = 5, PerStep = 16, Standards = 12;

// Integer division puts wells in blocks of sixteen: wells 0 to 15 give 6, well 16 gives 5 and well
// 79 gives 2. The value means something only for the 80 wells of the series, so callers leave out
// wells 80 to 95.
double LogOf(std::size_t well) { return 6.0 - static_cast<double>(well / PerStep); }

::testing::AssertionResult Near(double a, double b) {
    // The tolerance is relative to b above 1 and absolute below it: b = 1000 allows a difference
    // of 1e-9, b = 0 allows 1e-12. A NaN on either side fails the comparison and so reports a
    // failure.
    if (std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " not " << b;
}

// Starts the store, the math bridge and the algorithm libraries for each test and takes them down
// again. The detector and standard curve libraries are reached through process-wide access, so
// whatever a test changes there must be put back in TearDown.
class AbsQuantStore : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            CurveFile = TnTest::PublicDataPath(__FILE__, "public-curves/C317.amp.tsv");
        } catch (const std::exception& e) {
            // Skipping returns before the store starts and leaves CurveFile empty. TearDown still
            // runs after a skip and relies on that to know there is nothing to stop.
            GTEST_SKIP() << e.what();
        }
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model", "SummaryGenerator", "KORAL_TN3AbsQuantService", "ResultsExporter"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ResetMathBridgeForTests();
        // Package loading is switched on just for registering the service and first fetching it.
        // It is switched off again before the assertion, so a missing bridge does not leave the
        // manager in package mode.
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        TStdCurveDLL::Release();
    }
    void TearDown() override {
        // The experiments go first, so that their analyses are let go while the libraries and the
        // store are still there.
        Experiments.clear();
        TPCRDetectorDLL::Library().Release();
        // One test points the shared detector at a library that does not exist; without the name
        // set back, later tests in this process could not detect.
        TPCRDetectorDLL::Library().SetFileName("AmpDetector13");
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        if (!CurveFile.empty()) Store.Stop();
    }
    // The returned pointer is borrowed: the caller must keep the experiment's root alive while
    // using it. It is null when the analysis at that index is of another class.
    static TTN3AbsQuantAnalysis* AnalysisOf(IEMRoot* root, std::int32_t index = 0) {
        Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(Intf<IEMRoot>(root));
        return dynamic_cast<TTN3AbsQuantAnalysis*>(
            Rtl::As<IEMRoot>(e->GetAnalyses()->GetAnalyses(index))->GetObject());
    }
    // The series' plate with its standards and a calculated analysis, filed in "Data/Work".
    TTN3AbsQuantAnalysis* FiledSeries(const std::string& name) {
        // Sample types and concentrations are set before the calculation, which needs them for the
        // standard curve, and filing comes last so that the results are stored too. The root is
        // kept in Experiments, which keeps the returned analysis usable until TearDown.
        Intf<IEMRoot> root = PlateRunKit::NewDilutionSeriesExperiment(name, CurveFile, Steps, PerStep);
        Experiments.push_back(root);
        Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(root);
        Intf<IAnlsAndSampleInfo> info = e->GetAnalysisAndSampleInfo();
        for (std::size_t w = 0; w < Steps * PerStep; ++w) {
            // Positions 12 to 15 of each block keep their sample type and get no concentration: 60
            // standards are set and 20 wells are left to be calculated.
            if (w % PerStep >= Standards) continue;
            Intf<ISampleInfo> sample = info->GetSampleInfo(static_cast<std::int32_t>(w));
            Rtl::As<IQuantSampleTypeProperty>(sample->PropertyByType("Quantification Sample Type", 0))->SetSampleType(qsStandard);
            // The curve takes the concentration itself, not its logarithm: well 16 has LogOf 5 and
            // is given 100000.
            Rtl::As<IBaseQuantConcProperty>(sample->PropertyByType("Concentration", 0))->SetConcentration(std::pow(10.0, LogOf(w)));
        }
        Intf<I2ndDerivativeSetup> setup = Rtl::As<I2ndDerivativeSetup>(Schema()->CreateObject("2ndDerivSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(e.get()),
                          e->GetAnalysisTypes()->FindAnalysisType(TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(root)->GetSubsets())
                             ->GetDefaultSubset()
                             .get());
        setup->SetProgramNo(0);
        std::string reasons;
        EXPECT_TRUE(setup->IsValid(reasons)) << reasons;
        e->AddAnalysis(Schema()->FindObjectClass(TTN3AbsQuantService::AnalysisName).get(), setup.get());
        TTN3AbsQuantAnalysis* a = AnalysisOf(root.get());
        EXPECT_NE(a, nullptr);
        a->SetName("Quant 1");
        a->Calculate(false);
        EXPECT_EQ(a->GetCalculationState(), csCalculated) << ErrorOf(a);
        Rtl::As<IEMExperiment>(root)->SetisInitialized(true);
        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(root.get(), "made"));
        return a;
    }
    // Gives the first error only, for failure messages; a null or empty list gives an empty text.
    static std::string ErrorOf(TBaseAnalysis* a) {
        Rtl::TStrings* errors = a->GetErrorList();
        return errors && errors->Count() ? errors->Get(0) : std::string();
    }
    std::string CurveFile;
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(AbsQuantStore, ADilutionSeriesIsQuantifiedFiledAndLoadsBackEqualWithoutANewDetection) {
    TTN3AbsQuantAnalysis* a = FiledSeries("Dilution plate");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->GetStandardCurve()->GetIsValid()) << StdCurveStateToString(a->GetStandardCurve()->GetState());
    // Every well of the series amplifies; the wells without a curve do not. The held-out wells come back within a
    // tenth of a log unit.
    for (std::size_t w = 0; w < 96; ++w) {
        Intf<IQuantAnalysisSample> s = a->GetQuantSample(static_cast<std::int32_t>(w));
        SCOPED_TRACE(w);
        if (w >= Steps * PerStep) {
            EXPECT_EQ(s->GetCall(), pdcNegative);
            continue;
        }
        EXPECT_EQ(s->GetCall(), pdcPositive);
        EXPECT_GT(s->GetCp(), 0);
        if (w % PerStep >= Standards) {
            // The comparison is in log units: for well 12, with LogOf 6, it accepts roughly 794000
            // to 1259000.
            EXPECT_NEAR(std::log10(s->GetCalculatedConcentration()), LogOf(w), 0.1);
        }
    }
    // Ten-fold steps are log2(10) cycles apart.
    EXPECT_NEAR(a->GetQuantSample(PerStep)->GetCp() - a->GetQuantSample(0)->GetCp(), std::log2(10.0), 0.3);

    Intf<IEMRoot> loadedRoot = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(Experiments.back())->GetUID()));
    ASSERT_TRUE(loadedRoot);
    // A different object proves that the experiment was really loaded; otherwise the comparisons
    // below would set the analysis against itself.
    ASSERT_NE(loadedRoot.get(), Experiments.back().get());
    TTN3AbsQuantAnalysis* back = AnalysisOf(loadedRoot.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_EQ(back->GetMode(), cmConfidence);
    EXPECT_EQ(back->GetStandardCurve()->GetCurveType(), ctInternal);
    EXPECT_EQ(back->GetStandardCurve()->GetSampleCount(), a->GetStandardCurve()->GetSampleCount());
    // The first session's analysis is not recalculated after filing, so it serves as the reference
    // both for the loaded results and for the recalculated ones.
    auto expectEqual = [&](TTN3AbsQuantAnalysis* other) {
        for (std::int32_t w = 0; w < 96; ++w) {
            SCOPED_TRACE(w);
            Intf<IQuantAnalysisSample> s = a->GetQuantSample(w), b = other->GetQuantSample(w);
            EXPECT_EQ(b->GetCall(), s->GetCall());
            EXPECT_EQ(b->GetCpState(), s->GetCpState());
            EXPECT_EQ(b->GetCpUncertain(), s->GetCpUncertain());
            EXPECT_TRUE(Near(b->GetCp(), s->GetCp()));
            EXPECT_TRUE(Near(b->GetCalculatedConcentration(), s->GetCalculatedConcentration()));
        }
    };
    expectEqual(back);

    // Recalculated in the other session with the detector library gone: the stored detector results serve.
    TPCRDetectorDLL::Library().Release();
    // The loaded library is released first and the new name matches none, so an attempt to detect
    // again would end in an error instead of passing unnoticed.
    TPCRDetectorDLL::Library().SetFileName("TnNoSuchDetector");
    // The analysis comes back as csCalculated, so it is invalidated to give Calculate something to
    // do.
    back->InvalidateCalculation();
    back->Calculate(false);
    ASSERT_EQ(back->GetCalculationState(), csCalculated) << ErrorOf(back);
    expectEqual(back);
    // The other mode has no stored results: it needs the library.
    back->SetMode(cmSensitivity);
    // This is also the counter-check: the error shows that the detector really was out of reach
    // when the recalculation above succeeded.
    back->Calculate(false);
    EXPECT_EQ(back->GetCalculationState(), csError);
}

TEST_F(AbsQuantStore, TheTextExportWritesTheHeaderAndOneLinePerSample) {
    TTN3AbsQuantAnalysis* a = FiledSeries("Exported plate");
    ASSERT_NE(a, nullptr);
    const AnalysisKit::TResultsExport exported =
        AnalysisKit::ExportResults(Store, TTN3AbsQuantService::AnalysisName, Store.Temp.File("quant.txt"));
    ASSERT_TRUE(exported.Ready) << exported.Reason;
    EXPECT_EQ(exported.State, esDone);
    EXPECT_EQ(exported.FilesExported, 1) << exported.Steps;
    const std::string& text = exported.Text;
    const auto& lines = exported.Rows;
    // One header line and 96 wells, including those without a curve.
    ASSERT_EQ(lines.size(), 97u) << text.substr(0, 2000);
    // The header: the experiment's column, then the sheet's thirteen captions.
    ASSERT_EQ(lines[0].size(), 14u) << text.substr(0, 400);
    // Cells are compared as written in the file: these captions carry their quotation marks, while
    // CrossingPoint and CalcConcUncertain have none.
    EXPECT_EQ(lines[0][1], "\"Analysis Name\"");
    EXPECT_EQ(lines[0][4], "\"SampleName\"");
    EXPECT_EQ(lines[0][5], "CrossingPoint");
    EXPECT_EQ(lines[0][13], "CalcConcUncertain");
    for (std::int32_t w : {0, 12, 95}) {
        const std::vector<std::string>& row = lines[static_cast<std::size_t>(w) + 1];
        SCOPED_TRACE(w);
        ASSERT_GE(row.size(), 14u) << text.substr(0, 2000);
        EXPECT_EQ(row[0], "\"Exported plate\"");
        EXPECT_EQ(row[1], "\"Quant 1\"");
        Intf<IQuantAnalysisSample> s = a->GetQuantSample(w);
        // Only a positive crossing point is parsed, because std::stod throws on a cell that holds
        // no number. The tolerance is a thousandth of the value, so 20 cycles may differ by 0.02.
        if (s->GetCp() > 0) {
            EXPECT_NEAR(std::stod(row[5]), s->GetCp(), 1e-3 * s->GetCp()) << row[5];
        }
    }
}

} // namespace AbsQuantStoreTests
