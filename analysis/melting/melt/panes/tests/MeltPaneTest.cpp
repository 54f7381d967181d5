// The base melt pane offscreen on "Tm Calling" analyses: the maximum-peak button's captions and toggle, the
// chemistry button, both buttons under the user's rights, the errors page, the sidebar refitted to the sample
// list's columns, the chart share kept when the pane grows, the display's set-up and the pane's form.

#include "analysis/melting/melt/panes/fZDMeltAnalysisPane.h"

#include "analysis/melting/tmcall/testsupport/TmCallKit.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <filesystem>

namespace MeltPaneTests {

using namespace MeltPanes;
using namespace TmCallTests;
using TmCallModel::TEMMeltPeakAnalysis;

// Each test works on one experiment with six model melt curves and one Tm calling analysis, and
// gets its panes from NewPane already bound to that analysis and filled from it. A click on a pane
// can therefore be checked on Analysis, and a value set on Analysis shows once the pane transfers
// it again. The granted rights and the debug output handler are shared by the whole process, so a
// test that changes them matters to whatever runs after it.
class MeltPaneTest : public ::testing::Test {
protected:
    // The schema and the model services are loaded before AfterLoad, the rights application after
    // it. The granted rights are assigned as a whole list, so a shorter list left by an earlier
    // test does not reach the next one.
    void SetUp() override {
        Core::setMainThread();
        Harness.Load("Schema");
        ASSERT_TRUE(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Harness.Load("KORAL_MeltPeakService"));
        Harness.Manager->AfterLoad();
        Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Melt run");
        auto* e = ObjectOf<TKitExperiment>(Root);
        const std::vector<double> T = MeltAxis();
        WriteMeltReadings(e, T, ModelCurves(6, T));
        Analysis = AddTmCalling(e);
        ASSERT_NE(Analysis, nullptr);
    }
    // The panes go first because they hold the analysis of the experiment in Root. The pending
    // work is then run while the harness still exists.
    void TearDown() override {
        Panes.clear();
        Root = nullptr;
        Core::processPending();
    }
    // Takes a pane through the steps in order: the analysis is set before Initialize, and the
    // rights are evaluated before the values are transferred. Panes owns the result, so callers
    // must not delete it.
    TEMBaseMeltPane* NewPane() {
        auto* pane = Rtl::New<TEMBaseMeltPane>();
        Panes.emplace_back(pane);
        pane->SetEMRoot(Analysis->AsEMRoot());
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        return pane;
    }
    // Declared first, so it is destroyed last, after the panes and the experiment that use its
    // services.
    TnTest::TServiceHarness Harness;
    Intf<IEMRoot> Root;
    TEMMeltPeakAnalysis* Analysis = nullptr;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

// The button knows two states only. Just a stored 6 shows the six caption, and just a stored 2 is
// turned into 6 by a click; a 4 shows the two caption and becomes 2.
TEST_F(MeltPaneTest, TheMaxPeaksButtonTellsSixOrTwoAndAClickSetsSixOnlyFromTwo) {
    TEMBaseMeltPane* pane = NewPane();
    struct TCase {
        std::int32_t Stored;
        const char* Before;
        std::int32_t After;
        const char* Then;
    };
    const TCase cases[] = {
        {6, MaxPeaksSixCaption, 2, MaxPeaksTwoCaption},
        {2, MaxPeaksTwoCaption, 6, MaxPeaksSixCaption},
        {4, MaxPeaksTwoCaption, 2, MaxPeaksTwoCaption},
    };
    for (const TCase& c : cases) {
        Analysis->SetMaxPeaks(c.Stored);
        ASSERT_EQ(Analysis->GetMaxPeaks(), c.Stored);
        pane->DoTransferFromObject();
        EXPECT_EQ(pane->btnMaxPeaks->Caption(), c.Before) << c.Stored;
        pane->btnMaxPeaks->Click();
        EXPECT_EQ(Analysis->GetMaxPeaks(), c.After) << c.Stored;
        EXPECT_EQ(pane->btnMaxPeaks->Caption(), c.Then) << c.Stored;
    }
    // The last case left the count at 2. The bar in the caption is the line break of the shown
    // text.
    EXPECT_EQ(pane->btnMaxPeaks->ShownCaption(), "Max Peaks\n(2 or less)");
    // A template applied reads the count again.
    Analysis->SetMaxPeaks(6);
    pane->TemplateApplied();
    EXPECT_EQ(pane->btnMaxPeaks->Caption(), MaxPeaksSixCaption);
}

// The items stand in the order of the enumeration's values, because an item's index is converted
// to the chemistry and back.
TEST_F(MeltPaneTest, TheChemistryButtonSetsTheChemistryOfItsItemAndShowsTheAnalysisOne) {
    TEMBaseMeltPane* pane = NewPane();
    ASSERT_EQ(pane->btnChemistry->ItemCount(), 3);
    EXPECT_EQ(pane->btnChemistry->ItemCaption(0), "Twinmark|Format");
    EXPECT_EQ(pane->btnChemistry->ItemCaption(1), "SYBR Green I|Format");
    EXPECT_EQ(pane->btnChemistry->ItemCaption(2), "Solomark|Format");
    EXPECT_EQ(pane->btnChemistry->ItemIndex(), static_cast<int>(Analysis->GetChemistryType()));
    struct TCase {
        int Index;
        MeltModel::TMeltChemistryType Expected;
    };
    // The order of the cases matters: with no item selected (-1) the click keeps the Solomark of
    // the case before it, and the button returns to item 2.
    for (const TCase& c : {TCase{1, MeltModel::mcSyberGreen}, TCase{2, MeltModel::mcSolomark},
                           TCase{-1, MeltModel::mcSolomark}, TCase{0, MeltModel::mcNormal}}) {
        pane->btnChemistry->SetItemIndex(c.Index);
        pane->btnChemistryClick(nullptr);
        EXPECT_EQ(Analysis->GetChemistryType(), c.Expected) << c.Index;
        EXPECT_EQ(pane->btnChemistry->ItemIndex(), static_cast<int>(c.Expected)) << c.Index;
    }
    Analysis->SetChemistryType(MeltModel::mcSyberGreen);
    pane->DoTransferFromObject();
    EXPECT_EQ(pane->btnChemistry->ItemIndex(), 1);
}

TEST_F(MeltPaneTest, BothButtonsNeedTheRightToEditTheAnalysis) {
    TEMBaseMeltPane* pane = NewPane();
    EXPECT_TRUE(pane->btnMaxPeaks->Enabled());
    EXPECT_TRUE(pane->btnChemistry->Enabled());
    // Without "Analysis" in the list both buttons must go grey; below, "Analysis" alone is enough
    // to bring them back.
    ShellTest::TGrantedRights::Granted = {"Analysis Notes"};
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->GetEditAnalysis());
    EXPECT_FALSE(pane->btnMaxPeaks->Enabled());
    EXPECT_FALSE(pane->btnChemistry->Enabled());
    ShellTest::TGrantedRights::Granted = {"Analysis"};
    pane->EvaluateAccessRights();
    EXPECT_TRUE(pane->btnMaxPeaks->Enabled());
    EXPECT_TRUE(pane->btnChemistry->Enabled());
}

// Page 0 holds the errors and page 1 the charts. The tabs are hidden and the test never calls the
// handler itself, so the switch has to come from the memo's own change event.
TEST_F(MeltPaneTest, AnErrorTextShowsTheErrorsPageAndAnEmptyOneTheCharts) {
    TEMBaseMeltPane* pane = NewPane();
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 1);
    EXPECT_EQ(pane->pcRightSide->Pages(1), pane->tsCharts);
    EXPECT_FALSE(pane->pcRightSide->TabsVisible());
    EXPECT_EQ(pane->lblErrors->Caption(), "Calculation Errors:");
    EXPECT_TRUE(pane->memoErrors->ReadOnly());
    pane->memoErrors->SetText("Well A1: no melt data");
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 0);
    pane->memoErrors->SetText("");
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 1);
}

TEST_F(MeltPaneTest, HidingColumnsRefitsTheSidebarOnlyWhenItHuggedTheList) {
    TEMBaseMeltPane* pane = NewPane();
    UiKit::TTreeList* list = pane->SampleTreeList;
    pane->SetdtlSamples(list);
    EXPECT_EQ(pane->GetdtlSamples(), list);
    // Two captions begin with "Tm" and one with "Area", so hiding by prefix takes 100 or 50 off
    // the width.
    for (const char* caption : {"Tm1", "Tm2", "Area1"}) {
        UiKit::TTreeListColumn column;
        column.Caption = caption;
        column.Width = 50;
        list->AddColumn(column);
    }
    // The list may have columns of its own, so the checks below compare with this total and not
    // with 150.
    const int all = TEMBaseMeltPane::ShownColumnsWidth(list);
    // Hugging: the bar follows the list.
    pane->splSidebar->SetPosition(all);
    pane->UpdateColumns(0, "Tm", false);
    EXPECT_EQ(TEMBaseMeltPane::ShownColumnsWidth(list), all - 100);
    EXPECT_EQ(pane->splSidebar->Position(), all - 100);
    pane->UpdateColumns(0, "Tm", true);
    EXPECT_EQ(pane->splSidebar->Position(), all);
    // Elsewhere: it stays.
    pane->splSidebar->SetPosition(all + 40);
    pane->UpdateColumns(0, "Area", false);
    EXPECT_EQ(pane->splSidebar->Position(), all + 40);
    EXPECT_EQ(TEMBaseMeltPane::ShownColumnsWidth(list), all - 50);
    pane->UpdateColumns(0, "Area", true);
    // Maximised with the list's width to restore: the width to restore follows the list.
    pane->splSidebar->SetPosition(all);
    pane->splSidebar->SetMaximized(true);
    ASSERT_EQ(pane->splSidebar->RestorePosition(), all);
    pane->UpdateColumns(0, "Tm", false);
    EXPECT_EQ(pane->splSidebar->RestorePosition(), all - 100);
    // A maximised bar stays where it is; just the position it will return to has changed.
    EXPECT_EQ(pane->splSidebar->Position(), pane->splSidebar->MaximizedPosition());
}

TEST_F(MeltPaneTest, GrowingThePaneKeepsTheShareOfTheMeltChart) {
    TEMBaseMeltPane* pane = NewPane();
    pane->SetBounds(0, 0, 900, 600);
    pane->Widget()->show();
    Core::processPending();
    // A height of 150 plays the part of a dragged splitter; dfsSplitter1Moved then records the
    // share. In a chart area 500 high that share would be 0.3, and an area grown to 700 would give
    // the chart 210.
    pane->ZDMeltChart->SetHeight(150);
    pane->dfsSplitter1Moved(nullptr);
    const double share = pane->MeltChartShare();
    ASSERT_GT(share, 0);
    EXPECT_DOUBLE_EQ(share, 150.0 / pane->pnlChartArea->Height());
    pane->SetBounds(0, 0, 900, 800);
    Core::processPending();
    pane->FrameResize(nullptr);
    EXPECT_EQ(pane->ZDMeltChart->Height(), static_cast<int>(std::lround(pane->pnlChartArea->Height() * share)));
    EXPECT_GT(pane->ZDMeltChart->Height(), 150);
    pane->splSidebarMoved(nullptr);
    EXPECT_DOUBLE_EQ(pane->RightSideShare(), static_cast<double>(pane->pnlChartArea->Width()) / pane->Width());
}

TEST_F(MeltPaneTest, TheDisplayIsSetUpWithEveryRowSelectedAndTracesItsSteps) {
    TEMBaseMeltPane* pane = NewPane();
    pane->SetdtlSamples(pane->SampleTreeList);
    std::vector<std::string> lines;
    // The handler writes into the local lines, so the previous one is put back before the checks
    // and before lines goes out of scope. Lines without the "GUI: " prefix are left out.
    Core::TDebugOutputHandler previous = Core::SetDebugOutputHandler([&](std::string_view line) {
        if (line.rfind("GUI: ", 0) == 0) lines.emplace_back(line);
    });
    pane->CreateDisplay();
    Core::SetDebugOutputHandler(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"GUI: ResetDisplay", "GUI: CreateDisplay: setup done",
                                               "GUI: CreateDisplay --> dtlSamples.Refresh",
                                               "GUI: CreateDisplay --> dtlSamples.EndUpdate",
                                               "GUI: CreateDisplay Done...."}));
    EXPECT_EQ(pane->SampleTreeList->GetSelectedRowCount(), pane->SampleTreeList->NodeCount());
}

TEST_F(MeltPaneTest, TheFormHasItsTitlesChartsAndTheAxisMenuEntries) {
    TEMBaseMeltPane* pane = NewPane();
    EXPECT_EQ(pane->ResultBand(), 1);
    EXPECT_EQ(pane->MeltAnalysis().get(), Rtl::Supports<MeltModel::IEMBaseMeltAnalysis>(Analysis->AsEMRoot()).get());
    EXPECT_EQ(pane->ZDMeltChart->Title.Text, "Melting Curves");
    // The literal is split before the C because C is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    EXPECT_EQ(pane->ZDMeltChart->BottomAxis().Title.Text, "Temperature (\xC2\xB0" "C)");
    EXPECT_EQ(pane->ZDMeltChart->LeftAxis().Title.Text, "Fluorescence");
    EXPECT_EQ(pane->ZDMeltChart->LeftAxis().ValueFormat, "0.000");
    EXPECT_FALSE(pane->ZDMeltChart->Legend.Visible);
    EXPECT_EQ(pane->AxisPopupMenu->VisibleCaptions(),
              (std::vector<std::string>{"Y-Axis", "X-Axis", "Channel", "-", "Properties"}));
    EXPECT_EQ(pane->miYAxis->VisibleCaptions(), (std::vector<std::string>{"Temperature", "Fluorecense"}));
    EXPECT_EQ(pane->miXAxis->VisibleCaptions(), (std::vector<std::string>{"Temperature", "Cycles", "Time"}));
    EXPECT_EQ(pane->miChannel->VisibleCaptions(), (std::vector<std::string>{"Numerator", "Denominator"}));
    EXPECT_EQ(pane->miNumerator->Count(), 6);
    EXPECT_EQ(pane->miDenominator->Items(5).Caption, "F6");
    // Counted with the separator, entry 4 is "Properties".
    EXPECT_FALSE(pane->AxisPopupMenu->Click(4)) << "the entries have no actions";
    QWidget* w = pane->Widget();
    w->resize(900, 560);
    w->show();
    // The pending events are run so that the layout and painting are done before the grab; the
    // directory is made first because saving a pixmap does not create it.
    Core::processPending();
    std::filesystem::create_directories("screenshots/melt");
    EXPECT_TRUE(w->grab().save("screenshots/melt/base-melt-pane.png"));
}

} // namespace MeltPaneTests
