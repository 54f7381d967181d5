// The carousel instrument on a real store: a Vantor4 daemon in the test's process over a store database in a
// temporary folder (127.0.0.1), the persistence manager logged in, the instrument manager and the family's model
// extension service loaded. A stored instrument connects to the carousel simulator on its pseudo-terminal, takes
// its id, counters and photometer identity, and another client reads them back with its operation log (eleven
// runs keep ten) and its error log.

#include "instrument/carousel/impTNExpModel.h"
#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/impTNInstrumentEntity.h"
#include "instrument/carousel/impTNOperationLog.h"
#include "instrument/carousel/tests/CarouselTestKit.h"

#include "foundation/testsupport/ErrorNo.h"
#include "model/testsupport/StoreHarness.h"
#include "platform/core/MainLoop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace CarouselStoreTests {

using namespace CarouselTesting;
using namespace DeviceModel::intZDInstrument;
using TnTest::ErrorNoOf;

class CarouselStore : public ::testing::Test {
protected:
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
        if (Instrument) {
            try {
                Instrument->Disconnect(true);
            } catch (...) {
            }
        }
        Instrument = nullptr;
        Instruments = nullptr;
        Manager = nullptr;
        Store.Stop();
        SetTNS4IniFolder("");
    }
    void StartSim(std::vector<std::string> switches) {
        switches.insert(switches.begin(), {"pic", "ident", "series=130S"});
        for (const char* proc : {"STEP", "TEMP"}) {
            auto* f = TNFirmwareMgr()->RequestFirmware("TN 1.3 0S", proc);
            const std::string file = Folder.File(std::string(proc) + ".hex");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(f->StoredImage().data()), std::streamsize(f->StoredImage().size()));
            switches.push_back(std::string(proc[0] == 'S' ? "image-s=" : "image-t=") + file);
        }
        Sim = std::make_unique<TCarouselSim>(switches);
        ModelPort::SetComPortDevicePath("COM6", Sim->SlavePath());
    }
    static TTNInstrument* Obj(IEMInstrument* instrument) {
        return dynamic_cast<TTNInstrument*>(Rtl::As<BaseModel::IEMRoot>(Intf<IEMInstrument>(instrument))->GetObject());
    }
    static std::string UID(Rtl::IInterface* obj) {
        return Rtl::As<BaseModel::IEMPersistent>(Intf<Rtl::IInterface>(obj))->GetUID();
    }

    TnTest::TempFolder Folder;
    ModelTest::TStoreHarness Store;
    Intf<IInstrumentManager> Manager;
    Intf<BaseStore::IFolder> Instruments;
    std::unique_ptr<TCarouselSim> Sim;
    Intf<IEMInstrument> Instrument;
    TClockScale Clock{5};
};

TEST_F(CarouselStore, AConnectedInstrumentIsStoredWithItsIdCountersPhotometerAndLogs) {
    StartSim({"serials=2024,12", "stats=41,70000"});
    Instrument = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel A"));
    Instrument->SetIOPortName("COM6");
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
    for (int i = 0; i < 5 && tn->UpdateLastCalibrationDate(); ++i) {
    }
    EXPECT_FALSE(tn->GetPM_ServiceDate().empty());
    tn->SetMoveCarouselConstantly(false);
    EXPECT_TRUE(tn->GetMoveCarouselConstantly()); // the series' default, whatever is set
    // Eleven runs keep the last ten.
    auto* log = dynamic_cast<TTNOperationLog*>(Rtl::As<BaseModel::IEMRoot>(Instrument->GetOperationLog())->GetObject());
    ASSERT_TRUE(log);
    for (int run = 1; run <= 11; ++run) {
        auto item = log->CreateLogItem("Run " + std::to_string(run), "admin", 32, "EXP-" + std::to_string(run), {1, 46000.0 + run});
        item->SetRunCount(run);
        log->Deactivate();
    }
    EXPECT_EQ(log->GetCount(), 10);
    Instrument->GetErrorLog()->Log(26, 46001.5, "Overheated");
    Instrument->Disconnect(false);
    Store.Mgr->SaveObject(Instrument.get(), "", false);

    // Another client reads it all back.
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMInstrument> theirs = Rtl::Supports<IEMInstrument>(other->LoadObject(uid, -1));
    ASSERT_TRUE(theirs);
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
    EXPECT_NEAR(theirs->GetLastCalibrationDate(), Instrument->GetLastCalibrationDate(), 1.0 / 86400);
    EXPECT_EQ(theirs->GetErrorLogGUID(), Instrument->GetErrorLogGUID());
    EXPECT_FALSE(Instrument->GetErrorLogGUID().empty());
    if (auto direct = Rtl::Supports<IEMInstrumentErrorLog>(other->LoadObject(Instrument->GetErrorLogGUID(), -1))) {
        EXPECT_EQ(direct->GetCount(), 1);
    }
    ASSERT_EQ(theirs->GetOperationLog()->GetCount(), 10);
    EXPECT_EQ(theirs->GetOperationLog()->GetItems(0)->GetExperimentName(), "Run 2");
    EXPECT_EQ(theirs->GetOperationLog()->GetItems(9)->GetExperimentName(), "Run 11");
    ASSERT_EQ(theirs->GetErrorLog()->GetCount(), 1);
    EXPECT_EQ(theirs->GetErrorLog()->GetItems(0)->GetError(), 26);
    EXPECT_EQ(theirs->GetErrorLog()->GetItems(0)->GetMsg(), "Overheated");
    EXPECT_FALSE(theirs->GetErrorLog()->GetItems(0)->GetRemark().empty());
}

TEST_F(CarouselStore, AnUnusablePhotometerIsStoredAndRefusesTheConnect) {
    Instrument = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel B"));
    Instrument->SetIOPortName("COM6");
    Instrument->SetSubClass(
        Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TN 1.1")).get());
    Rtl::As<ITNInstrument>(Instrument)->SetMoveCarouselConstantly(false);
    Obj(Instrument.get())->SetPhotometerUnusable(true);
    Instruments->AddEntry(Instrument.get(), "");
    Intf<BaseStore::IPersistenceMgr> other = Store.OpenOther();
    Intf<IEMInstrument> theirs = Rtl::Supports<IEMInstrument>(other->LoadObject(UID(Instrument.get()), -1));
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(Rtl::As<ITNInstrument>(theirs)->GetPhotometerUnusable());
    // The first series keeps the stored move-carousel setting.
    EXPECT_FALSE(Rtl::As<ITNInstrument>(theirs)->GetMoveCarouselConstantly());
    theirs->SetDetectModeEnabled(true);
    EXPECT_EQ(ErrorNoOf([&] { theirs->Connect(Manager->GetComputer().get(), nullptr, false, false, false); }), 9204);
}

TEST_F(CarouselStore, ACarouselExperimentIsStoredAndReadBackEqual) {
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Carousel run 1");
    auto* experiment = dynamic_cast<TTNExperiment*>(root->GetObject());
    ASSERT_TRUE(experiment);
    experiment->GetSAMFileInfo()->CarouselId = "CAR-2024";
    experiment->GetSAMFileInfo()->Exists = true;
    auto* run = dynamic_cast<TTNRun*>(Rtl::As<BaseModel::IEMRoot>(experiment->GetRun())->GetObject());
    auto programs = Rtl::As<BaseModel::IBaseRunProtocol>(run->GetProtocol())->GetPrograms();
    auto* list = dynamic_cast<TTNRunProgramList*>(Rtl::As<BaseModel::IEMRoot>(programs)->GetObject());
    list->SetInstrumentSubClass(
        Rtl::Supports<IEMInstrumentSubClass>(Manager->GetInstrumentSubClasses()->ByObjectName("TN 1.3")).get());
    list->SetLEDMeasure(3);
    list->SetCapillarySize(cs100);
    list->SetUseSignalReduction(true);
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
    EXPECT_EQ(backList->GetChannelCount(), 12);
    EXPECT_EQ(Rtl::As<BaseModel::IEMNamedObject>(backList->GetInstrumentSubClass())->GetName(), "TN 1.3");
}

TEST_F(CarouselStore, ARunStartingOpensALogItemForTheExperimentAndTheUser) {
    Intf<BaseStore::IFolder> work = Store.Folder("Data/Work");
    ASSERT_TRUE(work);
    Intf<BaseModel::IEMRoot> root = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNExperiment", nullptr, "Starting run");
    ASSERT_TRUE(work->AddEntry(root.get(), "made"));
    auto* experiment = dynamic_cast<TTNExperiment*>(root->GetObject());
    Instrument = Rtl::Supports<IEMInstrument>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("TNInstrument", nullptr, "Carousel C"));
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
    EXPECT_EQ(item->GetUser(), "System Admin");
    EXPECT_EQ(item->GetSamples(), 12);
    auto* tnItem = dynamic_cast<TTNOperationLogItem*>(item.get());
    ASSERT_TRUE(tnItem);
    EXPECT_EQ(tnItem->GetRunCount(), 5);
    EXPECT_EQ(tnItem->GetMeasurementCount(), 640);
    log->Deactivate();
}

} // namespace CarouselStoreTests
