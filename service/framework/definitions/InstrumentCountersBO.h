#pragma once
// The instrument's reply to "GetCounters": usage counters, lamp statistics and the block calibration.

#include "platform/rtl/Object.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <string>

namespace Rtl {
class TStrings;
}

namespace ServiceDefinitions {

class TCounters : public Rtl::TObject {
    TN_CLASS(TCounters, Rtl::TObject)
public:
    // An empty reply leaves every number 0 and the date empty; a faulty one raises Exception "Invalid parameter
    // on GetCounters command received: <reason>". Lines beyond the reply read -1.
    explicit TCounters(const std::string& reply);
    // The number at the index, -1 beyond the end.
    static std::int32_t GetCounterValue(const Rtl::TStrings& lines, int index);

    std::int32_t TotalRuntime = 0;
    std::int32_t TotalStandbyTime = 0;
    std::int32_t LampOperationTime = 0;
    std::int32_t NumberOfInitsStarted = 0;
    std::int32_t NumberOfInitsCompleted = 0;
    std::int32_t NumberOfRunsStarted = 0;
    std::int32_t NumberOfRunsCompleted = 0;
    std::int32_t NumberOfRunsAborted = 0;
    std::int32_t NumberOfFatalHWErrors = 0;
    std::int32_t NumberOfFatalSWErrors = 0;
    std::int32_t NumberOfPowerFails = 0;
    std::int32_t NumberOfLoadingMovements = 0;
    std::int32_t NumberOfCoverHeaterMovements = 0;
    std::int32_t NumberOfLampSwitchings = 0;
    std::int32_t NumberOfCoverHeatings = 0;
    std::int32_t NumberOfPeltierCycles = 0;
    std::int32_t NumberOfMeltings = 0;
    std::int32_t LampOriginIntensity = 0;
    std::int32_t LampCurrentIntensity = 0;
    std::int32_t LampMinimalIntensity = 0;
    std::int32_t NumberOfPowerBreaks = 0;
    // Seconds since 1970-01-01 01:00:00 (a fixed hour, no daylight saving) as the local date-time text.
    std::string BlockCalibrationDate;
    // The calibration's slope and offset: single-precision numbers sent as their bit patterns.
    float BlockMxValue = 0;
    float BlockBValue = 0;

    // The date-time of a calibration date value (seconds since the epoch above).
    static Rtl::TDateTime CalibrationDateTime(std::int32_t seconds);
};

} // namespace ServiceDefinitions
