// A service package of the tests: registers one service class by name while it is loaded.

#include "service/framework/definitions/QSLGlobalDefinitions.h"

namespace {

class TServiceProbe : public ServiceDefinitions::TPackageBaseInterface {
    TN_CLASS(TServiceProbe, ServiceDefinitions::TPackageBaseInterface)
public:
    TServiceProbe() = default;
    void StartUp() override {}
    void StartUp(Rtl::TStrings*) override {}
    void ShutDown() override {}
};

const Rtl::TClassRegistrar ProbeClass(TServiceProbe::StaticClass());

} // namespace
