#include "instrument/controller/IacAnalyzer.h"

#include "instrument/controller/IaStrings.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>

namespace VKTModel {

const char* EventTypeName(TIaaEventType type) {
    switch (type) {
    case TIaaEventType::cetTerminateEvent: return "cetTerminateEvent";
    case TIaaEventType::cetSystemEvent: return "cetSystemEvent";
    case TIaaEventType::cetEvent: return "cetEvent";
    case TIaaEventType::cetEventLifetime: return "cetEventLifetime";
    }
    return "";
}

std::string TAnalyzerStatus::GetGeneralStatusStr() const {
    switch (FGeneralStatus) {
    case TAnalyzerGeneralStatus::agsNotDef: return "";
    case TAnalyzerGeneralStatus::agsInitialization: return "initialize";
    case TAnalyzerGeneralStatus::agsStandby: return "standby";
    case TAnalyzerGeneralStatus::agsInProcess: return "in process";
    case TAnalyzerGeneralStatus::agsMaintenance: return "maintenance";
    case TAnalyzerGeneralStatus::agsDiagnostic: return "diagnostic";
    case TAnalyzerGeneralStatus::agsStopping: return "stopping";
    case TAnalyzerGeneralStatus::agsSleeping: return "sleeping";
    case TAnalyzerGeneralStatus::agsHalted: return "halted";
    case TAnalyzerGeneralStatus::agsFatalError: return "fatal error";
    }
    return "";
}

// ---- counters

void TIacCounters::ReadFromString(const std::string& text, const std::string& separator) {
    const int n = std::min(IaStrings::GetNrOfStrConcated(text, separator), Count());
    for (int i = 0; i < n; ++i) FItems[std::size_t(i)] = IaStrings::StrToIntSave(IaStrings::GetNthSubString(text, separator, i + 1));
}

std::string TIacCounters::WriteToString(const std::string& separator) const {
    std::string t;
    for (int v : FItems) t += std::to_string(v) + separator;
    return t;
}

// ---- event buffer

TIaaEventPtr TIaaEventBuffer::CreateEventInfo(TIaaEventType type, int nr, Rtl::TDateTime when,
                                              const std::string& params) {
    auto e = std::make_unique<TIaaEventInfo>();
    e->EventType = type;
    e->EventNr = nr;
    e->DateTime = when;
    e->Params = params;
    return e;
}

void TIaaEventBuffer::PushNewEvent(TIaaEventPtr event, TIaaEventPriority priority, TIaaEventOccurrence occurrence) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    auto same = [&](const TIaaEventPtr& e) { return e->EventType == event->EventType && e->EventNr == event->EventNr; };
    if (priority == TIaaEventPriority::cepHigh) {
        if (occurrence == TIaaEventOccurrence::ceoSingle) {
            auto it = std::find_if(FQueue.begin(), FQueue.end(), same);
            if (it != FQueue.end()) FQueue.erase(it);
        }
        FQueue.push_front(std::move(event));
    } else if (occurrence == TIaaEventOccurrence::ceoMultiple) {
        FQueue.push_back(std::move(event));
    } else {
        auto it = std::find_if(FQueue.begin(), FQueue.end(), same);
        if (it != FQueue.end()) *it = std::move(event);
        else FQueue.push_back(std::move(event));
    }
    FNewEvent = true;
    FChanged.notify_all();
}

void TIaaEventBuffer::PushNewEvent(TIaaEventType type, int nr, Rtl::TDateTime when, const std::string& params,
                                   TIaaEventPriority priority, TIaaEventOccurrence occurrence) {
    PushNewEvent(CreateEventInfo(type, nr, when, params), priority, occurrence);
}

TIaaEventPtr TIaaEventBuffer::PopNewEvent() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FQueue.empty()) return nullptr;
    TIaaEventPtr e = std::move(FQueue.front());
    FQueue.pop_front();
    if (FQueue.empty()) FNewEvent = false;
    return e;
}

TIaaEventPtr TIaaEventBuffer::PopNewEvent(TIaaEventType type, int nr) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    for (auto it = FQueue.begin(); it != FQueue.end(); ++it)
        if ((*it)->EventType == type && (*it)->EventNr == nr) {
            TIaaEventPtr e = std::move(*it);
            FQueue.erase(it);
            if (FQueue.empty()) FNewEvent = false;
            return e;
        }
    return nullptr;
}

bool TIaaEventBuffer::Wait(bool& signal, int ms) {
    std::unique_lock<std::recursive_mutex> lock(FLock);
    if (ms < 0) {
        FChanged.wait(lock, [&] { return signal; });
        return true;
    }
    return FChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return signal; });
}

bool TIaaEventBuffer::WaitForNewEvent(int ms) { return Wait(FNewEvent, ms); }
bool TIaaEventBuffer::WaitForHandledSystemEvent(int ms) { return Wait(FHandledSignal, ms); }

void TIaaEventBuffer::PushHandledSystemEvent(TIaaEventPtr event) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FHandled.push_back(std::move(event));
    FHandledSignal = true;
    FChanged.notify_all();
}

TIaaEventPtr TIaaEventBuffer::PopHandledSystemEvent() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FHandled.empty()) return nullptr;
    TIaaEventPtr e = std::move(FHandled.front());
    FHandled.pop_front();
    if (FHandled.empty()) FHandledSignal = false;
    return e;
}

void TIaaEventBuffer::Start() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    std::deque<TIaaEventPtr> kept;
    for (auto& e : FQueue)
        if (e->EventType == TIaaEventType::cetEventLifetime) kept.push_back(std::move(e));
    FQueue = std::move(kept);
    FNewEvent = !FQueue.empty();
    FHandled.clear();
    FHandledSignal = false;
    FChanged.notify_all();
}

void TIaaEventBuffer::Stop() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    PushNewEvent(TIaaEventType::cetTerminateEvent, 1, Rtl::Now(), "", TIaaEventPriority::cepNormal,
                 TIaaEventOccurrence::ceoSingle);
    FHandled.push_back(CreateEventInfo(TIaaEventType::cetTerminateEvent, 1, Rtl::Now(), ""));
    FHandledSignal = true;
    FChanged.notify_all();
}

std::vector<std::pair<TIaaEventType, int>> TIaaEventBuffer::Queued() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    std::vector<std::pair<TIaaEventType, int>> out;
    for (auto& e : FQueue) out.emplace_back(e->EventType, e->EventNr);
    return out;
}

// ---- event thread

void TIaaEventThread::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TIaaEventThread::Terminate() {
    {
        std::lock_guard<std::mutex> guard(FSleepLock);
        FTerminated.store(true);
    }
    FWake.notify_all();
}

void TIaaEventThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TIaaEventThread::Sleep(int ms) {
    std::unique_lock<std::mutex> lock(FSleepLock);
    FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FTerminated.load(); });
}

void TIaaEventThread::Execute() {
    TIacAnalyzer& a = *FAnalyzer;
    TIaaEventBuffer& buffer = a.FBuffer;
    a.TraceMessage(std::string(ClassName()) + " started");
    while (!Terminated()) {
        TIaaEventPtr event;
        try {
            if (!buffer.WaitForNewEvent(-1)) throw EIaAnalyzerError("WaitForNewEvent failed");
            event = buffer.PopNewEvent();
            if (!event) throw EIaAnalyzerError("PopNewEvent failed");
            switch (event->EventType) {
            case TIaaEventType::cetTerminateEvent:
                while (!Terminated()) Sleep(10);
                break;
            case TIaaEventType::cetSystemEvent:
                ProcessSystemEvent(*event);
                buffer.PushHandledSystemEvent(std::move(event));
                break;
            case TIaaEventType::cetEvent:
            case TIaaEventType::cetEventLifetime: ProcessEvent(*event); break;
            }
        } catch (const Rtl::Exception& e) {
            if (Terminated()) break;
            if (dynamic_cast<const EIaSocketError*>(&e) || dynamic_cast<const ENoConnection*>(&e)) {
                if (event && event->EventType == TIaaEventType::cetEventLifetime)
                    buffer.PushNewEvent(std::move(event), TIaaEventPriority::cepNormal, TIaaEventOccurrence::ceoSingle);
                a.TraceMessage(std::string(ClassName()) + " online failed: " + e.ClassName() + " - " + e.Message());
                a.FHandler->SignalConnectionLost();
                // A frame whose processing lost the connection is still answered, so that its wait ends.
                if (event && event->EventType == TIaaEventType::cetSystemEvent)
                    buffer.PushHandledSystemEvent(std::move(event));
                while (!Terminated()) Sleep(10);
            } else {
                std::string text = std::string(ClassName()) + " exception " + e.ClassName() + " - " + e.Message();
                if (event)
                    text += "\n(EvtType: " + std::string(EventTypeName(event->EventType)) +
                            ", EvtNr: " + std::to_string(event->EventNr) + ", Params: " + event->Params + ")";
                a.TraceMessage(text);
                try {
                    a.ErrorMessage(1, text);
                } catch (const Rtl::Exception& e2) {
                    a.TraceMessage(std::string(e2.ClassName()) + " - " + e2.Message() + ": " + text);
                }
                // The frame was reported: hand it on, so that it is acknowledged and the channel goes on.
                if (event && event->EventType == TIaaEventType::cetSystemEvent)
                    buffer.PushHandledSystemEvent(std::move(event));
                Sleep(1000);
            }
        }
    }
    TIaaEventPtr offline = buffer.PopNewEvent(TIaaEventType::cetEvent, 1);
    if (offline) {
        try {
            ProcessEvent(*offline);
        } catch (const Rtl::Exception& e) {
            a.TraceMessage(std::string(ClassName()) + " exception " + e.ClassName() + " - " + e.Message());
        }
    }
    a.TraceMessage(std::string(ClassName()) + " terminated");
}

void TIaaEventThread::ProcessSystemEvent(TIaaEventInfo& event) {
    TIacAnalyzer& a = *FAnalyzer;
    if (FParser.Parse(std::uint32_t(event.EventNr), event.Params, FMessage) == TIaMCParseResp::mprInvalidDateTime)
        a.ErrorMessage(2, "");
    const TIaMCMessage& m = FMessage;
    switch (m.MsgType) {
    case TIaMCMsgType::mcmUnknown:
        throw EIaAnalyzerError("Unknown Message Type (" + std::to_string(event.EventNr) + ") received");
    case TIaMCMsgType::mcmOpAdvice:
        if (a.OnOpAdvice) a.OnOpAdvice(&a, m.DateTime, m.MsgID, m.Text);
        break;
    case TIaMCMsgType::mcmEvent: a.HandleSystemEvent(m.MsgID, m.DateTime, m.Text); break;
    case TIaMCMsgType::mcmTrace:
        if (a.OnSysTrace) a.OnSysTrace(&a, m.DateTime, m.MsgID, m.Text);
        break;
    default:
        a.ErrorMessage(TIaMessageOrigin::amoInstrument, m.DateTime, m.MsgType, m.MsgID, m.Text, "", m.ModuleID);
        break;
    }
}

void TIaaEventThread::ProcessEvent(TIaaEventInfo& event) {
    event.DateTime = Rtl::Now();
    FAnalyzer->HandleEvent(event.EventNr, event.DateTime, event.Params);
}

// ---- analyzer

TIacAnalyzer::TIacAnalyzer() : FHandler(std::make_unique<TIaConnectionHandler>()) {
    TIaConnectionHandler& h = *FHandler;
    h.OnTraceMessage = [this](void* s, const std::string& t) { CHTraceMessage(s, t); };
    h.OnErrorMessage = [this](void* s, int id, const std::string& m, const std::string& d) { CHErrorMessage(s, id, m, d); };
    h.OnMessageChannelData = [this](void* s, TIaCHThread* t, std::uint32_t type, const std::string& m, int& seq) {
        CHMessageChannelData(s, t, type, m, seq);
    };
    h.OnConnectionStatusChanged = [this](void* s, TIaCHThread* t, TIaCHConnectionStatus p, TIaCHConnectionStatus n) {
        CHConnectionStatusChanged(s, t, p, n);
    };
    h.OnOnlineChecked = [this](void* s, TIaCHThread* t, Rtl::TDateTime d) { CHOnlineChecked(s, t, d); };
}

void TIacAnalyzer::Initialize() {
    FStatus = CreateStatus();
    FCounters = CreateCounters();
}

TIacAnalyzer::~TIacAnalyzer() {
    FHandler->SetActive(false);
    std::lock_guard<std::mutex> guard(FEventThreadLock);
    if (FEventThread) {
        FEventThread->Terminate();
        FBuffer.Stop();
        FEventThread->WaitFor();
    }
}

std::unique_ptr<TAnalyzerStatus> TIacAnalyzer::CreateStatus() { return std::make_unique<TAnalyzerStatus>(this); }
std::unique_ptr<TIacCounters> TIacAnalyzer::CreateCounters() { return std::make_unique<TIacCounters>(); }

std::vector<std::string> TIacAnalyzer::FWVersions() const {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    return FFWVersions;
}

void TIacAnalyzer::CHTraceMessage(void*, const std::string& text) {
    TraceMessage(TIaMessageOrigin::amoConnectionHandler, Rtl::Now(), text);
}

void TIacAnalyzer::CHErrorMessage(void*, int errorId, const std::string& errorMsg, const std::string& debugText) {
    ErrorMessage(TIaMessageOrigin::amoConnectionHandler, Rtl::Now(), TIaMCMsgType::mcmSWError, errorId, errorMsg,
                 debugText, 0);
}

void TIacAnalyzer::CHMessageChannelData(void*, TIaCHThread* thread, std::uint32_t msgType, const std::string& msg,
                                        int& sequenceNr) {
    FBuffer.PushNewEvent(TIaaEventType::cetSystemEvent, int(msgType), Rtl::Now(), msg, TIaaEventPriority::cepNormal,
                         TIaaEventOccurrence::ceoMultiple);
    if (!FBuffer.WaitForHandledSystemEvent(-1)) throw EIaAnalyzerError("WaitForHandledSystemEvent failed");
    TIaaEventPtr e = FBuffer.PopHandledSystemEvent();
    if (!e) throw EIaAnalyzerError("PopHandledSystemEvent failed");
    if (e->EventType == TIaaEventType::cetTerminateEvent) {
        if (thread) thread->Terminate();
    } else if (e->EventType == TIaaEventType::cetSystemEvent) {
        std::int32_t v = 0;
        const std::string first = IaStrings::GetLeftSubString(e->Params + "\n", "\n");
        sequenceNr = Rtl::TryStrToInt(Rtl::Trim(first), v) ? v : 0;
    }
}

void TIacAnalyzer::CHConnectionStatusChanged(void*, TIaCHThread*, TIaCHConnectionStatus previous,
                                             TIaCHConnectionStatus status) {
    std::lock_guard<std::mutex> guard(FEventThreadLock);
    if (status == TIaCHConnectionStatus::icsOnline && previous != TIaCHConnectionStatus::icsOnline) {
        if (FEventThread) {
            // A thread of an earlier connection that was not yet collected: woken by a terminate event.
            FEventThread->Terminate();
            FBuffer.Stop();
            FEventThread->WaitFor();
        }
        FBuffer.Start();
        FBuffer.PushNewEvent(TIaaEventType::cetEvent, 2, Rtl::Now(), "", TIaaEventPriority::cepHigh,
                             TIaaEventOccurrence::ceoSingle);
        FEventThread = std::make_unique<TIaaEventThread>(this);
        FEventThread->Start();
    } else if (previous == TIaCHConnectionStatus::icsOnline && status != TIaCHConnectionStatus::icsOnline) {
        FBuffer.Lock();
        FBuffer.Stop();
        FBuffer.PushNewEvent(TIaaEventType::cetEvent, 1, Rtl::Now(), "", TIaaEventPriority::cepNormal,
                             TIaaEventOccurrence::ceoSingle);
        if (FEventThread) FEventThread->Terminate();
        FBuffer.Unlock();
    }
    if (previous == TIaCHConnectionStatus::icsDisconnecting && status == TIaCHConnectionStatus::icsOffLine &&
        FEventThread) {
        FEventThread->WaitFor();
        FEventThread.reset();
    }
}

void TIacAnalyzer::TraceMessage(TIaMessageOrigin origin, Rtl::TDateTime when, const std::string& text) {
    if (OnTraceMessage) OnTraceMessage(this, origin, when, text);
}

void TIacAnalyzer::TraceMessage(const std::string& text) { TraceMessage(TIaMessageOrigin::amoAnalyzer, Rtl::Now(), text); }

void TIacAnalyzer::ErrorMessage(TIaMessageOrigin origin, Rtl::TDateTime when, TIaMCMsgType kind, int id,
                                const std::string& text, const std::string& debugText, int moduleId) {
    if (OnErrorMessage) OnErrorMessage(this, origin, when, kind, id, text, debugText, moduleId);
}

std::string TIacAnalyzer::AnalyzerErrorText(int id) {
    switch (id) {
    case 1: return "Unexpected instrument connection error";
    case 2: return "Invalid DateTime received";
    default: return "Unknown instrument connection error";
    }
}

void TIacAnalyzer::ErrorMessage(int id, const std::string& debugText) {
    ErrorMessage(TIaMessageOrigin::amoAnalyzer, Rtl::Now(), TIaMCMsgType::mcmSWError, id, AnalyzerErrorText(id),
                 debugText, 0);
}

void TIacAnalyzer::AddEvent(TIaaEventType type, int nr, const std::string& params, TIaaEventPriority priority,
                            TIaaEventOccurrence occurrence) {
    FBuffer.PushNewEvent(type, nr, Rtl::Now(), params, priority, occurrence);
}

void TIacAnalyzer::GetInstrumentState() {
    std::string reply;
    FHandler->TransmitResourceMessage(47, "0", reply, 10);
    HandleInstrumentStatus(reply);
}

void TIacAnalyzer::GetAllInstrumentStates() { GetInstrumentState(); }

void TIacAnalyzer::HandleEvent(int eventNr, Rtl::TDateTime when, const std::string& params) {
    if (OnEvent) OnEvent(this, TIaMessageOrigin::amoAnalyzer, when, eventNr, params);
    if (eventNr == 1) HandleSystemOffline();
    else if (eventNr == 2) HandleSystemOnline();
}

bool TIacAnalyzer::HandleSystemEvent(int id, Rtl::TDateTime when, const std::string& params) {
    if (OnEvent) OnEvent(this, TIaMessageOrigin::amoInstrument, when, id, params);
    auto firstNumber = [&] { return IaStrings::StrToIntSave(params); };
    switch (id) {
    case 1: HandlePowerUpStarted(false); return true;
    case 2: HandlePowerUpStarted(true); return true;
    case 3: HandlePowerUpDone(firstNumber() == 1); return true;
    case 4: HandlePowerUpFail(firstNumber()); return true;
    case 11: HandleInstrumentStatus(params); return true;
    default: return false;
    }
}

void TIacAnalyzer::HandlePowerUpStarted(bool) {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    FStatus->SetGeneralStatus(TAnalyzerGeneralStatus::agsInitialization);
}

void TIacAnalyzer::HandleSystemOffline() {
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    FStatus->SetGeneralStatus(TAnalyzerGeneralStatus::agsNotDef);
}

void TIacAnalyzer::HandleInstrumentStatus(const std::string& text) {
    const std::string first = IaStrings::GetLeftSubString(text + " ", " ");
    std::lock_guard<std::recursive_mutex> guard(FDataLock);
    FStatus->SetGeneralStatus(IntToGeneralStatus(Rtl::StrToIntDef(Rtl::Trim(first), 0)));
}

void TIacAnalyzer::HandleSystemOnline() {
    {
        std::vector<std::string> versions;
        TIaInstrumentControllers& c = FHandler->VersionInfo().Controllers();
        c.Lock();
        for (int i = 0; i < c.GetCount(); ++i)
            versions.push_back(c.GetItem(i).ControllerName + " " + c.GetItem(i).SWVersion);
        c.Unlock();
        std::lock_guard<std::recursive_mutex> guard(FDataLock);
        FFWVersions = std::move(versions);
    }
    GetInstrumentState();
}

TAnalyzerGeneralStatus TIacAnalyzer::IntToGeneralStatus(int code) {
    using S = TAnalyzerGeneralStatus;
    switch (code) {
    case 1: return S::agsDiagnostic;
    case 2: return S::agsHalted;
    case 3: return S::agsInitialization;
    case 4: return S::agsFatalError;
    case 5: case 7: case 9: case 10: return S::agsInProcess;
    case 6: return S::agsStandby;
    case 8: return S::agsStopping;
    case 11: return S::agsMaintenance;
    default: return S::agsNotDef;
    }
}

} // namespace VKTModel
