#include "service/checks/objects/CheckPowerSupply.h"

#include "service/workbench/commands/CommandTable.h"

#include <cmath>
#include <cstdlib>

namespace CheckObjects {

using namespace CheckCore;

std::string TCheckPowerSupply::VoltageText(int millivolts) {
    // Tenths of a volt, rounded half away from zero.
    const long long tenths = std::llround(static_cast<double>(millivolts) / 100.0);
    const long long whole = std::llabs(tenths) / 10;
    std::string digits = whole ? std::to_string(whole) : "";
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return (tenths < 0 ? "-" : "") + digits + "." + std::to_string(std::llabs(tenths) % 10);
}

void TCheckPowerSupply::ExecuteCheck() {
    inherited::ExecuteCheck();
    NotifyId(1, false);
    const CommandWorkbench::TTableResp& state = Command(Ctrl().CtrlBlockThermoCycler(), "GetInternalState", {});
    int n = 1;
    // ShowVoltage: one value published, then traced.
    for (const char* name : {"Power5V", "Power24V1", "Power24V2", "Power24V3", "Power24V4"}) {
        const int millivolts = state.Value(name);
        Notify(OutputValueName(n++), Rtl::Variant(VoltageText(millivolts)));
        AddTraceEntry(INFO_TRACE_LEVEL, std::string(name) + ": " + std::to_string(millivolts));
    }
    NotifyUser("Measuring completed");
    CheckDone(true);
}

} // namespace CheckObjects
