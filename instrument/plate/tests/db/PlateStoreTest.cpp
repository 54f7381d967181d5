// The plate family against a real store (a Vantor4 daemon in the test's process over a fresh database on
// 127.0.0.1) with the instrument manager and the family's extension service loaded: "VKT Detection Formats" and
// "VKT Block Types" set up at login and on a new database and emptied at logout, a plate instrument stored and read
// back, and plate instruments connected to the plate simulator on loopback addresses of their own (identity, filters,
// block type, lamp counters, the identity check against another simulated instrument).

#include "instrument/plate/impVKTExpModelExtension.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/VktAnalyzerAdapter.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/tests/PlateConfig.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/xrl/intZTLog.h"

#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "model/intDUDuvModelSvc.h"
#include "model/testsupport/StoreHarness.h"
#include "persistence/impDUDuvProvider.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TraceCapture.h"

#include <gtest/gtest.h>

namespace PlateStoreTests {

using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using namespace VKTModel;
using namespace VKTModel::intVKTExpModel;
using namespace DeviceModel::intZDInstrument;
using Rtl::IInterface;
using Rtl::Intf;

class PlateStore : public ::testing::Test {
protected:
    void SetUp() override {
        Core::setMainThread();
        VKTClock::SetPercent(1);
        DeviceModel::intZTLog::SetLogFolder(Logs.Path().string());
        impVKTDevice::UseControllerAccess();
        impVKTPort::RegisterPortService();
        PlateConfig::Fill(Store.Framework.ConfigFolder("VKT_Experiment_Model"));
        Store.Start({"KORAL_Instrument_Mgr", "VKT_Experiment_Model"});
        Extension = Rtl::Supports<IVKTExpModelExtension>(Store.Framework.Manager->GetServiceByName("VKT_Experiment_Model"));
        ASSERT_TRUE(Extension);
        Manager = Rtl::Supports<IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        impVKTDevice::RegisterInstrumentVersions(Manager->GetHostEnv().get());
        Intf<IEMRoot> sub = Model()->CreateObject("VKTInstrumentSubClass", nullptr, "VKT_VER_10");
        Manager->GetInstrumentSubClasses()->Add(sub.get(), false);
        Events = Intf<INelkoEventLog>(static_cast<INelkoEventLog*>(Rtl::New<TNelkoEventLog>("PlateEvents")));
        Events->SetFilePath(Logs.Path().string());
        Events->SetAutoSave(false);
        Events->SetPublishLogItems(false);
        Events->SetUseInMemoryList(true);
        Store.Framework.N.EventLog = Events;
    }
    void TearDown() override {
        Store.Framework.N.EventLog = nullptr;
        Events = nullptr;
        Manager = nullptr;
        Extension = nullptr;
        Store.Stop();
        impVKTPort::UnregisterPortService();
        DeviceModel::intZTLog::SetLogFolder("");
        VKTClock::SetPercent(100);
    }
    static Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }
    Intf<IFolder> Instruments() { return Store.Mgr->GetFolderSystem()->GetInstrumentsFolder(); }
    static std::string UID(IInterface* obj) { return Rtl::As<IEMPersistent>(Intf<IInterface>(obj))->GetUID(); }

    TnTest::TempFolder Logs;
    ModelTest::TStoreHarness Store;
    Intf<IVKTExpModelExtension> Extension;
    Intf<IInstrumentManager> Manager;
    Intf<INelkoEventLog> Events;
};

TEST_F(PlateStore, FormatsAndBlockTypesAreSetUpOnANewDatabaseAndAtLoginAndEmptiedAtLogout) {
    // The harness's database was new: its initialisation set both containers up.
    EXPECT_TRUE(Extension->GetBlockTypeContainer());
    EXPECT_TRUE(Extension->GetDTFormatContainer());
    Store.LoginAs("admin");
    ASSERT_TRUE(Store.Context->GetLoggedIn());
    Intf<IBlockTypeContainer> blockTypes = Extension->GetBlockTypeContainer();
    ASSERT_TRUE(blockTypes);
    ASSERT_EQ(Rtl::As<IEMList>(blockTypes->GetBlockTypes())->GetCount(), 2);
    EXPECT_EQ(blockTypes->GetBlockTypes()->ById("bt96TC5")->GetReactionVolumeDefault(), 20);
    Intf<ZDTFormatContainer> formats = Rtl::Supports<ZDTFormatContainer>(Extension->GetDTFormatContainer());
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->GetDetectionFormats()->GetDetectionFormatClassName(), "VKTDetectionFormat");
    ASSERT_EQ(Rtl::As<IEMList>(formats->GetDetectionFormats())->GetCount(), 2);
    EXPECT_TRUE(Rtl::Supports<IVKTDetectionFormat>(formats->GetDetectionFormats()->GetFormatItems(0)));
    // Both are stored in the instruments folder.
    Intf<IFolderEntry> formatEntry = Instruments()->GetEntryByName("VKT Detection Formats");
    Intf<IFolderEntry> blockEntry = Instruments()->GetEntryByName("VKT Block Types");
    ASSERT_TRUE(formatEntry);
    ASSERT_TRUE(blockEntry);
    const std::string blockUID = UID(blockTypes.get());
    EXPECT_FALSE(blockUID.empty());

    Store.Context->Logout();
    EXPECT_FALSE(Extension->GetBlockTypeContainer());
    EXPECT_FALSE(Extension->GetDTFormatContainer());

    // The next login finds the stored containers: nothing new is added.
    Store.LoginAs("admin");
    ASSERT_TRUE(Extension->GetBlockTypeContainer());
    EXPECT_EQ(UID(Extension->GetBlockTypeContainer().get()), blockUID);
    EXPECT_EQ(Rtl::As<IEMList>(Extension->GetBlockTypeContainer()->GetBlockTypes())->GetCount(), 2);
    Intf<ZDTFormatContainer> again = Rtl::Supports<ZDTFormatContainer>(Extension->GetDTFormatContainer());
    ASSERT_TRUE(again);
    EXPECT_EQ(Rtl::As<IEMList>(again->GetDetectionFormats())->GetCount(), 2);

    // A new database initialised while logged in sets them up again; another article does not.
    auto* service = dynamic_cast<impVKTExpModelExtension::TVKTExpModelExtension*>(Extension.get());
    service->CleanupFormatAndBlock();
    Intf<IPubArticle> plain(Rtl::New<TPubArticle>("PersistenceMgr", "DBEvent"));
    service->HandleNewDatabaseArticle(plain.get());
    EXPECT_FALSE(Extension->GetBlockTypeContainer());
    Intf<IPubArticle> newDatabase(static_cast<IPersistenceDBEventArticle*>(Rtl::New<TPersistenceDBEventArticle>()));
    Store.Publisher->Publish(newDatabase.get());
    ASSERT_TRUE(Extension->GetBlockTypeContainer());
    EXPECT_EQ(UID(Extension->GetBlockTypeContainer().get()), blockUID);
}

TEST_F(PlateStore, APlateInstrumentIsStoredAndReadBack) {
    Store.LoginAs("admin");
    Intf<IEMRoot> made = Model()->CreateObject("VKTInstrument", nullptr, "Plate 1");
    Intf<IVKTInstrument> instrument = Rtl::As<IVKTInstrument>(made);
    Rtl::As<IEMInstrument>(made)->SetId("SN-77");
    instrument->SetIPAddress("10.0.0.9");
    instrument->SetBlockCyclerID("BC 4");
    instrument->SetPlateSensor(intVKTExpModel::psClear);
    instrument->SetUseBarCode(false);
    instrument->SetBlockType(Extension->GetBlockTypeContainer()->GetBlockTypes()->ById("bt384TC5").get());
    Instruments()->AddEntry(made.get(), "");
    const std::string uid = UID(made.get());
    ASSERT_FALSE(uid.empty());

    // A run start makes the run's entry with the active user; a second start while it is active makes none.
    auto* plate = dynamic_cast<impVKTInstrument::TVKTInstrument*>(made->GetObject());
    plate->RunStarting(nullptr);
    Intf<IEMOperationLog> log = Rtl::As<IEMInstrument>(made)->GetOperationLog();
    ASSERT_EQ(log->GetCount(), 1);
    EXPECT_TRUE(log->GetIsActive());
    Intf<IEMUser> user = Rtl::As<ISecurityMgr>(Store.Mgr)->GetActiveUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(log->GetActiveLog()->GetUser(), Rtl::As<IEMNamedObject>(user)->GetName());
    EXPECT_NE(log->GetActiveLog()->GetUser(), "n/a");
    EXPECT_EQ(log->GetActiveLog()->GetSamples(), 0);
    plate->RunStarting(nullptr);
    EXPECT_EQ(log->GetCount(), 1);
    log->Deactivate();

    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IVKTInstrument> theirs = Rtl::Supports<IVKTInstrument>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs.get(), instrument.get());
    EXPECT_EQ(Rtl::As<IEMInstrument>(theirs)->GetId(), "SN-77");
    EXPECT_EQ(theirs->GetIPAddress(), "10.0.0.9");
    EXPECT_EQ(theirs->GetBlockCyclerID(), "BC 4");
    EXPECT_EQ(theirs->GetPlateSensor(), intVKTExpModel::psClear);
    EXPECT_FALSE(theirs->GetUseBarCode());
    EXPECT_EQ(theirs->GetBlockType()->GetId(), "bt384TC5");
    EXPECT_EQ(theirs->GetBlockType()->GetColCount(), 24);
    EXPECT_EQ(theirs->GetLampIntensity(), 0);
}

// A plate simulator on a loopback address of its own.
struct TSim {
    std::string Ip = ControllerTestKit::LoopbackAddress();
    ControllerTestKit::PlateSim Sim;
    TSim(const std::string& serial, const std::vector<std::string>& extra)
        : Sim(Ip, [&] {
              std::vector<std::string> args{"--control", "5100", "--channels", "--empty-filter", "--serial", serial};
              args.insert(args.end(), extra.begin(), extra.end());
              return args;
          }()) {}
};

TEST_F(PlateStore, AFirstConnectionTakesTheSerialNumberThenAnotherInstrumentIsRefused) {
    Store.LoginAs("admin");
    // Lamp counters: lifetime (counter 2, minutes) and intensity (18) exactly at their thresholds (24, 19).
    TSim first("SN-100", {"--counter", "2=1440", "--counter", "24=1440", "--counter", "18=900", "--counter", "19=900"});
    Intf<IEMRoot> made = Model()->CreateObject("VKTInstrument", nullptr, "Bench plate");
    Intf<IVKTInstrument> instrument = Rtl::As<IVKTInstrument>(made);
    Intf<IEMInstrument> entity = Rtl::As<IEMInstrument>(made);
    instrument->SetIPAddress(first.Ip);
    Instruments()->AddEntry(made.get(), "");
    Intf<IQblDispatcherThread> dispatcher(Rtl::New<TQblDispatcherThread>(false, "PlateStoreDisp"));
    auto* device = dynamic_cast<DeviceModel::impXRL::TController*>(instrument->GetDevice().get());
    ASSERT_TRUE(device);
    device->SetAbortWaitTimes(500, 200);
    const int eventsBefore = Events->GetCount();

    entity->Connect(Manager->GetComputer().get(), dispatcher.get(), true, false, false);
    ASSERT_TRUE(Core::pumpUntil([&] { return entity->GetId() == "SN-100" && entity->GetInstrumentVersion() == "VKT_VER_10"; },
                                20000))
        << InstrumentStateName(entity->GetState());
    EXPECT_NE(entity->GetState(), isDisconnected);
    EXPECT_EQ(instrument->GetBlockSerialNumber(), "BSN-200");
    // Filters of the device without wavelength 0, in the device's order.
    Intf<IEMFilterList> emission = entity->GetEmissionFilters();
    std::vector<std::uint32_t> expected;
    Intf<intVKTDevice::IFilterList> deviceList = instrument->GetDevice()->GetEmissionFilters();
    Rtl::TInterfaceList* deviceFilters = deviceList->GetList();
    EXPECT_EQ(deviceFilters->Count(), 2); // the second place holds no filter
    for (int i = 0; i < deviceFilters->Count(); ++i)
        if (auto f = Rtl::Supports<intVKTDevice::IFilter>(deviceFilters->Get(i)); f && f->GetWaveLength() != 0)
            expected.push_back(static_cast<std::uint32_t>(f->GetWaveLength()));
    EXPECT_EQ(expected, std::vector<std::uint32_t>{520});
    EXPECT_EQ(emission->GetWavelengths(), expected);
    EXPECT_EQ(entity->GetExcitationFilters()->GetWavelengths(), (std::vector<std::uint32_t>{470, 520}));
    // The block type the device reported, and the device's record filled from the configuration.
    EXPECT_EQ(instrument->GetBlockType()->GetId(), "bt96TC5");
    EXPECT_EQ(instrument->GetBlockType()->GetReactionVolumeDefault(), 20);
    EXPECT_EQ(instrument->GetDevice()->GetBlockType()->GetId(), "bt96TC5");
    EXPECT_DOUBLE_EQ(instrument->GetDevice()->GetBlockType()->GetDiagCrosstalkCoefficient(), 0.002);
    // Lamp counters at their thresholds: no warning.
    EXPECT_EQ(instrument->GetLampLifetime(), 24);
    EXPECT_EQ(instrument->GetLampLifetimeThreshold(), 24);
    EXPECT_EQ(instrument->GetLampIntensity(), 900);
    EXPECT_EQ(instrument->GetLampIntensityThreshold(), 900);
    for (int i = eventsBefore; i < Events->GetCount(); ++i)
        EXPECT_EQ(Rtl::As<INelkoAppEvent>(Events->GetItems(i))->GetDescription().find("lamp"), std::string::npos);

    // The device's operations under the instrument's names.
    const std::string info = instrument->GetInstrumentVersionInfo();
    EXPECT_EQ(info.rfind("RtApp: \r\n", 0), 0u) << info;
    EXPECT_NE(info.find("Instrument Version: \r\nVKT_VER_10\r\n\r\nBlock Serial#:\r\nBSN-200"), std::string::npos) << info;
    Intf<ISelfTestInfo> selfTest = instrument->ReadSelfTest();
    ASSERT_EQ(selfTest->GetModuleCount(), 6);
    EXPECT_EQ(selfTest->GetModuleResult(0)->GetModuleName(), "Loading");
    const std::string status = entity->StatusAsStr();
    EXPECT_TRUE(status == "Standby (no MWP)" || status == "Standby (MWP loaded)" || status == "Initializing" ||
                status == "Running" || status == "Service" || status == "Error")
        << status;
    EXPECT_EQ(instrument->GetAppVersion().find(" ("), instrument->GetDevice()->GetRtApplicationName().size());

    entity->Disconnect(false);
    ASSERT_TRUE(Core::pumpUntil([&] { return entity->GetState() == isDisconnected; }, 10000));
    EXPECT_EQ(instrument->GetInstrumentVersionInfo(), "Not Connected");
    ASSERT_TRUE(Core::pumpUntil([&] { return VktAnalyzerAdapter::TVktAnalyzerAdapter::ConnectedAnalyzers() == 0; }, 10000));

    // The same object on another instrument: disconnected again, with the identity error.
    TSim second("SN-555", {"--counter", "2=1500", "--counter", "24=1440", "--counter", "18=899", "--counter", "19=900"});
    instrument->SetIPAddress(second.Ip);
    std::string identityError;
    // The check runs in the controller's connected event, which the dispatcher delivers on the main thread: its
    // error leaves through the dispatcher's exception report.
    TnTest::TTraceCapture trace;
    try {
        entity->Connect(Manager->GetComputer().get(), dispatcher.get(), true, false, false);
        Core::pumpUntil([&] { return trace.Has("Attempted to connect"); }, 15000);
    } catch (const EInstrument& e) {
        identityError = e.Message();
    }
    for (const std::string& line : trace.Get())
        if (const auto at = line.find("Attempted to connect"); at != std::string::npos) identityError = line.substr(at);
    std::string reports;
    for (const auto& report : Store.Framework.Errors->Reports) {
        reports += report.Message + " | ";
        if (report.Message.find("Attempted to connect") != std::string::npos) identityError = report.Message;
    }
    EXPECT_EQ(identityError.rfind("Attempted to connect instrument SN-100 to a different instrument (SN-555) on port VKT on ", 0),
              0u)
        << identityError << " reports: " << reports << " state " << InstrumentStateName(entity->GetState());
    EXPECT_EQ(entity->GetId(), "SN-100");
    // Its lamp is past both thresholds: two warnings were logged before the check.
    int warnings = 0;
    for (int i = 0; i < Events->GetCount(); ++i) {
        const std::string text = Rtl::As<INelkoAppEvent>(Events->GetItems(i))->GetDescription();
        if (text == "Current lamp intensity 899 is out of range!\r\n(Minimal lamp intensity = 900.)" ||
            text == "Total lamp lifetime 25 hours is out of range!\r\n(Maximal lamp lifetime = 24 hours.)")
            ++warnings;
    }
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(Core::pumpUntil([&] { return entity->GetState() == isDisconnected; }, 10000));

    entity->Disconnect(false);
    Rtl::As<DeviceModel::intXRL::IController>(instrument->GetDevice())->SetDispatcher(nullptr);
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

} // namespace PlateStoreTests
