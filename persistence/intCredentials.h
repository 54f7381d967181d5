#pragma once
// Credentials of a user (a password, an operating-system account), implemented by the experiment model, and the
// routine that makes one of a given kind through the schema.

#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>

namespace BaseStore {

using TNeedPasswordDaysEvent = Rtl::TMethod<void(std::int32_t& aDays)>;

struct IEMCredential : IEMRoot {
    TN_INTERFACE(IEMCredential, "{61C3FE64-6A24-465C-ABAD-29AF9E58A097}");
};

struct IPasswordCredential : IEMCredential {
    TN_INTERFACE(IPasswordCredential, "{FC5BE6DA-92AE-49E3-930F-57DF1A1441FF}");
    virtual std::int32_t GetDaysToExpiredPassword() = 0;
    virtual TNeedPasswordDaysEvent GetNeedPasswordDays() = 0;
    virtual bool GetPasswordExpired() = 0;
    virtual void SetNeedPasswordDays(const TNeedPasswordDaysEvent& value) = 0;
    virtual bool ChangePassword(const std::string& oldPassword, const std::string& newPassword) = 0;
    virtual bool CompareToCredential(bool passwordExpires, const std::string& passwordHash) = 0;
    virtual bool IsUserPassword(const std::string& password) = 0;
    virtual bool IsUserPasswordHash(const std::string& hash) = 0;
    virtual void ResetPassword(const std::string& password, bool expired) = 0;
    virtual void SetPasswordHash(const std::string& hash) = 0;
    virtual void SetupCredential(const std::string& hash, double passwordDate, bool expired, bool nonExpiring) = 0;
    virtual void SetupCredential(const std::string& password, bool expired, bool nonExpiring) = 0;
};

struct IPasswordCredentialImpl : Rtl::IInterface {
    TN_INTERFACE(IPasswordCredentialImpl, "{16BA68E3-391B-4759-A65A-C148BD30A5E4}");
    virtual bool GetPasswordNonExpiring() = 0;
    virtual void SetPasswordNonExpiring() = 0;
};

struct IWindowsCredential : IEMCredential {
    TN_INTERFACE(IWindowsCredential, "{CDF14FDE-45B7-491D-9940-538B6F15E9C7}");
    virtual std::string GetSID() = 0;
};

struct IEMCredentialList : IEMList {
    TN_INTERFACE(IEMCredentialList, "{BCC99B6F-87C7-49C0-B4C2-CDFA3B44BC49}");
    virtual Rtl::Intf<IEMCredential> GetCredential(const Rtl::TGUID& iid) = 0;
};

namespace intCredentials {
// The object category of credential classes in the schema.
inline constexpr const char* CredentialCategory = "Credential";
// A new object of the first class of category "Credential" that offers the interface, made through the schema
// without owner; nil when no class qualifies (or no schema runs).
Rtl::Intf<IEMCredential> CreateCredential(const Rtl::TGUID& iid);
} // namespace intCredentials

} // namespace BaseStore
