/*
 * Binds transmitters to a port and turns the bytes that arrive there into packets. Assigning a
 * port calls PortChanged, where the streaming transmitter moves its data handler to the new port.
 * Arriving bytes then go through HandleReceivedData, which calls the virtual AssemblePacket until
 * it yields nothing and passes each packet to ReceivePacket. Sending goes the other way, through
 * DoSendPacket.
 */
#include "instrument/xrl/impPortTransmitter.h"

#include "foundation/base/objects/QblExceptions.h"
#include "instrument/anyport/impDeviceLanguages.h"
#include "platform/core/Format.h"

#include <exception>

namespace DeviceModel::impPortTransmitter {

// ---- TPortTransmitter

void TPortTransmitter::BeforeDestruction() {
    try {
        SetPort(nullptr);
    } catch (...) {
        // Unbinding only removes this transmitter's handler; nothing of it may keep the object alive.
    }
    TQueuedTransmitter::BeforeDestruction();
}

Rtl::Intf<IIOPort> TPortTransmitter::GetPort() {
    std::lock_guard lock(FPortLock);
    return FPort;
}

// PortChanged runs with FPortLock held, and the streaming override calls GetPort from inside it,
// so the mutex has to be recursive. The local reference keeps the old port alive until PortChanged
// returns.
void TPortTransmitter::SetPort(IIOPort* value) {
    std::lock_guard lock(FPortLock);
    if (FPort.get() == value) return;
    Rtl::Intf<IIOPort> previous = FPort;
    FPort = value;
    PortChanged(previous.get());
}

// ---- TStreamingPortTransmitter

Rtl::Intf<IStreamingPort> TStreamingPortTransmitter::GetStreamingPort() {
    std::lock_guard lock(FStreamingLock);
    return FStreamingPort;
}

void TStreamingPortTransmitter::PortChanged(IIOPort* aPrevious) {
    TPortTransmitter::PortChanged(aPrevious);
    const auto handler =
        intAnyPort::TDataReceivedMethod::Bind<&TStreamingPortTransmitter::HandleReceivedData>(this);
    std::lock_guard lock(FStreamingLock);
    // The old port is let go before the new one is examined, so a null or unsuitable port leaves
    // no handler behind on the old one.
    if (FStreamingPort) FStreamingPort->RemoveDataReceivedHandler(handler);
    FStreamingPort = nullptr;
    auto port = GetPort();
    if (!port) return;
    auto streaming = Rtl::Supports<IStreamingPort>(port);
    if (!streaming)
        throw BaseRuntime::EInterfaceNotImplemented(Core::Format(
            "The port assigned to %s did not implement the IStreamingPort interface!", {ClassName()}));
    FStreamingPort = streaming;
    FStreamingPort->AddDataReceivedHandler(handler);
}

void TStreamingPortTransmitter::DoSendPacket(IDataPacket* aPacket) {
    auto port = GetStreamingPort();
    if (!port)
        throw BaseRuntime::EInternalError(
            "The transmitter's Port property was unassigned by the time we needed to send a packet to the port!");
    // The local reference keeps the port alive during the write, which runs without
    // FStreamingLock.
    port->WritePacket(aPacket);
}

Rtl::Intf<IDataPacket> TStreamingPortTransmitter::AssemblePacket(BaseRuntime::TByteQueue*, void*, std::int32_t) {
    throw BaseRuntime::ENotImplemented("AssemblePacket must be implemented by descendent");
}

// Only the first assembly failure is kept, and it is rethrown after the loop so that good packets
// behind the bad bytes are still delivered. An exception from ReceivePacket is not caught here and
// ends the loop at once.
void TStreamingPortTransmitter::HandleReceivedData(IStreamingPort*, BaseRuntime::TByteQueue* aInQueue, void* aData,
                                                   std::int32_t aSize) {
    std::exception_ptr failure;
    for (;;) {
        Rtl::Intf<IDataPacket> packet;
        const std::int32_t before = aInQueue->GetLength();
        try {
            packet = AssemblePacket(aInQueue, aData, aSize);
        } catch (const Rtl::Exception&) {
            if (!failure) failure = std::current_exception();
            // What was dropped may uncover a packet behind it; nothing dropped means nothing more to find.
            if (aInQueue->GetLength() >= before) break;
            aData = aInQueue->GetHead();
            aSize = aInQueue->GetLength();
            continue;
        }
        if (!packet) break;
        ReceivePacket(packet.get());
        if (aInQueue->GetLength() == 0) break;
        // AssemblePacket has taken bytes out, so head and length are read afresh.
        aData = aInQueue->GetHead();
        aSize = aInQueue->GetLength();
    }
    if (failure) std::rethrow_exception(failure);
}

// ---- TGPPortTransmitter

Rtl::Intf<IDataPacket> TGPPortTransmitter::AssemblePacket(BaseRuntime::TByteQueue* aInQueue, void*, std::int32_t) {
    impDeviceLanguages::TGPPacket packet;
    // An empty result ends the caller's loop and leaves the remaining bytes for the next arrival.
    if (!impDeviceLanguages::TGPLanguage::ExtractEnvelope(aInQueue, packet)) return {};
    Rtl::Intf<impDeviceLanguages::IGPPacket> result(Rtl::New<impDeviceLanguages::TGPPacketObj>());
    result->SetCommId(packet.CommId);
    result->SetOriginator(packet.Originator);
    result->SetPacketType(packet.PacketType);
    result->SetData(packet.Data);
    return result;
}

} // namespace DeviceModel::impPortTransmitter
