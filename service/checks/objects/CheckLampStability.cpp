#include "service/checks/objects/CheckLampStability.h"

#include "service/workbench/commands/CommandTable.h"

#include <clocale>
#include <cmath>
#include <cstdio>

namespace CheckObjects {

using namespace CheckCore;

// ---- numbers as the locale writes them

TLampStabilityFormat TLampStabilityFormat::Current() {
    TLampStabilityFormat f;
    if (const std::lconv* c = std::localeconv()) {
        if (c->decimal_point && *c->decimal_point) f.DecimalSeparator = *c->decimal_point;
        f.ThousandSeparator = c->thousands_sep ? c->thousands_sep : "";
    }
    return f;
}

std::string TLampStabilityFormat::Fixed2(double value, bool grouped) const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(value));
    std::string text = buffer;
    const std::size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    if (grouped)
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<std::size_t>(at), ThousandSeparator);
    // A value that rounds to zero has no sign.
    const bool negative = value < 0 && text.find_first_not_of("0.") != std::string::npos;
    return (negative ? "-" : "") + whole + DecimalSeparator + text.substr(dot + 1);
}

// ---- the check

TCheckLampStability::TCheckLampStability(int checkNumber)
    : TObjectCheck(checkNumber),
      FGetDataTimer(std::make_unique<TCheckTimer>(kInterval, [this] { DoGetDataTimer(); })),
      FFormat(TLampStabilityFormat::Current()) {}

TCheckLampStability::~TCheckLampStability() {
    FGetDataTimer->SetEnabled(false);
    EndWorker();
}

void TCheckLampStability::ExecuteCheck() {
    inherited::ExecuteCheck();
    InitModules(false, false, false, false, true, true);
    NotifyId(5, false);
    if (HasVKTIISoftwareVersion())
        FExFilterPosition = Command(Ctrl().CtrlDetectionControl(), "GetLampIntFilter", {}).Value("EXFilterID");
    Command(Ctrl().CtrlDetectionControl(), "MoveEXEMToPosition", {FExFilterPosition, 0});
    Command(Ctrl().CtrlDetectionControl(), "SetIntTime", {kIntegrationTime});
    FGetDataTimer->SetEnabled(true);
    while (FGetDataTimer->Enabled()) Sleep(kInterval);
    const bool passed = doCalcMain(FMeasurements, FMeasurementCount - 1, true);
    // A minute cut short by a failing reading is no measurement of the lamp's stability, whatever its values say.
    CheckDone(passed && FMeasurementCount >= kMeasurementCount);
}

void TCheckLampStability::DoGetDataTimer() {
    try {
        ++FMeasurementCount;
        FMeasurements.resize(static_cast<std::size_t>(FMeasurementCount));
        FMeasurements.back() = Command(Ctrl().CtrlDetectionControl(), "GetRefChannelValue", {}).Value("ADCRefCh");
        NotifyUser("Measuring value " + std::to_string(FMeasurementCount) + " of " + std::to_string(kMeasurementCount));
        doCalcMain(FMeasurements, FMeasurementCount - 1, false);
        if (FMeasurementCount >= kMeasurementCount) FGetDataTimer->SetEnabled(false);
    } catch (const TCheckAborted&) {
        // The check has gone (its form closed): no more readings, and nothing failed.
        FGetDataTimer->SetEnabled(false);
    } catch (const std::exception& e) {
        // The reading that failed is not one of the values.
        FMeasurementCount = static_cast<int>(FMeasurements.size()) - 1;
        FMeasurements.resize(static_cast<std::size_t>(FMeasurementCount));
        FGetDataTimer->SetEnabled(false);
        SetCheckState(idsAborted);
        AddTraceEntry(EC_ERROR, "Reading the reference channel failed after " + std::to_string(FMeasurementCount) +
                                    " values: " + e.what());
    }
}

double TCheckLampStability::Mean(const std::vector<double>& values, int last) {
    double sum = 0;
    for (int i = 0; i <= last; ++i) sum += values[static_cast<std::size_t>(i)];
    return last >= 0 ? sum / (last + 1) : 0;
}

bool TCheckLampStability::doCalcMain(const std::vector<double>& values, int last, bool trace) {
    if (last >= 1 && Mean(values, last) > 0) {
        const bool deviation = doCalcStdDev(values, last, trace);
        const bool drift = doCalcRegressionLine(values, last, trace);
        const bool average = doCalcAverage(values, last, trace);
        return deviation && drift && average;
    }
    doCalcAverage(values, last, false);
    Notify(FailedValueName(2), Rtl::Variant(std::string("--")));
    Notify(FailedValueName(3), Rtl::Variant(std::string("--")));
    return false;
}

bool TCheckLampStability::doCalcAverage(const std::vector<double>& values, int last, bool trace) {
    const std::string text = FFormat.Fixed2(Mean(values, last), true);
    Notify(OutputValueName(1), Rtl::Variant(text));
    if (trace) AddTraceEntry(EC_WARNING, "Average: " + text);
    return true;
}

bool TCheckLampStability::doCalcStdDev(const std::vector<double>& values, int last, bool trace) {
    const double mean = Mean(values, last);
    double squares = 0;
    for (int i = 0; i <= last; ++i) squares += std::pow(values[static_cast<std::size_t>(i)] - mean, 2);
    const double sd = std::sqrt(squares / last);
    const double rel = sd * 100 / mean;
    const std::string text = FFormat.Fixed2(rel, false) + "%";
    const std::string detail = text + " (" + FFormat.Fixed2(sd, true) + ")";
    const bool passed = rel < kMaxRelStdDev;
    Notify(passed ? OutputValueName(2) : FailedValueName(2), Rtl::Variant(text));
    if (trace)
        AddTraceEntry(passed ? EC_INFORMATION : EC_WARNING,
                      (passed ? "Standard Deviation in tolerance: " : "Standard Deviation over tolerance: ") + detail);
    return passed;
}

bool TCheckLampStability::doCalcRegressionLine(const std::vector<double>& values, int last, bool trace) {
    const double n = last + 1;
    double sxy = 0, sx = 0, sy = 0, sxx = 0;
    for (int i = 1; i <= last + 1; ++i) {
        const double y = values[static_cast<std::size_t>(i - 1)];
        sxy += i * y;
        sx += i;
        sy += y;
        sxx += double(i) * i;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double rel = slope * n / Mean(values, last) * 100;
    const std::string text = FFormat.Fixed2(rel, true) + " %";
    const bool passed = -kMaxRelDrift < rel && rel < kMaxRelDrift;
    Notify(passed ? OutputValueName(3) : FailedValueName(3), Rtl::Variant(text));
    if (trace)
        AddTraceEntry(passed ? EC_INFORMATION : EC_WARNING, (passed ? "Drift in tolerance: " : "Drift over tolerance: ") + text);
    return passed;
}

} // namespace CheckObjects
