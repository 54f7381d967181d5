#pragma once
// What both instrument families share of their experiments, samples and acquisition records: the marks of the
// family's experiment and sample, and the acquisition records that carry a gain per channel, whose fluorescence is
// the raw value divided by the gain.

#include "model/impAcquisitionTable.h"
#include "model/impCompressable.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <vector>

namespace BaseModel {

struct IATExperiment : Rtl::IInterface {
    TN_INTERFACE(IATExperiment, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EC0}");
};

struct IATSample : Rtl::IInterface {
    TN_INTERFACE(IATSample, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EC1}");
};

// A family's acquisition model object: the acquisition with the rotor position it was read at.
struct IATAcquisition : IEMAcquisition {
    TN_INTERFACE(IATAcquisition, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EC2}");
    virtual std::int32_t GetRotorPos() = 0;
    virtual void SetRotorPos(std::int32_t value) = 0;
};

struct IATAcquisitionLogItem : IEMAcquisitionLogItem {
    TN_INTERFACE(IATAcquisitionLogItem, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EC3}");
};

namespace intATCExpModel {

using TATRawDataArray = std::vector<double>;

// An acquisition record with one gain per channel (channel 0 first), kept inline in an acquisition table. Its
// binary record is the base record followed by one double gain per channel; its columns are the base columns
// followed by "Gain1", "Gain2", ... of 8 bytes each.
class TATAcquisition : public T8ByteFluorAcquisition {
    TN_EMBEDDED_CLASS(TATAcquisition, T8ByteFluorAcquisition)
public:
    TATAcquisition() = default;
    TATAcquisition(TATAcquisition&&) noexcept = default;

    // The gains are copied only from a read/write record.
    void Assign(BaseRuntime::TEmbeddedObject* source) override;
    // Raw value divided by the gain, the raw value when the gain is 0; 0 for a channel without a gain.
    double GetFluor(std::int32_t i) const override;
    void LoadFromStream(Rtl::TStream* stream) override;
    // The gains follow a change of the channel count.
    void SetChannelCount(std::int32_t n) override;
    TAcqColInfoDynArray GetColumnInfoArray() const override;
    void GetFieldRefs(TAcqFieldRefs& refs, std::int32_t& count) override;
    void SaveToStream(Rtl::TStream* stream) override;
    std::int32_t FieldCount() const override { return T8ByteFluorAcquisition::FieldCount() + GetChannelCount(); }
    std::int32_t RecordTailSize() const override { return 8 * GetChannelCount(); }

    // A range error outside the gains.
    double GetGain(std::int32_t i) const;
    void SetGain(std::int32_t i, double value);
    const TATRawDataArray& Gains() const { return FGains; }

protected:
    TATRawDataArray FGains;
};

// The row of the acquisition tables the families build: a calculated value is kept with gain 1.
class TATRWAcquisition : public TATAcquisition {
    TN_EMBEDDED_CLASS(TATRWAcquisition, TATAcquisition)
public:
    TATRWAcquisition() = default;
    TATRWAcquisition(TATRWAcquisition&&) noexcept = default;
    void OverrideCalculatedFluor(std::int32_t i, double value) override;
};

} // namespace intATCExpModel

} // namespace BaseModel
