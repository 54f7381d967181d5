#pragma once
// Unit CheckFilterWheels: the mechanics of the excitation and emission filter wheels. The motor connection check
// runs one wheel through all its positions and back whenever the technician asks; the response time check times
// a run of each wheel through its six positions; the filter exchange puts the filter service into its exchange
// mode and turns the filter the technician picks to the service position. Only the response time gives a verdict.

#include "service/checks/objects/CheckTimer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TPersistent;
}

namespace CheckObjects {

// Filter positions 0 to 5 on each wheel.
inline constexpr int kFilterPositions = 6;

// What the wheel checks share: the wheels initialised when the loading is undefined or failed, and moves.
class TFilterWheelCheck : public TObjectCheck {
    TN_CLASS(TFilterWheelCheck, TObjectCheck)
public:
    explicit TFilterWheelCheck(int checkNumber) : TObjectCheck(checkNumber) {}

protected:
    // Instruction 1 and the filter wheels' initialisation when the loading state is undefined or failed.
    void InitFilterWheels();
    // Whether the wheels' command was done; a failed one is traced and the check goes on (its moves are not
    // judged on their own).
    bool WheelCommand(const char* command, const std::vector<std::int32_t>& args);
    bool MoveFilters(int ex, int em) { return WheelCommand("MoveEXEMToPosition", {ex, em}); }
};

class TCheckFilterMotorConnection : public TFilterWheelCheck {
    TN_CLASS(TCheckFilterMotorConnection, TFilterWheelCheck)
public:
    explicit TCheckFilterMotorConnection(int checkNumber) : TFilterWheelCheck(checkNumber) {}
    // Runs until the form ends the job: each selection runs the chosen wheel to 5 and back to 1.
    void ExecuteCheck() override;
};

class TCheckFilterWheelResponseTime : public TFilterWheelCheck {
    TN_CLASS(TCheckFilterWheelResponseTime, TFilterWheelCheck)
public:
    static constexpr double kMaxRunSeconds = 3.0;

    explicit TCheckFilterWheelResponseTime(int checkNumber) : TFilterWheelCheck(checkNumber) {}
    void ExecuteCheck() override;

    // A run's time as shown ("2.4 s", in the locale's number format) and whether it is within the limit.
    static std::string TimeText(double seconds);
    static bool TimeOkay(double seconds) { return seconds <= kMaxRunSeconds; }

private:
    // One run of a wheel through positions 0 to 5, the other wheel held at 5, timed and published as value n;
    // whether every move was done within the limit.
    bool TimeRun(bool excitation, int n);
};

class TExchangeFilter : public TFilterWheelCheck {
    TN_CLASS(TExchangeFilter, TFilterWheelCheck)
public:
    static constexpr const char* kVersionTooOld = "Instr SW1.5 or higher required";

    explicit TExchangeFilter(int checkNumber) : TFilterWheelCheck(checkNumber) {}
    ~TExchangeFilter() override;

    void InitCheck() override;
    // Runs until the form ends the job; the filter reply goes to the form as an object notification.
    void ExecuteCheck() override;
    // In the exchange mode: instruction 3 and the filter wheels initialised again, then the job's reset.
    void ResetCheck() override;

    bool ServiceMode() const { return FServiceMode.load(); }

private:
    void ServeSelections();
    std::atomic<bool> FServiceMode{false};
    // The filter reply the form fills its lists from: a holder of its own, so that it stays while the check lives.
    Rtl::TPersistent* FFilterResponse = nullptr;
};

} // namespace CheckObjects
