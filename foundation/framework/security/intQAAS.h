#pragma once
// Authentication and authorization: the contracts of the service that logs users in over plug-in
// authenticators and authorizers, of the login contexts and the subjects they produce, of the callbacks through
// which an authenticator asks the user, and of the security policy that says who may do what (principals,
// permissions, policy entries and their lists). Plus the service's articles and exceptions.

#include "foundation/base/objects/QblDataList.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace BaseRuntime {

// ---- Roots and lists

// The root of the service's, the subjects', the authenticators' and the policy objects' interfaces.
struct IQARoot : INelkoIntfRoot {
    TN_INTERFACE(IQARoot, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B201}");
};

// An interface list that can take over the items of another one.
struct IQAList : IQblInterfaceList {
    TN_INTERFACE(IQAList, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B202}");
    // Appends every item of the list in its order; returns that list's count (0 for none).
    virtual std::int32_t AddList(IQblInterfaceList* list) = 0;
};

// ---- Principals and permissions

// An identity of a subject: a user or any other kind (the principal class, chosen by the authenticator).
struct IQAPrincipal : IQARoot {
    TN_INTERFACE(IQAPrincipal, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B203}");
    virtual std::string GetInfo() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPrincipalClass() = 0;
};

// An action on a target within a permission class. Its key is (class, action, target) in that order.
struct IQAPermission : IQARoot {
    TN_INTERFACE(IQAPermission, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B204}");
    // This permission's key against the texts, field by field in the key order: negative, 0 or positive.
    virtual int CompareKey(const std::string& permissionClass, const std::string& action,
                           const std::string& target) = 0;
    virtual std::string GetAction() = 0;
    virtual std::string GetPermissionClass() = 0;
    virtual std::string GetTarget() = 0;
};

struct IQAPrincipalList : IQAList {
    TN_INTERFACE(IQAPrincipalList, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B205}");
    // The first principal whose class and name equal the texts without regard to case; none when absent.
    virtual Rtl::Intf<IQAPrincipal> FindPrincipal(const std::string& principalClass, const std::string& name) = 0;
    // The first principal equal to the given one (class and name, case-sensitive); -1 when absent.
    virtual std::int32_t IndexOfPrincipal(IQAPrincipal* principal) = 0;
    // The first principal matching the texts without regard to case; -1 when absent.
    virtual std::int32_t IndexOfPrincipal(const std::string& principalClass, const std::string& name) = 0;
    virtual Rtl::Intf<IQAPrincipal> GetPrincipals(std::int32_t index) = 0;
    virtual void SetPrincipals(std::int32_t index, IQAPrincipal* principal) = 0;
};

// Sorted by the permission key from construction on (nil items first); sorting can be switched off and on.
struct IQAPermissionList : IQAList {
    TN_INTERFACE(IQAPermissionList, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B206}");
    virtual Rtl::Intf<IQAPermission> FindPermission(const std::string& permissionClass, const std::string& target,
                                                    const std::string& action) = 0;
    virtual std::int32_t IndexOfPermission(IQAPermission* permission) = 0;
    virtual std::int32_t IndexOfPermission(const std::string& permissionClass, const std::string& target,
                                           const std::string& action) = 0;
    virtual bool HasPermission(const std::string& permissionClass, const std::string& target,
                               const std::string& action) = 0;
    virtual bool HasPermission(IQAPermission* permission) = 0;
    virtual Rtl::Intf<IQAPermission> GetPermissions(std::int32_t index) = 0;
    virtual void SetPermissions(std::int32_t index, IQAPermission* permission) = 0;
    virtual bool GetSorted() = 0;
    virtual void SetSorted(bool value) = 0;
};

// A set of principals granted a set of permissions.
struct IQAPolicyEntry : IQARoot {
    TN_INTERFACE(IQAPolicyEntry, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B207}");
    // The index of a held permission with the same key (nothing added), else adds it and returns its index.
    virtual std::int32_t AddPermission(IQAPermission* permission) = 0;
    // The index of an equal principal held (nothing added), else appends it and returns its index.
    virtual std::int32_t AddPrincipal(IQAPrincipal* principal) = 0;
    virtual std::int32_t GetPermissionCount() = 0;
    virtual Rtl::Intf<IQAPermission> GetPermissions(std::int32_t index) = 0;
    virtual std::int32_t GetPrincipalCount() = 0;
    virtual Rtl::Intf<IQAPrincipal> GetPrincipals(std::int32_t index) = 0;
    virtual bool HasPermission(IQAPermission* permission) = 0;
    virtual bool HasPrincipal(IQAPrincipal* principal) = 0;
    virtual void RemovePermission(IQAPermission* permission) = 0;
    virtual void RemovePrincipal(IQAPrincipal* principal) = 0;
};

struct IQAPolicyEntryList : IQAList {
    TN_INTERFACE(IQAPolicyEntryList, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B208}");
    // Whether some entry compares equal to the given one.
    virtual bool Contains(IQAPolicyEntry* entry) = 0;
    virtual Rtl::Intf<IQAPolicyEntry> GetEntries(std::int32_t index) = 0;
    virtual void SetEntries(std::int32_t index, IQAPolicyEntry* entry) = 0;
};

// ---- Subjects

// Who is logged in: the principals the authenticators added and the permissions the policy gives them.
struct IQASubject : IQARoot {
    TN_INTERFACE(IQASubject, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B209}");
    // Replaces the permission list by the given list itself (not a copy).
    virtual void SetPermissions(IQAPermissionList* list) = 0;
    virtual std::int32_t GetPrincipalCount() = 0;
    virtual Rtl::Intf<IQAPrincipal> GetPrincipals(std::int32_t index) = 0;
    virtual std::int32_t GetPermissionCount() = 0;
    virtual Rtl::Intf<IQAPermission> GetPermissions(std::int32_t index) = 0;
    virtual bool HasPermission(const std::string& permissionClass, const std::string& target,
                               const std::string& action) = 0;
    virtual bool HasPermission(IQAPermission* permission) = 0;
    virtual Rtl::Intf<IQAPrincipal> AddPrincipal(const std::string& principalClass, const std::string& name,
                                                 const std::string& info) = 0;
    virtual Rtl::Intf<IQAPrincipal> AddPrincipal(IQAPrincipal* principal) = 0;
    virtual Rtl::Intf<IQAPermission> AddPermission(IQAPermission* permission) = 0;
    // Removes the first principal whose name equals the given one's exactly (the class is not compared).
    virtual void RemovePrincipal(IQAPrincipal* principal) = 0;
    // Removes one permission with the same key.
    virtual void RemovePermission(IQAPermission* permission) = 0;
};

// ---- The security policy

using TOnGrantRevokeEvent = Rtl::TMethod<void(IQAPrincipal* aPrincipal, IQAPermission* aPermission)>;
using TOnCheckPermission =
    Rtl::TMethod<bool(const std::string& aPermissionClass, const std::string& aTarget, const std::string& aAction)>;
using TOnCheckObjectPermission = Rtl::TMethod<bool(const std::string& aPermissionClass, Rtl::IInterface* aObject,
                                                   const std::string& aAction)>;

struct IQASecurityPolicy : IQARoot {
    TN_INTERFACE(IQASecurityPolicy, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B20A}");
    virtual std::int32_t GetEntryCount() = 0;
    virtual Rtl::Intf<IQAPolicyEntry> GetEntries(std::int32_t index) = 0;
    // Replaces the entry at the index unless the two compare equal.
    virtual void SetEntries(std::int32_t index, IQAPolicyEntry* entry) = 0;
    virtual void SetOnGrant(TOnGrantRevokeEvent value) = 0;
    virtual void SetOnRevoke(TOnGrantRevokeEvent value) = 0;
    // Empties the entries and the principal pool; the permission pool stays.
    virtual void Clear() = 0;
    virtual Rtl::Intf<IQAPolicyEntry> Grant(const std::string& principalClass, const std::string& principalName,
                                            const std::string& permissionClass, const std::string& target,
                                            const std::string& action) = 0;
    virtual Rtl::Intf<IQAPolicyEntry> Grant(IQAPrincipal* principal, IQAPermission* permission) = 0;
    virtual Rtl::Intf<IQAPolicyEntry> Grant(IQAPrincipal* principal, const std::string& permissionClass,
                                            const std::string& target, const std::string& action) = 0;
    virtual bool CheckPermission(const std::string& permissionClass, const std::string& target,
                                 const std::string& action) = 0;
    virtual bool CheckObjectPermission(const std::string& permissionClass, Rtl::IInterface* object,
                                       const std::string& action) = 0;
    virtual void RegisterObjectPermissionHandler(const std::string& permissionClass,
                                                 TOnCheckObjectPermission handler) = 0;
    virtual void RegisterPermissionHandler(const std::string& permissionClass, TOnCheckPermission handler) = 0;
    virtual void Revoke(const std::string& principalClass, const std::string& principalName,
                        const std::string& permissionClass, const std::string& target, const std::string& action) = 0;
    virtual void Revoke(IQAPrincipal* principal, IQAPermission* permission) = 0;
    virtual void Revoke(IQAPrincipal* principal, const std::string& permissionClass, const std::string& target,
                        const std::string& action) = 0;
    virtual Rtl::Intf<IQAPolicyEntryList> GetEntriesForPermissionClass(const std::string& permissionClass) = 0;
    virtual Rtl::Intf<IQAPolicyEntryList> GetEntriesForPrincipal(IQAPrincipal* principal) = 0;
    virtual Rtl::Intf<IQAPolicyEntryList> GetEntriesForPermission(IQAPermission* permission) = 0;
    virtual Rtl::Intf<IQAPolicyEntry> FindEntry(IQAPrincipal* principal, IQAPermission* permission) = 0;
    virtual Rtl::Intf<IQAPermissionList> GetSubjectPermissions(IQASubject* subject) = 0;
    virtual Rtl::Intf<IQAPermissionList> GetSubjectPermissionsForTarget(IQASubject* subject,
                                                                        const std::string& target) = 0;
    virtual Rtl::Intf<IQAPermissionList> GetPrincipalPermissions(IQAPrincipal* principal) = 0;
    virtual Rtl::Intf<IQAPermissionList> GetPrincipalPermissionsForTarget(IQAPrincipal* principal,
                                                                          const std::string& target) = 0;
    virtual Rtl::Intf<IQAPrincipalList> GetPermissionPrincipals(IQAPermission* permission) = 0;
    virtual void UnregisterObjectPermissionHandler(const std::string& permissionClass,
                                                   TOnCheckObjectPermission handler) = 0;
    virtual void UnregisterPermissionHandler(const std::string& permissionClass, TOnCheckPermission handler) = 0;
};

// ---- Callbacks

// Marks a callback object; it has no operations of its own.
struct IQALoginCallback : Rtl::IInterface {
    TN_INTERFACE(IQALoginCallback, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B20B}");
};

struct IQANameCallback : IQALoginCallback {
    TN_INTERFACE(IQANameCallback, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B20C}");
    virtual std::string GetPrompt() = 0;
    virtual std::string GetName() = 0;
    virtual void SetPrompt(const std::string& value) = 0;
    virtual void SetName(const std::string& value) = 0;
};

// What the password field of a password callback carries.
enum TQAPasswordType : std::uint8_t {
    qaptClearText, // the text the user typed
    qaptMD5hash    // an MD5 hash
};
TN_ENUM_TYPEINFO(TQAPasswordType, "TQAPasswordType", {"qaptClearText", "qaptMD5hash"})

struct IQAPasswordCallback : IQALoginCallback {
    TN_INTERFACE(IQAPasswordCallback, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B20D}");
    virtual std::string GetPrompt() = 0;
    virtual std::string GetPassword() = 0;
    virtual TQAPasswordType GetPasswordType() = 0;
    virtual void SetPrompt(const std::string& value) = 0;
    virtual void SetPassword(const std::string& value) = 0;
    virtual void SetPasswordType(TQAPasswordType value) = 0;
};

struct IQAServerCallback : IQALoginCallback {
    TN_INTERFACE(IQAServerCallback, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B20E}");
    virtual std::string GetPrompt() = 0;
    virtual std::string GetServer() = 0;
    virtual void SetPrompt(const std::string& value) = 0;
    virtual void SetServer(const std::string& value) = 0;
};

struct IQATextOutputCallback : IQALoginCallback {
    TN_INTERFACE(IQATextOutputCallback, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B20F}");
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& value) = 0;
};

// Login handlers set 1 to confirm; authenticators read 1 as confirmed.
struct IQAConfirmationCallback : IQALoginCallback {
    TN_INTERFACE(IQAConfirmationCallback, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B210}");
    virtual std::int32_t GetConfirmation() = 0;
    virtual void SetConfirmation(std::int32_t value) = 0;
};

using TQALoginCallbacks = std::vector<Rtl::Intf<IQALoginCallback>>;

// ---- Login contexts and the plug-ins the service calls

struct IQALoginContext;

// The user-interface object that answers callbacks: fills the fields the user answers and shows the texts.
struct IQALoginHandler : Rtl::IInterface {
    TN_INTERFACE(IQALoginHandler, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B211}");
    virtual void HandleCallbacks(const TQALoginCallbacks& callbacks) = 0;
};

// Establishes who the user is. Registered with the service under the name of the login context it serves.
struct IQAAuthenticator : IQARoot {
    TN_INTERFACE(IQAAuthenticator, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B212}");
    // The login failed.
    virtual void Abort() = 0;
    // The context's (empty) subject exists; the authenticator adds its principals. True: committed.
    virtual bool Commit(IQALoginContext* context) = 0;
    virtual Rtl::Intf<IQALoginHandler> GetLoginHandler() = 0;
    // True: authenticated; false: ignore this authenticator for this login; an exception: failure.
    virtual bool Login() = 0;
    // A logged-in context logs out; the result is not looked at.
    virtual bool Logout() = 0;
    // The context's login handler before Login, nil after it.
    virtual void SetLoginHandler(IQALoginHandler* handler) = 0;
};

// May veto a login after every authenticator committed.
struct IQAAuthorizer : Rtl::IInterface {
    TN_INTERFACE(IQAAuthorizer, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B213}");
    virtual bool CanLogin(IQALoginContext* context) = 0;
};

struct IQALoginContext : Rtl::IInterface {
    TN_INTERFACE(IQALoginContext, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B214}");
    // True while a subject is present.
    virtual bool GetLoggedIn() = 0;
    virtual Rtl::Intf<IQALoginHandler> GetLoginHandler() = 0;
    virtual std::string GetName() = 0;
    virtual Rtl::Intf<IQASecurityPolicy> GetSecurityPolicy() = 0;
    virtual Rtl::Intf<IQASubject> GetSubject() = 0;
    // Logged in and the subject holds a permission with the same key.
    virtual bool HasPermission(IQAPermission* permission) = 0;
    // Logged in, the subject holds the key, and the policy's check handlers for the class agree.
    virtual bool CheckPermission(const std::string& permissionClass, const std::string& target,
                                 const std::string& action) = 0;
    // Logged in and the policy's object check handlers for the class agree.
    virtual bool CheckObjectPermission(const std::string& permissionClass, Rtl::IInterface* object,
                                       const std::string& action) = 0;
    virtual void Login() = 0;
    // False when a subscriber refused the logout.
    virtual bool Logout() = 0;
    virtual void SetLoginHandler(IQALoginHandler* handler) = 0;
    virtual void SetSecurityPolicy(IQASecurityPolicy* policy) = 0;
};

// The authentication and authorization service.
struct IQAAS : IQARoot {
    TN_INTERFACE(IQAAS, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B215}");
    virtual Rtl::Intf<IQAConfirmationCallback> CreateConfirmationCallback() = 0;
    // Replaces a context of the same name; the new one becomes active when none is.
    virtual Rtl::Intf<IQALoginContext> CreateLoginContext(const std::string& name) = 0;
    virtual Rtl::Intf<IQANameCallback> CreateNameCallback() = 0;
    virtual Rtl::Intf<IQAPasswordCallback> CreatePasswordCallback() = 0;
    virtual Rtl::Intf<IQAServerCallback> CreateServerCallback() = 0;
    virtual Rtl::Intf<IQATextOutputCallback> CreateTextOutputCallback() = 0;
    // EQAAS (1244) for a logged-in context.
    virtual void FreeLoginContext(IQALoginContext* context) = 0;
    virtual Rtl::Intf<IQALoginContext> GetActiveLoginContext() = 0;
    // A new list of the authenticators registered under the name (without regard to case), in registry order.
    virtual Rtl::Intf<IQblInterfaceList> GetAuthenticators(const std::string& name) = 0;
    virtual Rtl::Intf<IQblInterfaceList> GetAuthorizers(const std::string& name) = 0;
    virtual std::int32_t GetLoginContextCount() = 0;
    virtual Rtl::Intf<IQALoginContext> GetLoginContexts(std::int32_t index) = 0;
    virtual Rtl::Intf<Rtl::IInterface> RegisterAuthenticator(Rtl::IInterface* authenticator,
                                                             const std::string& name) = 0;
    virtual Rtl::Intf<Rtl::IInterface> RegisterAuthorizer(Rtl::IInterface* authorizer, const std::string& name) = 0;
    virtual void SetActiveLoginContext(IQALoginContext* context) = 0;
    virtual void UnregisterAuthenticator(Rtl::IInterface* authenticator) = 0;
    virtual void UnregisterAuthorizer(Rtl::IInterface* authorizer) = 0;
};

// ---- Articles (author "QAAS")

inline constexpr const char* QAASAuthor = "QAAS";
inline constexpr const char* ART_QAAS_LOGIN = "ART_QAAS_LOGIN";
inline constexpr const char* ART_QAAS_AFTER_LOGIN = "ART_QAAS_AFTER_LOGIN";
inline constexpr const char* ART_QAAS_LOGIN_FAILURE = "ART_QAAS_LOGIN_FAILURE";
inline constexpr const char* ART_QAAS_LOGOUT_OKAY = "ART_QAAS_LOGOUT_OKAY";
inline constexpr const char* ART_QAAS_BEFORE_LOGOUT = "ART_QAAS_BEFORE_LOGOUT";
inline constexpr const char* ART_QAAS_LOGOUT = "ART_QAAS_LOGOUT";

enum TQAASChangeType { scCreate, scModify, scDelete };
TN_ENUM_TYPEINFO(TQAASChangeType, "TQAASChangeType", {"scCreate", "scModify", "scDelete"})
enum TQAASChangedItemType { coPermission, coPrincipal, coEntry };
TN_ENUM_TYPEINFO(TQAASChangedItemType, "TQAASChangedItemType", {"coPermission", "coPrincipal", "coEntry"})

struct IQAASLoginArticle : IPubArticle {
    TN_INTERFACE(IQAASLoginArticle, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B216}");
    virtual Rtl::Intf<IQALoginContext> GetLoginContext() = 0;
};

struct IQAASLogoutArticle : IQAASLoginArticle {
    TN_INTERFACE(IQAASLogoutArticle, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B217}");
};

struct IQAASLogoutOkayArticle : IQAASLoginArticle {
    TN_INTERFACE(IQAASLogoutOkayArticle, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B218}");
    virtual bool GetLogoutOkay() = 0;
    virtual void SetLogoutNotOkay() = 0;
};

struct IQAASLoginFailureArticle : IPubArticle {
    TN_INTERFACE(IQAASLoginFailureArticle, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B219}");
    // The exception the login failed with; none when it failed without one.
    virtual std::exception_ptr GetException() = 0;
    virtual bool GetHandled() = 0;
    virtual void SetException(std::exception_ptr value) = 0;
    virtual void SetHandled(bool value) = 0;
};

struct IQAASPolicyChangeArticle : IPubArticle {
    TN_INTERFACE(IQAASPolicyChangeArticle, "{3F0E8C61-2B9D-4E37-8C55-71D0A9E4B21A}");
    virtual Rtl::Intf<IQARoot> GetChangedItem() = 0;
    virtual TQAASChangedItemType GetChangedItemType() = 0;
    virtual TQAASChangeType GetChangeType() = 0;
};

// Forwards the operations of a second copy of IPubArticle (an article interface that derives from it beside a
// parent article class) to the parent.
#define TN_FORWARD_IPUBARTICLE(Parent)                                                                     \
    TN_FORWARD_IINTERFACE(Parent)                                                                          \
public:                                                                                                    \
    void ChangeArticleType(std::uint32_t articleType) override { Parent::ChangeArticleType(articleType); } \
    std::string GetAuthor() override { return Parent::GetAuthor(); }                                       \
    std::string GetName() override { return Parent::GetName(); }                                           \
    std::uint32_t GetArticleType() override { return Parent::GetArticleType(); }                          \
                                                                                                           \
private:

class TQAASArticle : public TPubArticle {
    TN_CLASS(TQAASArticle, TPubArticle)
public:
    TQAASArticle() = default;
    TQAASArticle(const std::string& author, const std::string& articleName) : TPubArticle(author, articleName) {}
};

class TQAASloginArticle : public TQAASArticle, public IQAASLoginArticle {
    TN_CLASS(TQAASloginArticle, TQAASArticle, IQAASLoginArticle)
    TN_FORWARD_IPUBARTICLE(TQAASArticle)
public:
    TQAASloginArticle() = default;
    TQAASloginArticle(const std::string& author, const std::string& articleName, IQALoginContext* loginContext)
        : TQAASArticle(author, articleName), FLoginContext(loginContext) {}
    Rtl::Intf<IQALoginContext> GetLoginContext() override { return FLoginContext; }

private:
    Rtl::Intf<IQALoginContext> FLoginContext;
};

class TQAASlogoutArticle : public TQAASloginArticle, public IQAASLogoutArticle {
    TN_CLASS(TQAASlogoutArticle, TQAASloginArticle, IQAASLogoutArticle)
    TN_FORWARD_IPUBARTICLE(TQAASloginArticle)
public:
    TQAASlogoutArticle() = default;
    TQAASlogoutArticle(const std::string& author, const std::string& articleName, IQALoginContext* loginContext)
        : TQAASloginArticle(author, articleName, loginContext) {}
    Rtl::Intf<IQALoginContext> GetLoginContext() override { return TQAASloginArticle::GetLoginContext(); }
};

class TQAASLogoutOkayArticle : public TQAASloginArticle, public IQAASLogoutOkayArticle {
    TN_CLASS(TQAASLogoutOkayArticle, TQAASloginArticle, IQAASLogoutOkayArticle)
    TN_FORWARD_IPUBARTICLE(TQAASloginArticle)
public:
    TQAASLogoutOkayArticle() = default;
    TQAASLogoutOkayArticle(const std::string& author, const std::string& articleName, IQALoginContext* loginContext)
        : TQAASloginArticle(author, articleName, loginContext) {}
    Rtl::Intf<IQALoginContext> GetLoginContext() override { return TQAASloginArticle::GetLoginContext(); }
    bool GetLogoutOkay() override { return FLogoutOkay; }
    void SetLogoutNotOkay() override { FLogoutOkay = false; }

private:
    bool FLogoutOkay = true;
};

class TQAASLoginFailureArticle : public TQAASArticle, public IQAASLoginFailureArticle {
    TN_CLASS(TQAASLoginFailureArticle, TQAASArticle, IQAASLoginFailureArticle)
    TN_FORWARD_IPUBARTICLE(TQAASArticle)
public:
    TQAASLoginFailureArticle() = default;
    TQAASLoginFailureArticle(const std::string& author, const std::string& articleName)
        : TQAASArticle(author, articleName) {}
    std::exception_ptr GetException() override { return FException; }
    bool GetHandled() override { return FHandled; }
    void SetException(std::exception_ptr value) override { FException = std::move(value); }
    void SetHandled(bool value) override { FHandled = value; }

private:
    std::exception_ptr FException;
    bool FHandled = false;
};

class TQAASPolicyChangeArticle : public TQAASArticle, public IQAASPolicyChangeArticle {
    TN_CLASS(TQAASPolicyChangeArticle, TQAASArticle, IQAASPolicyChangeArticle)
    TN_FORWARD_IPUBARTICLE(TQAASArticle)
public:
    TQAASPolicyChangeArticle() = default;
    TQAASPolicyChangeArticle(const std::string& author, const std::string& articleName, TQAASChangeType changeType,
                             TQAASChangedItemType changedItemType, IQARoot* changedItem)
        : TQAASArticle(author, articleName), FChangeType(changeType), FChangedItemType(changedItemType),
          FChangedItem(changedItem) {}
    Rtl::Intf<IQARoot> GetChangedItem() override { return FChangedItem; }
    TQAASChangedItemType GetChangedItemType() override { return FChangedItemType; }
    TQAASChangeType GetChangeType() override { return FChangeType; }

private:
    TQAASChangeType FChangeType = scCreate;
    TQAASChangedItemType FChangedItemType = coPermission;
    Rtl::Intf<IQARoot> FChangedItem;
};

// ---- Exceptions (none has a default number of its own)

TN_DECLARE_EXCEPTION(EQAAS, ENelkoException);
TN_DECLARE_EXCEPTION(EQALogin, EQAAS);
// The user cancelled the login. Its destruction is written to the debugger output.
class EQALoginCancelled : public EQALogin {
public:
    using EQALogin::EQALogin;
    EQALoginCancelled(const EQALoginCancelled&) = default;
    ~EQALoginCancelled() override;
    const char* ClassName() const override { return "EQALoginCancelled"; }
};
TN_DECLARE_EXCEPTION(EQALoginFailure, EQALogin);
TN_DECLARE_EXCEPTION(ENotAuthenticated, EQAAS);
TN_DECLARE_EXCEPTION(ENotAuthenticatedBadUser, ENotAuthenticated);
TN_DECLARE_EXCEPTION(ENotAuthenticatedBadPassword, ENotAuthenticated);

} // namespace BaseRuntime
