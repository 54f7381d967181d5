// The demonstration acquisitions as legacy records.

#include "ui/charts/impDemoLegacyData.h"

#include "ui/charts/uDemoData.h"

#include "platform/rtl/Exceptions.h"

#include <string>

namespace BaseViews {

namespace {

// Serves the demonstration table as a flat list of numbered records. Getters that read a value
// hand the record number and a fixed 1-based column to one lookup, which checks the record and
// reads the row-major array; channel numbers are checked on the way. Nothing is stored, so calls
// may come in any order.
constexpr std::int32_t EntryCount = demoSampleCount * demoAcqCount;

// The value of a 1-based column of the entry's row.
double Column(std::int32_t record, std::int32_t column) {
    if (record < 0 || record >= EntryCount)
        throw Rtl::ERangeError("Demonstration entry " + std::to_string(record) + " is outside 0.." +
                               std::to_string(EntryCount - 1));
    // Column numbers start at 1, so record 2, column 3 reads element 2 * demoColumnCount + 2. The
    // column itself is not range-checked.
    return demoAcqInfo[static_cast<std::size_t>(record) * demoColumnCount + static_cast<std::size_t>(column - 1)];
}

std::int32_t Channel(std::int32_t channel) {
    if (channel < 0 || channel > 5)
        throw Rtl::ERangeError("Demonstration channel " + std::to_string(channel) + " is outside 0..5");
    return channel;
}

} // namespace

std::int32_t TDemoLegacyData::GetCount() { return EntryCount; }
std::int32_t TDemoLegacyData::GetSampleCount() { return demoSampleCount; }
std::int32_t TDemoLegacyData::GetCycleNo(std::int32_t record) { return static_cast<std::int32_t>(Column(record, 3)); }
std::int32_t TDemoLegacyData::GetErrorCode(std::int32_t record) {
    // Called only for its range check; the value is dropped.
    Column(record, 1);
    return 0;
}
double TDemoLegacyData::GetGains(std::int32_t record, std::int32_t channel) {
    return Column(record, 7 + 2 * Channel(channel));
}
std::int32_t TDemoLegacyData::GetProgramNo(std::int32_t record) { return static_cast<std::int32_t>(Column(record, 1)); }
double TDemoLegacyData::GetRawFluor(std::int32_t record, std::int32_t channel) {
    // Raw fluorescence and gain alternate from column 6 on: channel 2 reads columns 10 and 11.
    return Column(record, 6 + 2 * Channel(channel));
}
std::int32_t TDemoLegacyData::GetSampleNo(std::int32_t record) {
    Column(record, 1);
    return record / demoAcqCount;
}
std::int32_t TDemoLegacyData::GetSegmentNo(std::int32_t record) { return static_cast<std::int32_t>(Column(record, 2)); }
double TDemoLegacyData::GetTemp(std::int32_t record) { return Column(record, 5); }
double TDemoLegacyData::GetTime(std::int32_t record) { return Column(record, 4); }

namespace {
const Rtl::TClassRegistrar RegisterDemoData(TDemoLegacyData::StaticClass());
} // namespace

} // namespace BaseViews
