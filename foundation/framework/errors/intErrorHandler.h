#pragma once
// The contracts of the error handler, the service that takes every error of the operation software: reported
// errors and exceptions become error entries that are published, logged and, unless suppressed, shown.

#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace BaseRuntime {

struct IErrorHandler;

// A message that prefixes every error reported while the transaction is active.
struct IErrorTransaction : Rtl::IInterface {
    TN_INTERFACE(IErrorTransaction, "{7E2B4C30-9A15-4D6E-B3F7-2C8D0E1A4B01}");
    virtual std::string GetMessage() = 0;
    virtual void SetErrorHandler(IErrorHandler* handler) = 0;
    virtual void SetMessage(const std::string& value) = 0;
};

struct IErrorHandler : Rtl::IInterface {
    TN_INTERFACE(IErrorHandler, "{7E2B4C31-9A15-4D6E-B3F7-2C8D0E1A4B01}");
    virtual bool GetBeepOnNextException() = 0;
    virtual Rtl::Intf<INelkoEventLog> GetEventLog() = 0;
    virtual bool GetIncludeErrorNumber() = 0;
    virtual bool GetLogNelkoES_Info() = 0;
    virtual bool GetRemapAccessViolations() = 0;
    virtual bool GetSuppressDialog() = 0;
    virtual bool GetSuppressLogging() = 0;
    virtual void SetIncludeErrorNumber(bool value) = 0;
    virtual void SetLogNelkoES_Info(bool value) = 0;
    virtual void SetBeepOnNextException(bool value) = 0;
    virtual void SetRemapAccessViolations(bool value) = 0;
    virtual void SetSuppressDialog(bool value) = 0;
    virtual void SetSuppressLogging(bool value) = 0;
    // An error without an exception; thread id 0 is the calling thread.
    virtual void ErrorOccured(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& msg,
                              std::uint32_t threadId) = 0;
    virtual void ExceptionOccured(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e,
                                  std::uint32_t threadId) = 0;
    virtual void Lock() = 0;
    virtual void SaveCurrentExceptionInfo() = 0;
    virtual void SilentError(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& msg,
                             std::uint32_t threadId) = 0;
    virtual void SilentException(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e,
                                 std::uint32_t threadId) = 0;
    virtual void SilentException(std::exception_ptr e, std::uint32_t threadId) = 0;
    virtual Rtl::Intf<IErrorTransaction> StartNormalTransaction(const std::string& msg) = 0;
    virtual void StartCustomTransaction(IErrorTransaction* transaction) = 0;
    virtual void StopTransaction(IErrorTransaction* transaction) = 0;
    virtual void Unlock() = 0;
};

// One reported error as the event log and the subscribers of "ART_EH_ERROR" see it.
struct IErrorLogItem : INelkoAppEvent {
    TN_INTERFACE(IErrorLogItem, "{7E2B4C32-9A15-4D6E-B3F7-2C8D0E1A4B01}");
    // The error information: thread, exception and stack.
    virtual std::string GetCallstack() = 0;
    virtual bool GetAudibleAlert() = 0;
    // The prefix followed by the exception's message.
    virtual std::string GetErrorMessage() = 0;
    virtual std::int32_t GetErrorNo() = 0;
    // The entry's own copy of the reported exception; none for an error without exception.
    virtual std::exception_ptr GetExceptionCopy() = 0;
    // The messages of the error transactions (and the message of an error without exception).
    virtual std::string GetPrefix() = 0;
    virtual TNelkoExceptionSeverity GetSeverity() = 0;
    // The prefix followed by the framework exception's user message, else by the exception's message.
    virtual std::string GetUserMessage() = 0;
    virtual void SetAudibleAlert(bool value) = 0;
};

struct IErrorLogItemImpl : IErrorLogItem {
    TN_INTERFACE(IErrorLogItemImpl, "{7E2B4C33-9A15-4D6E-B3F7-2C8D0E1A4B01}");
    virtual void AssignExceptionCopy(std::exception_ptr e) = 0;
    virtual bool GetRemapAccessViolations() = 0;
    virtual std::string GetThreadInfo() = 0;
    virtual void SetCallstack(const std::string& value) = 0;
    virtual void SetErrorNo(std::int32_t value) = 0;
    virtual void SetExceptionCopy(std::exception_ptr value) = 0;
    virtual void SetSeverity(TNelkoExceptionSeverity value) = 0;
    virtual void SetPrefix(const std::string& value) = 0;
    virtual void SetRemapAccessViolations(bool value) = 0;
    virtual void SetThreadInfo(const std::string& value) = 0;
};

// Published (author "ErrorHandler", article "ART_EH_ERROR") for every reported error before it is logged and
// shown; a subscriber that sets Handled keeps the dialog from being shown.
struct IErrorOccurredArticle : IPubArticle {
    TN_INTERFACE(IErrorOccurredArticle, "{7E2B4C34-9A15-4D6E-B3F7-2C8D0E1A4B01}");
    virtual std::int32_t GetErrNo() = 0;
    virtual bool GetHandled() = 0;
    virtual Rtl::Intf<IErrorLogItem> GetLogItem() = 0;
    // The entry's verbose text.
    virtual std::string GetMessage() = 0;
    virtual TNelkoExceptionSeverity GetSeverity() = 0;
    virtual bool GetSuppressDialog() = 0;
    virtual bool GetSuppressLogging() = 0;
    virtual void SetHandled(bool value) = 0;
};

// The error handler's view of call stacks and exception tracking.
struct IJCLDebugger : Rtl::IInterface {
    TN_INTERFACE(IJCLDebugger, "{7E2B4C35-9A15-4D6E-B3F7-2C8D0E1A4B01}");
    virtual bool GetExceptionTracking() = 0;
    virtual bool GetRawMode() = 0;
    virtual bool GetShowAllExceptions() = 0;
    virtual bool GetShowStack() = 0;
    virtual std::string GetStackAsString() = 0;
    // The frames of the stack recorded for the last exception, one a line; empty when there is none.
    virtual std::vector<std::string> GetStackInfoList() = 0;
    virtual void SetExceptionTracking(bool value) = 0;
    virtual void SetRawMode(bool value) = 0;
    virtual void SetShowAllExceptions(bool value) = 0;
    virtual void SetShowStack(bool value) = 0;
};

} // namespace BaseRuntime
