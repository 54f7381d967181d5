// Test splash package without a splash: it can only be stopped.

#include "platform/core/DebugOutput.h"

namespace {
struct TPackageLife {
    TPackageLife() { Core::OutputDebugString("TnTestNoSplash loaded"); }
    ~TPackageLife() { Core::OutputDebugString("TnTestNoSplash unloaded"); }
} life;
} // namespace

extern "C" __attribute__((visibility("default"))) void StopSplashScreen() {
    Core::OutputDebugString("NoSplash stopped");
}
