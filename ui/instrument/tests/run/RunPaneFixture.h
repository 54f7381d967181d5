#pragma once
// What the run panes' tests share: a carousel experiment's run in a Vantor4 started in the test's process, the
// application object over it, and the pane under test in an editor that counts its saves, on a form.

#include "app/application/impZDApplication.h"
#include "instrument/impZDRun.h"
#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/ui/uikit/Controls.h"
#include "qt/forms/QblFormsQt.h"
#include "ui/instrument/fRunPane.h"
#include "ui/shell/intZDCoreUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace RunPaneTests {

using namespace DevicePanes;
using Rtl::Intf;
using BaseModel::IBaseRun;
namespace Instr = DeviceModel::intZDInstrument;

// A picture of the control for a person to look at (screenshots/runpane).
void Shoot(UiKit::TWinControl* control, const std::string& name);

// The policies of a remote controller as the application object keeps them.
inline Intf<BaseAppViews::TPaneRemoteController> Controller(const std::vector<std::string>& policies) {
    Intf<BaseAppViews::TPaneRemoteController> c(Rtl::New<BaseAppViews::TPaneRemoteController>());
    for (const auto& p : policies) c->Policies()->Add(p);
    return c;
}

// An editor the pane sits in: it counts its saves and files the object where a test says.
class TTestEditor : public UiKit::TPanel, public BaseViews::IEMObjectEditor {
    TN_CLASS(TTestEditor, UiKit::TPanel, BaseViews::IEMObjectEditor)
public:
    using UiKit::TPanel::TPanel;
    TN_FORWARD_IINTERFACE(UiKit::TPanel)
public:
    bool SaveEditedObject() override {
        ++Saves;
        return Save ? Save() : true;
    }
    int Saves = 0;
    std::function<bool()> Save;
};

template <class TPane>
class TRunPaneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Store.Start({"KORAL_Instrument_Mgr", "TNS4_Experiment_Model"});
        Store.LoginAs("admin");
        App = Intf<BaseAppViews::TEMApplication>(Rtl::New<BaseAppViews::TEMApplication>());
        App->Initialize();
        App->Loaded();
        Experiment = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Run pane");
        ASSERT_TRUE(Experiment);
        Run = Rtl::Supports<BaseModel::IExperimentDataSource>(Experiment)->GetRun();
        ASSERT_TRUE(Run);
        Form = Rtl::New<UiKit::TForm>();
        Form->SetBounds(0, 0, 640, 400);
        Editor = Rtl::New<TTestEditor>(Form);
        Editor->SetParent(Form);
        Editor->SetAlign(UiKit::alClient);
        Pane = Rtl::New<TPane>(Form);
        Pane->SetParent(Editor);
        Pane->SetBounds(0, 0, 640, 400);
        Pane->SetViApplication(static_cast<BaseViews::IEMApplication*>(App.get()));
        Pane->SetEMRoot(Rtl::Supports<BaseStore::IEMRoot>(Run).get());
        Pane->SetTemplateObject(Rtl::Supports<BaseStore::IEMRoot>(Run->GetProtocol()->GetPrograms()).get());
        Pane->Initialize();
    }
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        Run = nullptr;
        Experiment = nullptr;
        if (App) App->Shutdown();
        App = nullptr;
        Store.Stop();
    }
    DeviceModel::impZDRun::TEMRun* RunObject() {
        return dynamic_cast<DeviceModel::impZDRun::TEMRun*>(static_cast<Rtl::IInterface*>(Run.get()));
    }
    QblFormsQt::TQtFormHost Host;
    BaseRuntime::QblForms::TFormHostRegistration Registration{&Host};
    ModelTest::TStoreHarness Store;
    Intf<BaseAppViews::TEMApplication> App;
    Intf<BaseStore::IEMRoot> Experiment;
    Intf<IBaseRun> Run;
    UiKit::TForm* Form = nullptr;
    TTestEditor* Editor = nullptr;
    TPane* Pane = nullptr;
};

} // namespace RunPaneTests
