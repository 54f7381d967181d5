#pragma once
// What the plate family's run tests of the upper modules share: the plate model's configuration taken from a
// test's file, the fast instrument mode of a test process, an in-memory event log, the simulated plate instrument
// connected through a dispatcher, and plate experiments of 96 wells with one short amplification program (in one
// or more channels) or one melt, also with readings written by the test (a dilution series of a public plate's
// curves, melts) instead of a run.
// Header only: each function is used by a test executable that already links the plate family's libraries.

#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/config/uVodConfig.h"
#include "foundation/framework/logs/impNelkoLogService.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impVKTAcquisitionStore.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTRun.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/testsupport/ControllerTestKit.h"
#include "instrument/xrl/intXRL.h"
#include "instrument/xrl/intZTLog.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intExperimentAware.h"
#include "model/intRun.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/MainLoop.h"
#include "platform/testsupport/PlateCurves.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace PlateRunKit {

// ---- Configuration

// Copies a configuration folder with its values and sub-folders over another one.
inline void CopyFolder(BaseRuntime::IVodConfigFolder* from, BaseRuntime::IVodConfigFolder* to) {
    for (int i = 0; i < from->GetValueCount(); ++i) to->SetValueByName(from->GetValueNames(i), from->GetValues(i));
    for (int i = 0; i < from->GetFolderCount(); ++i) {
        Rtl::Intf<BaseRuntime::IVodConfigFolder> source = from->GetFolders(i);
        Rtl::Intf<BaseRuntime::IVodConfigFolder> target = to->GetFolderByName(source->GetName());
        if (!target) target = to->CreateFolder(source->GetName());
        CopyFolder(source.get(), target.get());
    }
}

// The plate model's service settings ("VKT_Experiment_Model") of a configuration file, copied into target.
inline void LoadPlateModel(const std::string& configFile, BaseRuntime::IVodConfigFolder* target) {
    Rtl::Intf<BaseRuntime::IVodConfiguration> config(Rtl::New<BaseRuntime::TVodConfiguration>());
    config->LoadFromFile(configFile);
    CopyFolder(config->GetRoot()->GetFolderByName("VKT_Experiment_Model").get(), target);
}

// The experiment model's automatic backups go into folder (made if it is not there).
inline void SetBackupFolder(BaseRuntime::IVodConfigFolder* experimentModel, const std::string& folder) {
    std::filesystem::create_directories(folder);
    experimentModel->SetValueByName("BackupDir", folder);
}

// ---- The instrument side of a test process

// The plate family runs at a hundredth of its clock, writes its instrument logs into logFolder, reaches the
// simulator through the controller access and opens its ports through the port service.
inline void EnterFastRuns(const std::string& logFolder) {
    Core::setMainThread();
    VKTModel::VKTClock::SetPercent(1);
    DeviceModel::intZTLog::SetLogFolder(logFolder);
    VKTModel::impVKTDevice::UseControllerAccess();
    VKTModel::impVKTPort::RegisterPortService();
}
inline void LeaveFastRuns() {
    VKTModel::impVKTPort::UnregisterPortService();
    DeviceModel::intZTLog::SetLogFolder("");
    VKTModel::VKTClock::SetPercent(100);
}

// An event log that keeps its items in memory only (folder: where it would save).
inline Rtl::Intf<BaseRuntime::INelkoEventLog> MemoryEventLog(const std::string& name, const std::string& folder) {
    Rtl::Intf<BaseRuntime::INelkoEventLog> events(
        static_cast<BaseRuntime::INelkoEventLog*>(Rtl::New<BaseRuntime::TNelkoEventLog>(name)));
    events->SetFilePath(folder);
    events->SetAutoSave(false);
    events->SetPublishLogItems(false);
    events->SetUseInMemoryList(true);
    return events;
}

// The plate instruments' sub-class of the simulator's version, known to the manager.
inline void AddInstrumentSubClass(DeviceModel::intZDInstrument::IInstrumentManager* manager) {
    Rtl::Intf<BaseStore::IEMRoot> sub =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrumentSubClass", nullptr, "VKT_VER_10");
    manager->GetInstrumentSubClasses()->Add(sub.get(), false);
}

// The simulator's arguments: a plate of 96 wells that runs fast and answers with the given serial number.
inline std::vector<std::string> SimulatorArguments(const std::string& serial) {
    return {"--control", "5100", "--channels", "--run", "--wells", "96", "--values-per-packet", "100",
            "--step-ms", "5", "--serial", serial};
}

// The simulator's switches of the plate's bar code, of its plate type and of its readiness: a clear plate (the
// simulator's default) makes the family warn before a run ("Plate Sensor is off!..."), a white one does not; an
// instrument prepared to run lets the run pane start a run (a standby one does not).
inline std::vector<std::string> PlateArguments(const std::string& barcode, bool whitePlate, bool prepared = true) {
    std::vector<std::string> arguments{"--barcode", barcode, "--plate-type", whitePlate ? "0" : "1"};
    if (prepared) arguments.push_back("--prepare-run");
    return arguments;
}

// Starts the simulated plate (serial number serial, with the further arguments extra) on a loopback address into
// sim, makes a plate instrument of that address named name, files it in instruments and connects it through
// dispatcher. Once it is connected (answering with the serial number) it becomes the manager's active instrument
// and connected is true.
struct TSimulatedPlate {
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> Entity;
    bool Filed = false;
    bool Connected = false;
};
inline TSimulatedPlate ConnectSimulatedPlate(std::unique_ptr<ControllerTestKit::PlateSim>& sim, const std::string& name,
                                             const std::string& serial,
                                             DeviceModel::intZDInstrument::IInstrumentManager* manager,
                                             BaseRuntime::IQblDispatcherThread* dispatcher, BaseStore::IFolder* instruments,
                                             const std::vector<std::string>& extra = {}) {
    namespace Instr = DeviceModel::intZDInstrument;
    const std::string ip = ControllerTestKit::LoopbackAddress();
    std::vector<std::string> arguments = SimulatorArguments(serial);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    sim = std::make_unique<ControllerTestKit::PlateSim>(ip, arguments);
    Rtl::Intf<BaseStore::IEMRoot> made =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTInstrument", nullptr, name);
    Rtl::As<VKTModel::intVKTExpModel::IVKTInstrument>(made)->SetIPAddress(ip);
    TSimulatedPlate plate;
    plate.Entity = Rtl::As<Instr::IEMInstrument>(made);
    plate.Entity->GetOperationLog()->Append(false);
    plate.Filed = static_cast<bool>(instruments->AddEntry(made.get(), ""));
    if (!plate.Filed) return plate;
    // The instrument's events reach the main thread through the dispatcher.
    plate.Entity->Connect(manager->GetComputer().get(), dispatcher, true, false, false);
    Instr::IEMInstrument* entity = plate.Entity.get();
    plate.Connected = Core::pumpUntil(
        [&] { return entity->GetId() == serial && entity->GetState() == Instr::isConnected; }, 20000);
    if (plate.Connected) manager->SetActiveInstrument(entity);
    return plate;
}

// ---- Plate experiments

inline VKTModel::impVKTRun::TVKTRun* RunOf(BaseStore::IEMRoot* experiment) {
    return dynamic_cast<VKTModel::impVKTRun::TVKTRun*>(
        Rtl::As<BaseModel::IExperimentDataSource>(Rtl::Intf<BaseStore::IEMRoot>(experiment))->GetRun().get());
}
inline VKTModel::impVKTRun::TVKTRunProgramList* ProgramsOf(BaseStore::IEMRoot* experiment) {
    VKTModel::impVKTRun::TVKTRun* run = RunOf(experiment);
    return run ? dynamic_cast<VKTModel::impVKTRun::TVKTRunProgramList*>(run->GetProtocol()->GetPrograms().get())
               : nullptr;
}

// The block of 8 x 12 wells of the five-channel cycler.
inline void Set96WellBlock(VKTModel::impVKTRun::TVKTRunProgramList* programs) {
    Rtl::Intf<VKTModel::intVKTExpModel::IVKTBlockType> block = programs->GetBlockType();
    block->SetRowCount(8);
    block->SetColCount(12);
    block->SetId("bt96TC5");
}

// A new detection format of the programs, made their default.
inline Rtl::Intf<BaseModel::IDetectionFormat> AddDefaultFormat(VKTModel::impVKTRun::TVKTRunProgramList* programs,
                                                              const std::string& name) {
    Rtl::Intf<BaseModel::IDetectionFormat> format = programs->GetDetectionFormats()->AddNewFormat(name);
    programs->GetDetectionFormats()->SetDefaultFormat(format.get());
    return format;
}

// The channels a kit experiment can have, in their order in the format.
struct TKitChannel {
    const char* Name;
    int Excitation, Emission;
};
inline constexpr TKitChannel KitChannels[] = {{"Green", 450, 500}, {"Orange", 580, 610}};
inline constexpr int MaxKitChannels = static_cast<int>(std::size(KitChannels));

// The active channel of KitChannels[index] (integration 200 of at most 800).
inline Rtl::Intf<BaseModel::IChannel> AddKitChannel(BaseModel::IDetectionFormat* format, int index) {
    const TKitChannel& kind = KitChannels[index];
    Rtl::Intf<BaseModel::IChannel> ch =
        Rtl::As<BaseModel::IChannelList>(Rtl::Intf<BaseModel::IDetectionFormat>(format))->AddNewChannel(kind.Name);
    ch->SetActive(true);
    ch->SetExcitationWL(kind.Excitation);
    ch->SetEmissionWL(kind.Emission);
    Rtl::As<VKTModel::intVKTExpModel::IVKTChannel>(ch)->SetIntegrationTime(200);
    Rtl::As<VKTModel::intVKTExpModel::IVKTChannel>(ch)->SetMaxIntegrationTime(800);
    return ch;
}

// The active channel "Green" (450/500 nm).
inline Rtl::Intf<BaseModel::IChannel> AddGreenChannel(BaseModel::IDetectionFormat* format) {
    return AddKitChannel(format, 0);
}

// The programs' only program: "Amplification", a quantification of cycles cycles whose one segment holds 60 degrees
// for a second and acquires once.
inline Rtl::Intf<BaseModel::IEMRunProgram> SetOneAmplification(VKTModel::impVKTRun::TVKTRunProgramList* programs,
                                                               int cycles) {
    namespace run = VKTModel::impVKTRun;
    while (programs->GetCount() > 0) programs->Delete(0);
    Rtl::Intf<BaseModel::IEMRunProgram> quant = programs->CreateProgram();
    Rtl::As<BaseStore::IEMRoot>(quant)->Clear(false, true);
    Rtl::As<BaseStore::IEMNamedObject>(quant)->SetName("Amplification");
    quant->SetAnalysisMode("Quantification");
    quant->SetCycles(cycles);
    programs->Add(Rtl::As<BaseStore::IEMRoot>(quant).get(), false);
    Rtl::Intf<run::IVKTRunSegment> q0 = Rtl::As<run::IVKTRunSegment>(quant->GetSegments()->GetSegments(0));
    q0->SetTarget(60);
    q0->SetHold(1);
    q0->SetAcquisitionMode(DeviceModel::intXRL::amSingle);
    return quant;
}

// A new (unfiled) plate experiment named name: 96 wells of the five-channel cycler, the default format formatName
// of the first channels of KitChannels ("Green" alone unless more are asked for, at most MaxKitChannels), one
// amplification program of cycles cycles, and a sample table of 96 samples.
inline Rtl::Intf<BaseStore::IEMRoot> NewAmplificationExperiment(const std::string& name, const std::string& formatName,
                                                                 int cycles, int channels = 1) {
    Rtl::Intf<BaseStore::IEMRoot> root =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, name);
    VKTModel::impVKTRun::TVKTRunProgramList* programs = ProgramsOf(root.get());
    if (!programs) return root;
    Set96WellBlock(programs);
    Rtl::Intf<BaseModel::IDetectionFormat> format = AddDefaultFormat(programs, formatName);
    for (int c = 0; c < channels && c < MaxKitChannels; ++c) AddKitChannel(format.get(), c);
    SetOneAmplification(programs, cycles);
    Rtl::As<BaseModel::IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    return root;
}

// ---- Readings written by the test

// Fills the store of a plate experiment of NewAmplificationExperiment as a completed run of its one program would:
// well w reads channels[ch][w] in channel ch, cycle by cycle (cycles numbered from 1, as many as the first curve
// has); wells beyond a channel's curves read 0.
inline void WriteAmplificationReadings(BaseStore::IEMRoot* experiment,
                                       const std::vector<std::vector<std::vector<double>>>& channels) {
    VKTModel::impVKTRun::TVKTRun* run = RunOf(experiment);
    if (!run || channels.empty()) return;
    auto store = Rtl::As<VKTModel::impVKTAcquisitionStore::IVKTAcquisitionStore>(run->GetAcquisitionStore());
    constexpr std::int32_t Wells = 96;
    store->Initialize(Wells, static_cast<std::int32_t>(channels.size()));
    const std::size_t cycles = channels.front().empty() ? 0 : channels.front().front().size();
    for (std::size_t c = 0; c < cycles; ++c) {
        auto* cycle = Rtl::New<BaseModel::TCycle>();
        cycle->ProgramNo = 0;
        cycle->SegmentNo = 0;
        cycle->CycleNo = static_cast<std::uint32_t>(c + 1);
        for (std::size_t ch = 0; ch < channels.size(); ++ch) {
            const std::vector<std::vector<double>>& curves = channels[ch];
            // Integration time 10000 and reference 1: the fluorescence is the point.
            auto* reading = Rtl::New<VKTModel::impVKTAcquisitionStore::TVKTFloAcquisition>();
            reading->ChannelNo = static_cast<std::uint32_t>(ch);
            reading->IntegrationTime = 10000;
            reading->ReferenceValue = 1.0;
            reading->IsValid = true;
            reading->Temperature = 60.0;
            reading->Time = static_cast<std::uint32_t>(c);
            reading->SetFloPointCount(Wells);
            for (std::size_t w = 0; w < curves.size() && w < static_cast<std::size_t>(Wells); ++w)
                reading->FloPoints[w] = static_cast<float>(c < curves[w].size() ? curves[w][c] : 0.0);
            cycle->AddAcquisition(reading);
        }
        store->AddCycle(cycle, false);
    }
    run->SetCompletedProgramNo(0);
    run->SetInitialRunState(BaseModel::rsCompleted);
}

// The same in the one channel: well w reads curves[w].
inline void WriteAmplificationReadings(BaseStore::IEMRoot* experiment, const std::vector<std::vector<double>>& curves) {
    WriteAmplificationReadings(experiment, std::vector<std::vector<std::vector<double>>>{curves});
}

// A new plate experiment of the dilution series of a public plate file (TnTest::DilutionSeries: steps ten-fold
// steps of perStep wells, wells 0 .. steps perStep - 1), one amplification program of the file's cycles.
inline Rtl::Intf<BaseStore::IEMRoot> NewDilutionSeriesExperiment(const std::string& name, const std::string& curveFile,
                                                                  std::size_t steps, std::size_t perStep) {
    const TnTest::TPlateCurves plate = TnTest::ReadPlateCurves(curveFile);
    const std::vector<std::vector<double>> wells = TnTest::DilutionSeries(plate, steps, perStep);
    Rtl::Intf<BaseStore::IEMRoot> root =
        NewAmplificationExperiment(name, "Dilution run", wells.empty() ? 0 : static_cast<int>(wells.front().size()));
    WriteAmplificationReadings(root.get(), wells);
    return root;
}

// A new (unfiled) plate experiment named name: 96 wells of the five-channel cycler, the default format formatName
// of the one channel "Green", and one "Melting Curves" program "High resolution melt" that holds at from and then
// reads continuously up to to at acqPerDegree readings per degree (10 or more is a high-resolution melt).
inline Rtl::Intf<BaseStore::IEMRoot> NewMeltExperiment(const std::string& name, const std::string& formatName, double from,
                                                        double to, double acqPerDegree) {
    namespace run = VKTModel::impVKTRun;
    Rtl::Intf<BaseStore::IEMRoot> root =
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("VKTExperiment", nullptr, name);
    run::TVKTRunProgramList* programs = ProgramsOf(root.get());
    if (!programs) return root;
    Set96WellBlock(programs);
    AddGreenChannel(AddDefaultFormat(programs, formatName).get());
    Rtl::Intf<BaseModel::IEMRunProgram> melt = SetOneAmplification(programs, 1);
    Rtl::As<BaseStore::IEMNamedObject>(melt)->SetName("High resolution melt");
    melt->SetAnalysisMode("Melting Curves");
    Rtl::Intf<run::IVKTRunSegment> start = Rtl::As<run::IVKTRunSegment>(melt->GetSegments()->GetSegments(0));
    start->SetTarget(from);
    start->SetHold(10);
    start->SetAcquisitionMode(DeviceModel::intXRL::amNone);
    Rtl::As<BaseStore::IEMList>(melt->GetSegments())->Add(Rtl::As<BaseStore::IEMRoot>(melt->CreateSegment()).get());
    Rtl::Intf<run::IVKTRunSegment> ramp = Rtl::As<run::IVKTRunSegment>(melt->GetSegments()->GetSegments(1));
    ramp->SetTarget(to);
    ramp->SetHold(0);
    ramp->SetAcquisitionMode(DeviceModel::intXRL::amContinuous);
    ramp->SetAcqPerDegree(acqPerDegree);
    Rtl::As<BaseModel::IEMExperiment>(root)->GetAnalysisAndSampleInfo()->SetSampleInfoCount(96);
    return root;
}

// Fills the store of a plate experiment of NewMeltExperiment as a completed run of its melt would: one reading per
// temperature T[k] in the ramp's one cycle, well w reading curves[w][k] in the one channel; wells beyond the
// curves read 0.
inline void WriteMeltReadings(BaseStore::IEMRoot* experiment, const std::vector<double>& T,
                              const std::vector<std::vector<double>>& curves) {
    VKTModel::impVKTRun::TVKTRun* run = RunOf(experiment);
    if (!run) return;
    auto store = Rtl::As<VKTModel::impVKTAcquisitionStore::IVKTAcquisitionStore>(run->GetAcquisitionStore());
    constexpr std::int32_t Wells = 96;
    store->Initialize(Wells, 1);
    auto* cycle = Rtl::New<BaseModel::TCycle>();
    cycle->ProgramNo = 0;
    cycle->SegmentNo = 1;
    cycle->CycleNo = 1;
    for (std::size_t k = 0; k < T.size(); ++k) {
        auto* reading = Rtl::New<VKTModel::impVKTAcquisitionStore::TVKTFloAcquisition>();
        reading->ChannelNo = 0;
        reading->IntegrationTime = 10000;
        reading->ReferenceValue = 1.0;
        reading->IsValid = true;
        reading->Temperature = T[k];
        reading->Time = static_cast<std::uint32_t>(k);
        reading->SetFloPointCount(Wells);
        for (std::size_t w = 0; w < curves.size() && w < static_cast<std::size_t>(Wells); ++w)
            reading->FloPoints[w] = static_cast<float>(k < curves[w].size() ? curves[w][k] : 0.0);
        cycle->AddAcquisition(reading);
    }
    store->AddCycle(cycle, false);
    run->SetCompletedProgramNo(0);
    run->SetInitialRunState(BaseModel::rsCompleted);
}

// ---- A filed experiment run on the simulated plate

// An automatic-backup handler that keeps nothing: the run tests' experiments are filed in the store.
class TNoRunBackup : public Rtl::TInterfacedObject, public BaseModel::IAutoBackupHandler {
    TN_CLASS(TNoRunBackup, Rtl::TInterfacedObject, BaseModel::IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void AutoBackupExperiment(Rtl::IInterface*) override {}
    void DeleteAutoBackup() override {}
};

// Runs a filed experiment on the connected plate, locked for writing while it runs and with its run events on a
// dispatcher of their own; the run is finished when it ends. True when it ended within timeoutMs.
inline bool RunFiledExperiment(BaseStore::IEMRoot* root, const TSimulatedPlate& plate, BaseStore::IPersistenceMgr* mgr,
                               int timeoutMs = 60000) {
    namespace Instr = DeviceModel::intZDInstrument;
    VKTModel::impVKTRun::TVKTRun* run = RunOf(root);
    if (!run || !plate.Connected) return false;
    Rtl::Intf<BaseStore::IBasePersistenceCapable> stored = Rtl::As<BaseStore::IBasePersistenceCapable>(Rtl::Intf<BaseStore::IEMRoot>(root));
    mgr->LockObject(stored.get(), BaseStore::lmWrite);
    run->SetRunPersistenceMgr(mgr);
    Rtl::Intf<TNoRunBackup> backup(Rtl::New<TNoRunBackup>());
    run->SetAutoBackupHandler(backup.get());
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> events(Rtl::New<BaseRuntime::TQblDispatcherThread>(false, "KitRunEvents"));
    run->SetRunDispatcher(events.get());
    int finished = 0;
    run->SetOnRunEvent([&](Instr::IEMRun* self, Instr::TEMRunEventType kind, Instr::TEMRunEventData&) {
        if (kind != Instr::retAbort && kind != Instr::retComplete && kind != Instr::retError) return;
        ++finished;
        self->Finish();
    });
    Instr::IEMInstrument* entity = plate.Entity.get();
    run->Execute(entity->GetId(), "", entity->GetIOPortName(), entity->GetSubClass().get());
    const bool ended = Core::pumpUntil([&] { return finished > 0; }, timeoutMs);
    run->SetOnRunEvent(nullptr);
    mgr->UnlockObject(stored.get());
    events->Terminate();
    events->WaitFor();
    return ended;
}

} // namespace PlateRunKit
