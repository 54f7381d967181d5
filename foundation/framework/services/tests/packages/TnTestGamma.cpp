// Test package: a service that writes into its configuration folder when it starts, and one that keeps a
// reference to itself when it is unloaded (until the test lets it go).

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/services/tests/packages/TestJournal.h"
#include "foundation/framework/services/uService.h"

using namespace BaseRuntime;
using TestPackages::Journal;

namespace {

class TGammaService : public TService {
    TN_CLASS(TGammaService, TService)
public:
    ~TGammaService() override { Journal(GetServiceName() + ".Destroy"); }

protected:
    void DoStartup() override {
        Journal(GetServiceName() + ".DoStartup");
        if (Rtl::Intf<IVodConfigFolder> folder = GetConfiguration()) folder->AddValue("StartedBy", GetServiceName());
    }
    void DoLoaded() override { Journal(GetServiceName() + ".DoLoaded"); }
    void DoAllServicesLoaded() override { Journal(GetServiceName() + ".DoAllServicesLoaded"); }
    void DoUnloading() override { Journal(GetServiceName() + ".DoUnloading"); }
    void DoShutdown() override { Journal(GetServiceName() + ".DoShutdown"); }
};

Rtl::Intf<IService> gClingy;

class TGammaClingyService : public TService {
    TN_CLASS(TGammaClingyService, TService)
public:
    ~TGammaClingyService() override { Journal(GetServiceName() + ".Destroy"); }

protected:
    void DoUnloading() override { gClingy = static_cast<IService*>(this); }
};

struct TPackageLife {
    TPackageLife() { Journal("TnTestGamma loaded"); }
    ~TPackageLife() { Journal("TnTestGamma unloaded"); }
} life;

Rtl::TClassAliasRegistrar regGamma(TGammaService::StaticClass(), "Gamma");
Rtl::TClassAliasRegistrar regGammaClingy(TGammaClingyService::StaticClass(), "GammaClingy");

} // namespace

// Lets go of the reference the clingy service kept.
extern "C" __attribute__((visibility("default"))) void TnTestGammaReleaseClingy() { gClingy = nullptr; }
