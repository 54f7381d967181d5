#include "foundation/util/memory/tcStopWatch.h"

#include "platform/core/Kernel.h"

namespace BaseRuntime {

TswWindows::TswWindows() {
    if (!Core::QueryPerformanceFrequency(FFrequency)) FFrequency = 0;
}

void TswWindows::Start() { FRunning = Core::QueryPerformanceCounter(FStartCount); }

void TswWindows::Stop() {
    FRunning = false;
    Core::QueryPerformanceCounter(FStopCount);
}

double TswWindows::GetElapsed() {
    if (FRunning || FFrequency == 0) return 0.0;
    return static_cast<double>(FStopCount - FStartCount) / static_cast<double>(FFrequency);
}

Rtl::Intf<ItcStopWatch> CotcStopWatch::CreateInstance(bool aStart) {
    Rtl::Intf<ItcStopWatch> watch(Rtl::New<TswWindows>());
    if (aStart) watch->Start();
    return watch;
}

} // namespace BaseRuntime
