// The user-defined analysis pane offscreen over analyses of the analysis tests' family: its form and tool row,
// the add and delete column dialogs answered from inside their modal loops, the automatic column width and the
// best fit of the data grid, and the panes' service.

#include "analysis/userdef/impUsrDefAnalysis.h"
#include "analysis/userdef/panes/fUserDefinedAnalysisPane.h"
#include "analysis/userdef/panes/fUsrDefColPanes.h"
#include "analysis/userdef/panes/impUsrDefCUI.h"
#include "analysis/framework/testsupport/AnalysisKit.h"
#include "analysis/ui/panes/uCUIMultiButton.h"

#include "foundation/testsupport/ServiceHarness.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace UserDefPaneTests {

using namespace AnalysisKit;
using namespace AnalysisModel;
using namespace UserDefModel;
using namespace UserDefPanes;
using Rtl::Intf;

// Work in one queue can post to the other, so both are drained in turn. The fixed number of rounds
// keeps work that reposts itself from hanging a test.
void Pump() {
    for (int i = 0; i < 5; ++i) {
        Core::processPending();
        QApplication::processEvents();
    }
}

// The open modal dialog of that class, or null.
template <class D>
D* OpenDialog() {
    // Goes from the Qt widgets back to the controls, since the pane makes its dialog itself and
    // gives the test no pointer to it. Hidden windows and dialogs that are not in a modal loop are
    // passed over.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* d = dynamic_cast<D*>(UiKit::TControl::OfWidget(w)); d && d->IsModal()) return d;
    }
    return nullptr;
}

// Runs the step inside the next dialog's modal loop; a dialog the step leaves open is cancelled, so that a failed
// check cannot hang the test.
template <class D>
void Answer(std::function<void(D*)> step) {
    // Call this before the action that opens the dialog. That action blocks until the dialog
    // closes, so the zero timer fires inside the dialog's own event loop. Pumping events in
    // between would run the step too early, with no dialog to find.
    QTimer::singleShot(0, [step] {
        D* dialog = OpenDialog<D>();
        EXPECT_NE(dialog, nullptr) << "no dialog open";
        if (dialog) step(dialog);
        // The result is still mrNone if the step returned without closing the dialog, for example
        // after a failed ASSERT, which leaves only the step's lambda.
        if (dialog && dialog->ModalResult() == BasePanes::mrNone) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->ClickCancel();
        }
    });
}

// With TN_SHOW_MS set (a person looking at the windows under a display), the window stays up that long first.
void Shot(QWidget* widget, const std::string& name) {
    if (const char* hold = std::getenv("TN_SHOW_MS")) {
        widget->window()->raise();
        // A value that is not a number reads as 0 and gives no wait. Events are processed
        // meanwhile so that the window keeps painting.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
        while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The pictures go below the current working directory, so the place depends on where the test
    // is started.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "userdef";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((folder / name).string())));
}

// An analysis of four samples and its pane, shown.
struct TUserDefPaneKit {
    // Builds an experiment with four samples and acquisitions, then adds the user-defined analysis
    // through a program setup that names its analysis type, the default sample subset and program
    // 0. The setup must be complete before AddAnalysis, which takes it as its input.
    TUserDefinedAnalysis* NewAnalysis(IEMExpModelService* service, const std::string& name) {
        Intf<IEMRoot> root = service->CreateObject("AnlsKitExperiment", nullptr, name);
        auto* e = ObjectOf<TKitExperiment>(root);
        e->GetAnlsAndSampleInfo()->SetSampleInfoCount(4);
        WriteKitAcquisitions(e, 4);
        // Keeps a reference to the experiment, as the function hands out just a plain pointer to
        // the analysis inside it.
        Experiments.push_back(root);
        Intf<IProgramSetupInfo> setup = Rtl::As<IProgramSetupInfo>(Schema()->CreateObject("ProgramSetup", nullptr, ""));
        // The inner cast picks the IInterface that is reached through IEMExperiment.
        setup->Initialize(static_cast<IInterface*>(static_cast<IEMExperiment*>(e)),
                          e->GetAnalysisTypes()->FindAnalysisType(TUserDefAnalysisService::AnalysisName).get());
        setup->SetSubset(e->SampleSubsets()->GetDefaultSubset().get());
        setup->SetProgramNo(0);
        return ObjectOf<TUserDefinedAnalysis>(
            e->AddAnalysis(Schema()->FindObjectClass(TUserDefAnalysisService::AnalysisName).get(), setup.get()));
    }
    // Replaces an open pane. The root is set before Initialize, so the pane has its analysis when
    // it sets itself up, and the widget is shown before the pane is told that it sits in a frame.
    void OpenPane(TUserDefinedAnalysis* analysis) {
        ClosePane();
        Analysis = analysis;
        Pane = Rtl::New<TUserDefinedAnalysisPane>();
        Pane->SetEMRoot(Analysis->AsEMRoot());
        Pane->Initialize();
        Pane->EvaluateAccessRights();
        QWidget* w = Pane->Widget();
        // A fixed size gives the column width checks a known amount of room.
        w->resize(1000, 560);
        w->show();
        Pane->AfterInsertIntoFrame(nullptr);
        // The sample list selects every sample, as the selector does when the samples arrive.
        Pane->SelectionList->UpdateDimensions(4, 1);
        // The grid lists selected samples, so this is what gives the tests their four rows, with
        // row numbers equal to sample numbers.
        Pane->SelectionList->SelectAll(BaseViews::sdAll);
        Pump();
    }
    // With no pane open this just pumps. The pointer is cleared before the pump, and the pump lets
    // work left over from the pane finish while the analysis is still held.
    void ClosePane() {
        if (Pane) Pane->Free();
        Pane = nullptr;
        Pump();
    }
    ViewKit::TZtCUIDxTreeList* Grid() { return Pane->dtlSampleData; }
    // In grid order: the three fixed columns first, then the user-defined ones in the order they
    // were added.
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (int i = 0; i < Grid()->ColumnCount(); ++i) captions.push_back(Grid()->Column(i).Caption);
        return captions;
    }
    int ColumnOf(const std::string& caption) {
        for (int i = 0; i < Grid()->ColumnCount(); ++i)
            if (Grid()->Column(i).Caption == caption) return i;
        // An unknown caption gives -1, which Type and Cell pass on as the column.
        return -1;
    }
    // Writes through the data broker, without opening a cell editor on the screen. The result
    // tells whether the text was accepted.
    bool Type(int row, const std::string& caption, const std::string& text) {
        return Pane->GetDataTblBroker()->SetCellText(row, ColumnOf(caption), text);
    }
    std::string Cell(int row, const std::string& caption) { return Grid()->CellText(row, ColumnOf(caption)); }
    // The Qt view inside the control, for checking the widths and the scroll range that are really
    // laid out.
    QTreeView* View() { return Grid()->Widget()->findChild<QTreeView*>(); }
    Intf<IUserDefinedColumns> Columns() { return Analysis->GetColumns(); }
    // Adds a column through the pane's add dialog.
    void AddThroughDialog(const std::string& name) {
        // The step is queued first, as Execute does not return until the dialog closes. The type
        // is left alone, because Initialize has already selected the first one.
        Answer<TUsrDefAddColPane>([name](TUsrDefAddColPane* d) {
            d->editName->SetText(name);
            EXPECT_TRUE(d->ClickOK());
        });
        EXPECT_TRUE(Pane->actAddColumn->Execute());
    }

    // These references keep the experiments alive; Analysis and Pane are plain pointers, so the
    // pane has to be closed before this list is cleared.
    std::vector<Intf<IEMRoot>> Experiments;
    TUserDefinedAnalysis* Analysis = nullptr;
    TUserDefinedAnalysisPane* Pane = nullptr;
};

class UserDefPane : public ::testing::Test, public TUserDefPaneKit {
protected:
    // The thread is marked as the main one before anything is loaded. The schema comes before the
    // services, and AfterLoad runs once they are all in.
    void SetUp() override {
        Core::setMainThread();
        Framework.Load("Schema");
        Service = Rtl::Supports<IEMExpModelService>(Framework.Load("KORAL_Experiment_Model"));
        ASSERT_TRUE(Service);
        ASSERT_TRUE(Framework.Load("KORAL_UserDefinedAnalysisService"));
        ASSERT_TRUE(Framework.Load("KORAL_UserDefined_CUI"));
        Framework.Manager->AfterLoad();
        // A static value shared by all runs, so each fixture sets it again for itself.
        TKitRun::ProgramCount = 2;
        OpenPane(NewAnalysis(Service.get(), "Run 1"));
    }
    // Goes from user to used: the pane, then the experiments it shows, then the model service that
    // made them.
    void TearDown() override {
        ClosePane();
        Experiments.clear();
        Service = nullptr;
    }

    TnTest::TServiceHarness Framework;
    Intf<IEMExpModelService> Service;
};

TEST_F(UserDefPane, TheFormHasItsPartsAndThePaneAndServiceAreRegistered) {
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Color", "Pos", "Sample Name"}));
    // The colour, position and name belong to the sample, so their cells cannot be edited here.
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(Grid()->CellReadOnly(c)) << c;
    ASSERT_EQ(Grid()->NodeCount(), 4);
    // Column 1 is the position, and the grid must show the same text as the sample source gives
    // for that sample.
    EXPECT_EQ(Grid()->CellText(2, 1), Rtl::VarToStr(Pane->SampleObjectSource()->GetValueByName(2, "PosAsStr")));
    EXPECT_EQ(Grid()->CellStyle(0, 2).Color, Grid()->ReadOnlyColor);
    // The grid shows the samples selected in the sample list.
    Pane->SelectionList->SetXItemSelected(1, false);
    Pump();
    // One of four samples is deselected, which leaves three rows; selecting it again must bring
    // the fourth back.
    EXPECT_EQ(Grid()->NodeCount(), 3);
    Pane->SelectionList->SetXItemSelected(1, true);
    Pump();
    EXPECT_EQ(Grid()->NodeCount(), 4);
    EXPECT_EQ(Pane->pnlChartHost->Caption(), "Some sort of chart goes here, maybe.");
    EXPECT_EQ(Pane->btnImportData->Caption(), "Import data");
    EXPECT_FALSE(Pane->btnImportData->Enabled());
    // A disabled action reports false from Execute, so the import button has no effect.
    EXPECT_FALSE(Pane->actImportData->Execute());
    EXPECT_TRUE(Pane->btnAddColumn->Enabled());
    EXPECT_EQ(Pane->btnAddColumn->Widget()->toolTip().toStdString(), "Add column");
    EXPECT_EQ(Pane->btnDelColumn->Widget()->toolTip().toStdString(), "Delete column");
    EXPECT_EQ(Pane->btnBestFit->Caption(), "Best fit columns");
    EXPECT_EQ(Pane->cbxShowAllColumns->Caption(), "Show all columns");
    EXPECT_TRUE(Pane->cbxShowAllColumns->Checked());
    EXPECT_TRUE(Grid()->AutoWidth());
    EXPECT_TRUE(Pane->SampleTreeList->AutoWidth());
    EXPECT_FALSE(Pane->btnMultiColorComp->Visible());
    EXPECT_EQ(Pane->GetDataTblBroker()->Name(), "DataTblBroker");
    // Two calls must give the same broker, as it is made once and then kept.
    EXPECT_EQ(Pane->GetDataTblBroker(), Pane->GetDataTblBroker());

    EXPECT_TRUE(BaseViews::PaneFactory().HasPaneForObjectType(PaneKey));
    EXPECT_STREQ(PaneKey, "User-defined analysis");
    EXPECT_STREQ(PaneCaption, "User defined analysis");
    Intf<BaseRuntime::IService> service = Framework.Manager->GetServiceByName("KORAL_UserDefined_CUI");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL User-Defined analysis CUI User Interface");
    // The count is taken just before the unload, so the check does not depend on how many services
    // the fixture loads.
    const int loaded = Framework.Manager->GetLoadedCount();
    EXPECT_TRUE(Framework.Unload("KORAL_UserDefined_CUI"));
    EXPECT_EQ(Framework.Manager->GetLoadedCount(), loaded - 1);
    // Drawn after its service is unloaded, with the pane still open.
    Shot(Pane->Widget(), "userdef-pane.png");
}

TEST_F(UserDefPane, TheAddDialogAddsAStringColumnUnderTheTypedNameAndRefusesEmptyOrUsedNames) {
    // Takes the name that the refused cases below try to use a second time.
    Columns()->Add("String")->SetName("Used");
    // Cancelled: nothing changes.
    Answer<TUsrDefAddColPane>([](TUsrDefAddColPane* d) {
        d->editName->SetText("Never");
        d->ClickCancel();
    });
    EXPECT_TRUE(Pane->actAddColumn->Execute());
    // Still the one column from above: a cancelled dialog must not add "Never".
    EXPECT_EQ(Columns()->GetCount(), 1);

    Answer<TUsrDefAddColPane>([](TUsrDefAddColPane* d) {
        EXPECT_EQ(d->Caption(), "Add user defined analysis column");
        EXPECT_EQ(d->lblName->Caption(), "Header caption:");
        EXPECT_EQ(d->lblType->Caption(), "Column type:");
        EXPECT_EQ(d->cbType->ItemTexts(), (std::vector<std::string>{"Free-form characters"}));
        // The first type is already selected, so typing a name is enough to confirm.
        EXPECT_EQ(d->cbType->ItemIndex(), 0);
        struct TCase {
            const char* Name;
            int Type;
            const char* Reason;
        };
        // Type is the index to select, with -1 for none. The last case breaks both rules and shows
        // that the reasons are joined by a line break, the name's first.
        const TCase cases[] = {
            {"", 0, "Column name is not valid."},
            {"Used", 0, "Column name is not valid."},
            {"Lot", -1, "A type needs to be selected."},
            {"", -1, "Column name is not valid.\r\nA type needs to be selected."},
        };
        for (const TCase& c : cases) {
            d->editName->SetText(c.Name);
            d->cbType->SetItemIndex(c.Type);
            // The texts are set from code here, so the OK state is brought up to date by hand.
            d->UpdateOKState();
            EXPECT_FALSE(d->OKEnabled()) << c.Name << c.Type;
            std::string reason;
            EXPECT_FALSE(d->CanClickOK(reason));
            EXPECT_EQ(reason, c.Reason) << c.Name << c.Type;
            // A refused OK leaves the dialog open, which lets the loop go on with the next case in
            // the same dialog.
            EXPECT_FALSE(d->ClickOK());
        }
        // The same name was refused above for its missing type alone; with a type selected it
        // passes.
        d->editName->SetText("Lot");
        d->cbType->SetItemIndex(0);
        d->UpdateOKState();
        EXPECT_TRUE(d->OKEnabled());
        Shot(d->Widget(), "userdef-add.png");
        EXPECT_TRUE(d->ClickOK());
    });
    EXPECT_TRUE(Pane->actAddColumn->Execute());
    ASSERT_EQ(Columns()->GetCount(), 2);
    EXPECT_EQ(Columns()->GetItems(1)->GetName(), "Lot");
    EXPECT_EQ(Columns()->GetItems(1)->GetTypeName(), "String");
    // The new column appears behind the existing one without the pane being opened again.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Color", "Pos", "Sample Name", "Used", "Lot"}));
    // A value typed right after the column was named belongs to it under that name.
    ASSERT_TRUE(Type(1, "Lot", "L-7"));
    auto sample = Rtl::As<IUserDefinedSample>(Analysis->GetSampleList()->GetSample(1));
    // The value is stored per channel as well as per sample, and the grid's text is found under
    // the ratio's numerator channel.
    EXPECT_EQ(sample->GetData("Lot", Analysis->GetChannelRatio()->GetNumeratorIndex()), "L-7");
    EXPECT_EQ(Grid()->CellText(1, ColumnOf("Lot")), "L-7");
}

TEST_F(UserDefPane, TheDeleteDialogRemovesTheTickedColumnsByNameAndSkipsColumnsAlreadyGone) {
    // No names are given, so the columns are called "Default column 1" to "Default column 4".
    for (int i = 0; i < 4; ++i) Columns()->Add("String");
    Answer<TUsrDefDelColPane>([this](TUsrDefDelColPane* d) {
        EXPECT_EQ(d->Caption(), "Remove user defined analysis column");
        UiKit::TTreeList* list = d->tlColumns;
        // A failed ASSERT here ends only this lambda; Answer then cancels the dialog so that the
        // test can go on.
        ASSERT_EQ(list->NodeCount(), 4);
        EXPECT_EQ(list->Column(0).Caption, "Delete");
        EXPECT_EQ(list->Column(1).Caption, "Header caption");
        EXPECT_EQ(list->Column(2).Caption, "Column type");
        EXPECT_TRUE(list->CellReadOnly(1));
        EXPECT_TRUE(list->CellReadOnly(2));
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(list->CellText(row, 0), "False");
            EXPECT_EQ(list->CellText(row, 1), "Default column " + std::to_string(row + 1));
            EXPECT_EQ(list->CellText(row, 2), "String");
        }
        // Ticks columns 1, 3 and 4, going through the list's data interface as an edit in the grid
        // would.
        for (int row : {0, 2, 3}) EXPECT_TRUE(list->Data()->SetCellText(row, 0, "True"));
        // The caption column takes no text, even when the write goes past the read-only setting of
        // the grid.
        EXPECT_FALSE(list->Data()->SetCellText(1, 1, "renamed"));
        EXPECT_EQ(list->CellText(2, 0), "True");
        Shot(d->Widget(), "userdef-delete.png");
        // One of the ticked columns goes while the dialog is open.
        Columns()->Delete(Columns()->IndexOfName("Default column 3"));
        // Column 3 is ticked but no longer there, so its lookup by name gives no index and it is
        // skipped. Columns 1 and 4 must still go.
        EXPECT_TRUE(d->ClickOK());
    });
    EXPECT_TRUE(Pane->actDelColumn->Execute());
    // Of four columns one went while the dialog was open and two on OK, which leaves the unticked
    // one.
    ASSERT_EQ(Columns()->GetCount(), 1);
    EXPECT_EQ(Columns()->GetItems(0)->GetName(), "Default column 2");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Color", "Pos", "Sample Name", "Default column 2"}));
}

TEST_F(UserDefPane, ShowAllColumnsFitsTheColumnsIntoTheWidthAndBestFitSizesThemToTheirContent) {
    // Together with the three fixed columns this makes 23, too many for the pane's width unless
    // they are squeezed.
    for (int i = 0; i < 20; ++i) Columns()->Add("String");
    Pump();
    QScrollBar* bar = View()->horizontalScrollBar();
    // The header's length is the sum of its column widths, to be compared with the visible width
    // of the view.
    auto total = [this] { return View()->header()->length(); };
    // One pixel is allowed for rounding when the width is shared out among the columns.
    EXPECT_LE(total(), View()->viewport()->width() + 1);
    // A maximum of 0 means that there is nothing to scroll to.
    EXPECT_EQ(bar->maximum(), 0);
    Pane->cbxShowAllColumns->Click();
    Pump();
    EXPECT_FALSE(Pane->cbxShowAllColumns->Checked());
    EXPECT_FALSE(Grid()->AutoWidth());
    // With the automatic width off the columns keep their own widths, run past the view and need
    // the scroll bar.
    EXPECT_GT(total(), View()->viewport()->width());
    EXPECT_GT(bar->maximum(), 0);
    Pane->cbxShowAllColumns->Click();
    Pump();
    EXPECT_TRUE(Grid()->AutoWidth());
    EXPECT_LE(total(), View()->viewport()->width() + 1);

    // Best fit, with the automatic width off: a column takes the width of its longest cell.
    Pane->cbxShowAllColumns->Click();
    const int c = ColumnOf("Default column 1");
    ASSERT_TRUE(Type(0, "Default column 1", std::string(60, 'W')));
    // Made far too narrow first, so that the fit has to widen the column to pass.
    Grid()->SetColumnWidth(c, 20);
    EXPECT_TRUE(Pane->actBestFit->Execute());
    const int fitted = View()->header()->sectionSize(c);
    // The cell holds 60 letters and the bound is the width of 50, which leaves room for
    // differences in font and margins.
    EXPECT_GT(fitted, View()->fontMetrics().horizontalAdvance(QString(50, 'W')));
    // The control must report the width that the Qt header really has after the fit.
    EXPECT_EQ(Grid()->ColumnWidth(c), fitted);
}

// ---- Stored and opened again

class UserDefPaneStore : public ::testing::Test, public TUserDefPaneKit {
protected:
    // The harness starts the services and logs a user in; the tests then take the model service
    // from the running store.
    void SetUp() override {
        Core::setMainThread();
        Store.Start({"KORAL_UserDefinedAnalysisService", "KORAL_UserDefined_CUI"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        TKitRun::ProgramCount = 2;
    }
    // The pane and the experiments let go of their objects before the other contexts and then the
    // store itself are shut down.
    void TearDown() override {
        ClosePane();
        Experiments.clear();
        Store.CloseOthers();
        Store.Stop();
    }
    ModelTest::TStoreHarness Store;
};

TEST_F(UserDefPaneStore, GridColumnsAddedRenamedAndFreedKeepTheirValuesWhenTheAnalysisIsOpenedAgain) {
    TUserDefinedAnalysis* a = NewAnalysis(BaseModel::intDUDuvModelSvc::ExpModel().get(), "Plate G");
    OpenPane(a);
    // Covers the way a user adds a column; the other columns are added straight through the model.
    AddThroughDialog("Lot");
    ASSERT_TRUE(Type(0, "Lot", "L-1"));
    ASSERT_TRUE(Type(2, "Lot", "L-3"));
    // Typed under the default name, then renamed: the grid column and its values follow.
    Intf<IUserDefinedColumn> call = Columns()->Add("String");
    // The value is stored while the column still has its default name, so the rename has to carry
    // it along to "Call".
    ASSERT_TRUE(Type(1, call->GetName(), "pos"));
    call->SetName("Call");
    ASSERT_TRUE(Type(3, "Call", "neg"));
    // Typed, emptied again and a column freed.
    ASSERT_TRUE(Type(3, "Lot", "tmp"));
    // An emptied cell must read as empty after loading, not as "tmp".
    ASSERT_TRUE(Type(3, "Lot", ""));
    Intf<IUserDefinedColumn> gone = Columns()->Add("String");
    // Gives the column a value before it is deleted, so that a leftover would show up when the
    // analysis is opened again.
    ASSERT_TRUE(Type(0, gone->GetName(), "gone"));
    Columns()->Delete(Columns()->IndexOfColumn(gone.get()));
    const std::vector<std::string> captions{"Color", "Pos", "Sample Name", "Lot", "Call"};
    ASSERT_EQ(Captions(), captions);

    auto* e = ObjectOf<TKitExperiment>(Experiments.back());
    // Marks the experiment as initialised before it is put into the folder.
    e->SetisInitialized(true);
    Intf<IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    ASSERT_TRUE(work->AddEntry(Experiments.back().get(), "made"));
    // The pane goes before the stored copy is opened; the experiment itself stays in Experiments,
    // so its UID can still be asked for below.
    ClosePane();

    // Loads through a second context, so that the values must come from the store and not from the
    // objects still in memory.
    Intf<IEMRoot> loadedRoot = Rtl::As<IEMRoot>(Store.OpenOther()->LoadObject(e->GetUID()));
    auto* loaded = ObjectOf<TKitExperiment>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    // The same object here would mean that nothing had been read back.
    ASSERT_NE(loaded, e);
    ASSERT_EQ(Rtl::As<IEMList>(loaded->GetAnalyses())->GetCount(), 1);
    OpenPane(ObjectOf<TUserDefinedAnalysis>(loaded->GetAnalyses()->GetAnalyses(0)));
    EXPECT_EQ(Captions(), captions);
    // Expected texts by row: "Lot" was typed in rows 0 and 2 and emptied in row 3, "Call" was
    // typed in rows 1 and 3.
    const char* lot[] = {"L-1", "", "L-3", ""};
    const char* calls[] = {"", "pos", "", "neg"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(Cell(row, "Lot"), lot[row]) << row;
        EXPECT_EQ(Cell(row, "Call"), calls[row]) << row;
    }
    // The loaded user column can still be edited, while the fixed ones stay read-only.
    EXPECT_FALSE(Grid()->CellReadOnly(ColumnOf("Call")));
    EXPECT_TRUE(Grid()->CellReadOnly(ColumnOf("Sample Name")));
    Shot(Pane->Widget(), "userdef-pane-reopened.png");
    // The pane must go before the reference below is dropped, as the kit holds the loaded analysis
    // by a plain pointer.
    ClosePane();
    loadedRoot = nullptr;
}

} // namespace UserDefPaneTests
