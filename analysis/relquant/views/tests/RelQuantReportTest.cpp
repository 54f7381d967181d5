// The relative quantification report with the application's report service: the sections of both analysis
// types and their removal, the bar chart paged by ten in-chart results through the chart wrapper, the sections of
// the genes' quantification analyses nested into the analysis' section, every additional column of the sources,
// the standard-name query, and a report printed to a PDF with its pairings and ratios.

#include "analysis/quantification/absquant/views/AbsQuantReport.h"
#include "analysis/relquant/views/RelQuantComps.h"
#include "analysis/relquant/views/RelQuantReport.h"
#include "analysis/relquant/views/impRelQuantUserQuery.h"
#include "analysis/relquant/testsupport/RelQuantViewsKit.h"
#include "model/uZDutils.h"
#include "platform/testsupport/TempFolder.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace RelQuantReportTests {

using namespace BaseViews;
using namespace RelQuantViews;
using namespace RelQuantViewsKit;
using BaseModel::uZDutils::ztFormatFloat;

// Runs the report service over analyses built by the test framework and checks the registered
// sections, the section tree of a report, the values of the object sources and the text of a
// printed PDF. SetUp loads the service and registers the report; AnalysisWith fills an analysis'
// report results, and SectionOf asks the service for the section made from them. TearDown takes
// the registrations back before it lets the service go. The query tool's test at the end stands
// outside the fixture and starts a framework of its own.
Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return Rtl::Supports<IEMRoot>(x); }

class RelQuantReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reports = ReportsTestSupport::LoadReportService(Framework.Harness);
        ASSERT_TRUE(Reports);
        Framework.Start();
        RegisterRelQuantReport(Reports.get());
    }
    void TearDown() override {
        Pump();
        // One test has already unregistered the report by itself, so this call must also work a
        // second time.
        UnregisterRelQuantReport(Reports.get());
        // Only the test of the nested sections registers this report. Taking it back here covers
        // that test even when it stops early.
        AbsQuantViews::UnregisterAbsQuantReport(Reports.get());
        // The service is let go before the report directory is cleared and before the framework is
        // destroyed.
        Reports = nullptr;
        TReportBuilderIntf::ClearReportDirectory();
    }
    std::vector<std::pair<std::string, std::string>> Registered() {
        return ReportsTestSupport::RegisteredSubSections(Reports.get());
    }
    // An analysis whose report results hold n in-chart results (and one out of the chart), under pairings P1 ..
    TRelQuantAnalysis* AnalysisWith(int inChart) {
        TRelQuantAnalysis* a = Framework.NewAnalysis(ctLinear, {doConcRatio, doNormRatio});
        // There are three pairings at most. With 25 results, those from P4 on carry the name of a
        // pairing that the analysis does not list.
        for (int i = 0; i < std::min(inChart, 3); ++i) {
            Intf<IRelQuantPairing> p = a->CreatePairing("P" + std::to_string(i + 1));
            a->GetPairings()->GetEMList()->Add(RootOf(p.get()).get(), true);
        }
        std::vector<TRatio> ratios;
        // The values grow with i, so the results can be told apart: P1 has the ratios 1.5 and 2.5,
        // P2 has 2.5 and 3.5.
        for (int i = 0; i < inChart; ++i) ratios.push_back({"P" + std::to_string(i + 1), rsValid, 1.5 + i, 0.25, rsValid, 2.5 + i, 0.5});
        // This result comes on top of the n and must not be counted when the chart is paged: ten
        // results in the chart still make one page.
        ratios.push_back({"Out", rsValid, 9, 0, rsNone, 0, 0, false});
        // The ratios go into the analysis' own list of report results, the one a report reads, and
        // not into a new list.
        Framework.Results(ratios, a->GetReportResults().get(), a);
        return a;
    }
    // The report comes back through the reference, so the caller holds it while it works with the
    // section. The result is null when there is no report or the report has no section.
    Intf<IEMSection> SectionOf(TRelQuantAnalysis* a, Intf<IEMReport>& report) {
        Reports->GetReport(RootOf(static_cast<IRelQuantAnalysis*>(a)).get(), report);
        if (!report || report->GetSections().empty()) return nullptr;
        return report->GetSections()[0];
    }
    // Looks only at the direct subsections and returns the first one of the class, or null. The
    // pages of the bar chart have the same class as the chart but lie one level deeper, so they
    // are not found by mistake.
    static Intf<IEMSubSection> SubOf(IEMSection* section, const std::string& cls) {
        for (const Intf<IEMSubSection>& s : section->GetSubSections())
            if (s->GetSubSectionClassName() == cls) return s;
        return nullptr;
    }

    // Declared before Reports and so destroyed after it.
    TViewsFramework Framework;
    Intf<IEMReportService> Reports;
};

TEST_F(RelQuantReportTest, BothTypesGetTheirSectionsAndUnregisteringTakesBackEveryEntry) {
    // The list is compared as a whole, so the order of the entries counts as well as their names
    // and templates.
    const std::vector<std::pair<std::string, std::string>> own = {
        {"Settings", "RelQuantSettings.rtm"},          {"Calibrators", "RelQuantRefCalibrators.rtm"},
        {"Target Names", "RelQuantTargetNames.rtm"},   {"Pairings", "RelQuantPairing.rtm"},
        {"Pairing Samples", "RelQuantPairingSamples.rtm"}, {"Results", "RelQuantGroupResultsSummary.rtm"},
        {"Results Bar Chart", "RelQuantBarChart.rtm"}, {"Analysis Header", "AnalysisHeader.rtm"},
        {"Analysis Notes", "AnalysisNotes.rtm"}};
    EXPECT_EQ(Registered(), own) << "the pairing samples under the pairings, no subset section";
    // Both analysis types register these entries and the list shows each of them once. Removing
    // those of one type therefore leaves the list as it was.
    Reports->UnregisterSection(RelQuantReportClass);
    EXPECT_EQ(Registered(), own) << "EasyRelQuant has entries of its own";
    for (const auto& [name, file] : own)
        EXPECT_TRUE(std::filesystem::exists(ReportsTestSupport::TemplateFolder() + file)) << file;
    // The blank template belongs to no entry of its own. It serves the sections that only hold
    // others, such as a paged bar chart, and so is checked apart.
    EXPECT_TRUE(std::filesystem::exists(ReportsTestSupport::TemplateFolder() + BlankTemplate));
    EXPECT_TRUE(Reports->GetChartDesignIntf(BarChartDesignerName));
    EXPECT_EQ(Reports->GetClassFields("RQResult"), ResultColumns);
    EXPECT_EQ(Reports->GetClassFields("RQSettings"), SettingsColumns);
    EXPECT_EQ(Reports->GetClassFields("RQCalibratorInfo"), CalibratorColumns);
    EXPECT_EQ(Reports->GetClassFields("SampleInfo"), PairingColumns);
    TRelQuantAnalysis* a = AnalysisWith(1);
    // The service picks the report interface by the object it is given; the cast below shows that
    // a relative quantification gets its own.
    Intf<IEMReportObjectIntf> intf = Reports->GetObjectIntf(RootOf(static_cast<IRelQuantAnalysis*>(a)).get());
    EXPECT_NE(dynamic_cast<TRelQuantReportIntf*>(intf.get()), nullptr);
    // The interface is released before the registration it came from is taken back.
    intf = nullptr;
    UnregisterRelQuantReport(Reports.get());
    EXPECT_TRUE(Registered().empty()) << "the entries of EasyRelQuant go as well";
    EXPECT_FALSE(Reports->GetChartDesignIntf(BarChartDesignerName));
    EXPECT_TRUE(Reports->GetClassFields("RQResult").empty());
    EXPECT_FALSE(Reports->GetObjectIntf(RootOf(static_cast<IRelQuantAnalysis*>(a)).get()));
}

TEST_F(RelQuantReportTest, TheBarChartIsPagedByTenInChartResults) {
    struct TCase {
        int InChart;
        std::vector<int> Pages;
    };
    // 25 results fill two pages and leave 5 for a third, while 20 fill exactly two, with no empty
    // page after them. Without any result in the chart there is no page at all.
    for (const TCase& c : {TCase{25, {10, 10, 5}}, TCase{20, {10, 10}}, TCase{10, {10}}, TCase{0, {}}}) {
        TRelQuantAnalysis* a = AnalysisWith(c.InChart);
        Intf<IEMReport> report;
        Intf<IEMSection> section = SectionOf(a, report);
        ASSERT_TRUE(section) << c.InChart;
        Intf<IEMSubSection> chart = SubOf(section.get(), BarChartSubSectionClass);
        ASSERT_TRUE(chart) << c.InChart;
        const std::vector<Intf<IEMSubSection>> pages = chart->GetSubSections();
        ASSERT_EQ(pages.size(), c.Pages.size()) << c.InChart;
        // When there are pages, the chart's section is only their holder and prints blank, while
        // each page takes over the chart template. Without pages the section keeps the template
        // itself.
        EXPECT_EQ(chart->GetReportName(), c.Pages.empty() ? "RelQuantBarChart.rtm" : BlankTemplate) << c.InChart;
        ASSERT_TRUE(chart->GetObjectSource()) << "the chart itself over the analysis";
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const Intf<IEMSubSection>& page = pages[k];
            // The tag tells the pages apart, as they share name, class and template; it is the
            // page number, counted from 0, plus BarChartPageTag.
            EXPECT_EQ(page->GetTag(), static_cast<std::int32_t>(k) + BarChartPageTag);
            EXPECT_EQ(page->GetReportName(), "RelQuantBarChart.rtm");
            EXPECT_EQ(page->GetName(), chart->GetName());
            EXPECT_EQ(page->GetSubSectionClassName(), BarChartSubSectionClass);
            // The user selects the bar chart as a whole and is not offered its single pages.
            EXPECT_FALSE(page->GetUserSelectable());
            // The way from a page to its data: the page's object source has a source object, whose
            // data object is the wrapper. The wrapper knows the analysis and the page number and
            // gives out just the results of that page.
            auto* source = dynamic_cast<ViewKit::TQblBasePAObjectSource*>(page->GetObjectSource()->GetSourceObject());
            ASSERT_NE(source, nullptr);
            Intf<IRelQuantChartWrapper> wrapper = Rtl::Supports<IRelQuantChartWrapper>(source->GetDataObject());
            ASSERT_TRUE(wrapper) << k;
            EXPECT_EQ(wrapper->GetPage(), static_cast<std::int32_t>(k));
            EXPECT_EQ(wrapper->GetAnalysis().get(), static_cast<IRelQuantAnalysis*>(a));
            ASSERT_EQ(wrapper->GetResults()->GetCount(), c.Pages[k]) << c.InChart << " " << k;
            EXPECT_EQ(wrapper->GetResults(), wrapper->GetResults()) << "made once";
            // Page k starts with result k * 10 + 1, so the three pages of 25 results start with
            // P1, P11 and P21.
            EXPECT_EQ(wrapper->GetResults()->GetResults(0)->GetPairingName(), "P" + std::to_string(k * 10 + 1));
        }
    }
}

TEST_F(RelQuantReportTest, TheGenesQuantificationSectionsAreNestedIntoTheAnalysisSection) {
    // The sections of the genes come from this report, so it has to be registered before the
    // section is asked for.
    AbsQuantViews::RegisterAbsQuantReport(Reports.get());
    TKitExperiment* e = Framework.NewExperiment();
    TRelQuantAnalysis* a = AnalysisWith(2);
    a->SetExpData(e);
    Framework.AddGene(a, e, "Gene A", dtTarget, {0, 1, 2});
    Framework.AddGene(a, e, "Gene B", dtReference, {5, 6});
    Intf<IEMReport> report;
    Intf<IEMSection> section = SectionOf(a, report);
    ASSERT_TRUE(section);
    EXPECT_EQ(report->GetSections().size(), 1u) << "the genes' sections are inside, not beside";
    std::vector<Intf<IEMSubSection>> nested;
    // A nested section is known by the start of its description; rfind at position 0 matches there
    // or not at all.
    for (const Intf<IEMSubSection>& s : section->GetSubSections())
        if (s->GetDescription().rfind("Subordinate ", 0) == 0) nested.push_back(s);
    ASSERT_EQ(nested.size(), 2u) << "one per gene";
    for (const Intf<IEMSubSection>& s : nested) {
        EXPECT_EQ(s->GetReportName(), BlankTemplate);
        // Unlike the pages of the bar chart, these sections are offered to the user for selection.
        EXPECT_TRUE(s->GetUserSelectable());
        Intf<BaseRuntime::IObjectClass> type = a->GetQuantType();
        // The description uses the text of the type object, or the analysis' own text when there
        // is no such object.
        EXPECT_EQ(s->GetDescription(), "Subordinate " + (type ? type->GetDescription() : a->GetQuantTypeDesc()));
        // The holder prints blank; what the user sees are the quantification's own sections, which
        // have moved inside it under their usual names.
        const std::vector<Intf<IEMSubSection>> moved = s->GetSubSections();
        ASSERT_FALSE(moved.empty());
        std::vector<std::string> names;
        for (const Intf<IEMSubSection>& m : moved) names.push_back(m->GetName());
        EXPECT_NE(std::find(names.begin(), names.end(), "Results"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "Amplification Curves"), names.end());
    }
}

TEST_F(RelQuantReportTest, EveryAdditionalColumnOfTheResultsAndSettingsSources) {
    TRelQuantAnalysis* a = Framework.NewAnalysis(ctLinear, {doConcRatio, doRatioSTD});
    // The median is set first and the mean further down, so that the column is seen to change.
    a->SetStatMethod(QuantModel::qsMedian);
    Intf<IRelQuantResultList> list = Framework.Results({{"P1", rsValid, 1.5, 0.25, rsUncertain, 3, 0.5}}, nullptr, a);
    // This becomes row 1, after P1 in row 0. The crossing points and their deviations differ from
    // each other, so a mix-up of target and reference would show.
    Intf<TChartResult> result = Framework.NewResult({"P1", rsValid, 1.5, 0.25}, a);
    result->Correction = 1;
    result->Multiplication = 2;
    result->SetTargetCP(22.5);
    result->SetTargetCPSTD(0.25);
    result->SetReferenceCP(20);
    result->SetReferenceCPSTD(0.125);
    result->SetReferenceCall(QuantModel::gcPositive);
    result->SetTargetCall(QuantModel::gcPositive);
    list->GetEMList()->Add(RootOf(static_cast<IRelQuantResult*>(result.get())).get(), true);
    list->GetEMList()->Add(Framework.Keep.front().get(), false); // not a result: the analysis itself
    auto* source = Rtl::New<TRelQuantResultsObjectSource>(nullptr);
    source->SetMetaClassName(ResultsMetaClass);
    source->SetEMList(list->GetEMList().get());
    source->SetActive(true);
    // The columns of the base come on top of the additional ones, and the total is checked against
    // both below.
    const int base = source->GetBaseCount();
    ASSERT_EQ(source->AdditionalProperties(), ResultColumns);
    // Runs in parallel to ResultColumns, index by index. A column that is added or moved there
    // needs the same change here, and the 18 below has to follow.
    const std::vector<std::string> want = {
        result->ConcentrationRatioAsString(true), result->NormalizedRatioAsString(true),
        result->ConcentrationRatioSTDAsString(true), result->NormalizedRatioSTDAsString(true),
        ztFormatFloat(result->GetTargetCp(), zdfDefault), ztFormatFloat(0.25, zdfDefault),
        ztFormatFloat(result->GetReferenceCp(), zdfDefault), ztFormatFloat(result->GetReferenceCpSTD(), zdfDefault),
        result->GetStatus(), "True", "False", "True", "False", "False",
        ztFormatFloat(1, zdfRelQuantFactor) + "/" + ztFormatFloat(2, zdfRelQuantFactor), "Median",
        result->GetStatusCodes(), Rtl::As<AnalysisModel::IResultList>(list)->GetStatus()};
    // Row 1 is the result built above. Row 2 holds the analysis, which is no result, and so must
    // give null in each of these columns and not fail.
    for (int c = 0; c < static_cast<int>(ResultColumns.size()); ++c) {
        EXPECT_EQ(source->GetValueByName(1, ResultColumns[c]).AsString(), want[c]) << ResultColumns[c];
        EXPECT_TRUE(source->GetValueByName(2, ResultColumns[c]).IsNull()) << "not a result: " << ResultColumns[c];
    }
    EXPECT_EQ(base + 18, static_cast<int>(source->PropertyNames().size()));
    EXPECT_EQ(source->GetHintByPropertyName(1, "Status"), result->GetStatus());
    EXPECT_EQ(source->GetHintByPropertyName(1, "StatMethod"), "");
    // The method is read from the analysis at each call and is not stored in the row, so the new
    // one shows without refreshing the source.
    a->SetStatMethod(QuantModel::qsMean);
    EXPECT_EQ(source->GetValueByName(1, "StatMethod").AsString(), "Mean");
    // The source was made without an owner, so the test frees it, as it does with the sources
    // below.
    source->Free();

    // The settings row of an in-run analysis.
    auto* settings = Rtl::New<TRelQuantSettingsTableSource>(nullptr);
    settings->SetMetaClassName("RQCalibratorInfo");
    settings->SetEMList(a->GetCalibratorInfo().get());
    settings->SetActive(true);
    // A list and the active state are not enough, because the values of the row are read from the
    // analysis.
    EXPECT_FALSE(settings->IsReady()) << "no analysis yet";
    settings->SetAnalysis(a);
    EXPECT_TRUE(settings->IsReady());
    EXPECT_EQ(settings->GetRowCount(), 1);
    EXPECT_EQ(settings->AdditionalProperties(), SettingsColumns);
    // "In-run" stands in the place where an analysis with external references shows the name of
    // the other run, as checked further down.
    EXPECT_EQ(settings->GetValueByName(0, "ExternalReference").AsString(), "In-run");
    // Whatever its name says, this column tells whether the analysis goes by target name or by
    // channel.
    EXPECT_EQ(settings->GetValueByName(0, "UseBackgroundCalculation").AsString(),
              a->GetMultiTarget() ? "Analyze by Target Name" : "Analyze by Channel");
    EXPECT_EQ(settings->GetValueByName(0, "StatMethod").AsString(), "Mean");
    EXPECT_EQ(settings->GetValueByName(0, "QuantType").AsString(), a->GetQuantTypeDesc());
    // The subset comes from an experiment, which the analysis has not been given until now.
    TKitExperiment* e = Framework.NewExperiment();
    a->SetExpData(e);
    a->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    EXPECT_EQ(settings->GetValueByName(0, "SubsetName").AsString(),
              Rtl::As<IEMNamedObject>(e->SampleSubsets()->GetDefaultSubset())->GetName());
    EXPECT_EQ(settings->GetValueByName(0, "ProgramDesc").AsString(), a->GetProgramInfo()->GetProgramDesc());
    // An analysis whose reference genes come from another run names that run.
    TKitExperiment* reference = Framework.NewExperiment();
    // The name is set because the ExternalReference column has to show it at the end of this part.
    Rtl::As<IEMNamedObject>(RootOf(static_cast<IEMExperiment*>(reference)))->SetName("Reference run");
    // Gives the sample at position p of a run its target name and its role as target or reference.
    const auto role = [](TKitExperiment* x, std::int32_t p, const char* target, TRelQuantDataType type) {
        Intf<BaseModel::ISampleInfo> sample = x->GetAnlsAndSampleInfo()->GetSampleInfo(p);
        sample->PropertyByType("Target Name", 0)->SetAsString(target);
        Rtl::As<IRelQuantTargetTypeProperty>(sample->PropertyByType("Target Type", 0))->SetTargetType(type);
    };
    // The targets lie only in one run and the references only in the other, so the analysis has to
    // take its references from the second run.
    for (std::int32_t p : {0, 1}) role(e, p, "adk", dtTarget);
    for (std::int32_t p : {4, 5}) role(reference, p, "gyrB", dtReference);
    Intf<IEMRoot> externalRoot = intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "RQ external");
    // Holds the analysis for the rest of the test; external below is only a plain pointer to it.
    Framework.Keep.push_back(externalRoot);
    auto* external = dynamic_cast<TRelQuantAnalysis*>(externalRoot->GetObject());
    external->SetExpData(e);
    Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    Intf<BaseModel::IAnalysisType> quant = intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
        AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    // The setup has to be complete before the analysis is initialized from it: first the analysis'
    // own run, subset and program, then the same three for the reference run.
    setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<IEMExperiment*>(e)), quant.get());
    setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
    setup->SetProgramNo(0);
    setup->SetAnalysisType(quant.get());
    // Asks for references from another run, which the three calls below then name.
    setup->SetReferenceType(rtExternal);
    setup->SetReferenceData(reference);
    setup->SetReferenceSubset(reference->SampleSubsets()->GetDefaultSubset().get());
    setup->SetReferenceProgramNo(0);
    // The settings row needs no pairings, so the automatic pairing is left out.
    setup->SetSkipAutoPair(true);
    external->Initialize(setup.get());
    // If the analysis had not taken the external reference, the check below would find "In-run",
    // so the test stops here.
    ASSERT_TRUE(external->GetExtRef());
    // The same source moves on to another analysis, and its row has to follow.
    settings->SetAnalysis(external);
    EXPECT_EQ(settings->GetValueByName(0, "ExternalReference").AsString(), "Reference run");
    settings->Free();

    // Calibrators and pairings.
    Intf<IEMList> calibrators = Rtl::As<IEMList>(BaseRuntime::Schema()->CreateObject(&TRelQuantCalibratorList::StaticClass(), nullptr, ""));
    Intf<IRelQuantCalibratorInfo> info = Rtl::As<IRelQuantCalibratorInfo>(intDUDuvModelSvc::ExpModel()->CreateObject("RQCalibratorInfo", nullptr, ""));
    info->Initialize("B3", "Calib", "Gene A", 31, 18, 0, false);
    calibrators->Add(RootOf(info.get()).get(), true);
    auto* cal = Rtl::New<TRelQuantCalibratorsSource>(nullptr);
    cal->SetMetaClassName("RQCalibratorInfo");
    cal->SetEMList(calibrators.get());
    cal->SetActive(true);
    ASSERT_EQ(cal->GetRowCount(), 1);
    // The columns turn the two numbers round: Initialize gets 31 before 18, while the row shows 18
    // first.
    const std::vector<std::string> cals = {"B3", "Calib", "Gene A", ztFormatFloat(18, zdfCrossingPoint), ztFormatFloat(31, zdfCrossingPoint)};
    for (std::size_t c = 0; c < CalibratorColumns.size(); ++c)
        EXPECT_EQ(cal->GetValueByName(0, CalibratorColumns[c]).AsString(), cals[c]) << CalibratorColumns[c];
    // Without a list the source is empty and still answers for its row count.
    cal->SetEMList(nullptr);
    EXPECT_EQ(cal->GetRowCount(), 0);
    cal->Free();
    Intf<IRelQuantPairing> pairing = a->CreatePairing("A1-B1");
    a->GetPairings()->GetEMList()->Add(RootOf(pairing.get()).get(), true);
    auto* pairings = Rtl::New<TRelQuantPairingObjectSource>(nullptr);
    pairings->SetMetaClassName("Pairing");
    pairings->SetEMList(a->GetPairings()->GetEMList().get());
    pairings->SetActive(true);
    pairings->SetAnalysis(a);
    // The texts stand in the order of the enumeration, because the loop uses its values as the
    // index, with prNotSet as the last.
    const char* rules[] = {"OneToOne", "AllToAll", "AllToMean", "MeanToAll", "None", "NotSet"};
    for (int r = 0; r <= prNotSet; ++r) {
        // The rule belongs to the analysis and not to the pairing, so the one row gives a new text
        // after each change.
        a->SetPairingRule(static_cast<TPairingRule>(r));
        EXPECT_EQ(pairings->GetValueByName(0, "PairingRule").AsString(), rules[r]);
    }
    EXPECT_TRUE(pairings->GetValueByName(0, "PairingName").IsNull());
    pairings->Free();
}

// The points' values as the pipelines read them.
class TOpenPoints : public TRelQuantStdCurveObjectSource {
    TN_CLASS(TOpenPoints, TRelQuantStdCurveObjectSource)
public:
    using TRelQuantStdCurveObjectSource::DoGetValue;
    using TRelQuantStdCurveObjectSource::TRelQuantStdCurveObjectSource;
};

TEST_F(RelQuantReportTest, TheStandardCurvePointsAreAllIncluded) {
    auto* points = Rtl::New<TOpenPoints>(nullptr);
    ASSERT_EQ(points->PropertyNames().size(), 5u);
    EXPECT_EQ(points->PropertyNames()[4], "Included");
    // No curve is set, so neither row has a point behind it. Included is answered without looking
    // at one, whereas Position below needs a curve and gives null.
    for (int row : {0, 7}) EXPECT_TRUE(points->DoGetValue(row, "Included").AsBoolean()) << row;
    EXPECT_TRUE(points->DoGetValue(0, "Position").IsNull()) << "the quantification's own need a curve";
    points->Free();
}

TEST_F(RelQuantReportTest, AReportPrintsToAPdfNamingItsPairingsAndRatios) {
    TnTest::TempFolder folder;
    Intf<IReportExportSvc> exporter = Rtl::Supports<IReportExportSvc>(Framework.Harness.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    TRelQuantAnalysis* a = AnalysisWith(3);
    Intf<IEMReport> report;
    Intf<IEMSection> section = SectionOf(a, report);
    ASSERT_TRUE(section);
    // Selects the subsections of each section, so the texts searched for do not depend on what is
    // selected at first.
    for (const Intf<IEMSection>& s : report->GetSections())
        for (const Intf<IEMSubSection>& sub : s->GetSubSections()) sub->SetSelected(true);
    // The report is generated first and then written to the file by the exporter.
    Rtl::As<IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("relquant.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    std::string text = ReportsTestSupport::PdfText(file);
    // The fonts' ligature of "fi" as letters.
    for (std::size_t at; (at = text.find("\xEF\xAC\x81")) != std::string::npos;) text.replace(at, 3, "fi");
    for (const char* title : {"Relative Quantification Settings", "Pairings", "Relative Quantification Results",
                              "Results Bar Chart"})
        EXPECT_NE(text.find(title), std::string::npos) << title << "\n" << text;
    for (const char* pairing : {"P1", "P2", "P3"}) EXPECT_NE(text.find(pairing), std::string::npos) << pairing;
    Intf<IRelQuantResultList> results = a->GetReportResults();
    // The expected texts come from the results' own formatting, so the test fixes no number of
    // digits. The three results are P1 to P3; the fourth, out of the chart, is not looked for.
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::string ratio = results->GetResults(i)->ConcentrationRatioAsString(true);
        EXPECT_NE(text.find(ratio), std::string::npos) << ratio << "\n" << text;
        const std::string norm = results->GetResults(i)->NormalizedRatioAsString(true);
        EXPECT_NE(text.find(norm), std::string::npos) << norm;
    }
    EXPECT_NE(text.find(PairingRuleText(a->GetPairingRule())), std::string::npos) << "the pairing rule";
    EXPECT_NE(text.find("In-run"), std::string::npos);
    report = nullptr;
    std::filesystem::create_directories("screenshots/relquant");
    // Keeps a copy outside the temporary folder, and replaces the one of an earlier run, where a
    // plain copy would fail.
    std::filesystem::copy_file(file, "screenshots/relquant/report.pdf", std::filesystem::copy_options::overwrite_existing);
}

TEST(RQStdNameQuery, AnyOrNoNameGivesNoQueryAWildcardALikeAndTheSchemaKnowsTheTool) {
    // Making a query needs neither framework nor schema; these are started only for the lookup by
    // name further down.
    Intf<IStdNameUserQueryTool> tool(Rtl::New<TRQStdNameQuery>());
    EXPECT_FALSE(tool->GetStandardNameQuery(""));
    EXPECT_FALSE(tool->GetStandardNameQuery("Any"));
    struct TCase {
        const char* Name;
        const char* Query;
    };
    // The star chooses "like" and stays in the value as it is. The third name contains markup,
    // which is escaped so that it remains text within its value tag and cannot change the query
    // around it.
    for (const TCase& c : {TCase{"Curve A", "<eq><tag>RelQuantSingleColorExtStdCurve</tag><value>Curve A</value></eq>"},
                           TCase{"Cur*", "<like><tag>RelQuantSingleColorExtStdCurve</tag><value>Cur*</value></like>"},
                           TCase{"</value><or>", "<eq><tag>RelQuantSingleColorExtStdCurve</tag><value>&lt;/value&gt;&lt;or&gt;</value></eq>"}}) {
        Intf<BaseStore::IBaseQuery> q = tool->GetStandardNameQuery(c.Name);
        ASSERT_TRUE(q) << c.Name;
        EXPECT_EQ(q->GetQueryString(), c.Query);
    }
    TViewsFramework framework;
    // The lookup needs the running framework, since the tool is found in the schema registry by
    // its name.
    framework.Start();
    Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(RQStdQueryToolName);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->GetDescription(), "RelQuant StdQueryTool");
    EXPECT_EQ(cls->GetCategory(), "QueryTool");
    // An object made by name must offer the query interface; the description and category above
    // would not show a wrong class behind the entry.
    EXPECT_TRUE(Rtl::Supports<IStdNameUserQueryTool>(BaseRuntime::Schema()->CreateObject(RQStdQueryToolName, nullptr, "")));
}

} // namespace RelQuantReportTests
