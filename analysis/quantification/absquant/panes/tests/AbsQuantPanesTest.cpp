// The second-derivative analysis's panes offscreen: the setup pane on the create-analysis dialog's setup (the
// mode shown, each click written, editing allowed or not, the size asked for); the analysis pane on plates the
// real libraries calculated (its form and key, "ShowCalls" from the analysis service's configuration, the
// amplification designer following the pane's analysis, the mode button, the rights, the cursor's level set
// without its notices); and "KORAL_AbsQuant_CUI" registering the report section until it unloads.

#include "analysis/quantification/absquant/panes/f2ndDerivativeSetup.h"
#include "analysis/quantification/absquant/panes/fZDQuantAnalysisPane.h"
#include "analysis/quantification/absquant/panes/impAbsQuantCUISvc.h"

#include "analysis/quantification/absquant/views/AbsQuantReport.h"
#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
#include "analysis/quantification/quant/views/impCyclingCharts.h"
#include "analysis/quantification/quant/views/impQuantCharts.h"
#include "analysis/ui/impAnalysisUserQuery.h"
#include "app/basepanes/bpControls.h"
#include "analysis/quantification/quant/views/impChartStdCurve.h"
#include "ui/charts/intZDChart.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/chartkit/ChartTools.h"
#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/uikit/Graphics.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <filesystem>

namespace AbsQuantPanesTests {

using namespace AbsQuantPanes;
using namespace QuantViewsKit;
using AbsQuantModel::I2ndDerivativeSetup;
using AbsQuantModel::IEMQuantAnalysis;

// Each test gets a started framework, a full set of rights and an empty list of panes. Panes are
// made by key through the pane factory, as the shell makes them, and NewPane takes one through the
// steps that show an analysis. Tests then act through buttons, notices or a new root and read back
// the pane, its designers and the model. Panes owns what the tests make, so a test holds plain
// pointers that stay good until TearDown.
class AbsQuantPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Framework.Start();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a framework
        // that did not start.
        ASSERT_TRUE(Framework.Ready());
        Framework.Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        // The granted rights are static and shared by the whole test program. Setting them here
        // for each test keeps a test that narrows them from affecting the next one.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
    }
    void TearDown() override {
        // The panes go first, while the framework they were made in still stands, and Pump runs
        // after their destruction for the same reason.
        Panes.clear();
        Pump();
    }
    template <class P>
    P* Made(const std::string& key) {
        // The factory knows the pane only by its interface, so the cast back to the class proves
        // that the key leads to the expected type. With another class the result is null and
        // nothing enters Panes; callers therefore assert on the pointer before using it.
        BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(nullptr, key, "");
        auto* pane = dynamic_cast<P*>(made);
        if (pane) Panes.emplace_back(pane);
        return pane;
    }
    // Brings a pane to the state a user sees: size, analysis, initialisation, rights, then the
    // transfer that fills the controls. The root is set before Initialize and the transfer, so
    // both find the analysis in place. Returns null when the key gave no such pane.
    TAbsQuantPane* NewPane(IBaseQuantAnalysis* a) {
        auto* pane = Made<TAbsQuantPane>(AbsQuantPaneKey);
        if (!pane) return nullptr;
        pane->SetBounds(0, 0, 1000, 700);
        pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<IBaseQuantAnalysis>(a)).get());
        pane->Initialize();
        pane->EvaluateAccessRights();
        pane->DoTransferFromObject();
        return pane;
    }
    Intf<I2ndDerivativeSetup> NewSetup() {
        return Rtl::As<I2ndDerivativeSetup>(BaseRuntime::Schema()->CreateObject("2ndDerivSetup", nullptr, ""));
    }
    // The same analysis under the interface that carries the mode; the tests use the base
    // interface for the calculation state.
    static Intf<IEMQuantAnalysis> Quant(IBaseQuantAnalysis* a) { return Rtl::As<IEMQuantAnalysis>(Intf<IBaseQuantAnalysis>(a)); }

    // Declared ahead of Panes because members are destroyed in reverse order: panes still left in
    // the list go before the framework does.
    TQuantFramework Framework;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

// ---- The setup pane

TEST_F(AbsQuantPanesTest, TheSetupPaneShowsTheModeWritesEachClickAndFollowsAllowEdit) {
    auto* pane = Made<TSecondDerivativeSetup>(SetupPaneKey);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->gbSensitivity->Caption(), "Sensitivity");
    EXPECT_EQ(pane->rbHighSensitivity->Caption(), "High Sensitivity");
    EXPECT_EQ(pane->rbHighConfidence->Caption(), "High Confidence");
    EXPECT_TRUE(pane->rbHighSensitivity->Checked()) << "as designed, before a setup";
    // The create-analysis dialog's questions.
    Intf<BaseViews::IViPane> asPane(static_cast<BaseViews::IViPane*>(pane));
    // The questions go through the interfaces, not the class, so the test fails if the pane stops
    // offering one of them.
    ASSERT_TRUE(Rtl::Supports<AnalysisPanes::IAnlsSetupPane>(asPane));
    std::string reason;
    EXPECT_TRUE(Rtl::Supports<AnalysisPanes::IAnlsSetupPane>(asPane)->CanClose(reason));
    int height = 0, width = 0;
    // Height comes before width in this call. Both start at 0, so a value the pane left unwritten
    // would fail the checks below.
    Rtl::Supports<BaseViews::ISizePane>(asPane)->RequestedSize(height, width);
    EXPECT_EQ(width, 330);
    EXPECT_EQ(height, 45);

    // A new setup is high confidence; a setup of high sensitivity shows it.
    Intf<I2ndDerivativeSetup> setup = NewSetup();
    ASSERT_EQ(setup->GetMode(), AnalysisModel::cmConfidence);
    // The designed state is high sensitivity and this setup is high confidence, so the change of
    // the checked button can only come from reading the setup.
    pane->SetModelObject(Rtl::As<IEMRoot>(setup).get());
    EXPECT_TRUE(pane->rbHighConfidence->Checked());
    EXPECT_FALSE(pane->rbHighSensitivity->Checked());
    Intf<I2ndDerivativeSetup> sensitive = NewSetup();
    sensitive->SetMode(AnalysisModel::cmSensitivity);
    // A second setup replaces the first without a new pane; from here on clicks must reach this
    // one alone.
    pane->SetModelObject(Rtl::As<IEMRoot>(sensitive).get());
    EXPECT_TRUE(pane->rbHighSensitivity->Checked());
    EXPECT_FALSE(pane->rbHighConfidence->Checked());
    // Each click writes the mode at once.
    pane->rbHighConfidence->Click();
    EXPECT_EQ(sensitive->GetMode(), AnalysisModel::cmConfidence);
    pane->rbHighSensitivity->Click();
    EXPECT_EQ(sensitive->GetMode(), AnalysisModel::cmSensitivity);
    // The last click chose high sensitivity. Had the pane still written to the first setup as
    // well, its mode would now be cmSensitivity.
    EXPECT_EQ(setup->GetMode(), AnalysisModel::cmConfidence) << "the setup left alone";

    EXPECT_TRUE(pane->GetAllowEdit());
    // Editing is turned off and on again, since a pane that only ever disabled its buttons would
    // pass the first half.
    pane->SetAllowEdit(false);
    EXPECT_FALSE(pane->GetAllowEdit());
    EXPECT_FALSE(pane->rbHighSensitivity->Enabled());
    EXPECT_FALSE(pane->rbHighConfidence->Enabled());
    pane->SetAllowEdit(true);
    EXPECT_TRUE(pane->rbHighSensitivity->Enabled());
    EXPECT_TRUE(pane->rbHighConfidence->Enabled());
}

// ---- The analysis pane

TEST_F(AbsQuantPanesTest, TheKeyMakesThePaneWithItsChartsModeButtonAndDesigners) {
    // Made is used in place of NewPane, so the pane has no analysis: the captions, links and
    // indexes checked here are those it has from its construction.
    auto* pane = Made<TAbsQuantPane>(AbsQuantPaneKey);
    ASSERT_NE(pane, nullptr);
    const BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find(AbsQuantPaneKey);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(pane->lblTitle->Caption(), "Absolute Quantification Analysis");
    EXPECT_EQ(pane->gr2ndDAmpCurves->BottomAxis().Title.Text, "Cycles");
    EXPECT_EQ(pane->gr2ndDAmpCurves->LeftAxis().Title.Text, "F1");
    EXPECT_FALSE(pane->gr2ndDAmpCurves->Legend.Visible);
    EXPECT_EQ(pane->gr2ndDStdCurves->Title.Text, "Standard Curve");
    EXPECT_EQ(pane->gr2ndDStdCurves->BottomAxis().Title.Text, "Log Concentration");
    EXPECT_EQ(pane->gr2ndDStdCurves->LeftAxis().Title.Text, "Crossing Point");
    EXPECT_EQ(pane->StdCurvePanel->Caption(), "Standard curve could not be calculated.");
    EXPECT_EQ(pane->GetStandardCurveChart(), pane->gr2ndDStdCurves);
    EXPECT_EQ(pane->GetStandardCurveStats(), pane->StdCurveStatistics2nd);
    EXPECT_EQ(pane->StdCurveStatistics2nd->Parent(), pane->StdCurvePanel);
    EXPECT_EQ(pane->AmpCurveCursor->Style, ChartKit::cssHorizontal);
    EXPECT_EQ(pane->AmpCurveCursor->Pen.Color, UiKit::clRed);
    // The amplification chart: its curves first (link 0), then the fluorescence history and the melting peaks.
    BaseViews::TDesignerLinkList& links = pane->gr2ndDAmpCurves->DesignerLinks();
    ASSERT_EQ(links.Count(), 3);
    // The designer is cast to the interface the link returns, since an interface base can lie at
    // another address than the object itself and the comparison is by pointer.
    EXPECT_EQ(links.Items(0)->GetDesigner().get(), static_cast<BaseViews::IChartDesigner*>(pane->AmpCurveDesigner));
    EXPECT_EQ(links.Items(1)->GetDesigner().get(), static_cast<BaseViews::IChartDesigner*>(pane->FluorHistDesigner));
    EXPECT_EQ(links.Items(0)->GetSelections().get(), static_cast<BaseViews::ISelectionList*>(pane->SelectionList));
    EXPECT_EQ(pane->gr2ndDAmpCurves->GetActiveDesigner().get(),
              static_cast<BaseViews::IChartDesigner*>(pane->AmpCurveDesigner));
    EXPECT_EQ(pane->AmpCurveDesigner->GetDisplayName(), "Amplification Curves");
    // Two different states: the chart already has this designer as its active one, while the
    // designer's own Active stays false for want of an analysis.
    EXPECT_FALSE(pane->AmpCurveDesigner->GetActive()) << "inactive until the pane shows an analysis";
    EXPECT_EQ(pane->gr2ndDStdCurves->GetActiveDesigner().get(),
              static_cast<BaseViews::IChartDesigner*>(pane->StdCurveDesigner));
    // The mode button: two items, their captions from their actions.
    ASSERT_EQ(pane->btnMode->ItemCount(), 2);
    EXPECT_EQ(pane->btnMode->ItemCaption(0), "High|Sensitivity");
    EXPECT_EQ(pane->btnMode->ItemCaption(1), "High|Confidence");
    EXPECT_EQ(pane->btnMode->Items(0).Action, pane->actModeSensitivity);
    EXPECT_EQ(pane->btnMode->Items(1).Action, pane->actModeConfidence);
    // Item 0 is only the starting position. With an analysis in high confidence the button moves
    // to item 1, as the mode test shows.
    EXPECT_EQ(pane->btnMode->ItemIndex(), 0);
}

TEST_F(AbsQuantPanesTest, ShowCallsIsYesInAnyCaseAndNoWithoutAValue) {
    IBaseQuantAnalysis* a = Framework.NewAnalysis(4);
    ASSERT_NE(a, nullptr);
    FrameworkFakes::TFakeFolder* config = Framework.Harness.ConfigFolder("KORAL_TN3AbsQuantService");
    struct TCase {
        const char* Value;
        bool Shown;
    };
    // The case without a value has to come first: the cases share one configuration folder, and
    // once "yes" is written the value is there for the rest. "true" stands for any other text,
    // since only "yes" counts, in whatever case.
    for (const TCase& c : {TCase{nullptr, false}, TCase{"yes", true}, TCase{"YES", true}, TCase{"No", false},
                           TCase{"true", false}}) {
        SCOPED_TRACE(c.Value ? c.Value : "(none)");
        if (c.Value) config->SetValueByName(ShowCallsName, c.Value);
        // The pane is made after the value is written, and anew for each case, so the result does
        // not depend on a living pane reading the configuration again.
        TAbsQuantPane* pane = NewPane(a);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->GetShowCalls(), c.Shown);
        const int call = pane->SampleTreeList->ColumnByName(QuantPanes::TEMBaseQuantPane::tlcCall);
        // The column exists even when the calls are hidden; only its visibility follows the value.
        // The assertion also keeps a negative index out of ColumnShown.
        ASSERT_GE(call, 0);
        EXPECT_EQ(pane->SampleTreeList->ColumnShown(call), c.Shown);
    }
}

TEST_F(AbsQuantPanesTest, TheAmplificationDesignerFollowsThePanesAnalysis) {
    IBaseQuantAnalysis* a = Framework.NewCalculatedPlate(24, 8);
    ASSERT_NE(a, nullptr);
    TAbsQuantPane* pane = NewPane(a);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetQuantAnalysis().get(), Quant(a).get());
    QuantViews::TCyclingAmpCurveDesigner* designer = pane->AmpCurveDesigner;
    EXPECT_EQ(designer->GetAnalysis().get(), a);
    EXPECT_TRUE(designer->GetActive());
    EXPECT_TRUE(pane->StdCurveDesigner->GetActive());
    EXPECT_EQ(designer->GetSampleObjectList(), static_cast<BaseViews::IEMListObjectSource*>(pane->SampleObjectSource()));
    EXPECT_TRUE(designer->GetDetectionFormat());
    // The curves: one per sample on the amplification chart.
    designer->DisplayAllDesigns();
    Pump();
    int curves = 0;
    // Only series holding points count as curves, so empty series on the chart do not disturb the
    // total: 24 samples must give 24.
    for (int i = 0; i < pane->gr2ndDAmpCurves->SeriesCount(); ++i)
        curves += pane->gr2ndDAmpCurves->Series(i)->Count() > 0 ? 1 : 0;
    EXPECT_EQ(curves, 24);
    // Another object: the designer lets the analysis go; an absent analysis skips the rest.
    pane->SetEMRoot(nullptr);
    EXPECT_FALSE(designer->GetAnalysis());
    EXPECT_FALSE(designer->GetDetectionFormat());
    EXPECT_FALSE(pane->GetQuantAnalysis());
    // Setting the root again is enough to give the designer its analysis back; Initialize is not
    // repeated.
    pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<IBaseQuantAnalysis>(a)).get());
    EXPECT_EQ(designer->GetAnalysis().get(), a);

    auto* w = dynamic_cast<QWidget*>(pane->Widget());
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    w->show();
    pane->DoTransferFromObject();
    Pump();
    // Saving does not create folders, so the folder is made first; if it exists already, nothing
    // happens. The path is relative to the directory the test runs in.
    std::filesystem::create_directories("screenshots/absquant");
    EXPECT_TRUE(w->grab().save("screenshots/absquant/abs-quant-pane.png"));
}

TEST_F(AbsQuantPanesTest, TheModeButtonSetsTheAnalysisModeAndFollowsItUnderTheRights) {
    IBaseQuantAnalysis* a = Framework.NewCalculatedPlate(24, 8);
    ASSERT_NE(a, nullptr);
    Intf<IEMQuantAnalysis> quant = Quant(a);
    ASSERT_EQ(quant->GetMode(), AnalysisModel::cmConfidence);
    TAbsQuantPane* pane = NewPane(a);
    ASSERT_NE(pane, nullptr);
    // The item index and the mode are tied as 0 for high sensitivity and 1 for high confidence; a
    // new analysis is in high confidence, hence 1.
    EXPECT_EQ(pane->btnMode->ItemIndex(), 1);
    EXPECT_TRUE(pane->btnMode->Enabled());
    // Choosing "High|Sensitivity" sets the mode, which invalidates the calculation.
    pane->btnMode->OpenSelection();
    pane->btnMode->Choose(0);
    Pump();
    EXPECT_EQ(quant->GetMode(), AnalysisModel::cmSensitivity);
    // What matters is that the old results no longer count as calculated; the test does not fix
    // which other state follows.
    EXPECT_NE(a->GetCalculationState(), AnalysisModel::csCalculated);
    EXPECT_EQ(pane->btnMode->ItemIndex(), 0);
    pane->btnMode->OpenSelection();
    pane->btnMode->Choose(1);
    Pump();
    EXPECT_EQ(quant->GetMode(), AnalysisModel::cmConfidence);
    EXPECT_EQ(pane->btnMode->ItemIndex(), 1);
    // A mode set elsewhere reaches the button through the analysis's "Mode" notice.
    quant->SetMode(AnalysisModel::cmSensitivity);
    Pump();
    EXPECT_EQ(pane->btnMode->ItemIndex(), 0);
    // Puts the button out of step on purpose: it shows item 1 while the mode is cmSensitivity.
    // SetItemIndex moves only the button, so TemplateApplied has to read the analysis to get back
    // to 0.
    pane->btnMode->SetItemIndex(1);
    pane->TemplateApplied();
    EXPECT_EQ(pane->btnMode->ItemIndex(), 0) << "a template applied sets the button from the analysis";

    // Without the right to edit the analysis the button and both actions are off.
    ShellTest::TGrantedRights::Granted = {"Analysis Notes"};
    // The pane is asked to evaluate again after the granted set changes.
    pane->EvaluateAccessRights();
    EXPECT_FALSE(pane->btnMode->Enabled());
    EXPECT_FALSE(pane->actModeSensitivity->Enabled);
    EXPECT_FALSE(pane->actModeConfidence->Enabled);
    // The action for high confidence is tried because the mode is cmSensitivity at this point: if
    // the disabled action still ran, the next check would see the mode change.
    EXPECT_FALSE(pane->actModeConfidence->Execute());
    EXPECT_EQ(quant->GetMode(), AnalysisModel::cmSensitivity);
    // "Analysis" alone is enough for the mode; the other two rights given in SetUp play no part in
    // it.
    ShellTest::TGrantedRights::Granted = {"Analysis"};
    pane->EvaluateAccessRights();
    EXPECT_TRUE(pane->btnMode->Enabled());
    EXPECT_TRUE(pane->actModeConfidence->Enabled);
}

// Needs no fixture: updateYValue is static and works on a bare cursor tool, so a counting handler
// is all that has to be set up.
TEST(AbsQuantPaneCursor, TheLevelIsSetWithoutItsNoticesWhichComeBack) {
    ChartKit::TCursorTool tool;
    int notices = 0;
    tool.OnChange = [&](Rtl::TObject*) { ++notices; };
    TAbsQuantPane::updateYValue(&tool, 125.5);
    EXPECT_DOUBLE_EQ(tool.YValue(), 125.5);
    EXPECT_EQ(notices, 0);
    ASSERT_TRUE(tool.OnChange) << "the handler is back";
    // Called by hand to prove that the restored handler is the counting one and not merely some
    // handler: the count goes from 0 to 1.
    tool.OnChange(&tool);
    EXPECT_EQ(notices, 1);
    // Without a cursor the call has to return quietly; reaching the end of the test is the check.
    TAbsQuantPane::updateYValue(nullptr, 1);
}

// ---- The user-interface service

TEST_F(AbsQuantPanesTest, TheServiceRegistersTheReportAndTheSampleEditingOnceAllServicesAreLoadedUntilItUnloads) {
    EXPECT_TRUE(AnalysisViews::QueryToolRegistered()) << "with the package";
    EXPECT_TRUE(ReportKit::FindComponentEntry("Quant Curve Stats"));
    Intf<BaseViews::IEMReportService> reports =
        Rtl::Supports<BaseViews::IEMReportService>(Framework.Harness.Load("KORAL_Report_Service"));
    ASSERT_TRUE(reports);
    Intf<BaseRuntime::IService> service = Framework.Harness.Load(AbsQuantCUIAlias);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Absolute Quantification CUI User Interface");
    EXPECT_FALSE(reports->GetChartDesignIntf(AbsQuantViews::AbsQuantCurveDesignerName))
        << "nothing before all services are loaded";
    // What the service manager does once every service of the configuration is loaded.
    Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry();
    // The editor is taken out first. Otherwise one registered earlier would satisfy the check
    // below, and the test would not show that AllServicesLoaded registers it.
    charts->UnregisterChartEditor(QuantViews::StdCurveChartName);
    // Called by hand, since loading through the harness does not take this step, as the missing
    // report design above shows.
    service->AllServicesLoaded();
    EXPECT_TRUE(reports->GetChartDesignIntf(AbsQuantViews::AbsQuantCurveDesignerName));
    EXPECT_NE(charts->GetChartEditorClass(QuantViews::StdCurveChartName), nullptr)
        << "the sample editing units come with the service";
    IBaseQuantAnalysis* a = Framework.NewAnalysis(3);
    // The same analysis is asked about before and after unloading, so the different answer comes
    // from the service's registration alone.
    EXPECT_TRUE(reports->GetObjectIntf(Rtl::As<IEMRoot>(Intf<IBaseQuantAnalysis>(a)).get()));
    // The test gives up its own reference before unloading, so that it holds nothing of the
    // service while it goes.
    service = nullptr;
    ASSERT_TRUE(Framework.Harness.Unload(AbsQuantCUIAlias));
    EXPECT_FALSE(reports->GetChartDesignIntf(AbsQuantViews::AbsQuantCurveDesignerName));
    EXPECT_EQ(charts->GetChartEditorClass(QuantViews::StdCurveChartName), nullptr);
    EXPECT_FALSE(reports->GetObjectIntf(Rtl::As<IEMRoot>(Intf<IBaseQuantAnalysis>(a)).get()));
}

} // namespace AbsQuantPanesTests
