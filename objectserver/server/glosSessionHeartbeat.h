#pragma once
// The heartbeat of one session: once started with a time-out, a client that neither pings nor sends a command
// for longer than the time-out has its connection stopped by the session manager's housekeeping.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <shared_mutex>
#include <string>

namespace Vantor4 {

// What a heartbeat stops when it expires: the connection's thread.
class IglosBoundThread {
public:
    virtual ~IglosBoundThread() = default;
    // Asks the thread to end; returns at once.
    virtual void Terminate() = 0;
};

struct IglosSessionHeartbeat : Rtl::IInterface {
    TN_INTERFACE(IglosSessionHeartbeat, "{13A5BABC-C629-4E1F-AE68-72933908D88D}");
    // Disabled, bound thread forgotten.
    virtual void Stop() = 0;
    // StartWithTimeout with DefaultTimeoutMs.
    virtual void Start(IglosBoundThread* thread) = 0;
    virtual void StartWithTimeout(IglosBoundThread* thread, std::int64_t timeoutMs) = 0;
    virtual void Ping() = 0;
    virtual bool IsEnabled() = 0;
    virtual std::int64_t GetTimeout() = 0;
};

class TglosSessionHeartbeat : public Rtl::TInterfacedObject, public IglosSessionHeartbeat {
    TN_CLASS(TglosSessionHeartbeat, Rtl::TInterfacedObject, IglosSessionHeartbeat)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr std::int64_t DefaultTimeoutMs = 600000;

    TglosSessionHeartbeat();

    void Stop() override;
    void Start(IglosBoundThread* thread) override;
    void StartWithTimeout(IglosBoundThread* thread, std::int64_t timeoutMs) override;
    void Ping() override;
    bool IsEnabled() override;
    std::int64_t GetTimeout() override;

    // The current date-time as a count of milliseconds (days since 30 December 1899 times 86,400,000, rounded).
    static std::int64_t NowMs();
    std::int64_t GetLastPing();
    // Enabled, a thread bound and more than the time-out since the last ping.
    bool IsExpired(std::int64_t nowMs);
    // When expired at NowMs: asks the bound thread to terminate and forgets it (the heartbeat stays enabled and
    // never expires again). True when it expired.
    bool ExpireIfDue(std::int64_t nowMs);
    bool ExpireIfDue() { return ExpireIfDue(NowMs()); }
    // "SessionHeartbeat": enabled, then, only when enabled, timeout and LastPing (when, milliseconds, HumanReadable).
    std::string GetStatusXML(std::int64_t nowMs);
    std::string GetStatusXML() { return GetStatusXML(NowMs()); }

private:
    std::shared_mutex FLock;
    bool FEnabled = false;
    IglosBoundThread* FThread = nullptr;
    std::int64_t FLastPing;
    std::int64_t FTimeout = 0;
};

namespace glosHeartbeat {
// "%d d %02d:%02d:%02d.%03d": days, hours, minutes, seconds and milliseconds of a span.
std::string HumanReadable(std::int64_t ms);
} // namespace glosHeartbeat

} // namespace Vantor4
