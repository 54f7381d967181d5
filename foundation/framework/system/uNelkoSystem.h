#pragma once
// The roots on which every framework service and most classes of the operation software stand: a persistent root
// with a parameterless constructor (so a class reference creates the derived class), a counted interfaced root,
// the framework exception with severity, error number, user message and time, the controller states, the alert
// types of application events, and the article of the older publisher. Plus the routines around them: raising,
// command-line parameters, release checks and GUID text.

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Format.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/TypInfo.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace BaseRuntime {

// ---- Roots

// A persistent object created through its class reference (the parameterless constructor).
class TNelkoRoot : public Rtl::TPersistent {
    TN_CLASS(TNelkoRoot, Rtl::TPersistent)
public:
    TNelkoRoot() = default;
};

struct INelkoIntfRoot : Rtl::IInterface {
    TN_INTERFACE(INelkoIntfRoot, "{1D1E6C40-5A2B-4C57-9F0E-3B7A2C91D001}");
    // The implementing object.
    virtual Rtl::TObject* AsObject() = 0;
    // The other's comparison against this object, sign unchanged; 1 when the other is nil.
    virtual int Compare(INelkoIntfRoot* other) = 0;
    virtual int Compare(Rtl::TObject* other) = 0;
    virtual bool Equals(INelkoIntfRoot* other) = 0;
    virtual std::int32_t GetRefCount() = 0;
    // Hook run before destruction and by ReleaseIntf: breaks references the object holds to others.
    virtual void Finalize() = 0;
    // False for nil.
    virtual bool SameInstance(INelkoIntfRoot* other) = 0;
    virtual bool SameInstance(Rtl::TObject* other) = 0;
};

// A counted root, always held through interfaces: 1 while the constructors run (so a reference taken and
// dropped there cannot destroy it), 0 when construction is complete, destroyed by the release that brings the
// count to 0. A plain object pointer does not count; an object never referenced is freed explicitly.
class TNelkoIntfRoot : public TNelkoRoot, public INelkoIntfRoot {
    TN_CLASS(TNelkoIntfRoot, TNelkoRoot, INelkoIntfRoot)
public:
    TNelkoIntfRoot() = default;

    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override;
    std::int32_t _Release() override;
    void AfterConstruction() override;
    // Runs Finalize, then refuses with ENelkoInvalidPointer (103) while references remain.
    void BeforeDestruction() override;

    Rtl::TObject* AsObject() override { return this; }
    int Compare(INelkoIntfRoot* other) override;
    int Compare(Rtl::TObject* other) override { return 0; }
    bool Equals(INelkoIntfRoot* other) override { return false; }
    std::int32_t GetRefCount() override { return FRefCount.load(); }
    void Finalize() override {}
    bool SameInstance(INelkoIntfRoot* other) override;
    bool SameInstance(Rtl::TObject* other) override { return other == this; }

private:
    std::atomic<std::int32_t> FRefCount{1};
    bool FDestroying = false;
};

// ---- The framework exception

enum TNelkoExceptionSeverity : std::uint8_t { NelkoES_Unknown, NelkoES_Info, NelkoES_Warning, NelkoES_Error };
TN_ENUM_TYPEINFO(TNelkoExceptionSeverity, "TNelkoExceptionSeverity",
                 {"NelkoES_Unknown", "NelkoES_Info", "NelkoES_Warning", "NelkoES_Error"});
inline constexpr const char* NelkoSeverityStrings[4] = {"Unknown", "Information", "Warning", "Error"};

// The days since 1899-12-30 of the current local date and time.
double NelkoNow();

// Marks the constructors that take a format and its arguments instead of a finished message.
struct TNelkoFmt {};
inline constexpr TNelkoFmt NelkoFmt{};
using TNelkoFormatArgs = std::initializer_list<Core::TFormatArg>;

class ENelkoException : public EQblException {
public:
    // An error number of 0 stands for the class's default number, a time of 0 for the time of raising.
    explicit ENelkoException(const std::string& message, TNelkoExceptionSeverity severity = NelkoES_Unknown,
                             const std::string& userMessage = {}, std::int32_t errorNo = 0, double time = 0);
    ENelkoException(const std::string& message, std::int32_t errorNo,
                    TNelkoExceptionSeverity severity = NelkoES_Unknown, const std::string& userMessage = {},
                    double time = 0);
    ENelkoException(TNelkoFmt, const std::string& format, TNelkoFormatArgs args,
                    TNelkoExceptionSeverity severity = NelkoES_Unknown, const std::string& userMessage = {},
                    std::int32_t errorNo = 0, double time = 0);
    ENelkoException(TNelkoFmt, const std::string& format, TNelkoFormatArgs args, std::int32_t errorNo,
                    TNelkoExceptionSeverity severity = NelkoES_Unknown, const std::string& userMessage = {},
                    double time = 0);

    const char* ClassName() const override { return "ENelkoException"; }
    // Copies the message and help context, and from another framework exception also its four fields.
    void Assign(const Rtl::Exception* source) override;
    // The number that stands in for 0; a descendant may have its own.
    virtual std::int32_t GetDefaultErrorNo() const { return 100; }

    std::int32_t ErrorNo() const { return FErrorNo != 0 ? FErrorNo : GetDefaultErrorNo(); }
    void SetErrorNo(std::int32_t value) { FErrorNo = value; }
    TNelkoExceptionSeverity Severity() const { return FSeverity; }
    void SetSeverity(TNelkoExceptionSeverity value) { FSeverity = value; }
    const std::string& UserMessage() const { return FUserMessage; }
    void SetUserMessage(const std::string& value) { FUserMessage = value; }
    double Time() const { return FTime; }
    void SetTime(double value) { FTime = value; }

protected:
    // Every constructor ends here.
    void CreatePrim(TNelkoExceptionSeverity severity, const std::string& userMessage, std::int32_t errorNo,
                    double time);

private:
    std::int32_t FErrorNo = 0;
    TNelkoExceptionSeverity FSeverity = NelkoES_Unknown;
    std::string FUserMessage;
    double FTime = 0;
};

TN_DECLARE_EXCEPTION(EInternalSystemError, ENelkoException);
TN_DECLARE_EXCEPTION(ENelkoInvalidPointer, ENelkoException);

// ---- Controller states

enum TControllerState {
    ctrlsStopped,
    ctrlsInitializing,
    ctrlsStarting,
    ctrlsRunning,
    ctrlsShutdownPending,
    ctrlsStopping
};
TN_ENUM_TYPEINFO(TControllerState, "TControllerState",
                 {"ctrlsStopped", "ctrlsInitializing", "ctrlsStarting", "ctrlsRunning", "ctrlsShutdownPending",
                  "ctrlsStopping"});
using TControllerStateSet = Rtl::TSet<TControllerState>;
inline constexpr TControllerStateSet csRunStates{ctrlsInitializing, ctrlsStarting, ctrlsRunning};
using TControllerStateChangeEvent = Rtl::TMethod<void(TControllerState aOldState, TControllerState aNewState)>;

// ---- Alert types of application events

enum TEventAlertType { atLog, atInformation, atWarning, atError };
TN_ENUM_TYPEINFO(TEventAlertType, "TEventAlertType", {"atLog", "atInformation", "atWarning", "atError"});
inline constexpr const char* NelkoEventAlertTypeStrings[4] = {"Log", "Information", "Warning", "Error"};

// ---- The article of the older publisher

// The publisher owns an article from its submission on and frees it after delivery.
class TArticle : public TNelkoRoot {
    TN_CLASS(TArticle, TNelkoRoot)
public:
    TArticle() = default;
    const std::string& EventName() const { return FEventName; }
    void SetEventName(const std::string& value) { FEventName = value; }

private:
    std::string FEventName;
};

// ---- Routines

// Raises an E built with the message, the class's default number, no user message, the current time and the
// given severity.
template <class E>
[[noreturn]] void NelkoError(const std::string& message, TNelkoExceptionSeverity severity) {
    throw E(message, severity, std::string(), 0, 0);
}
template <class E>
[[noreturn]] void NelkoErrorFmt(const std::string& format, TNelkoFormatArgs args, TNelkoExceptionSeverity severity) {
    throw E(NelkoFmt, format, args, severity, std::string(), 0, 0);
}

// The value of the first argument written slash-or-dash, name, colon, value (name without regard to case);
// the default when there is none. An argument with nothing after the colon gives the empty value.
std::string FindParameterString(const std::string& name, const std::string& defaultValue);
// The same over the given arguments (the program path not among them).
std::string FindParameterString(const std::vector<std::string>& arguments, const std::string& name,
                                const std::string& defaultValue);

// "(XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)": the GUID's upper-case digits in parentheses.
std::string GUIDtoStr(const Rtl::TGUID& guid);

// Nothing when the counts agree; else Rtl::EAssertionFailed with the format applied to (actual, expected).
void CheckRefCount(std::int32_t actual, std::int32_t expected, const std::string& format);

// Releases the one reference of a counted root held as an object and clears the variable. Asserts that it is
// a TNelkoIntfRoot and that it has exactly one reference.
void ReleaseAndNil(Rtl::TObject*& object);
template <class T>
void ReleaseAndNil(T*& object) {
    Rtl::TObject* o = object;
    ReleaseAndNil(o);
    object = nullptr;
}

// Releases an interface that should be the last reference of its object: clears the variable, runs the
// object's Finalize and asserts that no other reference is left; the object goes with the last reference.
// ENelkoException (warning) when the interface is not that of a counted root; the variable is then untouched.
void ReleaseIntf(Rtl::Intf<Rtl::IInterface>& intf);
template <class T>
void ReleaseIntf(Rtl::Intf<T>& intf) {
    if (!intf) return;
    Rtl::Intf<Rtl::IInterface> base(static_cast<Rtl::IInterface*>(intf.get()));
    // Checked before anything changes, so that a failure leaves the caller's variable as it was.
    if (!Rtl::Supports<INelkoIntfRoot>(base)) ReleaseIntf(base);
    intf = nullptr;
    ReleaseIntf(base);
}

} // namespace BaseRuntime
