#pragma once
// The instrument entity (the stored instrument and the live handle of its connection), its sub-class and
// detector bases, the known instruments of this computer, the computer itself and the log session that keeps an
// instrument's error log with the stored instrument while it is connected.

#include "instrument/impZDInstrument.h"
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

class TEMComputer : public TEMNamedObject, public IEMComputer {
    TN_CLASS(TEMComputer, TEMNamedObject, IEMComputer)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    void Constructed() override;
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
    Rtl::Intf<IIOPort> GetPortByName(const std::string& name) override;
    void SetActiveKnownInstrument(IEMKnownInstrument* value) override;

private:
    Rtl::Intf<IEMKnownInstrument> FActiveKnownInstrument;
    std::vector<Rtl::Intf<IIOPort>> FIOPorts;
    Rtl::Intf<IEMKnownInstrumentList> FKnownInstruments;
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

class TEMInstrument : public TEMPersistent, public IEMInstrument {
    TN_CLASS(TEMInstrument, TEMPersistent, IEMInstrument)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    void Constructed() override;
    ~TEMInstrument() override;
    std::uint16_t GetClassVersion() override { return static_cast<std::uint16_t>(TEMPersistent::GetClassVersion() + 1); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    bool GetConnected() override;
    std::string GetId() override;
    void SetId(const std::string& value) override;
    std::string GetInstrumentVersion() override { return FInstrumentVersion; }
    void SetInstrumentVersion(const std::string& value) override { FInstrumentVersion = value; }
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

    // The connect itself, in the caller's thread or the connect thread. EInstrument 9099 without a computer.
    void ConnectEx(IEMComputer* computer, BaseRuntime::IQblDispatcherThread* dispatcher, bool updateKnownInstrument);
    void CleanupConnectThread();
    void SetLastConnectedComputer(const std::string& value);
    void SetErrorLogGUID(const std::string& value);
    void SetOperationLogGUID(const std::string& value);
    double GetLastCalibrationDate() { return FLastCalibrationDate; }
    void SetLastCalibrationDate(double value) { FLastCalibrationDate = value; }
    Rtl::Intf<IEMFilterList> GetEmissionFilters() { return FEmissionFilters; }
    Rtl::Intf<IEMFilterList> GetExcitationFilters() { return FExcitationFilters; }

    // The error log: loaded from the store by its UID, else a new one of the family.
    virtual Rtl::Intf<IEMInstrumentErrorLog> GetErrorLog();
    void AssignErrorLog(IEMInstrumentErrorLog* log, bool loaded);

    // The lock of the instrument's fields; re-entrant for its owner.
    BaseRuntime::TRTL_MREWSync* GetLock() { return FLock; }

protected:
    virtual void DoConnect() {}
    virtual void DoDisconnect(bool) {}
    virtual bool DoVerifyCorrectInstrument() { return false; }
    virtual void ErrorLogAssigned(bool) {}
    // EInstrument 9107: the family makes its error log.
    virtual Rtl::Intf<IEMInstrumentErrorLog> InstantiateErrorLog();
    virtual void StateChanged(TEMInstrumentState oldState);
    virtual void SubClassChanged(IEMInstrumentSubClass*) {}
    virtual void DoConnected(bool updateKnownInstrument);
    virtual void DoDisconnected();
    virtual void UnableToCommunicate() {}

    void SetCurrentActivity(IInstrActivity* activity);
    void doStatusChange();

private:
    friend class TInstrLogSession;
    std::unique_ptr<std::thread> FConnectThread;
    bool FLogSessionWasActive = false;
    std::uint32_t FReservationKey = 0;
    Rtl::Intf<IEMComputer> FComputer;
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
    TEMInstrumentState FState = isDisconnected;
    Rtl::Intf<IEMInstrumentSubClass> FSubClass;
    bool FSynchronousConnect = true;
    BaseRuntime::TRTL_MREWSync* FLock = nullptr;
    Rtl::Intf<IEMInstrumentErrorLog> FErrorLog;
    std::string FErrorLogGUID;
    std::string FOperationLogGUID;
};

class TInstrumentFinder : public Rtl::TInterfacedObject, public IInstrumentFinder {
    TN_CLASS(TInstrumentFinder, Rtl::TInterfacedObject, IInstrumentFinder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool Execute() override { return false; }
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
