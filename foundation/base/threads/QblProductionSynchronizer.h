#pragma once
// Production synchronizers hand filled buffers from producer threads to consumer threads. A producer calls
// StartProducing, fills a buffer, calls StopProducing; a consumer calls StartConsuming, takes a buffer, calls
// StopConsuming. TLightWeightProdSync has an unbounded stock (producers never wait); TProductionSynchronizer
// keeps consumers waiting while the stock is at or below MinBufferSize and producers while it is at
// MaxBufferSize. A consumer on the main thread keeps running the calls other threads send to it while it waits,
// so a producer that needs the main thread between its buffers cannot deadlock against it.

#include "platform/core/Kernel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace BaseRuntime {

enum TProdSyncType {
    pstCheck, // a consumer on the main thread serves sent calls while it waits
    pstNoSync // the plain wait (on the main thread every wait serves sent calls all the same)
};

class EProdSync : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    const char* ClassName() const override { return "EProdSync"; }
};
TN_DECLARE_EXCEPTION(EProdSyncAbandon, EProdSync);
TN_DECLARE_EXCEPTION(EProdSyncTimeout, EProdSync);
TN_DECLARE_EXCEPTION(EProdSyncOverConsumption, EProdSync);

class TBaseProdSync : public Rtl::TObject {
    TN_CLASS(TBaseProdSync, Rtl::TObject)
public:
    // An initial stock above 2147483647 raises ERangeError.
    explicit TBaseProdSync(std::uint32_t initialStock);

    // Waits up to timeout ms for a buffer; timedOut tells whether the time ran out.
    virtual void StartConsuming(std::uint32_t timeout, bool& timedOut, TProdSyncType syncType);
    void StartConsuming(bool& timedOut, TProdSyncType syncType);
    // Raises EProdSyncTimeout on a time-out.
    void StartConsuming(TProdSyncType syncType = pstCheck);
    void StartConsumingWithSync(std::uint32_t timeout, bool& timedOut);
    void StartConsumingWithSync(bool& timedOut);
    virtual void StartProducing(std::uint32_t timeout, bool& timedOut);
    void StartProducing(bool& timedOut);
    // Raises EProdSyncTimeout on a time-out.
    void StartProducing();
    virtual std::uint32_t StopConsuming() { return 0; }
    virtual std::uint32_t StopProducing() { return 0; }

    std::uint32_t ConsumptionTimeout() const { return FConsumptionTimeout; }
    void SetConsumptionTimeout(std::uint32_t value) { FConsumptionTimeout = value; }
    std::uint32_t ProductionTimeout() const { return FProductionTimeout; }
    void SetProductionTimeout(std::uint32_t value) { FProductionTimeout = value; }
    std::int32_t InStock() const { return FInStock.load(); }

protected:
    // Waits for a semaphore: false when signalled, true on a time-out; an abandoned one raises EProdSyncAbandon
    // naming it, a failed wait the last OS error.
    static bool WaitFor(Core::THandle semaphore, std::uint32_t timeout, const char* name);

    std::uint32_t FConsumptionTimeout = Core::INFINITE;
    std::atomic<std::int32_t> FInStock;
    Core::THandle FcInStock = Core::NullHandle;
    std::uint32_t FProductionTimeout = Core::INFINITE;
};

class TLightWeightProdSync : public TBaseProdSync {
    TN_CLASS(TLightWeightProdSync, TBaseProdSync)
public:
    explicit TLightWeightProdSync(std::uint32_t initialStock);
    ~TLightWeightProdSync() override;
    // One more buffer; returns the previous count of buffers a consumer may take.
    std::uint32_t StopProducing() override;
    std::uint32_t StopConsuming() override;
};

class TProductionSynchronizer : public TBaseProdSync {
    TN_CLASS(TProductionSynchronizer, TBaseProdSync)
public:
    // Values above 2147483647 raise ERangeError; an initial stock the bounds cannot hold raises EOSError.
    TProductionSynchronizer(std::uint32_t initialStock, std::uint32_t minBufferSize, std::uint32_t maxBufferSize);
    ~TProductionSynchronizer() override;

    using TBaseProdSync::StartProducing;
    void StartProducing(std::uint32_t timeout, bool& timedOut) override;
    // One more buffer; above the minimum it becomes available (returns the previous available count), else 0.
    std::uint32_t StopProducing() override;
    // Raises EProdSyncOverConsumption (changing nothing) when the stock is not above the minimum.
    std::uint32_t StopConsuming() override;

    std::int32_t MinBufferSize() const { return FMinBufferSize; }
    std::int32_t MaxBufferSize() const { return FMaxBufferSize; }

private:
    Core::THandle FcNeedsData = Core::NullHandle;
    std::int32_t FMinBufferSize = 0;
    std::int32_t FMaxBufferSize = 0;
};

namespace QblProductionSynchronizer {
// Writes the text to the debug output.
void LogEvent(const std::string& text);
} // namespace QblProductionSynchronizer

} // namespace BaseRuntime
