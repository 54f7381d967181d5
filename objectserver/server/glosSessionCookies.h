/*
 * Declares the cookie store as an interface and the class that implements it. Calls come in pairs,
 * one without and one with an owner key, and both of a pair lead to the same private helper, the
 * plain one passing an empty key. Reading takes no key, so it returns owned and unowned cookies
 * alike.
 */
#pragma once
// The cookies of one session: named texts that clients and the server attach to the session, optionally
// protected by an owner key that every later change or deletion must present.

#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/containers/tcHash.h"
#include "foundation/util/errors/tcError.h"
#include "platform/rtl/Classes.h"

#include <mutex>
#include <string>

namespace Vantor4 {

struct IglosSessionCookies : Rtl::IInterface {
    TN_INTERFACE(IglosSessionCookies, "{774EB7A3-24CE-4DB1-BCA4-EBA32E7BA000}");
    // Deletes every cookie that deleting without a key allows; always "COOKIESCLEARED".
    virtual Rtl::Intf<BaseRuntime::ItcError> ClearAllCookies() = 0;
    // Removes unowned cookies as well as those under ownerKey; cookies under a different key
    // remain and are not reported.
    virtual Rtl::Intf<BaseRuntime::ItcError> ClearAllCookiesOfOwner(const std::string& ownerKey) = 0;
    // An existing name is overwritten if it has no owner; S_GLOS_CookieCreated or
    // S_GLOS_CookieUpdated tells which case applied.
    virtual Rtl::Intf<BaseRuntime::ItcError> CreateCookie(const std::string& name, const std::string& value) = 0;
    // An empty ownerKey creates an unowned cookie. For an existing name the key serves only as
    // proof of ownership and is not recorded.
    virtual Rtl::Intf<BaseRuntime::ItcError> CreateOwnedCookie(const std::string& name, const std::string& value,
                                                              const std::string& ownerKey) = 0;
    // A name that does not exist gives I_GLOS_NoCookie; a cookie with an owner gives
    // E_GLOS_NotAuthorized and stays.
    virtual Rtl::Intf<BaseRuntime::ItcError> DeleteCookie(const std::string& name) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> DeleteOwnedCookie(const std::string& name, const std::string& ownerKey) = 0;
    // Names and values aligned by index, in the values map's key order.
    virtual Rtl::Intf<BaseRuntime::ItcError> ReadAllCookies(BaseRuntime::TtcStringArray& names,
                                                           BaseRuntime::TtcStringArray& values) = 0;
    // When the name does not exist, value comes back empty with E_GLOS_NoCookie, so an empty text
    // alone does not show whether the cookie exists.
    virtual Rtl::Intf<BaseRuntime::ItcError> ReadCookie(const std::string& name, std::string& value) = 0;
    // Takes the same path as CreateCookie, so a name that does not exist yet is created.
    virtual Rtl::Intf<BaseRuntime::ItcError> UpdateCookie(const std::string& name, const std::string& value) = 0;
    virtual Rtl::Intf<BaseRuntime::ItcError> UpdateOwnedCookie(const std::string& name, const std::string& value,
                                                              const std::string& ownerKey) = 0;
};

class TglosSessionCookies : public Rtl::TInterfacedObject, public IglosSessionCookies {
    TN_CLASS(TglosSessionCookies, Rtl::TInterfacedObject, IglosSessionCookies)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TglosSessionCookies();

    Rtl::Intf<BaseRuntime::ItcError> ClearAllCookies() override;
    Rtl::Intf<BaseRuntime::ItcError> ClearAllCookiesOfOwner(const std::string& ownerKey) override;
    Rtl::Intf<BaseRuntime::ItcError> CreateCookie(const std::string& name, const std::string& value) override;
    Rtl::Intf<BaseRuntime::ItcError> CreateOwnedCookie(const std::string& name, const std::string& value,
                                                      const std::string& ownerKey) override;
    Rtl::Intf<BaseRuntime::ItcError> DeleteCookie(const std::string& name) override;
    Rtl::Intf<BaseRuntime::ItcError> DeleteOwnedCookie(const std::string& name, const std::string& ownerKey) override;
    Rtl::Intf<BaseRuntime::ItcError> ReadAllCookies(BaseRuntime::TtcStringArray& names,
                                                   BaseRuntime::TtcStringArray& values) override;
    Rtl::Intf<BaseRuntime::ItcError> ReadCookie(const std::string& name, std::string& value) override;
    Rtl::Intf<BaseRuntime::ItcError> UpdateCookie(const std::string& name, const std::string& value) override;
    Rtl::Intf<BaseRuntime::ItcError> UpdateOwnedCookie(const std::string& name, const std::string& value,
                                                      const std::string& ownerKey) override;

private:
    // Checks and writes under one lock, so two callers creating the same name cannot both get
    // S_GLOS_CookieCreated.
    Rtl::Intf<BaseRuntime::ItcError> SetCookie(const std::string& name, const std::string& value,
                                              const std::string& ownerKey);
    Rtl::Intf<BaseRuntime::ItcError> Delete(const std::string& name, const std::string& ownerKey);
    Rtl::Intf<BaseRuntime::ItcError> Clear(const std::string& ownerKey);

    // Recursive because Clear holds it while calling Delete, which locks again on the same thread;
    // a plain mutex would not allow that.
    std::recursive_mutex FLock;
    Rtl::Intf<BaseRuntime::ItcStringHash> FValues;
    // Holds only names that are also in FValues, and only those created with a non-empty key.
    Rtl::Intf<BaseRuntime::ItcStringHash> FOwners;
};

} // namespace Vantor4
