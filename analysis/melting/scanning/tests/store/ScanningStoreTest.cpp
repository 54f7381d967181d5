// A "Gene Scanning" analysis of a plate experiment with a high-resolution melt whose readings the test writes (a
// seeded plate of two genotypes, and the public C316 melts when they are there), calculated on the real scanning
// libraries in the automatic, internal-standard and canonical modes, filed with its plate on a Vantor4 daemon in
// the test's process (store database in a temporary folder, 127.0.0.1), loaded back by another client's session
// with its curves recomputed on demand, and exported as text through the results exporter.

#include "analysis/framework/testsupport/ResultsExport.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/scanning/impScanningAnalysis.h"
#include "model/samples/intMatLabService.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/testsupport/PlateCurves.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ScanningStoreTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;
using namespace ScanModel;

// Tests here follow one path: a plate is built from written melt curves, Filed calculates its
// analysis and adds the plate to a store folder, Loaded fetches it through a second session, and
// ExpectEqual compares the two analyses. SetUp has to bring up the store, the login and the math
// bridge before a calculation can run. The helpers hand out raw analysis and sample pointers, so
// the fixture keeps the plates they belong to in Experiments until TearDown. Loading goes by the
// UID of the filed plate, so Filed must come before Loaded.
class ScanningStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The plate model is put into the configuration folder of VKT_Experiment_Model before
        // Start, which is given that same package to start.
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"VKT_Experiment_Model", "SummaryGenerator", "KORAL_ScanningService", "ResultsExporter"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ResetMathBridgeForTests();
        // Package use is switched on just for registering the service and for the MathBridge()
        // call that fetches it, then off again. Moving the fetch below the second switch would run
        // it under a different setting.
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    // Release runs in the reverse order of SetUp: the plates first, then the bridge, and the store
    // last, so the fixture holds no model objects when the store stops. GoogleTest also calls this
    // when an assertion in SetUp has failed, so Bridge may still be null here.
    void TearDown() override {
        Experiments.clear();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
    }
    Intf<IEMRoot> LoadStored(IEMRoot* root) {
        return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(Rtl::As<IEMPersistent>(Intf<IEMRoot>(root))->GetUID()));
    }
    // A plate of two genotypes 2 degrees apart read from 65 to 95 degrees; wells 0 and 1 melt standards, well 2 a
    // negative control without a melt.
    Intf<IEMRoot> SeededPlate(const std::string& name) {
        Intf<IEMRoot> root = PlateRunKit::NewMeltExperiment(name, "HRM", 65, 95, 10);
        std::vector<double> T;
        // 151 points in steps of 0.2 include both ends: k = 0 gives 65.0 and k = 150 gives 65.0 +
        // 30.0 = 95.0, matching the range given to NewMeltExperiment.
        for (std::size_t k = 0; k < 151; ++k) T.push_back(65.0 + 0.2 * static_cast<double>(k));
        std::vector<std::vector<double>> curves;
        // Even wells melt at 79 and odd wells at 81; well 2 gets a flat 0.02 instead. The p + 1
        // argument differs from well to well but is the same on every run, so the plate is
        // repeatable.
        for (std::size_t p = 0; p < 96; ++p)
            curves.push_back(p == 2 ? std::vector<double>(T.size(), 0.02)
                                    : TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        PlateRunKit::WriteMeltReadings(root.get(), T, curves);
        Intf<IAnlsAndSampleInfo> infos = Rtl::As<IEMExperiment>(root)->GetAnalysisAndSampleInfo();
        // Three wells get an explicit sample type; the other 93 stay as the new experiment made
        // them and are the unknowns to be grouped.
        for (std::int32_t p : {0, 1, 2}) {
            Intf<ISampleInfo> info = infos->GetSampleInfo(p);
            Rtl::As<IGroupingSampleTypeProperty>(info->PropertyByType("Scanning Sample Type", 0))
                ->SetSampleType(p == 2 ? mstNegControl : mstMeltStd);
            // The names must agree with the curves above: well 0 is even and melts at 79, hence
            // "low"; well 1 melts at 81, hence "high". The negative control gets no genotype.
            if (p < 2)
                Rtl::As<IGenotypeSampleProperty>(info->PropertyByType("Scanning Genotype", 0))->SetText(p == 0 ? "low" : "high");
        }
        return root;
    }
    // The plate's "Gene Scanning" analysis calculated in the mode, and the plate filed in "Data/Work".
    TScanningAnalysis* Filed(Intf<IEMRoot> root, TgrStandardMode mode) {
        // The plate is held here because the function returns a raw pointer into it. A caller may
        // pass a temporary, as the export test does, and then this entry is what keeps the
        // analysis alive after the call.
        Experiments.push_back(root);
        Intf<IEMExperiment> e = Rtl::As<IEMExperiment>(root);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(e.get()), e->GetAnalysisTypes()->FindAnalysisType("Scanning").get());
        setup->SetSubset(Rtl::Supports<ISampleSubsetList>(Rtl::As<IExperimentDataSource>(root)->GetSubsets())
                             ->GetDefaultSubset()
                             .get());
        setup->SetProgramNo(0);
        auto* a = ObjectOf<TScanningAnalysis>(e->AddAnalysis(Schema()->FindObjectClass("Scanning").get(), setup.get()));
        EXPECT_NE(a, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // by EXPECT_NE and null is returned; callers assert on it.
        if (!a) return nullptr;
        a->SetName("Scan 1");
        a->Prepare();
        // The mode is set between Prepare and Calculate, so that the calculation already runs in
        // the requested mode.
        a->SetStandardMode(mode);
        a->Calculate(false);
        // On a failure the first entry of the error list is printed, or an empty text if the list
        // has none.
        EXPECT_EQ(a->GetCalculationState(), csCalculated)
            << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string());
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        EXPECT_TRUE(work && work->AddEntry(root.get(), "made"));
        // Persistence is checked after AddEntry, since it is the adding to the folder that files
        // the plate.
        EXPECT_TRUE(Rtl::As<IBasePersistenceCapable>(root)->GetIsPersistent());
        return a;
    }
    // The analysis as another client's session loads it with its plate.
    TScanningAnalysis* Loaded(IEMRoot* root) {
        Intf<IEMRoot> loadedRoot = LoadStored(root);
        // As in Filed, the loaded plate is held so that the returned pointer outlives this call.
        Experiments.push_back(loadedRoot);
        Intf<IEMExperiment> loaded = Rtl::As<IEMExperiment>(loadedRoot);
        // A session that handed back the same object would make the later comparison one of the
        // analysis with itself, which could not fail.
        EXPECT_NE(loadedRoot.get(), root);
        // Anything other than exactly one analysis gives null, which the callers turn into a
        // failed assertion.
        if (Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount() != 1) return nullptr;
        return ObjectOf<TScanningAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    }
    static TScanningSample* Sample(TScanningAnalysis* a, std::int32_t i) {
        return ObjectOf<TScanningSample>(a->GetSampleList()->GetSample(i));
    }
    // Settings, windows, groups, calls and standards as filed; the curves, which are not stored, computed again
    // from the readings as the very same doubles.
    static void ExpectEqual(TScanningAnalysis* back, TScanningAnalysis* a, const std::vector<std::int32_t>& curvesOf) {
        EXPECT_EQ(back->GetCalculationState(), csCalculated);
        EXPECT_EQ(back->GetStandardMode(), a->GetStandardMode());
        EXPECT_EQ(back->GetBasisPosition(), a->GetBasisPosition());
        EXPECT_EQ(back->GetSensitivity(), a->GetSensitivity());
        EXPECT_EQ(back->GetPremeltMinTemp(), a->GetPremeltMinTemp());
        EXPECT_EQ(back->GetPremeltMaxTemp(), a->GetPremeltMaxTemp());
        EXPECT_EQ(back->GetPostmeltMinTemp(), a->GetPostmeltMinTemp());
        EXPECT_EQ(back->GetPostmeltMaxTemp(), a->GetPostmeltMaxTemp());
        EXPECT_EQ(back->GetTmShiftLevel(), a->GetTmShiftLevel());
        const std::int32_t count = Rtl::As<IEMList>(a->GetSampleList())->GetCount();
        // The counts must match before the loop indexes both lists. A failed ASSERT leaves just
        // this function; the calling test goes on.
        ASSERT_EQ(Rtl::As<IEMList>(back->GetSampleList())->GetCount(), count);
        for (std::int32_t p = 0; p < count; ++p) {
            EXPECT_EQ(Sample(back, p)->GetGroupName(), Sample(a, p)->GetGroupName()) << p;
            EXPECT_EQ(Sample(back, p)->GetNormalizedCall(), Sample(a, p)->GetNormalizedCall()) << p;
            EXPECT_EQ(Sample(back, p)->GetIsStandard(), Sample(a, p)->GetIsStandard()) << p;
        }
        // Groups, calls and standards are compared for the whole plate, but curves just for the
        // wells the caller lists.
        for (std::int32_t p : curvesOf) {
            const std::vector<double> shifted = Sample(back, p)->GetShiftedCurve();
            // Two empty curves would compare equal, so a curve that was not recomputed has to be
            // caught here first.
            ASSERT_FALSE(shifted.empty()) << p;
            // Vector equality compares the doubles exactly, without a tolerance, so recomputing
            // must repeat the original calculation bit for bit.
            EXPECT_EQ(Sample(back, p)->GetShiftedTemps(), Sample(a, p)->GetShiftedTemps()) << p;
            EXPECT_EQ(shifted, Sample(a, p)->GetShiftedCurve()) << p;
        }
    }
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(ScanningStore, EachModeIsFiledAndLoadsBackEqualWithItsCurvesRecomputedWhenRead) {
    // The three plates go into the same store folder within one test, so the mode's number is made
    // part of the name to keep them apart.
    for (TgrStandardMode mode : {smAutoGroup, smUseInternal, smCanonicalGroup}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Intf<IEMRoot> root = SeededPlate("Plate " + std::to_string(static_cast<int>(mode)));
        // The plate's melt is a high-resolution melt, which the analysis smooths before its chain.
        Intf<IEMRunProgram> melt = PlateRunKit::ProgramsOf(root.get())->GetPrograms(0);
        EXPECT_TRUE(ValidScanningProgram(melt.get()));
        EXPECT_TRUE(melt->GetSegments()->GetSegments(1)->GetIsHighResolution());
        EXPECT_FALSE(melt->GetSegments()->GetSegments(0)->GetIsHighResolution());
        TScanningAnalysis* a = Filed(root, mode);
        ASSERT_NE(a, nullptr);
        TScanningAnalysis* back = Loaded(root.get());
        ASSERT_NE(back, nullptr);
        // Well 0 is a standard, 4 an even well, 3 and 95 odd ones, so both melting temperatures
        // and the last well are covered. Well 2, which has no melt, is left out.
        ExpectEqual(back, a, {0, 3, 4, 95});
        // The controls and standards as the modes treat them: the negative control is negative.
        EXPECT_EQ(Sample(a, 2)->GetNormalizedCall(), MeltModel::mdcNegative);
        EXPECT_TRUE(Sample(a, 2)->GetIsNegative());
        // With internal standards the groups carry the genotype texts that SeededPlate gave wells
        // 0 and 1.
        if (mode == smUseInternal) {
            EXPECT_EQ(Rtl::As<IEMNamedObject>(Sample(a, 0)->GetGroup())->GetName(), "low");
            EXPECT_EQ(Rtl::As<IEMNamedObject>(Sample(a, 1)->GetGroup())->GetName(), "high");
        }
        if (mode == smCanonicalGroup) {
            // This is read from the loaded analysis, so it also shows that the group name survived
            // storing.
            EXPECT_EQ(Rtl::As<IEMNamedObject>(back->GetGroups()->GetItems(0))->GetName(), "Common");
        }
    }
}

TEST_F(ScanningStore, ThePublicC316MeltsAreFiledAndLoadBackEqual) {
    std::string file;
    try {
        file = TnTest::PublicDataPath(__FILE__, "public-curves/C316.melt.hr.tsv");
    } catch (const std::exception& e) {
        // PublicDataPath reports unavailable data by throwing; the test is then skipped with that
        // message instead of failing.
        GTEST_SKIP() << e.what();
    }
    const TnTest::TMeltCurves set = TnTest::ReadMeltCurves(file);
    // The loop over 96 wells and the index 95 below rely on this count.
    ASSERT_EQ(set.Wells.Curves.size(), 96u);
    // The plate has no standards: the automatic and the canonical grouping.
    for (TgrStandardMode mode : {smAutoGroup, smCanonicalGroup}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The melt range is taken from the first and last measured temperatures, so the programme
        // fits the readings written next.
        Intf<IEMRoot> root = PlateRunKit::NewMeltExperiment("C316 " + std::to_string(static_cast<int>(mode)), "HRM",
                                                            set.T.front(), set.T.back(), 10);
        PlateRunKit::WriteMeltReadings(root.get(), set.T, set.Wells.Curves);
        TScanningAnalysis* a = Filed(root, mode);
        ASSERT_NE(a, nullptr);
        for (std::int32_t p = 0; p < 96; ++p) EXPECT_EQ(Sample(a, p)->GetNormalizedCall(), MeltModel::mdcPositive) << p;
        TScanningAnalysis* back = Loaded(root.get());
        ASSERT_NE(back, nullptr);
        ExpectEqual(back, a, {0, 17, 50, 95});
    }
}

TEST_F(ScanningStore, TheTextExportWritesTheElevenTitlesAndOneLinePerSample) {
    TScanningAnalysis* a = Filed(SeededPlate("Plate X"), smAutoGroup);
    ASSERT_NE(a, nullptr);
    const AnalysisKit::TResultsExport exported = AnalysisKit::ExportResults(Store, "Scanning", Store.Temp.File("scan.txt"));
    ASSERT_TRUE(exported.Ready) << exported.Reason;
    EXPECT_EQ(exported.State, esDone);
    const std::string& text = exported.Text;
    const auto& lines = exported.Rows;
    // One title line and 96 sample lines make 97; the loop below indexes up to lines[96].
    ASSERT_EQ(lines.size(), 97u) << text;
    // The experiment's column, then the eleven titles.
    const std::vector<std::string> head(lines[0].begin() + 1, lines[0].end());
    EXPECT_EQ(head, (std::vector<std::string>{"\"Analysis Name\"", "Included", "Position", "\"Sample Name\"", "\"Group\"",
                                              "Resolution", "Score", "Manual Group", "\"Status Codes\"",
                                              "\"Status Description\"", "Call"}))
        << text;
    for (std::size_t p = 0; p < 96; ++p) {
        // The title line shifts the samples by one: well 0 is in lines[1], well 95 in lines[96].
        const std::vector<std::string>& row = lines[p + 1];
        ASSERT_GE(row.size(), 6u) << text;
        EXPECT_EQ(row[1], "\"Scan 1\"");
        // "Group" is title 4 counted from zero, and the experiment's column in front moves it to
        // cell 5. The quotes are part of the exported cell.
        EXPECT_EQ(row[5], "\"" + Sample(a, static_cast<std::int32_t>(p))->GetGroupName() + "\"") << text;
    }
}

} // namespace ScanningStoreTests
