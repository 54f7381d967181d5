#pragma once
// The family-independent port layer: a named, configurable port; the streaming port that buffers incoming bytes
// and lets a reader wait for them through a read agent; the port service that keeps the ports of one kind by name.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/objects/QblMultiCastEvents.h"
#include "foundation/base/threads/QblProductionSynchronizer.h"
#include "instrument/anyport/intAnyPort.h"
#include "instrument/anyport/intIOPortSPI.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Lists.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace DeviceModel::impAnyPort {

using intAnyPort::IIOPort;
using intAnyPort::IStreamingPort;
using intAnyPort::TDataReceivedMethod;
using intAnyPort::TIOPortDebugger;
using intDataPacket::IDataPacket;
using intDataPacket::TByteDynArray;

// Puts bytes back in front of a queue (the port hands out its queue's insert).
using TRollbackMethod = Rtl::TMethod<void(const void* aData, std::uint32_t aCount)>;
// Lets the producer of incoming bytes fill or inspect them in place inside the queue.
using TFillBufferMethod = Rtl::TMethod<void(void* aBuffer, std::int32_t aSize)>;
enum TInQueueState { qsWaiting, qsProcessing };

struct IPortAwareAgent;

struct IAgentAwarePort : Rtl::IInterface {
    TN_INTERFACE(IAgentAwarePort, "{0AC7A08B-5CCB-4E61-84BF-95971825B5F5}");
    virtual std::int32_t AddAgent(IPortAwareAgent* aAgent) = 0;
    virtual void ProcessInQueueForAgent(IPortAwareAgent* aAgent) = 0;
    virtual std::int32_t RemoveAgent(IPortAwareAgent* aAgent) = 0;
};

struct IPortAwareAgent : Rtl::IInterface {
    TN_INTERFACE(IPortAwareAgent, "{1F9E0FA4-4DF2-4297-9DC4-719610B540FB}");
    // The port is not counted by the agent: the reader holds the port for as long as the read lasts.
    virtual IAgentAwarePort* GetPort() = 0;
    virtual std::int32_t GetReadTimeout() = 0;
    virtual void SetPort(IAgentAwarePort* value) = 0;
    virtual void SetReadTimeout(std::int32_t value) = 0;
    virtual bool CanHandleData(const void* aData, std::int32_t aSize) = 0;
    virtual void GetRolledbackData(const TRollbackMethod& aMethod) = 0;
    virtual void ProcessData(const void* aData, std::int32_t aSize, bool& aDone, std::int32_t& aConsumed,
                             bool& aRollback) = 0;
    virtual TByteDynArray ReadArray() = 0;
};

struct IDataAgent : Rtl::IInterface {
    TN_INTERFACE(IDataAgent, "{E75358D3-5871-42D2-B96E-76E5EEEDB504}");
    virtual std::int32_t GetReadTimeout() = 0;
    virtual void SetReadTimeout(std::int32_t value) = 0;
};

struct IFixedSizeAgent : virtual IDataAgent {
    TN_INTERFACE(IFixedSizeAgent, "{6E0A2B41-7C35-4D8E-9F12-3A4B5C6D7E80}");
    virtual std::int32_t GetBytesToRead() = 0;
    virtual void SetBytesToRead(std::int32_t value) = 0;
};

struct IFixedSizePAAgent : virtual IPortAwareAgent {
    TN_INTERFACE(IFixedSizePAAgent, "{DB994CE2-9311-4450-A3B2-AB2B573D450E}");
    virtual std::int32_t GetBytesToRead() = 0;
    virtual void SetBytesToRead(std::int32_t value) = 0;
    virtual void Read(void* aBuffer, std::int32_t aCount) = 0;
};

struct IPacketPAAgent : virtual IPortAwareAgent {
    TN_INTERFACE(IPacketPAAgent, "{1F2E91AA-F4AD-49CB-A8A8-1D0CD9868B59}");
    virtual Rtl::Intf<IDataPacket> ReadPacket() = 0;
};

// ---- TIOPort

class TIOPort : public BaseRuntime::TIntfPersistent, public virtual IIOPort {
    TN_CLASS(TIOPort, BaseRuntime::TIntfPersistent, IIOPort)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    explicit TIOPort(const std::string& aName = {});
    ~TIOPort() override;
    // An open port is closed while it is whole.
    void BeforeDestruction() override;

    std::string GetConfig() override;
    void SetConfig(const std::string& value) override;
    bool GetIsOpen() override { return FIsOpen.load(); }
    std::string GetName() override;
    void SetName(const std::string& value);
    // DoOpen, then open; what DoOpen raises leaves the port closed.
    void Open() override;
    // When open: DoClose, then closed.
    void Close() override;

    // The value of the setting, or the default when the list has no such name.
    std::string GetConfigKey(const std::string& aKey, const std::string& aDefault);
    // The value as an integer, or the default when absent or no integer.
    std::int32_t GetConfigKey(const std::string& aKey, std::int32_t aDefault);
    Rtl::TStringList* ConfigList() { return FConfigList; }

protected:
    virtual void DoOpen() {}
    virtual void DoClose() {}

private:
    Rtl::TStringList* FConfigList;
    std::atomic<bool> FIsOpen{false};
    std::mutex FNameLock;
    std::string FName;
};

// ---- Agents

class TDataAgent : public BaseRuntime::TIntfPersistent,
                   public virtual IPortAwareAgent,
                   public virtual IDataAgent {
    TN_CLASS(TDataAgent, BaseRuntime::TIntfPersistent, IPortAwareAgent, IDataAgent)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TDataAgent() = default;
    IAgentAwarePort* GetPort() override { return FPort; }
    void SetPort(IAgentAwarePort* value) override { FPort = value; }
    std::int32_t GetReadTimeout() override { return FReadTimeout; }
    void SetReadTimeout(std::int32_t value) override { FReadTimeout = value; }
    // Accepts nothing: a bare agent waits until its read time-out.
    bool CanHandleData(const void* aData, std::int32_t aSize) override;
    void GetRolledbackData(const TRollbackMethod& aMethod) override;
    void ProcessData(const void* aData, std::int32_t aSize, bool& aDone, std::int32_t& aConsumed,
                     bool& aRollback) override;
    TByteDynArray ReadArray() override { return {}; }

private:
    IAgentAwarePort* FPort = nullptr;
    std::int32_t FReadTimeout = 3000;
};

class TFixedSizeAgent : public TDataAgent, public virtual IFixedSizePAAgent, public virtual IFixedSizeAgent {
    TN_CLASS(TFixedSizeAgent, TDataAgent, IFixedSizePAAgent, IFixedSizeAgent)
    TN_FORWARD_IINTERFACE(TDataAgent)
public:
    TFixedSizeAgent() = default;
    IAgentAwarePort* GetPort() override { return TDataAgent::GetPort(); }
    void SetPort(IAgentAwarePort* value) override { TDataAgent::SetPort(value); }
    std::int32_t GetReadTimeout() override { return TDataAgent::GetReadTimeout(); }
    void SetReadTimeout(std::int32_t value) override { TDataAgent::SetReadTimeout(value); }
    std::int32_t GetBytesToRead() override { return FBytesToRead; }
    void SetBytesToRead(std::int32_t value) override { FBytesToRead = value; }
    // Returns once count bytes are in the buffer and gone from the port's queue.
    virtual void Read(void* aBuffer, std::int32_t aCount) override;
    bool CanHandleData(const void* aData, std::int32_t aSize) override;
    void GetRolledbackData(const TRollbackMethod& aMethod) override;
    void ProcessData(const void* aData, std::int32_t aSize, bool& aDone, std::int32_t& aConsumed,
                     bool& aRollback) override;
    TByteDynArray ReadArray() override;

private:
    void* FBuffer = nullptr;
    std::int32_t FBytesToRead = 0;
};

class TPacketAgent : public TDataAgent, public virtual IPacketPAAgent {
    TN_CLASS(TPacketAgent, TDataAgent, IPacketPAAgent)
    TN_FORWARD_IINTERFACE(TDataAgent)
public:
    TPacketAgent() = default;
    IAgentAwarePort* GetPort() override { return TDataAgent::GetPort(); }
    void SetPort(IAgentAwarePort* value) override { TDataAgent::SetPort(value); }
    std::int32_t GetReadTimeout() override { return TDataAgent::GetReadTimeout(); }
    void SetReadTimeout(std::int32_t value) override { TDataAgent::SetReadTimeout(value); }
    bool CanHandleData(const void* aData, std::int32_t aSize) override {
        return TDataAgent::CanHandleData(aData, aSize);
    }
    void GetRolledbackData(const TRollbackMethod& aMethod) override { TDataAgent::GetRolledbackData(aMethod); }
    void ProcessData(const void* aData, std::int32_t aSize, bool& aDone, std::int32_t& aConsumed,
                     bool& aRollback) override {
        TDataAgent::ProcessData(aData, aSize, aDone, aConsumed, aRollback);
    }
    TByteDynArray ReadArray() override { return TDataAgent::ReadArray(); }
    // None here: descendants assemble packets.
    virtual Rtl::Intf<IDataPacket> ReadPacket() override { return {}; }
};

// ---- TStreamingPort

class TStreamingPort : public TIOPort, public virtual IAgentAwarePort, public virtual IStreamingPort {
    TN_CLASS(TStreamingPort, TIOPort, IAgentAwarePort, IStreamingPort)
    TN_FORWARD_IINTERFACE(TIOPort)
public:
    explicit TStreamingPort(const std::string& aName = {});
    ~TStreamingPort() override;

    std::string GetConfig() override { return TIOPort::GetConfig(); }
    void SetConfig(const std::string& value) override { TIOPort::SetConfig(value); }
    bool GetIsOpen() override { return TIOPort::GetIsOpen(); }
    std::string GetName() override { return TIOPort::GetName(); }
    void Open() override { TIOPort::Open(); }
    // Waits for any inspection of the queue in progress.
    void Close() override;

    // How the producer of incoming bytes hands them in (a null data pointer reserves them for the fill method).
    // Wakes the reader and calls the data-received handlers with the queue locked.
    void AddToInQueue(const void* aData, std::int32_t aSize, const TFillBufferMethod& aFill = {});

    void Read(void* aBuffer, std::int32_t aCount) override;
    void AddDataReceivedHandler(const TDataReceivedMethod& aHandler) override;
    void RemoveDataReceivedHandler(const TDataReceivedMethod& aHandler) override;
    TIOPortDebugger* GetDebugger() override { return FDebugger.load(); }
    void SetDebugger(TIOPortDebugger* value) override { FDebugger.store(value); }
    TByteDynArray ReadArray(std::int32_t aCount) override;
    std::uint8_t ReadByte() override;
    std::int32_t ReadInteger() override;
    std::string ReadString(std::int32_t aLength) override;
    void Write(const void* aBuffer, std::int32_t aCount) override;
    void WriteArray(const TByteDynArray& aData) override;
    void WriteInteger(std::int32_t aValue) override;
    void WritePacket(IDataPacket* aPacket) override;
    void WriteString(const std::string& aText) override;
    // A streaming port reads packets only through a transmitter: both raise.
    TByteDynArray ReadArray() override;
    Rtl::Intf<IDataPacket> ReadPacket() override;

    std::int32_t AddAgent(IPortAwareAgent* aAgent) override;
    std::int32_t RemoveAgent(IPortAwareAgent* aAgent) override;
    // The read loop: returns when the agent is done; EReadTimeout when a wait for more bytes exceeds the agent's
    // time-out (the queued bytes stay).
    void ProcessInQueueForAgent(IPortAwareAgent* aAgent) override;
    // Hands the queue to the registered agents; ends when the queued bytes are neither accepted nor consumed.
    void TriggerAvailLegacy();

    // Bytes waiting in the input queue.
    std::int32_t GetInQueueCount() { return FInQueue->GetCount(); }
    BaseRuntime::TTSByteQueue* InQueue() { return FInQueue; }

protected:
    virtual void DoRead(void* aBuffer, std::int32_t aCount);
    virtual void DoWrite(const void*, std::int32_t) {}

private:
    void InsertIntoQueue(const void* aData, std::uint32_t aCount);

    Rtl::Intf<IPortAwareAgent> FCurrentAgent;
    std::vector<Rtl::Intf<IPortAwareAgent>> FAgents;
    std::vector<TDataReceivedMethod> FDataReceivedHandlers; // guarded by the input queue's lock
    BaseRuntime::TTSByteQueue* FInQueue;
    TInQueueState FInQueueState = qsWaiting;
    Core::THandle FDataEvent = Core::NullHandle;
    std::atomic<TIOPortDebugger*> FDebugger{nullptr};
};

// ---- TPortService

class TPortService : public BaseRuntime::TIntfPersistent,
                     public virtual intIOPortSPI::IPortServiceAccessor,
                     public virtual intAnyPort::IPortService {
    TN_CLASS(TPortService, BaseRuntime::TIntfPersistent, intIOPortSPI::IPortServiceAccessor, intAnyPort::IPortService)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TPortService() = default;

    std::int32_t AddPort(IIOPort* aPort) override;
    // Exception "Abstract error: <class>.CreatePort has not been implemented!" here.
    Rtl::Intf<IIOPort> CreatePort(const std::string& aName) override;
    std::string GetName() override;
    void SetName(const std::string& value) override;
    Rtl::Intf<IIOPort> FindPort(const std::string& aName) override;
    Rtl::Intf<IIOPort> GetPort(const std::string& aName) override;
    void GetPortList(Rtl::TStrings* aList) override;
    std::int32_t RemovePort(const std::string& aName) override;
    void AddPortNamesToList(Rtl::TStrings* aList) override;

private:
    std::recursive_mutex FLock;
    std::vector<Rtl::Intf<IIOPort>> FPorts;
    std::string FName;
};

// ---- TPacketQueue: an interface queue whose consumers wait for stock.

class TPacketQueue : public BaseRuntime::TTSIntfArrayQueue {
    TN_CLASS(TPacketQueue, BaseRuntime::TTSIntfArrayQueue)
public:
    TPacketQueue();
    ~TPacketQueue() override;
    std::uint32_t GetConsumptionTimeout() { return FSynchronizer->ConsumptionTimeout(); }
    void SetConsumptionTimeout(std::uint32_t value) { FSynchronizer->SetConsumptionTimeout(value); }
    // Waits, without serving the main loop, for one unit of stock; true when the time ran out.
    bool StartConsuming();
    // One more unit of stock.
    void StartProducing();

private:
    BaseRuntime::TProductionSynchronizer* FSynchronizer;
};

} // namespace DeviceModel::impAnyPort
