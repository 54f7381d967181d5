#pragma once
// The credentials a user keeps: a password credential (the password in a salted slow hash, with its expiry
// rules) and the operating-system account credential (the account running the program).
//
// Stored password form: "pbkdf2-sha256$N$SALT$HASH" taken over the password's digest text (uZDSystem::HashString,
// the form that security services and older stores hand in). A digest read from an older store is still
// accepted and becomes the salted form when the credential is next saved.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "persistence/intCredentials.h"
#include "persistence/intZDUser.h"

#include <cstdint>
#include <string>

namespace BaseModel {

class TEMCredential : public TEMPersistent, public IEMCredential {
    TN_CLASS(TEMCredential, TEMPersistent, IEMCredential)
public:
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMPersistent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMPersistent::_AddRef(); }
    std::int32_t _Release() override { return TEMPersistent::_Release(); }
};

class TEMCredentialList : public TEMList, public IEMCredentialList {
    TN_CLASS(TEMCredentialList, TEMList, IEMCredentialList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IEMCredential> GetCredential(const Rtl::TGUID& iid) override;
};

class TPasswordCredential : public TEMCredential, public IPasswordCredentialImpl, public IPasswordCredential {
    TN_CLASS(TPasswordCredential, TEMCredential, IPasswordCredentialImpl, IPasswordCredential)
    TN_FORWARD_IINTERFACE(TEMCredential)
public:
    std::int32_t GetDaysToExpiredPassword() override;
    TNeedPasswordDaysEvent GetNeedPasswordDays() override { return FOnNeedPasswordDays; }
    bool GetPasswordExpired() override;
    void SetNeedPasswordDays(const TNeedPasswordDaysEvent& value) override { FOnNeedPasswordDays = value; }
    bool ChangePassword(const std::string& oldPassword, const std::string& newPassword) override;
    bool CompareToCredential(bool passwordExpires, const std::string& passwordHash) override;
    bool IsUserPassword(const std::string& password) override;
    // The digest text of the password, or the stored salted form itself.
    bool IsUserPasswordHash(const std::string& hash) override;
    void ResetPassword(const std::string& password, bool expired) override;
    void SetPasswordHash(const std::string& hash) override { FPasswordHash = hash; }
    void SetupCredential(const std::string& hash, double passwordDate, bool expired, bool nonExpiring) override;
    void SetupCredential(const std::string& password, bool expired, bool nonExpiring) override;
    bool GetPasswordNonExpiring() override { return FNonExpiring; }
    bool GetHoldsOlderDigest() override;
    void SetPasswordNonExpiring() override { SetupExpireInfo(false, true); }

    // The stored text as it stands (salted form, or an older digest not yet upgraded).
    std::string GetPasswordHash() const { return FPasswordHash; }
    double GetPasswordDate() const { return FPasswordDate; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // An older digest is written in the salted form (and kept so).
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void SetupExpireInfo(bool expired, bool nonExpiring);
    std::int32_t PasswordDays();

    std::string FPasswordHash;
    bool FNonExpiring = false;
    double FPasswordDate = 0;
    bool FExpired = false;
    TNeedPasswordDaysEvent FOnNeedPasswordDays;
};

// The operating-system account running the program: its numeric user id in decimal as SID.
class TWindowsCredential : public TEMCredential, public ICredentialSetup, public IWindowsCredential {
    TN_CLASS(TWindowsCredential, TEMCredential, ICredentialSetup, IWindowsCredential)
    TN_FORWARD_IINTERFACE(TEMCredential)
public:
    std::string GetSID() override { return FSID; }
    // EEMException 1076 unless the account's name is the user's log-in name (letter case aside).
    void Initialize(IEMUser* user) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FSID;
};

namespace impCredentials {
// The account running the program: numeric user id in decimal and its name; false when it has no name.
bool CurrentAccount(std::string& sid, std::string& loginName);
} // namespace impCredentials

} // namespace BaseModel
