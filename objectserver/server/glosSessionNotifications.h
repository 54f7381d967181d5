#pragma once
// The server-side end of the notifications that clients poll for: one queue per session, filled while the
// session listens and emptied by each fetch into a "CAT !   " chunk of the records' XML. Also the session's
// status XML, which combines the queue, the cookies and the heartbeat, and the cookie reads across sessions.

#include "foundation/util/containers/tcHash.h"
#include "foundation/util/iff/tcIFF.h"
#include "foundation/util/time/tcTime.h"
#include "objectserver/server/glosSessionCookies.h"
#include "objectserver/server/glosSessionHeartbeat.h"
#include "objectserver/shared/pirnNotification.h"
#include "platform/rtl/Classes.h"

#include <functional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Vantor4 {

struct IglosSessionNotifications : Rtl::IInterface {
    TN_INTERFACE(IglosSessionNotifications, "{933985C9-F694-4EE8-BF57-0245F9CE7A90}");
    // A factory bound to the session's ID while the session is valid, else to "no session".
    virtual Rtl::Intf<IpirnNotificationCommands> NewNotificationCommands() = 0;
    // "CAT !   " holding one "TEXT" chunk per queued record in the order queued; the queue is then empty.
    virtual Rtl::Intf<BaseRuntime::ItcIFF> FetchNotifications() = 0;
    virtual std::int32_t GetPendingCount() = 0;
    virtual bool IsListening() = 0;
    // A copy; without a value until the first fetch.
    virtual Rtl::Intf<BaseRuntime::ItcDateTime> GetWhenLastFetch() = 0;
    virtual void StartListening() = 0;
    // Off, and the queue emptied.
    virtual void StopListening() = 0;
};

class TglosNotificationQueue : public Rtl::TInterfacedObject, public IglosSessionNotifications {
    TN_CLASS(TglosNotificationQueue, Rtl::TInterfacedObject, IglosSessionNotifications)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr const char* NoSession = "no session";

    // SessionValid tells whether the owning session is still valid; none means always.
    TglosNotificationQueue(std::string sessionID, std::function<bool()> sessionValid);

    Rtl::Intf<IpirnNotificationCommands> NewNotificationCommands() override;
    Rtl::Intf<BaseRuntime::ItcIFF> FetchNotifications() override;
    std::int32_t GetPendingCount() override;
    bool IsListening() override;
    Rtl::Intf<BaseRuntime::ItcDateTime> GetWhenLastFetch() override;
    void StartListening() override;
    void StopListening() override;

    // Queues a copy of the record when the session is valid and listening; true when it was queued.
    bool Enqueue(IpirnNotification* notification);
    // Ending the session: not listening, empty, when-last-fetch unset.
    void Reset();
    // "Notifications": IsListening, PendingCount, WhenLastFetch.
    std::string GetStatusXML();

private:
    bool SessionValid() const { return !FSessionValid || FSessionValid(); }

    std::string FSessionID;
    std::function<bool()> FSessionValid;
    std::shared_mutex FLock;
    bool FListening = false;
    Rtl::Intf<BaseRuntime::ItcInterfaceHash> FQueue;
    Rtl::Intf<BaseRuntime::ItcDateTime> FWhenLastFetch;
};

namespace glosSession {

// The session's status XML: "Session" holding IsValid, ID, the queue's "Notifications", one "SessionCookie"
// (key, value) per cookie, the heartbeat's XML, SequenceNumber and WhenCreated.
std::string StatusXML(bool isValid, const std::string& sessionID, TglosNotificationQueue* notifications,
                      IglosSessionCookies* cookies, TglosSessionHeartbeat* heartbeat, std::int64_t sequenceNumber,
                      Rtl::TDateTime whenCreated);

struct TglosCookieHolder {
    std::string SessionID;
    IglosSessionCookies* Cookies;
};
// Per cookie of each session: its session ID, name and value, aligned by index. Always "COOKIEREAD". The caller
// holds the session manager's lock around the walk.
Rtl::Intf<BaseRuntime::ItcError> FetchAllCookies(const std::vector<TglosCookieHolder>& sessions,
                                                 BaseRuntime::TtcStringArray& sessionIDs,
                                                 BaseRuntime::TtcStringArray& names,
                                                 BaseRuntime::TtcStringArray& values);
// The sessions that have the cookie: session ID, value and name, aligned by index. Always "COOKIEREAD".
Rtl::Intf<BaseRuntime::ItcError> FetchCookieOfAllSessions(const std::vector<TglosCookieHolder>& sessions,
                                                          const std::string& name,
                                                          BaseRuntime::TtcStringArray& sessionIDs,
                                                          BaseRuntime::TtcStringArray& values,
                                                          BaseRuntime::TtcStringArray& names);

} // namespace glosSession
} // namespace Vantor4
