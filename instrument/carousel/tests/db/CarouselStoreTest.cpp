// The carousel instrument on a real store: a Vantor4 daemon in the test's process over a store database in a
// temporary folder (127.0.0.1), the persistence manager logged in, the instrument manager and the family's model
// extension service loaded. A stored instrument connects to the carousel simulator on its pseudo-terminal, takes
// its id, counters and photometer identity, and another client reads them back with its operation log (eleven
// runs keep ten) and its error log.

#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNInstrumentEntity.h"
#include "instrument/carousel/impTNOperationLog.h"
#include "instrument/carousel/testsupport/CarouselTestKit.h"

#include "instrument/carousel/impTNRunThread.h"
#include "instrument/impATRun.h"
#include "instrument/intATInstrument.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/testsupport/ErrorNo.h"
#include "model/impAcquisitionTable.h"
#include "model/intExpModelQuery.h"
#include "model/impTemperatureLog.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impFloatAcquisitionStore.h"
#include "model/samples/intATCExpModel.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <thread>

namespace CarouselStoreTests {

using namespace CarouselTesting;
using namespace DeviceModel::intZDInstrument;
using TnTest::ErrorNoOf;

// Exercises a carousel instrument, its logs, its experiments and whole runs against a real store
// and, where a connection is needed, a simulator. CarouselStore sets up the store, the login and
// the services; CarouselRun derives from it and adds numbered simulators whose logs can be
// searched. In the run tests a TRig builds the instrument and the experiment, starts the run and
// collects its events until an ending one arrives; the tests then compare events, raw table,
// simulator log and store. The order is fixed: simulator first, then the rig, then Start, and the
// rig must be gone before TearDown stops the store.
class CarouselStore : public ::testing::Test {
protected:
    // A fatal assertion here keeps googletest from running the test body, but TearDown still runs,
    // so that one has to cope with members that were never set.
    void SetUp() override {
        Core::setMainThread();
        SetTNS4IniFolder(Folder.Path().string());
        Store.Start({"KORAL_Instrument_Mgr", "TNS4_Experiment_Model"});
        Store.LoginAs("admin");
        ASSERT_TRUE(Store.Context->GetLoggedIn());
        Manager = Rtl::Supports<IInstrumentManager>(Store.Framework.Manager->GetServiceByName("KORAL_Instrument_Mgr"));
        ASSERT_TRUE(Manager);
        Instruments = Store.Mgr->GetFolderSystem()->GetInstrumentsFolder();
        ASSERT_TRUE(Instruments);
    }
    void TearDown() override {
        // Tests that work through a TRig leave this member null, because the rig disconnects its
        // own instruments. A failing disconnect is swallowed so that the releases and the store's
        // stop below still happen.
        if (Instrument) {
            try {
                Instrument->Disconnect(true);
            } catch (...) {
            }
        }
        // The interface references are dropped before Store.Stop, so the fixture holds no object
        // of the store when its daemon and sessions go down.
        Instrument = nullptr;
        Instruments = nullptr;
        Manager = nullptr;
        Store.Stop();
        SetTNS4IniFolder("");
    }
    // Starts the simulator and then points the port name COM6 at its pseudo-terminal; instruments
    // here are given COM6 and so reach whichever simulator was started last. It has to run before
    // the first Connect. Tests that need several simulators reset Sim between them, otherwise the
    // old one would live until the new one is assigned.
    void StartSim(std::vector<std::string> switches, const std::string& series = "130S") {
        Sim = StartSeriesSim(Folder, std::move(switches), series);
        ModelPort::SetComPortDevicePath("COM6", Sim->SlavePath());
    }
    // Goes from the interface to the implementing object, for setters such as
    // SetPhotometerUnusable that the tests call on the class. The result is null when the object
    // behind the interface is of another class.
    static TTNInstrument* Obj(IEMInstrument* instrument) {
        return dynamic_cast<TTNInstrument*>(Rtl::As<BaseModel::IEMRoot>(Intf<IEMInstrument>(instrument))->GetObject());
    }
    static std::string UID(Rtl::IInterface* obj) {
        return Rtl::As<BaseModel::IEMPersistent>(Intf<Rtl::IInterface>(obj))->GetUID();
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the store
    // and the simulator that keep files in it.
    TnTest::TempFolder Folder;
    ModelTest::TStoreHarness Store;
    Intf<IInstrumentManager> Manager;
    Intf<BaseStore::IFolder> Instruments;
    std::unique_ptr<TCarouselSim> Sim;
    Intf<IEMInstrument> Instrument;
    // Sets the scale of the instrument's waiting times to 5 percent for the whole test; the abort
    // test changes it for one stage and puts 5 back.
    TClockScale Clock{5};
};

TEST_F(CarouselStore, AConnectedInstrumentIsStoredWithItsIdCountersPhotometerAndLogs) {
    // The second statistics number is above 65535 on purpose of the check below: cut to 16 bits,
    // 70000 would come back as 4464.
    StartSim({"serials=2024,12", "stats=41,70000"});
    Instrument = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel A"));
    Instrument->SetIOPortName("COM6");
    // The instrument enters the folder before it has an id or counters. What the connection adds
    // later reaches the store through the SaveObject call further down.
    Instruments->AddEntry(Instrument.get(), "");
    const std::string uid = UID(Instrument.get());

    // The first connect gives the stored instrument its id; statistics and the photometer's identity follow.
    Instrument->Connect(Manager->GetComputer().get(), nullptr, true, false, false);
    ASSERT_TRUE(Instrument->GetConnected());
    EXPECT_EQ(Instrument->GetId(), "TN_2024");
    Intf<ITNInstrument> tn = Rtl::As<ITNInstrument>(Instrument);
    tn->QueryStatistics();
    EXPECT_EQ(tn->GetRunCount(), 41);
    EXPECT_EQ(tn->GetMeasurementCount(), 70000u);
    // Repeats the update until it reports false, five times at most, so a call that keeps
    // returning true cannot hang the test.
    for (int i = 0; i < 5 && tn->UpdateLastCalibrationDate(); ++i) {
    }
    EXPECT_FALSE(tn->GetPM_ServiceDate().empty());
    tn->SetMoveCarouselConstantly(false);
    EXPECT_TRUE(tn->GetMoveCarouselConstantly()); // the series' default, whatever is set
    // Eleven runs keep the last ten.
    auto* log = dynamic_cast<TTNOperationLog*>(Rtl::As<BaseModel::IEMRoot>(Instrument->GetOperationLog())->GetObject());
    ASSERT_TRUE(log);
    // Names run from "Run 1" to "Run 11", and each item is deactivated before the next is created.
    // With ten kept, "Run 1" is the one dropped, so index 0 must later be "Run 2" and index 9 "Run
    // 11".
    for (int run = 1; run <= 11; ++run) {
        auto item = log->CreateLogItem("Run " + std::to_string(run), "admin", 32, "EXP-" + std::to_string(run), {1, 46000.0 + run});
        item->SetRunCount(run);
        log->Deactivate();
    }
    EXPECT_EQ(log->GetCount(), 10);
    Instrument->GetErrorLog()->Log(26, 46001.5, "Overheated");
    // Disconnect comes before the save, so the stored state is the one the instrument has after
    // its connection ended.
    Instrument->Disconnect(false);
    Store.Mgr->SaveObject(Instrument.get(), "", false);

    // Another client reads it all back.
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMInstrument> theirs = Rtl::Supports<IEMInstrument>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
    // Two different pointers show that the second session built its own object; comparing an
    // instance with itself would prove nothing about the store.
    EXPECT_NE(theirs.get(), Instrument.get());
    Intf<ITNInstrument> their = Rtl::As<ITNInstrument>(theirs);
    EXPECT_EQ(theirs->GetId(), "TN_2024");
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(theirs->GetSubClass())->GetName(), "TN 1.3 0S");
    EXPECT_EQ(theirs->GetInstrumentVersion(), "TN 1.3 0S");
    EXPECT_EQ(their->GetRunCount(), 41);
    EXPECT_EQ(their->GetMeasurementCount(), tn->GetMeasurementCount());
    EXPECT_EQ(their->GetPM_DrawingNumberofOptic(), tn->GetPM_DrawingNumberofOptic());
    EXPECT_EQ(their->GetPM_FirmwareVersion(), tn->GetPM_FirmwareVersion());
    EXPECT_EQ(their->GetPM_OpticSerialNumber(), tn->GetPM_OpticSerialNumber());
    EXPECT_EQ(their->GetPM_FinalCheckDate(), tn->GetPM_FinalCheckDate());
    EXPECT_EQ(their->GetPM_ServiceDate(), tn->GetPM_ServiceDate());
    EXPECT_FALSE(their->GetPhotometerUnusable());
    // Dates count in days, so 1/86400 allows a difference of one second for the way through the
    // store.
    EXPECT_NEAR(theirs->GetLastCalibrationDate(), Instrument->GetLastCalibrationDate(), 1.0 / 86400);
    EXPECT_EQ(theirs->GetErrorLogGUID(), Instrument->GetErrorLogGUID());
    EXPECT_FALSE(Instrument->GetErrorLogGUID().empty());
    // Loads the error log directly by its own identifier, not through the instrument. The count is
    // compared only if the loaded object offers the error log interface.
    if (auto direct = Rtl::Supports<IEMInstrumentErrorLog>(other->LoadObject(Instrument->GetErrorLogGUID(), -1))) {
        EXPECT_EQ(direct->GetCount(), 1);
    }
    // Fatal, because the index 9 used below exists only with ten items.
    ASSERT_EQ(theirs->GetOperationLog()->GetCount(), 10);
    EXPECT_EQ(theirs->GetOperationLog()->GetItems(0)->GetExperimentName(), "Run 2");
    EXPECT_EQ(theirs->GetOperationLog()->GetItems(9)->GetExperimentName(), "Run 11");
    ASSERT_EQ(theirs->GetErrorLog()->GetCount(), 1);
    EXPECT_EQ(theirs->GetErrorLog()->GetItems(0)->GetError(), 26);
    EXPECT_EQ(theirs->GetErrorLog()->GetItems(0)->GetMsg(), "Overheated");
    // No remark was passed to Log, only number, time and text, so a filled remark has been
    // supplied by the logging side.
    EXPECT_FALSE(theirs->GetErrorLog()->GetItems(0)->GetRemark().empty());
}

TEST_F(CarouselStore, AnUnusablePhotometerIsStoredAndRefusesTheConnect) {
    Instrument = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel B"));
    Instrument->SetIOPortName("COM6");
    // The subclass decides whether the move-carousel setting counts: the connected 130S instrument
    // of the previous test answered true after false had been set, while this one has to give back
    // the false it is told.
    Instrument->SetSubClass(
        Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TN 1.1")).get());
    Rtl::As<ITNInstrument>(Instrument)->SetMoveCarouselConstantly(false);
    Obj(Instrument.get())->SetPhotometerUnusable(true);
    // All settings are made before this call and nothing is saved afterwards, so the second
    // session sees exactly what adding the entry wrote.
    Instruments->AddEntry(Instrument.get(), "");
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMInstrument> theirs = Rtl::Supports<IEMInstrument>(other->LoadObject(UID(Instrument.get()), -1));
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(Rtl::As<ITNInstrument>(theirs)->GetPhotometerUnusable());
    // The first series keeps the stored move-carousel setting.
    EXPECT_FALSE(Rtl::As<ITNInstrument>(theirs)->GetMoveCarouselConstantly());
    theirs->SetDetectModeEnabled(true);
    // The connect is tried on the copy read from the store, so the flag that refuses it has made
    // the round trip. This test starts no simulator; the error number 9204 has to come without
    // one.
    EXPECT_EQ(ErrorNoOf([&] { theirs->Connect(Manager->GetComputer().get(), nullptr, false, false, false); }), 9204);
}

// Sets values at three depths, on the experiment's file info, the run's program list and the
// list's subclass, and looks for each again in a second session. A value lost at one level shows
// up as its own failing line.
TEST_F(CarouselStore, ACarouselExperimentIsStoredAndReadBackEqual) {
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Carousel run 1");
    auto* experiment = dynamic_cast<TTNExperiment*>(root->GetObject());
    ASSERT_TRUE(experiment);
    experiment->GetSAMFileInfo()->CarouselId = "CAR-2024";
    experiment->GetSAMFileInfo()->Exists = true;
    // The run and its program list are reached through interfaces and cast back to their classes,
    // since the carousel settings below are set on the class. The read-back half walks the same
    // path.
    auto* run = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IEMRoot>(experiment->GetRun())->GetObject());
    auto programs = Rtl::As<BaseModel::IBaseRunProtocol>(run->GetProtocol())->GetPrograms();
    auto* list = dynamic_cast<TTNRunProgramList*>(Rtl::As<BaseModel::IEMRoot>(programs)->GetObject());
    list->SetInstrumentSubClass(
        Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TN 1.3")).get());
    list->SetLEDMeasure(3);
    list->SetCapillarySize(cs100);
    list->SetUseSignalReduction(true);
    // Adding the entry stores the experiment with its run and programs; the settings above must
    // therefore come first, as no later save follows.
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    const std::string uid = UID(root.get());

    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<BaseModel::IEMRoot> theirs = Rtl::Supports<BaseModel::IEMRoot>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
    auto* back = dynamic_cast<TTNExperiment*>(theirs->GetObject());
    ASSERT_TRUE(back);
    EXPECT_NE(back, experiment);
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(theirs)->GetName(), "Carousel run 1");
    EXPECT_EQ(back->GetSAMFileInfo()->CarouselId, "CAR-2024");
    EXPECT_TRUE(back->GetSAMFileInfo()->Exists);
    auto* backRun = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IEMRoot>(back->GetRun())->GetObject());
    ASSERT_TRUE(backRun);
    auto backPrograms = Rtl::As<BaseModel::IBaseRunProtocol>(backRun->GetProtocol())->GetPrograms();
    auto* backList = dynamic_cast<TTNRunProgramList*>(Rtl::As<BaseModel::IEMRoot>(backPrograms)->GetObject());
    ASSERT_TRUE(backList);
    EXPECT_EQ(backList->GetLEDMeasure(), 3);
    EXPECT_EQ(backList->GetCapillarySize(), cs100);
    EXPECT_TRUE(backList->GetUseSignalReduction());
    // The test never sets a channel count. The 12 belongs to the subclass "TN 1.3" chosen above;
    // the end-to-end test expects 6 for "TN 1.3 0S" and 3 for "TN 1.2".
    EXPECT_EQ(backList->GetChannelCount(), 12);
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(backList->GetInstrumentSubClass())->GetName(), "TN 1.3");
}

// Calls RunStarting directly, with no simulator and no connection, to see what the instrument
// copies into its log: name and identifier from the experiment, user from the session, sample and
// counter values from itself.
TEST_F(CarouselStore, ARunStartingOpensALogItemForTheExperimentAndTheUser) {
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Starting run");
    // The experiment is stored before the run starts; the log item is later compared with the
    // identifier it has in the store.
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    auto* experiment = dynamic_cast<TTNExperiment*>(root->GetObject());
    Instrument = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel C"));
    // 12 samples, 5 runs and 640 measurements are three different numbers, so a log item that
    // mixed up the fields would be noticed.
    Instrument->GetSampleContainer()->SetSampleCount(12);
    Intf<ITNInstrument> tn = Rtl::As<ITNInstrument>(Instrument);
    tn->SetRunCount(5);
    tn->SetMeasurementCount(640);
    Instruments->AddEntry(Instrument.get(), "");
    Instrument->RunStarting(experiment->GetRun().get());
    Intf<IEMOperationLog> log = Instrument->GetOperationLog();
    ASSERT_TRUE(log->GetIsActive());
    Intf<IEMOperationLogItem> item = log->GetActiveLog();
    EXPECT_EQ(item->GetExperimentName(), "Starting run");
    EXPECT_EQ(item->GetExperimentObjectId(), UID(root.get()));
    // The log holds the user's display name, not the login name "admin" used in SetUp.
    EXPECT_EQ(item->GetUser(), "System Admin");
    EXPECT_EQ(item->GetSamples(), 12);
    auto* tnItem = dynamic_cast<TTNOperationLogItem*>(item.get());
    ASSERT_TRUE(tnItem);
    EXPECT_EQ(tnItem->GetRunCount(), 5);
    EXPECT_EQ(tnItem->GetMeasurementCount(), 640);
    // Closes the item that RunStarting opened, so the log is not left active when the fixture is
    // torn down.
    log->Deactivate();
}

// ---- A carousel run from the software, end to end

namespace CarouselRunEndToEnd {

using namespace BaseModel;

// Gives the run a backup handler whose calls do nothing, so these tests deal only with the
// experiment in the store.
class TAutoBackup : public Rtl::TInterfacedObject, public IAutoBackupHandler {
    TN_CLASS(TAutoBackup, Rtl::TInterfacedObject, IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void AutoBackupExperiment(Rtl::IInterface*) override {}
    void DeleteAutoBackup() override {}
};

// Answers the yes/no questions as told and keeps their texts.
class TAnsweringHost : public BaseRuntime::QblForms::THeadlessFormHost {
public:
    explicit TAnsweringHost(bool yes) : THeadlessFormHost([](const std::string&) {}), Yes(yes) {}
    // Answers at once without showing anything, so a run that asks is not held up. The text is
    // kept before the answer is given; the tests count the questions and compare their wording.
    BaseRuntime::QblForms::TModalResult MessageDialog(const std::string& message, BaseRuntime::QblForms::TMsgDlgType,
                                                      BaseRuntime::QblForms::TMsgDlgButtons, int, int, bool*) override {
        Questions.push_back(message);
        return Yes ? BaseRuntime::QblForms::mrYes : BaseRuntime::QblForms::mrNo;
    }
    bool Yes;
    std::vector<std::string> Questions;
};

// The value the simulator sends for the i-th filled position, channel c and acquisition k, as the series decodes it.
double Expected(bool family13, int i, int c, int k) { return (1000 + 100 * i + 10 * c + k) / (family13 ? 655.35 : 40.95); }

// A plain copy of one table row, independent of the table's own objects. The comparison is member
// by member and exact, the floating point values included.
struct TRowImage {
    std::int32_t Sample, Program, Segment, Cycle;
    std::uint8_t Error;
    double Time, Temperature;
    std::vector<double> Fluors;
    bool operator==(const TRowImage&) const = default;
};
std::vector<TRowImage> RowsOf(IAcquisitionTable* table) {
    std::vector<TRowImage> rows;
    for (std::int32_t r = 0; r < table->GetCount(); ++r) {
        TAcquisition* a = table->GetItems(r);
        TRowImage row{a->SampleNo, a->ProgramNo, a->SegmentNo, a->CycleNo, a->Error, a->Time, a->Temperature, {}};
        // One raw value per channel in channel order, so the length of Fluors tells how many
        // channels the row has: 6 or 3 in the end-to-end cases.
        for (std::int32_t c = 0; c < a->GetChannelCount(); ++c) row.Fluors.push_back(a->GetRawFluor(c));
        rows.push_back(row);
    }
    return rows;
}

// A store's cycles and, in order, each acquisition's sample, channel and value.
struct TStoreImage {
    struct TValue {
        std::uint32_t Sample, Channel;
        double Fluor;
        bool operator==(const TValue&) const = default;
    };
    std::vector<std::array<std::uint32_t, 3>> Cycles;
    std::vector<TValue> Values;
    bool operator==(const TStoreImage&) const = default;
};
// Flattens a store into lists that can be compared between the live run and the copy read back. A
// null object, or one without the store interface, gives an empty image, so callers check the
// sizes before they compare values.
TStoreImage ImageOf(Rtl::IInterface* storeObject) {
    TStoreImage image;
    Intf<IAcquisitionStore> store = storeObject ? Rtl::Supports<IAcquisitionStore>(Intf<Rtl::IInterface>(storeObject)) : nullptr;
    if (!store) return image;
    for (std::int32_t c = 0; c < store->GetCycleCount(); ++c) {
        TCycle* cycle = store->GetCycles(c);
        image.Cycles.push_back({cycle->ProgramNo, cycle->SegmentNo, cycle->CycleNo});
        // Cycles are walked outside and acquisitions inside, and this order is what the index
        // arithmetic in the end-to-end test relies on. Acquisitions of another class than the
        // float one are passed over.
        for (std::int32_t a = 0; a < cycle->AcquisitionCount(); ++a)
            if (auto* acq = dynamic_cast<TFloatFloAcquisition*>(cycle->Acquisitions(a)))
                image.Values.push_back({acq->SampleNo, acq->Channel, acq->Fluor});
    }
    return image;
}

// A connected carousel instrument of the series on the simulator and a stored, write-locked carousel experiment
// of eight samples: a quantification of `cycles` cycles (single acquisition at 60) and a melt (continuous
// acquisition at 62); its run reports its events here and is finished when it ends.
struct TRig {
    // Only a reference: the rig must not outlive the fixture's store, which holds as long as it is
    // a local of the test body.
    ModelTest::TStoreHarness& Store;
    Intf<IEMInstrument> Instrument;
    // Dispatcher serves the rig's own first connection, Events is handed to the run for its
    // events. The destructor terminates both and waits for them.
    Intf<BaseRuntime::IQblDispatcherThread> Dispatcher, Events;
    Intf<IEMRoot> Root;
    // Run and List are plain pointers to objects reached through Root, which the rig holds for its
    // whole life. Either stays null if the expected class is not found.
    TNModel::TTNRun* Run = nullptr;
    TNModel::TTNRunProgramList* List = nullptr;
    Intf<TAutoBackup> Backup;
    // Types and Data grow together, one entry each per event, so an index found in Types is also
    // the index of that event's data.
    std::vector<TEMRunEventType> Types;
    std::vector<TEMRunEventData> Data;
    // Raised last in the event handler, after Finish has returned or thrown. Whoever sees it above
    // zero also finds the final event and FinishError written.
    std::atomic<int> Finished{0};
    std::string FinishError;
    // Set to false before Start when a test needs the run thread or its exception after the ending
    // event; the test then calls FailureAndFinish itself.
    bool AutoFinish = true;
    // The exception that ended the run (the run is finished here once its thread has ended).
    std::string FailureAndFinish() {
        // The thread is fetched and its exception read before Finish is called. The ending event
        // can arrive while the thread is still running, hence the wait of up to 30 seconds; asking
        // for the exception earlier could miss it. Without an exception the result is an empty
        // string.
        auto* thread = dynamic_cast<DeviceModel::impZDInstrumentActivity::TActivityThread*>(Run->GetRunThread());
        std::string message;
        if (thread) {
            Core::pumpUntil([&] { return thread->Finished(); }, 30000);
            if (thread->GetExceptionRaised()) message = Rtl::TApplication::ExceptionMessage(thread->GetExceptObj());
        }
        Run->Finish();
        return message;
    }

    TRig(ModelTest::TStoreHarness& store, IInstrumentManager* manager, const std::string& subClass, int cycles,
         int samples = 8)
        : Store(store) {
        // Counts over all rigs of the process, so names such as "Carousel run 1" and "Carousel run
        // 2" do not repeat when one test builds several rigs in the same store.
        static int number = 0;
        const std::string n = std::to_string(++number);
        auto model = intDUDuvModelSvc::ExpModel();
        Instrument = Rtl::Supports<IEMInstrument>(model->CreateObject("TNInstrument", nullptr, "Carousel run " + n));
        Instrument->SetIOPortName("COM6");
        Instrument->GetOperationLog()->Append(false);
        Store.Mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(Instrument.get(), "");
        Dispatcher = Intf<BaseRuntime::IQblDispatcherThread>(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "TNRunDisp"));
        // The first connection gives the stored instrument its id; the run finds it on its port and connects it.
        Instrument->Connect(manager->GetComputer().get(), Dispatcher.get(), true, false, false);
        EXPECT_TRUE(Instrument->GetConnected());
        // Id and subclass are taken while the connection has just supplied them; Start passes both
        // to Execute. The disconnect that follows frees the port for the run, and the save puts
        // the id into the store, where the run can find the instrument.
        Id = Instrument->GetId();
        SubClass = Instrument->GetSubClass();
        Instrument->Disconnect(false);
        Store.Mgr->SaveObject(Instrument.get(), "", false);

        Root = model->CreateObject("TNExperiment", nullptr, "Carousel experiment " + n);
        Run = dynamic_cast<TNModel::TTNRun*>(Rtl::As<IExperimentDataSource>(Root)->GetRun().get());
        List = Run ? dynamic_cast<TNModel::TTNRunProgramList*>(
                         Rtl::As<IEMRoot>(Run->GetProtocol()->GetPrograms())->GetObject())
                   : nullptr;
        // Leaves the rig half built with List null, which a test can assert before Start. Events
        // has not been created at this point, so the destructor checks it before use.
        if (!List) return;
        List->SetInstrumentSubClass(
            Rtl::Supports<IEMInstrumentSubClass>(manager->GetInstrumentSubClasses()->ByObjectName(subClass)).get());
        // The channel count is brought in line with the subclass just chosen before the default
        // programs are replaced by the rig's own two.
        List->UpdateChannelCount();
        while (List->GetCount() > 0) List->Delete(0);
        // Builds one program with one measuring segment. The program is cleared first, then named
        // and added to the list; the segment at index 0 is set up last, on the program that is
        // already in the list.
        auto addProgram = [&](const char* name, const char* mode, std::int32_t count, std::int32_t target,
                              TATAcquisitionMode acquisition) {
            Intf<IEMRunProgram> program = List->CreateProgram();
            Rtl::As<IEMRoot>(program)->Clear(false, true);
            Rtl::As<IEMNamedObject>(program)->SetName(name);
            program->SetAnalysisMode(mode);
            program->SetCycles(count);
            List->Add(Rtl::As<IEMRoot>(program).get(), false);
            Intf<DeviceModel::intATInstrument::IATRunSegment> segment =
                Rtl::As<DeviceModel::intATInstrument::IATRunSegment>(program->GetSegments()->GetSegments(0));
            segment->SetTarget(target);
            segment->SetHold(1);
            segment->SetAcquisitionMode(acquisition);
        };
        // The quantification measures once per cycle and the melt gives three measurements per
        // position in these tests. With 3 cycles and 8 samples that makes (3 + 3) * 8 = 48 rows,
        // the sum behind the expected table sizes below.
        addProgram("Amplification", "Quantification", cycles, 60, 1); // single acquisition
        addProgram("Melt", "Melting Curves", 1, 62, 2); // continuous acquisition
        Rtl::As<IEMExperiment>(Root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(samples);
        // The seek is limited to as many positions as there are samples, so a position the
        // simulator leaves unfilled is reported as missing and none beyond the samples is looked
        // for.
        List->SetMaxPositionsToSeek(samples);
        List->SetSeekTemp(40);

        EXPECT_TRUE(Store.Folder("Data/Work")->AddEntry(Root.get(), "made"));
        // The lock is taken on the object once it is in the store, and the destructor gives it
        // back. The run then saves through this same session, the one that holds the lock.
        Store.Mgr->LockObject(Rtl::As<IBasePersistenceCapable>(Root).get(), lmWrite);
        Run->SetRunPersistenceMgr(Store.Mgr.get());
        Backup = Intf<TAutoBackup>(Rtl::New<TAutoBackup>());
        Run->SetAutoBackupHandler(Backup.get());
        Events = Intf<BaseRuntime::IQblDispatcherThread>(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "TNRunEvents"));
        Run->SetRunDispatcher(Events.get());
        // The handler captures the rig itself, so it must be removed before the rig goes away.
        // Every event is recorded; only abort, complete and error go on to end the run.
        Run->SetOnRunEvent([this](IEMRun* self, TEMRunEventType type, TEMRunEventData& data) {
            Types.push_back(type);
            Data.push_back(data);
            if (type != retAbort && type != retComplete && type != retError) return;
            // The event is counted but the run stays unfinished, with its thread still there for
            // the test to examine.
            if (!AutoFinish) {
                ++Finished;
                return;
            }
            // An exception from Finish is kept as text instead of leaving the handler, so the test
            // thread can report it and its wait still ends.
            try {
                self->Finish();
            } catch (const std::exception& e) {
                FinishError = Rtl::ExceptionMessage(e);
            }
            ++Finished;
        });
    }
    // Events are stopped first: the handler is taken off and the event thread waited for, so
    // nothing writes into the rig's vectors while they are destroyed. The instrument's dispatcher
    // ends last, after the disconnects.
    ~TRig() {
        if (Run) Run->SetOnRunEvent(nullptr);
        if (Events) {
            Events->Terminate();
            Events->WaitFor();
        }
        if (Root) Store.Mgr->UnlockObject(Rtl::As<IBasePersistenceCapable>(Root).get());
        try {
            // The run may have worked with an instrument object of its own, so both that one and
            // the rig's are disconnected. The simulator can already be gone here, and an exception
            // leaving a destructor would end the process, hence the catch.
            if (Intf<IEMInstrument> used = Run ? Run->GetInstrument() : nullptr) used->Disconnect(true);
            Instrument->Disconnect(true);
        } catch (...) {
        }
        Dispatcher->Terminate();
        Dispatcher->WaitFor();
    }
    void Start() { Run->Execute(Id, "", "COM6", SubClass.get()); }
    std::string Id;
    Intf<IEMInstrumentSubClass> SubClass;
    // Pumps the main loop while it waits and returns false on a timeout, 60 seconds by default. A
    // run that never ends thus becomes a failed assertion and not a hanging test.
    bool WaitForEnd(int ms = 60000) { return Core::pumpUntil([&] { return Finished > 0; }, static_cast<std::uint32_t>(ms)); }
    std::size_t Count(TEMRunEventType type) { return static_cast<std::size_t>(std::count(Types.begin(), Types.end(), type)); }
    IAcquisitionTable* Table() { return Run->GetRawAcquisitions().get(); }
};

} // namespace CarouselRunEndToEnd

class CarouselRun : public CarouselStore {
protected:
    void SetUp() override {
        CarouselStore::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the check is repeated
        // here to stop this one as well.
        ASSERT_TRUE(Manager);
    }
    // Joins the error messages the framework has collected; the tests append them to failed
    // assertions, where a bare run state would not tell the cause.
    std::string Reports() {
        std::string reports;
        for (const auto& report : Store.Framework.Errors->Reports) reports += report.Message + " | ";
        return reports;
    }
    // The 130S simulator at a twentieth of the instrument's time, logging what it receives.
    void StartRunSim(std::vector<std::string> switches, const std::string& series = "130S") {
        switches.push_back("time-scale=5");
        // The count goes up here, before it is used for the serial number: the first simulator of
        // a test logs to sim1.log with serial 8001, the second to sim2.log with 8002. Each one
        // thus gives its instrument an id of its own.
        switches.push_back("log=" + Folder.File("sim" + std::to_string(++SimCount) + ".log"));
        switches.push_back("serials=" + std::to_string(8000 + SimCount) + ",9");
        StartSim(switches, series);
    }
    std::vector<std::string> SimLog() {
        // The short sleep gives the simulator time to write what it has just received. Only the
        // log of the simulator started last is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(Folder.File("sim" + std::to_string(SimCount) + ".log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Looks for a whole line, not a part of one. The result counts from the start of the log even
    // if the search begins later, so it can be compared directly with another result; -1 means not
    // found. The start must lie between 0 and the number of lines.
    static std::ptrdiff_t Find(const std::vector<std::string>& lines, const std::string& line, std::ptrdiff_t from = 0) {
        const auto it = std::find(lines.begin() + from, lines.end(), line);
        return it == lines.end() ? -1 : it - lines.begin();
    }
    int SimCount = 0;
};

TEST_F(CarouselRun, ACarouselRunFromTheSoftwareEndToEnd) {
    namespace e2e = CarouselRunEndToEnd;
    using namespace BaseModel;
    // The two cases differ in value scaling and channel count. They share one store, so the second
    // run also happens beside the stored data of the first.
    struct Case {
        const char* Series;
        const char* SubClass;
        bool Family13;
        int Channels;
    } cases[] = {{"130S", "TN 1.3 0S", true, 6}, {"12", "TN 1.2", false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SubClass);
        StartSim({"time-scale=5", std::string("serials=") + (c.Family13 ? "7001" : "7002") + ",9"}, c.Series);
        e2e::TRig rig(Store, Manager.get(), c.SubClass, 3);
        ASSERT_NE(rig.List, nullptr);
        rig.Start();
        ASSERT_TRUE(rig.WaitForEnd()) << Reports();
        EXPECT_EQ(rig.FinishError, "");
        EXPECT_EQ(rig.Run->GetState(), rsCompleted) << Reports();
        ASSERT_FALSE(rig.Types.empty());
        // The event list is complete at this point: the handler records the ending event before it
        // raises the count that WaitForEnd looks at.
        EXPECT_EQ(rig.Types.front(), retStart);
        EXPECT_EQ(rig.Types.back(), retComplete);
        EXPECT_EQ(rig.Count(retStartCycling), 1u);

        // Three quantification acquisitions and three of the melt, one row per filled position each, in order.
        const auto rows = e2e::RowsOf(rig.Table());
        ASSERT_EQ(rows.size(), 6u * 8u);
        EXPECT_EQ(rig.Count(retSampleAcquisition), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            // Rows come in rounds of eight. Row 27 is round k = 3, the first of the melt, at
            // position i = 3; its channel 2 is expected as 1000 + 300 + 20 + 3 = 1323, divided by
            // 655.35 about 2.019, or by 40.95 about 32.308.
            const int k = static_cast<int>(r / 8), i = static_cast<int>(r % 8);
            EXPECT_EQ(rows[r].Sample, i);
            EXPECT_EQ(rows[r].Program, k < 3 ? 0 : 1);
            EXPECT_EQ(rows[r].Cycle, k < 3 ? k : 0);
            EXPECT_EQ(rows[r].Error, 0);
            EXPECT_DOUBLE_EQ(rows[r].Temperature, k < 3 ? 60.0 : 62.0);
            ASSERT_EQ(static_cast<int>(rows[r].Fluors.size()), c.Channels);
            for (int ch = 0; ch < c.Channels; ++ch)
                EXPECT_NEAR(rows[r].Fluors[static_cast<std::size_t>(ch)], e2e::Expected(c.Family13, i, ch, k), 1e-9);
            if (r > 0) {
                EXPECT_GE(rows[r].Time, rows[r - 1].Time);
            }
        }
        // One temperature per segment and cycle, in time order, each also published.
        Intf<IEMTemperatureLog> log = rig.Run->GetTemperatureLog();
        // Three cycles of the first program's segment and one pass of the melt make four entries,
        // although the melt measures three times.
        ASSERT_EQ(log->GetCount(), 4);
        for (std::int32_t t = 1; t < log->GetCount(); ++t) EXPECT_GT(log->GetTimes(t), log->GetTimes(t - 1));
        EXPECT_EQ(rig.Count(retAcquisition), 4u);
        // Program and segment events: two programs, four segment passes.
        EXPECT_EQ(rig.Count(retSegment), 2u + 4u);
        const auto firstSegment = std::find(rig.Types.begin(), rig.Types.end(), retSegment);
        ASSERT_NE(firstSegment, rig.Types.end());
        // The event's data is read by byte offset: a 32-bit number at 0, the length of the name at
        // 4, its characters from 5 on and another 32-bit number at 220, here the 3 cycles.
        // "Amplification" has 13 letters and fills bytes 5 to 17. The program number starts at 1,
        // while the table's Program starts at 0.
        const TEMRunEventData& segment = rig.Data[static_cast<std::size_t>(firstSegment - rig.Types.begin())];
        EXPECT_EQ(segment.Get<std::int32_t>(0), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(segment.Bytes + 5), segment.Bytes[4]), "Amplification");
        EXPECT_EQ(segment.Get<std::int32_t>(220), 3);
        // Both differences are positions in the event list, so this says that the start of cycling
        // is reported before the first program event.
        EXPECT_LT(std::find(rig.Types.begin(), rig.Types.end(), retStartCycling) - rig.Types.begin(),
                  firstSegment - rig.Types.begin());

        // The saved experiment, read in a session of its own, holds the same run.
        Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
        Intf<IEMRoot> stored = Rtl::As<IEMRoot>(other->LoadObject(Rtl::As<IEMPersistent>(rig.Root)->GetUID(), -1));
        ASSERT_TRUE(stored);
        auto* storedRun = dynamic_cast<TNModel::TTNRun*>(Rtl::As<IExperimentDataSource>(stored)->GetRun().get());
        ASSERT_NE(storedRun, nullptr);
        EXPECT_EQ(storedRun->GetState(), rsCompleted);
        EXPECT_EQ(storedRun->GetTemperatureLog()->GetCount(), log->GetCount());
        // The run is saved as its acquisition store: every measurement of the raw table, channel by channel.
        const e2e::TStoreImage image = e2e::ImageOf(rig.Run->GetAcquisitionStore().get());
        ASSERT_EQ(image.Values.size(), rows.size() * static_cast<std::size_t>(c.Channels));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int ch = 0; ch < c.Channels; ++ch) {
                // The store holds one value per channel where the table holds one row. With 6
                // channels, channel 4 of row 10 is value 10 * 6 + 4 = 64; the size checked above,
                // 48 * 6 = 288, keeps the index in range.
                const auto& v = image.Values[r * static_cast<std::size_t>(c.Channels) + static_cast<std::size_t>(ch)];
                EXPECT_EQ(v.Sample, static_cast<std::uint32_t>(rows[r].Sample));
                EXPECT_EQ(v.Channel, static_cast<std::uint32_t>(ch));
                EXPECT_NEAR(v.Fluor, rows[r].Fluors[static_cast<std::size_t>(ch)], 1e-9);
            }
        const e2e::TStoreImage storedImage = e2e::ImageOf(storedRun->GetAcquisitionStore().get());
        EXPECT_EQ(storedImage.Cycles, image.Cycles);
        ASSERT_EQ(storedImage.Values.size(), image.Values.size());
        for (std::size_t v = 0; v < image.Values.size(); ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(storedImage.Values[v].Sample, image.Values[v].Sample);
            EXPECT_EQ(storedImage.Values[v].Channel, image.Values[v].Channel);
            // The store keeps its values as decimal text of fifteen significant digits.
            EXPECT_NEAR(storedImage.Values[v].Fluor, image.Values[v].Fluor, std::fabs(image.Values[v].Fluor) * 1e-13);
            // Ends the comparison after a failure, so one wrong store does not print hundreds of
            // lines.
            if (::testing::Test::HasFailure()) break;
        }
        // The simulator goes while the rig still exists. The run has already released its events
        // by then, and the rig's destructor puts up with a disconnect that fails.
        Sim.reset();
    }
}

TEST_F(CarouselRun, AnAbortEndsTheRunAbortedInEachStage) {
    namespace e2e = CarouselRunEndToEnd;
    using DeviceModel::intATInstrument::TATRunStopPoint;
    // Each case names the stage in which the abort is to land, the simulator switches that help to
    // hold it there and the log line expected as the stop. An awaited count of 0 is met at once.
    const struct {
        const char* Stage;
        std::vector<std::string> Switches;
        TATRunStopPoint Point;
        int Acquisitions; // awaited before the abort
        const char* Stop;  // the stop the running activity sends
    } cases[] = {
        // The chamber never reaches the target: the adjustment runs until it is aborted.
        {"adjusting", {"adjust=stuck"}, DeviceModel::intATInstrument::rspAdjustingTemperature, 0, "FRAME T 0D 20"},
        // The LED warms up for its 20 seconds before the seek command: the abort lands in the warm-up.
        {"seeking", {}, DeviceModel::intATInstrument::rspSeekingSamples, 0, "FRAME S F1 23"},
        {"cycling", {}, DeviceModel::intATInstrument::rspCycling, 8, "FRAME S F1 23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stage);
        // The abort must land in the LED's warm-up: at half the real time it lasts ten seconds, which a loaded
        // machine cannot miss.
        const bool seeking = c.Point == DeviceModel::intATInstrument::rspSeekingSamples;
        // At the usual 5 percent the 20 seconds would shrink to one. The scale must be changed
        // before the rig starts the run, and it is put back at the end of the case.
        if (seeking) TNClock::SetPercent(50);
        StartRunSim(c.Switches);
        // 60 cycles are 480 rows, far more than the 8 awaited, so the run is still cycling when
        // the abort comes.
        e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 60);
        ASSERT_NE(rig.List, nullptr);
        rig.Start();
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Run->GetStopPoint() == c.Point; }, 30000));
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= static_cast<std::size_t>(c.Acquisitions); }, 30000));
        // Marks where the log stood before the abort. The stop is searched from here, so an equal
        // line sent earlier cannot pass for it; the tail collected below is printed if it is not
        // found.
        const auto before = SimLog().size();
        rig.Run->Abort();
        ASSERT_TRUE(rig.WaitForEnd()) << Reports();
        EXPECT_EQ(rig.Run->GetState(), rsAborted) << Reports();
        EXPECT_EQ(rig.Types.back(), retAbort);
        const auto lines = SimLog();
        const std::ptrdiff_t stop = Find(lines, c.Stop, static_cast<std::ptrdiff_t>(before));
        std::string tail;
        for (std::size_t l = before; l < lines.size(); ++l) tail += lines[l] + "\n";
        ASSERT_GE(stop, 0) << tail;
        // The lid is unlocked and the LED turned off after the stop.
        EXPECT_GT(Find(lines, "FRAME T 2D 21", stop), stop);
        EXPECT_GT(Find(lines, "FRAME S 1C 20", stop), stop);
        // This search and the one for "FRAME S F1 22" start at the top of the log: the line must
        // not have been sent at any time in the run.
        if (c.Point == DeviceModel::intATInstrument::rspSeekingSamples) {
            EXPECT_EQ(Find(lines, "FRAME S 09 2821"), -1);
        }
        if (c.Point != DeviceModel::intATInstrument::rspCycling) {
            EXPECT_EQ(rig.Count(retStartCycling), 0u);
            EXPECT_EQ(Find(lines, "FRAME S F1 22"), -1);
        } else {
            // At least the first round is kept, and fewer rows than the full 60 * 8 prove that the
            // abort cut the program short.
            EXPECT_GE(rig.Table()->GetCount(), 8);
            EXPECT_LT(rig.Table()->GetCount(), 60 * 8);
        }
        if (seeking) TNClock::SetPercent(5);
        Sim.reset();
    }
}

TEST_F(CarouselRun, MissingSamplesAreAskedAboutAndTheAnswerDecides) {
    namespace e2e = CarouselRunEndToEnd;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Position 2, counted from 0, is left out of the filled ones. The question counts from 1
        // and therefore speaks of "Pos. 3".
        StartRunSim({"filled=0,1,3,4,5,6,7"});
        // The host is declared before its registration and the rig, so it is destroyed after both
        // and can still be asked while the run is being wound up.
        e2e::TAnsweringHost host(yes);
        BaseRuntime::QblForms::TFormHostRegistration registration(&host);
        e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 2);
        ASSERT_NE(rig.List, nullptr);
        rig.Start();
        ASSERT_TRUE(rig.WaitForEnd()) << Reports();
        ASSERT_EQ(host.Questions.size(), 1u);
        const std::string& question = host.Questions[0];
        // The missing position with its sample's (default) name.
        EXPECT_EQ(question, "The following samples were not found during the seek process:\r\n\r\nPos. 3: Sample 3"
                            "\r\n\r\nDo you want to continue the run?");
        const auto lines = SimLog();
        if (!yes) {
            // A No ends the run as an abort does: no cycling, no rows, and the stop followed by
            // the same two closing lines in the simulator's log.
            EXPECT_EQ(rig.Run->GetState(), rsAborted) << Reports();
            EXPECT_EQ(rig.Count(retStartCycling), 0u);
            const std::ptrdiff_t stop = Find(lines, "FRAME S F1 23");
            ASSERT_GE(stop, 0);
            EXPECT_GT(Find(lines, "FRAME T 2D 21", stop), stop);
            EXPECT_GT(Find(lines, "FRAME S 1C 20", stop), stop);
            EXPECT_EQ(rig.Table()->GetCount(), 0);
        } else {
            EXPECT_EQ(rig.Run->GetState(), rsCompleted) << Reports();
            const auto rows = e2e::RowsOf(rig.Table());
            // Two cycles and three melt measurements give 5 rounds, each of 7 rows because the
            // empty position is skipped: 35 rows. Row 9 has 9 % 7 = 2, so it must belong to sample
            // 3.
            ASSERT_EQ(rows.size(), 5u * 7u);
            const std::int32_t filled[] = {0, 1, 3, 4, 5, 6, 7};
            for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r].Sample, filled[r % 7]);
        }
        // Yes flags exactly the position the seek did not find as empty; No changes no flag.
        Intf<BaseModel::IEMList> samples = Rtl::As<BaseModel::IExperimentDataSource>(rig.Root)->GetSamples();
        for (std::int32_t p = 0; p < 8; ++p)
            EXPECT_EQ(Rtl::As<BaseModel::IEMSample>(samples->GetItems(p))->GetEmptyPosition(), yes && p == 2) << p;
        Sim.reset();
    }
}

TEST_F(CarouselRun, FoundPositionsFlaggedEmptyEndTheRunWithTheMismatchError) {
    namespace e2e = CarouselRunEndToEnd;
    StartRunSim({"filled=0,1,3,4,5,6,7"});
    // The unfilled position 2 still raises the question about missing samples. It is answered with
    // Yes, so that the run gets as far as the check of the flagged positions.
    e2e::TAnsweringHost host(true);
    BaseRuntime::QblForms::TFormHostRegistration registration(&host);
    e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 2);
    ASSERT_NE(rig.List, nullptr);
    // The exception is examined by number as well as by text, so the run must not be finished by
    // the event handler.
    rig.AutoFinish = false;
    Intf<BaseModel::IEMList> samples = Rtl::As<BaseModel::IExperimentDataSource>(rig.Root)->GetSamples();
    auto sample = [&](std::int32_t p) { return Rtl::As<BaseModel::IEMSample>(samples->GetItems(p)); };
    // Positions 4 and 6 (0-based) were flagged empty when the experiment was set up; the seek finds them filled.
    sample(4)->SetEmptyPosition(true);
    sample(6)->SetEmptyPosition(true);
    rig.Start();
    ASSERT_TRUE(rig.WaitForEnd()) << Reports();
    auto* thread = dynamic_cast<DeviceModel::impZDInstrumentActivity::TActivityThread*>(rig.Run->GetRunThread());
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(Core::pumpUntil([&] { return thread->Finished(); }, 30000));
    // The exception pointer is taken before FailureAndFinish calls Finish; it keeps the exception
    // alive on its own and can be rethrown afterwards to read its number.
    const std::exception_ptr raised = thread->GetExceptObj();
    const std::string failure = rig.FailureAndFinish();
    EXPECT_EQ(ErrorNoOf([&] { std::rethrow_exception(raised); }), 9215);
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(rig.Run->GetState(), rsError) << Reports();
    // This message counts positions from 0, so it names 4 and 6 just as they were flagged; the
    // question about missing samples counts from 1.
    EXPECT_NE(failure.find("The seek process found the following samples which were not supposed to contain any "
                           "data (their positions were initially flagged as empty): 4, 6!"),
              std::string::npos)
        << failure;
    EXPECT_EQ(rig.Count(retStartCycling), 0u);
    EXPECT_EQ(rig.Table()->GetCount(), 0);
    // No flag changed: the missing position 2 is not flagged, 4 and 6 still are.
    for (std::int32_t p = 0; p < 8; ++p) EXPECT_EQ(sample(p)->GetEmptyPosition(), p == 4 || p == 6) << p;
}

TEST_F(CarouselRun, TenMoreCyclesAreAddedOrRefusedAndAProgramEndsEarlyAtEitherServicePoint) {
    namespace e2e = CarouselRunEndToEnd;
    // Returns a copy of the data of the first event of the type. The type must have occurred, as
    // there is no check for a missing one; the callers assert a count of one beforehand.
    auto eventOf = [](e2e::TRig& rig, TEMRunEventType type) {
        const auto it = std::find(rig.Types.begin(), rig.Types.end(), type);
        return rig.Data[static_cast<std::size_t>(it - rig.Types.begin())];
    };
    {
        SCOPED_TRACE("accepted");
        StartRunSim({});
        e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 40);
        rig.Start();
        // Eight rows are one complete round out of 40, so the request arrives with most of the
        // first program still ahead.
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 8; }, 30000));
        rig.Run->AddAdditionalCycles(10);
        ASSERT_TRUE(rig.WaitForEnd()) << Reports();
        EXPECT_EQ(rig.Run->GetState(), rsCompleted) << Reports();
        ASSERT_EQ(rig.Count(retAdditionalCycles), 1u);
        const TEMRunEventData added = eventOf(rig, retAdditionalCycles);
        // Byte 0 is 0 for accepted and 1 for refused. The number at 4 is the program that was
        // extended, counted from 1, or 0 when refused; the number at 8 repeats the 10 cycles asked
        // for.
        EXPECT_EQ(added.Bytes[0], 0);
        EXPECT_EQ(added.Get<std::int32_t>(4), 1);
        EXPECT_EQ(added.Get<std::int32_t>(8), 10);
        EXPECT_EQ(rig.List->GetPrograms(0)->GetCycles(), 50);
        // 40 + 10 cycles and the three melt measurements, 8 rows each: 424 rows. The added cycles
        // were really measured and not only entered in the program.
        EXPECT_EQ(rig.Table()->GetCount(), (50 + 3) * 8);
        EXPECT_EQ(Find(SimLog(), "FRAME S F1 2B") >= 0, true);
        Sim.reset();
    }
    {
        SCOPED_TRACE("refused");
        // The request comes after the last measuring cycle of the first program; the next service point is in the
        // second program.
        StartRunSim({"program-pause=60000"});
        e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 2);
        rig.Start();
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 16; }, 30000));
        // The end of that measuring cycle follows the last measurement at once; the pause before the next
        // program is three seconds long.
        Core::pumpUntil([] { return false; }, 300);
        rig.Run->AddAdditionalCycles(10);
        ASSERT_TRUE(rig.WaitForEnd()) << Reports();
        EXPECT_EQ(rig.Run->GetState(), rsCompleted) << Reports();
        ASSERT_EQ(rig.Count(retAdditionalCycles), 1u);
        const TEMRunEventData refused = eventOf(rig, retAdditionalCycles);
        EXPECT_EQ(refused.Bytes[0], 1);
        EXPECT_EQ(refused.Get<std::int32_t>(4), 0);
        EXPECT_EQ(refused.Get<std::int32_t>(8), 10);
        // A refusal leaves both programs as they were, and the table keeps its (2 + 3) * 8 = 40
        // rows.
        EXPECT_EQ(rig.List->GetPrograms(0)->GetCycles(), 2);
        EXPECT_EQ(rig.List->GetPrograms(1)->GetCycles(), 1);
        EXPECT_EQ(Find(SimLog(), "FRAME S F1 2B"), -1);
        EXPECT_EQ(rig.Table()->GetCount(), (2 + 3) * 8);
        Sim.reset();
    }
    // The end of a program: serviced before every wait by a 1.2 instrument, at the end of a measuring cycle by a
    // 1.3 one.
    for (const auto& [series, subClass] : {std::pair{"12", "TN 1.2"}, std::pair{"130S", "TN 1.3 0S"}}) {
        SCOPED_TRACE(subClass);
        StartRunSim({}, series);
        e2e::TRig rig(Store, Manager.get(), subClass, 40);
        rig.Start();
        ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 8; }, 30000));
        rig.Run->EndProgram();
        ASSERT_TRUE(rig.WaitForEnd()) << Reports();
        EXPECT_EQ(rig.Run->GetState(), rsCompleted) << Reports();
        ASSERT_EQ(rig.Count(retEndProgram), 1u);
        // The event carries the number of the ended program counted from 1; the same program has
        // Program 0 in the table.
        EXPECT_EQ(eventOf(rig, retEndProgram).Get<std::int32_t>(0), 1);
        EXPECT_GE(Find(SimLog(), "FRAME S F1 24"), 0);
        const auto rows = e2e::RowsOf(rig.Table());
        const auto first = std::count_if(rows.begin(), rows.end(), [](const e2e::TRowImage& r) { return r.Program == 0; });
        EXPECT_LT(first, 40 * 8);
        // A multiple of eight shows that the program ended between two rounds and left no
        // half-measured cycle. The melt that follows must still bring its full 24 rows.
        EXPECT_EQ(first % 8, 0);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const e2e::TRowImage& r) { return r.Program == 1; })), 3u * 8u);
        Sim.reset();
    }
}

TEST_F(CarouselRun, MeasurementsBeforeTheCalibrationValuesEndTheRunWithAnError) {
    namespace e2e = CarouselRunEndToEnd;
    // The switch makes the simulator leave out the calibration values, which the 1.2 instrument
    // needs before it can take a measurement; the first one to arrive therefore ends the run.
    StartRunSim({"no-calibration"}, "12");
    e2e::TRig rig(Store, Manager.get(), "TN 1.2", 2);
    rig.AutoFinish = false;
    rig.Start();
    ASSERT_TRUE(rig.WaitForEnd()) << Reports();
    const std::string failure = rig.FailureAndFinish();
    EXPECT_EQ(rig.Run->GetState(), rsError);
    EXPECT_EQ(failure, "The run aborted with an error.\r\nReceived sample measurement protocol before the calibration "
                       "value protocol was received (calibration data is required, but not available yet)!");
    // The refused measurement must not leave a row behind, not even one without values.
    EXPECT_EQ(rig.Table()->GetCount(), 0);
    // The run was stopped and waited for the instrument's end of the run.
    EXPECT_GE(Find(SimLog(), "FRAME S F1 23"), 0);
}

TEST_F(CarouselRun, ACorruptMeasurementFrameIsReportedAndTheRunGoesOn) {
    namespace e2e = CarouselRunEndToEnd;
    StartRunSim({"corrupt-measurement=3"});
    e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 3);
    rig.AutoFinish = false;
    rig.Start();
    ASSERT_TRUE(rig.WaitForEnd()) << Reports();
    std::vector<std::int32_t> errors;
    // Read from the run's own instrument and before the run is finished. The log may hold other
    // entries too, so the test below looks for 1003 among them and does not compare the whole
    // list.
    Intf<IEMInstrumentErrorLog> log = rig.Run->GetInstrument()->GetErrorLog();
    for (std::int32_t i = 0; i < log->GetCount(); ++i) errors.push_back(log->GetItems(i)->GetError());
    // An empty text means the run thread ended without an exception: the damaged frame was logged
    // and did not break off the run.
    EXPECT_EQ(rig.FailureAndFinish(), "");
    EXPECT_EQ(rig.Run->GetState(), rsCompleted) << Reports();
    // The damaged measurement is lost, every other one kept.
    EXPECT_EQ(rig.Table()->GetCount(), 6 * 8 - 1);
    EXPECT_NE(std::find(errors.begin(), errors.end(), 1003), errors.end());
}

TEST_F(CarouselRun, ASimulatorKilledWhileCyclingEndsTheRunInErrorKeepingWhatWasMeasured) {
    namespace e2e = CarouselRunEndToEnd;
    StartRunSim({});
    e2e::TRig rig(Store, Manager.get(), "TN 1.3 0S", 60);
    rig.Start();
    // Two full rounds are awaited, so there is something to keep when the simulator disappears.
    ASSERT_TRUE(Core::pumpUntil([&] { return rig.Count(retSampleAcquisition) >= 16; }, 30000));
    Sim->Kill();
    // Twice the usual time is allowed here, since nothing announces the loss of the other side and
    // the run has to find it out itself.
    ASSERT_TRUE(rig.WaitForEnd(120000)) << Reports();
    EXPECT_EQ(rig.Run->GetState(), rsError);
    const auto rows = e2e::RowsOf(rig.Table());
    EXPECT_GE(rows.size(), 16u);
    EXPECT_LT(rows.size(), 60u * 8u);
    // What was measured is saved.
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<BaseModel::IEMRoot> stored =
        Rtl::As<BaseModel::IEMRoot>(other->LoadObject(Rtl::As<BaseModel::IEMPersistent>(rig.Root)->GetUID(), -1));
    ASSERT_TRUE(stored);
    auto* storedRun = dynamic_cast<TNModel::TTNRun*>(Rtl::As<BaseModel::IExperimentDataSource>(stored)->GetRun().get());
    ASSERT_NE(storedRun, nullptr);
    EXPECT_EQ(storedRun->GetState(), rsError);
    // The store has one value for each of the 6 channels of a row, so 16 rows would be 96 values.
    // Equal totals show that the run ended by an error saved all it had in the table.
    EXPECT_EQ(e2e::ImageOf(storedRun->GetAcquisitionStore().get()).Values.size(), rows.size() * 6u);
}

} // namespace CarouselStoreTests
