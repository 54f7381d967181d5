#pragma once
// The rows of an imported FLO fluorescence file as the acquisition store's row-wise legacy data: one row per
// acquisition of one sample with all its channels. Cycle, sample and segment numbers are handed out counting
// from 0 (the file counts them from 1); program numbers as stored (the file counts them from 0). A number that
// does not fit (0 where the file counts from 1) and a row or channel outside the file raise Rtl::ERangeError.
#include "model/samples/impAcquisitionStore.h"
#include "model/support/intImpExpATF.h"

#include <cstdint>
#include <vector>

namespace BaseModelSupport {

class TFloLegacyData : public Rtl::TInterfacedObject, public BaseModel::ILegacyData {
    TN_CLASS(TFloLegacyData, Rtl::TInterfacedObject, BaseModel::ILegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TFloLegacyData(IatfFileFLO* flo, std::int32_t sampleCount, std::int32_t totalChannelCount);

    std::int32_t GetChannelCount(std::int32_t record) override;
    std::int32_t GetCount() override;
    std::int32_t GetSampleCount() override { return FSampleCount; }
    std::int32_t GetCycleNo(std::int32_t record) override;
    std::int32_t GetErrorCode(std::int32_t record) override { return 0; }
    double GetGains(std::int32_t record, std::int32_t channel) override;
    std::int32_t GetProgramNo(std::int32_t record) override;
    double GetRawFluor(std::int32_t record, std::int32_t channel) override;
    std::int32_t GetSampleNo(std::int32_t record) override;
    std::int32_t GetSegmentNo(std::int32_t record) override;
    BaseModel::TLegacySource GetSource() override { return BaseModel::lsFlo; }
    double GetTemp(std::int32_t record) override;
    double GetTime(std::int32_t record) override;
    std::int32_t GetTotalChannelCount() override { return FTotalChannelCount; }

    // For inspection: the fluorescence copies taken on the first read (empty until then).
    const std::vector<TtcDoubleArray>& Cache() const { return FCache; }

private:
    std::vector<TtcDoubleArray> FCache;
    Rtl::Intf<IatfFileFLO> FFlo;
    std::int32_t FSampleCount = 0;
    std::int32_t FTotalChannelCount = 0;
};

} // namespace BaseModelSupport
