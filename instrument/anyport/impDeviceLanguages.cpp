/*
 * Turns packets into byte envelopes and back. Outgoing data runs through CreatePacket and
 * CreateEnvelope, then to a gateway's client or, from a packet object, to a streaming port.
 * Incoming bytes gather in a queue that the caller supplies; ProcessInQueue takes one envelope
 * from its head and passes the packet to ProcessReceivedPacket. Corrupt input raises only after at
 * least one byte has been dropped, so the next call starts further on.
 */
#include "instrument/anyport/impDeviceLanguages.h"

#include "instrument/anyport/intAnyPort.h"
#include "platform/core/Format.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace DeviceModel::impDeviceLanguages {

namespace {
// One limit for the whole process, not one per language object; atomic, so it can be set while
// another thread is extracting.
std::atomic<std::uint32_t> gMaxPayloadLength{16u * 1024u * 1024u};

// Shifts make the result independent of the host's byte order, and p needs no alignment: 0x0102 is
// stored as 02 01 00 00.
void PutLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t GetLE32(const std::uint8_t* p) {
    // Each byte is widened before its shift; a plain byte would become a signed int, and 0x80 or
    // more shifted by 24 would reach its sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Drops the bytes in front of the first "[" at or after position `from` (all of them when there is none).
void DropBefore(BaseRuntime::TByteQueue* aQueue, std::int32_t from) {
    const std::int32_t length = aQueue->GetLength();
    const std::uint8_t* head = aQueue->GetHead();
    // Stays at the full length when no "[" is found, which empties the queue. With "[ab[" and from
    // = 1 it becomes 3, and only the last "[" remains.
    std::int32_t next = length;
    for (std::int32_t i = from; i < length; ++i)
        if (head[i] == GPEnvelopeStart) {
            next = i;
            break;
        }
    aQueue->Dequeue(next);
}
} // namespace

// ---- TGPLanguage

TGPPacket TGPLanguage::CreatePacket(std::uint8_t aType, const void* aData, std::int32_t aSize,
                                    std::uint32_t aOriginator) {
    TGPPacket packet;
    // The id is a clock reading, not a counter, so packets made within one tick carry equal ids.
    packet.CommId = Core::GetTickCount();
    packet.Originator = aOriginator;
    packet.PacketType = aType;
    // Null data or a size of zero or less gives an empty payload; the overloads rely on this,
    // since an empty array may have a null data pointer.
    if (aData && aSize > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(aData);
        packet.Data.assign(bytes, bytes + aSize);
    }
    return packet;
}

TGPPacket TGPLanguage::CreatePacket(std::uint8_t aType, const TByteDynArray& aData, std::uint32_t aOriginator) {
    return CreatePacket(aType, aData.data(), static_cast<std::int32_t>(aData.size()), aOriginator);
}

TGPPacket TGPLanguage::CreateStrPacket(std::uint8_t aType, const std::string& aText, std::uint32_t aOriginator) {
    return CreatePacket(aType, aText.data(), static_cast<std::int32_t>(aText.size()), aOriginator);
}

TByteDynArray TGPLanguage::CreateEnvelope(const TGPPacket& aPacket) {
    // A payload of 3 bytes gives 17. The offsets below (1, 5, 9, 13) must match those read in
    // ExtractEnvelope.
    TByteDynArray envelope(GPEnvelopeHeaderSize + aPacket.Data.size());
    envelope[0] = GPEnvelopeStart;
    PutLE32(&envelope[1], static_cast<std::uint32_t>(aPacket.Data.size()));
    PutLE32(&envelope[5], aPacket.CommId);
    PutLE32(&envelope[9], aPacket.Originator);
    envelope[13] = aPacket.PacketType;
    std::copy(aPacket.Data.begin(), aPacket.Data.end(), envelope.begin() + GPEnvelopeHeaderSize);
    return envelope;
}

// Bytes are copied one for one with no change of encoding, and zero bytes are kept.
std::string TGPLanguage::DataToString(const TByteDynArray& aData) { return std::string(aData.begin(), aData.end()); }

TByteDynArray TGPLanguage::StringToData(const std::string& aText) { return TByteDynArray(aText.begin(), aText.end()); }

std::uint32_t TGPLanguage::GetMaxPayloadLength() { return gMaxPayloadLength.load(); }

void TGPLanguage::SetMaxPayloadLength(std::uint32_t aValue) { gMaxPayloadLength.store(aValue); }

bool TGPLanguage::ExtractEnvelope(BaseRuntime::TByteQueue* aQueue, TGPPacket& aPacket) {
    const std::int32_t length = aQueue->GetLength();
    // The start byte is not looked at before 14 bytes have arrived, so a shorter run of stray
    // bytes stays queued.
    if (length < GPEnvelopeHeaderSize) return false;
    std::uint8_t header[GPEnvelopeHeaderSize];
    // Peek leaves the header queued, because the payload may still be incomplete and the next call
    // must read the header again.
    aQueue->Peek(header, GPEnvelopeHeaderSize);
    if (header[0] != GPEnvelopeStart) {
        DropBefore(aQueue, 0);
        throw ECorruptDataQueue("Unable to convert data in queue to valid envelope!");
    }
    const std::uint32_t payload = GetLE32(&header[1]);
    const std::uint32_t max = gMaxPayloadLength.load();
    if (payload > max) {
        // Position 0 holds the rejected "[" itself; a search from there would find it at once,
        // drop nothing and fail the same way on each call.
        DropBefore(aQueue, 1);
        throw ECorruptDataQueue(Core::Format(
            "Unable to convert data in queue to valid envelope! The envelope announces %u payload bytes, more than "
            "the maximum of %u.",
            {payload, max}));
    }
    // In 64 bits: a header and a payload of up to 4 GiB cannot overflow.
    const std::uint64_t total = std::uint64_t(GPEnvelopeHeaderSize) + payload;
    // With 10 payload bytes announced the total is 24; at 20 queued bytes nothing is removed and
    // the caller tries again later.
    if (std::uint64_t(length) < total) return false;
    aQueue->Dequeue(GPEnvelopeHeaderSize);
    aPacket.CommId = GetLE32(&header[5]);
    aPacket.Originator = GetLE32(&header[9]);
    aPacket.PacketType = header[13];
    // The cast cannot overflow: the total was found to be no more than the queue's length, itself
    // a 32-bit signed number.
    aPacket.Data = aQueue->DequeueArray(static_cast<std::int32_t>(payload));
    return true;
}

void TGPLanguage::SendPacket(IVirtualDeviceGateway* aGateway, std::uint8_t aType, const void* aData,
                             std::int32_t aSize, std::uint32_t aOriginator) {
    if (!aGateway) return;
    const TByteDynArray envelope = CreateEnvelope(CreatePacket(aType, aData, aSize, aOriginator));
    aGateway->TransferToClient(envelope.data(), static_cast<std::int32_t>(envelope.size()));
}

void TGPLanguage::SendPacket(IVirtualDeviceGateway* aGateway, std::uint8_t aType, const TByteDynArray& aData,
                             std::uint32_t aOriginator) {
    SendPacket(aGateway, aType, aData.data(), static_cast<std::int32_t>(aData.size()), aOriginator);
}

void TGPLanguage::SendPacket(IVirtualDeviceGateway* aGateway, std::uint8_t aType, const std::string& aText,
                             std::uint32_t aOriginator) {
    SendPacket(aGateway, aType, aText.data(), static_cast<std::int32_t>(aText.size()), aOriginator);
}

void TGPLanguage::ProcessInQueue(IVirtualDevice* aDevice, BaseRuntime::TByteQueue* aQueue) {
    TGPPacket packet;
    // The envelope has left the queue before the handler runs, so a handler that raises does not
    // see it again. ECorruptDataQueue passes through to the caller.
    if (ExtractEnvelope(aQueue, packet)) ProcessReceivedPacket(aDevice, packet);
}

// ---- TGPPacketObj

void TGPPacketObj::AfterConstruction() {
    impIOPortClasses::TDataPacket::AfterConstruction();
    // The communication id is fixed here unless SetCommId changes it; writing the same object
    // twice sends the same id.
    FPacket = TGPLanguage::CreatePacket(0, nullptr, 0, 0);
}

void TGPPacketObj::WriteToPort(Rtl::IInterface* aPort) {
    // The time stamp is renewed before the port is checked, so it changes even when the port is
    // rejected below.
    impIOPortClasses::TDataPacket::WriteToPort(aPort);
    auto port = Rtl::Supports<intAnyPort::IStreamingPort>(aPort);
    Rtl::Assert(static_cast<bool>(port), "The aPort argument did not implement IIOPort!", "impDeviceLanguages");
    port->WriteArray(TGPLanguage::CreateEnvelope(FPacket));
}

void TGPPacketObj::AssignData(const std::uint8_t* aData, std::int32_t aCount) {
    // Null or empty input clears the old payload; type, originator and id stay as they are.
    if (!aData || aCount <= 0) FPacket.Data.clear();
    else FPacket.Data.assign(aData, aData + aCount);
}

} // namespace DeviceModel::impDeviceLanguages
