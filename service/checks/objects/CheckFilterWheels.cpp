/*
 * Drives the two filter wheels through the detection control for three checks. The shared base
 * initialises the wheels when the loading state calls for it and turns a failed move into false,
 * so a sequence of moves can continue. The motor check and the filter exchange loop over
 * selections until Terminated, while the response time check runs once and gives a verdict. The
 * exchange also records that it entered service mode, because its reset must then initialise the
 * wheels again.
 */
#include "service/checks/objects/CheckFilterWheels.h"

#include "service/workbench/commands/CommandTable.h"

#include <chrono>
#include <cstdio>

namespace CheckObjects {

using namespace CheckCore;

// ---- what the wheel checks share

void TFilterWheelCheck::InitFilterWheels() {
    // In any other loading state the method returns without a command or a notification.
    const std::uint8_t loading = GetLoadingState();
    if (loading != LOUndefined && loading != LOFailure) return;
    NotifyId(1, false);
    Command(Ctrl().CtrlDetectionControl(), "InitFilter", {}, DetectionInitFilterTimeout);
}

bool TFilterWheelCheck::WheelCommand(const char* command, const std::vector<std::int32_t>& args) {
    try {
        Command(Ctrl().CtrlDetectionControl(), command, args);
        return true;
    } catch (const TCheckAborted&) {
        // Cancellation must get past the handler below, or the callers' move loops would carry on
        // after it.
        throw;
    } catch (const std::exception& e) {
        AddTraceEntry(EC_ERROR, e.what());
        return false;
    }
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
        // The wheel that was not chosen gets factor 0 and stays at position 0. LBT_SEL_1 moves the
        // pair through (0,0), (1,0) up to (5,0), and the next loop goes from (5,0) down to (1,0).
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

bool TCheckFilterWheelResponseTime::TimeRun(bool excitation, int n) {
    using Counter = std::chrono::steady_clock;
    bool moved = true;
    const Counter::time_point start = Counter::now();
    // MoveFilters stands before the && so that it is called for all six positions even after one
    // has failed.
    for (int p = 0; p < kFilterPositions; ++p) moved = MoveFilters(excitation ? p : 5, excitation ? 5 : p) && moved;
    // The unrounded time is judged but one decimal is shown: 3.04 s appears as "3.0 s" and still
    // fails the limit of 3.0.
    const double seconds = std::chrono::duration<double>(Counter::now() - start).count();
    // A wheel that did not move is no quick wheel, however soon the instrument refused.
    const bool okay = moved && TimeOkay(seconds);
    Notify(okay ? OutputValueName(n) : FailedValueName(n), Rtl::Variant(TimeText(seconds)));
    return okay;
}

void TCheckFilterWheelResponseTime::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, false, false, false, false);
    InitFilterWheels();
    // Puts both wheels at 5 before timing. The excitation run also ends at 5, so both runs start
    // from the same place and begin with the move from 5 to 0.
    MoveFilters(5, 5);
    if constexpr (!std::chrono::steady_clock::is_steady) {
        CheckDone(false);
        return;
    }
    const bool exOkay = TimeRun(true, 1);
    // Stored in its own variable so that the emission wheel is timed and shown even when the
    // excitation wheel has failed.
    const bool emOkay = TimeRun(false, 2);
    CheckDone(exOkay && emOkay);
}

// ---- the filter exchange

TExchangeFilter::~TExchangeFilter() {
    // Ends the worker first, because ServeSelections fills and publishes the response that is
    // freed next.
    EndWorker();
    if (FFilterResponse) FFilterResponse->Free();
}

void TExchangeFilter::InitCheck() { inherited::InitCheck(); }

void TExchangeFilter::ExecuteCheck() {
    inherited::ExecuteCheck();
    PauseStatusMapper();
    // Set before the service command is sent, so ResetCheck initialises the wheels again even if
    // that command fails or the software proves too old.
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
    InitModules(false, false, false, false, false, false);
    NotifyId(1, false);
    Notify(OutputValueName(1), Rtl::Variant(false));
    Command(Ctrl().CtrlDetectionControl(), "InitFilterService", {}, DetectionInitFilterTimeout);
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
        // Selections 1 to 6 become excitation positions 0 to 5 and 7 to 12 emission positions 0 to
        // 5; LBT_SEL_9 turns the emission wheel to 2. Other selections are ignored.
        if (selection >= LBT_SEL_1 && selection <= LBT_SEL_6) WheelCommand("MoveEXService", {selection - LBT_SEL_1});
        else if (selection >= LBT_SEL_7 && selection <= LBT_SEL_12) WheelCommand("MoveEMService", {selection - LBT_SEL_7});
    }
}

void TExchangeFilter::ResetCheck() {
    // A check that was closed before it was executed has not touched the wheels and skips the
    // initialisation.
    if (FServiceMode) {
        NotifyId(3, false);
        Notify(OutputValueName(1), Rtl::Variant(false));
        Command(Ctrl().CtrlDetectionControl(), "InitFilter", {}, DetectionInitFilterTimeout);
    }
    inherited::ResetCheck();
}

} // namespace CheckObjects
