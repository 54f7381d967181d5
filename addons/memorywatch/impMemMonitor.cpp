#include "addons/memorywatch/impMemMonitor.h"

#include "foundation/framework/config/intConfiguration.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <malloc.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace MemoryWatch {

using Rtl::Intf;

namespace {

const Rtl::TClassAliasRegistrar RegisterMonitor(TMemoryMonitorService::StaticClass(), "ApplicationMemoryMonitor");

constexpr const char* CounterNames[MemoryCounterCount] = {
    "FreeBig", "FreeSmall", "HeapErrorCode", "Overhead", "TotalAddrSpace", "TotalAllocated", "TotalCommitted",
    "TotalFree", "TotalUncommitted", "Unused"};

} // namespace

std::int32_t ParseInterval(const std::string& text, std::int32_t defaultValue) {
    if (text.empty()) return defaultValue;
    // The number ends at the last digit; the first character splits the text whatever it is.
    std::size_t last = text.size() - 1;
    while (last > 0 && !std::isdigit(static_cast<unsigned char>(text[last]))) --last;
    const std::string unit = text.substr(last + 1);
    const double factor = unit == "s" ? 1000 : unit == "m" ? 60000 : 1;
    double number = 0;
    if (!Rtl::TryStrToFloat(std::string_view(text).substr(0, last + 1), number)) return defaultValue;
    const double scaled = factor * number;
    constexpr double limit = 4.0 * std::numeric_limits<std::int32_t>::max();
    const std::int64_t rounded = std::abs(scaled) < limit ? Rtl::RoundHalfEven(scaled) : std::int64_t(limit);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return static_cast<std::int32_t>(rounded);
}

std::uint32_t SaturatedCounter(std::uint64_t value) {
    return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(value);
}

THeapStatus ReadHeapStatus() {
    const struct mallinfo2 mi = mallinfo2();
    THeapStatus s{};
    // Small blocks are the allocator's fast bins; the rest of the free space lies in ordinary free chunks.
    s[mcFreeSmall] = SaturatedCounter(mi.fsmblks);
    s[mcFreeBig] = SaturatedCounter(mi.fordblks > mi.fsmblks ? mi.fordblks - mi.fsmblks : 0);
    // The heap's own space (arenas) and the blocks mapped for large requests; glibc commits what it maps.
    s[mcTotalAddrSpace] = SaturatedCounter(std::uint64_t(mi.arena) + mi.hblkhd);
    s[mcTotalCommitted] = s[mcTotalAddrSpace];
    s[mcTotalAllocated] = SaturatedCounter(std::uint64_t(mi.uordblks) + mi.hblkhd);
    s[mcTotalFree] = SaturatedCounter(mi.fordblks);
    // The releasable top of the heap: committed, never handed out since it was last trimmed.
    s[mcUnused] = SaturatedCounter(mi.keepcost);
    // The allocator keeps no error code, no separate bookkeeping figure and nothing reserved but uncommitted.
    return s;
}

// ---- TMemorySnapshot

TMemorySnapshot::TMemorySnapshot() : FTimeStamp(Rtl::Now()), FStatus(ReadHeapStatus()) {}

std::string TMemorySnapshot::GetCounterName(int index) {
    if (index < 0 || index >= MemoryCounterCount) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return CounterNames[index];
}

std::uint32_t TMemorySnapshot::GetItem(int index) {
    if (index < 0 || index >= MemoryCounterCount)
        throw Rtl::EListError(Core::Format("Out of range index: %d", {index}));
    return FStatus[static_cast<std::size_t>(index)];
}

// ---- TListenerList

void TListenerList::Add(IMemoryMonitorListener* listener) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    FItems.emplace_back(listener);
}

void TListenerList::Remove(IMemoryMonitorListener* listener) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == listener) {
            FItems.erase(it);
            return;
        }
}

int TListenerList::Count() {
    std::lock_guard<std::recursive_mutex> g(FLock);
    return static_cast<int>(FItems.size());
}

// ---- TListenerNotifier

void TListenerNotifier::Notify() {
    for (const Intf<IMemoryMonitorListener>& listener : FListeners)
        if (listener) listener->Snapshot(FSnapshot.get());
}

// ---- TMonitorThread

void TMonitorThread::Terminate() {
    Core::TThread::Terminate();
    std::lock_guard<std::mutex> g(FSleepLock);
    FWake.notify_all();
}

bool TMonitorThread::TakeSample() {
    std::optional<TListenerNotifier> notifier;
    {
        std::lock_guard<std::recursive_mutex> g(FListeners->Lock());
        if (!FListeners->Items().empty())
            notifier.emplace(Intf<IMemorySnapshot>(static_cast<IMemorySnapshot*>(Rtl::New<TMemorySnapshot>())),
                             FListeners->Items());
    }
    if (!notifier) return false;
    // The listeners run on the main thread while this one waits; what they raise comes back here.
    Core::send([&notifier] { notifier->Notify(); });
    return true;
}

void TMonitorThread::Execute() {
    while (!Terminated()) {
        TakeSample();
        if (FInterval < 0) throw Rtl::ERangeError(Rtl::Messages::RangeError);
        std::unique_lock<std::mutex> lk(FSleepLock);
        FWake.wait_for(lk, std::chrono::milliseconds(FInterval), [this] { return Terminated(); });
    }
}

// ---- TMemoryMonitorService

TMemoryMonitorService::TMemoryMonitorService() : FThread(Rtl::New<TMonitorThread>(&FListeners)) {}

TMemoryMonitorService::~TMemoryMonitorService() { StopThread(); }

void TMemoryMonitorService::AddListener(IMemoryMonitorListener* listener) { FListeners.Add(listener); }

void TMemoryMonitorService::RemoveListener(IMemoryMonitorListener* listener) { FListeners.Remove(listener); }

void TMemoryMonitorService::DoStartup() {
    // The service has its name only now, so its own configuration folder is known.
    std::string text = "1s";
    if (Intf<BaseRuntime::IVodConfigFolder> folder = GetConfiguration())
        text = folder->DefaultValueByName("Interval", "1s");
    const std::int32_t interval = ParseInterval(text, 1000);
    if (!FThread) FThread = Rtl::New<TMonitorThread>(&FListeners);
    FThread->SetInterval(interval);
    TService::DoStartup();
    FThread->Resume();
}

void TMemoryMonitorService::DoShutdown() {
    TService::DoShutdown();
    StopThread();
}

void TMemoryMonitorService::StopThread() {
    // Freeing wakes the thread from its sleep and waits for its end; meanwhile the main thread runs the pass the
    // thread may be handing over.
    if (TMonitorThread* thread = std::exchange(FThread, nullptr)) thread->Free();
}

} // namespace MemoryWatch
