#pragma once
// The controller of one plate instrument: reaches the instrument through the analyzer it owns, sends the run
// programs and the run commands, and turns what the instrument reports (run events, acquisitions corrected for
// crosstalk and flat field, instrument messages, progress, barcode reads) into the device's events.

#include "instrument/plate/VKTClock.h"
#include "instrument/plate/impVKTDataPacket.h"
#include "instrument/plate/impVKTFlatFieldCorrection.h"
#include "instrument/xrl/impXRL.h"
#include "instrument/xrl/intZTLog.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <shared_mutex>

namespace VKTModel::impVKTDevice {

using namespace intVKTDevice;
using DeviceModel::intDataPacket::IDataPacket;
using DeviceModel::intXRL::TControllerState;

// The firmware version a new device is made with (its check is off).
inline constexpr const char* InitialRequiredVersion = "1.0.0.0502";

class TBlockType : public BaseRuntime::TIntfPersistent, public IBlockType {
    TN_CLASS(TBlockType, BaseRuntime::TIntfPersistent, IBlockType)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TBlockType() = default;
    void Assign(Rtl::TPersistent* aSource) override;
    void Clear() override;
    std::int32_t GetColCount() override { return FColCount; }
    double GetDiagCrosstalkCoefficient() override { return FDiag; }
    double GetHorVertCrosstalkCoefficient() override { return FHorVert; }
    std::string GetId() override { return FId; }
    double GetOvershootDownDelay() override { return FOvershootDownDelay; }
    double GetOvershootUpDelay() override { return FOvershootUpDelay; }
    double GetRampRateMaxDown() override { return FRampRateMaxDown; }
    double GetRampRateMaxUp() override { return FRampRateMaxUp; }
    std::int32_t GetReactionVolumeMin() override { return FReactionVolumeMin; }
    std::int32_t GetReactionVolumeMax() override { return FReactionVolumeMax; }
    std::int32_t GetReactionVolumeDefault() override { return FReactionVolumeDefault; }
    std::int32_t GetRowCount() override { return FRowCount; }
    std::int32_t GetSampleCount() override { return FRowCount * FColCount; }
    void SetColCount(std::int32_t value) override { FColCount = value; }
    void SetDiagCrosstalkCoefficient(double value) override {
        if (FDiag != value) FDiag = value;
    }
    void SetHorVertCrosstalkCoefficient(double value) override {
        if (FHorVert != value) FHorVert = value;
    }
    void SetId(const std::string& value) override { FId = value; }
    void SetOvershootDownDelay(double value) override { FOvershootDownDelay = value; }
    void SetOvershootUpDelay(double value) override { FOvershootUpDelay = value; }
    void SetRampRateMaxDown(double value) override { FRampRateMaxDown = value; }
    void SetRampRateMaxUp(double value) override { FRampRateMaxUp = value; }
    void SetReactionVolumeMin(std::int32_t value) override { FReactionVolumeMin = value; }
    void SetReactionVolumeMax(std::int32_t value) override { FReactionVolumeMax = value; }
    void SetReactionVolumeDefault(std::int32_t value) override { FReactionVolumeDefault = value; }
    void SetRowCount(std::int32_t value) override { FRowCount = value; }

private:
    std::string FId;
    std::int32_t FColCount = 0, FRowCount = 0;
    double FOvershootDownDelay = 0, FOvershootUpDelay = 0, FRampRateMaxDown = 0, FRampRateMaxUp = 0;
    std::int32_t FReactionVolumeMin = 0, FReactionVolumeMax = 0, FReactionVolumeDefault = 0;
    double FHorVert = 0, FDiag = 0;
};

// A live view of the analyzer's status.
class TVktStatus : public Rtl::TInterfacedObject, public IVKTStatus {
    TN_CLASS(TVktStatus, Rtl::TInterfacedObject, IVKTStatus)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TVktStatus(TVktAnalyzerLink* aAnalyzer) : FAnalyzer(aAnalyzer) {}
    TVktGeneralStatus GetInstrumentStatus() override { return FAnalyzer->GetGeneralStatus(); }
    TBool GetLoadingIsClosed() override { return AsTBool(FAnalyzer->GetLoadingClosed()); }
    TBool GetMicroPlateIsLoaded() override { return AsTBool(FAnalyzer->GetPlateLoaded()); }
    TControllerState GetOnlineStatus() override;
    static TBool AsTBool(std::int32_t aValue) { return aValue == 1 ? blnTrue : aValue == 0 ? blnFalse : blnUndefined; }

private:
    TVktAnalyzerLink* FAnalyzer;
};

class TVKTConnectionEventObject : public DeviceModel::impXRL::TControllerThreadEventObject,
                                  public IVKTConnectionEvent {
    TN_CLASS(TVKTConnectionEventObject, DeviceModel::impXRL::TControllerThreadEventObject, IVKTConnectionEvent)
    TN_FORWARD_IINTERFACE(DeviceModel::impXRL::TControllerThreadEventObject)
public:
    TVKTConnectionEventObject(DeviceModel::intXRL::IController* aController, TIaCHConnectionStatus aStatus,
                              const std::string& aIPAddress)
        : DeviceModel::impXRL::TControllerThreadEventObject(aController), FStatus(aStatus), FIPAddress(aIPAddress) {}
    std::string GetIPAddress() override { return FIPAddress; }
    TIaCHConnectionStatus GetStatus() override { return FStatus; }
    void SetStatus(TIaCHConnectionStatus value) override { FStatus = value; }

private:
    TIaCHConnectionStatus FStatus;
    std::string FIPAddress;
};

class TDeviceSelfTestModuleResult : public Rtl::TInterfacedObject, public IDeviceSelfTestModuleResult {
    TN_CLASS(TDeviceSelfTestModuleResult, Rtl::TInterfacedObject, IDeviceSelfTestModuleResult)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TDeviceSelfTestModuleResult(const std::string& aName, const std::string& aState) : FName(aName), FState(aState) {}
    std::string GetModuleName() override { return FName; }
    std::string GetState() override { return FState; }

private:
    std::string FName, FState;
};

class TDeviceSelfTestInfo : public Rtl::TInterfacedObject, public IDeviceSelfTestInfo {
    TN_CLASS(TDeviceSelfTestInfo, Rtl::TInterfacedObject, IDeviceSelfTestInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TDeviceSelfTestInfo(Rtl::TDateTime aDateTime) : FDateTime(aDateTime) {}
    std::int32_t GetModuleCount() override { return static_cast<std::int32_t>(FModules.size()); }
    Rtl::Intf<IDeviceSelfTestModuleResult> GetModuleResult(std::int32_t aIndex) override {
        return FModules.at(static_cast<std::size_t>(aIndex));
    }
    bool GetStatesOk() override { return FStatesOk; }
    Rtl::TDateTime GetDateTime() override { return FDateTime; }
    void Add(const std::string& aName, const std::string& aState);
    void SetStatesOk(bool value) { FStatesOk = value; }

private:
    std::vector<Rtl::Intf<IDeviceSelfTestModuleResult>> FModules;
    bool FStatesOk = false;
    Rtl::TDateTime FDateTime;
};

// Registers the instrument version "VKT_VER_10" (1.0) with a host environment; and takes it out again.
void RegisterInstrumentVersions(DeviceModel::intXRL::IHostEnv* aHostEnv);
void UnregisterInstrumentVersions(DeviceModel::intXRL::IHostEnv* aHostEnv);

using TAnalyzerFactory = std::function<std::unique_ptr<TVktAnalyzerLink>()>;
// The process-wide maker of analyzers for devices created without one (the controller access sets it).
void SetAnalyzerFactory(TAnalyzerFactory aFactory);
// Makes the devices created without an analyzer reach their instrument through the controller access: each gets
// a new analyzer behind the link.
void UseControllerAccess();

// A multicast list of one method type, called in list order.
template <class M>
class THandlerList {
public:
    void Add(const M& aHandler) {
        std::lock_guard lock(FLock);
        FItems.push_back(aHandler);
    }
    void Remove(const M& aHandler) {
        std::lock_guard lock(FLock);
        for (auto it = FItems.begin(); it != FItems.end(); ++it)
            if (*it == aHandler) {
                FItems.erase(it);
                return;
            }
    }
    std::vector<M> Items() {
        std::lock_guard lock(FLock);
        return FItems;
    }
    std::size_t Count() {
        std::lock_guard lock(FLock);
        return FItems.size();
    }

private:
    std::mutex FLock;
    std::vector<M> FItems;
};

class TVKTDevice : public DeviceModel::impXRL::TController, public IVKTDevice, public IVKTDeviceTestAccess {
    TN_CLASS(TVKTDevice, DeviceModel::impXRL::TController, IVKTDevice, IVKTDeviceTestAccess)
    TN_FORWARD_IINTERFACE(DeviceModel::impXRL::TController)
public:
    // Without an analyzer, the process-wide factory makes one (EController when there is none).
    explicit TVKTDevice(std::unique_ptr<TVktAnalyzerLink> aAnalyzer = {});
    void AfterConstruction() override;
    ~TVKTDevice() override;

    TVktAnalyzerLink* GetAnalyzer() { return FAnalyzer.get(); }

    // IVKTDevice
    std::string GetBlockSerialNumber() override { return FAnalyzer->GetBlockSerialNumber(); }
    Rtl::Intf<IBlockType> GetBlockType() override { return FBlockType; }
    Rtl::Intf<IFilterList> GetEmissionFilters() override;
    Rtl::Intf<IFilterList> GetExcitationFilters() override;
    std::string GetRtApplicationName() override { return FAnalyzer->GetApplicationName(); }
    TInstrumentMsgKind GetLogLevel() override { return FLogLevel.load(); }
    TVKTAcqMethod GetOnAcquisition() override;
    TVKTEndRunStepMethod GetOnEndProgram() override;
    TVKTEndRunMethod GetOnEndRun() override;
    TVKTEndRunStepMethod GetOnEndSegment() override;
    TVKTBarcodeReadMethod GetOnBarcodeRead() override;
    DeviceModel::intXRL::TTemperatureMethod GetOnTemperature() override;
    std::string GetSerialNumber() override { return FAnalyzer->GetSerialNumber(); }
    Rtl::Intf<IVKTStatus> GetStatus() override;
    void SetStatus(IVKTStatus* value);
    void SetHostEnv(DeviceModel::intXRL::IHostEnv* aHostEnv) override { TController::SetHostEnv(aHostEnv); }
    // Above imkTraceInstrumentConnection the connection's traces are not taken; above imkTraceInstrument the
    // instrument's traces are not.
    void SetLogLevel(TInstrumentMsgKind value) override;
    void SetOnAcquisition(const TVKTAcqMethod& value) override;
    void SetOnEndProgram(const TVKTEndRunStepMethod& value) override;
    void SetOnEndRun(const TVKTEndRunMethod& value) override;
    void SetOnEndSegment(const TVKTEndRunStepMethod& value) override;
    void SetOnBarcodeRead(const TVKTBarcodeReadMethod& value) override;
    void SetOnTemperature(const DeviceModel::intXRL::TTemperatureMethod& value) override;
    void AbortRun() override;
    void ReadAcquisitionPackets(std::int32_t aLastPacket, bool aPublish, std::string& aExpID,
                                std::int32_t& aUnused) override;
    void RecoverData() override;
    // Both in IController and IVKTDevice: one operation.
    void AddCycles(std::int32_t aCycles, std::int32_t aProgramNo) override;
    void EndProgram() override;
    void AddInstrMsgHandler(const TVKTInstrumentMessageMethod& aHandler) override { FInstrumentMsgHandlers.Add(aHandler); }
    void AddProgressMsgHandler(const TVKTProgressMethod& aHandler) override { FProgressMsgHandlers.Add(aHandler); }
    void AddStatusMsgHandler(const TVKTDeviceMethod& aHandler) override { FStatusMsgHandlers.Add(aHandler); }
    void RemoveInstrMsgHandler(const TVKTInstrumentMessageMethod& aHandler) override { FInstrumentMsgHandlers.Remove(aHandler); }
    void RemoveProgressMsgHandler(const TVKTProgressMethod& aHandler) override { FProgressMsgHandlers.Remove(aHandler); }
    void RemoveStatusMsgHandler(const TVKTDeviceMethod& aHandler) override { FStatusMsgHandlers.Remove(aHandler); }
    void CloseLoading() override;
    void OpenLoading() override;
    void ExecuteRun() override;
    std::string GetIPAddress() override;
    void SetIPAddress(const std::string& value) override;
    bool IsRealTimeAppInit() override;
    // EController when the experiment id exceeds 32 characters; a reply "-" ends the loading.
    void LoadPrograms(DeviceModel::intXRL::IProgramsList* aPrograms) override;
    void CheckRecoverData(std::string& aExpID, std::int32_t& aUnused) override;
    void DeleteData() override;
    void DeleteRunAcquisitions() override;
    std::string GetAppVersion() override { return FAnalyzer->GetApplicationVersion(); }
    std::string GetBackUpExpID() override;
    bool GetBackUpReady() override { return FBackUpReady.load(); }
    std::int32_t GetCrosstalkIterations() override { return FCrosstalkIterations.load(); }
    bool GetEnableCrosstalkCorrection() override { return FEnableCrosstalkCorrection.load(); }
    TNotifyStringEvent GetOnInitializeBlockType() override;
    TVKTRecoverDataMethod GetOnCheckRecoverData() override;
    bool GetRunStarted() override;
    void SetRunStarted(bool value);
    bool GetUnhandledData() override { return FAnalyzer && FAnalyzer->AcquisitionsAvailable() > 0; }
    void SetOnInitializeBlockType(const TNotifyStringEvent& value) override;
    void SetBackUpExpID(const std::string& value) override;
    void SetBackUpReady(bool value) override { FBackUpReady.store(value); }
    void SetCrosstalkIterations(std::int32_t value) override { FCrosstalkIterations.store(value); }
    void SetEnableCrosstalkCorrection(bool value) override { FEnableCrosstalkCorrection.store(value); }
    void SetOnCheckRecoverData(const TVKTRecoverDataMethod& value) override;
    Rtl::Intf<IDeviceSelfTestInfo> ReadSelfTest() override;
    TVktPlateType GetPlateType() override { return FAnalyzer->GetPlateType(); }
    // Only while connected or active, and only white (plate detection on) or clear (detection off).
    void SetPlateType(TVktPlateType value) override;
    std::vector<std::string> GetFWVersions() override { return FAnalyzer->GetFWVersions(); }
    std::int32_t GetStatistics(std::int32_t aIndex) override { return FAnalyzer->GetCounter(aIndex); }
    std::int32_t GetNofStatistics() override { return FAnalyzer->GetCounterCount(); }
    void ReadStatistics() override;
    void ResetLampCounters(std::int32_t& aHours, std::int32_t& aCount) override;
    void RequestLampCounters(std::int32_t& aHours, std::int32_t& aCount, std::int32_t& aHours2,
                             std::int32_t& aCount2) override {
        FAnalyzer->GetLampCounters(aHours, aCount, aHours2, aCount2);
    }
    void ReadBarcode(std::string& aBarcodeId, std::string& aBarcodeValue) override;
    bool RealTimeAppInit() override { return FAnalyzer->AppInit(); }
    void DisableFirmwareVersionCheck() override;
    void ResetFirmwareVersionCheck() override;
    // EController for an empty version; else the connection's check and the programming description file
    // "<program folder>/InstrumentSoftware/VKT_<version, "." as "_">.dat".
    void InitSoftwareDownload(TIaCHSWVersionCheck aCheck, const std::string& aVersion) override;
    bool GetContainerSensorActive() override { return FAnalyzer->IsMWPDetectionEnabled(); }
    void SetContainerSensorActive(bool value) override { FAnalyzer->SetMWPDetection(value); }
    std::int32_t GetProcessMsgInterval() override { return TController::GetProcessMsgInterval(); }
    bool GetProcessMsgOnIdle() override { return TController::GetProcessMsgOnIdle(); }
    void SetProcessMsgInterval(std::int32_t value) override { TController::SetProcessMsgInterval(value); }
    void SetProcessMsgOnIdle(bool value) override { TController::SetProcessMsgOnIdle(value); }
    // Processes the device's messages until the system event aEventNr arrived (EMessageTimeout after 300 s).
    void WaitForPacket(std::int32_t aEventNr);
    static constexpr std::int32_t WaitForPacketMs = 300000;

    // IVKTDeviceTestAccess
    std::size_t GetInstrumentMsgHandlerCount() override { return FInstrumentMsgHandlers.Count(); }
    std::size_t GetStatusMsgHandlerCount() override { return FStatusMsgHandlers.Count(); }
    std::size_t GetProgressMsgHandlerCount() override { return FProgressMsgHandlers.Count(); }

    // IController operations the device overrides.
    bool GetConnected() override { return TController::GetConnected(); }
    void HandleDispatchedEvent(Rtl::IInterface* aEvent) override;

    // The instrument's log "Instrument.VKT.<serial>", made when there is none; a log that cannot be made (its
    // file in use by another device of the same serial number) leaves the device without one.
    void InitializeLogger();
    // Drops the log and makes it again, so that its name follows the current serial number.
    void ManageLogger() override;
    Rtl::Intf<DeviceModel::intZTLog::ILogger> GetLogger();
    // A tab-separated line at level 0, when there is a log.
    void LogLine(const std::string& aLine);
    // Polls every 100 ms while the state is one of aFrom, until it is aTarget (EController after aTimeoutMs).
    void WaitForState(std::initializer_list<TControllerState> aFrom, TControllerState aTarget,
                      std::int32_t aTimeoutMs) override;
    // The command's reply ("" when communication has failed; "-" when the instrument refused or did not answer).
    std::string TransmitMessage(std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams);
    // The device's own errors, as instrument messages (only while a handler is registered).
    void OnError(std::int32_t aCode, std::int32_t aChannelId, std::int32_t aMsgId, const std::string& aParams,
                 TInstrumentMsgKind aKind);
    // Main thread: the connection's new state.
    void ChangeOnlineStatus(TIaCHConnectionStatus aStatus);
    void HandleOnlineStatusChange(TIaCHConnectionStatus aStatus);
    bool HandleValidateStatusChanged();
    // How often a packet whose reply stays short is asked for before reading stops (3).
    static constexpr std::int32_t MaxShortReplies = 3;
    static constexpr std::int32_t DrawerWaitMs = 15000;
    static constexpr std::int32_t TransmitterReadTimeoutMs = 25000;
    std::int32_t GetNextPacket() const { return FNextPacket.load(); }

protected:
    Rtl::Intf<DeviceModel::intXRL::IPacketTransmitter> CreateTransmitter() override;
    void DoConnect() override;
    void DoDisconnect() override;
    void DoHandleMessage(IDataPacket* aPacket) override;
    void DoOnPacketError(IDataPacket* aPacket) override;
    Rtl::Intf<DeviceModel::intXRL::IInstrumentVersion> IdentifyInstrumentVersion() override;
    void IOPortChanged(DeviceModel::intAnyPort::IIOPort* aPrevious) override;
    bool IsValidPacket(IDataPacket* aPacket) override;
    void DoConnected() override;
    void ValidateReadyToRun(bool& aReady) override;
    virtual void SendConnectionEvent(TIaCHConnectionStatus aStatus);

private:
    void HandleInstrumentMsg(IInstrumentMsgPacket* aPacket);
    void HandleRunEvent(ISystemEventPacket* aPacket);
    void HandleTemperature(const std::vector<std::string>& aLines, const std::string& aText);
    void HandleAcquisition(const std::vector<std::string>& aLines, const std::string& aText);
    void DeleteAllAcquisitionPackets();
    void DeletePacket(std::int32_t aPacket);
    bool RecoveryCheck();
    void BroadcastInstrumentMsg(IInstrumentMsgPacket* aPacket);
    void WaitForLoading(std::int32_t aMsgId, bool aClosed);
    void HandleTraceInstrumentConnection(TIaMessageOrigin aOrigin, Rtl::TDateTime aDateTime, const std::string& aText);
    void HandleTraceInstrument(Rtl::TDateTime aDateTime, std::int32_t aTraceId, const std::string& aText);
    void AwaitPacket(IDataPacket* aPacket, bool& aContinue);

    std::unique_ptr<TVktAnalyzerLink> FAnalyzer;
    Rtl::Intf<IBlockType> FBlockType;
    std::shared_mutex FLock; // status, run-started flag
    Rtl::Intf<IVKTStatus> FStatus;
    Rtl::Intf<DeviceModel::intZTLog::ILogger> FLogger;
    THandlerList<TVKTInstrumentMessageMethod> FInstrumentMsgHandlers;
    THandlerList<TVKTDeviceMethod> FStatusMsgHandlers;
    THandlerList<TVKTProgressMethod> FProgressMsgHandlers;
    std::mutex FLoadingLock;
    std::condition_variable FLoadingChanged;
    bool FLoadingReached = false;
    std::mutex FFieldsLock; // IP address, backup id, events
    std::string FIPAddress = "0.0.0.0";
    std::string FBackUpExpID;
    std::atomic<bool> FBackUpReady{false};
    std::atomic<bool> FEnableCrosstalkCorrection{false};
    std::atomic<std::int32_t> FCrosstalkIterations{0};
    std::atomic<TInstrumentMsgKind> FLogLevel{imkOperatorAdvice};
    // The check mode DisableFirmwareVersionCheck replaced, restored once.
    std::mutex FFirmwareCheckLock;
    bool FFirmwareCheckSaved = false;
    TIaCHSWVersionCheck FSavedFirmwareCheck = svcDisabled;
    std::atomic<std::int32_t> FAwaitedEvent{0};
    std::atomic<bool> FAwaitFound{false};
    TAcqRec FReadBuffer; // the message-processing thread's
    std::unique_ptr<impVKTFlatFieldCorrection::TFlatFieldCorrection> FFlatField;
    std::atomic<std::int32_t> FNextPacket{0};
    std::atomic<std::int32_t> FValuesPerAcquisition{0};
    std::atomic<std::int32_t> FLastPublishedPacket{0};
    std::atomic<std::int32_t> FLastDeletedPacket{-1};
    std::atomic<bool> FReadingEnabled{false};
    bool FRunStarted = false; // under FLock
    // The last seen status: instrument status, loading closed, plate loaded, online status.
    std::mutex FLastSeenLock;
    std::int32_t FLastSeen[4] = {-1, -1, -1, -1};
    TVKTAcqMethod FOnAcquisition;
    TVKTEndRunStepMethod FOnEndProgram, FOnEndSegment;
    TVKTEndRunMethod FOnEndRun;
    TVKTBarcodeReadMethod FOnBarcodeRead;
    DeviceModel::intXRL::TTemperatureMethod FOnTemperature;
    TNotifyStringEvent FOnInitializeBlockType;
    TVKTRecoverDataMethod FOnCheckRecoverData;
};

} // namespace VKTModel::impVKTDevice
