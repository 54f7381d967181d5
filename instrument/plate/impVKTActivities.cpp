/*
 * Runs the plate instrument's cycling and its data recovery by binding activity methods to device
 * callbacks and passing the reports on to handlers set from outside. The cycling activity checks
 * its programs, binds the callbacks and only then enters the inherited DoExecute, so reports find
 * their targets from the start. HandleEndRun marks the run done, as does SendStartupCmds on a
 * restart that finds no run in progress, while an instrument error leaves as an exception.
 * DoTimeout and DoAfterProcessMessages together track a lost connection.
 */
#include "instrument/plate/impVKTActivities.h"

#include "instrument/plate/VKTClock.h"
#include "platform/core/Format.h"

namespace VKTModel::impVKTActivities {

using namespace DeviceModel::intXRL;

// The getter returns a copy made under the lock. Callers test and invoke that copy, so a setter on
// another thread cannot empty the handler between the test and the call, and the lock is not held
// while the handler runs.
#define TN_ACTIVITY_EVENT(Cls, Type, Name)                                                                       \
    Type Cls::Get##Name() {                                                                                      \
        std::lock_guard lock(FEventLock);                                                                        \
        return F##Name;                                                                                          \
    }                                                                                                            \
    void Cls::Set##Name(const Type& value) {                                                                     \
        std::lock_guard lock(FEventLock);                                                                        \
        F##Name = value;                                                                                         \
    }
TN_ACTIVITY_EVENT(TVKTCyclingActivity, TVKTAcqMethod, OnVKTAcq)
TN_ACTIVITY_EVENT(TVKTCyclingActivity, TVKTInstrumentMessageMethod, OnInstrMsg)
TN_ACTIVITY_EVENT(TVKTCyclingActivity, TVKTProgressMethod, OnProgressMsg)
TN_ACTIVITY_EVENT(TVKTCyclingActivity, TVKTDeviceMethod, OnStatusMsg)
TN_ACTIVITY_EVENT(TVKTRecoverDataActivity, TVKTAcqMethod, OnVKTAcq)
#undef TN_ACTIVITY_EVENT

// ---- TVKTCyclingActivity

Rtl::Intf<IVKTDevice> TVKTCyclingActivity::GetVKTDevice() { return Rtl::As<IVKTDevice>(GetController()); }

void TVKTCyclingActivity::DoExecute() {
    if (!GetPrograms())
        throw EActivity("Internal error: unable to execute cycling activity. The Programs property was not assigned!");
    // Leaving here is possible without cleanup because nothing has been bound to the device yet.
    if (GetAborting()) return;
    auto device = GetVKTDevice();
    auto controller = GetController();
    controller->SetOnSendingPacket(TPacketMethod::Bind<[](IController*, IDataPacket*) {}>());
    // These three are kept in locals because removal needs the same values that were added; the
    // single-slot callbacks further down are cleared with nullptr instead.
    const auto status = TVKTDeviceMethod::Bind<&TVKTCyclingActivity::HandleStatus>(this);
    const auto instr = TVKTInstrumentMessageMethod::Bind<&TVKTCyclingActivity::HandleInstrMsg>(this);
    const auto progress = TVKTProgressMethod::Bind<&TVKTCyclingActivity::HandleOnProgress>(this);
    device->AddStatusMsgHandler(status);
    device->AddInstrMsgHandler(instr);
    device->AddProgressMsgHandler(progress);
    device->SetOnAcquisition(TVKTAcqMethod::Bind<&TVKTCyclingActivity::HandleAcquisitionRec>(this));
    device->SetOnTemperature(TTemperatureMethod::Bind<&TVKTCyclingActivity::HandleTemperature>(this));
    device->SetOnEndProgram(TVKTEndRunStepMethod::Bind<&TVKTCyclingActivity::HandleEndProgram>(this));
    device->SetOnEndSegment(TVKTEndRunStepMethod::Bind<&TVKTCyclingActivity::HandleEndSegment>(this));
    device->SetOnEndRun(TVKTEndRunMethod::Bind<&TVKTCyclingActivity::HandleEndRun>(this));
    SetProcessUntilDone(true);
    SetConnectionLost(false);
    controller->GetTransmitter()->SetReadTimeout(VKTClock::Ms(1000));
    const auto unhook = [&] {
        device->RemoveStatusMsgHandler(status);
        device->RemoveInstrMsgHandler(instr);
        device->RemoveProgressMsgHandler(progress);
        device->SetOnAcquisition(nullptr);
        device->SetOnTemperature(nullptr);
        device->SetOnEndProgram(nullptr);
        device->SetOnEndSegment(nullptr);
    };
    try {
        DeviceModel::impThermoCycler::TTCCyclingActivity::DoExecute();
    } catch (...) {
        // The rethrow keeps the original exception, such as the EActivity from HandleInstrMsg, for
        // the caller.
        unhook();
        throw;
    }
    unhook();
}

void TVKTCyclingActivity::SendStartupCmds() {
    auto device = GetVKTDevice();
    // A restart joins a run that the instrument already has, so it fetches the buffered data and
    // neither loads programs nor starts anything.
    if (GetReStarting()) {
        device->RecoverData();
        // An instrument that finished its run while the computer was away sends no end of the run any more: what
        // its buffer held is all there is, and waiting for that end would hold the run for ever.
        const Rtl::Intf<IVKTStatus> status = device->GetStatus();
        // Without a status object the state counts as hgsNotDef, which is neither of the two
        // running states, so the activity finishes instead of waiting.
        const TVktGeneralStatus state = status ? status->GetInstrumentStatus() : hgsNotDef;
        if (state != hgsRun && state != hgsPrepareRun) SetDone(true);
        return;
    }
    SetProgramNo(0);
    // The programs have to be in the instrument before the run is executed.
    device->LoadPrograms(GetPrograms().get());
    device->ExecuteRun();
}

// An activity that already failed or aborted with an error sends no further command. The abort has
// to reach the instrument, so a missing connection raises an exception instead of passing as a
// successful stop.
void TVKTCyclingActivity::StopActivity() {
    if (GetFailed() || GetAbortedWithError()) return;
    if (!GetController()->GetConnected())
        throw EActivity("Attempted to abort the run while the instrument is disconnected.\r\nThe run will be aborted "
                        "with an error.");
    GetVKTDevice()->AbortRun();
}

void TVKTCyclingActivity::DoTimeout() {
    // A timeout while still connected only means that the instrument was quiet, so it changes
    // nothing.
    if (GetController()->GetConnected()) return;
    SetTotalTimeout(static_cast<std::uint32_t>(VKTClock::Ms(LostConnectionLimitMs)));
    // The watch restarts only on the first timeout after the loss. Restarting it on each one would
    // keep moving the start of the wait, and the limit might never be reached.
    if (!FConnectionLost.load()) {
        SetConnectionLost(true);
        if (auto watch = GetStopWatch()) watch->Restart();
    }
}

// A pass that did not time out shows that messages arrive again, so the limit set by DoTimeout
// goes back to 0. Without a recorded loss the total timeout is left alone.
void TVKTCyclingActivity::DoAfterProcessMessages(bool aTimedOut) {
    if (!aTimedOut && FConnectionLost.load()) {
        SetConnectionLost(false);
        SetTotalTimeout(0);
    }
}

void TVKTCyclingActivity::HandleTemperature(Rtl::IInterface* aSender, const TTempRec& aRec) {
    DeviceModel::impThermoCycler::TTCCyclingActivity::HandleTemperature(aSender, aRec);
}

void TVKTCyclingActivity::HandleAcquisitionRec(const TAcqRec& aRec, bool aFromBackUp) {
    if (auto handler = GetOnVKTAcq()) handler(aRec, aFromBackUp);
}

// The device counts programs from 1. ProgramNo keeps that number while the handler gets a
// zero-based index: for program 3, ProgramNo becomes 3 and the handler receives 2.
void TVKTCyclingActivity::HandleEndProgram(std::int32_t aProgramNo, std::int32_t, std::int32_t) {
    SetProgramNo(aProgramNo);
    if (auto handler = GetOnEndProgram()) handler(this, aProgramNo - 1);
}

// The handler takes the cycle before the program, and all three numbers become zero-based: program
// 2, cycle 5, segment 1 arrives there as 4, 1, 0.
void TVKTCyclingActivity::HandleEndSegment(std::int32_t aProgramNo, std::int32_t aCycleNo, std::int32_t aSegmentNo) {
    if (auto handler = GetOnEndSegment()) handler(this, aCycleNo - 1, aProgramNo - 1, aSegmentNo - 1);
}

// The end state is not examined, so any kind of end finishes the activity.
void TVKTCyclingActivity::HandleEndRun(TEndRunState) { SetDone(true); }

void TVKTCyclingActivity::HandleStatus(IVKTDevice* aDevice) {
    if (auto handler = GetOnStatusMsg()) handler(aDevice);
}

void TVKTCyclingActivity::HandleOnProgress(std::int32_t aProgressId, std::int32_t aProgress, std::int32_t aParameter,
                                           const std::string& aDescr) {
    if (auto handler = GetOnProgressMsg()) handler(aProgressId, aProgress, aParameter, aDescr);
}

void TVKTCyclingActivity::HandleInstrMsg(IInstrumentMsgPacket* aPacket) {
    if (aPacket->GetKind() == imkError) {
        // Cleared before the throw, undoing what DoExecute set. An error message does not reach
        // the OnInstrMsg handler; its id and text travel in the exception.
        SetProcessUntilDone(false);
        throw EActivity(Core::Format("An error occurred during the run!\r\nThe run will now be aborted.\r\n%d %s",
                                     {aPacket->GetMsgId(), aPacket->GetDescr()}));
    }
    if (auto handler = GetOnInstrMsg()) handler(aPacket);
}

// ---- TVKTRunActivity

void TVKTRunActivity::DoExecute() {
    DeviceModel::impThermoCycler::TTCRunActivity::DoExecute();
    GetController()->GetTransmitter()->SetReadTimeout(VKTClock::Ms(1000));
    ExecuteSubActivity(GetCyclingActivity().get());
}

void TVKTRunActivity::ForceAbortNow() {
    // The shorter read timeout is set before the inherited abort so that later reads give up
    // sooner than with the 1000 used during the run. Either object may be absent, and the abort
    // still goes ahead.
    if (auto controller = GetController())
        if (auto transmitter = controller->GetTransmitter()) transmitter->SetReadTimeout(VKTClock::Ms(100));
    DeviceModel::impThermoCycler::TTCRunActivity::ForceAbortNow();
}

Rtl::Intf<ITCCyclingActivity> TVKTRunActivity::CreateCyclingActivity(IController* aController) {
    // The cast names IVKTCyclingActivity as the base through which the new object is turned into
    // an ITCCyclingActivity.
    return Rtl::Intf<ITCCyclingActivity>(static_cast<IVKTCyclingActivity*>(Rtl::New<TVKTCyclingActivity>(aController)));
}

// ---- TVKTRecoverDataActivity

void TVKTRecoverDataActivity::SendStartupCmds() {
    auto device = Rtl::As<IVKTDevice>(GetController());
    // Bound before the request, so that the first record already finds its handler.
    device->SetOnAcquisition(TVKTAcqMethod::Bind<&TVKTRecoverDataActivity::HandleAcquisition>(this));
    std::string id;
    std::int32_t scratch = 0;
    device->ReadAcquisitionPackets(GetAcqPktsAvailable(), true, id, scratch);
}

// Records are reported as backup data whatever the device says. The handler runs before the index
// moves on, so during the call GetPktIdx still gives the count before this record. With 3 packets
// available and an index of 0, the third record sets done.
void TVKTRecoverDataActivity::HandleAcquisition(const TAcqRec& aRec, bool) {
    if (auto handler = GetOnVKTAcq()) handler(aRec, true);
    const std::int32_t idx = FPktIdx.load() + 1;
    FPktIdx.store(idx);
    if (idx >= GetAcqPktsAvailable()) SetDone(true);
}

} // namespace VKTModel::impVKTActivities
