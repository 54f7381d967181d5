#pragma once
// The plate instrument's model vocabulary, as far as the model's parents stand: the family's experiment and sample
// marks and its acquisition records (integration time and reference value beside the raw fluorescence).

#include "instrument/intZDInstrument.h"
#include "instrument/plate/intVKTDevice.h"
#include "model/samples/intATCExpModel.h"

#include <utility>

namespace VKTModel::intVKTExpModel {

struct IVKTExperiment : BaseModel::IATExperiment {
    TN_INTERFACE(IVKTExperiment, "{705D9A11-9126-44AD-8292-7D294E4CBD13}");
};

struct IVKTSample : BaseModel::IATSample {
    TN_INTERFACE(IVKTSample, "{AD223836-CAF5-4EC7-B216-9F8A183EA044}");
    virtual std::string GetSampleID() = 0;
    virtual std::string GetTestID() = 0;
    virtual void SetSampleID(const std::string& value) = 0;
    virtual void SetTestID(const std::string& value) = 0;
};

enum TPlateSensor : std::uint8_t { psUnknown, psWhite, psClear, psMixed };

// An acquisition of the plate instrument: the integration time (2 bytes) and the reference value after the base's
// raw values.
class TVKTAcquisition : public BaseModel::T8ByteFluorAcquisition {
    TN_EMBEDDED_CLASS(TVKTAcquisition, BaseModel::T8ByteFluorAcquisition)
public:
    TVKTAcquisition() = default;
    TVKTAcquisition(TVKTAcquisition&&) noexcept = default;
    // The columns this record adds to its base's: name and column kind (2 the 2-byte value, 8 the double).
    static std::vector<std::pair<std::string, std::int32_t>> OwnColumns() { return {{"IntgrTime", 2}, {"RefValue", 8}}; }
    std::int16_t GetIntgrTime() const { return FIntgrTime; }
    void SetIntgrTime(std::int16_t value) { FIntgrTime = value; }
    double GetRefValue() const { return FRefValue; }
    void SetRefValue(double value) { FRefValue = value; }
    // The base's assignment; from another plate acquisition also both values.
    void Assign(BaseRuntime::TEmbeddedObject* aSource) override;
    // This record's part of the stream form, after the base's: 2 bytes, then 8 bytes, little-endian.
    void SaveOwnPart(std::vector<std::uint8_t>& aOut) const;
    // Reads that part at aOffset and advances it; a short stream is an EReadError.
    void LoadOwnPart(const std::vector<std::uint8_t>& aIn, std::size_t& aOffset);

private:
    std::int16_t FIntgrTime = 0;
    double FRefValue = 0;
};

// A plate acquisition whose calculated values replace its raw fluorescence.
class TVKTRWAcquisition : public TVKTAcquisition {
    TN_EMBEDDED_CLASS(TVKTRWAcquisition, TVKTAcquisition)
public:
    TVKTRWAcquisition() = default;
    TVKTRWAcquisition(TVKTRWAcquisition&&) noexcept = default;
    void OverrideCalculatedFluor(std::int32_t aChannel, double aValue) override { SetRawFluor(aChannel, aValue); }
};

// One entry of the plate instrument's communication log: the packet's message id, channel and parameters after
// the base's part.
class TVKTCommItem2 : public DeviceModel::intZDInstrument::TCommItem2 {
    TN_EMBEDDED_CLASS(TVKTCommItem2, DeviceModel::intZDInstrument::TCommItem2)
public:
    TVKTCommItem2() = default;
    TVKTCommItem2(TVKTCommItem2&&) noexcept = default;

    std::int32_t GetMsgId() const { return FMsgId; }
    void SetMsgId(std::int32_t value) {
        if (FMsgId != value) FMsgId = value;
    }
    std::int32_t GetChannelId() const { return FChannelId; }
    void SetChannelId(std::int32_t value) {
        if (FChannelId != value) FChannelId = value;
    }
    const std::string& GetParams() const { return FParams; }
    void SetParams(const std::string& value) {
        if (FParams != value) FParams = value;
    }
    // The base's Init, then the packet's message id and parameters.
    void Init(DeviceModel::intZDInstrument::TEMCommLogData* aLogData, double aDateTime,
              DeviceModel::intZDInstrument::TCommSender aSender, intVKTDevice::IVKTDataPacket* aPacket);
    void Assign(BaseRuntime::TEmbeddedObject* aSource) override;
    // After the base's part: message id (4 bytes), channel id (4 bytes), the length of the parameters (4 bytes)
    // and their bytes; a length of 0 or less is followed by nothing and leaves the parameters as they are.
    void LoadFromStream(DeviceModel::intZDInstrument::TEMCommLogData* aLogData, Rtl::TStream* aStream) override;
    void SaveToStream(DeviceModel::intZDInstrument::TEMCommLogData* aLogData, Rtl::TStream* aStream) override;

private:
    std::int32_t FMsgId = 0;
    std::int32_t FChannelId = 0;
    std::string FParams;
};

} // namespace VKTModel::intVKTExpModel
