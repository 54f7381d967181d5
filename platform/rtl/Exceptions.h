#pragma once
// The platform's exception tree. Callers catch by class, as they would in the original run-time library.

#include <exception>
#include <string>
#include <utility>

namespace Rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    Exception(std::string message, int helpContext) : FMessage(std::move(message)), FHelpContext(helpContext) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    // The help topic that explains the error to a person; 0 when there is none.
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    virtual const char* ClassName() const { return "Exception"; }

private:
    std::string FMessage;
    int FHelpContext = 0;
};

// The class name and message of an exception, for logs and messages: an exception of the tree gives its own
// class name and message; any other std::exception the class name "Exception" and its what(); anything else
// "Exception" and "Unknown exception". An empty exception_ptr gives two empty texts.
struct TExceptionText {
    std::string ClassName;
    std::string Message;
};
TExceptionText DescribeException(const std::exception_ptr& e);
// The message of an exception caught as std::exception: an exception of the tree gives its Message().
std::string ExceptionMessage(const std::exception& e);
// Of the exception being handled: call only inside a catch block.
inline TExceptionText DescribeCurrentException() { return DescribeException(std::current_exception()); }
inline void DescribeCurrentException(std::string& className, std::string& message) {
    TExceptionText text = DescribeCurrentException();
    className = std::move(text.ClassName);
    message = std::move(text.Message);
}

// Declares an exception class that adds nothing but its name. The parent may be named with its namespace
// (TN_DECLARE_EXCEPTION(EVodRoot, Rtl::Exception)): the constructors are inherited through an alias.
#define TN_DECLARE_EXCEPTION(Name, Parent)                                                                  \
    class Name : public Parent {                                                                           \
    public:                                                                                                \
        using inherited = Parent;                                                                          \
        using inherited::inherited;                                                                        \
        const char* ClassName() const override { return #Name; }                                          \
    }

TN_DECLARE_EXCEPTION(EAbort, Exception);
TN_DECLARE_EXCEPTION(EConvertError, Exception);
TN_DECLARE_EXCEPTION(EInvalidPointer, Exception);
TN_DECLARE_EXCEPTION(EInvalidCast, Exception);
TN_DECLARE_EXCEPTION(EListError, Exception);
TN_DECLARE_EXCEPTION(EStringListError, Exception);
TN_DECLARE_EXCEPTION(EComponentError, Exception);
TN_DECLARE_EXCEPTION(EVariantError, Exception);
TN_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
TN_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
TN_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
TN_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
TN_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);
TN_DECLARE_EXCEPTION(EAssertionFailed, Exception);
// An input-output failure with the system's error code.
class EInOutError : public Exception {
public:
    explicit EInOutError(std::string message, int errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const override { return "EInOutError"; }
    int ErrorCode;
};
TN_DECLARE_EXCEPTION(EStreamError, Exception);
TN_DECLARE_EXCEPTION(EReadError, EStreamError);
TN_DECLARE_EXCEPTION(EWriteError, EStreamError);
TN_DECLARE_EXCEPTION(EFOpenError, EStreamError);
TN_DECLARE_EXCEPTION(EFCreateError, EStreamError);
// A failed operating-system call: the message names the code and the system's text for it.
class EOSError : public Exception {
public:
    explicit EOSError(std::string message, int errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
    const char* ClassName() const override { return "EOSError"; }
    int ErrorCode;
};

TN_DECLARE_EXCEPTION(EExternal, Exception);
// An access through a missing object or outside its owner, as the platform reports it.
TN_DECLARE_EXCEPTION(EAccessViolation, EExternal);
TN_DECLARE_EXCEPTION(EIntError, EExternal);
TN_DECLARE_EXCEPTION(ERangeError, EIntError);
TN_DECLARE_EXCEPTION(EDivByZero, EIntError);
TN_DECLARE_EXCEPTION(EIntOverflow, EIntError);
TN_DECLARE_EXCEPTION(EMathError, EExternal);
TN_DECLARE_EXCEPTION(EZeroDivide, EMathError);
TN_DECLARE_EXCEPTION(EOverflow, EMathError);
TN_DECLARE_EXCEPTION(EUnderflow, EMathError);
TN_DECLARE_EXCEPTION(EInvalidOp, EMathError);
TN_DECLARE_EXCEPTION(EOutOfMemory, Exception);
TN_DECLARE_EXCEPTION(EThread, Exception);
TN_DECLARE_EXCEPTION(EIntfCastError, Exception);

// The platform's canned messages, for errors raised in many places.
namespace Messages {
inline constexpr const char* InvalidPointer = "Invalid pointer operation";
inline constexpr const char* ListIndexError = "List index out of bounds (%d)";
inline constexpr const char* ListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* ListCountError = "List count out of bounds (%d)";
inline constexpr const char* DuplicateString = "String list does not allow duplicates";
inline constexpr const char* SortedListError = "Operation not allowed on sorted list";
inline constexpr const char* RangeError = "Range check error";
inline constexpr const char* AssignError = "Cannot assign a %s to a %s";
inline constexpr const char* IntfCastError = "Interface not supported";
inline constexpr const char* InvalidCast = "Invalid class typecast";
} // namespace Messages

// printf-style formatting of the canned messages (only %s and %d are used by them).
std::string Format(const char* pattern, const std::string& a);
std::string Format(const char* pattern, long long a);
std::string Format(const char* pattern, const std::string& a, const std::string& b);

// Raises EAssertionFailed with "<message> (<unit>)" when the condition fails.
void Assert(bool condition, const std::string& message, const char* unit);

} // namespace Rtl
