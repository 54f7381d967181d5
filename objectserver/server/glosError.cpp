/*
 * Turns result codes into error records and exceptions. CreateInstance looks the code up in a
 * fixed table, falls back to one unknown row, and has the shared helper join the row with the
 * caller's detail and ID. LogError builds the same record and also writes it to the process log.
 * EglosError goes through LogError, so the exception, its message and the log entry come from one
 * record.
 */
#include "objectserver/server/glosError.h"

#include "foundation/util/errors/tcLog.h"
#include "objectserver/shared/haldError.h"

#include <iterator>

using namespace BaseRuntime;

namespace Vantor4 {
namespace {

// One-letter names keep the table rows on one line; they cover the severities used below.
constexpr TerrSeverity S = esSuccess, I = esInformational, W = esWarning, E = esError;

// The rows are found by code, so their order is free. NOCOOKIE stands twice, as an error and as
// information, so the identifier alone does not tell those two codes apart.
const TerrTableRow Rows[] = {
    {E_GLOS_EntityIsLocked, "GLOS", "ENTITYISLOCKED", E, "entity already locked"},
    {E_GLOS_NoEntityLock, "GLOS", "NOENTITYLOCK", E, "entity not locked"},
    {E_GLOS_NoExclusiveLock, "GLOS", "NOEXCLUSIVELOCK", E, "exclusive lock required"},
    {E_GLOS_BadSession, "GLOS", "BADSESSION", E, "session no longer valid"},
    {E_GLOS_LinkIsLocked, "GLOS", "LINKISLOCKED", E, "link already locked"},
    {E_GLOS_NoLinkLock, "GLOS", "NOLINKLOCK", E, "link not locked"},
    {E_GLOS_NoMutexLock, "GLOS", "NOMUTEXLOCK", E, "mutex lock required"},
    {E_GLOS_NoCookie, "GLOS", "NOCOOKIE", E, "no cookie with that ID"},
    {E_GLOS_BadEntityID, "GLOS", "BADENTITYID", E, "no entity with that ID"},
    {E_GLOS_BadLinkID, "GLOS", "BADLINKID", E, "no link with that ID"},
    {E_GLOS_NotYourLock, "GLOS", "NOTYOURLOCK", E, "lock owned by another session"},
    {E_GLOS_ExcessLogins, "GLOS", "EXCESSLOGINS", E, "too many users are logged in"},
    {E_GLOS_NotAuthorized, "GLOS", "NOTAUTHORIZED", E, "unauthorized operation"},
    {I_GLOS_ForcedUnlock, "GLOS", "FORCEDUNLOCK", I, "lock forcibly released"},
    {I_GLOS_NoCookie, "GLOS", "NOCOOKIE", I, "no cookie with that ID"},
    {I_GLOS_NewSession, "GLOS", "NEWSESSION", I, "new session created"},
    {I_GLOS_ByeSession, "GLOS", "BYESESSION", I, "session destroyed"},
    {S_GLOS_CookieCreated, "GLOS", "COOKIECREATED", S, "new cookie created"},
    {S_GLOS_CookieDeleted, "GLOS", "COOKIEDELETED", S, "cookie deleted"},
    {S_GLOS_CookieRead, "GLOS", "COOKIEREAD", S, "cookie read"},
    {S_GLOS_CookiesCleared, "GLOS", "COOKIESCLEARED", S, "all cookies destroyed"},
    {S_GLOS_CookieUpdated, "GLOS", "COOKIEUPDATED", S, "cookie updated"},
    {S_GLOS_EntityLocked, "GLOS", "ENTITYLOCKED", S, "entity locked"},
    {S_GLOS_EntityUnlocked, "GLOS", "ENTITYUNLOCKED", S, "entity unlocked"},
    {S_GLOS_LinkLocked, "GLOS", "LINKLOCKED", S, "link locked"},
    {S_GLOS_LinkUnlocked, "GLOS", "LINKUNLOCKED", S, "link unlocked"},
    {S_GLOS_SessionFound, "GLOS", "SESSIONFOUND", S, "session found"},
};
// exGlosUnknown has no row in the table above, so a lookup of it ends here as well.
const TerrTableRow UnknownRow = {exGlosUnknown, "???", "INTERNALERROR", W, "unknown error value"};

} // namespace

Rtl::Intf<ItcError> CoglosError::CreateInstance(TerrGlos code, const std::string& detail, const std::string& id)
{
    return haldError::MakeError(haldError::FindRow(Rows, static_cast<int>(std::size(Rows)), code, UnknownRow), detail,
                                id);
}

namespace glosError {
// The caller gets the same record that was logged and can still return it or keep it.
Rtl::Intf<ItcError> LogError(TerrGlos code, const std::string& detail, const std::string& id)
{
    auto error = CoglosError::CreateInstance(code, detail, id);
    tcLog::Log()->LogError(error.get());
    return error;
}
} // namespace glosError

// The record is logged while the exception is being built, so constructing one writes to the log
// even before it is thrown. Extra stays on the exception and does not reach the record.
EglosError::EglosError(TerrGlos code, const std::string& detail, const std::string& extra)
    : Rtl::Exception(""), Error(glosError::LogError(code, detail)), Extra(extra)
{
    // The base class starts with an empty message because the text exists only once Error has been
    // built.
    SetMessage(Error->GetFormat()->AsText());
}

} // namespace Vantor4
