#include "instrument/xrl/impXRL.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Format.h"

namespace DeviceModel::impXRL {

Rtl::Intf<IDataPacket> TAbstractPacketTransmitter::WaitForPacket(bool&) {
    throw BaseRuntime::ENotImplemented(Core::Format("%s.WaitForPacket has not been implemented!", {ClassName()}));
}

Rtl::Intf<IDataPacket> TAbstractPacketTransmitter::WaitForPacket() {
    bool timedOut = false;
    auto packet = WaitForPacket(timedOut);
    if (timedOut) throw BaseRuntime::EReadTimeout("Internal error: timed out while waiting for next packet!");
    return packet;
}

void TAbstractPacketTransmitter::SetActive(bool value) {
    if (FActive.exchange(value) == value) return;
    ActiveChanged();
}

void TAbstractPacketTransmitter::SendPacket(IDataPacket* aPacket) {
    SendingPacket(aPacket);
    DoSendPacket(aPacket);
    SentPacket(aPacket);
}

void TAbstractPacketTransmitter::ReceivePacket(IDataPacket* aPacket) {
    ReceivingPacket(aPacket);
    DoReceivePacket(aPacket);
    ReceivedPacket(aPacket);
}

TTransPacketMethod TAbstractPacketTransmitter::Get(const TTransPacketMethod& event) {
    std::lock_guard lock(FEventLock);
    return event;
}

void TAbstractPacketTransmitter::Set(TTransPacketMethod& event, const TTransPacketMethod& value) {
    std::lock_guard lock(FEventLock);
    event = value;
}

void TAbstractPacketTransmitter::Fire(const TTransPacketMethod& event, IDataPacket* aPacket) {
    const TTransPacketMethod handler = Get(event);
    if (handler) handler(this, aPacket);
}

} // namespace DeviceModel::impXRL
