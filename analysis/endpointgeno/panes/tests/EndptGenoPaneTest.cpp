// The endpoint genotyping pane offscreen on analyses of the analysis tests' family calculated through the endpoint
// genotyping library, with the application of a Vantor4 store in the test's process: columns and captions, the
// new-call combo and its edits, standards and reagent buttons, the filter dialog, statistics selecting their
// samples, enabling by the edit right and the calculation, and the charts' program choice.

#include "analysis/endpointgeno/panes/fEndptGenoPane.h"
#include "analysis/endpointgeno/panes/fEndptGenoSetup.h"
#include "analysis/endpointgeno/panes/tests/EndptGenoPanesKit.h"

#include "foundation/base/objects/QblForms.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/uSelectionList.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "ui/viewkit/uCUIMultiButton.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace EndptGenoPaneTests {

using namespace EndpointGenoModel;
using namespace EndpointGenoPanes;
using namespace EndptGenoPanesKit;
using Rtl::Intf;

// The pane with the user's edit right as the test says.
class TTestEndptGenoPane : public TEndptGenoPane {
    TN_CLASS(TTestEndptGenoPane, TEndptGenoPane)
public:
    using TEndptGenoPane::TEndptGenoPane;
    // The flag is shared by every pane of this class, so a test that clears it would affect the
    // next one; the fixture therefore sets it again before each test.
    inline static bool MayEdit = true;
    bool HasGUIRight(BaseStore::TAccessType access, const std::string& rightName) override {
        // The flag can only take a right away. When it is true, the pane's own answer still
        // decides.
        return MayEdit && TEndptGenoPane::HasGUIRight(access, rightName);
    }
};

// Answers the questions as the test says, and keeps them.
class TAnsweringHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    TAnsweringHost() : THeadlessFormHost([](const std::string&) {}) {}
    // The questions pile up over a test and are not cleared, so the sizes checked are running
    // totals.
    std::vector<std::string> Questions;
    BaseRuntime::QblForms::TModalResult Answer = BaseRuntime::QblForms::mrYes;
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        // The question is recorded before the answer is given, so one answered with No counts as
        // well.
        Questions.push_back(message);
        return Answer;
    }
};

// Eight samples in two clusters: X high for the first four, Y high for the others.
double Reading(std::int32_t s, std::int32_t ch) {
    // Sample 0 reads 900 in channel 0 and 120 in channel 1, and sample 3 reads 930 and 129. From
    // sample 4 on it turns round: 120 and 898, up to 135 and 934 for sample 7. The small steps
    // keep the samples of a cluster apart without bringing the clusters near each other.
    const bool wild = s < 4;
    if (ch == 0) return wild ? 900.0 + 10 * s : 100.0 + 5 * s;
    if (ch == 1) return wild ? 120.0 + 3 * s : 850.0 + 12 * s;
    // Further channels are flat, so they do not separate the samples; tests that pick the third
    // channel use it only to change the selection.
    return 50.0;
}

// The tests share one pattern: make an analysis, calculate it if the test needs that, then open a
// pane on it. The fixture remembers a single pane, and the row helpers work on that one, so they
// may be called only after the pane has been made.
class EndptGenoPane : public ::testing::Test {
protected:
    void SetUp() override {
        TTestEndptGenoPane::MayEdit = true;
        Kit.Start({"KORAL_EndptGenoService"});
        // A failed assertion in the set-up keeps the test body from running, so no pane is built
        // without the bridge.
        ASSERT_TRUE(Kit.StartBridge());
    }
    void TearDown() override {
        // The pane goes before the services it works with are stopped. A test that frees its pane
        // itself must set the pointer to null, or it would be freed twice here.
        if (Pane) Pane->Free();
        Pump();
        Kit.Stop();
    }
    // The order follows the life of a pane in its frame: the analysis is set before initialising,
    // the rights are evaluated next, and the insertion is reported only when the widget has its
    // size and is shown. A second call replaces the remembered pointer without freeing the earlier
    // pane, so that one has to be freed first.
    TTestEndptGenoPane* NewPane(TEndptGenoAnalysis* a) {
        Pane = Rtl::New<TTestEndptGenoPane>();
        Pane->SetEMRoot(a ? a->AsEMRoot() : nullptr);
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        w->resize(1000, 560);
        w->show();
        Pane->AfterInsertIntoFrame(nullptr);
        Pump();
        return Pane;
    }
    TEndptGenoAnalysis* Calculated(TEndptGenoAnalysis* a) {
        a->Calculate(true);
        // A failed calculation is reported with its first error but does not stop the test,
        // because the helper has to return the analysis so that calls can be chained.
        EXPECT_EQ(a->GetCalculationState(), BaseModel::csCalculated)
            << (a->GetErrorList()->Count() ? a->GetErrorList()->Get(0) : "");
        return a;
    }
    void SelectRows(std::initializer_list<int> rows) {
        // A new pane starts with every row selected, so the selection is emptied before the wanted
        // rows are added.
        Pane->SelectionList->UnselectAll(BaseViews::sdX);
        for (int r : rows) Pane->SelectionList->SetXItemSelected(r, true);
    }
    Intf<IEndptGenoAnalysisSample> SampleOfRow(int row) {
        // Rows are translated through the pane's object source, so the tests reach the sample the
        // table shows in that row and need not assume that row and position are the same.
        return Rtl::As<IEndptGenoAnalysisSample>(Pane->SampleObjectSource()->GetWorkObject(row));
    }
    static std::string ColumnCaption(UiKit::TTreeList* list, const char* name) {
        return list->Column(list->ColumnByName(name)).Caption;
    }
    TPanesStore Kit;
    TTestEndptGenoPane* Pane = nullptr;
};

TEST_F(EndptGenoPane, TheTableHasItsColumnsAndTheCaptionsFollowTheRatiosNumerators) {
    TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading));
    TEndptGenoPane* pane = NewPane(a);
    // The cast to the interface makes both sides pointers to the same type, which an identity
    // check on a class with several bases needs.
    EXPECT_EQ(pane->GetEndptGenoAnalysis().get(), static_cast<IEndptGenoAnalysis*>(a));
    EXPECT_TRUE(dynamic_cast<EndpointGenoViews::TEndptGenoObjectSource*>(pane->SampleObjectSource()));
    EXPECT_TRUE(dynamic_cast<BaseViews::TColumnHighlightTableBroker*>(pane->SampleTblBroker()));
    EXPECT_EQ(pane->EndptGenoSource()->Analysis.get(), static_cast<IEndptGenoAnalysis*>(a));
    const std::string wt = a->GetWtChannelRatio()->NumeratorAsString(), var = a->GetMutChannelRatio()->NumeratorAsString();
    // With equal names, captions on the wrong columns would go unnoticed.
    ASSERT_NE(wt, var);
    UiKit::TTreeList* list = pane->SampleTreeList;
    EXPECT_EQ(ColumnCaption(list, TEndptGenoPane::tlcWtTermFluor), wt);
    EXPECT_EQ(ColumnCaption(list, TEndptGenoPane::tlcVarTermFluor), var);
    EXPECT_EQ(ColumnCaption(list, TEndptGenoPane::tlcCall), "Call");
    EXPECT_EQ(ColumnCaption(list, TEndptGenoPane::tlcScore), "Score");
    EXPECT_EQ(ColumnCaption(list, TEndptGenoPane::tlcStatus), "Status");
    EXPECT_EQ(list->Column(list->ColumnByName(TEndptGenoPane::tlcWtTermFluor)).Band, 1);
    EXPECT_EQ(list->Column(list->ColumnByName(TEndptGenoPane::tlcCall)).Band, 2);
    EXPECT_EQ(pane->dtlStatistics->Bands[1], wt);
    EXPECT_EQ(pane->dtlStatistics->Bands[2], var);
    EXPECT_FALSE(pane->pnlStatistics->Visible());
    EXPECT_EQ(pane->StatisticsSource->MetaClassName, "EndptGenoStat");
    // The rows show the source's display texts, every row selected at the start.
    ASSERT_EQ(pane->SampleObjectSource()->GetRowCount(), 8);
    for (int r = 0; r < 8; ++r) {
        EXPECT_TRUE(list->RowSelected(r)) << r;
        // The expected text comes from the model's name for the sample's call, so the check covers
        // the mapping and not a particular calling result.
        EXPECT_EQ(list->CellText(r, list->ColumnByName(TEndptGenoPane::tlcCall)),
                  a->GetCallNames(SampleOfRow(r)->GetCall()))
            << r;
    }
    // Two channels, allele X first; the header names both.
    std::vector<Intf<BaseModel::IChannel>> channels = pane->GetChannels();
    // The size is asserted because the two lines below index into the list.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].get(), a->GetWtChannelRatio()->GetNumerator().get());
    EXPECT_EQ(channels[1].get(), a->GetMutChannelRatio()->GetNumerator().get());
    EXPECT_EQ(pane->actFilterCombination->Caption, "Filter Comb " + wt + " / " + var);
    EXPECT_EQ(pane->btnFilterComb->Caption(), pane->actFilterCombination->Caption);
    // The combo: "Auto Call" and the five calls' names.
    ASSERT_EQ(pane->cbNewCall->ItemCount(), 6);
    EXPECT_EQ(pane->cbNewCall->Items(0), "Auto Call");
    // The order matters to the edit tests: item 0 is the automatic call, so each call sits one
    // place further on. Index 2 is epgcHet and index 3 is epgcVar.
    const TEndptGenoCall calls[] = {epgcWT, epgcHet, epgcVar, epgcUnknown, epgcNeg};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pane->cbNewCall->Items(i + 1), a->GetCallNames(calls[i])) << i;
    // The form: the scatter page first, the chart titles, the reagent items named by the model.
    EXPECT_EQ(pane->PlotPageCtl->ActivePageIndex(), 1);
    EXPECT_EQ(pane->PlotPageCtl->PageCaption(0), "Fluorescence");
    EXPECT_EQ(pane->PlotPageCtl->PageCaption(1), "Scatter Plot");
    EXPECT_EQ(pane->ScatterChart->Title.Text, "Endpoint Fluorescence Scatter Plot");
    // The item order runs against the numbers in the captions: item 0 is "Analysis Mode 2" and
    // sets rHydrolix, item 1 is "Analysis Mode 1" and sets rVeltra.
    EXPECT_EQ(pane->btnReagent->ItemCaption(0), "Analysis Mode 2");
    EXPECT_EQ(pane->btnReagent->ItemCaption(1), "Analysis Mode 1");
    EXPECT_EQ(pane->btnStandards->ItemCaption(0), "Standards (In Run)");
    EXPECT_EQ(pane->btnStandards->ItemCaption(1), "Auto Group");
    // The two history charts share what the splitter leaves, in whole pixels: a tab of 405 with a
    // splitter of 5 gives 200 for the upper chart.
    EXPECT_EQ(pane->FluorChart->Height(), (pane->FluorTab->Height() - pane->spltCharts->Height()) / 2);
    EXPECT_EQ(pane->ScatterDesigner()->GetAnalysis().get(), static_cast<IEndptGenoAnalysis*>(a));
    EXPECT_EQ(pane->ScatterDesigner()->GetDisplayName(), "Terminal Fluorescence Scatter Plot");
    EXPECT_EQ(pane->WtHistoryDesigner()->GetDisplayName(), "Fluorescence History");
    EXPECT_TRUE(pane->CanEnableColorComp());
    // Only the analysis service was started, so the pane class is found in the factory without the
    // panes' service being loaded.
    BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find("EndPtGenotyping");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Caption, "End-point Genotyping Analysis Pane");
    Pump();
    Shot(pane->Widget(), "pane-scatter.png");
    // The histories are on the page that is not active at the start, so it is brought forward and
    // its events are handled before the picture is taken.
    pane->PlotPageCtl->SetActivePageIndex(0);
    Pump();
    Shot(pane->Widget(), "pane-histories.png");
}

TEST_F(EndptGenoPane, AutoCallClearsTheManualCallAndOtherCallsMarkTheSamples) {
    TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading));
    // In this mode nobody is asked about controls, so the edits below run without a dialog. The
    // calculation is repeated because changing the mode would invalidate it.
    a->SetStandardMode(epNoStds);
    Calculated(a);
    TEndptGenoPane* pane = NewPane(a);
    // Nothing chosen in the combo: nothing happens.
    SelectRows({0, 5});
    // Index -1 must not be mistaken for a call or for "Auto Call"; the manual call stays epgcNone.
    pane->cbNewCall->SetItemIndex(-1);
    pane->ApplyGroupEdit();
    EXPECT_EQ(SampleOfRow(0)->GetManualCall(), epgcNone);
    pane->cbNewCall->SetItemIndex(2); // epgcHet
    // This edit goes through the action, as the button does, while the others call the method
    // directly, so both ways are covered.
    pane->actApplyNewCall->Execute();
    for (int r : {0, 5}) {
        EXPECT_EQ(SampleOfRow(r)->GetManualCall(), epgcHet) << r;
        // The manual call has to win over the algorithm: row 5 belongs to the other cluster and
        // still becomes epgcHet.
        EXPECT_EQ(SampleOfRow(r)->GetCall(), epgcHet) << r;
        EXPECT_TRUE(SampleOfRow(r)->GetIsManualGroup()) << r;
    }
    EXPECT_EQ(SampleOfRow(1)->GetManualCall(), epgcNone);
    EXPECT_EQ(pane->SampleTreeList->CellText(0, pane->SampleTreeList->ColumnByName(TEndptGenoPane::tlcCall)),
              a->GetCallNames(epgcHet));
    // "Auto Call" gives the samples back to the algorithm.
    SelectRows({0});
    pane->cbNewCall->SetItemIndex(0);
    pane->ApplyGroupEdit();
    EXPECT_EQ(SampleOfRow(0)->GetManualCall(), epgcNone);
    EXPECT_FALSE(SampleOfRow(0)->GetIsManualGroup());
    // With the manual call cleared, the effective call is the algorithm's own again.
    EXPECT_EQ(SampleOfRow(0)->GetCall(), SampleOfRow(0)->GetAlgoCall());
    EXPECT_EQ(SampleOfRow(5)->GetManualCall(), epgcHet);
}

TEST_F(EndptGenoPane, InAStandardsRunControlsAreAskedForAndLeftUnchanged) {
    TEndptGenoAnalysis* a = Kit.NewAnalysis(8, Reading);
    auto* e = AnalysisKit::ObjectOf<AnalysisKit::TKitExperiment>(Kit.Experiments.back());
    ASSERT_TRUE(e);
    // The properties are written to the experiment's sample information, not to the analysis,
    // which derives from them which samples are controls.
    auto setType = [&](std::int32_t position, AnalysisModel::TGroupingSampleType type, const std::string& genotype) {
        Intf<BaseModel::ISampleInfo> info = e->GetAnlsAndSampleInfo()->GetSampleInfo(position);
        Rtl::As<AnalysisModel::IGroupingSampleTypeProperty>(info->PropertyByType("EndPt Sample Type", -1))->SetSampleType(type);
        Rtl::As<AnalysisModel::IGenotypeSampleProperty>(info->PropertyByType("EndPt Genotype", -1))->SetText(genotype);
    };
    // One standard is placed in each cluster: position 0 reads high in X, position 4 high in Y.
    setType(0, AnalysisModel::mstMeltStd, "wt/wt");
    setType(4, AnalysisModel::mstMeltStd, "mut/mut");
    a->SetStandardMode(epUseInternal);
    TAnsweringHost host;
    // The registration is declared after the host, so it ends first and never refers to a host
    // that is gone.
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    // The edit works on the table's calls, calculated or not.
    TEndptGenoPane* pane = NewPane(a);
    // Both kinds of sample must be present, or the questions below would be asked for the wrong
    // reason or not at all.
    ASSERT_TRUE(SampleOfRow(0)->GetIsControl());
    ASSERT_FALSE(SampleOfRow(1)->GetIsControl());
    // Only controls, confirmed: no sample changes, yet the table is shown again.
    SelectRows({0, 4});
    pane->cbNewCall->SetItemIndex(3);
    // The count is taken just before the edit, so that showing the table earlier does not count as
    // the refresh.
    const int refreshes = pane->SampleTblBroker()->DisplayTableCount();
    pane->ApplyGroupEdit();
    ASSERT_EQ(host.Questions.size(), 1u);
    // The expected text passes through the same conversion as the pane's message, so the test does
    // not depend on how the bars are rendered.
    EXPECT_EQ(host.Questions[0], ViewKit::CUIMessageText(
                                     "Selection contains at least 1 standard or control.|New call will only be applied to unknowns.|Continue?"));
    EXPECT_EQ(SampleOfRow(0)->GetManualCall(), epgcNone);
    EXPECT_EQ(SampleOfRow(4)->GetManualCall(), epgcNone);
    EXPECT_GT(pane->SampleTblBroker()->DisplayTableCount(), refreshes);
    // A control and an unknown: the unknown takes the call.
    SelectRows({0, 1});
    // The combo still stands at index 3 from the step before, which is why the unknown ends up
    // with epgcVar.
    pane->ApplyGroupEdit();
    EXPECT_EQ(SampleOfRow(0)->GetManualCall(), epgcNone);
    EXPECT_EQ(SampleOfRow(1)->GetManualCall(), epgcVar);
    // No: nothing at all.
    host.Answer = BaseRuntime::QblForms::mrNo;
    // Row 4 is a control and row 2 an unknown. Declining must spare the unknown too, not just the
    // control.
    SelectRows({4, 2});
    pane->ApplyGroupEdit();
    EXPECT_EQ(host.Questions.size(), 3u);
    EXPECT_EQ(SampleOfRow(2)->GetManualCall(), epgcNone);
    // Outside a standards run nobody is asked.
    a->SetStandardMode(epNoStds);
    // Selection and combo are unchanged, so only the mode differs: the same row 4 is no longer
    // protected and takes epgcVar, and the count of questions stays at three.
    pane->ApplyGroupEdit();
    EXPECT_EQ(host.Questions.size(), 3u);
    EXPECT_EQ(SampleOfRow(4)->GetManualCall(), epgcVar);
}

TEST_F(EndptGenoPane, StandardsAndReagentButtonsSetTheAnalysisAndFollowIt) {
    TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading));
    TEndptGenoPane* pane = NewPane(a);
    ASSERT_EQ(a->GetStandardMode(), epNoStds);
    EXPECT_EQ(pane->btnStandards->ItemIndex(), 1);
    // Choosing an item must change the analysis and also come back as the button's own index, so
    // both are checked after each choice.
    pane->btnStandards->Choose(0);
    EXPECT_EQ(a->GetStandardMode(), epUseInternal);
    EXPECT_EQ(pane->btnStandards->ItemIndex(), 0);
    EXPECT_FALSE(a->GetCalculated()) << "a new mode invalidates the calculation";
    pane->btnStandards->Choose(1);
    EXPECT_EQ(a->GetStandardMode(), epNoStds);
    EXPECT_EQ(pane->btnStandards->ItemIndex(), 1);
    const TReagent start = a->GetReagent();
    // The starting reagent is read from the analysis instead of assumed, so the test holds for
    // either default.
    EXPECT_EQ(pane->btnReagent->ItemIndex(), start == rHydrolix ? 0 : 1);
    pane->btnReagent->Choose(0);
    EXPECT_EQ(a->GetReagent(), rHydrolix);
    pane->btnReagent->Choose(1);
    EXPECT_EQ(a->GetReagent(), rVeltra);
    EXPECT_EQ(pane->btnReagent->ItemIndex(), 1);
    // The model's own changes reach the buttons.
    a->SetReagent(rHydrolix);
    EXPECT_EQ(pane->btnReagent->ItemIndex(), 0);
    a->SetStandardMode(epUseInternal);
    EXPECT_EQ(pane->btnStandards->ItemIndex(), 0);
}

TEST_F(EndptGenoPane, TheFilterDialogKeepsTheCalculationUnlessAPickChanged) {
    TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading));
    TEndptGenoPane* pane = NewPane(a);
    auto run = [&](const std::function<void(TEndptGenoFilterDlg*)>& act) {
        // The action returns only when the dialog has closed, so the answer is queued first, and
        // the callback captured by reference still exists when the timer fires.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<TEndptGenoFilterDlg*>(UiKit::TControl::FromWidget(w)); d && w->isVisible()) {
                    act(d);
                    return;
                }
        });
        pane->actFilterCombination->Execute();
    };
    run([](TEndptGenoFilterDlg* d) { d->ClickCancel(); });
    EXPECT_TRUE(a->GetCalculated());
    // The value -1 cannot come from the pane, so it shows that the dialog never opened.
    int updates = -1;
    run([&](TEndptGenoFilterDlg* d) {
        updates = pane->UpdateCount();
        d->ClickOK();
    });
    EXPECT_EQ(updates, 1) << "the dialog runs inside the pane's update";
    // The update must be closed again once the dialog is done; a count left above zero would mean
    // an update that never ended.
    EXPECT_EQ(pane->UpdateCount(), 0);
    EXPECT_TRUE(a->GetCalculated());
    // Allele Y becomes the third channel: the calculation goes and the captions follow.
    run([](TEndptGenoFilterDlg* d) {
        // Index 2 is the third channel, which is different from both channels in use, so the pick
        // is a real change.
        d->pnlFilterSelection->lbVarChannels->SetItemIndex(2);
        d->ClickOK();
    });
    EXPECT_FALSE(a->GetCalculated());
    const std::string var = a->GetMutChannelRatio()->NumeratorAsString();
    // The expected channel is looked up in the list the ratio works with. Without a detection
    // format the expression gives null instead of going through an empty reference.
    EXPECT_EQ(a->GetMutChannelRatio()->GetNumerator().get(), a->GetWtChannelRatio()->GetDetectionFormat()
                                                                   ? Rtl::As<BaseModel::IChannelList>(a->GetWtChannelRatio()->GetDetectionFormat())->GetActiveItems(2).get()
                                                                   : nullptr);
    EXPECT_EQ(ColumnCaption(pane->SampleTreeList, TEndptGenoPane::tlcVarTermFluor), var);
    EXPECT_EQ(pane->dtlStatistics->Bands[2], var);
}

TEST_F(EndptGenoPane, ANotificationIsMatchedByItsExactPropertyName) {
    TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading));
    TEndptGenoPane* pane = NewPane(a);
    const std::string before = ColumnCaption(pane->SampleTreeList, TEndptGenoPane::tlcWtTermFluor);
    a->GetWtChannelRatio()->SetNumeratorIndex(2);
    const std::string after = a->GetWtChannelRatio()->NumeratorAsString();
    ASSERT_NE(after, before);
    // The model already has the new numerator, but the caption must stay old: the name differs in
    // its first letter only, and a comparison that ignored case would refresh the column here.
    pane->HandleAnalysisChanged(nullptr, a->AsEMRoot(), "numerator", BaseStore::mtUpdate);
    EXPECT_EQ(ColumnCaption(pane->SampleTreeList, TEndptGenoPane::tlcWtTermFluor), before);
    pane->HandleAnalysisChanged(nullptr, a->AsEMRoot(), "Numerator", BaseStore::mtUpdate);
    EXPECT_EQ(ColumnCaption(pane->SampleTreeList, TEndptGenoPane::tlcWtTermFluor), after);
}

TEST_F(EndptGenoPane, AReplicateGroupSelectsItsSamples) {
    TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading));
    Intf<IEndptGenoStatistics> statistics = a->GetStatistics();
    // The group is built by hand and is finished before the pane is made: added to the list,
    // filled and then calculated, so the pane finds it complete when it opens.
    Intf<BaseStore::IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EndptGenoStat", nullptr, "");
    Rtl::As<BaseStore::IEMList>(statistics)->Add(made.get(), true);
    auto* stat = dynamic_cast<TEndptGenoStatistic*>(made->GetObject());
    ASSERT_TRUE(stat);
    // The positions come from both clusters and are not adjacent, so selecting a whole cluster or
    // a range of rows would not pass.
    for (std::int32_t s : {1, 3, 6}) stat->AddSample(a->GetSampleList()->GetSample(s).get());
    stat->Calculate();
    TEndptGenoPane* pane = NewPane(a);
    ASSERT_EQ(pane->dtlStatistics->NodeCount(), 1);
    EXPECT_EQ(pane->dtlStatistics->CellText(0, 0), stat->GetSampleIDs());
    pane->dtlStatistics->SetRowSelected(0, true);
    Pump();
    // The selection is applied explicitly after the events, so the result does not depend on when
    // the pane would do it itself.
    pane->RefreshStatisticsSelection();
    std::vector<std::int32_t> selected;
    // Every row starts out selected, so getting exactly three positions proves that the other five
    // were taken out. They are collected in row order, which the comparison relies on.
    for (int r = 0; r < pane->SampleObjectSource()->GetRowCount(); ++r)
        if (pane->SelectionList->GetXItemSelected(r)) selected.push_back(SampleOfRow(r)->GetPosition());
    EXPECT_EQ(selected, (std::vector<std::int32_t>{1, 3, 6}));
}

TEST_F(EndptGenoPane, TheNewCallNeedsTheEditRightAndACalculation) {
    TEndptGenoAnalysis* a = Kit.NewAnalysis(8, Reading);
    TEndptGenoPane* pane = NewPane(a);
    // The enabled states are brought up to date in idle time, so each change in this test is
    // followed by an idle pass before they are read.
    UiKit::ProcessIdle();
    EXPECT_FALSE(pane->actApplyNewCall->Enabled) << "not calculated";
    EXPECT_FALSE(pane->cbNewCall->Enabled());
    EXPECT_TRUE(pane->actFilterCombination->Enabled);
    // The analysis is calculated while the pane is open, so the pane has to notice it without
    // being opened again.
    Calculated(a);
    UiKit::ProcessIdle();
    EXPECT_TRUE(pane->actApplyNewCall->Enabled);
    EXPECT_TRUE(pane->cbNewCall->Enabled());
    // Without the right to edit the analysis.
    TTestEndptGenoPane::MayEdit = false;
    // Changing the flag alone is not enough: the pane has to evaluate its rights again before the
    // next idle pass can disable anything.
    pane->EvaluateAccessRights();
    UiKit::ProcessIdle();
    EXPECT_FALSE(pane->actApplyNewCall->Enabled);
    EXPECT_FALSE(pane->cbNewCall->Enabled());
    // These actions need no calculation but do need the right; the filter action was enabled above
    // even before the analysis was calculated.
    for (UiKit::TAction* action : {pane->actStdInRun, pane->actStdAutoGroup, pane->actFilterCombination,
                                   pane->actReagentHydrolix, pane->actReagentVeltra})
        EXPECT_FALSE(action->Enabled) << action->Caption;
    EXPECT_FALSE(pane->btnStandards->Enabled());
}

TEST_F(EndptGenoPane, TheHistoriesOfferTheProgramsWithAcquisitionsAndTheAnalysedOneWhenItCycles) {
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "one cycle" : "cycling");
        TEndptGenoAnalysis* a = Calculated(Kit.NewAnalysis(8, Reading, single));
        TEndptGenoPane* pane = NewPane(a);
        // The two charts have designers of their own, so each is checked for the same choice.
        for (auto* designer : {pane->WtHistoryDesigner(), pane->VarHistoryDesigner()}) {
            EXPECT_EQ(designer->GetAnalysis().get(), static_cast<IEndptGenoAnalysis*>(a));
            Intf<BaseViews::IDesignerLinkList> links = designer->GetActiveLinks();
            ASSERT_TRUE(links && links->GetCount() == 1);
            Intf<BaseViews::IFluorHistSettings> settings = Rtl::Supports<BaseViews::IFluorHistSettings>(links->GetLink(0)->GetSettings());
            ASSERT_TRUE(settings);
            ASSERT_EQ(settings->GetPrograms()->Count(), 2);
            EXPECT_TRUE(settings->GetPrograms()->Items(0).Selected());
            // Both programs are offered in either case. In a cycling run only item 0 is chosen;
            // with a single cycle item 1 is chosen as well.
            EXPECT_EQ(settings->GetPrograms()->Items(1).Selected(), single) << "only the analysed program of a cycling run";
            EXPECT_TRUE(links->GetLink(0)->GetSettings()->GetUseBaseLine());
            // The axis is checked here for the cycling run only; for the single cycle it is
            // checked after the template has been applied.
            if (!single) {
                EXPECT_EQ(settings->GetAxisType(), BaseViews::fhxCycles);
            }
        }
        // After a template: the time axis for a single cycle, every program with acquisitions chosen.
        pane->TemplateApplied();
        for (auto* designer : {pane->WtHistoryDesigner(), pane->VarHistoryDesigner()}) {
            Intf<BaseViews::IFluorHistSettings> settings =
                Rtl::Supports<BaseViews::IFluorHistSettings>(designer->GetActiveLinks()->GetLink(0)->GetSettings());
            EXPECT_EQ(settings->GetAxisType(), single ? BaseViews::fhxTime : BaseViews::fhxCycles);
            EXPECT_EQ(settings->GetPrograms()->Items(1).Selected(), single);
        }
        // The next round makes a new pane, so this one is freed here, and the pointer is cleared
        // to keep the tear-down from freeing it again.
        Pane->Free();
        Pane = nullptr;
        Pump();
    }
}

} // namespace EndptGenoPaneTests
