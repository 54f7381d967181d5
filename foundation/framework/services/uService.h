#pragma once
// The base class of every framework and application service, and the service that owns the application's main
// form. The service manager creates a service with its parameterless constructor, names it, gives it the module
// it came from and drives its life cycle: StartUp (DoStartup), Loaded (DoLoaded), AllServicesLoaded, and at the
// end Unloading (DoUnloading) and Shutdown (DoShutdown). All set-up belongs in AfterConstruction or DoStartup.

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Forms.h"

#include <string>

namespace BaseRuntime {

class TService : public TNelkoIntfRoot, public IService {
    TN_CLASS(TService, TNelkoIntfRoot, IService)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TService() = default;

    Rtl::Intf<IVodConfigFolder> GetConfiguration() override;
    Rtl::HMODULE GetHandle() override { return FHandle; }
    std::int32_t GetRefCount() override { return TNelkoIntfRoot::GetRefCount(); }
    std::string GetServiceName() override { return FServiceName; }
    TNeServiceState GetState() override { return FState; }
    int GetSubVersionCount() override { return 0; }
    TSubVersionInfo GetSubVersions(int index) override { return {}; }
    // Read from the module when not preset: see the .cpp.
    double GetVersionDate() override;
    std::string GetVersionDescription() override;
    std::string GetVersionNumber() override;
    std::string GetVersionClassName() override { return std::string(ClassName()); }
    std::string GetVersionPackageName() override;
    void SetHandle(Rtl::HMODULE value) override { FHandle = value; }
    void SetServiceName(const std::string& value) override { FServiceName = value; }
    void AllServicesLoaded() override;
    void Initialize() override { StartUp(); }
    void Loaded() override;
    // Whatever DoShutdown does, the service ends stopped; its exception gets the service and class added.
    void Shutdown() override;
    void StartUp() override;
    // Whatever DoUnloading does, the service ends started.
    void Unloading() override;

protected:
    virtual void DoAllServicesLoaded() {}
    virtual void DoLoaded() {}
    virtual void DoStartup() {}
    virtual void DoShutdown() {}
    virtual void DoUnloading() {}

    // Fetched from the controller on every call.
    Rtl::Intf<IErrorHandler> GetErrorHandler();
    Rtl::Intf<IPublisher> GetPublisher();

    // Version data a descendant may preset (in AfterConstruction); empty (date 0) means "read from the module".
    double FVersionDate = 0;
    std::string FVersionDescription;
    std::string FVersionNumber;
    std::string FPackageName;

private:
    std::string FServiceName;
    Rtl::HMODULE FHandle = nullptr;
    TNeServiceState FState = zvStopped;
};

// A service that owns the application's main form: it destroys the form when it stops, and keeps the form's
// own close and destroy handlers running behind its own.
class TMainFormService : public TService {
    TN_CLASS(TMainFormService, TService)
public:
    TMainFormService() = default;
    ~TMainFormService() override;

    void RegisterMainForm(Rtl::TCustomForm* form);
    void UnRegisterMainForm();
    // Frees the registered form when it is the application's main form.
    void DestroyMainForm();

    Rtl::TCustomForm* MainForm() const { return FMainForm; }
    // Whether the registered form was closed since it was registered.
    bool MainFormClosed() const { return FClosed; }

protected:
    void DoShutdown() override;
    void DoUnloading() override;

private:
    void HandleMainFormClose(Rtl::TObject* sender, Rtl::TCloseAction& action);
    void HandleMainFormDestroy(Rtl::TObject* sender);

    Rtl::TCustomForm* FMainForm = nullptr;
    Rtl::TCloseEvent FOldOnClose;
    Rtl::TNotifyMethod FOldOnDestroy;
    bool FClosed = false;
};

} // namespace BaseRuntime
