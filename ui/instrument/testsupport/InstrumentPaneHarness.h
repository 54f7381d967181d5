#pragma once
// What the instrument panes' tests share: a Vantor4 in the test's process with the application, the
// instrument manager and the plate model loaded as the program loads them, the administrator logged in, message
// boxes noted instead of shown, plate instruments stored (and write-locked) in the instruments folder, the
// simulated plate on a loopback address of its own, panes opened on an owner frame, a technician logged in
// instead, and screenshots. Header only: the test executables that include it link the panes.

#include "foundation/base/objects/QblForms.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
// The plate kit reaches the experiment, declared above.
#include "instrument/plate/testsupport/PlateRunKit.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/impZDSecurityMgr.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"
#include "ui/instrument/fATInstrumentPane.h"
#include "ui/instrument/testsupport/PaneShots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace InstrumentPaneHarness {

using namespace DevicePanes;
using namespace DeviceModel::intZDInstrument;
using BaseStore::IEMRoot;
using Rtl::Intf;

// Every message box the panes show, answered as nobody had answered.
struct TShownMessages {
    std::vector<std::string> Lines;
    BaseRuntime::QblForms::THeadlessFormHost Host{[this](const std::string& line) { Lines.push_back(line); }};
    bool Has(const std::string& text) const {
        for (const auto& l : Lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

inline bool SameInstrument(const Intf<IEMInstrument>& a, const Intf<IEMInstrument>& b) {
    return dynamic_cast<void*>(a.get()) == dynamic_cast<void*>(b.get());
}

class TInstrumentPaneTest : public ::testing::Test {
protected:
    ModelTest::TStoreHarness Store;
    TnTest::TempFolder Logs;
    Intf<IInstrumentManager> Manager;
    Intf<BaseRuntime::INelkoEventLog> Events;
    std::unique_ptr<ControllerTestKit::PlateSim> Sim;
    std::vector<Intf<IEMInstrument>> Made;
    UiKit::TFrame* Owner = nullptr;
    TShownMessages Shown;
    std::unique_ptr<BaseRuntime::QblForms::TFormHostRegistration> HostRegistration;
    // Services a test's fixture loads besides those every pane test loads (set before SetUp).
    std::vector<std::string> ExtraServices;
    // Called with the configuration written, just before the services load (it may add ExtraServices).
    virtual void BeforeStart() {}

    void SetUp() override {
        PlateRunKit::EnterFastRuns(Logs.Path().string());
        PlateRunKit::LoadPlateModel(TnTest::DataPath(__FILE__, "PlateModel.sxc"),
                                    Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        PlateRunKit::SetBackupFolder(Store.Framework.ConfigFolder("KORAL_Experiment_Model"),
                                     Store.Temp.File("backup"));
        auto* config = Store.Framework.ConfigFolder("KORAL_Application");
        config->SetValueByName("Name", "Instrument Panes");
        config->SetValueByName("IncludeBuildNoInTitle", "0");
        BeforeStart();
        std::vector<std::string> services{"KORAL_XML_ImpExp", "KORAL_Instrument_Mgr", "VKT_Experiment_Model",
                                          "KORAL_Application"};
        services.insert(services.end(), ExtraServices.begin(), ExtraServices.end());
        Store.Start(services);
        Manager = Rtl::Supports<IInstrumentManager>(
            Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        VKTModel::impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        Events = PlateRunKit::MemoryEventLog("PaneEvents", Logs.Path().string());
        Store.Framework.N.EventLog = Events;
        PlateRunKit::AddInstrumentSubClass(Manager.get());
        Store.LoginAs("admin");
        HostRegistration = std::make_unique<BaseRuntime::QblForms::TFormHostRegistration>(&Shown.Host);
        Owner = Rtl::New<UiKit::TFrame>(nullptr);
    }
    void TearDown() override {
        if (Owner) Owner->Free();
        HostRegistration.reset();
        if (Manager) Manager->SetAutoConnectActiveInstrument(false);
        for (auto& instrument : Made) {
            if (instrument->GetState() == isActive) instrument->SetState(isDisconnected);
            if (instrument->GetState() != isDisconnected) {
                instrument->Disconnect(false);
                Core::pumpUntil([&] { return instrument->GetState() == isDisconnected; }, 10000);
            }
        }
        Made.clear();
        Manager = nullptr;
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Store.Stop();
        Sim.reset();
        PlateRunKit::LeaveFastRuns();
    }
    Intf<BaseStore::IFolder> Instruments() { return Store.Mgr->GetFolderSystem()->GetInstrumentsFolder(); }
    // A plate instrument at ip (none: nobody answers), stored in the instruments folder when stored is set
    // and then write-locked by this session when locked is set.
    Intf<IEMInstrument> NewInstrument(const std::string& name, bool stored = true, bool locked = true,
                                      const std::string& ip = "127.0.0.1", const std::string& id = {}) {
        Intf<IEMRoot> made =
            BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrument", nullptr, name);
        Rtl::As<VKTModel::intVKTExpModel::IVKTInstrument>(made)->SetIPAddress(ip);
        Intf<IEMInstrument> instrument = Rtl::As<IEMInstrument>(made);
        if (stored) {
            // The store takes one instrument of an id, the empty one too.
            instrument->SetId(id.empty() ? "SN-" + name : id);
            instrument->GetOperationLog()->Append(false);
            EXPECT_TRUE(Instruments()->AddEntry(made.get(), ""));
            if (locked)
                Store.Mgr->LockObject(Rtl::As<BaseStore::IBasePersistenceCapable>(made).get(),
                                      BaseStore::lmWrite);
        }
        Made.push_back(instrument);
        return instrument;
    }
    // The simulated plate answering with serial at a loopback address of its own, and an instrument of it.
    Intf<IEMInstrument> SimulatedInstrument(const std::string& name, const std::string& serial) {
        const std::string ip = ControllerTestKit::LoopbackAddress();
        Sim = std::make_unique<ControllerTestKit::PlateSim>(ip, PlateRunKit::SimulatorArguments(serial));
        return NewInstrument(name, true, true, ip, serial);
    }
    template <class P = TATInstrumentPane> P* OpenPane(IEMInstrument* instrument) {
        auto* pane = Rtl::New<P>(Owner);
        pane->SetParent(Owner);
        pane->SetEMRoot(Rtl::As<IEMRoot>(Intf<IEMInstrument>(instrument)).get());
        pane->Initialize();
        return pane;
    }
    static IEMRoot* Root(const Intf<IEMInstrument>& instrument) { return Rtl::As<IEMRoot>(instrument).get(); }
    static std::string NameOf(const Intf<IEMInstrument>& instrument) {
        return Rtl::As<BaseStore::IEMNamedObject>(instrument)->GetName();
    }
    BaseStore::TSecurityMgr* Security() {
        return dynamic_cast<BaseStore::TSecurityMgr*>(
            Rtl::Supports<BaseStore::ISecurityMgr>(Store.Mgr).get());
    }
    // Logs in a new user of the role "Technician", which holds no GUI right (and, with modify set, may read
    // and change every object).
    void LoginTechnician(const std::string& name, const std::string& login, bool modify) {
        BaseStore::TSecurityMgr* security = Security();
        ASSERT_TRUE(security);
        security->DisableSecurity();
        security->AddRole("Technician", false);
        security->EnableSecurity();
        Intf<BaseStore::IEMPolicyEntry> technicians =
            security->GetSecurityPolicy()->CreateEntry("Technician");
        if (modify) {
            const BaseStore::TAccessTypeSet rights{BaseStore::atRead, BaseStore::atModify};
            technicians->GetObjectRights()->GetOwnedRights()->GetActionGroups()->AddActionGroup(
                rights, "All Objects", "Object Rights");
            technicians->GetObjectRights()
                ->CreateEntryItem("Local Administrator")
                ->GetActionGroups()
                ->AddActionGroup(rights, "All Objects", "Object Rights");
        }
        Store.Mgr->SaveObject(security->GetSecurityPolicy().get(), "", false);
        ASSERT_TRUE(security->AddUser(name, login, "", "Technician", {}, false, false));
        Store.Context->Logout();
        Store.LoginAs(login);
        ASSERT_TRUE(Store.Context->GetLoggedIn());
    }
    // Connects the instrument through the pane's connect action and waits until it answers with the serial.
    bool ConnectThroughPane(TInstrumentPane* pane, const Intf<IEMInstrument>& instrument,
                            const std::string& serial) {
        pane->actInstConnect->OnExecute(pane->actInstConnect);
        return Core::pumpUntil(
            [&] { return instrument->GetId() == serial && instrument->GetState() == isConnected; }, 20000);
    }
    void Shot(UiKit::TControl* control, const std::string& name) {
        control->Widget()->resize(720, 240);
        PaneShots::Shot(control, name);
    }
};


} // namespace InstrumentPaneHarness
