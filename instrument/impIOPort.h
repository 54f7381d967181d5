#pragma once
// The implementations of the port vocabulary: port commands and their builder, the generic port that hands
// every transfer to a strategy, the strategy bases and registry, the error log, the message handlers and the
// base of the port thread.

#include "foundation/base/threads/QblDispatcherThread.h"
#include "instrument/intIOPort.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Lists.h"

#include <atomic>
#include <mutex>

namespace DeviceModel {

// ---- Commands

class TIOPortCommand : public Rtl::TInterfacedObject, public virtual IIOPortCommand {
    TN_CLASS(TIOPortCommand, Rtl::TInterfacedObject, IIOPortCommand)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TIOPortCommand() = default;
    void AfterConstruction() override;

    void Add(std::uint8_t value) override;
    void Add(std::initializer_list<std::uint8_t> values) override;
    void Add(const std::string& value) override;
    void Add(const TIOCommandData& value) override;
    void Add(const void* data, int count) override;
    void CalcCommandData() override;
    void ClearRawDataModified() override { FRawDataModified = false; }
    std::uint8_t GetAsCommandAtom() override;
    std::string GetAsHexString() override;
    std::string GetAsString() override;
    TIOCommandCalcType GetCalcType() override { return FCalcType; }
    bool GetCalculated() override { return FCalculated; }
    std::uint8_t* GetData() override;
    int GetDataSize() override;
    bool GetRawDataModified() override { return FRawDataModified; }
    int GetRawDataSize() override { return int(FData->size()); }
    std::int64_t GetTickCount() override { return FTickCount; }
    double GetTimestamp() override { return FTimestamp; }
    void SetAsCommandAtom(std::uint8_t value) override;
    void SetAsHexString(const std::string& value) override;
    void SetAsString(const std::string& value) override;
    void SetCalcType(TIOCommandCalcType value) override { FCalcType = value; }
    void SetCalculated(bool value) override { FCalculated = value; }
    void SetDataSize(int value) override;
    void SetTimestamp(double value) override { FTimestamp = value; }
    void UpdateTickCount() override;

    // Virtual operations a derived command overrides.
    void Clear() override;
    void ClearDirty() override { FDirty = false; }
    virtual void DoCalcCommandData() {}
    virtual void DoParseCommandData() {}
    TIOCommandData GetCommandData() override;
    bool GetIsDirty() override { return FDirty; }
    void LogPortTransfer(IIOPort* port) override {}
    void Refresh() override;
    void SetCommandData(const TIOCommandData& value) override;

    // EIOPort 9058 when the bytes of a generated command change outside its own calculation.
    void AssertValidCalcState();
    void MarkRawDataModified() { FRawDataModified = true; }
    void SetDirty() { FDirty = true; }
    void ParseCommandData();
    bool InCalculation() const { return FInCalculation; }

private:
    void GenerateIfDirty();
    bool FInCalculation = false;
    TIOCommandCalcType FCalcType = ctGenerated;
    bool FCalculated = false;
    TIOCommandData FData = std::make_shared<std::vector<std::uint8_t>>();
    bool FDirty = false;
    bool FRawDataModified = false;
    std::int64_t FTickCount = 0;
    double FTimestamp = 0;
};

class TIOCommandBuilder : public Rtl::TInterfacedObject, public virtual IIOCommandBuilder {
    TN_CLASS(TIOCommandBuilder, Rtl::TInterfacedObject, IIOCommandBuilder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TIOCommandBuilder() = default;
    void AfterConstruction() override;
    Rtl::Intf<IIOPortCommand> CreateCommand() override;
    Rtl::Intf<IIOPortCommand> CreateCommand(Rtl::TClass aClass) override;
    Rtl::TClass GetCommandClass() override { return FCommandClass; }
    void SetCommandClass(Rtl::TClass value) override { FCommandClass = value; }

private:
    Rtl::TClass FCommandClass = nullptr;
};

// ---- Strategies

using TIOPortStrategyList = TNamedClassList;

class TIOPortStrategy : public Rtl::TInterfacedObject,
                        public virtual IIOPortStategyExecuter,
                        public virtual IIOPortStrategy {
    TN_CLASS(TIOPortStrategy, Rtl::TInterfacedObject, IIOPortStategyExecuter, IIOPortStrategy)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TIOPortStrategy() = default;
    int GetTimeout() override { return FTimeout; }
    void SetTimeout(int value) override { FTimeout = value; }
    bool GetPeek() override { return FPeek; }
    void SetPeek(bool value) override { FPeek = value; }
    void Execute(IIOPort* port, IIOPortCommand* command) override {}

private:
    int FTimeout = 0;
    bool FPeek = false;
};

class TIOPortWriteStrategy : public TIOPortStrategy, public virtual IIOPortWriteStrategy {
    TN_CLASS(TIOPortWriteStrategy, TIOPortStrategy, IIOPortWriteStrategy)
    TN_FORWARD_IINTERFACE(TIOPortStrategy)
public:
    TIOPortWriteStrategy() = default;
    int GetWait() override { return FWait; }
    void SetWait(int value) override { FWait = value; }
    int GetTimeout() override { return TIOPortStrategy::GetTimeout(); }
    void SetTimeout(int value) override { TIOPortStrategy::SetTimeout(value); }

private:
    int FWait = 0;
};

class TIOPortReadStrategy : public TIOPortStrategy, public virtual IIOPortReadStrategy {
    TN_CLASS(TIOPortReadStrategy, TIOPortStrategy, IIOPortReadStrategy)
    TN_FORWARD_IINTERFACE(TIOPortStrategy)
public:
    TIOPortReadStrategy() = default;
    int GetTimeout() override { return TIOPortStrategy::GetTimeout(); }
    void SetTimeout(int value) override { TIOPortStrategy::SetTimeout(value); }
};

// ---- Error log

class TIOErrorEntry : public Rtl::TInterfacedObject, public virtual IIOErrorEntry {
    TN_CLASS(TIOErrorEntry, Rtl::TInterfacedObject, IIOErrorEntry)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TIOErrorEntry() = default;
    ~TIOErrorEntry() override;
    void AfterConstruction() override;
    std::string GetVars(const std::string& name) override;
    void SetVars(const std::string& name, const std::string& value) override;

private:
    Rtl::TStringList* FVars = nullptr;
};

class TIOErrorLog : public Rtl::TInterfaceList, public virtual IIOErrorLog {
    TN_CLASS(TIOErrorLog, Rtl::TInterfaceList, IIOErrorLog)
    TN_FORWARD_IINTERFACE(Rtl::TInterfaceList)
public:
    TIOErrorLog() = default;
    Rtl::Intf<IInterface> Get(int index) override { return TInterfaceList::Get(index); }
    int GetCapacity() override { return TInterfaceList::Capacity(); }
    int GetCount() override { return TInterfaceList::Count(); }
    void Put(int index, IInterface* item) override { TInterfaceList::Put(index, item); }
    void SetCapacity(int value) override { TInterfaceList::SetCapacity(value); }
    void SetCount(int value) override { TInterfaceList::SetCount(value); }
    void Clear() override { TInterfaceList::Clear(); }
    void Delete(int index) override { TInterfaceList::Delete(index); }
    void Exchange(int index1, int index2) override { TInterfaceList::Exchange(index1, index2); }
    Rtl::Intf<IInterface> First() override { return TInterfaceList::First(); }
    int IndexOf(IInterface* item) override { return TInterfaceList::IndexOf(item); }
    int Add(IInterface* item) override { return TInterfaceList::Add(item); }
    void Insert(int index, IInterface* item) override { TInterfaceList::Insert(index, item); }
    Rtl::Intf<IInterface> Last() override { return TInterfaceList::Last(); }
    int Remove(IInterface* item) override { return TInterfaceList::Remove(item); }
    void Lock() override { TInterfaceList::Lock(); }
    void Unlock() override { TInterfaceList::Unlock(); }
    Rtl::Intf<IIOErrorEntry> AddEntry() override;
    TIOPortErrorEvent GetOnChange() override;
    void SetOnChange(TIOPortErrorEvent value) override;
    // The entry at index.
    Rtl::Intf<IIOErrorEntry> Entry(int index);

private:
    std::mutex FEventLock;
    TIOPortErrorEvent FOnChange;
};

// ---- The port

class TIOPort : public Rtl::TInterfacedObject, public virtual IIOPort {
    TN_CLASS(TIOPort, Rtl::TInterfacedObject, IIOPort)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TIOPort() = default;
    ~TIOPort() override;
    void AfterConstruction() override;

    Rtl::Intf<IIOPortReadStrategy> CreateReadStrategy(const std::string& name, int timeout) override;
    Rtl::Intf<IIOPortWriteStrategy> CreateWriteStrategy(const std::string& name, int timeout) override;
    Rtl::Intf<IIOPortMessageHandler> FindMsgHandlerByType(const std::string& handlerType) override;
    TIOPortEvent GetBeforeOpen() override { return FBeforeOpen; }
    int GetDefaultTimeout() override { return FDefaultTimeout; }
    Rtl::Intf<IIOErrorLog> GetErrorLog() override { return FErrorLog; }
    int GetMessageHandlerCount() override;
    Rtl::Intf<IIOPortMessageHandler> GetMessageHandlers(int index) override;
    std::string GetName() override;
    std::string GetPortType() override;
    Rtl::Intf<IIOPortMessageHandler> InstallMessageHandler(IIOPortMessageHandler* handler) override;
    void Open() override;
    void SetBeforeOpen(TIOPortEvent value) override { FBeforeOpen = value; }
    void SetDefaultTimeout(int value) override { FDefaultTimeout = value; }
    void SetName(const std::string& value) override;
    void SetPortType(const std::string& value) override;
    void UninstallMessageHandler(IIOPortMessageHandler* handler) override;

    // Virtual operations; a derived port overrides the first four.
    void Close() override;
    virtual void DoBeforeOpen() {}
    virtual void DoOpen() {}
    bool GetIsOpen() override { return false; }
    void Peek(IIOPortCommand* command, IIOPortReadStrategy* strategy) override;
    void Read(IIOPortCommand* command, IIOPortReadStrategy* strategy) override;
    Rtl::Intf<IIOPortCommand> Read(IIOPortReadStrategy* strategy) override;
    // A nil strategy uses the default write strategy; before Open (and after Close) there is none, and the
    // write raises EIOPort naming the port.
    void Write(IIOPortCommand* command, IIOPortWriteStrategy* strategy) override;
    Rtl::Intf<IIOPortCommand> Write(std::initializer_list<std::uint8_t> bytes,
                                    IIOPortWriteStrategy* strategy) override;
    Rtl::Intf<IIOPortCommand> Write(const std::string& text, IIOPortWriteStrategy* strategy) override;
    Rtl::Intf<IIOPortCommand> Write(std::uint8_t value, IIOPortWriteStrategy* strategy) override;

    void RegisterReadStrategy(const std::string& name, Rtl::TClass cls) { FReadStrategies->Register(name, cls); }
    void RegisterWriteStrategy(const std::string& name, Rtl::TClass cls) { FWriteStrategies->Register(name, cls); }
    void UnregisterReadStrategy(const std::string& name) { FReadStrategies->Unregister(name); }
    void UnregisterWriteStrategy(const std::string& name) { FWriteStrategies->Unregister(name); }

    IIOPort* AsIOPort() { return static_cast<IIOPort*>(this); }
    // The handler list as it stands (a snapshot taken under the list's lock), in offering order.
    std::vector<Rtl::Intf<IIOPortMessageHandler>> HandlerSnapshot();

protected:
    Rtl::Intf<IIOCommandBuilder> CommandBuilder() { return FCommandBuilder; }

private:
    template <class I>
    Rtl::Intf<I> CreateStrategy(TIOPortStrategyList* list, const std::string& name, int timeout, bool read);
    Rtl::Intf<IIOPortStategyExecuter> FDefaultWriteStrategy;
    Rtl::Intf<IIOCommandBuilder> FCommandBuilder;
    int FDefaultTimeout = 0;
    TIOPortStrategyList* FReadStrategies = nullptr;
    TIOPortStrategyList* FWriteStrategies = nullptr;
    std::mutex FNameLock;
    std::string FPortType;
    std::string FName;
    TIOPortEvent FBeforeOpen;
    Rtl::Intf<IInterface> FMessageHandlersHolder;
    Rtl::TInterfaceList* FMessageHandlers = nullptr;
    Rtl::Intf<IIOErrorLog> FErrorLog;
};

// ---- Message handlers

class TIOPortMessageHandler : public Rtl::TInterfacedObject, public virtual IIOPortMessageHandler {
    TN_CLASS(TIOPortMessageHandler, Rtl::TInterfacedObject, IIOPortMessageHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TIOPortMessageHandler() = default;
    bool CanHandleData(const void* data, int count) override { return false; }
    void GetRolledbackData(TRollbackMethod receiver) override {}
    void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) override;
    virtual void Terminate() { FTerminated = true; }

    std::string GetHandlerType() override;
    bool GetInstallAtEnd() override { return FInstallAtEnd; }
    Rtl::Intf<IIOPort> GetIOPort() override;
    bool GetTerminated() override { return FTerminated; }
    void SetHandlerType(const std::string& value) override;
    void SetInstallAtEnd(bool value) override { FInstallAtEnd = value; }
    void SetIOPort(IIOPort* value) override;

private:
    std::atomic<bool> FTerminated{false};
    std::mutex FLock;
    Rtl::Intf<IIOPort> FPort;
    std::string FHandlerType;
    std::atomic<bool> FInstallAtEnd{false};
};

class TWaitMessageHandler : public TIOPortMessageHandler, public virtual IWaitMessageHandler {
    TN_CLASS(TWaitMessageHandler, TIOPortMessageHandler, IWaitMessageHandler)
    TN_FORWARD_IINTERFACE(TIOPortMessageHandler)
public:
    TWaitMessageHandler() = default;
    ~TWaitMessageHandler() override;
    void AfterConstruction() override;
    void Terminate() override;
    // EWaitHandlerTimeout 9069 on time-out.
    void WaitFor(int timeout) override;
    void WaitFor(int timeout, bool& timedOut) override;
    bool GetFoundTarget() override { return FFoundTarget; }
    TOnFoundTargetEvent GetOnFoundTarget() override { return FOnFoundTarget; }
    void SetOnFoundTarget(TOnFoundTargetEvent value) override { FOnFoundTarget = value; }
    void NotifyTargetFound(bool value);

    // The interface's operations that the base implements.
    bool CanHandleData(const void* data, int count) override { return TIOPortMessageHandler::CanHandleData(data, count); }
    void GetRolledbackData(TRollbackMethod receiver) override { TIOPortMessageHandler::GetRolledbackData(receiver); }
    void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) override {
        TIOPortMessageHandler::ProcessData(data, count, done, used, rollback);
    }
    std::string GetHandlerType() override { return TIOPortMessageHandler::GetHandlerType(); }
    bool GetInstallAtEnd() override { return TIOPortMessageHandler::GetInstallAtEnd(); }
    Rtl::Intf<IIOPort> GetIOPort() override { return TIOPortMessageHandler::GetIOPort(); }
    bool GetTerminated() override { return TIOPortMessageHandler::GetTerminated(); }
    void SetHandlerType(const std::string& value) override { TIOPortMessageHandler::SetHandlerType(value); }
    void SetInstallAtEnd(bool value) override { TIOPortMessageHandler::SetInstallAtEnd(value); }
    void SetIOPort(IIOPort* value) override { TIOPortMessageHandler::SetIOPort(value); }

private:
    Core::THandle FEvent = Core::NullHandle;
    std::atomic<bool> FFoundTarget{false};
    TOnFoundTargetEvent FOnFoundTarget;
};

class TCharMessageHandler : public TWaitMessageHandler, public virtual ICharMessageHandler {
    TN_CLASS(TCharMessageHandler, TWaitMessageHandler, ICharMessageHandler)
    TN_FORWARD_IINTERFACE(TWaitMessageHandler)
public:
    TCharMessageHandler() = default;
    bool CanHandleData(const void* data, int count) override;
    // EIOPort 9072 for a byte it does not accept.
    void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) override;
    TByteSet GetAcceptedBytes() override;
    void SetAcceptedBytes(const TByteSet& value) override;
    std::uint8_t GetReturnByte() override { return FReturnByte; }
    void SetReturnByte(std::uint8_t value) override { FReturnByte = value; }
    bool GetHandleAnyData() override { return FHandleAnyData; }
    void SetHandleAnyData(bool value) override { FHandleAnyData = value; }

private:
    mutable std::mutex FLock;
    TByteSet FAcceptedBytes;
    std::atomic<std::uint8_t> FReturnByte{0};
    std::atomic<bool> FHandleAnyData{false};
};

class TWaitForStringHandler : public TWaitMessageHandler, public virtual IWaitForStringHandler {
    TN_CLASS(TWaitForStringHandler, TWaitMessageHandler, IWaitForStringHandler)
    TN_FORWARD_IINTERFACE(TWaitMessageHandler)
public:
    TWaitForStringHandler() = default;
    void AfterConstruction() override;
    // An empty target raises EIOPort: it can match nothing.
    bool CanHandleData(const void* data, int count) override;
    void GetRolledbackData(TRollbackMethod receiver) override;
    // Bytes offered after the target is complete, and an empty target, raise EIOPort.
    void ProcessData(const void* data, int count, bool& done, int& used, bool& rollback) override;
    // EWaitHandlerTimeout 9070 with the target and the partial result.
    void WaitFor(int timeout) override;
    void WaitFor(int timeout, bool& timedOut) override { TWaitMessageHandler::WaitFor(timeout, timedOut); }
    std::string GetTarget() override;
    void SetTarget(const std::string& value) override;
    std::string GetResultString() override;

private:
    mutable std::mutex FLock;
    std::string FResultString;
    std::string FTarget;
};

// ---- The port thread's base

struct IIOPortThread : virtual BaseRuntime::IQblDispatcherAwareThread {
    TN_INTERFACE(IIOPortThread, "{4B8F5249-1831-48B1-8A9D-6C0F9E2A3D00}");
    virtual Rtl::Intf<IIOPort> GetIOPort() = 0;
    virtual void SetIOPort(IIOPort* value) = 0;
};

class TIOPortThread : public BaseRuntime::TQblDispatcherAwareThread, public virtual IIOPortThread {
    TN_CLASS(TIOPortThread, BaseRuntime::TQblDispatcherAwareThread, IIOPortThread)
public:
    TIOPortThread(bool createSuspended, const std::string& threadName)
        : BaseRuntime::TQblDispatcherAwareThread(createSuspended, threadName) {}
    Rtl::Intf<IIOPort> GetIOPort() override;
    void SetIOPort(IIOPort* value) override;

private:
    std::mutex FPortLock;
    Rtl::Intf<IIOPort> FIOPort;
};

} // namespace DeviceModel
