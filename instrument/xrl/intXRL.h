#pragma once
// What a controller sees of the line to its instrument: a transmitter that sends data packets and hands back, in
// arrival order, the packets the instrument sent, reporting each through four events.

#include "instrument/anyport/intDataPacket.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"

#include <cstdint>

namespace DeviceModel::intXRL {

using intDataPacket::IDataPacket;

struct IPacketTransmitter;

using TTransPacketMethod = Rtl::TMethod<void(IPacketTransmitter* aSender, IDataPacket* aPacket)>;

struct IPacketTransmitter : Rtl::IInterface {
    TN_INTERFACE(IPacketTransmitter, "{ADEBC474-34B3-40AE-BFF7-13800AA03EF6}");
    virtual std::int32_t GetMaxPacketCount() = 0;
    virtual bool GetActive() = 0;
    virtual TTransPacketMethod GetOnReceivedPacket() = 0;
    virtual TTransPacketMethod GetOnReceivingPacket() = 0;
    virtual TTransPacketMethod GetOnSendingPacket() = 0;
    virtual TTransPacketMethod GetOnSentPacket() = 0;
    virtual std::int32_t GetPacketCount() = 0;
    virtual std::int32_t GetReadTimeout() = 0;
    virtual void SetActive(bool value) = 0;
    virtual void SetMaxPacketCount(std::int32_t value) = 0;
    virtual void SetReadTimeout(std::int32_t value) = 0;
    // The oldest packet, without waiting; none when nothing is queued.
    virtual Rtl::Intf<IDataPacket> ReleaseFirstPacket() = 0;
    virtual void SendPacket(IDataPacket* aPacket) = 0;
    virtual void SetOnReceivedPacket(const TTransPacketMethod& value) = 0;
    virtual void SetOnReceivingPacket(const TTransPacketMethod& value) = 0;
    virtual void SetOnSendingPacket(const TTransPacketMethod& value) = 0;
    virtual void SetOnSentPacket(const TTransPacketMethod& value) = 0;
    // EReadTimeout "Internal error: timed out while waiting for next packet!" when the read time-out passes.
    virtual Rtl::Intf<IDataPacket> WaitForPacket() = 0;
    // None, with aTimedOut set, when the read time-out passes.
    virtual Rtl::Intf<IDataPacket> WaitForPacket(bool& aTimedOut) = 0;
};

} // namespace DeviceModel::intXRL
