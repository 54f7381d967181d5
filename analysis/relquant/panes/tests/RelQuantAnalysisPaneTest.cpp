// The analysis pane, its settings dialog and its pairing editor offscreen, over relative quantifications of kit
// experiments: targets "adk" at 0 and 1 (1 a replicate of 0) with a calibrator at 2, references "gyrB" at 4 and 5
// (5 a replicate of 4) with a calibrator at 6, all in channel 0.

#include "analysis/relquant/panes/fRelQuantAnalysisPane.h"
#include "analysis/relquant/panes/fRelQuantContainer.h"
#include "analysis/relquant/panes/fRelQuantDisplay.h"

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/quantification/absquant/panes/fZDQuantAnalysisPane.h"
#include "analysis/quantification/quant/panes/fBaseQuantAnalysisPane.h"
#include "ui/shell/intViApplication.h"
#include "ui/shell/uPaneFactory.h"
#include "analysis/relquant/testsupport/RelQuantViewsKit.h"
#include "analysis/relquant/views/RelQuantComps.h"
#include "app/basepanes/fListButtonFrame.h"
#include "app/basepanes/fPropEditors.h"
#include "app/basepanes/fSingleChannelSelectionToolbar.h"
#include "model/samples/impZDSampleInfo.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/TreeList.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"
#include "model/uZDutils.h"
#include "platform/core/MessageTarget.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace RelQuantAnalysisPaneTests {

using namespace RelQuantPanes;
using namespace RelQuantModel;
using namespace RelQuantViewsKit;
using Rtl::Intf;

// Alternates between the program's own message queue and Qt's, because handling an entry of one
// can add an entry to the other. Five rounds let such chains run out in the tests; a longer chain
// would leave its rest waiting.
void PumpAll() {
    for (int i = 0; i < 5; ++i) {
        Core::processPending();
        QApplication::processEvents();
    }
}

// The pane with the user's edit right as the test says.
class TTestRelQuantPane : public TRelQuantAnalysisPane {
    TN_CLASS(TTestRelQuantPane, TRelQuantAnalysisPane)
public:
    using TRelQuantAnalysisPane::TRelQuantAnalysisPane;
    // Static, so that a test can set it before the pane exists, since NewPane already evaluates
    // the rights. The value outlives a test, which is why SetUp puts it back to true.
    inline static bool MayEdit = true;
    // Can take a right away but not grant one: with MayEdit true the inherited answer still
    // decides.
    bool HasGUIRight(BaseStore::TAccessType access, const std::string& rightName) override {
        return MayEdit && TRelQuantAnalysisPane::HasGUIRight(access, rightName);
    }
};

// Answers the input queries in turn, each by its own step; the text of every message box is kept.
struct TAnswers {
    // Arms a handler for the next modal window with the first step and hands the remaining steps
    // on, so three steps answer three windows in turn; an empty list ends the chain. Call it
    // before the command that opens the window, because that command does not return until the
    // window has closed.
    void Then(std::vector<std::function<void(QWidget*)>> steps) {
        if (steps.empty()) return;
        auto first = steps.front();
        steps.erase(steps.begin());
        TnTest::WhenModal([this, first, steps](QWidget* window) {
            // The next window's handler is armed before this window is answered: the answer may
            // close it and let the next one open before the step returns.
            Then(steps);
            first(window);
        });
    }
    // Finds the button by object name. With no such button nothing is pressed and the window stays
    // open.
    static void Press(QWidget* window, const char* name) {
        if (auto* button = window->findChild<QPushButton*>(name)) button->click();
    }
    // Makes a step that enters the text and presses OK. The text is captured by value because the
    // step runs later, when the window is up.
    static std::function<void(QWidget*)> Type(const std::string& text) {
        return [text](QWidget* window) {
            if (auto* edit = window->findChild<QLineEdit*>(ViewKit::InputQueryEditName)) edit->setText(QString::fromStdString(text));
            Press(window, ViewKit::InputQueryOkName);
        };
    }
    static void Cancel(QWidget* window) { Press(window, ViewKit::InputQueryCancelName); }
};

// The kit run's plate: eight wells.
class TEightWells : public BaseModel::TEMContainer {
    TN_CLASS(TEightWells, BaseModel::TEMContainer)
public:
    // Equals the eight samples given to NewExperiment in SetUp, so positions 0 to 7 all have a
    // well. The replicate test expects rows times columns of the plate to be this 8.
    std::int32_t GetSampleCount() override { return 8; }
};

// Answers the message boxes and questions as the test says, and keeps their texts.
class TAnsweringHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    // The base's text callback does nothing here; MessageDialog below keeps the texts instead.
    TAnsweringHost() : THeadlessFormHost([](const std::string&) {}) {}
    std::vector<std::string> Messages;
    // Stays in force until a test changes it, so a question a test did not prepare for is answered
    // with Yes. Tests of a refusal set mrNo before the action.
    BaseRuntime::QblForms::TModalResult Answer = BaseRuntime::QblForms::mrYes;
    // Returns at once without a window, so a command that asks runs straight through. The number
    // of kept texts tells a test whether a question was put at all.
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        Messages.push_back(message);
        return Answer;
    }
};

// Builds the experiment in SetUp; a test then makes an analysis with Initialised and a pane with
// NewPane, in that order. Roles have to be given before Initialised, since the genes come from
// them. The fixture owns the pane through the Pane field, so a test that frees it early must also
// null the field.
class RelQuantPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        TTestRelQuantPane::MayEdit = true;
        Framework.Start();
        E = Framework.NewExperiment(8, 40);
        E->Run()->Container = Intf<BaseModel::IEMContainer>(Rtl::New<TEightWells>());
        // Positions 3 and 7 get no role. Tests use 3 as a well that belongs to no gene, and once
        // turn it into a second calibrator.
        for (std::int32_t p : {0, 1}) Role(p, dtTarget, QuantModel::qsUnknown, "adk");
        Role(2, dtTarget, QuantModel::qsPosCalibrator, "adk");
        for (std::int32_t p : {4, 5}) Role(p, dtReference, QuantModel::qsUnknown, "gyrB");
        Role(6, dtReference, QuantModel::qsPosCalibrator, "gyrB");
        // The replicate link is asked for with channel -1, while the role properties are those of
        // channel 0. It makes 0 the base position of well 1, and below 4 that of well 5; the
        // pairing editor stores these bases.
        Rtl::As<BaseModel::IGeneralReplicateProperty>(Property(1, "Replicate of", -1))->SetReplOf(0);
        Rtl::As<BaseModel::IGeneralReplicateProperty>(Property(5, "Replicate of", -1))->SetReplOf(4);
    }
    void TearDown() override {
        // The pane goes while the framework and its analysis still exist. Pumping afterwards lets
        // messages and deferred deletions it left behind run out before the fixture's members are
        // destroyed.
        if (Pane) Pane->Free();
        PumpAll();
    }
    Intf<BaseModel::IProperty> Property(std::int32_t position, const std::string& type, std::int32_t channel) {
        return E->GetAnlsAndSampleInfo()->GetSampleInfo(position)->PropertyByType(type, channel);
    }
    // Gives one well its target name, target type and sample type, all in channel 0; together they
    // decide the gene it belongs to and whether it is an unknown or a calibrator.
    void Role(std::int32_t p, TRelQuantDataType type, QuantModel::TQuantSampleType kind, const std::string& target) {
        Property(p, "Target Name", 0)->SetAsString(target);
        Rtl::As<IRelQuantTargetTypeProperty>(Property(p, "Target Type", 0))->SetTargetType(type);
        Rtl::As<QuantModel::IQuantSampleTypeProperty>(Property(p, "Quantification Sample Type", 0))->SetSampleType(kind);
    }
    // Makes an analysis over E with its genes built but no pairings. It shows the concentration
    // ratio, the normalised ratio and the Cp until a test chooses other options. Each call makes a
    // separate analysis from the roles as they are at that moment.
    TRelQuantAnalysis* Initialised(TPairingRule rule = prOneToOne) {
        TRelQuantAnalysis* a = Framework.NewAnalysis(ctLinear, {doConcRatio, doNormRatio, doMedianCP}, false);
        a->SetExpData(E);
        Intf<IRelQuantSetup> setup = Rtl::As<IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        // Names the way to IInterface explicitly, through IEMExperiment, since a class with
        // several interface bases can reach IInterface by more than one path and a direct
        // conversion would then be ambiguous.
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<BaseModel::IEMExperiment*>(E)),
                          BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                              AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(E->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        setup->SetMultiTarget(true);
        setup->SetPairingRule(rule);
        setup->SetReferenceType(rtInternal);
        // Leaves the pairing list empty, so the pairing tests can count from 0: the first Add
        // gives exactly one pairing.
        setup->SetSkipAutoPair(true);
        a->Initialize(setup.get());
        return a;
    }
    // Takes the pane through the steps to its first display: root, Initialize, access rights,
    // showing, AfterInsertIntoFrame. The final pumping matters to tests that look for waiting
    // messages afterwards, as they then start from a settled queue. The pane is stored in the
    // field for TearDown, so an earlier one must be freed first.
    TTestRelQuantPane* NewPane(TRelQuantAnalysis* a) {
        Pane = Rtl::New<TTestRelQuantPane>();
        Pane->SetEMRoot(a ? a->AsEMRoot() : nullptr);
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        // A fixed size before showing gives the layout definite widths; the bar chart test
        // compares the chart with the width that results.
        w->resize(1000, 620);
        w->show();
        Pane->AfterInsertIntoFrame(nullptr);
        PumpAll();
        return Pane;
    }
    static std::string Caption(UiKit::TTreeList* list, const char* name) { return list->Column(list->ColumnByName(name)).Caption; }
    static bool Shown(UiKit::TTreeList* list, const char* name) { return list->Column(list->ColumnByName(name)).Visible; }
    // With TN_SHOW_MS set (a person looking at the pane under a display), the pane stays up that long first.
    void Shot(const std::string& name) {
        if (const char* hold = std::getenv("TN_SHOW_MS")) {
            Pane->Widget()->window()->raise();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
            while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The folder lies below the working directory, so its place depends on where the tests are
        // started. The picture is for a person to look at; no test compares it.
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "relquantpanes";
        std::filesystem::create_directories(folder);
        Pane->Widget()->grab().save(QString::fromStdString((folder / name).string()));
    }

    // Members are destroyed in reverse order: the registration goes before the host it points to,
    // and the framework goes last, after everything that may still use its objects.
    TViewsFramework Framework;
    TAnsweringHost Host;
    BaseRuntime::QblForms::TFormHostRegistration Registration{&Host};
    AnalysisKit::TKitExperiment* E = nullptr;
    TTestRelQuantPane* Pane = nullptr;
    TAnswers Answers;
};

TEST_F(RelQuantPaneTest, TheFormHasItsPagesColumnsAndCommands) {
    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType(AnalysisPaneKey));
    TRelQuantAnalysis* a = Initialised();
    // Chosen before the pane is made, so the Cp captions expected below, "Median Cp", also show
    // that the pane reads the method when it opens.
    a->SetStatMethod(QuantModel::qsMedian);
    TRelQuantAnalysisPane* pane = NewPane(a);
    ASSERT_EQ(pane->MainPageControl->PageCount(), 3);
    EXPECT_EQ(pane->MainPageControl->PageCaption(0), "Results");
    EXPECT_EQ(pane->MainPageControl->PageCaption(1), "Manual Pairing");
    EXPECT_EQ(pane->MainPageControl->PageCaption(2), "Target Name");
    EXPECT_EQ(pane->MainPageControl->ActivePageIndex(), TRelQuantAnalysisPane::ResultsPage);
    EXPECT_EQ(pane->pcBottom->PageCaption(0), "Sample View");
    EXPECT_EQ(pane->pcBottom->PageCaption(1), "Bar Chart");
    EXPECT_EQ(pane->pcBottom->ActivePageIndex(), TRelQuantAnalysisPane::BarChartPage);
    UiKit::TTreeList* results = pane->ResultsTreeList;
    EXPECT_EQ(results->Bands, (std::vector<std::string>{"Bar", "", "Target Name", "Target", "Reference", "Ratios", ""}));
    // Name and caption of each column in display order. The names serve as keys for ColumnByName
    // in other tests, so they are compared to the letter.
    const std::vector<std::pair<const char*, const char*>> columns = {
        {"InChartColumn", "Chart"},           {"PairingColumn", "Pairing"},
        {"SampleNameColumn", "Sample Name"},  {"TargetNameColumn", "Targets"},
        {"ReferenceNameColumn", "References"}, {"TargetCpColumn", "Median Cp"},
        {"TargetCpSTDColumn", "CP Error"},    {"ReferenceCpColumn", "Median Cp"},
        {"ReferenceCpSTDColumn", "Cp Error"}, {"ConcRatioColumn", "Target/Ref"},
        {"ConcRatioSTDColumm", "Target/Ref Error"}, {"NormRatioColumn", "Normalized"},
        {"NormRatioSTDColumn", "Normalized Error"}, {"StatusColumn", "Status"}};
    // Stops the test on a different count, because the loop below indexes the expected list by
    // column number and could run past its end.
    ASSERT_EQ(results->ColumnCount(), static_cast<int>(columns.size()));
    for (int i = 0; i < results->ColumnCount(); ++i) {
        EXPECT_EQ(results->Column(i).Name, columns[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(results->Column(i).Caption, columns[static_cast<std::size_t>(i)].second) << i;
    }
    EXPECT_EQ(Caption(pane->SampleTreeList, "tlcSampleType"), "Type");
    EXPECT_EQ(Caption(pane->AbsQuantTreeList, "tlcStdEff"), "Standards/Efficiency");
    EXPECT_EQ(pane->actShowAbsQuant->Caption, "Show Abs  Quant");
    EXPECT_EQ(pane->actApplyPairing->Caption, "&Apply");
    EXPECT_EQ(pane->actClearPairs->Caption, "Clear");
    EXPECT_EQ(pane->ResultsObjectSource->MetaClassName, "RQResult");
    // The broker holds a column index, not a name, so it has to agree with the place the status
    // column has in this table.
    EXPECT_EQ(pane->ResultsTableBroker->HighlightColumn, results->ColumnByName("StatusColumn"));
    // The wells form two genes, "adk" and "gyrB"; the replicates and calibrators join the gene of
    // their target name.
    EXPECT_EQ(pane->AbsQuantObjectSource->GetRowCount(), 2) << "one row per gene";
    // The pairing tab follows the analysis.
    for (bool manual : {false, true, false}) {
        // Switching on and off again shows that both directions work. The pane is not called here,
        // so the change must reach it from the analysis.
        a->SetManualPairing(manual);
        EXPECT_EQ(pane->MainPageControl->TabVisible(TRelQuantAnalysisPane::PairingPage), manual);
    }
    Shot("analysis-pane.png");
}

// The Cp captions follow the statistics method, the columns and bands the display options.
TEST_F(RelQuantPaneTest, TheColumnsFollowTheDisplayOptionsAndTheCpCaptionsTheStatistics) {
    TRelQuantAnalysis* a = Initialised();
    TRelQuantAnalysisPane* pane = NewPane(a);
    UiKit::TTreeList* t = pane->ResultsTreeList;
    struct TCase {
        TRQDisplayOptionsSet Options;
        QuantModel::TQuantStatMethod Method;
        const char* Cp;
    };
    // The cases vary the options independently. In the third, the Cp error is on and the Cp off:
    // both error columns show, both Cp columns hide, yet bands 3 and 4 stay because one column in
    // each is left. In the second, no ratio option is set, so band 5 goes.
    const TCase cases[] = {
        {{}, QuantModel::qsMean, "Mean Cp"},
        {{doMedianCP}, QuantModel::qsMedian, "Median Cp"},
        {{doMedianCpSTD, doConcRatio}, QuantModel::qsMean, "Mean Cp"},
        {{doNormRatio, doRatioSTD}, QuantModel::qsMedian, "Median Cp"},
        {{doConcRatio, doNormRatio, doMedianCP, doMedianCpSTD, doRatioSTD}, QuantModel::qsMean, "Mean Cp"},
    };
    for (const TCase& c : cases) {
        a->SetStatMethod(c.Method);
        a->SetDisplayOptions(c.Options);
        // Called directly, so the loop tests the column rules by themselves; the check after the
        // loop leaves it out to test the notification.
        pane->UpdateColumnsAndChart();
        const TRQDisplayOptionsSet o = c.Options;
        // Read whether or not the column is shown: the caption follows the statistics method even
        // where the options hide the column, as in the first case.
        EXPECT_EQ(Caption(t, "TargetCpColumn"), c.Cp);
        EXPECT_EQ(Caption(t, "ReferenceCpColumn"), c.Cp);
        EXPECT_EQ(Shown(t, "TargetCpColumn"), o.Contains(doMedianCP));
        EXPECT_EQ(Shown(t, "ReferenceCpColumn"), o.Contains(doMedianCP));
        EXPECT_EQ(Shown(t, "TargetCpSTDColumn"), o.Contains(doMedianCpSTD));
        EXPECT_EQ(Shown(t, "ReferenceCpSTDColumn"), o.Contains(doMedianCpSTD));
        EXPECT_EQ(Shown(t, "ConcRatioColumn"), o.Contains(doConcRatio));
        EXPECT_EQ(Shown(t, "NormRatioColumn"), o.Contains(doNormRatio));
        EXPECT_EQ(Shown(t, "ConcRatioSTDColumm"), o.Contains(doRatioSTD));
        EXPECT_EQ(Shown(t, "NormRatioSTDColumn"), o.Contains(doRatioSTD));
        // Counted in the band list from 0: 3 is "Target", 4 "Reference" and 5 "Ratios". A band
        // stays as long as one of its optional columns does.
        EXPECT_EQ(t->BandVisible(3), o.Contains(doMedianCP) || o.Contains(doMedianCpSTD));
        EXPECT_EQ(t->BandVisible(4), o.Contains(doMedianCP) || o.Contains(doMedianCpSTD));
        EXPECT_EQ(t->BandVisible(5), o.Contains(doConcRatio) || o.Contains(doNormRatio) || o.Contains(doRatioSTD));
        // The status depends on no option, so it shows even with the empty set.
        EXPECT_TRUE(Shown(t, "StatusColumn"));
    }
    // A change of the options reaches the pane through the analysis.
    a->SetDisplayOptions({doConcRatio});
    EXPECT_TRUE(Shown(t, "ConcRatioColumn"));
    EXPECT_FALSE(Shown(t, "NormRatioColumn"));
}

// A factor must be a finite number above 0: the refusal names the text and the title; Cancel changes nothing.
TEST_F(RelQuantPaneTest, AFactorOfZeroMinusOneOrInfinityIsRefusedAndOnePointFiveTaken) {
    TRelQuantAnalysis* a = Initialised();
    TRelQuantAnalysisPane* pane = NewPane(a);
    struct TCase {
        const char* Text;
        bool Taken;
    };
    // "0" and "-1" are numbers but not above 0, "inf" is not finite, "1e999" exceeds the range of
    // a double, and "abc" is no number. Each must be refused by the same message, so the test
    // covers the parsing and the range alike.
    for (const TCase& c : {TCase{"0", false}, TCase{"-1", false}, TCase{"inf", false}, TCase{"1e999", false},
                           TCase{"abc", false}, TCase{"1.5", true}}) {
        for (bool multiplication : {true, false}) {
            // Both factors start each round at 1, so a refusal is seen as exactly 1 and a value
            // taken in an earlier round cannot pass for this one's.
            a->SetMultiplicationFactor(1);
            a->SetCorrectionFactor(1);
            Host.Messages.clear();
            // Prepared before Execute, which blocks in the input query until this step has typed
            // the text and pressed OK.
            Answers.Then({TAnswers::Type(c.Text)});
            (multiplication ? pane->actMultFactor : pane->actCorrFactor)->Execute();
            const double factor = multiplication ? a->GetMultiplicationFactor() : a->GetCorrectionFactor();
            const std::string title = multiplication ? "Multiplication Factor" : "Correction Factor";
            if (c.Taken) {
                EXPECT_DOUBLE_EQ(factor, 1.5) << title;
                EXPECT_TRUE(Host.Messages.empty());
            } else {
                EXPECT_DOUBLE_EQ(factor, 1) << c.Text;
                ASSERT_EQ(Host.Messages.size(), 1u) << c.Text;
                // For "0" and the multiplication command this is "0 is not a valid Multiplication
                // Factor". The expected text goes through CUIMessageText because the host receives
                // messages in that form.
                EXPECT_EQ(Host.Messages[0], ViewKit::CUIMessageText(std::string(c.Text) + " is not a valid " + title));
            }
        }
    }
    // The last round took 1.5 as the correction factor; the buttons follow the analysis.
    EXPECT_EQ(pane->actCorrFactor->Caption,
              "Corr Factor|" + BaseModel::uZDutils::ztFormatFloat(1.5, BaseModel::zdfRelQuantFactor));
    // Still 1, although 1.5 was typed for it as well: the last round set both factors back to 1
    // before it took the correction factor.
    EXPECT_EQ(pane->actMultFactor->Caption, "Mult Factor|" + BaseModel::uZDutils::ztFormatFloat(1, BaseModel::zdfRelQuantFactor));
    EXPECT_EQ(pane->btnCorrFactor->Caption(), pane->actCorrFactor->Caption);
    // With the factor at 1 from the last reset, an unchanged 1 shows that leaving the query by
    // Cancel writes nothing.
    Answers.Then({TAnswers::Cancel});
    pane->actMultFactor->Execute();
    EXPECT_DOUBLE_EQ(a->GetMultiplicationFactor(), 1);
}

// "Auto Pair" with the rule's name under it; a rule outside 0 to 3 leaves the plain caption.
TEST_F(RelQuantPaneTest, TheAutoPairCaptionNamesTheRule) {
    TRelQuantAnalysis* a = Initialised();
    TRelQuantAnalysisPane* pane = NewPane(a);
    // The two rules without a name come last, after "Mean-to-All", so a caption left over from the
    // rule before would be noticed.
    const std::pair<TPairingRule, const char*> cases[] = {{prOneToOne, "Auto Pair\r\nOne-to-One"},
                                                          {prAllToAll, "Auto Pair\r\nAll-to-All"},
                                                          {prAllToMean, "Auto Pair\r\nAll-to-Mean"},
                                                          {prMeanToAll, "Auto Pair\r\nMean-to-All"},
                                                          {prNone, "Auto Pair"},
                                                          {prNotSet, "Auto Pair"}};
    for (const auto& [rule, caption] : cases) {
        a->SetPairingRule(rule);
        // Nothing on the pane is called after the rule changes: the caption has to follow the
        // analysis, and the button has to follow its action.
        EXPECT_EQ(pane->actAutoPair->Caption, caption) << static_cast<int>(rule);
        EXPECT_EQ(pane->btnAutoPair->Caption(), caption);
    }
}

// With both ratio kinds shown, 21 results in the chart widen it to 25 pixels a bar; 20 keep the scroll box's width.
TEST_F(RelQuantPaneTest, TheBarChartWidensPastTwentyResultsInTheChart) {
    // The two sides of the limit. With two kinds of ratio, 21 results need 21 * 2 * 25 = 1050
    // pixels for the bars, to which the chart's left margin and 10 more are added.
    for (int inChart : {20, 21}) {
        TRelQuantAnalysis* a = Initialised();
        a->SetDisplayOptions({doConcRatio, doNormRatio});
        std::vector<TRatio> ratios;
        for (int i = 0; i < inChart; ++i) ratios.push_back({"P" + std::to_string(i), rsValid, 1.0 + i, 0.1, rsValid, 2, 0.1});
        // The final false keeps this result out of the chart. In the first round there are thus 21
        // results but 20 in the chart, and the width must not grow: the count is of charted
        // results, not of rows.
        ratios.push_back({"Out", rsValid, 1, 0, rsValid, 1, 0, false});
        Framework.Results(ratios, a->GetResults().get(), a);
        // Marks the analysis as calculated without calculating, so the results filled in by hand
        // are the ones the pane shows.
        Rtl::As<AnalysisModel::IBaseAnalysisTestAccess>(Intf<BaseStore::IEMRoot>(a->AsEMRoot()))->SetCalculatedForTest();
        TRelQuantAnalysisPane* pane = NewPane(a);
        pane->SizeBarChart();
        const int client = pane->BarChartScroll->ClientWidth();
        // The scroll box must be narrower than the 1050 pixels of bars; otherwise a widened chart
        // could not be told from one that merely fills the box.
        ASSERT_LT(client, 21 * 2 * 25);
        if (inChart == 20) {
            EXPECT_EQ(pane->ErrorChart->Width(), client);
        } else {
            EXPECT_EQ(pane->ErrorChart->Width(), 21 * 2 * 25 + pane->ErrorChart->MarginLeft + 10);
        }
        // One kind only: half as wide.
        a->SetDisplayOptions({doNormRatio});
        pane->SizeBarChart();
        if (inChart == 21) {
            // One bar a result needs 21 * 25 = 525 pixels plus margin and 10, which may be less
            // than the box has; the chart then fills the box, hence the larger of the two.
            EXPECT_EQ(pane->ErrorChart->Width(), std::max(client, 21 * 25 + pane->ErrorChart->MarginLeft + 10));
        }
        // Each round makes its own pane, so this one is freed here. The field is nulled to keep
        // TearDown from freeing it again should the round be the last.
        Pane->Free();
        Pane = nullptr;
    }
}

// A resize asks for one sizing at a time.
TEST_F(RelQuantPaneTest, AResizePostsOneSizingMessageAtATime) {
    TRelQuantAnalysisPane* pane = NewPane(Initialised());
    // Five size changes come by two routes, through the widget and through SetBounds, with no
    // pumping between them, so whatever they post is still in the queue when it is examined.
    for (int w : {900, 950, 990}) pane->Widget()->resize(w, 600);
    pane->SetBounds(0, 0, 800, 500);
    pane->SetBounds(0, 0, 820, 500);
    EXPECT_TRUE(pane->MessageTarget().Waiting(TRelQuantAnalysisPane::WM_RESET_SIZE));
    // Removing takes one message out and tells whether there was one. The first call finds it; the
    // second finds none, which proves that the five changes posted it once.
    EXPECT_TRUE(Core::RemoveMessage(pane->MessageTarget().Handle(), TRelQuantAnalysisPane::WM_RESET_SIZE));
    EXPECT_FALSE(Core::RemoveMessage(pane->MessageTarget().Handle(), TRelQuantAnalysisPane::WM_RESET_SIZE)) << "one only";
}

// "Show Abs  Quant" needs selected samples of one gene; it hands on that gene's quantification.
TEST_F(RelQuantPaneTest, ShowAbsQuantNeedsTheSamplesOfOneGene) {
    TRelQuantAnalysis* a = Initialised();
    TRelQuantAnalysisPane* pane = NewPane(a);
    Intf<IRelQuantDataList> data = a->GetData();
    ASSERT_EQ(Rtl::As<BaseStore::IEMList>(data)->GetCount(), 2);
    // Fills the sample list by hand, gene after gene, so the rows are known: those of gene 0 come
    // first, and the row numbered with gene 0's sample count is the first of gene 1.
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < data->GetData(g)->GetSampleCount(); ++k)
            pane->SampleInfos->AddSample(data->GetData(g)->GetSample(k).get(), data->GetData(g).get(), g);
    // The samples were added to the list behind the source, so the table needs the refresh before
    // it has rows to select.
    pane->SamplesObjectSource->Refresh();
    UiKit::TTreeList* samples = pane->SampleTreeList;
    const int first = data->GetData(0)->GetSampleCount();
    ASSERT_GE(samples->NodeCount(), first + 1);
    QuantModel::IBaseQuantAnalysis* shown = nullptr;
    // Keeps the quantification handed on, so that a command can be checked by what it delivers. It
    // stays null until the command has run.
    pane->SetOnShowAbsQuant([&shown](Rtl::TObject*, QuantModel::IBaseQuantAnalysis* q) { shown = q; });
    samples->SetRowSelected(0, true);
    samples->SetRowSelected(first, true);
    pane->UpdateShowAbsQuant();
    EXPECT_FALSE(pane->actShowAbsQuant->Enabled) << "two genes";
    // Taking gene 1's row out and adding a second row of gene 0 shows that the number of selected
    // rows does not matter, as long as they share a gene.
    samples->SetRowSelected(first, false);
    samples->SetRowSelected(1, true);
    // Selection and focus are separate in the table, so the focus is moved to a selected row as
    // well before the command is run.
    samples->SetFocusedRow(1);
    pane->UpdateShowAbsQuant();
    EXPECT_TRUE(pane->actShowAbsQuant->Enabled);
    pane->actShowAbsQuant->Execute();
    EXPECT_EQ(shown, data->GetData(0)->GetQuant().get());
    // On the target names: the focused row's gene.
    pane->MainPageControl->ClickTab(TRelQuantAnalysisPane::TargetNamePage);
    pane->AbsQuantTreeList->SetFocusedRow(1);
    EXPECT_TRUE(pane->actShowAbsQuant->Enabled);
    pane->actShowAbsQuant->Execute();
    EXPECT_EQ(shown, data->GetData(1)->GetQuant().get());
    // A double click does the same.
    shown = nullptr;
    auto* view = pane->AbsQuantTreeList->Widget()->findChild<QAbstractItemView*>();
    ASSERT_TRUE(view);
    // Emits the view's signal itself, which needs no mouse position; index row 1 is the same gene
    // as above. The variable was nulled first, so the earlier result cannot satisfy the check.
    emit view->doubleClicked(view->model()->index(1, 0));
    EXPECT_EQ(shown, data->GetData(1)->GetQuant().get());
    // Takes the focus off all rows first, so that row 0 can have become focused through
    // SelectSubordinate and nothing else.
    pane->AbsQuantTreeList->SetFocusedRow(-1);
    pane->SelectSubordinate(data->GetData(0)->GetQuant().get());
    EXPECT_EQ(pane->AbsQuantTreeList->FocusedRow(), 0);
}

// The settings dialog loads from the analysis and writes its choices back; other options stay.
TEST_F(RelQuantPaneTest, TheSettingsDialogRenamesTheCpColumnsWhenItClosesWithOk) {
    TRelQuantAnalysis* a = Initialised();
    a->SetDisplayOptions({doConcRatio, doMedianCP});
    a->SetStatMethod(QuantModel::qsMean);
    TRelQuantAnalysisPane* pane = NewPane(a);
    EXPECT_EQ(Caption(pane->ResultsTreeList, "TargetCpColumn"), "Mean Cp");
    // Median first, then back to mean. The analysis starts with the mean, so the dialog must open
    // on item 1 - method: 0 in the first round, and 1 in the second, which is what the first round
    // stored.
    for (int method : {1, 0}) {
        // Armed before the settings command, which does not return until the dialog is closed. The
        // checks of the loaded state come before the changes, since they read the same controls.
        TnTest::WhenModal([method](QWidget* window) {
            auto* d = dynamic_cast<TRelQuantDisplay*>(UiKit::TControl::FromWidget(window));
            if (!d) return;
            EXPECT_EQ(d->Caption(), "Rel Quant Settings");
            EXPECT_TRUE(d->cbConcRatio->Checked());
            EXPECT_TRUE(d->cbMedianCp->Checked());
            EXPECT_FALSE(d->cbNormRatio->Checked());
            EXPECT_EQ(d->rgStatMode.ItemIndex(), 1 - method);
            d->rgStatMode.SetItemIndex(method);
            d->cbNormRatio->SetChecked(true);
            d->cbManualPairing->SetChecked(true);
            // Item 1 is expected back as ctLog below; the analysis was made with ctLinear, so the
            // first round shows a real change.
            d->rgBarChart.SetItemIndex(1);
            d->ClickOK();
        });
        pane->actSettings->Execute();
        EXPECT_EQ(Caption(pane->ResultsTreeList, "TargetCpColumn"), method == 1 ? "Median Cp" : "Mean Cp");
        EXPECT_EQ(Caption(pane->ResultsTreeList, "ReferenceCpColumn"), method == 1 ? "Median Cp" : "Mean Cp");
        EXPECT_TRUE(a->GetDisplayOptions().Contains(doNormRatio));
        // Was on before and was not touched in the dialog, so writing the choices back must not
        // lose it.
        EXPECT_TRUE(a->GetDisplayOptions().Contains(doConcRatio));
        EXPECT_TRUE(a->GetManualPairing());
        EXPECT_EQ(a->GetResultChartType(), ctLog);
        // Takes the normalised ratio out again, because the next round expects its box to be
        // unchecked when the dialog opens.
        a->SetDisplayOptions({doConcRatio, doMedianCP});
    }
    // Cancel changes nothing.
    TnTest::WhenModal([](QWidget* window) {
        auto* d = dynamic_cast<TRelQuantDisplay*>(UiKit::TControl::FromWidget(window));
        if (!d) return;
        d->rgStatMode.SetItemIndex(1);
        d->ClickCancel();
    });
    pane->actSettings->Execute();
    // The last round left the mean; the median picked before Cancel must not arrive.
    EXPECT_EQ(a->GetStatMethod(), QuantModel::qsMean);
    // The dialog's texts.
    TRelQuantDisplay dialog;
    EXPECT_EQ(dialog.cbRatioSTD->Caption(), "Show Ratio Errors");
    EXPECT_EQ(dialog.cbCpMedianSTD->Caption(), "Display Cp Error");
    EXPECT_EQ(dialog.rgStatMode.Box->Caption(), "Median/Mean Setting");
    EXPECT_EQ(dialog.rgStatMode.ItemCaption(0), "Use Mean Cp for Calculations");
    EXPECT_EQ(dialog.rgStatMode.ItemCaption(1), "Use Median Cp for Calculation");
    EXPECT_EQ(dialog.rgBarChart.Box->Caption(), "Logarithmic/Linear Bar Chart");
    EXPECT_EQ(dialog.ManualPairingNote, (std::vector<std::string>{"If checked, the Manual Pair Editing Tab is ", "visible."}));
}

// ---- The pairing editor

class RelQuantPairingTest : public RelQuantPaneTest {
protected:
    // Leaves the test on the pairing page with no pairings yet and keeps the analysis in A, which
    // the other helpers read. Manual pairing goes on before the pane is made, since the tab is
    // hidden without it. A second call replaces A and the pane, so the earlier pane has to be
    // freed first.
    TRelQuantAnalysisPane* Editor() {
        A = Initialised();
        A->SetManualPairing(true);
        TRelQuantAnalysisPane* pane = NewPane(A);
        pane->MainPageControl->ClickTab(TRelQuantAnalysisPane::PairingPage);
        return pane;
    }
    // Finds the gene's index by target name, so the tests need not assume the order of the genes;
    // -1 when no gene has that name.
    int GeneOf(const std::string& target) {
        Intf<IRelQuantDataList> data = A->GetData();
        for (int i = 0; i < Rtl::As<BaseStore::IEMList>(data)->GetCount(); ++i)
            if (data->GetData(i)->GetGeneInfo()->GetTargetName() == target) return i;
        return -1;
    }
    // The number of entries in the edit not yet applied, targets and references together.
    // Replicates share one entry, so this is not the number of marked wells.
    int Working() { return Rtl::As<BaseStore::IEMList>(Pane->WorkingPairList)->GetCount(); }
    // The base positions in a pairing's list, in list order. A replicate appears by its base: well
    // 1 as 0, well 5 as 4.
    static std::vector<int> Bases(IPairingSampleInfoList* list) {
        std::vector<int> bases;
        for (int i = 0; i < Rtl::As<BaseStore::IEMList>(Intf<IPairingSampleInfoList>(list))->GetCount(); ++i)
            bases.push_back(list->GetPairingSampleInfo(i)->GetBasePosition());
        return bases;
    }
    // The plate view of one side, or null when that side's container is of another class; any type
    // but dtTarget gives the reference side.
    BasePanes::TMTPSampleContainer* Plate(TRelQuantDataType side) {
        return dynamic_cast<BasePanes::TMTPSampleContainer*>(side == dtTarget ? Pane->TargetContainer : Pane->ReferenceContainer);
    }
    TRelQuantAnalysis* A = nullptr;
};

TEST_F(RelQuantPairingTest, TheTabHoldsThePairsBothSidesAndTheFactorColumns) {
    TRelQuantAnalysisPane* pane = Editor();
    EXPECT_TRUE(pane->MainPageControl->TabVisible(TRelQuantAnalysisPane::PairingPage));
    EXPECT_FALSE(pane->PairFrame->btnCopy->Visible());
    EXPECT_EQ(pane->PairFrame->tlItems->Column(pane->MultFactorColumn).Caption, "Mult Factor");
    EXPECT_EQ(pane->PairFrame->tlItems->Column(pane->CorrFactorColumn).Caption, "Corr Factor");
    // The indices are kept by the pane because the pairing list's own columns come before them;
    // the two factor columns must be neighbours in this order.
    EXPECT_EQ(pane->CorrFactorColumn, pane->MultFactorColumn + 1);
    EXPECT_TRUE(pane->PairFrame->tlItems->Column(pane->MultFactorColumn).Centered);
    EXPECT_EQ(pane->tlPairTargetSamples->Bands, (std::vector<std::string>{"Samples", "Target"}));
    ASSERT_TRUE(pane->TargetContainer);
    EXPECT_EQ(pane->TargetContainer->Name(), "TargetSamples");
    EXPECT_EQ(pane->ReferenceContainer->Name(), "ReferenceSamples");
    EXPECT_EQ(pane->TargetContainer->Parent(), pane->pnlTargetContainerHost);
    // The pairable samples of each side, in channel 0: the target gene's three and the reference gene's three.
    EXPECT_EQ(pane->PairTargetSamplesObjectSource->GetRowCount(), 3);
    EXPECT_EQ(pane->PairReferenceSamplesObjectSource->GetRowCount(), 3);
    EXPECT_EQ(Rtl::As<BaseStore::IEMList>(pane->TargetPairable)->GetCount(), 3);
    EXPECT_EQ(pane->tlPairTargetSamples->CellText(0, pane->tlPairTargetSamples->ColumnByName("tlcTargetTargetName")), "adk");
    // Moving the splitter beside one table gives the other the same width.
    ASSERT_EQ(pane->SidesTables.size(), 2u);
    auto* split = dynamic_cast<UiKit::TSplitter*>(pane->FindComponent("splTargetTable"));
    ASSERT_TRUE(split);
    split->DragBy(-40);
    EXPECT_EQ(pane->SidesTables[0]->Width(), 400);
    EXPECT_EQ(pane->SidesTables[1]->Width(), 400);
    // Calibrator colours on the plate: unknowns blue, calibrators red, others as they were.
    EXPECT_EQ(pane->ContainerColor(dtTarget, 0, 7), TRelQuantAnalysisPane::UnknownColor);
    EXPECT_EQ(pane->ContainerColor(dtTarget, 2, 7), TRelQuantAnalysisPane::CalibratorColor);
    EXPECT_EQ(pane->ContainerColor(dtTarget, 3, 7), 7u) << "no gene there";
    Shot("pairing-editor.png");
}

// One replicate chosen on the plate chooses the others and makes one working entry; the model refuses a pair
// without references, and takes it with them.
TEST_F(RelQuantPairingTest, ReplicatesAreChosenTogetherAndApplyChecksThePair) {
    TRelQuantAnalysisPane* pane = Editor();
    // Add makes a blank pairing and selects it. Without a selected pairing there would be nothing
    // for the choices below to belong to.
    pane->PairFrame->Add();
    ASSERT_EQ(A->GetPairings()->GetCount(), 1);
    ASSERT_TRUE(pane->SelectedPairing);
    EXPECT_EQ(Working(), 0);
    // Stands for a click on well 1 of the plate. Well 1 is a replicate of 0, so the entry carries
    // base 0 and the index of the gene "adk", and both wells 0 and 1 are then marked.
    pane->TargetContainer->DoSampleSelectedChanged(1, true);
    EXPECT_EQ(Working(), 1);
    EXPECT_EQ(pane->WorkingPairList->GetPairingSampleInfo(0)->GetBasePosition(), 0) << "the replicate's base";
    EXPECT_EQ(pane->WorkingPairList->GetPairingSampleInfo(0)->GetDataIndex(), GeneOf("adk"));
    ASSERT_TRUE(Plate(dtTarget));
    EXPECT_EQ(Plate(dtTarget)->GetRowCount() * Plate(dtTarget)->GetColCount(), 8);
    EXPECT_TRUE(Plate(dtTarget)->IsSelected(0));
    EXPECT_TRUE(Plate(dtTarget)->IsSelected(1));
    // Well 0 leads to base 0 as well, which is in the list, so the count stays 1: an entry is not
    // added twice for the same base.
    pane->TargetContainer->DoSampleSelectedChanged(0, true);
    EXPECT_EQ(Working(), 1) << "the base is there already";
    EXPECT_TRUE(pane->WorkingListModified());
    EXPECT_TRUE(pane->tlPairTargetSamples->RowSelected(0) || pane->tlPairTargetSamples->RowSelected(1));
    // The enabled states are brought up to date by this call; no idle processing runs between the
    // steps of the test.
    pane->UpdateActions();
    EXPECT_TRUE(pane->actApplyPairing->Enabled);
    EXPECT_TRUE(pane->actCancelPairing->Enabled);
    // A position of no gene in the channel changes nothing.
    pane->TargetContainer->DoSampleSelectedChanged(3, true);
    EXPECT_EQ(Working(), 1);
    // Targets only: refused with the model's reason, nothing changes.
    pane->actApplyPairing->Execute();
    ASSERT_EQ(Host.Messages.size(), 1u);
    // A search backwards from position 0 matches at the start or nowhere, so this tests the
    // beginning of the message; the reason follows it and is looked for separately.
    EXPECT_EQ(Host.Messages[0].rfind(ViewKit::CUIMessageText("Invalid Samples:  \r\n"), 0), 0u) << Host.Messages[0];
    EXPECT_NE(Host.Messages[0].find("No Reference Unknowns"), std::string::npos);
    EXPECT_TRUE(Bases(A->GetPairings()->GetPairing(0)->GetTargets().get()).empty());
    EXPECT_TRUE(pane->WorkingListModified());
    // With the reference's replicates (from its table) the pair is taken.
    pane->tlPairReferenceSamples->SetRowSelected(0, true);
    EXPECT_EQ(Working(), 2);
    EXPECT_TRUE(Plate(dtReference)->IsSelected(4));
    EXPECT_TRUE(Plate(dtReference)->IsSelected(5));
    pane->actApplyPairing->Execute();
    // Still the one message from the refusal before, so this time the pair was accepted without a
    // word.
    EXPECT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Bases(A->GetPairings()->GetPairing(0)->GetTargets().get()), std::vector<int>{0});
    EXPECT_EQ(Bases(A->GetPairings()->GetPairing(0)->GetReferences().get()), std::vector<int>{4});
    EXPECT_FALSE(pane->WorkingListModified());
    EXPECT_EQ(Working(), 2) << "reloaded from the pairing";
    // Deselecting a replicate takes its base out; Cancel reloads the pairing.
    pane->TargetContainer->DoSampleSelectedChanged(1, false);
    EXPECT_EQ(Working(), 1);
    EXPECT_FALSE(Plate(dtTarget)->IsSelected(0));
    // The applied pairing still has both entries, 0 and 4, so reloading it brings the count back
    // to 2 and clears the modified state.
    pane->actCancelPairing->Execute();
    EXPECT_EQ(Working(), 2);
    EXPECT_FALSE(pane->WorkingListModified());
}

// Pending edits: a row change asks to save them (no drops them, yes applies); a deletion drops them unasked; the
// last row deleted leaves no pairing selected.
TEST_F(RelQuantPairingTest, PendingEditsAreSettledOnARowChangeAndDroppedOnADeletion) {
    TRelQuantAnalysisPane* pane = Editor();
    pane->PairFrame->Add();
    pane->PairFrame->Add();
    ASSERT_EQ(A->GetPairings()->GetCount(), 2);
    EXPECT_EQ(pane->SelectedPairing.get(), A->GetPairings()->GetPairing(1).get()) << "the new last row";
    pane->PairFrame->SetCurrentRow(0);
    // The handler is called directly with the row, so row 0's pairing is surely the selected one
    // before the edit begins.
    pane->HandlePairingRowChanged(pane->PairFrame, 0);
    pane->TargetContainer->DoSampleSelectedChanged(0, true);
    Host.Answer = BaseRuntime::QblForms::mrNo;
    // The edits belong to the pairing of row 0 although row 1 is asked for, so they have to be
    // settled before the selection moves. After No, the selection moves on all the same.
    pane->HandlePairingRowChanged(pane->PairFrame, 1);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], ViewKit::CUIMessageText("Pair has been edited.||Save changes?"));
    EXPECT_FALSE(pane->WorkingListModified());
    EXPECT_EQ(pane->SelectedPairing.get(), A->GetPairings()->GetPairing(1).get());
    EXPECT_TRUE(Bases(A->GetPairings()->GetPairing(0)->GetTargets().get()).empty()) << "declined";
    // Unmodified: no question.
    pane->HandlePairingRowChanged(pane->PairFrame, 0);
    EXPECT_EQ(Host.Messages.size(), 1u);
    // Pending edits and a deletion: no question, the edits go.
    pane->TargetContainer->DoSampleSelectedChanged(0, true);
    EXPECT_TRUE(pane->WorkingListModified());
    // Deletes the other pairing, not the one being edited, and the pending edits go even so. The
    // unchanged message count shows that no question was put.
    pane->HandleDeletePairing(pane->PairFrame, 1);
    EXPECT_EQ(Host.Messages.size(), 1u);
    EXPECT_FALSE(pane->WorkingListModified());
    ASSERT_EQ(A->GetPairings()->GetCount(), 1);
    pane->HandleDeletePairing(pane->PairFrame, 0);
    EXPECT_EQ(A->GetPairings()->GetCount(), 0);
    EXPECT_FALSE(pane->SelectedPairing) << "no pairing left";
    pane->UpdateActions();
    // Pairs can be made automatically from an empty list, whereas clearing needs pairings and
    // applying needs edits to one.
    EXPECT_TRUE(pane->actAutoPair->Enabled);
    EXPECT_FALSE(pane->actClearPairs->Enabled);
    EXPECT_FALSE(pane->actApplyPairing->Enabled);
}

// One calibrator each side: the factor buttons; two target calibrators: the factor columns instead.
TEST_F(RelQuantPairingTest, TheCalibratorCountsChooseFactorButtonsOrFactorColumns) {
    TRelQuantAnalysisPane* pane = Editor();
    // Called directly to settle the display for one calibrator on each side, wells 2 and 6.
    // Buttons and columns exclude each other: one factor for the whole analysis, or one for each
    // pairing.
    pane->ShowCalibrators();
    EXPECT_TRUE(pane->actMultFactor->Visible);
    EXPECT_TRUE(pane->actCorrFactor->Visible);
    EXPECT_FALSE(pane->PairFrame->tlItems->Column(pane->MultFactorColumn).Visible);
    EXPECT_FALSE(pane->PairFrame->tlItems->Column(pane->CorrFactorColumn).Visible);
    // The pane of the first half is freed before the roles change; nulling the field lets Editor
    // store the new one without leaving this one to TearDown.
    Pane->Free();
    Pane = nullptr;
    // Well 3, so far without a gene, becomes the second calibrator of "adk". The analysis made
    // before keeps its genes, so Editor has to build a new one for the count to become 2.
    Role(3, dtTarget, QuantModel::qsPosCalibrator, "adk");
    pane = Editor();
    std::int32_t targets = 0, references = 0;
    A->GetCalibratorCount(targets, references);
    // Makes sure of the premise: if the second calibrator were not counted, the checks that follow
    // would test the first case again.
    ASSERT_EQ(targets, 2);
    pane->ShowCalibrators();
    EXPECT_FALSE(pane->actMultFactor->Visible);
    EXPECT_FALSE(pane->btnCorrFactor->Visible());
    EXPECT_TRUE(pane->PairFrame->tlItems->Column(pane->MultFactorColumn).Visible);
    EXPECT_TRUE(pane->PairFrame->tlItems->Column(pane->CorrFactorColumn).Visible);
    // A factor of a pairing is edited in its column; a negative one is refused.
    pane->PairFrame->Add();
    // The result tells whether the text was accepted. After the refused "-1" the pairing must
    // still have the 2.5 taken here.
    EXPECT_TRUE(pane->PairFrame->Broker->SetCellText(0, pane->CorrFactorColumn, "2.5"));
    EXPECT_DOUBLE_EQ(A->GetPairings()->GetPairing(0)->GetCorrectionFactor(), 2.5);
    EXPECT_FALSE(pane->PairFrame->Broker->SetCellText(0, pane->CorrFactorColumn, "-1"));
    EXPECT_DOUBLE_EQ(A->GetPairings()->GetPairing(0)->GetCorrectionFactor(), 2.5);
}

// Going to sleep settles pending edits; waking up shows the calibrator factors and reselects the pairing. A
// message still waiting when the pane goes is dropped with it.
TEST_F(RelQuantPairingTest, SleepSettlesEditsAndWakingReselectsThePairing) {
    TRelQuantAnalysisPane* pane = Editor();
    pane->PairFrame->Add();
    pane->PairFrame->Add();
    pane->HandlePairingRowChanged(pane->PairFrame, 0);
    // Leaves an edit pending in pairing 0. With the answer No, falling asleep must ask once and
    // then drop it.
    pane->TargetContainer->DoSampleSelectedChanged(0, true);
    Host.Answer = BaseRuntime::QblForms::mrNo;
    pane->SetSleeping(true);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_FALSE(pane->WorkingListModified());
    pane->SetSleeping(false);
    // Pairing 0 was selected before the sleep, while the last one added was pairing 1, so the
    // selection is restored and not just set to the newest.
    EXPECT_EQ(pane->SelectedPairing.get(), A->GetPairings()->GetPairing(0).get());
    EXPECT_FALSE(pane->PairFrame->tlItems->Column(pane->MultFactorColumn).Visible) << "one calibrator a side";
    EXPECT_TRUE(pane->actMultFactor->Visible);
    // The first display with pairings marks the tables from pairing 0 by a message.
    pane->AfterInsertIntoFrame(nullptr);
    // The message has to be seen before pumping and be gone after it: the marking is put off, not
    // done inside AfterInsertIntoFrame.
    EXPECT_TRUE(pane->MessageTarget().Waiting(TRelQuantAnalysisPane::WM_UPDATE_SELECTION));
    PumpAll();
    EXPECT_FALSE(pane->MessageTarget().Waiting(TRelQuantAnalysisPane::WM_UPDATE_SELECTION));
    pane->MessageTarget().Post(TRelQuantAnalysisPane::WM_SELECT_FROM_WORKING_LIST);
    // The handle is taken while the pane exists, since its message target goes with it; the queue
    // can still be asked about the handle afterwards.
    const Core::TMessageHandle handle = pane->MessageTarget().Handle();
    Pane->Free();
    Pane = nullptr;
    EXPECT_FALSE(Core::HasMessage(handle, TRelQuantAnalysisPane::WM_SELECT_FROM_WORKING_LIST));
    // Pumping once more would deliver a message left over for the freed pane, so getting through
    // this line is part of the test.
    PumpAll();
}

// "Clear" asks first; a cleared list leaves no pairing selected; an applied template selects pairing 0.
TEST_F(RelQuantPairingTest, ClearAsksFirstAndATemplateSelectsTheFirstPairing) {
    TRelQuantAnalysisPane* pane = Editor();
    pane->PairFrame->Add();
    pane->PairFrame->Add();
    Host.Answer = BaseRuntime::QblForms::mrNo;
    pane->actClearPairs->Execute();
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0], ViewKit::CUIMessageText("Delete all pairs?"));
    EXPECT_EQ(A->GetPairings()->GetCount(), 2);
    Host.Answer = BaseRuntime::QblForms::mrYes;
    pane->actClearPairs->Execute();
    EXPECT_EQ(A->GetPairings()->GetCount(), 0);
    EXPECT_FALSE(pane->SelectedPairing);
    // Made in the analysis directly and not through the pairing list, as pairings that come from a
    // template would be. The selection is then cleared, so pairing 0 can be selected through
    // TemplateApplied alone.
    A->NewBlankPairing();
    A->NewBlankPairing();
    pane->SelectedPairChanged(nullptr);
    pane->TemplateApplied();
    EXPECT_EQ(pane->SelectedPairing.get(), A->GetPairings()->GetPairing(0).get());
}

// Without the edit right the plates, channel bars and pairing list are read-only and table selections ignored.
TEST_F(RelQuantPairingTest, WithoutTheEditRightNothingIsEdited) {
    // Has to come before Editor, because NewPane evaluates the access rights while it builds the
    // pane.
    TTestRelQuantPane::MayEdit = false;
    TRelQuantAnalysisPane* pane = Editor();
    EXPECT_FALSE(pane->GetEditAnalysis());
    EXPECT_TRUE(pane->TargetContainer->ReadOnly());
    EXPECT_TRUE(pane->ReferenceContainer->ReadOnly());
    EXPECT_FALSE(pane->cstTargets->Enabled());
    EXPECT_TRUE(pane->PairFrame->ReadOnly());
    EXPECT_FALSE(pane->actSettings->Enabled);
    // The row can still be marked in the table, but the mark must not reach the working list,
    // which would otherwise become a pending edit.
    pane->tlPairTargetSamples->SetRowSelected(0, true);
    EXPECT_EQ(Working(), 0);
    EXPECT_FALSE(pane->WorkingListModified());
}

// ---- The container

class RelQuantContainerTest : public RelQuantPaneTest {
protected:
    // The genes' quantifications are shown by the absolute quantification's pane.
    const Rtl::TClassInfo& AbsQuantPaneClass = AbsQuantPanes::TAbsQuantPane::StaticClass();
    // The container goes first, while the application it was given is still held by App, and the
    // base then pumps out what is left. The base's Pane field is null here, since the container
    // makes the panes of these tests.
    void TearDown() override {
        if (Container) Container->Free();
        App = nullptr;
        RelQuantPaneTest::TearDown();
    }
    // The container gets the application as a plain pointer, so App holds the reference for as
    // long as the container is used. Application and root are set before Initialize, and the first
    // pane is looked for after AfterInsertIntoFrame.
    TRelQuantContainer* Open(TRelQuantAnalysis* a) {
        App = Intf<BaseViews::IViApplication>(Rtl::New<BaseViews::TLegacyViApplication>());
        Container = Rtl::New<TRelQuantContainer>();
        Container->SetViApplication(App.get());
        Container->SetEMRoot(a->AsEMRoot());
        Container->Initialize();
        Container->Widget()->resize(1000, 640);
        Container->Widget()->show();
        Container->AfterInsertIntoFrame(nullptr);
        PumpAll();
        return Container;
    }
    // Null when no pane is active or when the active one is of another class, so it also tells
    // which kind of pane is in front.
    TRelQuantAnalysisPane* AnalysisPane() {
        BaseViews::IExpChildPane* active = Container->PaneManager()->GetActivePane();
        return active ? dynamic_cast<TRelQuantAnalysisPane*>(active->GetPaneObject()) : nullptr;
    }
    QuantPanes::TEMBaseQuantPane* QuantPane() {
        BaseViews::IExpChildPane* active = Container->PaneManager()->GetActivePane();
        return active ? dynamic_cast<QuantPanes::TEMBaseQuantPane*>(active->GetPaneObject()) : nullptr;
    }
    Intf<BaseViews::IViApplication> App;
    TRelQuantContainer* Container = nullptr;
};

TEST_F(RelQuantContainerTest, BothAnalysisTypesOpenTheContainer) {
    for (auto [key, caption] : {std::pair{"Rel. Quant. Analysis", "Rel Quant Pane"}, std::pair{"EasyRelQuant", "Easy Rel Quant Pane"},
                                std::pair{AnalysisPaneKey, "Rel Quant Pane"}}) {
        BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find(key);
        ASSERT_TRUE(rec) << key;
        EXPECT_EQ(rec->Caption, caption);
    }
    EXPECT_EQ(BaseViews::PaneFactory().PaneClasses().Find("EasyRelQuant")->PaneClass, UiKit::ComponentClass<TRelQuantContainer>());
    BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(nullptr, "EasyRelQuant", "");
    ASSERT_TRUE(dynamic_cast<TRelQuantContainer*>(made));
    // Made by the factory and not by Open, so it is not the fixture's Container and TearDown would
    // not free it.
    made->GetPaneControl()->Free();
}

// The analysis pane at first display, the title on the analysis' name, a subordinate pane and back.
TEST_F(RelQuantContainerTest, TheSubordinatePaneComesAndGoesBackToTheAnalysisPane) {
    TRelQuantAnalysis* a = Initialised();
    a->SetName("Expression");
    TRelQuantContainer* c = Open(a);
    EXPECT_FALSE(c->GetEditAnalysis() && c->RelQuantPaneIndex() < 0);
    ASSERT_EQ(c->PaneManager()->GetPaneCount(), 1);
    EXPECT_EQ(c->PaneManager()->Name(), "ItemBodyFrame");
    EXPECT_EQ(c->RelQuantPaneIndex(), 0);
    TRelQuantAnalysisPane* pane = AnalysisPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->GetRelQuantAnalysis().get(), static_cast<IRelQuantAnalysis*>(a));
    EXPECT_EQ(c->GetEditAnalysis(), pane->GetEditAnalysis());
    EXPECT_TRUE(pane->GetOnShowAbsQuant());
    EXPECT_EQ(c->GetTitle(), "Expression");
    a->SetName("Renamed");
    // The title is not set anew by the test; it has to follow the name in the analysis.
    EXPECT_EQ(c->GetTitle(), "Renamed");
    // The path: the parent's, "/", the short name and eight hexadecimal digits.
    const std::string path = c->MakeAppPropertyPath();
    const std::string stem = c->ParentAppPropertyPath() + "/" + a->AsEMRoot()->GetObjectClass()->GetShortName();
    ASSERT_EQ(path.rfind(stem, 0), 0u) << path;
    EXPECT_EQ(path.size(), stem.size() + 8);
    // Searches from the end of the stem for a character that is no hexadecimal digit in capitals;
    // npos means that all eight are.
    EXPECT_EQ(path.find_first_not_of("0123456789ABCDEF", stem.size()), std::string::npos);
    // A gene's quantification in place of the analysis pane, with the way back.
    Intf<QuantModel::IBaseQuantAnalysis> quant = a->GetData()->GetData(1)->GetQuant();
    pane->MainPageControl->SetActivePageIndex(TRelQuantAnalysisPane::TargetNamePage);
    // Calls the callback the container installed in the pane, as the "Show Abs  Quant" command
    // does. The manager then has two panes: the analysis pane stays, though it is no longer the
    // active one.
    pane->GetOnShowAbsQuant()(pane, quant.get());
    ASSERT_EQ(c->PaneManager()->GetPaneCount(), 2);
    QuantPanes::TEMBaseQuantPane* sub = QuantPane();
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->NavigationPending());
    EXPECT_FALSE(sub->GetShowTemplate());
    EXPECT_FALSE(sub->GetShowFilterCombination());
    EXPECT_TRUE(sub->OnSetEfficiency);
    c->HandleBackToRelQuant(c);
    EXPECT_EQ(c->PaneManager()->GetPaneCount(), 1);
    // The same object as before, so what the user had set on the analysis pane is kept. The
    // quantification shown was gene 1's, hence the focus on row 1.
    EXPECT_EQ(AnalysisPane(), pane);
    EXPECT_EQ(pane->AbsQuantTreeList->FocusedRow(), 1) << "the gene shown is focused";
}

// Deleting the gene whose quantification is shown, or putting the container to sleep, leaves the analysis pane.
TEST_F(RelQuantContainerTest, DeletionAndSleepLeaveOnlyTheAnalysisPane) {
    TRelQuantAnalysis* a = Initialised();
    TRelQuantContainer* c = Open(a);
    TRelQuantAnalysisPane* pane = AnalysisPane();
    ASSERT_TRUE(pane);
    c->HandleShowAbsQuant(pane, a->GetData()->GetData(0)->GetQuant().get());
    ASSERT_EQ(c->PaneManager()->GetPaneCount(), 2);
    // Sleep closes the quantification's pane and reaches the analysis pane itself, which has to
    // report that it sleeps; waking passes on in the same way.
    c->SetSleeping(true);
    EXPECT_EQ(c->PaneManager()->GetPaneCount(), 1);
    EXPECT_EQ(AnalysisPane(), pane);
    EXPECT_TRUE(pane->GetSleeping());
    c->SetSleeping(false);
    EXPECT_FALSE(pane->GetSleeping());
    // The other gene's pane stays when the first goes; its own gene's deletion takes it.
    c->HandleShowAbsQuant(pane, a->GetData()->GetData(1)->GetQuant().get());
    ASSERT_EQ(c->PaneManager()->GetPaneCount(), 2);
    Intf<BaseStore::IEMRoot> gene = Rtl::As<BaseStore::IEMRoot>(a->GetData()->GetData(1));
    // Sends the notice of a deletion through the analysis' root, which is what the container
    // reacts to; the test does not take the gene out of the data itself.
    a->AsEMRoot()->Modified(gene.get(), "", BaseStore::mtDeleted);
    EXPECT_EQ(c->PaneManager()->GetPaneCount(), 1);
    EXPECT_EQ(AnalysisPane(), pane);
}

} // namespace RelQuantAnalysisPaneTests
