#pragma once
// The floating-point acquisition store: one acquisition per sample, channel and reading, holding the
// gain-corrected fluorescence with the temperature and time of the reading. It builds the cubes and fluorescence
// series of the store interface from them, loads data given in the older record layout and shows its own data in
// that layout again (the snapshot). Readers make one pass over the selected cycles, numbering each sample's
// readings per channel in cycle and arrival order.

#include "model/samples/impAcquisitionStore.h"

#include <cstdint>
#include <vector>

namespace BaseModel {

// The mark of a store whose acquisitions are floating-point acquisitions.
struct IFloatFloAcquisitionStore : Rtl::IInterface {
    TN_INTERFACE(IFloatFloAcquisitionStore, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EA3}");
};

class TFloatFloAcquisition : public TFloAcquisition {
    TN_CLASS(TFloatFloAcquisition, TFloAcquisition)
public:
    // Temperature, Time, SampleNo, Fluor, Channel.
    static const Rtl::TPropertyTable& PublishedProperties();

    std::uint32_t SampleNo = 0;
    double Fluor = 0;
    std::uint32_t Channel = 0;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

class TFloatAcquisitionStore : public TAcquisitionStore, public IFloatFloAcquisitionStore {
    TN_CLASS(TFloatAcquisitionStore, TAcquisitionStore, IFloatFloAcquisitionStore)
    TN_FORWARD_IINTERFACE(TAcquisitionStore)
public:
    std::vector<std::int32_t> CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                 std::int32_t fromCycle) override;
    using TAcquisitionStore::GetFluorCycles;
    using TAcquisitionStore::GetFluorTemp;
    void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override;
    void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos, std::int32_t fromCycle) override;
    void LoadLegacyData(ILegacyData* data) override;
    // Indices, in acquisition order, of the cycle's acquisitions of that sample in that channel (channel -1, all
    // bits set, matches any channel).
    std::vector<std::int32_t> GetSampleIndices(TCycle* cycle, std::uint32_t sampleNo, std::uint32_t channel);

protected:
    void doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                  TAcqTimeCube& time) override;
    // The records from that one on, after the store's cycles, with the store's counts as they are.
    void AppendLegacyRecords(ILegacyData* data, std::int32_t from);

private:
    // The acquisition as a floating-point one, within the store's counts; the platform's errors otherwise.
    TFloatFloAcquisition* Checked(TFloAcquisition* acq) const;
    // Rows of the position list by sample number (a position may be listed more than once).
    std::vector<std::vector<std::int32_t>> RowsBySample(ISamplePosList* positions, std::int32_t& count);
    template <class Put>
    void Walk(std::int32_t program, std::int32_t start, Put&& put);
};

// One record of the older layout: one acquisition of one sample with all its channels.
struct TFloData {
    std::int32_t ProgramNo = 0;
    std::int32_t SegmentNo = 0;
    std::int32_t CycleNo = 0;
    std::int32_t Group = 0;
    std::int32_t SampleNo = 0;
    std::int32_t Time = 0;
    double Temperature = 0;
    std::vector<double> Fluor;
};

// A floating-point store seen in the older record layout, as it was when the snapshot was taken.
class TFloatFloAsLegacyData : public Rtl::TInterfacedObject, public ILegacyData {
    TN_CLASS(TFloatFloAsLegacyData, Rtl::TInterfacedObject, ILegacyData)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Error 1100 when the store is not a floating-point store.
    explicit TFloatFloAsLegacyData(IBaseAcquisitionStore* store);

    std::int32_t GetChannelCount(std::int32_t) override { return FChannelCount; }
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FRecords.size()); }
    std::int32_t GetSampleCount() override { return FSampleCount; }
    std::int32_t GetCycleNo(std::int32_t r) override { return Record(r).CycleNo; }
    std::int32_t GetErrorCode(std::int32_t) override { return 0; }
    double GetGains(std::int32_t, std::int32_t) override { return 1.0; }
    std::int32_t GetProgramNo(std::int32_t r) override { return Record(r).ProgramNo; }
    double GetRawFluor(std::int32_t r, std::int32_t channel) override {
        return Record(r).Fluor.at(static_cast<std::size_t>(channel));
    }
    std::int32_t GetSampleNo(std::int32_t r) override { return Record(r).SampleNo; }
    std::int32_t GetSegmentNo(std::int32_t r) override { return Record(r).SegmentNo; }
    TLegacySource GetSource() override { return lsFlo; }
    double GetTemp(std::int32_t r) override { return Record(r).Temperature; }
    double GetTime(std::int32_t r) override { return static_cast<double>(Record(r).Time); }
    std::int32_t GetTotalChannelCount() override { return FChannelCount; }

    const std::vector<TFloData>& Records() const { return FRecords; }

private:
    const TFloData& Record(std::int32_t r) const { return FRecords.at(static_cast<std::size_t>(r)); }
    Rtl::Intf<IFloatFloAcquisitionStore> FStore;
    std::vector<TFloData> FRecords;
    std::int32_t FChannelCount = 0;
    std::int32_t FSampleCount = 0;
};

namespace uCubeUtils {
// The rows of all cubes in list order, in one cube (an empty list gives an empty cube).
TFloatCube MergeCubes(const std::vector<TFloatCube>& cubes);
} // namespace uCubeUtils

} // namespace BaseModel
