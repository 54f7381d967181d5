#pragma once
// The memory monitor service ("ApplicationMemoryMonitor"): a thread of its own samples the heap at the configured
// interval while at least one listener is registered and hands each sample to the listeners on the main thread,
// waiting until they have run.

#include "addons/memorywatch/intMemMonitor.h"

#include "foundation/framework/services/uService.h"
#include "platform/core/Thread.h"
#include "platform/rtl/Classes.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace MemoryWatch {

// Milliseconds from an interval text: a number, optionally followed by "s" (seconds) or "m" (minutes); any other
// unit counts milliseconds. A text without a number gives the default; a result outside the signed 32-bit range
// raises Rtl::ERangeError.
std::int32_t ParseInterval(const std::string& text, std::int32_t defaultValue);

// A counter of the heap: larger values stay at the largest one a counter holds.
std::uint32_t SaturatedCounter(std::uint64_t value);

using THeapStatus = std::array<std::uint32_t, MemoryCounterCount>;
// The allocator's figures now (mallinfo2); what it cannot tell is 0.
THeapStatus ReadHeapStatus();

class TMemorySnapshot : public Rtl::TInterfacedObject, public IMemorySnapshot {
    TN_CLASS(TMemorySnapshot, Rtl::TInterfacedObject, IMemorySnapshot)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The time stamp now, then the heap's figures.
    TMemorySnapshot();
    TMemorySnapshot(double timeStamp, const THeapStatus& status) : FTimeStamp(timeStamp), FStatus(status) {}

    int GetCount() override { return MemoryCounterCount; }
    std::string GetCounterName(int index) override;
    std::uint32_t GetFreeBig() override { return FStatus[mcFreeBig]; }
    std::uint32_t GetFreeSmall() override { return FStatus[mcFreeSmall]; }
    std::uint32_t GetHeapErrorCode() override { return FStatus[mcHeapErrorCode]; }
    std::uint32_t GetItem(int index) override;
    std::uint32_t GetOverhead() override { return FStatus[mcOverhead]; }
    double GetTimeStamp() override { return FTimeStamp; }
    std::uint32_t GetTotalAddrSpace() override { return FStatus[mcTotalAddrSpace]; }
    std::uint32_t GetTotalAllocated() override { return FStatus[mcTotalAllocated]; }
    std::uint32_t GetTotalCommitted() override { return FStatus[mcTotalCommitted]; }
    std::uint32_t GetTotalFree() override { return FStatus[mcTotalFree]; }
    std::uint32_t GetTotalUncommitted() override { return FStatus[mcTotalUncommitted]; }
    std::uint32_t GetUnused() override { return FStatus[mcUnused]; }

private:
    double FTimeStamp = 0;
    THeapStatus FStatus{};
};

// The listeners, shared by the service and its thread under one re-entrant lock.
class TListenerList {
public:
    void Add(IMemoryMonitorListener* listener);
    void Remove(IMemoryMonitorListener* listener);
    int Count();
    std::recursive_mutex& Lock() { return FLock; }
    // Under the lock.
    const std::vector<Rtl::Intf<IMemoryMonitorListener>>& Items() const { return FItems; }

private:
    std::recursive_mutex FLock;
    std::vector<Rtl::Intf<IMemoryMonitorListener>> FItems;
};

// One pass's sample and its own copy of the listeners, handed to the main thread.
class TListenerNotifier {
public:
    TListenerNotifier(Rtl::Intf<IMemorySnapshot> snapshot, std::vector<Rtl::Intf<IMemoryMonitorListener>> listeners)
        : FSnapshot(std::move(snapshot)), FListeners(std::move(listeners)) {}
    // On the main thread: every copied listener in list order, the same snapshot; the first error ends the pass.
    void Notify();

private:
    Rtl::Intf<IMemorySnapshot> FSnapshot;
    std::vector<Rtl::Intf<IMemoryMonitorListener>> FListeners;
};

class TMonitorThread : public Core::TThread {
    TN_CLASS(TMonitorThread, Core::TThread)
public:
    explicit TMonitorThread(TListenerList* listeners) : Core::TThread(true), FListeners(listeners) {}
    std::int32_t Interval() const { return FInterval; }
    void SetInterval(std::int32_t ms) { FInterval = ms; }
    // Also wakes the thread from its sleep.
    void Terminate() override;
    // One pass: sampled only with listeners; returns whether a sample was handed over.
    bool TakeSample();

protected:
    void Execute() override;

private:
    TListenerList* FListeners;
    std::int32_t FInterval = 1000;
    std::mutex FSleepLock;
    std::condition_variable FWake;
};

class TMemoryMonitorService : public BaseRuntime::TService, public IMemoryMonitor {
    TN_CLASS(TMemoryMonitorService, BaseRuntime::TService, IMemoryMonitor)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    TMemoryMonitorService();
    ~TMemoryMonitorService() override;

    void AddListener(IMemoryMonitorListener* listener) override;
    void RemoveListener(IMemoryMonitorListener* listener) override;
    TListenerList& GetListeners() { return FListeners; }
    // Null once the service has shut down.
    TMonitorThread* MonitorThread() const { return FThread; }

protected:
    void DoStartup() override;
    void DoShutdown() override;

private:
    void StopThread();
    TListenerList FListeners;
    TMonitorThread* FThread = nullptr;
};

} // namespace MemoryWatch
