#pragma once
// The contracts of the error handler, the service that takes every error of the operation software: reported
// errors and exceptions become error entries that are published, logged and, unless suppressed, shown.

#include "foundation/framework/system/uNelkoSystem.h"

#include <cstdint>
#include <exception>
#include <string>

namespace BaseRuntime {

struct IErrorHandler;
struct INelkoEventLog; // the application event log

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

} // namespace BaseRuntime
