// The genotype standard pane offscreen on standards made from a genotyped plate: its captions and the record's
// values ("Off" without colour compensation), the settings path, the standard samples all selected with a line
// each in both charts, peak values about zero drawn on the axis, a model object of another kind refused, the form.

#include "analysis/melting/meltgeno/panes/fMeltStdPane.h"

#include "analysis/framework/impStandard.h"
#include "analysis/melting/meltgeno/testsupport/MeltGenoAnalysisKit.h"
#include "analysis/ui/panes/AnalysisControls.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/samples/intMatLabService.h"
#include "persistence/uZDXML.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/Raises.h"
#include "platform/ui/chartkit/Chart.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/testsupport/ShellTestApplication.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <regex>

namespace MeltStdPaneTests {

using namespace MeltGenoKit;
using namespace MeltGenoModel;
using namespace MeltGenoPanes;
using GroupingModel::IGroupingStandard;

// The fixture calculates a genotyping on a three-well plate with a scripted typer and makes a
// standard from it, so the tests know the outcome beforehand. A fatal assertion in SetUp skips the
// test body but not TearDown, which must therefore cope with members that are still null.
class MeltStdPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setup order matters: services are loaded before the bridge, and AfterLoad runs once
        // the bridge is there.
        Core::setMainThread();
        Harness.Load("Schema");
        ASSERT_TRUE(Harness.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Harness.Load("KORAL_QualMutDetectService"));
        Bridge = LoadMeltBridge(Harness);
        Harness.Manager->AfterLoad();
        ASSERT_TRUE(Bridge);
        Harness.Load("ShellTestRightsApplication");
        ShellTest::TTestEMApplication::Reset();
        Typer = TTyperScript();
        // While Swap lives, the typer alias leads to the scripted class. It must be in place
        // before Calculate, or the answers in Typer would not be used.
        Swap = std::make_unique<TAliasSwap>(TScriptedTyper::StaticClass(), "MeltTyperAlgorithm");
        Root = NewPlate(std::vector<TWell>(3), Axis(40, 96, 128), "Plate 7");
        TMeltGenoAnalysis* a = AddGenotyping(ObjectOf<TKitExperiment>(Root));
        ASSERT_NE(a, nullptr);
        a->Prepare();
        a->SetNotes("two genotypes");
        // One scripted answer for one Calculate call: three values for the three wells, then a
        // list of two. The standard made from it has two samples, which is why the first test
        // expects two rows from three wells.
        Typer.Answers = {{{1, 2, 1}, {1, 2}}};
        a->Calculate(false);
        ASSERT_TRUE(a->GetCalculated());
        Standard = a->CreateStandard();
        ASSERT_TRUE(Standard);
    }
    // Release runs from user to used: the panes go before the standard they show, and the model
    // objects before the alias and the bridge. Work still queued is run last, while Harness is
    // still alive.
    void TearDown() override {
        Panes.clear();
        Standard = nullptr;
        Root = nullptr;
        Swap.reset();
        Bridge = nullptr;
        ResetMathBridgeForTests();
        Core::processPending();
    }
    // The pane goes into Panes before Initialize, so it is still released if Initialize raises.
    // The returned pointer is good only until TearDown clears that list. The model object has to
    // be set first, because Initialize checks it.
    TGenoStdPane* NewPane(IGroupingStandard* standard) {
        auto* pane = Rtl::New<TGenoStdPane>();
        Panes.emplace_back(pane);
        pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(standard)).get());
        pane->Initialize();
        return pane;
    }
    static std::vector<std::string> Texts(const std::vector<UiKit::TLabel*>& labels) {
        std::vector<std::string> r;
        for (UiKit::TLabel* l : labels) r.push_back(l->Caption());
        return r;
    }
    // Members are destroyed in reverse order of declaration, so Harness stays first to outlast
    // everything that depends on its loaded services.
    TnTest::TServiceHarness Harness;
    Intf<IMatLabService> Bridge;
    std::unique_ptr<TAliasSwap> Swap;
    Intf<IEMRoot> Root;
    Intf<IGroupingStandard> Standard;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

TEST_F(MeltStdPaneTest, ThePaneShowsTheRecordAndEveryStandardSampleInBothCharts) {
    TGenoStdPane* pane = NewPane(Standard.get());
    EXPECT_EQ(pane->lblInfoTitle->Caption(), "Genotyping Standard");
    // The whole vector is compared, so a caption moved, added or dropped fails here as well as a
    // changed text.
    EXPECT_EQ(Texts(pane->Captions), (std::vector<std::string>{"From Experiment", "Analysis Notes", "Test ID",
                                                                 "Instrument ID", "Created by", "Created on", "Lot No.",
                                                                 "Filter Comb", "Color Compensation"}));
    EXPECT_EQ(pane->lblGenoTypeExpName->Caption(), "Plate 7");
    EXPECT_EQ(pane->edNotes->Text(), "two genotypes");
    EXPECT_TRUE(pane->edNotes->ReadOnly());
    EXPECT_EQ(pane->lblInstrIDDisp->Caption(), "Cycler 7");
    EXPECT_EQ(pane->lblCCName->Caption(), "Off");
    // The expected text is read from the standard itself, so the check doesn't depend on which
    // filter combination the kit gives the plate.
    EXPECT_EQ(pane->lblGenotypeFilter->Caption(), Rtl::As<AnalysisModel::IExternalStandard>(Standard)->GetNumerator()->GetDescription());
    // The creation time differs from run to run, so only its presence can be checked.
    EXPECT_FALSE(pane->lblGenoTypeCreatedOn->Caption().empty());
    // The list: its four columns, one row per standard sample, all selected.
    ASSERT_EQ(pane->GenoTreeList->ColumnCount(), 4);
    EXPECT_EQ(pane->GenoTreeList->Column(0).Caption, "Pos");
    EXPECT_TRUE(pane->GenoTreeList->Column(0).Centered);
    EXPECT_EQ(pane->GenoTreeList->Column(3).Caption, "Genotype");
    EXPECT_TRUE(pane->GenoTreeList->Column(3).ReadOnly);
    EXPECT_EQ(pane->SampleObjectSource->GetRowCount(), 2);
    EXPECT_EQ(pane->SampleSelectionList->GetXItemSelectedCount(), 2);
    // Both charts: a line per standard sample, titles and axes.
    EXPECT_EQ(pane->MeltCurveDesigner()->GetLineCount(nullptr), 2);
    EXPECT_EQ(pane->ZDMeltChart->SeriesCount(), 2);
    EXPECT_EQ(pane->ZDPeakChart->SeriesCount(), 2);
    EXPECT_EQ(pane->ZDMeltChart->Title.Text, "Melting Curves");
    EXPECT_EQ(pane->ZDPeakChart->Title.Text, "Melting Peaks");
    const std::string waves = Rtl::As<AnalysisModel::IExternalStandard>(Standard)->GetNumerator()->GetWaveLengthsDescription();
    EXPECT_EQ(pane->ZDMeltChart->LeftAxis().Title.Text, "Fluorescence (" + waves + ")");
    EXPECT_EQ(pane->ZDPeakChart->LeftAxis().Title.Text, "-(d/dT) Fluorescence (" + waves + ")");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the C would be read as part of \xB0.
    EXPECT_EQ(pane->ZDMeltChart->BottomAxis().Title.Text, "Temperature (\xC2\xB0" "C)");
    EXPECT_EQ(pane->ZDMeltChart->LeftAxis().ValueFormat, "0.000");
    EXPECT_GT(pane->ZDMeltChart->LeftAxis().Increment, 0.0);
    EXPECT_EQ(pane->MeltCurveDesigner()->GetLineName(nullptr, 0), Rtl::As<IEMNamedObject>(Standard->GetStdSample(0))->GetName());
    // Only the number of points is compared here, not their values.
    EXPECT_EQ(pane->ZDMeltChart->Series(0)->YValues().size(), Standard->GetStdSample(0)->GetMeltingCurve().size());
    // Registered under its key.
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType("GenoStd"));
    QWidget* w = pane->Widget();
    w->resize(900, 620);
    w->show();
    // Pending events are handled first so that the grabbed picture shows the pane after its
    // resize.
    Core::processPending();
    // The path is relative to the working directory, and save would return false if the folder did
    // not exist.
    std::filesystem::create_directories("screenshots/meltgeno");
    EXPECT_TRUE(w->grab().save("screenshots/meltgeno/genotype-standard-pane.png"));
}

TEST_F(MeltStdPaneTest, PeakValuesAboutZeroAreDrawnOnTheAxisAndASettingsPathNeedsAnIdentifier) {
    // The stored peak curve of the first sample replaced by three values.
    std::string xml = BaseStore::uZDXML::ObjectToXMLString(Rtl::As<IEMRoot>(Standard).get(), false, true, false, 0);
    // [\s\S] also matches line breaks, which a dot does not, and the lazy *? stops at the first
    // closing tag instead of running on into later lists.
    const std::regex diff("<list name=\"DiffCurve\" count=\"[0-9]+\">[\\s\\S]*?</list>");
    // Only the first match is replaced, so the other sample keeps its curve. If nothing matched,
    // the text would come back unchanged and the size check of 3 below would normally show it.
    xml = std::regex_replace(xml, diff,
                             "<list name=\"DiffCurve\" count=\"3\"><item>5e-07</item><item>-2e-06</item><item>0.5</item></list>",
                             std::regex_constants::format_first_only);
    // The temperatures are cut to three as well, to keep one for each peak value.
    xml = std::regex_replace(xml, std::regex("<list name=\"DiffTemp\" count=\"[0-9]+\">[\\s\\S]*?</list>"),
                             "<list name=\"DiffTemp\" count=\"3\"><item>70</item><item>71</item><item>72</item></list>",
                             std::regex_constants::format_first_only);
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("GenoStd", nullptr, "");
    BaseStore::uZDXML::XMLStringToObject(xml, root.get(), nullptr, true, false, true);
    Intf<IGroupingStandard> edited = Rtl::As<IGroupingStandard>(root);
    TGenoStdPane* pane = NewPane(edited.get());
    ASSERT_GE(pane->ZDPeakChart->SeriesCount(), 1);
    const std::vector<double> ys = pane->ZDPeakChart->Series(0)->YValues();
    ASSERT_EQ(ys.size(), 3u);
    // 5e-07 is drawn as exactly 0, while -2e-06 keeps its value and sign, so the limit lies
    // between these two magnitudes.
    EXPECT_EQ(ys[0], 0.0);
    EXPECT_EQ(ys[1], -0.000002);
    EXPECT_EQ(ys[2], 0.5);
    // The settings path: the standard's identifier, or a fresh one on each call.
    const std::string uid = Rtl::As<IEMPersistent>(edited)->GetUID();
    if (!uid.empty()) {
        EXPECT_EQ(pane->MakeAppPropertyPath(), "/System/ActiveUser/" + uid);
    }
    Intf<IEMRoot> blank = intDUDuvModelSvc::ExpModel()->CreateObject("GenoStd", nullptr, "");
    // An empty identifier forces the other branch, where the path gets a newly made one.
    Rtl::As<IEMPersistent>(blank)->SetUID("");
    TGenoStdPane* fresh = NewPane(Rtl::As<IGroupingStandard>(blank).get());
    const std::string first = fresh->MakeAppPropertyPath(), second = fresh->MakeAppPropertyPath();
    // rfind with position 0 tests only the start of the string, so 0 means the path begins with
    // this prefix.
    EXPECT_EQ(first.rfind("/System/ActiveUser/{", 0), 0u) << first;
    // Without an identifier, two calls give two paths, so a setting written under one is not found
    // under the next.
    EXPECT_NE(first, second);
    // An empty standard: an empty list and empty charts.
    EXPECT_EQ(fresh->SampleObjectSource->GetRowCount(), 0);
    EXPECT_EQ(fresh->ZDMeltChart->SeriesCount(), 0);
}

// NewPane is not used here because the raise has to happen inside MessageOf. The plate's root is a
// valid model object but no standard; SetEMRoot takes it, and Initialize refuses it.
TEST_F(MeltStdPaneTest, AModelObjectThatIsNoStandardIsRefused) {
    auto* pane = Rtl::New<TGenoStdPane>();
    Panes.emplace_back(pane);
    pane->SetEMRoot(Root.get());
    // The full message is compared, so rewording it in the pane means changing this text too.
    EXPECT_EQ(TnTest::MessageOf<Rtl::EAssertionFailed>([&] { pane->Initialize(); }),
              "TGenoStdPane has an EMObject that does not implement IGroupingStandard (fMeltStdPane)");
}

} // namespace MeltStdPaneTests
