// The Tm-calling pane offscreen on analyses the melt libraries calculated: its two pane keys and its form, the
// result columns and the "Call" column by the service's configuration, the manual method's frames (two or six),
// the selection they follow, the refit of the selected included samples with the edited Tm, the range a newly
// checked frame gets and the silent errors of a selection out of step, the box of a failed refit, the rights, and
// the automatic method again; the workflow "Tm", and "KORAL_TMCalling_CUI" registering the report section that
// prints a calculated analysis to a PDF.

#include "analysis/melting/tmcall/panes/fSampleEditorWorkflowMeltPeak.h"
#include "analysis/melting/tmcall/panes/fZDMeltPeakAnalysisPane.h"
#include "analysis/melting/tmcall/panes/impTMCallingCUI.h"

#include "analysis/melting/melt/views/impMeltCharts.h"
#include "analysis/melting/tmcall/testsupport/TmCallKit.h"
#include "analysis/melting/tmcall/views/MeltSampleTblBroker.h"
#include "analysis/melting/tmcall/views/TMPeakMeltReport.h"
#include "analysis/melting/tmcall/views/uMeltComps.h"
#include "foundation/testsupport/FrameworkFakes.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/TreeList.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/ReportBuilderIntf.h"
#include "ui/reports/intReportExport.h"
#include "ui/reports/testsupport/ReportFakes.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace MeltPeakPaneTests {

using namespace TmCallPanes;
using namespace TmCallTests;
using TmCallModel::TEMMeltPeakAnalysis;

using TnTest::WhenModal;
using ReportsTestSupport::PdfText;

// The tests share one path: NewAnalysis builds an experiment with melt readings and a calculated
// analysis, NewPane puts a pane on it in working order, and Select plays the finished selection
// that the manual frames follow. The fixture keeps what these helpers make until TearDown.
class MeltPeakPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // A failed assertion here skips the test body, but TearDown still runs, so TearDown has to
        // cope with empty lists.
        ASSERT_TRUE(LoadTmCallFramework(Framework, Bridge));
        Framework.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        // The rights are global state, so they are reset and granted anew for each test. NewPane
        // evaluates them, so a test that wants fewer rights must change them before it makes its
        // pane or call EvaluateAccessRights again.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        // Edit lies outside the fixture and keeps the scripted answer, the recorded input and the
        // run count. Without this reset the count of an earlier test would carry over.
        Edit = TEditScript();
    }
    // Panes go first, while the analyses they show still exist, then the alias swaps. Queued work
    // is run before the experiments are released, newest first, and the math bridge they
    // calculated with goes last.
    void TearDown() override {
        Panes.clear();
        Swaps.clear();
        Core::processPending();
        while (!Experiments.empty()) Experiments.pop_back();
        ReleaseMathBridge(Bridge);
    }
    // Builds an experiment with one melt curve per well and adds a Tm-calling analysis to it. The
    // result is a plain pointer into an experiment held by Experiments, so it stays valid until
    // TearDown; it is null when the analysis could not be added, which callers assert.
    TEMMeltPeakAnalysis* NewAnalysis(std::size_t wells, bool calculate = true, std::int32_t maxPeaks = 2) {
        Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Melt run");
        auto* e = ObjectOf<TKitExperiment>(root);
        // This reference keeps the experiment, and with it the returned analysis, alive after the
        // local one is gone.
        Experiments.push_back(root);
        const std::vector<double> T = MeltAxis();
        WriteMeltReadings(e, T, ModelCurves(wells, T));
        TEMMeltPeakAnalysis* a = AddTmCalling(e);
        // The maximum is set ahead of Calculate so that the calculation already runs with it.
        if (a) a->SetMaxPeaks(maxPeaks);
        if (a && calculate) {
            a->Calculate(false);
            EXPECT_EQ(a->GetCalculationState(), csCalculated);
        }
        return a;
    }
    // The order follows the dependencies: the root gives the sample list its size, the rights
    // decide whether the switches may be used, then the analysis' settings are transferred, and
    // CreateDisplay builds the columns and charts from them.
    TEMMeltPeakPane* NewPane(TEMMeltPeakAnalysis* a) {
        auto* pane = Rtl::New<TEMMeltPeakPane>();
        // The fixture owns the pane from the start, so a failure in a later step does not leak it.
        Panes.emplace_back(pane);
        pane->SetEMRoot(a->AsEMRoot());
        // The selector gives the list one item per working sample; the kit's experiment has none.
        pane->SelectionList->UpdateDimensions(Rtl::Supports<IEMList>(a->GetSampleList())->GetCount(), 1);
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        pane->CreateDisplay();
        return pane;
    }
    // Selects exactly the rows given, as the sample list tells it when the user is done.
    static void Select(TEMMeltPeakPane* pane, const std::vector<int>& rows) {
        // Items are both selected and deselected, so nothing of an earlier selection remains and
        // an empty vector clears the list.
        BaseViews::TSelectionList* list = pane->SelectionList;
        for (std::int32_t i = 0; i < list->GetXItemCount(); ++i)
            list->SetXItemSelected(i, std::find(rows.begin(), rows.end(), i) != rows.end());
        // The manual frames are set when the selection is finished, so the end of the change is
        // announced by hand here.
        pane->SelectedDoneChanging(nullptr);
    }
    // Puts the scripted editing class behind the algorithm's alias for as long as the swap object
    // lives. A refit then answers with Edit.Tms and records what it was sent in Edit.TmValues and
    // Edit.Runs, so the tests control the outcome without a real fit.
    void UseTestEditing() { Swaps.push_back(std::make_unique<TAliasSwap>(TTestEditing::StaticClass(), "TmEditingAlgorithm")); }
    // Collects the reports with one number since the start of the test. Nothing is cleared in
    // between, so a second error of the same kind gives a count of 2.
    std::vector<FrameworkFakes::TFakeErrorHandler::TReport> Errors(std::uint32_t number) {
        std::vector<FrameworkFakes::TFakeErrorHandler::TReport> found;
        for (const auto& r : Framework.Errors->Reports)
            if (r.ErrorNo == number) found.push_back(r);
        return found;
    }
    // Members are destroyed in reverse order of declaration, so this order also lets panes go
    // before swaps, experiments, bridge and framework, as TearDown does.
    TnTest::TServiceHarness Framework;
    Intf<IMatLabService> Bridge;
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<std::unique_ptr<TAliasSwap>> Swaps;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

TEST_F(MeltPeakPaneTest, BothKeysMakeThePaneWithItsForm) {
    for (const char* key : {MeltPeakPaneKey, TnMeltPeakPaneKey}) {
        const BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find(key);
        ASSERT_NE(rec, nullptr) << key;
        EXPECT_EQ(rec->Caption, MeltPeakPaneCaption);
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(nullptr, key, "");
        auto* pane = dynamic_cast<TEMMeltPeakPane*>(made);
        ASSERT_NE(pane, nullptr) << key;
        // The factory was given no owner, so the fixture takes the pane over.
        Panes.emplace_back(pane);
    }
    // The form is checked on the pane of the second key; the loop has already shown that both keys
    // make the same class with the same caption.
    auto* pane = dynamic_cast<TEMMeltPeakPane*>(Panes.back().get());
    EXPECT_EQ(pane->lblTitle->Caption(), "Melting Temperature & Peak Area  Analysis");
    EXPECT_EQ(pane->SampleTreeList->Bands, (std::vector<std::string>{"Samples", "Melting Peaks"}));
    const int call = pane->SampleTreeList->ColumnByName("tlcCall");
    ASSERT_GE(call, 0);
    EXPECT_EQ(pane->SampleTreeList->Column(call).Caption, "Call");
    EXPECT_EQ(pane->SampleTreeList->Column(call).Band, 0);
    EXPECT_EQ(pane->gbDisplay->Caption(), "Display ");
    // The tags number the boxes in the order of the loop: Tm 0, area 1, height 2, width 3. The
    // boxes share one click handler that receives the box as its sender, so changing the order
    // here means changing what the tags stand for.
    std::intptr_t tag = 0;
    for (ViewKit::TCUICheckBox* box : {pane->cbTm, pane->cbPeakArea, pane->cbPeakHeight, pane->cbPeakWidth})
        EXPECT_EQ(box->Tag, tag++);
    EXPECT_EQ(pane->cbShowShoulders->Caption(), "Shoulders");
    EXPECT_EQ(pane->gbManualTm->Caption(), "Manual TM");
    EXPECT_EQ(pane->actManualTmMethod->Caption, "Manual Tm Method");
    EXPECT_FALSE(pane->actManualTmMethod->Enabled);
    EXPECT_EQ(pane->ZDPeakChart->Title.Text, "Melting Peaks");
    EXPECT_TRUE(pane->ZDMeltChart->GetShowChartBar());
    // One colour per cursor in frame order; frames 2 and 3 share theirs.
    const std::uint32_t colors[] = {0x0000FF, 0x00FF00, 0x008000, 0x008000, 0x00FFFF, 0xFF0000};
    for (int k = 0; k < TEMMeltPeakPane::PeakFrames; ++k) {
        EXPECT_FALSE(pane->Cursor(k)->Active) << k;
        EXPECT_EQ(pane->Cursor(k)->Style, ChartKit::cssVertical);
        EXPECT_EQ(pane->Cursor(k)->Pen.Color, colors[k]) << k;
        EXPECT_EQ(pane->Cursor(k)->ParentChart(), pane->ZDPeakChart);
        // Three columns of two.
        EXPECT_EQ(pane->EditFrame(k)->Left(), pane->EditFrame(k % 2 == 0 ? k : k - 1)->Left()) << k;
        // Frames stand in pairs (0, 1), (2, 3) and (4, 5). For k = 3 the left edge is compared
        // with frame 2, and its top has to lie below that of frame 2.
        if (k % 2 == 1) {
            EXPECT_GT(pane->EditFrame(k)->Top(), pane->EditFrame(k - 1)->Top()) << k;
        }
    }
    EXPECT_EQ(pane->MeltCurveDesigner->GetDisplayName(), "Melting Curves");
    EXPECT_EQ(pane->MeltPeakDesigner->GetDisplayName(), "Melting Peaks");
    EXPECT_EQ(pane->FluorHistDesigner()->GetDisplayName(), "Fluorescence History");
    EXPECT_EQ(pane->FluorHistDesigner()->GetChartBarClass(), "TFluorHistChartBar");
    EXPECT_EQ(pane->PeakDesigner()->GetChartBarClass(), "TMeltPeakChartBar");
    EXPECT_EQ(pane->ZDMeltChart->DesignerLinks().Count(), 3);
    EXPECT_EQ(pane->Broker()->PeakBand, 1);
    EXPECT_TRUE(pane->Broker()->GetSupplyHints());
}

TEST_F(MeltPeakPaneTest, TheResultColumnsAreMadeOnceAndTheCallColumnFollowsShowCalls) {
    TEMMeltPeakAnalysis* a = NewAnalysis(4);
    ASSERT_NE(a, nullptr);
    TEMMeltPeakPane* pane = NewPane(a);
    EXPECT_TRUE(pane->MeltPeakService());
    UiKit::TTreeList* list = pane->SampleTreeList;
    // Band 1 holds the result columns. Six peaks with four kinds each plus the status column make
    // 25.
    std::vector<std::string> captions;
    for (int i = 0; i < list->ColumnCount(); ++i)
        if (list->Column(i).Band == 1) captions.push_back(list->Column(i).Caption);
    ASSERT_EQ(captions.size(), 25u);
    EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 4),
              (std::vector<std::string>{"Tm1", "Area1", "Width1", "Height1"}));
    // Peaks follow each other in blocks of four, so the sixth peak starts at index 5 * 4 = 20.
    EXPECT_EQ(captions[20], "Tm6");
    EXPECT_EQ(captions.back(), "Status");
    struct TCase {
        const char* Name;
        int Width;
        int Tag;
        bool Centred;
    };
    // The tag is 10 plus the peak number, so 11 belongs to peak 1 and 16 to peak 6; the status
    // column follows with 17.
    for (const TCase& c : {TCase{"tlcTm1", 60, 11, true}, TCase{"tlcArea3", 50, 13, true}, TCase{"tlcWidth6", 60, 16, true},
                           TCase{"tlcHeight2", 60, 12, true}, TCase{"tlcStatus", 40, 17, false}}) {
        const int i = list->ColumnByName(c.Name);
        ASSERT_GE(i, 0) << c.Name;
        EXPECT_EQ(list->Column(i).Width, c.Width) << c.Name;
        EXPECT_EQ(list->Column(i).Tag, c.Tag) << c.Name;
        EXPECT_EQ(list->Column(i).Centered, c.Centred) << c.Name;
    }
    // The broker finds a cell's value by entries of the form "column name=value name", so a column
    // without an entry here would have no value to show.
    const std::vector<std::string>& columns = pane->Broker()->Columns;
    for (const char* entry : {"tlcCall=Call", "tlcTm1=Tm1", "tlcArea3=Area3", "tlcStatus=Status"})
        EXPECT_NE(std::find(columns.begin(), columns.end(), entry), columns.end()) << entry;
    EXPECT_EQ(pane->Broker()->HighlightColumn, list->ColumnByName("tlcStatus"));
    // The table shows the calculated Tm of the first sample.
    EXPECT_EQ(list->CellText(0, list->ColumnByName("tlcTm1")),
              BaseModel::uZDutils::ztFormatFloat(PeakSample(a, 0)->GetTms()[0], BaseModel::zdfMeltTemp));
    // The call column shows the sample's call as it is named.
    EXPECT_EQ(list->CellText(0, list->ColumnByName("tlcCall")), MeltModel::MeltCallText(PeakSample(a, 0)->GetCall()));
    EXPECT_EQ(list->CellText(0, list->ColumnByName("tlcCall")), "Positive");
    // Made once.
    const int count = list->ColumnCount();
    // A click on the chart button must not add the result columns a second time.
    pane->tbnChartClick(nullptr);
    EXPECT_EQ(list->ColumnCount(), count);
    // "ShowCalls": hidden without a value, shown by "TRUE" in any case.
    const int call = list->ColumnByName("tlcCall");
    EXPECT_FALSE(list->ColumnShown(call));
    // CreateDisplay reads the setting again, so it has to be called after each change of the
    // configuration for the column to follow.
    Framework.ConfigFolder("KORAL_MeltPeakService")->SetValueByName(ShowCallsName, "TRUE");
    pane->CreateDisplay();
    EXPECT_TRUE(list->ColumnShown(call));
    // Anything but "TRUE" hides the column, even a word that means agreement.
    Framework.ConfigFolder("KORAL_MeltPeakService")->SetValueByName(ShowCallsName, "yes");
    pane->CreateDisplay();
    EXPECT_FALSE(list->ColumnShown(call));
    // The name column: 145 when the display box is narrower than the shown columns, else the call column + 80.
    const int name = list->ColumnByName(AnalysisPanes::TSampleAnalysisPane::tlcSampleName);
    // The box and column widths are compared in real pixels, so the pane needs a size and has to
    // be shown before either branch can be tested.
    QWidget* w = pane->Widget();
    w->resize(1400, 600);
    w->show();
    Core::processPending();
    // Makes sure the narrow case really holds before its result is checked; the 145 below would
    // otherwise prove nothing.
    ASSERT_LT(pane->gbDisplay->Width(), MeltPanes::TEMBaseMeltPane::ShownColumnsWidth(list));
    pane->CreateDisplay();
    EXPECT_EQ(list->ColumnWidth(name), 145);
    // Hiding the result columns shrinks the shown width while the wider panel enlarges the display
    // box. Together they turn the comparison round, so the other width rule applies.
    for (const char* kind : {"Tm", "Area", "Width", "Height", "Status"}) pane->UpdateColumns(-1, kind, false);
    pane->pnlSamples->SetWidth(1000);
    Core::processPending();
    ASSERT_GE(pane->gbDisplay->Width(), MeltPanes::TEMBaseMeltPane::ShownColumnsWidth(list));
    pane->CreateDisplay();
    EXPECT_EQ(list->ColumnWidth(name), list->ColumnWidth(call) + 80);
}

TEST_F(MeltPeakPaneTest, TheAnalysisGivesTheChartsTheirRunAndTheErrorsTheirPage) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3);
    ASSERT_NE(a, nullptr);
    TEMMeltPeakPane* pane = NewPane(a);
    // The interfaces are compared by pointer below: the designers must hold the very objects of
    // the analysis, not equal ones.
    Intf<BaseModel::IExperimentDataSource> data = a->GetExpData();
    Intf<BaseModel::IBaseRunProgramList> programs = data->GetRun()->GetProtocol()->GetPrograms();
    EXPECT_EQ(pane->FluorHistDesigner()->GetProgramList().get(), programs.get());
    EXPECT_EQ(pane->FluorHistDesigner()->GetAcquisitionProvider().get(), a->GetAcquisitionProvider().get());
    EXPECT_TRUE(pane->FluorHistDesigner()->GetActive());
    EXPECT_EQ(pane->PeakDesigner()->GetProgramList().get(), programs.get());
    EXPECT_EQ(pane->PeakDesigner()->GetExpData().get(), data.get());
    EXPECT_EQ(pane->Broker()->GetAnalysis().get(), Rtl::Supports<TmCallModel::IEMMeltPeakAnalysis>(a->AsEMRoot()).get());
    EXPECT_EQ(pane->Samples()->GetValueByName(0, "MaxPeaks").AsInteger(), 2) << "the pane's source knows its analysis";
    for (BaseViews::TSampleObjListAwareDesigner* d :
         {static_cast<BaseViews::TSampleObjListAwareDesigner*>(pane->MeltCurveDesigner),
          static_cast<BaseViews::TSampleObjListAwareDesigner*>(pane->MeltPeakDesigner)}) {
        // Both designers have to be fed by the pane's own sample source, otherwise the charts and
        // the table could show different samples.
        EXPECT_TRUE(d->GetActive());
        EXPECT_EQ(d->GetSampleObjectList(), pane->SampleObjectSource());
    }
    // The analysis' errors show on their page.
    a->GetErrorList()->Add("Well 2: no melt");
    pane->DoTransferFromObject();
    EXPECT_EQ(pane->memoErrors->Text(), "Well 2: no melt");
    // The right side opens page 0 when the error list has entries and page 1 when it is empty, so
    // each transfer also chooses the page.
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 0);
    a->GetErrorList()->Clear();
    pane->DoTransferFromObject();
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 1);
    // A maximum above 10 counts less 10.
    pane->setAnalysisMethod(TmCallModel::mamManual);
    // 14 counts as 14 - 10 = 4, so frames 0 to 3 are visible and 4 and 5 stay hidden.
    a->SetMaxPeaks(14);
    Select(pane, {0});
    for (int k = 0; k < TEMMeltPeakPane::PeakFrames; ++k) EXPECT_EQ(pane->EditFrame(k)->Visible(), k < 4) << k;
    // Another root: the charts let go of the run.
    pane->SetEMRoot(nullptr);
    // Without a root the designers and the broker must give up their references, since they would
    // otherwise keep showing, and holding on to, a run the pane has left.
    EXPECT_FALSE(pane->FluorHistDesigner()->GetProgramList());
    EXPECT_FALSE(pane->FluorHistDesigner()->GetAcquisitionProvider());
    EXPECT_FALSE(pane->FluorHistDesigner()->GetActive());
    EXPECT_FALSE(pane->PeakDesigner()->GetExpData());
    EXPECT_FALSE(pane->Broker()->GetAnalysis());
}

TEST_F(MeltPeakPaneTest, InsertingFitsTheSidebarsRestoreWidthAndATemplateSetsTheSwitchesAgain) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3);
    ASSERT_NE(a, nullptr);
    TEMMeltPeakPane* pane = NewPane(a);
    pane->setAnalysisMethod(TmCallModel::mamManual);
    Select(pane, {0});
    ASSERT_TRUE(pane->EditFrame(0)->Enabled());
    // A position of 1 cannot be the right width, so the check below proves that the insertion set
    // it anew.
    pane->splSidebar->SetRestorePosition(1);
    pane->AfterInsertIntoFrame(nullptr);
    EXPECT_FALSE(pane->Inserting());
    EXPECT_EQ(pane->splSidebar->RestorePosition(), MeltPanes::TEMBaseMeltPane::ShownColumnsWidth(pane->SampleTreeList));
    EXPECT_TRUE(pane->EditFrame(0)->Enabled()) << "the selection is followed again once inserted";
    // A template's display settings and shoulders reach the switches.
    pane->setAnalysisMethod(TmCallModel::mamAutomatic);
    // Both settings are changed on the analysis itself and the pane is not told. Only
    // TemplateApplied can carry them to the boxes and columns.
    a->SetDisplayPeakHeight(true);
    a->SetFilterMethod(TmCallModel::mfNone);
    pane->TemplateApplied();
    EXPECT_TRUE(pane->cbPeakHeight->Checked());
    EXPECT_TRUE(pane->cbShowShoulders->Checked());
    EXPECT_TRUE(pane->SampleTreeList->ColumnShown(pane->SampleTreeList->ColumnByName("tlcHeight1")));
}

TEST_F(MeltPeakPaneTest, DisplaySwitchesShowTheirColumnsAndStoreTheirKindInTheAnalysis) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3);
    ASSERT_NE(a, nullptr);
    TEMMeltPeakPane* pane = NewPane(a);
    UiKit::TTreeList* list = pane->SampleTreeList;
    EXPECT_TRUE(pane->cbTm->Checked()) << "the analysis shows Tms";
    EXPECT_FALSE(pane->cbPeakArea->Checked());
    EXPECT_TRUE(list->BandVisible(1));
    // Click toggles the box as the user would, so one click has to do two things: store the kind
    // in the analysis and show its columns.
    pane->cbPeakArea->Click();
    EXPECT_TRUE(a->GetDisplayPeakArea());
    EXPECT_TRUE(list->ColumnShown(list->ColumnByName("tlcArea1")));
    pane->cbTm->Click();
    // Area was switched on above, so this second click takes it off again. With Tm off as well, no
    // kind is left.
    pane->cbPeakArea->Click();
    EXPECT_FALSE(a->GetDisplayPeakTemp());
    // No kind checked: the band keeps only its status column (the broker's refresh, last, shows a band with peaks).
    std::vector<std::string> shown;
    for (int i = 0; i < list->ColumnCount(); ++i)
        if (list->Column(i).Band == 1 && list->ColumnShown(i)) shown.push_back(list->Column(i).Caption);
    // The status column belongs to no kind, so the switches do not hide it.
    EXPECT_EQ(shown, std::vector<std::string>{"Status"});
    pane->cbPeakWidth->Click();
    EXPECT_TRUE(a->GetDisplayPeakWidth());
    EXPECT_TRUE(list->ColumnShown(list->ColumnByName("tlcWidth1")));
    // Shoulders: shown is the filter mfNone.
    pane->cbShowShoulders->Click();
    // The box and the filter run in opposite directions: checked means that no filter removes the
    // shoulders, unchecked means mfNoShoulders.
    EXPECT_EQ(a->GetFilterMethod(), TmCallModel::mfNone);
    pane->cbShowShoulders->Click();
    EXPECT_EQ(a->GetFilterMethod(), TmCallModel::mfNoShoulders);
}

TEST_F(MeltPeakPaneTest, TheManualMethodShowsTwoOrSixFramesAndTheAutomaticOneClearsThem) {
    struct TCase {
        std::int32_t MaxPeaks;
        int Shown;
    };
    // The maxima of 2 and 6 show the smallest and the full set of frames used here. Each pass
    // makes its own experiment and pane, and both stay alive until TearDown.
    for (const TCase& c : {TCase{2, 2}, TCase{6, 6}}) {
        SCOPED_TRACE(c.MaxPeaks);
        TEMMeltPeakAnalysis* a = NewAnalysis(6, true, c.MaxPeaks);
        ASSERT_NE(a, nullptr);
        TEMMeltPeakPane* pane = NewPane(a);
        // Enabled states of the actions are worked out in this update, which is called by hand
        // before they are read.
        pane->aclAnalysisUpdate();
        EXPECT_TRUE(pane->actManualTmMethod->Enabled) << "calculated, with the edit right";
        pane->chkTmMethodManual->Click();
        EXPECT_EQ(a->GetAnalysisMethod(), TmCallModel::mamManual);
        EXPECT_TRUE(pane->gbManualTm->Visible());
        // In the manual method the tools that shape the automatic result are locked: shoulders,
        // maximum, chemistry, colour compensation, templates and filter combination. They come
        // back with the automatic method below.
        EXPECT_FALSE(pane->cbShowShoulders->Enabled());
        EXPECT_FALSE(pane->btnMaxPeaks->Enabled());
        EXPECT_FALSE(pane->btnChemistry->Enabled());
        EXPECT_FALSE(pane->CanEnableColorComp());
        EXPECT_FALSE(pane->AllowApplyTemplate());
        EXPECT_FALSE(pane->AllowSaveTemplate());
        pane->aclAnalysisUpdate();
        EXPECT_FALSE(pane->actFilterCombination->Enabled);
        for (int k = 0; k < TEMMeltPeakPane::PeakFrames; ++k) EXPECT_EQ(pane->EditFrame(k)->Visible(), k < c.Shown) << k;
        // A freshly shown manual analysis starts without selected samples: the frames wait.
        pane->DoTransferFromObject();
        // The transfer drops the selection in manual mode. The frames are visible but disabled
        // until a sample is chosen, because there are no Tms they could show.
        EXPECT_EQ(pane->SelectionList->GetXItemSelectedCount(), 0);
        for (int k = 0; k < c.Shown; ++k) EXPECT_FALSE(pane->EditFrame(k)->Enabled()) << k;
        Select(pane, {1});
        for (int k = 0; k < c.Shown; ++k) EXPECT_TRUE(pane->EditFrame(k)->Enabled()) << k;
        EXPECT_TRUE(pane->EditFrame(0)->GetChecked());
        // The frame takes its value from the selected sample, here the first Tm of row 1.
        EXPECT_DOUBLE_EQ(pane->EditFrame(0)->GetValue(), PeakSample(a, 1)->GetTms()[0]);
        // Back to automatic: every frame unchecked and cleared, the tools back.
        pane->chkTmMethodManual->Click();
        EXPECT_EQ(a->GetAnalysisMethod(), TmCallModel::mamAutomatic);
        EXPECT_FALSE(pane->gbManualTm->Visible());
        // All six frames are checked, including those this maximum never showed, so no old value
        // can return when the manual method is switched on again.
        for (int k = 0; k < TEMMeltPeakPane::PeakFrames; ++k) {
            EXPECT_FALSE(pane->EditFrame(k)->GetChecked()) << k;
            EXPECT_EQ(pane->EditFrame(k)->GetValue(), 0) << k;
        }
        EXPECT_TRUE(pane->btnMaxPeaks->Enabled());
        EXPECT_TRUE(pane->btnChemistry->Enabled());
        EXPECT_TRUE(pane->cbShowShoulders->Enabled());
        EXPECT_TRUE(pane->CanEnableColorComp());
        pane->aclAnalysisUpdate();
        EXPECT_TRUE(pane->actFilterCombination->Enabled);
    }
}

TEST_F(MeltPeakPaneTest, AnExcludedSampleAloneLeavesEveryFrameDisabledAtZero) {
    TEMMeltPeakAnalysis* a = NewAnalysis(4);
    ASSERT_NE(a, nullptr);
    TEMMeltPeakPane* pane = NewPane(a);
    pane->setAnalysisMethod(TmCallModel::mamManual);
    // The sample is excluded after the pane was made, so the frames must ask for the state at
    // selection time.
    PeakSample(a, 2)->SetIsIncluded(false);
    Select(pane, {2});
    // The default maximum of 2 leaves two frames in use.
    for (int k = 0; k < 2; ++k) {
        EXPECT_FALSE(pane->EditFrame(k)->Enabled()) << k;
        EXPECT_FALSE(pane->EditFrame(k)->GetChecked()) << k;
        EXPECT_EQ(pane->EditFrame(k)->GetValue(), 0) << k;
    }
    Select(pane, {1});
    EXPECT_TRUE(pane->EditFrame(0)->Enabled()) << "an included one";
}

TEST_F(MeltPeakPaneTest, PlacingTheSecondTmSendsTheSelectedIncludedSamplesTheFirstOnesTms) {
    TEMMeltPeakAnalysis* a = NewAnalysis(5);
    ASSERT_NE(a, nullptr);
    UseTestEditing();
    TEMMeltPeakPane* pane = NewPane(a);
    pane->setAnalysisMethod(TmCallModel::mamManual);
    PeakSample(a, 3)->SetIsIncluded(false);
    // Both vectors are copies taken before any edit, so they still hold the calculated Tms when
    // the samples have changed.
    const std::vector<double> first = PeakSample(a, 1)->GetTms();
    const std::vector<double> untouched = PeakSample(a, 3)->GetTms();
    // Three rows are selected and row 3 is excluded, so two samples, rows 1 and 4, are left to be
    // sent.
    Select(pane, {1, 3, 4});
    // The scripted answer has one row per sample and one entry per peak, the other way round from
    // Edit.TmValues below, which has one row per peak.
    Edit.Tms = {{first[0], 81.5}, {first[0], 81.5}};
    // SetValue reports nothing, so the change is announced by calling the handler directly, first
    // as a course and then as done. A refit for each step of a drag would run far too often.
    pane->EditFrame(1)->SetValue(81.5);
    pane->handleValueChange(pane->EditFrame(1), 81.5, vcsChanging);
    EXPECT_EQ(Edit.Runs, 0) << "only a finished change refits";
    pane->handleValueChange(pane->EditFrame(1), 81.5, vcsDone);
    ASSERT_EQ(Edit.Runs, 1);
    // One row per peak, one column per sent sample.
    ASSERT_GE(Edit.TmValues.size(), 2u);
    ASSERT_EQ(Edit.TmValues[0].size(), 2u);
    // Both columns carry the Tms of the first selected sample, row 1, with the second entry
    // replaced by the frame's 81.5. A group edit thus gives its samples the same starting Tms.
    for (std::size_t column = 0; column < 2; ++column) {
        EXPECT_DOUBLE_EQ(Edit.TmValues[0][column], first[0]);
        EXPECT_DOUBLE_EQ(Edit.TmValues[1][column], 81.5);
    }
    // The answer has to reach both samples and mark them as manually set, which tells them apart
    // from calculated ones.
    for (int row : {1, 4}) {
        EXPECT_TRUE(PeakSample(a, row)->GetManualTms()) << row;
        EXPECT_DOUBLE_EQ(PeakSample(a, row)->GetTms()[1], 81.5) << row;
    }
    EXPECT_FALSE(PeakSample(a, 3)->GetManualTms()) << "the excluded sample is not sent";
    EXPECT_EQ(PeakSample(a, 3)->GetTms(), untouched);
    // Unchecking the frame sends that entry as 0.
    Select(pane, {1});
    // The refit before gave row 1 a second Tm of 81.5, so selecting it again checks frame 1. The
    // click below therefore unchecks it.
    ASSERT_TRUE(pane->EditFrame(1)->GetChecked());
    Edit.Tms = {{first[0]}};
    pane->EditFrame(1)->cbManualTm->Click();
    ASSERT_EQ(Edit.Runs, 2);
    ASSERT_GE(Edit.TmValues.size(), 2u);
    ASSERT_EQ(Edit.TmValues[0].size(), 1u);
    EXPECT_DOUBLE_EQ(Edit.TmValues[0][0], first[0]);
    // The entry stays in its place as 0 instead of being dropped, so the peaks after it would keep
    // their positions.
    EXPECT_EQ(Edit.TmValues[1][0], 0);
    EXPECT_FALSE(pane->EditFrame(1)->GetChecked());
}

TEST_F(MeltPeakPaneTest, ANewlyCheckedFrameLiesBetweenItsNeighboursAndAnOutOfStepListIsReported) {
    TEMMeltPeakAnalysis* a = NewAnalysis(4, true, 6);
    ASSERT_NE(a, nullptr);
    UseTestEditing();
    TEMMeltPeakPane* pane = NewPane(a);
    pane->setAnalysisMethod(TmCallModel::mamManual);
    Edit.Tms = {{72, 80, 0, 88}};
    // The Tms are written through the analysis, addressed by the sample's position, to set up a
    // gap: peak 3 is 0 between 80 and 88.
    a->TmsChanged({PeakSample(a, 0)->GetPosition()}, {72, 80, 0, 88});
    // Four values were given for a maximum of six peaks, so the missing two are filled with 0.
    ASSERT_EQ(PeakSample(a, 0)->GetTms(), (std::vector<double>{72, 80, 0, 88, 0, 0}));
    Select(pane, {0});
    EXPECT_TRUE(pane->EditFrame(1)->GetChecked());
    EXPECT_FALSE(pane->EditFrame(2)->GetChecked()) << "a Tm of 0";
    // A minimum of 0 is chosen on purpose: the range must then start at 1.0, since a Tm of 0
    // stands for no peak.
    pane->ZDPeakChart->BottomAxis().SetMinMax(0, 95);
    pane->ZDPeakChart->Layout(600, 300);
    struct TCase {
        int Frame;
        double Minimum, Maximum;
    };
    // Frame 1 has no lower neighbour, an axis minimum of 0 gives 1.0; frame 2's upper one is 0: the axis maximum;
    // frame 4's lower one is 0: 1.0.
    for (const TCase& c : {TCase{0, 1.0, 80}, TCase{1, 72, 95}, TCase{2, 80, 88}, TCase{3, 1.0, 95}, TCase{5, 1.0, 95}}) {
        // Starting at -1 shows that both bounds are written. With Tms 72, 80, 0, 88, 0, 0, index 2
        // lies between 80 and 88; index 3 has 0 on both sides and gets 1.0 .. 95. The frame's own
        // Tm plays no part, so index 0 reaches from 1.0 to 80.
        double minimum = -1, maximum = -1;
        pane->HandleNeedNewTM(pane->EditFrame(c.Frame), minimum, maximum);
        EXPECT_DOUBLE_EQ(minimum, c.Minimum) << c.Frame;
        EXPECT_DOUBLE_EQ(maximum, c.Maximum) << c.Frame;
    }
    EXPECT_TRUE(Framework.Errors->Reports.empty());
    // Checking frame 3 places it at 84 and refits with it.
    Edit.Tms = {{72, 80, 84, 88}};
    pane->EditFrame(2)->cbManualTm->Click();
    // The middle of the range 80 .. 88 is 84. Because the user's click checked the frame, the
    // refit follows at once with the new value in the third place.
    EXPECT_DOUBLE_EQ(pane->EditFrame(2)->GetValue(), 84);
    ASSERT_GE(Edit.TmValues.size(), 4u);
    for (std::size_t peak = 0; peak < 4; ++peak) {
        ASSERT_EQ(Edit.TmValues[peak].size(), 1u);
        EXPECT_DOUBLE_EQ(Edit.TmValues[peak][0], (std::vector<double>{72, 80, 84, 88})[peak]) << peak;
    }
    // Nothing selected: 7230; the range stays the axis'.
    Select(pane, {});
    double minimum = 0, maximum = 0;
    // Without a selected sample there are no neighbours to read. The error is reported silently
    // and the bounds still get usable values from the axis.
    pane->HandleNeedNewTM(pane->EditFrame(2), minimum, maximum);
    ASSERT_EQ(Errors(7230).size(), 1u);
    EXPECT_EQ(Errors(7230)[0].Message, SelectedSampleMissingText);
    EXPECT_EQ(Errors(7230)[0].Severity, BaseRuntime::NelkoES_Error);
    EXPECT_DOUBLE_EQ(maximum, 95);
    // One item more than rows: 7229, and only the rows that have an item are read (the last item is selected).
    BaseViews::TSelectionList* list = pane->SelectionList;
    const std::int32_t rows = list->GetXItemCount();
    // The extra item has index rows, one past the last sample. It is the only one selected, so a
    // lookup that trusted the index would read beyond the sample list.
    list->UpdateDimensions(rows + 1, list->GetZItemCount());
    list->SetXItemSelected(rows, true);
    pane->HandleNeedNewTM(pane->EditFrame(2), minimum, maximum);
    ASSERT_EQ(Errors(7229).size(), 1u);
    EXPECT_EQ(Errors(7229)[0].Message, OutOfSyncText);
    // The mismatch is reported first. The rows that do have an item are then searched, none is
    // selected, and so the missing sample is reported a second time.
    EXPECT_EQ(Errors(7230).size(), 2u);
    // A finished change in this state finds no sample to send and has to end quietly.
    EXPECT_NO_THROW(pane->handleValueChange(pane->EditFrame(2), 84, vcsDone));
    // With exactly one item selected that is no row, the maximum-peak click finds the list in error.
    try {
        // The selection count of 1 looks valid here, yet no sample belongs to it. The click
        // handler treats that as a logic error and asserts instead of reporting it.
        pane->MaxPeaksClick(nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const Rtl::EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find(SelectionLogicError), std::string::npos) << e.what();
    }
    // No items at all: 7231.
    list->UpdateDimensions(0, list->GetZItemCount());
    // An empty list is told apart from a list with nothing selected: it has its own error number
    // and text.
    pane->HandleNeedNewTM(pane->EditFrame(0), minimum, maximum);
    ASSERT_EQ(Errors(7231).size(), 1u);
    EXPECT_EQ(Errors(7231)[0].Message, NoSamplesSelectedText);
}

TEST_F(MeltPeakPaneTest, AFailedRefitShowsItsBoxAndTheSamplesKeepTheirTms) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3);
    ASSERT_NE(a, nullptr);
    UseTestEditing();
    // The error box needs a form host to appear on. The registration refers to the host, so the
    // host is declared first and destroyed last.
    QblFormsQt::TQtFormHost host;
    BaseRuntime::QblForms::TFormHostRegistration registration{&host};
    TEMMeltPeakPane* pane = NewPane(a);
    pane->setAnalysisMethod(TmCallModel::mamManual);
    Select(pane, {0});
    const std::vector<double> before = PeakSample(a, 0)->GetTms();
    // The refit answers fewer Tms than it was given.
    Edit.Tms = {{before[0]}};
    std::string shown;
    // The box blocks the refit until it is closed, so the code that reads its text and presses OK
    // has to be arranged before the change is sent.
    WhenModal([&](QWidget* window) {
        if (auto* text = window->findChild<QLabel*>(QblFormsQt::MessageName)) shown = text->text().toStdString();
        window->findChild<QPushButton*>(QblFormsQt::OkButtonName)->click();
    });
    pane->handleValueChange(pane->EditFrame(1), 81.5, vcsDone);
    EXPECT_EQ(shown, ManualTmErrorText);
    EXPECT_EQ(Edit.Runs, 1);
    // The refit ran once, but its answer is refused as a whole: neither the one Tm it gave nor the
    // manual mark reaches the sample.
    EXPECT_EQ(PeakSample(a, 0)->GetTms(), before);
    EXPECT_FALSE(PeakSample(a, 0)->GetManualTms());
}

TEST_F(MeltPeakPaneTest, WithoutTheEditRightTheSwitchesAreOffAndTheStoredFilterStays) {
    TEMMeltPeakAnalysis* a = NewAnalysis(3);
    ASSERT_NE(a, nullptr);
    // With mfNone stored, the shoulder box would be checked for a user who may edit. Here it stays
    // unchecked, and that state must not be written back as mfNoShoulders.
    a->SetFilterMethod(TmCallModel::mfNone);
    // Replaced before NewPane, which evaluates the rights while it sets up the pane.
    ShellTest::TGrantedRights::Granted = {"Analysis Notes"};
    TEMMeltPeakPane* pane = NewPane(a);
    EXPECT_FALSE(pane->GetEditAnalysis());
    EXPECT_FALSE(pane->cbShowShoulders->Checked());
    EXPECT_EQ(a->GetFilterMethod(), TmCallModel::mfNone);
    EXPECT_FALSE(pane->gbDisplay->Enabled());
    for (ViewKit::TCUICheckBox* box : {pane->cbTm, pane->cbPeakArea, pane->cbPeakHeight, pane->cbPeakWidth})
        EXPECT_FALSE(box->Enabled());
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->actManualTmMethod->Enabled);
    EXPECT_FALSE(pane->actFilterCombination->Enabled);
    // A switch clicked by code changes nothing stored.
    pane->mnuDisplayClick(pane->cbPeakArea);
    EXPECT_FALSE(a->GetDisplayPeakArea());
    ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample"};
    // Granting a right changes nothing on an existing pane until the rights are evaluated again.
    pane->EvaluateAccessRights();
    EXPECT_TRUE(pane->gbDisplay->Enabled());
    pane->aclAnalysisUpdate();
    EXPECT_TRUE(pane->actManualTmMethod->Enabled);
    // Not calculated: no manual method.
    a->InvalidateCalculation();
    // The edit right is still there, so the missing calculation alone switches the action off.
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->actManualTmMethod->Enabled);
}

TEST_F(MeltPeakPaneTest, TheSampleListsFinishedSelectionSetsTheFramesAndThePaneIsDrawn) {
    TEMMeltPeakAnalysis* a = NewAnalysis(6, true, 6);
    ASSERT_NE(a, nullptr);
    TEMMeltPeakPane* pane = NewPane(a);
    pane->setAnalysisMethod(TmCallModel::mamManual);
    // Select is not used in this test: the rows are selected in the tree itself, so the pane is
    // shown and the whole path from the tree through the selection list to the frames is covered.
    QWidget* w = pane->Widget();
    w->resize(1100, 700);
    w->show();
    Core::processPending();
    // The user leaves only row 2 selected.
    for (int row = 0; row < pane->SampleTreeList->NodeCount(); ++row) pane->SampleTreeList->SetRowSelected(row, row == 2);
    // The pane follows once the list has finished its selection, which happens while pending work
    // is processed and not inside SetRowSelected.
    Core::processPending();
    EXPECT_EQ(pane->SelectionList->GetXItemSelectedCount(), 1);
    EXPECT_TRUE(pane->SelectionList->GetXItemSelected(2));
    EXPECT_TRUE(pane->EditFrame(0)->Enabled());
    EXPECT_TRUE(pane->EditFrame(0)->GetChecked());
    EXPECT_DOUBLE_EQ(pane->EditFrame(0)->GetValue(), PeakSample(a, 2)->GetTms()[0]);
    // Frame and cursor have to agree: a checked frame puts its line on the peak chart.
    EXPECT_TRUE(pane->Cursor(0)->Active);
    std::filesystem::create_directories("screenshots/tmcall");
    EXPECT_TRUE(w->grab().save("screenshots/tmcall/melt-peak-pane-manual.png"));
    pane->setAnalysisMethod(TmCallModel::mamAutomatic);
    Core::processPending();
    EXPECT_TRUE(w->grab().save("screenshots/tmcall/melt-peak-pane.png"));
}

// ---- The workflow and the user-interface service

TEST_F(MeltPeakPaneTest, TheWorkflowIsTmAndTheServiceRegistersTheReportUntilItUnloads) {
    BaseViews::TWorkflowClass workflow = BaseViews::WorkflowClass<TSampleEditorWorkflowMeltPeak>();
    EXPECT_EQ(workflow->Name(), "Tm");
    EXPECT_EQ(workflow->Priority(), 150);
    Rtl::TOwned<TSampleEditorWorkflowMeltPeak> made(Rtl::New<TSampleEditorWorkflowMeltPeak>());
    EXPECT_NE(dynamic_cast<BasePanes::TSampleEditorWorkflowCommon*>(made.get()), nullptr);
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Framework.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    // The fields are counted before the service is loaded, so the checks below measure its own
    // contribution whatever else is registered.
    const std::size_t fields = reports->GetClassFields("MeltPeakSample").size();
    Intf<BaseRuntime::IService> service = Framework.Load(TMCallingCUIAlias);
    ASSERT_TRUE(service);
    EXPECT_EQ(reports->GetClassFields("MeltPeakSample").size(), fields) << "nothing before all services are loaded";
    // What the service manager does once every service of the configuration is loaded.
    service->AllServicesLoaded();
    EXPECT_EQ(service->GetVersionDescription(), "KORAL TM CUI Service");
    // Loading alone added nothing. The 28 fields come with AllServicesLoaded, when the report
    // service is certain to be there to receive them.
    EXPECT_EQ(reports->GetClassFields("MeltPeakSample").size(), fields + 28);
    EXPECT_TRUE(reports->GetChartDesignIntf(TmCallViews::MeltPeakChartName));
    // Counts how often the workflow is listed, so a double registration would show as 2 and a
    // missing one as 0.
    auto listed = [&] {
        Intf<BaseViews::IWorkflowsList> list = BaseViews::SampleEditorFactory()->GetWorkflows();
        int n = 0;
        for (int i = 0; i < list->GetCount(); ++i) n += list->GetItems(i) == workflow ? 1 : 0;
        return n;
    };
    EXPECT_EQ(listed(), 1);
    // The test's own reference is given up before the service is unloaded.
    service = nullptr;
    ASSERT_TRUE(Framework.Unload(TMCallingCUIAlias));
    EXPECT_EQ(reports->GetClassFields("MeltPeakSample").size(), fields);
    EXPECT_FALSE(reports->GetChartDesignIntf(TmCallViews::MeltPeakChartName));
    EXPECT_EQ(listed(), 1) << "the workflow stays";
    // The workflow outlives its service, so the test takes it out of the factory; later tests
    // would otherwise find it already listed.
    BaseViews::SampleEditorFactory()->UnregisterWorkflow(workflow);
}

TEST_F(MeltPeakPaneTest, TheRegisteredSectionPrintsACalculatedAnalysisToAPdf) {
    TnTest::TempFolder folder;
    // The template folder is configured before the report service is loaded, so the service finds
    // it from the start.
    Framework.ConfigFolder("KORAL_Report_Service")->SetValueByName("ReportFilesDirectory", ReportsTestSupport::TemplateFolder());
    // Clears the report directory before the run, and the end of the test clears it again, so no
    // report files pass from one test to another.
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Framework.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    Intf<BaseViews::IReportExportSvc> exporter = Rtl::Supports<BaseViews::IReportExportSvc>(Framework.Load("KORAL_RptExport"));
    ASSERT_TRUE(exporter);
    ASSERT_TRUE(Framework.Load(TMCallingCUIAlias));
    // What the service manager does once every service of the configuration is loaded.
    for (const char* name : {"KORAL_Report_Service", "KORAL_RptExport", TMCallingCUIAlias})
        Framework.Manager->GetServiceByName(name)->AllServicesLoaded();
    TEMMeltPeakAnalysis* a = NewAnalysis(8);
    ASSERT_NE(a, nullptr);
    auto* e = ObjectOf<TKitExperiment>(Experiments.back());
    // The report covers a subset of the samples, so it is given the experiment's default one
    // before it is requested.
    Rtl::Supports<AnalysisModel::IReportSubsetAware>(a->AsEMRoot())->SetReportSubset(e->SampleSubsets()->GetDefaultSubset().get());
    Intf<BaseViews::IEMReport> report;
    reports->GetReport(a->AsEMRoot(), report);
    ASSERT_TRUE(report);
    for (const Intf<BaseViews::IEMSection>& section : report->GetSections())
        for (const Intf<BaseViews::IEMSubSection>& sub : section->GetSubSections()) sub->SetSelected(true);
    // The sections are all selected by now. The report must be generated before it is exported, as
    // the exporter writes what has been built.
    Rtl::As<BaseViews::IEMReportImpl>(report)->GetToolIntf()->GenerateReport();
    const std::string file = folder.File("tmcall.pdf");
    exporter->ExportReport(report.get(), file, "PDF");
    const std::string text = PdfText(file);
    // One heading or column title stands for each part of the section: settings, filter, results
    // and both charts. The extracted text is printed on failure to show what the file did contain.
    for (const char* want : {"Tm Peak Analysis Settings", "Filter Combination", "Tm Peak Results", "Melting Curves",
                             "Melting Peaks", "Tm1 (°C)"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Every sample's first Tm, as calculated.
    for (int row : {0, 5}) {
        // The expected text goes through the same formatting as the result table, so it is
        // compared with the digits the report prints and not with the full double.
        const std::string tm = BaseModel::uZDutils::ztFormatFloat(PeakSample(a, row)->GetTms()[0], BaseModel::zdfMeltTemp);
        EXPECT_NE(text.find(tm), std::string::npos) << tm << "\n" << text;
    }
    EXPECT_NE(text.find(a->GetChannelRatio()->AsString()), std::string::npos);
    report = nullptr;
    std::filesystem::create_directories("screenshots/tmcall");
    // Overwriting lets the test run again in the same folder, where a plain copy would throw
    // because the file exists.
    std::filesystem::copy_file(file, "screenshots/tmcall/report.pdf", std::filesystem::copy_options::overwrite_existing);
    BaseViews::TReportBuilderIntf::ClearReportDirectory();
}

} // namespace MeltPeakPaneTests
