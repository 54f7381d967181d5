// The user-defined analysis's grid offscreen over analyses of the analysis tests' family: grid columns added,
// renamed and freed with the analysis's columns, values typed into cells kept by the samples under the column's
// name, an emptied cell removing its value, and the fixed columns read-only and never freed.

#include "analysis/userdef/impUsrDefAnalysis.h"
#include "analysis/userdef/views/uUsrDefComps.h"
#include "analysis/framework/testsupport/AnalysisKit.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/charts/uSelectionList.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

namespace UsrDefCompsTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace UserDefModel;
using namespace UserDefViews;
using Rtl::Intf;

// Each test starts from one experiment with four samples and one user-defined analysis, shown in a
// form where the broker fills the grid from the object source. Tests change the analysis or type
// through the broker, then check the grid and the stored sample data against each other.
class UsrDefGrid : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        ASSERT_TRUE(Framework.Load("KORAL_UserDefinedAnalysisService"));
        Framework.Manager->AfterLoad();
        TKitRun::ProgramCount = 2;
        Intf<IEMRoot> root = Service->CreateObject("AnlsKitExperiment", nullptr, "Run 1");
        auto* e = ObjectOf<TKitExperiment>(root);
        // The four samples recur in the acquisitions, in the selection's dimensions and in the
        // rows 0 to 3 that the tests use, so these numbers change together.
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(4);
        WriteKitAcquisitions(e, 4);
        // This reference keeps the experiment alive; e and Analysis are plain pointers into it and
        // hold nothing themselves.
        Experiments.push_back(root);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(TUserDefAnalysisService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        Analysis = ObjectOf<TUserDefinedAnalysis>(
            e->AddAnalysis(Schema()->FindObjectClass(TUserDefAnalysisService::AnalysisName).get(), setup.get()));

        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 640, 240);
        Grid = Rtl::New<ViewKit::TZtCUIDxTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(UiKit::alClient);
        // The form's fixed columns.
        for (auto [name, caption] : {std::pair{"dlcRotorNumber", "Pos"}, std::pair{"dlcSampleName", "Sample Name"}}) {
            // The grid columns are added in the same order as the broker's map lines below,
            // because the broker pairs grid column and map line by index.
            UiKit::TTreeListColumn column;
            column.Name = name;
            column.Caption = caption;
            column.ReadOnly = true;
            Grid->AddColumn(column);
        }
        Selection = Rtl::New<BaseViews::TSelectionList>(Form);
        Selection->UpdateDimensions(4, 1);
        Selection->SelectAll(BaseViews::sdAll);
        Source = Rtl::New<TUserDefinedObjSource>(Form);
        // List, selection and analysis are all in place before the source is activated.
        Source->SetEMList(Rtl::As<IEMList>(Analysis->GetSampleList()).get());
        Source->SetSelection(Selection);
        Source->SetAnalysis(Analysis);
        Source->SetActive(true);
        Broker = Rtl::New<TUsrDefTblBroker>(Form);
        // Each line reads grid column name, equals sign, property of the row's object. These two
        // never enter the broker's own list of user entries, which is what makes them fixed and
        // read-only.
        Broker->Columns = {"dlcRotorNumber=PosAsStr", "dlcSampleName=Name"};
        Broker->SetObjectSource(Source);
        Broker->SetAnalysis(Analysis);
        Broker->SetTreeList(Grid);
        // Setting the analysis on the broker only subscribes to its changes, so the first map has
        // to be built by an explicit call.
        Broker->RebuildColumnMap();
        Form->Show();
    }
    // Also runs when an ASSERT ends SetUp early, hence the check on Form. The form goes first
    // because the broker, created with the form as owner, takes its handler off the analysis while
    // being destroyed, and the analysis lives in an experiment that is released only afterwards.
    void TearDown() override {
        if (Form) Form->Free();
        for (int i = 0; i < 5; ++i) Core::processPending();
        Experiments.clear();
        Service = nullptr;
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (int i = 0; i < Grid->ColumnCount(); ++i) captions.push_back(Grid->Column(i).Caption);
        return captions;
    }
    // Gives the first match or -1. A user column's caption follows its name and its index shifts
    // when an earlier column goes, so look the index up again after a rename or delete.
    int ColumnOf(const std::string& caption) {
        for (int i = 0; i < Grid->ColumnCount(); ++i)
            if (Grid->Column(i).Caption == caption) return i;
        return -1;
    }
    // Takes an index into the analysis's sample list; it equals the grid row here because the
    // whole list is selected.
    Intf<IUserDefinedSample> SampleAt(int row) { return Rtl::As<IUserDefinedSample>(Analysis->GetSampleList()->GetSample(row)); }
    // The same channel the object source reads and writes, so direct checks on a sample see what
    // the grid stored.
    std::int32_t Channel() { return Analysis->GetChannelRatio()->GetNumeratorIndex(); }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
    std::vector<Intf<IEMRoot>> Experiments;
    TUserDefinedAnalysis* Analysis = nullptr;
    UiKit::TForm* Form = nullptr;
    ViewKit::TZtCUIDxTreeList* Grid = nullptr;
    BaseViews::TSelectionList* Selection = nullptr;
    TUserDefinedObjSource* Source = nullptr;
    TUsrDefTblBroker* Broker = nullptr;
};

// The test never asks for a rebuild: the analysis's change event alone must bring the column in.
// With two fixed columns the new one lands at index 2.
TEST_F(UsrDefGrid, AColumnAddedGetsItsGridColumnAtOnceEmptyAndEditable) {
    ASSERT_EQ(Grid->ColumnCount(), 2);
    EXPECT_EQ(Broker->GetReadOnlyColumnCount(), 2);
    Analysis->GetColumns()->Add("String");
    ASSERT_EQ(Captions(), (std::vector<std::string>{"Pos", "Sample Name", "Default column 1"}));
    const int c = ColumnOf("Default column 1");
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Broker->CellText(row, c), "") << row;
    EXPECT_FALSE(Grid->CellReadOnly(c));
    EXPECT_TRUE(Grid->CellReadOnly(0));
    EXPECT_TRUE(Grid->CellReadOnly(1));
    // The map now has three lines, one of them a user entry, so the read-only count stays at two.
    EXPECT_EQ(Broker->GetReadOnlyColumnCount(), 2);
    // A typed value is the sample's, in the numerator's channel; the grid shows it.
    ASSERT_TRUE(Broker->SetCellText(1, c, "lot 42")) << Broker->LastEditError;
    // Reads past the broker, which shows that the text reached the sample and not just the grid.
    EXPECT_EQ(SampleAt(1)->GetData("Default column 1", Channel()), "lot 42");
    EXPECT_EQ(Broker->CellText(1, c), "lot 42");
    EXPECT_EQ(Broker->CellText(0, c), "");
    // Read-only cells are drawn in the read-only colour, editable ones keep theirs.
    EXPECT_EQ(Grid->CellStyle(1, 0).Color, Grid->ReadOnlyColor);
    EXPECT_NE(Grid->CellStyle(1, c).Color, Grid->ReadOnlyColor);
    // An emptied cell removes the value.
    ASSERT_TRUE(Broker->SetCellText(1, c, ""));
    EXPECT_EQ(SampleAt(1)->GetData("Default column 1", Channel()), "");
    EXPECT_EQ(Broker->CellText(1, c), "");
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "userdef";
    std::filesystem::create_directories(folder);
    // Puts some text in the grid for the picture, which is written below the current directory;
    // the test fails if the image can't be saved.
    Broker->SetCellText(2, c, "typed");
    EXPECT_TRUE(Form->Widget()->grab().save(QString::fromStdString((folder / "userdef-grid.png").string())));
}

// Two columns are used so that the rename has a neighbour: the entry must be replaced in its own
// place, leaving the second column's caption, position and value alone.
TEST_F(UsrDefGrid, ARenamedColumnKeepsItsGridColumnAndValues) {
    Intf<IUserDefinedColumn> column = Analysis->GetColumns()->Add("String");
    Analysis->GetColumns()->Add("String");
    ASSERT_TRUE(Broker->SetCellText(0, ColumnOf("Default column 1"), "A"));
    ASSERT_TRUE(Broker->SetCellText(3, ColumnOf("Default column 2"), "B"));
    column->SetName("Lot");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Pos", "Sample Name", "Lot", "Default column 2"}));
    EXPECT_EQ(Broker->CellText(0, ColumnOf("Lot")), "A");
    EXPECT_EQ(Broker->CellText(3, ColumnOf("Default column 2")), "B");
    // Writing after the rename checks that edits go to the new name as well, not only that old
    // values are still found.
    ASSERT_TRUE(Broker->SetCellText(1, ColumnOf("Lot"), "C"));
    EXPECT_EQ(SampleAt(1)->GetData("Lot", Channel()), "C");
}

TEST_F(UsrDefGrid, DeletedColumnsLoseExactlyTheirGridColumnsAndTheFixedOnesStay) {
    for (int i = 0; i < 3; ++i) Analysis->GetColumns()->Add("String");
    ASSERT_EQ(Grid->ColumnCount(), 5);
    // The middle column goes first, so a broker that merely cut off the last grid column would
    // fail here.
    Analysis->GetColumns()->Delete(Analysis->GetColumns()->IndexOfName("Default column 2"));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Pos", "Sample Name", "Default column 1", "Default column 3"}));
    Analysis->GetColumns()->Delete(Analysis->GetColumns()->IndexOfName("Default column 1"));
    Analysis->GetColumns()->Delete(Analysis->GetColumns()->IndexOfName("Default column 3"));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Pos", "Sample Name"}));
    // Clearing the table frees the user columns only.
    Analysis->GetColumns()->Add("String");
    ASSERT_EQ(Grid->ColumnCount(), 3);
    // The analysis still has its column after this call; only the grid and the map lose it.
    Broker->ClearTable();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Pos", "Sample Name"}));
}

} // namespace UsrDefCompsTests
