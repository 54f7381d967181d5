#pragma once
// The session manager's result records (facility "GLOS") and its exception.

#include "foundation/util/errors/tcError.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

enum TerrGlos : std::uint8_t {
    E_GLOS_EntityIsLocked, E_GLOS_NoEntityLock, E_GLOS_NoExclusiveLock, E_GLOS_BadSession, E_GLOS_LinkIsLocked,
    E_GLOS_NoLinkLock, E_GLOS_NoMutexLock, E_GLOS_NoCookie, E_GLOS_BadEntityID, E_GLOS_BadLinkID,
    E_GLOS_NotYourLock, E_GLOS_ExcessLogins, E_GLOS_NotAuthorized, I_GLOS_ForcedUnlock, I_GLOS_NoCookie,
    I_GLOS_NewSession, I_GLOS_ByeSession, S_GLOS_CookieCreated, S_GLOS_CookieDeleted, S_GLOS_CookieRead,
    S_GLOS_CookiesCleared, S_GLOS_CookieUpdated, S_GLOS_EntityLocked, S_GLOS_EntityUnlocked, S_GLOS_LinkLocked,
    S_GLOS_LinkUnlocked, S_GLOS_SessionFound, exGlosUnknown
};

struct CoglosError {
    // The table text, ": " and Detail when Detail is not empty; ID names the object, session or cookie. Codes
    // outside the table give the unknown row ("???", "INTERNALERROR", W).
    static Rtl::Intf<BaseRuntime::ItcError> CreateInstance(TerrGlos code, const std::string& detail = "",
                                                           const std::string& id = "");
};

namespace glosError {
// Builds the record and writes it to the process log.
Rtl::Intf<BaseRuntime::ItcError> LogError(TerrGlos code, const std::string& detail = "", const std::string& id = "");
} // namespace glosError

// Raised by the session operations that give a value instead of a record; the message is the record's text form.
class EglosError : public Rtl::Exception {
public:
    EglosError(TerrGlos code, const std::string& detail, const std::string& extra);
    const char* ClassName() const override { return "EglosError"; }
    Rtl::Intf<BaseRuntime::ItcError> Error;
    std::string Extra;
};

} // namespace Vantor4
