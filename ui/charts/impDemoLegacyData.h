#pragma once
// The demonstration acquisitions seen in the older record layout: entry i is sample i div 200, acquisition
// i mod 200 of the demonstration table.

#include "model/samples/impAcquisitionStore.h"

#include <cstdint>

namespace BaseViews {

class TDemoLegacyData : public Rtl::TInterfacedObject, public BaseModel::ILegacyData {
    TN_CLASS(TDemoLegacyData, Rtl::TInterfacedObject, BaseModel::ILegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Entries outside 0 .. 6,399 and channels outside 0 .. 5 raise ERangeError.
    std::int32_t GetChannelCount(std::int32_t) override { return 6; }
    std::int32_t GetCount() override;
    std::int32_t GetSampleCount() override;
    std::int32_t GetCycleNo(std::int32_t record) override;
    std::int32_t GetErrorCode(std::int32_t record) override;
    double GetGains(std::int32_t record, std::int32_t channel) override;
    std::int32_t GetProgramNo(std::int32_t record) override;
    double GetRawFluor(std::int32_t record, std::int32_t channel) override;
    std::int32_t GetSampleNo(std::int32_t record) override;
    std::int32_t GetSegmentNo(std::int32_t record) override;
    BaseModel::TLegacySource GetSource() override { return BaseModel::lsTable; }
    double GetTemp(std::int32_t record) override;
    double GetTime(std::int32_t record) override;
    std::int32_t GetTotalChannelCount() override { return 6; }
};

} // namespace BaseViews
