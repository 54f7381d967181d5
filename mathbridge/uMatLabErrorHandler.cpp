#include "mathbridge/uMatLabErrorHandler.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "platform/core/DebugOutput.h"
#include "platform/mx/mx.h"
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace MathBridge {

namespace {

// The unit's references: the single handler object and the listener made last by an install routine.
struct TUnitState {
    std::recursive_mutex Lock;
    Rtl::Intf<IMatLabErrorHandler> Handler;
    TMatLabErrorHandler* HandlerObject = nullptr;
    Rtl::Intf<Rtl::IInterface> Listener;
    bool Finalized = false;
    ~TUnitState() {
        Finalized = true;
        // The run time outlives this unit: it must not call into code that goes with it.
        if (HandlerObject && HandlerObject->GetInstalled()) {
            mlfSetErrorHandler(nullptr);
            mlfSetPrintHandler(nullptr);
        }
        Listener = nullptr;
        Handler = nullptr;
        HandlerObject = nullptr;
    }
};

TUnitState& State() {
    static TUnitState state;
    return state;
}

extern "C" void RunTimeErrorCallback(const char* text, int isError) {
    if (Rtl::Intf<IMatLabErrorHandler> h = MLErrorHandler()) h->HandleError(text ? text : "", isError != 0);
}

extern "C" void RunTimePrintCallback(const char* text) {
    if (Rtl::Intf<IMatLabErrorHandler> h = MLErrorHandler()) h->HandlePrint(text ? text : "");
}

// The run time announced its end: the collected text goes to the framework's error handler (a box where the
// program shows boxes), else to the debug output; nothing ends here.
void ReportExit(const std::string& errorText) {
    const std::string message = "The numerical run time stopped a calculation.\r\n" + errorText;
    try {
        if (BaseRuntime::NelkoInstalled()) {
            if (Rtl::Intf<BaseRuntime::IErrorHandler> handler = BaseRuntime::Nelko()->GetErrorHandler()) {
                handler->ErrorOccured(999, BaseRuntime::NelkoES_Error, message, 0);
                return;
            }
        }
    } catch (...) {
        // fall through to the debug output
    }
    Core::OutputDebugString("Error 999: " + message);
}

} // namespace

void TMatLabErrorHandler::HandleError(const std::string& text, bool isError) {
    if (FOnError) FOnError(text);
    if (isError) {
        FErrorText = (FErrorText + text).substr(0, MaxErrorText);
    }
}

void TMatLabErrorHandler::HandlePrint(const std::string& text) {
    if (FOnPrint) FOnPrint(text);
    if (text.find("EXITING") != std::string::npos) ReportExit(FErrorText);
}

void TMatLabErrorHandler::InstallHandlers() {
    if (FInstalled) return;
    FInstalled = true;
    ++FRegistrations;
    mlfSetErrorHandler(&RunTimeErrorCallback);
    mlfSetPrintHandler(&RunTimePrintCallback);
}

Rtl::Intf<IMatLabErrorHandler> MLErrorHandler() {
    TUnitState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.Lock);
    if (s.Finalized) return nullptr;
    if (!s.Handler) {
        s.HandlerObject = Rtl::New<TMatLabErrorHandler>();
        s.Handler = Rtl::Intf<IMatLabErrorHandler>(static_cast<IMatLabErrorHandler*>(s.HandlerObject));
    }
    return s.Handler;
}

TMatLabErrorHandler* MLErrorHandlerObject() {
    MLErrorHandler();
    return State().HandlerObject;
}

void TBaseConsoleErrorHandler::AfterConstruction() {
    TInterfacedObject::AfterConstruction();
    Rtl::Intf<IMatLabErrorHandler> h = MLErrorHandler();
    if (!h) return;
    h->SetOnError(TOnMatLabMsgEvent::Bind<&TBaseConsoleErrorHandler::WriteError>(this));
    h->SetOnPrint(TOnMatLabMsgEvent::Bind<&TBaseConsoleErrorHandler::WritePrint>(this));
    h->InstallHandlers();
}

void TBaseConsoleErrorHandler::BeforeDestruction() {
    TUnitState& s = State();
    if (!s.Finalized && s.Handler) {
        if (s.Handler->GetOnError().Data() == static_cast<void*>(this)) s.Handler->SetOnError(nullptr);
        if (s.Handler->GetOnPrint().Data() == static_cast<void*>(this)) s.Handler->SetOnPrint(nullptr);
    }
    TInterfacedObject::BeforeDestruction();
}

void TConsoleErrorHandler::WritePrint(const std::string& aMsg) {
    if (std::fwrite(aMsg.data(), 1, aMsg.size(), stdout) != aMsg.size() || std::fflush(stdout) != 0)
        throw Rtl::EInOutError("I/O error " + std::to_string(errno));
}

void TDebugErrorHandler::WritePrint(const std::string& aMsg) { Core::OutputDebugString(aMsg); }

namespace {

template <class T>
Rtl::Intf<Rtl::IInterface> Keep(T* listener) {
    Rtl::Intf<Rtl::IInterface> ref(static_cast<Rtl::IInterface*>(static_cast<Rtl::TInterfacedObject*>(listener)));
    TUnitState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.Lock);
    s.Listener = ref;
    return ref;
}

} // namespace

Rtl::Intf<Rtl::IInterface> InstallConsoleErrorHandler() { return Keep(Rtl::New<TConsoleErrorHandler>()); }
Rtl::Intf<Rtl::IInterface> InstallDebugErrorHandler() { return Keep(Rtl::New<TDebugErrorHandler>()); }
Rtl::Intf<ILogErrorHandler> InstallLogErrorHandler() {
    TLogErrorHandler* listener = Rtl::New<TLogErrorHandler>();
    Keep(listener);
    return Rtl::Intf<ILogErrorHandler>(static_cast<ILogErrorHandler*>(listener));
}

void ReleaseInstalledListener() {
    TUnitState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.Lock);
    s.Listener = nullptr;
}

} // namespace MathBridge
