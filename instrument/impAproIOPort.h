#pragma once
// The serial and TCP ports of the instrument layer, their framing strategies, their port thread and its
// receive queue.
//
// Each open port owns one port thread. The thread opens the device component, blocks in poll on the device and
// a wake-up descriptor, and hands arriving bytes to the receive queue, whose head it offers to the port's message
// handlers. A read strategy takes bytes from the component's input buffer itself; while it runs the thread
// leaves the bytes to it, so no frame is split between the two.

#include "instrument/intAproIOPort.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace DeviceModel {

// Set by testers: makes every acknowledged exchange fail with 9084.
extern bool DEBUGFLAG1;

// The command text of messages: the spaced hex form, cut to its first 50 characters (trimmed) and "...".
std::string CommandText(const void* data, int count);

// ---- Receive queue

class TAsyncProDataQueue : public Rtl::TInterfacedObject, public virtual IAsyncProDataQueue {
    TN_CLASS(TAsyncProDataQueue, Rtl::TInterfacedObject, IAsyncProDataQueue)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TAsyncProDataQueue() = default;
    int GetCapacity() override { return int(FBuffer.size()); }
    std::string GetAsString() override;
    int GetLength() override { return FTail - FHead + 1; }
    std::uint8_t* GetHead() override;

    std::uint8_t* Enqueue(const void* source, int count);
    void Dequeue(int count);
    void Insert(const void* source, int count);
    void Grow();
    void SetCapacity(int value);
    // Drops count bytes from the tail (a reservation that was not filled).
    void DropTail(int count);
    int HeadIndex() const { return FHead; }
    int TailIndex() const { return FTail; }
    TRollbackMethod InsertMethod() { return TRollbackMethod::Bind<&TAsyncProDataQueue::Insert>(this); }

private:
    int FHead = 0;
    int FTail = -1;
    std::vector<std::uint8_t> FBuffer;
};

// ---- Port threads

class TAsyncProIOPortThread : public TIOPortThread, public virtual IAsyncProIOPortThread {
    TN_CLASS(TAsyncProIOPortThread, TIOPortThread, IAsyncProIOPortThread)
public:
    TAsyncProIOPortThread(bool createSuspended, const std::string& threadName);
    ~TAsyncProIOPortThread() override;
    void AfterConstruction() override;

    ModelPort::TComDevice* GetComPort() override { return FComPort.get(); }
    bool GetIsReady() override;
    Rtl::Intf<IIOPort> GetIOPort() override { return TIOPortThread::GetIOPort(); }
    void SetIOPort(IIOPort* value) override { TIOPortThread::SetIOPort(value); }
    // Also wakes the thread out of its wait.
    void Terminate() override;
    // Waits up to timeoutMs for the thread to be ready or its body to end.
    void WaitReadyOrEnded(int timeoutMs);
    bool BodyEnded();

    TAsyncProDataQueue* Queue() { return FQueue; }
    // The data-available event: the bytes waiting in the component's input buffer go to the receive queue and
    // from there to the message handlers.
    void ComPortTriggerAvail(int count);

protected:
    void DoExecute() override;
    virtual std::unique_ptr<ModelPort::TComDevice> CreateComPortInstance();
    virtual void DoClosePort();
    virtual void DoOpenPort();
    void OpenPort();
    void ClosePort();
    // An entry of the port's error log for the exception being handled.
    void LogException(const std::string& method, std::exception_ptr e);
    void ReportSilently(std::exception_ptr e);
    void ComPortTriggerLineError(int code, const std::string& text);

private:
    void DispatchQueue(int arrived);
    Rtl::Intf<IIOPortMessageHandler> FCurrentHandler;
    std::uint8_t FHandlerState = 0;
    Rtl::Intf<IAsyncProDataQueue> FQueueRef;
    TAsyncProDataQueue* FQueue = nullptr;
    std::recursive_mutex FDispatchLock;
    std::unique_ptr<ModelPort::TComDevice> FComPort;
    std::mutex FStateLock;
    std::condition_variable FStateChanged;
    bool FReady = false;
    bool FBodyEnded = false;
    std::uint32_t FThreadID = 0;
};

class TAsyncProWSPortThread : public TAsyncProIOPortThread {
    TN_CLASS(TAsyncProWSPortThread, TAsyncProIOPortThread)
public:
    TAsyncProWSPortThread(bool createSuspended, const std::string& threadName)
        : TAsyncProIOPortThread(createSuspended, threadName) {}
    // The longest wait for a connection, in ms.
    static inline int ConnectTimeout = 30000;

protected:
    std::unique_ptr<ModelPort::TComDevice> CreateComPortInstance() override;
    void DoOpenPort() override;

private:
    std::atomic<bool> FConnecting{false};
};

// ---- Ports

class TCustomAProIOPort : public TIOPort, public virtual IAsyncProIOPort {
    TN_CLASS(TCustomAProIOPort, TIOPort, IAsyncProIOPort)
    TN_FORWARD_IINTERFACE(TIOPort)
public:
    TCustomAProIOPort() = default;
    ~TCustomAProIOPort() override;
    void AfterConstruction() override;
    void Close() override;
    void DoOpen() override;
    bool GetIsOpen() override;
    ModelPort::TComDevice* GetComPort() override;
    Rtl::Intf<IAsyncProIOPortThread> Thread() { return FThread; }

protected:
    // Makes the port thread of the given kind, suspended, told its port.
    void CreateThread(bool winsock);
    void ThreadTerminateHandler(Rtl::TObject* sender);

private:
    Rtl::Intf<IAsyncProIOPortThread> FThread;
};

class TAsyncProIOPort : public TCustomAProIOPort {
    TN_CLASS(TAsyncProIOPort, TCustomAProIOPort)
public:
    TAsyncProIOPort() = default;
    // EIOPort 9092 for a name that does not begin with "COM"; the conversion error for "COM" and no number.
    void DoBeforeOpen() override;
};

class TAsyncProWSPort : public TCustomAProIOPort, public virtual IAsyncProWSPort {
    TN_CLASS(TAsyncProWSPort, TCustomAProIOPort, IAsyncProWSPort)
    TN_FORWARD_IINTERFACE(TCustomAProIOPort)
public:
    TAsyncProWSPort() = default;
    void DoBeforeOpen() override;
    std::string GetAddress() override;
    int GetLastError() override { return FLastError; }
    std::string GetPort() override;
    ModelPort::TWsMode GetWsMode() override;
    void SetAddress(const std::string& value) override;
    void SetPort(const std::string& value) override;
    void SetWsMode(ModelPort::TWsMode value) override;
    ModelPort::TComDevice* GetComPort() override { return TCustomAProIOPort::GetComPort(); }
    void SetLastError(int value) { FLastError = value; }
    // A failure after the socket layer reported an error names the code on a second line.
    void Write(IIOPortCommand* command, IIOPortWriteStrategy* strategy) override;
    using TIOPort::Write;

private:
    std::atomic<int> FLastError{0};
    std::mutex FLock;
    std::string FAddress = "localhost";
    std::string FPort = "6700";
};

// ---- Framing strategies

class TAPWriteStrategy : public TIOPortWriteStrategy {
    TN_CLASS(TAPWriteStrategy, TIOPortWriteStrategy)
public:
    TAPWriteStrategy() = default;
    void Execute(IIOPort* port, IIOPortCommand* command) override;
    void CheckInBuffFull(ModelPort::TComDevice* component);
};

class TAPReadStrategy : public TIOPortReadStrategy {
    TN_CLASS(TAPReadStrategy, TIOPortReadStrategy)
public:
    TAPReadStrategy() = default;
    void CheckInBuffFull(ModelPort::TComDevice* component);
    void StartTimer();
    // EIOPortExpired 9076 once the timer has run out.
    void CheckExpired();
    // Waits for at least count bytes in the input buffer, at most until the timer runs out; on the main thread
    // it keeps the main loop's calls running while it waits.
    void WaitForBytes(ModelPort::TComDevice* component, int count, bool pump);

private:
    std::int64_t FStartTic = 0;
    std::int64_t FEndTic = 0;
};

class TAPExpectReturnStrategy : public TAPWriteStrategy, public virtual IExpectedReturnStrategy {
    TN_CLASS(TAPExpectReturnStrategy, TAPWriteStrategy, IExpectedReturnStrategy)
    TN_FORWARD_IINTERFACE(TAPWriteStrategy)
public:
    TAPExpectReturnStrategy() = default;
    // An empty expected string raises EIOPort before anything is written.
    void Execute(IIOPort* port, IIOPortCommand* command) override;
    std::string GetExpected() override { return FExpected; }
    bool GetIgnoreTimeOuts() override { return FIgnoreTimeOuts; }
    std::string GetReturnedValue() override { return FReturnedValue; }
    bool GetTimedOut() override { return FTimedOut; }
    void SetExpected(const std::string& value) override { FExpected = value; }
    void SetIgnoreTimeOuts(bool value) override { FIgnoreTimeOuts = value; }
    int GetTimeout() override { return TAPWriteStrategy::GetTimeout(); }
    void SetTimeout(int value) override { TAPWriteStrategy::SetTimeout(value); }
    int GetWait() override { return TAPWriteStrategy::GetWait(); }
    void SetWait(int value) override { TAPWriteStrategy::SetWait(value); }

private:
    std::string FExpected;
    std::string FReturnedValue;
    bool FIgnoreTimeOuts = false;
    bool FTimedOut = false;
};

class TAPUntilCharStrategy : public TAPWriteStrategy, public virtual IUntilCharStrategy {
    TN_CLASS(TAPUntilCharStrategy, TAPWriteStrategy, IUntilCharStrategy)
    TN_FORWARD_IINTERFACE(TAPWriteStrategy)
public:
    TAPUntilCharStrategy() = default;
    void AfterConstruction() override;
    void Execute(IIOPort* port, IIOPortCommand* command) override;
    TByteSet GetAcceptedBytes() override { return FAcceptedBytes; }
    bool GetAcceptTimeouts() override { return FAcceptTimeouts; }
    int GetReadTimeout() override { return FReadTimeout; }
    std::uint8_t GetReturnByte() override { return FReturnByte; }
    bool GetTimedOut() override { return FTimedOut; }
    int GetWriteAttempts() override { return FWriteAttempts; }
    void SetAcceptedBytes(const TByteSet& value) override { FAcceptedBytes = value; }
    void SetAcceptTimeouts(bool value) override { FAcceptTimeouts = value; }
    void SetReadTimeout(int value) override { FReadTimeout = value; }
    void SetReturnByte(std::uint8_t value) override { FReturnByte = value; }
    // EIOPort 9079 below 1.
    void SetWriteAttempts(int value) override;
    int GetTimeout() override { return TAPWriteStrategy::GetTimeout(); }
    void SetTimeout(int value) override { TAPWriteStrategy::SetTimeout(value); }
    int GetWait() override { return TAPWriteStrategy::GetWait(); }
    void SetWait(int value) override { TAPWriteStrategy::SetWait(value); }

private:
    int FReadTimeout = 0;
    TByteSet FAcceptedBytes;
    std::uint8_t FReturnByte = 0;
    bool FTimedOut = false;
    bool FAcceptTimeouts = false;
    int FWriteAttempts = 1;
};

class TAPUntilACKStrategy : public TAPUntilCharStrategy, public virtual IUntilACKStrategy {
    TN_CLASS(TAPUntilACKStrategy, TAPUntilCharStrategy, IUntilACKStrategy)
    TN_FORWARD_IINTERFACE(TAPUntilCharStrategy)
public:
    TAPUntilACKStrategy() = default;
    void AfterConstruction() override;
    void Execute(IIOPort* port, IIOPortCommand* command) override;
    int GetRetries() override { return FRetries; }
    void SetRetries(int value) override { FRetries = value; }

private:
    int FRetries = 1;
};

class TAPFixedSizeStrategy : public TAPReadStrategy, public virtual IFixedSizeReadStrategy {
    TN_CLASS(TAPFixedSizeStrategy, TAPReadStrategy, IFixedSizeReadStrategy)
    TN_FORWARD_IINTERFACE(TAPReadStrategy)
public:
    TAPFixedSizeStrategy() = default;
    void Execute(IIOPort* port, IIOPortCommand* command) override;
    int GetLength() override { return FLength; }
    void SetLength(int value) override { FLength = value; }
    int GetTimeout() override { return TAPReadStrategy::GetTimeout(); }
    void SetTimeout(int value) override { TAPReadStrategy::SetTimeout(value); }

private:
    int FLength = 0;
};

class TAPStartEndStrategy : public TAPReadStrategy, public virtual IStartEndReadStrategy {
    TN_CLASS(TAPStartEndStrategy, TAPReadStrategy, IStartEndReadStrategy)
    TN_FORWARD_IINTERFACE(TAPReadStrategy)
public:
    TAPStartEndStrategy() = default;
    // An empty end string raises EIOPort before anything is read.
    void Execute(IIOPort* port, IIOPortCommand* command) override;
    std::string GetEndString() override { return FEndString; }
    std::string GetStartString() override { return FStartString; }
    void SetEndString(const std::string& value) override { FEndString = value; }
    void SetStartString(const std::string& value) override { FStartString = value; }
    int GetTimeout() override { return TAPReadStrategy::GetTimeout(); }
    void SetTimeout(int value) override { TAPReadStrategy::SetTimeout(value); }
    void Clear() { FLeadingString.clear(); }
    std::string GetLeadingString() const { return FLeadingString; }

private:
    // Offers one byte (and the bytes a broken partial match gives back) to the matchers.
    void Feed(std::uint8_t c, IIOPortCommand* command);
    std::string FStartString;
    std::string FEndString;
    std::string FLeadingString;
    int FStartPos = 1;
    int FEndPos = 1;
    std::string FStartMatch;
    std::string FEndMatch;
    std::uint8_t FLastChar = 0;
    bool FStartFound = false;
    bool FEndFound = false;
};

class TAPStxEtxStrategy : public TAPStartEndStrategy {
    TN_CLASS(TAPStxEtxStrategy, TAPStartEndStrategy)
public:
    TAPStxEtxStrategy() = default;
    void AfterConstruction() override;
};

} // namespace DeviceModel
