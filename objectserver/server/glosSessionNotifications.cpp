/*
 * Queues notifications for one session until the client fetches them, and builds status and cookie
 * listings for sessions. Enqueue accepts a notification only while the session is valid and the
 * queue is listening; FetchNotifications then packs all pending ones into one IFF reply and
 * empties the queue. Stopping or resetting also empties it, so nothing is pending while it is not
 * listening. The functions in glosSession read the cookie, heartbeat and notification objects
 * through their own locking calls.
 */
#include "objectserver/server/glosSessionNotifications.h"

#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/glosError.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/DateTimeFormat.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

using namespace BaseRuntime;

namespace Vantor4 {

TglosNotificationQueue::TglosNotificationQueue(std::string sessionID, std::function<bool()> sessionValid)
    : FSessionID(std::move(sessionID)), FSessionValid(std::move(sessionValid)),
      FQueue(CotcInterfaceHash::CreateInstance()), FWhenLastFetch(CotcDateTime::CreateInstance())
{
}

Rtl::Intf<IpirnNotificationCommands> TglosNotificationQueue::NewNotificationCommands()
{
    return CopirnNotificationCommands::CreateInstance(SessionValid() ? FSessionID : std::string(NoSession));
}

bool TglosNotificationQueue::Enqueue(IpirnNotification* notification)
{
    // The validity callback runs before the lock is taken, so it may itself query this queue
    // without blocking.
    if (!notification || !SessionValid())
        return false;
    std::unique_lock lock(FLock);
    if (!FListening)
        return false;
    char key[9];
    // The count works as a sequence number because entries leave only all at once; removing single
    // ones would let a new key overwrite a pending entry. Eight padded hex digits make text order
    // equal arrival order: the tenth is 0000000A and sorts after 00000009, whereas unpadded "10"
    // would sort before "2".
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(FQueue->GetCount() + 1));
    // The queue keeps its own copy: the sender's factory reuses its record for the next event.
    FQueue->SetValue(key, CopirnNotification::Copy(notification).get());
    return true;
}

// Works the same whether or not the queue is listening; with nothing pending the reply has no
// chunks, and the fetch time is still recorded.
Rtl::Intf<ItcIFF> TglosNotificationQueue::FetchNotifications()
{
    auto reply = CotcIFF::CreateInstance(pirnHeaders::IFF_CATNOTIFY);
    std::unique_lock lock(FLock);
    // Declared after the lock, so it is destroyed first and clears the queue while the lock is
    // still held. It also runs when building the reply throws, in which case the pending
    // notifications are dropped rather than sent again.
    struct TCleanUp {
        TglosNotificationQueue* Queue;
        ~TCleanUp()
        {
            Queue->FQueue->Clear();
            Queue->FWhenLastFetch->SetAsDateTime(Rtl::Now());
        }
    } cleanUp{this};
    TtcStringArray keys;
    FQueue->GetKeys(keys);
    // Sorting restores arrival order, whatever order the map returns its keys in.
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys)
        if (auto notification = Rtl::Supports<IpirnNotification>(FQueue->GetValue(key).get()))
            reply->SetNextChunk(notification->AsIFF().get());
    return reply;
}

std::int32_t TglosNotificationQueue::GetPendingCount()
{
    std::shared_lock lock(FLock);
    return FQueue->GetCount();
}

bool TglosNotificationQueue::IsListening()
{
    std::shared_lock lock(FLock);
    return FListening;
}

Rtl::Intf<ItcDateTime> TglosNotificationQueue::GetWhenLastFetch()
{
    std::shared_lock lock(FLock);
    // Hands out a copy, since a later fetch changes the member under the lock, which the caller
    // does not hold.
    auto copy = CotcDateTime::CreateInstance();
    copy->Assign(FWhenLastFetch.get());
    return copy;
}

void TglosNotificationQueue::StartListening()
{
    std::unique_lock lock(FLock);
    FListening = true;
}

// Drops what is pending but keeps the time of the last fetch, which Reset forgets as well.
void TglosNotificationQueue::StopListening()
{
    std::unique_lock lock(FLock);
    FListening = false;
    FQueue->Clear();
}

void TglosNotificationQueue::Reset()
{
    std::unique_lock lock(FLock);
    FListening = false;
    FQueue->Clear();
    FWhenLastFetch = CotcDateTime::CreateInstance();
}

// Reads the members directly instead of calling IsListening or GetPendingCount, which would take
// the same non-recursive lock a second time. The fetch time is empty text until the first fetch.
std::string TglosNotificationQueue::GetStatusXML()
{
    std::shared_lock lock(FLock);
    std::string when = FWhenLastFetch->HasValue() ? tcTime::DateTimeToISO8601(FWhenLastFetch->AsDateTime(), true)
                                                     : std::string();
    return tcXML::BuildXMLNode("Notifications", tcXML::BuildXMLBoolean("IsListening", FListening) +
                                                    tcXML::BuildXMLInt("PendingCount", FQueue->GetCount()) +
                                                    tcXML::BuildXMLStr("WhenLastFetch", when));
}

namespace glosSession {

// A null notifications, cookies or heartbeat leaves its part out. Each part locks for itself, so
// the result is not a snapshot of one single moment.
std::string StatusXML(bool isValid, const std::string& sessionID, TglosNotificationQueue* notifications,
                      IglosSessionCookies* cookies, TglosSessionHeartbeat* heartbeat, std::int64_t sequenceNumber,
                      Rtl::TDateTime whenCreated)
{
    std::string xml = tcXML::BuildXMLBoolean("IsValid", isValid) + tcXML::BuildXMLStr("ID", sessionID);
    if (notifications)
        xml += notifications->GetStatusXML();
    if (cookies) {
        TtcStringArray names, values;
        cookies->ReadAllCookies(names, values);
        for (std::int32_t i = 0; i < names.Length(); ++i)
            xml += tcXML::BuildXMLNode("SessionCookie",
                                       tcXML::BuildXMLStr("key", names[i]) + tcXML::BuildXMLStr("value", values[i]));
    }
    if (heartbeat)
        xml += heartbeat->GetStatusXML();
    xml += tcXML::BuildXMLInt("SequenceNumber", sequenceNumber);
    xml += tcXML::BuildXMLStr("WhenCreated", tcTime::DateTimeToISO8601(whenCreated, true));
    return tcXML::BuildXMLNode("Session", xml);
}

// Fills three arrays aligned by index, repeating the session ID for each cookie: session A with
// two cookies and B with one give the IDs A, A, B. A session without cookies adds nothing. Each
// holder needs a Cookies object, as it is used without a null test.
Rtl::Intf<ItcError> FetchAllCookies(const std::vector<TglosCookieHolder>& sessions, TtcStringArray& sessionIDs,
                                    TtcStringArray& names, TtcStringArray& values)
{
    sessionIDs = TtcStringArray();
    names = TtcStringArray();
    values = TtcStringArray();
    for (const auto& session : sessions) {
        TtcStringArray sessionNames, sessionValues;
        session.Cookies->ReadAllCookies(sessionNames, sessionValues);
        for (std::int32_t i = 0; i < sessionNames.Length(); ++i) {
            tcUtil::Append(sessionIDs, session.SessionID);
            tcUtil::Append(names, sessionNames[i]);
            tcUtil::Append(values, sessionValues[i]);
        }
    }
    return CoglosError::CreateInstance(S_GLOS_CookieRead);
}

// The output order here is IDs, values, names, unlike FetchAllCookies; all three have the same
// type, so the compiler does not notice a swap. The result is S_GLOS_CookieRead even when no
// session has the cookie and the arrays are empty.
Rtl::Intf<ItcError> FetchCookieOfAllSessions(const std::vector<TglosCookieHolder>& sessions, const std::string& name,
                                             TtcStringArray& sessionIDs, TtcStringArray& values, TtcStringArray& names)
{
    sessionIDs = TtcStringArray();
    names = TtcStringArray();
    values = TtcStringArray();
    for (const auto& session : sessions) {
        std::string value;
        auto read = session.Cookies->ReadCookie(name, value);
        // Skips sessions whose read failed, so an existing cookie with an empty value is still
        // listed while a missing one is not.
        if (read->GetSeverity() <= esInformational) {
            tcUtil::Append(sessionIDs, session.SessionID);
            tcUtil::Append(values, value);
            tcUtil::Append(names, name);
        }
    }
    return CoglosError::CreateInstance(S_GLOS_CookieRead);
}

} // namespace glosSession
} // namespace Vantor4
