// The gene-scanning pane offscreen on analyses that the real scanning libraries calculated, with the rights of the
// shell's test application: its form and designers, "In Run" with and without a standard called negative by
// hand, the new call's three outcomes (a call to "Negative" invalidating; Yes, No and Cancel of the three-button
// question), "Select base curve" only on its page of a calculated analysis, the base-curve dialog committed and
// cancelled, a drag redrawing only the shifted and difference curves, the rights; the workflow and the service.

#include "analysis/melting/scanning/panes/fSampleEditorWorkflowScanning.h"
#include "analysis/melting/scanning/panes/fScanningAnalysisPane.h"
#include "analysis/melting/scanning/panes/fSelectBaseCurveDlg.h"
#include "analysis/melting/scanning/panes/impScanningCUI.h"

#include "analysis/melting/melt/views/impMeltCharts.h"
#include "analysis/melting/scanning/testsupport/ScanningKit.h"
#include "analysis/melting/scanning/views/ScanningReport.h"
#include "analysis/melting/scanning/views/impScanningCharts.h"
#include "foundation/base/objects/QblForms.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <map>

namespace ScanPanesTests {

using namespace ScanKit;
using namespace ScanPanes;

// The pane with its questions answered by the test and recorded.
class TAnsweredScanningPane : public TScanningAnalysisPane {
    TN_CLASS(TAnsweredScanningPane, TScanningAnalysisPane)
public:
    using TScanningAnalysisPane::TScanningAnalysisPane;
    // The question is recorded before it is answered, so a test can tell from Asked whether the
    // pane asked at all, how often and with which words.
    bool AskYesNo(const std::string& question) override {
        Asked.push_back(question);
        return YesNo;
    }
    int AskYesNoCancel(const std::string& question) override {
        Asked.push_back(question);
        return ThreeWay;
    }
    std::vector<std::string> Asked;
    bool YesNo = true;
    // Holds a modal result: mrYes, mrNo or mrCancel. Both answers start as consent, so a test sets
    // them when it wants a refusal.
    int ThreeWay = BaseRuntime::QblForms::mrYes;
};
inline const Rtl::TClassRegistrar RegisterAnsweredPane(TAnsweredScanningPane::StaticClass());

// Work run in one pass can queue more for the next, so several passes are made. The fixed number
// keeps a source that always queues new work from hanging the test.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

class ScanPanesTest : public ::testing::Test {
protected:
    // The kit has to be running before its harness loads the application. The rights are granted
    // here because NewPane evaluates them once while it builds a pane.
    void SetUp() override {
        ASSERT_TRUE(Kit.Start());
        ASSERT_TRUE(Kit.Harness.Load("ShellTestRightsApplication"));
        ShellTest::TTestEMApplication::Reset();
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
    }
    // The order matters. OnShown is static and may hold references to locals of the finished test,
    // so it goes first. The panes refer to analyses of the kit and must be gone before it stops,
    // and the pump in between runs what their destruction queued.
    void TearDown() override {
        TSelectBaseCurveDlg::OnShown = nullptr;
        Panes.clear();
        Pump();
        Kit.Stop();
    }
    // Builds a pane by hand in the order it needs: the analysis first, then a selection as long as
    // the sample list, then rights, values and display. Panes owns the result, so the returned
    // pointer is good until TearDown.
    TAnsweredScanningPane* NewPane(TScanningAnalysis* a) {
        auto* pane = Rtl::New<TAnsweredScanningPane>();
        Panes.emplace_back(pane);
        pane->SetEMRoot(a->AsEMRoot());
        // Select walks the item count of this list. Without the dimensions there would be no item
        // to select and the new-call tests would act on an empty selection.
        pane->SelectionList->UpdateDimensions(Rtl::Supports<IEMList>(a->GetSampleList())->GetCount(), 1);
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        pane->CreateDisplay();
        return pane;
    }
    // Sets the state of every item, so rows that are not named are deselected. With six samples
    // {0, 1} leaves 2 to 5 unselected, and an empty list clears the selection.
    static void Select(TScanningAnalysisPane* pane, const std::vector<int>& rows) {
        for (std::int32_t i = 0; i < pane->SelectionList->GetXItemCount(); ++i)
            pane->SelectionList->SetXItemSelected(i, std::find(rows.begin(), rows.end(), i) != rows.end());
    }
    static std::string GroupOf(TScanningAnalysis* a, std::int32_t i) { return TScanFramework::Sample(a, i)->GetGroupName(); }
    // The item of the new-call box that stands for the group of that name.
    static int Item(TScanningAnalysisPane* pane, const std::string& group) { return pane->cbNewCall->IndexOf(group); }
    // Counts each designer's drawn designs.
    void Count(TScanningAnalysisPane* pane) {
        // The counts add up until Drawn is cleared. Reading Drawn[designer] for one that has not
        // drawn inserts a zero entry, so the map is empty only if nobody has looked since the last
        // clear.
        for (int i = 0; i < 8; ++i) {
            BaseViews::TSampleObjListAwareDesigner* designer = pane->Designer(i);
            designer->SetAfterDisplayDesign([this, designer](BaseViews::IChartDesigner*, BaseViews::IDesignerLink*) {
                ++Drawn[designer];
            });
        }
    }
    TScanFramework Kit;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
    std::map<BaseViews::TSampleObjListAwareDesigner*, int> Drawn;
};

// Follows one pane from its static parts through auto and expert mode to a picture of the
// calculated difference plot. Later steps rely on the mode and page that earlier ones set.
TEST_F(ScanPanesTest, TheFormCarriesItsPagesDesignersAndToolsAndIsRegistered) {
    TScanningAnalysis* a = Kit.Plate(6, {2});
    ASSERT_NE(a, nullptr);
    TAnsweredScanningPane* pane = NewPane(a);
    {
        // This pane has no analysis, so the title can only come from the form itself.
        Rtl::TOwned<UiKit::TControl> bare(Rtl::New<TScanningAnalysisPane>());
        EXPECT_EQ(dynamic_cast<TScanningAnalysisPane*>(bare.get())->lblTitle->Caption(), "Scanning Analysis");
    }
    const BaseViews::TPaneClassRec* registered = BaseViews::PaneFactory().PaneClasses().Find("Scanning");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->Caption, "Scanning Analysis Pane");
    EXPECT_EQ(pane->pcSamples->PageCaption(3), "Sensitivity");
    EXPECT_EQ(pane->pcRightSide->PageCaption(2), "Expert");
    std::vector<std::string> pages;
    for (int i = 0; i < pane->pcExpertCharts->PageCount(); ++i) pages.push_back(pane->pcExpertCharts->PageCaption(i));
    EXPECT_EQ(pages, (std::vector<std::string>{"Normalization", "Temperature Shift", "Difference Plot", "Negatives"}));
    std::vector<std::string> items;
    for (int i = 0; i < pane->btnMultiStds->ItemCount(); ++i) items.push_back(pane->btnMultiStds->Items(i).Caption);
    EXPECT_EQ(items, (std::vector<std::string>{"Auto Group", "Comn/Vars", "In Run"}));
    EXPECT_EQ(pane->btnMultiMethod->ItemCount(), 2);
    EXPECT_FALSE(pane->btnMaxPeaks->Visible());
    EXPECT_FALSE(pane->gbTemp->Visible());
    EXPECT_EQ(pane->tbefSensitivity->Caption(), "Sensitivity");
    EXPECT_EQ(pane->tbefSensitivity->GetScale(), 100);
    // The bar has a scale of 100 and shows steps of 0.01, so the analysis' value is rounded the
    // same way before comparing: 0.456 would stand at 0.46.
    EXPECT_DOUBLE_EQ(pane->tbefSensitivity->GetPosition(), std::round(a->GetSensitivity() * 100) / 100);
    EXPECT_EQ(pane->cebMinTemp->DataPoint(), "PremeltMinTemp");
    EXPECT_EQ(pane->cebMaxTemp->DataPoint(), "PostmeltMaxTemp");
    EXPECT_EQ(pane->cbebPreMelt->LeftDataPoint(), "PremeltMinTemp");
    EXPECT_EQ(pane->cbebPostMelt->RightDataPoint(), "PostmeltMaxTemp");
    EXPECT_EQ(pane->clebThreshold->DataPoint(), "TmShiftLevel");
    EXPECT_EQ(pane->clebThreshold->FormatType, BaseModel::zdfTmShift);
    EXPECT_EQ(pane->DifferenceDesigner->GetDisplayName(), "Normalized and Temp-Shifted Difference Plot");
    // The cast brings the designer to the interface type that the chart hands out, so that both
    // pointers refer to the same base of the object.
    EXPECT_EQ(pane->ZDPeakChart->GetActiveDesigner().get(), static_cast<BaseViews::IChartDesigner*>(pane->DifferenceDesigner));
    EXPECT_EQ(pane->chtNegatives->GetActiveDesigner().get(), static_cast<BaseViews::IChartDesigner*>(pane->NegativesDesigner));
    EXPECT_TRUE(pane->chtNegatives->GetIsDisplayed());
    // A new analysis works in the expert mode.
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 2);
    // Auto mode: the base's charts page with the cursor brokers.
    a->SetAnalysisMode(ScanModel::amAuto);
    // The notification is given to the pane directly, so the checks do not depend on when the
    // store delivers it.
    pane->HandleAnalysisChanged(nullptr, a->AsEMRoot(), "AnalysisMode", BaseStore::mtUpdate);
    EXPECT_TRUE(pane->ChartsPageShown());
    EXPECT_TRUE(pane->cebMinTemp->Active());
    // cebMinTemp and the left edge of cbebPreMelt are bound to the same PremeltMinTemp. Exactly
    // one of them may be active in a mode, or two cursors would write one value.
    EXPECT_FALSE(pane->cbebPreMelt->Active());
    EXPECT_DOUBLE_EQ(pane->curMinTemp->XValue(), a->GetPremeltMinTemp());
    // Expert mode: its page, the normalisation bands.
    a->SetAnalysisMode(ScanModel::amExpert);
    pane->HandleAnalysisChanged(nullptr, a->AsEMRoot(), "AnalysisMode", BaseStore::mtUpdate);
    EXPECT_EQ(pane->pcRightSide->ActivePageIndex(), 2);
    pane->SetExpertPage(epNormalization);
    EXPECT_TRUE(pane->cbebPreMelt->Active());
    EXPECT_FALSE(pane->cebMinTemp->Active());
    EXPECT_DOUBLE_EQ(pane->cbPreMelt->StartLine()->Value(), a->GetPremeltMinTemp());
    EXPECT_DOUBLE_EQ(pane->cbPostMelt->EndLine()->Value(), a->GetPostmeltMaxTemp());
    pane->SetExpertPage(epTemperatureShift);
    EXPECT_TRUE(pane->clebThreshold->Active());
    EXPECT_DOUBLE_EQ(pane->clThreshold->Value(), a->GetTmShiftLevel());
    // The sensitivity both ways.
    pane->tbefSensitivity->SetPosition(0.42);
    EXPECT_DOUBLE_EQ(a->GetSensitivity(), 0.42);
    // A chart update without a beginning is refused.
    EXPECT_ANY_THROW(pane->EndChartUpdate());
    // An offscreen widget needs a size before it can be grabbed. The calculation, AfterCalculation
    // and the pump come first so that the picture shows the finished difference plot.
    pane->SetBounds(0, 0, 1100, 760);
    a->Calculate(false);
    pane->AfterCalculation();
    pane->SetExpertPage(epDifferencePlot);
    Pump();
    // The folder is taken from the working directory, and a picture of an earlier run is
    // overwritten.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "scanning";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(pane->Widget()->grab().save(QString::fromStdString((folder / "scanning-pane-difference.png").string())));
}

// Wells 0 and 1 are the standards. The same action runs three times: without a conflict, with one
// that is refused and with one that is accepted.
TEST_F(ScanPanesTest, InRunAsksOnlyAboutAStandardCalledNegativeByHandAndRestoresOnNo) {
    TScanningAnalysis* a = Kit.Plate(6, {}, {0, 1});
    ASSERT_NE(a, nullptr);
    TAnsweredScanningPane* pane = NewPane(a);
    pane->actStdInRun->Execute();
    EXPECT_TRUE(pane->Asked.empty()) << "no standard called negative";
    EXPECT_EQ(a->GetStandardMode(), smUseInternal);
    // Back to automatic groups; standard 0 called "Negative" by hand.
    pane->actStdAutoGroup->Execute();
    Intf<IEMList> groups = a->GetGroups();
    // "Negative" is the last group of the list. The assertion on its name guards the index, since
    // a manual call to another group would raise no question.
    Intf<IGroupingGroup> negative = Rtl::As<IGroupingGroup>(groups->GetItems(groups->GetCount() - 1));
    ASSERT_EQ(Rtl::As<BaseStore::IEMNamedObject>(negative)->GetName(), "Negative");
    TScanFramework::Sample(a, 0)->SetManualGroup(negative.get());
    ASSERT_TRUE(TScanFramework::Sample(a, 0)->GetIsNegative());
    pane->btnMultiStds->OpenSelection();
    pane->YesNo = false;
    pane->actStdInRun->Execute();
    EXPECT_EQ(pane->Asked, std::vector<std::string>{InRunQuestion});
    EXPECT_EQ(a->GetStandardMode(), smAutoGroup) << "restored";
    // Item 0 is "Auto Group". The button has to fall back together with the mode, otherwise it
    // would show a choice that the analysis does not have.
    EXPECT_EQ(pane->btnMultiStds->ItemIndex(), 0);
    EXPECT_TRUE(TScanFramework::Sample(a, 0)->GetIsManualGroup());
    pane->YesNo = true;
    pane->actStdInRun->Execute();
    EXPECT_EQ(a->GetStandardMode(), smUseInternal);
    EXPECT_FALSE(TScanFramework::Sample(a, 0)->GetIsManualGroup()) << "the hand-set call reverted";
}

// The steps build on each other: each answer leaves the calls and the calculated state with which
// the next one starts.
TEST_F(ScanPanesTest, ANewCallToNegativeAsksAndInvalidatesAndTheThreeButtonQuestionDecidesWhatChanges) {
    // Well 2 does not melt.
    TScanningAnalysis* a = Kit.Plate(6, {2});
    ASSERT_NE(a, nullptr);
    TAnsweredScanningPane* pane = NewPane(a);
    ASSERT_EQ(GroupOf(a, 2), "Negative");
    const std::string group1 = GroupOf(a, 1);
    ASSERT_NE(group1, "Negative");
    const int last = pane->cbNewCall->ItemCount() - 1;
    ASSERT_EQ(pane->cbNewCall->Items(last), "Negative");
    // Positives to "Negative": one question, then invalidated.
    Select(pane, {0, 1});
    // The same selection is applied twice. The refusal must leave the calculation and the calls
    // alone, so that the second run starts from the same state and shows what consent alone
    // changes.
    pane->cbNewCall->SetItemIndex(last);
    pane->YesNo = false;
    pane->actApplyNewCall->Execute();
    EXPECT_EQ(pane->Asked, std::vector<std::string>{ToNegativeQuestion});
    EXPECT_TRUE(a->GetCalculated()) << "refused";
    EXPECT_FALSE(TScanFramework::Sample(a, 0)->GetIsManualGroup());
    pane->YesNo = true;
    pane->actApplyNewCall->Execute();
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_EQ(GroupOf(a, 0), "Negative");
    EXPECT_EQ(GroupOf(a, 1), "Negative");

    // A negative and a positive to a positive group: the three-button question.
    a->Calculate(false);
    ASSERT_TRUE(a->GetCalculated());
    pane->AfterCalculation();
    Select(pane, {2, 3});
    const std::string before3 = GroupOf(a, 3);
    // One answer and the state expected after it. ThreeChanged and TwoChanged say whether samples
    // 3 and 2 then have a manual group.
    struct TCase {
        int Answer;
        bool Calculated;
        bool ThreeChanged;
        bool TwoChanged;
    };
    pane->cbNewCall->SetItemIndex(1);
    const std::string target = pane->cbNewCall->Items(1);
    // Cancel comes first because it changes nothing and leaves the same state for No. No moves
    // only sample 3, which goes from one positive group to another, so the calculation stays
    // valid.
    for (const TCase& c : {TCase{BaseRuntime::QblForms::mrCancel, true, false, false},
                           TCase{BaseRuntime::QblForms::mrNo, true, true, false}}) {
        SCOPED_TRACE(c.Answer);
        pane->Asked.clear();
        pane->ThreeWay = c.Answer;
        pane->actApplyNewCall->Execute();
        ASSERT_EQ(pane->Asked.size(), 1u);
        // Only sample 2 is listed, as sample 3 was positive already. The full stop right after the
        // position shows that the list ends there.
        EXPECT_NE(pane->Asked[0].find("The following samples will be changed from negative to positive: " +
                                      TScanFramework::Sample(a, 2)->GetPosAsStr() + ".|"),
                  std::string::npos)
            << pane->Asked[0];
        EXPECT_NE(pane->Asked[0].find("Choose Cancel to abort the change."), std::string::npos);
        EXPECT_EQ(a->GetCalculated(), c.Calculated);
        EXPECT_EQ(TScanFramework::Sample(a, 3)->GetIsManualGroup(), c.ThreeChanged);
        EXPECT_EQ(TScanFramework::Sample(a, 2)->GetIsManualGroup(), c.TwoChanged);
    }
    EXPECT_EQ(GroupOf(a, 3), target);
    EXPECT_EQ(GroupOf(a, 2), "Negative") << "the negative kept its group";
    (void)before3;
    // Yes takes the negative sample along as well. A change from negative to positive alters what
    // the calculation starts from, so the analysis is invalidated here and not after No.
    pane->ThreeWay = BaseRuntime::QblForms::mrYes;
    pane->actApplyNewCall->Execute();
    EXPECT_FALSE(a->GetCalculated());
    EXPECT_TRUE(TScanFramework::Sample(a, 2)->GetIsManualGroup()) << "called positive by hand";
    EXPECT_NE(GroupOf(a, 2), "Negative");
    // Nothing selected: nothing asked.
    Select(pane, {});
    pane->Asked.clear();
    pane->actApplyNewCall->Execute();
    EXPECT_TRUE(pane->Asked.empty());
}

// The action depends on two conditions, the difference page and a calculated analysis. Each is
// taken away once before the dialog is opened.
TEST_F(ScanPanesTest, SelectBaseCurveShowsOnlyOnItsPageAndTheDialogCommitsOrCancels) {
    TScanningAnalysis* a = Kit.Plate(6);
    ASSERT_NE(a, nullptr);
    TAnsweredScanningPane* pane = NewPane(a);
    pane->SetExpertPage(epNormalization);
    EXPECT_FALSE(pane->actSelectBaseCurve->Visible);
    pane->SetExpertPage(epDifferencePlot);
    EXPECT_TRUE(pane->actSelectBaseCurve->Visible);
    EXPECT_TRUE(pane->btnSelectBaseCurve->Visible());
    a->InvalidateCalculation();
    pane->aclAnalysisUpdate();
    EXPECT_FALSE(pane->actSelectBaseCurve->Visible) << "not calculated";
    a->Calculate(false);
    pane->aclAnalysisUpdate();
    ASSERT_TRUE(pane->actSelectBaseCurve->Visible);

    const std::int32_t base = a->GetBasisPosition();
    // Takes sample 3, or sample 4 when 3 is already the base, so the new choice always differs
    // from the old one.
    const std::int32_t other = TScanFramework::Sample(a, base == TScanFramework::Sample(a, 3)->GetPosition() ? 4 : 3)->GetPosition();
    BaseViews::IEMListObjectSource* own = pane->DifferenceDesigner->GetSampleObjectList();
    struct TCase {
        bool Confirm;
        std::int32_t Expected;
    };
    // The cancelled case runs first. It leaves the old base in place, which the dialog opened for
    // the second case must focus again.
    for (const TCase& c : {TCase{false, base}, TCase{true, other}}) {
        SCOPED_TRACE(c.Confirm);
        bool shown = false;
        // The lambda refers to locals of this loop pass. That holds because Execute returns only
        // after the dialog has been answered.
        TSelectBaseCurveDlg::OnShown = [&](TSelectBaseCurveDlg* dialog) {
            shown = true;
            EXPECT_EQ(dialog->SampleTreeList->NodeCount(), 6);
            EXPECT_EQ(dialog->Caption(), "Select Sample for Base Curve");
            EXPECT_EQ(dialog->SampleTreeList->FocusedRow(), a->GetSampleList()->IndexOfPosition(base));
            dialog->SampleTreeList->SetFocusedRow(a->GetSampleList()->IndexOfPosition(other));
            EXPECT_EQ(dialog->SampleTreeList->FocusedRow(), a->GetSampleList()->IndexOfPosition(other));
            // Moving the focus writes the position to the analysis at once, inside the base-curve
            // update. Cancelling therefore has a real change to roll back.
            EXPECT_EQ(a->GetBasisPosition(), other) << "the plot follows";
            EXPECT_NE(pane->DifferenceDesigner->GetSampleObjectList(), own) << "the dialog's samples";
            if (c.Confirm) {
                dialog->SetModalResult(1);
            } else {
                dialog->ClickCancel();
            }
        };
        pane->actSelectBaseCurve->Execute();
        EXPECT_TRUE(shown);
        EXPECT_EQ(a->GetBasisPosition(), c.Expected);
        EXPECT_EQ(pane->DifferenceDesigner->GetSampleObjectList(), own) << "given back";
    }
}

// The mode is set before the pane is built, so that it opens on the charts page with the cursor
// that is dragged below.
TEST_F(ScanPanesTest, ADragRedrawsOnlyTheShiftedAndDifferenceCurvesAndRightsLockTheControls) {
    TScanningAnalysis* a = Kit.Plate(6, {2});
    ASSERT_NE(a, nullptr);
    a->SetAnalysisMode(ScanModel::amAuto);
    TAnsweredScanningPane* pane = NewPane(a);
    ASSERT_TRUE(pane->ChartsPageShown());
    for (MeltPanes::TMeltPaneChart* chart : {pane->ZDMeltChart, pane->ZDPeakChart}) chart->SetIsDisplayed(true);
    // Counting starts after the setup, so the draws made while the pane was built do not count.
    Count(pane);
    pane->curChangeStart(pane->curMinTemp);
    ASSERT_TRUE(pane->DraggingTool());
    pane->UpdateCharts();
    EXPECT_GT(Drawn[pane->ShiftedDesigner], 0);
    EXPECT_GT(Drawn[pane->DifferenceDesigner], 0);
    EXPECT_EQ(Drawn[pane->NegativesDesigner], 0);
    EXPECT_EQ(Drawn[pane->SmoothDesigner], 0);
    EXPECT_EQ(Drawn[pane->NormalizedDesigner], 0);
    pane->curChangeDone(pane->curMinTemp);
    EXPECT_FALSE(pane->DraggingTool());
    // Nested chart updates draw once, at the end.
    Drawn.clear();
    // The map was cleared because the lookups above left zero entries in it. Two begins need two
    // ends: the first end must draw nothing and the second draws.
    pane->BeginChartUpdate();
    pane->BeginChartUpdate();
    pane->EndChartUpdate();
    EXPECT_TRUE(Drawn.empty());
    pane->EndChartUpdate();
    EXPECT_GT(Drawn[pane->ShiftedDesigner], 0);

    // Rights are read while a pane is built, so the restriction is checked on a second pane over
    // the same analysis.
    ShellTest::TGrantedRights::Granted.clear();
    TAnsweredScanningPane* viewer = NewPane(a);
    EXPECT_FALSE(viewer->GetEditAnalysis());
    EXPECT_FALSE(viewer->actApplyNewCall->Enabled);
    EXPECT_FALSE(viewer->actStdCanonical->Enabled);
    EXPECT_FALSE(viewer->tbefSensitivity->Enabled());
    EXPECT_FALSE(viewer->edThreshold->Enabled());
    EXPECT_FALSE(viewer->curMinTemp->Active);
    EXPECT_FALSE(viewer->clThreshold->AllowDrag);
    EXPECT_FALSE(viewer->btnMultiStds->Enabled());
}

TEST_F(ScanPanesTest, TheWorkflowAndTheServiceRegisterTheirPartsAndTakeThemBack) {
    BaseViews::TWorkflowClass workflow = BaseViews::WorkflowClass<TSampleEditorWorkflowScanning>();
    EXPECT_EQ(workflow->Name(), "Scanning");
    EXPECT_EQ(workflow->Priority(), 400);
    Rtl::TOwned<TSampleEditorWorkflowScanning> flow(Rtl::New<TSampleEditorWorkflowScanning>());
    EXPECT_EQ(flow->GetSampleTypeConstant(), "Scanning Sample Type");
    EXPECT_EQ(flow->GetGenotypeConstant(), "Scanning Genotype");
    // The report service is loaded first, because the scanning service registers its section with
    // it.
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Kit.Harness.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    Intf<BaseModel::IPropertyType> type =
        intDUDuvModelSvc::ExpModelSchema()->GetSampleChannelProperties()->FindByName("Scanning Sample Type");
    ASSERT_TRUE(type);
    Intf<BaseRuntime::IService> service = Kit.Harness.Load(ScanningCUIAlias);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Scanning CUI Service");
    // Loading alone registers no editor. AllServicesLoaded is the step that does it, which is why
    // the same check is made before and after that call.
    EXPECT_FALSE(factory->HasPropertyEditorClass(type.get()));
    service->AllServicesLoaded();
    EXPECT_TRUE(factory->HasPropertyEditorClass(type.get()));
    EXPECT_TRUE(reports->GetChartDesignIntf(ScanViews::ScanningDifferenceChartName));
    // The test gives up its own reference before unloading, so that it holds no object of a
    // service that is being taken down.
    service = nullptr;
    ASSERT_TRUE(Kit.Harness.Unload(ScanningCUIAlias));
    EXPECT_FALSE(factory->HasPropertyEditorClass(type.get()));
    EXPECT_FALSE(reports->GetChartDesignIntf(ScanViews::ScanningDifferenceChartName));
    // Unloading leaves the workflow registered, so the test removes it and later tests start
    // without it.
    factory->UnregisterWorkflow(workflow);
}

} // namespace ScanPanesTests
