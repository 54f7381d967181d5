/*
 * Checks the state kept for a session: its cookies, its heartbeat, its queue of notifications, the
 * XML that describes them together, and the error records they answer with. Cookie calls report
 * their outcome as a record, which ExpectRecord compares. The heartbeat is driven with times
 * passed in by the test, so expiry is checked without waiting. The queue takes notifications only
 * while it listens and its session is valid, and a fetch hands over what has gathered and empties
 * it.
 */
#include "objectserver/server/glosError.h"
#include "objectserver/server/glosSessionCookies.h"
#include "objectserver/server/glosSessionHeartbeat.h"
#include "objectserver/server/glosSessionNotifications.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace BaseRuntime;
using namespace Vantor4;

namespace {

Rtl::Intf<IglosSessionCookies> NewCookies()
{
    return Rtl::Intf<IglosSessionCookies>(static_cast<IglosSessionCookies*>(Rtl::New<TglosSessionCookies>()));
}

// An empty id demands a record without an ID, but an empty message means that the message is not
// compared. The first assertion leaves this helper only, not the test that called it.
void ExpectRecord(const Rtl::Intf<ItcError>& record, const char* identifier, TerrSeverity severity,
                  const std::string& id = "", const std::string& message = "")
{
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetFacility(), "GLOS");
    EXPECT_EQ(record->GetIdentifier(), identifier);
    EXPECT_EQ(record->GetSeverity(), severity);
    EXPECT_EQ(record->GetID(), id);
    if (!message.empty()) {
        EXPECT_EQ(record->GetMessage(), message);
    }
}

// Stands in for the connection thread and counts how often it is told to end, so a second expiry
// would show.
struct TThread : IglosBoundThread {
    std::atomic<int> Terminated{0};
    void Terminate() override { ++Terminated; }
};

} // namespace

TEST(SessionCookies, OwnedCookiesNeedTheirKey)
{
    auto cookies = NewCookies();
    ExpectRecord(cookies->CreateOwnedCookie("Connection.Binding.IP", "127.0.0.1", "conn"), "COOKIECREATED", esSuccess,
                 "Connection.Binding.IP", "new cookie created");
    // Calls without a key are refused on an owned cookie, and so is a wrong key further down;
    // "conn" is both the owner and the key.
    ExpectRecord(cookies->UpdateCookie("Connection.Binding.IP", "x"), "NOTAUTHORIZED", esError, "Connection.Binding.IP",
                 "unauthorized operation: no permission to modify cookie");
    ExpectRecord(cookies->DeleteCookie("Connection.Binding.IP"), "NOTAUTHORIZED", esError, "Connection.Binding.IP",
                 "unauthorized operation: no permission to delete this cookie");
    ExpectRecord(cookies->DeleteOwnedCookie("Connection.Binding.IP", "other"), "NOTAUTHORIZED", esError,
                 "Connection.Binding.IP");
    ExpectRecord(cookies->CreateCookie("plain", "1"), "COOKIECREATED", esSuccess, "plain");
    // Success here covers only unowned cookies. In spite of the message, the owned one is still
    // readable below, while "plain" is gone.
    ExpectRecord(cookies->ClearAllCookies(), "COOKIESCLEARED", esSuccess, "", "all cookies destroyed");
    std::string value;
    ExpectRecord(cookies->ReadCookie("Connection.Binding.IP", value), "COOKIEREAD", esSuccess, "Connection.Binding.IP");
    EXPECT_EQ(value, "127.0.0.1");
    // A failed read empties the output, so the value of the previous read does not linger.
    ExpectRecord(cookies->ReadCookie("plain", value), "NOCOOKIE", esError, "plain");
    EXPECT_EQ(value, "");

    // The right key updates and keeps the owner.
    ExpectRecord(cookies->UpdateOwnedCookie("Connection.Binding.IP", "10.0.0.1", "conn"), "COOKIEUPDATED", esSuccess,
                 "Connection.Binding.IP");
    ExpectRecord(cookies->UpdateCookie("Connection.Binding.IP", "y"), "NOTAUTHORIZED", esError, "Connection.Binding.IP");
    ExpectRecord(cookies->ClearAllCookiesOfOwner("conn"), "COOKIESCLEARED", esSuccess);
    ExpectRecord(cookies->ReadCookie("Connection.Binding.IP", value), "NOCOOKIE", esError, "Connection.Binding.IP");
}

TEST(SessionCookies, UnownedCookiesStayUnowned)
{
    auto cookies = NewCookies();
    cookies->CreateCookie("a", "1");
    // A key given for an unowned cookie is accepted but does not claim it: the update without a
    // key that follows still succeeds.
    ExpectRecord(cookies->UpdateOwnedCookie("a", "2", "key"), "COOKIEUPDATED", esSuccess, "a");
    ExpectRecord(cookies->UpdateCookie("a", "3"), "COOKIEUPDATED", esSuccess, "a");
    ExpectRecord(cookies->DeleteCookie("a"), "COOKIEDELETED", esSuccess, "", "cookie deleted");
    // Deleting a missing cookie is merely informational, whereas reading one is an error.
    ExpectRecord(cookies->DeleteCookie("a"), "NOCOOKIE", esInformational, "", "no cookie with that ID");
    // Names are case-sensitive.
    cookies->CreateCookie("B", "upper");
    cookies->CreateCookie("b", "lower");
    TtcStringArray names, values;
    ExpectRecord(cookies->ReadAllCookies(names, values), "COOKIEREAD", esSuccess);
    ASSERT_EQ(names.Length(), 2);
    // The two arrays run in parallel, and the check does not depend on the order in which the
    // names come back.
    for (std::int32_t i = 0; i < names.Length(); ++i)
        EXPECT_EQ(values[i], names[i] == "B" ? "upper" : "lower");
}

TEST(SessionCookies, CookiesOfAllSessions)
{
    auto first = NewCookies();
    auto second = NewCookies();
    first->CreateCookie("Connection.Binding.PeerIP", "127.0.0.1");
    first->CreateCookie("user", "ann");
    second->CreateCookie("user", "bob");
    // The holders contain plain pointers, so first and second must stay alive as long as this list
    // is used.
    std::vector<glosSession::TglosCookieHolder> sessions{{"S1", first.get()}, {"S2", second.get()}};
    TtcStringArray ids, names, values;
    ExpectRecord(glosSession::FetchAllCookies(sessions, ids, names, values), "COOKIEREAD", esSuccess);
    // Two cookies of S1 and one of S2 give three rows, the sessions in the order of the list;
    // index 2 is therefore S2's cookie.
    ASSERT_EQ(ids.Length(), 3);
    EXPECT_EQ(ids[2], "S2");
    EXPECT_EQ(names[2], "user");
    EXPECT_EQ(values[2], "bob");
    // The output order differs from FetchAllCookies: here the values come before the names. Both
    // are string arrays, so swapping them would compile.
    ExpectRecord(glosSession::FetchCookieOfAllSessions(sessions, "Connection.Binding.PeerIP", ids, values, names),
                 "COOKIEREAD", esSuccess);
    ASSERT_EQ(ids.Length(), 1);
    EXPECT_EQ(ids[0], "S1");
    EXPECT_EQ(values[0], "127.0.0.1");
    EXPECT_EQ(names[0], "Connection.Binding.PeerIP");
    ExpectRecord(glosSession::FetchCookieOfAllSessions(sessions, "none", ids, values, names), "COOKIEREAD", esSuccess);
    // No match is still a success, and the arrays are emptied of the row left by the previous
    // call.
    EXPECT_EQ(ids.Length(), 0);
}

TEST(SessionHeartbeat, ExpiresOnlyWhenSilentTooLong)
{
    auto* heartbeat = Rtl::New<TglosSessionHeartbeat>();
    // The interface reference keeps the object alive while the plain pointer is used for the calls
    // that need the class itself.
    Rtl::Intf<IglosSessionHeartbeat> hold(static_cast<IglosSessionHeartbeat*>(heartbeat));
    TThread thread;
    EXPECT_FALSE(heartbeat->IsEnabled());
    EXPECT_EQ(heartbeat->GetTimeout(), 0);
    heartbeat->Start(&thread);
    EXPECT_TRUE(heartbeat->IsEnabled());
    // Without an explicit time-out the heartbeat allows 600,000 ms, which is ten minutes.
    EXPECT_EQ(heartbeat->GetTimeout(), 600000);
    const std::int64_t start = heartbeat->GetLastPing();
    EXPECT_FALSE(heartbeat->ExpireIfDue(start + 599000));
    // Silence equal to the time-out is still allowed; one millisecond more expires it and
    // terminates the thread.
    EXPECT_FALSE(heartbeat->ExpireIfDue(start + 600000));
    EXPECT_TRUE(heartbeat->ExpireIfDue(start + 600001));
    EXPECT_EQ(thread.Terminated, 1);
    // The thread is forgotten: no second expiry, though still enabled.
    EXPECT_FALSE(heartbeat->ExpireIfDue(start + 900000));
    EXPECT_TRUE(heartbeat->IsEnabled());
    EXPECT_EQ(thread.Terminated, 1);

    // Pings restart the time-out.
    heartbeat->StartWithTimeout(&thread, 1000);
    heartbeat->Ping();
    const std::int64_t pinged = heartbeat->GetLastPing();
    EXPECT_GE(pinged, start);
    EXPECT_FALSE(heartbeat->IsExpired(pinged + 1000));
    // IsExpired only answers the question. The count of 2 further down, after one more
    // ExpireIfDue, shows that this call terminated nothing.
    EXPECT_TRUE(heartbeat->IsExpired(pinged + 1001));
    heartbeat->Stop();
    EXPECT_FALSE(heartbeat->IsEnabled());
    EXPECT_FALSE(heartbeat->ExpireIfDue(pinged + 5000));

    // Time-out 0: the first tick a millisecond later.
    heartbeat->StartWithTimeout(&thread, 0);
    const std::int64_t zero = heartbeat->GetLastPing();
    EXPECT_FALSE(heartbeat->IsExpired(zero));
    EXPECT_TRUE(heartbeat->ExpireIfDue(zero + 1));
    EXPECT_EQ(thread.Terminated, 2);

    // Enabled without a thread never expires.
    heartbeat->StartWithTimeout(nullptr, 0);
    EXPECT_FALSE(heartbeat->ExpireIfDue(heartbeat->GetLastPing() + 100000));
}

TEST(SessionHeartbeat, StatusXML)
{
    auto* heartbeat = Rtl::New<TglosSessionHeartbeat>();
    Rtl::Intf<IglosSessionHeartbeat> hold(static_cast<IglosSessionHeartbeat*>(heartbeat));
    // A disabled heartbeat leaves out the time-out and the last ping.
    EXPECT_EQ(heartbeat->GetStatusXML(), "<SessionHeartbeat><enabled>false</enabled></SessionHeartbeat>");
    TThread thread;
    heartbeat->StartWithTimeout(&thread, 5000);
    // 90,061,001 ms is 86,400,000 + 3,600,000 + 60,000 + 1,000 + 1, that is one day, one hour, one
    // minute, one second and one millisecond. Passing the time in makes the text predictable.
    const std::string xml = heartbeat->GetStatusXML(heartbeat->GetLastPing() + 90061001);
    EXPECT_NE(xml.find("<enabled>true</enabled><timeout>5000</timeout><LastPing><when>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("</when><milliseconds>90061001</milliseconds><HumanReadable>1 d 01:01:01.001</HumanReadable>"
                       "</LastPing></SessionHeartbeat>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(glosHeartbeat::HumanReadable(1500), "0 d 00:00:01.500");
}

TEST(SessionNotifications, QueueFillsWhileListening)
{
    bool valid = true;
    // The queue asks this function about the session's validity at the time of a call, so changing
    // the local variable later takes effect at once.
    auto* queue = Rtl::New<TglosNotificationQueue>("S1", [&] { return valid; });
    Rtl::Intf<IglosSessionNotifications> hold(static_cast<IglosSessionNotifications*>(queue));
    auto source = CopirnNotificationCommands::CreateInstance("S2");

    EXPECT_FALSE(queue->IsListening());
    EXPECT_FALSE(queue->GetWhenLastFetch()->HasValue());
    // A queue that does not listen refuses the notification and keeps nothing for later.
    EXPECT_FALSE(queue->Enqueue(source->EntityCreated("E0", 1).get()));
    EXPECT_EQ(queue->GetPendingCount(), 0);

    queue->StartListening();
    // More than sixteen, so that the keys' order is the order of arrival only when compared as whole texts.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(queue->Enqueue(CopirnNotificationCommands::CreateInstance("S2")
                                       ->EntityUpdated("E" + std::to_string(i), i)
                                       .get()));
    EXPECT_TRUE(queue->Enqueue(source->LinkLocked("L1", TsnrLockState{nltExclusive}).get()));
    EXPECT_EQ(queue->GetPendingCount(), 21);
    auto fetched = queue->FetchNotifications();
    EXPECT_EQ(fetched->GetHeader(), "CAT !   ");
    // Reading must start from the first chunk, so the position is put back before the loop.
    fetched->Rewind();
    for (int i = 0; i < 20; ++i) {
        auto record = CopirnNotification::CreateInstance(fetched->GetNextChunk().get());
        EXPECT_EQ(record->GetEntityID(), "E" + std::to_string(i));
    }
    auto last = fetched->GetNextChunk();
    last->Rewind();
    EXPECT_EQ(last->GetNextUPString(), "<haldNotification><SessionID>S2</SessionID><EventType>Link Locked</EventType>"
                                       "<LinkID>L1</LinkID><LockState><Exclusive/></LockState></haldNotification>");
    EXPECT_TRUE(fetched->GetEOT());
    EXPECT_EQ(queue->GetPendingCount(), 0);
    EXPECT_TRUE(queue->GetWhenLastFetch()->HasValue());

    auto second = queue->FetchNotifications();
    EXPECT_EQ(second->GetHeader(), "CAT !   ");
    // An empty fetch still returns a well-formed list: 8 bytes of chunk header and 4 bytes of list
    // type make 12.
    EXPECT_EQ(second->GetChunkSize(), 12);

    queue->Enqueue(source->Client("hello").get());
    // Stopping throws away what was pending, here the "hello" just queued.
    queue->StopListening();
    EXPECT_EQ(queue->GetPendingCount(), 0);
    EXPECT_FALSE(queue->Enqueue(source->Client("lost").get()));

    // An invalid session takes nothing and makes records of "no session".
    queue->StartListening();
    EXPECT_EQ(Rtl::Supports<IpirnNotification>(queue->NewNotificationCommands().get())->GetSessionID(), "S1");
    valid = false;
    EXPECT_FALSE(queue->Enqueue(source->Client("x").get()));
    EXPECT_EQ(Rtl::Supports<IpirnNotification>(queue->NewNotificationCommands().get())->GetSessionID(), "no session");

    // Reset ends the listening and also forgets the time of the last fetch, even though the
    // session is invalid by now.
    queue->Reset();
    EXPECT_FALSE(queue->IsListening());
    EXPECT_FALSE(queue->GetWhenLastFetch()->HasValue());
}

TEST(SessionNotifications, SessionStatusXML)
{
    // The queue can be made without a validity function when, as here, nothing is put into it.
    auto* queue = Rtl::New<TglosNotificationQueue>("S1", nullptr);
    Rtl::Intf<IglosSessionNotifications> holdQueue(static_cast<IglosSessionNotifications*>(queue));
    auto* heartbeat = Rtl::New<TglosSessionHeartbeat>();
    Rtl::Intf<IglosSessionHeartbeat> holdHeartbeat(static_cast<IglosSessionHeartbeat*>(heartbeat));
    auto cookies = NewCookies();
    cookies->CreateCookie("k<1>", "v&1");
    queue->StartListening();
    // 46000.5 counts days from 30 December 1899: day 46000 is 9 December 2025, and the half is
    // noon. The cookie's key and value hold markup characters to show that they are escaped. No
    // fetch has happened, so WhenLastFetch is empty.
    const std::string xml = glosSession::StatusXML(true, "S1", queue, cookies.get(), heartbeat, 7, 46000.5);
    EXPECT_EQ(xml, "<Session><IsValid>true</IsValid><ID>S1</ID><Notifications><IsListening>true</IsListening>"
                   "<PendingCount>0</PendingCount><WhenLastFetch/></Notifications><SessionCookie><key>k&lt;1&gt;</key>"
                   "<value>v&amp;1</value></SessionCookie><SessionHeartbeat><enabled>false</enabled>"
                   "</SessionHeartbeat><SequenceNumber>7</SequenceNumber>"
                   "<WhenCreated>2025-12-09T12:00:00.000</WhenCreated></Session>");
}

TEST(SessionErrors, TableAndException)
{
    ExpectRecord(CoglosError::CreateInstance(E_GLOS_NotYourLock, "x", "E1"), "NOTYOURLOCK", esError, "E1",
                 "lock owned by another session: x");
    ExpectRecord(CoglosError::CreateInstance(S_GLOS_SessionFound), "SESSIONFOUND", esSuccess, "", "session found");
    // A code outside the table yields a placeholder record under another facility.
    auto unknown = CoglosError::CreateInstance(static_cast<TerrGlos>(99));
    EXPECT_EQ(unknown->GetFacility(), "???");
    EXPECT_EQ(unknown->GetIdentifier(), "INTERNALERROR");
    try {
        throw EglosError(E_GLOS_BadSession, "gone", "extra");
    } catch (const EglosError& e) {
        EXPECT_EQ(e.Message(), "OQTS-GLOS-E-BADSESSION, session no longer valid: gone");
        // The extra text travels beside the message and is not part of it.
        EXPECT_EQ(e.Extra, "extra");
    }
}
