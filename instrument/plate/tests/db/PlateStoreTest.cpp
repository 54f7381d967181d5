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
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/xrl/impXRL.h"
#include "platform/rtl/SysUtils.h"
#include "instrument/plate/tests/PlateConfig.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/xrl/intZTLog.h"

#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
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

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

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

// ---- The active instrument connected again by the instrument manager

namespace PlateReconnect {

// Ends the test's process with a message when the guarded scope has not ended in time: a call that deadlocks on the
// main thread cannot be failed in any other way, and must not hold the suite until the suite's own time-out.
class TScopeEndsWithin {
public:
    TScopeEndsWithin(std::uint32_t ms, std::string what) : FWhat(std::move(what)) {
        FWatch = std::thread([this, ms] {
            std::unique_lock lock(FLock);
            if (FDone.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FEnded; })) return;
            std::fprintf(stderr, "FAILED: %s did not end within %u ms (deadlock)\n", FWhat.c_str(), ms);
            std::fflush(stderr);
            std::_Exit(3);
        });
    }
    ~TScopeEndsWithin() {
        {
            std::lock_guard lock(FLock);
            FEnded = true;
        }
        FDone.notify_all();
        FWatch.join();
    }
    TScopeEndsWithin(const TScopeEndsWithin&) = delete;
    TScopeEndsWithin& operator=(const TScopeEndsWithin&) = delete;

private:
    std::string FWhat;
    std::mutex FLock;
    std::condition_variable FDone;
    bool FEnded = false;
    std::thread FWatch;
};

// The states of the instruments the manager announces.
struct TAnnounced {
    std::vector<TEMInstrumentState> States;
    void Handle(IEMInstrument* instrument) {
        if (instrument) States.push_back(instrument->GetState());
    }
};

} // namespace PlateReconnect

TEST_F(PlateStore, TheManagerConnectsItsActiveInstrumentAgainWhenItIsDisconnectedOrDrops) {
    namespace pr = PlateReconnect;
    Store.LoginAs("admin");
    const std::string spool = (Logs.Path() / "reconnect-spool").string();
    std::ofstream(spool).flush();
    TSim sim("SN-310", {"--spool", spool});
    auto say = [&](const std::string& line) { std::ofstream(spool, std::ios::app) << line << "\n"; };
    Intf<IEMRoot> made = Model()->CreateObject("VKTInstrument", nullptr, "Bench plate");
    Intf<IVKTInstrument> instrument = Rtl::As<IVKTInstrument>(made);
    Intf<IEMInstrument> entity = Rtl::As<IEMInstrument>(made);
    instrument->SetIPAddress(sim.Ip);
    Instruments()->AddEntry(made.get(), "");
    // The dispatcher the application lends the manager for its connects.
    Intf<IQblDispatcherThread> dispatcher(Rtl::New<TQblDispatcherThread>(false, "PlateReconnectDisp"));
    Manager->SetOnGetDispatcher([dispatcher] { return dispatcher; });
    pr::TAnnounced announced;
    const auto listener = TInstStateChangeMethod::Bind<&pr::TAnnounced::Handle>(&announced);
    Manager->AddInstStateChgHandler(listener);
    auto connected = [&] { return entity->GetId() == "SN-310" && entity->GetState() == isConnected; };
    entity->Connect(Manager->GetComputer().get(), dispatcher.get(), true, false, false);
    ASSERT_TRUE(Core::pumpUntil(connected, 20000)) << InstrumentStateName(entity->GetState());
    Manager->SetActiveInstrument(entity.get());
    ASSERT_TRUE(Manager->GetAutoConnectActiveInstrument());

    {
        // Disconnected by the user: the disconnect ends first, the connect follows from the main loop.
        pr::TScopeEndsWithin watch(60000, "the disconnect of the active instrument and its new connect");
        entity->Disconnect(false);
        EXPECT_EQ(entity->GetState(), isDisconnected);
        ASSERT_TRUE(Core::pumpUntil(connected, 20000)) << InstrumentStateName(entity->GetState());
    }
    EXPECT_EQ(Rtl::As<IEMList>(Manager->GetConnectedInstruments())->GetCount(), 1);

    {
        // The instrument drops its connections: the manager sees it go and connects it again (the instrument's own
        // connect passes through isConnecting).
        pr::TScopeEndsWithin watch(60000, "the drop of the active instrument and its new connect");
        const std::size_t before = announced.States.size();
        say("DROP");
        auto wentAndCameBack = [&] {
            auto at = announced.States.begin() + static_cast<std::ptrdiff_t>(before);
            for (TEMInstrumentState next : {isDisconnected, isConnecting, isConnected})
                if ((at = std::find(at, announced.States.end(), next)) == announced.States.end()) return false;
            return true;
        };
        ASSERT_TRUE(Core::pumpUntil([&] { return wentAndCameBack() && connected(); }, 30000))
            << InstrumentStateName(entity->GetState());
    }
    EXPECT_EQ(Rtl::As<IEMList>(Manager->GetConnectedInstruments())->GetCount(), 1);

    {
        // Without the automatic connect the instrument stays disconnected, whatever the main loop still holds.
        pr::TScopeEndsWithin watch(60000, "the disconnect without the automatic connect");
        Manager->SetAutoConnectActiveInstrument(false);
        entity->Disconnect(false);
        while (Core::processPending()) {
        }
        EXPECT_EQ(entity->GetState(), isDisconnected);
        EXPECT_EQ(Rtl::As<IEMList>(Manager->GetConnectedInstruments())->GetCount(), 0);
        ASSERT_TRUE(Core::pumpUntil([&] { return VktAnalyzerAdapter::TVktAnalyzerAdapter::ConnectedAnalyzers() == 0; },
                                    10000));
    }
    Manager->RemoveInstStateChgHandler(listener);
    Manager->SetOnGetDispatcher(nullptr);
    Rtl::As<DeviceModel::intXRL::IController>(instrument->GetDevice())->SetDispatcher(nullptr);
    dispatcher->Terminate();
    dispatcher->WaitFor();
}

// ---- A plate run from the software, end to end

namespace PlateRunEndToEnd {
// The simulator's filter wheels (index i: excitation 450 + 40 i nm, emission 500 + 40 i nm) and flat-field
// parameters, and its raw values.
std::array<int, 6> ExFlat(int i) { return {-2000000 * (i + 1), 500000, -1500000, 1000000 * (i + 1), 800000, 100000000}; }
std::array<int, 6> EmFlat(int i) { return {-1000000, 300000 * (i + 1), -2500000, 700000, 400000 * (i + 1), 100000000 + 500000 * i}; }
float Raw(int well, int ex, int em, int acq) {
    return float(1000 + 13 * well + 211 * ex + 37 * em) + 0.25f * float(acq % 64);
}
// The values an acquisition must hold: the raw values, corrected by the crosstalk library, then by the flat-field
// factors of the two filters and of the first excitation filter.
std::vector<float> Expected(int rows, int cols, int ex, int em, int acq, double horVert, double diag, int iterations,
                            bool crosstalk) {
    const int n = rows * cols;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int w = 1; w <= n; ++w) values[static_cast<std::size_t>(w - 1)] = Raw(w, ex, em, acq);
    if (crosstalk) {
        void* lib = dlopen((Rtl::ProgramFolder() + "/libCrosstalkCalc.so").c_str(), RTLD_NOW);
        EXPECT_NE(lib, nullptr);
        if (!lib) return {};
        auto fn = reinterpret_cast<std::int32_t (*)(double, double, std::int32_t, std::int32_t, std::int32_t, double*)>(
            dlsym(lib, "CTCrosstalk"));
        EXPECT_EQ(fn(horVert, diag, iterations, rows, cols, values.data()), 0);
        dlclose(lib);
    }
    const auto factor = [](const std::array<int, 6>& flat, double x, double y) {
        long double p[6];
        for (int k = 0; k < 6; ++k) p[k] = flat[static_cast<std::size_t>(k)] / 1e8;
        const long double u = y / 16, v = x / 24;
        return static_cast<float>(p[0] * u * u + p[1] * u * v + p[2] * v * v + p[3] * u + p[4] * v + p[5]);
    };
    const double scale = std::sqrt(384.0 / n), offset = std::floor(96.0 / n);
    std::vector<float> result(static_cast<std::size_t>(n));
    for (int w = 1; w <= n; ++w) {
        const int row = (w - 1) / cols, col = (w - 1) % cols;
        const double x = offset + col * scale, y = offset + row * scale;
        const float f = factor(ExFlat(0), x, y) * factor(ExFlat(ex), x, y) * factor(EmFlat(em), x, y);
        result[static_cast<std::size_t>(w - 1)] = f * static_cast<float>(values[static_cast<std::size_t>(w - 1)]);
    }
    return result;
}

class TAutoBackup : public Rtl::TInterfacedObject, public IAutoBackupHandler {
    TN_CLASS(TAutoBackup, Rtl::TInterfacedObject, IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    int Backups = 0;
    void AutoBackupExperiment(Rtl::IInterface*) override { ++Backups; }
    void DeleteAutoBackup() override {}
};

// What a store holds, in order: cycle positions, then per acquisition its channel and values.
struct TStoreImage {
    std::vector<std::array<std::uint32_t, 3>> Cycles;
    std::vector<std::uint32_t> Channels;
    std::vector<std::vector<float>> Values;
    bool operator==(const TStoreImage&) const = default;
};
TStoreImage ImageOf(IAcquisitionStore* store) {
    TStoreImage image;
    for (std::int32_t c = 0; c < store->GetCycleCount(); ++c) {
        TCycle* cycle = store->GetCycles(c);
        image.Cycles.push_back({cycle->ProgramNo, cycle->SegmentNo, cycle->CycleNo});
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a) {
            auto* acq = dynamic_cast<impVKTAcquisitionStore::TVKTFloAcquisition*>(cycle->Acquisitions(a));
            if (!acq) continue;
            image.Channels.push_back(acq->ChannelNo);
            image.Values.push_back(acq->FloPoints);
        }
    }
    return image;
}
} // namespace PlateRunEndToEnd

namespace PlateRunEndToEnd {
// A connected plate instrument on the simulator and a stored, write-locked plate experiment of 96 wells and two
// channels: a quantification of `cycles` cycles and a continuous melt; its run reports its events here and is
// finished when it ends.
struct TRig {
    static int NextNumber() {
        static int rigs = 0;
        return rigs++;
    }
    int Number = NextNumber();
    std::string Ip = ControllerTestKit::LoopbackAddress();
    ControllerTestKit::PlateSim Sim;
    ModelTest::TStoreHarness& Store;
    Intf<IEMRoot> Made, Root;
    Intf<IVKTInstrument> Instrument;
    Intf<IEMInstrument> Entity;
    Intf<IQblDispatcherThread> Dispatcher, Events;
    VKTModel::impVKTRun::TVKTRun* Run = nullptr;
    VKTModel::impVKTRun::TVKTRunProgramList* List = nullptr;
    Intf<TAutoBackup> Backup;
    std::vector<TEMRunEventType> Types;
    std::vector<TEMRunEventData> Data;
    int Finished = 0;
    std::string FinishError;
    static constexpr int Wheel[2][2] = {{0, 1}, {1, 2}}; // excitation and emission index of each channel
    // Stored names and instrument serial numbers stay unique within a test.
    std::string Serial() const { return "SN-" + std::to_string(100 + Number); }

    static std::vector<std::string> SimArgs(int number, std::int32_t stepMs, std::vector<std::string> extra) {
        std::vector<std::string> args{"--control", "5100", "--channels", "--run", "--wells", "96", "--values-per-packet",
                                      "100", "--step-ms", std::to_string(stepMs), "--serial",
                                      "SN-" + std::to_string(100 + number)};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Extra arguments go to the simulator.
    TRig(ModelTest::TStoreHarness& store, IInstrumentManager* manager, std::int32_t cycles, std::int32_t stepMs,
         std::vector<std::string> extra = {})
        : Sim(Ip, SimArgs(Number, stepMs, std::move(extra))),
          Store(store) {
        auto model = intDUDuvModelSvc::ExpModel();
        const std::string number = std::to_string(Number);
        Made = model->CreateObject("VKTInstrument", nullptr, "Bench plate " + number);
        Instrument = Rtl::As<IVKTInstrument>(Made);
        Entity = Rtl::As<IEMInstrument>(Made);
        Instrument->SetIPAddress(Ip);
        Entity->GetOperationLog()->Append(false);
        Store.Mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(Made.get(), "");
        Dispatcher = Intf<IQblDispatcherThread>(Rtl::New<TQblDispatcherThread>(false, "PlateRunDisp"));
        if (auto* device = dynamic_cast<DeviceModel::impXRL::TController*>(Instrument->GetDevice().get()))
            device->SetAbortWaitTimes(500, 200);
        Entity->Connect(manager->GetComputer().get(), Dispatcher.get(), true, false, false);
        EXPECT_TRUE(Core::pumpUntil([&] { return Entity->GetId() == Serial() && Entity->GetState() == isConnected; }, 20000))
            << InstrumentStateName(Entity->GetState());
        manager->SetActiveInstrument(Entity.get());

        Root = model->CreateObject("VKTExperiment", nullptr, "Plate run " + number);
        Run = dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(Rtl::As<IExperimentDataSource>(Root)->GetRun().get());
        List = Run ? dynamic_cast<VKTModel::impVKTRun::TVKTRunProgramList*>(Run->GetProtocol()->GetPrograms().get()) : nullptr;
        if (!List) return;
        Intf<IVKTBlockType> block = List->GetBlockType();
        block->SetRowCount(8);
        block->SetColCount(12);
        block->SetId("bt96TC5");
        Intf<IDetectionFormat> format = List->GetDetectionFormats()->AddNewFormat("Plate run two");
        List->GetDetectionFormats()->SetDefaultFormat(format.get());
        Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
        for (int c = 0; c < 2; ++c) {
            Intf<IChannel> ch = channels->AddNewChannel(c == 0 ? "Green" : "Yellow");
            ch->SetActive(true);
            ch->SetExcitationWL(static_cast<std::uint32_t>(450 + 40 * Wheel[c][0]));
            ch->SetEmissionWL(static_cast<std::uint32_t>(500 + 40 * Wheel[c][1]));
            Rtl::As<IVKTChannel>(ch)->SetIntegrationTime(200);
            Rtl::As<IVKTChannel>(ch)->SetMaxIntegrationTime(800);
        }
        while (List->GetCount() > 0) List->Delete(0);
        auto addProgram = [&](const char* name, const char* mode, std::int32_t n) {
            Intf<IEMRunProgram> program = List->CreateProgram();
            Rtl::As<IEMRoot>(program)->Clear(false, true);
            Rtl::As<IEMNamedObject>(program)->SetName(name);
            program->SetAnalysisMode(mode);
            program->SetCycles(n);
            List->Add(Rtl::As<IEMRoot>(program).get(), false);
            return program;
        };
        namespace run = VKTModel::impVKTRun;
        Intf<IEMRunProgram> quant = addProgram("Amplification", "Quantification", cycles);
        Intf<run::IVKTRunSegment> q0 = Rtl::As<run::IVKTRunSegment>(quant->GetSegments()->GetSegments(0));
        q0->SetTarget(60);
        q0->SetHold(1);
        q0->SetAcquisitionMode(DeviceModel::intXRL::amSingle);
        Intf<IEMRunProgram> melt = addProgram("Melt", "Melting Curves", 1);
        Intf<run::IVKTRunSegment> m0 = Rtl::As<run::IVKTRunSegment>(melt->GetSegments()->GetSegments(0));
        m0->SetTarget(62);
        m0->SetAcquisitionMode(DeviceModel::intXRL::amContinuous);
        m0->SetAcqPerDegree(1);
        Rtl::As<IEMExperiment>(Root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);

        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Root.get(), "made"));
        Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(Root).get(), lmWrite);
        Run->SetRunPersistenceMgr(Store.Mgr.get());
        Backup = Intf<TAutoBackup>(Rtl::New<TAutoBackup>());
        Run->SetAutoBackupHandler(Backup.get());
        Events = Intf<IQblDispatcherThread>(Rtl::New<TQblDispatcherThread>(false, "PlateRunEvents"));
        Run->SetRunDispatcher(Events.get());
        Run->SetOnRunEvent([this](IEMRun* self, TEMRunEventType type, TEMRunEventData& data) {
            Types.push_back(type);
            Data.push_back(data);
            if (type != retAbort && type != retComplete && type != retError) return;
            ++Finished;
            try {
                self->Finish();
            } catch (const std::exception& e) {
                FinishError = Rtl::ExceptionMessage(e);
            }
        });
    }
    ~TRig() {
        if (Run) Run->SetOnRunEvent(nullptr);
        if (Events) {
            Events->Terminate();
            Events->WaitFor();
        }
        if (Root) Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(Root).get());
        Entity->Disconnect(false);
        EXPECT_TRUE(Core::pumpUntil([&] { return Entity->GetState() == isDisconnected; }, 10000));
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
    }
    void Start() { Run->Execute(Entity->GetId(), "", Entity->GetIOPortName(), Entity->GetSubClass().get()); }
    bool WaitForEnd() { return Core::pumpUntil([&] { return Finished > 0; }, 60000); }
    std::size_t Count(TEMRunEventType type) { return static_cast<std::size_t>(std::count(Types.begin(), Types.end(), type)); }
};
} // namespace PlateRunEndToEnd

TEST_F(PlateStore, APlateRunFromTheSoftwareEndToEnd) {
    namespace e2e = PlateRunEndToEnd;
    namespace run = VKTModel::impVKTRun;
    Store.LoginAs("admin");
    e2e::TRig rig(Store, Manager.get(), 3, 5);
    ASSERT_NE(rig.List, nullptr);
    run::TVKTRun* r = rig.Run;
    rig.Start();
    ASSERT_TRUE(rig.WaitForEnd());
    EXPECT_EQ(rig.FinishError, "");
    std::string reports;
    for (const auto& report : Store.Framework.Errors->Reports) reports += report.Message + " | ";
    EXPECT_EQ(r->GetState(), rsCompleted) << reports;
    ASSERT_FALSE(rig.Types.empty());
    EXPECT_EQ(rig.Types.front(), retStart);
    EXPECT_EQ(rig.Types.back(), retComplete);
    EXPECT_EQ(rig.Count(retStartCycling), 1u);
    EXPECT_EQ(rig.Count(retEndProgram), 2u);
    EXPECT_GT(r->GetTemperatureLog()->GetCount(), 0);
    EXPECT_EQ(rig.Count(retAcquisition), static_cast<std::size_t>(r->GetTemperatureLog()->GetCount()));
    // The run's entry of the operation log counts the experiment's samples.
    Intf<IEMOperationLog> operations = rig.Entity->GetOperationLog();
    ASSERT_TRUE(operations);
    ASSERT_GT(operations->GetCount(), 0);
    Intf<IEMList> samples = Rtl::As<IExperimentDataSource>(rig.Root)->GetSamples();
    ASSERT_TRUE(samples);
    EXPECT_EQ(96, samples->GetCount());
    EXPECT_EQ(96, operations->GetItems(operations->GetCount() - 1)->GetSamples());

    // Every cycle of the quantification and the melt's acquisitions, corrected as computed here.
    Intf<IAcquisitionStore> store = Rtl::Supports<IAcquisitionStore>(r->GetAcquisitionStore());
    ASSERT_TRUE(store);
    const e2e::TStoreImage image = e2e::ImageOf(store.get());
    ASSERT_GE(image.Cycles.size(), 4u);
    // Both channels of every measurement: the three quantification cycles and at least one melt measurement.
    EXPECT_GE(image.Values.size(), 8u);
    EXPECT_EQ(image.Values.size() % 2, 0u);
    EXPECT_EQ(rig.Count(retSampleAcquisition), image.Values.size());
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(image.Cycles[c], (std::array<std::uint32_t, 3>{0, 0, c}));
    EXPECT_EQ(image.Cycles[3][0], 1u);
    Intf<intVKTDevice::IVKTDevice> plateDevice = rig.Instrument->GetDevice();
    Intf<intVKTDevice::IBlockType> deviceBlock = plateDevice->GetBlockType();
    ASSERT_EQ(image.Values.size(), image.Channels.size());
    for (std::size_t i = 0; i < image.Values.size(); ++i) {
        SCOPED_TRACE(i);
        const int ch = static_cast<int>(image.Channels[i]);
        EXPECT_EQ(ch, static_cast<int>(i % 2));
        const auto expected = e2e::Expected(8, 12, e2e::TRig::Wheel[ch][0], e2e::TRig::Wheel[ch][1], static_cast<int>(i),
                                            deviceBlock->GetHorVertCrosstalkCoefficient(),
                                            deviceBlock->GetDiagCrosstalkCoefficient(),
                                            plateDevice->GetCrosstalkIterations(), plateDevice->GetEnableCrosstalkCorrection());
        ASSERT_EQ(image.Values[i].size(), expected.size());
        for (std::size_t w = 0; w < expected.size(); ++w)
            ASSERT_NEAR(image.Values[i][w], expected[w], std::fabs(expected[w]) * 1e-6) << "well " << w;
    }

    // The saved experiment, read in a session of its own, holds the same run.
    Intf<IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMRoot> stored = Rtl::As<IEMRoot>(other->LoadObject(Rtl::As<IEMPersistent>(rig.Root)->GetUID(), -1));
    ASSERT_TRUE(stored);
    auto* storedRun = dynamic_cast<run::TVKTRun*>(Rtl::As<IExperimentDataSource>(stored)->GetRun().get());
    ASSERT_NE(storedRun, nullptr);
    EXPECT_EQ(storedRun->GetState(), rsCompleted);
    EXPECT_EQ(storedRun->GetTemperatureLog()->GetCount(), r->GetTemperatureLog()->GetCount());
    Intf<IAcquisitionStore> storedStore = Rtl::Supports<IAcquisitionStore>(storedRun->GetAcquisitionStore());
    ASSERT_TRUE(storedStore);
    EXPECT_TRUE(e2e::ImageOf(storedStore.get()) == image);
}

TEST_F(PlateStore, APlateRunTakesAddedCyclesAndIsAborted) {
    namespace e2e = PlateRunEndToEnd;
    Store.LoginAs("admin");
    e2e::TRig rig(Store, Manager.get(), 200, 20);
    ASSERT_NE(rig.List, nullptr);
    rig.Start();
    ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 2; }, 30000));
    rig.Run->AddAdditionalCycles(3);
    ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retAdditionalCycles) == 1; }, 30000));
    const auto it = std::find(rig.Types.begin(), rig.Types.end(), retAdditionalCycles);
    const TEMRunEventData& answer = rig.Data[static_cast<std::size_t>(it - rig.Types.begin())];
    EXPECT_EQ(answer.Bytes[0], 0);
    EXPECT_EQ(answer.Get<std::int32_t>(4), 1);
    EXPECT_EQ(answer.Get<std::int32_t>(8), 3);
    EXPECT_EQ(rig.List->GetPrograms(0)->GetCycles(), 203);
    // The abort's wait for the instrument runs on the device clock: at the rig's 1 % it is 1.8 s, which a loaded
    // machine can miss; a fifth of the real wait still ends as soon as the instrument stops.
    VKTClock::SetPercent(20);
    rig.Run->Abort();
    VKTClock::SetPercent(1);
    EXPECT_EQ(rig.Count(retAborting), 1u);
    ASSERT_TRUE(rig.WaitForEnd());
    EXPECT_EQ(rig.FinishError, "");
    EXPECT_EQ(rig.Run->GetState(), rsAborted);
    EXPECT_EQ(rig.Types.back(), retAbort);
    EXPECT_EQ(rig.Count(retEndProgram), 0u);
    // During the run the number of the program that acquired (1); one less after the abort.
    EXPECT_EQ(rig.Run->GetCompletedProgramNo(), 0);
    Intf<IAcquisitionStore> store = Rtl::Supports<IAcquisitionStore>(rig.Run->GetAcquisitionStore());
    EXPECT_GE(store->GetCycleCount(), 1);
    EXPECT_LT(store->GetCycleCount(), 203);
}

TEST_F(PlateStore, ARestartedPlateRunTakesTheInstrumentsBufferedAcquisitions) {
    namespace e2e = PlateRunEndToEnd;
    namespace run = VKTModel::impVKTRun;
    Store.LoginAs("admin");
    // The instrument is held in the middle of its run while the software is away, or finishes it meanwhile (then
    // no end of the run comes after the restart: the recovered buffer is all there is).
    for (const bool finishesMeanwhile : {false, true}) {
        SCOPED_TRACE(finishesMeanwhile ? "finished meanwhile" : "held in its run");
        const std::string spool =
            (Logs.Path() / (finishesMeanwhile ? "restart-spool-2" : "restart-spool-1")).string();
        std::ofstream(spool).flush();
        // An instrument that measures on while it has no computer.
        e2e::TRig rig(Store, Manager.get(), 40, 20, {"--spool", spool, "--run-offline"});
        ASSERT_NE(rig.List, nullptr);
        auto say = [&](const std::string& line) { std::ofstream(spool, std::ios::app) << line << "\n"; };
        auto journal = [&](const std::string& prefix) { return rig.Sim.JournalLines(prefix).size(); };
        std::vector<std::string> recovered; // the experiments the instrument manager offers for recovery
        Manager->SetonRecoverData([&](IInterface* experiment, IEMKnownInstrument*) {
            recovered.push_back(experiment ? UID(experiment) : std::string());
        });
        rig.Start();
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 4; }, 30000));
        // Held between two steps once the software has read every acquisition announced, the instrument leaves the
        // network and measures on into its buffer, then holds again in the middle of its run.
        say("PAUSE");
        ASSERT_TRUE(Core::pumpUntil([&] { return journal("PAUSE") == 1; }, 10000));
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) == journal("EVENT 201 "); }, 10000));
        const std::size_t taken = rig.Count(retSampleAcquisition);
        say("DOWN");
        say("RESUME");
        if (finishesMeanwhile) {
            ASSERT_TRUE(Core::pumpUntil([&] { return journal("EVENT 101 0") == 1; }, 20000));
        } else {
            ASSERT_TRUE(Core::pumpUntil([&] { return journal("EVENT 201 ") >= taken + 6; }, 10000));
            say("PAUSE");
            ASSERT_TRUE(Core::pumpUntil([&] { return journal("PAUSE") == 2; }, 10000));
        }
        const std::size_t buffered = journal("EVENT 201 ") - taken;

        // The software loses the run: the connection stays away longer than the limit.
        ASSERT_TRUE(rig.WaitForEnd());
        run::TVKTRun* r = rig.Run;
        EXPECT_EQ(r->GetState(), rsError);
        EXPECT_EQ(rig.Count(retSampleAcquisition), taken);
        // Started afresh it may not be: that would measure the plate again.
        EXPECT_FALSE(r->GetRestartable());
        EXPECT_EQ(TnTest::MessageOf<ENelkoException>([&] { r->CheckNotStarted("changed"); }), "changed");

        // Back on the network the instrument reports its buffered run data, and the instrument manager finds the
        // experiment they belong to.
        say("UP");
        // The instrument whose connection was lost stays disconnected after the run; it is connected again (as the
        // instrument manager connects its active instrument) once it answers.
        EXPECT_TRUE(Core::pumpUntil([&] { return rig.Entity->GetState() == isDisconnected; }, 10000))
            << InstrumentStateName(rig.Entity->GetState());
        ASSERT_TRUE(Core::pumpUntil([&] {
            if (rig.Entity->GetState() == isDisconnected)
                rig.Entity->Connect(Manager->GetComputer().get(), rig.Dispatcher.get(), true, false, false);
            return !recovered.empty();
        }, 30000));
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(recovered[0], UID(rig.Root.get()));
        EXPECT_TRUE(rig.Instrument->GetDevice()->GetBackUpReady());

        // The restart of that experiment's run reconnects, takes the buffered acquisitions and follows the instrument
        // to the end of its run.
        const double started = r->GetStartTime();
        r->SetReStarting(true);
        rig.Start();
        say("RESUME");
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Finished == 2; }, 60000));
        EXPECT_EQ(rig.FinishError, "");
        std::string reports;
        for (const auto& report : Store.Framework.Errors->Reports) reports += report.Message + " | ";
        EXPECT_EQ(r->GetState(), rsCompleted) << reports << [&] {
            std::string t;
            auto j = rig.Sim.Journal();
            for (std::size_t i = j.size() > 80 ? j.size() - 80 : 0; i < j.size(); ++i) t += j[i] + "\n";
            return t;
        }();
        EXPECT_EQ(r->GetStartTime(), started);
        EXPECT_EQ(rig.Types.back(), retComplete);
        EXPECT_EQ(rig.Count(retStartCycling), 2u);

        // Every cycle once, in the instrument's order, with the values it measured: the store holds each acquisition
        // the simulator made, those it buffered while the software was away among them.
        Intf<IAcquisitionStore> store = Rtl::Supports<IAcquisitionStore>(r->GetAcquisitionStore());
        ASSERT_TRUE(store);
        const e2e::TStoreImage image = e2e::ImageOf(store.get());
        ASSERT_EQ(image.Values.size(), journal("EVENT 201 "));
        // Measured after the restart too, unless the instrument had finished.
        if (finishesMeanwhile)
            EXPECT_EQ(image.Values.size(), taken + buffered);
        else
            EXPECT_GT(image.Values.size(), taken + buffered);
        ASSERT_GE(image.Cycles.size(), 41u);
        for (std::uint32_t c = 0; c < 40; ++c) EXPECT_EQ(image.Cycles[c], (std::array<std::uint32_t, 3>{0, 0, c}));
        EXPECT_EQ(image.Cycles[40][0], 1u);
        EXPECT_EQ(store->GetLogicalAcquisitionCount() * 2, static_cast<std::int32_t>(image.Values.size()));
        Intf<intVKTDevice::IVKTDevice> plateDevice = rig.Instrument->GetDevice();
        Intf<intVKTDevice::IBlockType> deviceBlock = plateDevice->GetBlockType();
        for (std::size_t i = 0; i < image.Values.size(); ++i) {
            SCOPED_TRACE(i);
            const int ch = static_cast<int>(image.Channels[i]);
            ASSERT_EQ(ch, static_cast<int>(i % 2));
            const auto expected = e2e::Expected(8, 12, e2e::TRig::Wheel[ch][0], e2e::TRig::Wheel[ch][1], static_cast<int>(i),
                                                deviceBlock->GetHorVertCrosstalkCoefficient(),
                                                deviceBlock->GetDiagCrosstalkCoefficient(),
                                                plateDevice->GetCrosstalkIterations(), plateDevice->GetEnableCrosstalkCorrection());
            ASSERT_EQ(image.Values[i].size(), expected.size());
            for (std::size_t w = 0; w < expected.size(); ++w)
                ASSERT_NEAR(image.Values[i][w], expected[w], std::fabs(expected[w]) * 1e-6) << "well " << w;
        }

        // The stored result, read in a session of its own, holds every cycle.
        Intf<IPersistenceMgr> other = Store.OpenOther();
        Intf<IEMRoot> stored = Rtl::As<IEMRoot>(other->LoadObject(UID(rig.Root.get()), -1));
        ASSERT_TRUE(stored);
        auto* storedRun = dynamic_cast<run::TVKTRun*>(Rtl::As<IExperimentDataSource>(stored)->GetRun().get());
        ASSERT_NE(storedRun, nullptr);
        EXPECT_EQ(storedRun->GetState(), rsCompleted);
        Intf<IAcquisitionStore> storedStore = Rtl::Supports<IAcquisitionStore>(storedRun->GetAcquisitionStore());
        ASSERT_TRUE(storedStore);
        EXPECT_TRUE(e2e::ImageOf(storedStore.get()) == image);

        // A completed run is not taken up again.
        EXPECT_EQ(TnTest::MessageOf<ENelkoException>([&] { rig.Start(); }), "Can't run the experiment more than once!");
        Manager->SetonRecoverData(nullptr);
    }
}

TEST_F(PlateStore, AnAbortTheInstrumentIgnoresEndsTheRunAndReportsItCouldNotStopInTime) {
    namespace e2e = PlateRunEndToEnd;
    Store.LoginAs("admin");
    // The instrument acknowledges the abort order and runs on.
    e2e::TRig rig(Store, Manager.get(), 200, 20, {"--reply", "202=DONE 202"});
    ASSERT_NE(rig.List, nullptr);
    rig.Start();
    ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 2; }, 30000));
    int error = 0;
    std::string message;
    try {
        rig.Run->Abort();
    } catch (const ENelkoException& e) {
        error = static_cast<int>(e.ErrorNo());
        message = e.Message();
    }
    EXPECT_EQ(error, 9140);
    EXPECT_EQ(message, "The application was unable to abort the run in a timely manner, please save the experiment to "
                       "recover any data acquired this far.\r\nThe application may not behave as expected until "
                       "restarted!");
    EXPECT_EQ(rig.Count(retAborting), 1u);
    // The run is ended here all the same.
    ASSERT_TRUE(rig.WaitForEnd());
    EXPECT_NE(rig.Run->GetState(), rsActive);
    // The forced stop gives the activity's thread only a moment; on a busy machine it may still be unwinding when the
    // run reports its end, but it must get there.
    EXPECT_TRUE(Core::pumpUntil([&] { return !rig.Run->GetRunActivity()->GetIsActive(); }, 30000));
}

TEST_F(PlateStore, APlateRunStartRefusesAForeignBlockTypeFiltersTheInstrumentLacksAndAnOpenDrawer) {
    namespace e2e = PlateRunEndToEnd;
    using Change = std::function<void(e2e::TRig&)>;
    const struct {
        const char* Name;
        Change Apply;
        int Error;
        const char* Message;
    } cases[] = {
        {"block type", [](e2e::TRig& rig) { rig.List->GetBlockType()->SetId("bt384TC5"); }, 9152,
         "The experiment block type: bt384TC5 is incompatible with the instrument block type: bt96TC5!"},
        {"emission filter",
         [](e2e::TRig& rig) { Rtl::As<IChannelList>(rig.List->GetDetectionFormat())->GetActiveItems(1)->SetEmissionWL(710); },
         9150, "Emission filter: 710 does not exist on instrument: "},
        {"excitation filter",
         [](e2e::TRig& rig) { Rtl::As<IChannelList>(rig.List->GetDetectionFormat())->GetActiveItems(0)->SetExcitationWL(999); },
         9151, "Excitation filter: 999 does not exist on instrument: "},
        {"open drawer", [](e2e::TRig& rig) { rig.Instrument->GetDevice()->OpenLoading(); }, 9153,
         "The instrument plate is not loaded.\r\nPlease load the plate before starting the run."},
    };
    Store.LoginAs("admin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        e2e::TRig rig(Store, Manager.get(), 2, 5);
        ASSERT_NE(rig.List, nullptr);
        c.Apply(rig);
        std::string message;
        int error = 0;
        try {
            rig.Start();
        } catch (const ENelkoException& e) {
            error = static_cast<int>(e.ErrorNo());
            message = e.Message();
        }
        EXPECT_EQ(error, c.Error);
        // The filter messages end with the instrument's id.
        const std::string expected = c.Error == 9150 || c.Error == 9151 ? c.Message + rig.Serial() + "." : c.Message;
        EXPECT_EQ(message, expected);
        EXPECT_FALSE(rig.Run->GetRunActivity() && rig.Run->GetRunActivity()->GetIsActive());
        EXPECT_EQ(rig.Count(retStart), 0u);
    }
}

} // namespace PlateStoreTests
