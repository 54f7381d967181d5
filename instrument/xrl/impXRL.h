#pragma once
// The base of every transmitter: the interface, the order of the events around sending and receiving, and the
// operations descendants fill in.

#include "foundation/base/objects/QblIntfPersistent.h"
#include "instrument/xrl/intXRL.h"

#include <atomic>
#include <mutex>

namespace DeviceModel::impXRL {

using intDataPacket::IDataPacket;
using intXRL::IPacketTransmitter;
using intXRL::TTransPacketMethod;

// Events are set by the controller's thread and called on the port's: they are read and written under a lock.
class TAbstractPacketTransmitter : public BaseRuntime::TIntfPersistent, public virtual IPacketTransmitter {
    TN_CLASS(TAbstractPacketTransmitter, BaseRuntime::TIntfPersistent, IPacketTransmitter)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TAbstractPacketTransmitter() = default;

    std::int32_t GetMaxPacketCount() override { return -1; }
    std::int32_t GetPacketCount() override { return -1; }
    std::int32_t GetReadTimeout() override { return 0; }
    void SetMaxPacketCount(std::int32_t) override {}
    void SetReadTimeout(std::int32_t) override {}
    Rtl::Intf<IDataPacket> ReleaseFirstPacket() override { return {}; }
    // ENotImplemented "<class>.WaitForPacket has not been implemented!" here.
    Rtl::Intf<IDataPacket> WaitForPacket(bool& aTimedOut) override;
    Rtl::Intf<IDataPacket> WaitForPacket() override;

    bool GetActive() override { return FActive.load(); }
    // When the value differs: stores it, then ActiveChanged.
    void SetActive(bool value) override;
    // SendingPacket, DoSendPacket, SentPacket.
    void SendPacket(IDataPacket* aPacket) override;
    // ReceivingPacket, DoReceivePacket, ReceivedPacket: called by whoever turns incoming data into packets.
    void ReceivePacket(IDataPacket* aPacket);

    TTransPacketMethod GetOnReceivedPacket() override { return Get(FOnReceivedPacket); }
    TTransPacketMethod GetOnReceivingPacket() override { return Get(FOnReceivingPacket); }
    TTransPacketMethod GetOnSendingPacket() override { return Get(FOnSendingPacket); }
    TTransPacketMethod GetOnSentPacket() override { return Get(FOnSentPacket); }
    void SetOnReceivedPacket(const TTransPacketMethod& value) override { Set(FOnReceivedPacket, value); }
    void SetOnReceivingPacket(const TTransPacketMethod& value) override { Set(FOnReceivingPacket, value); }
    void SetOnSendingPacket(const TTransPacketMethod& value) override { Set(FOnSendingPacket, value); }
    void SetOnSentPacket(const TTransPacketMethod& value) override { Set(FOnSentPacket, value); }

protected:
    virtual void ActiveChanged() {}
    virtual void DoReceivePacket(IDataPacket*) {}
    virtual void DoSendPacket(IDataPacket*) {}
    virtual void ReceivedPacket(IDataPacket* aPacket) { Fire(FOnReceivedPacket, aPacket); }
    virtual void ReceivingPacket(IDataPacket* aPacket) { Fire(FOnReceivingPacket, aPacket); }
    virtual void SendingPacket(IDataPacket* aPacket) { Fire(FOnSendingPacket, aPacket); }
    virtual void SentPacket(IDataPacket* aPacket) { Fire(FOnSentPacket, aPacket); }

private:
    TTransPacketMethod Get(const TTransPacketMethod& event);
    void Set(TTransPacketMethod& event, const TTransPacketMethod& value);
    void Fire(const TTransPacketMethod& event, IDataPacket* aPacket);

    std::atomic<bool> FActive{false};
    std::mutex FEventLock;
    TTransPacketMethod FOnSendingPacket;
    TTransPacketMethod FOnSentPacket;
    TTransPacketMethod FOnReceivingPacket;
    TTransPacketMethod FOnReceivedPacket;
};

} // namespace DeviceModel::impXRL
