#pragma once
// The store of the older raw-data layout: one acquisition per sample reading, with the raw fluorescence and the
// gain of every channel side by side. Readings come in passes over the samples (ascending sample numbers within
// a pass); the readers number a sample's readings by the pass they fall in, across the selected cycles.

#include "model/samples/impAcquisitionStore.h"

#include <cstdint>
#include <vector>

namespace BaseModel {

using TFluorescenceArray = std::vector<double>;

class TFloFileAcquisition : public TFloAcquisition {
    TN_CLASS(TFloFileAcquisition, TFloAcquisition)
public:
    std::uint32_t SampleNo = 0;
    TFluorescenceArray RawFluor;
    TFluorescenceArray Gains;
    std::int32_t ChCount = 0;

    // Resizes both arrays (new entries 0).
    void SetChannelCount(std::int32_t n);
    void SetGains(std::int32_t channel, double value) { Gains.at(static_cast<std::size_t>(channel)) = value; }
    void SetRawFluoresence(std::int32_t channel, double value) {
        RawFluor.at(static_cast<std::size_t>(channel)) = value;
    }
    void SetSampleNo(std::uint32_t value) { SampleNo = value; }
    // Raw value divided by the gain; the raw value when the gain is 0.
    double GetFluoresence(std::int32_t channel) const;

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
};

// The row class of the acquisition tables this store builds: a calculated value is the row's raw value.
class TFloRWAcquisition : public T8ByteFluorAcquisition {
    TN_EMBEDDED_CLASS(TFloRWAcquisition, T8ByteFluorAcquisition)
public:
    TFloRWAcquisition() = default;
    TFloRWAcquisition(TFloRWAcquisition&&) noexcept = default;
    void OverrideCalculatedFluor(std::int32_t index, double value) override { SetRawFluor(index, value); }
};

class TFloFileAcquisitionStore : public TAcquisitionStore {
    TN_CLASS(TFloFileAcquisitionStore, TAcquisitionStore)
public:
    // A read/write table of TFloRWAcquisition rows with one row per acquisition, gain-corrected values.
    Rtl::Intf<IAcquisitionTable> CreateAcquisitionTable() override;
    // Raises the interface-cast error for a table without IRWAcquisitionTable, before anything changes.
    void CreateAcquisitionTable(IAcquisitionTable* table) override;
    std::vector<std::int32_t> CalcAcqsPerChannel(std::int32_t program, std::int32_t& maxCount,
                                                 std::int32_t fromCycle) override;
    using TAcquisitionStore::GetFluorCycles;
    using TAcquisitionStore::GetFluorTemp;
    void GetFluorCycles(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& cycles,
                        TSampleNoArray& sampleNos) override;
    // Reads every cycle of the program whatever fromCycle says.
    void GetFluorTemp(std::int32_t program, ISamplePosList* positions, TFloatCube& fluor, TFloatCube& temp,
                      TSampleNoArray& sampleNos, std::int32_t fromCycle) override;
    void LoadLegacyData(ILegacyData* data) override;

    // Every element 0.0 (zero, not a not-a-number value); every element 0.
    static void SetCubeNAN(TFloatCube& cube);
    static void SetCubeLow(TAcqTimeCube& cube);

protected:
    void doCreateAcquisitionCubes(std::int32_t program, TAcqCubeSet types, TFloatCube& fluor, TFloatCube& temp,
                                  TAcqTimeCube& time) override;

private:
    template <class Put>
    void WalkPasses(std::int32_t program, std::int32_t maxCount, Put&& put);
    TFloFileAcquisition* Checked(TFloAcquisition* acq) const;
};

} // namespace BaseModel
