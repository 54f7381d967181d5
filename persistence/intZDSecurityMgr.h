#pragma once
// The security manager's notification articles, the callbacks it accepts and its exceptions.

#include "persistence/intCredentials.h"
#include "persistence/intZDSecurity.h"

#include <cstdint>
#include <string>

namespace BaseStore {

struct IEMUser;

enum TUniqueUserError : std::uint8_t { uueNone, uueLoginName, uueFullName, uueFolderExists };
TN_ENUM_TYPEINFO(TUniqueUserError, "TUniqueUserError", {"uueNone", "uueLoginName", "uueFullName", "uueFolderExists"});

using TFindUserRole = Rtl::TMethod<std::string(ISecurityMgr* aSender, IEMUser* aUser)>;
using TValidatePassword = Rtl::TMethod<bool(const std::string& aPassword, std::string& aWhyNot)>;

TN_DECLARE_NELKO_EXCEPTION(ECannotDeleteObject, ESecurityMgr, 1700);
TN_DECLARE_NELKO_EXCEPTION(EPasswordExpired, ESecurityMgr, 1700);

// An access refused for lack of a right; carries the right that was missing.
class EAccessException : public ESecurityMgr {
public:
    EAccessException(const std::string& message, std::int32_t errorNo, TAccessType accessType,
                     BaseRuntime::TNelkoExceptionSeverity severity)
        : ESecurityMgr(message, errorNo, severity), FAccessType(accessType) {}
    EAccessException(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo,
                     TAccessType accessType, BaseRuntime::TNelkoExceptionSeverity severity)
        : ESecurityMgr(BaseRuntime::NelkoFmt, format, args, errorNo, severity), FAccessType(accessType) {}
    const char* ClassName() const override { return "EAccessException"; }
    TAccessType AccessType() const { return FAccessType; }

private:
    TAccessType FAccessType;
};

struct ISecurityMgrArticle : Rtl::IInterface {
    TN_INTERFACE(ISecurityMgrArticle, "{DC649113-05F1-4741-ACA7-B16F91345952}");
    virtual Rtl::Intf<ISecurityMgr> GetSecurityMgr() = 0;
};

struct IPasswordArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IPasswordArticle, "{55B9CC73-6ACC-41B2-9AFD-FDE6620FDCF3}");
    virtual Rtl::Intf<IPasswordCredential> GetPassword() = 0;
};

struct IPasswordExpiredArticle : IPasswordArticle {
    TN_INTERFACE(IPasswordExpiredArticle, "{96D4222C-7FA3-4A81-8E69-D4C2B0DDFAA6}");
    virtual bool GetHandled() = 0;
    virtual void SetHandled(bool value) = 0;
};

struct IAdminPasswordArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IAdminPasswordArticle, "{D7AACDE7-4231-4C4C-BDA4-BC748F7CE7BB}");
    virtual std::string GetPassword() = 0;
    virtual void RequestPassword(const std::string& password) = 0;
};

struct IAutoLogoutArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(IAutoLogoutArticle, "{A7E64CED-41A3-4888-AD5C-0F48411544CF}");
    virtual bool IsAutoLogoutAllowed() = 0;
    virtual void SetAutoLogoutNotAllowed() = 0;
};

} // namespace BaseStore
