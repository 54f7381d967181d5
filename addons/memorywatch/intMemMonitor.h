#pragma once
// The memory monitor's contracts: a sample of the heap's ten counters, the listener that receives samples on the
// main thread, and the monitor that listeners register with.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <string>

namespace MemoryWatch {

// The counters in index order (alphabetical by name).
enum TMemoryCounter : int {
    mcFreeBig, mcFreeSmall, mcHeapErrorCode, mcOverhead, mcTotalAddrSpace, mcTotalAllocated, mcTotalCommitted,
    mcTotalFree, mcTotalUncommitted, mcUnused
};
inline constexpr int MemoryCounterCount = 10;

// One sample, read-only.
struct IMemorySnapshot : Rtl::IInterface {
    TN_INTERFACE(IMemorySnapshot, "{8B5699F2-1D47-4806-B4D4-FD0FC96DD0E1}");
    virtual int GetCount() = 0;
    // Rtl::ERangeError outside 0 to 9.
    virtual std::string GetCounterName(int index) = 0;
    virtual std::uint32_t GetFreeBig() = 0;
    virtual std::uint32_t GetFreeSmall() = 0;
    virtual std::uint32_t GetHeapErrorCode() = 0;
    // Rtl::EListError "Out of range index: %d" outside 0 to 9.
    virtual std::uint32_t GetItem(int index) = 0;
    virtual std::uint32_t GetOverhead() = 0;
    // Local date and time of the sample.
    virtual double GetTimeStamp() = 0;
    virtual std::uint32_t GetTotalAddrSpace() = 0;
    virtual std::uint32_t GetTotalAllocated() = 0;
    virtual std::uint32_t GetTotalCommitted() = 0;
    virtual std::uint32_t GetTotalFree() = 0;
    virtual std::uint32_t GetTotalUncommitted() = 0;
    virtual std::uint32_t GetUnused() = 0;
};

// Called on the main thread with each sample.
struct IMemoryMonitorListener : Rtl::IInterface {
    TN_INTERFACE(IMemoryMonitorListener, "{D79B739F-B74E-450D-A1C9-57AF34393BB1}");
    virtual void Snapshot(IMemorySnapshot* snapshot) = 0;
};

struct IMemoryMonitor : Rtl::IInterface {
    TN_INTERFACE(IMemoryMonitor, "{7A2FE0C2-86E4-47C7-9A70-10DF7771D98C}");
    // The same listener may be added more than once.
    virtual void AddListener(IMemoryMonitorListener* listener) = 0;
    // Removes the first entry of the listener, if any.
    virtual void RemoveListener(IMemoryMonitorListener* listener) = 0;
};

} // namespace MemoryWatch
