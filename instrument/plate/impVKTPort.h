#pragma once
// The plate instrument's port: not a byte stream but an adapter over the analyzer. Commands run synchronously
// through the analyzer and carry the reply back; the analyzer's events become packets that the transmitter
// queues for the controller's message processing.

#include "instrument/anyport/impAnyPort.h"
#include "instrument/plate/impVKTDataPacket.h"
#include "instrument/xrl/impPortTransmitter.h"

#include <mutex>

namespace VKTModel::impVKTPort {

using namespace intVKTDevice;
using DeviceModel::intAnyPort::IIOPort;
using DeviceModel::intDataPacket::IDataPacket;

constexpr const char* VKTPortServiceName = "VKT_Port_Service";

class TVKTPort : public DeviceModel::impAnyPort::TIOPort, public IVKTPort {
    TN_CLASS(TVKTPort, DeviceModel::impAnyPort::TIOPort, IVKTPort)
    TN_FORWARD_IINTERFACE(DeviceModel::impAnyPort::TIOPort)
public:
    explicit TVKTPort(const std::string& aName = {}) : DeviceModel::impAnyPort::TIOPort(aName) {}
    ~TVKTPort() override;

    // With an analyzer: keeps it and hooks its progress, barcode, status and system events; with none: unhooks
    // those and its error and advice events, then forgets it.
    void SetAnalyzer(TVktAnalyzerLink* aAnalyzer) override;
    TVktAnalyzerLink* GetAnalyzer();
    // The analyzer's command with the packet's channel, id and parameters (20 s); the reply goes into the packet.
    void WritePacket(IVKTSendPacket* aPacket) override;
    std::string GetConfigKey(const std::string& aKey, const std::string& aDefault) override {
        return DeviceModel::impAnyPort::TIOPort::GetConfigKey(aKey, aDefault);
    }
    TReceivedPacketMethod GetOnReceivedPacket() override;
    void SetOnReceivedPacket(const TReceivedPacketMethod& value) override;
    TVKTStatusChangedMethod GetValidateStatusChanged() override;
    void SetValidateStatusChanged(const TVKTStatusChangedMethod& value) override;

    // Hands a packet to OnReceivedPacket; dropped when none is assigned.
    void ReceivedPacket(IDataPacket* aPacket);
    void HandleStatusChange();
    void HandleSystemEvent(std::int32_t aEventNr, const std::string& aParams);
    void HandleProgressEvent(std::int32_t aProgressId, std::int32_t aProgress, std::int32_t aParameter,
                             const std::string& aDescr);
    void HandleBarcodeReadEvent(const std::string& aBarcodeId, const std::string& aBarcodeValue);
    void HandleErrorMessage(Rtl::IInterface* aSender, TIaMessageOrigin aOrigin, Rtl::TDateTime aDateTime,
                            TIaMCMsgType aMsgType, std::int32_t aErrorID, const std::string& aErrorText,
                            const std::string& aDebugText, std::int32_t aModuleID) override;
    void HandleOpAdvice(Rtl::IInterface* aSender, Rtl::TDateTime aDateTime, std::int32_t aAdviceID,
                        const std::string& aAdviceMsg) override;
    void HandleTraceMessage(Rtl::TDateTime aDateTime, TIaMessageOrigin aOrigin, std::int32_t aChannelId,
                            std::int32_t aMsgId, const std::string& aText) override;

    static constexpr std::int32_t TransmitTimeoutSec = 20;

private:
    std::mutex FLock;
    TVktAnalyzerLink* FAnalyzer = nullptr;
    TReceivedPacketMethod FOnReceivedPacket;
    TVKTStatusChangedMethod FValidateStatusChanged;
};

class TVKTPortService : public DeviceModel::impAnyPort::TPortService {
    TN_CLASS(TVKTPortService, DeviceModel::impAnyPort::TPortService)
public:
    TVKTPortService() = default;
    Rtl::Intf<IIOPort> CreatePort(const std::string& aName) override;
};

// Registers a port service under "VKT_Port_Service" with the port manager; and takes it out again.
void RegisterPortService();
void UnregisterPortService();

class TVKTTransmitter : public DeviceModel::impPortTransmitter::TPortTransmitter {
    TN_CLASS(TVKTTransmitter, DeviceModel::impPortTransmitter::TPortTransmitter)
public:
    TVKTTransmitter() = default;
    void HandlePacketReceived(IIOPort* aPort, IDataPacket* aPacket);

protected:
    void ActiveChanged() override { DeviceModel::impPortTransmitter::TPortTransmitter::ActiveChanged(); }
    // EInternalError without a port, EInterfaceNotImplemented for a packet that is no command; else the port
    // runs the command and the reply is in the packet when this returns.
    void DoSendPacket(IDataPacket* aPacket) override;
    void PortChanged(IIOPort* aPrevious) override;
};

} // namespace VKTModel::impVKTPort
