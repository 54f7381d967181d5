// The plate run: start checks, device programs, the run activity with its handlers, abort, added cycles and the
// module's set-up hooks.
#include "instrument/plate/impVKTRun.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impVKTActivities.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/impVKTExpModel.h"
#include "instrument/plate/impVKTExpModelExtension.h"
#include "instrument/plate/impVKTInstrument.h"
#include "instrument/plate/impVKTPort.h"
#include "instrument/plate/impVKTProgram.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/xrl/impXRL.h"
#include "model/impAcquisitionTable.h"
#include "model/impTemperatureLog.h"
#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace VKTModel::impVKTRun {

using namespace BaseRuntime;
using namespace BaseModel;
using DeviceModel::intXRL::IControllerActivity;
using DeviceModel::intXRL::ITCCyclingActivity;
using DeviceModel::intZDInstrument::EInstrument;
using DeviceModel::intZDInstrument::ERun;
using DeviceModel::intZDInstrument::IEMInstrument;
using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using DeviceModel::intZDInstrument::TEMRunEventData;
using DeviceModel::intZDInstrument::TEMRunEventType;
using Rtl::Intf;
namespace zd = DeviceModel::intZDInstrument;
namespace xrl = DeviceModel::intXRL;

namespace {

// Gives null both for a missing instrument and for one that isn't a plate instrument, so callers
// need a single test and treat the two cases alike.
Intf<intVKTExpModel::IVKTInstrument> PlateInstrument(IEMInstrument* instrument) {
    return instrument ? Rtl::Supports<intVKTExpModel::IVKTInstrument>(instrument) : nullptr;
}

// Reaches the channels through the program list's detection format. A missing list, a missing
// format or a format without channels ends in null; callers decide whether that means 0, -1 or an
// exception.
Intf<IChannelList> ActiveChannels(IBaseRunProgramList* programs) {
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    return format ? Rtl::Supports<IChannelList>(format) : nullptr;
}

// Yields an empty string for a null or unnamed program. The result must fit the fixed text field
// in the segment event that PublishSegmentEvent builds.
std::string ProgramName(IEMRunProgram* program) {
    Intf<IEMNamedObject> named = program ? Rtl::Supports<IEMNamedObject>(program) : nullptr;
    std::string name = named ? named->GetName() : std::string();
    // The cut counts bytes. Text starts at byte 5 of the event, so 200 bytes end at byte 204 and
    // stay clear of the segment number at byte 208.
    if (name.size() > 200) name.resize(200);
    return name;
}

double Now() { return BaseRuntime::NelkoNow(); }

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

} // namespace

// ---- Life

TVKTRun::~TVKTRun() = default;

// The item class is set straight after the base has finished constructing, before
// HandleCyclingMeasurement or the intake can add rows. A run without a raw table skips this step.
void TVKTRun::Constructed() {
    TATRun::Constructed();
    if (Intf<IEMAcquisitionTable> table = GetRawAcquisitionObject())
        table->SetItemClass(&intVKTExpModel::TVKTRWAcquisition::StaticClass());
}

// The order matters. The thread goes first because it executes FRunActivity, whose handlers are
// bound to this object and use FIntake. The activity and then the intake can be released once
// nothing runs them, and the base comes last because the intake's hooks call back into the run.
void TVKTRun::BeforeDestruction() {
    DeviceModel::impXRL::TGenericActivityThread::TerminateWaitFreeAndNil(FActivityThread);
    FRunActivity = nullptr;
    FIntake.reset();
    TATRun::BeforeDestruction();
}

// Builds the intake on first use and returns the same one afterwards. The lock guards the creation
// and the reading of the pointer; it doesn't cover what callers then do with the returned
// reference.
impVKTRunIntake::TVKTAcqIntake& TVKTRun::Intake() {
    std::lock_guard<std::mutex> lock(FIntakeLock);
    if (!FIntake) {
        // May be null, when the run has no acquisition store or the store lacks the interface; the
        // intake is then built with a null store.
        Intf<BaseModel::IAcquisitionStore> store =
            GetAcquisitionStore() ? Rtl::Supports<BaseModel::IAcquisitionStore>(GetAcquisitionStore()) : nullptr;
        impVKTRunIntake::TVKTIntakeHooks hooks;
        // The hooks capture this as a plain pointer, so the intake must not outlive the run;
        // BeforeDestruction drops it before the base is taken down.
        hooks.ChannelOf = [this](const intVKTDevice::TAcqRec& r) {
            return ChannelOfFilters(r.ExcitationFilter, r.EmissionFilter);
        };
        // Counts afresh at each call, so a change to the detection format shows at once. Without
        // channels the answer is 0.
        hooks.ActiveChannelCount = [this] {
            Intf<IChannelList> channels = ActiveChannels(ProgramList().get());
            return channels ? channels->GetActiveCount() : 0;
        };
        hooks.PublishEvent = [this](TEMRunEventType type, std::int32_t value) { PublishInt(type, value); };
        hooks.PublishSegmentEvent = [this](std::int32_t p, std::int32_t s, std::int32_t c) {
            PublishSegmentEvent(p, s, c);
        };
        hooks.PerformAutoBackup = [this] { PerformAutoBackup(); };
        hooks.DeleteAcquisitions = [this] { DeleteAcquisitions(); };
        hooks.SilentException = [](std::exception_ptr e) { ReportSilentException(0, NelkoES_Warning, e); };
        hooks.LogError = [](const std::string& source, const std::string& message) {
            Core::OutputDebugString(source + ": " + message);
        };
        FIntake = std::make_unique<impVKTRunIntake::TVKTAcqIntake>(store.get(), std::move(hooks));
    }
    return *FIntake;
}

// Null when the run has no protocol yet. Callers in this file test for that before they use the
// list.
Intf<IBaseRunProgramList> TVKTRun::ProgramList() {
    Intf<IBaseRunProtocol> protocol = GetProtocol();
    return protocol ? protocol->GetPrograms() : nullptr;
}

// ---- Events

void TVKTRun::PublishInt(TEMRunEventType type, std::int32_t value) {
    // The value sits in the first four bytes of the event data, as a 32-bit integer. Callers pass
    // whatever numbering they need: HandleEndProgram counts from 1, HandleCyclingMeasurement
    // passes a row counted from 0.
    TEMRunEventData data;
    data.Set<std::int32_t>(0, value);
    PublishEvent(type, data);
}

// Start, completion, abort and error events carry their time this way, as one double at offset 0.
void TVKTRun::PublishTime(TEMRunEventType type, double time) {
    TEMRunEventData data;
    data.Set<double>(0, time);
    PublishEvent(type, data);
}

// Takes indexes counted from 0 and publishes numbers counted from 1: program 0, segment 1, cycle 4
// go out as 1, 2 and 5. The counts of segments and cycles go out unchanged. If the list yields no
// such program, a range error is raised and nothing is published.
void TVKTRun::PublishSegmentEvent(std::int32_t program, std::int32_t segment, std::int32_t cycle) {
    Intf<IBaseRunProgramList> programs = ProgramList();
    Intf<IEMRunProgram> p = programs ? programs->GetPrograms(program) : nullptr;
    if (!p) throw Rtl::ERangeError("Range check error");
    // Program number, a short string (length byte and 200 characters), segment, segments, cycle, cycles.
    TEMRunEventData data;
    // Subscribers read the data by fixed offsets: program at 0, name length at 4, text from 5,
    // segment at 208, segment count at 212, cycle at 216, cycle count at 220. Moving a field here
    // breaks whoever reads the event.
    data.Set<std::int32_t>(0, program + 1);
    const std::string name = ProgramName(p.get());
    // The length fits in one byte because ProgramName stops at 200. The text is copied without a
    // closing zero, so a reader has to go by this length.
    data.Bytes[4] = static_cast<std::uint8_t>(name.size());
    std::memcpy(data.Bytes + 5, name.data(), name.size());
    Intf<IEMRunSegmentList> segments = p->GetSegments();
    Intf<IEMList> list = segments ? Rtl::Supports<IEMList>(segments) : nullptr;
    data.Set<std::int32_t>(208, segment + 1);
    data.Set<std::int32_t>(212, list ? list->GetCount() : 0);
    data.Set<std::int32_t>(216, cycle + 1);
    // Read from the program at this moment, so cycles that HandleAdditionalCycles has added are
    // already included.
    data.Set<std::int32_t>(220, p->GetCycles());
    PublishEvent(zd::retSegment, data);
}

// ---- Start

void TVKTRun::Execute(const std::string& id, const std::string& name, const std::string& portName,
                      IEMInstrumentSubClass* subClass) {
    // These two checks apply to a restart; a first start goes straight to the base class.
    if (GetReStarting()) {
        // A restart takes up an interrupted run where its instrument holds it: never a finished run, nor one whose
        // activity still goes on.
        if (GetState() == rsCompleted) throw ERun("Can't run the experiment more than once!", 9053, NelkoES_Warning);
        if (FRunActivity && FRunActivity->GetIsActive())
            throw ERun("Can't run the experiment, it's already active!", 9052, NelkoES_Warning);
    }
    // The code below counts on PrepareExperiment having built FRunActivity by the time this
    // returns. Without an activity, or with an instrument of another kind, the method ends at the
    // next test and no thread is started.
    TATRun::Execute(id, name, portName, subClass);
    Intf<zd::IXRLInstrument> instrument =
        GetInstrument() ? Rtl::Supports<zd::IXRLInstrument>(GetInstrument()) : nullptr;
    if (!instrument || !FRunActivity) return;
    FLastBackupTime = 0;
    // No measurement has an index of -1, so the first one differs from these values and
    // HandleCyclingMeasurement publishes a segment event for it, after a restart too.
    FLastCycleIndex = FLastProgramIndex = FLastSegmentIndex = -1;
    Intf<IEMPersistent> persistent =
        GetExperiment() ? Rtl::Supports<IEMPersistent>(GetExperiment()) : nullptr;
    // Marks the device programs with the experiment's UID before the activity starts; an
    // experiment that isn't persistent leaves them unmarked.
    if (Intf<xrl::IProgramsList> programs = FRunActivity->GetPrograms(); programs && persistent)
        programs->SetExperimentUID(persistent->GetUID());
    // A restart continues a run whose start has already been counted, so the counters are read at
    // a first start and again in WrapUpInstrument.
    if (!GetReStarting())
        if (Intf<intVKTExpModel::IVKTInstrument> plate = PlateInstrument(instrument.get())) plate->UpdateLampCounters();
    // Called for its side effect: the intake is built here, on the calling thread, before the
    // activity thread can deliver data to it.
    Intake();
    // The handlers are bound before the thread is resumed; one bound later could miss the first
    // events. They hold this object as a plain pointer, which is why BeforeDestruction ends the
    // thread first.
    FRunActivity->SetBeforeStart(xrl::TActivityMethod::Bind<&TVKTRun::HandleRunStart>(this));
    FRunActivity->SetAfterEnd(xrl::TEndActivityMethod::Bind<&TVKTRun::HandleRunEnd>(this));
    FRunActivity->SetOnException(xrl::TActivityExceptionMethod::Bind<&TVKTRun::HandleRunException>(this));
    FRunActivity->SetOnCyclingTempData(xrl::TTimeTemperatureMethod::Bind<&TVKTRun::HandleCyclingTemps>(this));
    // The cycling activity learns whether this is a restart before it runs. The plate's own
    // acquisition handler is bound when the activity also offers the plate interface; the other
    // handlers here don't depend on that.
    if (Intf<ITCCyclingActivity> cycling = FRunActivity->GetCyclingActivity()) {
        cycling->SetReStarting(GetReStarting());
        if (Intf<intVKTActivities::IVKTCyclingActivity> plate =
                Rtl::Supports<intVKTActivities::IVKTCyclingActivity>(cycling))
            plate->SetOnVKTAcq(intVKTDevice::TVKTAcqMethod::Bind<&TVKTRun::HandleVKTAcq>(this));
        cycling->SetOnAdditionalCycles(xrl::TAdditionalCyclesMethod::Bind<&TVKTRun::HandleAdditionalCycles>(this));
        cycling->SetOnEndProgram(xrl::TEndProgramMethod::Bind<&TVKTRun::HandleEndProgram>(this));
        cycling->SetOnEndSegment(xrl::TEndSegmentMethod::Bind<&TVKTRun::HandleEndSegment>(this));
    }
    FRunActivity->SetOnBeforeCycling(xrl::TActivityMethod::Bind<&TVKTRun::HandleBeforeCycling>(this));
    FRunActivity->SetOnAcquisition(xrl::TAcquisitionMethod::Bind<&TVKTRun::HandleCyclingMeasurement>(this));
    FRunActivity->SetOnAfterCycling(xrl::TEndActivityMethod::Bind<&TVKTRun::HandleAfterCycling>(this));
    // A restart can find the thread of the earlier start still in the field. It has to be ended
    // and freed before its pointer is replaced.
    DeviceModel::impXRL::TGenericActivityThread::TerminateWaitFreeAndNil(FActivityThread);
    FActivityThread = Rtl::New<DeviceModel::impXRL::TGenericActivityThread>(
        static_cast<IControllerActivity*>(FRunActivity.get()));
    // The thread does no work until it is resumed. The wait makes sure it is executing before the
    // backup and before Execute returns to its caller.
    FActivityThread->Resume();
    FActivityThread->WaitForExecuting();
    PerformAutoBackup();
}

// The base class can refuse outright. After that, the user is asked when a plate instrument's
// plate type is anything but hptWhite. The run's own instrument is looked at first, then the
// manager's active one; with no plate instrument at all, there is nothing to ask and the run may
// start.
bool TVKTRun::OkayToRun() {
    if (!TATRun::OkayToRun()) return false;
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument) instrument = zd::InstrumentManager()->GetActiveInstrument();
    Intf<intVKTExpModel::IVKTInstrument> plate = PlateInstrument(instrument.get());
    if (!plate || plate->GetPlateType() == intVKTDevice::hptWhite) return true;
    Intf<intVKTExpModel::IVKTBlockType> block = plate->GetBlockType();
    const std::string message = "Plate Sensor is off!||Are you sure you have the correct plate of type " +
                                (block ? block->GetTypeDescription() : std::string()) + " in your machine?";
    auto* article = Rtl::New<impVKTExpModel::TVKTInstrumentPreRunWarning>("VKT_Experiment_Model",
                                                                           "Instrument Warning", message, 0u);
    // This reference keeps the warning alive while it is published and afterwards, when the answer
    // is read from it.
    Intf<intVKTExpModel::IVKTInstrumentPreRunWarning> warning(article);
    warning->SetCurrentRun(static_cast<IVKTRun*>(this));
    // The answer is read as soon as Publish returns, so a subscriber must have set it by then.
    // With no publisher installed, the warning's initial answer stands.
    if (Intf<IPublisher> publisher = NelkoInstalled() ? Nelko()->GetPublisher() : nullptr)
        publisher->Publish(Rtl::Supports<IPubArticle>(warning).get());
    return warning->GetOkayToContinue();
}

// The manager's active instrument takes precedence, and it keeps its own id and subclass. A new
// instrument is created when none is active, and gets the id, as its name too, and the subclass
// passed in. The port name is applied in both cases. False means that no instrument could be had.
bool TVKTRun::SelectInstrument(const std::string& id, const std::string& /*name*/, const std::string& portName,
                               IEMInstrumentSubClass* subClass) {
    SetInstrument(zd::InstrumentManager()->GetActiveInstrument().get());
    if (!GetInstrument()) {
        Intf<IEMInstrument> created = CreateNewInstrument();
        SetInstrument(created.get());
        if (created) {
            if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(created)) named->SetName(id);
            created->SetId(id);
            created->SetSubClass(subClass);
        }
    }
    if (Intf<IEMInstrument> instrument = GetInstrument()) {
        // Stands before the port name is changed, so that an exception raised here leaves the
        // instrument on its old port.
        CheckNoExtInstrumentLocks();
        instrument->SetIOPortName(portName);
        return true;
    }
    SetInstrument(nullptr);
    return false;
}

// Disconnected passes as well as connected, but HandleRunStart insists on connected, so the
// connection has to be made between the two. An active instrument gets error 9142, any other state
// 9141. With no instrument there is nothing to check.
void TVKTRun::CheckInstrumentState() {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument) return;
    switch (instrument->GetState()) {
    case zd::isDisconnected:
    case zd::isConnected: return;
    case zd::isActive: throw ERun("Internal error: Instrument is already running!", 9142, NelkoES_Warning);
    default:
        throw ERun("Internal error: Instrument must be connected, powered on, and in idle state before starting the "
                   "run!",
                   9141, NelkoES_Warning);
    }
}

// Builds the activity, fills its device programs from the protocol, sets the filter positions and
// then checks the block and the plate. UpdateFilterPositions reads the programs back through
// FRunActivity, so it has to follow both the assignment and the filling. An instrument that isn't
// a plate instrument gets no activity here.
void TVKTRun::PrepareExperiment() {
    TATRun::PrepareExperiment();
    Intf<IEMInstrument> instrument = GetInstrument();
    Intf<intVKTExpModel::IVKTInstrument> plate = PlateInstrument(instrument.get());
    if (!plate) return;
    Intf<zd::IXRLInstrument> xrlInstrument = Rtl::Supports<zd::IXRLInstrument>(instrument);
    Intf<xrl::IController> controller = xrlInstrument ? xrlInstrument->GetController() : nullptr;
    FRunActivity = Intf<intVKTActivities::IVKTRunActivity>(
        static_cast<intVKTActivities::IVKTRunActivity*>(Rtl::New<impVKTActivities::TVKTRunActivity>(controller.get())));
    Intf<xrl::IProgramsList> devicePrograms(
        static_cast<xrl::IProgramsList*>(Rtl::New<impVKTProgram::TVKTProgramsList>()));
    // The activity is given the list while it is still empty; the protocol's programs are added to
    // that same list just below.
    FRunActivity->SetPrograms(devicePrograms.get());
    Intf<IBaseRunProgramList> programs = ProgramList();
    // AssignToDevicePrograms is called on the concrete class, hence the dynamic_cast. A program
    // list of another class leaves the device programs empty.
    if (auto* list = programs ? dynamic_cast<TVKTRunProgramList*>(programs.get()) : nullptr)
        list->AssignToDevicePrograms(devicePrograms.get());
    UpdateFilterPositions();
    if (Intf<intVKTExpModel::IVKTRunProgramList> plateList =
            programs ? Rtl::Supports<intVKTExpModel::IVKTRunProgramList>(programs) : nullptr) {
        Intf<intVKTExpModel::IVKTBlockType> runBlock = plateList->GetBlockType();
        Intf<intVKTExpModel::IVKTBlockType> instrumentBlock = plate->GetBlockType();
        const std::string runId = runBlock ? runBlock->GetId() : std::string();
        const std::string instrumentId = instrumentBlock ? instrumentBlock->GetId() : std::string();
        // Just the first four characters have to agree: ABCD1 matches ABCD2 but not ABCE1. A
        // missing block counts as an empty id, so two missing blocks match, while one missing
        // block against a named one is refused.
        if (runId.substr(0, 4) != instrumentId.substr(0, 4))
            throw EInstrument(NelkoFmt, "The experiment block type: %s is incompatible with the instrument block type: %s!",
                              {runId, instrumentId}, 9152, NelkoES_Info);
    }
    if (!plate->GetIsPlateLoaded())
        throw EInstrument("The instrument plate is not loaded.\r\nPlease load the plate before starting the run.", 9153,
                          NelkoES_Warning);
}

// Programs describe filters by wavelength, while the device moves its wheels by position. For each
// active channel this looks up both wavelengths among the instrument's filters and writes the
// position found into the channel. Inactive channels are skipped, so their filters need not be
// fitted. The first missing filter ends the work with an exception, and channels handled before it
// keep their new positions.
void TVKTRun::UpdateFilterPositions() {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument || !FRunActivity) return;
    Intf<xrl::IProgramsList> programs = FRunActivity->GetPrograms();
    if (!programs) return;
    Intf<zd::IEMFilterList> emission = instrument->GetEmissionFilters();
    Intf<zd::IEMFilterList> excitation = instrument->GetExcitationFilters();
    Rtl::TInterfaceList* items = programs->GetItems();
    for (std::int32_t p = 0; items && p < items->Count(); ++p) {
        Intf<intVKTDevice::IVKTProgram> program = Rtl::Supports<intVKTDevice::IVKTProgram>(items->Get(p));
        Rtl::TInterfaceList* channels = program ? program->GetLogicalChannels() : nullptr;
        for (std::int32_t c = 0; channels && c < channels->Count(); ++c) {
            Intf<intVKTDevice::ILogicalChannel> channel = Rtl::Supports<intVKTDevice::ILogicalChannel>(channels->Get(c));
            if (!channel || !channel->GetActive()) continue;
            Intf<intVKTDevice::IFilter> em = channel->GetEmissionFilter();
            // A channel without an emission filter also ends up null here and is reported as
            // wavelength 0. Past the check below, em is therefore known to be set.
            Intf<zd::IEMFilter> emFound = emission && em ? emission->GetByWavelength(em->GetWaveLength()) : nullptr;
            if (!emFound)
                throw ERun(NelkoFmt, "Emission filter: %d does not exist on instrument: %s.",
                           {em ? em->GetWaveLength() : 0, instrument->GetId()}, 9150, NelkoES_Info);
            em->SetPosition(emFound->GetPos());
            Intf<intVKTDevice::IFilter> ex = channel->GetExcitationFilter();
            Intf<zd::IEMFilter> exFound = excitation && ex ? excitation->GetByWavelength(ex->GetWaveLength()) : nullptr;
            if (!exFound)
                throw ERun(NelkoFmt, "Excitation filter: %d does not exist on instrument: %s.",
                           {ex ? ex->GetWaveLength() : 0, instrument->GetId()}, 9151, NelkoES_Info);
            ex->SetPosition(exFound->GetPos());
        }
    }
}

// Turns the two filter indexes of a record into the index of an active channel, by way of the
// wavelengths. For example, excitation index 0 on a wheel whose first filter is 470 looks for a
// channel with excitation 470. The result is -1 when the instrument, the channels or a filter
// can't be found. The intake calls this through its ChannelOf hook.
std::int32_t TVKTRun::ChannelOfFilters(std::int32_t excitationPos, std::int32_t emissionPos) {
    Intf<IEMInstrument> instrument = GetInstrument();
    Intf<IChannelList> channels = ActiveChannels(ProgramList().get());
    if (!instrument || !channels) return -1;
    Intf<zd::IEMFilterList> emission = instrument->GetEmissionFilters();
    Intf<zd::IEMFilterList> excitation = instrument->GetExcitationFilters();
    // A record names its filters by their index in the analyzer's wheels (from 0), while the instrument's lists are
    // keyed by the wheels' positions (from 1) and leave out empty places: the wheel's own filter at that index gives
    // the wavelength; an instrument without wheel data falls back on its list.
    Intf<intVKTExpModel::IVKTInstrument> plate = PlateInstrument(instrument.get());
    Intf<intVKTDevice::IVKTDevice> device = plate ? plate->GetDevice() : nullptr;
    // Answers -1 for a missing wheel, an index outside it, or a place whose wavelength isn't above
    // 0, so the caller has one value to test for.
    auto wheelWavelength = [](const Intf<intVKTDevice::IFilterList>& wheel, std::int32_t index) -> std::int32_t {
        Rtl::TInterfaceList* items = wheel ? wheel->GetList() : nullptr;
        if (!items || index < 0 || index >= items->Count()) return -1;
        Intf<intVKTDevice::IFilter> f = Rtl::Supports<intVKTDevice::IFilter>(items->Get(index));
        return f && f->GetWaveLength() > 0 ? f->GetWaveLength() : -1;
    };
    std::int32_t emWl = device ? wheelWavelength(device->GetEmissionFilters(), emissionPos) : -1;
    std::int32_t exWl = device ? wheelWavelength(device->GetExcitationFilters(), excitationPos) : -1;
    // One missing wavelength is enough to read both again from the instrument's lists. If the
    // wheel gave 520 for emission but nothing for excitation, the 520 is dropped as well, and the
    // pair comes from one source.
    if (emWl < 0 || exWl < 0) {
        Intf<zd::IEMFilter> em = emission ? emission->GetByPosition(emissionPos) : nullptr;
        Intf<zd::IEMFilter> ex = excitation ? excitation->GetByPosition(excitationPos) : nullptr;
        if (!em || !ex) return -1;
        emWl = em->GetWavelength();
        exWl = ex->GetWavelength();
    }
    // The list can also return a negative wavelength. Cast to unsigned it would become a huge
    // number, so it is stopped here.
    if (emWl < 0 || exWl < 0) throw Rtl::ERangeError("Range check error");
    // Emission goes first in this call, the reverse of this method's own parameter order.
    return channels->ActiveIndexOfFilter(static_cast<std::uint32_t>(emWl), static_cast<std::uint32_t>(exWl));
}

// Two kinds of trouble are kept apart. A missing program list or detection format raises an
// exception, because there is nothing to validate; duplicate channels are added to the errors and
// make the result false. The base class's verdict is kept: a false from it is never turned back
// into true.
bool TVKTRun::DoValidateProtocol(Rtl::TStrings* errors) {
    bool result = TATRun::DoValidateProtocol(errors);
    Intf<IBaseRunProgramList> programs = ProgramList();
    if (!programs || !Rtl::Supports<intVKTExpModel::IVKTRunProgramList>(programs))
        throw ERun("Run program list does not support IVKTRunProgramList!", 9143, NelkoES_Error);
    Intf<IChannelList> channels = ActiveChannels(programs.get());
    if (!channels) throw ERun("Run program does not include a Detection format!", 9217, NelkoES_Error);
    const std::int32_t n = channels->GetActiveCount();
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j) {
            // Each pair is compared from both sides. If channels 0 and 2 have the same
            // wavelengths, the list gets one message for 0 with 2 and another for 2 with 0. Two
            // channels clash when both emission and excitation agree; sharing one of them is
            // allowed.
            if (i == j) continue;
            Intf<IChannel> a = channels->GetActiveItems(i), b = channels->GetActiveItems(j);
            if (a->GetEmissionWL() != b->GetEmissionWL() || a->GetExcitationWL() != b->GetExcitationWL()) continue;
            auto nameOf = [](IChannel* c) {
                Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(c);
                return named ? named->GetName() : std::string();
            };
            // The list is optional. Without it the caller still gets false, just no text.
            if (errors)
                errors->Add(Core::Format(
                    "Duplicate Channels are not allowed!\r\n%s Emission:%d Excitation:%d     %s Emission:%d Excitation:%d",
                    {nameOf(a.get()), static_cast<std::int32_t>(a->GetEmissionWL()),
                     static_cast<std::int32_t>(a->GetExcitationWL()), nameOf(b.get()),
                     static_cast<std::int32_t>(b->GetEmissionWL()), static_cast<std::int32_t>(b->GetExcitationWL())}));
            result = false;
        }
    return result;
}

// ---- Handlers

void TVKTRun::HandleRunStart(IControllerActivity*) {
    // Runs as the activity's before-start handler. State and start time are set before the start
    // event goes out, so subscribers who look at the run find them in place.
    SetState(rsActive);
    // A run taken up again keeps the time it began.
    const double start = GetReStarting() && GetStartTime() > 0 ? GetStartTime() : Now();
    SetStartTime(start);
    PublishTime(zd::retStart, start);
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument || instrument->GetState() != zd::isConnected)
        throw Rtl::EAssertionFailed("Invalid instrument state!");
    // Marks the instrument as in use by this run. HandleRunEnd looks for this state when it gives
    // the instrument back.
    instrument->SetState(zd::isActive);
}

// Time must not be negative, since the log takes it as unsigned. The event is published even when
// the run has no temperature log.
void TVKTRun::HandleCyclingTemps(IControllerActivity*, std::int32_t time, std::int32_t, double temperature) {
    if (time < 0) throw Rtl::ERangeError("Range check error");
    // An instrument found merely connected while temperatures arrive is marked active again, for
    // instance after its connection was restored during the run. Otherwise HandleRunEnd would not
    // see it as held by the run.
    if (Intf<IEMInstrument> instrument = GetInstrument(); instrument && instrument->GetState() == zd::isConnected)
        instrument->SetState(zd::isActive);
    if (Intf<IEMTemperatureLog> log = GetTemperatureLog()) log->Add(static_cast<std::uint32_t>(time), temperature);
    TEMRunEventData data;
    data.Set<double>(0, static_cast<double>(time));
    data.Set<double>(8, temperature);
    PublishEvent(zd::retAcquisition, data);
}

// The run and the intake each hold the number of completed programs. It is copied in before the
// record is handled and copied back afterwards, on failure too, so progress the intake made before
// an exception isn't lost.
void TVKTRun::HandleVKTAcq(const intVKTDevice::TAcqRec& rec, bool fromBackUp) {
    auto& intake = Intake();
    intake.SetCompletedProgramNo(GetCompletedProgramNo());
    try {
        intake.HandleVKTAcq(rec, fromBackUp);
    } catch (...) {
        SetCompletedProgramNo(intake.CompletedProgramNo());
        throw;
    }
    SetCompletedProgramNo(intake.CompletedProgramNo());
}

// Takes the device's answer to AddAdditionalCycles. The protocol changes here, once the cycles are
// accepted: 40 cycles plus 5 become 45, and later segment events report 45. A refusal leaves the
// protocol alone but is still published.
void TVKTRun::HandleAdditionalCycles(IControllerActivity*, bool rejected, std::int32_t programNo, std::int32_t cycles) {
    if (!rejected) {
        Intf<IBaseRunProgramList> programs = ProgramList();
        if (Intf<IEMRunProgram> p = programs ? programs->GetPrograms(programNo) : nullptr)
            p->SetCycles(p->GetCycles() + cycles);
    }
    TEMRunEventData data;
    // Layout: the refusal flag in byte 0, the program number at 4, the cycles at 8. The program
    // number counts from 1, so the 0 sent with a refusal can't be mistaken for a program.
    data.Bytes[0] = rejected ? 1 : 0;
    data.Set<std::int32_t>(4, rejected ? 0 : programNo + 1);
    data.Set<std::int32_t>(8, cycles);
    PublishEvent(zd::retAdditionalCycles, data);
}

void TVKTRun::HandleEndProgram(IControllerActivity*, std::int32_t programNo) {
    // Adds one whichever program ended; programNo serves the event alone. DoAfterFinish takes one
    // off again after an abort or an error.
    SetCompletedProgramNo(GetCompletedProgramNo() + 1);
    PublishInt(zd::retEndProgram, programNo + 1);
}

void TVKTRun::HandleEndSegment(IControllerActivity*, std::int32_t cycle, std::int32_t programNo,
                               std::int32_t segmentNo) {
    // The callback gives the cycle first, while PublishSegmentEvent wants it last; all three are
    // integers, so the compiler wouldn't notice a swap.
    PublishSegmentEvent(programNo, segmentNo, cycle);
}

// Moves the stop point to cycling before the intake is prepared, and tells the intake whether
// earlier data may exist because the run is being restarted.
void TVKTRun::HandleBeforeCycling(IControllerActivity*) {
    SetStopPoint(DeviceModel::intATInstrument::rspCycling);
    Intake().HandleBeforeCycling(GetReStarting());
}

void TVKTRun::HandleAfterCycling(IControllerActivity*, std::exception_ptr&) { Intake().HandleAfterCycling(); }

// Appends one row to the raw table for each measurement. The events go out after StopWriting, so
// that subscribers can read the new row without meeting a table still open for writing.
void TVKTRun::HandleCyclingMeasurement(Rtl::IInterface*, const xrl::TDataAcqRec& rec) {
    Intf<IEMAcquisitionTable> object = GetRawAcquisitionObject();
    Intf<IRWAcquisitionTable> table = object ? object->GetTable() : nullptr;
    if (!table) return;
    std::int32_t row = 0;
    table->StartWriting();
    try {
        // The old count is the index of the new row: with 12 rows the new one is row 12 and the
        // count becomes 13. Both steps belong inside the writing section, or two writers could
        // claim the same row.
        row = table->GetCount();
        table->SetCount(row + 1);
        TAcquisition* item = table->GetItems(row);
        item->CycleNo = rec.Cycle;
        item->ProgramNo = rec.Program;
        item->SampleNo = rec.Position;
        item->SegmentNo = rec.Segment;
        const std::int32_t channels = item->GetChannelCount();
        // Checked before the loop, so no channel reads past the end of the values. Surplus values
        // are ignored.
        if (static_cast<std::int32_t>(rec.Values.size()) < channels) throw Rtl::ERangeError("Range check error");
        for (std::int32_t k = 0; k < channels; ++k) item->SetRawFluor(k, rec.Values[static_cast<std::size_t>(k)]);
    } catch (...) {
        // An exception must not leave the table open for writing, so writing is ended before it is
        // passed on.
        table->StopWriting();
        throw;
    }
    table->StopWriting();
    PublishInt(zd::retSampleAcquisition, row);
    // Samples of one cycle share these three indexes, so 96 measurements in a cycle publish 96
    // sample events but a single segment event, at the first of them.
    if (rec.Program != FLastProgramIndex || rec.Segment != FLastSegmentIndex || rec.Cycle != FLastCycleIndex) {
        FLastProgramIndex = rec.Program;
        FLastSegmentIndex = rec.Segment;
        FLastCycleIndex = rec.Cycle;
        PublishSegmentEvent(rec.Program, rec.Segment, rec.Cycle);
    }
}

// A secondary exception is reported silently, as a warning. For a primary one this handler reports
// nothing itself; it just turns off the beep for the next exception. The exception details are
// saved in both cases, before either step.
void TVKTRun::HandleRunException(IControllerActivity*, std::exception_ptr exception, bool secondary) {
    if (!NelkoInstalled()) return;
    Intf<IErrorHandler> handler = Nelko()->GetErrorHandler();
    if (!handler) return;
    handler->SaveCurrentExceptionInfo();
    if (secondary)
        handler->SilentException(0, NelkoES_Warning, exception, 0);
    else
        handler->SetBeepOnNextException(false);
}

// Runs when the activity ends, and is also called directly by Abort when waiting has failed.
// Failure outranks abort: an activity that is both ends as rsError. The state is set and the
// instrument given back before the closing event, so subscribers see a finished run.
void TVKTRun::HandleRunEnd(IControllerActivity* activity, std::exception_ptr&) {
    TEMRunState state = rsCompleted;
    try {
        if (activity && activity->GetFailed())
            state = rsError;
        else if (activity && activity->GetAborted())
            state = rsAborted;
        SetState(state);
        // The run gives back the instrument it made active; one whose connection was lost stays disconnected, so
        // that it is connected again before the run is taken up.
        if (Intf<IEMInstrument> instrument = GetInstrument(); instrument && instrument->GetState() == zd::isActive)
            instrument->SetState(zd::isConnected);
    } catch (...) {
        // Even when setting the state or releasing the instrument fails, the run gets its end time
        // and its closing event before the exception moves on. GetState is asked here because
        // SetState itself may be what failed; a state that is neither aborted nor completed is
        // published as an error.
        const double end = Now();
        SetEndTime(end);
        PublishTime(GetState() == rsAborted ? zd::retAbort : GetState() == rsCompleted ? zd::retComplete : zd::retError,
                    end);
        throw;
    }
    const double end = Now();
    SetEndTime(end);
    PublishTime(state == rsAborted ? zd::retAbort : state == rsCompleted ? zd::retComplete : zd::retError, end);
}

// ---- Abort, cycles, program end

void TVKTRun::Abort() {
    // A connected instrument is asked to stop. Without a connection there is nobody to answer the
    // request, so the activity is forced to stop at once. The call then blocks its caller until
    // the activity has ended or the waiting times are used up, 210 seconds in total before
    // VKTClock scales them.
    if (!FRunActivity) return;
    Intf<IEMInstrument> instrument = GetInstrument();
    if (instrument && instrument->GetConnected())
        FRunActivity->RequestAbort();
    else
        FRunActivity->ForceAbortNow();
    PublishEvent(zd::retAborting, TEMRunEventData());
    // Three minutes for the instrument to stop, then half a minute for the forced stop (on the device's clock).
    const bool aborted = FRunActivity->WaitForAbortedActivity(static_cast<std::uint32_t>(VKTClock::Ms(180000)),
                                                              static_cast<std::uint32_t>(VKTClock::Ms(30000)));
    // Both are needed: the wait must have succeeded, and the activity must have ended as aborted
    // rather than in some other way.
    if (aborted && FRunActivity->GetAborted()) return;
    if (GetState() != rsError) {
        // The handler is detached before HandleRunEnd is called by hand; otherwise an activity
        // that ends late would close the run a second time. A run already in error is left as it
        // is.
        FRunActivity->SetAfterEnd(xrl::TEndActivityMethod());
        std::exception_ptr none;
        HandleRunEnd(FRunActivity.get(), none);
    }
    throw ERun("The application was unable to abort the run in a timely manner, please save the experiment to recover "
               "any data acquired this far.\r\nThe application may not behave as expected until restarted!",
               9140, NelkoES_Error);
}

// Passes the request on and changes nothing in the protocol; that waits for the answer in
// HandleAdditionalCycles. During an abort the request is dropped without a message.
void TVKTRun::AddAdditionalCycles(std::int32_t count) {
    if (!FRunActivity || FRunActivity->GetAborting()) return;
    if (Intf<ITCCyclingActivity> cycling = FRunActivity->GetCyclingActivity()) cycling->AddCycles(count);
}

// Asks the cycling activity to finish its current program. The number of completed programs
// changes later, in HandleEndProgram. As with added cycles, an abort in progress makes this do
// nothing.
void TVKTRun::EndProgram() {
    if (!FRunActivity || FRunActivity->GetAborting()) return;
    if (Intf<ITCCyclingActivity> cycling = FRunActivity->GetCyclingActivity()) cycling->EndProgram();
}

// Does nothing when the run has no experiment or the experiment isn't a model root.
void TVKTRun::Backup() {
    if (GetExperiment()) if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(GetExperiment())) intDUDuvModel::BackupExperiment(root.get());
}

Intf<Rtl::IInterface> TVKTRun::CreateInstrumentReport() {
    return Intf<Rtl::IInterface>(Model()->CreateObject("VKTExpInstrReport", nullptr, "").get());
}

// The protocol is created with the run as its root argument, unlike the instrument report above,
// which gets none.
Intf<IBaseRunProtocol> TVKTRun::CreateProtocol() {
    return Rtl::As<IBaseRunProtocol>(Model()->CreateObject(&TVKTRunProtocol::StaticClass(), AsEMRoot(), ""));
}

// Deletes on the device, not in the run's own tables. The intake calls this through its hook;
// without a plate instrument or device there is nothing to delete.
void TVKTRun::DeleteAcquisitions() {
    if (Intf<intVKTExpModel::IVKTInstrument> plate = PlateInstrument(GetInstrument().get()))
        if (Intf<intVKTDevice::IVKTDevice> device = plate->GetDevice()) device->DeleteRunAcquisitions();
}

void TVKTRun::DoAfterFinish() {
    // The program that an abort or error cut short isn't to count as completed, so the number goes
    // back by one: 2 becomes 1, and 0 becomes -1, the lowest this step can reach. It depends on
    // HandleRunEnd having set the final state first.
    if (GetCompletedProgramNo() >= 0 && (GetState() == rsAborted || GetState() == rsError))
        SetCompletedProgramNo(GetCompletedProgramNo() - 1);
    // The device interface is asked of the controller itself here, whereas DeleteAcquisitions gets
    // it from the plate instrument. The logger is dealt with before the base class finishes the
    // run.
    if (Intf<zd::IXRLInstrument> instrument =
            GetInstrument() ? Rtl::Supports<zd::IXRLInstrument>(GetInstrument()) : nullptr)
        if (Intf<intVKTDevice::IVKTDevice> device =
                instrument->GetController() ? Rtl::Supports<intVKTDevice::IVKTDevice>(instrument->GetController())
                                            : nullptr)
            device->ManageLogger();
    TATRun::DoAfterFinish();
}

// The caller's flag is ignored. Reading the lamp counters here closes the period that Execute
// opened at the start of the run.
void TVKTRun::WrapUpInstrument(bool) {
    if (Intf<intVKTExpModel::IVKTInstrument> plate = PlateInstrument(GetInstrument().get())) plate->UpdateLampCounters();
    // The plate instrument stays connected and its log session open between runs.
    TATRun::WrapUpInstrument(false);
}

// ---- Module set-up

namespace {
// Shared by the set-up hooks below. It is null before RunModuleInitProc has run, after unloading,
// and when the module started without an instrument manager, so users have to test it.
Intf<IEMInstrumentSubClass> ModuleSubClass;
}

Intf<IEMInstrumentSubClass> RunModuleDefaultSubClass() { return ModuleSubClass; }

// Adds one port for the default address and one for the local machine, for example "VKT on
// localhost" with the setting "IPAddress=localhost". Should the default address itself be
// localhost, the second pass finds the port just added and skips it. A port that exists keeps its
// settings.
void AddDefaultPorts() {
    Intf<DeviceModel::intAnyPort::IPortService> service =
        DeviceModel::impIOPortClasses::PortManager()->GetService(impVKTPort::VKTPortServiceName);
    if (!service) return;
    const std::string address = impVKTInstrument::DefaultInstrumentAddress();
    for (const std::string& target : {address, std::string("localhost")}) {
        const std::string name = "VKT on " + target;
        // A second start-up of the module finds its ports there already.
        if (service->GetPort(name)) continue;
        Intf<DeviceModel::intAnyPort::IIOPort> port = service->CreatePort(name);
        port->SetConfig("IPAddress=" + target);
        service->AddPort(port.get());
    }
}

void RunModuleInitProc(Rtl::IInterface*) {
    // A model without the instrument manager (tools, tests of the model alone) has nothing to register with.
    Intf<zd::IInstrumentManager> manager = zd::InstrumentServiceImplementor;
    // The ports need just the port service, so they are added even when there is no manager.
    if (!manager) {
        AddDefaultPorts();
        return;
    }
    if (Intf<zd::IEMInstrumentDetector> detector =
            Rtl::Supports<zd::IEMInstrumentDetector>(Model()->CreateObject("VKTInstrumentDetector", nullptr, ""))) {
        // Name and priority are given before the detector is handed over, so the manager receives
        // it complete.
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(detector)) named->SetName("VKT Instrument Detector");
        detector->SetPriority(10);
        manager->AddDetector(detector.get());
    }
    ModuleSubClass = Rtl::Supports<IEMInstrumentSubClass>(
        Model()->CreateObject(&impVKTInstrument::TVKTInstrumentSubClass::StaticClass(), nullptr, "VKT_VER_10"));
    // The subclass is named before it joins the manager's list. It becomes the default unless the
    // user supplies one, in which case that choice is left alone.
    if (ModuleSubClass) {
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(ModuleSubClass)) named->SetName("VKT_VER_10");
        if (Intf<IEMList> list = manager->GetInstrumentSubClasses()) list->Add(Rtl::Supports<IEMRoot>(ModuleSubClass).get());
        if (!manager->GetUserIsProvidingInstrSubClass()) manager->SetDefInstrumentSubClass(ModuleSubClass.get());
    }
    if (Intf<xrl::IHostEnv> host = manager->GetHostEnv()) impVKTDevice::RegisterInstrumentVersions(host.get());
    AddDefaultPorts();
}

// Gives up the module's own reference. InitDetectionFormats can still be called afterwards and
// then changes nothing.
void RunModuleUnloadProc(Rtl::IInterface*) { ModuleSubClass = nullptr; }

// Tells the subclass how many channels the default format uses: with four active channels it is
// given 4. The initial 6 remains when the container, its list or the default format is missing. It
// has an effect only after RunModuleInitProc has created the subclass.
void InitDetectionFormats(Rtl::IInterface* aContainer) {
    std::int32_t channels = 6;
    Intf<ZDTFormatContainer> container = aContainer ? Rtl::Supports<ZDTFormatContainer>(aContainer) : nullptr;
    Intf<IDetectionFormatList> formats = container ? container->GetDetectionFormats() : nullptr;
    Intf<IDetectionFormat> format = formats ? formats->GetDefaultFormat() : nullptr;
    if (Intf<IChannelList> list = format ? Rtl::Supports<IChannelList>(format) : nullptr) channels = list->GetActiveCount();
    if (ModuleSubClass) ModuleSubClass->SetChannels(channels);
}

// This object and the next are there for their constructors, which register the run's class and
// its "VKTRun" id while static objects are being initialized. Nothing else in this file refers to
// them.
const Rtl::TClassRegistrar RegisterRun(TVKTRun::StaticClass());
const BaseModel::TModelClassIdsRegistrar RunClassId({{"VKTRun", "VKT Run", "Run", &TVKTRun::StaticClass()}});

// The plate model extension calls the run module when it loads, unloads and reads its detection formats.
const bool RunModuleHooked = [] {
    // Just stores the function pointers; the hooks themselves run later, when the extension calls
    // them. The constant exists so that this code runs during static initialization, and its value
    // has no further use here.
    impVKTExpModelExtension::SetRunModuleProcs(&RunModuleInitProc, &RunModuleUnloadProc);
    impVKTExpModelExtension::SetRunModuleFormatsProc(&InitDetectionFormats);
    return true;
}();

} // namespace VKTModel::impVKTRun
