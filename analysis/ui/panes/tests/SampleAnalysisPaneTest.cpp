// The sample and channel analysis panes offscreen, over the tests' own analysis family: the sample table with its
// target-information columns, the selector of a family extension of the tests' own, the update brackets, the chart
// links, the template events, the calculation message and the filter combination.

#include "analysis/ui/panes/fAnalysisSelectorFilter.h"
#include "analysis/ui/panes/fChannelAnalysisPane.h"
#include "analysis/ui/panes/fChartAmpEditor.h"
#include "analysis/ui/panes/fMeltPeakChartBar.h"
#include "analysis/ui/panes/fSampleEditorWorkflowGrouping.h"
#include "model/samples/impSampleProperties.h"
#include "app/basepanes/bpControls.h"
#include "analysis/ui/panes/uCUIMultiButton.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/impExpModelExtension.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/impZDSample.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/Dialogs.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/ZDdxFloatEdit.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/shell/samples/fSampleSelector.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/shell/testsupport/ShellTestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <filesystem>

namespace SampleAnalysisPaneTests {

using namespace AnalysisKit;
using namespace AnalysisPanes;
using Rtl::Intf;

// ---- The family of the tests: an extension for the kit's experiment whose selector and table settings the test
// chooses, and a selector that counts its update brackets.

struct TFamilySettings {
    // False makes the extension hand out no selector class, so the pane hides its selector area
    // and lists the analysis' whole sample list.
    bool WithSelector = false;
    bool ShowNames = true;
    bool ShowTargets = false;
    // Property names as the sample information knows them, blanks included. The pane takes the
    // blanks out only for the column's name, so "Target Gene" becomes the column TargetGene with
    // the caption "Target Gene".
    std::vector<std::string> Targets;
};
// Shared by every test through the extension, which reads it afresh at each call. SetUp puts the
// defaults back, and a test changes it before it makes a pane or gives the pane another root, as
// the pane is expected to follow the settings when it opens an analysis.
TFamilySettings Family;

// The update brackets are counted and then passed on, so the selector still behaves as the base
// does while a test compares the counts before and after an event.
class TSampleSelector : public BaseViews::TfrmSampleSelector {
    TN_CLASS(TSampleSelector, BaseViews::TfrmSampleSelector)
public:
    using BaseViews::TfrmSampleSelector::TfrmSampleSelector;
    // Begins and Ends also grow while a pane is being opened, so tests take them as a baseline
    // first. Fits is compared with absolute numbers.
    int Begins = 0, Ends = 0, Fits = 0;
    void BeginUpdate() override {
        ++Begins;
        BaseViews::TfrmSampleSelector::BeginUpdate();
    }
    void EndUpdate(bool keepSelection) override {
        ++Ends;
        BaseViews::TfrmSampleSelector::EndUpdate(keepSelection);
    }
    // Counted only and not passed to the base: the test wants to know when the fit is asked for,
    // not what it does to the layout.
    void SetFitToScreen(bool) override { ++Fits; }
    // 320 and the height of 200 below are numbers the layout test relies on. It expects the
    // samples panel to be at least 320 wide, and the selector area to be 200 plus the desired
    // height of the filter frame.
    int GetDesiredMinWidth() override { return 320; }
    int GetDesiredMinHeight() override { return 200; }
};
const Rtl::TClassRegistrar RegisterSelector(TSampleSelector::StaticClass());

// Ties the family settings to the kit's experiment: the object class named here is the one SetUp
// creates its root from, so panes over that experiment get their selector class and columns from
// these answers.
class TSampleKitExtension : public BaseModel::TExpModelExtension {
    TN_CLASS(TSampleKitExtension, BaseModel::TExpModelExtension)
public:
    Intf<BaseRuntime::IObjectClass> GetExperimentObjectClass() override {
        return Schema()->FindObjectClass("AnlsKitExperiment");
    }
    Rtl::TClass GetSampleSelectorClass() override {
        // The class is looked up anew at each call, so one process can run tests with and without
        // a selector. Null is a valid answer and stands for a family that has none.
        return Family.WithSelector ? &TSampleSelector::StaticClass() : nullptr;
    }
    bool GetShowSampleName() override { return Family.ShowNames; }
    bool GetShowSampleTargetInfo() override { return Family.ShowTargets; }
    void GetTargetInfoProperties(Rtl::TStrings* list) override {
        // The list belongs to the caller and may hold names already; without the clearing, names
        // of an earlier call would stay in front of the family's.
        list->Clear();
        for (const std::string& name : Family.Targets) list->Add(name);
    }
};
// The alias is the name under which SetUp loads the extension into the harness; the two texts must
// stay the same.
const Rtl::TClassAliasRegistrar RegisterExtension(TSampleKitExtension::StaticClass(), "AnlsSampleKitExtension");

// Family panes of the tests' own at the sample and the channel link.
class TTestSamplePane : public TSampleAnalysisPane {
    TN_CLASS(TTestSamplePane, TSampleAnalysisPane)
public:
    using TSampleAnalysisPane::TSampleAnalysisPane;
    // The property names in the order of the notices. An empty list proves that a change was
    // filtered out before it reached the pane's sample handling.
    std::vector<std::string> Modified;
    int AfterUpdates = 0;
    void DoSampleModified(const std::string& propertyName) override {
        // Noted before the base runs, so the entry is there whatever the base then does with the
        // change.
        Modified.push_back(propertyName);
        TSampleAnalysisPane::DoSampleModified(propertyName);
    }
    void RefreshAfterUpdate() override {
        ++AfterUpdates;
        TSampleAnalysisPane::RefreshAfterUpdate();
    }
};
const Rtl::TClassRegistrar RegisterSamplePane(TTestSamplePane::StaticClass());

// Stands in for the user and for a failing ratio step. The tests set the answers in its fields,
// start the action or the template step, and then read the counters to see how often and in which
// state the pane was called.
class TTestChannelPane : public TChannelAnalysisPane {
    TN_CLASS(TTestChannelPane, TChannelAnalysisPane)
public:
    using TChannelAnalysisPane::TChannelAnalysisPane;
    // What the filter-combination dialog answers: the numerator and denominator indexes, or cancel.
    int ChooseNumerator = -1, ChooseDenominator = -1;
    // A cancelled choice raises Dialogs but leaves AfterUpdates alone, which is how the test tells
    // that no update bracket was opened.
    int Dialogs = 0, AfterUpdates = 0;
    // One entry for each ratio notice, holding whether the pane was inside an update bracket at
    // that moment. The size therefore counts the notices and the last value tells where the latest
    // one came.
    std::vector<bool> InUpdateAtNotice;
    // Answers at once from the chosen indexes, with nothing on screen. A false return leaves both
    // output channels untouched, as a cancelled dialog would.
    bool ChooseFilterCombination(BaseModel::IDetectionFormat* format, Intf<BaseModel::IChannel>& numerator,
                                 Intf<BaseModel::IChannel>& denominator) override {
        ++Dialogs;
        // The numerator index starts at -1, so a test that sets nothing gets a cancel. A missing
        // detection format counts as a cancel too.
        if (ChooseNumerator < 0 || !format) return false;
        Intf<BaseModel::IChannelList> channels = Rtl::As<BaseModel::IChannelList>(Intf<BaseModel::IDetectionFormat>(format));
        numerator = channels->GetChannelItems(ChooseNumerator);
        // A negative denominator index with a valid numerator means a ratio of one channel only:
        // the denominator comes back null and the choice still counts as confirmed.
        denominator = ChooseDenominator >= 0 ? channels->GetChannelItems(ChooseDenominator) : nullptr;
        return true;
    }
    // What the ratio step throws: nothing, a framework exception of the given severity, or a plain exception.
    enum TFailure { fNone, fFramework, fPlain } Failure = fNone;
    // Used only with fFramework. A plain exception carries no severity, so this value has no
    // effect on it.
    BaseRuntime::TNelkoExceptionSeverity FailureSeverity = BaseRuntime::NelkoES_Error;
    void DoChannelRatioChanged() override {
        // Must come before the throws below: the failure test checks that the count grew by one to
        // know that the step was really tried.
        InUpdateAtNotice.push_back(GetInUpdate());
        if (Failure == fFramework) throw BaseRuntime::ENelkoException("Ratio lost", FailureSeverity);
        if (Failure == fPlain) throw std::runtime_error("Ratio broken");
        TChannelAnalysisPane::DoChannelRatioChanged();
    }
    void RefreshAfterUpdate() override {
        ++AfterUpdates;
        TChannelAnalysisPane::RefreshAfterUpdate();
    }
};
const Rtl::TClassRegistrar RegisterChannelPane(TTestChannelPane::StaticClass());

// A designed chart of the tests (without the select and zoom buttons of a family's chart).
class TTestChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TTestChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    // Left empty on purpose, so the chart is made without buttons that these tests have no use
    // for.
    void CreateSelectZoomButtons() override {}
};

// A family's curves: three points per sample row, rising from the row's sample position.
class TTestCurves : public BaseViews::TSampleObjListAwareDesigner {
    TN_CLASS(TTestCurves, BaseViews::TSampleObjListAwareDesigner)
public:
    using BaseViews::TSampleObjListAwareDesigner::TSampleObjListAwareDesigner;
    // The base prepares the line first and the points are added after it. This override sets no
    // colour of its own, so a wrong line colour in the chart test points at the designer's base or
    // at the pane's links.
    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override {
        BaseViews::TSampleObjListAwareDesigner::BuildLine(index, series, link);
        Intf<BaseModel::IEMSamplePosition> sample = SamplePositionInfo(index);
        // Position 4 gives the values 5, 6 and 7 at x = 1, 2 and 3. A row without a sample gives
        // -99 to -97, values that no position from 0 upwards can give, so such a row fails the
        // chart test instead of passing for a sample.
        const double base = sample ? sample->GetPosition() : -100;
        for (int k = 1; k <= 3; ++k) series->Add(k, base + k);
    }
};
const Rtl::TClassRegistrar RegisterCurves(TTestCurves::StaticClass());

// Message boxes in memory.
class TRecordingHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The headless host wants a receiver for text; it gets one that does nothing, as the tests
    // read the messages from the list below.
    TRecordingHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        Messages.push_back(message);
        // Answers at once with OK, so code that shows a message box runs on without anybody to
        // close it.
        return BaseRuntime::QblForms::mrOk;
    }
};

// Shows the control at a fixed size, lets pending events lay it out and then saves its picture
// below the working directory. No test compares the picture. The call resizes the control and runs
// posted messages, so checks of sizes or of waiting messages belong before it.
void Screenshot(UiKit::TControl* control, const std::string& name) {
    QWidget* w = control->Widget();
    w->resize(900, 520);
    w->show();
    // Without this the picture would be taken before the layout work still waiting in the queue
    // had been done.
    Core::processPending();
    std::filesystem::create_directories("screenshots/analysis");
    w->grab().save(QString::fromStdString("screenshots/analysis/" + name + ".png"));
}

class SampleAnalysisPane : public ::testing::Test {
protected:
    // Builds the world for each test from the bottom up: schema and experiment model, then the
    // rights and the family extension, then the component classes, and last an experiment with 26
    // samples and acquisitions. The experiment comes last because its object class and the kit's
    // analysis types must be known by then.
    void SetUp() override {
        Core::setMainThread();
        // The settings are a global that outlives the fixture, so a selector asked for by one test
        // would otherwise appear in the next.
        Family = {};
        Harness.Load("Schema");
        Harness.Load("KORAL_Experiment_Model");
        Harness.Manager->AfterLoad();
        Harness.Load("ShellTestRightsApplication");
        Harness.Load("AnlsSampleKitExtension");
        // Both classes are registered as components in addition to their class registration.
        // TearDown takes the registrations back in the reverse order, so each test starts and ends
        // with the same set.
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TSampleSelector>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TAnalysisSelectorFilter>());
        ShellTest::TTestEMApplication::Reset();
        // Also a static that outlives a test. These rights let the include column be edited and
        // the filter combination be chosen; tests that take rights away must call
        // EvaluateAccessRights afterwards for the pane to notice.
        ShellTest::TGrantedRights::Granted = {"Analysis", "Analysis.Include/ExcludeSample", "Analysis Notes"};
        RegisterKitSampleAnalysisTypes();
        TKitChannelAnalysis::Excluded.clear();
        TKitChannelAnalysis::SampleClass = "AnlsKitChannelSample";
        // Positions start at 0, so -1 matches no sample and the calculator fails none. The
        // calculation test sets a real position and would spoil later tests without this reset.
        TKitChannelCalculator::ErrorPosition = -1;
        Root = intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Sample run");
        // A plain pointer to the object that Root keeps alive; it must not be used once Root has
        // been released.
        Experiment = ObjectOf<TKitExperiment>(Root);
        // The sample information must have its 26 entries before acquisitions are written for as
        // many samples.
        Experiment->GetAnlsAndSampleInfo()->SetSampleInfoCount(Samples);
        WriteKitAcquisitions(Experiment, Samples);
    }
    // The panes go first, as they still hold analyses of the experiment, then the experiment, and
    // only then the types and component classes these objects were made from. The last call runs
    // whatever was posted on the way.
    void TearDown() override {
        Panes.clear();
        Root = nullptr;
        UnregisterKitSampleAnalysisTypes();
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TAnalysisSelectorFilter>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TSampleSelector>());
        Core::processPending();
    }
    // Adds a channel analysis the way a program setup does: the setup learns the experiment and
    // the analysis type first, then the subset and program number, and the experiment makes the
    // analysis from it. Without a subset it takes the experiment's default one, which the selector
    // shows at index 0.
    Intf<ICoreAnalysis> AddAnalysis(ISampleSubset* subset = nullptr) {
        Intf<AnalysisModel::IProgramSetupInfo> setup =
            Rtl::As<AnalysisModel::IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The inner cast names the interface through which the pointer reaches IInterface. For a
        // class with several interface bases a direct cast could be ambiguous.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(Experiment)),
                          Experiment->GetAnalysisTypes()->FindAnalysisType("AnlsKitChannelAnalysis").get());
        setup->SetSubset(subset ? subset : Experiment->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return Experiment->AddAnalysis(Schema()->FindObjectClass("AnlsKitChannelAnalysis").get(), setup.get());
    }
    // Makes a pane ready for use: root first, then Initialize, then the access rights. Family
    // settings and granted rights must be in place before the call. Panes owns the result, so the
    // returned pointer is good until TearDown and must not be deleted by a test.
    template <class P>
    P* NewPane(ICoreAnalysis* analysis) {
        auto* pane = Rtl::New<P>();
        // Handed to its owner before the root is set, so the pane is released even if one of the
        // steps below throws.
        Panes.emplace_back(pane);
        pane->SetEMRoot(analysis ? Rtl::As<IEMRoot>(Intf<ICoreAnalysis>(analysis)).get() : nullptr);
        pane->Initialize();
        pane->EvaluateAccessRights();
        return pane;
    }
    // Lists every column, hidden ones too. The target-column test filters by ColumnShown itself
    // where only the visible ones count.
    static std::vector<std::string> Captions(UiKit::TTreeList* list) {
        std::vector<std::string> captions;
        for (int i = 0; i < list->ColumnCount(); ++i) captions.push_back(list->Column(i).Caption);
        return captions;
    }
    static Intf<AnalysisModel::ISampleAnalysis> SampleAnalysis(ICoreAnalysis* analysis) {
        return Rtl::As<AnalysisModel::ISampleAnalysis>(Intf<ICoreAnalysis>(analysis));
    }

    // Positions therefore run from 0 to 25. The colour test relies on this bound twice, when it
    // gives the colours and when it recognises them in the picture.
    static constexpr std::int32_t Samples = 26;
    TnTest::TServiceHarness Harness;
    TRecordingHost Host;
    // Declared after Host, so it is destroyed before it and the registration never outlasts the
    // host it points to.
    BaseRuntime::QblForms::TFormHostRegistration HostRegistration{&Host};
    Intf<IEMRoot> Root;
    TKitExperiment* Experiment = nullptr;
    std::vector<Rtl::TOwned<UiKit::TControl>> Panes;
};

// ---- The sample pane

TEST_F(SampleAnalysisPane, WithoutASelectorClassTheTableShowsTheWholeSampleListSortedByPositionText) {
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    EXPECT_EQ(pane->GetSelector(), nullptr);
    EXPECT_FALSE(pane->pnlSampleSelectorArea->Visible());
    EXPECT_FALSE(pane->splitSamples->Visible());
    // The sizes without a selector. With one, the samples panel must grow to at least the 320 that
    // the selector asks for.
    EXPECT_EQ(pane->Width(), 622);
    EXPECT_EQ(pane->pnlSamples->Width(), 297);
    EXPECT_EQ(pane->SampleObjectSource()->Name(), "SampleObjectSource");
    EXPECT_EQ(pane->SampleTblBroker()->Name(), "SampleTblBroker");
    EXPECT_EQ(Captions(pane->SampleTreeList), (std::vector<std::string>{"Include", "Color", "Name", "Pos"}));
    EXPECT_EQ(pane->SampleTreeList->Look().CellFontFamily, "Courier New");
    EXPECT_EQ(pane->SampleTreeList->Look().HeaderFontFamily, "Arial");
    Intf<AnalysisModel::IAnalysisSampleList> list = SampleAnalysis(analysis.get())->GetSampleList();
    const int rows = pane->SampleTreeList->NodeCount();
    ASSERT_EQ(rows, Rtl::As<IEMList>(list)->GetCount());
    // Guards the loop below, which compares neighbouring rows and would pass without a single
    // check on an empty table.
    ASSERT_GT(rows, 10);
    // The sample list orders its position texts by position.
    auto positionOf = [&](int row) {
        return Rtl::As<AnalysisModel::IAnalysisSample>(pane->SampleObjectSource()->GetWorkObject(row))->GetPosition();
    };
    const int pos = pane->SampleTreeList->ColumnByName(TSampleAnalysisPane::tlcRotorPos);
    // Strictly smaller, so the check also rules out one position showing up in two rows.
    for (int r = 1; r < rows; ++r) EXPECT_LT(positionOf(r - 1), positionOf(r)) << r;
    EXPECT_EQ(pane->SampleObjectSource()->SortProperty(), "PosAsStr");
    EXPECT_EQ(pane->SampleTreeList->CellText(0, pos),
              Rtl::As<AnalysisModel::IAnalysisSample>(pane->SampleObjectSource()->GetWorkObject(0))->GetPosAsStr());
    const int include = pane->SampleTreeList->ColumnByName(TSampleAnalysisPane::tlcInclude);
    EXPECT_EQ(pane->SampleTreeList->CellText(0, include), "True");
    // Without a selector the subsets handed in are kept by the pane.
    Intf<ISampleSubsetList> subsets = Experiment->SampleSubsets();
    // The next check compares addresses: the pane must give back the very list it was handed, not
    // a copy with the same contents.
    pane->SetSubsets(subsets.get());
    EXPECT_EQ(pane->GetSubsets().get(), subsets.get());
    // The header names the experiment and, without channels, no filter.
    EXPECT_EQ(pane->SamplesHeader(), "Experiment: Sample run  No filter selected.");
    Screenshot(pane, "sample-pane-no-selector");
}

// One opening of an analysis: the family's settings at that moment and the captions the table
// should then show.
struct TTargetCase {
    bool ShowTargets;
    bool ShowNames;
    std::vector<std::string> Targets;
    std::vector<std::string> ShownCaptions; // of the columns shown, in order
};

// One pane lives through all cases, so their order matters. Both target columns are made when it
// first opens; the second case asks for Notes alone and still shows Target Gene, and the third
// hides both while the table keeps its six columns.
TEST_F(SampleAnalysisPane, TargetColumnsAreAddedOnceNamedWithoutBlanksAndHiddenWhenTargetsAreOff) {
    const std::vector<TTargetCase> cases = {
        {true, true, {"Notes", "Target Gene"}, {"Include", "Color", "Name", "Pos", "Notes", "Target Gene"}},
        // Columns made before stay as they are; the name column follows the family's setting.
        {true, false, {"Notes"}, {"Include", "Color", "Pos", "Notes", "Target Gene"}},
        {false, true, {}, {"Include", "Color", "Name", "Pos"}},
    };
    Intf<ICoreAnalysis> first = AddAnalysis();
    Intf<ICoreAnalysis> second = AddAnalysis();
    // Set before the pane is made, so that the target columns exist right after the first opening.
    Family.ShowTargets = true;
    Family.Targets = {"Notes", "Target Gene"};
    auto* pane = NewPane<TTestSamplePane>(first.get());
    UiKit::TTreeList* list = pane->SampleTreeList;
    const int target = list->ColumnByName("TargetGene");
    ASSERT_GE(target, 0);
    EXPECT_EQ(list->Column(target).Caption, "Target Gene");
    EXPECT_EQ(list->Column(target).Tag, TargetColumnTag);
    EXPECT_EQ(list->Column(target).Width, 100);
    EXPECT_TRUE(list->Column(target).Centered);
    const std::vector<std::string>& map = pane->SampleTblBroker()->Columns;
    // A line of the broker's map pairs the column's name without blanks with a dollar sign and the
    // property's name with them. The count must be exactly 1, as a repeated line would mean the
    // column was added twice.
    EXPECT_EQ(std::count(map.begin(), map.end(), "TargetGene=$Target Gene"), 1);
    EXPECT_EQ(std::count(map.begin(), map.end(), "Notes=$Notes"), 1);
    // A value the sample information has shows as its text, one it lacks as an empty cell.
    Intf<ISampleInfo> info = Experiment->GetAnlsAndSampleInfo()->GetSampleInfo(0);
    Intf<IProperty> replicate = info->PropertyByType("Notes", -1);
    ASSERT_TRUE(replicate);
    replicate->SetAsString("first well");
    pane->RefreshUI();
    const int replicateColumn = list->ColumnByName("Notes");
    // The value was given to sample information 0, but the table is sorted, so the row is looked
    // up by its position instead of being taken as row 0.
    int row0 = -1;
    for (int r = 0; r < list->NodeCount(); ++r)
        if (Rtl::As<AnalysisModel::IAnalysisSample>(pane->SampleObjectSource()->GetWorkObject(r))->GetPosition() == 0)
            row0 = r;
    ASSERT_GE(row0, 0);
    // Compared with what the property gives back and not with the text written above, so the check
    // holds even for a property that changes a text when it stores it.
    EXPECT_EQ(list->CellText(row0, replicateColumn), replicate->GetAsString());
    EXPECT_EQ(list->CellText(row0, target), "");
    Screenshot(pane, "sample-pane-targets");

    for (const TTargetCase& c : cases) {
        Family.ShowTargets = c.ShowTargets;
        Family.ShowNames = c.ShowNames;
        Family.Targets = c.Targets;
        // The two analyses take turns so that each case is a real change of root. The pane was
        // made on the first; the cases then open the second, the first and the second again.
        pane->SetEMRoot(Rtl::As<IEMRoot>(c.ShowNames ? second : first).get());
        std::vector<std::string> shown;
        for (int i = 0; i < list->ColumnCount(); ++i)
            if (list->ColumnShown(i)) shown.push_back(list->Column(i).Caption);
        EXPECT_EQ(shown, c.ShownCaptions) << c.ShowTargets << c.ShowNames;
        // Opening the analysis again only shows the columns: no second column, no second map line.
        EXPECT_EQ(list->ColumnCount(), 6);
        // Four fixed columns and two target columns make six, in the table as in the map.
        EXPECT_EQ(static_cast<int>(pane->SampleTblBroker()->Columns.size()), 6);
    }
}

TEST_F(SampleAnalysisPane, WithASelectorTheTableFollowsItsWorkingSamplesAndTheLayoutMessagesArePostedOnce) {
    // Must come before NewPane: the pane asks the extension for its selector class while it is
    // being set up.
    Family.WithSelector = true;
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    auto* selector = dynamic_cast<TSampleSelector*>(pane->GetSelector());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->Parent(), pane->pnlSampleSelectorHost);
    EXPECT_FALSE(selector->AllowSubsetChanges());
    EXPECT_FALSE(selector->ShowReportSubsets());
    EXPECT_EQ(selector->SelectionList(), static_cast<BaseViews::ISelectionList*>(pane->SelectionList));
    EXPECT_TRUE(selector->SocketCaptions);
    // The kit's analysis keeps no socket information of its own.
    EXPECT_EQ(bool(selector->SocketInfoList()),
              bool(Rtl::Supports<AnalysisModel::IAnlsSocketInfoList>(Rtl::As<IEMRoot>(analysis))));
    EXPECT_TRUE(pane->pnlSampleSelectorArea->Visible());
    EXPECT_TRUE(pane->splitSamples->Visible());
    EXPECT_EQ(selector->ActiveSubsetIndex(), 0);
    ASSERT_NE(pane->GetSelectorFilter(), nullptr);
    EXPECT_NE(dynamic_cast<TAnalysisSelectorFilter*>(pane->GetSelectorFilter()), nullptr);
    EXPECT_EQ(pane->GetSelectorFilter()->Parent(), pane->pnlSampleSelectorFilterHost);
    EXPECT_EQ(selector->SelectionFilter(), pane->GetSelectorFilter());
    EXPECT_GE(pane->pnlSamples->Width(), 320);
    ASSERT_NE(selector->WorkingSamples(), nullptr);
    // The table is checked against both the selector's working samples and the analysis' list. The
    // three counts agree here because the analysis uses the default subset.
    EXPECT_EQ(pane->SampleTreeList->NodeCount(), selector->WorkingSamples()->GetCount());
    EXPECT_EQ(pane->SampleTreeList->NodeCount(), Rtl::As<IEMList>(SampleAnalysis(analysis.get())->GetSampleList())->GetCount());
    EXPECT_EQ(pane->GetSubsets().get(), Rtl::Supports<ISampleSubsetList>(selector->GetSubsets()).get());

    // A burst of filter changes posts each layout message once.
    for (int i = 0; i < 5; ++i) pane->HandleSelectedFilterChanged(nullptr);
    EXPECT_TRUE(pane->MessageTarget().Waiting(WM_ADJUST_FILTER_HEIGHT));
    EXPECT_TRUE(pane->MessageTarget().Waiting(WM_ADJUST_SELECTOR_AREA));
    Core::processPending();
    EXPECT_FALSE(pane->MessageTarget().Waiting(WM_ADJUST_SELECTOR_AREA));
    EXPECT_EQ(pane->pnlSampleSelectorFilterHost->Height(), pane->GetSelectorFilter()->GetDesiredHeight());
    // The 200 is the minimum height that the tests' selector asks for; a filter frame wanting 60
    // would make the area 260 high.
    EXPECT_EQ(pane->pnlSampleSelectorArea->Height(), 200 + pane->GetSelectorFilter()->GetDesiredHeight());
    // Insertion into a frame posts the fit to the screen.
    pane->AfterInsertIntoFrame(nullptr);
    // Still 0 here and 1 after the queue has run, which proves that the fit is posted and not
    // called directly from the insertion.
    EXPECT_EQ(selector->Fits, 0);
    Core::processPending();
    EXPECT_EQ(selector->Fits, 1);
    Screenshot(pane, "sample-pane-selector");

    // Leaving the analysis empties the selector's lists and the table.
    pane->SetEMRoot(nullptr);
    // An index of -1 stands for no active subset.
    EXPECT_EQ(selector->ActiveSubsetIndex(), -1);
    EXPECT_FALSE(pane->SampleObjectSource()->GetEMList());
    EXPECT_FALSE(dynamic_cast<TAnalysisSelectorFilter*>(pane->GetSelectorFilter())->GetAnalysis());
}

TEST_F(SampleAnalysisPane, TheFilterFrameTellsThePaneOfANewFilterAndOfANewSizeButNotOfAValueClick) {
    Family.WithSelector = true;
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    ASSERT_NE(pane->GetSelector(), nullptr);
    auto* filter = dynamic_cast<TAnalysisSelectorFilter*>(pane->GetSelectorFilter());
    ASSERT_NE(filter, nullptr);
    // Opening the pane may leave layout messages in the queue. They are run first, so that a
    // message found later can only come from the step being tested.
    Core::processPending();
    // Gives the filter-height message first and the selector-area message second; the three
    // expected values below are written in that order.
    auto waiting = [&] {
        return std::vector<bool>{pane->MessageTarget().Waiting(WM_ADJUST_FILTER_HEIGHT),
                                 pane->MessageTarget().Waiting(WM_ADJUST_SELECTOR_AREA)};
    };
    const std::vector<bool> none = {false, false}, heightOnly = {true, false}, both = {true, true};
    ASSERT_EQ(waiting(), none);
    // The user chooses a filter: the filter host and the selector area are laid out again.
    ASSERT_TRUE(filter->SelectFilter("Replicate of"));
    EXPECT_EQ(waiting(), both);
    Core::processPending();
    EXPECT_EQ(pane->pnlSampleSelectorFilterHost->Height(), filter->GetDesiredHeight());
    // A click on a value selects samples and moves nothing.
    ASSERT_EQ(filter->FilterValueCount(), 1);
    filter->FilterValues(0)->Click();
    EXPECT_EQ(waiting(), none);
    Core::processPending();
    // The replicates change under the same filter: more values, a taller frame, and only its host follows.
    const int before = pane->pnlSampleSelectorFilterHost->Height();
    // Samples 1, 3 and 5 become replicates of 0, 2 and 4. These three pairs raise the number of
    // filter values from 1 to 4, which is what makes the frame taller.
    for (int master : {0, 2, 4})
        Rtl::As<IGeneralReplicateProperty>(
            Experiment->GetAnlsAndSampleInfo()->GetSampleInfo(master + 1)->PropertyByType("Replicate of", -1))
            ->SetReplOf(master);
    filter->updateFilterValues();
    ASSERT_EQ(filter->FilterValueCount(), 4) << filter->FilterMessage();
    EXPECT_EQ(waiting(), heightOnly);
    Core::processPending();
    EXPECT_EQ(pane->pnlSampleSelectorFilterHost->Height(), filter->GetDesiredHeight());
    EXPECT_GT(pane->pnlSampleSelectorFilterHost->Height(), before);
    // Laying the same values out again tells nothing.
    filter->updateFilterValues();
    EXPECT_EQ(waiting(), none);
}

// The update count goes 1, 2, 1, 0 and only the step to 0 repaints. The selector's repaints are
// measured against a baseline, as opening the pane already causes some.
TEST_F(SampleAnalysisPane, NestedUpdatesRefreshTheSelectorOnceWhenTheOutermostEnds) {
    Family.WithSelector = true;
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    ASSERT_TRUE(pane->GetSelector());
    const int repaints = pane->SelectorRepaints();
    pane->BeginUpdate();
    pane->BeginUpdate();
    pane->EndUpdate();
    EXPECT_TRUE(pane->GetInUpdate());
    EXPECT_EQ(pane->SelectorRepaints(), repaints);
    EXPECT_EQ(pane->AfterUpdates, 0);
    pane->EndUpdate();
    EXPECT_FALSE(pane->GetInUpdate());
    EXPECT_EQ(pane->SelectorRepaints(), repaints + 1);
    EXPECT_EQ(pane->AfterUpdates, 1);
    // An unmatched end changes nothing.
    pane->EndUpdate();
    // The count stops at 0. Were it to fall to -1, the next BeginUpdate would only bring it back
    // to 0 and that bracket would hold nothing back.
    EXPECT_EQ(pane->UpdateCount(), 0);
    EXPECT_EQ(pane->AfterUpdates, 1);
}

// Walks through the changes that reach the pane from the analysis. A sample counts only if its
// position lies in the subset of the pane's own analysis, here positions 0, 1 and 2, and an
// analysis' state counts only if it is the pane's own.
TEST_F(SampleAnalysisPane, NameUpdatesRefreshTheTableOnlyForSamplesOfTheCurrentSubset) {
    Family.WithSelector = true;
    Intf<ISampleSubset> standards = Experiment->SampleSubsets()->AddNewItem("Standards", true, true, false);
    for (std::int32_t p : {0, 1, 2}) standards->AddSample(p, false);
    Intf<ICoreAnalysis> inSubset = AddAnalysis(standards.get());
    Intf<ICoreAnalysis> whole = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(inSubset.get());
    ASSERT_TRUE(pane->GetSelector());
    // The default subset holds index 0, so the one added here is found at 1.
    EXPECT_EQ(pane->GetSelector()->ActiveSubsetIndex(), 1);
    // Both samples come from the analysis over all samples, because position 7 is not in the list
    // of the other one. IndexOfPosition turns a position into the list's own index.
    Intf<AnalysisModel::IAnalysisSampleList> all = SampleAnalysis(whole.get())->GetSampleList();
    Intf<AnalysisModel::IAnalysisSample> inside = all->GetSample(all->IndexOfPosition(1));
    Intf<AnalysisModel::IAnalysisSample> outside = all->GetSample(all->IndexOfPosition(7));
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(outside).get(), "name", BaseStore::mtUpdate);
    EXPECT_TRUE(pane->Modified.empty());
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(inside).get(), "Name", BaseStore::mtUpdate);
    EXPECT_TRUE(pane->Modified.empty()) << "names are compared with their letter case";
    const int refreshes = pane->SampleTableRefreshes();
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(inside).get(), "name", BaseStore::mtUpdate);
    EXPECT_EQ(pane->Modified, (std::vector<std::string>{"name"}));
    EXPECT_EQ(pane->SampleTableRefreshes(), refreshes + 1);
    // "IsIncluded" and the analysis' own "CalcState" repaint the selector.
    const int repaints = pane->SelectorRepaints();
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(inside).get(), "IsIncluded", BaseStore::mtUpdate);
    EXPECT_EQ(pane->SelectorRepaints(), repaints + 1);
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(whole).get(), "CalcState", BaseStore::mtUpdate);
    EXPECT_EQ(pane->SelectorRepaints(), repaints + 1) << "another analysis' state";
    // The pane's own analysis, not calculated: the invalidation redraws everything, then the selector repaints.
    pane->HandleAnalysisChanged(nullptr, Rtl::As<IEMRoot>(inSubset).get(), "CalcState", BaseStore::mtUpdate);
    // Counted from the same baseline: one repaint for IsIncluded, then two for the pane's own
    // state, one by the invalidation and one after it. The other analysis added none.
    EXPECT_EQ(pane->SelectorRepaints(), repaints + 3);
}

// The modifier keys must match exactly. Ctrl+Alt+Shift+S holds all the needed keys and still opens
// nothing, since one too many is pressed.
TEST_F(SampleAnalysisPane, OnlyCtrlAltSExportsTheSummary) {
    struct TKeyCase {
        unsigned Shift;
        int Key;
        int Dialogs;
    };
    const std::vector<TKeyCase> cases = {
        {UiKit::skCtrl | UiKit::skAlt, 'S', 1},
        {UiKit::skCtrl, 'S', 0},
        {UiKit::skCtrl | UiKit::skAlt | UiKit::skShift, 'S', 0},
        {UiKit::skAlt, 'S', 0},
        {UiKit::skCtrl | UiKit::skAlt, 'A', 0},
    };
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    int shown = 0;
    // The hook runs when a dialog is shown. Its zero timer fires once the dialog handles events
    // and ends it with false, a cancel; without that the test would wait for a user. The pointer
    // is captured by value because the lambda's local is gone by then.
    auto previous = UiKit::SetDialogShownHook([&](UiKit::TCommonDialog* dialog) {
        ++shown;
        auto* save = dynamic_cast<UiKit::TSaveDialog*>(dialog);
        EXPECT_NE(save, nullptr);
        if (save) {
            EXPECT_EQ(save->DefaultExt, "xml");
            QTimer::singleShot(0, [save] { save->EndDialog(false); });
        }
    });
    for (const TKeyCase& c : cases) {
        shown = 0;
        pane->SampleTreeList->PressKey(c.Key, c.Shift);
        EXPECT_EQ(shown, c.Dialogs) << c.Shift << " " << c.Key;
    }
    // The hook refers to a local variable of this test, so it must not stay installed after the
    // test returns.
    UiKit::SetDialogShownHook(previous);
}

TEST_F(SampleAnalysisPane, TemplateEventsBracketTheSelectorAndResyncItsSubset) {
    Family.WithSelector = true;
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    auto* selector = dynamic_cast<TSampleSelector*>(pane->GetSelector());
    ASSERT_NE(selector, nullptr);
    // The pane sets this handler on the analysis when it takes it as its root. The test calls it
    // directly, so no template has to be applied to see the brackets.
    AnalysisModel::TTemplateEvent event = SampleAnalysis(analysis.get())->GetOnTemplateEvent();
    ASSERT_TRUE(event);
    // Opening the pane already went through some brackets, so only the difference from here on
    // counts.
    const int begins = selector->Begins, ends = selector->Ends;
    event(nullptr, AnalysisModel::teBefore);
    EXPECT_EQ(selector->Begins, begins + 1);
    EXPECT_EQ(selector->Ends, ends);
    event(nullptr, AnalysisModel::teAfter);
    EXPECT_EQ(selector->Ends, ends + 1);
    EXPECT_EQ(selector->ActiveSubsetIndex(), 0);
    // Another subset active: the template brings back the analysis' own.
    selector->SetActiveSubsetIndex(-1);
    event(nullptr, AnalysisModel::teBefore);
    event(nullptr, AnalysisModel::teAfter);
    EXPECT_EQ(selector->ActiveSubsetIndex(), 0);
    // A pane that lets the analysis go takes its handler away.
    pane->SetEMRoot(nullptr);
    // A handler left behind would lead the analysis to a pane that no longer shows it and may
    // already be gone.
    EXPECT_FALSE(SampleAnalysis(analysis.get())->GetOnTemplateEvent());
}

TEST_F(SampleAnalysisPane, TemplateAppliedResyncsAndReportsFailuresButStillRefreshes) {
    Family.WithSelector = true;
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    // The selector already stands at 0 after opening, so it is moved away first; otherwise the
    // check after TemplateApplied would hold without any resync.
    pane->GetSelector()->SetActiveSubsetIndex(-1);
    const int refreshes = pane->SampleTableRefreshes();
    pane->TemplateApplied();
    EXPECT_EQ(pane->GetSelector()->ActiveSubsetIndex(), 0);
    EXPECT_EQ(pane->SampleTableRefreshes(), refreshes + 2) << "the compensation step and the final refresh";
}

TEST_F(SampleAnalysisPane, AFinishedCalculationWithSampleErrorsShowsTheMessageOnce) {
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    // Set before Calculate, so that the calculator finds it and the sample at position 3 fails.
    // The calculation as a whole still counts as done: the analysis is calculated and has an error
    // at the same time.
    TKitChannelCalculator::ErrorPosition = 3;
    pane->Calculate();
    ASSERT_TRUE(Rtl::As<AnalysisModel::IBaseAnalysis>(analysis)->GetCalculated());
    ASSERT_TRUE(SampleAnalysis(analysis.get())->GetHasError());
    // Counts this one text only, so an unrelated message would not disturb the check. The clean
    // run below is stricter and allows no message at all.
    EXPECT_EQ(std::count(Host.Messages.begin(), Host.Messages.end(), TSampleAnalysisPane::CalculationErrorMessage), 1);
    // A clean calculation shows nothing.
    Host.Messages.clear();
    TKitChannelCalculator::ErrorPosition = -1;
    // A second analysis with its own pane, so that no error kept by the first can show up in the
    // clean run.
    Intf<ICoreAnalysis> clean = AddAnalysis();
    auto* second = NewPane<TTestSamplePane>(clean.get());
    second->Calculate();
    EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(SampleAnalysisPane, TheIncludeColumnFollowsTheIncludeRightAndChartLinksConvertRowsToSampleIndexes) {
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    const int include = pane->SampleTreeList->ColumnByName(TSampleAnalysisPane::tlcInclude);
    EXPECT_FALSE(pane->SampleTreeList->Column(include).ReadOnly);
    // The include right is gone while another one stays. The column changes only after the rights
    // are evaluated again, as the pane does not watch the list.
    ShellTest::TGrantedRights::Granted = {"Analysis Notes"};
    pane->EvaluateAccessRights();
    EXPECT_TRUE(pane->SampleTreeList->Column(include).ReadOnly);

    // Rows sorted by position text (here turned round) stand for the sample of that position in the analysis' list.
    pane->SampleObjectSource()->ChangeSortOrder("PosAsStr");
    Intf<AnalysisModel::IAnalysisSampleList> list = SampleAnalysis(analysis.get())->GetSampleList();
    const int rows = pane->SampleObjectSource()->GetRowCount();
    bool reordered = false;
    for (int r = 0; r < rows; ++r) {
        // The argument is changed in place: a table row goes in and an index into the analysis'
        // sample list comes out.
        std::int32_t index = r;
        pane->doDesignerLinksConvertIdxToPos(nullptr, index);
        const std::int32_t position =
            Rtl::As<AnalysisModel::IAnalysisSample>(pane->SampleObjectSource()->GetWorkObject(r))->GetPosition();
        EXPECT_EQ(list->GetSample(index)->GetPosition(), position);
        reordered = reordered || index != r;
    }
    // Without a row whose index differs, a conversion that returns its input unchanged would pass
    // the loop above.
    EXPECT_TRUE(reordered) << "the rows are in another order than the list";
    // A row past the end of the table stands for no sample, so the conversion must leave the
    // number as it came.
    std::int32_t beyond = rows + 3;
    pane->doDesignerLinksConvertIdxToPos(nullptr, beyond);
    EXPECT_EQ(beyond, rows + 3);
}

// ---- The channel pane

TEST_F(SampleAnalysisPane, TheChannelPaneNamesTheNumeratorInItsCaptionAndHeader) {
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestChannelPane>(analysis.get());
    Intf<BaseModel::IChannelRatio> ratio = Rtl::As<AnalysisModel::IChannelAnalysis>(analysis)->GetChannelRatio();
    ASSERT_TRUE(ratio && ratio->GetNumerator());
    EXPECT_EQ(pane->btnMultiColorComp->Left(), 25);
    EXPECT_EQ(pane->btnFilterComb->Left(), 149);
    // The action's caption uses the ratio's numerator text, while the header further down uses the
    // description of the numerator channel. The two texts come from different calls and need not
    // be the same.
    EXPECT_EQ(pane->actFilterCombination->Caption, "Filter Comb " + ratio->NumeratorAsString());
    EXPECT_EQ(pane->btnFilterComb->Caption(), pane->actFilterCombination->Caption);
    EXPECT_EQ(pane->SamplesHeader(),
              "Experiment: Sample run  Selected Filter: " + ratio->GetNumerator()->GetDescription());
    ASSERT_EQ(pane->GetChannels().size(), 1u);
    Screenshot(pane, "channel-analysis-pane");
}

TEST_F(SampleAnalysisPane, AChannelPaneReportsAFailedRatioStepOfATemplateAndGoesOn) {
    // Thrown and Reported differ only for the plain exception: it has no severity of its own and
    // is expected to reach the error service as a warning.
    struct TCase {
        TTestChannelPane::TFailure Failure;
        BaseRuntime::TNelkoExceptionSeverity Thrown;
        BaseRuntime::TNelkoExceptionSeverity Reported;
        std::string Message;
    };
    const TCase cases[] = {
        {TTestChannelPane::fFramework, BaseRuntime::NelkoES_Error, BaseRuntime::NelkoES_Error, "Ratio lost"},
        {TTestChannelPane::fFramework, BaseRuntime::NelkoES_Info, BaseRuntime::NelkoES_Info, "Ratio lost"},
        {TTestChannelPane::fPlain, BaseRuntime::NelkoES_Error, BaseRuntime::NelkoES_Warning, "Ratio broken"},
    };
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestChannelPane>(analysis.get());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        // Emptied for each case, so the count of 1 below belongs to this failure alone.
        Harness.Errors->Reports.clear();
        pane->Failure = c.Failure;
        pane->FailureSeverity = c.Thrown;
        const std::size_t notices = pane->InUpdateAtNotice.size();
        ASSERT_NO_THROW(pane->TemplateApplied());
        EXPECT_EQ(pane->InUpdateAtNotice.size(), notices + 1) << "the ratio step was tried";
        ASSERT_EQ(Harness.Errors->Reports.size(), 1u);
        EXPECT_EQ(Harness.Errors->Reports[0].Severity, c.Reported);
        // Searched for inside the report and not compared as a whole, so the pane may put its own
        // words around the exception's text.
        EXPECT_NE(Harness.Errors->Reports[0].Message.find(c.Message), std::string::npos);
    }
    // Without a failure nothing is reported and the caption is rebuilt.
    Harness.Errors->Reports.clear();
    pane->Failure = TTestChannelPane::fNone;
    // A text that no ratio gives. If the step did not rebuild the caption, this one would still be
    // there.
    pane->actFilterCombination->Caption = "stale";
    pane->TemplateApplied();
    EXPECT_TRUE(Harness.Errors->Reports.empty());
    EXPECT_EQ(pane->actFilterCombination->Caption,
              "Filter Comb " + Rtl::As<AnalysisModel::IChannelAnalysis>(analysis)->GetChannelRatio()->NumeratorAsString());
}

// Starts the filter action twice, first answered with a cancel and then with a choice. A cancel
// must leave ratio and counters alone, and a choice must reach the ratio, the caption, the header
// and the nested chart through one bracket.
TEST_F(SampleAnalysisPane, AFilterCombinationIsSetInsideOneUpdateBracketAndReachesNestedCharts) {
    Family.WithSelector = true;
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestChannelPane>(analysis.get());
    ASSERT_TRUE(pane->GetSelector());
    Intf<BaseModel::IChannelRatio> ratio = Rtl::As<AnalysisModel::IChannelAnalysis>(analysis)->GetChannelRatio();
    // A chart inside two nested panels, linked to a sample-data designer of the pane.
    auto* outer = Rtl::New<UiKit::TPanel>(pane);
    outer->SetParent(pane->pnlBody);
    outer->SetAlign(UiKit::alClient);
    auto* inner = Rtl::New<UiKit::TPanel>(pane);
    inner->SetParent(outer);
    inner->SetAlign(UiKit::alClient);
    auto* chart = Rtl::New<TTestChart>(pane);
    chart->SetParent(inner);
    chart->SetAlign(UiKit::alClient);
    // The pane makes the designer from its class and connects it to the pane's own sample source,
    // so the curves follow the rows of the table.
    BaseViews::TSampleObjListAwareDesigner* designer =
        pane->InitChartDesigner(&BaseViews::TSampleDataDesigner::StaticClass(), "Amplification", "TMeltPeakChartBar");
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->GetSampleObjectList(), static_cast<BaseViews::IEMListObjectSource*>(pane->SampleObjectSource()));
    // The link also gets the pane's row conversion and its selection list. This is what keeps a
    // selected curve and a selected table row in step.
    BaseViews::TDesignerLink* link = pane->AttachDesignerToChart(designer, chart, true);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->GetOnConvertIdxToPos());
    EXPECT_EQ(link->GetSelections().get(), static_cast<BaseViews::ISelectionList*>(pane->SelectionList));

    // Cancelled: nothing changes, no bracket.
    const std::int32_t before = ratio->GetNumeratorIndex();
    pane->actFilterCombination->Execute();
    EXPECT_EQ(pane->Dialogs, 1);
    EXPECT_EQ(ratio->GetNumeratorIndex(), before);
    EXPECT_EQ(pane->AfterUpdates, 0);

    // Confirmed: numerator and denominator inside one bracket, one refresh when it closes.
    const int other = before == 0 ? 1 : 0;
    pane->ChooseNumerator = other;
    pane->ChooseDenominator = before;
    const std::size_t noticesBefore = pane->InUpdateAtNotice.size();
    pane->actFilterCombination->Execute();
    EXPECT_EQ(ratio->GetNumeratorIndex(), other);
    EXPECT_EQ(pane->AfterUpdates, 1);
    // Two channels are set but only one notice may come. A second one would mean that the display
    // was rebuilt for a ratio that is only half set.
    ASSERT_EQ(pane->InUpdateAtNotice.size(), noticesBefore + 1) << "one display change for the bracket";
    EXPECT_TRUE(pane->InUpdateAtNotice.back()) << "the ratio's notice came inside the bracket";
    EXPECT_EQ(pane->actFilterCombination->Caption, "Filter Comb " + ratio->NumeratorAsString());
    EXPECT_NE(pane->SamplesHeader().find(ratio->GetNumerator()->GetDescription()), std::string::npos);
    Intf<BaseViews::IChartSettings> settings = link->GetSettings();
    ASSERT_TRUE(settings);
    Intf<BaseModel::IChannelRatio> shown = settings->GetChannelRatio();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetNumeratorIndex(), other) << "the nested chart shows the new ratio";
}

TEST_F(SampleAnalysisPane, FilterCombinationNeedsTheRightToEditTheAnalysis) {
    struct TRightsCase {
        std::vector<std::string> Granted;
        bool Enabled;
    };
    // The second case grants two rights whose names begin with the same word as the needed one.
    // They must not be enough, so the name has to match as a whole.
    const std::vector<TRightsCase> cases = {
        {{"Analysis"}, true},
        {{"Analysis Notes", "Analysis.Include/ExcludeSample"}, false},
        {{}, false},
    };
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestChannelPane>(analysis.get());
    for (const TRightsCase& c : cases) {
        ShellTest::TGrantedRights::Granted = c.Granted;
        pane->EvaluateAccessRights();
        EXPECT_EQ(pane->actFilterCombination->Enabled, c.Enabled);
        // The button carries no rule of its own here; it has to follow the action's state.
        EXPECT_EQ(pane->btnFilterComb->Enabled(), c.Enabled);
    }
}

// ---- Charts of the panes

TEST_F(SampleAnalysisPane, ChartsOfTheSampleAndChannelPanesDrawEverySampleInItsOwnColour) {
    // Every sample its own colour in the experiment's sample information.
    Intf<IAnlsAndSampleInfo> info = Experiment->GetAnlsAndSampleInfo();
    // Position 0 gives 0x010203, position 1 gives 0x020406 and position 25 gives 0x1A344E. The
    // largest byte is 26 * 3 = 78, so no byte runs over into the next, no two samples share a
    // colour and none is black.
    auto colourOf = [](std::int32_t position) { return 0x010203 * (position + 1); };
    for (std::int32_t p = 0; p < Samples; ++p)
        Rtl::As<ISampleColorProperty>(info->GetSampleInfo(p)->PropertyByType("Color", -1))->SetColor(colourOf(p));
    for (bool channel : {false, true}) {
        SCOPED_TRACE(channel ? "channel pane" : "sample pane");
        Intf<ICoreAnalysis> analysis = AddAnalysis();
        // The cast gives both branches a common type. Pointers to the two test panes do not
        // convert to each other, so the expression would not compile without it.
        TSampleAnalysisPane* pane = channel ? static_cast<TSampleAnalysisPane*>(NewPane<TTestChannelPane>(analysis.get()))
                                            : NewPane<TTestSamplePane>(analysis.get());
        // Sorted once more (turned round): rows then stand in another order than the analysis' list.
        pane->SampleObjectSource()->ChangeSortOrder("PosAsStr");
        // As a family pane lays out its chart: made, initialised, attached and made the chart's designer.
        auto* chart = Rtl::New<TTestChart>(pane);
        chart->SetParent(pane->pnlBody);
        chart->SetAlign(UiKit::alClient);
        auto* designer = Rtl::New<TTestCurves>(pane);
        pane->InitChartDesigner(designer, "Curves", "");
        pane->AttachDesignerToChart(designer, chart, true);
        QWidget* w = pane->Widget();
        w->resize(900, 520);
        w->show();
        pane->AfterInsertIntoFrame(nullptr);
        // One round may not be enough: a message that is handled can post another, so several
        // rounds let the layout and the curves settle before they are read.
        for (int i = 0; i < 5; ++i) Core::processPending();

        const int rows = pane->SampleObjectSource()->GetRowCount();
        ASSERT_GT(rows, 10);
        ASSERT_EQ(chart->SeriesCount(), rows) << "one line per sample of the table";
        bool reordered = false;
        for (int r = 0; r < rows; ++r) {
            const std::int32_t position =
                Rtl::As<AnalysisModel::IAnalysisSample>(pane->SampleObjectSource()->GetWorkObject(r))->GetPosition();
            reordered = reordered || position != r;
            // Series r belongs to table row r, not to position r. A row showing position 7 must
            // start at the value 8 and have the colour of position 7.
            ChartKit::TChartSeries* series = chart->Series(r);
            ASSERT_EQ(series->Count(), 3) << r;
            EXPECT_EQ(series->YValue(0), position + 1.0) << r;
            EXPECT_EQ(series->Color, colourOf(position)) << "row " << r << ", position " << position;
        }
        // Had the rows stood in the order of the positions, a mix-up of row and position would
        // have gone unnoticed in the loop.
        EXPECT_TRUE(reordered) << "rows in another order than the positions";

        // On the screen: the plot shows the lines in those colours.
        ASSERT_GT(chart->Width(), 100);
        ASSERT_GT(chart->Height(), 100);
        const QImage image = chart->Widget()->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                // Puts the pixel together with red in the lowest byte, the order in which the
                // sample colours are written. Position 0 has red 3, green 2 and blue 1, which
                // gives 0x010203 again.
                const std::int32_t c = qRed(px) | (qGreen(px) << 8) | (qBlue(px) << 16);
                // The sample colours are the multiples 1 to 26 of 0x010203. Zero is a multiple
                // too, so black has to be ruled out by itself. White fails both tests: 0xFFFFFF
                // leaves a remainder, and its quotient of 254 is beyond 26.
                if (c != 0 && c % 0x010203 == 0 && c / 0x010203 <= Samples) ++coloured;
            }
        EXPECT_GT(coloured, 50) << "pixels in the samples' colours";
        Screenshot(pane, channel ? "channel-pane-chart" : "sample-pane-chart");
    }
}

// ---- The amplification chart editor and the melt-peak chart bar

TEST_F(SampleAnalysisPane, ChartAmpChartOpensTheAmplificationEditorWithConcentrationBounds) {
    // The editor is found by the chart's name. The second check makes sure that it is registered
    // for that name and has not become the editor of the base chart as well.
    EXPECT_EQ(BaseViews::ChartRegistry()->GetChartEditorClass(TChartAmpEditor::ChartName), &TChartAmpEditor::StaticClass());
    EXPECT_NE(BaseViews::ChartRegistry()->GetChartEditorClass("BaseChart"), &TChartAmpEditor::StaticClass());
    Rtl::TOwned<TChartAmpEditor> editor(Rtl::New<TChartAmpEditor>());
    EXPECT_EQ(editor->Caption(), "ChartAmpEditor");
    ASSERT_TRUE(editor->casY && editor->casX);
    // Only the bounds of the y axis take the concentration format; the x axis below must keep
    // another one.
    EXPECT_EQ(editor->casY->editMin->FloatFormat(), BaseModel::zdfConcentration);
    EXPECT_EQ(editor->casY->editMax->FloatFormat(), BaseModel::zdfConcentration);
    EXPECT_NE(editor->casX->editMin->FloatFormat(), BaseModel::zdfConcentration);
    EXPECT_EQ(editor->casY->editInc->Height(), 21);
}

TEST_F(SampleAnalysisPane, TheMeltPeakBarIsMadeByItsClassNameWithoutTheAxisChoice) {
    UiKit::TComponentClass cls = UiKit::FindComponentClass(TMeltPeakChartBar::ClassNameText);
    ASSERT_NE(cls, nullptr);
    // Created without an owner, so the local holder has to release it.
    Rtl::TOwned<UiKit::TUiComponent> made(cls->Create(nullptr));
    auto* bar = dynamic_cast<TMeltPeakChartBar*>(made.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Rtl::Supports<BaseViews::IZDChartBar>(static_cast<BaseViews::IFluorHistChartBar*>(bar)));
    EXPECT_FALSE(bar->lblXAxis->Visible());
    EXPECT_FALSE(bar->cbXAxis->Visible());
    EXPECT_TRUE(bar->lblChannel->Visible());
    // A family pane names it as the bar of its melting-peak designer.
    Intf<ICoreAnalysis> analysis = AddAnalysis();
    auto* pane = NewPane<TTestSamplePane>(analysis.get());
    auto* chart = Rtl::New<TTestChart>(pane);
    chart->SetParent(pane->pnlBody);
    // The bar is given by name alone, so this works only because its component class can be found
    // under that text, as checked above.
    BaseViews::TSampleObjListAwareDesigner* designer =
        pane->InitChartDesigner(&BaseViews::TSampleDataDesigner::StaticClass(), "Melting Peaks", TMeltPeakChartBar::ClassNameText);
    pane->AttachDesignerToChart(designer, chart, true);
    EXPECT_EQ(designer->GetDisplayName(), "Melting Peaks");
}

// ---- The grouping workflow

// A grouping family's workflow of the tests: its two property types.
class TTestGroupingWorkflow : public TSampleEditorWorkflowGrouping {
    TN_CLASS(TTestGroupingWorkflow, TSampleEditorWorkflowGrouping)
public:
    using TSampleEditorWorkflowGrouping::TSampleEditorWorkflowGrouping;
    std::string GetSampleTypeConstant() override { return "Group Type"; }
    std::string GetGenotypeConstant() override { return "Genotype"; }
};
// A family that forgot to name them.
class TForgetfulWorkflow : public TSampleEditorWorkflowGrouping {
    // Overrides neither name on purpose, to show what the base answers by itself.
    TN_CLASS(TForgetfulWorkflow, TSampleEditorWorkflowGrouping)
public:
    using TSampleEditorWorkflowGrouping::TSampleEditorWorkflowGrouping;
};

class GroupingWorkflow : public SampleAnalysisPane {
protected:
    // Adds the two property types by name to the experiment's available types. The workflow looks
    // them up there, so they must be present before a test hands it the sample information.
    void SetUp() override {
        SampleAnalysisPane::SetUp();
        Info = Experiment->GetAnlsAndSampleInfo();
        for (const char* name : {"Group Type", "Genotype"}) {
            auto* type = Rtl::New<BaseModel::TSamplePropertyType>();
            // Takes a reference to the new object before anything else uses it; from here on the
            // counting decides how long it lives.
            Intf<IPropertyType> counted = Rtl::Supports<IPropertyType>(type->AsEMRoot());
            counted->SetName(name);
            Info->GetAvailableSamplePropertyTypes()->AddPropertyType(counted.get());
        }
    }
    static std::vector<std::string> Names(IPropertyTypeList* list) {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) names.push_back(list->GetItems(i)->GetName());
        return names;
    }
    Intf<IAnlsAndSampleInfo> Info;
};

TEST_F(GroupingWorkflow, TheFamilysTwoPropertyTypesJoinTheListsInTheirPlaces) {
    Rtl::TOwned<TTestGroupingWorkflow> flow(Rtl::New<TTestGroupingWorkflow>());
    flow->SetAnalysisAndSampleInfo(Info.get());
    std::vector<std::string> names;
    flow->InitWorkflowPropertyTypes(names);
    ASSERT_GE(names.size(), 2u);
    // Only the last two places are checked, as the base puts types of its own in front. The size
    // check above keeps end() - 2 inside the vector.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"Group Type", "Genotype"}));
    Intf<IPropertyTypeList> filter = flow->GetDesiredFilterPropertyTypes();
    ASSERT_TRUE(filter);
    ASSERT_GE(filter->GetCount(), 1);
    // In the filter list the family's type stands first, unlike in the selector and table lists,
    // where both types come last.
    EXPECT_EQ(filter->GetItems(0)->GetName(), "Group Type");
    for (Intf<IPropertyTypeList> list : {flow->GetDesiredSelectorPropertyTypes(), flow->GetDesiredTablePropertyTypes()}) {
        std::vector<std::string> all = Names(list.get());
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), (std::vector<std::string>{"Group Type", "Genotype"}));
    }
    ASSERT_TRUE(flow->GetFilterPropertyType());
    EXPECT_EQ(flow->GetFilterPropertyType()->GetName(), "Group Type");
}

// Runs without an object source, so there are no samples to read from or write to. What is left is
// the workflow's own state: the text rules, the mark for a typed genotype, the rights and the
// chosen type.
TEST_F(GroupingWorkflow, TheGenotypeNeedsAMeltingStandardAndTheRightToEditAll) {
    Rtl::TOwned<TTestGroupingWorkflow> flow(Rtl::New<TTestGroupingWorkflow>());
    flow->SetAnalysisAndSampleInfo(Info.get());
    EXPECT_EQ(flow->Width(), 420);
    EXPECT_EQ(flow->gbSampleType->Caption(), "Sample type");
    struct TTextCase {
        std::string Text;
        bool Enabled;
    };
    for (const TTextCase& c : {TTextCase{"Melting standard", true}, TTextCase{"melting STANDARD", true},
                               TTextCase{"Melting Standard", true}, TTextCase{"Unknown", false},
                               TTextCase{"Negative control", false}, TTextCase{"", false}})
        EXPECT_EQ(flow->IsGenotypeEnabled(c.Text), c.Enabled) << c.Text;
    // The samples' text picks the radio button of that caption, in any letter case; other texts pick none.
    struct TRadioCase {
        std::string Text;
        BasePanes::TRadioButton* Checked;
    };
    // The whole caption decides. "Positive Control" shares a word with "Negative Control" and
    // still picks no button, and the button of the case before must no longer be checked.
    for (const TRadioCase& c : {TRadioCase{"MELTING STANDARD", flow->rbSTstandard},
                                TRadioCase{"Negative Control", flow->rbSTnegative}, TRadioCase{"Unknown", flow->rbSTunknown},
                                TRadioCase{"Positive Control", nullptr}, TRadioCase{"", nullptr}}) {
        flow->RefreshSampleTypes();
        flow->DoRefreshSampleType(c.Text);
        for (BasePanes::TRadioButton* radio : {flow->rbSTunknown, flow->rbSTnegative, flow->rbSTstandard})
            EXPECT_EQ(radio->Checked(), radio == c.Checked) << c.Text << " " << radio->Caption();
    }
    // Without samples in common the genotype edit is disabled and a typed text is dropped by a refresh.
    flow->refreshDataValues();
    EXPECT_FALSE(flow->editGenotype->Enabled());
    // The handler is called as the edit would call it while the user types. It marks the genotype
    // as typed, even though the edit is disabled here.
    flow->editGenotypeChange(nullptr);
    EXPECT_TRUE(flow->GenotypeChanged());
    flow->refreshDataValues();
    EXPECT_FALSE(flow->GenotypeChanged());
    flow->editGenotypeChange(nullptr);
    // 13 is the key code of Enter.
    std::uint16_t enter = 13;
    flow->editGenotypeKeyUp(nullptr, enter);
    EXPECT_FALSE(flow->GenotypeChanged()) << "Enter ends the typing";
    // Rights.
    for (bool editAll : {true, false}) {
        // Only stores the right; the controls follow with RightsChanged, so the two calls belong
        // together.
        flow->SetEditAll(editAll);
        flow->RightsChanged();
        EXPECT_EQ(flow->gbSampleType->Enabled(), editAll);
        EXPECT_EQ(flow->editGenotype->ReadOnly(), !editAll);
    }
    // The radio buttons set the type to write.
    flow->SetEditAll(true);
    flow->RightsChanged();
    flow->rbSTnegative->Click();
    EXPECT_EQ(flow->SampleType(), AnalysisModel::mstNegControl);
    flow->rbSTstandard->Click();
    EXPECT_EQ(flow->SampleType(), AnalysisModel::mstMeltStd);
    Screenshot(flow.get(), "grouping-workflow");
}

TEST_F(GroupingWorkflow, AFamilyThatNamesNoPropertyTypesWorksWithEmptyNames) {
    Rtl::TOwned<TForgetfulWorkflow> flow(Rtl::New<TForgetfulWorkflow>());
    flow->SetAnalysisAndSampleInfo(Info.get());
    EXPECT_EQ(flow->GetSampleTypeConstant(), "");
    EXPECT_EQ(flow->GetGenotypeConstant(), "");
    // An empty name finds no property type, and the answer is null instead of an error.
    EXPECT_FALSE(flow->GetFilterPropertyType());
    std::vector<std::string> names;
    flow->InitWorkflowPropertyTypes(names);
    ASSERT_GE(names.size(), 2u);
    // The two places are still filled, here with empty names, so the list has the same shape as
    // for a family that names its types.
    EXPECT_EQ(names.back(), "");
}

// The workflow on the sample editor's source: three of the samples selected, the family's two property types known
// to the schema as a grouping sample type and a genotype of one analysis class.
class GroupingWorkflowOnSamples : public SampleAnalysisPane {
protected:
    // Registration and removal in the schema both use this key, so the two must go on sharing it.
    static constexpr const char* FamilyClass = "AnlsGroupingFamily";
    // The common classes are registered before the schema makes property types from their names.
    // Each type then goes into the schema under the family's class and into the experiment's
    // available types. Source and selection are filled before the workflow gets them, so it finds
    // three selected samples at once.
    void SetUp() override {
        SampleAnalysisPane::SetUp();
        Info = Experiment->GetAnlsAndSampleInfo();
        AnalysisModel::RegisterCommonClasses();
        Intf<BaseModel::IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        const std::pair<const char*, Intf<ISamplePropertyType>> types[] = {
            {"Group Type", schema->CreatePropertyType("GroupingSample", "GroupSampleTypePropertyType")},
            {"Genotype", schema->CreatePropertyType("Genotype", "SamplePropType")},
        };
        for (const auto& [name, type] : types) {
            schema->RegisterSampleProperty(FamilyClass, name, type.get());
            Info->GetAvailableSamplePropertyTypes()->AddPropertyType(Rtl::Supports<IPropertyType>(type).get());
        }
        // Selection and Source have no owner, so TearDown deletes them by hand.
        Selection = Rtl::New<BaseViews::TSelectionList>(nullptr);
        Source = Rtl::New<BaseViews::TAnlsInfoObjectSource>(nullptr);
        Source->SetAnalysisAndSampleInfo(Info.get());
        Source->SetSelectedSamples(SamplesAt(SelectedPositions).get());
        Source->SetSelection(Selection);
        Source->SetActive(true);
        // The selection must know its size, three rows and one column, before SelectAll has
        // anything to select.
        Selection->UpdateDimensions(static_cast<int>(SelectedPositions.size()), 1);
        Selection->SelectAll(BaseViews::sdAll);
        Flow.reset(Rtl::New<TTestGroupingWorkflow>());
        Flow->SetAnalysisAndSampleInfo(Info.get());
        Flow->SetAnalysisInfoObjectSource(Source);
    }
    // Takes things apart against the order of their use: the workflow lets go of the source and is
    // destroyed, then the source, which points to the selection, and then the selection. The
    // schema entries go before the common classes, and the base releases the experiment last. The
    // test for Flow covers a SetUp that stopped early.
    void TearDown() override {
        if (Flow) Flow->SetAnalysisInfoObjectSource(nullptr);
        Flow.reset();
        delete Source;
        delete Selection;
        Intf<BaseModel::IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
        schema->UnregisterSampleProperty(FamilyClass, "Group Type");
        schema->UnregisterSampleProperty(FamilyClass, "Genotype");
        AnalysisModel::UnregisterCommonClasses();
        Info = nullptr;
        SampleAnalysisPane::TearDown();
    }
    // Collects the experiment's own samples at the given positions into a new list. A position is
    // first turned into an index, since the two need not be equal.
    Intf<IEMList> SamplesAt(const std::vector<int>& positions) {
        Intf<IEMList> samples = Experiment->GetSamples();
        Intf<IEMList> list = Rtl::Supports<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
        // The samples belong to the experiment; the list only refers to them and must not take
        // them along when it goes.
        list->SetOwnsItems(false);
        auto pos = Rtl::Supports<BaseModel::ISamplePosList>(samples);
        for (int p : positions) list->Add(samples->GetItems(pos->IndexOfPosition(p)).get(), false);
        return list;
    }
    // Gives null if the sample has no such property. The writing test checks this for the four
    // positions it uses before it calls anything on the result.
    Intf<AnalysisModel::IGroupingSampleTypeProperty> TypeAt(int position) {
        return Rtl::Supports<AnalysisModel::IGroupingSampleTypeProperty>(
            Info->FindSampleInfoAt(position)->PropertyByType("Group Type", -1));
    }
    Intf<AnalysisModel::IGenotypeSampleProperty> GenotypeAt(int position) {
        return Rtl::Supports<AnalysisModel::IGenotypeSampleProperty>(
            Info->FindSampleInfoAt(position)->PropertyByType("Genotype", -1));
    }
    // Goes through the Qt button like a user's click, which does nothing on a disabled button. The
    // last part of the writing test depends on that.
    void Click(BasePanes::TRadioButton* radio) { static_cast<QAbstractButton*>(radio->Widget())->click(); }
    QLineEdit* GenotypeEdit() { return static_cast<QLineEdit*>(Flow->editGenotype->Widget()); }
    void TypeGenotype(const std::string& text) {
        GenotypeEdit()->setText(QString::fromStdString(text));
        // Qt sends textEdited only for a user's typing and not after setText, so it is sent by
        // hand here. Without it the text would count as set by the program.
        Q_EMIT GenotypeEdit()->textEdited(GenotypeEdit()->text());
    }
    // Both halves of the key stroke are needed, because the edit itself reacts to the press while
    // the workflow's handler listens for the release.
    void PressEnter() {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(GenotypeEdit(), &key);
        }
    }
    const std::vector<int> SelectedPositions{0, 1, 2};
    BaseViews::TSelectionList* Selection = nullptr;
    BaseViews::TAnlsInfoObjectSource* Source = nullptr;
    Rtl::TOwned<TTestGroupingWorkflow> Flow;
    Intf<IAnlsAndSampleInfo> Info;
};

TEST_F(GroupingWorkflowOnSamples, SampleTypesAndGenotypesAreWrittenToTheSelectedSamplesOnlyWithTheRightToEditAll) {
    for (int p : {0, 1, 2, 3}) ASSERT_TRUE(TypeAt(p) && GenotypeAt(p)) << p;
    // Sample 3 lies outside the selection and gets a type that differs from the others, so a write
    // that reached too far would show.
    TypeAt(3)->SetSampleType(AnalysisModel::mstNegControl);
    Flow->SetEditAll(true);
    Flow->RightsChanged();
    Flow->refreshDataValues();
    for (BasePanes::TRadioButton* radio : {Flow->rbSTunknown, Flow->rbSTnegative, Flow->rbSTstandard})
        EXPECT_EQ(radio->Checked(), radio == Flow->rbSTunknown) << "every selected sample starts unknown";
    EXPECT_FALSE(Flow->editGenotype->Enabled());

    // The melting-standard button makes every selected sample a standard; the genotype edit opens.
    Click(Flow->rbSTstandard);
    // Read from the samples' properties and not from the workflow, so this proves that the click
    // was written through to the model.
    for (int p : SelectedPositions) EXPECT_EQ(TypeAt(p)->GetSampleType(), AnalysisModel::mstMeltStd) << p;
    EXPECT_EQ(TypeAt(3)->GetSampleType(), AnalysisModel::mstNegControl) << "not selected";
    EXPECT_TRUE(Flow->editGenotype->Enabled());

    // A typed genotype is written by Enter, once, to the selected samples only.
    TypeGenotype("A/G");
    for (int p : SelectedPositions) EXPECT_EQ(GenotypeAt(p)->GetText(), "") << "typing alone changes no sample";
    PressEnter();
    EXPECT_FALSE(Flow->GenotypeChanged());
    for (int p : SelectedPositions) EXPECT_EQ(GenotypeAt(p)->GetText(), "A/G") << p;
    EXPECT_EQ(GenotypeAt(3)->GetText(), "");
    // A text set afterwards without typing is not written when the edit is left.
    GenotypeEdit()->setText("C/T");
    Q_EMIT GenotypeEdit()->editingFinished();
    for (int p : SelectedPositions) EXPECT_EQ(GenotypeAt(p)->GetText(), "A/G") << p;

    // A refresh shows what the samples hold: the standard's button and the genotype.
    Flow->refreshDataValues();
    EXPECT_TRUE(Flow->rbSTstandard->Checked());
    // The edit goes from C/T back to A/G: a refresh takes the samples' value over a text that was
    // never written.
    EXPECT_EQ(Flow->editGenotype->Text(), "A/G");
    // Mixed types check no button and close the genotype edit.
    TypeAt(1)->SetSampleType(AnalysisModel::mstUnknown);
    Flow->refreshDataValues();
    for (BasePanes::TRadioButton* radio : {Flow->rbSTunknown, Flow->rbSTnegative, Flow->rbSTstandard})
        EXPECT_FALSE(radio->Checked()) << radio->Caption();
    EXPECT_FALSE(Flow->editGenotype->Enabled());

    // Negative control for all of them.
    Click(Flow->rbSTnegative);
    for (int p : SelectedPositions) EXPECT_EQ(TypeAt(p)->GetSampleType(), AnalysisModel::mstNegControl) << p;
    EXPECT_FALSE(Flow->editGenotype->Enabled());

    // Without the right to edit all samples the buttons do nothing and the genotype cannot be typed.
    Flow->SetEditAll(false);
    Flow->RightsChanged();
    // With the right this click would have made the three samples unknown; they must still be
    // negative controls afterwards.
    Click(Flow->rbSTunknown);
    for (int p : SelectedPositions) EXPECT_EQ(TypeAt(p)->GetSampleType(), AnalysisModel::mstNegControl) << p;
    EXPECT_TRUE(GenotypeEdit()->isReadOnly());
}

} // namespace SampleAnalysisPaneTests
