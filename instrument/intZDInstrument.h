#pragma once
// The exceptions of instruments, runs, the lid and the instrument report. Callers tell failures apart by class:
// detection on a port ends without an instrument on the sub-class, id and open failures, and the manager
// forgets an active instrument it cannot acquire.

#include "foundation/base/objects/QblEmbeddedObjArray.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Method.h"
#include "foundation/util/time/tcTime.h"
#include "instrument/intIOPort.h"
#include "instrument/uInstError.h"
#include "instrument/xrl/intXRL.h"
#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "platform/rtl/Interface.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <exception>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BaseRuntime {
class TQblThread;
}

namespace DeviceModel::intZDInstrument {

#define TN_INSTR_EXCEPTION(Name, Parent)                                                                   \
    class Name : public Parent {                                                                           \
    public:                                                                                                \
        using inherited = Parent;                                                                          \
        using inherited::inherited;                                                                        \
        const char* ClassName() const override { return #Name; }                                          \
    }
TN_INSTR_EXCEPTION(EInstrument, EInstException);
TN_INSTR_EXCEPTION(ENoInstrumentConnection, EInstrument);
TN_INSTR_EXCEPTION(ENoHeartbeat, EInstrument);
TN_INSTR_EXCEPTION(EUnableToIdentifySubclass, EInstrument);
TN_INSTR_EXCEPTION(EWrongSubclassIdentified, EInstrument);
TN_INSTR_EXCEPTION(EInstrumentIDMismatch, EInstrument);
TN_INSTR_EXCEPTION(EInstrumentAlreadyOpen, EInstrument);
TN_INSTR_EXCEPTION(EInstrumentNotFound, EInstrument);
TN_INSTR_EXCEPTION(ESelfTestCancelled, EInstrument);
TN_INSTR_EXCEPTION(ERun, EInstException);

// Lid errors are information for the user: the lid is the user's to close.
class ELidError : public ERun {
public:
    using inherited = ERun;
    using inherited::inherited;
    // The message formatted with the arguments, the given number, severity information.
    ELidError(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo);
    const char* ClassName() const override { return "ELidError"; }
};
class ELidOpened : public ELidError {
public:
    using inherited = ELidError;
    // Names the operation that the open lid aborts; number 9154.
    explicit ELidOpened(const std::string& aText);
    const char* ClassName() const override { return "ELidOpened"; }
};
class ELidIsOpen : public ELidError {
public:
    using inherited = ELidError;
    // Names the operation that cannot start; number 9155.
    explicit ELidIsOpen(const std::string& aText);
    const char* ClassName() const override { return "ELidIsOpen"; }
};
TN_INSTR_EXCEPTION(ELidUnlocked, ERun);
TN_INSTR_EXCEPTION(EInstrumentBusy, ERun);
TN_INSTR_EXCEPTION(EInvalidRunProtocol, ERun);

// The stored instrument that already bears the id travels with the exception, held until it is freed. The
// instrument entity's own interface joins with the entity; until then the reference is its base interface.
class EDuplicateInstrument : public EInstException {
public:
    using inherited = EInstException;
    using inherited::inherited;
    const char* ClassName() const override { return "EDuplicateInstrument"; }
    Rtl::Intf<Rtl::IInterface> ExistingInstrument;
};

// The report's export errors keep the export number 1000 as their default.
TN_INSTR_EXCEPTION(EExpInstrRpt, BaseModel::EExport);
TN_INSTR_EXCEPTION(ESourceExperiment, EExpInstrRpt);
TN_INSTR_EXCEPTION(ELastExperiment, EExpInstrRpt);
TN_INSTR_EXCEPTION(EExpInstrRptInstrument, EExpInstrRpt);
// A silent abort of the self-test: no instrument exception and no number.
TN_INSTR_EXCEPTION(ESelfTestShadow, Rtl::EAbort);
#undef TN_INSTR_EXCEPTION

// ---- Operation, error and communication logs, sample containers, instrument lists and events
//
// The interfaces derive from the plain interface; the objects also answer the model's interfaces of their
// bases (IEMRoot, IEMPersistent, ...).

// The state of a run: the model's, so that instruments and experiments speak of one run state.
using BaseModel::TEMRunState;
using BaseModel::rsNotStarted;
using BaseModel::rsActive;
using BaseModel::rsAborted;
using BaseModel::rsCompleted;
using BaseModel::rsError;

// Filters of an instrument's filter wheels. (Declared with the model's interfaces once the model uses them.)
struct IEMFilter : Rtl::IInterface {
    TN_INTERFACE(IEMFilter, "{DECD7145-1704-419C-9C7E-359CA17EFF58}");
    virtual std::int32_t GetPos() = 0;
    virtual std::int32_t GetWavelength() = 0;
    virtual void SetPos(std::int32_t value) = 0;
    virtual void SetWavelength(std::int32_t value) = 0;
};
struct IEMFilterList : Rtl::IInterface {
    TN_INTERFACE(IEMFilterList, "{730AC35A-344A-4B5D-8AE6-A7EEFE15F687}");
    virtual void CreateFilter(std::int32_t position, std::int32_t wavelength) = 0;
    virtual void ClearAll() = 0;
    virtual Rtl::Intf<IEMFilter> GetByPosition(std::int32_t position) = 0;
    virtual Rtl::Intf<IEMFilter> GetByWavelength(std::int32_t wavelength) = 0;
    // The wavelengths in list order (the channel unit's wavelength array).
    virtual std::vector<std::uint32_t> GetWavelengths() = 0;
    virtual std::int32_t IndexOf(IEMFilter* filter) = 0;
    virtual Rtl::Intf<BaseModel::IEMList> GetList() = 0;
    virtual void SetList(BaseModel::IEMList* value) = 0;
};

// ---- The instrument entity, its sub-class, detector, known instruments and the computer

enum TEMInstrumentState : std::int32_t { isDisconnected, isConnected, isConnecting, isOnline, isDisconnecting, isActive };
// "isDisconnected", ... as the state's identifier reads.
const char* InstrumentStateName(TEMInstrumentState state);

// ---- Activities: one piece of work against an instrument with a start, an end and an abort protocol.
enum TActivityState : std::int32_t { amsNotStarted, amsStarting, amsInProgress, amsEnding, amsComplete, amsAborted, amsError };
enum TActivityAbortState : std::int32_t { aasNone, aasRequested, aasInitiated, aasCompleting, aasComplete };
enum TActivityInProgressState : std::int32_t { apsNotStarted, apsIncomplete, apsComplete };

struct IInstrActivity;
using TInstrActivityMethod = std::function<void(IInstrActivity* activity)>;
// The exception that ended the activity, or none.
using TInstrEndActivityMethod = std::function<void(IInstrActivity* activity, std::exception_ptr e)>;

struct IInstrActivity : Rtl::IInterface {
    TN_INTERFACE(IInstrActivity, "{EDEA3CE7-8411-4055-BFF5-89D8B8F432E1}");
    virtual bool GetAborted() = 0;
    virtual bool GetAborting() = 0;
    virtual bool GetAbortOnException() = 0;
    virtual TActivityAbortState GetAbortState() = 0;
    virtual TInstrEndActivityMethod GetAfterEnd() = 0;
    virtual TInstrActivityMethod GetBeforeStart() = 0;
    virtual std::uint32_t GetElapsedTime() = 0;
    virtual TActivityInProgressState GetInProgressState() = 0;
    virtual bool GetIsActive() = 0;
    virtual std::string GetName() = 0;
    virtual bool GetRunAsMainActivity() = 0;
    virtual TActivityState GetState() = 0;
    virtual void Execute() = 0;
    virtual void InitiateAbort() = 0;
    virtual void RequestAbort() = 0;
    virtual void SetAbortOnException(bool value) = 0;
    virtual void SetAfterEnd(TInstrEndActivityMethod value) = 0;
    virtual void SetBeforeStart(TInstrActivityMethod value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetRunAsMainActivity(bool value) = 0;
};

struct IEMInstrumentSubClass : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentSubClass, "{C9E5EEE8-E4FF-4FC7-8830-1D8EFFEBF0DC}");
    virtual std::int32_t GetChannels() = 0;
    virtual std::int32_t GetMajorVersion() = 0;
    virtual std::int32_t GetMaxSamples() = 0;
    virtual std::int32_t GetMinorVersion() = 0;
    virtual std::string GetVersionString() = 0;
    virtual void SetChannels(std::int32_t value) = 0;
    virtual void SetMajorVersion(std::int32_t value) = 0;
    virtual void SetMaxSamples(std::int32_t value) = 0;
    virtual void SetMinorVersion(std::int32_t value) = 0;
    virtual double GetVersion() = 0;
    // The thread that carries out a run on this variant (an activity thread; owned by the caller).
    virtual BaseRuntime::TQblThread* CreateRunThread(Rtl::IInterface* runAccess) = 0;
};

struct IInstrLogSession : Rtl::IInterface {
    TN_INTERFACE(IInstrLogSession, "{2BE33DB6-306C-4C6B-9CBB-E39A1F52818E}");
    virtual void Start() = 0;
    virtual void Stop(bool saveChanges) = 0;
    virtual bool GetActive() = 0;
};

struct IEMComputer;
struct IEMInstrument;
struct IEMOperationLog;
struct IEMInstrumentErrorLog;
struct IEMSampleContainer;
using TInstrStateChangeMethod =
    std::function<void(IEMInstrument* sender, TEMInstrumentState oldState, TEMInstrumentState newState)>;
using TInstrStatusChangeMethod = std::function<void(IEMInstrument* sender)>;

// The stored instrument entity and the live handle of its connection.
struct IEMInstrument : Rtl::IInterface {
    TN_INTERFACE(IEMInstrument, "{3DA13391-32B8-458D-A864-F278F60C1D66}");
    virtual bool GetConnected() = 0;
    virtual std::string GetId() = 0;
    virtual void SetId(const std::string& value) = 0;
    virtual std::string GetInstrumentVersion() = 0;
    virtual void SetInstrumentVersion(const std::string& value) = 0;
    // EInstrument 9095 unless active.
    virtual void ActivityEnded(IInstrActivity* activity) = 0;
    // EInstrument 9096 unless disconnected; 9099 without a computer.
    virtual void Connect(IEMComputer* computer, BaseRuntime::IQblDispatcherThread* dispatcher, bool updateKnownInstrument,
                         bool asynchronous, bool ignoreErrors) = 0;
    // The sub-class found on the port (nil when the family identifies nothing there); EInstrument 9101 when
    // connected on another port.
    virtual Rtl::Intf<IEMInstrumentSubClass> DetectOnPort(const std::string& portName, std::string& id,
                                                          BaseRuntime::IQblDispatcherThread* dispatcher,
                                                          bool updateKnownInstrument) = 0;
    virtual void Disconnect(bool flag) = 0;
    virtual Rtl::Intf<IEMComputer> GetComputer() = 0;
    virtual Rtl::Intf<IInstrActivity> GetCurrentActivity() = 0;
    virtual bool GetDetectModeEnabled() = 0;
    virtual Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() = 0;
    virtual Rtl::Intf<IIOPort> GetIOPort() = 0;
    virtual std::string GetIOPortName() = 0;
    virtual bool GetIsReadyToRun() = 0;
    virtual bool GetIsReserved() = 0;
    virtual std::string GetLastConnectedComputer() = 0;
    virtual Rtl::Intf<IInstrLogSession> GetLogSession() = 0;
    virtual std::string GetReservedBy() = 0;
    virtual TEMInstrumentState GetState() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetSubClass() = 0;
    virtual bool GetSynchronousConnect() = 0;
    virtual bool HasHeartbeat() = 0;
    // ENoHeartbeat without one.
    virtual void Heartbeat() = 0;
    virtual void Release(std::uint32_t key) = 0;
    // A key that is never 0.
    virtual std::uint32_t Reserve(const std::string& by) = 0;
    virtual void SetDetectModeEnabled(bool value) = 0;
    virtual void SetIOPort(IIOPort* port) = 0;
    // EInstrument 9105 for another name while connected.
    virtual void SetIOPortName(const std::string& value) = 0;
    virtual void SetOnStateChange(TInstrStateChangeMethod value) = 0;
    virtual void SetOnStatusChange(TInstrStatusChangeMethod value) = 0;
    virtual void SetState(TEMInstrumentState value) = 0;
    virtual void SetSubClass(IEMInstrumentSubClass* value) = 0;
    virtual void SetSynchronousConnect(bool value) = 0;
    // EInstrument 9106 unless connected.
    virtual void StartActivity(IInstrActivity* activity) = 0;
    virtual std::string StatusAsStr() = 0;
    virtual void ValidateReadyToRun(bool& ready) = 0;
    virtual bool VerifyCorrectInstrument() = 0;
    virtual std::string GetErrorLogGUID() = 0;
    virtual std::string GetOperationLogGUID() = 0;

    // ---- The stored side, the logs, containers, threads and hooks of the families.
    // The model container of the instrument, made by the family on first use (nil in the base).
    virtual Rtl::Intf<BaseModel::IEMContainer> GetContainer() = 0;
    virtual Rtl::Intf<IEMSampleContainer> GetSampleContainer() = 0;
    virtual void AssignErrorLog(IEMInstrumentErrorLog* log, bool loaded) = 0;
    virtual void AssignOperationLog(IEMOperationLog* log) = 0;
    // The error log: loaded by its UID from the instrument's folder, else a new one of the family.
    virtual Rtl::Intf<IEMInstrumentErrorLog> GetErrorLog() = 0;
    // The operation log: loaded by its UID, else a new one (not marked modified).
    virtual Rtl::Intf<IEMOperationLog> GetOperationLog() = 0;
    // The thread that carries out a run on the sub-class (EInstrument 9097 without one); owned by the caller.
    virtual BaseRuntime::TQblThread* CreateRunThread(Rtl::IInterface* runAccess) = 0;
    // The self-test thread of the family; none in the base.
    virtual BaseRuntime::TQblThread* CreateSelfTestThread() = 0;
    virtual std::string GetBackUpExpID() = 0;
    virtual bool GetBackUpReady() = 0;
    virtual Rtl::Intf<IEMFilterList> GetEmissionFilters() = 0;
    virtual Rtl::Intf<IEMFilterList> GetExcitationFilters() = 0;
    virtual void SetEmissionFilters(IEMFilterList* value) = 0;
    virtual void SetExcitationFilters(IEMFilterList* value) = 0;
    virtual double GetLastCalibrationDate() = 0;
    virtual TInstrStateChangeMethod GetOnStateChange() = 0;
    virtual TInstrStatusChangeMethod GetOnStatusChange() = 0;
    // Another stored instrument of the same class with this id (EDuplicateInstrument is the caller's).
    virtual bool InstrumentIdAlreadyExists(BaseStore::IPersistenceMgr* mgr, Rtl::Intf<IEMInstrument>& other) = 0;
    virtual void RunFinished(Rtl::IInterface* run) = 0;
    virtual void RunStarting(Rtl::IInterface* run) = 0;
    virtual void SaveErrorLog(BaseStore::IPersistenceMgr* mgr) = 0;
    virtual void SaveOperationLog(BaseStore::IPersistenceMgr* mgr) = 0;
    virtual void SelfTest() = 0;
    virtual void UnableToCommunicate() = 0;
    // EInstrument 9109 when the instrument is not ready to run.
    virtual void CheckReadyToRun() = 0;
};

// The instrument whose communication a controller does.
struct IXRLInstrument : virtual IEMInstrument {
    TN_INTERFACE(IXRLInstrument, "{6C09078D-DCB3-41AF-9888-2EEFB9DAE86E}");
    virtual Rtl::Intf<intXRL::IController> GetController() = 0;
};

using TInstrExecuteConnectMethod =
    std::function<void(IEMComputer* computer, BaseRuntime::IQblDispatcherThread* dispatcher, bool updateKnownInstrument)>;

// The controller activity that runs an asynchronous connect of a controller-driven instrument.
struct IInstrConnectActivity : virtual intXRL::IControllerActivity {
    TN_INTERFACE(IInstrConnectActivity, "{4718B2C9-82D3-435A-8559-E27064A2FFE2}");
    virtual Rtl::Intf<IXRLInstrument> GetInstrument() = 0;
    virtual TInstrExecuteConnectMethod GetOnExecuteConnect() = 0;
    virtual void SetInstrument(IXRLInstrument* value) = 0;
    virtual void SetOnExecuteConnect(const TInstrExecuteConnectMethod& value) = 0;
};

struct IEMKnownInstrument : Rtl::IInterface {
    TN_INTERFACE(IEMKnownInstrument, "{3326A42C-8CE4-41AE-A010-4B886885E735}");
    virtual std::string GetID() = 0;
    virtual Rtl::Intf<IEMInstrument> GetInstrument() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetSubClass() = 0;
    virtual std::string GetIOPortName() = 0;
    virtual void SetID(const std::string& value) = 0;
    virtual void SetInstrument(IEMInstrument* value) = 0;
    virtual void SetSubClass(IEMInstrumentSubClass* value) = 0;
    virtual void SetIOPortName(const std::string& value) = 0;
};

struct IEMKnownInstrumentList : Rtl::IInterface {
    TN_INTERFACE(IEMKnownInstrumentList, "{854C2EEC-1F32-4552-82DB-C2B6E2C0A0CE}");
    // The first entry whose id is exactly this one; nil when none.
    virtual Rtl::Intf<IEMKnownInstrument> ById(const std::string& id) = 0;
    virtual Rtl::Intf<IEMKnownInstrument> GetKnownItems(std::int32_t index) = 0;
    virtual void SetKnownItems(std::int32_t index, IEMKnownInstrument* item) = 0;
};

struct IEMComputer : Rtl::IInterface {
    TN_INTERFACE(IEMComputer, "{E951D389-6954-486D-9C0D-EA469244BBBD}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    // Nil for an empty id; otherwise the entry of that id, made and added when there is none.
    virtual Rtl::Intf<IEMKnownInstrument> AcquireKnownInstrument(const std::string& id) = 0;
    // The entry of the instrument's id, refreshed from the instrument; nil for nil.
    virtual Rtl::Intf<IEMKnownInstrument> AcquireKnownInstrument(IEMInstrument* instrument) = 0;
    virtual void AddIOPort(IIOPort* port) = 0;
    virtual Rtl::Intf<IEMKnownInstrument> GetActiveKnownInstrument() = 0;
    virtual std::int32_t GetIOPortCount() = 0;
    virtual void GetIOPortList(Rtl::TStrings* list) = 0;
    virtual Rtl::Intf<IIOPort> GetIOPorts(std::int32_t index) = 0;
    // The first non-loopback IPv4 address of the machine, else "127.0.0.1".
    virtual std::string GetIPAddress() = 0;
    virtual Rtl::Intf<IEMKnownInstrumentList> GetKnownInstruments() = 0;
    // The last listed port of exactly that name; nil when none.
    virtual Rtl::Intf<IIOPort> GetPortByName(const std::string& name) = 0;
    virtual void SetActiveKnownInstrument(IEMKnownInstrument* value) = 0;
};

struct IEMInstrumentDetector : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentDetector, "{1118CE8B-E1E8-4648-A355-0F21BD90C6F6}");
    virtual std::int32_t GetPriority() = 0;
    virtual void SetPriority(std::int32_t value) = 0;
    virtual bool SupportsSubClass(IEMInstrumentSubClass* subClass) = 0;
    // Whether an instrument of the family answers on the port: its id and sub-class then. EInstrument 9110 when
    // the computer's port of that name is open elsewhere; identification failures give false.
    virtual bool Detect(Rtl::Intf<IEMInstrumentSubClass>& subClass, const std::string& portName,
                        BaseRuntime::IQblDispatcherThread* dispatcher, std::string& id) = 0;
};

// ---- The instrument manager service ("KORAL_Instrument_Mgr")

struct IEMInstrumentList;

using TInstStateChangeMethod = Rtl::TMethod<void(IEMInstrument* instrument)>;
using TGetDispatcherMethod = std::function<Rtl::Intf<BaseRuntime::IQblDispatcherThread>()>;
// A connected instrument holds backed-up run data of a stored experiment (an IEMExperiment of the model).
using TRecoverData = std::function<void(Rtl::IInterface* experiment, IEMKnownInstrument* known)>;
// A connected instrument holds backed-up run data that no stored experiment matches.
using TInstrWarnExpRunning = std::function<void(IEMInstrument* instrument, bool& reply)>;
enum TIfAlreadyConnected : std::uint8_t { iacAccept, iacError };
using TInstrumentSubClassArray = std::vector<Rtl::Intf<IEMInstrumentSubClass>>;

struct IInstrumentManager : BaseRuntime::IService {
    TN_INTERFACE(IInstrumentManager, "{227710AE-5329-4BD5-9744-AD6B5E5EA283}");
    virtual void AddDetector(IEMInstrumentDetector* detector) = 0;
    // The handler's index; -1 for an unassigned handler.
    virtual std::int32_t AddInstStateChgHandler(const TInstStateChangeMethod& handler) = 0;
    virtual std::int32_t AddActiveInstChgHandler(const TInstStateChangeMethod& handler) = 0;
    virtual std::int32_t AddInstStatusChgHandler(const TInstStateChangeMethod& handler) = 0;
    virtual void AfterStartRun(Rtl::IInterface* run) = 0;
    // EInstrumentBusy 9124 while an instrument runs an activity.
    virtual void BeforeStartRun(Rtl::IInterface* run) = 0;
    virtual void ConnectActiveInstrument() = 0;
    virtual void CreateListOfDetectedInstrumentIds(BaseRuntime::IQblDispatcherThread* dispatcher,
                                                   Rtl::TStrings* ids) = 0;
    virtual void DetachInstruments() = 0;
    virtual bool DetectInstrumentOnPort(const std::string& portName, IEMInstrumentSubClass* subClass,
                                        BaseRuntime::IQblDispatcherThread* dispatcher,
                                        TIfAlreadyConnected ifAlreadyConnected,
                                        Rtl::Intf<IEMInstrumentSubClass>& subClassFound, std::string& id) = 0;
    virtual std::int32_t GetActiveCount() = 0;
    virtual Rtl::Intf<IEMInstrument> GetActiveInstrument() = 0;
    virtual bool GetAutoConnectActiveInstrument() = 0;
    virtual Rtl::Intf<IEMComputer> GetComputer() = 0;
    virtual Rtl::Intf<IEMInstrumentList> GetConnectedInstruments() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetDefInstrumentSubClass() = 0;
    virtual Rtl::Intf<BaseModel::IEMList> GetInstrumentDetectorChain() = 0;
    virtual Rtl::Intf<BaseModel::IEMList> GetInstrumentSubClasses() = 0;
    virtual bool GetRunStarting() = 0;
    virtual bool GetUserIsProvidingInstrSubClass() = 0;
    virtual void InstrumentConnected(IEMInstrument* instrument) = 0;
    virtual void InstrumentDisconnected(IEMInstrument* instrument) = 0;
    virtual void NotifyInstStateChg(IEMInstrument* instrument) = 0;
    // The stored instrument of that id, or nil; query failures are only traced.
    virtual Rtl::Intf<IEMInstrument> QueryForInstrument(BaseStore::IPersistenceMgr* mgr, const std::string& id) = 0;
    virtual std::int32_t RemoveInstStateChgHandler(const TInstStateChangeMethod& handler) = 0;
    virtual std::int32_t RemoveActiveInstChgHandler(const TInstStateChangeMethod& handler) = 0;
    virtual std::int32_t RemoveInstStatusChgHandler(const TInstStateChangeMethod& handler) = 0;
    virtual void SetActiveInstrument(IEMInstrument* instrument) = 0;
    virtual void SetAutoConnectActiveInstrument(bool value) = 0;
    virtual void SetDefInstrumentSubClass(IEMInstrumentSubClass* value) = 0;
    virtual void SetOnGetDispatcher(TGetDispatcherMethod value) = 0;
    virtual TInstrumentSubClassArray SubClassesForChannel(std::int32_t channels) = 0;
    // Detection through an instrument object: its port when a connected instrument holds it, then a connect of
    // the instrument itself (left connected with keepConnected), then the detector chain. EInstrument 9127
    // without an instrument.
    virtual bool DetectInstrumentOnPort(IEMInstrument* instrument, BaseRuntime::IQblDispatcherThread* dispatcher,
                                        TIfAlreadyConnected ifAlreadyConnected, bool keepConnected,
                                        Rtl::Intf<IEMInstrumentSubClass>& subClassFound, std::string& id) = 0;
    // Whether the known instrument is where the computer remembers it; validated is the entry updated.
    virtual bool ValidateKnownInstrument(IEMKnownInstrument* known, Rtl::Intf<IEMKnownInstrument>& validated,
                                         BaseRuntime::IQblDispatcherThread* dispatcher) = 0;
    virtual Rtl::Intf<intXRL::IHostEnv> GetHostEnv() = 0;
    virtual bool GetDetectingInstrument() = 0;
    virtual void SetDetectingInstrument(bool value) = 0;
    virtual TGetDispatcherMethod GetOnGetDispatcher() = 0;
    virtual void SetRunStarting(bool value) = 0;
    // Replaces the detector chain.
    virtual void SetInstrumentDetectorChain(BaseModel::IEMList* value) = 0;
    // Backed-up run data found on the active instrument once it is connected.
    virtual TRecoverData GetonRecoverData() = 0;
    virtual void SetonRecoverData(TRecoverData value) = 0;
    virtual TInstrWarnExpRunning GetonWarnExpRunning() = 0;
    virtual void SetonWarnExpRunning(TInstrWarnExpRunning value) = 0;
};

// Whether a policy object may be applied to an object (a run asks its program list).
struct IPolicyValidation : Rtl::IInterface {
    TN_INTERFACE(IPolicyValidation, "{1343841E-3820-4884-A3C0-8C81C5E931A6}");
    virtual bool IsValidPolicy(Rtl::IInterface* policy) = 0;
};

// What a run keeps of an instrument search: what to look for first and what a search found.
struct IInstrumentFinder : Rtl::IInterface {
    TN_INTERFACE(IInstrumentFinder, "{87EFFC99-BAA3-46AA-943E-6131390F3563}");
    // False here: a derived finder searches and fills the found values.
    virtual bool Execute() = 0;
    virtual std::string GetDefaultId() = 0;
    virtual std::string GetDefaultIOPortName() = 0;
    virtual std::string GetDefaultName() = 0;
    virtual std::string GetDetectedId() = 0;
    virtual std::string GetFoundId() = 0;
    virtual std::string GetFoundIOPortName() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetFoundSubClass() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetDefaultSubClass() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetDetectedSubClass() = 0;
    virtual TInstrumentSubClassArray GetSubClasses() = 0;
    virtual void SetDefaultId(const std::string& value) = 0;
    virtual void SetDefaultIOPortName(const std::string& value) = 0;
    virtual void SetDefaultName(const std::string& value) = 0;
    virtual void SetDefaultSubClass(IEMInstrumentSubClass* value) = 0;
    virtual void SetDetectedId(const std::string& value) = 0;
    virtual void SetDetectedSubClass(IEMInstrumentSubClass* value) = 0;
    virtual void SetSubClasses(const TInstrumentSubClassArray& value) = 0;
};

// Whether the manager service runs, and the running manager (EInstrument 9009 when it does not).
bool InstrumentServiceIsLoaded();
Rtl::Intf<IInstrumentManager> InstrumentManager();
extern Rtl::Intf<IInstrumentManager> InstrumentServiceImplementor;

struct IEMCommLog;

struct IEMOperationLogItem : Rtl::IInterface {
    TN_INTERFACE(IEMOperationLogItem, "{1A7CDFA1-38FC-4426-9D28-006A4CC2B889}");
    virtual Rtl::Intf<IEMCommLog> GetCommLog() = 0;
    virtual Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() = 0;
    virtual std::string GetExperimentName() = 0;
    virtual std::int32_t GetSamples() = 0;
    virtual std::string GetUser() = 0;
    virtual void SetCommLog(IEMCommLog* value) = 0;
    virtual void SetDateTime(BaseRuntime::ItcDateTime* value) = 0;
    virtual void SetExperimentName(const std::string& value) = 0;
    virtual void SetSamples(std::int32_t value) = 0;
    virtual void SetUser(const std::string& value) = 0;
    virtual std::string GetExperimentObjectId() = 0;
    virtual void SetExperimentObjectId(const std::string& value) = 0;
};

struct IEMOperationLog : Rtl::IInterface {
    TN_INTERFACE(IEMOperationLog, "{8D51CD01-40DF-4B65-A766-6E8771A38A7D}");
    // EInstrument 9111 on an empty log.
    virtual void Activate() = 0;
    // EInstrument 9112 while an item is active.
    virtual Rtl::Intf<IEMOperationLogItem> Append(bool activate) = 0;
    virtual void Deactivate() = 0;
    virtual Rtl::Intf<IEMOperationLogItem> GetActiveLog() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual bool GetIsActive() = 0;
    virtual Rtl::Intf<IEMOperationLogItem> GetItems(std::int32_t index) = 0;
    // Nil on an empty log.
    virtual Rtl::Intf<IEMOperationLogItem> RemoveOldest() = 0;
};

struct IEMInstrumentError : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentError, "{3BE51224-C6A4-4BBD-96BD-5B9D40FD8C44}");
    virtual Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() = 0;
    virtual std::int32_t GetError() = 0;
    virtual std::string GetMsg() = 0;
    virtual std::string GetRemark() = 0;
    virtual void SetDateTime(BaseRuntime::ItcDateTime* value) = 0;
    virtual void SetError(std::int32_t value) = 0;
    virtual void SetMsg(const std::string& value) = 0;
};

struct IEMInstrumentErrorLog : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentErrorLog, "{CF3065F7-2AB2-4203-95C4-0211CBFA2E60}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IEMInstrumentError> GetItems(std::int32_t index) = 0;
    virtual Rtl::Intf<BaseModel::IEMList> GetList() = 0;
    virtual void Log(std::int32_t error, double dateTime, const std::string& msg) = 0;
    virtual void StartReading() = 0;
    virtual void StartWriting() = 0;
    virtual void StopReading() = 0;
    virtual void StopWriting() = 0;
};

enum TCommSender : std::uint8_t { csComputer = 0, csInstrument = 1 };
using TCommSenderStrings = std::array<std::string, 2>;

// A performance-counter reading and the date-time it was taken at.
struct TTimingData {
    std::int64_t Counter = 0;
    double StartTime = 0;
};

// The performance counter: CLOCK_MONOTONIC in nanoseconds, and its frequency (counts per second).
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

// What the entries of one communication log share: the display text of each sender.
class TEMCommLogData : public Rtl::TObject {
    TN_CLASS(TEMCommLogData, Rtl::TObject)
public:
    TCommSenderStrings SenderStrings;
};

// An entry of version-1 data: one model object per entry.
struct IEMCommItem : Rtl::IInterface {
    TN_INTERFACE(IEMCommItem, "{D43CEA7A-5D12-4B3C-AE05-36C5321858A9}");
    virtual Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() = 0;
    virtual std::string GetRemark() = 0;
    virtual std::string GetSender() = 0;
    virtual void SetDateTime(BaseRuntime::ItcDateTime* value) = 0;
    virtual void SetSender(const std::string& value) = 0;
};

// One entry of a communication log, kept inline in the log's item array. A family's record class adds its
// fields after these and streams them after the base's.
class TCommItem2 : public BaseRuntime::TEmbeddedObject {
    TN_EMBEDDED_CLASS(TCommItem2, BaseRuntime::TEmbeddedObject)
public:
    // The bytes a record of this class takes at least in the entry block.
    static constexpr std::int32_t BaseRecordSize = 9;

    TCommItem2() = default;
    TCommItem2(TCommItem2&&) noexcept = default;

    void Assign(BaseRuntime::TEmbeddedObject* source) override;
    // Raises the stream's read error when the stream ends inside the record.
    virtual void LoadFromStream(TEMCommLogData* logData, Rtl::TStream* stream);
    virtual void SaveToStream(TEMCommLogData* logData, Rtl::TStream* stream);
    virtual void UpgradeFromVersion1(TEMCommLogData* logData, IEMCommItem* oldItem);

    void Init(TEMCommLogData* logData, double dateTime, TCommSender sender);
    std::string GetSender() const;

    TEMCommLogData* LogData = nullptr;
    TCommSender Sender = csComputer;
    double DateTime = 0;
};

struct IEMCommLog : Rtl::IInterface {
    TN_INTERFACE(IEMCommLog, "{BE4280E6-EA0A-4181-8E37-F9D382614FD1}");
    virtual TCommItem2* Add() = 0;
    virtual void InitTimingData(const TTimingData& timing) = 0;
    virtual void StartReading() = 0;
    virtual void StartWriting() = 0;
    virtual void StopReading() = 0;
    virtual void StopWriting() = 0;
    virtual std::int32_t GetCapacity() = 0;
    virtual std::int32_t GetCount() = 0;
    virtual std::int32_t GetGrowthFactor() = 0;
    virtual Rtl::TClass GetItemClass() = 0;
    virtual TCommItem2* GetItems(std::int32_t index) = 0;
    virtual bool GetRelativeTimeStamps() = 0;
    virtual double GetStartTime() = 0;
    virtual bool GetUpgradingFromVersion1() = 0;
    virtual void SetCapacity(std::int32_t value) = 0;
    virtual void SetCount(std::int32_t value) = 0;
    virtual void SetGrowthFactor(std::int32_t value) = 0;
    virtual void SetItemClass(Rtl::TClass value) = 0;
    virtual void SetUpgradingFromVersion1(bool value) = 0;
};

// The instrument's own sample position (the model's sample editor has a different one).
struct IEMSamplePosition : Rtl::IInterface {
    TN_INTERFACE(IEMSamplePosition, "{A4C7E3B1-8B28-4E7A-9995-DFC34FAA6ECF}");
    virtual Rtl::Intf<Rtl::IInterface> GetSample() = 0;
    virtual void SetSample(Rtl::IInterface* sample) = 0;
    virtual bool GetFilled() = 0;
};

struct IEMSampleContainer : Rtl::IInterface {
    TN_INTERFACE(IEMSampleContainer, "{B4388711-0CF5-41F0-82A3-9CB128DB86D8}");
    virtual Rtl::Intf<IEMSamplePosition> GetContainerItems(std::int32_t index) = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual std::uint8_t GetFilledPositions(std::int32_t index) = 0;
    virtual void SetFilledPositions(std::int32_t index, std::int32_t value) = 0;
    virtual void SetSampleCount(std::int32_t count) = 0;
};

struct IEMInstrumentList : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentList, "{8F84DF07-9DD2-4852-AA2E-A4DDDAF10BA2}");
    virtual Rtl::Intf<IEMInstrument> GetInstrumentItems(std::int32_t index) = 0;
    virtual void SetInstrumentItems(std::int32_t index, IEMInstrument* instrument) = 0;
};

struct IEMInstrumentArticle : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentArticle, "{FA061B61-F431-437F-B560-F0FDDC73CE5E}");
    virtual Rtl::Intf<IEMInstrument> GetInstrument() = 0;
    virtual void SetInstrument(IEMInstrument* value) = 0;
};

struct IEMInstrumentListArticle : Rtl::IInterface {
    TN_INTERFACE(IEMInstrumentListArticle, "{EBF9C682-48FE-484B-9580-6CF1068BC7B5}");
    virtual BaseModel::TModificationType GetModificationType() = 0;
    virtual void SetModificationType(BaseModel::TModificationType value) = 0;
};

// ---- Instrument events: made on a producer thread, queued on a dispatcher thread and published on the main
// thread as "ART_DISPATCHER_EVENT" of their author.

inline constexpr const char* AUT_INSTRUMENT = "AUT_INSTRUMENT";

class TEMInstrumentEventObject : public BaseModel::TEMNelkoPublishEventObject {
    TN_CLASS(TEMInstrumentEventObject, BaseModel::TEMNelkoPublishEventObject)
public:
    explicit TEMInstrumentEventObject(BaseRuntime::IIntfPersistent* sender)
        : TEMNelkoPublishEventObject(AUT_INSTRUMENT), Sender(sender) {}
    Rtl::Intf<BaseRuntime::IIntfPersistent> Sender;
};

class TEMRunStateEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TEMRunStateEventObject, TEMInstrumentEventObject)
public:
    explicit TEMRunStateEventObject(TEMRunState runState)
        : TEMInstrumentEventObject(nullptr), RunState(runState) {}
    TEMRunState RunState;
};

class TEMTemperatureEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TEMTemperatureEventObject, TEMInstrumentEventObject)
public:
    TEMTemperatureEventObject(BaseRuntime::IIntfPersistent* sender, std::string eventCode, double temperature)
        : TEMInstrumentEventObject(sender), Temperature(temperature), EventCode(std::move(eventCode)) {}
    double Temperature;
    std::string EventCode;
};

using TCursor = std::int16_t;
class TEMCursorEvent : public TEMInstrumentEventObject {
    TN_CLASS(TEMCursorEvent, TEMInstrumentEventObject)
public:
    explicit TEMCursorEvent(TCursor cursor) : TEMInstrumentEventObject(nullptr), Cursor(cursor) {}
    TCursor Cursor;
};

class TEMFirmwareStatusEventObject : public BaseModel::TEMNelkoPublishEventObject {
    TN_CLASS(TEMFirmwareStatusEventObject, BaseModel::TEMNelkoPublishEventObject)
public:
    TEMFirmwareStatusEventObject(const std::string& author, intXRL::TFirmwareLoadStage stage, std::int32_t position,
                                 std::int32_t total, std::string title, std::string subject, std::string status)
        : TEMNelkoPublishEventObject(author), Status(std::move(status)), Position(position), Total(total),
          Stage(stage), Subject(std::move(subject)), Title(std::move(title)) {}
    TEMFirmwareStatusEventObject(const std::string& author, intXRL::TFirmwareLoadStage stage, std::int32_t position,
                                 std::int32_t total, std::string status)
        : TEMFirmwareStatusEventObject(author, stage, position, total, {}, {}, std::move(status)) {}
    std::string Status;
    std::int32_t Position, Total;
    intXRL::TFirmwareLoadStage Stage;
    std::string Subject, Title;
};

// An application event with the technical text of an instrument's report.
struct INelkoInstrEvent : Rtl::IInterface {
    TN_INTERFACE(INelkoInstrEvent, "{26DB51FD-FB1A-4367-BD64-B03E13389264}");
    virtual std::string GetTechnicalMsg() = 0;
    virtual void SetTechnicalMsg(const std::string& value) = 0;
};

class TNelkoInstrEvent : public BaseRuntime::TNelkoAppEvent, public INelkoInstrEvent {
    TN_CLASS(TNelkoInstrEvent, BaseRuntime::TNelkoAppEvent, INelkoInstrEvent)
    TN_FORWARD_IINTERFACE(BaseRuntime::TNelkoAppEvent)
public:
    std::string GetTechnicalMsg() override { return FTechnicalMsg; }
    void SetTechnicalMsg(const std::string& value) override {
        if (value != FTechnicalMsg) FTechnicalMsg = value;
    }

protected:
    void DoWriteToXML(BaseRuntime::TQblXMLWriter* writer) override;

private:
    std::string FTechnicalMsg;
};

struct IInstrumentMessageArticle : Rtl::IInterface {
    TN_INTERFACE(IInstrumentMessageArticle, "{D20FB8BF-630F-4D94-884B-0E3347F98ED5}");
    virtual std::string GetMessage() = 0;
    virtual Rtl::Intf<IEMInstrument> GetInstrument() = 0;
};

class TInstrumentMessageArticle : public BaseRuntime::TPubArticle, public IInstrumentMessageArticle {
    TN_CLASS(TInstrumentMessageArticle, BaseRuntime::TPubArticle, IInstrumentMessageArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    TInstrumentMessageArticle() = default;
    TInstrumentMessageArticle(const std::string& author, const std::string& articleName, std::string message,
                              IEMInstrument* instrument)
        : TPubArticle(author, articleName, 0), Message(std::move(message)), Instrument(instrument) {}
    std::string GetMessage() override { return Message; }
    Rtl::Intf<IEMInstrument> GetInstrument() override { return Instrument; }
    std::string Message;
    Rtl::Intf<IEMInstrument> Instrument;
};

// The run-state texts ("Not started yet", ...), as the integer-constant mapping of TEMRunState registers them
// while the library is loaded.
Rtl::PTypeInfo TEMRunStateTypeInfo();
extern const char* const RunStateTexts[5];

// ---- The run protocol's program list and protocol, the run, its events and articles

struct IEMRunProgramList : virtual BaseModel::IBaseRunProgramList {
    TN_INTERFACE(IEMRunProgramList, "{F6F41063-9D85-4147-AF70-AE52C9BFEA76}");
    // The operations of the model's program list beyond those its base interface carries.
    virtual Rtl::Intf<BaseModel::IEMRunProgram> CreateProgram() = 0;
    virtual std::int32_t LastCCProgram() = 0;
    virtual Rtl::TStrings* GetAnalysisModes() = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual Rtl::Intf<BaseModel::IDetectionFormatList> GetDetectionFormats() = 0;
    virtual Rtl::Intf<IEMInstrumentSubClass> GetInstrumentSubClass() = 0;
    virtual std::int32_t GetMaxPossibleSamples() = 0;
    virtual Rtl::Intf<BaseModel::IEMRunProgram> GetPrograms(std::int32_t index) = 0;
    virtual void InitializeNew(Rtl::IInterface* instrument) = 0;
    virtual bool IsModifiedFormat(BaseModel::IDetectionFormat* format) = 0;
    virtual void SetChannelCount(std::int32_t value) = 0;
    virtual void SetInstrumentSubClass(IEMInstrumentSubClass* value) = 0;
    virtual double MaxRampRate(std::int32_t programIndex, std::int32_t segmentIndex) = 0;
    virtual double OvershootDelay(std::int32_t programIndex, std::int32_t segmentIndex) = 0;
    // Its own operations.
    virtual bool IsTempGoingDown(std::int32_t programIndex, std::int32_t segmentIndex) = 0;
    virtual std::int32_t EstimateAcquisitionCount(const std::vector<std::int32_t>& samples) = 0;
    virtual BaseModel::TXYDynArray GetAcquisitionsPreview(const std::vector<std::int32_t>& samples) = 0;
    virtual std::int32_t GetMaxPositionsToSeek() = 0;
    virtual BaseModel::TXYDynArray GetTemperaturePreview(const std::vector<std::int32_t>& samples) = 0;
    virtual void SetMaxPositionsToSeek(std::int32_t value) = 0;
};

struct IEMRunProtocol : virtual BaseModel::IBaseRunProtocol {
    TN_INTERFACE(IEMRunProtocol, "{C0690830-2958-4883-AD7A-E5C685B352F6}");
    virtual std::int32_t GetChannelCount() = 0;
    virtual void InitializeNew(Rtl::IInterface* instrument) = 0;
    virtual void SetChannelCount(std::int32_t value) = 0;
    virtual void AssignSampleCount(std::int32_t count) = 0;
    // The experiment (its IEMExperiment) that holds the protocol; not counted.
    virtual Rtl::IInterface* GetExperiment() = 0;
    virtual void SetExperiment(Rtl::IInterface* value) = 0;
};

// What PrepareInstrument prepares for.
enum TRunPrepareForType : std::int32_t { pfRun, pfSelftest, pfOther };

// The kinds of run events, in the order the run's receivers know them.
enum TEMRunEventType : std::int32_t {
    retStart, retAcquisition, retAbort, retComplete, retError, retMessage, retSegment, retSampleAcquisition,
    retStartCycling, retAborting, retAdditionalCycles, retEndProgram
};

// The payload of a run event: a plain block of 224 bytes, copied by value wherever it travels. The layouts the
// receivers rely on: retStart, retAbort, retComplete, retError: bytes 0-7 the run's start or end time;
// retAcquisition: 0-7 elapsed time, 8-15 temperature (doubles); retSampleAcquisition: 0-3 the acquisition-table
// index; retAborting: all zero.
struct alignas(8) TEMRunEventData {
    std::uint8_t Bytes[224] = {};
    template <class T>
    T Get(std::size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, Bytes + offset, sizeof(T));
        return value;
    }
    template <class T>
    void Set(std::size_t offset, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(Bytes + offset, &value, sizeof(T));
    }
};
static_assert(sizeof(TEMRunEventData) == 224 && alignof(TEMRunEventData) == 8);

struct IEMRun;
// Receives the run's events on the main thread.
using TEMRunEvent = std::function<void(IEMRun* run, TEMRunEventType type, TEMRunEventData& data)>;
using TEMRunMethod = std::function<void(IEMRun* run)>;

struct IRunFinishedListener : Rtl::IInterface {
    TN_INTERFACE(IRunFinishedListener, "{A8B73C64-2B12-4DDC-BC81-FC6EE0C23353}");
    virtual void RunFinished(IEMRun* run) = 0;
};

// The instrument model's run. The operations the activity threads, the events and the families use; the run
// object answers the model's interfaces of its bases too.
struct IEMRun : virtual BaseModel::IBaseRun {
    TN_INTERFACE(IEMRun, "{EB660225-4CCC-4E81-9377-FD854B3946B3}");
    virtual void Abort() = 0;
    virtual void AddRunFinishedListener(IRunFinishedListener* listener) = 0;
    virtual void RemoveRunFinishedListener(IRunFinishedListener* listener) = 0;
    virtual TEMRunEvent GetOnRunEvent() = 0;
    virtual void SetOnRunEvent(TEMRunEvent value) = 0;
    virtual std::int32_t GetCompletedProgramNo() = 0;
    virtual void SetCompletedProgramNo(std::int32_t value) = 0;
    // Queues the event at the run's dispatcher (ERun without one).
    virtual void PublishEvent(TEMRunEventType type, const TEMRunEventData& data) = 0;
    virtual void UpdateInstrumentCalibrationDate() = 0;
    virtual Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetRunDispatcher() = 0;
    virtual void SetRunDispatcher(BaseRuntime::IQblDispatcherThread* value) = 0;
    virtual TEMRunState GetState() override = 0;
    virtual void SetState(TEMRunState value) = 0;
    virtual double GetStartTime() = 0;
    virtual void SetStartTime(double value) = 0;
    virtual double GetEndTime() = 0;
    virtual void SetEndTime(double value) = 0;
    virtual bool GetRunning() = 0;
    virtual bool GetRestartable() = 0;
    // Recalculates the colour compensations of the run's experiment after the run (the last first); one that
    // cannot be calculated is deleted and reported silently (9218).
    virtual void RecalculateColorCompensations() = 0;
    // Ends the run: nine steps, each on its own; ERun 9035 lists the ones that failed.
    virtual void Finish() = 0;
    virtual Rtl::Intf<IEMInstrument> GetInstrument() = 0;
    virtual void SetInstrument(IEMInstrument* value) = 0;
    virtual bool ValidateProtocol(Rtl::TStrings* errors) = 0;
    // Waits, serving the main loop, while the run has not started and its thread runs (ERun 9056 after the time).
    virtual void WaitForRunThreadStart(std::uint32_t timeoutMs) = 0;
};

// Articles of a run, published by the application's run-event handler with the author "AUT_RUN".
struct IEMBaseRunArticle : Rtl::IInterface {
    TN_INTERFACE(IEMBaseRunArticle, "{6B89964D-2060-44D5-B552-33D57B093326}");
    virtual Rtl::Intf<IEMRun> GetRun() = 0;
    virtual void SetRun(IEMRun* value) = 0;
};
struct IEMRunArticle : virtual IEMBaseRunArticle {
    TN_INTERFACE(IEMRunArticle, "{7527F9D7-D3B8-4A71-BBEC-27A16AF32190}");
    virtual TEMRunEventType GetEventType() = 0;
    virtual void SetEventType(TEMRunEventType value) = 0;
    virtual TEMRunEventData GetEventData() = 0;
    virtual void SetEventData(const TEMRunEventData& value) = 0;
};
struct IEMRunAcquisitionArticle : virtual IEMBaseRunArticle {
    TN_INTERFACE(IEMRunAcquisitionArticle, "{8FC08AE7-267D-4F5E-97EE-36BFA8BEA2B8}");
    virtual double GetElapsedTime() = 0;
    virtual double GetTemperature() = 0;
    virtual void SetElapsedTime(double value) = 0;
    virtual void SetTemperature(double value) = 0;
};
struct IEMRunSampleAcqArticle : virtual IEMBaseRunArticle {
    TN_INTERFACE(IEMRunSampleAcqArticle, "{D2013866-AE15-4FBF-8F92-2C0E5DB33A8B}");
    virtual std::int32_t GetAcqTblIndex() = 0;
    virtual void SetAcqTblIndex(std::int32_t value) = 0;
};

} // namespace DeviceModel::intZDInstrument
