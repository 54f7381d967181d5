#include "service/checks/objects/CheckFilterWheels.h"

#include "service/workbench/commands/CommandTable.h"

#include <chrono>
#include <cstdio>

namespace CheckObjects {

using namespace CheckCore;

// ---- what the wheel checks share

void TFilterWheelCheck::InitFilterWheels() {
    const std::uint8_t loading = GetLoadingState();
    if (loading != LOUndefined && loading != LOFailure) return;
    NotifyId(1, false);
    Command(Ctrl().CtrlDetectionControl(), "InitFilter", {}, DetectionInitFilterTimeout);
}

void TFilterWheelCheck::MoveFilters(int ex, int em) {
    Command(Ctrl().CtrlDetectionControl(), "MoveEXEMToPosition", {ex, em});
}

// ---- the motor connection

void TCheckFilterMotorConnection::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, false, false, false, false);
    InitFilterWheels();
    NotifyId(2, false);
    Notify("EnableFilterFunction", Rtl::Variant(true));
    while (!Terminated()) {
        const int selection = WaitForSelection();
        const int ex = selection == LBT_SEL_1 ? 1 : 0;
        const int em = selection == LBT_SEL_2 ? 1 : 0;
        for (int i = 0; i < kFilterPositions; ++i) MoveFilters(i * ex, i * em);
        for (int i = kFilterPositions - 1; i >= 1; --i) MoveFilters(i * ex, i * em);
    }
}

// ---- the response time

std::string TCheckFilterWheelResponseTime::TimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

double TCheckFilterWheelResponseTime::TimeRun(bool excitation) {
    using Counter = std::chrono::steady_clock;
    const Counter::time_point start = Counter::now();
    for (int p = 0; p < kFilterPositions; ++p) MoveFilters(excitation ? p : 5, excitation ? 5 : p);
    return std::chrono::duration<double>(Counter::now() - start).count();
}

void TCheckFilterWheelResponseTime::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, false, false, false, false);
    InitFilterWheels();
    MoveFilters(5, 5);
    if constexpr (!std::chrono::steady_clock::is_steady) {
        CheckDone(false);
        return;
    }
    const double exTime = TimeRun(true);
    Notify(TimeOkay(exTime) ? OutputValueName(1) : FailedValueName(1), Rtl::Variant(TimeText(exTime)));
    const double emTime = TimeRun(false);
    Notify(TimeOkay(emTime) ? OutputValueName(2) : FailedValueName(2), Rtl::Variant(TimeText(emTime)));
    CheckDone(TimeOkay(exTime) && TimeOkay(emTime));
}

// ---- the filter exchange

TExchangeFilter::~TExchangeFilter() {
    EndWorker();
    if (FFilterResponse) FFilterResponse->Free();
}

void TExchangeFilter::InitCheck() { inherited::InitCheck(); }

void TExchangeFilter::ExecuteCheck() {
    inherited::ExecuteCheck();
    PauseStatusMapper();
    FServiceMode = true;
    try {
        ServeSelections();
    } catch (const TCheckAborted&) {
        // The form ends the job while it waits for a selection: the status mapper must not stay paused.
        ResumeStatusMapper();
        throw;
    }
    ResumeStatusMapper();
}

void TExchangeFilter::ServeSelections() {
    CommandWorkbench::TScriptCommand& detection = *Ctrl().CtrlDetectionControl();
    InitModules(false, false, false, false, false, false);
    NotifyId(1, false);
    Notify(OutputValueName(1), Rtl::Variant(false));
    Command(detection, "InitFilterService", {}, DetectionInitFilterTimeout);
    Notify(OutputValueName(1), Rtl::Variant(true));
    if (!HasVKTIISoftwareVersion()) {
        NotifyUser(kVersionTooOld);
        return;
    }
    CheckPoint();
    Module().ResourceServer()->Call("GetFilters", {}, FFilterResponse, CommandTimeout(TimeoutForCmds));
    Notify(FFilterResponse);
    NotifyId(2, false);
    while (!Terminated()) {
        const int selection = WaitForSelection();
        if (selection >= LBT_SEL_1 && selection <= LBT_SEL_6)
            Command(detection, "MoveEXService", {selection - LBT_SEL_1});
        else if (selection >= LBT_SEL_7 && selection <= LBT_SEL_12)
            Command(detection, "MoveEMService", {selection - LBT_SEL_7});
    }
}

void TExchangeFilter::ResetCheck() {
    if (FServiceMode) {
        NotifyId(3, false);
        Notify(OutputValueName(1), Rtl::Variant(false));
        Command(Ctrl().CtrlDetectionControl(), "InitFilter", {}, DetectionInitFilterTimeout);
    }
    inherited::ResetCheck();
}

} // namespace CheckObjects
