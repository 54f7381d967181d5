#pragma once
// The user-interface step around an instrument's self test: the checks, the warning the user may cancel, the test
// itself (through a pane's handler when one is plugged in) and the word that it passed.

#include "instrument/intZDInstrument.h"

#include <functional>
#include <string>

namespace DeviceViews {

// Runs the self test in a pane of its own; the result is not used.
using TExecuteSelftestMethod =
    std::function<bool(DeviceModel::intZDInstrument::IEMInstrument* aInstrument, const std::string& aWarningMsg)>;
// Unassigned: the instrument's own self test runs.
extern TExecuteSelftestMethod OnExecuteSelftest;

// The warning shown before a self test.
extern const char* const SelfTestWarning;

// EInstrument 9131 without an instrument, 9132 unless it is connected; with aWarn the user may cancel
// (ESelfTestCancelled 9133, nothing is run). A failing test raises its own error; "Self test passed." is shown
// (with aShowPassed) only after it returned.
void PerformSelfTest(DeviceModel::intZDInstrument::IEMInstrument* aInstrument, bool aShowPassed, bool aUseHandler,
                     bool aWarn);
void PerformSelfTest(DeviceModel::intZDInstrument::IEMInstrument* aInstrument, bool aWarn);
void PerformSelfTest(DeviceModel::intZDInstrument::IEMInstrument* aInstrument);

} // namespace DeviceViews
