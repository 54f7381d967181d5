/*
 * Keeps a session's cookies in two maps under the same names, one for values and one for owner
 * keys, and answers each public call with an ItcError whose code tells the outcome. The create and
 * update calls all end in SetCookie and the delete calls in Delete, with an empty key standing for
 * no owner. Clearing runs Delete over each name. One lock covers both maps, so a value and its
 * owner change together.
 */
#include "objectserver/server/glosSessionCookies.h"

#include "objectserver/server/glosError.h"

using namespace BaseRuntime;

namespace Vantor4 {

TglosSessionCookies::TglosSessionCookies()
    : FValues(CotcStringHash::CreateInstance()), FOwners(CotcStringHash::CreateInstance())
{
}

Rtl::Intf<ItcError> TglosSessionCookies::SetCookie(const std::string& name, const std::string& value,
                                                   const std::string& ownerKey)
{
    std::lock_guard lock(FLock);
    if (FValues->Exists(name)) {
        // Without an owner entry any key, or none, may change the cookie; with one, the key must
        // match exactly. The key is only compared here, so an update does not give an unowned
        // cookie an owner.
        if (FOwners->Exists(name) && FOwners->GetValue(name) != ownerKey)
            return CoglosError::CreateInstance(E_GLOS_NotAuthorized, "no permission to modify cookie", name);
        FValues->SetValue(name, value);
        return CoglosError::CreateInstance(S_GLOS_CookieUpdated, "", name);
    }
    FValues->SetValue(name, value);
    // An empty key is not stored, so an entry in FOwners means the cookie is protected.
    if (!ownerKey.empty())
        FOwners->SetValue(name, ownerKey);
    return CoglosError::CreateInstance(S_GLOS_CookieCreated, "", name);
}

Rtl::Intf<ItcError> TglosSessionCookies::Delete(const std::string& name, const std::string& ownerKey)
{
    std::lock_guard lock(FLock);
    if (!FValues->Exists(name))
        return CoglosError::CreateInstance(I_GLOS_NoCookie);
    if (FOwners->Exists(name) && FOwners->GetValue(name) != ownerKey)
        return CoglosError::CreateInstance(E_GLOS_NotAuthorized, "no permission to delete this cookie", name);
    FValues->Remove(name);
    // The owner entry must go too: SetCookie writes no entry for an empty key, so a leftover one
    // would bind a new cookie of the same name to the former owner.
    FOwners->Remove(name);
    return CoglosError::CreateInstance(S_GLOS_CookieDeleted);
}

Rtl::Intf<ItcError> TglosSessionCookies::Clear(const std::string& ownerKey)
{
    std::lock_guard lock(FLock);
    TtcStringArray names;
    // Names are collected first because Delete takes entries out of FValues during the loop.
    FValues->GetKeys(names);
    // Refusals are ignored, so cookies of other owners stay. With a unowned, b under k1 and c
    // under k2, Clear("k1") removes a and b, while Clear("") removes only a.
    for (const auto& name : names)
        Delete(name, ownerKey);
    return CoglosError::CreateInstance(S_GLOS_CookiesCleared);
}

Rtl::Intf<ItcError> TglosSessionCookies::ClearAllCookies() { return Clear(""); }
Rtl::Intf<ItcError> TglosSessionCookies::ClearAllCookiesOfOwner(const std::string& ownerKey) { return Clear(ownerKey); }

Rtl::Intf<ItcError> TglosSessionCookies::CreateCookie(const std::string& name, const std::string& value)
{
    return SetCookie(name, value, "");
}
Rtl::Intf<ItcError> TglosSessionCookies::CreateOwnedCookie(const std::string& name, const std::string& value,
                                                           const std::string& ownerKey)
{
    return SetCookie(name, value, ownerKey);
}
Rtl::Intf<ItcError> TglosSessionCookies::UpdateCookie(const std::string& name, const std::string& value)
{
    return SetCookie(name, value, "");
}
Rtl::Intf<ItcError> TglosSessionCookies::UpdateOwnedCookie(const std::string& name, const std::string& value,
                                                           const std::string& ownerKey)
{
    return SetCookie(name, value, ownerKey);
}
Rtl::Intf<ItcError> TglosSessionCookies::DeleteCookie(const std::string& name) { return Delete(name, ""); }
Rtl::Intf<ItcError> TglosSessionCookies::DeleteOwnedCookie(const std::string& name, const std::string& ownerKey)
{
    return Delete(name, ownerKey);
}

Rtl::Intf<ItcError> TglosSessionCookies::ReadAllCookies(TtcStringArray& names, TtcStringArray& values)
{
    std::lock_guard lock(FLock);
    names = TtcStringArray();
    values = TtcStringArray();
    FValues->GetKeys(names);
    for (const auto& name : names)
        tcUtil::Append(values, FValues->GetValue(name));
    return CoglosError::CreateInstance(S_GLOS_CookieRead);
}

Rtl::Intf<ItcError> TglosSessionCookies::ReadCookie(const std::string& name, std::string& value)
{
    std::lock_guard lock(FLock);
    if (!FValues->Exists(name)) {
        // Emptied so that text left from an earlier read is not taken for this cookie's value.
        value.clear();
        return CoglosError::CreateInstance(E_GLOS_NoCookie, "", name);
    }
    value = FValues->GetValue(name);
    return CoglosError::CreateInstance(S_GLOS_CookieRead, "", name);
}

} // namespace Vantor4
