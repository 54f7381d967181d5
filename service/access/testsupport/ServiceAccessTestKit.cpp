/*
 * Feeds an event buffer and its event thread from the callbacks of one connection handler, and
 * records the errors and traces reported meanwhile. Going online creates the thread; leaving
 * online asks it to end, and the step from disconnecting to offline joins and frees it. A message
 * frame blocks its callback until the handled event comes back, carrying the sequence number.
 * Reports go into two lists under one lock and are read as copies, so a test can poll them while
 * the thread runs.
 */
#include "service/access/testsupport/ServiceAccessTestKit.h"

#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ServiceAccessTestKit {

using ControllerAccess::TIaCHConnectionStatus;

TEventAccess::TEventAccess(Rtl::IInterface* controller)
    : TAggObjOrNot(controller), Subject(new TBasicIASubject(static_cast<IAggObjOrNot*>(this))) {
    // The three callbacks capture this, so the handler must not call them once the object is being
    // taken apart.
    Handler.OnConnectionStatusChanged = [this](void*, ControllerAccess::TIaCHThread*, TIaCHConnectionStatus previous,
                                               TIaCHConnectionStatus status) { StatusChanged(previous, status); };
    Handler.OnMessageChannelData = [this](void*, ControllerAccess::TIaCHThread* thread, std::uint32_t type,
                                          const std::string& msg, int& seq) { MessageChannelData(thread, type, msg, seq); };
    Handler.OnTraceMessage = [this](void*, const std::string& text) { AddTraceEntry(Rtl::Now(), text, "IOSystem", 50); };
}

TEventAccess::~TEventAccess() {
    // Comes first because the handler's callbacks use the buffer and the thread that the next
    // steps take down.
    Handler.SetActive(false);
    Buffer.Lock();
    Buffer.Stop();
    if (FThread) FThread->Terminate();
    // The lock is released before the join: a thread that needs it to finish could otherwise never
    // end.
    Buffer.Unlock();
    StopThread();
    delete Subject;
}

// The casts come before the store into the untyped pointer because an interface part can lie at
// another address than the whole object.
bool TEventAccess::GetOwnInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == IBasicIA::IID) {
        *obj = static_cast<IBasicIA*>(this);
        return true;
    }
    if (iid == IBasicIASubject::IID) {
        *obj = static_cast<IBasicIASubject*>(Subject);
        return true;
    }
    return TAggObjOrNot::GetOwnInterface(iid, obj);
}

// Joins the thread, so Terminate must have been requested before. Clearing the pointer turns a
// repeated call, such as the destructor's after a normal disconnect, into a no-op.
void TEventAccess::StopThread() {
    if (!FThread) return;
    FThread->WaitFor();
    FThread->Free();
    FThread = nullptr;
}

// A normal disconnect passes through here twice: online to disconnecting takes the second branch,
// disconnecting to offline the third.
void TEventAccess::StatusChanged(TIaCHConnectionStatus previous, TIaCHConnectionStatus status) {
    using S = TIaCHConnectionStatus;
    if (status == S::icsOnline && previous != S::icsOnline) {
        Buffer.Start();
        Buffer.PushNewEvent(TCXEventType::cetEvent, kEventOnline, Rtl::Now(), "", TCXEventPriority::cepHigh,
                            TCXEventOccurrence::ceoSingle);
        FThread = Rtl::New<TCXEventThread>(&Handler, &Buffer, Rtl::Intf<IBasicIA>(this));
        // Copied before the thread starts; a later change of the access's value reaches only the
        // next thread.
        FThread->UnexpectedPauseMs = UnexpectedPauseMs;
        FThread->Start();
    } else if (previous == S::icsOnline) {
        Buffer.Lock();
        Buffer.Stop();
        Buffer.PushNewEvent(TCXEventType::cetEvent, kEventOffline, Rtl::Now(), "", TCXEventPriority::cepNormal,
                            TCXEventOccurrence::ceoSingle);
        if (FThread) FThread->Terminate();
        Buffer.Unlock();
    } else if (previous == S::icsDisconnecting && status == S::icsOffLine) {
        StopThread();
    }
}

void TEventAccess::MessageChannelData(ControllerAccess::TIaCHThread* thread, std::uint32_t msgType,
                                      const std::string& msg, int& sequenceNr) {
    Buffer.PushNewEvent(TCXEventType::cetSystemEvent, static_cast<std::int32_t>(msgType), Rtl::Now(), msg,
                        TCXEventPriority::cepNormal, TCXEventOccurrence::ceoMultiple);
    // There is no time limit, so any other wait result is a failure and not a timeout.
    if (Buffer.WaitForHandledSystemEvent(Core::INFINITE) != Core::WAIT_OBJECT_0)
        throw EBasicIAError("WaitForHandledSystemEvent failed");
    TCXEventPtr handled = Buffer.PopHandledSystemEvent();
    if (!handled) throw EBasicIAError("PopHandledSystemEvent failed");
    if (handled->EventType == TCXEventType::cetTerminateEvent) {
        // Ends the handler's thread that delivered the frame and leaves sequenceNr as the caller
        // passed it.
        thread->Terminate();
        return;
    }
    // The first line of the parameters is the sequence number: "17\nrest" gives 17. Without a line
    // break find returns npos and the whole text is taken.
    const std::string first = handled->Parameters.substr(0, handled->Parameters.find('\n'));
    try {
        sequenceNr = std::stoi(first);
    } catch (const std::exception&) {
        // Reached for empty or non-numeric text and for a number too large for int.
        sequenceNr = 0;
    }
}

void TEventAccess::AddTraceEntry(Rtl::TDateTime timeStamp, const std::string& traceText, const std::string& traceId,
                                 std::int32_t traceLevel) {
    std::lock_guard<std::mutex> guard(FLock);
    FTraces.push_back({traceLevel, traceText, traceId, timeStamp});
}

void TEventAccess::AddErrorMessage(void*, std::int32_t errorId, const std::string& errorMsg,
                                   const std::string& debugText) {
    std::lock_guard<std::mutex> guard(FLock);
    // Errors arrive without a time, so they are stamped on arrival; traces bring their own.
    FErrors.push_back({errorId, errorMsg, debugText, Rtl::Now()});
}

std::vector<TReport> TEventAccess::Errors() {
    std::lock_guard<std::mutex> guard(FLock);
    return FErrors;
}

std::vector<TReport> TEventAccess::Traces() {
    std::lock_guard<std::mutex> guard(FLock);
    return FTraces;
}

// Counts entries, not occurrences: a text holding the part twice counts once, and an empty part
// matches each entry.
int TEventAccess::CountTraced(const std::string& part) {
    std::lock_guard<std::mutex> guard(FLock);
    return int(std::count_if(FTraces.begin(), FTraces.end(),
                             [&](const TReport& t) { return t.Text.find(part) != std::string::npos; }));
}

bool TEventAccess::Traced(const std::string& part) { return CountTraced(part) > 0; }

bool TEventAccess::WaitUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last test after the deadline catches a condition that came true during the final sleep,
    // and gives a wait of 0 ms one test.
    return done();
}

} // namespace ServiceAccessTestKit
