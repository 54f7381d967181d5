#pragma once
// The vocabulary every diagnostic check shares with its form: the check states, the answer codes the form writes
// into a job's LastAction, the names of the job's notifications, the trace constants and the form's labels.

#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <string>

namespace CheckCore {

enum TCheckState : std::uint8_t {
    idsNotStarted = 0, // created, InitCheck not yet run
    idsInit = 1,       // InitCheck has run
    idsRunning = 2,    // ExecuteCheck has been entered
    idsAborted = 3,    // the check cannot go on (instrument halted, a query failed)
    idsFinished = 4,   // result reported or check aborted
    idsCompleted = 5   // reset after finishing: no further result is accepted
};
TN_ENUM_TYPEINFO(TCheckState, "TCheckState",
                 {"idsNotStarted", "idsInit", "idsRunning", "idsAborted", "idsFinished", "idsCompleted"})

// Answer codes: the values of LastAction.
inline constexpr int LBT_UNDEFINED = 0; // no answer pending
inline constexpr int LBT_OK = 1;        // Next
inline constexpr int LBT_YES = 2;
inline constexpr int LBT_NO = 3;
inline constexpr int LBT_START = 4;
inline constexpr int LBT_SEL_1 = 5;
inline constexpr int LBT_SEL_2 = 6;
inline constexpr int LBT_SEL_3 = 7;
inline constexpr int LBT_SEL_4 = 8;
inline constexpr int LBT_SEL_5 = 9;
inline constexpr int LBT_SEL_6 = 10;
inline constexpr int LBT_SEL_7 = 11;
inline constexpr int LBT_SEL_8 = 12;
inline constexpr int LBT_SEL_9 = 13;
inline constexpr int LBT_SEL_10 = 14;
inline constexpr int LBT_SEL_11 = 15;
inline constexpr int LBT_SEL_12 = 16;
inline constexpr int LBT_LAST = 17;

// Notification names (the first argument of Notify).
inline constexpr const char* NOTIFY_USER_INFO = "UserInfo";
inline constexpr const char* NOTIFY_ENABLE_START = "EnableStart";
inline constexpr const char* NOTIFY_ENABLE_NEXT_STEP = "EnableNextStep";
inline constexpr const char* NOTIFY_ENABLE_YES_NO = "EnableYesNoDecision";
inline constexpr const char* NOTIFY_ENABLE_SELECTION = "EnableSelection";
inline constexpr const char* NOTIFY_ENABLE_PROGRESS = "EnableProgress";
inline constexpr const char* NOTIFY_PROGRESS_STEP = "ProgressStep";
inline constexpr const char* NOTIFY_SHOW_ERROR = "ShowErrorDialog";
inline constexpr const char* NOTIFY_SHOW_WARNING = "ShowWarningDialog";
inline constexpr const char* NOTIFY_SHOW_INFO = "ShowInfoDialog";
inline constexpr const char* NOTIFY_CHECK_DONE = "CheckDone";
inline constexpr const char* NOTIFY_MODULE_STATE = "ModuleState";
// "OutputValue1" .. "OutputValue7" and "FailedValue1" .. "FailedValue7".
inline constexpr const char* NOTIFY_OUTPUT_VALUE = "OutputValue";
inline constexpr const char* NOTIFY_FAILED_VALUE = "FailedValue";
inline constexpr int OUTPUT_VALUE_COUNT = 7;
// The name of result field n (1 to 7) of a form, shown normally or as out of tolerance; an empty name outside.
std::string OutputValueName(int n);
std::string FailedValueName(int n);

// Trace constants: every trace entry of a check has the source "CheckInfo".
inline constexpr const char* INFO_TRACE_ID = "CheckInfo";
inline constexpr int INFO_TRACE_LEVEL = 50;
inline constexpr int EC_ERROR = 100;
inline constexpr int EC_WARNING = 75;
inline constexpr int EC_INFORMATION = 50;

// Labels of the check form.
inline constexpr const char* STATE_READY = "Ready";
inline constexpr const char* STATE_RUNNING = "Running...";
inline constexpr const char* STATE_CLOSING = "Closing...";
inline constexpr const char* STATE_FINISHED = "Finished";
inline constexpr const char* STATE_STOPPED = "Stopped";
inline constexpr const char* STATE_HALTED = "System Halted";
inline constexpr const char* RESULT_PASSED = "Passed";
inline constexpr const char* RESULT_FAILED = "Failed";

} // namespace CheckCore
