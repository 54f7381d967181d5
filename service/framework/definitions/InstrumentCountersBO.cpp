#include "service/framework/definitions/InstrumentCountersBO.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <bit>

namespace ServiceDefinitions {

std::int32_t TCounters::GetCounterValue(const Rtl::TStrings& lines, int index) {
    if (index >= lines.Count()) return -1;
    return Rtl::StrToInt(Rtl::Trim(lines.Strings(index)));
}

// A TDateTime counts days, so seconds are divided by 86400: 43200 adds 0.5 and gives 13:00 on the
// first day.
Rtl::TDateTime TCounters::CalibrationDateTime(std::int32_t seconds) {
    return Rtl::EncodeDate(1970, 1, 1) + Rtl::EncodeTime(1, 0, 0, 0) + seconds / 86400.0;
}

TCounters::TCounters(const std::string& reply) {
    if (reply.empty()) return;
    try {
        Rtl::TStringList lines;
        lines.SetText(reply);
        // The order is the reply's line order; moving an entry shifts values into the wrong
        // fields.
        std::int32_t* fields[] = {
            &TotalRuntime, &TotalStandbyTime, &LampOperationTime, &NumberOfInitsStarted, &NumberOfInitsCompleted,
            &NumberOfRunsStarted, &NumberOfRunsCompleted, &NumberOfRunsAborted, &NumberOfFatalHWErrors,
            &NumberOfFatalSWErrors, &NumberOfPowerFails, &NumberOfLoadingMovements, &NumberOfCoverHeaterMovements,
            &NumberOfLampSwitchings, &NumberOfCoverHeatings, &NumberOfPeltierCycles, &NumberOfMeltings,
            &LampOriginIntensity, &LampCurrentIntensity, &LampMinimalIntensity, &NumberOfPowerBreaks};
        int line = 0;
        for (std::int32_t* field : fields) *field = GetCounterValue(lines, line++);
        BlockCalibrationDate = Rtl::DateTimeToStr(CalibrationDateTime(GetCounterValue(lines, 21)));
        // The integer's bits are reinterpreted, not converted: 1065353216 becomes 1.0.
        BlockMxValue = std::bit_cast<float>(GetCounterValue(lines, 22));
        BlockBValue = std::bit_cast<float>(GetCounterValue(lines, 23));
    } catch (const Rtl::Exception& e) {
        throw Rtl::Exception("Invalid parameter on GetCounters command received: " + e.Message());
    }
}

} // namespace ServiceDefinitions
