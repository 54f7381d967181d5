#pragma once
// The plate instrument's model vocabulary, as far as the model's parents stand: the family's experiment and sample
// marks and its acquisition records (integration time and reference value beside the raw fluorescence).

#include "instrument/intZDInstrument.h"
#include "instrument/plate/intVKTDevice.h"
#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/intATCExpModel.h"
#include "persistence/uZDSystem.h"
#include "foundation/framework/services/intQblPublisher.h"

#include <utility>

namespace VKTModel::intVKTDevice {
TN_ENUM_TYPEINFO(TMeasuringMode, "TMeasuringMode", {"hmmAutomatic", "hmmDynamic", "hmmManual"});
} // namespace VKTModel::intVKTDevice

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
TN_ENUM_TYPEINFO(TPlateSensor, "TPlateSensor", {"psUnknown", "psWhite", "psClear", "psMixed"});

// An acquisition of the plate instrument: the integration time (2 bytes) and the reference value after the base's
// raw values.
class TVKTAcquisition : public BaseModel::T8ByteFluorAcquisition {
    TN_EMBEDDED_CLASS(TVKTAcquisition, BaseModel::T8ByteFluorAcquisition)
public:
    TVKTAcquisition() = default;
    TVKTAcquisition(TVKTAcquisition&&) noexcept = default;
    // The columns this record adds to its base's: name and column kind (2 the 2-byte value, 8 the double).
    static std::vector<std::pair<std::string, std::int32_t>> OwnColumns() { return {{"IntgrTime", 2}, {"RefValue", 8}}; }
    // The base record's columns followed by "IntgrTime" (2 bytes) and "RefValue" (8 bytes).
    BaseModel::TAcqColInfoDynArray GetColumnInfoArray() const override;
    void GetFieldRefs(BaseModel::TAcqFieldRefs& refs, std::int32_t& count) override;
    std::int32_t FieldCount() const override { return BaseModel::T8ByteFluorAcquisition::FieldCount() + 2; }
    std::int32_t RecordTailSize() const override { return 10; }
    // The base record, then both values (2 bytes, then 8 bytes, little-endian).
    void LoadFromStream(Rtl::TStream* stream) override;
    void SaveToStream(Rtl::TStream* stream) override;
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

// ---- The family's instrument, block types, logs, experiment classes and model extension.
// Where the model's class implements its interface directly (the container, the list, the channel, the
// detection format, the controller-driven instrument), the family's interface is a second interface of the same
// object rather than a descendant: one asks the object for the other.

struct IVKTBlockType : Rtl::IInterface {
    TN_INTERFACE(IVKTBlockType, "{DCC10F8C-8AB2-42FD-B3EA-916E9AAE555B}");
    virtual std::int32_t GetColCount() = 0;
    virtual std::string GetId() = 0;
    virtual double GetOvershootDownDelay() = 0;
    virtual double GetOvershootUpDelay() = 0;
    virtual double GetRampRateMaxDown() = 0;
    virtual double GetRampRateMaxUp() = 0;
    virtual std::int32_t GetReactionVolumeMin() = 0;
    virtual std::int32_t GetReactionVolumeMax() = 0;
    virtual std::int32_t GetReactionVolumeDefault() = 0;
    virtual std::int32_t GetRowCount() = 0;
    virtual std::string GetTypeDescription() = 0;
    virtual void SetColCount(std::int32_t value) = 0;
    virtual void SetId(const std::string& value) = 0;
    virtual void SetOvershootDownDelay(double value) = 0;
    virtual void SetOvershootUpDelay(double value) = 0;
    virtual void SetRampRateMaxDown(double value) = 0;
    virtual void SetRampRateMaxUp(double value) = 0;
    virtual void SetReactionVolumeMin(std::int32_t value) = 0;
    virtual void SetReactionVolumeMax(std::int32_t value) = 0;
    virtual void SetReactionVolumeDefault(std::int32_t value) = 0;
    virtual void SetRowCount(std::int32_t value) = 0;
    virtual std::string Description() = 0;
    virtual double GetDiagCrosstalkCoefficient() = 0;
    virtual double GetHorVertCrosstalkCoefficient() = 0;
    virtual void SetDiagCrosstalkCoefficient(double value) = 0;
    virtual void SetHorVertCrosstalkCoefficient(double value) = 0;
};

struct IBlockTypeList : Rtl::IInterface {
    TN_INTERFACE(IBlockTypeList, "{8BE1EE06-68B3-498F-9CAA-945A0C7533AC}");
    virtual Rtl::Intf<IVKTBlockType> AddNewBlockType(const std::string& aId) = 0;
    // The first block type whose id equals the text ignoring case; nil when none.
    virtual Rtl::Intf<IVKTBlockType> ById(const std::string& aId) = 0;
    // The list's own GetItems/SetItems answer model objects: the typed pair is named apart.
    virtual Rtl::Intf<IVKTBlockType> GetBlockTypeItems(std::int32_t aIndex) = 0;
    virtual void SetBlockTypeItems(std::int32_t aIndex, IVKTBlockType* aItem) = 0;
};

struct IBlockTypeContainer : Rtl::IInterface {
    TN_INTERFACE(IBlockTypeContainer, "{2DE76AB8-3A2F-487A-867F-880D63954300}");
    virtual Rtl::Intf<IBlockTypeList> GetBlockTypes() = 0;
};

struct IVKTExpModelExtension : virtual BaseStore::IExpModelExtension {
    TN_INTERFACE(IVKTExpModelExtension, "{D66B6E51-9675-42F1-A51F-5AE8190EC9F7}");
    virtual Rtl::Intf<IBlockTypeContainer> GetBlockTypeContainer() = 0;
    virtual double GetMinAcqPerDegree() = 0;
    virtual double GetMaxAcqPerDegree() = 0;
    virtual double GetAverageFilterPosChangeTime() = 0;
    virtual bool GetAutoMeasuringModeVisible() = 0;
    virtual intVKTDevice::TMeasuringMode GetDefaultMeasuringMode() = 0;
    virtual bool GetMetacallIDVisible() = 0;
    virtual void SetBlockTypeContainer(IBlockTypeContainer* value) = 0;
};

struct IVKTInstrumentSubClass : Rtl::IInterface {
    TN_INTERFACE(IVKTInstrumentSubClass, "{70E60F20-4916-4C4A-9858-83F888BB6A96}");
};

struct IVKTTray : Rtl::IInterface {
    TN_INTERFACE(IVKTTray, "{7B85D427-2383-41B2-A913-729A6C23FFC0}");
};

struct IVKTInstrumentDetector : Rtl::IInterface {
    TN_INTERFACE(IVKTInstrumentDetector, "{D83DB23C-603D-4BCD-9C54-EE43B12D6095}");
};

struct IVKTOperationLogItem : Rtl::IInterface {
    TN_INTERFACE(IVKTOperationLogItem, "{0149956A-6B2A-4F04-A468-0DA3AE25E88B}");
    // Rtl::EAssertionFailed "The CommLog does not exist!" without a communication log.
    virtual void Log(intVKTDevice::IVKTDataPacket* aPacket) = 0;
};

struct IVKTOperationLog : Rtl::IInterface {
    TN_INTERFACE(IVKTOperationLog, "{320C3D54-A9C2-4CC8-A56B-8988C69755FA}");
    virtual void CreateLogItem(const std::string& aExpName, const std::string& aUser, std::int32_t aSamples,
                               const std::string& aExpObjectId, const DeviceModel::intZDInstrument::TTimingData& aTiming) = 0;
};

struct IVKTCommLog : Rtl::IInterface {
    TN_INTERFACE(IVKTCommLog, "{C51BADEA-D9D3-472B-80E7-004228CC4689}");
    virtual TVKTCommItem2* Add(intVKTDevice::IVKTDataPacket* aPacket) = 0;
};

struct IVKTInstrumentErrorLog : Rtl::IInterface {
    TN_INTERFACE(IVKTInstrumentErrorLog, "{D8537862-6F8B-4703-A04D-FD22AF5B0B52}");
};

struct IVKTInstrumentError : Rtl::IInterface {
    TN_INTERFACE(IVKTInstrumentError, "{CE7C3EF8-017D-4B80-A061-CC3D5AF8CC65}");
    virtual std::int32_t GetMsgId() = 0;
    virtual void SetMsgId(std::int32_t value) = 0;
};

struct ISelfTestModuleResult : Rtl::IInterface {
    TN_INTERFACE(ISelfTestModuleResult, "{0F576586-B4D5-49D3-9F6E-4F48B2BF5C2C}");
    virtual std::string GetModuleName() = 0;
    virtual std::string GetState() = 0;
};

struct ISelfTestInfo : Rtl::IInterface {
    TN_INTERFACE(ISelfTestInfo, "{7555A22C-97B9-47CA-9A4C-9ACBDBA5739D}");
    virtual std::int32_t GetModuleCount() = 0;
    virtual Rtl::Intf<ISelfTestModuleResult> GetModuleResult(std::int32_t aIndex) = 0;
    virtual bool GetStatesOk() = 0;
    virtual Rtl::TDateTime GetDateTime() = 0;
};

struct IVKTInstrument;
using TVKTRecoverInstrDataMethod = Rtl::TMethod<void(IVKTInstrument* aInst, bool InstHasData, const std::string& aExpID,
                                                     std::int32_t aAcqIdx, std::int32_t aAcqPktsAvailable)>;

struct IVKTInstrument : Rtl::IInterface {
    TN_INTERFACE(IVKTInstrument, "{D1E08C2E-09BF-42F2-A87B-21DAAF13EDA5}");
    virtual std::string GetIPAddress() = 0;
    virtual void DisableFirmwareVersionCheck() = 0;
    virtual std::string GetBarCodeID() = 0;
    virtual std::string GetBlockCyclerID() = 0;
    virtual std::string GetBlockSerialNumber() = 0;
    virtual Rtl::Intf<IVKTBlockType> GetBlockType() = 0;
    virtual Rtl::Intf<intVKTDevice::IVKTDevice> GetDevice() = 0;
    virtual std::string GetInstrumentVersionInfo() = 0;
    virtual bool GetIsPlateLoaded() = 0;
    virtual std::int32_t GetLampIntensity() = 0;
    virtual std::int32_t GetLampLifetime() = 0;
    virtual TVKTRecoverInstrDataMethod GetOnVerifyRecoverData() = 0;
    virtual intVKTDevice::TVktPlateType GetPlateType() = 0;
    virtual intVKTDevice::TVktGeneralStatus GetStatus() = 0;
    virtual bool GetUnhandledData() = 0;
    virtual bool GetUseBarCode() = 0;
    virtual TPlateSensor GetPlateSensor() = 0;
    virtual std::int32_t GetLampIntensityThreshold() = 0;
    virtual std::int32_t GetLampLifetimeThreshold() = 0;
    virtual std::string GetAppVersion() = 0;
    virtual void SetPlateSensor(TPlateSensor value) = 0;
    virtual void HandleInstrumentMsg(intVKTDevice::IInstrumentMsgPacket* aPacket) = 0;
    virtual void HandleProgressMsg(std::int32_t aProgressId, std::int32_t aProgress, std::int32_t aParameter,
                                   const std::string& aDescr) = 0;
    virtual void HandleStatusMsg(intVKTDevice::IVKTDevice* aDevice) = 0;
    virtual void SetBlockCyclerID(const std::string& value) = 0;
    virtual void SetBlockSerialNumber(const std::string& value) = 0;
    virtual void SetBlockType(IVKTBlockType* value) = 0;
    virtual void SetIPAddress(const std::string& value) = 0;
    virtual void SetLampIntensityThreshold(std::int32_t value) = 0;
    virtual void SetLampLifeTimeThreshold(std::int32_t value) = 0;
    virtual void ResetLampCounters() = 0;
    virtual bool GetRunStarted() = 0;
    virtual void ResetFirmwareVersionCheck() = 0;
    virtual void SetOnVerifyRecoverData(const TVKTRecoverInstrDataMethod& value) = 0;
    virtual void SetUseBarCode(bool value) = 0;
    virtual void UpdateLampCounters() = 0;
    virtual void WaitForState(std::initializer_list<DeviceModel::intZDInstrument::TEMInstrumentState> aStates,
                              DeviceModel::intZDInstrument::TEMInstrumentState aState, std::int32_t aTimeoutMs) = 0;
    virtual Rtl::Intf<ISelfTestInfo> ReadSelfTest() = 0;
    virtual void SetPlateType(intVKTDevice::TVktPlateType value) = 0;
};

struct IVKTChannel : Rtl::IInterface {
    TN_INTERFACE(IVKTChannel, "{A7018938-144A-43DD-AD2D-1E70C8147ED6}");
    virtual std::int32_t GetIntegrationTime() = 0;
    virtual void SetIntegrationTime(std::int32_t value) = 0;
    virtual std::int32_t GetMaxIntegrationTime() = 0;
    virtual void SetMaxIntegrationTime(std::int32_t value) = 0;
    virtual double GetMeltFactor() = 0;
    virtual void SetMeltFactor(double value) = 0;
    virtual double GetQuantFactor() = 0;
    virtual void SetQuantFactor(double value) = 0;
};

struct IVKTDetectionFormat : Rtl::IInterface {
    TN_INTERFACE(IVKTDetectionFormat, "{4D061BCE-D3F7-472D-9551-797307C381D9}");
    // The list's own GetItems/SetItems answer model objects: the typed pair is named apart.
    virtual Rtl::Intf<IVKTChannel> GetVKTChannelItems(std::int32_t aIndex) = 0;
    virtual intVKTDevice::TMeasuringMode GetMeasuringMode() = 0;
    virtual std::int32_t GetTotalIntegrationTime() = 0;
    virtual void SetVKTChannelItems(std::int32_t aIndex, IVKTChannel* aItem) = 0;
    virtual void SetMeasuringMode(intVKTDevice::TMeasuringMode value) = 0;
};

struct IVKTSelectorInfo : Rtl::IInterface {
    TN_INTERFACE(IVKTSelectorInfo, "{236F2FF2-BDAD-461A-8227-86BDCD6D9B50}");
    virtual Rtl::Intf<IVKTBlockType> GetBlockType() = 0;
};

struct IVKTAcquisitionLogItem : BaseModel::IATAcquisitionLogItem {
    TN_INTERFACE(IVKTAcquisitionLogItem, "{42081B43-A8DA-4DB2-B79E-1B5D9F135B76}");
};

struct IVKTInstrumentPreRunWarning : Rtl::IInterface {
    TN_INTERFACE(IVKTInstrumentPreRunWarning, "{0A00E327-4211-4F0F-A5E8-C90903133D1D}");
    virtual bool GetOkayToContinue() = 0;
    virtual std::string GetWarningMessage() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetCurrentRun() = 0;
    virtual void SetOkayToContinue(bool value) = 0;
    virtual void SetCurrentRun(Rtl::IInterface* value) = 0;
};

// The plate run program list, as far as the experiment asks it (its plate id and block type).
struct IVKTRunProgramList : Rtl::IInterface {
    TN_INTERFACE(IVKTRunProgramList, "{4F82C79E-9512-46E9-8A94-1913D41D73FB}");
    virtual Rtl::Intf<IVKTBlockType> GetBlockType() = 0;
    virtual std::string GetPlateID() = 0;
    virtual void SetPlateID(const std::string& value) = 0;
};

} // namespace VKTModel::intVKTExpModel
