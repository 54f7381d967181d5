// The external reference dialog over the navigator of a Vantor4 store in the test's process (127.0.0.1): stored
// plate experiments whose summaries the summary generator wrote, their subsets for analysis and quantification
// programs, the refusals of OK in order, and the choice handed to the relative quantification's setup pane.

#include "analysis/quantification/absquant/impTN3AbsQuantService.h"
#include "analysis/quantification/absquant/panes/fZDQuantAnalysisPane.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/relquant/model/impZDRelQuantAnalysis.h"
#include "analysis/relquant/panes/fQuantSetupContainer.h"
#include "analysis/relquant/panes/fRelQuantAnalysisPane.h"
#include "analysis/relquant/panes/fRelQuantContainer.h"
#include "model/samples/impZDSampleInfo.h"
#include "app/basepanes/fListButtonFrame.h"
#include "analysis/relquant/panes/fRQExternalRef.h"
#include "analysis/relquant/panes/fRelQuantSetup.h"
#include "analysis/relquant/panes/fSampleEditorWorkflowRelQuant.h"
#include "analysis/relquant/panes/impRelQuantCUI.h"
#include "analysis/relquant/panes/impRelQuantSampleColumns.h"

#include "analysis/relquant/model/impRelQuantArticles.h"
#include "analysis/relquant/model/impRelQuantProperties.h"
#include "analysis/relquant/model/impRelQuantSetup.h"
#include "app/application/impZDApplicationSvc.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fExpModelPanes.h"
#include "foundation/framework/system/intSchema.h"
#include "instrument/plate/impVKTExpModel.h"
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "platform/ui/uikit/Controls.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/viewkit/CUIControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace RelQuantPanesStoreTests {

using namespace RelQuantPanes;
using BaseStore::IEMRoot;
using RelQuantPanes::TRelQuantSetup;
using Rtl::Intf;

// Several rounds of the core queue come first, because work done in one round may queue more. Qt's
// own events are handled once, after them.
void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
    QApplication::processEvents();
}

// With TN_SHOW_MS set (a person looking at the windows under a display), the window stays up that long first.
void Shot(QWidget* widget, const std::string& name) {
    if (const char* hold = std::getenv("TN_SHOW_MS")) {
        widget->window()->raise();
        // The wait runs the event loop in slices of at most 50 ms, so the window stays painted and
        // usable. atoi turns text that is no number into 0, which puts the deadline at once in the
        // past.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
        while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The folder lies under the process's working directory, so it depends on where the tests are
    // started. create_directories accepts a folder that already exists, which lets several tests
    // write here.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "relquantpanes";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / name).string()));
}

// Common ground of the tests: a started store with an admin logged in, and helpers to file an
// experiment (File) and to find it again in the navigator's tree (Node). Derived fixtures vary the
// list of services through WithSummaries and ExtraServices. SetUp runs on the finished object, so
// their overrides take effect there.
class RelQuantExternalRefStore : public ::testing::Test {
protected:
    // The order matters: the plate model goes into the configuration folder, then the services
    // start, then the application is taken from its service, then the login follows. When an
    // ASSERT here fails, GoogleTest skips the test body but still runs TearDown, which therefore
    // has to cope with a null Dialog and App.
    void SetUp() override {
        Core::setMainThread();
        // This is the model's setup class. Unqualified, TRelQuantSetup means the pane of the same
        // name, because of the using declaration at the top of the namespace, so the qualifier has
        // to stay.
        ASSERT_NE(&RelQuantModel::TRelQuantSetup::StaticClass(), nullptr);
        // The path starts at this source file, so the source tree must be present at run time.
        // Five steps up from analysis/relquant/panes/tests/store lead through tests, panes,
        // relquant and analysis to the root, where ui/instrument begins. Moving this file to
        // another depth means changing the number of steps.
        const std::filesystem::path model = std::filesystem::path(__FILE__).parent_path() /
                                            "../../../../../ui/instrument/testsupport/data/PlateModel.sxc";
        // Done before Store.Start, so that the model is in the folder when the service of the same
        // name starts.
        PlateRunKit::LoadPlateModel(model.lexically_normal().string(), Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        std::vector<std::string> services{"KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_Application"};
        // The generator is put at the front and the extras at the end. By default the list reads
        // SummaryGenerator, KORAL_Instrument_Mgr, VKT_Experiment_Model, KORAL_Application,
        // followed by whatever ExtraServices names.
        if (WithSummaries()) services.insert(services.begin(), "SummaryGenerator");
        for (const std::string& extra : ExtraServices()) services.push_back(extra);
        Store.Start(services);
        // The cast yields null for a service that was not found as well as for one of another
        // class, so the one check below covers both.
        auto* service = dynamic_cast<BaseAppViews::TZDApplicationService*>(
            Store.Framework.Manager->GetServiceByName("KORAL_Application").get());
        ASSERT_NE(service, nullptr);
        App = service->GetApplication();
        Store.LoginAs("admin");
    }
    void TearDown() override {
        // Taken down from the outside in: the dialog goes while its application and the store
        // still exist, Pump runs what it left queued, and the references to experiments and
        // application are dropped before the store stops. Dialog is null in tests that let
        // SelectExternalRef make its own.
        if (Dialog) Dialog->Free();
        Pump();
        Experiments.clear();
        App = nullptr;
        Store.Stop();
    }
    // A plate experiment with an amplification (quantification) program, and beside its default subset (for
    // analysis) one only for the report and "Genes" for analysis; filed in Data/Work.
    Intf<IEMRoot> File(const std::string& name) {
        Intf<IEMRoot> root = PlateRunKit::NewAmplificationExperiment(name, "Dyes", 5);
        // Supports answers null when the interface is not there. The experiment is then filed
        // without the two extra subsets.
        Intf<BaseModel::ISampleSubsetList> subsets = Rtl::Supports<BaseModel::ISampleSubsetList>(
            Rtl::As<BaseModel::IExperimentDataSource>(root)->GetSubsets());
        if (subsets) {
            // The first flag is the one for analysis. "Report only" is stored at index 1 but kept
            // out of the dialog's list, which shows "All Samples" (stored index 0) and "Genes"
            // (stored index 2). The tests use this gap to tell a list row from a stored index.
            subsets->AddNewItem("Report only", false, true, false);
            subsets->AddNewItem("Genes", true, true, false);
        }
        // Filed after the subsets were added, so that what the store receives already contains
        // them.
        Store.Folder("Data/Work")->AddEntry(root.get(), "");
        // Holds the experiment until TearDown, since some callers drop the returned reference at
        // once.
        Experiments.push_back(root);
        return root;
    }
    // Follows the names of the path downwards from the root. For "Data/Work" the first round cuts
    // at 4 and looks for "Data", the second starts at 5, finds no further slash, looks for "Work"
    // and leaves the loop. The answer is null when a name is not found or the last node is no
    // IEMTreeNode.
    Intf<BaseViews::IEMTreeNode> Node(const std::string& path) {
        Intf<BaseViews::IViTreeNode> node = App->GetRoot();
        std::size_t start = 0;
        while (node) {
            const std::size_t cut = path.find('/', start);
            const std::string name = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            // Loaded at each level before counting, because the loop below looks only at children
            // that are already there.
            node->LoadChildren();
            Intf<BaseViews::IViTreeNode> found;
            // The loop runs to the end, so among children of equal name the last one is taken.
            for (std::int32_t i = 0; i < node->GetChildCount(); ++i)
                if (node->GetChildren(i)->GetName() == name) found = node->GetChildren(i);
            // A name that was not found makes node null, which ends the walk and gives a null
            // answer.
            node = found;
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        return node ? Rtl::Supports<BaseViews::IEMTreeNode>(node) : nullptr;
    }
    // Without the summary generator, entries are filed without a summary.
    virtual bool WithSummaries() { return true; }
    // Names to start after the basic services, in the order given.
    virtual std::vector<std::string> ExtraServices() { return {}; }
    // Declared before the references below. Members are destroyed in reverse order, so the store
    // outlives them even if TearDown did not clear them.
    ModelTest::TStoreHarness Store;
    Intf<BaseViews::IEMApplication> App;
    std::vector<Intf<IEMRoot>> Experiments;
    // Owned by the test and freed in TearDown; null as long as a test has made no dialog of its
    // own.
    TRQExternalRef* Dialog = nullptr;
};

// Goes through the dialog without running it modally: nothing chosen, a folder, an experiment, and
// then the choices withdrawn one after the other to see the reason given for each refusal.
TEST_F(RelQuantExternalRefStore, TheChosenExperimentsSummaryOffersItsSubsetsForAnalysisAndQuantificationPrograms) {
    File("Reference run");
    Dialog = Rtl::New<TRQExternalRef>();
    // The navigator depends on the application, so this has to come before any use of Navigator().
    Dialog->SetApplication(App.get());
    EXPECT_EQ(Dialog->Caption(), "Select External Reference");
    EXPECT_TRUE(Dialog->TreePane->Visible());
    // The embedded tree serves for choosing alone: it has no title or bottom panel, and entries
    // can be neither moved nor copied from here.
    EXPECT_FALSE(Dialog->TreePane->pnlTitle->Visible());
    EXPECT_FALSE(Dialog->TreePane->pnlBottom->Visible());
    EXPECT_FALSE(Dialog->TreePane->GetCanMove());
    EXPECT_FALSE(Dialog->TreePane->GetCanCopy());
    std::string reason;
    EXPECT_FALSE(Dialog->CanClickOK(reason));
    EXPECT_EQ(reason, "No Experiment Selected");
    Dialog->Navigator()->SetSelected(Node("Data/Work").get());
    EXPECT_EQ(Dialog->lblExpName->Caption(), "") << "a folder is no experiment";
    Intf<BaseViews::IEMTreeNode> node = Node("Data/Work/Reference run");
    ASSERT_TRUE(node);
    EXPECT_TRUE(Dialog->HandlePassQuery(Dialog->Navigator().get(), node.get()));
    // A folder passes the query too, although it cannot be chosen as a reference, since the way to
    // the experiments leads through folders.
    EXPECT_TRUE(Dialog->HandlePassQuery(Dialog->Navigator().get(), Node("Data/Work").get()));
    Dialog->Navigator()->SetSelected(node.get());
    EXPECT_EQ(Dialog->lblExpName->Caption(), "Reference run");
    EXPECT_EQ(Dialog->CUICBSubset->ItemTexts(), (std::vector<std::string>{"All Samples", "Genes"}));
    ASSERT_EQ(Dialog->CUICBSubset->ItemCount(), 2);
    // Each row carries the subset's index in the stored list instead of its own row number. Row 1
    // carries 2, because "Report only" at index 1 was left out.
    EXPECT_EQ(Dialog->CUICBSubset->Objects(0), 0);
    EXPECT_EQ(Dialog->CUICBSubset->Objects(1), 2) << "its index among the stored subsets";
    EXPECT_EQ(Dialog->CUICBSubset->ItemIndex(), 0);
    EXPECT_EQ(Dialog->CUICBPrograms->ItemTexts(), std::vector<std::string>{"Amplification"});
    // Selecting the experiment was enough: a subset and a program are preselected, so OK is
    // allowed without touching either box.
    EXPECT_TRUE(Dialog->CanClickOK(reason)) << reason;
    Dialog->Show();
    Pump();
    Shot(Dialog->Widget(), "external-ref.png");
    // The program stays cleared while the subset is cleared below. With both missing the reason
    // names the subset, which shows that the subset is checked before the program.
    Dialog->CUICBPrograms->SetItemIndex(-1);
    EXPECT_FALSE(Dialog->CanClickOK(reason));
    EXPECT_EQ(reason, "No Program Selected");
    Dialog->CUICBSubset->SetItemIndex(-1);
    EXPECT_FALSE(Dialog->CanClickOK(reason));
    EXPECT_EQ(reason, "No Subset Selected");
}

// Runs the modal function twice, first cancelled and then confirmed, and passes the confirmed
// choice through the setup pane into a setup object.
TEST_F(RelQuantExternalRefStore, SelectExternalRefAnswersTheChoiceOnlyAfterOkAndTheSetupPaneHandsItOn) {
    Intf<IEMRoot> stored = File("Reference run");
    // SelectExternalRef makes its own dialog and hands out no pointer, so the dialog is looked up
    // among the visible top-level windows.
    auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TRQExternalRef*>(UiKit::TControl::FromWidget(w)); d && w->isVisible()) return d;
        // The cast gives both returns the same type. A plain nullptr would have another one, and
        // the lambda's return type could not be deduced.
        return static_cast<TRQExternalRef*>(nullptr);
    };
    Intf<BaseModel::IEMExperiment> experiment;
    Intf<BaseModel::ISampleSubset> subset;
    // No program has the index -7, so the value shows whether a cancelled call wrote to the
    // output.
    std::int32_t programNo = -7;
    // Queued before the call, because SelectExternalRef does not return until the dialog is
    // closed. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (TRQExternalRef* d = shown()) d->ClickCancel();
    });
    EXPECT_FALSE(SelectExternalRef(App.get(), experiment, subset, programNo));
    EXPECT_FALSE(experiment);
    EXPECT_EQ(programNo, -7);
    bool refused = false;
    QTimer::singleShot(0, [&] {
        TRQExternalRef* d = shown();
        if (!d) return;
        // Brings the OK button in line with the present choice before it is clicked. With no
        // experiment selected the click is refused and the dialog stays open, so the same dialog
        // is used for the steps that follow.
        d->UpdateOKState();
        refused = !d->ClickOK();
        d->Navigator()->SetSelected(Node("Data/Work/Reference run").get());
        // Set after the selection, because selecting the experiment fills the box. Row 1 is
        // "Genes".
        d->CUICBSubset->SetItemIndex(1);
        d->UpdateOKState();
        d->ClickOK();
    });
    EXPECT_TRUE(SelectExternalRef(App.get(), experiment, subset, programNo));
    EXPECT_TRUE(refused);
    ASSERT_TRUE(experiment);
    // Compared by UID, the identity in the store, because the dialog need not hand back the very
    // object that was filed.
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(experiment)->GetUID(), Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
    ASSERT_TRUE(subset);
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(subset)->GetName(), "Genes");
    // The test did not touch the program box: 0 is the dialog's own preselection, the experiment's
    // single program "Amplification".
    EXPECT_EQ(programNo, 0);

    // The setup pane hands the experiment's exported data and the subset of that name to the setup.
    Intf<RelQuantModel::IRelQuantSetup> setup =
        Rtl::As<RelQuantModel::IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    auto* pane = Rtl::New<TRelQuantSetup>();
    // The pane needs its model object first, then the external choice, then the reference. The
    // setup is checked after TransferToObject, the step that carries the pane's state over to it.
    pane->SetModelObject(Rtl::As<IEMRoot>(setup).get());
    pane->rbExternal->Click();
    pane->SetExternalReference(experiment.get(), subset.get(), programNo);
    pane->TransferToObject();
    EXPECT_EQ(setup->GetReferenceType(), RelQuantModel::rtExternal);
    ASSERT_TRUE(setup->GetReferenceData());
    ASSERT_TRUE(setup->GetReferenceSubset());
    // The setup holds a subset object of its own, matched by name, and not the one the dialog
    // returned. The casts reduce both to plain addresses for the comparison.
    EXPECT_NE(static_cast<void*>(setup->GetReferenceSubset().get()), static_cast<void*>(subset.get()));
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(setup->GetReferenceSubset())->GetName(), "Genes");
    EXPECT_EQ(setup->GetReferenceProgramNo(), 0);
    // Freed here, since TearDown knows only the Dialog member.
    pane->Free();
}

// A cancelled dialog leaves nothing of itself with the store: filing an experiment afterwards and choosing it in
// the next dialog works.
TEST_F(RelQuantExternalRefStore, AnExperimentFiledAfterACancelledDialogCanBeChosenInTheNext) {
    Intf<BaseModel::IEMExperiment> experiment;
    Intf<BaseModel::ISampleSubset> subset;
    std::int32_t programNo = -7;
    // The handler has to be in place before the blocking call below, as nothing after that call
    // runs while the dialog is open.
    TnTest::WhenModal([](QWidget* window) {
        if (auto* d = dynamic_cast<TRQExternalRef*>(UiKit::TControl::FromWidget(window))) d->ClickCancel();
    });
    EXPECT_FALSE(SelectExternalRef(App.get(), experiment, subset, programNo));
    Intf<IEMRoot> stored = File("Filed later");
    // Filing may leave queries and queued calls behind. Both are worked off before the next dialog
    // opens and looks for the new entry.
    Store.SettleQueries();
    Pump();
    TnTest::WhenModal([this](QWidget* window) {
        auto* d = dynamic_cast<TRQExternalRef*>(UiKit::TControl::FromWidget(window));
        if (!d) return;
        d->Navigator()->SetSelected(Node("Data/Work/Filed later").get());
        d->UpdateOKState();
        d->ClickOK();
    });
    EXPECT_TRUE(SelectExternalRef(App.get(), experiment, subset, programNo));
    ASSERT_TRUE(experiment);
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(experiment)->GetUID(), Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
}

// The same store without the generator: SetUp asks WithSummaries and leaves that one service out,
// everything else stays as it is.
class RelQuantExternalRefWithoutSummaries : public RelQuantExternalRefStore {
protected:
    bool WithSummaries() override { return false; }
};

TEST_F(RelQuantExternalRefWithoutSummaries, AnExperimentWithoutASummaryLogs7226AndLeavesNothingToChoose) {
    File("Unsummarised run");
    Dialog = Rtl::New<TRQExternalRef>();
    Dialog->SetApplication(App.get());
    // Emptied just before the selection, so that the exact count of one report below belongs to
    // the selection and not to start-up or filing.
    Store.Framework.Errors->Reports.clear();
    Dialog->Navigator()->SetSelected(Node("Data/Work/Unsummarised run").get());
    EXPECT_EQ(Dialog->lblExpName->Caption(), "Unsummarised run");
    EXPECT_EQ(Dialog->CUICBSubset->ItemCount(), 0);
    EXPECT_EQ(Dialog->CUICBPrograms->ItemCount(), 0);
    ASSERT_EQ(Store.Framework.Errors->Reports.size(), 1u);
    EXPECT_EQ(Store.Framework.Errors->Reports[0].ErrorNo, 7226u);
    EXPECT_EQ(Store.Framework.Errors->Reports[0].Severity, BaseRuntime::NelkoES_Info);
    EXPECT_EQ(Store.Framework.Errors->Reports[0].Message, "Experiment has no summary; cannot use this experiment.");
    std::string reason;
    EXPECT_FALSE(Dialog->CanClickOK(reason));
    // The experiment counts as selected, and its name is shown. The refusal therefore comes from
    // the empty subset list and not from a missing experiment.
    EXPECT_EQ(reason, "No Subset Selected");
}

// The user-interface service over the same store: what it registers while it is loaded and how it answers the
// model's articles.
class RelQuantCUIServiceStore : public RelQuantExternalRefStore {
protected:
    // The model's service is named before the user-interface service that answers its articles.
    std::vector<std::string> ExtraServices() override { return {"KORAL_RelQuantService", RelQuantCUIAlias}; }
    // Declared before Registration, which keeps its address. Destruction runs the other way round,
    // so the registration ends while the host still exists.
    QblFormsQt::TQtFormHost Host;
    BaseRuntime::QblForms::TFormHostRegistration Registration{&Host};
    static Intf<BaseModel::IPropertyType> Type(const char* name) { return SchemaSampleType(name); }
    // Recognises the workflow by its component class, so a changed caption does not matter here.
    static bool HasWorkflow() {
        Intf<BaseViews::IWorkflowsList> list = BaseViews::SampleEditorFactory()->GetWorkflows();
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItems(i)->Class == UiKit::ComponentClass<TSampleEditorWorkflowRelQuant>()) return true;
        return false;
    }
    // Publishes the article under the model's topic; the box that comes up is read and answered with the button.
    std::string Publish(BaseRuntime::TPubArticle* article, const char* button = QblFormsQt::OkButtonName) {
        // Stays empty when no box with a message text appeared, which is what callers passing a
        // null button expect.
        std::string shown;
        if (!button) {
            // No box is awaited: one that comes up anyway is closed and its text reported.
            QTimer::singleShot(0, [&shown] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    shown = "a box came up";
                    modal->close();
                }
            });
            BaseRuntime::Nelko()->GetPublisher()->Publish(article);
            // Gives the timer its turn before the function returns, because its lambda writes to
            // the local variable shown.
            Pump();
            return shown;
        }
        // Set up before publishing, since the box is modal and Publish does not come back until it
        // is answered. The text is read before the click, which closes the box.
        TnTest::WhenModal([&shown, button](QWidget* window) {
            if (auto* text = window->findChild<QLabel*>(QblFormsQt::MessageName)) shown = text->text().toStdString();
            if (auto* target = window->findChild<QPushButton*>(button)) target->click();
        });
        BaseRuntime::Nelko()->GetPublisher()->Publish(article);
        Pump();
        return shown;
    }
};

// Compares the state with the service loaded and after unloading it: property editors and columns,
// the workflow, and the subscription to the model's topic.
TEST_F(RelQuantCUIServiceStore, WhenAllServicesAreLoadedItRegistersAndUnloadingTakesEverythingBack) {
    Intf<BaseRuntime::IService> service = Store.Framework.Manager->GetServiceByName(RelQuantCUIAlias);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetVersionDescription(), "KORAL Relative Quantification CUI Service");
    BaseViews::ISampleEditorFactory* factory = BaseViews::SampleEditorFactory();
    const struct {
        const char* Name;
        const Rtl::TClassInfo* Column;
    } cases[] = {{"Target Type", &BaseViews::TEnumColumn::StaticClass()},
                 {"Combined Sample and Target Type", &TRelQuantCombinedColumn::StaticClass()},
                 {"Efficiency", &TRelQuantEfficiencyColumn::StaticClass()}};
    // Owner of the columns made in the loop, which are not freed one by one.
    Rtl::TComponent owner;
    for (const auto& c : cases) {
        Intf<BaseModel::IPropertyType> type = Type(c.Name);
        ASSERT_TRUE(type) << c.Name;
        EXPECT_TRUE(factory->HasPropertyEditorClass(type.get())) << c.Name;
        UiKit::TUiComponent* column = factory->CreateTableColumn(&owner, type.get());
        ASSERT_NE(column, nullptr) << c.Name;
        // Compares the exact class, so a column of a derived or more general class would not pass.
        EXPECT_EQ(&column->ClassType(), c.Column) << c.Name;
    }
    EXPECT_TRUE(HasWorkflow());
    EXPECT_TRUE(BaseRuntime::Nelko()->GetPublisher()->HasSubscribers(RelQuantTopic, "InvalidPairings"));
    // Same article name under another topic: the subscription is tied to the topic as well as to
    // the name.
    EXPECT_FALSE(BaseRuntime::Nelko()->GetPublisher()->HasSubscribers("RelQuantOther", "InvalidPairings"));
    ASSERT_TRUE(Store.Framework.Manager->UnloadService(RelQuantCUIAlias));
    for (const auto& c : cases) {
        // The type itself may be gone once the service is unloaded, so the column is checked only
        // for types that are still found.
        if (Intf<BaseModel::IPropertyType> type = Type(c.Name)) {
            EXPECT_FALSE(factory->HasTableColumnClass(type.get())) << c.Name;
        }
    }
    EXPECT_FALSE(HasWorkflow());
    EXPECT_FALSE(BaseRuntime::Nelko()->GetPublisher()->HasSubscribers(RelQuantTopic, "InvalidPairings"));
}

// The format is a property of the column object itself, while the centring has to be passed on by
// Setup to the tree list's column.
TEST_F(RelQuantCUIServiceStore, TheColumnsTakeTheEfficiencyFormatCentredAndTheCombinedWidth) {
    TRelQuantEfficiencyColumn efficiency;
    EXPECT_EQ(efficiency.FloatInfo.FloatFormat, BaseModel::zdfEfficiency);
    UiKit::TTreeListColumn column;
    efficiency.Setup(column);
    EXPECT_TRUE(column.Centered);
    EXPECT_EQ(TRelQuantCombinedColumn().Width, 170);
}

TEST_F(RelQuantCUIServiceStore, TheMessageArticlesShowTheirTextsOnceAndMarkThemHandled) {
    Intf<BaseRuntime::TPubArticle> notice(Rtl::New<BaseRuntime::TPubArticle>(RelQuantTopic, "MultiTargetStd", 0));
    EXPECT_EQ(Publish(notice.get()),
              "Standards with different target names in the same channel will be used in the same standard curve.");

    Intf<RelQuantModel::TRelQuantStdCurveWarning> curves(
        Rtl::New<RelQuantModel::TRelQuantStdCurveWarning>(RelQuantTopic, "Warnings", 0));
    // The two names come out on one line after the message, joined by a comma without a space:
    // "FAM,HEX".
    curves->GetQuantNames()->Add("FAM");
    curves->GetQuantNames()->Add("HEX");
    EXPECT_EQ(Publish(curves.get()), "The following subordinate analyses have failed standard curves:\nFAM,HEX");
    EXPECT_TRUE(curves->GetHandled());
    // The same article object is published a second time. Its handled flag is already set, so the
    // null button is passed and no box is expected.
    EXPECT_EQ(Publish(curves.get(), nullptr), "") << "a handled article shows nothing";

    Intf<RelQuantModel::TRelQuantAutoPairWarning> pairing(
        Rtl::New<RelQuantModel::TRelQuantAutoPairWarning>(RelQuantTopic, "PairWarnings", "No calibrator found.", 0));
    EXPECT_EQ(Publish(pairing.get()), "No calibrator found.");
    EXPECT_TRUE(pairing->GetHandled());

    // A name other than the handlers' (exact comparison) is left alone.
    Intf<RelQuantModel::TRelQuantAutoPairWarning> other(
        Rtl::New<RelQuantModel::TRelQuantAutoPairWarning>(RelQuantTopic, "pairwarnings", "Other.", 0));
    // The name differs from "PairWarnings" only in its capitals. No box appears, and the article
    // stays open for a handler that does know it.
    EXPECT_EQ(Publish(other.get(), nullptr), "");
    EXPECT_FALSE(other->GetHandled());
}

TEST_F(RelQuantCUIServiceStore, InvalidPairingsAreDeletedOnlyWhenTheAnswerIsYes) {
    // Each answer gets a fresh article, because one that is already handled would bring up no box
    // in the second round. Both answers mark the article handled, and only Yes allows the
    // deletion.
    for (const char* button : {QblFormsQt::YesButtonName, QblFormsQt::NoButtonName}) {
        Intf<RelQuantModel::TRelQuantInvalidPairingsArticle> invalid(
            Rtl::New<RelQuantModel::TRelQuantInvalidPairingsArticle>(RelQuantTopic, "InvalidPairings", 0));
        EXPECT_EQ(Publish(invalid.get(), button),
                  "One or more pairings are invalid and must be deleted for calculation to continue.\n\nOK to delete?");
        EXPECT_TRUE(invalid->GetHandled());
        // The std::string makes this a comparison of text. Two plain character pointers would be
        // compared by address.
        EXPECT_EQ(invalid->GetOkayToDelete(), std::string(button) == QblFormsQt::YesButtonName) << button;
    }
}

// The application service answers IEMApplication for its application object and nothing for IViApplication: an
// embedded set-up pane gets the application object itself, which is the navigator's application.
TEST_F(RelQuantExternalRefStore, AnEmbeddedSetupPaneIsGivenTheApplicationServicesApplication) {
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    EXPECT_FALSE(manager->GetService(BaseViews::IViApplication::IID)) << "no service answers it directly";
    Intf<BaseViews::IViApplication> application = SetupPaneApplication();
    ASSERT_TRUE(application);
    // Both sides are brought to IInterface first, because two interfaces of one object need not
    // have the same address.
    EXPECT_EQ(Rtl::As<Rtl::IInterface>(application).get(), Rtl::As<Rtl::IInterface>(App).get());
    EXPECT_TRUE(Rtl::Supports<BaseViews::IZDNavApplication>(application));
}

// Publishes a reference request in three states: already handled, cancelled, and confirmed. The
// last two use the same article object, which works because cancelling leaves it unhandled.
TEST_F(RelQuantCUIServiceStore, AHandledReferenceRequestOpensNoDialogAndCancelLeavesItUnhandled) {
    Intf<RelQuantModel::TRQExternalRefArticle> handled(
        Rtl::New<RelQuantModel::TRQExternalRefArticle>(RelQuantTopic, "SelectRefExp", 0));
    handled->SetHandled(true);
    bool opened = false;
    // Closes a dialog that should not have come up, so that the test fails at the check instead of
    // waiting in a modal loop.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    BaseRuntime::Nelko()->GetPublisher()->Publish(handled.get());
    Pump();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(handled->GetSelected());

    Intf<RelQuantModel::TRQExternalRefArticle> request(
        Rtl::New<RelQuantModel::TRQExternalRefArticle>(RelQuantTopic, "SelectRefExp", 0));
    std::string caption;
    TnTest::WhenModal([&caption](QWidget* window) {
        caption = window->windowTitle().toStdString();
        if (auto* d = dynamic_cast<TRQExternalRef*>(UiKit::TControl::FromWidget(window))) d->ClickCancel();
    });
    BaseRuntime::Nelko()->GetPublisher()->Publish(request.get());
    Pump();
    EXPECT_EQ(caption, "Select External Reference");
    // Left open after the cancel, so the same request can be published again below and be answered
    // then.
    EXPECT_FALSE(request->GetHandled());
    EXPECT_FALSE(request->GetSelected());

    // Confirmed, with the experiment filed after the cancelled dialog: the article takes the experiment, the subset
    // and the program, and is handled.
    Intf<IEMRoot> stored = File("Reference run");
    Store.SettleQueries();
    Pump();
    TnTest::WhenModal([this](QWidget* window) {
        auto* d = dynamic_cast<TRQExternalRef*>(UiKit::TControl::FromWidget(window));
        if (!d) return;
        if (!d->Navigator()) {
            // ADD_FAILURE records the failure and goes on. An ASSERT would only leave this lambda
            // with the dialog still open, and Publish would wait on; the cancel ends the modal
            // loop.
            ADD_FAILURE() << "the dialog has no navigator: the service found no application";
            d->ClickCancel();
            return;
        }
        d->Navigator()->SetSelected(Node("Data/Work/Reference run").get());
        d->CUICBSubset->SetItemIndex(1);
        d->UpdateOKState();
        d->ClickOK();
    });
    BaseRuntime::Nelko()->GetPublisher()->Publish(request.get());
    Pump();
    EXPECT_TRUE(request->GetHandled());
    ASSERT_TRUE(request->GetSelected());
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(request->GetSelected())->GetUID(),
              Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
    ASSERT_TRUE(request->GetSubset());
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(request->GetSubset())->GetName(), "Genes");
    EXPECT_EQ(request->GetProgramNo(), 0);
}

// The expected list is derived from the quantification workflow instead of being written out, so a
// change to the parent's property types does not break this test by itself.
TEST_F(RelQuantCUIServiceStore, TheWorkflowIsRelQuantWithTheCombinedTypeInPlaceOfTheQuantificationType) {
    EXPECT_EQ(TSampleEditorWorkflowRelQuant::WorkflowName(), "Rel Quant");
    EXPECT_EQ(TSampleEditorWorkflowRelQuant::Priority(), 200);
    Rtl::TOwned<TSampleEditorWorkflowRelQuant> workflow(Rtl::New<TSampleEditorWorkflowRelQuant>());
    std::vector<std::string> parent, names;
    Rtl::TOwned<QuantPanes::TSampleEditorWorkflowQuant> quant(Rtl::New<QuantPanes::TSampleEditorWorkflowQuant>());
    quant->InitWorkflowPropertyTypes(parent);
    workflow->InitWorkflowPropertyTypes(names);
    std::erase(parent, std::string("Quantification Sample Type"));
    // The additions are expected at the end and in this order, since the vectors are compared
    // element by element.
    parent.insert(parent.end(), {"Combined Sample and Target Type", "Target Name", "Efficiency"});
    EXPECT_EQ(names, parent);
    ASSERT_TRUE(workflow->GetFilterPropertyType());
    EXPECT_EQ(workflow->GetFilterPropertyType()->GetName(), "Combined Sample and Target Type");
    EXPECT_EQ(workflow->gbGeneTarget->Caption(), "Gene target");
    EXPECT_EQ(workflow->lblTargetName->Caption(), "Target name");
    EXPECT_EQ(workflow->lblEfficiency->Caption(), "Eff");
    EXPECT_EQ(workflow->tbTarget->Caption(), "Target");
    EXPECT_EQ(workflow->rbReference->Caption(), "Reference");
    EXPECT_EQ(workflow->rbUnassigned->Caption(), "Unassigned");
    EXPECT_EQ(workflow->gbGeneTarget->Parent(), workflow->pnlRelQuantHost);
}

// ---- The container over a stored plate experiment

// The analysis of two genes over a plate experiment filed in the store: targets "adk" in wells 0 and 1 (1 a
// replicate of 0) with a calibrator in 2, references "gyrB" in 4 and 5 with a calibrator in 6.
class RelQuantContainerStore : public RelQuantCUIServiceStore {
protected:
    // The absolute quantification comes first. The setup in Analysis looks up its analysis type,
    // and the genes' quantifications are shown in its pane.
    std::vector<std::string> ExtraServices() override {
        // Names the service's class so that this test program refers to it. A linker may leave out
        // a part of a static library that nothing refers to.
        [[maybe_unused]] const Rtl::TClassInfo& quant = AbsQuantModel::TTN3AbsQuantService::StaticClass();
        return {"KORAL_TN3AbsQuantService", "KORAL_RelQuantService", RelQuantCUIAlias};
    }
    void TearDown() override {
        // The container goes first and Pump runs what it left queued. After that the base class
        // drops the experiments and stops the store, on which the container's panes still depend.
        if (Container) Container->Free();
        Pump();
        RelQuantCUIServiceStore::TearDown();
    }
    // Leads from the root to one property of one well. Wells count from 0. The calls below pass
    // channel 0 for name, target type and sample type, and -1 for "Replicate of".
    Intf<BaseModel::IProperty> Property(IEMRoot* root, std::int32_t well, const std::string& type, std::int32_t channel) {
        return Rtl::As<BaseModel::IEMExperiment>(Intf<IEMRoot>(root))->GetAnalysisAndSampleInfo()->GetSampleInfo(well)->PropertyByType(type, channel);
    }
    void Role(IEMRoot* root, std::int32_t well, RelQuantModel::TRelQuantDataType type, QuantModel::TQuantSampleType kind,
              const std::string& target) {
        // Three properties together give a well its place: the gene's name, whether it is target
        // or reference, and whether it is an unknown or the calibrator.
        Property(root, well, "Target Name", 0)->SetAsString(target);
        Rtl::As<RelQuantModel::IRelQuantTargetTypeProperty>(Property(root, well, "Target Type", 0))->SetTargetType(type);
        Rtl::As<QuantModel::IQuantSampleTypeProperty>(Property(root, well, "Quantification Sample Type", 0))->SetSampleType(kind);
    }
    // Builds the analysis in the order it needs: wells described, experiment data set, setup
    // filled in completely, and only then Initialize. The pointer returned is not owned by the
    // caller.
    RelQuantModel::TRelQuantAnalysis* Analysis() {
        Intf<IEMRoot> root = File("Expression run");
        for (std::int32_t w : {0, 1}) Role(root.get(), w, RelQuantModel::dtTarget, QuantModel::qsUnknown, "adk");
        Role(root.get(), 2, RelQuantModel::dtTarget, QuantModel::qsPosCalibrator, "adk");
        for (std::int32_t w : {4, 5}) Role(root.get(), w, RelQuantModel::dtReference, QuantModel::qsUnknown, "gyrB");
        Role(root.get(), 6, RelQuantModel::dtReference, QuantModel::qsPosCalibrator, "gyrB");
        // Makes wells 0 and 1 one sample with base position 0. The pairing test relies on this
        // when it selects well 1.
        Rtl::As<BaseModel::IGeneralReplicateProperty>(Property(root.get(), 1, "Replicate of", -1))->SetReplOf(0);
        Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("Rel. Quant. Analysis", nullptr, "Expression");
        // The reference kept here holds the analysis alive until TearDown, since only a plain
        // pointer is returned.
        Experiments.push_back(made);
        auto* a = dynamic_cast<RelQuantModel::TRelQuantAnalysis*>(made->GetObject());
        auto* experiment = Rtl::As<BaseModel::IEMExperiment>(root).get();
        a->SetExpData(Rtl::As<BaseModel::IExperimentDataSource>(root).get());
        Intf<RelQuantModel::IRelQuantSetup> setup =
            Rtl::As<RelQuantModel::IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
        setup->Initialize(static_cast<Rtl::IInterface*>(experiment),
                          BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetAnalysisTypes()->FindAnalysisType(
                              AbsQuantModel::TTN3AbsQuantService::AnalysisName).get());
        setup->SetSubset(Rtl::Supports<BaseModel::ISampleSubsetList>(Rtl::As<BaseModel::IExperimentDataSource>(root)->GetSubsets())
                             ->GetDefaultSubset()
                             .get());
        setup->SetProgramNo(0);
        setup->SetMultiTarget(true);
        setup->SetPairingRule(RelQuantModel::prOneToOne);
        setup->SetReferenceType(RelQuantModel::rtInternal);
        // Together with SetManualPairing below this leaves the pairing to the test, so the pairing
        // at index 0 is the one it applied itself.
        setup->SetSkipAutoPair(true);
        a->Initialize(setup.get());
        a->SetManualPairing(true);
        return a;
    }
    // Freed in this fixture's TearDown; null until the test has made one.
    TRelQuantContainer* Container = nullptr;
    // The genes' quantifications are shown by the absolute quantification's pane.
    const Rtl::TClassInfo& AbsQuantPaneClass = AbsQuantPanes::TAbsQuantPane::StaticClass();
};

// Takes the container from its first display through a pairing made by hand to the pane of a
// gene's quantification and back.
TEST_F(RelQuantContainerStore, ThePlatesGenesArePairedByHandAndTheirQuantificationShown) {
    RelQuantModel::TRelQuantAnalysis* a = Analysis();
    // One entry for each gene, "adk" and "gyrB".
    ASSERT_EQ(Rtl::As<BaseStore::IEMList>(a->GetData())->GetCount(), 2);
    Container = Rtl::New<TRelQuantContainer>();
    // The application and the root are set before Initialize, which builds on them. The widget is
    // shown before the container is told that it was inserted, here without a frame.
    Container->SetViApplication(Rtl::Supports<BaseViews::IViApplication>(App).get());
    Container->SetEMRoot(a->AsEMRoot());
    Container->Initialize();
    Container->Widget()->resize(1100, 700);
    Container->Widget()->show();
    Container->AfterInsertIntoFrame(nullptr);
    Pump();
    auto* pane = dynamic_cast<TRelQuantAnalysisPane*>(Container->PaneManager()->GetActivePane()->GetPaneObject());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->AbsQuantObjectSource->GetRowCount(), 2);
    // The plate over the run's container: the 96-well block.
    ASSERT_TRUE(pane->TargetContainer);
    ASSERT_TRUE(pane->TargetContainer->Container());
    EXPECT_EQ(pane->TargetContainer->Container()->GetSampleCount(), 96);
    // The wells of "adk": the unknowns 0 and 1 and the calibrator 2.
    EXPECT_EQ(pane->PairTargetSamplesObjectSource->GetRowCount(), 3);
    pane->MainPageControl->ClickTab(TRelQuantAnalysisPane::PairingPage);
    // Opens a new pairing, which the two selections fill and the apply action writes to the
    // analysis.
    pane->PairFrame->Add();
    // Well 1 is selected, yet the pairing gets a single target with base position 0, because 1 is
    // a replicate of 0. Well 4 has no replicates and keeps its own position.
    pane->TargetContainer->DoSampleSelectedChanged(1, true);
    pane->ReferenceContainer->DoSampleSelectedChanged(4, true);
    pane->actApplyPairing->Execute();
    Intf<RelQuantModel::IRelQuantPairing> pairing = a->GetPairings()->GetPairing(0);
    ASSERT_EQ(Rtl::As<BaseStore::IEMList>(pairing->GetTargets())->GetCount(), 1);
    EXPECT_EQ(pairing->GetTargets()->GetPairingSampleInfo(0)->GetBasePosition(), 0);
    EXPECT_EQ(pairing->GetReferences()->GetPairingSampleInfo(0)->GetBasePosition(), 4);
    // Applying leaves no pending change in the pane's working list.
    EXPECT_FALSE(pane->WorkingListModified());
    Shot(Container->Widget(), "container-pairing.png");
    // The reference gene's quantification and back.
    Container->HandleShowAbsQuant(pane, a->GetData()->GetData(1)->GetQuant().get());
    // The quantification opens as a second pane and becomes the active one. Going back removes it
    // again, so the count returns to 1.
    EXPECT_EQ(Container->PaneManager()->GetPaneCount(), 2);
    EXPECT_TRUE(dynamic_cast<QuantPanes::TEMBaseQuantPane*>(Container->PaneManager()->GetActivePane()->GetPaneObject()));
    Container->HandleBackToRelQuant(Container);
    EXPECT_EQ(Container->PaneManager()->GetPaneCount(), 1);
}

} // namespace RelQuantPanesStoreTests
