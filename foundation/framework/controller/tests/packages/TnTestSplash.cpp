// Test splash package: says when it is shown and closed, with the controller's state at that moment.

#include "foundation/framework/services/intService.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/TypInfo.h"

using namespace BaseRuntime;

namespace {
struct TPackageLife {
    TPackageLife() { Core::OutputDebugString("TnTestSplash loaded"); }
    ~TPackageLife() { Core::OutputDebugString("TnTestSplash unloaded"); }
} life;
} // namespace

extern "C" __attribute__((visibility("default"))) void StartSplashScreen(INelko* controller) {
    Core::OutputDebugString("Splash shown while " + Rtl::GetEnumName(Rtl::TypeInfo<TControllerState>(), controller->GetState()));
}

extern "C" __attribute__((visibility("default"))) void StopSplashScreen() {
    Core::OutputDebugString("Splash closed while " + Rtl::GetEnumName(Rtl::TypeInfo<TControllerState>(), Nelko()->GetState()));
}
