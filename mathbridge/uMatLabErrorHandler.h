#pragma once
// The run time's error and print handlers: error text is collected (at most 255 characters, never cleared)
// and every text is passed on to an optional listener. The run time's exit announcement ("EXITING" in a
// printed text) hands the collected text to the framework's error handler and returns: the program goes on,
// and whatever the user has not saved stays.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <string>

namespace MathBridge {

using TOnMatLabMsgEvent = Rtl::TMethod<void(const std::string& aMsg)>;

struct IMatLabErrorHandler : Rtl::IInterface {
    TN_INTERFACE(IMatLabErrorHandler, "{43C13FD2-56EA-4C74-B8F9-3CE104ECC051}");
    virtual void HandleError(const std::string& text, bool isError) = 0;
    virtual void HandlePrint(const std::string& text) = 0;
    virtual void InstallHandlers() = 0;
    virtual bool GetInstalled() = 0;
    virtual TOnMatLabMsgEvent GetOnError() = 0;
    virtual TOnMatLabMsgEvent GetOnPrint() = 0;
    virtual void SetOnError(TOnMatLabMsgEvent value) = 0;
    virtual void SetOnPrint(TOnMatLabMsgEvent value) = 0;
};

struct ILogErrorHandler : Rtl::IInterface {
    TN_INTERFACE(ILogErrorHandler, "{05C0D51B-518E-4DFD-B3A5-8E3713E30A26}");
    virtual void ClearLog() = 0;
    virtual std::string GetLog() = 0;
    virtual void SetLog(const std::string& value) = 0;
};

class TMatLabErrorHandler : public Rtl::TInterfacedObject, public IMatLabErrorHandler {
    TN_CLASS(TMatLabErrorHandler, Rtl::TInterfacedObject, IMatLabErrorHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr std::size_t MaxErrorText = 255;
    void HandleError(const std::string& text, bool isError) override;
    void HandlePrint(const std::string& text) override;
    void InstallHandlers() override;
    bool GetInstalled() override { return FInstalled; }
    TOnMatLabMsgEvent GetOnError() override { return FOnError; }
    TOnMatLabMsgEvent GetOnPrint() override { return FOnPrint; }
    void SetOnError(TOnMatLabMsgEvent value) override { FOnError = value; }
    void SetOnPrint(TOnMatLabMsgEvent value) override { FOnPrint = value; }
    const std::string& ErrorText() const { return FErrorText; }
    // How many times the handlers were registered with the run time (once per handler object).
    int Registrations() const { return FRegistrations; }

private:
    std::string FErrorText;
    bool FInstalled = false;
    int FRegistrations = 0;
    TOnMatLabMsgEvent FOnError;
    TOnMatLabMsgEvent FOnPrint;
};

// The process-wide handler object, made on first use.
Rtl::Intf<IMatLabErrorHandler> MLErrorHandler();
// The handler object itself (tests read its collected text).
TMatLabErrorHandler* MLErrorHandlerObject();

// Listeners: each one made binds itself as the handler's error and print listener (replacing the one before)
// and installs the handlers; when it goes it unbinds only what is still bound to it.
class TBaseConsoleErrorHandler : public Rtl::TInterfacedObject {
    TN_CLASS(TBaseConsoleErrorHandler, Rtl::TInterfacedObject)
public:
    void AfterConstruction() override;
    void BeforeDestruction() override;
    virtual void WritePrint(const std::string& aMsg) = 0;
    virtual void WriteError(const std::string& aMsg) = 0;
};

class TConsoleErrorHandler : public TBaseConsoleErrorHandler {
    TN_CLASS(TConsoleErrorHandler, TBaseConsoleErrorHandler)
public:
    void WritePrint(const std::string& aMsg) override;
    void WriteError(const std::string& aMsg) override { WritePrint(aMsg); }
};

class TDebugErrorHandler : public TBaseConsoleErrorHandler {
    TN_CLASS(TDebugErrorHandler, TBaseConsoleErrorHandler)
public:
    void WritePrint(const std::string& aMsg) override;
    void WriteError(const std::string& aMsg) override { WritePrint(aMsg); }
};

class TLogErrorHandler : public TBaseConsoleErrorHandler, public ILogErrorHandler {
    TN_CLASS(TLogErrorHandler, TBaseConsoleErrorHandler, ILogErrorHandler)
    TN_FORWARD_IINTERFACE(TBaseConsoleErrorHandler)
public:
    void WritePrint(const std::string& aMsg) override { FLog += aMsg; }
    void WriteError(const std::string& aMsg) override { FLog += aMsg; }
    void ClearLog() override { FLog.clear(); }
    std::string GetLog() override { return FLog; }
    void SetLog(const std::string& value) override {
        if (FLog != value) FLog = value;
    }

private:
    std::string FLog;
};

Rtl::Intf<Rtl::IInterface> InstallConsoleErrorHandler();
Rtl::Intf<Rtl::IInterface> InstallDebugErrorHandler();
Rtl::Intf<ILogErrorHandler> InstallLogErrorHandler();
// Drops the listener the install routines keep (the unit's finalisation does it too).
void ReleaseInstalledListener();

} // namespace MathBridge
