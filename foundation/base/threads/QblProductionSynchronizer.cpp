/*
 * Counts filled buffers in the atomic FInStock and mirrors them in semaphores that the two sides
 * block on. StartConsuming takes a permit from cInStock, and StopProducing gives one back once the
 * new buffer is counted. The bounded variant adds cNeedsData, whose permits are the free places:
 * StartProducing takes one and StopConsuming returns it. Each Start call must therefore be paired
 * with its Stop call, or counter and semaphores drift apart.
 */
#include "foundation/base/threads/QblProductionSynchronizer.h"

#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/RtlTypes.h"

namespace BaseRuntime {

namespace {
// Semaphore counts are signed 32-bit values, so 2147483647 passes while 2147483648, which would
// turn negative in the cast, raises ERangeError.
std::int32_t Checked(std::uint32_t value) {
    if (value > static_cast<std::uint32_t>(Rtl::MaxInt)) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<std::int32_t>(value);
}
} // namespace

void QblProductionSynchronizer::LogEvent(const std::string& text) { Core::OutputDebugString(text); }

// ---- TBaseProdSync

TBaseProdSync::TBaseProdSync(std::uint32_t initialStock) : FInStock(Checked(initialStock)) {}

// The result answers "did it time out?", so a successful wait returns false, ready to be stored in
// timedOut.
bool TBaseProdSync::WaitFor(Core::THandle semaphore, std::uint32_t timeout, const char* name) {
    switch (Core::WaitForSingleObject(semaphore, timeout)) {
    case Core::WAIT_OBJECT_0: return false;
    case Core::WAIT_TIMEOUT: return true;
    case Core::WAIT_ABANDONED_0:
        throw EProdSyncAbandon(std::string("Internal error: ") + name + " semaphore was abandoned!");
    default:
        // A failed wait must not pass for a buffer or a time-out.
        Core::RaiseLastOSError();
    }
}

void TBaseProdSync::StartConsuming(std::uint32_t timeout, bool& timedOut, TProdSyncType syncType) {
    // Both branches end in the same wait on cInStock with the same timeout; syncType only selects
    // the path.
    if (syncType != pstNoSync && Core::isMainThread()) {
        StartConsumingWithSync(timeout, timedOut);
        return;
    }
    timedOut = WaitFor(FcInStock, timeout, "cInStock");
}

void TBaseProdSync::StartConsuming(bool& timedOut, TProdSyncType syncType) {
    StartConsuming(FConsumptionTimeout, timedOut, syncType);
}

void TBaseProdSync::StartConsuming(TProdSyncType syncType) {
    bool timedOut = false;
    StartConsuming(FConsumptionTimeout, timedOut, syncType);
    if (timedOut) throw EProdSyncTimeout("Timed out while waiting for large enough buffer to resume consuming!");
}

// On the main thread every wait of the kernel layer runs the calls other threads send while it waits, and the
// overall time limit is the one given.
void TBaseProdSync::StartConsumingWithSync(std::uint32_t timeout, bool& timedOut) {
    // Set before the wait, so the caller's variable is already false if WaitFor throws.
    timedOut = false;
    timedOut = WaitFor(FcInStock, timeout, "cInStock");
}

void TBaseProdSync::StartConsumingWithSync(bool& timedOut) { StartConsumingWithSync(FConsumptionTimeout, timedOut); }

// Without an upper bound there is nothing to wait for; the overloads below reach a derived class's
// wait through this virtual method.
void TBaseProdSync::StartProducing(std::uint32_t timeout, bool& timedOut) { timedOut = false; }

void TBaseProdSync::StartProducing(bool& timedOut) { StartProducing(FProductionTimeout, timedOut); }

void TBaseProdSync::StartProducing() {
    bool timedOut = false;
    StartProducing(FProductionTimeout, timedOut);
    if (timedOut) throw EProdSyncTimeout("Timed out while waiting for available buffer space (to resume production!");
}

// ---- TLightWeightProdSync

TLightWeightProdSync::TLightWeightProdSync(std::uint32_t initialStock) : TBaseProdSync(initialStock) {
    FcInStock = Core::CreateSemaphore(FInStock.load(), Rtl::MaxInt);
    if (!FcInStock) Core::RaiseLastOSError();
}

TLightWeightProdSync::~TLightWeightProdSync() {
    if (FcInStock) Core::CloseHandle(FcInStock);
}

std::uint32_t TLightWeightProdSync::StopProducing() {
    // Counted before the release, so a consumer woken by the permit already finds the buffer in
    // FInStock.
    ++FInStock;
    std::int32_t previous = 0;
    Core::ReleaseSemaphore(FcInStock, 1, &previous);
    return static_cast<std::uint32_t>(previous);
}

std::uint32_t TLightWeightProdSync::StopConsuming() {
    // The permit was already taken by the wait in StartConsuming, so only the counter is left to
    // lower.
    --FInStock;
    return 0;
}

// ---- TProductionSynchronizer

TProductionSynchronizer::TProductionSynchronizer(std::uint32_t initialStock, std::uint32_t minBufferSize,
                                                 std::uint32_t maxBufferSize)
    : TBaseProdSync(initialStock), FMinBufferSize(Checked(minBufferSize)), FMaxBufferSize(Checked(maxBufferSize)) {
    std::int32_t stock = FInStock.load();
    // With stock 5, minimum 2 and maximum 10, consumers start with 3 permits and producers with 5.
    FcInStock = Core::CreateSemaphore(stock > FMinBufferSize ? stock - FMinBufferSize : 0, FMaxBufferSize);
    if (!FcInStock) Core::RaiseLastOSError();
    FcNeedsData = Core::CreateSemaphore(FMaxBufferSize - stock, Rtl::MaxInt);
    if (!FcNeedsData) {
        // The error is saved first because CloseHandle may overwrite it, and cInStock is closed by
        // hand because a throwing constructor never runs its own destructor.
        std::uint32_t error = Core::GetLastError();
        Core::CloseHandle(FcInStock);
        Core::RaiseLastOSError(error);
    }
}

TProductionSynchronizer::~TProductionSynchronizer() {
    if (FcInStock) Core::CloseHandle(FcInStock);
    if (FcNeedsData) Core::CloseHandle(FcNeedsData);
}

void TProductionSynchronizer::StartProducing(std::uint32_t timeout, bool& timedOut) {
    timedOut = WaitFor(FcNeedsData, timeout, "cNeedsData");
}

std::uint32_t TProductionSynchronizer::StopProducing() {
    // The test uses the value this increment returned, so producers finishing together each judge
    // their own stock. With minimum 2, the second buffer releases nothing and the third releases
    // one permit.
    std::int32_t stock = ++FInStock;
    if (stock <= FMinBufferSize) return 0;
    std::int32_t previous = 0;
    Core::ReleaseSemaphore(FcInStock, 1, &previous);
    return static_cast<std::uint32_t>(previous);
}

std::uint32_t TProductionSynchronizer::StopConsuming() {
    // With minimum 2, a stock of 2 is refused, while a stock of 3 drops to 2 and frees one place
    // for a producer.
    if (FInStock.load() <= FMinBufferSize)
        throw EProdSyncOverConsumption("Attempted to consume more that available buffers allow!");
    --FInStock;
    std::int32_t previous = 0;
    Core::ReleaseSemaphore(FcNeedsData, 1, &previous);
    return static_cast<std::uint32_t>(previous);
}

} // namespace BaseRuntime
