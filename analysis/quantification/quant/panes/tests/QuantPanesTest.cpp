// The standard-curve chart's settings pane, chart editor and preference page, and the statistics frame, offscreen:
// the pane following the styles, the editor's settings level, the page's preview of the 21 demonstration
// standards fitted by StdCurveFit15 through the matrix bridge, the page's enabling and the centred statistics.

#include "analysis/quantification/quant/DLLStdCurveAlgorithm.h"
#include "analysis/quantification/quant/panes/fChartStdCurveEditor.h"
#include "analysis/quantification/quant/panes/fChartStdCurvePane.h"
#include "analysis/quantification/quant/panes/fChartStdCurvePrefEditor.h"
#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModel.h"
#include "model/samples/intMatLabService.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/intZDChart.h"
#include "ui/charts/uDemoData.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <set>

namespace QuantPanesTests {

using namespace BaseModel;
using namespace BaseViews;
using namespace QuantModel;
using namespace QuantPanes;
using namespace QuantViews;
using BaseStore::IAppProperty;
using Rtl::Intf;

void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
}

class QuantPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        ResetMathBridgeForTests();
        Framework.Manager->SetUsePackages(true);
        Framework.Manager->RegisterService("MatLabService", "MathBridge.bpl");
        Bridge = MathBridge();
        Framework.Manager->SetUsePackages(false);
        Framework.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        TStdCurveDLL::Release();
        TStdCurveDLL::SetFileNameForTests("StdCurveFit15");
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("QuantPanesForm");
        Form->SetBounds(0, 0, 600, 440);
    }
    void TearDown() override {
        if (Form) Form->Free();
        Pump();
        TStdCurveDLL::Release();
        Bridge = nullptr;
        ResetMathBridgeForTests();
    }
    Intf<TChartStdCurveProperty> NewStyles() {
        Intf<TChartStdCurveProperty> styles(Rtl::New<TChartStdCurveProperty>());
        styles->ApplyDefaults(false);
        return styles;
    }
    static IAppProperty* AsAppProperty(const Intf<TChartStdCurveProperty>& p) {
        return static_cast<IChartStdCurveProperty*>(p.get());
    }
    void Shot(UiKit::TControl* control, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
        std::filesystem::create_directories(folder);
        Form->Show();
        Pump();
        QImage image = control->Widget()->grab().toImage();
        EXPECT_GT(image.width(), 0);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    Intf<IMatLabService> Bridge;
    UiKit::TForm* Form = nullptr;
};

TEST_F(QuantPanesTest, ThePaneEditsTheLineAndThePointsOfTheStyles) {
    auto* pane = Rtl::New<TChartStdCurveSettingsPane>(Form);
    pane->SetParent(Form);
    EXPECT_EQ(pane->gbStdCurve->Caption(), "Standard Curve");
    EXPECT_EQ(pane->lblSCcurve->Caption(), "Curve");
    EXPECT_EQ(pane->lblSCsamples->Caption(), "Samples");
    Intf<TChartStdCurveProperty> styles = NewStyles();
    int changes = 0;
    pane->OnSettingsChanged = [&changes](Rtl::TObject*) { ++changes; };
    pane->SetStdCurveSettings(styles.get());
    EXPECT_EQ(pane->lsStdCurveLine->LineSettings().get(), styles->GetLineSettings().get());
    EXPECT_EQ(pane->psSCsamples->PointSettings().get(), styles->GetSampleSettings().get());
    EXPECT_EQ(pane->psSCsamples->cbPointStyle->ItemIndex(), psCircle);
    pane->psSCsamples->cbPointStyle->SetItemIndex(psDiamond);
    EXPECT_EQ(styles->GetSampleSettings()->GetPointStyle(), psDiamond);
    pane->lsStdCurveLine->cbStyle->SetItemIndex(psDash);
    EXPECT_EQ(styles->GetLineSettings()->GetStyle(), psDash);
    EXPECT_EQ(changes, 2) << "both sub-panes report through the pane";
    // A change made elsewhere shows on a refresh.
    styles->GetSampleSettings()->SetPointStyle(psStar);
    pane->refreshDisplay();
    EXPECT_EQ(pane->psSCsamples->cbPointStyle->ItemIndex(), psStar);
    Form->SetBounds(0, 0, pane->Width(), pane->Height());
    Shot(pane, "stdcurve-settings-pane.png");
    pane->SetStdCurveSettings(nullptr);
    EXPECT_FALSE(pane->lsStdCurveLine->LineSettings());
    EXPECT_FALSE(pane->psSCsamples->PointSettings());
}

TEST_F(QuantPanesTest, TheEditorsAreRegisteredAndTheChartEditorTakesTheLevelsStyles) {
    EXPECT_EQ(ChartRegistry()->GetChartEditorClass(StdCurveChartName), &TZDStdCurveChartEditor::StaticClass());
    TZDStdCurveDesigner designer;
    EXPECT_EQ(designer.GetChartEditorClass(), &TZDStdCurveChartEditor::StaticClass());
    bool page = false;
    for (std::int32_t i = 0; i < ChartRegistry()->GetChartCount(); ++i)
        if (ChartRegistry()->GetChartEditorClassAt(i) == &TZDStdCurveChartEditor::StaticClass())
            page = ChartRegistry()->GetPrefEditorClassAt(i) == &TChartStdCurvePrefEditor::StaticClass();
    EXPECT_TRUE(page) << "the preference page beside the editor";

    auto* chart = Rtl::New<TStdCurvePrefChart>(Form);
    chart->SetParent(Form);
    Intf<TChartProperty> level(Rtl::New<TChartProperty>());
    chart->SetAppProperty(static_cast<IChartProperty*>(level.get()));
    auto* editor = Rtl::New<TZDStdCurveChartEditor>(Form);
    EXPECT_EQ(editor->Caption(), "Chart settings for Standard Curve");
    EXPECT_EQ(editor->cpStdCurve->Parent(), editor->pnlChartTypePlaceholder);
    EXPECT_FALSE(editor->cpStdCurve->StdCurveSettings());
    editor->SetChart(chart);
    Intf<IAppProperty> made = static_cast<IChartProperty*>(level.get())->FindProperty("", IChartStdCurveProperty::IID);
    ASSERT_TRUE(made) << "made in the level when missing";
    EXPECT_EQ(Rtl::Supports<IAppProperty>(editor->cpStdCurve->StdCurveSettings()).get(), made.get());
    editor->SetChart(nullptr);
    EXPECT_FALSE(editor->cpStdCurve->StdCurveSettings()) << "no level, no styles";
    editor->Free();
}

TEST_F(QuantPanesTest, ThePreferencePagePreviewsTwentyOneStandardsInSevenGroupsAndFollowsThePane) {
    auto* page = Rtl::New<TChartStdCurvePrefEditor>(Form);
    page->SetParent(Form);
    page->SetAlign(UiKit::alClient);
    EXPECT_EQ(page->GetTitle(), "Standard Curve");
    EXPECT_EQ(page->chartSample->BottomAxis().Title.Text, "Log Concentration");
    EXPECT_EQ(page->chartSample->LeftAxis().Title.Text, "Crossing Point");
    Intf<IStdCurve> curve = page->PreviewCurve();
    ASSERT_TRUE(curve);
    ASSERT_TRUE(curve->GetIsValid()) << StdCurveStateToString(curve->GetState());
    ASSERT_EQ(curve->GetSampleCount(), 21);
    EXPECT_EQ(curve->GetStdCurveSample(0)->GetPosAsStr(), "1");
    EXPECT_EQ(Rtl::Supports<IEMSamplePosition>(curve->GetStdCurveSample(20))->GetName(), "Sample 21");
    EXPECT_FALSE(page->StdCurveDesigner->GetActive()) << "inactive until shown";
    Intf<TChartStdCurveProperty> styles = NewStyles();
    page->SetEditProperty(AsAppProperty(styles));
    page->TransferFromObject();
    EXPECT_EQ(page->cpStdCurve->StdCurveSettings().get(), static_cast<IChartStdCurveProperty*>(styles.get()));
    page->SetActive(true);
    EXPECT_TRUE(page->StdCurveDesigner->GetActive());
    page->StdCurveDesigner->DisplayDesign(page->chartSample->DesignerLinks().Items(0), true);
    ChartKit::TChartSeries* points = nullptr;
    ChartKit::TChartSeries* line = nullptr;
    for (int i = 0; i < page->chartSample->SeriesCount(); ++i)
        (page->chartSample->Series(i)->Kind() == ChartKit::skPoint ? points : line) = page->chartSample->Series(i);
    ASSERT_TRUE(points && line);
    ASSERT_EQ(points->Count(), 21);
    std::set<double> groups(points->XValues().begin(), points->XValues().end());
    EXPECT_EQ(groups.size(), 7u) << "seven dilutions";
    EXPECT_NEAR(*groups.begin(), 1.0, 1e-9);
    EXPECT_NEAR(*groups.rbegin(), 7.0, 1e-9);
    EXPECT_EQ(line->Count(), 40) << "the fitted line";
    EXPECT_EQ(points->PointerStyle, ChartKit::ptCircle);
    // The point style picked in the pane reaches the preview.
    page->cpStdCurve->psSCsamples->cbPointStyle->SetItemIndex(psTriangle);
    Pump();
    for (int i = 0; i < page->chartSample->SeriesCount(); ++i) {
        if (page->chartSample->Series(i)->Kind() == ChartKit::skPoint) {
            EXPECT_EQ(page->chartSample->Series(i)->PointerStyle, ChartKit::ptTriangle);
        }
    }
    Shot(page, "stdcurve-pref-page.png");
    // Editing not allowed: the pane is disabled.
    page->SetAllowEditing(true);
    EXPECT_TRUE(page->cpStdCurve->Enabled());
    page->SetAllowEditing(false);
    EXPECT_FALSE(page->cpStdCurve->Enabled());
    page->SetActive(false);
    EXPECT_FALSE(page->StdCurveDesigner->GetActive());
}

TEST_F(QuantPanesTest, TheStatisticsStayVerticallyCentred) {
    auto* frame = Rtl::New<TStdCurveStatistics>(Form);
    frame->SetParent(Form);
    frame->SetBounds(0, 0, 220, 200);
    Rtl::TStrings* lines = frame->GetLines();
    ASSERT_EQ(lines->Count(), 3);
    EXPECT_EQ(lines->Get(0), "RMS:");
    EXPECT_EQ(lines->Get(1), "Efficiency:");
    EXPECT_EQ(lines->Get(2), "");
    const QFontMetrics metrics(frame->memoStats->Widget()->font());
    auto expectCentred = [&](int count) {
        const int client = frame->pnlBack->ClientHeight();
        const int height = count * metrics.boundingRect(QString("Efficiency:")).height();
        const int top = (client - height) / 2;
        EXPECT_NEAR(frame->memoStats->Top(), top, 1) << count << " lines in " << client;
        EXPECT_EQ(frame->memoStats->Top() + frame->memoStats->Height(), client);
    };
    expectCentred(3);
    lines->Clear();
    lines->Add("Error: 0.0123");
    EXPECT_EQ(frame->memoStats->Text(), "Error: 0.0123");
    expectCentred(1);
    frame->SetBounds(0, 0, 220, 120);
    Pump();
    expectCentred(1);
    lines->BeginUpdate();
    for (const char* l : {"Efficiency: 1.98", "Slope: -3.36", "YIntercept: 40.1"}) lines->Add(l);
    lines->EndUpdate();
    expectCentred(4);
    EXPECT_GT(frame->memoStats->Top(), 0);
    Shot(frame, "stdcurve-statistics.png");
}

} // namespace QuantPanesTests
