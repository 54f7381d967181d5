// The external reference dialog over the navigator of a Vantor4 store in the test's process (127.0.0.1): stored
// plate experiments whose summaries the summary generator wrote, their subsets for analysis and quantification
// programs, the refusals of OK in order, and the choice handed to the relative quantification's setup pane.

#include "analysis/relquant/panes/fRQExternalRef.h"
#include "analysis/relquant/panes/fRelQuantSetup.h"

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
#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/CUIControls.h"

#include <gtest/gtest.h>

#include <QApplication>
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

void Pump() {
    for (int i = 0; i < 5; ++i) Core::processPending();
    QApplication::processEvents();
}

// With TN_SHOW_MS set (a person looking at the windows under a display), the window stays up that long first.
void Shot(QWidget* widget, const std::string& name) {
    if (const char* hold = std::getenv("TN_SHOW_MS")) {
        widget->window()->raise();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
        while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "relquantpanes";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / name).string()));
}

class RelQuantExternalRefStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        ASSERT_NE(&RelQuantModel::TRelQuantSetup::StaticClass(), nullptr);
        const std::filesystem::path model = std::filesystem::path(__FILE__).parent_path() /
                                            "../../../../../ui/instrument/testsupport/data/PlateModel.sxc";
        PlateRunKit::LoadPlateModel(model.lexically_normal().string(), Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        std::vector<std::string> services{"KORAL_Instrument_Mgr", "VKT_Experiment_Model", "KORAL_Application"};
        if (WithSummaries()) services.insert(services.begin(), "SummaryGenerator");
        Store.Start(services);
        auto* service = dynamic_cast<BaseAppViews::TZDApplicationService*>(
            Store.Framework.Manager->GetServiceByName("KORAL_Application").get());
        ASSERT_NE(service, nullptr);
        App = service->GetApplication();
        Store.LoginAs("admin");
    }
    void TearDown() override {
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
        Intf<BaseModel::ISampleSubsetList> subsets = Rtl::Supports<BaseModel::ISampleSubsetList>(
            Rtl::As<BaseModel::IExperimentDataSource>(root)->GetSubsets());
        if (subsets) {
            subsets->AddNewItem("Report only", false, true, false);
            subsets->AddNewItem("Genes", true, true, false);
        }
        Store.Folder("Data/Work")->AddEntry(root.get(), "");
        Experiments.push_back(root);
        return root;
    }
    Intf<BaseViews::IEMTreeNode> Node(const std::string& path) {
        Intf<BaseViews::IViTreeNode> node = App->GetRoot();
        std::size_t start = 0;
        while (node) {
            const std::size_t cut = path.find('/', start);
            const std::string name = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            node->LoadChildren();
            Intf<BaseViews::IViTreeNode> found;
            for (std::int32_t i = 0; i < node->GetChildCount(); ++i)
                if (node->GetChildren(i)->GetName() == name) found = node->GetChildren(i);
            node = found;
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        return node ? Rtl::Supports<BaseViews::IEMTreeNode>(node) : nullptr;
    }
    // Without the summary generator, entries are filed without a summary.
    virtual bool WithSummaries() { return true; }
    ModelTest::TStoreHarness Store;
    Intf<BaseViews::IEMApplication> App;
    std::vector<Intf<IEMRoot>> Experiments;
    TRQExternalRef* Dialog = nullptr;
};

TEST_F(RelQuantExternalRefStore, TheChosenExperimentsSummaryOffersItsSubsetsForAnalysisAndQuantificationPrograms) {
    File("Reference run");
    Dialog = Rtl::New<TRQExternalRef>();
    Dialog->SetApplication(App.get());
    EXPECT_EQ(Dialog->Caption(), "Select External Reference");
    EXPECT_TRUE(Dialog->TreePane->Visible());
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
    EXPECT_TRUE(Dialog->HandlePassQuery(Dialog->Navigator().get(), Node("Data/Work").get()));
    Dialog->Navigator()->SetSelected(node.get());
    EXPECT_EQ(Dialog->lblExpName->Caption(), "Reference run");
    EXPECT_EQ(Dialog->CUICBSubset->ItemTexts(), (std::vector<std::string>{"All Samples", "Genes"}));
    ASSERT_EQ(Dialog->CUICBSubset->ItemCount(), 2);
    EXPECT_EQ(Dialog->CUICBSubset->Objects(0), 0);
    EXPECT_EQ(Dialog->CUICBSubset->Objects(1), 2) << "its index among the stored subsets";
    EXPECT_EQ(Dialog->CUICBSubset->ItemIndex(), 0);
    EXPECT_EQ(Dialog->CUICBPrograms->ItemTexts(), std::vector<std::string>{"Amplification"});
    EXPECT_TRUE(Dialog->CanClickOK(reason)) << reason;
    Dialog->Show();
    Pump();
    Shot(Dialog->Widget(), "external-ref.png");
    Dialog->CUICBPrograms->SetItemIndex(-1);
    EXPECT_FALSE(Dialog->CanClickOK(reason));
    EXPECT_EQ(reason, "No Program Selected");
    Dialog->CUICBSubset->SetItemIndex(-1);
    EXPECT_FALSE(Dialog->CanClickOK(reason));
    EXPECT_EQ(reason, "No Subset Selected");
}

TEST_F(RelQuantExternalRefStore, SelectExternalRefAnswersTheChoiceOnlyAfterOkAndTheSetupPaneHandsItOn) {
    Intf<IEMRoot> stored = File("Reference run");
    auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TRQExternalRef*>(UiKit::TControl::FromWidget(w)); d && w->isVisible()) return d;
        return static_cast<TRQExternalRef*>(nullptr);
    };
    Intf<BaseModel::IEMExperiment> experiment;
    Intf<BaseModel::ISampleSubset> subset;
    std::int32_t programNo = -7;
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
        d->UpdateOKState();
        refused = !d->ClickOK();
        d->Navigator()->SetSelected(Node("Data/Work/Reference run").get());
        d->CUICBSubset->SetItemIndex(1);
        d->UpdateOKState();
        d->ClickOK();
    });
    EXPECT_TRUE(SelectExternalRef(App.get(), experiment, subset, programNo));
    EXPECT_TRUE(refused);
    ASSERT_TRUE(experiment);
    EXPECT_EQ(Rtl::As<BaseStore::IEMPersistent>(experiment)->GetUID(), Rtl::As<BaseStore::IEMPersistent>(stored)->GetUID());
    ASSERT_TRUE(subset);
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(subset)->GetName(), "Genes");
    EXPECT_EQ(programNo, 0);

    // The setup pane hands the experiment's exported data and the subset of that name to the setup.
    Intf<RelQuantModel::IRelQuantSetup> setup =
        Rtl::As<RelQuantModel::IRelQuantSetup>(BaseRuntime::Schema()->CreateObject("RelQuantSetup", nullptr, ""));
    auto* pane = Rtl::New<TRelQuantSetup>();
    pane->SetModelObject(Rtl::As<IEMRoot>(setup).get());
    pane->rbExternal->Click();
    pane->SetExternalReference(experiment.get(), subset.get(), programNo);
    pane->TransferToObject();
    EXPECT_EQ(setup->GetReferenceType(), RelQuantModel::rtExternal);
    ASSERT_TRUE(setup->GetReferenceData());
    ASSERT_TRUE(setup->GetReferenceSubset());
    EXPECT_NE(static_cast<void*>(setup->GetReferenceSubset().get()), static_cast<void*>(subset.get()));
    EXPECT_EQ(Rtl::As<BaseStore::IEMNamedObject>(setup->GetReferenceSubset())->GetName(), "Genes");
    EXPECT_EQ(setup->GetReferenceProgramNo(), 0);
    pane->Free();
}

class RelQuantExternalRefWithoutSummaries : public RelQuantExternalRefStore {
protected:
    bool WithSummaries() override { return false; }
};

TEST_F(RelQuantExternalRefWithoutSummaries, AnExperimentWithoutASummaryLogs7226AndLeavesNothingToChoose) {
    File("Unsummarised run");
    Dialog = Rtl::New<TRQExternalRef>();
    Dialog->SetApplication(App.get());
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
    EXPECT_EQ(reason, "No Subset Selected");
}

} // namespace RelQuantPanesStoreTests
