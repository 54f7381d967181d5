/*
 * Provides events, semaphores, mutexes, waitable timers and thread handles on top of the C++ and
 * POSIX primitives. Handles map to shared objects in one table, and a single process-wide lock
 * guards the table, the names and the objects' state. A wait registers its condition variable with
 * the objects it names, tries to take one, and sleeps until a state change notifies it or a
 * deadline passes. Timer routines are queued to the thread that armed the timer and run in its
 * alertable waits. Semaphores with a name live in the system, so waits on them poll or block
 * there.
 */
#include "platform/core/Kernel.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Core {

namespace {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Ticks100ns = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

thread_local std::uint32_t t_lastError = 0;

// How often a wait looks again at objects that live outside this process.
constexpr auto PollInterval = std::chrono::milliseconds(2);

// Codes without a counterpart are shifted above ERROR_ERRNO_BASE, from where SysErrorMessage
// recovers the errno and its text.
std::uint32_t ErrnoToCode(int e) {
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ERRNO_BASE + static_cast<std::uint32_t>(e);
    }
}

// ---- Kernel objects. Their state is guarded by the one kernel lock; each waiting thread has its own
// condition variable and is registered with every object it waits for.

struct TWaiter {
    std::condition_variable cv;
};

struct TApcQueue;

struct TKObject {
    enum Kind { kEvent, kSemaphore, kNamedSemaphore, kMutex, kTimer, kThread };
    explicit TKObject(Kind k) : kind(k) {}
    virtual ~TKObject() = default;

    // Takes the object for the calling thread when it is signalled (an auto-reset object is reset, a semaphore
    // counted down, a mutex owned). abandoned reports a mutex whose owner died.
    virtual bool TryAcquire(std::uint32_t tid, bool& abandoned) = 0;
    // Lets the clock act (timers).
    virtual void Update(TimePoint now) {}
    // When the object may become signalled by itself (timers).
    virtual std::optional<TimePoint> NextDue() const { return {}; }
    // Whether a waiter must look again from time to time (state kept by the system, not by us).
    virtual bool NeedsPolling() const { return false; }

    // Call with the kernel lock held. It wakes the registered waiters without handing the object
    // over: each scans again under the lock, the first takes an auto-reset object, and the others
    // go back to sleep.
    void Notify() {
        for (TWaiter* w : waiters) w->cv.notify_one();
    }

    // Fixed at construction; the static casts from the base type rely on it matching the real
    // type.
    const Kind kind;
    std::string name;
    // Pointers to waiters on the stacks of waiting threads, so a wait must remove its entries
    // before it returns. A wait that lists the same handle twice is entered twice.
    std::vector<TWaiter*> waiters;
};

struct TKernel {
    std::mutex m;
    std::unordered_map<THandle, std::shared_ptr<TKObject>> handles;
    // Weak references: a name does not keep its object alive. Once the last handle and wait let
    // go, the entry is dead, and CreateNamedLocked drops it when the name is created again.
    std::map<std::string, std::weak_ptr<TKObject>> names;
    THandle next = 4;
};

TKernel& K() {
    static TKernel* k = new TKernel; // never destroyed: threads may still wait while the process ends
    return *k;
}

THandle AddHandleLocked(std::shared_ptr<TKObject> obj) {
    TKernel& k = K();
    THandle h = k.next;
    k.next += 4;
    // Zero is skipped on wrap-around because callers test a handle for zero to detect failure.
    if (k.next == 0) k.next = 4;
    k.handles.emplace(h, std::move(obj));
    return h;
}

// Returns a shared reference, so the object outlives a CloseHandle from another thread while the
// caller still uses it.
std::shared_ptr<TKObject> FindLocked(THandle h) {
    auto it = K().handles.find(h);
    return it == K().handles.end() ? nullptr : it->second;
}

template <class T>
std::shared_ptr<T> FindKindLocked(THandle h, TKObject::Kind kind) {
    auto o = FindLocked(h);
    if (!o || o->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(o);
}

struct TEvent : TKObject {
    TEvent(bool manual, bool state) : TKObject(kEvent), manualReset(manual), signaled(state) {}
    bool TryAcquire(std::uint32_t, bool&) override {
        // An auto-reset event is cleared by the wait that takes it, so one SetEvent lets one
        // waiter through; a manual-reset event stays signalled until ResetEvent.
        if (!signaled) return false;
        if (!manualReset) signaled = false;
        return true;
    }
    bool manualReset;
    bool signaled;
};

struct TSemaphore : TKObject {
    TSemaphore(std::int32_t initial, std::int32_t maximum) : TKObject(kSemaphore), count(initial), max(maximum) {}
    bool TryAcquire(std::uint32_t, bool&) override {
        if (count <= 0) return false;
        --count;
        return true;
    }
    std::int32_t count;
    std::int32_t max;
};

// A semaphore shared with other processes: its count lives in the system, so waiters poll it.
struct TNamedSemaphore : TKObject {
    TNamedSemaphore() : TKObject(kNamedSemaphore) {}
    ~TNamedSemaphore() override {
        // sem is null when opening failed; CreateSemaphore clears it so that SEM_FAILED is never
        // passed to sem_close.
        if (sem) sem_close(sem);
        // The creator removes the name when it closes its last handle; processes that still have it open keep
        // using it, later openers get a fresh one.
        if (created) sem_unlink(osName.c_str());
    }
    bool TryAcquire(std::uint32_t, bool&) override { return sem_trywait(sem) == 0; }
    bool NeedsPolling() const override { return true; }
    sem_t* sem = nullptr;
    std::string osName;
    std::int32_t max = 0;
    bool created = false;
};

struct TMutex;

// The mutexes a thread owns, so that they can be marked abandoned when it ends.
struct TOwnedMutexes {
    std::vector<std::weak_ptr<TMutex>> list;
    ~TOwnedMutexes();
};
thread_local TOwnedMutexes t_owned;

struct TMutex : TKObject, std::enable_shared_from_this<TMutex> {
    TMutex() : TKObject(kMutex) {}
    bool TryAcquire(std::uint32_t tid, bool& wasAbandoned) override {
        // A thread that already owns the mutex gets it again at once and must release it as many
        // times as it took it.
        if (owner == tid) {
            ++recursion;
            return true;
        }
        if (owner != 0) return false;
        owner = tid;
        recursion = 1;
        // Abandonment is reported to the next owner and then cleared, so later owners get an
        // ordinary result.
        wasAbandoned = abandoned;
        abandoned = false;
        auto& owned = t_owned.list;
        // ReleaseMutex does not touch this list, so it is pruned here once it holds 16 entries,
        // dropping mutexes that are gone or no longer owned by this thread. A mutex may be listed
        // twice without harm, since the destructor clears its owner at the first entry.
        if (owned.size() >= 16)
            std::erase_if(owned, [&](const std::weak_ptr<TMutex>& w) {
                auto m = w.lock();
                return !m || m->owner != tid;
            });
        owned.push_back(shared_from_this());
        return true;
    }
    std::uint32_t owner = 0;
    std::int32_t recursion = 0;
    bool abandoned = false;
};

// Runs when the thread ends. Mutexes it still owns become free and are marked abandoned, and their
// waiters are woken; without this they would wait for an owner that no longer exists.
TOwnedMutexes::~TOwnedMutexes() {
    std::uint32_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> g(K().m);
    for (auto& w : list)
        if (auto mtx = w.lock(); mtx && mtx->owner == me) {
            mtx->owner = 0;
            mtx->recursion = 0;
            mtx->abandoned = true;
            mtx->Notify();
        }
}

struct TTimer;

// Completion routines queued to one thread; they run during its alertable waits.
struct TApcQueue {
    struct TEntry {
        // Weak, so that a queued call does not keep a closed timer alive; RunApcs skips an entry
        // whose timer is gone.
        std::weak_ptr<TTimer> timer;
        // The timer's generation when the call was queued. Arming or cancelling raises the timer's
        // own number, which makes calls queued earlier stale.
        std::uint64_t generation;
    };
    std::deque<TEntry> calls;
    std::vector<std::weak_ptr<TTimer>> timers; // timers armed by this thread with a routine
    TWaiter* alertableWaiter = nullptr;
};

// Timers refer to this queue weakly, so when the thread ends the queue goes with it and later
// expiries queue nothing.
thread_local std::shared_ptr<TApcQueue> t_apc;

std::shared_ptr<TApcQueue> MyApcQueueLocked() {
    if (!t_apc) t_apc = std::make_shared<TApcQueue>();
    return t_apc;
}

struct TTimer : TKObject, std::enable_shared_from_this<TTimer> {
    explicit TTimer(bool manual) : TKObject(kTimer), manualReset(manual) {}
    // No thread runs in the background for timers: this is called with the kernel lock held from
    // waits that involve the timer, and it does nothing before the due time.
    void Update(TimePoint now) override {
        if (!armed || now < due) return;
        signaled = true;
        Notify();
        // At most one call is marked pending per timer; a periodic timer that expires again before
        // its routine has run does not add another.
        if (routine && !apcPending) {
            if (auto q = apcTarget.lock()) {
                q->calls.push_back({shared_from_this(), generation});
                apcPending = true;
                if (q->alertableWaiter) q->alertableWaiter->cv.notify_one();
            }
        }
        lastExpiry = GetSystemTimeAsFileTime();
        if (period > 0) {
            auto p = std::chrono::milliseconds(period);
            // Skips periods that passed unnoticed and keeps to the original rhythm. Due at 100 ms
            // with a period of 10 ms and looked at when the clock shows 135 ms, missed is 3 and
            // the next due time is 140 ms.
            auto missed = (now - due) / p;
            due += p * (missed + 1);
        } else {
            armed = false;
        }
    }
    std::optional<TimePoint> NextDue() const override {
        if (armed) return due;
        return {};
    }
    bool TryAcquire(std::uint32_t, bool&) override {
        if (!signaled) return false;
        if (!manualReset) signaled = false;
        return true;
    }
    bool manualReset;
    bool signaled = false;
    bool armed = false;
    TimePoint due{};
    std::int32_t period = 0;
    TTimerApcRoutine routine = nullptr;
    void* argument = nullptr;
    std::weak_ptr<TApcQueue> apcTarget;
    bool apcPending = false;
    std::uint64_t generation = 0;
    std::int64_t lastExpiry = 0;
};

struct TThreadObj : TKObject {
    TThreadObj() : TKObject(kThread) {}
    // Ending is permanent and taking the object changes nothing, so a finished thread satisfies
    // any number of waits.
    bool TryAcquire(std::uint32_t, bool&) override { return ended; }
    bool ended = false;
    std::uint32_t exitCode = 0;
};

// Finds or creates a named object. Returns null (with the last error set) for a name of another kind; sets
// ERROR_ALREADY_EXISTS when the name was there.
template <class Make>
THandle CreateNamedLocked(std::string_view name, TKObject::Kind kind, Make make) {
    TKernel& k = K();
    if (!name.empty()) {
        auto it = k.names.find(std::string(name));
        if (it != k.names.end()) {
            if (auto existing = it->second.lock()) {
                if (existing->kind != kind) {
                    t_lastError = ERROR_INVALID_HANDLE;
                    return NullHandle;
                }
                THandle h = AddHandleLocked(existing);
                t_lastError = ERROR_ALREADY_EXISTS;
                return h;
            }
            k.names.erase(it);
        }
    }
    std::shared_ptr<TKObject> obj = make();
    if (!obj) return NullHandle; // make set the error
    // make may have set ERROR_ALREADY_EXISTS for a semaphore that another process created, so its
    // code is kept and is the one the caller sees.
    std::uint32_t error = t_lastError;
    obj->name = std::string(name);
    if (!name.empty()) k.names[obj->name] = obj;
    THandle h = AddHandleLocked(std::move(obj));
    t_lastError = error;
    return h;
}

// Empties the queue, taking the lock anew for each entry. The fields are copied under the lock and
// the routine is called without it, because a routine may itself use these functions and the lock
// is not recursive.
void RunApcs(const std::shared_ptr<TApcQueue>& q) {
    for (;;) {
        TTimerApcRoutine routine;
        void* argument;
        std::int64_t when;
        {
            std::lock_guard<std::mutex> g(K().m);
            if (q->calls.empty()) return;
            TApcQueue::TEntry e = q->calls.front();
            q->calls.pop_front();
            auto t = e.timer.lock();
            if (!t) continue;
            t->apcPending = false;
            if (t->generation != e.generation || !t->routine) continue; // re-armed, cancelled or closed since
            routine = t->routine;
            argument = t->argument;
            when = t->lastExpiry;
        }
        // The expiry time is passed as its low and high 32-bit halves.
        routine(argument, static_cast<std::uint32_t>(when), static_cast<std::uint32_t>(when >> 32));
    }
}

// The heart of every wait: under the kernel lock, take the first signalled object, else sleep until something
// changes, the next timer is due, the time is up or (main thread) a call is sent.
std::uint32_t WaitImpl(std::span<const THandle> hs, std::uint32_t timeoutMs, bool alertable) {
    // A wait for nothing, without routines and without a time limit, could never end, so it is
    // refused along with too many handles.
    if (hs.size() > static_cast<std::size_t>(MAXIMUM_WAIT_OBJECTS) || (hs.empty() && !alertable && timeoutMs == INFINITE)) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    const TimePoint start = Clock::now();
    const TimePoint deadline = timeoutMs == INFINITE ? TimePoint::max() : start + std::chrono::milliseconds(timeoutMs);
    const std::uint32_t me = GetCurrentThreadId();
    // Lives on this stack frame. After the registration below, each return must call unregister
    // first, or objects would keep a pointer to a dead waiter.
    TWaiter w;
    TKernel& k = K();
    // Declared before the lock object, so it is destroyed after the lock has been released.
    detail::TMainWaitScope serving(k.m, w.cv);
    std::unique_lock<std::mutex> lk(k.m);

    std::vector<std::shared_ptr<TKObject>> objs;
    objs.reserve(hs.size());
    // Handles are resolved before the waiter is registered anywhere, so an invalid one can return
    // without cleaning up. The shared references keep the objects alive even if their handles are
    // closed during the wait.
    for (THandle h : hs) {
        auto o = FindLocked(h);
        if (!o) {
            t_lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
        objs.push_back(std::move(o));
    }
    std::shared_ptr<TApcQueue> apc = alertable ? MyApcQueueLocked() : nullptr;
    for (auto& o : objs) o->waiters.push_back(&w);
    // Removes one entry per listed object, which balances the registration even when the same
    // handle was passed twice.
    auto unregister = [&] {
        for (auto& o : objs) {
            auto& ws = o->waiters;
            for (auto it = ws.begin(); it != ws.end(); ++it)
                if (*it == &w) {
                    ws.erase(it);
                    break;
                }
        }
        if (apc && apc->alertableWaiter == &w) apc->alertableWaiter = nullptr;
    };

    // The order of a round decides what wins: timers are advanced, then queued routines run, then
    // objects are tried, then sent calls are served, and the time limit comes last. A timeout of
    // zero therefore still gets one full try.
    for (;;) {
        const TimePoint now = Clock::now();
        for (auto& o : objs) o->Update(now);
        if (apc) {
            // The thread's own timers are advanced although the wait does not list them; otherwise
            // their routines would not become due here. Entries of destroyed timers are dropped on
            // the way.
            auto& ts = apc->timers;
            for (auto it = ts.begin(); it != ts.end();) {
                if (auto t = it->lock()) {
                    t->Update(now);
                    ++it;
                } else {
                    it = ts.erase(it);
                }
            }
            if (!apc->calls.empty()) {
                // The waiter leaves the objects before the routines run, since this wait is over
                // and takes no object. The caller has to wait again if it still needs one.
                unregister();
                lk.unlock();
                RunApcs(apc);
                return WAIT_IO_COMPLETION;
            }
        }
        // The lowest index wins when several objects are signalled, and the result encodes it: the
        // third handle, if an abandoned mutex, gives WAIT_ABANDONED_0 + 2.
        for (std::size_t i = 0; i < objs.size(); ++i) {
            bool abandoned = false;
            if (objs[i]->TryAcquire(me, abandoned)) {
                unregister();
                return static_cast<std::uint32_t>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
            }
        }
        // The lock is released while sent calls run, since they may use kernel objects themselves.
        // The waiter stays registered, and the round starts again because the state may have
        // changed meanwhile.
        if (serving.Active() && detail::SendsPending()) {
            lk.unlock();
            processSent();
            lk.lock();
            continue;
        }
        if (now >= deadline) {
            unregister();
            return WAIT_TIMEOUT;
        }
        // The earliest of the deadline and the due times of the timers involved. Timers have no
        // thread to signal them, so the waiter must wake itself.
        TimePoint wake = deadline;
        bool poll = false;
        for (auto& o : objs) {
            if (auto d = o->NextDue(); d && *d < wake) wake = *d;
            poll = poll || o->NeedsPolling();
        }
        if (apc) {
            for (auto& wt : apc->timers)
                if (auto t = wt.lock())
                    if (auto d = t->NextDue(); d && *d < wake) wake = *d;
            // Set just for the sleep, so that another thread whose wait advances one of these
            // timers can wake this one to run the routine.
            apc->alertableWaiter = &w;
        }
        // Nobody here is notified when another process posts a shared semaphore, so the sleep is
        // capped at the poll interval.
        if (poll && now + PollInterval < wake) wake = now + PollInterval;
        // The greatest time point stands for no limit, so the plain wait is used instead of a
        // timed one.
        if (wake == TimePoint::max())
            w.cv.wait(lk);
        else
            w.cv.wait_until(lk, wake);
        if (apc) apc->alertableWaiter = nullptr;
    }
}

} // namespace

// ---- Errors

std::uint32_t GetLastError() { return t_lastError; }
void SetLastError(std::uint32_t code) { t_lastError = code; }

std::string SysErrorMessage(std::uint32_t code) {
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "No object of that name exists.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory is available.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_INVALID_NAME: return "The object name is invalid.";
    case ERROR_ALREADY_EXISTS: return "An object of that name already exists.";
    case ERROR_NOT_OWNER: return "The mutex is not owned by the calling thread.";
    case ERROR_TOO_MANY_POSTS: return "The semaphore cannot be released beyond its maximum count.";
    default:
        if (code > ERROR_ERRNO_BASE) return std::strerror(static_cast<int>(code - ERROR_ERRNO_BASE));
        return "Unknown error " + std::to_string(code) + ".";
    }
}

void RaiseLastOSError() { RaiseLastOSError(t_lastError); }

// A code of zero gives a general message without a number; otherwise the code goes both into the
// text and into the exception.
void RaiseLastOSError(std::uint32_t code) {
    if (code == 0) throw Rtl::EOSError("A call to an OS function failed");
    throw Rtl::EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + SysErrorMessage(code),
                        static_cast<int>(code));
}

// ---- Events

THandle CreateEvent(bool manualReset, bool initialState, std::string_view name) {
    std::lock_guard<std::mutex> g(K().m);
    t_lastError = ERROR_SUCCESS;
    return CreateNamedLocked(name, TKObject::kEvent,
                             [&] { return std::make_shared<TEvent>(manualReset, initialState); });
}

bool SetEvent(THandle event) {
    std::lock_guard<std::mutex> g(K().m);
    auto e = FindKindLocked<TEvent>(event, TKObject::kEvent);
    if (!e) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    e->signaled = true;
    // Notifying after the state change, still under the lock, means a waiter either sees the new
    // state in its scan or is already asleep and gets woken.
    e->Notify();
    return true;
}

bool ResetEvent(THandle event) {
    std::lock_guard<std::mutex> g(K().m);
    auto e = FindKindLocked<TEvent>(event, TKObject::kEvent);
    if (!e) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    e->signaled = false;
    return true;
}

// ---- Semaphores

THandle CreateSemaphore(std::int32_t initialCount, std::int32_t maximumCount, std::string_view name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return NullHandle;
    }
    std::lock_guard<std::mutex> g(K().m);
    t_lastError = ERROR_SUCCESS;
    // Without a name the count stays in this process and waiters are notified; with a name the
    // count is the system's.
    if (name.empty()) return AddHandleLocked(std::make_shared<TSemaphore>(initialCount, maximumCount));
    return CreateNamedLocked(name, TKObject::kNamedSemaphore, [&]() -> std::shared_ptr<TKObject> {
        // One system-wide name per semaphore name; "/" is the only character a system name may not contain.
        std::string osName = "/";
        for (char c : name) osName += (c == '/') ? '_' : c;
        // The length counts the leading slash. Too long a name is refused here, before the system
        // is asked.
        if (osName.size() > NAME_MAX - 4) {
            t_lastError = ERROR_INVALID_NAME;
            return nullptr;
        }
        auto s = std::make_shared<TNamedSemaphore>();
        s->osName = osName;
        s->max = maximumCount;
        // O_EXCL shows who made the semaphore: success marks this object as creator, which later
        // removes the name. If the name exists, it is opened as it stands, and the initial count
        // is not applied.
        s->sem = sem_open(osName.c_str(), O_CREAT | O_EXCL, 0600, static_cast<unsigned>(initialCount));
        if (s->sem != SEM_FAILED) {
            s->created = true;
            return s;
        }
        if (errno == EEXIST) {
            s->sem = sem_open(osName.c_str(), 0);
            if (s->sem != SEM_FAILED) {
                t_lastError = ERROR_ALREADY_EXISTS;
                return s;
            }
        }
        s->sem = nullptr;
        t_lastError = ErrnoToCode(errno);
        return nullptr;
    });
}

bool ReleaseSemaphore(THandle semaphore, std::int32_t count, std::int32_t* previousCount) {
    std::lock_guard<std::mutex> g(K().m);
    auto o = FindLocked(semaphore);
    if (!o || (o->kind != TKObject::kSemaphore && o->kind != TKObject::kNamedSemaphore)) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (count <= 0) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (o->kind == TKObject::kSemaphore) {
        auto s = std::static_pointer_cast<TSemaphore>(o);
        // Compared by subtraction, so a large count cannot overflow. With a maximum of 5 and a
        // count of 3, releasing 3 fails because 3 > 2, and the count stays as it was.
        if (count > s->max - s->count) {
            t_lastError = ERROR_TOO_MANY_POSTS;
            return false;
        }
        if (previousCount) *previousCount = s->count;
        s->count += count;
        s->Notify();
        return true;
    }
    auto s = std::static_pointer_cast<TNamedSemaphore>(o);
    int value = 0;
    if (sem_getvalue(s->sem, &value) != 0) {
        t_lastError = ErrnoToCode(errno);
        return false;
    }
    if (count > s->max - value) {
        t_lastError = ERROR_TOO_MANY_POSTS;
        return false;
    }
    if (previousCount) *previousCount = value;
    for (std::int32_t i = 0; i < count; ++i)
        if (sem_post(s->sem) != 0) {
            t_lastError = ErrnoToCode(errno);
            return false;
        }
    return true;
}

// ---- Mutexes

THandle CreateMutex(bool initialOwner, std::string_view name) {
    std::lock_guard<std::mutex> g(K().m);
    t_lastError = ERROR_SUCCESS;
    bool fresh = false;
    THandle h = CreateNamedLocked(name, TKObject::kMutex, [&] {
        fresh = true;
        return std::make_shared<TMutex>();
    });
    // Ownership is taken just for a mutex made by this call. If the name existed, the caller gets
    // a handle but not the mutex and must wait for it.
    if (h && initialOwner && fresh) {
        bool abandoned = false;
        std::uint32_t error = t_lastError;
        FindLocked(h)->TryAcquire(GetCurrentThreadId(), abandoned);
        t_lastError = error;
    }
    return h;
}

bool ReleaseMutex(THandle mutex) {
    std::lock_guard<std::mutex> g(K().m);
    auto m = FindKindLocked<TMutex>(mutex, TKObject::kMutex);
    if (!m) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // The owner is a thread, not a handle: a release from another thread fails and leaves the
    // mutex held.
    if (m->owner != GetCurrentThreadId()) {
        t_lastError = ERROR_NOT_OWNER;
        return false;
    }
    // Waiters are woken when the outermost hold ends; inner releases just count down.
    if (--m->recursion == 0) {
        m->owner = 0;
        m->Notify();
    }
    return true;
}

// ---- Waitable timers

THandle CreateWaitableTimer(bool manualReset, std::string_view name) {
    std::lock_guard<std::mutex> g(K().m);
    t_lastError = ERROR_SUCCESS;
    return CreateNamedLocked(name, TKObject::kTimer, [&] { return std::make_shared<TTimer>(manualReset); });
}

THandle OpenWaitableTimer(std::string_view name) {
    std::lock_guard<std::mutex> g(K().m);
    // Objects without a name are never entered in the map, so an empty name is reported as not
    // found.
    auto it = K().names.find(std::string(name));
    std::shared_ptr<TKObject> o = it == K().names.end() ? nullptr : it->second.lock();
    if (!o) {
        t_lastError = ERROR_FILE_NOT_FOUND;
        return NullHandle;
    }
    if (o->kind != TKObject::kTimer) {
        t_lastError = ERROR_INVALID_HANDLE;
        return NullHandle;
    }
    t_lastError = ERROR_SUCCESS;
    return AddHandleLocked(o);
}

bool SetWaitableTimer(THandle timer, std::int64_t dueTime, std::int32_t periodMs, TTimerApcRoutine routine,
                      void* argument, bool resume) {
    if (periodMs < 0) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::lock_guard<std::mutex> g(K().m);
    auto t = FindKindLocked<TTimer>(timer, TKObject::kTimer);
    if (!t) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    const TimePoint now = Clock::now();
    // A negative due time is relative and a positive one is absolute file time, both in units of
    // 100 ns. -10'000'000 means one second from now, and an absolute time already past becomes due
    // at once.
    std::int64_t delta = dueTime < 0 ? -dueTime : dueTime - GetSystemTimeAsFileTime();
    if (delta < 0) delta = 0;
    t->due = now + std::chrono::duration_cast<Clock::duration>(Ticks100ns(delta));
    t->armed = true;
    t->signaled = false;
    t->period = periodMs;
    t->routine = routine;
    t->argument = argument;
    // Calls queued under the previous setting now carry an old generation and are dropped;
    // clearing the pending mark lets the new setting queue its own.
    ++t->generation;
    t->apcPending = false;
    t->apcTarget.reset();
    if (routine) {
        // The routine belongs to the thread that arms the timer and runs in that thread's
        // alertable waits. Arming again from the same thread keeps a single entry in its list.
        auto q = MyApcQueueLocked();
        t->apcTarget = q;
        bool listed = false;
        for (auto& w : q->timers) listed = listed || w.lock() == t;
        if (!listed) q->timers.push_back(t);
    }
    t->Notify(); // waiters compute their wake-up time again
    return true;
}

bool CancelWaitableTimer(THandle timer) {
    std::lock_guard<std::mutex> g(K().m);
    auto t = FindKindLocked<TTimer>(timer, TKObject::kTimer);
    if (!t) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // Stops future expiries and invalidates queued calls but leaves the signalled state alone: a
    // timer that has already expired still satisfies a wait.
    t->armed = false;
    ++t->generation;
    return true;
}

// ---- Handles

bool CloseHandle(THandle handle) {
    std::shared_ptr<TKObject> dying; // destroyed after the lock is left
    std::lock_guard<std::mutex> g(K().m);
    auto it = K().handles.find(handle);
    if (it == K().handles.end()) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    dying = std::move(it->second);
    K().handles.erase(it);
    // A count of one means that no other handle and no running wait holds the timer. While others
    // do, closing this handle leaves it armed.
    if (dying->kind == TKObject::kTimer && dying.use_count() == 1) {
        auto t = std::static_pointer_cast<TTimer>(dying);
        t->armed = false;
        ++t->generation;
    }
    return true;
}

bool IsHandleValid(THandle handle) {
    std::lock_guard<std::mutex> g(K().m);
    return K().handles.count(handle) != 0;
}

// ---- Waits

std::uint32_t WaitForSingleObject(THandle handle, std::uint32_t timeoutMs) {
    return WaitForSingleObjectEx(handle, timeoutMs, false);
}

std::uint32_t WaitForSingleObjectEx(THandle handle, std::uint32_t timeoutMs, bool alertable) {
    // A shared semaphore waited for alone by a worker blocks in the system instead of polling.
    if (!alertable && !isMainThread()) {
        // Holding the object keeps the system semaphore open during the blocking call, which runs
        // without the kernel lock, even if another thread closes the handle.
        std::shared_ptr<TNamedSemaphore> s;
        {
            std::lock_guard<std::mutex> g(K().m);
            s = FindKindLocked<TNamedSemaphore>(handle, TKObject::kNamedSemaphore);
        }
        if (s) {
            int rc;
            if (timeoutMs == INFINITE) {
                // A signal handler may interrupt the call; the wait is then simply repeated.
                while ((rc = sem_wait(s->sem)) != 0 && errno == EINTR) {}
            } else {
                timespec ts;
                clock_gettime(CLOCK_MONOTONIC, &ts);
                ts.tv_sec += timeoutMs / 1000;
                ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1'000'000L;
                // Carries into the seconds, as tv_nsec must stay below one second. 1500 ms added
                // to 700,000,000 ns gives 1,200,000,000, which becomes one more second and
                // 200,000,000 ns.
                if (ts.tv_nsec >= 1'000'000'000L) {
                    ts.tv_sec += 1;
                    ts.tv_nsec -= 1'000'000'000L;
                }
                // The end time is absolute, so repeating the call after an interruption does not
                // lengthen the wait.
                while ((rc = sem_clockwait(s->sem, CLOCK_MONOTONIC, &ts)) != 0 && errno == EINTR) {}
            }
            if (rc == 0) return WAIT_OBJECT_0;
            if (errno == ETIMEDOUT) return WAIT_TIMEOUT;
            t_lastError = ErrnoToCode(errno);
            return WAIT_FAILED;
        }
    }
    return WaitImpl(std::span<const THandle>(&handle, 1), timeoutMs, alertable);
}

std::uint32_t WaitForAnyObject(std::span<const THandle> handles, std::uint32_t timeoutMs, bool alertable) {
    if (handles.empty()) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    return WaitImpl(handles, timeoutMs, alertable);
}

std::uint32_t SleepEx(std::uint32_t timeoutMs, bool alertable) {
    if (!alertable) {
        Sleep(timeoutMs);
        return 0;
    }
    // Waits on no objects, so it ends by the time limit or by queued routines. The first is
    // reported as 0 and the second as WAIT_IO_COMPLETION.
    std::uint32_t r = WaitImpl({}, timeoutMs, true);
    return r == WAIT_TIMEOUT ? 0 : r;
}

void Sleep(std::uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Threads and time

std::uint32_t GetCurrentThreadId() {
    // Asked once per thread and then cached. The system's thread ids are never 0, which lets a
    // mutex use owner 0 for free.
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(gettid());
    return id;
}

bool GetExitCodeThread(THandle thread, std::uint32_t& exitCode) {
    std::lock_guard<std::mutex> g(K().m);
    auto t = FindKindLocked<TThreadObj>(thread, TKObject::kThread);
    if (!t) {
        t_lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // STILL_ACTIVE stands for a running thread, so a thread that ends with that same value as its
    // exit code looks as if it were still running.
    exitCode = t->ended ? t->exitCode : STILL_ACTIVE;
    return true;
}

std::uint64_t GetTickCount64() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// Keeps the low 32 bits, which wrap to 0 after about 49.7 days; unsigned subtraction still gives
// the right interval across one wrap.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

std::int64_t GetSystemTimeAsFileTime() {
    constexpr std::int64_t UnixEpochAsFileTime = 116444736000000000LL;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<Ticks100ns>(since).count() + UnixEpochAsFileTime;
}

bool QueryPerformanceCounter(std::int64_t& count) {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        t_lastError = ErrnoToCode(errno);
        return false;
    }
    // Counts nanoseconds, which must agree with the frequency reported below.
    count = static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
    return true;
}

bool QueryPerformanceFrequency(std::int64_t& frequency) {
    frequency = 1'000'000'000LL;
    return true;
}

std::uint32_t timeGetTime() { return GetTickCount(); }

namespace detail {

// The thread's own reference to its object, independent of the handle: the handle may be closed
// while the thread still runs, and ThreadEnded still has something to mark.
struct TThreadObjectRef {
    std::shared_ptr<TThreadObj> obj;
};

THandle CreateThreadHandle(TThreadObjectRef*& ref) {
    std::lock_guard<std::mutex> g(K().m);
    auto obj = std::make_shared<TThreadObj>();
    ref = new TThreadObjectRef{obj};
    return AddHandleLocked(obj);
}

// Call once per reference, as it deletes it. The flag and the exit code change under one lock, so
// GetExitCodeThread never sees one without the other.
void ThreadEnded(TThreadObjectRef* ref, std::uint32_t exitCode) {
    {
        std::lock_guard<std::mutex> g(K().m);
        ref->obj->ended = true;
        ref->obj->exitCode = exitCode;
        ref->obj->Notify();
    }
    delete ref;
}

} // namespace detail

} // namespace Core
