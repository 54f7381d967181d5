#pragma once
// A transmitter that keeps received packets in a locked queue until the controller's thread waits for them.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/threads/QblProductionSynchronizer.h"
#include "instrument/xrl/impXRL.h"

#include <atomic>

namespace DeviceModel::impQueuedTransmitter {

using intDataPacket::IDataPacket;

class TQueuedTransmitter : public impXRL::TAbstractPacketTransmitter {
    TN_CLASS(TQueuedTransmitter, impXRL::TAbstractPacketTransmitter)
public:
    TQueuedTransmitter();
    ~TQueuedTransmitter() override;

    // Waits for the oldest packet up to the read time-out. On the main thread the wait keeps serving the main
    // loop (sent and posted calls) until the whole time has passed.
    Rtl::Intf<IDataPacket> WaitForPacket(bool& aTimedOut) override;
    using impXRL::TAbstractPacketTransmitter::WaitForPacket;
    Rtl::Intf<IDataPacket> ReleaseFirstPacket() override;
    std::int32_t GetPacketCount() override;
    // Milliseconds; -1 waits without end.
    std::int32_t GetReadTimeout() override { return FReadTimeout.load(); }
    void SetReadTimeout(std::int32_t value) override { FReadTimeout.store(value); }
    // -1: no limit; at the limit a received packet is dropped (its receive events still fire).
    std::int32_t GetMaxPacketCount() override { return FMaxPacketCount.load(); }
    void SetMaxPacketCount(std::int32_t value) override { FMaxPacketCount.store(value); }

protected:
    // Never waits: the port's thread hands packets in.
    void DoReceivePacket(IDataPacket* aPacket) override;

private:
    // Takes one queued packet after a unit of stock was taken.
    Rtl::Intf<IDataPacket> TakeFirst();

    BaseRuntime::TTSIntfArrayQueue* FQueue;
    BaseRuntime::TLightWeightProdSync* FSynchronizer;
    std::atomic<std::int32_t> FMaxPacketCount{-1};
    std::atomic<std::int32_t> FReadTimeout{3000};
};

} // namespace DeviceModel::impQueuedTransmitter
