/*
 * Passes events from the threads that raise them to one worker, and passes handled frames back. A
 * new event enters FNew, Execute pops it and gives it to ProcessSystemEvent or ProcessEvent, and a
 * system event then moves on to FHandled. The waits look only at the signals, so each change of a
 * list ends in UpdateSignals under the shared lock. Ending the thread takes both Stop, which wakes
 * it with a terminate event, and Terminate, which lets it leave its loop; a queued offline event
 * is still delivered after that.
 */
#include "service/access/basic/EventThread.h"

#include "platform/rtl/DateTimeFormat.h"
#include "service/access/basic/BasicIAObserverIntf.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace BasicDeviceAccess {

using ControllerAccess::TIaMCMsgType;
using ControllerAccess::TIaMCParseResp;

const char* EventTypeName(TCXEventType type) {
    switch (type) {
    case TCXEventType::cetTerminateEvent: return "cetTerminateEvent";
    case TCXEventType::cetSystemEvent: return "cetSystemEvent";
    case TCXEventType::cetEvent: return "cetEvent";
    case TCXEventType::cetEventLifetime: return "cetEventLifetime";
    }
    return "";
}

// ---- buffer

TCXEventBuffer::TCXEventBuffer()
    : FNewEventSignal(Core::CreateEvent(true, false)), FHandledSignal(Core::CreateEvent(true, false)) {}

TCXEventBuffer::~TCXEventBuffer() {
    Core::CloseHandle(FNewEventSignal);
    Core::CloseHandle(FHandledSignal);
}

TCXEventPtr TCXEventBuffer::CreateEventInfo(TCXEventType type, std::int32_t nr, Rtl::TDateTime timeStamp,
                                            const std::string& parameters) {
    auto event = std::make_unique<TCXEventInfo>();
    event->EventType = type;
    event->EventNr = nr;
    event->TimeStamp = timeStamp;
    event->Parameters = parameters;
    return event;
}

// The caller holds FLock. The search runs from the last element down, so with numbers 5, 6, 5 in
// the vector a search for 5 returns index 2, the one handled next, and not 0.
int TCXEventBuffer::FindFromFront(TCXEventType type, std::int32_t nr) const {
    for (int i = static_cast<int>(FNew.size()) - 1; i >= 0; --i) {
        const TCXEventInfo& queued = *FNew[std::size_t(i)];
        if (queued.EventType == type && queued.EventNr == nr) return i;
    }
    return -1;
}

// Runs under FLock after a list has changed. Without the reset on an empty list the next wait
// would return at once with nothing to pop, which Execute treats as a failure.
void TCXEventBuffer::UpdateSignals() {
    if (FNew.empty()) Core::ResetEvent(FNewEventSignal);
    else Core::SetEvent(FNewEventSignal);
    if (FHandled.empty()) Core::ResetEvent(FHandledSignal);
    else Core::SetEvent(FHandledSignal);
}

void TCXEventBuffer::PushNewEvent(TCXEventPtr event, TCXEventPriority priority, TCXEventOccurrence occurrence) {
    if (!event) return;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const bool single = occurrence == TCXEventOccurrence::ceoSingle;
    // Only ceoSingle looks for an event of the same type and number; for ceoMultiple the -1 leads
    // to a plain insertion.
    const int match = single ? FindFromFront(event->EventType, event->EventNr) : -1;
    if (priority == TCXEventPriority::cepHigh) {
        // The old match goes and the new event takes the front: with -2, 1, 3 queued, front first,
        // another -2 leaves -2, 1, 3 with the new data.
        if (match >= 0) FNew.erase(FNew.begin() + match);
        FNew.push_back(std::move(event));
    } else if (match >= 0) {
        // Replacing in place keeps the turn of the event that was queued earlier and only brings
        // its data up to date.
        FNew[std::size_t(match)] = std::move(event);
    } else {
        // Index 0 is the far end of the queue, handled after everything else.
        FNew.insert(FNew.begin(), std::move(event));
    }
    UpdateSignals();
}

void TCXEventBuffer::PushNewEvent(TCXEventType type, std::int32_t nr, Rtl::TDateTime timeStamp,
                                  const std::string& parameters, TCXEventPriority priority,
                                  TCXEventOccurrence occurrence) {
    PushNewEvent(CreateEventInfo(type, nr, timeStamp, parameters), priority, occurrence);
}

TCXEventPtr TCXEventBuffer::PopNewEvent() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FNew.empty()) return nullptr;
    TCXEventPtr event = std::move(FNew.back());
    FNew.pop_back();
    UpdateSignals();
    return event;
}

TCXEventPtr TCXEventBuffer::PopNewEvent(TCXEventType type, std::int32_t nr) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const int at = FindFromFront(type, nr);
    if (at < 0) return nullptr;
    TCXEventPtr event = std::move(FNew[std::size_t(at)]);
    FNew.erase(FNew.begin() + at);
    UpdateSignals();
    return event;
}

void TCXEventBuffer::PushHandledSystemEvent(TCXEventPtr event) {
    if (!event) return;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FHandled.push_back(std::move(event));
    UpdateSignals();
}

TCXEventPtr TCXEventBuffer::PopHandledSystemEvent() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FHandled.empty()) return nullptr;
    TCXEventPtr event = std::move(FHandled.front());
    // Handled events leave in the order they came, except that Stop puts its marker at index 0.
    FHandled.erase(FHandled.begin());
    UpdateSignals();
    return event;
}

// Waits without taking FLock, since a push needs that lock before it can set the signal.
std::uint32_t TCXEventBuffer::WaitForNewEvent(std::uint32_t timeoutMs) {
    return Core::WaitForSingleObject(FNewEventSignal, timeoutMs);
}

std::uint32_t TCXEventBuffer::WaitForHandledSystemEvent(std::uint32_t timeoutMs) {
    return Core::WaitForSingleObject(FHandledSignal, timeoutMs);
}

void TCXEventBuffer::Start() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // The lifetime events that stay keep their order among themselves.
    FNew.erase(std::remove_if(FNew.begin(), FNew.end(),
                              [](const TCXEventPtr& e) { return e->EventType != TCXEventType::cetEventLifetime; }),
               FNew.end());
    FHandled.clear();
    UpdateSignals();
}

void TCXEventBuffer::Stop() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // As a single event, a second Stop replaces a terminate event still queued instead of adding
    // one. The nested call takes FLock again, which the recursive mutex allows.
    PushNewEvent(TCXEventType::cetTerminateEvent, 1, Rtl::Now(), "", TCXEventPriority::cepNormal,
                 TCXEventOccurrence::ceoSingle);
    // Ahead of any handled events already waiting: the next frame wait takes the marker.
    FHandled.insert(FHandled.begin(), CreateEventInfo(TCXEventType::cetTerminateEvent, 1, Rtl::Now(), ""));
    UpdateSignals();
}

std::vector<std::pair<TCXEventType, std::int32_t>> TCXEventBuffer::Queued() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    std::vector<std::pair<TCXEventType, std::int32_t>> out;
    for (auto it = FNew.rbegin(); it != FNew.rend(); ++it) out.emplace_back((*it)->EventType, (*it)->EventNr);
    return out;
}

// ---- thread

namespace {
std::string ExceptionText(std::string_view thread, const char* form, const Rtl::Exception& e) {
    std::string text(thread);
    text += form;
    text += e.ClassName();
    text += " - ";
    text += e.Message();
    return text;
}
} // namespace

TCXEventThread::TCXEventThread(ControllerAccess::TIaConnectionHandler* handler, TCXEventBuffer* buffer,
                               const Rtl::Intf<IBasicIA>& access)
    : Core::TThread(true), FHandler(handler), FBuffer(buffer), FAccess(access),
      FParser(std::make_unique<ControllerAccess::TIaMsgChannelParser>()),
      FMessage(std::make_unique<ControllerAccess::TIaMCMessage>()) {}

TCXEventThread::~TCXEventThread() = default;

// The event thread calls this on itself to idle after a terminate event or a lost connection. It
// pops nothing meanwhile, so whatever is queued stays there until Terminate is called.
void TCXEventThread::WaitForTerminated() {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TCXEventThread::Trace(const std::string& text) { FAccess->AddTraceEntry(Rtl::Now(), text, "IOSystem", 50); }

void TCXEventThread::Notify(std::int32_t eventNr, const std::string& data) {
    // When the access object offers no subject interface, the event is dropped without an error.
    if (Rtl::Intf<IBasicIASubject> subject = Rtl::Supports<IBasicIASubject>(FAccess)) subject->Notify(eventNr, data);
}

void TCXEventThread::Execute() {
    const std::string name(ClassName());
    Trace(name + " started");
    while (!Terminated()) {
        // Declared outside the try block so that the handlers below can still requeue, report or
        // hand back the event that failed.
        TCXEventPtr event;
        try {
            if (FBuffer->WaitForNewEvent(Core::INFINITE) != Core::WAIT_OBJECT_0)
                throw EBasicIAError("WaitForNewEvent failed");
            event = FBuffer->PopNewEvent();
            if (!event) throw EBasicIAError("PopNewEvent failed");
            switch (event->EventType) {
            // An offline event queued behind the terminate event is not reached by this loop; it
            // is fetched by number after the loop.
            case TCXEventType::cetTerminateEvent: WaitForTerminated(); break;
            case TCXEventType::cetSystemEvent:
                ProcessSystemEvent(*event);
                // Handed back only after processing, because the waiting side takes its return as
                // the sign that the observers have run.
                FBuffer->PushHandledSystemEvent(std::move(event));
                break;
            case TCXEventType::cetEvent:
            case TCXEventType::cetEventLifetime: ProcessEvent(*event); break;
            }
        } catch (const ControllerAccess::EIaSocketError& e) {
            // This handler has to stand before the general one, which would also catch a socket
            // error. The failed event is not pushed back as handled here; a waiting frame is
            // released by the marker from Stop.
            HandleInstrumentConnectionException(e, event);
        } catch (const Rtl::Exception& e) {
            if (!Terminated()) HandleUnexpectedException(e, event.get());
            // The frame behind a failed system event was reported: it still comes back handled, so that the
            // message channel acknowledges it and goes on instead of waiting for it until the disconnect.
            if (event && event->EventType == TCXEventType::cetSystemEvent)
                FBuffer->PushHandledSystemEvent(std::move(event));
        }
    }
    // Takes the offline event alone, wherever it stands; other events remain in the buffer for the
    // next Start to sort out.
    if (TCXEventPtr offline = FBuffer->PopNewEvent(TCXEventType::cetEvent, kEventOffline)) {
        try {
            ProcessEvent(*offline);
        } catch (const Rtl::Exception& e) {
            Trace(ExceptionText(name, " exception ", e));
        }
    }
    Trace(name + " terminated");
}

void TCXEventThread::ProcessSystemEvent(TCXEventInfo& event) {
    using T = TIaMCMsgType;
    // An unreadable date is reported but does not stop the message: the switch below still handles
    // it by its type.
    if (FParser->Parse(static_cast<std::uint32_t>(event.EventNr), event.Parameters, *FMessage) ==
        TIaMCParseResp::mprInvalidDateTime)
        FAccess->AddErrorMessage(this, 2, "Invalid DateTime received", "");
    const ControllerAccess::TIaMCMessage& m = *FMessage;
    switch (m.MsgType) {
    case T::mcmUnknown:
        throw EBasicIAError("Unknown Message Type (" + std::to_string(event.EventNr) + ") received");
    case T::mcmException:
    case T::mcmSWError:
    case T::mcmSWErrorByHW:
    case T::mcmSWErrorByRange:
    case T::mcmHWError:
    case T::mcmHWDisposableError:
    case T::mcmHWModuleError: FAccess->AddErrorMessage(this, m.MsgID, m.Text, ""); break;
    case T::mcmOpAdvice: break;
    // The number given to the observers comes from the message text, not from event.EventNr, which
    // holds the message type.
    case T::mcmEvent: Notify(m.MsgID, m.Text); break;
    case T::mcmTrace:
        if (FHandler && FHandler->OnTraceMessage) FAccess->AddTraceEntry(m.DateTime, m.Text, "RTSystem", 70);
        break;
    }
}

void TCXEventThread::ProcessEvent(TCXEventInfo& event) {
    event.TimeStamp = Rtl::Now();
    Notify(event.EventNr, event.Parameters);
}

void TCXEventThread::HandleInstrumentConnectionException(const Rtl::Exception& e, TCXEventPtr& event) {
    // A lifetime event outlives the connection: it waits for the next one.
    if (event && event->EventType == TCXEventType::cetEventLifetime)
        FBuffer->PushNewEvent(std::move(event), TCXEventPriority::cepNormal, TCXEventOccurrence::ceoSingle);
    // Requeuing comes before this check, so a lifetime event is kept even when the thread is
    // already ending; only the report is left out.
    if (Terminated()) return;
    Trace(ExceptionText(ClassName(), " online failed: ", e));
    if (FHandler) FHandler->SignalConnectionLost();
    WaitForTerminated();
}

void TCXEventThread::HandleUnexpectedException(const Rtl::Exception& e, const TCXEventInfo* event) {
    std::string text = ExceptionText(ClassName(), " exception ", e);
    if (event)
        text += "\r\n(EvtType: " + std::string(EventTypeName(event->EventType)) +
                ", EvtNr: " + std::to_string(event->EventNr) + ", Params: " + event->Parameters + ")";
    // Called from a catch block of Execute, where a further exception would end the loop. If
    // reporting fails, one plain trace is tried, and an Rtl::Exception from that is swallowed.
    try {
        FAccess->AddTraceEntry(Rtl::Now(), text, "IOSystem", 50);
        FAccess->AddErrorMessage(this, 1, text, "");
    } catch (const Rtl::Exception& again) {
        try {
            Trace(std::string(ClassName()) + " - " + again.Message() + ": " + text);
        } catch (const Rtl::Exception&) {
        }
    }
    // The pause after a failure; a terminate request ends it.
    for (std::uint32_t waited = 0; waited < UnexpectedPauseMs && !Terminated(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace BasicDeviceAccess
