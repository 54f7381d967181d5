#pragma once
// A running framework for the tests of the framework services: the test controller with a fresh service
// manager (no packages: services come from the classes linked into the program), the configuration and the
// error handler of the framework's test fakes, and the publisher service loaded first.

#include "foundation/testsupport/FrameworkFakes.h"
#include "foundation/framework/services/uServiceMgr.h"

#include <string>

namespace TnTest {

class TServiceHarness {
public:
    TServiceHarness() { Wire(); }
    ~TServiceHarness() { Unwire(); }
    TServiceHarness(const TServiceHarness&) = delete;
    TServiceHarness& operator=(const TServiceHarness&) = delete;

    // A service by its class alias, started and (the controller runs) loaded.
    Rtl::Intf<BaseRuntime::IService> Load(const std::string& name) {
        return N.Manager->RegisterAndLoadService(name, name + ".bpl");
    }
    bool Unload(const std::string& name) { return N.Manager->UnloadService(name); }
    // The service's configuration folder, to be filled before the service starts.
    FrameworkFakes::TFakeFolder* ConfigFolder(const std::string& name) { return Config->Folder(name); }

    FrameworkFakes::TTestNelko& N = FrameworkFakes::TestNelko();
    BaseRuntime::TServiceManager* Manager = nullptr;
    FrameworkFakes::TFakeConfiguration* Config = nullptr;
    FrameworkFakes::TFakeErrorHandler* Errors = nullptr;

private:
    void Wire() {
        using namespace BaseRuntime;
        N.Reset();
        N.State = ctrlsRunning;
        Manager = Rtl::New<TServiceManager>();
        Manager->SetUsePackages(false);
        N.Manager = Rtl::Intf<IServiceManager>(static_cast<IServiceManager*>(Manager));
        Config = Rtl::New<FrameworkFakes::TFakeConfiguration>();
        N.Configuration = Rtl::Intf<INelkoConfiguration>(static_cast<INelkoConfiguration*>(Config));
        Errors = Rtl::New<FrameworkFakes::TFakeErrorHandler>();
        N.ErrorHandler = Rtl::Intf<IErrorHandler>(static_cast<IErrorHandler*>(Errors));
        N.Variables = Rtl::Intf<IEnvVariables>(static_cast<IEnvVariables*>(Rtl::New<FrameworkFakes::TFakeEnvVariables>()));
        N.Manager->RegisterService("Publisher", "");
    }
    void Unwire() {
        if (N.Manager) N.Manager->UnloadServices();
        N.Reset();
    }
};

} // namespace TnTest
