/*
 * Declares the model's side of a plate instrument: the instrument entity and the block types,
 * logs, tray, detector, sub class and self-test adapters around it. The device is no separate
 * member of the entity but its controller seen through another interface; live data such as
 * status, plate and barcode is asked of it, while the address, block ids and lamp readings are
 * kept as fields and stored. Data comes back through handlers bound to the device when the
 * controller is made, which refresh the entity at each connection and feed packets and errors to
 * the logs. The block type in use is the instrument's container, and the configured types it is
 * matched with are looked up by id. The controller must exist before the device forwarders are
 * called, and the handlers are taken back when the instrument is destroyed.
 */
#pragma once
// The plate instrument as the model keeps it: its block types (one block's grid, thermal limits, volumes and
// crosstalk coefficients; the list of them and the stored container of that list), the instrument entity with its
// device, tray, detector and sub class, its operation, communication and error logs, and the adapters of the
// device's self-test report.

#include "instrument/impZDInstrumentEntity.h"
#include "instrument/plate/impVKTDevice.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/impDUDuvModel.h"
#include "model/intRun.h"

#include <cstdint>
#include <string>

namespace VKTModel::impVKTInstrument {

using namespace intVKTExpModel;
using BaseModel::IEMRoot;
using DeviceModel::intZDInstrument::TEMInstrumentState;

// The owner service of the family's schema classes.
inline constexpr const char* VKTExperimentModelName = "VKT_Experiment_Model";

// The address a new instrument gets: the settings store's value "DefaultIPAddress" under
// "\Software\Thermion7\VKT\Instrument" (user scope first, then the machine's), else a private address.
std::string DefaultInstrumentAddress();
inline constexpr const char* DefaultInstrumentAddressFallback = "192.168.0.100";

// ---- Block types

class TVKTBlockType : public BaseModel::TEMContainer, public IVKTBlockType {
    TN_CLASS(TVKTBlockType, BaseModel::TEMContainer, IVKTBlockType)
    TN_FORWARD_IINTERFACE(BaseModel::TEMContainer)
public:
    // ColCount, Id, OvershootDownDelay, OvershootUpDelay, RampRateMaxDown, RampRateMaxUp, ReactionVolumeMax,
    // ReactionVolumeMin, ReactionVolumeDefault, RowCount, TypeDescription (read only).
    static const Rtl::TPropertyTable& PublishedProperties();

    // HandleInitializeBlockType of the instrument calls this with the device's own block record as
    // the destination, which is how configured values reach the device.
    void AssignTo(Rtl::TPersistent* dest) override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // IEMContainer: A1, B2 ... (row-major positions); Rtl::EAssertionFailed beyond 26 rows.
    std::string CalcPosAsStr(std::int32_t position) override;
    // -1 for a text shorter than 2; Rtl::Exception for a column that is no integer; an assertion failure for one
    // outside 1 .. ColCount.
    std::int32_t CalcPosFromStr(const std::string& text) override;
    // Never raises.
    bool ValidPosFromStr(const std::string& text, std::string& message) override;
    std::int32_t Order(std::int32_t position, std::int32_t sortOrder) override;
    // Rows times columns, so 8 rows and 12 columns give 96. A block type whose grid is not set yet
    // has 0 samples, since both counts start at 0.
    std::int32_t GetSampleCount() override { return FRowCount * FColCount; }

    // IVKTBlockType
    std::int32_t GetColCount() override { return FColCount; }
    std::string GetId() override { return FId; }
    double GetOvershootDownDelay() override { return FOvershootDownDelay; }
    double GetOvershootUpDelay() override { return FOvershootUpDelay; }
    double GetRampRateMaxDown() override { return FRampRateMaxDown; }
    double GetRampRateMaxUp() override { return FRampRateMaxUp; }
    std::int32_t GetReactionVolumeMin() override { return FReactionVolumeMin; }
    std::int32_t GetReactionVolumeMax() override { return FReactionVolumeMax; }
    std::int32_t GetReactionVolumeDefault() override { return FReactionVolumeDefault; }
    std::int32_t GetRowCount() override { return FRowCount; }
    std::string GetTypeDescription() override;
    void SetColCount(std::int32_t value) override;
    void SetId(const std::string& value) override;
    void SetOvershootDownDelay(double value) override;
    void SetOvershootUpDelay(double value) override;
    void SetRampRateMaxDown(double value) override;
    void SetRampRateMaxUp(double value) override;
    void SetReactionVolumeMin(std::int32_t value) override;
    void SetReactionVolumeMax(std::int32_t value) override;
    void SetReactionVolumeDefault(std::int32_t value) override;
    void SetRowCount(std::int32_t value) override;
    // The bare sample count as text: an 8 by 12 block reads "96". The id and the type description
    // are separate texts.
    std::string Description() override { return std::to_string(GetSampleCount()); }
    double GetDiagCrosstalkCoefficient() override { return FDiag; }
    double GetHorVertCrosstalkCoefficient() override { return FHorVert; }
    void SetDiagCrosstalkCoefficient(double value) override;
    void SetHorVertCrosstalkCoefficient(double value) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    template <class T>
    void Change(T& field, const T& value, const char* name);

    std::string FId;
    std::int32_t FRowCount = 0, FColCount = 0;
    double FOvershootDownDelay = 0, FOvershootUpDelay = 0, FRampRateMaxDown = 0, FRampRateMaxUp = 0;
    std::int32_t FReactionVolumeMin = 0, FReactionVolumeMax = 0, FReactionVolumeDefault = 0;
    double FHorVert = 0, FDiag = 0;
};

// The instrument reaches the configured types by id and not by index: the id that a device reports
// or a stored instrument names is the key. LookupBlockType hands a nil from ById on to its callers
// as "no such type".
class TBlockTypeList : public BaseModel::TEMList, public IBlockTypeList {
    TN_CLASS(TBlockTypeList, BaseModel::TEMList, IBlockTypeList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:

    Rtl::Intf<IVKTBlockType> AddNewBlockType(const std::string& aId) override;
    Rtl::Intf<IVKTBlockType> ById(const std::string& aId) override;
    Rtl::Intf<IVKTBlockType> GetBlockTypeItems(std::int32_t aIndex) override;
    void SetBlockTypeItems(std::int32_t aIndex, IVKTBlockType* aItem) override;
};

// Gives the block type list a stream form and a modified state of its own. An instrument does not
// own one of these; LookupBlockType gets it from the model extension, so instruments with the same
// extension share its configured types.
class TBlockTypeContainer : public BaseModel::TEMPersistent, public IBlockTypeContainer {
    TN_CLASS(TBlockTypeContainer, BaseModel::TEMPersistent, IBlockTypeContainer)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    // BlockTypes (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    void Constructed() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ClearModified() override;
    bool GetIsModified() override;
    // Hands out the held list itself and not a copy, so a change made through the result is a
    // change of this container.
    Rtl::Intf<IBlockTypeList> GetBlockTypes() override { return FBlockTypes; }

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IBlockTypeList> FBlockTypes;
};

// ---- Logs

class TVKTCommLog : public DeviceModel::impZDInstrument::TEMCommLog, public IVKTCommLog {
    TN_CLASS(TVKTCommLog, DeviceModel::impZDInstrument::TEMCommLog, IVKTCommLog)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMCommLog)
public:
    void Constructed() override;
    // One entry, sent by the computer, under the log's writer lock (the packets of a run are logged on the
    // activity thread while the main thread reads or saves the log).
    TVKTCommItem2* Add(intVKTDevice::IVKTDataPacket* aPacket) override;
    using DeviceModel::impZDInstrument::TEMCommLog::Add;
};

// The entry that one run writes to. LogPacket of the instrument passes it sent and received
// packets alike and gives no direction, so Log has only the packet itself to go by.
class TVKTOperationLogItem : public DeviceModel::impZDInstrument::TEMOperationLogItem, public IVKTOperationLogItem {
    TN_CLASS(TVKTOperationLogItem, DeviceModel::impZDInstrument::TEMOperationLogItem, IVKTOperationLogItem)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMOperationLogItem)
public:
    void Constructed() override;
    void Log(intVKTDevice::IVKTDataPacket* aPacket) override;
};

// RunStarting of the instrument calls CreateLogItem when a run starts, unless the log is active
// already. The experiment name and id it passes are empty when the run has no protocol or the
// protocol has no experiment.
class TVKTOperationLog : public DeviceModel::impZDInstrument::TEMOperationLog, public IVKTOperationLog {
    TN_CLASS(TVKTOperationLog, DeviceModel::impZDInstrument::TEMOperationLog, IVKTOperationLog)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMOperationLog)
public:
    // The entry of a new run; the oldest entries dropped down to ten; the log active on the new entry.
    void CreateLogItem(const std::string& aExpName, const std::string& aUser, std::int32_t aSamples,
                       const std::string& aExpObjectId, const DeviceModel::intZDInstrument::TTimingData& aTiming) override;

protected:
    // The entry made here must support IVKTOperationLogItem: GetActiveOpLog of the instrument asks
    // for that interface and gives nil for an entry without it, and the packets of the run would
    // then go unlogged.
    Rtl::Intf<DeviceModel::intZDInstrument::IEMOperationLogItem> CreateOperationLogItem() override;
};

// Adds a message id to the time and text of the base error. HandleControllerError fills the id
// from a plate packet; for any other packet it stays 0.
class TVKTInstrumentError : public DeviceModel::impZDInstrument::TEMInstrumentError, public IVKTInstrumentError {
    TN_CLASS(TVKTInstrumentError, DeviceModel::impZDInstrument::TEMInstrumentError, IVKTInstrumentError)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentError)
public:
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    // The remark is the message text itself, so SetMsg changes both.
    std::string GetRemark() override { return FMsg; }
    std::int32_t GetMsgId() override { return FMsgId; }
    void SetMsgId(std::int32_t value) override { FMsgId = value; }

private:
    std::int32_t FMsgId = 0;
};

// Errors get into this log in two ways: through Log, and from HandleControllerError of the
// instrument, which builds its own entry and adds it to the list directly. Both have to hold the
// writer lock while they add.
class TVKTInstrumentErrorLog : public DeviceModel::impZDInstrument::TEMInstrumentErrorLog, public IVKTInstrumentErrorLog {
    TN_CLASS(TVKTInstrumentErrorLog, DeviceModel::impZDInstrument::TEMInstrumentErrorLog, IVKTInstrumentErrorLog)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentErrorLog)
public:
    // A plate error with the code, time and text, added under the log's writer lock.
    void Log(std::int32_t error, double dateTime, const std::string& msg) override;
};

// ---- Tray, detector, sub class, self-test adapters

class TVKTTray : public DeviceModel::impZDInstrument::TEMSampleContainer, public IVKTTray {
    // RunStarting of the instrument takes the sample count of a new log entry from its sample
    // container, which is an object of this class.
    TN_CLASS(TVKTTray, DeviceModel::impZDInstrument::TEMSampleContainer, IVKTTray)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMSampleContainer)
public:
    void Constructed() override;
};

class TVKTInstrumentDetector : public DeviceModel::impZDInstrument::TEMInstrumentDetector, public IVKTInstrumentDetector {
    TN_CLASS(TVKTInstrumentDetector, DeviceModel::impZDInstrument::TEMInstrumentDetector, IVKTInstrumentDetector)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentDetector)
public:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> CreateInstrumentObject() override;
};

// Adds no members to its base; it gives the plate family a sub class type and interface of its
// own. DoConnected uses the name of the instrument's sub class as the instrument version.
class TVKTInstrumentSubClass : public DeviceModel::impZDInstrument::TEMInstrumentSubClass, public IVKTInstrumentSubClass {
    TN_CLASS(TVKTInstrumentSubClass, DeviceModel::impZDInstrument::TEMInstrumentSubClass, IVKTInstrumentSubClass)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentSubClass)
};

// Shows one module result of the device under the model's interface. Each getter reads through to
// the device's object and nothing is copied; the counted reference keeps that object alive as long
// as the adapter. The getters require a result given at construction, as there is no way to set
// one later.
class TSelfTestModuleResult : public Rtl::TInterfacedObject, public ISelfTestModuleResult {
    TN_CLASS(TSelfTestModuleResult, Rtl::TInterfacedObject, ISelfTestModuleResult)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TSelfTestModuleResult(intVKTDevice::IDeviceSelfTestModuleResult* aResult = nullptr) : FResult(aResult) {}
    std::string GetModuleName() override { return FResult->GetModuleName(); }
    std::string GetState() override { return FResult->GetState(); }

private:
    Rtl::Intf<intVKTDevice::IDeviceSelfTestModuleResult> FResult;
};

// The same kind of adapter for the whole report, made by ReadSelfTest of the instrument. The
// module count, overall state and time are asked of the device's report at each call, so the
// report has to be given at construction.
class TSelfTestInfo : public Rtl::TInterfacedObject, public ISelfTestInfo {
    TN_CLASS(TSelfTestInfo, Rtl::TInterfacedObject, ISelfTestInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TSelfTestInfo(intVKTDevice::IDeviceSelfTestInfo* aInfo = nullptr) : FInfo(aInfo) {}
    std::int32_t GetModuleCount() override { return FInfo->GetModuleCount(); }
    // The device's module result has another interface than the one returned here, so the call
    // cannot simply be forwarded; TSelfTestModuleResult is the adapter between the two.
    Rtl::Intf<ISelfTestModuleResult> GetModuleResult(std::int32_t aIndex) override;
    bool GetStatesOk() override { return FInfo->GetStatesOk(); }
    Rtl::TDateTime GetDateTime() override { return FInfo->GetDateTime(); }

private:
    Rtl::Intf<intVKTDevice::IDeviceSelfTestInfo> FInfo;
};

// ---- The instrument

class TVKTInstrument : public DeviceModel::impZDInstrument::TXRLInstrument, public IVKTInstrument {
    TN_CLASS(TVKTInstrument, DeviceModel::impZDInstrument::TXRLInstrument, IVKTInstrument)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TXRLInstrument)
public:
    // ActiveOpLog, BlockCyclerID, BlockType, Device, InstrumentVersionInfo, IPAddress, LampIntensity,
    // LampLifetime, PlateSensor, UseBarCode, AppVersion.
    static const Rtl::TPropertyTable& PublishedProperties();

    void AfterConstruction() override;
    // EServiceNotFound "Service %s not found." without the family's model extension.
    void Constructed() override;
    void BeforeDestruction() override;
    ~TVKTInstrument() override;
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string StatusAsStr() override;
    std::string GetBackUpExpID() override;
    bool GetBackUpReady() override;
    bool HasHeartbeat() override;
    // Does nothing for a plate instrument; the self-test report is fetched with ReadSelfTest
    // instead.
    void SelfTest() override {}
    void RunStarting(Rtl::IInterface* run) override;

    // IVKTInstrument
    std::string GetIPAddress() override { return FIPAddress; }
    // Like the other one-line forwarders, this asks GetDevice anew and calls through the result
    // without a test, so it may be used only while the instrument has its controller.
    void DisableFirmwareVersionCheck() override { GetDevice()->DisableFirmwareVersionCheck(); }
    std::string GetBarCodeID() override;
    std::string GetBlockCyclerID() override { return FBlockCyclerID; }
    std::string GetBlockSerialNumber() override { return FBlockSerialNumber; }
    Rtl::Intf<IVKTBlockType> GetBlockType() override;
    Rtl::Intf<intVKTDevice::IVKTDevice> GetDevice() override;
    std::string GetInstrumentVersionInfo() override;
    bool GetIsPlateLoaded() override;
    std::int32_t GetLampIntensity() override { return FLampIntensity; }
    std::int32_t GetLampLifetime() override { return FLampLifetime; }
    TVKTRecoverInstrDataMethod GetOnVerifyRecoverData() override { return FOnVerifyRecoverData; }
    intVKTDevice::TVktPlateType GetPlateType() override;
    intVKTDevice::TVktGeneralStatus GetStatus() override;
    bool GetUnhandledData() override { return GetDevice()->GetUnhandledData(); }
    bool GetUseBarCode() override { return FUseBarCode; }
    TPlateSensor GetPlateSensor() override { return FPlateSensor; }
    std::int32_t GetLampIntensityThreshold() override { return FLampIntensityThreshold; }
    std::int32_t GetLampLifetimeThreshold() override { return FLampLifetimeThreshold; }
    std::string GetAppVersion() override;
    void SetPlateSensor(TPlateSensor value) override;
    void HandleInstrumentMsg(intVKTDevice::IInstrumentMsgPacket* aPacket) override;
    void HandleProgressMsg(std::int32_t aProgressId, std::int32_t aProgress, std::int32_t aParameter,
                           const std::string& aDescr) override;
    void HandleStatusMsg(intVKTDevice::IVKTDevice* aDevice) override;
    void SetBlockCyclerID(const std::string& value) override;
    void SetBlockSerialNumber(const std::string& value) override;
    void SetBlockType(IVKTBlockType* value) override;
    void SetIPAddress(const std::string& value) override;
    // Stores the threshold without announcing a change, unlike the setters of the lamp readings.
    // The thresholds are not written to the stream either.
    void SetLampIntensityThreshold(std::int32_t value) override { FLampIntensityThreshold = value; }
    void SetLampLifeTimeThreshold(std::int32_t value) override { FLampLifetimeThreshold = value; }
    void ResetLampCounters() override;
    bool GetRunStarted() override { return GetDevice()->GetRunStarted(); }
    void ResetFirmwareVersionCheck() override { GetDevice()->ResetFirmwareVersionCheck(); }
    void SetOnVerifyRecoverData(const TVKTRecoverInstrDataMethod& value) override { FOnVerifyRecoverData = value; }
    void SetUseBarCode(bool value) override;
    void UpdateLampCounters() override;
    void WaitForState(std::initializer_list<TEMInstrumentState> aStates, TEMInstrumentState aState,
                      std::int32_t aTimeoutMs) override;
    Rtl::Intf<ISelfTestInfo> ReadSelfTest() override;
    // Goes to the device in any state, whereas GetPlateType answers hptUnknown unless the
    // instrument is connected or active. A type set earlier can therefore not be read back until
    // then.
    void SetPlateType(intVKTDevice::TVktPlateType value) override { GetDevice()->SetPlateType(value); }

    // The rest of the controllable instrument.
    Rtl::Intf<intVKTDevice::IVKTDevice> GetVKTDevice();
    void Open() { GetDevice()->OpenLoading(); }
    void Close() { GetDevice()->CloseLoading(); }
    // The container id is the barcode. Each call has the device read it again, so keep the result
    // when it is needed more than once.
    std::string GetContainerID() { return GetBarCodeID(); }
    std::string GetContainerSensor();
    void SetContainerSensor(const std::string& value);
    bool ValidateContainerID(const std::string& aId);
    Rtl::Intf<IVKTOperationLogItem> GetActiveOpLog();
    void SetLampIntensity(std::int32_t value);
    void SetLampLifetime(std::int32_t value);
    // The configured block type with that id; nil when none (or no block types are set up).
    Rtl::Intf<IVKTBlockType> LookupBlockType(const std::string& aId);
    // The extension's configuration to the device: log level, software check, crosstalk correction.
    void UpdateConfigProperties();
    // Works from the device to the model: the block id the device reports selects the instrument's
    // block type. HandleInitializeBlockType works the other way and fills the device's record from
    // the configuration.
    void UpdateBlockType();

    // Event handlers of the controller and the device.
    void HandlePacketSend(DeviceModel::intXRL::IController* aSender, DeviceModel::intDataPacket::IDataPacket* aPacket);
    void HandlePacketReceived(DeviceModel::intXRL::IController* aSender,
                              DeviceModel::intDataPacket::IDataPacket* aPacket);
    void HandleControllerError(Rtl::IInterface* aSender, DeviceModel::intDataPacket::IDataPacket* aPacket);
    void HandleControllerStateChange(DeviceModel::intXRL::IController* aSender,
                                     DeviceModel::intXRL::TControllerState aOldState,
                                     DeviceModel::intXRL::TControllerState aNewState);
    void HandleInitializeBlockType(Rtl::IInterface* aSender, const std::string& aId);
    void HandleActivityStateChange(DeviceModel::intXRL::IControllerActivity* aActivity, bool aStarted);
    void HandleCheckRecoverData(intVKTDevice::TVktGeneralStatus aState, bool aInstHasData, const std::string& aExpID,
                                std::int32_t aAcqIdx, std::int32_t aAcqPktsAvailable);

protected:
    // The instrument's container is its block type: the object made here is the one GetBlockType
    // finds by asking the container for IVKTBlockType.
    Rtl::Intf<BaseModel::IEMContainer> CreateContainer() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMSampleContainer> CreateSampleContainer() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMOperationLog> CreateOperationLog() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentErrorLog> InstantiateErrorLog() override;
    Rtl::Intf<DeviceModel::intXRL::IController> InstantiateController() override;
    void DoConnect() override;
    void DoDisconnect(bool flag) override;
    void DoConnected(bool updateKnownInstrument) override;
    void DoClear(bool notify, bool deep) override;

private:
    void LogPacket(DeviceModel::intDataPacket::IDataPacket* aPacket);
    void ReportLampWarning(const std::string& aText);
    template <class T>
    void Change(T& field, const T& value, const char* name);
    void UnwireDevice();

    // Found once in Constructed and kept as the fallback of LookupBlockType, for an instrument
    // whose own model extension is missing or does not support the plate interface.
    Rtl::Intf<IVKTExpModelExtension> FExtension;
    std::string FBlockCyclerID;
    std::string FBlockSerialNumber;
    // DoConnect passes this to the device, so an address set while the instrument is connected
    // reaches the device only with the next connection.
    std::string FIPAddress;
    std::int32_t FLampIntensity = 0;
    // This and the lifetime threshold are 0 until UpdateLampCounters has read them from the
    // device. The readings beside them are stored with the instrument, so after a load there are
    // readings but no limits to hold them against.
    std::int32_t FLampIntensityThreshold = 0;
    std::int32_t FLampLifetime = 0;
    std::int32_t FLampLifetimeThreshold = 0;
    // Empty until a client sets it. While it is empty, HandleCheckRecoverData drops the device's
    // question about recoverable data.
    TVKTRecoverInstrDataMethod FOnVerifyRecoverData;
    // With false, ValidateContainerID accepts every id and the device is not asked for a barcode.
    bool FUseBarCode = true;
    TPlateSensor FPlateSensor = psWhite;
    // True from the end of InstantiateController until the first UnwireDevice. It makes the
    // unwiring happen once, although both BeforeDestruction and the destructor ask for it.
    bool FWired = false;
};

} // namespace VKTModel::impVKTInstrument
