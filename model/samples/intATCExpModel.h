#pragma once
// What both instrument families share of their experiments, samples and acquisition records: the marks of the
// family's experiment and sample, and the acquisition records that carry a gain per channel, whose fluorescence is
// the raw value divided by the gain.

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

// A row of acquisition data with its raw fluorescence per channel as doubles: the part of the model's record
// family that the gain-carrying records build on.
class T8ByteFluorAcquisition {
public:
    virtual ~T8ByteFluorAcquisition() = default;
    std::int32_t GetChannelCount() const { return static_cast<std::int32_t>(FRawFluor.size()); }
    virtual void SetChannelCount(std::int32_t n) { FRawFluor.resize(static_cast<std::size_t>(n < 0 ? 0 : n), 0.0); }
    double GetRawFluor(std::int32_t i) const { return FRawFluor.at(static_cast<std::size_t>(i)); }
    void SetRawFluor(std::int32_t i, double value) { FRawFluor.at(static_cast<std::size_t>(i)) = value; }
    virtual double GetFluor(std::int32_t i) const { return GetRawFluor(i); }
    virtual void Assign(const T8ByteFluorAcquisition& source) { FRawFluor = source.FRawFluor; }
    // A calculated value takes the place of the raw one.
    virtual void OverrideCalculatedFluor(std::int32_t i, double value) { SetRawFluor(i, value); }

private:
    std::vector<double> FRawFluor;
};

namespace intATCExpModel {

using TATRawDataArray = std::vector<double>;

// An acquisition record with one gain per channel (channel 0 first).
class TATAcquisition : public T8ByteFluorAcquisition {
public:
    // Raw value divided by the gain, the raw value when the gain is 0; 0 for a channel without a gain.
    double GetFluor(std::int32_t i) const override;
    // A range error outside the gains.
    double GetGain(std::int32_t i) const;
    void SetGain(std::int32_t i, double value);
    // The gains follow a change of the channel count.
    void SetChannelCount(std::int32_t n) override;
    // The gains are copied only from a read/write record.
    void Assign(const T8ByteFluorAcquisition& source) override;
    const TATRawDataArray& Gains() const { return FGains; }

protected:
    TATRawDataArray FGains;
};

// The row of the acquisition tables the families build: a calculated value is kept with gain 1.
class TATRWAcquisition : public TATAcquisition {
public:
    void OverrideCalculatedFluor(std::int32_t i, double value) override;
};

} // namespace intATCExpModel

} // namespace BaseModel
