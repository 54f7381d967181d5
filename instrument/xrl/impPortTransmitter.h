#pragma once
// Transmitters bound to a port: the port transmitter keeps the port; the streaming-port transmitter listens to
// a streaming port's incoming bytes and turns them into packets through AssemblePacket; the general-purpose
// transmitter assembles the general-purpose envelope.

#include "foundation/base/objects/QblDataList.h"
#include "instrument/anyport/intAnyPort.h"
#include "instrument/xrl/impQueuedTransmitter.h"

#include <cstdint>
#include <mutex>

namespace DeviceModel::impPortTransmitter {

using intAnyPort::IIOPort;
using intAnyPort::IStreamingPort;
using intDataPacket::IDataPacket;

class TPortTransmitter : public impQueuedTransmitter::TQueuedTransmitter, public virtual intAnyPort::IPortAware {
    TN_CLASS(TPortTransmitter, impQueuedTransmitter::TQueuedTransmitter, intAnyPort::IPortAware)
    TN_FORWARD_IINTERFACE(impQueuedTransmitter::TQueuedTransmitter)
public:
    TPortTransmitter() = default;
    // Unbinds the port first, so that PortChanged runs once more.
    void BeforeDestruction() override;

    Rtl::Intf<IIOPort> GetPort() override;
    // When the port differs: stores it, then PortChanged with the previous one.
    void SetPort(IIOPort* value) override;

protected:
    virtual void PortChanged(IIOPort*) {}

private:
    std::recursive_mutex FPortLock;
    Rtl::Intf<IIOPort> FPort;
};

class TStreamingPortTransmitter : public TPortTransmitter {
    TN_CLASS(TStreamingPortTransmitter, TPortTransmitter)
public:
    TStreamingPortTransmitter() = default;

    Rtl::Intf<IStreamingPort> GetStreamingPort();

protected:
    // Moves the data-received handler from the previous streaming port to the new one; a port that is not a
    // streaming port raises EInterfaceNotImplemented (the port stays set, without a streaming view).
    void PortChanged(IIOPort* aPrevious) override;
    // EInternalError without a streaming port; else the packet writes itself to the port.
    void DoSendPacket(IDataPacket* aPacket) override;
    // Reads and removes one complete packet from the locked queue; none while it is incomplete.
    // ENotImplemented here.
    virtual Rtl::Intf<IDataPacket> AssemblePacket(BaseRuntime::TByteQueue* aInQueue, void* aData,
                                                  std::int32_t aSize);

private:
    // Every complete packet now queued is assembled: one arrival may finish several.
    void HandleReceivedData(IStreamingPort* aPort, BaseRuntime::TByteQueue* aInQueue, void* aData,
                            std::int32_t aSize);
    std::recursive_mutex FStreamingLock;
    Rtl::Intf<IStreamingPort> FStreamingPort;
};

// Assembles general-purpose envelopes into general-purpose packets. Bytes before an envelope's "[" and
// envelopes announcing more than the maximum payload are corrupt: they are dropped up to the next "[", and
// ECorruptDataQueue reaches the thread that delivered them once the packets after them are assembled.
class TGPPortTransmitter : public TStreamingPortTransmitter {
    TN_CLASS(TGPPortTransmitter, TStreamingPortTransmitter)
public:
    TGPPortTransmitter() = default;

protected:
    Rtl::Intf<IDataPacket> AssemblePacket(BaseRuntime::TByteQueue* aInQueue, void* aData,
                                          std::int32_t aSize) override;
};

} // namespace DeviceModel::impPortTransmitter
