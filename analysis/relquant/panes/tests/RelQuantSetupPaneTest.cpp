// The relative quantification's setup pane offscreen on set-ups of experiments of the analysis tests, with the
// quantification types of the real second-derivative service (its setup pane stood in by one of a size the test
// picks): the form, loading, the embedded settings, clicks, the transfer with 7124, both closing refusals; and the
// external reference's summary reading (subsets for analysis, quantification programs, 7001).

#include "analysis/relquant/panes/fQuantSetupContainer.h"
#include "analysis/relquant/panes/fRQExternalRef.h"
#include "analysis/relquant/panes/fRelQuantSetup.h"
#include "analysis/relquant/panes/fSampleEditorWorkflowRelQuant.h"

#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "model/samples/impZDSampleInfo.h"
#include "ui/charts/uSelectionList.h"
#include "ui/shell/samples/uEMTableBroker.h"
#include <QLineEdit>
#include "app/basepanes/bpControls.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/testsupport/ErrorNo.h"
#include "foundation/testsupport/ServiceHarness.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/shell/uPaneFactory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace RelQuantPanesTests {

using namespace RelQuantPanes;
using namespace RelQuantModel;
using AnalysisKit::TKitExperiment;
using RelQuantPanes::TRelQuantSetup;
using BaseStore::IEMRoot;
using Rtl::Intf;

// ---- The summary of a stored experiment

std::string Subset(const std::string& name, const char* forAnalysis) {
    // Both arguments go into the XML unescaped, so a name must not contain markup characters such
    // as < or &.
    return "<Subset><prop name=\"name\">" + name + "</prop><prop name=\"ForAnalysis\">" + forAnalysis + "</prop></Subset>";
}
std::string Program(const std::string& name, const char* mode) {
    return "<obj name=\"item\"><prop name=\"name\">" + name + "</prop><prop name=\"AnalysisMode\">" + mode +
           "</prop></obj>";
}
// Two empty arguments still give a well-formed document with an empty Subsets element and an empty
// program list. The declaration and the comment ahead of the root make the reader find the
// Experiment element past other nodes.
std::string Summary(const std::string& subsets, const std::string& programs) {
    return "<?xml version=\"1.0\"?>\n<!-- stored -->\n<Experiment><Subsets>" + subsets +
           "</Subsets><run><obj name=\"Protocol\"><obj name=\"Programs\"><list name=\"emlist\">" + programs +
           "</list></obj></obj></run></Experiment>";
}
// Turns the items into pairs, which gtest can compare with the expected lists and print when they
// differ.
std::vector<std::pair<std::string, std::int32_t>> Items(const std::vector<fRQExternalRef::TSummaryItem>& items) {
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (const auto& item : items) out.emplace_back(item.Text, item.Index);
    return out;
}

// An item's index is its position among all nodes, counted before the filter. With "All" left out,
// "Genes" is still 1, and "Amplify" after a melting program is 1 as well, so the index can be used
// on the stored list directly.
TEST(RelQuantExternalRefSummary, SubsetsForAnalysisAndQuantificationProgramsKeepTheirIndexInTheNodeList) {
    using List = std::vector<std::pair<std::string, std::int32_t>>;
    struct TCase {
        const char* Name;
        std::string Subsets, Programs;
        List ExpectedSubsets, ExpectedPrograms;
    };
    // Each case is built with the helpers above. The third one shows that the comparison is
    // literal: "true", a 1 with a leading blank and a lower-case mode are all turned down.
    const TCase cases[] = {
        {"only the second subset is for analysis", Subset("All", "0") + Subset("Genes", "1"),
         Program("Cycling", "Quantification"), {{"Genes", 1}}, {{"Cycling", 0}}},
        {"melting programs are left out", Subset("All", "1"),
         Program("Melt", "Melting Curve") + Program("Amplify", "Quantification"), {{"All", 0}}, {{"Amplify", 1}}},
        {"the text must be exactly 1 and the mode exactly Quantification", Subset("A", "true") + Subset("B", " 1"),
         Program("P", "quantification"), {}, {}},
        {"nothing stored", "", "", {}, {}},
    };
    for (const TCase& c : cases) {
        // Fresh vectors for each case keep the items of one summary out of the comparison of the
        // next.
        std::vector<fRQExternalRef::TSummaryItem> subsets, programs;
        fRQExternalRef::ReadSummary(Summary(c.Subsets, c.Programs), subsets, programs);
        EXPECT_EQ(Items(subsets), c.ExpectedSubsets) << c.Name;
        EXPECT_EQ(Items(programs), c.ExpectedPrograms) << c.Name;
    }
}

TEST(RelQuantExternalRefSummary, ASummaryThatIsNoXmlRaises7001WithSevenLinesOfTheParseError) {
    std::vector<fRQExternalRef::TSummaryItem> subsets, programs;
    // The third line opens Subset but closes Subsets, so the parser meets the mismatch there. The
    // line and text expectations below depend on this layout.
    const std::string broken = "<Experiment>\n  <Subsets>\n  <Subset></Subsets>\n</Experiment>";
    try {
        fRQExternalRef::ReadSummary(broken, subsets, programs);
        ADD_FAILURE() << "no error";
    } catch (const ESummaryParser& e) {
        EXPECT_EQ(e.ErrorNo(), 7001u);
        EXPECT_EQ(e.Severity(), BaseRuntime::NelkoES_Warning);
        const std::string text = e.Message();
        std::vector<std::string> lines;
        // Splits at each CR LF and takes the rest after the last one as a line too, so six
        // separators give the seven lines expected. A trailing separator would add an empty eighth
        // line.
        for (std::size_t start = 0;;) {
            const std::size_t cut = text.find("\r\n", start);
            lines.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
            if (cut == std::string::npos) break;
            start = cut + 2;
        }
        ASSERT_EQ(lines.size(), 7u) << text;
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test. The number after the prefix is libxml2's, so it is merely required not to be 0.
        EXPECT_EQ(lines[0].rfind("Error code ", 0), 0u);
        EXPECT_NE(lines[0], "Error code 0") << "libxml2's own code";
        EXPECT_EQ(lines[1], "URL: ");
        EXPECT_NE(lines[2].find("Subset"), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "srcText:   <Subset></Subsets>") << "the failing line";
        EXPECT_EQ(lines[4], "Line: 3");
        // The column is read back from the message instead of being fixed here, because where in
        // the line the mismatch is reported is up to the parser.
        const int column = std::stoi(lines[5].substr(std::string("LinePos: ").size()));
        // The offset expected below follows from this column. The first two lines take 13 and 12
        // bytes with their line ends, so the third starts at 25, and a column of 12 would give 25
        // + 12 - 1 = 36.
        EXPECT_GT(column, 0);
        // The byte offset is the line's start plus the column less one.
        EXPECT_EQ(lines[6], "FilePos: " + std::to_string(broken.find("  <Subset>") + static_cast<std::size_t>(column) - 1));
    }
}

// ---- The setup pane

// Stands in for the subordinate type's setup pane with the size the test gives.
class TSizedSetupPane : public BasePanes::TExpChildPane, public BaseAppViews::ISetupInfoPane {
    TN_CLASS(TSizedSetupPane, BasePanes::TExpChildPane, BaseAppViews::ISetupInfoPane)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildPane)
public:
    using BasePanes::TExpChildPane::TExpChildPane;
    // The size is static because the pane is made by the factory during loading, where a test has
    // no instance to configure. A test sets it before opening the setup pane.
    static inline int Height = 45;
    static inline int Width = 330;
    static inline int Transfers = 0;
    bool GetAllowEdit() override { return FAllowEdit; }
    void SetAllowEdit(bool value) override { FAllowEdit = value; }
    std::int32_t GetRequestedHeight() override { return Height; }
    std::int32_t GetRequestedWidth() override { return Width; }
    // The qualified call runs the base version directly. An unqualified one would dispatch back to
    // this override and recurse without end.
    void EvaluateAccessRights() override { BasePanes::TExpChildPane::EvaluateAccessRights(); }
    void RefreshPane() override { BasePanes::TExpChildPane::RefreshPane(); }
    void TransferFromObject() override { BasePanes::TExpChildPane::TransferFromObject(); }
    // Writes nothing to the model, so a value that arrives in the subordinate setup during a test
    // was not put there by this pane.
    void TransferToObject() override { ++Transfers; }
    bool PaneCloseQuery() override { return true; }
    void PaneRemoteControllerChanged(Rtl::IInterface*, Rtl::IInterface*) override {}
    void PaneActivating() override {}
    Rtl::TObject* GetPaneObject() override { return this; }
    Rtl::Intf<IEMRoot> GetModelObject() override { return GetEMRoot(); }
    void SetModelObject(IEMRoot* object) override { SetEMRoot(object); }

private:
    bool FAllowEdit = true;
};

namespace {
// The registration runs at static initialisation, before any test. Its key equals the class name
// of the subordinate setup object, which is how a container comes to this pane for that setup.
const BaseViews::TPaneClassRegistrar RegisterSizedPane(UiKit::ComponentClass<TSizedSetupPane>(), "2ndDerivSetup",
                                                       "Sized");
} // namespace

// Gives each test a loaded schema and helpers that build an experiment, a setup on it and the pane
// showing that setup. Experiments and setups made by the helpers are kept until TearDown, so a
// test may work with plain pointers to them.
class RelQuantSetupPane : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        // The loading order counts: the schema comes first, then the experiment model, then the
        // quantification service, and AfterLoad runs once all of them are there.
        Framework.Load("Schema");
        ASSERT_TRUE(Framework.Load("KORAL_Experiment_Model"));
        // Referring to both classes here keeps their code linked into the test program and touches
        // their class objects before the service is loaded by name.
        ASSERT_NE(&AbsQuantModel::TTN3AbsQuantService::StaticClass(), nullptr);
        ASSERT_NE(&RelQuantModel::TRelQuantSetup::StaticClass(), nullptr);
        ASSERT_TRUE(Framework.Load("KORAL_TN3AbsQuantService"));
        Framework.Manager->AfterLoad();
        // Static values outlive a test. Resetting them keeps a size set by the embedding test from
        // reaching the next one, even when that test stops halfway at an assertion.
        TSizedSetupPane::Height = 45;
        TSizedSetupPane::Width = 330;
        TSizedSetupPane::Transfers = 0;
    }
    // The pane goes first, while the setup it shows is still held. Pending calls are then run in
    // several rounds, since one call may queue another, and the setups are released before the
    // experiments they were initialised with.
    void TearDown() override {
        if (Pane) Pane->Free();
        for (int i = 0; i < 5; ++i) Core::processPending();
        QApplication::processEvents();
        Setups.clear();
        Experiments.clear();
    }
    TKitExperiment* NewExperiment() {
        Intf<IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("AnlsKitExperiment", nullptr, "Run");
        auto* e = dynamic_cast<TKitExperiment*>(root->GetObject());
        // Every program is made a quantification program, so the program numbers 0 and 1 used by
        // the tests both stand for that mode.
        for (auto& program : e->Run()->Programs) program->Mode = "Quantification";
        // The stored reference keeps the experiment alive after this method returns the plain
        // pointer.
        Experiments.push_back(root);
        return e;
    }
    Intf<IRelQuantSetup> NewSetup(TKitExperiment* e) {
        Intf<IRelQuantSetup> setup =
            Rtl::As<IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        // The type is looked up by the name of the second-derivative service, so this works only
        // after SetUp has loaded that service.
        Intf<BaseModel::IAnalysisType> type = BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
            AbsQuantModel::TTN3AbsQuantService::AnalysisName);
        // The cast goes through IEMExperiment first, which settles which interface base of the
        // experiment is passed on. Subset and program number are set after Initialize, once the
        // setup has its experiment and type.
        setup->Initialize(static_cast<Rtl::IInterface*>(static_cast<BaseModel::IEMExperiment*>(e)), type.get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Setups.push_back(setup);
        return setup;
    }
    // Makes the pane on the first call and reuses it afterwards. A pointer to the pane therefore
    // stays good across calls within a test, but its buttons and containers are made anew by each
    // load and must be fetched again.
    TRelQuantSetup* Open(IRelQuantSetup* setup) {
        if (!Pane) {
            BaseViews::IViPane* made = BaseViews::PaneFactory().CreatePane(nullptr, SetupPaneKey, "");
            Pane = dynamic_cast<TRelQuantSetup*>(made);
            // Covers both a factory that made nothing and one that made a pane of another class,
            // since the cast gives null for either.
            if (!Pane) return nullptr;
            Pane->SetBounds(0, 0, 440, 480);
        }
        // The same object again is no change: the pane is emptied first so that it loads anew.
        Pane->SetModelObject(nullptr);
        // The temporary interface reference lives until the end of this statement, so the object
        // is held for the whole call.
        Pane->SetModelObject(Rtl::As<IEMRoot>(Intf<IRelQuantSetup>(setup)).get());
        return Pane;
    }
    // Saves a picture below the working directory for looking at. No expectation compares it, so a
    // changed look does not fail a test.
    static void Shot(QWidget* widget, const std::string& name) {
        const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "relquantpanes";
        std::filesystem::create_directories(folder);
        widget->grab().save(QString::fromStdString((folder / name).string()));
    }
    // Declared first and so destroyed last, after the references to setups and experiments in the
    // members below.
    TnTest::TServiceHarness Framework;
    std::vector<Intf<IEMRoot>> Experiments;
    std::vector<Intf<IRelQuantSetup>> Setups;
    // A plain pointer filled by Open on first use. The fixture frees it in TearDown, and it is
    // still null in a test that opened no pane.
    TRelQuantSetup* Pane = nullptr;
};

TEST_F(RelQuantSetupPane, TheFormIsRegisteredAsRelQuantAndAsksForItsHeightOnly) {
    BaseViews::TPaneClassRec* rec = BaseViews::PaneFactory().PaneClasses().Find(SetupPaneKey);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Caption, "Rel Quant");
    TRelQuantSetup* pane = Open(NewSetup(NewExperiment()).get());
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->pnlTitle->Visible());
    // The boxes are listed from top to bottom, because the loop below measures each against the
    // one before it.
    const std::pair<UiKit::TGroupBox*, const char*> boxes[] = {
        {pane->AbsQuantTypeGroupBox, "Abs Quant Type"},
        {pane->CreateByGroupBox, "Surbordinate Abs Quant Analysis"},
        {pane->ReferenceGroupBox, "Reference Analysis"},
        {pane->PairingGroupBox, "Pairing Rule"},
        {pane->StandardGroupBox, "Default Standard Curve Settings"},
    };
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        EXPECT_EQ(boxes[i].first->Caption(), boxes[i].second);
        if (i > 0) {
            // Each box starts one pixel below the end of its predecessor: one at top 10 with
            // height 50 puts the next at 61.
            EXPECT_EQ(boxes[i].first->Top(), boxes[i - 1].first->Top() + boxes[i - 1].first->Height() + 1) << i;
        }
    }
    const std::pair<BasePanes::TRadioButton*, const char*> radios[] = {
        {pane->rbByTarget, "Create by Target Name"}, {pane->rbByFilterCombination, "Create by Filter Combination"},
        {pane->rbInRun, "Create In-Run"}, {pane->rbExternal, "Select External"}, {pane->rbOneToOne, "One To One"},
        {pane->rbAllToMean, "All To Mean"}, {pane->rbAllToAll, "All To All"}, {pane->rbMeanToAll, "Mean To All"},
        {pane->rbStdEff, "always use efficiency"},
        {pane->rbStdExt, "allow external standards with matching target name"},
    };
    for (const auto& [radio, caption] : radios) EXPECT_EQ(radio->Caption(), caption);
    EXPECT_EQ(pane->lblByTarget->Caption(), "- Create one analysis for each target name");
    EXPECT_EQ(pane->lblByFilterCombination->Caption(), "- Create one analysis for each filter combination");
    EXPECT_EQ(pane->lblStandardNote->Caption(), "When there are no In-Run standards for a target name:");
    EXPECT_EQ(pane->btnExtRef->Caption(), "...");
    EXPECT_EQ(pane->btnExtRef->Widget()->toolTip().toStdString(), "Select reference experiment");
    // Both values go in as the proposed size and come back as the wanted one. The height starts at
    // 0 to show that the pane fills it in, while the width of 377 must return untouched.
    int height = 0, width = 377;
    Intf<BaseViews::IViPane> asPane(static_cast<BaseViews::IViPane*>(pane));
    Rtl::Supports<BaseViews::ISizePane>(asPane)->RequestedSize(height, width);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(width, 377) << "the width stays as proposed";
    ASSERT_TRUE(Rtl::Supports<AnalysisPanes::IAnlsSetupPane>(asPane));
}

// The three lists run in parallel: button, container and setup at one index belong to the same
// quantification type. SetUp loads a single such service, hence one entry in each.
TEST_F(RelQuantSetupPane, LoadingShowsOneButtonPerValidTypeWithItsEmbeddedSettingsAndTheSetupsChoices) {
    Intf<IRelQuantSetup> setup = NewSetup(NewExperiment());
    TRelQuantSetup* pane = Open(setup.get());
    ASSERT_EQ(pane->AnalysisButtons().size(), 1u);
    ASSERT_EQ(pane->SetupContainers().size(), 1u);
    ASSERT_EQ(pane->SetupInfos().size(), 1u);
    BasePanes::TRadioButton* button = pane->AnalysisButtons()[0];
    TQuantSetupContainer* container = pane->SetupContainers()[0];
    EXPECT_EQ(button->Caption(), setup->GetAnalysisType()->GetAnalysisClass()->GetDescription());
    // The tag counts from 1 while the number in the container's name counts from 0, so the first
    // type has tag 1 and "ContainerForAnalysis0".
    EXPECT_EQ(button->Tag, 1);
    EXPECT_EQ(button->Left(), 29);
    EXPECT_EQ(button->Top(), 20);
    EXPECT_TRUE(button->Checked()) << "the setup's type";
    EXPECT_EQ(container->Name(), "ContainerForAnalysis0");
    EXPECT_EQ(container->Left(), 79);
    // The container sits directly under its button. With a button 17 high it starts at 37, and at
    // a height of 45 the group box below must be 37 + 45 + 8 = 90 high.
    EXPECT_EQ(container->Top(), 20 + button->Height());
    EXPECT_TRUE(container->GetAllowEdit());
    EXPECT_TRUE(container->Embedded());
    EXPECT_FALSE(container->btnSetup->Visible());
    EXPECT_EQ(container->Width(), 330);
    EXPECT_EQ(container->Height(), 45);
    EXPECT_EQ(pane->AbsQuantTypeGroupBox->Height(), container->Top() + container->Height() + 8);
    EXPECT_EQ(Rtl::As<IEMRoot>(pane->SetupInfos()[0])->GetObjectClass()->GetName(), "2ndDerivSetup");
    // A new setup: by target, in-run (not set), all to mean, efficiency.
    EXPECT_TRUE(pane->rbByTarget->Checked());
    EXPECT_FALSE(pane->rbByFilterCombination->Checked());
    EXPECT_TRUE(pane->rbInRun->Checked());
    // The button for choosing a reference experiment is usable only while the external reference
    // is selected. The clicks further down switch it both ways.
    EXPECT_FALSE(pane->btnExtRef->Enabled());
    EXPECT_TRUE(pane->rbAllToMean->Checked());
    EXPECT_TRUE(pane->rbStdEff->Checked());
    Shot(pane->Widget(), "setup.png");

    // Loading again frees the old buttons and containers.
    setup->SetMultiTarget(false);
    setup->SetReferenceType(rtExternal);
    setup->SetUseExternalStdCurve(true);
    Open(setup.get());
    // One button and one container make two controls. If the first load's pair had stayed behind
    // there would be four.
    ASSERT_EQ(pane->AbsQuantTypeGroupBox->ControlCount(), 2);
    EXPECT_EQ(pane->AbsQuantTypeGroupBox->Controls(0), pane->AnalysisButtons()[0]);
    EXPECT_TRUE(pane->rbByFilterCombination->Checked());
    EXPECT_TRUE(pane->rbExternal->Checked());
    EXPECT_TRUE(pane->btnExtRef->Enabled());
    EXPECT_TRUE(pane->rbStdExt->Checked());
    EXPECT_FALSE(pane->rbStdEff->Checked());
    pane->rbInRun->Click();
    EXPECT_FALSE(pane->btnExtRef->Enabled());
    pane->rbExternal->Click();
    EXPECT_TRUE(pane->btnExtRef->Enabled());
    pane->rbByTarget->Click();
    // Allowing external standards by target name is tied to creating by target: choosing the
    // filter combination disables the button, though it does not clear its check.
    EXPECT_TRUE(pane->rbStdExt->Enabled());
    pane->rbByFilterCombination->Click();
    EXPECT_FALSE(pane->rbStdExt->Enabled());

    // Each pairing rule checks its button; prNotSet one to one, prNone none.
    const std::pair<TPairingRule, BasePanes::TRadioButton*> rules[] = {
        {prOneToOne, pane->rbOneToOne}, {prAllToAll, pane->rbAllToAll}, {prAllToMean, pane->rbAllToMean},
        {prMeanToAll, pane->rbMeanToAll}, {prNotSet, pane->rbOneToOne}, {prNone, nullptr}};
    // For prNone the expected button is null, which equals none of the four, so all of them must
    // be unchecked. prNotSet is displayed as one to one.
    for (const auto& [rule, checked] : rules) {
        setup->SetPairingRule(rule);
        Open(setup.get());
        for (BasePanes::TRadioButton* b : {pane->rbOneToOne, pane->rbAllToAll, pane->rbAllToMean, pane->rbMeanToAll})
            EXPECT_EQ(b->Checked(), b == checked) << rule << " " << b->Caption();
    }
}

TEST_F(RelQuantSetupPane, ATypeNotAmongTheValidOnesLeavesEveryButtonUncheckedAndAClickChoosesIt) {
    Intf<IRelQuantSetup> setup = NewSetup(NewExperiment());
    // Clearing the type after initialisation leaves a setup that matches no button, so the pane
    // loads with nothing chosen and the container locked.
    setup->SetAnalysisType(nullptr);
    TRelQuantSetup* pane = Open(setup.get());
    ASSERT_EQ(pane->AnalysisButtons().size(), 1u);
    EXPECT_FALSE(pane->AnalysisButtons()[0]->Checked());
    EXPECT_FALSE(pane->SetupContainers()[0]->GetAllowEdit());
    // The old text shows that CanClose sets the reason itself. It must hold the refusal here and
    // be emptied once closing is allowed.
    std::string reason = "stale";
    EXPECT_FALSE(pane->CanClose(reason));
    EXPECT_EQ(reason, "Analysis type not assigned.");
    EXPECT_FALSE(pane->OkToClose());
    // The click writes the type into the setup at once. No transfer is called before the setup is
    // asked for it.
    pane->AnalysisButtons()[0]->Click();
    EXPECT_TRUE(pane->SetupContainers()[0]->GetAllowEdit());
    ASSERT_TRUE(setup->GetAnalysisType());
    EXPECT_EQ(setup->GetAnalysisType()->GetAnalysisClass()->GetName(), AbsQuantModel::TTN3AbsQuantService::AnalysisName);
    EXPECT_TRUE(pane->CanClose(reason));
    EXPECT_EQ(reason, "");
}

// Both limits are inclusive: 60 by 350 is still embedded, and one pixel more in either direction
// is enough to refuse. The container then measures 155 by 60 and offers a button instead of the
// pane.
TEST_F(RelQuantSetupPane, APaneHigherThanSixtyOrWiderThan350IsNotEmbedded) {
    struct TCase {
        int Height, Width;
        bool Embedded;
    };
    const TCase cases[] = {{60, 350, true}, {61, 350, false}, {60, 351, false}, {45, 330, true}};
    for (const TCase& c : cases) {
        // The size must be set before Open, because the container decides about embedding while
        // the setup is loaded.
        TSizedSetupPane::Height = c.Height;
        TSizedSetupPane::Width = c.Width;
        TRelQuantSetup* pane = Open(NewSetup(NewExperiment()).get());
        TQuantSetupContainer* container = pane->SetupContainers().at(0);
        EXPECT_EQ(container->Embedded(), c.Embedded) << c.Height << "x" << c.Width;
        EXPECT_EQ(container->btnSetup->Visible(), !c.Embedded);
        EXPECT_EQ(container->Width(), c.Embedded ? c.Width : 155);
        EXPECT_EQ(container->Height(), c.Embedded ? c.Height : 60);
        ASSERT_TRUE(container->GetSetupPane()) << "the pane is kept either way";
        if (!c.Embedded) {
            EXPECT_EQ(container->btnSetup->Caption(), "Analysis Settings");
            Shot(pane->Widget(), "setup-button.png");
        }
    }
    // Without a setup, or without a pane for its class, the container shrinks away.
    TQuantSetupContainer* container = Pane->SetupContainers().at(0);
    // The last case left an embedded pane in this container, so dropping its setup must remove the
    // pane and bring the size from 330 by 45 down to nothing.
    container->SetSetupInfo(nullptr);
    EXPECT_FALSE(container->GetSetupPane());
    EXPECT_FALSE(container->btnSetup->Visible());
    EXPECT_EQ(container->Width(), 0);
    EXPECT_EQ(container->Height(), 0);
}

TEST_F(RelQuantSetupPane, TheTransferWritesTheChoicesAndAMissingPairingRuleIs7124) {
    TKitExperiment* e = NewExperiment();
    Intf<IRelQuantSetup> setup = NewSetup(e);
    TRelQuantSetup* pane = Open(setup.get());
    // This click has to come before the one on the filter combination, which disables the button.
    // The check survives the disabling, and the transfer still writes it as true.
    pane->rbStdExt->Click();
    pane->rbByFilterCombination->Click();
    pane->rbInRun->Click();
    pane->rbMeanToAll->Click();
    pane->TransferToObject();
    EXPECT_FALSE(setup->GetMultiTarget());
    EXPECT_EQ(setup->GetReferenceType(), rtInternal);
    EXPECT_EQ(setup->GetPairingRule(), prMeanToAll);
    EXPECT_TRUE(setup->GetUseExternalStdCurve());
    const std::pair<BasePanes::TRadioButton*, TPairingRule> rules[] = {
        {pane->rbOneToOne, prOneToOne}, {pane->rbAllToAll, prAllToAll}, {pane->rbAllToMean, prAllToMean}};
    // Mean to all was covered by the first transfer; the loop takes the other three rules, each of
    // which replaces the one written before.
    for (const auto& [button, rule] : rules) {
        button->Click();
        pane->TransferToObject();
        EXPECT_EQ(setup->GetPairingRule(), rule);
    }
    // The subordinate type's setup takes the frame's values over.
    Intf<AnalysisModel::IProgramSetupInfo> own = setup->GetAnalysisSetup();
    ASSERT_TRUE(own);
    // The change is made on the pane's setup for the type and is looked for in the relative
    // setup's own. The 1 differs from the program 0 chosen by NewSetup.
    pane->SetupInfos()[0]->SetProgramNo(1);
    pane->TransferToObject();
    EXPECT_EQ(own->GetProgramNo(), 1);

    // External without a choice: no reference data; closing is refused.
    pane->rbExternal->Click();
    std::string reason;
    // The setup still says internal from the last transfer, so this refusal comes from the state
    // of the buttons and not from the model.
    EXPECT_FALSE(pane->CanClose(reason));
    EXPECT_EQ(reason, "Must select External references.");
    // The transfer itself does not refuse a missing choice. It writes the external type with empty
    // data and subset and -1 as the program number.
    pane->TransferToObject();
    EXPECT_EQ(setup->GetReferenceType(), rtExternal);
    EXPECT_FALSE(setup->GetReferenceData());
    EXPECT_FALSE(setup->GetReferenceSubset());
    EXPECT_EQ(setup->GetReferenceProgramNo(), -1);
    // Neither pairing button: 7124, a warning.
    for (BasePanes::TRadioButton* b : {pane->rbOneToOne, pane->rbAllToAll, pane->rbAllToMean, pane->rbMeanToAll})
        b->SetChecked(false);
    try {
        // With all four pairing buttons unchecked there is no rule to write, so the transfer
        // throws instead of keeping the old one silently.
        pane->TransferToObject();
        ADD_FAILURE() << "no error";
    } catch (const AnalysisModel::EBaseAnalysis& error) {
        EXPECT_EQ(error.ErrorNo(), 7124u);
        EXPECT_EQ(error.Message(), "Pairing Rule not set.");
        EXPECT_EQ(error.Severity(), BaseRuntime::NelkoES_Warning);
    }
}

TEST_F(RelQuantSetupPane, OkToCloseTransfersAndAnswersTheSetupsValidity) {
    Intf<IRelQuantSetup> setup = NewSetup(NewExperiment());
    TRelQuantSetup* pane = Open(setup.get());
    pane->rbAllToAll->Click();
    EXPECT_TRUE(pane->OkToClose());
    EXPECT_EQ(setup->GetPairingRule(), prAllToAll) << "transferred";
    EXPECT_EQ(setup->GetReferenceType(), rtInternal);
    std::string reasons;
    // The result is compared with the setup's own verdict. The order in which the two sides are
    // evaluated does not matter, since the first OkToClose has already transferred the same
    // choices.
    EXPECT_EQ(pane->OkToClose(), setup->IsValid(reasons));
}

// The sample-editor workflow over three samples of a kit experiment, the relative quantification properties
// registered, all three selected and the right to edit given.
class RelQuantWorkflow : public RelQuantSetupPane {
protected:
    // The base SetUp must run first to load the schema, and the properties are registered before
    // the experiment is made, so that its samples can be asked for them by name.
    void SetUp() override {
        RelQuantSetupPane::SetUp();
        RelQuantModel::RegisterRelQuantProperties();
        TKitExperiment* e = NewExperiment();
        Info = e->GetAnlsAndSampleInfo();
        Info->SetSampleInfoCount(3);
        Selection = Rtl::New<BaseViews::TSelectionList>(nullptr);
        Source = Rtl::New<BaseViews::TAnlsInfoObjectSource>(nullptr);
        Source->SetAnalysisAndSampleInfo(Info.get());
        Source->SetShowVisibleTableSamples(true);
        Source->SetSelection(Selection);
        Flow = Rtl::New<TSampleEditorWorkflowRelQuant>();
        Flow->SetAnalysisAndSampleInfo(Info.get());
        Flow->SetAnalysisInfoObjectSource(Source);
        Flow->SetEditAll(true);
        Intf<BaseStore::IEMList> list =
            Rtl::Supports<BaseStore::IEMList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("EMList", nullptr, ""));
        // The list only refers to the samples, which belong to the experiment's sample
        // information. Ownership is switched off before they are added.
        list->SetOwnsItems(false);
        for (std::int32_t p = 0; p < 3; ++p) list->Add(Rtl::As<IEMRoot>(Info->GetSampleInfo(p)).get(), false);
        Source->SetSelectedSamples(list.get());
        Source->SetActive(true);
        // The selection has to know its three entries before SelectAll, which could otherwise
        // select nothing.
        Selection->UpdateDimensions(3, 1);
        Selection->SelectAll(BaseViews::sdAll);
    }
    // The workflow is detached from its source and freed before the source, and the source goes
    // before the selection it uses. The properties are unregistered while the base fixture still
    // holds the model.
    void TearDown() override {
        Flow->SetAnalysisInfoObjectSource(nullptr);
        Flow->Free();
        delete Source;
        delete Selection;
        Info = nullptr;
        RelQuantModel::UnregisterRelQuantProperties();
        RelQuantSetupPane::TearDown();
    }
    Intf<BaseModel::IProperty> Prop(std::int32_t position, const char* name) {
        return Info->GetSampleInfo(position)->PropertyByType(name, 0);
    }
    // QLineEdit sends textEdited only for typing by a user, not for setText. The signal is sent by
    // hand so that the workflow sees the text as typed.
    void Type(UiKit::TEdit* edit, const std::string& text) {
        auto* line = static_cast<QLineEdit*>(edit->Widget());
        line->setText(QString::fromStdString(text));
        Q_EMIT line->textEdited(line->text());
    }
    Intf<BaseModel::IAnlsAndSampleInfo> Info;
    BaseViews::TSelectionList* Selection = nullptr;
    BaseViews::TAnlsInfoObjectSource* Source = nullptr;
    TSampleEditorWorkflowRelQuant* Flow = nullptr;
};

TEST_F(RelQuantWorkflow, AnEfficiencyThatIsNoNumberChangesNoSampleAndTheEditShowsTheCommonValueAgain) {
    ASSERT_TRUE(Prop(0, "Efficiency"));
    Type(Flow->editEfficiency, "1.9");
    EXPECT_TRUE(Flow->EfficiencyTyped());
    Flow->DoEfficiencyEntered();
    // The text is taken from a sample's property instead of being written as "1.9", so the test
    // does not depend on how the number is formatted.
    const std::string common = Prop(0, "Efficiency")->GetAsString();
    for (std::int32_t p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(Rtl::As<RelQuantModel::IRelQuantEfficiencyProperty>(Prop(p, "Efficiency"))->GetEfficiency(), 1.9) << p;
    }
    EXPECT_EQ(Flow->editEfficiency->Text(), common);
    EXPECT_FALSE(Flow->EfficiencyTyped());
    Type(Flow->editEfficiency, "abc");
    // "abc" gives no number, so nothing is written: the samples and LastEfficiency stay at 1.9 and
    // the edit falls back to the common text.
    Flow->DoEfficiencyEntered();
    for (std::int32_t p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(Rtl::As<RelQuantModel::IRelQuantEfficiencyProperty>(Prop(p, "Efficiency"))->GetEfficiency(), 1.9) << p;
    }
    EXPECT_EQ(Flow->editEfficiency->Text(), common);
    EXPECT_DOUBLE_EQ(Flow->LastEfficiency(), 1.9);
}

TEST_F(RelQuantWorkflow, MixedTargetTypesLeaveEveryButtonUncheckedAndOneTypeChecksItsButton) {
    ASSERT_TRUE(Prop(0, "Target Type"));
    Flow->SetTargetType(RelQuantModel::dtReference);
    Flow->refreshDataValues();
    EXPECT_TRUE(Flow->rbReference->Checked());
    EXPECT_FALSE(Flow->tbTarget->Checked());
    EXPECT_FALSE(Flow->rbUnassigned->Checked());
    // Changing one sample directly gives two references and one target. As this bypasses the
    // workflow, the buttons follow only after refreshDataValues.
    Rtl::As<RelQuantModel::IRelQuantTargetTypeProperty>(Prop(1, "Target Type"))->SetTargetType(RelQuantModel::dtTarget);
    Flow->refreshDataValues();
    for (BasePanes::TRadioButton* button : {Flow->tbTarget, Flow->rbReference, Flow->rbUnassigned}) {
        EXPECT_FALSE(button->Checked()) << button->Caption();
    }
    // The name is entered while the target types are still mixed, and it must reach all three
    // samples even so.
    Type(Flow->editTargetName, "GAPDH");
    Flow->DoTargetNameEntered();
    for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(Prop(p, "Target Name")->GetAsString(), "GAPDH") << p;
    EXPECT_EQ(Flow->editTargetName->Text(), "GAPDH");
    EXPECT_FALSE(Flow->TargetNameTyped());
}

TEST_F(RelQuantWorkflow, TheListsPutTheCombinedTypeInPlaceOfTheQuantificationTypeAndTheTargetName) {
    // A missing list gives an empty vector, so a null result shows up as a failed comparison and
    // not as a crash.
    auto names = [](Intf<BaseModel::IPropertyTypeList> list) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetItems(i)->GetName());
        return out;
    };
    const std::string combined = RelQuantModel::CombinedColumnName;
    // The quantification workflow's lists over the same samples, changed as the relative one changes them.
    Rtl::TOwned<QuantPanes::TSampleEditorWorkflowQuant> quant(Rtl::New<QuantPanes::TSampleEditorWorkflowQuant>());
    quant->SetAnalysisAndSampleInfo(Info.get());
    // The expected order is derived from the plain quantification workflow and so follows later
    // changes there. With S for the sample type, S, A, B becomes the combined type, A, "Target
    // Name", B.
    std::vector<std::string> expected = names(quant->GetDesiredFilterPropertyTypes());
    std::erase(expected, std::string("Quantification Sample Type"));
    expected.insert(expected.begin(), combined);
    // Inserting before the last entry needs a list that is not empty, which the combined type
    // added just above ensures.
    expected.insert(expected.end() - 1, "Target Name");
    const std::vector<std::string> filter = names(Flow->GetDesiredFilterPropertyTypes());
    EXPECT_EQ(filter, expected);
    const std::vector<std::string> selector = names(Flow->GetDesiredSelectorPropertyTypes());
    ASSERT_FALSE(selector.empty());
    // In the selector the target name comes last, unlike in the filter, where it is last but one.
    EXPECT_EQ(selector.back(), "Target Name");
    const std::vector<std::string> table = names(Flow->GetDesiredTablePropertyTypes());
    for (const auto* list : {&filter, &selector, &table}) {
        EXPECT_EQ(std::count(list->begin(), list->end(), "Quantification Sample Type"), 0);
        EXPECT_EQ(std::count(list->begin(), list->end(), combined), 1);
    }
    EXPECT_EQ(std::count(table.begin(), table.end(), "Target Name"), 1);
    EXPECT_EQ(std::count(table.begin(), table.end(), "Efficiency"), 1);
    auto order = [](const char* name) {
        return Rtl::As<BaseModel::ISamplePropertyType>(SchemaSampleType(name));
    };
    // The neighbouring order is checked only where the reference column has one other than 0. A
    // concentration at 5 would put the combined column at 4.
    if (order("Concentration")->GetTableOrder() != 0) {
        EXPECT_EQ(order(RelQuantModel::CombinedColumnName)->GetTableOrder(), order("Concentration")->GetTableOrder() - 1);
    }
    if (order("Efficiency")->GetTableOrder() != 0) {
        EXPECT_EQ(order("Target Name")->GetTableOrder(), order("Efficiency")->GetTableOrder() - 1);
    }
}

TEST_F(RelQuantWorkflow, WithoutTheEditRightTheGroupIsDisabledAndBothEditsReadOnly) {
    // Starting without the right and then granting it shows that the controls also come back, not
    // just that they can be locked.
    for (bool may : {false, true}) {
        Flow->SetEditAll(may);
        // The edit flag is set first, so that the controls are brought up to date with its new
        // value.
        Flow->RightsChanged();
        EXPECT_EQ(Flow->gbGeneTarget->Enabled(), may);
        for (UiKit::TEdit* edit : {Flow->editTargetName, Flow->editEfficiency}) {
            EXPECT_EQ(edit->Enabled(), may);
            EXPECT_EQ(edit->ReadOnly(), !may);
        }
    }
}

} // namespace RelQuantPanesTests
