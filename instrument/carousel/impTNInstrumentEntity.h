#pragma once
// The stored carousel instrument and the live handle of its connection: it opens its serial port, sets up the
// frame reader, the dispatcher and the catch-all handler, tells the hardware series apart, powers the processors
// up through the series' PIC model, keeps the instrument's id, counters and photometer identity, logs the serial
// traffic of a run and watches the lid and overheat frames the instrument sends unasked.
//
// Everything set up while connecting is taken down again in reverse order when a later step fails: the
// processors and the watch on the line, then the handlers and the dispatcher, then the port.

#include "instrument/carousel/impTNPacketMonitor.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "instrument/impZDInstrumentEntity.h"
#include "instrument/impZDRun.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace TNModel {

// The operations whose names the instrument base also uses with another result type (the error log and the
// sub-class), answered here for the family's interface.
class TTNInstrumentFace : public ITNInstrument {
public:
    Rtl::Intf<ITNInstrumentErrorLog> GetErrorLog() override { return TNErrorLog(); }
    Rtl::Intf<ITNInstrumentSubClass> GetSubClass() override { return TNSubClass(); }

protected:
    virtual Rtl::Intf<ITNInstrumentErrorLog> TNErrorLog() = 0;
    virtual Rtl::Intf<ITNInstrumentSubClass> TNSubClass() = 0;
};

class TTNInstrument : public DeviceModel::impZDInstrument::TEMInstrument,
                      public TTNInstrumentFace,
                      public ITNInstrumentImpl {
    TN_CLASS(TTNInstrument, DeviceModel::impZDInstrument::TEMInstrument, ITNInstrument, ITNInstrumentImpl)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrument)
public:
    using IEMInstrument = DeviceModel::intZDInstrument::IEMInstrument;

    // Internal error "Thermion Experiment Model not found!" when no loaded service is the family's extension.
    void Constructed() override;
    void BeforeDestruction() override;
    ~TTNInstrument() override;
    std::uint16_t GetClassVersion() override {
        return static_cast<std::uint16_t>(TEMInstrument::GetClassVersion() + 1);
    }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // IEMInstrument
    // GetErrorLog and GetSubClass answer each interface with its own type (the base's and the face's).
    BaseRuntime::TQblThread* CreateSelfTestThread() override;
    // A plain disconnect while an activity runs is refused (9203) before anything changes.
    void Disconnect(bool aForce) override;
    bool HasHeartbeat() override;
    void RunStarting(Rtl::IInterface* run) override;
    // The lid must be closed: ELidIsOpen 9155 for "self-test"; then the step and the temperature stage in turn.
    void SelfTest() override;
    void SetIOPort(DeviceModel::IIOPort* port) override;
    void UnableToCommunicate() override;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() override { return TEMInstrument::GetDispatcher(); }

    // ITNInstrument
    Rtl::Intf<ITNCommandEnvironment> GetCmdEnv() override { return FCmdEnv; }
    Rtl::Intf<ITNPicProcessor> GetPic() override;
    Rtl::Intf<ITNProtocolDispatch> GetProtocolDispatch() override;
    void HandleProtocolError(ITNReturnProtocol* aProtocol) override;
    void HandleProtocolError(std::int32_t aError, double aDateTime) override;
    void HandleProtocolReceived(ITNReturnProtocol* aProtocol) override;
    Rtl::Intf<ITNInstrumentError> RetrieveError(TProcType aProcType) override;
    Rtl::Intf<ITNCarousel> GetCarousel() override;
    bool GetHasLidLock() override;
    bool GetMoveCarouselConstantly() override;
    std::int32_t CalcSampleNumber(std::int32_t aPosition) override;
    TByteList GetMonitoredCommands() override { return FMonitoredCommands; }
    bool GetAcceptAnyProtocolError() override { return FAcceptAnyProtocolError; }
    TTNActivityType GetActivityType() override;
    bool GetLidIsLocked() override;
    bool GetLidIsOpen() override;
    std::uint64_t GetMeasurementCount() override { return FMeasurementCount; }
    std::uint32_t GetMeterSerialNumber() override { return FMeterSerialNumber; }
    std::uint32_t GetPhotoMeterSerialNumber() override { return FPhotoMeterSerialNumber; }
    std::string GetPM_DrawingNumberofOptic() override { return FPM_DrawingNumberofOptic; }
    std::string GetPM_FinalCheckDate() override { return FPM_FinalCheckDate; }
    std::string GetPM_FirmwareVersion() override { return FPM_FirmwareVersion; }
    std::string GetPM_OpticSerialNumber() override { return FPM_OpticSerialNumber; }
    std::string GetPM_ServiceDate() override { return FPM_ServiceDate; }
    std::int32_t GetRunCount() override { return FRunCount; }
    Rtl::Intf<ITNStepProcessor> GetStep() override;
    Rtl::Intf<ITNTempProcessor> GetTemp() override;
    bool GetIsInitializing() override { return FIsInitializing; }
    bool GetPhotometerUnusable() override { return FPhotometerUnusable; }
    void SetCalibrationMode(bool aOn) override;
    void SetCapillarySize(TTNCapillarySize aSize) override;
    void SetMeasurementCount(std::uint64_t aValue) override;
    void SetMoveCarouselConstantly(bool aValue) override;
    void SetPic(ITNPicProcessor* aValue) override;
    void SetRunCount(std::int32_t aValue) override;
    void AfterRTF() override;
    void NotifyLidIsOpen(bool aOpen) override;
    void NotifyLidIsLocked(bool aLocked) override;
    void Add10MoreCycles() override;
    void LoadRunProtocol(ITNRunProgramList* aPrograms) override;
    void PrepareForCycling(std::int32_t, std::int32_t) override {}
    void QueryStatistics() override;
    TPhotometerSetting SetPhotometerParameters(const std::vector<std::int32_t>& aValues,
                                               TPhotoMeterParamType aKind) override;
    void StartRun() override;
    bool UpdateLastCalibrationDate() override;
    void UpdateLidOpenStatus() override;
    void UpdatePhotometerSignalStrengths(bool aSignalReduction) override;
    void AdjustTemperature(double aTarget, bool aReceiveReturns) override;
    void CrossSeek(std::int32_t aCount, bool aUseThreshold) override;
    void SingleSeek(std::int32_t aSampleNo, bool aUseThreshold) override;
    void TNUnableToCommunicate() override { UnableToCommunicate(); }

    // ITNInstrumentImpl: the sub-class's error handler to the frame reader and the error log.
    void ProvideErrorHandler(ITNProtocolMsgHandler* aHandler) override;

    // The photometer failed earlier: the instrument cannot connect ("PM_Unusable").
    void SetPhotometerUnusable(bool aValue);
    bool GetCommunicationFailed() const { return FCommunicationFailed; }
    IPacketMonitorThread* GetPacketMonitor() const { return FPacketMonitor.get(); }
    // The catch-all handler while connected (tests look at it).
    Rtl::Intf<DeviceModel::ICharMessageHandler> GetGarbageHandler() { return FGarbageHandler; }

protected:
    Rtl::Intf<DeviceModel::intZDInstrument::IEMSampleContainer> CreateSampleContainer() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMOperationLog> CreateOperationLog() override;
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentErrorLog> InstantiateErrorLog() override;
    void DoConnect() override;
    void DoDisconnect(bool aForce) override;
    bool DoVerifyCorrectInstrument() override;
    void ErrorLogAssigned(bool aLoaded) override;
    void HandleIOPortError(int aError, const std::string& aMsg) override;
    void SubClassChanged(DeviceModel::intZDInstrument::IEMInstrumentSubClass* aOld) override;

    Rtl::Intf<ITNInstrumentErrorLog> TNErrorLog() override;
    Rtl::Intf<ITNInstrumentSubClass> TNSubClass() override;

    // The connection's steps, each undone by its counterpart.
    void Connect_OpenPorts();
    void Connect_InitObjects();
    void Connect_InitInstrument();
    void Disconnect_FinalizeInstrument(bool aForce);
    void Disconnect_FinalizeObjects();
    void Disconnect_ClosePorts();
    // The series' sub-class that the hardware on the open port announces.
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentSubClass> IdentifyInstrumentSubClass();

private:
    void HandleBeforeOpen(DeviceModel::IIOPort* aPort);
    void HandleCommandSend(DeviceModel::IIOPortCommand* aCommand);
    void HandleProtocolSend(ITNSendProtocol* aProtocol);
    void HandleGarbage(DeviceModel::IWaitMessageHandler* aHandler);
    void InstallPacketMonitor();
    void StopPacketMonitor();
    // The active run's log item while the operation log is active; nil otherwise.
    Rtl::Intf<DeviceModel::intZDInstrument::IEMOperationLogItem> ActiveLogItem();
    void LogError(std::int32_t aError);
    Rtl::Intf<ITNStepProcessor> RequireStep();
    Rtl::Intf<ITNTempProcessor> RequireTemp();

    std::atomic<bool> FCommunicationFailed{false};
    Rtl::Intf<ITNExpModelExtension> FModelExtension;
    Rtl::Intf<DeviceModel::ICharMessageHandler> FGarbageHandler;
    Rtl::Intf<IPacketMonitorThread> FPacketMonitor;
    std::atomic<bool> FAcceptAnyProtocolError{false};
    Rtl::Intf<ITNCommandEnvironment> FCmdEnv;
    std::atomic<bool> FIsInitializing{false};
    std::atomic<std::uint64_t> FMeasurementCount{0};
    std::atomic<std::uint32_t> FMeterSerialNumber{0};
    TByteList FMonitoredCommands;
    bool FMoveCarouselConstantly = true;
    std::atomic<std::uint32_t> FPhotoMeterSerialNumber{0};
    std::atomic<bool> FPhotometerUnusable{false};
    std::mutex FPicLock; // Pic and ProtocolDispatch, read by other threads
    Rtl::Intf<ITNPicProcessor> FPic;
    std::string FPM_DrawingNumberofOptic, FPM_FinalCheckDate, FPM_FirmwareVersion, FPM_OpticSerialNumber,
        FPM_ServiceDate;
    Rtl::Intf<ITNProtocolDispatch> FProtocolDispatch;
    std::atomic<std::int32_t> FRunCount{0};
    std::atomic<bool> FDisconnectingActive{false};
    // The error log last assigned: the handler goes to it without making (or loading) one too early.
    std::mutex FErrorLogLock;
    Rtl::Intf<ITNInstrumentErrorLog> FAssignedErrorLog;
};

// The system query data of a carousel instrument and an experiment.
class TTNExpInstrumentReport : public DeviceModel::impZDRun::TExpInstrumentReport {
    TN_CLASS(TTNExpInstrumentReport, DeviceModel::impZDRun::TExpInstrumentReport)
};

} // namespace TNModel
