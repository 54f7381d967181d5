// The second-derivative analysis's report with the application's report service: the registrations and their
// removal, the section's sub-sections in their order before the common analysis ones, and a 96-well plate the
// real libraries calculated printed to a PDF with its concentrations; the query of the external standard curve's
// name, alone and inside the experiment search.

#include "analysis/quantification/absquant/views/AbsQuantReport.h"
#include "analysis/quantification/absquant/views/impQuantUserQuery.h"

#include "analysis/framework/impAnlsStat.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/quantification/quant/views/uBaseQuantComps.h"
#include "foundation/framework/system/intSchema.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace AbsQuantViewsTests {

using namespace AbsQuantViews;
using namespace BaseViews;
using namespace QuantViewsKit;

// The kit hands out analyses by their quantification interface, while the report service takes the
// root interface, hence this conversion in the tests below.
Intf<IEMRoot> RootOf(IBaseQuantAnalysis* a) { return Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(a)); }

// Gives each test a report service and a started framework. Registering the report is left to the
// test itself, so that a test can also look at the service before and after.
class AbsQuantReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The service is loaded into the framework's harness before the framework starts. A failed
        // ASSERT here keeps the test body from running, but TearDown still runs.
        Reports = ReportsTestSupport::LoadReportService(Framework.Harness);
        ASSERT_TRUE(Reports);
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
    }
    void TearDown() override {
        Pump();
        // This may be the second removal, since the first test already unregisters, or may get a
        // null service after a failed SetUp. The null check in UnregisterAbsQuantReport covers the
        // latter.
        UnregisterAbsQuantReport(Reports.get());
        // The fixture's own reference is dropped only after the removal, which still needs the
        // service.
        Reports = nullptr;
        TReportBuilderIntf::ClearReportDirectory();
    }
    std::vector<std::pair<std::string, std::string>> Registered() {
        return ReportsTestSupport::RegisteredSubSections(Reports.get());
    }
    static std::vector<std::string> NamesOf(const std::vector<Intf<IEMSubSection>>& subs) {
        std::vector<std::string> names;
        for (const Intf<IEMSubSection>& s : subs) names.push_back(s->GetName());
        return names;
    }

    // Declared before Reports and so destroyed after it: the service's reference goes while the
    // harness that loaded it still exists.
    TQuantFramework Framework;
    Intf<IEMReportService> Reports;
};

TEST_F(AbsQuantReportTest, TheSectionGetsItsSixSubSectionsInOrderBeforeTheCommonOnesUntilUnregistered) {
    RegisterAbsQuantReport(Reports.get());
    // The first designer belongs to this analysis; the second comes from the shared quantification
    // registration that RegisterAbsQuantReport calls, so both paths are checked.
    EXPECT_TRUE(Reports->GetChartDesignIntf(AbsQuantCurveDesignerName));
    EXPECT_TRUE(Reports->GetChartDesignIntf(QuantViews::QuantStdCurveDesignerName));
    EXPECT_FALSE(Reports->GetClassFields(QuantViews::QuantSampleClassName).empty());
    // Six sub-sections of the section itself, then the three that RegisterAnalysisCommon adds.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Settings", "AbsQuantAnalysisResultsHeader.rtm"},
        {"Sample Settings", "QuantSampleSettings.rtm"},
        {"Results", "QuantAnalysisResults.rtm"},
        {"Statistics", "QuantStats.rtm"},
        {"Amplification Curves", "AbsQuantAmpCurveChart.rtm"},
        {"Standard Curve", "QuantStdCurveChart.rtm"},
        {"Analysis Header", "AnalysisHeader.rtm"},
        {"Subset", "AnalysisSubset.rtm"},
        {"Analysis Notes", "AnalysisNotes.rtm"},
    };
    // Comparing the whole vectors checks the order and the template names, and that there is no
    // tenth entry.
    EXPECT_EQ(Registered(), expected);
    // Every template the section names is shipped and reads.
    for (const auto& [name, file] : expected)
        EXPECT_TRUE(std::filesystem::exists(ReportsTestSupport::TemplateFolder() + file)) << file;

    // A report of an analysis: the sample settings take themselves out, the rest keep their order; the header
    // and the standard-curve chart read the analysis, the results its samples.
    IBaseQuantAnalysis* a = Framework.NewAnalysis(3);
    // The service picks the object interface by the analysis it is given; the cast below shows
    // that it is the class registered under this section's name.
    Intf<IEMReportObjectIntf> intf = Reports->GetObjectIntf(RootOf(a).get());
    ASSERT_TRUE(intf);
    EXPECT_NE(dynamic_cast<TAbsQuantIntf*>(intf.get()), nullptr);
    Intf<IEMReport> report;
    Reports->GetReport(RootOf(a).get(), report);
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->GetSections().empty());
    Intf<IEMSection> section = report->GetSections()[0];
    EXPECT_EQ(section->GetSectionClassName(), AbsQuantSectionName);
    // The analysis report puts the common header and subset first; the section's own keep their order.
    const std::vector<std::string> printed = NamesOf(section->GetSubSections());
    // The expected list without "Sample Settings", which takes itself out of this report.
    const std::vector<std::string> own = {"Settings", "Results", "Statistics", "Amplification Curves", "Standard Curve"};
    std::vector<std::string> order;
    for (const std::string& name : printed)
        if (std::find(own.begin(), own.end(), name) != own.end()) order.push_back(name);
    // The common sub-sections were filtered out above, so this compares only the relative order of
    // the section's own five and not their absolute places.
    EXPECT_EQ(order, own);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "Sample Settings"), 0);
    // Five of its own and three common ones make eight, so an unexpected extra sub-section fails
    // here even though the filter above would hide it.
    EXPECT_EQ(printed.size(), own.size() + 3) << "with the analysis header, the subset and the notes";
    // Only the sub-section "Settings" is held to having no children; for others the second half of
    // the condition is true.
    for (const Intf<IEMSubSection>& s : section->GetSubSections())
        EXPECT_TRUE(NamesOf(s->GetSubSections()).empty() || s->GetName() != "Settings")
            << "the sample settings are gone from under the header";
    // The report is let go before its section is unregistered, so no report built from the
    // registrations outlives them here.
    report = nullptr;

    UnregisterAbsQuantReport(Reports.get());
    EXPECT_FALSE(Reports->GetChartDesignIntf(AbsQuantCurveDesignerName));
    EXPECT_FALSE(Reports->GetChartDesignIntf(QuantViews::QuantStdCurveDesignerName));
    // The analysis is still alive at this point, so the missing interface is due to the removal
    // and not to a missing object.
    EXPECT_FALSE(Reports->GetObjectIntf(RootOf(a).get()));
    EXPECT_TRUE(Registered().empty());
}

// Runs the whole path from a calculated plate through the report templates and the PDF export,
// then reads the text back from the file and compares it with the values of the model.
TEST_F(AbsQuantReportTest, ANinetySixWellPlatePrintsToAPdfWithItsConcentrations) {
    TnTest::TempFolder folder;
    RegisterAbsQuantReport(Reports.get());
    // The exporter lives in a package of its own, which has to be loaded before its service can be
    // asked for.
    Intf<IReportExportSvc> exporter = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    IBaseQuantAnalysis* a = Framework.NewCalculatedPlate(96, 12);
    ASSERT_NE(a, nullptr);
    // Without a valid curve there would be no concentrations to look for; the curve's type and
    // state are printed to tell why it failed.
    ASSERT_TRUE(a->GetStandardCurve()->GetIsValid()) << int(a->GetStandardCurve()->GetCurveType()) << " "
                                                     << int(a->GetStandardCurve()->GetState());
    // The plate's experiment is taken as the last object the framework keeps, so nothing may be
    // added to Keep between making the plate and this line.
    auto* e = dynamic_cast<TKitExperiment*>(Framework.Keep.back()->GetObject());
    ASSERT_NE(e, nullptr);
    Rtl::As<AnalysisModel::IReportSubsetAware>(RootOf(a))->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    Intf<IEMReport> report;
    Reports->GetReport(RootOf(a).get(), report);
    ASSERT_TRUE(report);
    // Every sub-section is selected so that the text checks below do not depend on which ones a
    // report selects by default.
    for (const Intf<IEMSection>& section : report->GetSections())
        for (const Intf<IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
    // The report has to be generated before the exporter is given it.
    Rtl::As<IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("absquant.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    std::string text = ReportsTestSupport::PdfText(file);
    // The fonts' ligatures of "fi" and "ffi" as letters.
    for (const auto& [ligature, letters] : {std::pair<const char*, const char*>{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x83", "ffi"}})
        for (std::size_t at; (at = text.find(ligature)) != std::string::npos;) text.replace(at, 3, letters);
    // The sections in their order.
    std::size_t at = 0;
    // Each search starts where the previous title was found, so a title that appears only earlier
    // in the text counts as missing. That is how the order is checked.
    for (const char* title : {"Absolute Quantification Settings", "Filter Combination", "Quantification Results",
                              "Replicate Statistics", "Amplification Curves", "Standard Curve"}) {
        const std::size_t found = text.find(title, at);
        ASSERT_NE(found, std::string::npos) << title << "\n" << text;
        at = found;
    }
    EXPECT_NE(text.find(a->GetChannelRatio()->AsString()), std::string::npos);
    // Each sample's calculated concentration as the tables show it, the first, a middle and the last well.
    for (std::int32_t row : {0, 13, 47, 95}) {
        // Rows count from 0, so 95 is the last of the 96 wells.
        Intf<QuantModel::IQuantAnalysisSample> sample = a->GetQuantSample(row);
        const std::string conc = QuantViews::ConcDisplayText(sample->GetCalculatedConcentration());
        ASSERT_FALSE(conc.empty()) << row;
        // The display text may be padded on the left; the padding is cut off, since the PDF text
        // need not keep it.
        EXPECT_NE(text.find(conc.substr(conc.find_first_not_of(' '))), std::string::npos) << row << " " << conc;
    }
    // The replicate pairs' statistics, and the curve's statistics beside its chart.
    Intf<IEMList> stats = Rtl::As<IEMList>(a->GetStatistics());
    // The fixed count makes index 41 below the last statistic, which shows that the table was
    // printed to its end.
    ASSERT_EQ(stats->GetCount(), 42);
    EXPECT_NE(text.find(Rtl::As<AnalysisModel::IAnlsStatistic>(stats->GetItems(41))->GetSampleIDs()), std::string::npos);
    Rtl::TStringList lines;
    a->GetStandardCurve()->ShowStats(&lines);
    ASSERT_GT(lines.Count(), 1);
    // Counts the matching lines, so that the loop cannot pass without having compared anything.
    int efficiency = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        // A search backwards from position 0 can match only at the start, so this skips lines that
        // do not begin with "Efficiency:".
        if (lines.Strings(i).rfind("Efficiency:", 0) != 0) continue;
        ++efficiency;
        EXPECT_NE(text.find(lines.Strings(i)), std::string::npos) << text;
    }
    EXPECT_EQ(efficiency, 1);
    report = nullptr;
    std::filesystem::create_directories("screenshots/absquant");
    // Keeps a copy outside the temporary folder, relative to the working directory; overwriting
    // lets the test run again over an earlier copy.
    std::filesystem::copy_file(file, "screenshots/absquant/report.pdf", std::filesystem::copy_options::overwrite_existing);
}

// ---- The name query

TEST(QuantStdNameQuery, AnyOrNoNameGivesNoQueryAWildcardALikeAndTheNameStaysAValue) {
    Intf<IStdNameUserQueryTool> tool(Rtl::New<TQuantStdNameQuery>());
    EXPECT_FALSE(tool->GetStandardNameQuery(""));
    EXPECT_FALSE(tool->GetStandardNameQuery("Any"));
    struct TCase {
        const char* Name;
        const char* Query;
    };
    // "any" in lower case is an ordinary name, so the special word is matched with its case. The
    // last name contains markup: it comes out escaped inside the value element and cannot close it
    // or add a term.
    for (const TCase& c : {TCase{"Curve A", "<eq><tag>AbsQuantExtStdCurve</tag><value>Curve A</value></eq>"},
                           TCase{"Cur*", "<like><tag>AbsQuantExtStdCurve</tag><value>Cur*</value></like>"},
                           TCase{"any", "<eq><tag>AbsQuantExtStdCurve</tag><value>any</value></eq>"},
                           TCase{"</value><or>", "<eq><tag>AbsQuantExtStdCurve</tag><value>&lt;/value&gt;&lt;or&gt;</value></eq>"}}) {
        Intf<BaseStore::IBaseQuery> q = tool->GetStandardNameQuery(c.Name);
        ASSERT_TRUE(q) << c.Name;
        EXPECT_EQ(q->GetQueryString(), c.Query);
    }
}

TEST(QuantStdNameQuery, TheSchemaKnowsTheToolAndTheExperimentSearchAsksIt) {
    TQuantFramework framework;
    Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(QuantStdQueryToolName);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "Quant Standard Query Tool");
    EXPECT_EQ(cls->GetCategory(), "QueryTool");
    // Creating the object through the schema shows that the registered class can be built by its
    // name and offers the interface the search asks for.
    Intf<Rtl::IInterface> made = BaseRuntime::Schema()->CreateObject(cls.get(), nullptr, "");
    EXPECT_TRUE(Rtl::Supports<IStdNameUserQueryTool>(made));
    // The experiment search finds it among the schema's query tools.
    Intf<BaseRuntime::IObjectClassList> tools = BaseRuntime::Schema()->GetObjectClassList("QueryTool");
    bool listed = false;
    // A missing list ends the loop at once and leaves listed false, so the test fails at the
    // expectation below instead of on a null pointer.
    for (std::int32_t i = 0; tools && i < tools->GetCount(); ++i)
        listed = listed || tools->GetObjectClassItems(i)->GetName() == QuantStdQueryToolName;
    EXPECT_TRUE(listed);
}

} // namespace AbsQuantViewsTests
