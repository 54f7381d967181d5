#pragma once
// The instrument entity (the stored instrument and the live handle of its connection), its sub-class and
// detector bases, the known instruments of this computer, the computer itself and the log session that keeps an
// instrument's error log with the stored instrument while it is connected.

#include "instrument/impZDInstrument.h"
#include "instrument/xrl/impXRL.h"
#include "persistence/intZDPersistence.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace BaseRuntime {
class TRTL_MREWSync;
}

namespace DeviceModel::impZDInstrument {

// ---- Sub-class and detector

class TEMInstrumentSubClass : public TEMPersistent, public IEMInstrumentSubClass {
    TN_CLASS(TEMInstrumentSubClass, TEMPersistent, IEMInstrumentSubClass)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    std::int32_t GetChannels() override { return FChannels; }
    std::int32_t GetMajorVersion() override { return FMajorVersion; }
    std::int32_t GetMaxSamples() override { return FMaxSamples; }
    std::int32_t GetMinorVersion() override { return FMinorVersion; }
    std::string GetVersionString() override;
    void SetChannels(std::int32_t value) override {
        if (value != FChannels) FChannels = value;
    }
    void SetMajorVersion(std::int32_t value) override { FMajorVersion = value; }
    void SetMaxSamples(std::int32_t value) override {
        if (value != FMaxSamples) FMaxSamples = value;
    }
    void SetMinorVersion(std::int32_t value) override { FMinorVersion = value; }
    // The version text as a number with a full stop; 0 when it is none.
    double GetVersion() override;
    // The thread that runs a run on this variant; the base has none (an assertion failure).
    BaseRuntime::TQblThread* CreateRunThread(Rtl::IInterface* runAccess) override;

protected:
    std::int32_t FChannels = 0;
    std::int32_t FMaxSamples = 0;
    std::int32_t FMinorVersion = 0;
    std::int32_t FMajorVersion = 0;
};

class TEMInstrumentDetector : public TEMPersistent, public IEMInstrumentDetector {
    TN_CLASS(TEMInstrumentDetector, TEMPersistent, IEMInstrumentDetector)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    std::int32_t GetPriority() override { return FPriority; }
    void SetPriority(std::int32_t value) override { FPriority = value; }
    bool SupportsSubClass(IEMInstrumentSubClass*) override { return true; }
    bool Detect(Rtl::Intf<IEMInstrumentSubClass>& subClass, const std::string& portName,
                BaseRuntime::IQblDispatcherThread* dispatcher, std::string& id) override;
    // A probe instrument of the family; the base has none and raises a plain exception.
    virtual Rtl::Intf<IEMInstrument> CreateInstrumentObject();

protected:
    std::int32_t FPriority = 0;
};

// ---- Known instruments and the computer

class TEMKnownInstrument : public TEMNamedObject, public IEMKnownInstrument {
    TN_CLASS(TEMKnownInstrument, TEMNamedObject, IEMKnownInstrument)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    ~TEMKnownInstrument() override;
    void Assign(Rtl::TPersistent* source) override;

    std::string GetID() override { return FID; }
    Rtl::Intf<IEMInstrument> GetInstrument() override { return FInstrument; }
    Rtl::Intf<IEMInstrumentSubClass> GetSubClass() override { return FSubClass; }
    std::string GetIOPortName() override { return FIOPortName; }
    void SetID(const std::string& value) override;
    void SetInstrument(IEMInstrument* value) override;
    void SetSubClass(IEMInstrumentSubClass* value) override;
    void SetIOPortName(const std::string& value) override;

    // Drops the instrument once the store no longer knows it.
    void HandleInstrumentPTStateChange(BaseModel::IEMPersistent* sender, BaseStore::TPersistentState* oldState);

private:
    Rtl::Intf<IEMInstrument> FInstrument;
    Rtl::Intf<IEMInstrumentSubClass> FSubClass;
    std::string FID;
    std::string FIOPortName;
};

class TEMKnownInstrumentList : public TEMList, public IEMKnownInstrumentList {
    TN_CLASS(TEMKnownInstrumentList, TEMList, IEMKnownInstrumentList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IEMKnownInstrument> ById(const std::string& id) override;
    Rtl::Intf<IEMKnownInstrument> GetKnownItems(std::int32_t index) override;
    void SetKnownItems(std::int32_t index, IEMKnownInstrument* item) override;
};

class TEMComputer : public TEMNamedObject, public IEMComputer, public BaseStore::IPersistenceMgrObserver {
    TN_CLASS(TEMComputer, TEMNamedObject, IEMComputer, BaseStore::IPersistenceMgrObserver)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    void Constructed() override;
    ~TEMComputer() override;
    // Deleting a stored instrument deletes its two logs from the instruments folder.
    void DB_BeforeDelete(BaseStore::IPersistenceMgr* mgr, BaseStore::IBasePersistenceCapable* obj) override;
    void DB_AfterDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterLoad(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_BeforeSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_ServerNotification(BaseStore::IPersistenceMgr*, BaseStore::TServerNotificationType, const std::string&,
                               BaseStore::IBasePersistenceCapable*) override {}
    // The machine's network name, whatever name was stored.
    std::string GetName() override;
    void SetName(const std::string& value) override { TEMNamedObject::SetName(value); }

    Rtl::Intf<IEMKnownInstrument> AcquireKnownInstrument(const std::string& id) override;
    Rtl::Intf<IEMKnownInstrument> AcquireKnownInstrument(IEMInstrument* instrument) override;
    void AddIOPort(IIOPort* port) override { FIOPorts.emplace_back(port); }
    Rtl::Intf<IEMKnownInstrument> GetActiveKnownInstrument() override { return FActiveKnownInstrument; }
    std::int32_t GetIOPortCount() override { return static_cast<std::int32_t>(FIOPorts.size()); }
    void GetIOPortList(Rtl::TStrings* list) override;
    Rtl::Intf<IIOPort> GetIOPorts(std::int32_t index) override;
    std::string GetIPAddress() override;
    Rtl::Intf<IEMKnownInstrumentList> GetKnownInstruments() override { return FKnownInstruments; }
    // Stops observing the persistence manager (the manager holds its observers).
    void Detach();
    Rtl::Intf<IIOPort> GetPortByName(const std::string& name) override;
    void SetActiveKnownInstrument(IEMKnownInstrument* value) override;

private:
    Rtl::Intf<IEMKnownInstrument> FActiveKnownInstrument;
    std::vector<Rtl::Intf<IIOPort>> FIOPorts;
    Rtl::Intf<IEMKnownInstrumentList> FKnownInstruments;
    // The persistence manager the computer observes (the experiment provider's at construction).
    Rtl::Intf<BaseStore::IPersistenceMgr> FObserved;
};

// The computer's name and the machine's first non-loopback IPv4 address ("127.0.0.1" without one).
std::string MachineIPAddress();

// ---- The instrument entity

class TEMInstrument;

// The session's own side, for its owner.
struct IInstrLogSessionImpl : Rtl::IInterface {
    TN_INTERFACE(IInstrLogSessionImpl, "{8943337D-449C-4FA9-9532-522FE0C70569}");
    virtual void InstrumentDestroying() = 0;
};

class TInstrLogSession : public Rtl::TInterfacedObject, public IInstrLogSession, public IInstrLogSessionImpl {
    TN_CLASS(TInstrLogSession, Rtl::TInterfacedObject, IInstrLogSession, IInstrLogSessionImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // EInstrument 9116 without an instrument. The owner is not counted: it owns the session.
    explicit TInstrLogSession(TEMInstrument* instrument);
    ~TInstrLogSession() override;

    // Main thread only (9120). Refuses a read-locked (9117), otherwise locked (9118) or outdated (9119)
    // instrument or error log, and a missing (9121) or disconnected (9122) persistence manager; a refusal
    // leaves no lock taken.
    void Start() override;
    // Main thread only (9123). Saves the instrument when errors were logged meanwhile and unlocks.
    void Stop(bool saveChanges) override;
    bool GetActive() override { return FErrorLog.get() != nullptr; }
    void InstrumentDestroying() override;

private:
    void CheckStored(BaseModel::TEMPersistent* object);
    void CheckPersistenceMgr();
    void Unlock(BaseModel::TEMPersistent* object, bool& locked);

    bool FInstrumentLocked = false;
    std::int32_t FErrorCountAtStart = 0;
    bool FErrorLogLocked = false;
    Rtl::Intf<BaseStore::IPersistenceMgr> FPersistenceMgr;
    TEMInstrument* FInstrument;
    Rtl::Intf<IEMInstrumentErrorLog> FErrorLog;
};

// The entity's interface is a virtual base, shared with the controller-driven instrument's.
class TEMInstrument : public TEMPersistent, public virtual IEMInstrument {
    TN_CLASS(TEMInstrument, TEMPersistent, IEMInstrument)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void Constructed() override;
    // Disconnects and ends the log session while the family's overrides still answer.
    void BeforeDestruction() override;
    ~TEMInstrument() override;
    std::uint16_t GetClassVersion() override { return static_cast<std::uint16_t>(TEMPersistent::GetClassVersion() + 1); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    void ClearPersistent() override;
    bool GetInUse() override;
    // Refuses a duplicate id (EDuplicateInstrument 9098), stores the modified logs first, owns them and a new
    // instrument by the system administrator.
    void DB_BeforeSave(BaseStore::IPersistenceMgr* mgr) override;
    std::string GetName() override;
    void SetName(const std::string& value) override;
    void DoSetName(const std::string& value) override;

    bool GetConnected() override;
    std::string GetId() override;
    void SetId(const std::string& value) override;
    std::string GetInstrumentVersion() override { return FInstrumentVersion; }
    void SetInstrumentVersion(const std::string& value) override;
    void ActivityEnded(IInstrActivity* activity) override;
    void Connect(IEMComputer* computer, BaseRuntime::IQblDispatcherThread* dispatcher, bool updateKnownInstrument,
                 bool asynchronous, bool ignoreErrors) override;
    Rtl::Intf<IEMInstrumentSubClass> DetectOnPort(const std::string& portName, std::string& id,
                                                  BaseRuntime::IQblDispatcherThread* dispatcher,
                                                  bool updateKnownInstrument) override;
    void Disconnect(bool flag) override;
    Rtl::Intf<IEMComputer> GetComputer() override;
    Rtl::Intf<IInstrActivity> GetCurrentActivity() override;
    bool GetDetectModeEnabled() override { return FDetectModeEnabled; }
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() override { return FDispatcher; }
    Rtl::Intf<IIOPort> GetIOPort() override { return FIOPort; }
    std::string GetIOPortName() override { return FIOPortName; }
    bool GetIsReadyToRun() override;
    bool GetIsReserved() override { return !FReservedBy.empty(); }
    std::string GetLastConnectedComputer() override;
    Rtl::Intf<IInstrLogSession> GetLogSession() override;
    std::string GetReservedBy() override { return FReservedBy; }
    TEMInstrumentState GetState() override;
    Rtl::Intf<IEMInstrumentSubClass> GetSubClass() override { return FSubClass; }
    bool GetSynchronousConnect() override { return FSynchronousConnect; }
    bool HasHeartbeat() override { return false; }
    void Heartbeat() override;
    void Release(std::uint32_t key) override;
    std::uint32_t Reserve(const std::string& by) override;
    void SetDetectModeEnabled(bool value) override { FDetectModeEnabled = value; }
    void SetIOPort(IIOPort* port) override;
    void SetIOPortName(const std::string& value) override;
    void SetOnStateChange(TInstrStateChangeMethod value) override { FOnStateChange = std::move(value); }
    void SetOnStatusChange(TInstrStatusChangeMethod value) override { FOnStatusChange = std::move(value); }
    void SetState(TEMInstrumentState value) override;
    void SetSubClass(IEMInstrumentSubClass* value) override;
    void SetSynchronousConnect(bool value) override { FSynchronousConnect = value; }
    void StartActivity(IInstrActivity* activity) override;
    std::string StatusAsStr() override { return "Not Connected"; }
    void ValidateReadyToRun(bool& ready) override { ready = true; }
    bool VerifyCorrectInstrument() override;
    std::string GetErrorLogGUID() override;
    std::string GetOperationLogGUID() override;

    Rtl::Intf<BaseModel::IEMContainer> GetContainer() override;
    Rtl::Intf<IEMSampleContainer> GetSampleContainer() override { return FSampleContainer; }
    void AssignErrorLog(IEMInstrumentErrorLog* log, bool loaded) override;
    void AssignOperationLog(IEMOperationLog* log) override;
    Rtl::Intf<IEMInstrumentErrorLog> GetErrorLog() override;
    Rtl::Intf<IEMOperationLog> GetOperationLog() override;
    BaseRuntime::TQblThread* CreateRunThread(Rtl::IInterface* runAccess) override;
    BaseRuntime::TQblThread* CreateSelfTestThread() override { return nullptr; }
    std::string GetBackUpExpID() override { return std::string(); }
    bool GetBackUpReady() override { return false; }
    Rtl::Intf<IEMFilterList> GetEmissionFilters() override { return FEmissionFilters; }
    Rtl::Intf<IEMFilterList> GetExcitationFilters() override { return FExcitationFilters; }
    void SetEmissionFilters(IEMFilterList* value) override;
    void SetExcitationFilters(IEMFilterList* value) override;
    double GetLastCalibrationDate() override { return FLastCalibrationDate; }
    TInstrStateChangeMethod GetOnStateChange() override { return FOnStateChange; }
    TInstrStatusChangeMethod GetOnStatusChange() override { return FOnStatusChange; }
    bool InstrumentIdAlreadyExists(BaseStore::IPersistenceMgr* mgr, Rtl::Intf<IEMInstrument>& other) override;
    void RunFinished(Rtl::IInterface* run) override;
    void RunStarting(Rtl::IInterface*) override {}
    void SaveErrorLog(BaseStore::IPersistenceMgr* mgr) override;
    void SaveOperationLog(BaseStore::IPersistenceMgr* mgr) override;
    void SelfTest() override {}
    void UnableToCommunicate() override {}
    void CheckReadyToRun() override;

    // The connect itself, in the caller's thread or the connect activity's. EInstrument 9099 without a computer.
    void ConnectEx(IEMComputer* computer, BaseRuntime::IQblDispatcherThread* dispatcher, bool updateKnownInstrument);
    void CleanupConnectThread();
    void SetLastConnectedComputer(const std::string& value);
    void SetErrorLogGUID(const std::string& value);
    void SetOperationLogGUID(const std::string& value);
    void SetLastCalibrationDate(double value);
    void SetContainer(BaseModel::IEMContainer* value);
    // Active while connected and its operation log has an active item.
    bool OperationLogIsActive();
    // Stores a modified log: again under its UID, or first in the instruments folder under a free name
    // (EInstrument 9104 without that folder); the UID it has then.
    void SaveLog(BaseStore::IPersistenceMgr* mgr, BaseModel::IEMRoot* log, std::string& uid);
    // A message article of this instrument, for the caller to publish.
    Rtl::Intf<BaseRuntime::IPubArticle> CreateInstrumentMessageArticle(const std::string& articleName,
                                                                         const std::string& message);

    // The lock of the instrument's fields; re-entrant for its owner.
    BaseRuntime::TRTL_MREWSync* GetLock() { return FLock; }

protected:
    virtual Rtl::Intf<BaseModel::IEMContainer> CreateContainer() { return nullptr; }
    virtual Rtl::Intf<IEMSampleContainer> CreateSampleContainer() { return nullptr; }
    virtual Rtl::Intf<IEMOperationLog> CreateOperationLog();
    virtual void DoConnect() {}
    virtual void DoDisconnect(bool) {}
    virtual bool DoVerifyCorrectInstrument() { return false; }
    virtual void ErrorLogAssigned(bool) {}
    // The port's error log reports here; a family that binds a port must take them (an assertion failure).
    virtual void HandleIOPortError(int error, const std::string& msg);
    // EInstrument 9107: the family makes its error log.
    virtual Rtl::Intf<IEMInstrumentErrorLog> InstantiateErrorLog();
    virtual void StateChanged(TEMInstrumentState oldState);
    virtual void SubClassChanged(IEMInstrumentSubClass*) {}
    virtual void DoConnected(bool updateKnownInstrument);
    virtual void DoDisconnected();
    void DoClear(bool notify, bool deep) override;

    void SetCurrentActivity(IInstrActivity* activity);
    void doStatusChange();

private:
    friend class TInstrLogSession;
    Rtl::Intf<IEMOperationLog> NewOperationLog();
    void HandleIOPortErrorEvent(int error, const std::string& msg) { HandleIOPortError(error, msg); }

    impXRL::TGenericActivityThread* FConnectThread = nullptr;
    bool FLogSessionWasActive = false;
    std::uint32_t FReservationKey = 0;
    Rtl::Intf<IEMComputer> FComputer;
    Rtl::Intf<BaseModel::IEMContainer> FContainer;
    Rtl::Intf<IInstrActivity> FCurrentActivity;
    bool FDetectModeEnabled = false;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    Rtl::Intf<IEMFilterList> FEmissionFilters;
    Rtl::Intf<IEMFilterList> FExcitationFilters;
    std::string FId;
    std::string FInstrumentVersion;
    Rtl::Intf<IIOPort> FIOPort;
    std::string FIOPortName;
    double FLastCalibrationDate = 0;
    std::string FLastConnectedComputer;
    Rtl::Intf<IInstrLogSession> FLogSession;
    TInstrStateChangeMethod FOnStateChange;
    TInstrStatusChangeMethod FOnStatusChange;
    std::string FReservedBy;
    Rtl::Intf<IEMSampleContainer> FSampleContainer;
    TEMInstrumentState FState = isDisconnected;
    Rtl::Intf<IEMInstrumentSubClass> FSubClass;
    bool FSynchronousConnect = true;
    BaseRuntime::TRTL_MREWSync* FLock = nullptr;
    Rtl::Intf<IEMInstrumentErrorLog> FErrorLog;
    std::string FErrorLogGUID;
    Rtl::Intf<IEMOperationLog> FOperationLog;
    std::string FOperationLogGUID;
};

// ---- The controller-driven instrument and its connect activity and thread

// Owns one controller for its life; a family makes it (InstantiateController) and extends the connect steps.
class TXRLInstrument : public TEMInstrument, public IXRLInstrument {
    TN_CLASS(TXRLInstrument, TEMInstrument, IXRLInstrument)
    TN_FORWARD_IINTERFACE(TEMInstrument)
public:
    void Constructed() override;
    // The entity's part first (it disconnects), then the controller's handlers are cleared.
    void BeforeDestruction() override;
    ~TXRLInstrument() override;
    Rtl::Intf<intXRL::IController> GetController() override;
    void ValidateReadyToRun(bool& ready) override;
    using TEMInstrument::ValidateReadyToRun;

    // The sub-class named by the controller's instrument version, from the manager's list; nil when the
    // controller has no version yet or no sub-class bears its name.
    virtual Rtl::Intf<IEMInstrumentSubClass> IdentifyInstrumentSubClass();

protected:
    // EInstException 9115: a family makes its controller.
    virtual Rtl::Intf<intXRL::IController> InstantiateController();
    void DoConnect() override;

private:
    Rtl::Intf<intXRL::IController> FController;
};

class TInstrConnectActivity : public impXRL::TControllerActivity, public virtual IInstrConnectActivity {
    TN_CLASS(TInstrConnectActivity, impXRL::TControllerActivity, IInstrConnectActivity)
public:
    // EInstrument 9129 for an instrument without a controller side.
    TInstrConnectActivity(IEMInstrument* instrument, IEMComputer* computer, BaseRuntime::IQblDispatcherThread* dispatcher,
                          bool updateKnownInstrument, bool ignoreErrors);
    Rtl::Intf<IXRLInstrument> GetInstrument() override { return FInstrument; }
    TInstrExecuteConnectMethod GetOnExecuteConnect() override { return FOnExecuteConnect; }
    void SetInstrument(IXRLInstrument* value) override {
        if (value != FInstrument.get()) FInstrument = value;
    }
    void SetOnExecuteConnect(const TInstrExecuteConnectMethod& value) override { FOnExecuteConnect = value; }
    Rtl::Intf<IEMComputer> GetComputer() { return FComputer; }
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() { return FDispatcher; }
    bool GetIgnoreErrors() const { return FIgnoreErrors; }
    bool GetUpdateKnownInstrument() const { return FUpdateKnownInstrument; }

protected:
    void DoExecute() override;

private:
    static intXRL::IController* ControllerOf(IEMInstrument* instrument);
    Rtl::Intf<IEMComputer> FComputer;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    bool FIgnoreErrors;
    Rtl::Intf<IXRLInstrument> FInstrument;
    TInstrExecuteConnectMethod FOnExecuteConnect;
    bool FUpdateKnownInstrument;
};

// Connects one instrument once on a thread of its own ("ConnectThread"); its errors are swallowed.
class TInstrumentConnectThread : public BaseRuntime::TQblSafeThread {
    TN_CLASS(TInstrumentConnectThread, BaseRuntime::TQblSafeThread)
public:
    TInstrumentConnectThread(IEMInstrument* instrument, IEMComputer* computer);
    // Counting is off: the owner frees it.
    void AfterConstruction() override;
    Rtl::Intf<IEMComputer> GetComputer() { return FComputer; }
    Rtl::Intf<IEMInstrument> GetInstrument() { return FInstrument; }

protected:
    void DoExecute() override;

private:
    Rtl::Intf<IEMComputer> FComputer;
    Rtl::Intf<IEMInstrument> FInstrument;
};

class TInstrumentFinder : public Rtl::TInterfacedObject, public IInstrumentFinder {
    TN_CLASS(TInstrumentFinder, Rtl::TInterfacedObject, IInstrumentFinder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool Execute() override { return false; }
    // How the finder names a known instrument to the user; a finder that asks nobody names none.
    virtual std::string FormatInstrStr(IEMKnownInstrument*) { return std::string(); }
    std::string GetDefaultId() override { return FDefaultId; }
    std::string GetDefaultIOPortName() override { return FDefaultIOPortName; }
    std::string GetDefaultName() override { return FDefaultName; }
    std::string GetDetectedId() override { return FDetectedId; }
    std::string GetFoundId() override { return FFoundId; }
    std::string GetFoundIOPortName() override { return FFoundIOPortName; }
    Rtl::Intf<IEMInstrumentSubClass> GetFoundSubClass() override { return FFoundSubClass; }
    Rtl::Intf<IEMInstrumentSubClass> GetDefaultSubClass() override { return FDefaultSubClass; }
    Rtl::Intf<IEMInstrumentSubClass> GetDetectedSubClass() override { return FDetectedSubClass; }
    TInstrumentSubClassArray GetSubClasses() override { return FSubClasses; }
    void SetDefaultId(const std::string& value) override { FDefaultId = value; }
    void SetDefaultIOPortName(const std::string& value) override { FDefaultIOPortName = value; }
    void SetDefaultName(const std::string& value) override { FDefaultName = value; }
    void SetDefaultSubClass(IEMInstrumentSubClass* value) override { FDefaultSubClass = value; }
    void SetDetectedId(const std::string& value) override { FDetectedId = value; }
    void SetDetectedSubClass(IEMInstrumentSubClass* value) override { FDetectedSubClass = value; }
    void SetSubClasses(const TInstrumentSubClassArray& value) override { FSubClasses = value; }

protected:
    std::string FDefaultId, FDefaultIOPortName, FDefaultName, FDetectedId, FFoundId, FFoundIOPortName;
    Rtl::Intf<IEMInstrumentSubClass> FDefaultSubClass, FDetectedSubClass, FFoundSubClass;
    TInstrumentSubClassArray FSubClasses;
};

// Detection on a connected instrument's port may reconnect it afterwards; tests of the detection switch it off.
extern bool DebugSkipReconnectDuringDetectOnPort;

} // namespace DeviceModel::impZDInstrument
