#include "foundation/framework/config/sConfiguration.h"

#include "foundation/framework/config/uNelkoConfiguration.h"
#include "platform/rtl/Variant.h"

namespace BaseRuntime {

using namespace Rtl;

namespace {
const TClassRegistrar RegisterConfigurationService(TConfigurationService::StaticClass());
const TClassAliasRegistrar RegisterConfigurationAlias(TConfigurationService::StaticClass(), "Configuration");
} // namespace

HRESULT TConfigurationService::QueryInterface(const TGUID& iid, void** obj) {
    if (iid == INelkoConfiguration::IID) {
        if (FConfiguration) return FConfiguration->QueryInterface(iid, obj);
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return TService::QueryInterface(iid, obj);
}

void TConfigurationService::DoStartup() {
    TService::DoStartup();
    FConfiguration = Intf<INelkoConfiguration>(static_cast<INelkoConfiguration*>(New<TNelkoConfiguration>()));
    FVersionDate = EncodeDate(2001, 2, 13);
    FVersionDescription = "Nelko Configuration Service";
    FVersionNumber = "1.0.0.0";
    FPackageName = "svcConfiguration10";
}

void TConfigurationService::DoShutdown() {
    FConfiguration = nullptr;
    TService::DoShutdown();
}

} // namespace BaseRuntime
