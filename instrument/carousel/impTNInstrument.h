#pragma once
// The command environment of a carousel instrument: the one channel through which the family talks to the
// instrument. It builds command frames, writes them until the instrument acknowledges them, sends a frame and
// waits for its answer on a receiver of its own, writes raw bytes and text, installs the frame reader on the port
// when it connects, and reports every write through two events.
//
// Each exchange on the line (the PIC's switch to the addressed processor, the write and the wait for its ACK) runs
// under the environment's exchange lock, so that the processor switch and the write of one sender are never
// interleaved with another's; the wait for the answer runs outside it, on the sender's own receiver, so that
// concurrent senders each get their own answers.

#include "instrument/carousel/impTNCommandBuilder.h"

#include <mutex>

namespace TNModel {

// The instrument's view of its environment.
struct ICmdEnvImpl : Rtl::IInterface {
    TN_INTERFACE(ICmdEnvImpl, "{61D0A8F3-2C4B-4E97-B815-9F3E7A2C0D64}");
    // Creates the frame reader, lets the instrument give it its error handler, adds the instrument's dispatcher
    // to it and installs it on the port.
    virtual void IOPortConnecting(ITNInstrument* aInstrument) = 0;
    virtual void IOPortDisconnecting(ITNInstrument* aInstrument) = 0;
    virtual Rtl::Intf<ITNProtocolMsgHandler> GetProtocolMsgHandler() = 0;
};

class TTNCommandEnvironment : public Rtl::TInterfacedObject, public ICmdEnvImpl, public ITNCommandEnvironment {
    TN_CLASS(TTNCommandEnvironment, Rtl::TInterfacedObject, ICmdEnvImpl, ITNCommandEnvironment)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The instrument is not counted: it owns the environment.
    explicit TTNCommandEnvironment(ITNInstrument* aInstrument);
    TTNCommandEnvironment() : TTNCommandEnvironment(nullptr) {}

    // ICmdEnvImpl
    void IOPortConnecting(ITNInstrument* aInstrument) override;
    void IOPortDisconnecting(ITNInstrument* aInstrument) override;
    Rtl::Intf<ITNProtocolMsgHandler> GetProtocolMsgHandler() override;

    // ITNCommandEnvironment
    Rtl::Intf<ITNCommandBuilder> GetCommandBuilder() override { return FCommandBuilder; }
    Rtl::Intf<ITNInstrument> GetInstrument() override;
    Rtl::Intf<DeviceModel::IIOPort> GetIOPort() override;
    TTNCommandSendEvent GetOnCommandSend() override;
    TTNProtocolSendEvent GetOnProtocolSend() override;
    void SetIOPort(DeviceModel::IIOPort* value) override;
    void SetOnCommandSend(TTNCommandSendEvent value) override;
    void SetOnProtocolSend(TTNProtocolSendEvent value) override;
    void ClearInstrumentProperties() override;
    Rtl::Intf<ITNSendProtocol> CreateSendProtocol(std::uint8_t aAddress, std::uint8_t aCommand) override;
    // Writes the bytes unframed and returns the answer of one of the commands (errors relayed).
    Rtl::Intf<ITNReturnProtocol> SendCommand(const TByteList& aData, const TByteList& aCommands,
                                             std::int32_t aTimeout) override;
    // Writes until acknowledged (EIOPortNotAcknowledged after the retries).
    void SendProtocol(ITNSendProtocol* aProtocol, std::int32_t aReadTimeout) override;
    // Rtl::ERangeError for a data byte above 223 with the offset, before anything is written.
    void SendProtocol(std::uint8_t aAddress, std::uint8_t aCommand, const TByteList& aData, bool aAddOffset) override;
    // Rtl::ERangeError for a negative time-out; EReceiverTimeout 9209 without an answer in time.
    Rtl::Intf<ITNReturnProtocol> SendProtocol(ITNSendProtocol* aProtocol, const TByteList& aCommands,
                                              std::int32_t aTimeout, std::int32_t aReadTimeout,
                                              bool aRelayErrors) override;
    Rtl::Intf<ITNReturnProtocol> SendProtocol(std::uint8_t aAddress, std::uint8_t aCommand, const TByteList& aData,
                                              bool aAddOffset, const TByteList& aCommands, std::int32_t aTimeout,
                                              std::int32_t aReadTimeout, bool aRelayErrors) override;
    void WaitForIdle() override;
    // Without a port each write fails with the assertion "IOPort not assigned!!!".
    Rtl::Intf<DeviceModel::IIOPortCommand> Write(const TByteList& aData) override;
    Rtl::Intf<DeviceModel::IIOPortCommand> Write(std::uint8_t aByte, DeviceModel::IIOPortWriteStrategy* aStrategy) override;
    void Write(DeviceModel::IIOPortCommand* aCommand, DeviceModel::IIOPortWriteStrategy* aStrategy) override;
    Rtl::Intf<DeviceModel::IIOPortCommand> Write(const std::string& aText,
                                                 DeviceModel::IIOPortWriteStrategy* aStrategy) override;
    // A command frame: the PIC switches to the addressed processor, then the frame is written.
    void Write(ITNSendProtocol* aProtocol, DeviceModel::IIOPortWriteStrategy* aStrategy);

private:
    // The exchange lock; a main thread waiting for it keeps serving the main loop.
    std::unique_lock<std::recursive_mutex> LockExchange();
    Rtl::Intf<DeviceModel::IIOPort> RequirePort();
    Rtl::Intf<ITNSendProtocol> BuildProtocol(std::uint8_t aAddress, std::uint8_t aCommand, const TByteList& aData,
                                             bool aAddOffset);
    void FireCommandSend(DeviceModel::IIOPortCommand* aCommand);

    Rtl::Intf<ITNCommandBuilder> FCommandBuilder;
    std::mutex FLock;
    Rtl::Intf<DeviceModel::IIOPort> FIOPort;
    TTNCommandSendEvent FOnCommandSend;
    TTNProtocolSendEvent FOnProtocolSend;
    Rtl::Intf<ITNProtocolMsgHandler> FProtocolMsgHandler;
    ITNInstrument* FInstrument = nullptr;
    std::recursive_mutex FExchangeLock;
};

} // namespace TNModel
