/*
 * Holds who may do what, and ties that to logins. Principals and permissions are small value
 * objects; a policy entry joins a list of one to a list of the other, and the security policy
 * keeps the entries along with pools and check handlers. A login context owns a reference to one
 * policy and, while logged in, a subject carrying principals and a permission list. The service
 * creates the contexts and callbacks and keeps authenticators and authorizers by context name; its
 * three registries exist only between startup and shutdown.
 */
#pragma once
// The objects of the authentication and authorization service: principals, permissions, policy entries, their
// lists and the security policy; subjects and callbacks; login contexts and the service itself.

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/uServiceForward.h"

#include <cstdint>
#include <string>

namespace Rtl {
// Declared only by name because this header uses it through pointers alone; code that calls its
// members must include the full definition itself.
class TStringList;
}

namespace BaseRuntime {
// Also needed just as a pointer type here, for the three registries of the service.
class TQblIntfStringlist;
}

namespace BaseRuntime {

namespace impQAAS {
// The case-sensitive text comparison of principals and permissions: ordered as a person reads it (case folded
// first, then a lower-case letter before its upper-case form, then by bytes). 0 only for equal texts.
int AnsiCompareStr(const std::string& a, const std::string& b);
// Principals by class, then name; permissions by class, then action, then target. Nil comes first.
int ComparePrincipals(IQAPrincipal* a, IQAPrincipal* b);
// The action is compared before the target, although constructors and lookups take the target
// first. With the class equal, ("File", target "b", action "read") sorts before ("File", target
// "a", action "write"), because "read" precedes "write" and the target is then never reached.
int ComparePermissions(IQAPermission* a, IQAPermission* b);
} // namespace impQAAS

// ---- Principals and permissions: values made with all their fields

class TQAPrincipal : public TNelkoIntfRoot, public IQAPrincipal {
    TN_CLASS(TQAPrincipal, TNelkoIntfRoot, IQAPrincipal, IQARoot)
public:
    // Leaves all three texts empty. The class has no setters, so a principal that needs values
    // must get them through the other constructor.
    TQAPrincipal() = default;
    TQAPrincipal(const std::string& principalClass, const std::string& name, const std::string& info)
        : FPrincipalClass(principalClass), FName(name), FInfo(info) {}

    // Against another principal: class, then name. Against other objects: the root's comparison.
    int Compare(Rtl::TObject* other) override;

    // The info text takes no part in the comparison of principals: two with the same class and
    // name compare equal even when their info differs.
    std::string GetInfo() override { return FInfo; }
    std::string GetName() override { return FName; }
    std::string GetPrincipalClass() override { return FPrincipalClass; }

    // The operations of the second root interface are the root's.
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    // This override and those after it each serve two copies of the root interface, the one
    // inherited through TNelkoIntfRoot and the one reached through IQAPrincipal. Without them the
    // second copy would stay abstract and the class could not be instantiated.
    Rtl::TObject* AsObject() override { return this; }
    // The qualified call is essential: it runs the root's body directly. Written as plain
    // Compare(other), it would select this same overload and recurse without end. The same holds
    // for the forwards below.
    int Compare(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Compare(other); }
    bool Equals(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Equals(other); }
    std::int32_t GetRefCount() override { return TNelkoIntfRoot::GetRefCount(); }
    void Finalize() override { TNelkoIntfRoot::Finalize(); }
    bool SameInstance(INelkoIntfRoot* other) override { return TNelkoIntfRoot::SameInstance(other); }
    // Compares addresses, not contents: two principals with equal class and name are still
    // different instances, and a null argument gives false because this is never null.
    bool SameInstance(Rtl::TObject* other) override { return other == this; }

private:
    std::string FPrincipalClass;
    std::string FName;
    std::string FInfo;
};

// Has no setters, so the key a permission is sorted by stays as constructed. The sorted permission
// list depends on that: a key that changed while its item was stored would leave the item in the
// wrong place for a search by halves.
class TQAPermission : public TNelkoIntfRoot, public IQAPermission {
    TN_CLASS(TQAPermission, TNelkoIntfRoot, IQAPermission, IQARoot)
public:
    TQAPermission() = default;
    // The parameter order is class, target, action, whereas the key order is class, action,
    // target. All three are strings, so swapped arguments compile without a warning.
    TQAPermission(const std::string& permissionClass, const std::string& target, const std::string& action)
        : FPermissionClass(permissionClass), FTarget(target), FAction(action) {}

    // Against another permission: the key (class, action, target). Against other objects: the root's.
    int Compare(Rtl::TObject* other) override;

    // Takes the action before the target, unlike the constructor. A permission built as ("File",
    // "a.txt", "read") therefore matches CompareKey("File", "read", "a.txt") with 0, while the
    // constructor's order would compare "read" with "a.txt" and report a difference.
    int CompareKey(const std::string& permissionClass, const std::string& action,
                   const std::string& target) override;
    std::string GetAction() override { return FAction; }
    std::string GetPermissionClass() override { return FPermissionClass; }
    std::string GetTarget() override { return FTarget; }

    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    Rtl::TObject* AsObject() override { return this; }
    // Only the overload for objects compares the permission key here; this one, for interfaces,
    // hands over to the root. Which overload a caller reaches depends on the static type of the
    // pointer it passes.
    int Compare(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Compare(other); }
    bool Equals(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Equals(other); }
    std::int32_t GetRefCount() override { return TNelkoIntfRoot::GetRefCount(); }
    void Finalize() override { TNelkoIntfRoot::Finalize(); }
    bool SameInstance(INelkoIntfRoot* other) override { return TNelkoIntfRoot::SameInstance(other); }
    bool SameInstance(Rtl::TObject* other) override { return other == this; }

private:
    std::string FPermissionClass;
    std::string FTarget;
    std::string FAction;
};

// ---- Lists

// A class whose own interface derives from IQblInterfaceList beside TQblInterfaceList forwards the operations
// of the second copy to the list.
#define TN_FORWARD_IQBLINTERFACELIST(Parent)                                                               \
    TN_FORWARD_IQBLDATALIST(Parent)                                                                        \
public:                                                                                                    \
    void Assign(::Rtl::TPersistent* source) override { Parent::Assign(source); }                          \
    bool EquivalentTo(::BaseRuntime::IIntfPersistent* other) override { return Parent::EquivalentTo(other); } \
    void Move(std::int32_t fromIndex, std::int32_t toIndex) override { Parent::Move(fromIndex, toIndex); } \
    ::Rtl::Intf<::Rtl::IInterface> FirstInterface() override { return Parent::FirstInterface(); }         \
    ::Rtl::Intf<::Rtl::IInterface> GetInterfaces(std::int32_t index) override {                           \
        return Parent::GetInterfaces(index);                                                               \
    }                                                                                                      \
    std::int32_t IndexOfInterface(::Rtl::IInterface* item) override { return Parent::IndexOfInterface(item); } \
    ::Rtl::Intf<::Rtl::IInterface> LastInterface() override { return Parent::LastInterface(); }           \
    std::int32_t RemoveInterface(::Rtl::IInterface* item) override { return Parent::RemoveInterface(item); } \
    void SetInterfaces(std::int32_t index, ::Rtl::IInterface* item) override { Parent::SetInterfaces(index, item); } \
    std::int32_t AddInterface(::Rtl::IInterface* item) override { return Parent::AddInterface(item); }    \
    bool GetStoreAsIUnknown() override { return Parent::GetStoreAsIUnknown(); }                            \
    void InsertInterface(std::int32_t index, ::Rtl::IInterface* item) override {                          \
        Parent::InsertInterface(index, item);                                                              \
    }                                                                                                      \
    void SetStoreAsIUnknown(bool value) override { Parent::SetStoreAsIUnknown(value); }                    \
                                                                                                           \
private:

// The common base of the three lists: duplicates accepted.
class TQAList : public TQblInterfaceList, public IQAList {
    TN_CLASS(TQAList, TQblInterfaceList, IQAList)
    TN_FORWARD_IQBLINTERFACELIST(TQblInterfaceList)
public:
    // The forwarding macro above ends in a private section, so the public label before this
    // constructor must stay. Without it the constructor and AddList would become private. The same
    // applies to the lists derived from this one.
    TQAList();
    std::int32_t AddList(IQblInterfaceList* list) override;
};

// In insertion order.
class TQAPrincipalList : public TQAList, public IQAPrincipalList {
    TN_CLASS(TQAPrincipalList, TQAList, IQAPrincipalList)
    TN_FORWARD_IQBLINTERFACELIST(TQAList)
public:
    TQAPrincipalList() = default;
    // Qualified so that it ends in the shared body of the base list; an unqualified call would
    // come straight back here.
    std::int32_t AddList(IQblInterfaceList* list) override { return TQAList::AddList(list); }

    // Looks up by the two texts that identify a principal; the info text cannot be given. Since
    // the list accepts duplicates, more than one item may carry the same class and name.
    Rtl::Intf<IQAPrincipal> FindPrincipal(const std::string& principalClass, const std::string& name) override;
    std::int32_t IndexOfPrincipal(IQAPrincipal* principal) override;
    std::int32_t IndexOfPrincipal(const std::string& principalClass, const std::string& name) override;
    // Returns the item typed as a principal, where the inherited GetInterfaces gives the same kind
    // of slot as a bare interface.
    Rtl::Intf<IQAPrincipal> GetPrincipals(std::int32_t index) override;
    void SetPrincipals(std::int32_t index, IQAPrincipal* principal) override;
};

// Sorted by the permission key from construction on; searches by halves while sorted, linearly otherwise.
class TQAPermissionList : public TQAList, public IQAPermissionList {
    TN_CLASS(TQAPermissionList, TQAList, IQAPermissionList)
    TN_FORWARD_IQBLINTERFACELIST(TQAList)
public:
    // Not defaulted like the constructors of the two insertion-order lists, because this list has
    // to be put into sorted mode before the first item arrives.
    TQAPermissionList();
    std::int32_t AddList(IQblInterfaceList* list) override { return TQAList::AddList(list); }

    // Two stored items by the permission comparison; an item against a search key by the key.
    std::int32_t Compare(const void* item1, const void* item2) override;
    // Both arguments are untyped, so the compiler cannot check them: the first must be a stored
    // item and the second a search key, not another item. This must order items exactly as Compare
    // does, or a search by halves would turn the wrong way and miss items that are present.
    std::int32_t CompareKey(const void* item, const void* key) override;

    // Takes target before action, as the permission constructor does, while the sort order is
    // class, action, target. The texts have to be reordered on their way to the key comparison.
    Rtl::Intf<IQAPermission> FindPermission(const std::string& permissionClass, const std::string& target,
                                            const std::string& action) override;
    std::int32_t IndexOfPermission(IQAPermission* permission) override;
    std::int32_t IndexOfPermission(const std::string& permissionClass, const std::string& target,
                                   const std::string& action) override;
    // Needs all three texts. Permissions for one target are not adjacent in the sorted order,
    // since the action comes first: read/a, read/b, write/a puts the two entries for "a" apart. A
    // query by target alone therefore cannot narrow the list by halves.
    bool HasPermission(const std::string& permissionClass, const std::string& target,
                       const std::string& action) override;
    bool HasPermission(IQAPermission* permission) override;
    Rtl::Intf<IQAPermission> GetPermissions(std::int32_t index) override;
    void SetPermissions(std::int32_t index, IQAPermission* permission) override;
    bool GetSorted() override { return TQAList::GetSorted(); }
    // The searches pick their method by this state, so switching it changes how they run. Items
    // added while sorting is off need not be in key order, and a search by halves is valid only
    // once the order holds again.
    void SetSorted(bool value) override { TQAList::SetSorted(value); }
};

// In insertion order.
class TQAPolicyEntryList : public TQAList, public IQAPolicyEntryList {
    TN_CLASS(TQAPolicyEntryList, TQAList, IQAPolicyEntryList)
    TN_FORWARD_IQBLINTERFACELIST(TQAList)
public:
    TQAPolicyEntryList() = default;
    std::int32_t AddList(IQblInterfaceList* list) override { return TQAList::AddList(list); }

    // Takes an entry, not a principal and a permission; to look for such a pair, use FindEntry of
    // the security policy.
    bool Contains(IQAPolicyEntry* entry) override;
    // The index is a position in insertion order, so removing an earlier entry shifts those behind
    // it. A loop that removes entries should run from the last index down.
    Rtl::Intf<IQAPolicyEntry> GetEntries(std::int32_t index) override;
    void SetEntries(std::int32_t index, IQAPolicyEntry* entry) override;
    // The first entry that compares equal to the given one; -1 when none.
    std::int32_t IndexOfEqualEntry(IQAPolicyEntry* entry);
};

// ---- Policy entries

class TQAPolicyEntry : public TNelkoIntfRoot, public IQAPolicyEntry {
    TN_CLASS(TQAPolicyEntry, TNelkoIntfRoot, IQAPolicyEntry, IQARoot)
public:
    // Both lists must exist once this has run: the count and item getters below dereference them
    // with no null test.
    TQAPolicyEntry();

    // Against another entry: permission count, the permissions pairwise, principal count, the principals
    // pairwise; the first difference decides. Against other interfaces: the root's comparison.
    int Compare(INelkoIntfRoot* other) override;

    // Permissions land in a list sorted by key, so the position of an existing permission can
    // change with an addition. Indexes obtained earlier should not be kept across this call.
    std::int32_t AddPermission(IQAPermission* permission) override;
    // Principals keep insertion order, in contrast to the permissions of the same entry.
    std::int32_t AddPrincipal(IQAPrincipal* principal) override;
    std::int32_t GetPermissionCount() override { return FPermissions->GetCount(); }
    Rtl::Intf<IQAPermission> GetPermissions(std::int32_t index) override { return FPermissions->GetPermissions(index); }
    std::int32_t GetPrincipalCount() override { return FPrincipals->GetCount(); }
    Rtl::Intf<IQAPrincipal> GetPrincipals(std::int32_t index) override { return FPrincipals->GetPrincipals(index); }
    bool HasPermission(IQAPermission* permission) override;
    bool HasPrincipal(IQAPrincipal* principal) override;
    void RemovePermission(IQAPermission* permission) override;
    void RemovePrincipal(IQAPrincipal* principal) override;

    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    Rtl::TObject* AsObject() override { return this; }
    // The reverse of principals and permissions: here the interface overload compares the
    // contents, and this one for objects falls back to the root. Passing an entry as an object
    // pointer therefore does not compare its lists.
    int Compare(Rtl::TObject* other) override { return TNelkoIntfRoot::Compare(other); }
    bool Equals(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Equals(other); }
    std::int32_t GetRefCount() override { return TNelkoIntfRoot::GetRefCount(); }
    void Finalize() override { TNelkoIntfRoot::Finalize(); }
    bool SameInstance(INelkoIntfRoot* other) override { return TNelkoIntfRoot::SameInstance(other); }
    bool SameInstance(Rtl::TObject* other) override { return other == this; }

private:
    // Both fields are typed by interface, so only what the list interfaces offer is available
    // through them, not members that exist on the list classes alone.
    Rtl::Intf<IQAPrincipalList> FPrincipals;
    Rtl::Intf<IQAPermissionList> FPermissions;
};

// ---- The security policy

class TQASecurityPolicy : public TNelkoIntfRoot, public IQASecurityPolicy {
    TN_CLASS(TQASecurityPolicy, TNelkoIntfRoot, IQASecurityPolicy, IQARoot)
public:
    // Has to set up the entry list, which GetEntryCount and GetEntries use unchecked, and both
    // handler maps, which are raw pointers with no initial value.
    TQASecurityPolicy();
    ~TQASecurityPolicy() override;

    std::int32_t GetEntryCount() override { return FEntries->GetCount(); }
    Rtl::Intf<IQAPolicyEntry> GetEntries(std::int32_t index) override { return FEntries->GetEntries(index); }
    void SetEntries(std::int32_t index, IQAPolicyEntry* entry) override;
    // Holds a single event, not a chain: setting it replaces the previous one. A policy therefore
    // reports its grants to one listener at a time, and the same goes for revokes.
    void SetOnGrant(TOnGrantRevokeEvent value) override { FOnGrant = value; }
    void SetOnRevoke(TOnGrantRevokeEvent value) override { FOnRevoke = value; }
    void Clear() override;
    // Five strings in a row: principal class and name first, then permission class, target and
    // action. The compiler cannot detect a swapped pair, so check the order at each call.
    Rtl::Intf<IQAPolicyEntry> Grant(const std::string& principalClass, const std::string& principalName,
                                    const std::string& permissionClass, const std::string& target,
                                    const std::string& action) override;
    Rtl::Intf<IQAPolicyEntry> Grant(IQAPrincipal* principal, IQAPermission* permission) override;
    Rtl::Intf<IQAPolicyEntry> Grant(IQAPrincipal* principal, const std::string& permissionClass,
                                    const std::string& target, const std::string& action) override;
    // Takes neither principal nor subject, so the caller's identity is not part of the question.
    // Handlers for this check are registered by permission class with RegisterPermissionHandler.
    bool CheckPermission(const std::string& permissionClass, const std::string& target,
                         const std::string& action) override;
    // Asks about a live object where CheckPermission asks about a target text. Its handlers have
    // another type and sit in a map of their own, so a handler registered for one kind of check is
    // not found by the other.
    bool CheckObjectPermission(const std::string& permissionClass, Rtl::IInterface* object,
                               const std::string& action) override;
    void RegisterObjectPermissionHandler(const std::string& permissionClass,
                                         TOnCheckObjectPermission handler) override;
    void RegisterPermissionHandler(const std::string& permissionClass, TOnCheckPermission handler) override;
    void Revoke(const std::string& principalClass, const std::string& principalName,
                const std::string& permissionClass, const std::string& target, const std::string& action) override;
    void Revoke(IQAPrincipal* principal, IQAPermission* permission) override;
    void Revoke(IQAPrincipal* principal, const std::string& permissionClass, const std::string& target,
                const std::string& action) override;
    // Selects by the class alone, whereas GetEntriesForPermission needs a complete permission.
    Rtl::Intf<IQAPolicyEntryList> GetEntriesForPermissionClass(const std::string& permissionClass) override;
    Rtl::Intf<IQAPolicyEntryList> GetEntriesForPrincipal(IQAPrincipal* principal) override;
    Rtl::Intf<IQAPolicyEntryList> GetEntriesForPermission(IQAPermission* permission) override;
    Rtl::Intf<IQAPolicyEntry> FindEntry(IQAPrincipal* principal, IQAPermission* permission) override;
    Rtl::Intf<IQAPermissionList> GetSubjectPermissions(IQASubject* subject) override;
    Rtl::Intf<IQAPermissionList> GetSubjectPermissionsForTarget(IQASubject* subject,
                                                                const std::string& target) override;
    Rtl::Intf<IQAPermissionList> GetPrincipalPermissions(IQAPrincipal* principal) override;
    Rtl::Intf<IQAPermissionList> GetPrincipalPermissionsForTarget(IQAPrincipal* principal,
                                                                  const std::string& target) override;
    Rtl::Intf<IQAPrincipalList> GetPermissionPrincipals(IQAPermission* permission) override;
    // Needs the same class text and the same handler as the registration, because a class can have
    // several handlers and the text alone does not say which one is meant.
    void UnregisterObjectPermissionHandler(const std::string& permissionClass,
                                           TOnCheckObjectPermission handler) override;
    void UnregisterPermissionHandler(const std::string& permissionClass, TOnCheckPermission handler) override;

    // For inspection: the pools and the handler counts of a permission class (0 when it has no key).
    Rtl::Intf<IQAPermissionList> PermissionPool() const { return FPermissionPool; }
    Rtl::Intf<IQAPrincipalList> PrincipalPool() const { return FPrincipalPool; }
    int PermissionHandlerCount(const std::string& permissionClass) const;
    int ObjectPermissionHandlerCount(const std::string& permissionClass) const;
    // The two event getters are not part of the interface overrides, so they can be called only
    // through the class type.
    TOnGrantRevokeEvent GetOnGrant() const { return FOnGrant; }
    TOnGrantRevokeEvent GetOnRevoke() const { return FOnRevoke; }

    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    Rtl::TObject* AsObject() override { return this; }
    int Compare(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Compare(other); }
    int Compare(Rtl::TObject* other) override { return TNelkoIntfRoot::Compare(other); }
    bool Equals(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Equals(other); }
    std::int32_t GetRefCount() override { return TNelkoIntfRoot::GetRefCount(); }
    void Finalize() override { TNelkoIntfRoot::Finalize(); }
    bool SameInstance(INelkoIntfRoot* other) override { return TNelkoIntfRoot::SameInstance(other); }
    bool SameInstance(Rtl::TObject* other) override { return other == this; }

private:
    Rtl::Intf<IQAPermission> PoolPermission(const std::string& permissionClass, const std::string& target,
                                            const std::string& action, bool create);
    // Identifies a principal by class and name; there is no parameter for the info text, so a
    // lookup here cannot tell apart principals that differ only in that.
    Rtl::Intf<IQAPrincipal> PoolPrincipal(const std::string& principalClass, const std::string& name, bool create);
    // Static and given the map, so one body serves both kinds of handler. The handler arrives as
    // an untyped pointer: the caller must pair TOnCheckObjectPermission with FObjectCheckHandlers
    // and TOnCheckPermission with FCheckHandlers, as a mix-up would compile and later be read back
    // as the wrong type.
    static void AddHandler(Rtl::TStringList* map, const std::string& permissionClass, const void* handler);
    static void RemoveHandler(Rtl::TStringList* map, const std::string& permissionClass, const void* handler);
    static int HandlerCount(const Rtl::TStringList* map, const std::string& permissionClass);

    Rtl::Intf<IQAPolicyEntryList> FEntries;
    Rtl::Intf<IQAPermissionList> FPermissionPool;
    Rtl::Intf<IQAPrincipalList> FPrincipalPool;
    TOnGrantRevokeEvent FOnGrant;
    TOnGrantRevokeEvent FOnRevoke;
    // Raw pointers, unlike the interface fields above, so the end of this object does not free the
    // two maps by itself; that falls to the destructor.
    Rtl::TStringList* FObjectCheckHandlers; // permission class -> holder of TOnCheckObjectPermission handlers
    Rtl::TStringList* FCheckHandlers;       // permission class -> holder of TOnCheckPermission handlers
};

// ---- Subjects

class TQASubject : public TNelkoIntfRoot, public IQASubject {
    TN_CLASS(TQASubject, TNelkoIntfRoot, IQASubject, IQARoot)
public:
    TQASubject();

    // Keeps a reference to the very list passed in, not a copy of its items, so later changes to
    // that list show through this subject. Null is accepted and means no permissions.
    void SetPermissions(IQAPermissionList* list) override { FPermissions = list; }
    std::int32_t GetPrincipalCount() override { return FPrincipals->GetCount(); }
    Rtl::Intf<IQAPrincipal> GetPrincipals(std::int32_t index) override { return FPrincipals->GetPrincipals(index); }
    // The permission list may be missing, and then the count is 0. A loop from 0 to count - 1 thus
    // never asks for an item. The principal list gets no such test and must exist from
    // construction on.
    std::int32_t GetPermissionCount() override { return FPermissions ? FPermissions->GetCount() : 0; }
    Rtl::Intf<IQAPermission> GetPermissions(std::int32_t index) override;
    bool HasPermission(const std::string& permissionClass, const std::string& target,
                       const std::string& action) override;
    bool HasPermission(IQAPermission* permission) override;
    // The only way here to give a principal its info text from plain strings; the other overload
    // takes a finished principal.
    Rtl::Intf<IQAPrincipal> AddPrincipal(const std::string& principalClass, const std::string& name,
                                         const std::string& info) override;
    Rtl::Intf<IQAPrincipal> AddPrincipal(IQAPrincipal* principal) override;
    Rtl::Intf<IQAPermission> AddPermission(IQAPermission* permission) override;
    void RemovePrincipal(IQAPrincipal* principal) override;
    void RemovePermission(IQAPermission* permission) override;

    // Null while no permission list has been set, so test the result before using it.
    Rtl::Intf<IQAPermissionList> PermissionList() const { return FPermissions; }

    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    Rtl::TObject* AsObject() override { return this; }
    int Compare(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Compare(other); }
    int Compare(Rtl::TObject* other) override { return TNelkoIntfRoot::Compare(other); }
    bool Equals(INelkoIntfRoot* other) override { return TNelkoIntfRoot::Equals(other); }
    std::int32_t GetRefCount() override { return TNelkoIntfRoot::GetRefCount(); }
    void Finalize() override { TNelkoIntfRoot::Finalize(); }
    bool SameInstance(INelkoIntfRoot* other) override { return TNelkoIntfRoot::SameInstance(other); }
    bool SameInstance(Rtl::TObject* other) override { return other == this; }

private:
    Rtl::Intf<IQAPrincipalList> FPrincipals;
    Rtl::Intf<IQAPermissionList> FPermissions;
};

// ---- Callbacks: plain data holders

class TQALoginCallback : public TNelkoIntfRoot, public IQALoginCallback {
    TN_CLASS(TQALoginCallback, TNelkoIntfRoot, IQALoginCallback)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TQALoginCallback() = default;
};

// Prompt and name are independent texts, both empty at first; setting one does not touch the
// other.
class TQANameCallback : public TQALoginCallback, public IQANameCallback {
    TN_CLASS(TQANameCallback, TQALoginCallback, IQANameCallback)
    TN_FORWARD_IINTERFACE(TQALoginCallback)
public:
    TQANameCallback() = default;
    std::string GetPrompt() override { return FPrompt; }
    std::string GetName() override { return FName; }
    void SetPrompt(const std::string& value) override { FPrompt = value; }
    void SetName(const std::string& value) override { FName = value; }

private:
    std::string FPrompt;
    std::string FName;
};

// Overwrites the password it held when it goes, so that it does not linger in freed memory.
class TQAPasswordCallback : public TQALoginCallback, public IQAPasswordCallback {
    TN_CLASS(TQAPasswordCallback, TQALoginCallback, IQAPasswordCallback)
    TN_FORWARD_IINTERFACE(TQALoginCallback)
public:
    TQAPasswordCallback() = default;
    ~TQAPasswordCallback() override;
    std::string GetPrompt() override { return FPrompt; }
    // Returns a copy. The overwriting at destruction reaches only the text held in FPassword, so a
    // copy taken here is the caller's to clear.
    std::string GetPassword() override { return FPassword; }
    TQAPasswordType GetPasswordType() override { return FPasswordType; }
    void SetPrompt(const std::string& value) override { FPrompt = value; }
    void SetPassword(const std::string& value) override;
    void SetPasswordType(TQAPasswordType value) override { FPasswordType = value; }

private:
    std::string FPrompt;
    std::string FPassword;
    // The initial value makes GetPasswordType well defined even if no type was ever set.
    TQAPasswordType FPasswordType = qaptClearText;
};

// Has the same shape as the name callback but its own interface, which is how code that receives a
// mixed set of callbacks can tell which answer is wanted.
class TQAServerCallback : public TQALoginCallback, public IQAServerCallback {
    TN_CLASS(TQAServerCallback, TQALoginCallback, IQAServerCallback)
    TN_FORWARD_IINTERFACE(TQALoginCallback)
public:
    TQAServerCallback() = default;
    std::string GetPrompt() override { return FPrompt; }
    std::string GetServer() override { return FServer; }
    void SetPrompt(const std::string& value) override { FPrompt = value; }
    void SetServer(const std::string& value) override { FServer = value; }

private:
    std::string FPrompt;
    std::string FServer;
};

// Carries one text and no answer field, as it only has something to show.
class TQATextOutputCallback : public TQALoginCallback, public IQATextOutputCallback {
    TN_CLASS(TQATextOutputCallback, TQALoginCallback, IQATextOutputCallback)
    TN_FORWARD_IINTERFACE(TQALoginCallback)
public:
    TQATextOutputCallback() = default;
    std::string GetText() override { return FText; }
    void SetText(const std::string& value) override { FText = value; }

private:
    std::string FText;
};

class TQAConfirmationCallback : public TQALoginCallback, public IQAConfirmationCallback {
    TN_CLASS(TQAConfirmationCallback, TQALoginCallback, IQAConfirmationCallback)
    TN_FORWARD_IINTERFACE(TQALoginCallback)
public:
    TQAConfirmationCallback() = default;
    std::int32_t GetConfirmation() override { return FConfirmation; }
    // Stores the number as given, with no range check; whoever reads it has to deal with
    // unexpected values.
    void SetConfirmation(std::int32_t value) override { FConfirmation = value; }

private:
    // Reads as 0 until set, so 0 alone does not prove that somebody answered.
    std::int32_t FConfirmation = 0;
};

// ---- Login contexts

// A named login context: logged out (no subject) or logged in (a subject). Login and logout run over the
// authenticators and authorizers the service keeps under the context's name; the subject follows the grants
// and revokes of the context's security policy while logged in.
class TQALoginContext : public TNelkoIntfRoot, public IQALoginContext {
    TN_CLASS(TQALoginContext, TNelkoIntfRoot, IQALoginContext)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    // Delegates to the named constructor with an empty name, so this path also gets a new, empty
    // policy and the setup stays in one place.
    TQALoginContext() : TQALoginContext(std::string()) {}
    // With a new, empty security policy.
    explicit TQALoginContext(const std::string& name);
    // Logs out (the result ignored), then lets go of the policy and its events.
    ~TQALoginContext() override;

    // There is no separate flag: the presence of the subject is the login state. Code that sets or
    // clears FSubject thereby logs the context in or out, so do it only when the rest of that step
    // is complete.
    bool GetLoggedIn() override { return static_cast<bool>(FSubject); }
    Rtl::Intf<IQALoginHandler> GetLoginHandler() override { return FLoginHandler; }
    std::string GetName() override { return FName; }
    Rtl::Intf<IQASecurityPolicy> GetSecurityPolicy() override { return FSecurityPolicy; }
    // Null while logged out; test it, or ask GetLoggedIn first.
    Rtl::Intf<IQASubject> GetSubject() override { return FSubject; }
    bool HasPermission(IQAPermission* permission) override;
    bool CheckPermission(const std::string& permissionClass, const std::string& target,
                         const std::string& action) override;
    bool CheckObjectPermission(const std::string& permissionClass, Rtl::IInterface* object,
                               const std::string& action) override;
    // Returns nothing, unlike Logout, so a caller learns the outcome from GetLoggedIn afterwards.
    void Login() override;
    bool Logout() override;
    // Only stores the reference; it neither starts a login nor changes a current one.
    void SetLoginHandler(IQALoginHandler* handler) override { FLoginHandler = handler; }
    // More than a plain assignment, since the policy's events lead back to this context. Events
    // left on a replaced policy would go on calling this context, even after it was destroyed.
    void SetSecurityPolicy(IQASecurityPolicy* policy) override;

private:
    // The name helper below ignores the class: for a subject holding ("User", "staff") it also
    // answers true for ("Group", "staff"). Keep that in mind when reasoning about which grants and
    // revokes concern a subject.
    void HandleGrant(IQAPrincipal* principal, IQAPermission* permission);
    void HandleRevoke(IQAPrincipal* principal, IQAPermission* permission);
    // Whether the subject holds a principal of that name (exactly; the class is not compared).
    bool SubjectHasPrincipalNamed(IQAPrincipal* principal);

    // Set at construction and without a setter. The service finds authenticators and authorizers
    // by this text, so two contexts with the same name share them.
    std::string FName;
    Rtl::Intf<IQALoginHandler> FLoginHandler;
    Rtl::Intf<IQASecurityPolicy> FSecurityPolicy;
    Rtl::Intf<IQASubject> FSubject;
};

// ---- The service (class alias "QAAS")

class TQAAService : public TService, public IQAAS {
    TN_CLASS(TQAAService, TService, IQAAS, IQARoot)
    TN_FORWARD_INELKOINTFROOT(TService)
public:
    TQAAService() = default;
    ~TQAAService() override;

    Rtl::Intf<IQAConfirmationCallback> CreateConfirmationCallback() override;
    Rtl::Intf<IQALoginContext> CreateLoginContext(const std::string& name) override;
    Rtl::Intf<IQANameCallback> CreateNameCallback() override;
    Rtl::Intf<IQAPasswordCallback> CreatePasswordCallback() override;
    Rtl::Intf<IQAServerCallback> CreateServerCallback() override;
    Rtl::Intf<IQATextOutputCallback> CreateTextOutputCallback() override;
    void FreeLoginContext(IQALoginContext* context) override;
    Rtl::Intf<IQALoginContext> GetActiveLoginContext() override { return FActiveLoginContext; }
    // Several authenticators can be registered under one name, hence a list as the result.
    Rtl::Intf<IQblInterfaceList> GetAuthenticators(const std::string& name) override;
    Rtl::Intf<IQblInterfaceList> GetAuthorizers(const std::string& name) override;
    std::int32_t GetLoginContextCount() override;
    Rtl::Intf<IQALoginContext> GetLoginContexts(std::int32_t index) override;
    // The item comes first and the context name second. The registries are null before startup and
    // after shutdown, so register only while the service is running.
    Rtl::Intf<Rtl::IInterface> RegisterAuthenticator(Rtl::IInterface* authenticator, const std::string& name) override;
    Rtl::Intf<Rtl::IInterface> RegisterAuthorizer(Rtl::IInterface* authorizer, const std::string& name) override;
    void SetActiveLoginContext(IQALoginContext* context) override;
    // Takes no name: the item itself identifies what to remove, so the search has to go by the
    // stored interface and not by the registry's text key.
    void UnregisterAuthenticator(Rtl::IInterface* authenticator) override;
    void UnregisterAuthorizer(Rtl::IInterface* authorizer) override;

protected:
    // Version data, the three lists (empty), no active context.
    void DoStartup() override;
    // Logs out and removes every context, last first; then the lists go.
    void DoShutdown() override;

private:
    // Static helpers that receive the registry to work on, so authenticators and authorizers share
    // the same code. They cannot reach the fields of the service, and the registry passed must
    // already exist.
    static Rtl::Intf<IQblInterfaceList> EntriesNamed(TQblIntfStringlist* registry, const std::string& name);
    static Rtl::Intf<Rtl::IInterface> Register(TQblIntfStringlist* registry, Rtl::IInterface* item,
                                               const std::string& name);
    static void Unregister(TQblIntfStringlist* registry, Rtl::IInterface* item);
    // Must run after the contexts are gone: their logout works through the authenticators and
    // authorizers held in these lists, so freeing the lists first would leave it without them.
    void FreeLists();

    // The three raw pointers start as null, which lets the destructor of a service that was never
    // started tell that there is nothing to free.
    TQblIntfStringlist* FAuthenticators = nullptr; // login-context name -> authenticator
    TQblIntfStringlist* FAuthorizers = nullptr;    // login-context name -> authorizer
    TQblIntfStringlist* FLoginContexts = nullptr;  // name -> IQALoginContext
    // A reference besides the one in the context registry. A context that is freed while active
    // stays alive through this field until it is cleared or replaced.
    Rtl::Intf<IQALoginContext> FActiveLoginContext;
};

} // namespace BaseRuntime
