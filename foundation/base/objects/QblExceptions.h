#pragma once
// The exception family on which the error handling of the whole system builds: internal faults (of the program)
// and user errors (of what a user or caller supplied), each either fatal or not.

#include "platform/rtl/Exceptions.h"

#include <string>

namespace BaseRuntime {

class EQblException : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EQblException"; }
    // Copies the message and help context of the source; a null source changes nothing.
    virtual void Assign(const Rtl::Exception* source);
};

TN_DECLARE_EXCEPTION(EInternalError, EQblException);
TN_DECLARE_EXCEPTION(ENonFatalError, EInternalError);
TN_DECLARE_EXCEPTION(EReadTimeout, ENonFatalError);
TN_DECLARE_EXCEPTION(EWriteTimeout, ENonFatalError);
TN_DECLARE_EXCEPTION(EInterfaceNotImplemented, ENonFatalError);
TN_DECLARE_EXCEPTION(ENullObject, ENonFatalError);
TN_DECLARE_EXCEPTION(EAbstractMethod, ENonFatalError);
TN_DECLARE_EXCEPTION(EDuplicateKey, ENonFatalError);
TN_DECLARE_EXCEPTION(EFatalError, EInternalError);
TN_DECLARE_EXCEPTION(ENotImplemented, EFatalError);
TN_DECLARE_EXCEPTION(EUserError, EQblException);
TN_DECLARE_EXCEPTION(ENonFatalUserError, EUserError);
TN_DECLARE_EXCEPTION(EFatalUserError, EUserError);
TN_DECLARE_EXCEPTION(EInvalidArgument, EUserError);
TN_DECLARE_EXCEPTION(ENullArgument, EInvalidArgument);

namespace QblExceptions {
// Raises EAbstractMethod "Call to abstract method <name>".
[[noreturn]] void AbstractError(const std::string& name);
} // namespace QblExceptions

} // namespace BaseRuntime
