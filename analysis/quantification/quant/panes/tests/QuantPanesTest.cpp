// The standard-curve chart's settings pane, chart editor and preference page, and the statistics frame, offscreen:
// the pane following the styles, the editor's settings level, the page's preview of the 21 demonstration
// standards fitted by StdCurveFit15 through the matrix bridge, the page's enabling and the centred statistics.

#include "analysis/quantification/quant/panes/fChartStdCurveEditor.h"
#include "analysis/quantification/quant/panes/fChartStdCurvePane.h"
#include "analysis/quantification/quant/panes/fChartStdCurvePrefEditor.h"
#include "analysis/quantification/quant/panes/fStdCurvePaneNew.h"
#include "analysis/quantification/quant/panes/fStdCurveQueryOpt.h"
#include "analysis/quantification/quant/panes/fStdCurveStatistics.h"
#include "analysis/quantification/quant/views/uStdCurveComps.h"
#include "analysis/framework/impStandard.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "analysis/quantification/quant/testsupport/QuantViewsKit.h"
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

using QuantViewsKit::Pump;

// Common ground for the pane tests: a started framework and one top-level form that owns the
// controls a test creates. Tests pass Form to Rtl::New and need not free those controls
// themselves, because TearDown frees the form before the members below are destroyed.
class QuantPanesTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE leaves SetUp at once, so Service stays empty and Form stays null.
    // GoogleTest then skips the test body but still calls TearDown.
    void SetUp() override {
        Framework.Start();
        ASSERT_TRUE(Framework.Ready());
        Service = Framework.Service;
        Form = Rtl::New<UiKit::TForm>();
        Form->SetName("QuantPanesForm");
        Form->SetBounds(0, 0, 600, 440);
    }
    void TearDown() override {
        // Form is null when SetUp stopped at the framework check, hence the test before freeing.
        if (Form) Form->Free();
    }
    // Gives a counted reference to fresh styles with the defaults applied. The tests rely on those
    // defaults, for example on the circle as the point style before anything is picked.
    Intf<TChartStdCurveProperty> NewStyles() {
        Intf<TChartStdCurveProperty> styles(Rtl::New<TChartStdCurveProperty>());
        styles->ApplyDefaults(false);
        return styles;
    }
    // Hands out a plain pointer without adding a reference, so the caller's Intf has to stay alive
    // while the pointer is in use.
    static IAppProperty* AsAppProperty(const Intf<TChartStdCurveProperty>& p) {
        return static_cast<IChartStdCurveProperty*>(p.get());
    }
    // Saves a picture of the control under screenshots/quant in the working directory, with the
    // image format taken from the extension in the name. The form is shown and the events are
    // pumped before the grab, so the control has been laid out. The checks cover only a non-empty
    // image and a successful save; the picture is not compared with a reference.
    void Shot(UiKit::TControl* control, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "quant";
        std::filesystem::create_directories(folder);
        Form->Show();
        Pump();
        QImage image = control->Widget()->grab().toImage();
        EXPECT_GT(image.width(), 0);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }

    // Declared before Service because members are destroyed in reverse order: the service
    // reference is released first, while the framework still exists.
    QuantViewsKit::TQuantFramework Framework;
    Intf<IEMExpModelService> Service;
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
    // The handler is attached before the styles are set, so the later count of exactly 2 also
    // proves that loading styles into the pane does not report a change.
    pane->OnSettingsChanged = [&changes](Rtl::TObject*) { ++changes; };
    pane->SetStdCurveSettings(styles.get());
    // The pointers themselves are compared: the sub-panes must edit the very line and point
    // objects of the styles, not copies of them.
    EXPECT_EQ(pane->lsStdCurveLine->LineSettings().get(), styles->GetLineSettings().get());
    EXPECT_EQ(pane->psSCsamples->PointSettings().get(), styles->GetSampleSettings().get());
    // The enum value is compared with the list index directly, so the entries of the combo box
    // must keep the order of the point style enum. The picks below rely on the same rule, for the
    // line styles too.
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
    // Passing null must detach both sub-panes, so that neither keeps a reference to the styles it
    // edited before.
    pane->SetStdCurveSettings(nullptr);
    EXPECT_FALSE(pane->lsStdCurveLine->LineSettings());
    EXPECT_FALSE(pane->psSCsamples->PointSettings());
}

TEST_F(QuantPanesTest, TheEditorsAreRegisteredAndTheChartEditorTakesTheLevelsStyles) {
    EXPECT_EQ(ChartRegistry()->GetChartEditorClass(StdCurveChartName), &TZDStdCurveChartEditor::StaticClass());
    TZDStdCurveDesigner designer;
    EXPECT_EQ(designer.GetChartEditorClass(), &TZDStdCurveChartEditor::StaticClass());
    bool page = false;
    // Finds the registry entry by its editor class and then looks at the preference class under
    // the same index, which proves the two are registered as a pair and not merely both present.
    // With no matching entry, page stays false and the expectation fails.
    for (std::int32_t i = 0; i < ChartRegistry()->GetChartCount(); ++i)
        if (ChartRegistry()->GetChartEditorClassAt(i) == &TZDStdCurveChartEditor::StaticClass())
            page = ChartRegistry()->GetPrefEditorClassAt(i) == &TChartStdCurvePrefEditor::StaticClass();
    EXPECT_TRUE(page) << "the preference page beside the editor";

    auto* chart = Rtl::New<TStdCurvePrefChart>(Form);
    chart->SetParent(Form);
    // The level starts without standard-curve styles, so whatever FindProperty returns after
    // SetChart must have been added by the editor.
    Intf<TChartProperty> level(Rtl::New<TChartProperty>());
    chart->SetAppProperty(static_cast<IChartProperty*>(level.get()));
    auto* editor = Rtl::New<TZDStdCurveChartEditor>(Form);
    EXPECT_EQ(editor->Caption(), "Chart settings for Standard Curve");
    EXPECT_EQ(editor->cpStdCurve->Parent(), editor->pnlChartTypePlaceholder);
    EXPECT_FALSE(editor->cpStdCurve->StdCurveSettings());
    editor->SetChart(chart);
    Intf<IAppProperty> made = static_cast<IChartProperty*>(level.get())->FindProperty("", IChartStdCurveProperty::IID);
    ASSERT_TRUE(made) << "made in the level when missing";
    // Both sides are brought to IAppProperty before comparing, since pointers to different
    // interfaces of one object need not be equal.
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
    // The curve is already fitted here, before the page has received styles or been made active,
    // so the preview data does not depend on either.
    Intf<IStdCurve> curve = page->PreviewCurve();
    ASSERT_TRUE(curve);
    ASSERT_TRUE(curve->GetIsValid()) << StdCurveStateToString(curve->GetState());
    ASSERT_EQ(curve->GetSampleCount(), 21);
    // Samples are indexed from 0 but numbered from 1: index 0 has position "1" and index 20 is
    // "Sample 21".
    EXPECT_EQ(curve->GetStdCurveSample(0)->GetPosAsStr(), "1");
    EXPECT_EQ(Rtl::Supports<IEMSamplePosition>(curve->GetStdCurveSample(20))->GetName(), "Sample 21");
    EXPECT_FALSE(page->StdCurveDesigner->GetActive()) << "inactive until shown";
    Intf<TChartStdCurveProperty> styles = NewStyles();
    // SetEditProperty names the styles and TransferFromObject then brings them into the pane,
    // which is why the pane is checked only after both calls.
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
    // The set drops equal X values, so the 21 points shrink to one entry per dilution. It is also
    // sorted, so begin is the lowest log concentration, 1, and rbegin the highest, 7.
    std::set<double> groups(points->XValues().begin(), points->XValues().end());
    EXPECT_EQ(groups.size(), 7u) << "seven dilutions";
    EXPECT_NEAR(*groups.begin(), 1.0, 1e-9);
    EXPECT_NEAR(*groups.rbegin(), 7.0, 1e-9);
    EXPECT_EQ(line->Count(), 40) << "the fitted line";
    EXPECT_EQ(points->PointerStyle, ChartKit::ptCircle);
    // The point style picked in the pane reaches the preview.
    page->cpStdCurve->psSCsamples->cbPointStyle->SetItemIndex(psTriangle);
    Pump();
    // The series are looked up again instead of going through points, because that pointer was
    // taken before the style change and the redraw.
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
    // The expected positions are computed from the memo's own font, so the test does not depend on
    // the fonts of the machine it runs on.
    const QFontMetrics metrics(frame->memoStats->Widget()->font());
    // The text block is as high as its line count times the height of one line, and half of the
    // remaining space goes above it. With a client height of 200 and lines of 14, three lines take
    // 42 and the top is (200 - 42) / 2 = 79. One pixel of rounding is allowed. The memo then
    // reaches down to the bottom edge of the panel, so only its top moves.
    auto expectCentred = [&](int count) {
        const int client = frame->pnlBack->ClientHeight();
        const int height = count * metrics.boundingRect(QString("Efficiency:")).height();
        const int top = (client - height) / 2;
        EXPECT_NEAR(frame->memoStats->Top(), top, 1) << count << " lines in " << client;
        EXPECT_EQ(frame->memoStats->Top() + frame->memoStats->Height(), client);
    };
    // The empty third line counts towards the height, just like the two labels.
    expectCentred(3);
    lines->Clear();
    lines->Add("Error: 0.0123");
    EXPECT_EQ(frame->memoStats->Text(), "Error: 0.0123");
    expectCentred(1);
    // Only the height changes here, not the text, so the frame must centre again on a resize as
    // well as on a change of lines.
    frame->SetBounds(0, 0, 220, 120);
    Pump();
    expectCentred(1);
    // Three lines join the one already there, which gives four. The position is checked only after
    // EndUpdate closes the batch.
    lines->BeginUpdate();
    for (const char* l : {"Efficiency: 1.98", "Slope: -3.36", "YIntercept: 40.1"}) lines->Add(l);
    lines->EndUpdate();
    expectCentred(4);
    // A top above 0 shows that four lines still fit into the lower frame, so the centring was
    // tested with real space above the text.
    EXPECT_GT(frame->memoStats->Top(), 0);
    Shot(frame, "stdcurve-statistics.png");
}

// A standard-curve search tool with its instruments and the names it was asked about.
class TListedStdCurveTool : public TStdCurveUserQueryTool {
    TN_CLASS(TListedStdCurveTool, TStdCurveUserQueryTool)
public:
    // Keeps each requested name in call order, so a test can see both which instrument was asked
    // for and how often.
    std::vector<std::string> Asked;
    // Replaces the contents of the list instead of appending to it.
    void GetInstrumentList(std::vector<std::string>& list) override { list = {"Any", "Cycler 1", "Cycler 2"}; }
    // Records the name and returns a real query, so a caller can tell this result from the empty
    // one given without a suitable tool.
    Intf<BaseStore::IBaseQuery> GetInstrumentNameQuery(const std::string& name) override {
        Asked.push_back(name);
        return CreateSimpleQuery("StdCurveNewInstrumentId", name, true);
    }
};
// A namespace-scope object, so the class is registered during static initialisation, before the
// tests run.
const Rtl::TClassRegistrar RegisterListedTool(TListedStdCurveTool::StaticClass());

// Adds a stored curve with known contents and a pane showing it. The values set in StoredCurve are
// the ones the tests below expect on screen, so the two must change together.
class StdCurvePaneTest : public QuantPanesTest {
protected:
    // Seven ten-fold standards at positions 20, 21, ... from "Run 12" on a numerator channel, with or without a
    // denominator.
    TStdCurve* StoredCurve(bool withDenominator) {
        Intf<IEMList> list = Rtl::As<IEMList>(Framework.Make("EMList"));
        std::int32_t i = 0;
        for (const QuantViewsKit::TStd& s : QuantViewsKit::SevenSteps()) {
            // One counter feeds three values: the first standard is "S0" at "B1" with position 20,
            // the seventh "S6" at "B7" with position 26. The different offsets make a mix-up of
            // index, label and position visible.
            auto* item = Rtl::New<TStdCurveSampleSource>(AnalysisModel::pdcPositive, s.Concentration, s.Cp, "HBV",
                                                         "S" + std::to_string(i), "B" + std::to_string(i + 1), 20 + i,
                                                         true, true);
            list->Add(item->AsEMRoot(), false);
            ++i;
        }
        auto* curve = dynamic_cast<TStdCurve*>(Framework.Make("StdCurve")->GetObject());
        curve->SetMethod(scmLinear);
        curve->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
        curve->SetSourceType("Abs Quant/2nd Derivative Max");
        // The channel name follows from the emission wavelength, so 510 becomes "Ch 510", the text
        // the pane tests look for.
        auto channel = [&](std::uint32_t emission) {
            Intf<IChannel> c = Rtl::As<IChannel>(Framework.Make("Channel"));
            Rtl::As<BaseStore::IEMNamedObject>(c)->SetName("Ch " + std::to_string(emission));
            c->SetEmissionWL(emission);
            c->SetExcitationWL(470);
            return c;
        };
        Intf<AnalysisModel::IExternalStandard> record = curve->GetExternalStandard();
        record->SetSourceExpName("Run 12");
        record->SetNumerator(channel(510).get());
        if (withDenominator) record->SetDenominator(channel(580).get());
        // Colour compensation goes with the denominator: the single-channel record has it off and
        // without a name, the ratio record has it on as "Dyes 3".
        record->SetCCUsed(withDenominator);
        record->SetCCName(withDenominator ? "Dyes 3" : "");
        return curve;
    }
    // The curve is handed over before Initialize, and the events are pumped afterwards so that the
    // tests read a settled pane. The form owns the returned pane.
    TStdCurvePane* NewPane(IStdCurve* curve) {
        auto* pane = Rtl::New<TStdCurvePane>(Form);
        pane->SetParent(Form);
        pane->SetBounds(0, 0, 600, 440);
        pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(curve)).get());
        pane->Initialize();
        Pump();
        return pane;
    }
};

TEST_F(StdCurvePaneTest, ThePaneShowsTheRecordTheStandardsTheChartAndTheStatistics) {
    // A pane without a curve shows just the two labels. It is checked separately and freed before
    // the real pane is made.
    auto* fresh = Rtl::New<TStdCurvePane>(Form);
    EXPECT_EQ(fresh->memoStats->LineCount(), 2);
    EXPECT_EQ(fresh->memoStats->Text(), "RMS:\nEfficiency:");
    fresh->Free();
    TStdCurve* curve = StoredCurve(false);
    TStdCurvePane* pane = NewPane(curve);
    std::vector<std::string> captions;
    for (UiKit::TLabel* l : pane->Captions) captions.push_back(l->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"From Experiment", "Channel", "Color Compensation Name",
                                                  "Using Color Compensation", "Created by", "Created on", "Target Name",
                                                  "Source"}));
    EXPECT_EQ(pane->lblQuantExpName->Caption(), "Run 12");
    EXPECT_EQ(pane->lblQuantChannel->Caption(), "Ch 510") << "no denominator";
    EXPECT_FALSE(pane->cbUsingCC->Checked());
    EXPECT_FALSE(pane->cbUsingCC->Enabled());
    EXPECT_EQ(pane->lblTargetName->Caption(), "HBV");
    EXPECT_EQ(pane->lblAnalysisType->Caption(), "Abs Quant/2nd Derivative Max");
    // The standards: four read-only columns, one row each, all selected.
    ASSERT_EQ(pane->QuantTreeList->ColumnCount(), 4);
    const char* columns[] = {"Pos", "Name", "Cp", "Standard"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(pane->QuantTreeList->Column(c).Caption, columns[c]);
        EXPECT_TRUE(pane->QuantTreeList->Column(c).ReadOnly);
    }
    ASSERT_EQ(pane->QuantObjectSource->GetRowCount(), 7);
    // Cells are addressed by row and then column, both from 0. The position column shows the text
    // "B1", not the number 20, and the Cp is text with two decimals, while the standard's
    // concentration is read as a number.
    EXPECT_EQ(pane->QuantTableBroker->CellValue(0, 0).AsString(), "B1");
    EXPECT_EQ(pane->QuantTableBroker->CellValue(1, 2).AsString(), "32.68");
    EXPECT_DOUBLE_EQ(pane->QuantTableBroker->CellValue(6, 3).AsDouble(), 1e7);
    for (int r = 0; r < 7; ++r) EXPECT_TRUE(pane->QuantSelectionList->GetXItemSelected(r)) << r;
    // The chart: no legend, the axis titles, the seven standards and the fitted line.
    ChartKit::TCustomChart& chart = *pane->StandardChart->GetChartObject();
    EXPECT_FALSE(chart.Legend.Visible);
    EXPECT_EQ(chart.BottomAxis().Title.Text, "Log Concentration");
    EXPECT_EQ(chart.LeftAxis().Title.Text, "Crossing Point");
    // Starting at -1 tells a chart without a point series apart from one whose point series is
    // empty, which would give 0.
    int points = -1;
    for (int i = 0; i < chart.SeriesCount(); ++i)
        if (chart.Series(i)->Kind() == ChartKit::skPoint) points = chart.Series(i)->Count();
    EXPECT_EQ(points, 7);
    EXPECT_TRUE(pane->QuantDesigner->GetActive());
    Rtl::TOwned<Rtl::TStringList> stats(Rtl::New<Rtl::TStringList>());
    // The expected text comes from the curve itself, so the test checks that the pane passes the
    // statistics on without fixing their wording. Each line ends with a line break, the last one
    // too.
    curve->ShowStats(stats.get());
    std::string expected;
    for (int i = 0; i < stats->Count(); ++i) expected += stats->Get(i) + "\n";
    ASSERT_GT(stats->Count(), 2);
    EXPECT_EQ(pane->memoStats->Text(), expected);
    // A line index is the standard's position; an index past the standards stays.
    std::int32_t index = 2;
    // The index is changed in place. Index 2 is the third standard, stored at position 20 + 2 =
    // 22; the last valid index is 6, so 7 has no standard to convert to.
    pane->ConvertIdxToPos(nullptr, index);
    EXPECT_EQ(index, 22);
    index = 7;
    pane->ConvertIdxToPos(nullptr, index);
    EXPECT_EQ(index, 7);
    // A settings path of its own each time.
    const std::string path = pane->MakeAppPropertyPath();
    // Searching backwards from offset 0 can match only at the very start, so this is a prefix
    // test. The next check wants more than 30 characters after the prefix, and a second call has
    // to give another path.
    EXPECT_EQ(path.rfind("/System/ActiveUser/", 0), 0u);
    EXPECT_GT(path.size(), std::string("/System/ActiveUser/").size() + 30);
    EXPECT_NE(pane->MakeAppPropertyPath(), path);
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("StdCurve"));
    Shot(pane, "stdcurve-pane.png");
}

TEST_F(StdCurvePaneTest, AChannelRatioShowsBothChannelsAndTheColourCompensation) {
    TStdCurve* curve = StoredCurve(true);
    TStdCurvePane* pane = NewPane(curve);
    // Numerator first, then the denominator, joined by a single backslash, which is written
    // doubled in the literal.
    EXPECT_EQ(pane->lblQuantChannel->Caption(), "Ch 510\\Ch 580");
    EXPECT_TRUE(pane->cbUsingCC->Checked());
    EXPECT_EQ(pane->lblQuantCCName->Caption(), "Dyes 3");
}

TEST_F(QuantPanesTest, TheSearchOptionsListTheToolsInstrumentsAndAskForTheChosenOne) {
    auto* frame = Rtl::New<TStdCurveQueryOpt>(Form);
    frame->SetParent(Form);
    EXPECT_EQ(frame->gbStdCurve->Caption(), "Std. Curve Search");
    EXPECT_EQ(frame->lblInstrument->Caption(), "Instrument Name");
    Intf<TListedStdCurveTool> tool(Rtl::New<TListedStdCurveTool>());
    frame->SetQueryTool(static_cast<BaseViews::IUserQueryTool*>(static_cast<IStdCurveUserQueryTool*>(tool.get())));
    EXPECT_TRUE(frame->GetStdCurveQueryTool());
    // The list is filled by SetQueryTool itself, with no further call on the frame.
    EXPECT_EQ(frame->cbxSTDInstrument->ItemTexts(), (std::vector<std::string>{"Any", "Cycler 1", "Cycler 2"}));
    // Indexes count from 0 and include "Any", so 2 is "Cycler 2".
    frame->cbxSTDInstrument->SetItemIndex(2);
    Intf<BaseStore::IBaseQuery> query = frame->GetQuery();
    ASSERT_TRUE(query);
    // Exactly one entry: picking the instrument alone asks the tool nothing, and GetQuery asks
    // once, for the chosen name.
    EXPECT_EQ(tool->Asked, std::vector<std::string>{"Cycler 2"});
    // Another kind of tool: no instruments, the frame's own (no) restriction.
    Intf<BaseViews::TCCUserQueryTool> other(Rtl::New<BaseViews::TCCUserQueryTool>());
    frame->SetQueryTool(static_cast<BaseViews::IUserQueryTool*>(static_cast<BaseViews::ICCUserQueryTool*>(other.get())));
    EXPECT_FALSE(frame->GetStdCurveQueryTool());
    // The names from the previous tool must be gone, or the user could pick an instrument the new
    // tool knows nothing of.
    EXPECT_EQ(frame->cbxSTDInstrument->Count(), 0);
    EXPECT_FALSE(frame->GetQuery());
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("StdCurveQueryQuery"));
}

} // namespace QuantPanesTests
