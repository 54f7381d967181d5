/*
 * Carries bytes between instrument ports and the agents that interpret them. Incoming bytes enter
 * a locked queue through AddToInQueue, which signals an event and calls the registered handlers.
 * Read makes a fixed-size agent and loops in ProcessInQueueForAgent, offering it the queue and
 * waiting on that event until the agent is done or the timeout passes. TriggerAvailLegacy instead
 * offers the queue, without waiting, to the agents added to the port. Writes go straight to
 * DoWrite, with an optional debugger told before and after. The port service keeps a locked list
 * of ports and finds them by name.
 */
#include "instrument/anyport/impAnyPort.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Format.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace DeviceModel::impAnyPort {

// ---- TIOPort

TIOPort::TIOPort(const std::string& aName) : FConfigList(Rtl::New<Rtl::TStringList>()), FName(aName) {}

TIOPort::~TIOPort() { FConfigList->Free(); }

// The port is closed here rather than in the destructor, since by then the derived part that
// carries out DoClose would already be gone.
void TIOPort::BeforeDestruction() {
    Close();
    BaseRuntime::TIntfPersistent::BeforeDestruction();
}

std::string TIOPort::GetConfig() { return FConfigList->CommaText(); }

void TIOPort::SetConfig(const std::string& value) { FConfigList->SetCommaText(value); }

std::string TIOPort::GetName() {
    std::lock_guard lock(FNameLock);
    return FName;
}

void TIOPort::SetName(const std::string& value) {
    std::lock_guard lock(FNameLock);
    if (FName != value) FName = value;
}

// The flag is set only after DoOpen returns, so a port whose opening throws still counts as closed
// and can be opened again.
void TIOPort::Open() {
    if (FIsOpen.load()) return;
    DoOpen();
    FIsOpen.store(true);
}

// If DoClose throws, the flag stays set and a later Close tries again.
void TIOPort::Close() {
    if (!FIsOpen.load()) return;
    DoClose();
    FIsOpen.store(false);
}

// Looking for the name first tells a missing key, which gives the default, from a key whose value
// is empty.
std::string TIOPort::GetConfigKey(const std::string& aKey, const std::string& aDefault) {
    if (FConfigList->IndexOfName(aKey) < 0) return aDefault;
    return FConfigList->Values(aKey);
}

// A value that is not a number counts as missing: with a default of 5, "Speed=9600" gives 9600 and
// "Speed=fast" gives 5.
std::int32_t TIOPort::GetConfigKey(const std::string& aKey, std::int32_t aDefault) {
    if (FConfigList->IndexOfName(aKey) < 0) return aDefault;
    const std::string text = FConfigList->Values(aKey);
    std::int32_t value = 0;
    return Rtl::TryStrToInt(text, value) ? value : aDefault;
}

// ---- Agents

bool TDataAgent::CanHandleData(const void*, std::int32_t) { return false; }

void TDataAgent::GetRolledbackData(const TRollbackMethod&) {}

// Reports itself done with nothing taken, so a port that calls this leaves its queue as it was and
// stops waiting on the agent.
void TDataAgent::ProcessData(const void*, std::int32_t, bool& aDone, std::int32_t& aConsumed, bool& aRollback) {
    aDone = true;
    aConsumed = 0;
    aRollback = true;
}

// Count and buffer must be stored before the port is called, because the port calls back into
// CanHandleData and ProcessData, which use them. The call returns once the bytes are copied, or
// throws on a timeout.
void TFixedSizeAgent::Read(void* aBuffer, std::int32_t aCount) {
    FBytesToRead = aCount;
    FBuffer = aBuffer;
    if (auto* port = GetPort()) port->ProcessInQueueForAgent(this);
}

bool TFixedSizeAgent::CanHandleData(const void*, std::int32_t aSize) { return aSize >= FBytesToRead; }

// Takes all or nothing. Asked for 4 bytes with 6 queued, it copies 4 and reports 4 consumed, and
// the port then removes those and leaves 2; with 3 queued it copies nothing and reports 0.
void TFixedSizeAgent::ProcessData(const void* aData, std::int32_t aSize, bool& aDone, std::int32_t& aConsumed,
                                  bool& aRollback) {
    if (aSize >= FBytesToRead) {
        aDone = true;
        aRollback = false;
        if (FBytesToRead > 0) std::memcpy(FBuffer, aData, static_cast<std::size_t>(FBytesToRead));
        aConsumed = std::max(FBytesToRead, 0);
    } else {
        aDone = false;
        aConsumed = 0;
        aRollback = true;
    }
}

// The agent never takes bytes it has not consumed, so it has nothing of its own to give back: handing back its
// buffer would put bytes in front of the queue that were never taken from it.
void TFixedSizeAgent::GetRolledbackData(const TRollbackMethod&) {}

// The size is the count already held in FBytesToRead; a negative one gives an empty array.
TByteDynArray TFixedSizeAgent::ReadArray() {
    TByteDynArray result(static_cast<std::size_t>(std::max(FBytesToRead, 0)));
    Read(result.data(), FBytesToRead);
    return result;
}

// ---- TStreamingPort

TStreamingPort::TStreamingPort(const std::string& aName)
    : TIOPort(aName), FInQueue(Rtl::New<BaseRuntime::TTSByteQueue>()),
      FDataEvent(Core::CreateEvent(false, false)) {}

TStreamingPort::~TStreamingPort() {
    if (FDataEvent) Core::CloseHandle(FDataEvent);
    FInQueue->Free();
}

// The queue lock keeps closing apart from deliveries and agent passes, which take the same lock.
// DoClose therefore runs under it and must not wait for a thread that needs the queue.
void TStreamingPort::Close() {
    FInQueue->Lock();
    try {
        TIOPort::Close();
    } catch (...) {
        FInQueue->Unlock();
        throw;
    }
    FInQueue->Unlock();
}

void TStreamingPort::AddToInQueue(const void* aData, std::int32_t aSize, const TFillBufferMethod& aFill) {
    Rtl::Assert(FInQueue != nullptr, "InQueue not yet assigned when needed in AddToInQueue", "impAnyPort");
    if (aSize <= 0) return;
    BaseRuntime::TByteQueue* queue = FInQueue->Lock();
    try {
        // Enqueue returns the place of the new bytes inside the queue, so aFill can write them
        // there directly, before any reader or handler sees them.
        std::uint8_t* added = queue->Enqueue(aData, aSize);
        if (aFill) aFill(added, aSize);
        Core::SetEvent(FDataEvent);
        // The handlers may consume from the queue: each is given the bytes where they then stand.
        const std::vector<TDataReceivedMethod> handlers = FDataReceivedHandlers;
        // The loop walks a copy of the list, so a handler may add or remove handlers; the change
        // takes effect with the next delivery.
        for (const auto& handler : handlers) {
            const std::int32_t length = queue->GetLength();
            // With 5 bytes queued and 10 added, the first handler gets 10 bytes at offset 5. If it
            // consumes 12, the next gets the remaining 3 at offset 0; once the queue is empty,
            // handlers get null and size 0.
            const std::int32_t size = std::min(aSize, length);
            void* position = length > 0 ? queue->GetHead() + (length - size) : nullptr;
            handler(this, queue, position, size);
        }
    } catch (...) {
        FInQueue->Unlock();
        throw;
    }
    FInQueue->Unlock();
}

// A handler already in the list is not added again, so it is called once per delivery and one
// removal is enough.
void TStreamingPort::AddDataReceivedHandler(const TDataReceivedMethod& aHandler) {
    FInQueue->Lock();
    if (std::find(FDataReceivedHandlers.begin(), FDataReceivedHandlers.end(), aHandler) ==
        FDataReceivedHandlers.end())
        FDataReceivedHandlers.push_back(aHandler);
    FInQueue->Unlock();
}

void TStreamingPort::RemoveDataReceivedHandler(const TDataReceivedMethod& aHandler) {
    FInQueue->Lock();
    auto it = std::find(FDataReceivedHandlers.begin(), FDataReceivedHandlers.end(), aHandler);
    if (it != FDataReceivedHandlers.end()) FDataReceivedHandlers.erase(it);
    FInQueue->Unlock();
}

// The debugger is loaded once, so both calls go to the same one even if it is replaced during the
// read. A read that throws skips AfterRead.
void TStreamingPort::Read(void* aBuffer, std::int32_t aCount) {
    TIOPortDebugger* debugger = FDebugger.load();
    if (debugger) debugger->BeforeRead(aBuffer, aCount);
    DoRead(aBuffer, aCount);
    if (debugger) debugger->AfterRead(aBuffer, aCount);
}

void TStreamingPort::DoRead(void* aBuffer, std::int32_t aCount) {
    Rtl::Intf<IFixedSizePAAgent> agent(Rtl::New<TFixedSizeAgent>());
    agent->SetPort(this);
    agent->Read(aBuffer, aCount);
}

TByteDynArray TStreamingPort::ReadArray(std::int32_t aCount) {
    // A read of 0 bytes must not reach the port: on an empty queue the agent is never asked, and
    // the read would wait for data until the timeout.
    if (aCount <= 0) return {};
    TByteDynArray result(static_cast<std::size_t>(aCount));
    Read(result.data(), aCount);
    return result;
}

std::uint8_t TStreamingPort::ReadByte() {
    std::uint8_t value = 0;
    Read(&value, 1);
    return value;
}

// The low byte comes first whatever the host's byte order: 01 02 00 00 gives 513.
std::int32_t TStreamingPort::ReadInteger() {
    std::uint8_t bytes[4] = {};
    Read(bytes, 4);
    const std::uint32_t value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                                (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    return static_cast<std::int32_t>(value);
}

std::string TStreamingPort::ReadString(std::int32_t aLength) {
    if (aLength < 1) return {};
    std::string result(static_cast<std::size_t>(aLength), '\0');
    Read(result.data(), aLength);
    return result;
}

void TStreamingPort::Write(const void* aBuffer, std::int32_t aCount) {
    TIOPortDebugger* debugger = FDebugger.load();
    if (debugger) debugger->BeforeWrite(aBuffer, aCount);
    DoWrite(aBuffer, aCount);
    if (debugger) debugger->AfterWrite(aBuffer, aCount);
}

void TStreamingPort::WriteArray(const TByteDynArray& aData) {
    if (!aData.empty()) Write(aData.data(), static_cast<std::int32_t>(aData.size()));
}

// The shifts work on the unsigned value, so negative numbers keep their bit pattern: -2 goes out
// as FE FF FF FF, which ReadInteger turns back into -2.
void TStreamingPort::WriteInteger(std::int32_t aValue) {
    const auto v = static_cast<std::uint32_t>(aValue);
    const std::uint8_t bytes[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                   std::uint8_t(v >> 24)};
    Write(bytes, 4);
}

// The packet writes itself through the port's interface, so the port needs no knowledge of its
// layout; null is ignored.
void TStreamingPort::WritePacket(IDataPacket* aPacket) {
    if (aPacket) aPacket->WriteToPort(static_cast<IStreamingPort*>(this));
}

void TStreamingPort::WriteString(const std::string& aText) {
    if (!aText.empty()) Write(aText.data(), static_cast<std::int32_t>(aText.size()));
}

TByteDynArray TStreamingPort::ReadArray() { throw Rtl::Exception("Agent didn't implement the IPortAwareAgent interface!"); }

Rtl::Intf<IDataPacket> TStreamingPort::ReadPacket() {
    throw Rtl::Exception("Agent didn't implement the IPacketPAAgent interface!");
}

// The order of adding matters: TriggerAvailLegacy gives the bytes to the first agent that accepts
// them.
std::int32_t TStreamingPort::AddAgent(IPortAwareAgent* aAgent) {
    FAgents.emplace_back(aAgent);
    return static_cast<std::int32_t>(FAgents.size()) - 1;
}

// Agents behind the removed one move down a place, so indexes that AddAgent returned for them no
// longer hold. An agent that is not in the list gives -1.
std::int32_t TStreamingPort::RemoveAgent(IPortAwareAgent* aAgent) {
    for (std::size_t i = 0; i < FAgents.size(); ++i)
        if (FAgents[i].get() == aAgent) {
            FAgents.erase(FAgents.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<std::int32_t>(i);
        }
    return -1;
}

void TStreamingPort::InsertIntoQueue(const void* aData, std::uint32_t aCount) {
    FInQueue->Insert(aData, static_cast<std::int32_t>(aCount));
}

// The timeout applies to each wait, not to the whole read: with 1000 ms and one byte arriving
// every 600 ms, a read of 4 bytes takes 2400 ms and still succeeds.
void TStreamingPort::ProcessInQueueForAgent(IPortAwareAgent* aAgent) {
    const std::int32_t timeout = aAgent->GetReadTimeout();
    // Converted to unsigned for the wait below, -1 would become 4294967295, which means waiting
    // forever.
    if (timeout < 0) throw Rtl::ERangeError("Range check error");
    bool done = false;
    bool accepted = false;
    const auto rollback = TRollbackMethod::Bind<&TStreamingPort::InsertIntoQueue>(this);
    for (;;) {
        // The lock covers one pass only and is released before the wait; otherwise AddToInQueue
        // could never deliver the bytes being waited for.
        BaseRuntime::TByteQueue* queue = FInQueue->Lock();
        try {
            const std::int32_t length = queue->GetLength();
            if (length > 0) {
                // Once the agent has accepted, it is not asked again, and later passes go straight
                // to ProcessData.
                if (!accepted) accepted = aAgent->CanHandleData(queue->GetHead(), length);
                if (accepted) {
                    std::int32_t consumed = 0;
                    bool rolledBack = false;
                    aAgent->ProcessData(queue->GetHead(), length, done, consumed, rolledBack);
                    // A rollback wins over the consumed count: nothing is dequeued, and the agent
                    // hands back whatever it had taken itself.
                    if (rolledBack)
                        aAgent->GetRolledbackData(rollback);
                    else if (consumed > 0)
                        queue->Dequeue(consumed);
                }
            }
        } catch (...) {
            FInQueue->Unlock();
            throw;
        }
        FInQueue->Unlock();
        if (done) return;
        // A signal set between the unlock and this wait is kept by the event, so it is not missed.
        // It may also stand for bytes already used, in which case the next pass finds too little
        // and waits again.
        const std::uint32_t result = Core::WaitForSingleObject(FDataEvent, static_cast<std::uint32_t>(timeout));
        if (result == Core::WAIT_OBJECT_0) continue;
        if (result == Core::WAIT_TIMEOUT)
            throw BaseRuntime::EReadTimeout(
                "The IOPort read operation timed out while waiting for the agent's needed data.");
        if (result == Core::WAIT_ABANDONED_0) throw Rtl::Exception("Internal error: Windows event object was abandoned!");
        if (result == Core::WAIT_FAILED) throw Rtl::Exception("Internal error: Windows event object error!");
        Core::RaiseLastOSError();
    }
}

// Offers the queued bytes to the added agents until the queue is empty, nobody accepts or a pass
// takes nothing. The lock is held throughout, so no other thread can add bytes in between.
void TStreamingPort::TriggerAvailLegacy() {
    BaseRuntime::TByteQueue* queue = FInQueue->Lock();
    const auto rollback = TRollbackMethod::Bind<&TStreamingPort::InsertIntoQueue>(this);
    try {
        while (queue->GetLength() > 0) {
            const std::int32_t before = queue->GetLength();
            // An agent that reports neither done nor a rollback stays current across calls, and
            // the next bytes go to it without asking the others.
            if (FInQueueState == qsWaiting) {
                FCurrentAgent = nullptr;
                for (const auto& agent : FAgents)
                    if (agent->CanHandleData(queue->GetHead(), before)) {
                        FCurrentAgent = agent;
                        FInQueueState = qsProcessing;
                        break;
                    }
                // Nobody takes these bytes: they wait for an agent that does.
                if (!FCurrentAgent) break;
            }
            bool done = false;
            bool rolledBack = false;
            std::int32_t consumed = 0;
            FCurrentAgent->ProcessData(queue->GetHead(), queue->GetLength(), done, consumed, rolledBack);
            if (rolledBack)
                FCurrentAgent->GetRolledbackData(rollback);
            else if (consumed > 0)
                queue->Dequeue(consumed);
            if (rolledBack || done) {
                FCurrentAgent = nullptr;
                FInQueueState = qsWaiting;
            }
            // A pass that took nothing ends the dispatch rather than going round the same bytes again.
            if (queue->GetLength() >= before) break;
        }
    } catch (...) {
        FInQueue->Unlock();
        throw;
    }
    FInQueue->Unlock();
}

// ---- TPortService

std::int32_t TPortService::AddPort(IIOPort* aPort) {
    std::lock_guard lock(FLock);
    FPorts.emplace_back(aPort);
    return static_cast<std::int32_t>(FPorts.size()) - 1;
}

// A concrete service has to override this; ClassName puts the name of the class that did not into
// the message.
Rtl::Intf<IIOPort> TPortService::CreatePort(const std::string&) {
    throw Rtl::Exception(Core::Format("Abstract error: %s.CreatePort has not been implemented!", {ClassName()}));
}

std::string TPortService::GetName() {
    std::lock_guard lock(FLock);
    return FName;
}

void TPortService::SetName(const std::string& value) {
    std::lock_guard lock(FLock);
    FName = value;
}

// Names match without regard to case, and the first match wins. The returned reference keeps the
// port alive even if it is removed from the list afterwards.
Rtl::Intf<IIOPort> TPortService::GetPort(const std::string& aName) {
    std::lock_guard lock(FLock);
    for (const auto& port : FPorts)
        if (Rtl::SameText(port->GetName(), aName)) return port;
    return {};
}

// For callers that cannot go on without the port: a missing one throws here, where GetPort returns
// null.
Rtl::Intf<IIOPort> TPortService::FindPort(const std::string& aName) {
    auto port = GetPort(aName);
    if (!port) throw Rtl::Exception(Core::Format("Port %s not found!", {aName}));
    return port;
}

// Removes the first match only, and the ports behind it move down one index.
std::int32_t TPortService::RemovePort(const std::string& aName) {
    std::lock_guard lock(FLock);
    for (std::size_t i = 0; i < FPorts.size(); ++i)
        if (Rtl::SameText(FPorts[i]->GetName(), aName)) {
            FPorts.erase(FPorts.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<std::int32_t>(i);
        }
    return -1;
}

// Appends to what the list already holds; GetPortList clears it first. Each port's GetName runs
// under the service lock, so a port must not call the service while holding its own name lock.
void TPortService::AddPortNamesToList(Rtl::TStrings* aList) {
    std::lock_guard lock(FLock);
    aList->BeginUpdate();
    for (const auto& port : FPorts) aList->Add(port->GetName());
    aList->EndUpdate();
}

void TPortService::GetPortList(Rtl::TStrings* aList) {
    aList->Clear();
    AddPortNamesToList(aList);
}

// ---- TPacketQueue

TPacketQueue::TPacketQueue()
    : FSynchronizer(Rtl::New<BaseRuntime::TProductionSynchronizer>(0u, 0u, 2147483647u)) {}

TPacketQueue::~TPacketQueue() { FSynchronizer->Free(); }

// The result is the timeout flag, not success: true means that the wait ran out.
bool TPacketQueue::StartConsuming() {
    bool timedOut = false;
    FSynchronizer->StartConsuming(timedOut, BaseRuntime::pstNoSync);
    return timedOut;
}

void TPacketQueue::StartProducing() { FSynchronizer->StopProducing(); }

} // namespace DeviceModel::impAnyPort
