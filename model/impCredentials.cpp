/*
 * Implements a user's credentials: a list searched by interface, a password with an age limit, and
 * the account of the running process. A new password is kept only as a hash together with the date
 * it was set, and later attempts are checked against that hash. The expiry answers are worked out
 * on each call from that date, the flags and the number of days, which a handler may supply.
 * Saving also brings an older hash into the current form.
 */
#include "model/impCredentials.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/sys/TextCase.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;
using namespace BaseStore::intCredentials;

namespace BaseModel {

// ---- unit routines

bool impCredentials::CurrentAccount(std::string& sid, std::string& loginName) {
    // The lookup writes its strings into buffer, so entry and found are usable only while buffer
    // lives; the results are copied out before the return. A zero return code alone does not mean
    // success: for an id without an entry found stays null.
    const uid_t uid = getuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return false;
    sid = std::to_string(static_cast<unsigned long>(uid));
    loginName = found->pw_name;
    return true;
}

// ---- TEMCredentialList

Intf<IEMCredential> TEMCredentialList::GetCredential(const Rtl::TGUID& iid) {
    // The first item that answers iid wins. QueryInterface returned a counted reference, which
    // probe adopts merely to release it; the caller gets the item's IEMCredential instead.
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMRoot> item = GetItems(i);
        if (!item) continue;
        Intf<IInterface> probe;
        void* raw = nullptr;
        if (item->QueryInterface(iid, &raw) == Rtl::S_OK) {
            probe = Intf<IInterface>::Adopt(static_cast<IInterface*>(raw));
            return Rtl::Supports<IEMCredential>(item);
        }
    }
    return nullptr;
}

// ---- TPasswordCredential

std::int32_t TPasswordCredential::PasswordDays() {
    std::int32_t days = 30;
    if (FOnNeedPasswordDays) FOnNeedPasswordDays(days);
    return days;
}

// With FNonExpiring the age plays no part. Otherwise the flag or the age is enough: a password
// dated 45000.25 with 30 days expires only after 45030.25, not at that moment itself.
bool TPasswordCredential::GetPasswordExpired() {
    if (FNonExpiring) return FExpired;
    if (FExpired) return true;
    return Rtl::Now() > FPasswordDate + PasswordDays();
}

// Whole elapsed days are subtracted, and FExpired is not consulted. Dated 45000.25 with 30 days,
// the result at 45010.0 is 30 - 9 = 21; it turns negative once 31 full days have passed.
std::int32_t TPasswordCredential::GetDaysToExpiredPassword() {
    if (FNonExpiring) return std::numeric_limits<std::int32_t>::max();
    return PasswordDays() - static_cast<std::int32_t>(std::trunc(Rtl::Now() - FPasswordDate));
}

bool TPasswordCredential::IsUserPassword(const std::string& password) {
    return MatchesDigest(FPasswordHash, DigestPassword(password));
}

bool TPasswordCredential::IsUserPasswordHash(const std::string& hash) {
    if (IsSaltedHash(hash)) return SameSecret(hash, FPasswordHash);
    return MatchesDigest(FPasswordHash, hash);
}

bool TPasswordCredential::GetHoldsOlderDigest() { return !FPasswordHash.empty() && !IsSaltedHash(FPasswordHash); }

bool TPasswordCredential::CompareToCredential(bool passwordExpires, const std::string& passwordHash) {
    // The argument has the opposite sense to FNonExpiring, so unequal values mean the same expiry
    // rule.
    return FNonExpiring != passwordExpires && IsUserPasswordHash(passwordHash);
}

// A wrong old password returns false and changes nothing. On success FExpired is cleared before
// Modified, so listeners already see the new state.
bool TPasswordCredential::ChangePassword(const std::string& oldPassword, const std::string& newPassword) {
    if (!IsUserPassword(oldPassword)) return false;
    FPasswordHash = HashPassword(newPassword);
    FPasswordDate = Rtl::Now();
    FExpired = false;
    Modified(AsEMRoot(), "Password", mtUpdate);
    return true;
}

void TPasswordCredential::ResetPassword(const std::string& password, bool expired) {
    FPasswordHash = HashPassword(password);
    FPasswordDate = Rtl::Now();
    Modified(AsEMRoot(), "Password", mtUpdate);
    FExpired = expired;
}

void TPasswordCredential::SetupExpireInfo(bool expired, bool nonExpiring) {
    FExpired = expired;
    FNonExpiring = nonExpiring;
    // Non-expiring takes precedence: a call with both flags true stores FExpired as false.
    if (FExpired && FNonExpiring) FExpired = false;
}

void TPasswordCredential::SetupCredential(const std::string& hash, double passwordDate, bool expired, bool nonExpiring) {
    SetupExpireInfo(expired, nonExpiring);
    FPasswordHash = hash;
    FPasswordDate = passwordDate;
}

void TPasswordCredential::SetupCredential(const std::string& password, bool expired, bool nonExpiring) {
    SetupExpireInfo(expired, nonExpiring);
    FPasswordHash = HashPassword(password);
    FPasswordDate = Rtl::Now();
}

void TPasswordCredential::DoClear(bool notify, bool deep) {
    TEMCredential::DoClear(notify, deep);
    FPasswordHash.clear();
}

void TPasswordCredential::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMCredential::LoadFromStream(reader, owner, version);
    FPasswordHash = reader->ReadString("PasswordHash", FPasswordHash);
    double date = 0;
    // The ISO form is tried first, then the plain date-time under the same name. With neither
    // present the password counts as set now, so its age starts at loading.
    if (uZDSystem::ReadISODateTime(reader, date, "PasswordDate"))
        FPasswordDate = date;
    else
        FPasswordDate = reader->ReadDateTime("PasswordDate", Rtl::Now());
    FExpired = reader->ReadBoolean("PasswordExpired", FExpired);
    FNonExpiring = reader->ReadBoolean("PasswordNoExpire", FNonExpiring);
}

void TPasswordCredential::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMCredential::SaveToStream(writer, owner);
    FPasswordHash = UpgradeHash(FPasswordHash);
    writer->WriteString(FPasswordHash, "PasswordHash");
    uZDSystem::WriteISO8601DateTime(writer, "PasswordDate", FPasswordDate);
    writer->WriteBoolean(FExpired, "PasswordExpired");
    writer->WriteBoolean(FNonExpiring, "PasswordNoExpire");
}

// ---- TWindowsCredential

void TWindowsCredential::Initialize(IEMUser* user) {
    std::string sid, loginName;
    // The checks run left to right: no user, an account without a resolvable name and a name
    // mismatch all end in the same exception, with FSID untouched.
    if (user && impCredentials::CurrentAccount(sid, loginName) && Sys::AnsiSameText(loginName, user->GetLoginName())) {
        FSID = sid;
        Modified(AsEMRoot(), "SID", mtUpdate);
        return;
    }
    throw EEMException("Unable to initialize credential, the login name of the user logged into windows does not match "
                       "the login name of the user",
                       1076, NelkoES_Warning);
}

void TWindowsCredential::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMCredential::LoadFromStream(reader, owner, version);
    FSID = reader->ReadString("SID", FSID);
}

void TWindowsCredential::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMCredential::SaveToStream(writer, owner);
    writer->WriteString(FSID, "SID");
}

namespace {
const Rtl::TClassRegistrar RegisterCredentialListClass(TEMCredentialList::StaticClass());
const Rtl::TClassRegistrar RegisterPasswordClass(TPasswordCredential::StaticClass());
const Rtl::TClassRegistrar RegisterWindowsClass(TWindowsCredential::StaticClass());
} // namespace

} // namespace BaseModel
