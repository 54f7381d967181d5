#pragma once
// The error handler: the service "ErrorHandler" that takes every error of the operation software. Unhandled
// exceptions of the main loop, exceptions that worker threads hand over, and errors and exceptions that code
// reports become error entries; each entry is published as "ART_EH_ERROR", written to the application event log
// and, unless suppressed or handled, shown in a box whose text, buttons and icon follow the severity, and which
// may end the program. The controller creates, starts and stops it; it is not listed in the configuration.

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/errors/uErrorDialogs.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/uService.h"
#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"
#include "platform/core/Thread.h"
#include "platform/rtl/Forms.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace BaseRuntime {

class TErrorHandler;

// ---- Error entries

class TErrorLogItem : public TNelkoAppEvent, public IErrorLogItemImpl {
    TN_CLASS(TErrorLogItem, TNelkoAppEvent, IErrorLogItemImpl, IErrorLogItem)
    TN_FORWARD_IINTERFACE(TNelkoAppEvent)
public:
    // Severity Unknown, hence alert type atError.
    TErrorLogItem();

    // INelkoLogItem and INelkoAppEvent, through the event.
    void WriteToXML(TQblXMLWriter* writer) override { TNelkoAppEvent::WriteToXML(writer); }
    std::string GetAsLogFileString() override;
    std::string GetAsString() override;
    std::string GetAsVerboseString() override { return TNelkoAppEvent::GetAsVerboseString(); }
    double GetTimeAdded() override { return TNelkoAppEvent::GetTimeAdded(); }
    std::string GetAsTimeString() override { return TNelkoAppEvent::GetAsTimeString(); }
    TEventAlertType GetAlertType() override { return TNelkoAppEvent::GetAlertType(); }
    std::string GetAlertTypeString() override { return TNelkoAppEvent::GetAlertTypeString(); }
    std::string GetCategory() override { return TNelkoAppEvent::GetCategory(); }
    // The error message, or the event's description when that is empty.
    std::string GetDescription() override;
    std::int32_t GetEventType() override { return TNelkoAppEvent::GetEventType(); }
    std::string GetSource() override { return TNelkoAppEvent::GetSource(); }
    std::string GetUsername() override { return TNelkoAppEvent::GetUsername(); }
    void SetAlertType(TEventAlertType value) override { TNelkoAppEvent::SetAlertType(value); }
    void SetCategory(const std::string& value) override { TNelkoAppEvent::SetCategory(value); }
    void SetDescription(const std::string& value) override { TNelkoAppEvent::SetDescription(value); }
    void SetEventType(std::int32_t value) override { TNelkoAppEvent::SetEventType(value); }
    void SetSource(const std::string& value) override { TNelkoAppEvent::SetSource(value); }
    void SetUsername(const std::string& value) override { TNelkoAppEvent::SetUsername(value); }

    // IErrorLogItem
    std::string GetCallstack() override { return FCallstack; }
    bool GetAudibleAlert() override { return FAudibleAlert; }
    std::string GetErrorMessage() override;
    std::int32_t GetErrorNo() override { return FErrorNo; }
    std::exception_ptr GetExceptionCopy() override { return FExceptionCopy; }
    std::string GetPrefix() override { return FPrefix; }
    TNelkoExceptionSeverity GetSeverity() override { return FSeverity; }
    std::string GetUserMessage() override;
    void SetAudibleAlert(bool value) override { FAudibleAlert = value; }

    // IErrorLogItemImpl
    void AssignExceptionCopy(std::exception_ptr e) override;
    bool GetRemapAccessViolations() override { return FRemapAccessViolations; }
    std::string GetThreadInfo() override { return FThreadInfo; }
    void SetCallstack(const std::string& value) override { FCallstack = value; }
    void SetErrorNo(std::int32_t value) override { FErrorNo = value; }
    void SetExceptionCopy(std::exception_ptr value) override { FExceptionCopy = std::move(value); }
    // Also sets the alert type: Unknown and Error atError, Info atInformation, Warning atWarning.
    void SetSeverity(TNelkoExceptionSeverity value) override;
    void SetPrefix(const std::string& value) override { FPrefix = value; }
    void SetRemapAccessViolations(bool value) override { FRemapAccessViolations = value; }
    void SetThreadInfo(const std::string& value) override { FThreadInfo = value; }

    void ReadFromRecord(const TLogRecordFields& fields) override;

    static TEventAlertType MapSeverityToAlertType(TNelkoExceptionSeverity severity);

protected:
    std::string DoGetAsVerboseString() override;
    void DoWriteToXML(TQblXMLWriter* writer) override;

private:
    std::int32_t FErrorNo = 0;
    TNelkoExceptionSeverity FSeverity = NelkoES_Unknown;
    std::exception_ptr FExceptionCopy;
    std::string FCallstack;
    std::string FPrefix;
    std::string FThreadInfo;
    bool FAudibleAlert = false;
    bool FRemapAccessViolations = false;
};

// A message that prefixes the errors reported while it is active. It ends itself when only the handler's list
// still holds it.
class TErrorTransaction : public TNelkoIntfRoot, public IErrorTransaction {
    TN_CLASS(TErrorTransaction, TNelkoIntfRoot, IErrorTransaction)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {
        return TNelkoIntfRoot::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() override { return TNelkoIntfRoot::_AddRef(); }
    TErrorTransaction() = default;
    explicit TErrorTransaction(const std::string& message) : FMessage(message) {}

    std::int32_t _Release() override;

    std::string GetMessage() override { return FMessage; }
    void SetErrorHandler(IErrorHandler* handler) override;
    void SetMessage(const std::string& value) override { FMessage = value; }

    IErrorHandler* ErrorHandler() const { return FHandler; }

private:
    friend class TErrorHandler;
    std::string FMessage;
    // Not counted: the handler holds the transaction while it is active, not the other way round.
    IErrorHandler* FHandler = nullptr;
};

// What was known of an exception when it was raised, waiting for its report: kept for at most ten minutes.
class TErrorInfoList {
public:
    struct TItem {
        std::exception_ptr Exception;
        std::string ThreadInfo;
        std::string ErrorInfo;
        std::uint32_t Saved;
    };
    static constexpr std::uint32_t KeepMs = 600000;

    TErrorInfoList();
    // Stores the information unless the exception is stored already; then sweeps when it is time.
    void Add(std::exception_ptr e, const std::string& threadInfo, const std::string& errorInfo);
    // Takes the exception's information out: true when it was there.
    bool Extract(const std::exception_ptr& e, TItem& item);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Milliseconds of a monotonic clock that wraps at 2^32; tests may stand in their own.
    std::function<std::uint32_t()> Ticks;

private:
    void SweepIfDue();
    std::vector<TItem> FItems;
    std::uint32_t FLastSweep;
};

class TErrorOccurredArticle2 : public TPubArticle, public IErrorOccurredArticle {
    TN_CLASS(TErrorOccurredArticle2, TPubArticle, IErrorOccurredArticle)
    TN_FORWARD_IINTERFACE(TPubArticle)
public:
    TErrorOccurredArticle2() = default;
    TErrorOccurredArticle2(const std::string& author, const std::string& articleName, IErrorLogItem* entry,
                           bool suppressDialog, bool suppressLogging)
        : TPubArticle(author, articleName), FEntry(entry), FSuppressDialog(suppressDialog),
          FSuppressLogging(suppressLogging) {}

    void ChangeArticleType(std::uint32_t articleType) override { TPubArticle::ChangeArticleType(articleType); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }

    std::int32_t GetErrNo() override { return FEntry ? FEntry->GetErrorNo() : 0; }
    bool GetHandled() override { return FHandled; }
    Rtl::Intf<IErrorLogItem> GetLogItem() override { return FEntry; }
    std::string GetMessage() override { return FEntry ? FEntry->GetAsVerboseString() : std::string(); }
    TNelkoExceptionSeverity GetSeverity() override { return FEntry ? FEntry->GetSeverity() : NelkoES_Unknown; }
    bool GetSuppressDialog() override { return FSuppressDialog; }
    bool GetSuppressLogging() override { return FSuppressLogging; }
    void SetHandled(bool value) override { FHandled = value; }

private:
    Rtl::Intf<IErrorLogItem> FEntry;
    bool FHandled = false;
    bool FSuppressDialog = false;
    bool FSuppressLogging = false;
};

// ---- The handler

class TErrorHandler : public TService, public IErrorHandler, public IJCLDebugger {
    TN_CLASS(TErrorHandler, TService, IErrorHandler, IJCLDebugger)
    TN_FORWARD_IINTERFACE(TService)
public:
    // Hooks the application's and the main loop's unhandled exceptions for its lifetime.
    TErrorHandler();
    ~TErrorHandler() override;

    // IErrorHandler
    bool GetBeepOnNextException() override { return FBeepOnNextException; }
    Rtl::Intf<INelkoEventLog> GetEventLog() override { return FEventLog; }
    bool GetIncludeErrorNumber() override { return FIncludeErrorNumber; }
    bool GetLogNelkoES_Info() override { return FLogNelkoES_Info; }
    bool GetRemapAccessViolations() override { return FRemapAccessViolations; }
    bool GetSuppressDialog() override { return FSuppressDialog; }
    bool GetSuppressLogging() override { return FSuppressLogging; }
    void SetIncludeErrorNumber(bool value) override { FIncludeErrorNumber = value; }
    void SetLogNelkoES_Info(bool value) override { FLogNelkoES_Info = value; }
    void SetBeepOnNextException(bool value) override { FBeepOnNextException = value; }
    void SetRemapAccessViolations(bool value) override { FRemapAccessViolations = value; }
    void SetSuppressDialog(bool value) override { FSuppressDialog = value; }
    void SetSuppressLogging(bool value) override { FSuppressLogging = value; }
    void ErrorOccured(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& msg,
                      std::uint32_t threadId) override;
    void ExceptionOccured(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e,
                          std::uint32_t threadId) override;
    void Lock() override;
    void SaveCurrentExceptionInfo() override;
    void SilentError(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& msg,
                     std::uint32_t threadId) override;
    void SilentException(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e,
                         std::uint32_t threadId) override;
    void SilentException(std::exception_ptr e, std::uint32_t threadId) override;
    Rtl::Intf<IErrorTransaction> StartNormalTransaction(const std::string& msg) override;
    void StartCustomTransaction(IErrorTransaction* transaction) override;
    void StopTransaction(IErrorTransaction* transaction) override;
    void Unlock() override;

    // IJCLDebugger
    bool GetExceptionTracking() override { return FExceptionTracking; }
    bool GetRawMode() override { return FRawMode; }
    bool GetShowAllExceptions() override { return FShowAllExceptions; }
    bool GetShowStack() override { return FShowStack; }
    std::string GetStackAsString() override;
    std::vector<std::string> GetStackInfoList() override;
    void SetExceptionTracking(bool value) override;
    void SetRawMode(bool value) override { FRawMode = value; }
    void SetShowAllExceptions(bool value) override { FShowAllExceptions = value; }
    void SetShowStack(bool value) override { FShowStack = value; }

    bool GetShowSystemInfo() const { return FShowSystemInfo; }
    void SetShowSystemInfo(bool value) { FShowSystemInfo = value; }

    // ---- Entry points outside the interface
    // An exception that nobody caught on the main thread (the application's and the main loop's handler).
    void HandleAppException(Rtl::TObject* sender, const std::exception_ptr& e);
    // An exception that a worker thread handed over, with the call stack recorded in that thread.
    void HandleThreadSyncException(Core::TThread* thread, std::exception_ptr e, const std::string& callStack);
    // Reports every raised exception while ShowAllExceptions is on; null stands for a foreign object.
    void AnyExceptionNotify(std::exception_ptr e, bool osException);
    // The services are registered: from now on the handler listens for the log service.
    void ServicesAreRegistered();
    void ArticleHandler(IPubArticle* article);
    // Keeps what is known of the exception now (thread, stack) for its report.
    void SaveExceptionInfo(std::exception_ptr e);
    // Sets the reference to the application event log (as the log service's announcement does).
    void SetEventLog(INelkoEventLog* log) { FEventLog = log; }

    // The information text of an error: thread, exception and stack.
    std::string CreateErrorInfo(const std::string& threadInfo, const std::exception_ptr& e);
    // The stack text: the current call stack, or the stack recorded for an exception.
    std::string GetStackAsStringEx(bool fromException, const std::exception_ptr& e);
    // The information line of a thread: id in eight hexadecimal digits, with class and name of a debug thread.
    static std::string ThreadInfoOf(std::uint32_t threadId);
    // The box's text for an entry as algorithm and state decide; exposed for tests.
    TErrorInfoList& SavedInfo() { return FSavedInfo; }

protected:
    void DoStartup() override;
    void DoUnloading() override;

    // Builds the entry of a report and processes it.
    void ErrorOccuredPrim(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::exception_ptr& e,
                          std::uint32_t threadId, const std::string& msg);
    // Remaps, publishes, logs and shows the entry.
    void ErrorOccuredEx(IErrorLogItemImpl* entry, const std::exception_ptr& e);
    void ShowErrorDialog(IErrorLogItemImpl* entry);
    // Shows the box as the controller's state allows; the button pressed, 0 when no box was shown.
    int DisplayErrorMessage(const std::string& text, ErrorDialogs::TErrorDialogIcon icon,
                            ErrorDialogs::TErrorDialogButtons buttons, bool beep);

private:
    void HandleAppExceptionPrim(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::exception_ptr& e,
                                std::uint32_t threadId);
    // Records the current call stack as that of the exception.
    void CaptureExceptionStack(const std::exception_ptr& e);
    TControllerState ControllerState();
    Rtl::Intf<IPublisher> Publisher();

    Core::THandle FLock;
    TErrorInfoList FSavedInfo;
    std::vector<Rtl::Intf<IErrorTransaction>> FTransactions;
    Rtl::Intf<INelkoEventLog> FEventLog;
    bool FBeepOnNextException = false;
    bool FIncludeErrorNumber = false;
    bool FLogNelkoES_Info = true;
    bool FRemapAccessViolations = true;
    bool FSuppressDialog = false;
    bool FSuppressLogging = false;
    bool FShowAllExceptions = false;
    bool FShowStack = false;
    bool FShowSystemInfo = false;
    bool FExceptionTracking = false;
    bool FRawMode = false;
    bool FSubscribed = false;
    // The stack recorded for the last exception.
    std::exception_ptr FLastException;
    std::vector<std::string> FLastStack;
    // The handlers this one stands in for while it lives.
    Rtl::TExceptionEvent FOldAppOnException;
    Core::TLoopExceptionHandler FOldLoopHandler;
    Core::TThreadExceptionHook FOldThreadHook;
};

} // namespace BaseRuntime
