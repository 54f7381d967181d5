// Analysis report sections on the report service: the common registrations, the sections and sources of an
// analysis of the tests' own, the layout for an analysis class, and the numbered errors.

#include "analysis/ui/AnalysisReport.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "app/impZDReportService.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

namespace AnalysisReportTests {

using namespace AnalysisKit;
using namespace AnalysisViews;
using namespace BaseViews;
using namespace ReportsTestSupport;
using Rtl::Intf;

// An analysis class of category "Analysis", for reports laid out without an object.
inline const TModelClassIdsRegistrar ReportTestClassIds({
    {"AnlsReportTestAnalysis", "Report test analysis", "Analysis", &TKitChannelAnalysis::StaticClass()},
});

std::int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const BaseRuntime::ENelkoException& e) {
        return e.ErrorNo();
    }
    return 0;
}

class AnalysisReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Service = Rtl::Supports<IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
        ASSERT_TRUE(Service);
        RegisterKitSampleAnalysisTypes();
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        for (const char* cls : {"AnlsKitChannelAnalysis", "AnlsKitProgramAnalysis"}) {
            RegisterAnalysisCommon(Service.get(), cls, std::string(cls) == "AnlsKitChannelAnalysis");
            Service->RegisterObjectIntf(cls, &TAnalysisReportIntf::StaticClass());
        }
    }
    void TearDown() override {
        for (const char* cls : {"AnlsKitChannelAnalysis", "AnlsKitProgramAnalysis"}) Service->UnregisterObjectIntf(cls);
        Experiments.clear();
        UnregisterKitSampleAnalysisTypes();
        Service = nullptr;
    }
    TKitChannelAnalysis* AddChannel(std::int32_t samples) {
        Intf<IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(samples);
        Experiments.push_back(root);
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Intf<ICoreAnalysis> a = e->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
        return ObjectOf<TKitChannelAnalysis>(a);
    }
    TModelFramework Framework;
    Intf<IEMReportService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
};

TEST_F(AnalysisReportTest, TheCommonSubSectionsAreRegisteredAndSubsetNameOnce) {
    auto* raw = dynamic_cast<BaseAppViews::TEMReportService*>(Service.get());
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(raw->Sections().size(), 2u);
    const auto& channel = raw->Sections()[0];
    EXPECT_EQ(channel.Name, "AnlsKitChannelAnalysis");
    ASSERT_EQ(channel.SubSections.size(), 3u);
    EXPECT_EQ(channel.SubSections[0].first, "Analysis Header");
    EXPECT_EQ(channel.SubSections[1].second->FileName, "AnalysisSubset.rtm");
    EXPECT_FALSE(channel.SubSections[1].second->UserSelectable);
    EXPECT_TRUE(channel.SubSections[2].second->UserSelectable);
    EXPECT_EQ(raw->Sections()[1].SubSections.size(), 2u); // no subset row
    EXPECT_EQ(Service->GetClassFields("Subset"), (std::vector<std::string>{"SubsetName"}));
}

TEST_F(AnalysisReportTest, AnAnalysisGetsItsSectionWithSourcesForTheCommonSubSections) {
    TToolAlias alias;
    TKitChannelAnalysis* analysis = AddChannel(6);
    ASSERT_NE(analysis, nullptr);
    Intf<IEMReport> report;
    Service->GetReport(analysis->AsEMRoot(), report);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->GetSections().size(), 1u);
    Intf<IEMSection> section = report->GetSections()[0];
    EXPECT_EQ(section->GetName(), analysis->GetDisplayName());
    std::vector<Intf<IEMSubSection>> subs = section->GetSubSections();
    ASSERT_EQ(subs.size(), 3u);
    ASSERT_TRUE(subs[0]->GetObjectSource());
    EXPECT_EQ(subs[0]->GetObjectSource()->GetSourceObject()->GetRowCount(), 1);
    ASSERT_TRUE(subs[1]->GetObjectSource());
    ViewKit::TQblObjectSource* subset = subs[1]->GetObjectSource()->GetSourceObject();
    EXPECT_TRUE(subset->IsReady());
    EXPECT_EQ(subset->PropertyNames(), (std::vector<std::string>{"SubsetName"}));
    EXPECT_EQ(subset->GetValueByName(0, "SubsetName").AsString(), "All Samples");
    EXPECT_TRUE(subs[2]->GetObjectSource()); // the notes read the analysis too
}

TEST_F(AnalysisReportTest, AReportForAnAnalysisClassHasTheSectionWithoutSources) {
    TToolAlias alias;
    Intf<BaseRuntime::IObjectClass> cls = Schema()->FindObjectClass("AnlsReportTestAnalysis");
    ASSERT_TRUE(cls);
    RegisterAnalysisCommon(Service.get(), "AnlsReportTestAnalysis", true);
    Service->RegisterObjectIntf("AnlsReportTestAnalysis", &TAnalysisReportIntf::StaticClass());
    Intf<IEMReportObjectIntf> objectIntf = Service->GetObjectIntf(cls.get());
    ASSERT_TRUE(objectIntf);
    Intf<IEMReport> report = Rtl::Supports<IEMReport>(impZDReport::CreateReportObject("Report", nullptr, ""));
    objectIntf->AddSections(report.get(), report->GetSectionList().get());
    ASSERT_EQ(report->GetSections().size(), 1u);
    EXPECT_EQ(report->GetSections()[0]->GetName(), "AnlsReportTestAnalysis");
    for (const auto& sub : report->GetSections()[0]->GetSubSections()) EXPECT_FALSE(sub->GetObjectSource());
    Service->UnregisterObjectIntf("AnlsReportTestAnalysis");
    Service->UnregisterSection("AnlsReportTestAnalysis");

    // Anything else is refused.
    Intf<BaseRuntime::IObjectClass> other = Schema()->FindObjectClass("SampleSubset");
    auto* raw = Rtl::New<TAnalysisReportIntf>();
    Intf<IEMReportObjectIntf> refusing(static_cast<IEMReportObjectIntf*>(raw));
    refusing->Initialize(other.get(), Service.get());
    EXPECT_EQ(TnTest::MessageOf<EReportException>([&] { refusing->AddSections(report.get(), report->GetSectionList().get()); }),
              "Must have an Analysis or Analysis ObjectClass to Initialize TAnalysisReportIntf.");
    EXPECT_EQ(ErrorOf([&] { refusing->AddSections(report.get(), report->GetSectionList().get()); }), 7203);
}

} // namespace AnalysisReportTests
