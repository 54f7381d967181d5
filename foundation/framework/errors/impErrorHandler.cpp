/*
 * Turns errors and exceptions into one kind of report: a log item that is published, written to
 * the event log and shown in a box. The entry points choose number and severity and meet in
 * ErrorOccuredPrim, which builds the item, and ErrorOccuredEx, which adds the stack text and
 * delivers it. Open transactions put their messages before the text, and stack text saved earlier
 * for the same exception is taken from FSavedInfo. The handler's lock guards the report and the
 * flags that silence it. The controller's state decides the severity of foreign exceptions,
 * whether a box appears and whether its answer may end the program.
 */
#include "foundation/framework/errors/impErrorHandler.h"

#include "foundation/base/streams/QblXMLWriter.h"
#include "foundation/framework/config/intConfiguration.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MessageTarget.h"
#include "platform/rtl/SysUtils.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

namespace BaseRuntime {

using namespace Rtl;
using namespace ErrorDialogs;

namespace {

constexpr const char* CRLF = "\r\n";
// The controller's shut-down request, waiting in the main loop while the controller shuts down (the controller
// sits above this module, so its number is repeated here).
constexpr std::uint32_t ShutdownRequestMessage = 0x6400;
constexpr const char* InternalErrorUserMessage =
    "An internal software error has occurred. It is strongly recommended that you save all work, stop the "
    "application and restart it.";

// Pads to eight digits, so 0x2A gives "0000002A".
std::string Hex8(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.8X", value);
    return buf;
}

// The class name of an exception: the framework's own name, else the C++ type's.
std::string ExceptionClassName(const std::exception_ptr& e) {
    // Rethrowing a null pointer is undefined, so it is tested first here and in the helpers below.
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.ClassName();
    } catch (const std::exception& ex) {
        int status = 0;
        // The demangler allocates the name with malloc, so it is copied into the string before it
        // is freed; without success the mangled name is used.
        char* name = abi::__cxa_demangle(typeid(ex).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && name ? name : typeid(ex).name();
        std::free(name);
        return out;
    } catch (...) {
        return "Unknown exception";
    }
}

std::string ExceptionMessage(const std::exception_ptr& e) { return TApplication::ExceptionMessage(e); }

// The framework exception behind the pointer, if it is one.
template <class F>
void WithNelkoException(const std::exception_ptr& e, F&& f) {
    // For a null pointer or another kind of exception the function is not called, so callers set
    // their defaults beforehand. The reference passed in must not be kept after the call.
    if (!e) return;
    try {
        std::rethrow_exception(e);
    } catch (const ENelkoException& ex) {
        f(ex);
    } catch (...) {
    }
}

int HelpContextOf(const std::exception_ptr& e) {
    if (!e) return 0;
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.HelpContext();
    } catch (...) {
        return 0;
    }
}

// Compares the exact class name, so a class derived from it does not match.
bool IsAccessViolation(const std::exception_ptr& e) { return ExceptionClassName(e) == "EAccessViolation"; }

// Replaces every occurrence of `what` (ASCII case ignored) by `by`, or only the first one.
std::string ReplaceText(const std::string& text, const std::string& what, const std::string& by, bool all) {
    // The search runs on upper-case copies and the pieces are cut from the original, which needs
    // both to have the same length. Inserted text is not searched again. The searched text must
    // not be empty, or the position would not advance when all are replaced.
    std::string upperText = Rtl::UpperCase(text), upperWhat = Rtl::UpperCase(what);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = upperText.find(upperWhat, pos);
        if (at == std::string::npos) break;
        out += text.substr(pos, at - pos) + by;
        pos = at + what.size();
        if (!all) break;
    }
    return out + text.substr(pos);
}

// Lines of a text split at CR LF, LF or CR.
std::vector<std::string> SplitLines(const std::string& text) {
    // "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", an empty line and "b".
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // As a string list reads a text: a closing line break adds no empty line, but an empty text is one line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// Expects bare LF breaks: a CR LF in the input comes out as CR CR LF.
std::string LfToCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The frames of the current call stack, one line each: the module's file name and the function, without
// address offsets. The frames of this unit are left out.
std::vector<std::string> CurrentStackFrames() {
    // Only the 64 innermost frames are taken; a deeper stack loses its outer end.
    void* frames[64];
    int n = backtrace(frames, 64);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        // Cleared for each frame, so one that cannot be resolved is listed as "?".
        Dl_info info{};
        std::string module = "?", function;
        if (dladdr(frames[i], &info)) {
            if (info.dli_fname) module = std::filesystem::path(info.dli_fname).filename().string();
            if (info.dli_sname) {
                int status = 0;
                char* name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                function = status == 0 && name ? name : info.dli_sname;
                std::free(name);
            }
        }
        if (function.find("BaseRuntime::TErrorHandler::") == 0 ||
            function.find("(anonymous namespace)::CurrentStackFrames") != std::string::npos)
            continue;
        // A frame without a symbol name is listed by its module alone.
        out.push_back(function.empty() ? module : module + " " + function);
    }
    return out;
}

// Holds the handler's lock for a scope.
struct TLocked {
    IErrorHandler* Handler;
    explicit TLocked(IErrorHandler* h) : Handler(h) { h->Lock(); }
    ~TLocked() { Handler->Unlock(); }
};

// Sets a flag for a scope and puts the old value back afterwards.
struct TFlagScope {
    bool& Flag;
    bool Old;
    // The old value is kept, so scopes can be nested and the inner one does not clear the outer
    // one's flag.
    TFlagScope(bool& flag, bool value) : Flag(flag), Old(flag) { flag = value; }
    ~TFlagScope() { Flag = Old; }
};

} // namespace

// ---- TErrorLogItem

TErrorLogItem::TErrorLogItem() { SetSeverity(NelkoES_Unknown); }

// An unknown severity alerts like an error, as does a value outside the enumeration.
TEventAlertType TErrorLogItem::MapSeverityToAlertType(TNelkoExceptionSeverity severity) {
    switch (severity) {
    case NelkoES_Info:
        return atInformation;
    case NelkoES_Warning:
        return atWarning;
    case NelkoES_Unknown:
    case NelkoES_Error:
        break;
    }
    return atError;
}

// Keeps severity and alert type in step; setting FSeverity directly would leave the old alert type
// behind.
void TErrorLogItem::SetSeverity(TNelkoExceptionSeverity value) {
    FSeverity = value;
    FAlertType = MapSeverityToAlertType(value);
}

// Shares the exception object instead of copying it; the object lives at least as long as this
// item refers to it.
void TErrorLogItem::AssignExceptionCopy(std::exception_ptr e) { FExceptionCopy = std::move(e); }

// For a plain error the whole text is in the prefix, because ErrorOccuredPrim appends the message
// there.
std::string TErrorLogItem::GetErrorMessage() {
    if (!FExceptionCopy) return FPrefix;
    return FPrefix + ExceptionMessage(FExceptionCopy);
}

// Prefers the user message of a framework exception; an empty one, or another kind of exception,
// gives the exception's own message.
std::string TErrorLogItem::GetUserMessage() {
    if (!FExceptionCopy) return FPrefix;
    std::string user;
    WithNelkoException(FExceptionCopy, [&](const ENelkoException& ex) { user = ex.UserMessage(); });
    return FPrefix + (user.empty() ? ExceptionMessage(FExceptionCopy) : user);
}

std::string TErrorLogItem::GetDescription() {
    std::string message = GetErrorMessage();
    return message.empty() ? TNelkoAppEvent::GetDescription() : message;
}

std::string TErrorLogItem::GetAsString() {
    // The strings are indexed by the severity value, so their order must follow the enumeration;
    // ReadFromRecord relies on the same order.
    return std::to_string(FErrorNo) + ", " + NelkoSeverityStrings[FSeverity] + ", " + GetErrorMessage();
}

std::string TErrorLogItem::DoGetAsVerboseString() {
    std::string out = GetAsString();
    if (!FCallstack.empty()) out += std::string(CRLF) + CRLF + FCallstack;
    return out;
}

std::string TErrorLogItem::GetAsLogFileString() {
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        std::string padded = label;
        // Labels are filled with dots to 10 characters, as in "Time......: ", and a longer one
        // would be cut. Further lines of the value start with 10 spaces and the colon.
        padded.resize(10, '.');
        bool first = true;
        for (const std::string& l : SplitLines(value)) {
            out += (first ? padded : std::string(10, ' ')) + ": " + l + CRLF;
            first = false;
        }
    };
    line("Time", TimeText(FTimeAdded));
    line("Severity", NelkoSeverityStrings[FSeverity]);
    if (FErrorNo != 0) line("Error code", std::to_string(FErrorNo));
    line("Message", GetErrorMessage());
    if (!FCallstack.empty()) line("Stack Info", FCallstack);
    out = Trim(out);
    if (FRemapAccessViolations) {
        // Two passes are needed: the text with a space does not match the class name written as
        // one word. The stack text is changed along with the message.
        out = ReplaceText(out, "Access violation", "Internal error", true);
        out = ReplaceText(out, "EAccessViolation", "EInternalError", true);
    }
    return out;
}

void TErrorLogItem::DoWriteToXML(TQblXMLWriter* writer) {
    TNelkoAppEvent::DoWriteToXML(writer);
    WriteField(writer, "UserMessage", GetUserMessage(), true);
    // The number 0 is written as an empty text, which ReadFromRecord turns back into 0.
    WriteField(writer, "ErrorNo", FErrorNo != 0 ? std::to_string(FErrorNo) : std::string(), true);
    WriteField(writer, "Severity", NelkoSeverityStrings[FSeverity], true);
    if (FExceptionCopy) WriteField(writer, "Exception", ExceptionClassName(FExceptionCopy), true);
    WriteField(writer, "StackInfo", FCallstack, true);
}

// The exception is not restored, so the message goes into the prefix, which the getters then
// return alone. When both texts are there, "UserMessage" replaces "Description".
void TErrorLogItem::ReadFromRecord(const TLogRecordFields& fields) {
    TNelkoAppEvent::ReadFromRecord(fields);
    auto field = [&](const char* name) -> const std::string* {
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    };
    if (const std::string* no = field("ErrorNo"))
        FErrorNo = std::atoi(Trim(*no).c_str());
    else
        FErrorNo = FEventType;
    if (const std::string* d = field("Description")) FPrefix = LfToCrLf(*d);
    if (const std::string* u = field("UserMessage")) FPrefix = LfToCrLf(*u);
    if (const std::string* s = field("StackInfo")) FCallstack = *s;
    // An unknown word leaves the severity as it was; the short form "Info" is accepted beside the
    // strings of the table.
    if (const std::string* s = field("Severity")) {
        std::string word = Trim(*s);
        for (int i = 0; i < 4; ++i)
            if (word == NelkoSeverityStrings[i]) SetSeverity(static_cast<TNelkoExceptionSeverity>(i));
        if (word == "Info") SetSeverity(NelkoES_Info);
    }
}

// ---- TErrorTransaction

std::int32_t TErrorTransaction::_Release() {
    // Only the handler's list will hold it after this release: the transaction has ended.
    if (GetRefCount() == 2 && FHandler) FHandler->StopTransaction(this);
    // Inside StopTransaction the list gives up its reference, which comes back here with the count
    // still 2. That nested call finds the transaction no longer in the list and takes the count to
    // 1; this line then takes it to 0.
    return TNelkoIntfRoot::_Release();
}

// This and StartCustomTransaction call each other, so either may be called first. The calls end
// because FHandler is set before the handler is called and because the handler ignores a
// transaction already in its list.
void TErrorTransaction::SetErrorHandler(IErrorHandler* handler) {
    if (handler == FHandler) return;
    // Keeps the transaction alive while the old handler's list lets go of it.
    Intf<IErrorTransaction> self(this);
    if (IErrorHandler* old = FHandler) {
        // Cleared before the stop, so that the releases it causes do not ask for another one.
        FHandler = nullptr;
        old->StopTransaction(this);
    }
    FHandler = handler;
    if (handler) handler->StartCustomTransaction(this);
}

// ---- TErrorInfoList

TErrorInfoList::TErrorInfoList() : Ticks([] { return Core::GetTickCount(); }), FLastSweep(Core::GetTickCount()) {}

// Two pointers are equal when they refer to the same exception object. The first information saved
// for an exception stays, as it was taken closest to the throw.
void TErrorInfoList::Add(std::exception_ptr e, const std::string& threadInfo, const std::string& errorInfo) {
    bool known = std::any_of(FItems.begin(), FItems.end(), [&](const TItem& i) { return i.Exception == e; });
    if (!known) FItems.push_back({std::move(e), threadInfo, errorInfo, Ticks()});
    SweepIfDue();
}

// Takes the entry out of the list, so saved information serves one report. Without a match the
// item is left unchanged.
bool TErrorInfoList::Extract(const std::exception_ptr& e, TItem& item) {
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const TItem& i) { return i.Exception == e; });
    bool found = it != FItems.end();
    if (found) {
        item = std::move(*it);
        FItems.erase(it);
    }
    SweepIfDue();
    return found;
}

// The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it is
// 0x20, or 32 ms. Sweeps run only from Add and Extract and are more than KeepMs apart, so an entry
// can stay well beyond KeepMs.
void TErrorInfoList::SweepIfDue() {
    const std::uint32_t now = Ticks();
    if (static_cast<std::uint32_t>(now - FLastSweep) <= KeepMs) return;
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                                [now](const TItem& i) { return static_cast<std::uint32_t>(now - i.Saved) > KeepMs; }),
                 FItems.end());
    FLastSweep = now;
}

// ---- TErrorHandler

TErrorHandler::TErrorHandler() : FLock(Core::CreateMutex(false)) {
    SetServiceName("ErrorHandler");
    TApplication* app = Application();
    // Both the application's event and the main loop's handler are redirected to this object; the
    // old ones are kept for the destructor.
    FOldAppOnException = app->OnException;
    app->OnException = TExceptionEvent::Bind<&TErrorHandler::HandleAppException>(this);
    FOldLoopHandler = Core::setExceptionHandler([this](std::exception_ptr e) { HandleAppException(nullptr, e); });
}

TErrorHandler::~TErrorHandler() {
    // Puts the thread hook back, which otherwise would go on calling this object.
    SetExceptionTracking(false);
    TApplication* app = Application();
    // Restored only if the event is still ours, so a handler assigned later is kept.
    if (app->OnException == TExceptionEvent::Bind<&TErrorHandler::HandleAppException>(this))
        app->OnException = FOldAppOnException;
    Core::setExceptionHandler(FOldLoopHandler);
    {
        // Callers may hold transactions longer than the handler lives. Their back pointers are
        // cleared first, so a later release does not call a destroyed handler; the cast skips
        // transactions of another class.
        TLocked locked(this);
        for (auto& t : FTransactions)
            if (auto* tr = dynamic_cast<TErrorTransaction*>(static_cast<IErrorTransaction*>(t.get()))) tr->FHandler = nullptr;
        FTransactions.clear();
    }
    // Closed only after the block above has unlocked it.
    Core::CloseHandle(FLock);
}

// Waits without a time limit. SilentError takes the lock and ErrorOccured takes it again, so the
// mutex must admit its owner a second time.
void TErrorHandler::Lock() { Core::WaitForSingleObject(FLock, Core::INFINITE); }

void TErrorHandler::Unlock() { Core::ReleaseMutex(FLock); }

// Without an installed controller the state reads as stopped, and DisplayErrorMessage then shows
// no box.
TControllerState TErrorHandler::ControllerState() { return NelkoInstalled() ? Nelko()->GetState() : ctrlsStopped; }

Intf<IPublisher> TErrorHandler::Publisher() { return NelkoInstalled() ? Nelko()->GetPublisher() : Intf<IPublisher>(); }

// -- Reports

void TErrorHandler::ErrorOccured(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& msg,
                                 std::uint32_t threadId) {
    TLocked locked(this);
    ErrorOccuredPrim(errorNo, severity, nullptr, threadId, msg);
}

void TErrorHandler::ExceptionOccured(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e,
                                     std::uint32_t threadId) {
    TLocked locked(this);
    // The message is empty because the item takes its text from the exception.
    ErrorOccuredPrim(errorNo, severity, e, threadId, std::string());
}

void TErrorHandler::SilentError(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& msg,
                                std::uint32_t threadId) {
    TLocked locked(this);
    // Set only under the lock; otherwise a report from another thread could lose its box. The
    // scope puts the flag back even when the report throws.
    TFlagScope silent(FSuppressDialog, true);
    ErrorOccured(errorNo, severity, msg, threadId);
}

void TErrorHandler::SilentException(std::uint32_t errorNo, TNelkoExceptionSeverity severity, std::exception_ptr e,
                                    std::uint32_t threadId) {
    TLocked locked(this);
    TFlagScope silent(FSuppressDialog, true);
    ExceptionOccured(errorNo, severity, e, threadId);
}

void TErrorHandler::SilentException(std::exception_ptr e, std::uint32_t threadId) {
    // These defaults serve exceptions that carry no number or severity of their own.
    std::uint32_t number = 1948;
    TNelkoExceptionSeverity severity = NelkoES_Unknown;
    WithNelkoException(e, [&](const ENelkoException& ex) {
        number = static_cast<std::uint32_t>(ex.ErrorNo());
        severity = ex.Severity();
    });
    SilentException(number, severity, e, threadId);
}

void TErrorHandler::HandleAppException(TObject* sender, const std::exception_ptr& e) {
    if (!e) return;
    // Comes before the report, because the stack text is built from FLastStack.
    CaptureExceptionStack(e);
    std::uint32_t number = 100;
    // While running, a foreign exception is Unknown and the box asks whether to go on; in other
    // states it counts as an error.
    TNelkoExceptionSeverity severity = ControllerState() == ctrlsRunning ? NelkoES_Unknown : NelkoES_Error;
    WithNelkoException(e, [&](const ENelkoException& ex) {
        number = static_cast<std::uint32_t>(ex.ErrorNo());
        severity = ex.Severity();
    });
    HandleAppExceptionPrim(number, severity, e, 0);
}

void TErrorHandler::HandleThreadSyncException(Core::TThread* thread, std::exception_ptr e,
                                              const std::string& callStack) {
    if (!e) return;
    std::uint32_t number = 0;
    TNelkoExceptionSeverity severity = ControllerState() == ctrlsRunning ? NelkoES_Unknown : NelkoES_Error;
    WithNelkoException(e, [&](const ENelkoException& ex) {
        number = static_cast<std::uint32_t>(ex.ErrorNo());
        severity = ex.Severity();
    });
    // Without a thread the number is 0, which makes ErrorOccuredPrim name the current thread.
    const std::uint32_t threadId = thread ? thread->ThreadID() : 0;
    // The stack recorded in the worker is that of the exception.
    FLastException = e;
    FLastStack.clear();
    for (const std::string& line : SplitLines(callStack))
        if (!line.empty()) FLastStack.push_back(line);
    HandleAppExceptionPrim(number, severity, e, threadId);
}

void TErrorHandler::HandleAppExceptionPrim(std::uint32_t errorNo, TNelkoExceptionSeverity severity,
                                           const std::exception_ptr& e, std::uint32_t threadId) {
    TApplication* app = Application();
    // A failure while reporting must not come back here.
    TExceptionEvent own = app->OnException;
    app->OnException = nullptr;
    try {
        ExceptionOccured(errorNo, severity, e, threadId);
    } catch (...) {
        // The event is put back before the failure is shown, so the next exception reaches this
        // handler again.
        app->OnException = own;
        app->ShowException(std::current_exception());
        return;
    }
    app->OnException = own;
}

// Without an exception object there is no class or stack to report, so a fixed text goes out as a
// plain error.
void TErrorHandler::AnyExceptionNotify(std::exception_ptr e, bool osException) {
    if (e) {
        HandleAppException(nullptr, e);
        return;
    }
    TNelkoExceptionSeverity severity = ControllerState() == ctrlsRunning ? NelkoES_Unknown : NelkoES_Error;
    ErrorOccured(900, severity, osException ? "Unknown OS exception." : "Unknown exception.", 0);
}

void TErrorHandler::SaveCurrentExceptionInfo() {
    // Outside a catch block there is no current exception and nothing is saved.
    if (std::exception_ptr e = std::current_exception()) SaveExceptionInfo(e);
}

// Builds the text at once, while the thread and its stack can still be described. ErrorOccuredEx
// finds it again when the same exception object is reported, perhaps from another thread.
void TErrorHandler::SaveExceptionInfo(std::exception_ptr e) {
    if (!e) return;
    TLocked locked(this);
    CaptureExceptionStack(e);
    const std::string threadInfo = ThreadInfoOf(Core::GetCurrentThreadId());
    FSavedInfo.Add(e, threadInfo, CreateErrorInfo(threadInfo, e));
}

void TErrorHandler::CaptureExceptionStack(const std::exception_ptr& e) {
    // An exception that passes several places is captured once, so the first stack is kept and not
    // replaced by one from further up.
    if (!FExceptionTracking || FLastException == e) return;
    FLastException = e;
    FLastStack = CurrentStackFrames();
}

void TErrorHandler::ErrorOccuredPrim(std::uint32_t errorNo, TNelkoExceptionSeverity severity,
                                     const std::exception_ptr& e, std::uint32_t threadId, const std::string& msg) {
    std::string prefix;
    // Oldest transaction first: with "Saving: " and then "Row 3: " open, the error "disk full"
    // reads "Saving: Row 3: disk full".
    for (auto& t : FTransactions) prefix += t->GetMessage();
    if (!e) prefix += msg;
    TErrorLogItem* item = New<TErrorLogItem>();
    Intf<IErrorLogItemImpl> entry(static_cast<IErrorLogItemImpl*>(item));
    entry->SetPrefix(prefix);
    entry->SetErrorNo(static_cast<std::int32_t>(errorNo));
    entry->SetSeverity(severity);
    entry->AssignExceptionCopy(e);
    entry->SetRemapAccessViolations(FRemapAccessViolations);
    entry->SetCategory(e ? "Exception" : "Error");
    entry->SetSource("Nelko Errorhandler");
    // A silent report leaves the beep request standing for the next report that may show a box.
    if (!FSuppressDialog) {
        entry->SetAudibleAlert(FBeepOnNextException);
        FBeepOnNextException = false;
    }
    entry->SetThreadInfo(ThreadInfoOf(threadId != 0 ? threadId : Core::GetCurrentThreadId()));
    ErrorOccuredEx(entry.get(), e);
}

void TErrorHandler::ErrorOccuredEx(IErrorLogItemImpl* entry, const std::exception_ptr& e) {
    if (!entry) return;
    // Saved information is looked up by the original exception, even when the entry gets a
    // replacement below.
    std::exception_ptr reported = e;
    if (FRemapAccessViolations && IsAccessViolation(e)) {
        // The entry then shows an internal error with a general user message; the help context is
        // carried over from the original.
        EInternalSystemError internal(ReplaceText(ExceptionMessage(e), "Access violation", "Internal error", false),
                                      1164, NelkoES_Error, InternalErrorUserMessage);
        internal.SetHelpContext(HelpContextOf(e));
        entry->SetExceptionCopy(std::make_exception_ptr(internal));
    }
    TErrorInfoList::TItem saved;
    // Saved text wins over a new one, which would describe the thread and stack of the reporting
    // place.
    if (reported && FSavedInfo.Extract(reported, saved)) {
        entry->SetThreadInfo(saved.ThreadInfo);
        entry->SetCallstack(saved.ErrorInfo);
    } else {
        entry->SetCallstack(CreateErrorInfo(entry->GetThreadInfo(), reported));
    }

    bool handled = false;
    Intf<IPublisher> publisher = Publisher();
    TReportedExceptionEvent oldReported;
    if (publisher) {
        // The publisher's event is taken off while this report is delivered, so that publishing
        // cannot set it off in the middle; both ways out of the block put it back.
        oldReported = publisher->GetOnReportedException();
        publisher->SetOnReportedException(nullptr);
    }
    try {
        if (publisher) {
            try {
                auto* a = New<TErrorOccurredArticle2>("ErrorHandler", "ART_EH_ERROR",
                                                      static_cast<IErrorLogItem*>(entry), FSuppressDialog,
                                                      FSuppressLogging);
                Intf<IErrorOccurredArticle> article(static_cast<IErrorOccurredArticle*>(a));
                publisher->Publish(article.get());
                // A subscriber that marks the article as handled suppresses the box but not the
                // log entry.
                handled = article->GetHandled();
            } catch (...) {
                // A subscriber's failure does not stop the report.
            }
        }
        // Reports of severity Info are logged only when FLogNelkoES_Info asks for it.
        if (FEventLog && !FSuppressLogging && (entry->GetSeverity() != NelkoES_Info || FLogNelkoES_Info)) {
            try {
                FEventLog->Add(static_cast<INelkoLogItem*>(entry));
            } catch (...) {
                // Nor does a log that cannot be written.
            }
        }
    } catch (...) {
        if (publisher) publisher->SetOnReportedException(oldReported);
        throw;
    }
    if (publisher) publisher->SetOnReportedException(oldReported);

    // The box comes last, so the report is already published and logged while the user decides.
    if (!FSuppressDialog && !handled && !Application()->Terminated()) ShowErrorDialog(entry);
}

// -- The box

void TErrorHandler::ShowErrorDialog(IErrorLogItemImpl* entry) {
    std::string text = entry->GetErrorMessage();
    const std::string callstack = entry->GetCallstack();
    if (!callstack.empty()) text += std::string(CRLF) + CRLF + callstack;
    const TNelkoExceptionSeverity severity = entry->GetSeverity();
    std::string prefix, suffix;
    TErrorDialogButtons buttons = TErrorDialogButtons::Ok;
    TErrorDialogIcon icon = TErrorDialogIcon::Error;
    switch (severity) {
    case NelkoES_Unknown:
        prefix = "Error:\r\n";
        suffix = "\r\n\r\nDo you want to try to continue running the program?";
        buttons = TErrorDialogButtons::YesNo;
        icon = TErrorDialogIcon::Warning;
        break;
    case NelkoES_Info:
        icon = TErrorDialogIcon::Information;
        break;
    case NelkoES_Warning:
        prefix = "Warning:\r\n";
        suffix = "\r\n\r\nDo you want to try to continue running the program?";
        buttons = TErrorDialogButtons::YesNo;
        icon = TErrorDialogIcon::Warning;
        break;
    case NelkoES_Error:
        prefix = "Fatal error:\r\n";
        suffix = "\r\n\r\nThe program will stop.";
        break;
    }
    // With severity Unknown and number 100 the text starts with "Error:", then "Error number:
    // 100", then the message. Without the number an empty line takes its place.
    if (FIncludeErrorNumber)
        text = prefix + "Error number: " + std::to_string(entry->GetErrorNo()) + CRLF + text;
    else
        text = prefix + CRLF + text;

    const bool running = csRunStates.Contains(ControllerState());
    // Outside the run states there is nothing to decide: the box has only an OK button, no closing
    // question, and its answer is ignored.
    if (!running) {
        DisplayErrorMessage(text, TErrorDialogIcon::Error, TErrorDialogButtons::Ok, entry->GetAudibleAlert());
        return;
    }
    const int answer = DisplayErrorMessage(text + suffix, icon, buttons, entry->GetAudibleAlert());
    // A fatal error stops the program whatever the answer. The other two stop it only on No, so
    // idNone, the result when no box was shown, lets it go on.
    const bool stop = severity == NelkoES_Error ||
                      ((severity == NelkoES_Unknown || severity == NelkoES_Warning) && answer == idNo);
    if (!stop) return;
    TApplication* app = Application();
    // The main form is closed first, so that it can refuse. It is fetched again afterwards,
    // because closing may have removed it.
    if (TCustomForm* form = app->MainForm()) {
        form->Close();
        if (app->MainForm() && app->MainForm()->Visible()) return; // the form refused to close
    }
    app->Terminate();
}

int TErrorHandler::DisplayErrorMessage(const std::string& text, TErrorDialogIcon icon, TErrorDialogButtons buttons,
                                       bool beep) {
    auto show = [&] {
        int result = idNone;
        auto call = [&] {
            result = ErrorDialogHost().ShowErrorDialog(Application()->Title, text, icon, buttons, beep);
        };
        if (Core::isMainThread())
            call();
        else
            Core::send(call); // boxes belong to the main thread; the reporting thread waits for the answer
        return result;
    };
    switch (ControllerState()) {
    case ctrlsStopped:
        return idNone;
    case ctrlsShutdownPending: {
        // While the box is up neither the pending shut-down nor the quit request may be taken by the loop.
        const Core::TMessageHandle controller = static_cast<Core::TMessageHandle>(Nelko()->GetHandle());
        // If the request is no longer waiting, the loop has already taken it and no box is shown.
        if (!Core::RemoveMessage(controller, ShutdownRequestMessage)) return idNone;
        int result = idNone;
        bool quitWaited = false;
        try {
            // Inside the try block, so that the request is posted again even if this call throws.
            // The box appears only if a quit was waiting too.
            quitWaited = Application()->RemoveQuit();
            if (quitWaited) result = show();
        } catch (...) {
            Core::PostMessage(controller, ShutdownRequestMessage, 0, 0);
            if (quitWaited) Application()->PostQuit();
            throw;
        }
        // Without this the removed request would be lost and the shut-down would be left to the
        // exit procedure.
        Core::PostMessage(controller, ShutdownRequestMessage, 0, 0);
        if (quitWaited) Application()->PostQuit();
        return result;
    }
    case ctrlsStopping: {
        // While services unload, a box appears only if a quit was waiting. It is posted again
        // after the box or its failure, or the main loop would not end.
        if (!Application()->RemoveQuit()) return idNone;
        int result = idNone;
        try {
            result = show();
        } catch (...) {
            Application()->PostQuit();
            throw;
        }
        Application()->PostQuit();
        return result;
    }
    default:
        return show();
    }
}

// -- Transactions

Intf<IErrorTransaction> TErrorHandler::StartNormalTransaction(const std::string& msg) {
    // The transaction lasts as long as the caller keeps the returned reference: when only the list
    // still holds it, its release ends it.
    Intf<IErrorTransaction> t(static_cast<IErrorTransaction*>(New<TErrorTransaction>(msg)));
    t->SetErrorHandler(this);
    return t;
}

void TErrorHandler::StartCustomTransaction(IErrorTransaction* transaction) {
    if (!transaction) return;
    TLocked locked(this);
    for (auto& t : FTransactions)
        if (t.get() == transaction) return;
    FTransactions.emplace_back(transaction);
    transaction->SetErrorHandler(this);
}

// Also ends every transaction started after the given one. With A, B and C open, stopping B finds
// index 1, moves B and C out and leaves A. A transaction that is not in the list changes nothing.
void TErrorHandler::StopTransaction(IErrorTransaction* transaction) {
    std::vector<Intf<IErrorTransaction>> stopped;
    {
        TLocked locked(this);
        for (std::size_t i = FTransactions.size(); i-- > 0;) {
            if (FTransactions[i].get() != transaction) continue;
            stopped.assign(std::make_move_iterator(FTransactions.begin() + static_cast<std::ptrdiff_t>(i)),
                           std::make_move_iterator(FTransactions.end()));
            FTransactions.resize(i);
            break;
        }
    }
    // Released outside the lock and after the list is consistent: the last release may end a transaction.
}

// -- Stacks

std::string TErrorHandler::ThreadInfoOf(std::uint32_t threadId) {
    // A registered thread reads like 0000002A [TWorker] "Loader"; for others the number stands
    // alone.
    for (const Core::TRegisteredThread& t : Core::RegisteredThreads())
        if (t.ThreadID == threadId) return Hex8(threadId) + " [" + t.ClassName + "] \"" + t.Name + "\"";
    return Hex8(threadId);
}

std::string TErrorHandler::CreateErrorInfo(const std::string& threadInfo, const std::exception_ptr& e) {
    std::string out;
    if (!threadInfo.empty()) {
        if (e)
            out = "Exception \"" + ExceptionClassName(e) + "\" raised in thread " + threadInfo + CRLF + CRLF;
        else
            out = "Error occurred in thread " + threadInfo + CRLF + CRLF;
    }
    // Stacks and the thread list need both switches; otherwise the text is only the line that
    // names the thread.
    if (FExceptionTracking && FShowStack) {
        out += e ? GetStackAsStringEx(true, e) : GetStackAsStringEx(false, nullptr);
        std::vector<Core::TRegisteredThread> threads = Core::RegisteredThreads();
        if (!threads.empty()) {
            out += std::string(CRLF) + "Active threads:" + CRLF;
            out += Hex8(Core::MainThreadID()) + " [Application] \"Application main thread\"" + CRLF;
            for (const Core::TRegisteredThread& t : threads)
                out += Hex8(t.ThreadID) + " [" + t.ClassName + "] \"" + t.Name + "\"" + CRLF;
        }
        if (FShowSystemInfo) out += CRLF; // the system information block has no text
    }
    return out;
}

// For an exception the lines come from FLastStack, the last capture, and not from the current
// call. The headings tell how far that stack can be matched to the given exception.
std::string TErrorHandler::GetStackAsStringEx(bool fromException, const std::exception_ptr& e) {
    if (!FExceptionTracking) return {};
    std::vector<std::string> lines;
    if (!fromException) {
        lines.push_back("Call stack:");
        for (std::string& f : CurrentStackFrames()) lines.push_back(std::move(f));
    } else {
        // The exception this thread is handling now, if there is one. When it is the given one the
        // stack is presented as its own; when it differs, the text says that others were raised
        // later.
        const std::exception_ptr handled = std::current_exception();
        if (e && handled) {
            if (handled == e) {
                lines.push_back("Exception stack:");
            } else {
                lines.push_back("One or more exceptions were raised after the reported exception was raised.");
                lines.push_back("Stack for the last raised exception \"" + ExceptionClassName(handled) + "\":");
            }
        } else if (e) {
            lines.push_back("Warning: there's no information for the last exception raised. Thus, the exception "
                            "stack cannot be guaranteed to be for the reported exception!" +
                            std::string(CRLF));
            lines.push_back("Stack for unknown exception:");
        } else if (handled) {
            lines.push_back("Stack for exception \"" + ExceptionClassName(handled) + "\":");
        } else {
            lines.push_back("Warning: there's no information for the last exception raised. Thus, the exception "
                            "stack cannot be guaranteed to be for the reported exception!" +
                            std::string(CRLF));
            lines.push_back("Stack for unknown exception:");
        }
        // The same captured lines follow whichever heading was chosen; without a capture the
        // heading stands alone.
        for (const std::string& f : FLastStack) lines.push_back(f);
    }
    std::string out;
    for (const std::string& l : lines) out += l + CRLF;
    return out;
}

// Prefers the captured stack while an exception is being handled; otherwise it shows the stack of
// this call.
std::string TErrorHandler::GetStackAsString() {
    std::exception_ptr handled = std::current_exception();
    if (handled && !FLastStack.empty()) return GetStackAsStringEx(true, handled);
    return GetStackAsStringEx(false, nullptr);
}

std::vector<std::string> TErrorHandler::GetStackInfoList() { return FLastStack; }

void TErrorHandler::SetExceptionTracking(bool value) {
    // Without this test a second switch-on would save our own hook as the old one, and switching
    // off would put it back.
    if (value == FExceptionTracking) return;
    FExceptionTracking = value;
    if (value)
        FOldThreadHook = Core::SetThreadExceptionHook(
            [this](Core::TThread* thread, std::exception_ptr e, const std::string& stack) {
                HandleThreadSyncException(thread, std::move(e), stack);
            });
    else
        Core::SetThreadExceptionHook(std::move(FOldThreadHook));
}

// -- Service life cycle

void TErrorHandler::DoStartup() {
    // Without a configuration folder tracking is not switched on here. A missing "JCLDebug" value
    // counts as "1", and raw mode is read only when tracking is on.
    TService::DoStartup();
    Intf<IVodConfigFolder> folder = GetConfiguration();
    if (!folder) return;
    if (folder->DefaultValueByName("JCLDebug", "1") == "1") {
        SetExceptionTracking(true);
        SetShowStack(true);
        if (folder->GetValueByName("JCLRawMode") == "1") SetRawMode(true);
    }
}

void TErrorHandler::ServicesAreRegistered() {
    Intf<IPublisher> publisher = Publisher();
    // The flag prevents a second subscription, which would bring each announcement twice.
    if (!publisher || FSubscribed) return;
    publisher->Subscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT",
                         TArticleHandler::Bind<&TErrorHandler::ArticleHandler>(this));
    FSubscribed = true;
}

// Follows the log service: its loading announcement fetches the event log, which the controller
// may create at that moment, and its unloading announcement drops the reference so that it does
// not hold the log any longer.
void TErrorHandler::ArticleHandler(IPubArticle* article) {
    Intf<IServiceLoadedArticle> a = Supports<IServiceLoadedArticle>(article);
    if (!a) return;
    Intf<IService> service = a->GetService();
    if (!service || service->GetServiceName() != "NelkoLogService") return;
    if (a->GetLoaded())
        FEventLog = Nelko()->GetEventLog();
    else
        FEventLog = nullptr;
}

void TErrorHandler::DoUnloading() {
    if (FSubscribed) {
        if (Intf<IPublisher> publisher = Publisher())
            publisher->Unsubscribe("ServiceManager", "ART_SVC_ANNOUNCEMENT",
                                   TArticleHandler::Bind<&TErrorHandler::ArticleHandler>(this));
        // Cleared even when no publisher is found, so a later ServicesAreRegistered can subscribe
        // again.
        FSubscribed = false;
    }
    FEventLog = nullptr;
    TService::DoUnloading();
}

} // namespace BaseRuntime
