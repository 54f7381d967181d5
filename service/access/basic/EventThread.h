#pragma once
// The event buffer and the event thread of the basic instrument access. The connection handler's
// message-channel thread queues each frame as a system event and waits until it comes back handled; the
// control thread queues the online (-2) and offline (-1) notifications and starts and stops the buffer; the
// event thread takes the events one at a time, turns frames into error reports, observer notifications and
// trace entries, and survives whatever one event raises.
//
// Queue order: the new-event list is consumed from its end, so the "front" (next to be handled) is the last
// element. Both signals are manual-reset events, set exactly while their list is not empty.

#include "instrument/controller/IaConnectionHandler.h"
#include "instrument/controller/IaMsgChannelParser.h"
#include "platform/core/Kernel.h"
#include "platform/core/Thread.h"
#include "service/access/basic/BasicIAIntf.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace BasicDeviceAccess {

enum class TCXEventType { cetTerminateEvent, cetSystemEvent, cetEvent, cetEventLifetime };
enum class TCXEventPriority { cepNormal, cepHigh };
enum class TCXEventOccurrence { ceoSingle, ceoMultiple };
const char* EventTypeName(TCXEventType type);

// Reserved numbers of cetEvent: the connection went online, and it left the online state.
inline constexpr std::int32_t kEventOnline = -2;
inline constexpr std::int32_t kEventOffline = -1;

struct TCXEventInfo {
    TCXEventType EventType = TCXEventType::cetEvent;
    std::int32_t EventNr = 0;
    Rtl::TDateTime TimeStamp = 0;
    std::string Parameters;
};
using TCXEventPtr = std::unique_ptr<TCXEventInfo>;

class TCXEventBuffer {
public:
    TCXEventBuffer();
    ~TCXEventBuffer();
    TCXEventBuffer(const TCXEventBuffer&) = delete;
    TCXEventBuffer& operator=(const TCXEventBuffer&) = delete;

    // The buffer's lock admits the same thread again (the control thread holds it around Stop and the offline
    // notification).
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    static TCXEventPtr CreateEventInfo(TCXEventType type, std::int32_t nr, Rtl::TDateTime timeStamp,
                                       const std::string& parameters);
    void PushNewEvent(TCXEventPtr event, TCXEventPriority priority, TCXEventOccurrence occurrence);
    void PushNewEvent(TCXEventType type, std::int32_t nr, Rtl::TDateTime timeStamp, const std::string& parameters,
                      TCXEventPriority priority, TCXEventOccurrence occurrence);
    // The front event, or none.
    TCXEventPtr PopNewEvent();
    // The first event of that type and number from the front, or none.
    TCXEventPtr PopNewEvent(TCXEventType type, std::int32_t nr);
    void PushHandledSystemEvent(TCXEventPtr event);
    // The oldest handled event, or none.
    TCXEventPtr PopHandledSystemEvent();
    // The wait results of Core::WaitForSingleObject on the signal (Core::INFINITE waits without limit).
    std::uint32_t WaitForNewEvent(std::uint32_t timeoutMs);
    std::uint32_t WaitForHandledSystemEvent(std::uint32_t timeoutMs);
    // Drops every queued event but the lifetime ones and every handled event.
    void Start();
    // Queues a terminate event behind everything queued, and puts one ahead of the handled events: a frame
    // waiting for its handled event is released at once.
    void Stop();

    // The queue as (type, number) pairs, front first (traces and tests).
    std::vector<std::pair<TCXEventType, std::int32_t>> Queued();

private:
    // Index in FNew of the first match from the front, or -1.
    int FindFromFront(TCXEventType type, std::int32_t nr) const;
    void UpdateSignals();
    std::recursive_mutex FLock;
    std::vector<TCXEventPtr> FNew;     // front = back()
    std::vector<TCXEventPtr> FHandled; // oldest first
    Core::THandle FNewEventSignal = Core::NullHandle;
    Core::THandle FHandledSignal = Core::NullHandle;
};

class TCXEventThread : public Core::TThread {
    TN_CLASS(TCXEventThread, Core::TThread)
public:
    // Created suspended (Start runs it); not freed when it ends.
    TCXEventThread(ControllerAccess::TIaConnectionHandler* handler, TCXEventBuffer* buffer,
                   const Rtl::Intf<IBasicIA>& access);
    ~TCXEventThread() override;

    // Returns once the thread has been asked to terminate, looking every 10 ms.
    void WaitForTerminated();
    // What one thread pauses after an unexpected failure (1000 ms; tests shorten it).
    std::uint32_t UnexpectedPauseMs = 1000;

protected:
    void Execute() override;
    virtual void ProcessSystemEvent(TCXEventInfo& event);
    virtual void ProcessEvent(TCXEventInfo& event);
    // Keeps a lifetime event for the next connection and reports the lost connection once.
    void HandleInstrumentConnectionException(const Rtl::Exception& e, TCXEventPtr& event);
    void HandleUnexpectedException(const Rtl::Exception& e, const TCXEventInfo* event);

private:
    void Trace(const std::string& text);
    void Notify(std::int32_t eventNr, const std::string& data);
    ControllerAccess::TIaConnectionHandler* FHandler; // not owned
    TCXEventBuffer* FBuffer;                          // not owned
    Rtl::Intf<IBasicIA> FAccess;
    std::unique_ptr<ControllerAccess::TIaMsgChannelParser> FParser;
    std::unique_ptr<ControllerAccess::TIaMCMessage> FMessage;
};

} // namespace BasicDeviceAccess
