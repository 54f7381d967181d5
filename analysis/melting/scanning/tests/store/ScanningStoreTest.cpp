// A "Gene Scanning" analysis calculated on the real scanning libraries in the automatic, internal-standard and
// canonical modes, filed with its experiment on a Vantor4 daemon in the test's process (store database in a
// temporary folder, 127.0.0.1), loaded back by another client's session with its curves recomputed on demand, and
// exported as text through the results exporter.

#include "analysis/framework/testsupport/ResultsExport.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/melting/scanning/impScanningAnalysis.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/testsupport/PlateCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ScanningStoreTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace GroupingModel;
using namespace ScanModel;

class ScanningStore : public ::testing::Test {
protected:
    void SetUp() override {
        TKitRun::FilesReadings = true;
        Store.Start({"SummaryGenerator", "KORAL_ScanningService", "ResultsExporter"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ResetMathBridgeForTests();
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
        intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(Schema()->FindObjectClass("Scanning").get(),
                                                                "Kit Scanning", "AnlsKitExperiment", {});
    }
    void TearDown() override {
        Experiments.clear();
        intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType("Scanning", "Kit Scanning");
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
        TKitRun::FilesReadings = false;
    }
    Intf<IEMRoot> LoadStored(TEMExperiment* e) { return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID())); }
    // A stored plate of two genotypes 2 degrees apart, wells 0 and 1 melt standards, well 2 a negative control
    // without a melt; the analysis calculated in the mode.
    TScanningAnalysis* FiledPlate(const std::string& name, TgrStandardMode mode) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        std::vector<double> T;
        for (std::size_t k = 0; k < 151; ++k) T.push_back(65.0 + 0.2 * static_cast<double>(k));
        std::vector<std::vector<double>> curves;
        for (std::size_t p = 0; p < 12; ++p)
            curves.push_back(p == 2 ? std::vector<double>(T.size(), 0.02)
                                    : TnTest::MeltModel::Curve({{p % 2 ? 81.0 : 79.0, 0.8, 1.0}}, T, unsigned(p + 1), 0.0005));
        WriteMeltReadings(e, T, curves);
        for (std::int32_t c = 0; c < 3; ++c)
            for (std::int32_t p : {0, 1, 2}) {
                Intf<ISampleInfo> info = e->GetAnalysisAndSampleInfo()->GetSampleInfo(p);
                Rtl::As<IGroupingSampleTypeProperty>(info->PropertyByType("Scanning Sample Type", c))
                    ->SetSampleType(p == 2 ? mstNegControl : mstMeltStd);
                if (p < 2)
                    Rtl::As<IGenotypeSampleProperty>(info->PropertyByType("Scanning Genotype", c))
                        ->SetText(p == 0 ? "low" : "high");
            }
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("Scanning").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        auto* a = ObjectOf<TScanningAnalysis>(e->AddAnalysis(Schema()->FindObjectClass("Scanning").get(), setup.get()));
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        a->SetName("Scan 1");
        a->Prepare();
        a->SetStandardMode(mode);
        a->Calculate(false);
        EXPECT_EQ(a->GetCalculationState(), csCalculated)
            << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : std::string());
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        EXPECT_TRUE(work && work->AddEntry(root.get(), "made"));
        EXPECT_TRUE(e->GetIsPersistent());
        return a;
    }
    static TScanningSample* Sample(TScanningAnalysis* a, std::int32_t i) {
        return ObjectOf<TScanningSample>(a->GetSampleList()->GetSample(i));
    }
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(ScanningStore, EachModeIsFiledAndLoadsBackEqualWithItsCurvesRecomputedWhenRead) {
    for (TgrStandardMode mode : {smAutoGroup, smUseInternal, smCanonicalGroup}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TScanningAnalysis* a = FiledPlate("Plate " + std::to_string(static_cast<int>(mode)), mode);
        ASSERT_NE(a, nullptr);
        auto* e = ObjectOf<TKitExperiment>(Experiments.back());
        Intf<IEMRoot> loadedRoot = LoadStored(e);
        auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
        auto* back = ObjectOf<TScanningAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetCalculationState(), csCalculated);
        EXPECT_EQ(back->GetStandardMode(), mode);
        EXPECT_EQ(back->GetBasisPosition(), a->GetBasisPosition());
        EXPECT_EQ(back->GetSensitivity(), a->GetSensitivity());
        // The windows come back as the very doubles that were filed.
        EXPECT_EQ(back->GetPremeltMinTemp(), a->GetPremeltMinTemp());
        EXPECT_EQ(back->GetPremeltMaxTemp(), a->GetPremeltMaxTemp());
        EXPECT_EQ(back->GetPostmeltMinTemp(), a->GetPostmeltMinTemp());
        EXPECT_EQ(back->GetPostmeltMaxTemp(), a->GetPostmeltMaxTemp());
        EXPECT_EQ(back->GetTmShiftLevel(), a->GetTmShiftLevel());
        ASSERT_EQ(Rtl::As<IEMList>(back->GetSampleList())->GetCount(), 12);
        for (std::int32_t p = 0; p < 12; ++p) {
            EXPECT_EQ(Sample(back, p)->GetGroupName(), Sample(a, p)->GetGroupName()) << p;
            EXPECT_EQ(Sample(back, p)->GetNormalizedCall(), Sample(a, p)->GetNormalizedCall()) << p;
            EXPECT_EQ(Sample(back, p)->GetIsStandard(), Sample(a, p)->GetIsStandard()) << p;
        }
        // The controls and standards as the modes treat them: the negative control is negative.
        EXPECT_EQ(Sample(a, 2)->GetNormalizedCall(), MeltModel::mdcNegative);
        EXPECT_TRUE(Sample(a, 2)->GetIsNegative());
        if (mode == smUseInternal) {
            EXPECT_EQ(Rtl::As<IEMNamedObject>(Sample(a, 0)->GetGroup())->GetName(), "low");
            EXPECT_EQ(Rtl::As<IEMNamedObject>(Sample(a, 1)->GetGroup())->GetName(), "high");
        }
        if (mode == smCanonicalGroup) {
            EXPECT_EQ(Rtl::As<IEMNamedObject>(back->GetGroups()->GetItems(0))->GetName(), "Common");
        }
        // The curves are not stored: reading one computes the chain again.
        const std::vector<double> shifted = Sample(back, 3)->GetShiftedCurve();
        ASSERT_FALSE(shifted.empty());
        // Windows and readings as filed, the chain computes the very same curves again.
        for (std::int32_t p : {0, 3, 4, 11}) {
            EXPECT_EQ(Sample(back, p)->GetShiftedTemps(), Sample(a, p)->GetShiftedTemps()) << p;
            EXPECT_EQ(Sample(back, p)->GetShiftedCurve(), Sample(a, p)->GetShiftedCurve()) << p;
        }
    }
}

TEST_F(ScanningStore, TheTextExportWritesTheElevenTitlesAndOneLinePerSample) {
    TScanningAnalysis* a = FiledPlate("Plate X", smAutoGroup);
    ASSERT_NE(a, nullptr);
    const AnalysisKit::TResultsExport exported = AnalysisKit::ExportResults(Store, "Scanning", Store.Temp.File("scan.txt"));
    ASSERT_TRUE(exported.Ready) << exported.Reason;
    EXPECT_EQ(exported.State, esDone);
    const std::string& text = exported.Text;
    const auto& lines = exported.Rows;
    ASSERT_EQ(lines.size(), 13u) << text;
    // The experiment's column, then the eleven titles.
    const std::vector<std::string> head(lines[0].begin() + 1, lines[0].end());
    EXPECT_EQ(head, (std::vector<std::string>{"\"Analysis Name\"", "Included", "Position", "\"Sample Name\"", "\"Group\"",
                                              "Resolution", "Score", "Manual Group", "\"Status Codes\"",
                                              "\"Status Description\"", "Call"}))
        << text;
    for (std::size_t p = 0; p < 12; ++p) {
        const std::vector<std::string>& row = lines[p + 1];
        ASSERT_GE(row.size(), 6u) << text;
        EXPECT_EQ(row[1], "\"Scan 1\"");
        EXPECT_EQ(row[5], "\"" + Sample(a, static_cast<std::int32_t>(p))->GetGroupName() + "\"") << text;
    }
}

} // namespace ScanningStoreTests
