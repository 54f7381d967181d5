#pragma once
// The base of every transmitter: the interface, the order of the events around sending and receiving, and the
// operations descendants fill in.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "foundation/base/objects/QblMultiCastEvents.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/base/threads/QblImpThreadObjects.h"
#include "foundation/base/threads/QblStopwatch.h"
#include "foundation/base/threads/QblSyncObjs.h"
#include "instrument/xrl/intXRL.h"
#include "platform/rtl/InterfaceList.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace DeviceModel::impXRL {

using intDataPacket::IDataPacket;
using intXRL::IPacketTransmitter;
using intXRL::TTransPacketMethod;

// Events are set by the controller's thread and called on the port's: they are read and written under a lock.
class TAbstractPacketTransmitter : public BaseRuntime::TIntfPersistent, public virtual IPacketTransmitter {
    TN_CLASS(TAbstractPacketTransmitter, BaseRuntime::TIntfPersistent, IPacketTransmitter)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TAbstractPacketTransmitter() = default;

    std::int32_t GetMaxPacketCount() override { return -1; }
    std::int32_t GetPacketCount() override { return -1; }
    std::int32_t GetReadTimeout() override { return 0; }
    void SetMaxPacketCount(std::int32_t) override {}
    void SetReadTimeout(std::int32_t) override {}
    Rtl::Intf<IDataPacket> ReleaseFirstPacket() override { return {}; }
    // ENotImplemented "<class>.WaitForPacket has not been implemented!" here.
    Rtl::Intf<IDataPacket> WaitForPacket(bool& aTimedOut) override;
    Rtl::Intf<IDataPacket> WaitForPacket() override;

    bool GetActive() override { return FActive.load(); }
    // When the value differs: stores it, then ActiveChanged.
    void SetActive(bool value) override;
    // SendingPacket, DoSendPacket, SentPacket.
    void SendPacket(IDataPacket* aPacket) override;
    // ReceivingPacket, DoReceivePacket, ReceivedPacket: called by whoever turns incoming data into packets.
    void ReceivePacket(IDataPacket* aPacket);

    TTransPacketMethod GetOnReceivedPacket() override { return Get(FOnReceivedPacket); }
    TTransPacketMethod GetOnReceivingPacket() override { return Get(FOnReceivingPacket); }
    TTransPacketMethod GetOnSendingPacket() override { return Get(FOnSendingPacket); }
    TTransPacketMethod GetOnSentPacket() override { return Get(FOnSentPacket); }
    void SetOnReceivedPacket(const TTransPacketMethod& value) override { Set(FOnReceivedPacket, value); }
    void SetOnReceivingPacket(const TTransPacketMethod& value) override { Set(FOnReceivingPacket, value); }
    void SetOnSendingPacket(const TTransPacketMethod& value) override { Set(FOnSendingPacket, value); }
    void SetOnSentPacket(const TTransPacketMethod& value) override { Set(FOnSentPacket, value); }

protected:
    virtual void ActiveChanged() {}
    virtual void DoReceivePacket(IDataPacket*) {}
    virtual void DoSendPacket(IDataPacket*) {}
    virtual void ReceivedPacket(IDataPacket* aPacket) { Fire(FOnReceivedPacket, aPacket); }
    virtual void ReceivingPacket(IDataPacket* aPacket) { Fire(FOnReceivingPacket, aPacket); }
    virtual void SendingPacket(IDataPacket* aPacket) { Fire(FOnSendingPacket, aPacket); }
    virtual void SentPacket(IDataPacket* aPacket) { Fire(FOnSentPacket, aPacket); }

private:
    TTransPacketMethod Get(const TTransPacketMethod& event);
    void Set(TTransPacketMethod& event, const TTransPacketMethod& value);
    void Fire(const TTransPacketMethod& event, IDataPacket* aPacket);

    std::atomic<bool> FActive{false};
    std::mutex FEventLock;
    TTransPacketMethod FOnSendingPacket;
    TTransPacketMethod FOnSentPacket;
    TTransPacketMethod FOnReceivingPacket;
    TTransPacketMethod FOnReceivedPacket;
};

// ---- Controller information, instrument versions and the host environment

using intXRL::IController;
using intXRL::IControllerActivity;
using intXRL::IControllerInfo;
using intXRL::IHostEnv;
using intXRL::IInstrumentVersion;
using intXRL::TControllerState;

class TControllerInfo : public BaseRuntime::TIntfPersistent, public IControllerInfo {
    TN_CLASS(TControllerInfo, BaseRuntime::TIntfPersistent, IControllerInfo)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TControllerInfo() = default;
    std::string GetControllerID() override { return Read(FControllerID); }
    std::string GetControllerType() override { return Read(FControllerType); }
    std::string GetFWVersion() override { return Read(FFWVersion); }
    std::string GetHWVersion() override { return Read(FHWVersion); }
    void SetControllerID(const std::string& value) override { Write(FControllerID, value); }
    void SetControllerType(const std::string& value) override { Write(FControllerType, value); }
    void SetFWVersion(const std::string& value) override { Write(FFWVersion, value); }
    void SetHWVersion(const std::string& value) override { Write(FHWVersion, value); }
    void Clear() override;

private:
    std::string Read(const std::string& field);
    void Write(std::string& field, const std::string& value);
    std::mutex FLock; // a family fills it on the connect thread while the main thread reads it
    std::string FControllerID, FControllerType, FFWVersion, FHWVersion;
};

class TInstrumentVersion : public BaseRuntime::TIntfPersistent, public IInstrumentVersion {
    TN_CLASS(TInstrumentVersion, BaseRuntime::TIntfPersistent, IInstrumentVersion)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TInstrumentVersion() = default;
    std::int32_t GetChannels() override { return FChannels; }
    std::int32_t GetMajorVersion() override { return FMajorVersion; }
    std::int32_t GetMaxSamples() override { return FMaxSamples; }
    std::int32_t GetMinorVersion() override { return FMinorVersion; }
    std::string GetName() override { return FName; }
    // Major plus minor read as the fraction after a period ("1.5" is 1.5); 0 when that text is no number.
    double GetVersion() override;
    // Major, the locale's decimal separator, minor.
    std::string GetVersionString() override;
    void SetChannels(std::int32_t value) override { FChannels = value; }
    void SetMajorVersion(std::int32_t value) override { FMajorVersion = value; }
    void SetMaxSamples(std::int32_t value) override { FMaxSamples = value; }
    void SetMinorVersion(std::int32_t value) override { FMinorVersion = value; }
    void SetName(const std::string& value) override { FName = value; }

private:
    std::int32_t FChannels = 0, FMaxSamples = 0, FMinorVersion = 0, FMajorVersion = 0;
    std::string FName;
};

// The environment controllers connect into. ActiveCount changes on whatever thread changes a controller's
// state, so it is an atomic; the list of controllers is an internally locked list.
class THostEnv : public BaseRuntime::TIntfPersistent, public IHostEnv {
    TN_CLASS(THostEnv, BaseRuntime::TIntfPersistent, IHostEnv)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    THostEnv();
    ~THostEnv() override;

    std::int32_t GetActiveCount() override { return FActiveCount.load(); }
    std::vector<Rtl::Intf<IController>> GetControllers() override;
    std::int32_t GetInstrumentVersionCount() override;
    Rtl::Intf<IInstrumentVersion> GetInstrumentVersions(std::int32_t aIndex) override;
    void ControllerConnected(IController* aController) override;
    void ControllerDisconnected(IController* aController) override;
    void DetachControllers() override;
    bool DetectController(const std::string& aName, Rtl::Intf<IControllerInfo>& aInfo) override;
    Rtl::Intf<IInstrumentVersion> InstrumentVersionByName(const std::string& aName) override;
    std::int32_t RegisterInstrumentVersion(IInstrumentVersion* aVersion) override;
    std::int32_t UnregisterInstrumentVersion(const std::string& aName) override;
    std::int32_t IndexOfInstrumentVersion(const std::string& aName);

private:
    void StateChanged(IController* aSender, TControllerState aOldState, TControllerState aNewState);
    std::atomic<std::int32_t> FActiveCount{0};
    Rtl::TInterfaceList* FControllers;
    Rtl::TInterfaceList* FInstrumentVersions;
};

// ---- Controller activities

class TGenericActivityThread;

class TControllerActivity : public BaseRuntime::TIntfPersistent, public virtual IControllerActivity {
    TN_CLASS(TControllerActivity, BaseRuntime::TIntfPersistent, IControllerActivity)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    explicit TControllerActivity(IController* aController);
    ~TControllerActivity() override;

    bool GetAborted() override { return FAbortState.load() == intXRL::aasComplete; }
    bool GetAborting() override { return FAbortState.load() != intXRL::aasNone; }
    bool GetAbortOnException() override { return FAbortOnException.load(); }
    intXRL::TActivityAbortState GetAbortState() override { return FAbortState.load(); }
    intXRL::TEndActivityMethod GetAfterEnd() override;
    intXRL::TActivityMethod GetBeforeStart() override;
    double GetElapsedTime() override;
    bool GetFailed() override { return FFailed.load(); }
    bool GetIsActive() override { return FIsActive.load(); }
    std::string GetName() override;
    intXRL::TActivityExceptionMethod GetOnException() override;
    std::uint32_t GetTotalTimeout() override { return FTotalTimeout.load(); }
    void SetAbortOnException(bool value) override { FAbortOnException.store(value); }
    void SetAfterEnd(const intXRL::TEndActivityMethod& value) override;
    void SetBeforeStart(const intXRL::TActivityMethod& value) override;
    void SetName(const std::string& value) override;
    void SetOnException(const intXRL::TActivityExceptionMethod& value) override;
    void SetTotalTimeout(std::uint32_t value) override { FTotalTimeout.store(value); }
    void Execute(IControllerActivity* aParentActivity, BaseRuntime::TQblThread* aOwnerThread) override;
    void Execute(BaseRuntime::TQblThread* aOwnerThread) override { Execute(nullptr, aOwnerThread); }
    void ForceAbortNow() override { FForceAbort.store(true); }
    bool GetAbortedWithError() override { return FAbortedWithError.load(); }
    void InitiateAbort() override;
    void RequestAbort() override;
    void SetAbortedWithError(bool value) override { FAbortedWithError.store(value); }
    bool WaitForAbortedActivity(std::uint32_t aWaitMs, std::uint32_t aForceMs) override;

    Rtl::Intf<IController> GetController();
    void SetController(IController* value);
    bool GetDisableAbortOnException() const { return FDisableAbortOnException; }
    bool GetForceAbort() const { return FForceAbort.load(); }
    bool GetExceptionRaised();
    std::exception_ptr GetLastException();
    Rtl::Intf<BaseRuntime::IStopwatch2> GetStopWatch() { return FStopWatch; }
    BaseRuntime::TQblThread* GetOwnerThread() const { return FOwnerThread.load(); }
    Rtl::Intf<IControllerActivity> GetParentActivity();
    void GotException(std::exception_ptr aException, bool aSecondary);
    bool LookForAbort();
    void CompleteAbort();

protected:
    virtual void DoAfterEnd(std::exception_ptr& aException);
    virtual void DoBeforeStart();
    virtual void DoCompleteAbort() {}
    virtual void DoExecute() {}
    virtual void DoGotException(std::exception_ptr, bool) {}
    virtual void DoInitiateAbort() { StopActivity(); }
    virtual void StopActivity() {}
    // Whether the loops of this execution must end: the program ends, the activity is forced, or its thread
    // was told to stop.
    bool LoopMayGoOn();
    void SetLastException(std::exception_ptr e);
    bool FDisableAbortOnException = false;

private:
    std::atomic<bool> FAbortedWithError{false};
    std::atomic<bool> FAbortOnException{true};
    std::atomic<intXRL::TActivityAbortState> FAbortState{intXRL::aasNone};
    std::atomic<bool> FFailed{false};
    std::atomic<bool> FForceAbort{false};
    std::atomic<bool> FIsActive{false};
    std::atomic<std::uint32_t> FTotalTimeout{0};
    std::atomic<BaseRuntime::TQblThread*> FOwnerThread{nullptr};
    std::mutex FLock; // events, name, controller, parent and the last exception
    intXRL::TEndActivityMethod FAfterEnd;
    intXRL::TActivityMethod FBeforeStart;
    intXRL::TActivityExceptionMethod FOnException;
    Rtl::Intf<IController> FController;
    Rtl::Intf<IControllerActivity> FParentActivity;
    std::exception_ptr FLastException;
    std::string FName;
    Rtl::Intf<BaseRuntime::IStopwatch2> FStopWatch;
    std::mutex FStopWatchLock;
};

// A loop that waits for the controller's packets and handles them until Done.
class TMessageLoopActivity : public TControllerActivity, public virtual intXRL::IMessageLoopActivity {
    TN_CLASS(TMessageLoopActivity, TControllerActivity, intXRL::IMessageLoopActivity)
public:
    explicit TMessageLoopActivity(IController* aController) : TControllerActivity(aController) {}
    ~TMessageLoopActivity() override;
    void Constructed() override;

    bool GetDone() const { return FDone.load(); }
    void SetDone(bool value) { FDone.store(value); }
    bool GetProcessUntilDone() const { return FProcessUntilDone.load(); }
    void SetProcessUntilDone(bool value) { FProcessUntilDone.store(value); }
    BaseRuntime::TRTL_MREWSync* GetRequestSync() { return FRequestSync; }

protected:
    void DoExecute() override;
    virtual void SendCleanupCmds() {}
    virtual void SendStartupCmds() {}
    virtual void DoAfterProcessMessages(bool) {}
    virtual void DoBeforeProcessMessages() {}
    // EActivityTimeout: no packet within the transmitter's read time-out.
    virtual void DoTimeout();
    // EActivityTimeout: the total time-out passed.
    virtual void DoTotalTimeout();

private:
    std::atomic<bool> FDone{false};
    std::atomic<bool> FProcessUntilDone{false};
    BaseRuntime::TRTL_MREWSync* FRequestSync = nullptr;
};

class TMultiActivity : public TControllerActivity, public virtual intXRL::IMultiActivity {
    TN_CLASS(TMultiActivity, TControllerActivity, intXRL::IMultiActivity)
public:
    explicit TMultiActivity(IController* aController);
    ~TMultiActivity() override;

    Rtl::Intf<IControllerActivity> GetActivities(std::int32_t aIndex) override;
    std::int32_t GetActivityCount() override;
    Rtl::Intf<IControllerActivity> GetCurrentActivity() override;
    void ForceAbortNow() override;
    void RequestAbort() override;
    std::int32_t AddActivity(IControllerActivity* aActivity);
    void ExecuteSubActivity(std::int32_t aIndex);
    void ExecuteSubActivity(IControllerActivity* aActivity);

protected:
    void DoExecute() override;

private:
    Rtl::TInterfaceList* FActivities;
    std::mutex FCurrentLock;
    Rtl::Intf<IControllerActivity> FCurrentActivity;
};

class TConnectActivity : public TControllerActivity, public virtual intXRL::IConnectActivity {
    TN_CLASS(TConnectActivity, TControllerActivity, intXRL::IConnectActivity)
public:
    TConnectActivity(IController* aController, IHostEnv* aHostEnv);
    bool GetIgnoreErrors() override { return FIgnoreErrors; }
    intXRL::TExecuteConnectMethod GetOnExecuteConnect() override { return FOnExecuteConnect; }
    void SetIgnoreErrors(bool value) override { FIgnoreErrors = value; }
    void SetOnExecuteConnect(const intXRL::TExecuteConnectMethod& value) override { FOnExecuteConnect = value; }
    Rtl::Intf<IHostEnv> GetHostEnv() { return FHostEnv; }

protected:
    void DoExecute() override;

private:
    Rtl::Intf<IHostEnv> FHostEnv;
    bool FIgnoreErrors = false;
    intXRL::TExecuteConnectMethod FOnExecuteConnect;
};

// The idle message processing: takes one queued packet at a time while no other activity runs.
class TProcessMsgActivity : public TControllerActivity, public virtual intXRL::IProcessMsgActivity {
    TN_CLASS(TProcessMsgActivity, TControllerActivity, intXRL::IProcessMsgActivity)
public:
    explicit TProcessMsgActivity(IController* aController) : TControllerActivity(aController) {}
    std::int32_t GetPeekMsgInterval() override { return FPeekMsgInterval.load(); }
    void SetPeekMsgInterval(std::int32_t value) override { FPeekMsgInterval.store(value); }
    bool GetDone() const { return FDone.load(); }

protected:
    void DoExecute() override;
    // The controller is disconnecting or disconnected.
    virtual bool LookForDone();

private:
    std::atomic<bool> FDone{false};
    std::atomic<std::int32_t> FPeekMsgInterval{100};
};

// Runs one activity with itself as the owner thread. Counting is off: the owner frees it.
class TGenericActivityThread : public BaseRuntime::TQblSafeThread {
    TN_CLASS(TGenericActivityThread, BaseRuntime::TQblSafeThread)
public:
    // ENullArgument for no activity; created suspended.
    explicit TGenericActivityThread(IControllerActivity* aActivity);
    void AfterConstruction() override;
    // Terminates (unless already told), waits without limit, frees, empties the variable.
    static void TerminateWaitFreeAndNil(TGenericActivityThread*& aThread);

protected:
    void DoExecute() override;

private:
    Rtl::Intf<IControllerActivity> FActivity;
};

// ---- The controller

class TController : public BaseRuntime::TIntfPersistent, public IController {
    TN_CLASS(TController, BaseRuntime::TIntfPersistent, IController)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TController();
    // The transmitter is made here, where the family's CreateTransmitter is reached.
    void Constructed() override;
    void BeforeDestruction() override;
    ~TController() override;

    void ActivityStateChange(IControllerActivity* aActivity, bool aStarted) override;
    bool GetCommunicationFailed() override { return FCommunicationFailed.load(); }
    void AddCycles(std::int32_t, std::int32_t) override {}
    void AddStateChangeHandler(const intXRL::TControllerStateChangeMethod& aHandler) override;
    void RemoveStateChangeHandler(const intXRL::TControllerStateChangeMethod& aHandler) override;
    bool GetConnected() override;
    Rtl::Intf<IControllerInfo> GetControllerInfo() override;
    Rtl::Intf<IControllerActivity> GetCurrentActivity() override;
    Rtl::Intf<IInstrumentVersion> GetInstrumentVersion() override;
    Rtl::Intf<intAnyPort::IIOPort> GetIOPort() override;
    intXRL::TPacketMethod GetOnHandlingReceivedPacket() override;
    intXRL::TPacketErrorMethod GetOnPacketError() override;
    intXRL::TPacketMethod GetOnSendingPacket() override;
    intXRL::TControllerStateChangeMethod GetOnStateChange() override;
    Rtl::Intf<IPacketTransmitter> GetTransmitter() override { return FTransmitter; }
    void SetCommunicationFailed(bool value) override { FCommunicationFailed.store(value); }
    void SetIOPort(intAnyPort::IIOPort* value) override;
    void SetOnHandlingReceivedPacket(const intXRL::TPacketMethod& value) override;
    void SetOnPacketError(const intXRL::TPacketErrorMethod& value) override;
    void SetOnSendingPacket(const intXRL::TPacketMethod& value) override;
    void SetOnStateChange(const intXRL::TControllerStateChangeMethod& value) override;
    void Connect(IHostEnv* aHostEnv, bool aThreaded, bool aIgnoreErrors) override;
    void Disconnect() override;
    void EndProgram() override {}
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() override;
    bool GetIsReadyToRun() override;
    intXRL::TActivityStateChangeMethod GetOnActivityStateChange() override;
    std::int32_t GetProcessMsgInterval() override { return FProcessMsgInterval.load(); }
    bool GetProcessMsgOnIdle() override { return FProcessMsgOnIdle.load(); }
    TControllerState GetState() override;
    bool GetSynchronousConnect() override { return FSynchronousConnect.load(); }
    bool ValidateCommunication() override { return false; }
    bool ValidateController(Rtl::Intf<IControllerInfo>&) override { return false; }
    void HandleStatusEvent(IControllerActivity*, IDataPacket*) override {}
    void HandleDispatchedEvent(Rtl::IInterface*) override {}
    void HandleMessage(IDataPacket* aPacket) override;
    void ProcessMessage(const intXRL::TMessageMethod& aCallback) override { ProcessMessage(false, aCallback); }
    void ProcessMessage(bool aWait, const intXRL::TMessageMethod& aCallback) override;
    void ProcessMessage(bool aWait, bool& aTimedOut, bool& aContinue, const intXRL::TMessageMethod& aCallback);
    void ProcessMessages(const intXRL::TMessageMethod& aCallback) override { ProcessMessages(false, aCallback); }
    void ProcessMessages(bool aWait, const intXRL::TMessageMethod& aCallback) override;
    void ProcessMessages(bool aWait, bool& aTimedOut, const intXRL::TMessageMethod& aCallback) override;
    void SendPacket(IDataPacket* aPacket) override;
    void SetDispatcher(BaseRuntime::IQblDispatcherThread* value) override;
    void SetOnActivityStateChange(const intXRL::TActivityStateChangeMethod& value) override;
    void SetProcessMsgInterval(std::int32_t value) override { FProcessMsgInterval.store(value); }
    void SetProcessMsgOnIdle(bool value) override;
    void SetState(TControllerState value) override;
    void SetSynchronousConnect(bool value) override { FSynchronousConnect.store(value); }
    void ValidateReadyToRun() override;

    Rtl::Intf<IHostEnv> GetHostEnv();
    void SetHostEnv(IHostEnv* value);
    Rtl::TInterfaceList* GetActivities() { return FActivities; }
    void SetCurrentActivity(IControllerActivity* value);
    void SetInstrumentVersion(IInstrumentVersion* value);

    // How long the clean-up of activities waits for each to end, and again after forcing it (ms; 5,000 each
    // unless set).
    std::uint32_t GetAbortWaitMs() const { return FAbortWaitMs.load(); }
    std::uint32_t GetAbortForceMs() const { return FAbortForceMs.load(); }
    void SetAbortWaitTimes(std::uint32_t aWaitMs, std::uint32_t aForceMs);
    static constexpr std::uint32_t DefaultAbortWaitMs = 5000;
    // The peek interval of the idle activities this controller starts (ms; 100 unless set).
    std::int32_t GetIdlePeekMsgInterval() const { return FIdlePeekMsgInterval.load(); }
    void SetIdlePeekMsgInterval(std::int32_t value) { FIdlePeekMsgInterval.store(value); }

protected:
    virtual Rtl::Intf<IPacketTransmitter> CreateTransmitter() { return {}; }
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    virtual void DoHandleMessage(IDataPacket*) {}
    virtual void DoOnPacketError(IDataPacket*) {}
    virtual Rtl::Intf<IInstrumentVersion> IdentifyInstrumentVersion() { return {}; }
    virtual void IOPortChanged(intAnyPort::IIOPort* aPrevious);
    virtual bool IsValidPacket(IDataPacket*) { return true; }
    virtual void DoConnected();
    virtual void DoDisconnected();
    virtual void ValidateReadyToRun(bool& aReady) { aReady = true; }

    // The connect work, on the calling thread or the connect thread.
    void ExecuteConnect(IHostEnv* aHostEnv);
    void StartProcessMsgActivity();
    void StopProcessMsgActivity();
    void CleanupActivities();

private:
    // ConnectLock: a kernel mutex, so that a main thread waiting for it keeps serving sent calls.
    void LockConnect();
    void UnlockConnect();

    TGenericActivityThread* FConnectThread = nullptr;
    TGenericActivityThread* FMsgActivityThread = nullptr;
    std::mutex FThreadsLock; // the two thread slots
    Core::THandle FConnectLock = Core::NullHandle;
    Rtl::Intf<BaseRuntime::IHandlerCollection> FStateChangeHandlers;
    std::mutex FHandlersLock;
    Rtl::TInterfaceList* FActivities = nullptr;
    std::atomic<bool> FCommunicationFailed{false};
    Rtl::Intf<IControllerInfo> FControllerInfo;
    std::mutex FFieldsLock; // current activity, instrument version, host environment, events
    Rtl::Intf<IControllerActivity> FCurrentActivity;
    Rtl::Intf<IHostEnv> FHostEnv;
    Rtl::Intf<IInstrumentVersion> FInstrumentVersion;
    Rtl::Intf<intAnyPort::IIOPort> FIOPort;
    intXRL::TActivityStateChangeMethod FOnActivityStateChange;
    intXRL::TPacketMethod FOnHandlingReceivedPacket;
    intXRL::TPacketErrorMethod FOnPacketError;
    intXRL::TControllerStateChangeMethod FOnStateChange;
    intXRL::TPacketMethod FOnSendingPacket;
    std::atomic<std::int32_t> FProcessMsgInterval{1000};
    std::atomic<bool> FProcessMsgOnIdle{false};
    std::atomic<TControllerState> FState{intXRL::csDisconnected};
    std::atomic<bool> FSynchronousConnect{true};
    Rtl::Intf<IPacketTransmitter> FTransmitter;
    BaseRuntime::TRTL_MREWSync* FStateSync = nullptr;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    std::atomic<std::uint32_t> FAbortWaitMs{DefaultAbortWaitMs};
    std::atomic<std::uint32_t> FAbortForceMs{DefaultAbortWaitMs};
    std::atomic<std::int32_t> FIdlePeekMsgInterval{100};
};

// An event a controller queues to its dispatcher thread; the controller handles it on the main thread.
class TControllerThreadEventObject : public BaseRuntime::TQblThreadEvent, public intXRL::IControllerThreadEvent {
    TN_CLASS(TControllerThreadEventObject, BaseRuntime::TQblThreadEvent, intXRL::IControllerThreadEvent)
    TN_FORWARD_IINTERFACE(BaseRuntime::TQblThreadEvent)
public:
    explicit TControllerThreadEventObject(IController* aController) : FController(aController) {}
    Rtl::Intf<IController> GetController() override { return FController; }

protected:
    void DoDispatchEvent() override;

private:
    Rtl::Intf<IController> FController;
};

} // namespace DeviceModel::impXRL
