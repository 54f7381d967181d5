#include "analysis/framework/impZDAnalysis.h"

namespace AnalysisModel {

bool TEMThreadedAnalysis::GetIsDirty() {
    BaseRuntime::TRTL_MREWSync* guard = GetGuard();
    guard->StartReading();
    const bool value = FIsDirty;
    guard->StopReading();
    return value;
}

void TEMThreadedAnalysis::SetIsDirty(bool value) {
    BaseRuntime::TRTL_MREWSync* guard = GetGuard();
    guard->StartWriting();
    if (FIsDirty != value) FIsDirty = value;
    guard->StopWriting();
}

void TEMThreadedAnalysis::DoClear(bool notify, bool deep) {
    TChannelAnalysis::DoClear(notify, deep);
    SetIsDirty(true);
}

void TEMThreadedAnalysis::DoInvalidateCalculation() {
    // Raised before the samples are invalidated, so a calculation that starts meanwhile sees it.
    SetIsDirty(true);
    TChannelAnalysis::DoInvalidateCalculation();
}

} // namespace AnalysisModel
