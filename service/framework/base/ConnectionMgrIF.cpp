#include "service/framework/base/ConnectionMgrIF.h"

#include "service/framework/base/ManagerInstance.h"

namespace AppFrameBase {

namespace {
TManagerInstance<TSettingsManagerIF> Kept("TSettingsManager");
} // namespace

TSettingsManagerIF* TSettingsManagerIF::GetInstance() { return Kept.Get(); }
void TSettingsManagerIF::FreeInstance() { Kept.Free(); }

} // namespace AppFrameBase
