#pragma once
// The exception family of the framework base library: the error handling of the whole system builds on it.

#include "platform/rtl/Exceptions.h"

namespace BaseRuntime {

class EQblException : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EQblException"; }
    // Takes over the message of another exception.
    virtual void Assign(const Rtl::Exception& source) { SetMessage(source.Message()); }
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

} // namespace BaseRuntime
