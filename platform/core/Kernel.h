#pragma once
// Waitable objects of our own, reached through integer handles: events, counting semaphores (named ones are
// shared with other processes through sem_open), mutexes that report when their owner thread died, waitable
// timers with completion routines, and thread handles. One wait can watch up to 64 of them and returns the
// index of the first one that is signalled. On the main thread every wait keeps running the calls that other
// threads send to it (see MainLoop.h), so a worker waiting for the main thread never deadlocks against it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Core {

using THandle = std::uint32_t;
inline constexpr THandle NullHandle = 0;

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0x00;
inline constexpr std::uint32_t WAIT_ABANDONED_0 = 0x80;
inline constexpr std::uint32_t WAIT_IO_COMPLETION = 0xC0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 0x102;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr int MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr std::uint32_t STILL_ACTIVE = 259;

// The four outcomes of a wait as the synchronisation classes report them.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Error codes kept per thread (GetLastError). The numbers are those that callers test for.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_NOT_OWNER = 288;
inline constexpr std::uint32_t ERROR_TOO_MANY_POSTS = 298;
// Codes above this base carry an errno value of a failed system call.
inline constexpr std::uint32_t ERROR_ERRNO_BASE = 0x20000000u;

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// The text of an error code.
std::string SysErrorMessage(std::uint32_t code);
// Raises Rtl::EOSError "System Error.  Code: <code>.\n<text>" for the thread's last error (or the one given);
// "A call to an OS function failed" when the last error is 0.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(std::uint32_t code);

// ---- Objects. Every creator returns NullHandle on failure and sets the last error. An object with a name is
// shared by everyone in the process who opens that name; creating an existing name opens it and sets
// ERROR_ALREADY_EXISTS. Names of different kinds of object share one namespace (ERROR_INVALID_HANDLE when a
// name belongs to another kind).

THandle CreateEvent(bool manualReset, bool initialState, std::string_view name = {});
bool SetEvent(THandle event);
bool ResetEvent(THandle event);

// A named semaphore is shared with other processes of the same user (sem_open); the maximum count is then
// enforced by this process only.
THandle CreateSemaphore(std::int32_t initialCount, std::int32_t maximumCount, std::string_view name = {});
// Adds `count` units; fails with ERROR_TOO_MANY_POSTS beyond the maximum (nothing is added then).
bool ReleaseSemaphore(THandle semaphore, std::int32_t count, std::int32_t* previousCount = nullptr);

// A mutex is re-entrant for its owner. When the owner thread ends without releasing it, the next wait that gets
// it reports it as abandoned (WAIT_ABANDONED_0 + index) and owns it.
THandle CreateMutex(bool initialOwner, std::string_view name = {});
bool ReleaseMutex(THandle mutex);

// Waitable timers: a manual-reset timer stays signalled until it is armed again; a synchronisation timer wakes
// one waiter per expiry.
using TTimerApcRoutine = void (*)(void* argument, std::uint32_t timerLowValue, std::uint32_t timerHighValue);
THandle CreateWaitableTimer(bool manualReset, std::string_view name = {});
// Opens an existing named timer; NullHandle with ERROR_FILE_NOT_FOUND when there is none.
THandle OpenWaitableTimer(std::string_view name);
// Arms the timer: dueTime in 100-ns units, positive = absolute UTC file time, negative = relative to now;
// periodMs 0 for one expiry. With a completion routine, each expiry queues a call of it to the calling thread,
// which runs it during its next alertable wait (one call at a time per timer: expiries missed meanwhile are
// merged). resume (wake a suspended computer) is accepted and ignored.
bool SetWaitableTimer(THandle timer, std::int64_t dueTime, std::int32_t periodMs, TTimerApcRoutine routine,
                      void* argument, bool resume);
bool CancelWaitableTimer(THandle timer);

bool CloseHandle(THandle handle);
// Whether a handle is open (for checks in tests and assertions).
bool IsHandleValid(THandle handle);

// ---- Waits. Results: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i (a mutex whose owner died), WAIT_TIMEOUT,
// WAIT_IO_COMPLETION (alertable waits: queued completion routines ran), WAIT_FAILED (last error set; an invalid
// handle in the set gives ERROR_INVALID_HANDLE). When several objects are signalled the lowest index wins.
std::uint32_t WaitForSingleObject(THandle handle, std::uint32_t timeoutMs);
std::uint32_t WaitForSingleObjectEx(THandle handle, std::uint32_t timeoutMs, bool alertable);
// Waits until any one of the handles is signalled (at most MAXIMUM_WAIT_OBJECTS of them).
std::uint32_t WaitForAnyObject(std::span<const THandle> handles, std::uint32_t timeoutMs, bool alertable = false);
// Sleeps; when alertable, returns WAIT_IO_COMPLETION as soon as queued completion routines ran, else 0.
std::uint32_t SleepEx(std::uint32_t timeoutMs, bool alertable);
void Sleep(std::uint32_t ms);

// ---- Threads and time.
std::uint32_t GetCurrentThreadId(); // the system's thread id
// Exit code of a thread handle: STILL_ACTIVE while it runs.
bool GetExitCodeThread(THandle thread, std::uint32_t& exitCode);
std::uint32_t GetTickCount(); // milliseconds of a monotonic clock, wrapping at 2^32
std::uint64_t GetTickCount64();
std::int64_t GetSystemTimeAsFileTime(); // 100-ns units since 1601-01-01 UTC
bool QueryPerformanceCounter(std::int64_t& count);
bool QueryPerformanceFrequency(std::int64_t& frequency);
std::uint32_t timeGetTime(); // the millisecond counter of the multimedia timer (32 bits, wraps)

namespace detail {
// Thread handles: the thread class creates one per thread and marks it ended from the thread's last step.
struct TThreadObjectRef;
THandle CreateThreadHandle(TThreadObjectRef*& ref);
void ThreadEnded(TThreadObjectRef* ref, std::uint32_t exitCode); // also drops `ref`
} // namespace detail

} // namespace Core
