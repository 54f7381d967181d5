#include "foundation/framework/system/uNelkoSystem.h"

#include "platform/rtl/CmdLine.h"
#include "platform/rtl/Variant.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace BaseRuntime {

using namespace Rtl;

// ---- TNelkoIntfRoot

HRESULT TNelkoIntfRoot::QueryInterface(const TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TNelkoIntfRoot::_AddRef() { return ++FRefCount; }

std::int32_t TNelkoIntfRoot::_Release() {
    std::int32_t n = --FRefCount;
    // References taken and dropped while the object goes (by Finalize) must not destroy it a second time.
    if (n == 0 && !FDestroying) {
        FDestroying = true;
        try {
            Free();
        } catch (...) {
            FDestroying = false;
            throw;
        }
    }
    return n;
}

void TNelkoIntfRoot::AfterConstruction() {
    TNelkoRoot::AfterConstruction();
    --FRefCount;
}

void TNelkoIntfRoot::BeforeDestruction() {
    bool wasDestroying = FDestroying;
    FDestroying = true;
    try {
        Finalize();
    } catch (...) {
        FDestroying = wasDestroying;
        throw;
    }
    FDestroying = wasDestroying;
    std::int32_t n = FRefCount.load();
    if (n != 0) {
        throw ENelkoInvalidPointer(NelkoFmt, "RefCount should be zero but is %d!", {n}, 103, NelkoES_Error);
    }
    TNelkoRoot::BeforeDestruction();
}

int TNelkoIntfRoot::Compare(INelkoIntfRoot* other) {
    if (!other) return 1;
    return other->Compare(static_cast<TObject*>(this));
}

bool TNelkoIntfRoot::SameInstance(INelkoIntfRoot* other) {
    if (!other) return false;
    return other->SameInstance(static_cast<TObject*>(this));
}

// ---- ENelkoException

double NelkoNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

ENelkoException::ENelkoException(const std::string& message, TNelkoExceptionSeverity severity,
                                 const std::string& userMessage, std::int32_t errorNo, double time)
    : ENelkoException(message, errorNo, severity, userMessage, time) {}

ENelkoException::ENelkoException(const std::string& message, std::int32_t errorNo, TNelkoExceptionSeverity severity,
                                 const std::string& userMessage, double time)
    : EQblException(message) {
    CreatePrim(severity, userMessage, errorNo, time);
}

ENelkoException::ENelkoException(TNelkoFmt, const std::string& format, TNelkoFormatArgs args,
                                 TNelkoExceptionSeverity severity, const std::string& userMessage,
                                 std::int32_t errorNo, double time)
    : ENelkoException(NelkoFmt, format, args, errorNo, severity, userMessage, time) {}

ENelkoException::ENelkoException(TNelkoFmt, const std::string& format, TNelkoFormatArgs args, std::int32_t errorNo,
                                 TNelkoExceptionSeverity severity, const std::string& userMessage, double time)
    : EQblException(Core::Format(format, args)) {
    CreatePrim(severity, userMessage, errorNo, time);
}

void ENelkoException::CreatePrim(TNelkoExceptionSeverity severity, const std::string& userMessage,
                                 std::int32_t errorNo, double time) {
    FSeverity = severity;
    FUserMessage = userMessage;
    // 0 is kept and read as the default of the actual class (ErrorNo), which a constructor cannot ask for.
    FErrorNo = errorNo;
    FTime = time == 0 ? NelkoNow() : time;
}

void ENelkoException::Assign(const Rtl::Exception* source) {
    EQblException::Assign(source);
    if (auto* other = dynamic_cast<const ENelkoException*>(source)) {
        FErrorNo = other->FErrorNo;
        FSeverity = other->FSeverity;
        FUserMessage = other->FUserMessage;
        FTime = other->FTime;
    }
}

// ---- Routines

std::string FindParameterString(const std::vector<std::string>& arguments, const std::string& name,
                                const std::string& defaultValue) {
    std::string key = name + ":";
    for (const std::string& arg : arguments) {
        if (arg.empty() || (arg[0] != '/' && arg[0] != '-')) continue;
        if (arg.size() < 1 + key.size()) continue;
        if (!SameText(std::string_view(arg).substr(1, key.size()), key)) continue;
        return arg.substr(1 + key.size());
    }
    return defaultValue;
}

std::string FindParameterString(const std::string& name, const std::string& defaultValue) {
    return FindParameterString(CommandLineArguments(), name, defaultValue);
}

std::string GUIDtoStr(const TGUID& guid) {
    std::string text = guid.ToString(); // "{...}" in upper case
    text.front() = '(';
    text.back() = ')';
    return text;
}

void CheckRefCount(std::int32_t actual, std::int32_t expected, const std::string& format) {
    if (actual == expected) return;
    throw EAssertionFailed(Core::Format(format, {actual, expected}));
}

void ReleaseAndNil(TObject*& object) {
    auto* root = dynamic_cast<TNelkoIntfRoot*>(object);
    if (!root) throw EAssertionFailed("Object passed to ReleaseAndNil is not a TNelkoIntfRoot descendant!");
    if (root->GetRefCount() != 1) throw EAssertionFailed("Object passed to ReleaseAndNil has multiple references to it!");
    object = nullptr;
    root->_Release();
}

void ReleaseIntf(Intf<IInterface>& intf) {
    if (!intf) return;
    Intf<INelkoIntfRoot> own = Supports<INelkoIntfRoot>(intf);
    if (!own) {
        throw ENelkoException("Interface passed to SafeReleaseIntf does not implement INelkoIntfRoot!",
                              NelkoES_Warning);
    }
    intf = nullptr;
    own->Finalize();
    CheckRefCount(own->GetRefCount(), 1,
                  "RefCount = %d (should be %d). Classname = " + std::string(own->AsObject()->ClassName()));
    // `own` goes last, with the object when it was the last reference.
}

} // namespace BaseRuntime
