// A "Tm Calling" analysis calculated on the real melt libraries and edited by hand, filed with its experiment on a
// Vantor4 daemon in the test's process (store database in a temporary folder, 127.0.0.1), loaded back by another
// client's session, and exported as text through the results exporter.

#include "analysis/framework/testsupport/ResultsExport.h"
#include "analysis/melting/tmcall/impZDMeltPeakService.h"
#include "analysis/melting/tmcall/testsupport/TmCallKit.h"
#include "model/samples/intMatLabService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TmCallStoreTests {

using namespace TmCallTests;
using namespace TmCallModel;

// Equal as the store's text keeps doubles (to about 15 digits).
::testing::AssertionResult Near(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " values, not " << b.size();
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::fabs(a[k] - b[k]) > 1e-12 * std::max(1.0, std::fabs(b[k])))
            return ::testing::AssertionFailure() << "value " << k << ": " << a[k] << " not " << b[k];
    return ::testing::AssertionSuccess();
}

class TmCallStore : public ::testing::Test {
protected:
    void SetUp() override {
        TKitRun::FilesReadings = true;
        Store.Start({"SummaryGenerator", "KORAL_MeltPeakService", "ResultsExporter"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        ResetMathBridgeForTests();
        Store.Framework.Manager->SetUsePackages(true);
        Store.Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Store.Framework.Manager->SetUsePackages(false);
        ASSERT_TRUE(Bridge);
    }
    void TearDown() override {
        Experiments.clear();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Store.Stop();
        TKitRun::FilesReadings = false;
    }
    // The experiment as another client's session loads it.
    Intf<IEMRoot> LoadStored(TEMExperiment* e) { return Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID())); }
    // A stored plate of four model wells with a calculated analysis; well 2 refitted by hand at its Tm.
    TEMMeltPeakAnalysis* FiledPlate(const std::string& name) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        Experiments.push_back(root);
        const std::vector<double> T = MeltAxis();
        WriteMeltReadings(e, T, ModelCurves(4, T));
        TEMMeltPeakAnalysis* a = AddTmCalling(e);
        EXPECT_NE(a, nullptr);
        a->SetName("Tm 1");
        a->Calculate(false);
        EXPECT_EQ(a->GetCalculationState(), csCalculated);
        a->TmsChanged({2}, {74.5});
        a->SetDisplayPeakWidth(true);
        a->SetAnalysisMethod(mamManual);
        e->SetisInitialized(true);
        Intf<IFolder> work = Store.Folder("Data/Work");
        EXPECT_TRUE(work && work->AddEntry(root.get(), "made"));
        EXPECT_TRUE(e->GetIsPersistent());
        return a;
    }
    ModelTest::TStoreHarness Store;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(TmCallStore, AnEditedAnalysisIsFiledAndLoadsBackEqualCalculatedAndWithItsDerivativeCurves) {
    TEMMeltPeakAnalysis* a = FiledPlate("Plate T");
    auto* e = ObjectOf<TKitExperiment>(Experiments.back());
    Intf<IEMRoot> loadedRoot = LoadStored(e);
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, e);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    auto* back = ObjectOf<TEMMeltPeakAnalysis>(loaded->GetAnalyses()->GetAnalyses(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCalculationState(), csCalculated);
    EXPECT_EQ(back->GetAnalysisMethod(), mamManual);
    EXPECT_TRUE(back->GetDisplayPeakWidth());
    EXPECT_EQ(back->GetFilterMethod(), mfNoShoulders);
    EXPECT_EQ(back->GetCalcPeakCount(), a->GetCalcPeakCount());
    ASSERT_EQ(Rtl::As<IEMList>(back->GetSampleList())->GetCount(), 4);
    for (std::int32_t p = 0; p < 4; ++p) {
        TMeltPeakAnalysisSample* s = PeakSample(a, p);
        TMeltPeakAnalysisSample* b = PeakSample(back, p);
        EXPECT_TRUE(Near(b->GetTms(), s->GetTms())) << p;
        EXPECT_TRUE(Near(b->GetAmounts(), s->GetAmounts())) << p;
        EXPECT_TRUE(Near(b->GetHeights(), s->GetHeights())) << p;
        EXPECT_TRUE(Near(b->GetWidths(), s->GetWidths())) << p;
        EXPECT_EQ(b->GetManualTms(), p == 2) << p;
        EXPECT_TRUE(Near(b->TmsUser(), s->TmsUser())) << p;
        EXPECT_EQ(b->GetStatusCodes(), p == 2 ? "*" : "") << p;
        EXPECT_EQ(b->GetCall(), s->GetCall()) << p;
        EXPECT_EQ(b->GetPeakIsShoulder(), s->GetPeakIsShoulder()) << p;
        // The derivative curves are not stored with the samples: the stored smoothing gives them back.
        EXPECT_EQ(b->GetDiffMeltingCurves().size(), 128u) << p;
        EXPECT_TRUE(Near(b->GetDiffMeltingCurves(), s->GetDiffMeltingCurves())) << p;
        EXPECT_TRUE(Near(b->GetMeltingCurve(), s->GetMeltingCurve())) << p;
    }
}

TEST_F(TmCallStore, TheTextExportWritesTheHeaderAndOneLinePerSampleWithManualTmsAndBlankZeros) {
    TEMMeltPeakAnalysis* a = FiledPlate("Plate X");
    const AnalysisKit::TResultsExport exported =
        AnalysisKit::ExportResults(Store, "Tm Peak Analysis", Store.Temp.File("tm.txt"));
    ASSERT_TRUE(exported.Ready) << exported.Reason;
    EXPECT_EQ(exported.State, esDone);
    const std::string& text = exported.Text;
    const auto& lines = exported.Rows;
    ASSERT_EQ(lines.size(), 5u) << text;
    // The header: the experiment's column, then the sheet's 38 cells.
    const std::vector<std::string>& head = lines[0];
    ASSERT_EQ(head.size(), 39u) << text;
    EXPECT_EQ(head[1], "\"Analysis Name\"");
    EXPECT_EQ(head[4], "\"Sample Name\"");
    EXPECT_EQ(head[5], "Tm1");
    EXPECT_EQ(head[10], "Tm6");
    EXPECT_EQ(head[11], "Width1");
    EXPECT_EQ(head[29], "Shoulder1");
    EXPECT_EQ(head[35], "Call");
    EXPECT_EQ(head[36], "ManualTms");
    EXPECT_EQ(head[38], "\"Status Desc\"");
    for (std::size_t p = 0; p < 4; ++p) {
        const std::vector<std::string>& row = lines[p + 1];
        SCOPED_TRACE(p);
        EXPECT_EQ(row[0], "\"Plate X\"");
        EXPECT_EQ(row[1], "\"Tm 1\"");
        EXPECT_EQ(row[3], std::to_string(p + 1)) << text;
        TMeltPeakAnalysisSample* s = PeakSample(a, static_cast<std::int32_t>(p));
        EXPECT_EQ(row[4], "\"" + s->GetName() + "\"");
        // Tms: the user's for the edited well, else every peak found; then the other lists. The row ends with
        // call, manual flag, codes and description.
        const std::vector<double> tms = p == 2 ? s->TmsUser() : s->TMeltAnalysisSample::GetTms();
        ASSERT_GE(row.size(), 5 + 5 * tms.size() + 4) << text;
        EXPECT_NEAR(std::stod(row[5]), tms[0], 1e-6);
        const std::string manual = row[row.size() - 3];
        EXPECT_EQ(manual == "1" || manual == "True" || manual == "true", p == 2) << manual;
        EXPECT_EQ(row[row.size() - 2], p == 2 ? "\"*\"" : "\" \"") << text;
    }
    // The edited well's shoulder cells are all false; its zero Tms (six user values, one placed) blank.
    const std::vector<std::string>& edited = lines[3];
    const std::size_t n = PeakSample(a, 2)->TmsUser().size();
    ASSERT_EQ(n, 6u);
    for (std::size_t k = 1; k < n; ++k) EXPECT_EQ(edited[5 + k], " ") << k; // the summary's blank
    for (std::size_t k = 0; k < n; ++k) {
        const std::string flag = edited[5 + 4 * n + k];
        EXPECT_TRUE(flag == "0" || flag == "False" || flag == "false") << flag;
    }
}

} // namespace TmCallStoreTests
