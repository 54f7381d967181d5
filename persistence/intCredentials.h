#pragma once
// Credentials of a user (a password, an operating-system account), implemented by the experiment model, and the
// routine that makes one of a given kind through the schema.

#include "persistence/uZDSystem.h"

#include <cstdint>
#include <string>

namespace BaseStore {

using TNeedPasswordDaysEvent = Rtl::TMethod<void(std::int32_t& aDays)>;

// The same object answers IEMRoot (the credential interfaces derive from the plain interface).
struct IEMCredential : Rtl::IInterface {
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
    // Whether the stored text is still an older unsalted digest (it becomes the salted form when next saved).
    virtual bool GetHoldsOlderDigest() { return false; }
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

struct IEMUser;

// A credential that takes its content from the user it is given to. (The identity is our own.)
struct ICredentialSetup : Rtl::IInterface {
    TN_INTERFACE(ICredentialSetup, "{7E3A51C0-8D2B-4F16-A9C4-3B5D6E7F8031}");
    virtual void Initialize(IEMUser* user) = 0;
};

struct IEMCredentialList : Rtl::IInterface {
    TN_INTERFACE(IEMCredentialList, "{BCC99B6F-87C7-49C0-B4C2-CDFA3B44BC49}");
    virtual Rtl::Intf<IEMCredential> GetCredential(const Rtl::TGUID& iid) = 0;
};

namespace intCredentials {
// The object category of credential classes in the schema.
inline constexpr const char* CredentialCategory = "Credential";
// A new object of the first class of category "Credential" that offers the interface, made through the schema
// without owner; nil when no class qualifies (or no schema runs).
Rtl::Intf<IEMCredential> CreateCredential(const Rtl::TGUID& iid);

// Passwords are kept as "pbkdf2-sha256$N$SALT$HASH" (the object server's salted slow form) taken over the
// password's digest text (uZDSystem::HashString), the form that security services and older stores hold.
// The digest text of a password.
std::string DigestPassword(const std::string& password);
// The stored form of a password: the salted slow hash of its digest.
std::string HashPassword(const std::string& password);
// True for an older digest text (decimal digits only, at most 40).
bool IsDigest(const std::string& text);
// True for text of the salted stored form.
bool IsSaltedHash(const std::string& text);
// True when the stored text (salted form or older digest) stands for that digest; constant-time.
bool MatchesDigest(const std::string& stored, const std::string& digest);
// Constant-time equality of two texts.
bool SameSecret(const std::string& a, const std::string& b);
// An older digest made salted; anything else unchanged.
std::string UpgradeHash(const std::string& stored);
// The iteration count of new hashes (a setting; tests lower it). Counts outside 1..10,000,000 raise
// Rtl::EConvertError.
int PasswordHashIterations();
void SetPasswordHashIterations(int iterations);
} // namespace intCredentials

} // namespace BaseStore
