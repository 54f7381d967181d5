#pragma once
// What the service packages agree on without knowing one another: alarm severities, actions and records, the
// exception that carries an alarm number, the base of every service instance, the abstract services that
// concrete packages register by class name, the start-up exceptions and the factory that creates a registered
// class by its name.

#include "objectserver/store/tcDatabase.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ServiceDefinitions {

class TDetection;
class TCounters;

enum class TSeverity : std::uint8_t { Error = 0, Warning = 1, Info = 2 };

enum TAlarmActionItem : std::uint8_t {
    actShowMsgBox = 0,
    actShowAdditionalText = 1,
    actSoundBeep = 2,
    actAnalyzerLampOn = 3,
    actAnalyzerLampFlash = 4
};
// One byte wide: bit n is action n (1 the message box, 2 the additional text, 3 both).
using TAlarmAction = Rtl::TSet<TAlarmActionItem>;

using TWideStringArray = std::vector<std::string>;

// One raised alarm, owned by the alarm manager.
class TAlarm : public Rtl::TPersistent {
    TN_CLASS(TAlarm, Rtl::TPersistent)
public:
    std::uint32_t Number = 0;
    Rtl::TDateTime TimeStamp = 0;
    TSeverity Severity = TSeverity::Error;
    std::string AdditionalText;
    std::string Source;
    std::string Text;
    bool Confirmed = false;
};

// An exception that carries an alarm number; its message is the number in decimal digits.
class BaseException : public Rtl::Exception {
public:
    // Sender: "<class> (<name>)" for a component, the class name for another object, empty for none.
    BaseException(const Rtl::TObject* sender, std::uint32_t errorNo, const std::vector<std::string>& params,
                  std::string additionalText);
    BaseException(std::string senderName, std::uint32_t errorNo, const std::vector<std::string>& params,
                  std::string additionalText);
    const char* ClassName() const override { return "BaseException"; }
    void SetParams(const std::vector<std::string>& params);

    std::uint32_t ErrorNo = 0;
    TWideStringArray Params;
    std::string AdditionalText;
    std::string Sender;
};

TN_DECLARE_EXCEPTION(ELoadPackage, Rtl::Exception);
TN_DECLARE_EXCEPTION(EUnloadPackage, Rtl::Exception);
TN_DECLARE_EXCEPTION(EVersionCheckFailed, Rtl::Exception);
TN_DECLARE_EXCEPTION(EApplicationFrameworkStartupFailed, Rtl::Exception);
TN_DECLARE_EXCEPTION(ENoInstanceFound, Rtl::Exception);
TN_DECLARE_EXCEPTION(EDBExceptionQS, Rtl::Exception);
TN_DECLARE_EXCEPTION(EDBConnectionExceptionQS, EDBExceptionQS);
TN_DECLARE_EXCEPTION(EDBFileExceptionQS, EDBExceptionQS);
TN_DECLARE_EXCEPTION(EDBBLExceptionQS, EDBExceptionQS);
TN_DECLARE_EXCEPTION(EDBSQLExceptionQS, EDBExceptionQS);
TN_DECLARE_EXCEPTION(EDBLockExceptionQS, EDBExceptionQS);
TN_DECLARE_EXCEPTION(EDBScriptExceptionQS, EDBExceptionQS);
TN_DECLARE_EXCEPTION(EDBStatementExceptionQS, EDBExceptionQS);

// Message-dialog types, buttons (a set is a bit mask of the ordinals) and the modal results hosts compare with.
enum TMsgDlgType : std::uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };
enum TMsgDlgBtn : std::uint8_t {
    mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6, mbAll = 7,
    mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10
};
using TMsgDlgButtons = Rtl::TSet<TMsgDlgBtn>;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;

// Event types: operations of one object.
using TTraceEvent = Rtl::TMethod<void(int msgClass, int msgType, int traceLevel, Rtl::TDateTime timeStamp, int traceId)>;
using TErrorEvent = Rtl::TMethod<void(Rtl::TObject* sender, const std::string& errorMsg, const std::string& additionalText,
                                      const std::string& provider, const std::vector<std::string>& parameter)>;
using TErrorExtEvent = Rtl::TMethod<void(int msg, const std::vector<std::string>& params, TSeverity severity,
                                         TMsgDlgButtons btnTypes)>;
using TOnExceptionQS = Rtl::TMethod<void(const std::exception& e)>;
using TGlobalEvent = Rtl::TMethod<void(const std::string& eventName, Rtl::TObject* sender)>;
using TOnShowAlarmDialog = Rtl::TMethod<int(Rtl::TObject* sender, const std::string& msg, TMsgDlgType msgDlgType,
                                            TMsgDlgButtons btnTypes)>;

// Instrument status (the instrument status service).
enum TInstrumentState : std::uint8_t {
    istNotDef, istRnD, istFailure, istInitialize, istCleanUp, istWaitForMaintenance, istStandby, istRunning,
    istStopped, istService, istPrepareForRun
};
enum TInstrumentConnectionState : std::uint8_t { icsNotDef, icsOffLine, icsOnLine };
enum TInstrumentScannerState : std::uint8_t { SSUnused, SSUndefined, SSReady, SSContinuous };
enum TInstrumentLampState : std::uint8_t { LAUnused, LAUndefined, LAFailure, LAOff, LAWarmup, LAOn };
enum TInstrumentLoadingState : std::uint8_t {
    LOUnused, LOUndefined, LOFailure, LOClosedNoMWPState, LOClosed, LOOpen, LOPressed
};
enum TInstrumentRunSequencerState : std::uint8_t {
    RUUnused, RUUndefined, RUFailure, RUIdle, RUExperimentLoad, RUInUse, RUInitRun, RURunExperiment, RUFinishRun,
    RUExecuteRampDrive, RUExecuteSingleAcq, RURampDriveWithContinuousAcq
};
enum TInstrumentBlockThermoCyclerState : std::uint8_t {
    BTNoBlock, BTCUndefined, BTCFailure, BTCIdle, BTCInUse, BTCSegmentWait, BTCSegmentExecute
};
enum TInstrumentDetectionState : std::uint8_t {
    DEUnused, DEUndefined, DEFailure, DEIdle, DESegmentDataLoad, DEInUse, DERunSequencerRequestsGet, DEAcqPrepare,
    DEAcqPerform
};

enum TdbProvider : std::uint8_t { dbIBObjects, dbOraObjects };
enum TdbConnectionType : std::uint8_t { dbcnMain = 0, dbcnInstrument = 1, dbcnLast = 2 };

// Declared for the run, test and sample workflow; no behaviour of the service software uses them.
enum TRunBatchState : std::uint8_t { stUndefined, stActivated, stCanceled, stStarted, stStopped, stFinished };
enum TTestControlMode : std::uint8_t { tcmNotDef, tcmNoCheck, tcmGuided, tcmRequired };
enum TRunEventClass : std::uint8_t { recNotDef, recHint, recInformation, recWarning, recError };
enum TRunEventType : std::uint8_t {
    retNotDef, retSystemEvent, retEvent, retServiceEvent, retServiceDiagnEvent, retDiagnosticEvent,
    retCorvexMessage, retSystemException, retSystemSWError, retSystemSWErrByHWType, retSystemSWErrByRangeType,
    retSystemHWError, retSystemHWDisposableError, retSystemHWModuleError, retSystemOpAdvice
};
enum TStatus : std::uint8_t { sNotDef, sReady, sStarted, sRunning, sBlocked, sFailed, sDone };
using TStatusSet = Rtl::TSet<TStatus>;
enum TResultStatus : std::uint8_t { rsNotDef, rsPreliminary, rsFinal, rsFailed };
enum TTestClass : std::uint8_t { tclNotDef, tclNormalTest, tclMaintenanceTest, tclInternalControl, tclTestTemplate };
using TTestClassSet = Rtl::TSet<TTestClass>;
enum TTestUsage : std::uint8_t { tuNotDef, tuIVD, tuCustom, tuOpenChannel };
enum TTestDependencyType : std::uint8_t { tdtNotDef, tdtInternalControl, tdtNegReflexTest, tdtPosReflexTest };
using TTestDependencyTypeSet = Rtl::TSet<TTestDependencyType>;
enum TSampleIdentityClass : std::uint8_t {
    sicNotDef, sicPrimaryBarcode, sicSecondaryBarcode, sicPosition, sicBarcodeAndPosition
};
enum TSpecimenType : std::uint8_t { stNotDef };
enum TControlType : std::uint8_t { cltNotDef, cltNegative, cltLowPositive, cltMedPositive, cltHighPositive };
using TControlTypeSet = Rtl::TSet<TControlType>;
enum TProcessInfoType : std::uint8_t {
    piNotDef, piPreparation, piAmplification, piDetection, piCalculation, piReCalculation
};
using TProcessInfoTypeSet = Rtl::TSet<TProcessInfoType>;
enum TControlProcessing : std::uint8_t { cfhFlagControlOnly, cfhFlagAllSampleInBatch, cfhAllSampleInBatchInvalid };
enum TFlagStatus : std::uint8_t { fsNotDef, fsOK, fsMissing, fsMissingShowResult, fsBad, fsBadShowResult };
enum TMessageLogExportType : std::uint8_t { mleAllMessage, mleLogMessage, mleNewMessage };

// ---- Interfaces

// The base of every service instance: created through the class registry by the instance loader, started once
// and shut down once; the loader never frees it.
class TPackageBaseInterface : public Rtl::TPersistent {
    TN_CLASS(TPackageBaseInterface, Rtl::TPersistent)
public:
    virtual void StartUp() = 0;
    // The settings of the instance's section as name=value lines.
    virtual void StartUp(Rtl::TStrings* settings) = 0;
    virtual void ShutDown() = 0;
};

// The facade through which every package reaches the framework's managers.
class TApplicationFrameworkServiceInterface : public Rtl::TPersistent {
    TN_CLASS(TApplicationFrameworkServiceInterface, Rtl::TPersistent)
public:
    virtual void AddApplicationTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                                          int level) = 0;
    virtual void AddInstrumentTraceEntry(Rtl::TDateTime timeStamp, const std::string& text, const std::string& source,
                                         int level) = 0;
    // Severity Warning.
    virtual void RaiseAlarm(int alarmNo, TAlarmAction actions, const std::string& source,
                            const std::vector<std::string>& params, const std::string& additionalText) = 0;
    // Severity Error.
    virtual void RaiseError(int alarmNo, TAlarmAction actions, const std::string& source,
                            const std::vector<std::string>& params, const std::string& additionalText) = 0;
    virtual void SetConfigurationSettings(const std::string& section, Rtl::TStrings* settings) = 0;
    // Owned by the caller.
    virtual Rtl::TStringList* GetConfigurationSettings(const std::string& section) = 0;
    virtual std::string TranslateString(const std::string& text) = 0;
    virtual void FindTab(const std::string& path, Rtl::TObject* sender) = 0;

    // The one shared facade of "TApplicationFrameworkService", made on the first call; null while the framework
    // package is not loaded. Callers never free it.
    static TApplicationFrameworkServiceInterface* GetInstance();
};

// The framework service instance. The host sets the fields before it builds the user interface.
class TApplicationFrameworkInterface : public TPackageBaseInterface {
    TN_CLASS(TApplicationFrameworkInterface, TPackageBaseInterface)
public:
    TOnShowAlarmDialog OnShowAlarmDialog;
    Rtl::TNotifyEvent OnExitQS;
    Rtl::TNotifyEvent OnStart;
    Rtl::TNotifyEvent OnLogon;
    // The host's main window, under which the user interface is built.
    Rtl::TComponent* MainForm = nullptr;

    virtual void InitializeUserInterface() = 0;
    virtual void Initialize() = 0;
};

class TLocalizationServiceIF : public TPackageBaseInterface {
    TN_CLASS(TLocalizationServiceIF, TPackageBaseInterface)
public:
    virtual void Initialize(Rtl::TStrings* settings) = 0;
    // The process-wide service (the slot the class function below asks a new instance for).
    virtual TLocalizationServiceIF* GetServiceInstance() = 0;
    virtual void TranslateApplication(Rtl::TComponent* component) = 0;
    virtual void TranslateWindow(Rtl::TComponent* component) = 0;
    // The message text of an alarm number.
    virtual std::string TranslateMessage(std::uint32_t messageNo) = 0;
    virtual std::string TranslateString(const std::string& text) = 0;

    // What a new "TLocalizationService" gives as the process-wide service; null while its package is not loaded.
    static TLocalizationServiceIF* GetInstance();
};

class TInstrumentStatusBOServiceInterface : public TPackageBaseInterface {
    TN_CLASS(TInstrumentStatusBOServiceInterface, TPackageBaseInterface)
public:
    virtual std::string InstrumentStateToStr(TInstrumentState state) = 0;
    virtual std::string InstrumentConnectionStateToStr(TInstrumentConnectionState state) = 0;
    virtual TInstrumentState GetInstrumentState() = 0;
    virtual TInstrumentConnectionState GetInstumentConnectionState() = 0;
    virtual TDetection* GetInstrumentDetection() = 0;
    virtual TCounters* GetInstrumentCounters() = 0;
    virtual void SubscribeInstrumentStatusUpdates(Rtl::TObject* observer) = 0;
    virtual void UnsubscribeInstrumentStatusUpdates(Rtl::TObject* observer) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

// A statement of a database connection: parameters by name (parameters not set are null), a query opened
// into the rows of the store's database layer, or a command executed.
class TDbStatement : public Rtl::TObject {
    TN_CLASS(TDbStatement, Rtl::TObject)
public:
    virtual void SetStringParam(const std::string& name, const std::string& value) = 0;
    virtual void SetIntegerParam(const std::string& name, std::int32_t value) = 0;
    virtual Rtl::Intf<Vantor4::ItcQuery> Open() = 0;
    virtual void Execute() = 0;
};

// A database connection handed out by the database access service; owned by whoever asked for it.
// Transactions nest: a commit or roll-back ends the innermost one started, and only the outermost one reaches
// the database, so a unit of work that runs inside another commits with it.
class TDbConnection : public Rtl::TPersistent {
    TN_CLASS(TDbConnection, Rtl::TPersistent)
public:
    // Owned by the caller.
    virtual TDbStatement* CreateQueryStatement(const std::string& sql) = 0;
    virtual TDbStatement* CreateCommandStatement(const std::string& sql) = 0;
    // The next value of the named key generator.
    virtual std::int64_t GetGeneratorValue(const std::string& generator, int increment) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};

// The database access service, registered as "TOraAccessServiceImplementation".
class TDBAccessServiceIF : public TPackageBaseInterface {
    TN_CLASS(TDBAccessServiceIF, TPackageBaseInterface)
public:
    // A new connection to the database the service opened, owned by the caller.
    virtual TDbConnection* GetConnection(TdbConnectionType connectionType) = 0;
    // False when the database's version is not valid.
    virtual bool CheckDatabaseVersion(std::string& version, std::string& description) = 0;
};

// Creates a registered class by its name.
class TFactory : public Rtl::TPersistent {
    TN_CLASS(TFactory, Rtl::TPersistent)
public:
    // ENoInstanceFound for an empty or unknown name. The new object is the caller's.
    static Rtl::TObject* CreateInstance(const std::string& className);
};

} // namespace ServiceDefinitions
