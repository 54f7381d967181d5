/*
 * Tracks how long a session has been silent and asks its bound thread to end once the time-out is
 * exceeded. Start binds a thread and begins the count, Ping restarts the count, and ExpireIfDue,
 * called repeatedly from outside, does the ending. Times are whole milliseconds on the scale of
 * NowMs, and a shared lock lets readers run side by side while changes are exclusive.
 */
#include "objectserver/server/glosSessionHeartbeat.h"

#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/DateTimeFormat.h"

#include <cmath>
#include <cstdio>
#include <mutex>

using namespace BaseRuntime;

namespace Vantor4 {

namespace glosHeartbeat {
// Splits the span by division and remainder: 90061001 ms gives "1 d 01:01:01.001", and -1500 ms
// gives "-0 d 00:00:01.500".
std::string HumanReadable(std::int64_t ms)
{
    const bool negative = ms < 0;
    if (negative)
        ms = -ms;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld d %02d:%02d:%02d.%03d", negative ? "-" : "",
                  static_cast<long long>(ms / 86400000), static_cast<int>(ms / 3600000 % 24),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}
} // namespace glosHeartbeat

std::int64_t TglosSessionHeartbeat::NowMs()
{
    return static_cast<std::int64_t>(std::llround(Rtl::Now() * 86400000.0));
}

TglosSessionHeartbeat::TglosSessionHeartbeat() : FLastPing(NowMs()) {}

// Takes the exclusive lock, so once this returns the former thread is no longer asked to
// terminate.
void TglosSessionHeartbeat::Stop()
{
    std::unique_lock lock(FLock);
    FEnabled = false;
    FThread = nullptr;
}

void TglosSessionHeartbeat::Start(IglosBoundThread* thread) { StartWithTimeout(thread, DefaultTimeoutMs); }

// Sets all four fields under one lock, so a check cannot pair the new thread with the old ping
// time. A null thread gives an enabled heartbeat that does not expire.
void TglosSessionHeartbeat::StartWithTimeout(IglosBoundThread* thread, std::int64_t timeoutMs)
{
    std::unique_lock lock(FLock);
    FThread = thread;
    FLastPing = NowMs();
    FTimeout = timeoutMs;
    FEnabled = true;
}

// Moves only the time: after an expiry it does not bind the thread again, which takes a new start.
void TglosSessionHeartbeat::Ping()
{
    std::unique_lock lock(FLock);
    FLastPing = NowMs();
}

bool TglosSessionHeartbeat::IsEnabled()
{
    std::shared_lock lock(FLock);
    return FEnabled;
}

std::int64_t TglosSessionHeartbeat::GetTimeout()
{
    std::shared_lock lock(FLock);
    return FTimeout;
}

std::int64_t TglosSessionHeartbeat::GetLastPing()
{
    std::shared_lock lock(FLock);
    return FLastPing;
}

bool TglosSessionHeartbeat::IsExpired(std::int64_t nowMs)
{
    std::shared_lock lock(FLock);
    // The limit itself still counts as alive: with a time-out of 600000, 600000 ms of silence is
    // not expired and 600001 is.
    return FEnabled && FThread && nowMs - FLastPing > FTimeout;
}

bool TglosSessionHeartbeat::ExpireIfDue(std::int64_t nowMs)
{
    // Tests under the shared lock first, so the usual case of nothing due does not hold up other
    // readers.
    if (!IsExpired(nowMs))
        return false;
    std::unique_lock lock(FLock);
    // Checked again: a ping or a stop may have come between the two locks.
    if (!(FEnabled && FThread && nowMs - FLastPing > FTimeout))
        return false;
    // Runs under the exclusive lock, so Terminate must not call back into this heartbeat on the
    // same thread.
    FThread->Terminate();
    FThread = nullptr;
    return true;
}

std::string TglosSessionHeartbeat::GetStatusXML(std::int64_t nowMs)
{
    std::shared_lock lock(FLock);
    std::string xml = tcXML::BuildXMLBoolean("enabled", FEnabled);
    if (FEnabled) {
        xml += tcXML::BuildXMLInt("timeout", FTimeout);
        const std::string when = tcTime::DateTimeToISO8601(static_cast<double>(FLastPing) / 86400000.0, true);
        // The span can be negative when a ping arrives after nowMs was taken but before the lock
        // was held.
        xml += tcXML::BuildXMLNode("LastPing", tcXML::BuildXMLStr("when", when) +
                                                   tcXML::BuildXMLInt("milliseconds", nowMs - FLastPing) +
                                                   tcXML::BuildXMLStr("HumanReadable",
                                                                      glosHeartbeat::HumanReadable(nowMs - FLastPing)));
    }
    return tcXML::BuildXMLNode("SessionHeartbeat", xml);
}

} // namespace Vantor4
