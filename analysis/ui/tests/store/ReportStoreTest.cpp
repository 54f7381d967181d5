// Experiment reports on a real store: a Vantor4 daemon in the test's process over a fresh database in a temporary
// folder (127.0.0.1) whose policy keeps an audit trail. The revision history comes from the stored revisions, and a
// report filed with its experiment is read back bound to its interface and tool through the report service.

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/ui/AnalysisReport.h"
#include "analysis/ui/ExperimentReport.h"
#include "app/impZDReportService.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "ui/reports/testsupport/ReportModelKit.h"

#include <gtest/gtest.h>

namespace ReportStoreTests {

using namespace AnalysisKit;
using namespace AnalysisViews;
using namespace BaseViews;
using namespace ReportsTestSupport;

class ReportStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Store.Start({"KORAL_Report_Service"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        // The audit trail on: sessions that log in from now on keep every revision.
        Intf<IPersistencePolicy> policy = Store.Mgr->GetPolicy();
        ASSERT_TRUE(policy);
        policy->SetAuditTrailEnabled(true);
        Store.Mgr->SaveObject(Rtl::As<IEMRoot>(policy).get(), "", false);
        Session = Store.OpenOther();
        Service = Rtl::Supports<IEMReportService>(Store.Framework.Manager->FindService(IEMReportService::IID));
        ASSERT_TRUE(Service);
        ASSERT_NE(dynamic_cast<BaseAppViews::TEMReportService*>(Service.get()), nullptr);
        RegisterExperimentReports(Service.get(), "AnlsKitExperiment", "Run Data");
        Service->RegisterObjectIntf("AnlsKitExperiment", &TExperimentReportIntf::StaticClass());
        Service->RegisterReportClass("AnlsKitExperiment", "ExperimentReport");
    }
    void TearDown() override {
        Service->UnregisterObjectIntf("AnlsKitExperiment");
        Service = nullptr;
        Kept.clear();
        Session = nullptr;
        Store.Stop();
    }
    static ViewKit::TQblObjectSource* HistoryOf(IEMReport* report) {
        for (const auto& section : report->GetSections())
            for (const auto& sub : section->GetSubSections())
                if (sub->GetSubSectionClassName() == "History")
                    return sub->GetObjectSource() ? sub->GetObjectSource()->GetSourceObject() : nullptr;
        return nullptr;
    }
    ModelTest::TStoreHarness Store;
    TToolAlias Alias;
    Intf<IEMReportService> Service;
    std::vector<Intf<IEMRoot>> Kept;
    Intf<IPersistenceMgr> Session;
};

TEST_F(ReportStore, TheHistoryComesFromTheAuditTrailAndAStoredReportIsBoundAgainWhenRead) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Audited run");
    Kept.push_back(root);
    auto* e = ObjectOf<TKitExperiment>(root);
    e->GetAnlsAndSampleInfo()->SetSampleInfoCount(8);
    e->SetisInitialized(true);
    auto entry = Rtl::Supports<BaseStore::ISubFolderEntry>(
        Session->GetFolderSystem()->GetRoot()->FindEntryByPath("Data/Work", "/"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->GetFolder()->AddEntry(root.get(), "made"));
    e->Dirty();
    e->SetMacroName("Second");
    Session->SaveObject(root.get(), "changed the macro", false);

    // The stored experiment, as another session reads it, with its revisions.
    Intf<IEMRoot> stored = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    Kept.push_back(stored);
    Intf<IEMReport> report;
    Service->GetReport(stored.get(), report);
    ASSERT_TRUE(report);
    ViewKit::TQblObjectSource* history = HistoryOf(report.get());
    ASSERT_NE(history, nullptr);
    const int rows = history->GetRowCount();
    ASSERT_GE(rows, 1);
    const std::string version = history->GetValueByName(0, "Version").AsString();
    // Read at its last revision: the current version is the latest.
    EXPECT_EQ(version, "Version " + std::to_string(rows) + " of " + std::to_string(rows));
    for (int r = 0; r < rows; ++r) EXPECT_EQ(history->GetValueByName(r, "Version").AsString(), version) << r;
    EXPECT_FALSE(history->GetValueByName(rows - 1, "UserID").AsString().empty());
    EXPECT_EQ(history->GetValueByName(0, "Revision").AsInt64(), 1);

    // The report goes with the experiment and comes back bound through the service.
    report->GetSections()[0]->GetSubSections()[1]->SetSelected(false);
    Intf<IPersistenceCapable> pc = Rtl::Supports<IPersistenceCapable>(stored);
    ASSERT_TRUE(pc);
    ObjectOf<TKitExperiment>(stored)->Dirty();
    pc->GetPersistenceMgr()->SaveObject(stored.get(), "with its report", false);
    Intf<IEMRoot> withReport = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    Kept.push_back(withReport);
    Intf<IEMReport> loaded = Rtl::Supports<IEMReport>(Rtl::As<BaseModel::IReportAware>(withReport)->GetReport());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(Rtl::Supports<IEMExperimentReport>(loaded));
    ASSERT_EQ(loaded->GetSections().size(), 1u);
    EXPECT_FALSE(loaded->GetSections()[0]->GetSubSections()[1]->GetSelected());
    EXPECT_TRUE(Rtl::Supports<IEMReportImpl>(loaded)->GetToolIntf());
    EXPECT_TRUE(loaded->GetSummary());
}

} // namespace ReportStoreTests
