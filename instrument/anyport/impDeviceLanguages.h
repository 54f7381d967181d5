#pragma once
// The general-purpose device language: a 14-byte envelope ("[", payload length, communication id, originator,
// packet type; numbers little-endian) followed by the payload, spoken by a simulated device and by the packet
// that a client writes to a streaming port.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/objects/QblExceptions.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "instrument/anyport/intVirtualDevice.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace DeviceModel::impDeviceLanguages {

using intDataPacket::TByteDynArray;
using intVirtualDevice::IVirtualDevice;
using intVirtualDevice::IVirtualDeviceGateway;

TN_DECLARE_EXCEPTION(ECorruptDataQueue, BaseRuntime::ENonFatalError);
TN_DECLARE_EXCEPTION(EInvalidPacket, BaseRuntime::EUserError);

struct TGPPacket {
    std::uint32_t CommId = 0;
    std::uint32_t Originator = 0;
    std::uint8_t PacketType = 0;
    TByteDynArray Data;
};
using TGPPacketDynArray = std::vector<TGPPacket>;
using TGPPacketTypeArray = std::vector<std::uint8_t>;
using TGPPacketTypeSet = std::vector<bool>;

inline constexpr std::int32_t GPEnvelopeHeaderSize = 14;
inline constexpr std::uint8_t GPEnvelopeStart = 0x5B; // "["

class TGPLanguage : public intVirtualDevice::TDeviceLanguage {
    TN_CLASS(TGPLanguage, intVirtualDevice::TDeviceLanguage)
public:
    TGPLanguage() = default;

    static TGPPacket CreatePacket(std::uint8_t aType, const void* aData, std::int32_t aSize, std::uint32_t aOriginator);
    static TGPPacket CreatePacket(std::uint8_t aType, const TByteDynArray& aData, std::uint32_t aOriginator);
    static TGPPacket CreateStrPacket(std::uint8_t aType, const std::string& aText, std::uint32_t aOriginator);
    static TByteDynArray CreateEnvelope(const TGPPacket& aPacket);
    static std::string DataToString(const TByteDynArray& aData);
    static TByteDynArray StringToData(const std::string& aText);

    // The largest payload an envelope may announce (bytes; 16 MiB unless set): a larger length is taken for
    // corrupt data rather than waited for.
    static std::uint32_t GetMaxPayloadLength();
    static void SetMaxPayloadLength(std::uint32_t aValue);

    // Takes one complete envelope from the head of the queue into aPacket; false, changing nothing, while the
    // envelope is incomplete. Bytes before the first "[" raise ECorruptDataQueue after they are dropped; an
    // envelope announcing more than the maximum payload loses its "[" and the bytes up to the next one, and
    // raises ECorruptDataQueue.
    static bool ExtractEnvelope(BaseRuntime::TByteQueue* aQueue, TGPPacket& aPacket);

    // With a gateway: the packet, in its envelope, to the gateway's client; without one nothing happens.
    void SendPacket(IVirtualDeviceGateway* aGateway, std::uint8_t aType, const void* aData, std::int32_t aSize,
                    std::uint32_t aOriginator);
    void SendPacket(IVirtualDeviceGateway* aGateway, std::uint8_t aType, const TByteDynArray& aData,
                    std::uint32_t aOriginator);
    void SendPacket(IVirtualDeviceGateway* aGateway, std::uint8_t aType, const std::string& aText,
                    std::uint32_t aOriginator);

    // At most one envelope per call.
    void ProcessInQueue(IVirtualDevice* aDevice, BaseRuntime::TByteQueue* aQueue) override;
    // Nothing here: descendants act on each received packet.
    virtual void ProcessReceivedPacket(IVirtualDevice*, const TGPPacket&) {}
};

struct IGPPacket : virtual intDataPacket::IByteMappablePacket {
    TN_INTERFACE(IGPPacket, "{34A19F02-81D8-4E14-986F-07CB74E5D574}");
    virtual void AssignData(const std::uint8_t* aData, std::int32_t aCount) = 0;
    virtual std::uint32_t GetCommId() = 0;
    virtual TByteDynArray GetData() = 0;
    virtual std::string GetDataAsString() = 0;
    virtual std::uint32_t GetOriginator() = 0;
    virtual std::uint8_t GetPacketType() = 0;
    virtual void SetCommId(std::uint32_t value) = 0;
    virtual void SetData(const TByteDynArray& value) = 0;
    virtual void SetDataAsString(const std::string& value) = 0;
    virtual void SetOriginator(std::uint32_t value) = 0;
    virtual void SetPacketType(std::uint8_t value) = 0;
};

// A packet made on one thread and handed to another through a transmitter's queue, which orders the accesses.
class TGPPacketObj : public impIOPortClasses::TDataPacket, public virtual IGPPacket {
    TN_CLASS(TGPPacketObj, impIOPortClasses::TDataPacket, IGPPacket, intDataPacket::IByteMappablePacket)
    TN_FORWARD_IINTERFACE(impIOPortClasses::TDataPacket)
public:
    TGPPacketObj() = default;
    void AfterConstruction() override;

    // Stamps the packet, then writes its envelope to the streaming port.
    void WriteToPort(Rtl::IInterface* aPort) override;
    std::uint8_t GetTypeAsByte() override { return FPacket.PacketType; }

    void AssignData(const std::uint8_t* aData, std::int32_t aCount) override;
    std::uint32_t GetCommId() override { return FPacket.CommId; }
    TByteDynArray GetData() override { return FPacket.Data; }
    std::string GetDataAsString() override { return TGPLanguage::DataToString(FPacket.Data); }
    std::uint32_t GetOriginator() override { return FPacket.Originator; }
    std::uint8_t GetPacketType() override { return FPacket.PacketType; }
    void SetCommId(std::uint32_t value) override { FPacket.CommId = value; }
    void SetData(const TByteDynArray& value) override { FPacket.Data = value; }
    void SetDataAsString(const std::string& value) override { FPacket.Data = TGPLanguage::StringToData(value); }
    void SetOriginator(std::uint32_t value) override { FPacket.Originator = value; }
    void SetPacketType(std::uint8_t value) override { FPacket.PacketType = value; }
    const TGPPacket& Packet() const { return FPacket; }

private:
    TGPPacket FPacket;
};

} // namespace DeviceModel::impDeviceLanguages
