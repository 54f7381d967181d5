#pragma once
// Unit CheckLampStability: the lamp's light on the detection's reference channel, one reading a second for a
// minute, judged by its relative standard deviation and its relative drift over the minute (both below 1 %), with
// the average; the three are shown live while the readings come in and decided on at the end. A timer on the main
// loop takes the readings while the worker sleeps; the timer's state is the only signal between the two, and the
// worker reads the readings only once the timer is off. A failing reading ends the minute early: the readings taken
// so far are evaluated and shown, and the check fails.

#include "service/checks/objects/CheckTimer.h"

#include <memory>
#include <string>
#include <vector>

namespace CheckObjects {

// Numbers as the user's locale writes them: two decimals, with or without the thousands' grouping.
struct TLampStabilityFormat {
    char DecimalSeparator = '.';
    std::string ThousandSeparator;
    // The separators of the process' numeric locale.
    static TLampStabilityFormat Current();
    // "0.00" without grouping, ",##0.00" with it.
    std::string Fixed2(double value, bool grouped) const;
};

class TCheckLampStability : public TObjectCheck {
    TN_CLASS(TCheckLampStability, TObjectCheck)
public:
    static constexpr int kMeasurementCount = 60;
    static constexpr int kInterval = 1000;
    static constexpr double kMaxRelStdDev = 1.0;
    static constexpr double kMaxRelDrift = 1.0;
    static constexpr int kIntegrationTime = 10;
    static constexpr int kDefaultExFilterPosition = 2;

    explicit TCheckLampStability(int checkNumber);
    ~TCheckLampStability() override;

    void ExecuteCheck() override;

    // The statistics over values[0..last]; each publishes its value and, with trace, writes its trace entry.
    // doCalcMain fails with "--" for deviation and drift below two values or a mean not above 0.
    bool doCalcMain(const std::vector<double>& values, int last, bool trace);
    bool doCalcStdDev(const std::vector<double>& values, int last, bool trace);
    bool doCalcRegressionLine(const std::vector<double>& values, int last, bool trace);
    bool doCalcAverage(const std::vector<double>& values, int last, bool trace);

    TCheckTimer& GetDataTimer() { return *FGetDataTimer; }
    int ExFilterPosition() const { return FExFilterPosition; }
    // The readings, to be read once the timer is off.
    const std::vector<double>& Measurements() const { return FMeasurements; }

private:
    void DoGetDataTimer();
    static double Mean(const std::vector<double>& values, int last);

    int FExFilterPosition = kDefaultExFilterPosition;
    std::unique_ptr<TCheckTimer> FGetDataTimer;
    int FMeasurementCount = 0;
    std::vector<double> FMeasurements;
    TLampStabilityFormat FFormat;
};

} // namespace CheckObjects
