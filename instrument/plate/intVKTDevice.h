#pragma once
// The plate instrument family's shared vocabulary: enumerations and their texts, the acquisition record, the
// event signatures, and the interfaces of packets, port, programs, filters, block type, status and device.

#include "instrument/anyport/intAnyPort.h"
#include "instrument/anyport/intDataPacket.h"
#include "instrument/plate/VktAnalyzerLink.h"
#include "instrument/xrl/intXRL.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/RtlTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Rtl {
class TInterfaceList;
}

namespace VKTModel {

// The class of the auto-programming progress window; its instances implement IAutoProgrammingProgressForm. The
// instrument user interface sets it when its service loads; headless programs keep the logging window.
extern Rtl::TClass gProgressFormClass;

} // namespace VKTModel

namespace VKTModel::intVKTDevice {

using namespace VKTModel::VktAnalyzerLink; // the controller-access vocabulary the device speaks
using VktAnalyzerLink::TVktAnalyzerLink;
using VktAnalyzerLink::TVktFilter;
using VktAnalyzerLink::TVktFilterWheel;

enum TBool : std::uint8_t { blnUndefined, blnFalse, blnTrue };
enum TVKTEventType : std::uint8_t {
    hetStatus,
    hetInstrumentMessage,
    hetSystemEvent,
    hetProgressEvent,
    hetBarcodeReadEvent
};
enum TEndRunState : std::uint8_t { ersCompleted, ersAborted, ersAbortedWithError };
enum TLegacyVKTBlockType : std::uint8_t { btNone, bt384TC4, bt384TC5, bt96TC5 };
enum TAnalysisMode : std::uint8_t { hamNone, hamQuant, hamMelt, hamColorComp };
enum TMeasuringMode : std::uint8_t { hmmAutomatic, hmmDynamic, hmmManual };
enum TQuantificationSignal : std::uint8_t { hqsIncreasing, hqsDecreasing };
// Ordered by severity: traces below 10, operator advice 12, warning 14, error 17.
enum TInstrumentMsgKind : std::uint8_t {
    imkTraceFutureUse0,
    imkTraceFutureUse1,
    imkTraceInstrumentConnection,
    imkTraceFutureUse2,
    imkTraceRtMessage,
    imkTraceFutureUse3,
    imkTraceInstrument,
    imkTraceFutureUse4,
    imkTraceFutureUse5,
    imkTraceHighest,
    imkFutureUse0,
    imkFutureUse1,
    imkOperatorAdvice,
    imkFutureUse2,
    imkWarning,
    imkFutureUse3,
    imkFutureUse4,
    imkError
};

extern const char* const VKT_ANALYSIS_MODES[5];
extern const char* const VKT_MEASURING_MODES[3];

TN_DECLARE_EXCEPTION(EVKTBlock, DeviceModel::intXRL::EController);
TN_DECLARE_EXCEPTION(EVKTConversion, Rtl::Exception);

// EVKTConversion "Invalid Analysis Mode:%d" for a value without a text.
std::string AnalysisModeAsStr(TAnalysisMode aMode);
// EVKTConversion "Invalid Measuring Mode:%d".
std::string MeasuringModeAsStr(TMeasuringMode aMode);
// Exact, case-sensitive; "Scanning" counts as melt. EVKTConversion "Invalid Analysis Mode str:%s".
TAnalysisMode StrToAnalysisMode(const std::string& aText);
// EVKTConversion "Invalid Measuring Mode str:%s".
TMeasuringMode StrToMeasuringMode(const std::string& aText);
bool TBoolAsBool(TBool aValue);
std::string InstrStatusAsStr(TVktGeneralStatus aStatus);
// The kind's name without its prefix; EVKTConversion "Undefined MsgKind: %d!" for a kind without a text.
std::string InstrMsgKindAsStr(TInstrumentMsgKind aKind);

// One acquisition of one filter combination, as read from the instrument's acquisition buffer.
struct TAcqRec {
    std::int32_t Time = 0;
    double Temperature = 0;
    std::int32_t IntegrationTime = 0;
    std::int32_t CycleNo = 0;
    std::int32_t ProgramNo = 0;
    std::int32_t SegmentNo = 0;
    std::int32_t ExcitationFilter = 0;
    std::int32_t EmissionFilter = 0;
    double RefValue = 0;
    std::int32_t ScalingFactor = 0;
    bool IsValid = false;
    std::vector<float> FloPoints;
};

struct IVKTDevice;
struct IInstrumentMsgPacket;

using TNotifyStringEvent = Rtl::TMethod<void(Rtl::IInterface* aSender, const std::string& aStr)>;
using TVKTAcqMethod = Rtl::TMethod<void(const TAcqRec& AcqRec, bool aFromBackUp)>;
using TVKTDeviceMethod = Rtl::TMethod<void(IVKTDevice* Sender)>;
using TVKTEndRunMethod = Rtl::TMethod<void(TEndRunState EndRunState)>;
using TVKTInstrumentMessageMethod = Rtl::TMethod<void(IInstrumentMsgPacket* InstrumentMessage)>;
using TVKTRecoverDataMethod = Rtl::TMethod<void(TVktGeneralStatus aState, bool aInstHasData, const std::string& aExpID,
                                                std::int32_t aAcqIdx, std::int32_t aAcqPktsAvailable)>;
using TVKTProgressMethod =
    Rtl::TMethod<void(std::int32_t ProgressId, std::int32_t Progress, std::int32_t Parameter, const std::string& Descr)>;
using TVKTBarcodeReadMethod = Rtl::TMethod<void(const std::string& BarcodeId, const std::string& BarcodeValue)>;
using TVKTEndRunStepMethod = Rtl::TMethod<void(std::int32_t ProgramNo, std::int32_t CycleNo, std::int32_t SegmentNo)>;
using TVKTStatusChangedMethod = Rtl::TMethod<bool()>;
// The port's hand-over of a received packet (port, packet).
using TReceivedPacketMethod =
    Rtl::TMethod<void(DeviceModel::intAnyPort::IIOPort* aPort, DeviceModel::intDataPacket::IDataPacket* aPacket)>;

// ---- Self test

struct IDeviceSelfTestModuleResult : Rtl::IInterface {
    TN_INTERFACE(IDeviceSelfTestModuleResult, "{6E2BB4F1-529D-4E7C-B178-96BFB53B07F8}");
    virtual std::string GetModuleName() = 0;
    virtual std::string GetState() = 0;
};

struct IDeviceSelfTestInfo : Rtl::IInterface {
    TN_INTERFACE(IDeviceSelfTestInfo, "{ADAAC1DD-C3BA-4320-89C2-0BEBE90CEE18}");
    virtual std::int32_t GetModuleCount() = 0;
    virtual Rtl::Intf<IDeviceSelfTestModuleResult> GetModuleResult(std::int32_t aIndex) = 0;
    virtual bool GetStatesOk() = 0;
    virtual Rtl::TDateTime GetDateTime() = 0;
};

// ---- Block type, filters

struct IBlockType : Rtl::IInterface {
    TN_INTERFACE(IBlockType, "{C421E72F-3CE8-46D3-9EF2-4DBAB9AF7658}");
    virtual void Clear() = 0;
    virtual std::int32_t GetColCount() = 0;
    virtual double GetDiagCrosstalkCoefficient() = 0;
    virtual double GetHorVertCrosstalkCoefficient() = 0;
    virtual std::string GetId() = 0;
    virtual double GetOvershootDownDelay() = 0;
    virtual double GetOvershootUpDelay() = 0;
    virtual double GetRampRateMaxDown() = 0;
    virtual double GetRampRateMaxUp() = 0;
    virtual std::int32_t GetReactionVolumeMin() = 0;
    virtual std::int32_t GetReactionVolumeMax() = 0;
    virtual std::int32_t GetReactionVolumeDefault() = 0;
    virtual std::int32_t GetRowCount() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual void SetColCount(std::int32_t value) = 0;
    virtual void SetDiagCrosstalkCoefficient(double value) = 0;
    virtual void SetHorVertCrosstalkCoefficient(double value) = 0;
    virtual void SetId(const std::string& value) = 0;
    virtual void SetOvershootDownDelay(double value) = 0;
    virtual void SetOvershootUpDelay(double value) = 0;
    virtual void SetRampRateMaxDown(double value) = 0;
    virtual void SetRampRateMaxUp(double value) = 0;
    virtual void SetReactionVolumeMin(std::int32_t value) = 0;
    virtual void SetReactionVolumeMax(std::int32_t value) = 0;
    virtual void SetReactionVolumeDefault(std::int32_t value) = 0;
    virtual void SetRowCount(std::int32_t value) = 0;
};

struct IFilter : Rtl::IInterface {
    TN_INTERFACE(IFilter, "{74ACB4FC-36B5-473E-86D0-A99C49684284}");
    virtual std::int32_t GetPosition() = 0;
    virtual std::int32_t GetWaveLength() = 0;
    virtual void SetPosition(std::int32_t value) = 0;
    virtual void SetWaveLength(std::int32_t value) = 0;
};

struct IFilterList : Rtl::IInterface {
    TN_INTERFACE(IFilterList, "{A6BB03E2-5344-4C15-B58A-36F80C17B0EA}");
    virtual Rtl::TInterfaceList* GetList() = 0;
    // The index of the first filter with both values equal, or -1.
    virtual std::int32_t IndexOf(std::int32_t aPosition, std::int32_t aWaveLength) = 0;
};

// ---- Packets

struct IVKTDataPacket : virtual DeviceModel::intDataPacket::IDataPacket {
    TN_INTERFACE(IVKTDataPacket, "{724C680F-4944-4A23-85EC-AFE884730E61}");
    virtual std::int32_t GetMsgId() = 0;
    virtual std::string GetParams() = 0;
    virtual void SetMsgId(std::int32_t value) = 0;
    virtual void SetParams(const std::string& value) = 0;
};

struct IVKTSendPacket : virtual IVKTDataPacket {
    TN_INTERFACE(IVKTSendPacket, "{70DDB965-0A77-4463-B20F-A48840957346}");
    virtual std::uint16_t GetChannelId() = 0;
    virtual std::string GetResponse() = 0;
    virtual std::int32_t GetTimeoutSec() = 0;
    virtual void SetChannelId(std::uint16_t value) = 0;
    virtual void SetResponse(const std::string& value) = 0;
    virtual void SetTimeoutSec(std::int32_t value) = 0;
};

struct IVKTRecvPacket : virtual IVKTDataPacket {
    TN_INTERFACE(IVKTRecvPacket, "{2FCABFB2-D594-4A4A-A3E2-C0229D2D36BB}");
    virtual TVKTEventType GetEventType() = 0;
    virtual void SetEventType(TVKTEventType value) = 0;
};

struct ISystemEventPacket : virtual IVKTRecvPacket {
    TN_INTERFACE(ISystemEventPacket, "{903E706F-F2E6-4A77-90D3-FE7D955F5CFF}");
    virtual std::int32_t GetEventNr() = 0;
    virtual void SetEventNr(std::int32_t value) = 0;
};

struct IProgressPacket : virtual IVKTRecvPacket {
    TN_INTERFACE(IProgressPacket, "{C0526821-45D1-4FE5-9F73-3F40FA2E918D}");
    virtual std::string GetDescr() = 0;
    virtual std::int32_t GetParameter() = 0;
    virtual std::int32_t GetProgress() = 0;
    virtual void SetDescr(const std::string& value) = 0;
    virtual void SetParameter(std::int32_t value) = 0;
    virtual void SetProgress(std::int32_t value) = 0;
};

struct IBarcodeReadPacket : virtual IVKTRecvPacket {
    TN_INTERFACE(IBarcodeReadPacket, "{41EB2604-BF50-4832-95D7-E00074DFD786}");
    virtual std::string GetBarcodeId() = 0;
    virtual std::string GetBarcodeValue() = 0;
    virtual void SetBarcodeId(const std::string& value) = 0;
    virtual void SetBarcodeValue(const std::string& value) = 0;
};

struct IInstrumentMsgPacket : virtual IVKTRecvPacket {
    TN_INTERFACE(IInstrumentMsgPacket, "{64F9DAA6-2AF9-4826-BBE4-8539A86E052D}");
    virtual std::string GetCategory() = 0;
    virtual std::string GetDescr() = 0;
    virtual TInstrumentMsgKind GetKind() = 0;
    virtual std::int32_t GetModuleID() = 0;
    virtual std::string GetModuleName() = 0;
    virtual std::string GetTechnicalMsg() = 0;
    virtual void SetCategory(const std::string& value) = 0;
    virtual void SetDescr(const std::string& value) = 0;
    virtual void SetKind(TInstrumentMsgKind value) = 0;
    virtual void SetModuleID(std::int32_t value) = 0;
    virtual void SetModuleName(const std::string& value) = 0;
    virtual void SetTechnicalMsg(const std::string& value) = 0;
};

struct IVKTPort : Rtl::IInterface {
    TN_INTERFACE(IVKTPort, "{6D5CCB69-7818-40B9-B899-86582DCE5364}");
    virtual void HandleTraceMessage(Rtl::TDateTime aDateTime, TIaMessageOrigin aOrigin, std::int32_t aChannelId,
                                    std::int32_t aMsgId, const std::string& aText) = 0;
    virtual void WritePacket(IVKTSendPacket* aPacket) = 0;
    virtual std::string GetConfigKey(const std::string& aKey, const std::string& aDefault) = 0;
    virtual TReceivedPacketMethod GetOnReceivedPacket() = 0;
    virtual TVKTStatusChangedMethod GetValidateStatusChanged() = 0;
    virtual void HandleErrorMessage(Rtl::IInterface* aSender, TIaMessageOrigin aOrigin, Rtl::TDateTime aDateTime,
                                    TIaMCMsgType aMsgType, std::int32_t aErrorID, const std::string& aErrorText,
                                    const std::string& aDebugText, std::int32_t aModuleID) = 0;
    virtual void HandleOpAdvice(Rtl::IInterface* aSender, Rtl::TDateTime aDateTime, std::int32_t aAdviceID,
                                const std::string& aAdviceMsg) = 0;
    virtual void SetAnalyzer(TVktAnalyzerLink* aAnalyzer) = 0;
    virtual void SetOnReceivedPacket(const TReceivedPacketMethod& value) = 0;
    virtual void SetValidateStatusChanged(const TVKTStatusChangedMethod& value) = 0;
};

// ---- Programs

// Parent IProgramsList in the family's terms; here a second interface of the same object (the thermocycler
// list implements IProgramsList directly, so it cannot be a base of this one as well).
struct IVKTProgramsList : Rtl::IInterface {
    TN_INTERFACE(IVKTProgramsList, "{3AC05A8B-9080-45CA-B61F-4D85C9D3C0FB}");
    virtual std::int32_t GetSampleVolume() = 0;
    virtual void SetSampleVolume(std::int32_t value) = 0;
};

struct ILogicalChannel : Rtl::IInterface {
    TN_INTERFACE(ILogicalChannel, "{D46514B8-D9A2-4C5C-BCE0-C9705192EC1D}");
    virtual Rtl::Intf<IFilter> GetEmissionFilter() = 0;
    virtual bool GetActive() = 0;
    virtual double GetDynamicFactor() = 0;
    virtual TQuantificationSignal GetQuantificationSignal() = 0;
    virtual Rtl::Intf<IFilter> GetExcitationFilter() = 0;
    virtual std::int32_t GetIntegrationTime() = 0;
    virtual std::int32_t GetMaxIntegrationTime() = 0;
    virtual void SetActive(bool value) = 0;
    virtual void SetDynamicFactor(double value) = 0;
    virtual void SetQuantificationSignal(TQuantificationSignal value) = 0;
    virtual void SetEmissionFilter(IFilter* value) = 0;
    virtual void SetExcitationFilter(IFilter* value) = 0;
    virtual void SetIntegrationTime(std::int32_t value) = 0;
    virtual void SetMaxIntegrationTime(std::int32_t value) = 0;
};

struct IVKTProgram : virtual DeviceModel::intXRL::IThermoCyclerProgram {
    TN_INTERFACE(IVKTProgram, "{972F2C1F-7DDE-43E8-8F4D-DC00D821CF76}");
    virtual Rtl::Intf<ILogicalChannel> CreateLogicalChannel() = 0;
    virtual TAnalysisMode GetAnalysisMode() = 0;
    virtual Rtl::TInterfaceList* GetLogicalChannels() = 0;
    virtual TMeasuringMode GetMeasuringMode() = 0;
    virtual void SetAnalysisMode(TAnalysisMode value) = 0;
    virtual void SetLogicalChannels(Rtl::TInterfaceList* value) = 0;
    virtual void SetMeasuringMode(TMeasuringMode value) = 0;
};

struct IVKTSegment : virtual DeviceModel::intXRL::IThermoCyclerSegment {
    TN_INTERFACE(IVKTSegment, "{BFBE6BE2-B2FA-4E88-8F5E-1BBF84E29C51}");
    virtual double GetAcqPerDegree() = 0;
    virtual void SetAcqPerDegree(double value) = 0;
};

// The family's own holder of logical channels; not the model's detection format of the same name.
struct IDetectionFormat : Rtl::IInterface {
    TN_INTERFACE(IDetectionFormat, "{B2C12585-9805-4EA6-B8C7-8D8E43A7C808}");
    virtual TMeasuringMode GetMeasuringMode() = 0;
    virtual std::int32_t GetDefAnalysisChannel() = 0;
    virtual Rtl::TInterfaceList* GetLogicalChannels() = 0;
    virtual void SetDefAnalysisChannel(std::int32_t value) = 0;
    virtual void SetLogicalChannels(Rtl::TInterfaceList* value) = 0;
    virtual void SetMeasuringMode(TMeasuringMode value) = 0;
};

// ---- Status, connection event, device

struct IVKTStatus : Rtl::IInterface {
    TN_INTERFACE(IVKTStatus, "{0CD4A4E0-CF62-4EEB-A430-968A118A2B16}");
    virtual TVktGeneralStatus GetInstrumentStatus() = 0;
    virtual TBool GetLoadingIsClosed() = 0;
    virtual TBool GetMicroPlateIsLoaded() = 0;
    virtual DeviceModel::intXRL::TControllerState GetOnlineStatus() = 0;
};

// Parent IControllerThreadEvent in the family's terms; a second interface of the same event object here.
struct IVKTConnectionEvent : Rtl::IInterface {
    TN_INTERFACE(IVKTConnectionEvent, "{0E062647-9D8A-4DDC-B649-90DAAA2B31F3}");
    virtual std::string GetIPAddress() = 0;
    virtual TIaCHConnectionStatus GetStatus() = 0;
    virtual void SetStatus(TIaCHConnectionStatus value) = 0;
};

// The plate device. Its controller operations are those of the same object's IController (a second interface
// of the object: the controller base implements IController directly).
struct IVKTDevice : Rtl::IInterface {
    TN_INTERFACE(IVKTDevice, "{4FD958D6-4F2D-4097-A98E-EF887706AD3C}");
    virtual std::string GetBlockSerialNumber() = 0;
    virtual Rtl::Intf<IBlockType> GetBlockType() = 0;
    virtual Rtl::Intf<IFilterList> GetEmissionFilters() = 0;
    virtual Rtl::Intf<IFilterList> GetExcitationFilters() = 0;
    virtual std::string GetRtApplicationName() = 0;
    virtual TInstrumentMsgKind GetLogLevel() = 0;
    virtual TVKTAcqMethod GetOnAcquisition() = 0;
    virtual TVKTEndRunStepMethod GetOnEndProgram() = 0;
    virtual TVKTEndRunMethod GetOnEndRun() = 0;
    virtual TVKTEndRunStepMethod GetOnEndSegment() = 0;
    virtual TVKTBarcodeReadMethod GetOnBarcodeRead() = 0;
    virtual DeviceModel::intXRL::TTemperatureMethod GetOnTemperature() = 0;
    virtual std::string GetSerialNumber() = 0;
    virtual Rtl::Intf<IVKTStatus> GetStatus() = 0;
    virtual void SetHostEnv(DeviceModel::intXRL::IHostEnv* aHostEnv) = 0;
    virtual void SetLogLevel(TInstrumentMsgKind value) = 0;
    virtual void SetOnAcquisition(const TVKTAcqMethod& value) = 0;
    virtual void SetOnEndProgram(const TVKTEndRunStepMethod& value) = 0;
    virtual void SetOnEndRun(const TVKTEndRunMethod& value) = 0;
    virtual void SetOnEndSegment(const TVKTEndRunStepMethod& value) = 0;
    virtual void SetOnBarcodeRead(const TVKTBarcodeReadMethod& value) = 0;
    virtual void SetOnTemperature(const DeviceModel::intXRL::TTemperatureMethod& value) = 0;
    virtual void AbortRun() = 0;
    virtual void ReadAcquisitionPackets(std::int32_t aLastPacket, bool aPublish, std::string& aExpID,
                                        std::int32_t& aUnused) = 0;
    virtual void RecoverData() = 0;
    virtual void AddCycles(std::int32_t aCycles, std::int32_t aProgramNo) = 0;
    virtual void AddInstrMsgHandler(const TVKTInstrumentMessageMethod& aHandler) = 0;
    virtual void AddProgressMsgHandler(const TVKTProgressMethod& aHandler) = 0;
    virtual void AddStatusMsgHandler(const TVKTDeviceMethod& aHandler) = 0;
    virtual void CloseLoading() = 0;
    virtual void EndProgram() = 0;
    virtual void ExecuteRun() = 0;
    virtual std::string GetIPAddress() = 0;
    virtual void OpenLoading() = 0;
    virtual bool IsRealTimeAppInit() = 0;
    virtual void LoadPrograms(DeviceModel::intXRL::IProgramsList* aPrograms) = 0;
    virtual void CheckRecoverData(std::string& aExpID, std::int32_t& aUnused) = 0;
    virtual void DeleteData() = 0;
    virtual void DeleteRunAcquisitions() = 0;
    virtual std::string GetAppVersion() = 0;
    virtual std::string GetBackUpExpID() = 0;
    virtual bool GetBackUpReady() = 0;
    virtual std::int32_t GetCrosstalkIterations() = 0;
    virtual bool GetEnableCrosstalkCorrection() = 0;
    virtual TNotifyStringEvent GetOnInitializeBlockType() = 0;
    virtual TVKTRecoverDataMethod GetOnCheckRecoverData() = 0;
    virtual bool GetRunStarted() = 0;
    virtual bool GetUnhandledData() = 0;
    virtual void RemoveInstrMsgHandler(const TVKTInstrumentMessageMethod& aHandler) = 0;
    virtual void RemoveProgressMsgHandler(const TVKTProgressMethod& aHandler) = 0;
    virtual void RemoveStatusMsgHandler(const TVKTDeviceMethod& aHandler) = 0;
    virtual void SetIPAddress(const std::string& value) = 0;
    virtual void SetOnInitializeBlockType(const TNotifyStringEvent& value) = 0;
    virtual void SetBackUpExpID(const std::string& value) = 0;
    virtual void SetBackUpReady(bool value) = 0;
    virtual void SetCrosstalkIterations(std::int32_t value) = 0;
    virtual void SetEnableCrosstalkCorrection(bool value) = 0;
    virtual void SetOnCheckRecoverData(const TVKTRecoverDataMethod& value) = 0;
    virtual Rtl::Intf<IDeviceSelfTestInfo> ReadSelfTest() = 0;
    virtual void ManageLogger() = 0;
    virtual void WaitForState(std::initializer_list<DeviceModel::intXRL::TControllerState> aFrom,
                              DeviceModel::intXRL::TControllerState aTarget, std::int32_t aTimeoutMs) = 0;
    virtual TVktPlateType GetPlateType() = 0;
    virtual void SetPlateType(TVktPlateType value) = 0;
    // Handed on to the analyzer: firmware versions, counters ("statistics"), lamp counters, barcode, plate
    // detection, the real-time application's initialisation and the check of the instrument's software.
    virtual std::vector<std::string> GetFWVersions() = 0;
    virtual std::int32_t GetStatistics(std::int32_t aIndex) = 0;
    virtual std::int32_t GetNofStatistics() = 0;
    virtual void ReadStatistics() = 0;
    virtual void ResetLampCounters(std::int32_t& aHours, std::int32_t& aCount) = 0;
    virtual void RequestLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                                     std::int32_t& aCount2) = 0;
    virtual void ReadBarcode(std::string& aBarcodeId, std::string& aBarcodeValue) = 0;
    virtual bool RealTimeAppInit() = 0;
    virtual void DisableFirmwareVersionCheck() = 0;
    virtual void ResetFirmwareVersionCheck() = 0;
    virtual void InitSoftwareDownload(TIaCHSWVersionCheck aCheck, const std::string& aVersion) = 0;
    virtual bool GetContainerSensorActive() = 0;
    virtual void SetContainerSensorActive(bool value) = 0;
    virtual std::int32_t GetProcessMsgInterval() = 0;
    virtual bool GetProcessMsgOnIdle() = 0;
    virtual void SetProcessMsgInterval(std::int32_t value) = 0;
    virtual void SetProcessMsgOnIdle(bool value) = 0;
};

struct IVKTDeviceTestAccess : Rtl::IInterface {
    TN_INTERFACE(IVKTDeviceTestAccess, "{295C6AC5-113A-487C-BA84-7C929FB92A6A}");
    virtual std::size_t GetInstrumentMsgHandlerCount() = 0;
    virtual std::size_t GetStatusMsgHandlerCount() = 0;
    virtual std::size_t GetProgressMsgHandlerCount() = 0;
};

} // namespace VKTModel::intVKTDevice
