// Test package: a service that writes each life-cycle step, registered under two service names, and a class that
// is no service.

#include "foundation/framework/services/tests/packages/TestJournal.h"
#include "foundation/framework/services/uService.h"

using namespace BaseRuntime;
using TestPackages::Journal;

namespace {

// Every line starts with the service name, not the class name, because one class serves two names:
// an instance named AlphaTwin writes "AlphaTwin.DoStartup".
class TAlphaService : public TService {
    TN_CLASS(TAlphaService, TService)
public:
    // The name belongs to the base class, which is destroyed after this body, so it can still be
    // read here.
    ~TAlphaService() override { Journal(GetServiceName() + ".Destroy"); }

protected:
    void DoStartup() override { Journal(GetServiceName() + ".DoStartup"); }
    void DoLoaded() override { Journal(GetServiceName() + ".DoLoaded"); }
    void DoAllServicesLoaded() override { Journal(GetServiceName() + ".DoAllServicesLoaded"); }
    void DoUnloading() override { Journal(GetServiceName() + ".DoUnloading"); }
    void DoShutdown() override { Journal(GetServiceName() + ".DoShutdown"); }
};

// Registered like the services, so a lookup by name finds a class that does not derive from
// TService.
class TNotAService : public Rtl::TPersistent {
    TN_CLASS(TNotAService, Rtl::TPersistent)
};

// Defined before the registrars, so it is constructed before them and destroyed after them.
struct TPackageLife {
    TPackageLife() { Journal("TnTestAlpha loaded"); }
    ~TPackageLife() { Journal("TnTestAlpha unloaded"); }
} life;

Rtl::TClassAliasRegistrar regAlpha(TAlphaService::StaticClass(), "Alpha");
Rtl::TClassAliasRegistrar regAlphaTwin(TAlphaService::StaticClass(), "AlphaTwin");
Rtl::TClassAliasRegistrar regNotAService(TNotAService::StaticClass(), "NotAService");

} // namespace
