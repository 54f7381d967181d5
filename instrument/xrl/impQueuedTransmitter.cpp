#include "instrument/xrl/impQueuedTransmitter.h"

#include "platform/core/Kernel.h"
#include "platform/core/MainLoop.h"

#include <algorithm>

namespace DeviceModel::impQueuedTransmitter {

TQueuedTransmitter::TQueuedTransmitter()
    : FQueue(Rtl::New<BaseRuntime::TTSIntfArrayQueue>()), FSynchronizer(Rtl::New<BaseRuntime::TLightWeightProdSync>(0u)) {}

TQueuedTransmitter::~TQueuedTransmitter() {
    FSynchronizer->Free();
    FQueue->Free();
}

// The packet and its unit of stock go in under the queue's lock, so that a look under the same lock never sees
// a packet without its unit.
void TQueuedTransmitter::DoReceivePacket(IDataPacket* aPacket) {
    bool timedOut = false;
    FSynchronizer->StartProducing(timedOut);
    FQueue->LockList();
    try {
        const std::int32_t max = FMaxPacketCount.load();
        if (max == -1 || FQueue->GetCount() < max) {
            FQueue->Enqueue(aPacket);
            FSynchronizer->StopProducing();
        }
    } catch (...) {
        FQueue->UnlockList();
        throw;
    }
    FQueue->UnlockList();
}

Rtl::Intf<IDataPacket> TQueuedTransmitter::TakeFirst() {
    auto item = FQueue->Dequeue();
    FSynchronizer->StopConsuming();
    return Rtl::Supports<IDataPacket>(item);
}

Rtl::Intf<IDataPacket> TQueuedTransmitter::WaitForPacket(bool& aTimedOut) {
    aTimedOut = false;
    const std::int32_t timeout = FReadTimeout.load();
    const std::uint32_t limit = timeout < 0 ? Core::INFINITE : static_cast<std::uint32_t>(timeout);
    if (!Core::isMainThread()) {
        FSynchronizer->StartConsuming(limit, aTimedOut, BaseRuntime::pstNoSync);
        if (aTimedOut) return {};
        return TakeFirst();
    }
    // The main thread waits in short slices and runs its loop between them.
    const std::uint64_t start = Core::GetTickCount64();
    for (;;) {
        const std::uint64_t elapsed = Core::GetTickCount64() - start;
        std::uint32_t slice = 10;
        if (limit != Core::INFINITE) {
            if (elapsed >= limit) slice = 0;
            else slice = static_cast<std::uint32_t>(std::min<std::uint64_t>(10, limit - elapsed));
        }
        bool sliceOut = false;
        FSynchronizer->StartConsuming(slice, sliceOut, BaseRuntime::pstNoSync);
        if (!sliceOut) return TakeFirst();
        if (limit != Core::INFINITE && Core::GetTickCount64() - start >= limit) {
            aTimedOut = true;
            return {};
        }
        Core::processPending();
    }
}

Rtl::Intf<IDataPacket> TQueuedTransmitter::ReleaseFirstPacket() {
    FQueue->LockList();
    Rtl::Intf<IDataPacket> result;
    try {
        if (FQueue->GetCount() > 0) {
            bool timedOut = false;
            FSynchronizer->StartConsuming(0, timedOut, BaseRuntime::pstNoSync);
            // A waiting consumer may hold the unit of the last packet: that packet is its own.
            if (!timedOut) result = TakeFirst();
        }
    } catch (...) {
        FQueue->UnlockList();
        throw;
    }
    FQueue->UnlockList();
    return result;
}

std::int32_t TQueuedTransmitter::GetPacketCount() { return FQueue->GetCount(); }

} // namespace DeviceModel::impQueuedTransmitter
