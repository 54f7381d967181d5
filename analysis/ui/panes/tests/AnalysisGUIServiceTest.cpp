// The analysis GUI service on the fake framework with the real report service: the report fields of "Analysis",
// the application object held from all-loaded to unloading; and the sizing of a group box around a tree list.

#include "analysis/ui/panes/impZDAnalysisGUI.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace AnalysisGUIServiceTests {

using namespace AnalysisPanes;
using Rtl::Intf;

// Registered during static initialisation, so the class is known under this name by the time a
// test asks the harness to load it.
const Rtl::TClassAliasRegistrar RegisterApp(ShellTest::TTestEMApplication::StaticClass(), "AnlsPanesTestApplication");

// Counts exact, case-sensitive matches. Comparing counts lets a test allow for fields that were
// already listed before the service came.
int CountOf(const std::vector<std::string>& list, const std::string& name) {
    return static_cast<int>(std::count(list.begin(), list.end(), name));
}

class AnalysisGUIServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Core::setMainThread(); }
    TnTest::TServiceHarness Harness;
};

TEST_F(AnalysisGUIServiceTest, RegistersTheAnalysisFieldsOnceAndHoldsTheApplicationWhileLoaded) {
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Harness.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    // The report service may bring fields of its own for "Analysis", so the checks below build on
    // this snapshot instead of on a fixed list.
    const std::vector<std::string> before = reports->GetClassFields("Analysis");
    Harness.Load("AnlsPanesTestApplication");
    Intf<BaseRuntime::IService> loaded = Harness.Load("KORAL_Analysis_GUI");
    ASSERT_TRUE(loaded);
    auto* service = dynamic_cast<TAnalysisGUIService*>(loaded.get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(loaded->GetVersionDescription(), "KORAL Common Analysis GUI Service");
    EXPECT_FALSE(service->Application()); // not before all services are loaded
    Harness.Manager->AfterLoad();
    std::vector<std::string> expected = before;
    // The vectors are compared in order, so the three fields must follow the earlier ones in just
    // this sequence.
    for (const char* f : {"shortname", "Notes", "DisplayName"}) expected.emplace_back(f);
    EXPECT_EQ(reports->GetClassFields("Analysis"), expected);
    ASSERT_TRUE(service->Application());
    EXPECT_EQ(service->Application()->GetName(), "test");

    // Loaded a second time: nothing is added twice.
    ASSERT_TRUE(Harness.Unload("KORAL_Analysis_GUI"));
    EXPECT_EQ(reports->GetClassFields("Analysis"), expected); // the fields stay registered
    Intf<BaseRuntime::IService> again = Harness.Load("KORAL_Analysis_GUI");
    // Registration and the application lookup belong to the all-loaded step, so it has to run
    // again for the second instance before anything is checked.
    Harness.Manager->AfterLoad();
    const std::vector<std::string> after = reports->GetClassFields("Analysis");
    // A field that was absent before must be listed once after both loads. A second registration
    // would make the count 2.
    for (const char* f : {"shortname", "Notes", "DisplayName"}) EXPECT_EQ(CountOf(after, f), CountOf(before, f) + 1) << f;

    // Unloading drops the application object.
    auto* second = dynamic_cast<TAnalysisGUIService*>(again.get());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Application());
    // The raw pointer is still read after the unload, so references must keep the object alive
    // beyond the manager's own.
    Intf<BaseRuntime::IService> keep = again;
    Harness.Unload("KORAL_Analysis_GUI");
    EXPECT_FALSE(second->Application());
}

TEST_F(AnalysisGUIServiceTest, WithoutReportServiceOrApplicationNothingIsRegisteredAndNoApplicationHeld) {
    Intf<BaseRuntime::IService> loaded = Harness.Load("KORAL_Analysis_GUI");
    // Neither the report service nor an application is loaded here, and the all-loaded step must
    // get through without them.
    Harness.Manager->AfterLoad();
    auto* service = dynamic_cast<TAnalysisGUIService*>(loaded.get());
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->Application());
    // A report service loaded afterwards has heard nothing of the analysis fields.
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Harness.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    EXPECT_EQ(CountOf(reports->GetClassFields("Analysis"), "DisplayName"), 0);
}

// ---- SizeSingleColumnTreeList

class TRows : public UiKit::ITreeListData {
public:
    // One entry per row. The tests call Refresh on the list after changing it, so that its nodes
    // match the texts again.
    std::vector<std::string> Texts;
    int RowCount() override { return static_cast<int>(Texts.size()); }
    // The column is ignored because the list has only one. A row outside the texts throws from
    // at().
    std::string CellText(int row, int) override { return Texts.at(static_cast<std::size_t>(row)); }
    bool SetCellText(int, int, const std::string&) override { return false; }
};

// A form with a group box around a one-column list. The box and the list start far smaller than
// their contents, so a sizing call that did nothing would be noticed.
struct TGroup {
    TGroup() {
        Form = Rtl::New<UiKit::TForm>(nullptr);
        Form->SetClientSize(600, 600);
        Box = Rtl::New<ViewKit::TCUIGroupBox>(Form);
        Box->SetParent(Form);
        Box->SetCaption("Analysis types");
        Box->SetBounds(10, 10, 50, 50);
        List = Rtl::New<UiKit::TTreeList>(Form);
        List->SetParent(Box);
        // The left of 8 and top of 20 feed the expected margins: 8 + 8 = 16 across and 20 + 8 = 28
        // down.
        List->SetBounds(8, 20, 30, 20);
        UiKit::TTreeListColumn column;
        column.Caption = "Type";
        List->AddColumn(column);
        // The list gets the address of a member, so a group must stay where it was built and not
        // be copied or moved.
        List->SetData(&Rows);
    }
    // The box and list are created with the form as owner, so only the form is freed. This runs
    // before Rows is destroyed, so the list is gone before its data.
    ~TGroup() { Form->Free(); }
    TRows Rows;
    UiKit::TForm* Form = nullptr;
    ViewKit::TCUIGroupBox* Box = nullptr;
    UiKit::TTreeList* List = nullptr;
};

struct TSizingCase {
    int Rows;
    int MaxHeight;
};

class SizeSingleColumnTreeListTest : public ::testing::TestWithParam<TSizingCase> {};

TEST_P(SizeSingleColumnTreeListTest, FitsTheRowsUpToTheCap) {
    const TSizingCase c = GetParam();
    TGroup g;
    for (int i = 0; i < c.Rows; ++i) g.Rows.Texts.push_back("Quantification with a long description " + std::to_string(i));
    g.List->Refresh();
    ASSERT_EQ(g.List->NodeCount(), c.Rows);
    impZDAnalysisGUI::SizeSingleColumnTreeList(g.Box, g.List, 0, c.MaxHeight);
    const int row = impZDAnalysisGUI::DefaultRowHeight(g.List);
    ASSERT_GT(row, 0);
    const int margin = g.List->Top() + 8;
    // One row height is added to the nodes: 3 rows want 4 * row + 28, and no rows want row + 28.
    const int wanted = row * (c.Rows + 1) + margin;
    // The margin also comes off the cap. With a cap of 200 the box may be at most 200 - 28 = 172
    // high, which leaves 172 - 28 = 144 for the list.
    EXPECT_EQ(g.Box->Height(), std::min(wanted, c.MaxHeight - margin));
    // The column fits its widest text; the box is 12 wider than the column (or its own minimum).
    EXPECT_GE(g.Box->Width(), g.List->ColumnWidth(0) + 12);
    EXPECT_EQ(g.List->Width(), g.Box->Width() - (g.List->Left() + 8));
    EXPECT_EQ(g.List->Height(), g.Box->Height() - margin);
    if (c.Rows == 0) {
        EXPECT_EQ(g.List->Height(), row); // no nodes: still one row of height
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeSingleColumnTreeListTest,
                         ::testing::Values(TSizingCase{0, 1000},  // no nodes: one row of height
                                           TSizingCase{3, 1000},  // room for all rows
                                           TSizingCase{40, 200})); // capped

TEST(SizeSingleColumnTreeListWidth, TheColumnIsFittedToItsContents) {
    TGroup narrow, wide;
    narrow.Rows.Texts = {"a"};
    wide.Rows.Texts = {"a", "a much longer analysis type description than the other"};
    narrow.List->Refresh();
    wide.List->Refresh();
    impZDAnalysisGUI::SizeSingleColumnTreeList(narrow.Box, narrow.List, 0, 1000);
    impZDAnalysisGUI::SizeSingleColumnTreeList(wide.Box, wide.List, 0, 1000);
    EXPECT_GT(wide.List->ColumnWidth(0), narrow.List->ColumnWidth(0));
    // The exact width is checked for the long text only, as the narrow box may be held at its
    // minimum.
    EXPECT_EQ(wide.Box->Width(), wide.List->ColumnWidth(0) + 12);
}

} // namespace AnalysisGUIServiceTests
