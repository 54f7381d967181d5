#include "service/access/basic/BasicIA.h"

#include "instrument/controller/IaBasicRQCPUAccess.h"
#include "instrument/controller/IaSocket.h"
#include "instrument/controller/IaStrings.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

namespace BasicDeviceAccess {

using ControllerAccess::TIaCHConnectionStatus;

namespace {
constexpr int kModeTimeout = 5;
constexpr int kStateTimeout = 5;
constexpr std::uint32_t kStateRequest = 47;
const char kTraceId[] = "IOSystem";
constexpr std::int32_t kTraceLevel = 50;
} // namespace

TBasicIA::TBasicIA(Rtl::IInterface* controller)
    : TAggObjOrNot(controller),
      FSubject(new TBasicIASubject(controller ? controller : static_cast<IAggObjOrNot*>(this))),
      FBuffer(nullptr), FHandler(new ControllerAccess::TIaConnectionHandler()) {
    FHandler->OnConnectionStatusChanged = [this](void*, ControllerAccess::TIaCHThread* thread,
                                                 TIaCHConnectionStatus previous, TIaCHConnectionStatus status) {
        DoOnConnectionStatusChanged(thread, previous, status);
    };
    FHandler->OnMessageChannelData = [this](void*, ControllerAccess::TIaCHThread* thread, std::uint32_t type,
                                            const std::string& msg, int& seq) {
        DoOnMessageChannelData(thread, type, msg, seq);
    };
    FHandler->OnTraceMessage = [this](void*, const std::string& text) {
        AddTraceEntry(Rtl::Now(), text, kTraceId, kTraceLevel);
    };
    FHandler->OnErrorMessage = [this](void* sender, int id, const std::string& msg, const std::string& debug) {
        AddErrorMessage(sender, id, msg, debug);
    };
    FBuffer = new TCXEventBuffer();
    FStateObserver = TAggObjOrNot::Create<TBasicIAObserver>();
    FStateObserver->OnUpdateSet([this](const Rtl::Intf<Rtl::IInterface>& sender, std::int32_t nr,
                                       const std::string& data) { DoOnInstrumentStateChanged(sender, nr, data); });
}

TBasicIA::~TBasicIA() {
    // A connection still active would call back into a half-destroyed object.
    FHandler->OnConnectionStatusChanged = nullptr;
    FHandler->SetActive(false);
    StopEventMachinery();
    FreeEventThread();
    delete FBuffer;
    delete FHandler;
    FStateObserver->SubjectSet(nullptr);
    delete FSubject;
}

bool TBasicIA::GetOwnInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == IBasicIA::IID) {
        *obj = static_cast<IBasicIA*>(this);
        return true;
    }
    if (iid == IBasicIASubject::IID) {
        *obj = static_cast<IBasicIASubject*>(FSubject);
        return true;
    }
    return TAggObjOrNot::GetOwnInterface(iid, obj);
}

std::string TBasicIA::SenderClassName(void* sender) {
    if (sender == static_cast<void*>(this)) return AccessClassName();
    if (sender == static_cast<void*>(FHandler)) return "TIaConnectionHandler";
    if (FEventThread && sender == static_cast<void*>(FEventThread)) return std::string(FEventThread->ClassName());
    return {};
}

// ---- settings passed to the handler

void TBasicIA::SetInstrRQCPUType(ControllerAccess::TIaRQCPUType value) { FHandler->InstrRQCPUType = value; }
void TBasicIA::SetExpectedInstrSWId(std::int32_t value) { FHandler->InstrSWExpectedID = value; }
void TBasicIA::SetInstrIPAddress(const std::string& value) { FHandler->SetInstrIPAddress(value); }
std::string TBasicIA::GetInstrIPAddress() { return FHandler->GetInstrIPAddress(); }
void TBasicIA::SetInstrSWRequiredVersion(const std::string& value) { FHandler->SetInstrSWRequiredVersion(value); }
void TBasicIA::SetInstrSWVersionCheckMode(ControllerAccess::TIaCHSWVersionCheck value) {
    FHandler->InstrSWVersionCheck = value;
}
void TBasicIA::SetExeRunChannelWithSequenceId(bool value) { FHandler->ExeRunChannelWithSequenceID = value; }
void TBasicIA::SetOnlineCheckTimeout(std::int32_t value) { FHandler->OnlineCheckTimeout = value; }
void TBasicIA::SetExeRunOrderBufferSize(std::int32_t value) { FHandler->ExeRunOrderBufferSize = value; }

bool TBasicIA::IsOnline() { return FHandler->GetConnectionStatus() == TIaCHConnectionStatus::icsOnline; }

std::string TBasicIA::GetInstrApplicationVersion() { return FHandler->VersionInfo().ApplicationVersion; }

std::string TBasicIA::GetInstrControllerVersion() {
    ControllerAccess::TIaInstrumentControllers& controllers = FHandler->VersionInfo().Controllers();
    std::string text;
    for (int i = 0; i < controllers.GetCount(); ++i) {
        if (i) text += ';';
        text += controllers.GetItem(i).ControllerName + ' ' + controllers.GetItem(i).SWVersion;
    }
    return text;
}

void TBasicIA::SetAllowNewerCtrlSW(bool value) {
    ControllerAccess::TIaControlChannelCommands commands;
    commands.Port = ControlPort;
    ControllerAccess::TIaBootSystem boot(ControllerAccess::TSupportedRQCPUType::sctCPU38);
    const std::string address = FHandler->GetInstrIPAddress();
    if (boot.CheckConnection(address))
        throw EBasicIAError("Bootsystem running !\r\nThe Controller Software Versions Check can only be changed "
                            "when the RT Application is running.");
    try {
        commands.AllowNewerCtrlSW(address, value);
    } catch (const ControllerAccess::EIaSocketTimeoutError&) {
        throw EBasicIAError("Command not supported in the current RT Software version\r\nor the System is sill "
                            "booting up.");
    }
}

// ---- activation and the event machinery

void TBasicIA::SetActive(bool value) {
    if (value) {
        FSubject->Attach(kEventInstrumentState, FStateObserver);
    } else {
        FSubject->Detach(FStateObserver);
    }
    FHandler->SetActive(value);
}

void TBasicIA::SetState(std::int32_t state) {
    FUnknown = state == std::int32_t(TGeneralState::gsUnknown);
    FRnD = state == std::int32_t(TGeneralState::gsRnD);
    FSystemHalted = state == std::int32_t(TGeneralState::gsSystemHalted);
    FInitialize = state == std::int32_t(TGeneralState::gsInitialize);
    FWaitForMaintenance = state == std::int32_t(TGeneralState::gsWaitForMaintenance);
    FStandby = state == std::int32_t(TGeneralState::gsStandby);
    FService = state == std::int32_t(TGeneralState::gsService);
}

void TBasicIA::QueryGeneralState() {
    std::string reply;
    FHandler->TransmitResourceMessage(kStateRequest, "", reply, kStateTimeout);
    SetState(ControllerAccess::IaStrings::StrToIntSave(reply));
}

void TBasicIA::StopEventMachinery() {
    FBuffer->Lock();
    FBuffer->Stop();
    if (FEventThread) FEventThread->Terminate();
    FBuffer->Unlock();
}

void TBasicIA::FreeEventThread() {
    if (!FEventThread) return;
    FEventThread->WaitFor();
    FEventThread->Free();
    FEventThread = nullptr;
}

void TBasicIA::DoOnConnectionStatusChanged(ControllerAccess::TIaCHThread*, TIaCHConnectionStatus previous,
                                           TIaCHConnectionStatus status) {
    using S = TIaCHConnectionStatus;
    if (status == S::icsOnline && previous != S::icsOnline) {
        try {
            QueryGeneralState();
        } catch (const Rtl::Exception& e) {
            AddErrorMessage(this, kGetInstrumentStateFailed,
                            "Get instrument state failed. " + e.Message() + ". Restart instrument.", "");
            // No event thread runs for this connection: a message-channel frame would wait for it until the
            // connection ends. The lost connection makes the handler close and connect again.
            FHandler->SignalConnectionLost();
            throw;
        }
        FBuffer->Start();
        FBuffer->PushNewEvent(TCXEventType::cetEvent, kEventOnline, Rtl::Now(), "", TCXEventPriority::cepHigh,
                              TCXEventOccurrence::ceoSingle);
        FreeEventThread(); // one that ended with an earlier connection
        FEventThread = Rtl::New<TCXEventThread>(FHandler, FBuffer, Rtl::Intf<IBasicIA>(this));
        FEventThread->Start();
    } else if (previous == S::icsOnline) {
        FBuffer->Lock();
        FBuffer->Stop();
        FBuffer->PushNewEvent(TCXEventType::cetEvent, kEventOffline, Rtl::Now(), "", TCXEventPriority::cepNormal,
                              TCXEventOccurrence::ceoSingle);
        if (FEventThread) FEventThread->Terminate();
        FBuffer->Unlock();
    } else if (previous == S::icsDisconnecting && status == S::icsOffLine) {
        FreeEventThread();
    }
}

void TBasicIA::DoOnMessageChannelData(ControllerAccess::TIaCHThread* thread, std::uint32_t msgType,
                                      const std::string& msg, int& sequenceNr) {
    FBuffer->PushNewEvent(TCXEventType::cetSystemEvent, static_cast<std::int32_t>(msgType), Rtl::Now(), msg,
                          TCXEventPriority::cepNormal, TCXEventOccurrence::ceoMultiple);
    if (FBuffer->WaitForHandledSystemEvent(Core::INFINITE) != Core::WAIT_OBJECT_0)
        throw EBasicIAError("WaitForHandledSystemEvent failed");
    TCXEventPtr handled = FBuffer->PopHandledSystemEvent();
    if (!handled) throw EBasicIAError("PopHandledSystemEvent failed");
    if (handled->EventType == TCXEventType::cetTerminateEvent) {
        thread->Terminate();
        return;
    }
    sequenceNr = Rtl::StrToIntDef(handled->Parameters.substr(0, handled->Parameters.find('\n')), 0);
}

void TBasicIA::DoOnInstrumentStateChanged(const Rtl::Intf<Rtl::IInterface>&, std::int32_t eventNr,
                                          const std::string& senderData) {
    if (eventNr != kEventInstrumentState) return;
    SetState(ControllerAccess::IaStrings::StrToIntSave(senderData));
}

// ---- mode commands and the exe-run channel

void TBasicIA::ModeCommand(const char* trace, std::uint32_t msgNr, const std::string& text) {
    AddTraceEntry(Rtl::Now(), trace, kTraceId, kTraceLevel);
    std::string reply;
    FHandler->TransmitExeRunMessage(msgNr, text, reply, kModeTimeout);
}

void TBasicIA::EnterRnDMode() { ModeCommand("EnterRnDMode", 111, ""); }
void TBasicIA::ExitRnDMode() { ModeCommand("ExitRnDMode", 112, "1"); }
void TBasicIA::EnterServiceMode() { ModeCommand("EnterServiceMode", 113, ""); }
void TBasicIA::ExitServiceMode() { ModeCommand("ExitServiceMode(NoInit)", 114, "1"); }
void TBasicIA::ForceEnterRnDMode() { ModeCommand("ForceEnterRnDMode", 963, ""); }

std::int32_t TBasicIA::SendExeRunMessage(std::uint32_t msgNr, const std::string& text) {
    return FHandler->SendExeRunMessage(msgNr, text);
}

void TBasicIA::RecvExeRunMessage(std::uint32_t msgNr, std::int32_t sequenceId, std::string& reply,
                                 std::int32_t timeout) {
    FHandler->RecvExeRunMessage(msgNr, sequenceId, reply, timeout);
}

void TBasicIA::SetOnExeRunChannelData(ControllerAccess::TIaCHChannelDataEvent handler) {
    FHandler->OnExeRunChannelData = std::move(handler);
}

void TBasicIA::AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText, const std::string& traceId,
                             std::int32_t traceLevel) {
    if (OnAddTraceEntry) OnAddTraceEntry(timeStamp, traceText, traceId, traceLevel);
}

void TBasicIA::AddErrorMessage(void* sender, std::int32_t errorId, const std::string& errorMsg,
                               const std::string& debugText) {
    if (OnErrorMessage) OnErrorMessage(sender, errorId, errorMsg, debugText);
}

} // namespace BasicDeviceAccess
