/*
 * Declares a tree of stored, reference-counted objects whose root holds a list of policy entries,
 * a list of access groups and one object for each kind of log-in setting. An entry reaches its
 * rights through nested lists that are searched by target, permission class or owner role name.
 * Entries and access groups are separate branches joined by role name, and the root carries a
 * change in an access item over to the matching entry. Getters mostly hand out interface
 * references to the held objects, so callers work on the live tree.
 */
#pragma once
// The stored objects of the role-based security policy: per role a policy entry (rights on the role's own
// objects, on objects of other roles' owners, generic rights and create restrictions) and an access group of
// switchable rights, and the three settings objects of the log-in rules. Switching an access item updates the
// role's policy entry.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "persistence/intZDSecurity.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <cstdint>
#include <string>

namespace BaseModel {

// The base of every security object: no ordering among them; equality is the persistent one.
class TEMSecurityObject : public TEMPersistent, public IEMSecurityObject, public BaseRuntime::INelkoIntfRoot {
    TN_CLASS(TEMSecurityObject, TEMPersistent, IEMSecurityObject, BaseRuntime::INelkoIntfRoot)
public:
    // One override serves both the persistent base and the interface bases, so a reference taken
    // through either side changes the same count in TEMPersistent. The qualified call prevents
    // virtual dispatch, which would lead straight back here.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMPersistent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMPersistent::_AddRef(); }
    std::int32_t _Release() override { return TEMPersistent::_Release(); }
    std::int32_t GetRefCount() override { return TEMPersistent::GetRefCount(); }
    using BaseRuntime::TIntfPersistent::GetRefCount;
    void Finalize() override { TEMPersistent::Finalize(); }
    using TEMPersistent::Equals;
    using TEMPersistent::SameInstance;

    // INelkoIntfRoot
    Rtl::TObject* AsObject() override { return this; }
    // Gives -1 for every argument, even the object itself: a.Compare(b) and b.Compare(a) are both
    // -1. The result can neither drive a sort nor show a match; use Equals or SameInstance for
    // that.
    int Compare(BaseRuntime::INelkoIntfRoot* other) override { return -1; }
    int Compare(Rtl::TObject* other) override { return -1; }
    // Declaring this overload would hide the inherited Equals overloads from callers, which is why
    // the using declaration above brings them back in. The same goes for SameInstance.
    bool Equals(BaseRuntime::INelkoIntfRoot* other) override;
    bool SameInstance(BaseRuntime::INelkoIntfRoot* other) override;
    // Compares addresses only, so two objects with equal content are different instances, and null
    // gives false.
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }

    // Returns a plain pointer, not an Rtl::Intf, so the result alone does not keep the object
    // alive.
    IEMRoot* Self() { return AsEMRoot(); }
};

// One grant: a set of access types that applies to a target under a permission class. The set is
// the payload; the two strings together are the key by which TEMActionGroupList finds the group.
class TEMActionGroup : public TEMSecurityObject, public IEMActionGroup {
    TN_CLASS(TEMActionGroup, TEMSecurityObject, IEMActionGroup)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    // Actions, PermissionClass, Target.
    static const Rtl::TPropertyTable& PublishedProperties();
    TAccessTypeSet GetActions() override { return FActions; }
    std::string GetPermissionClass() override { return FPermissionClass; }
    std::string GetTarget() override { return FTarget; }
    void SetActions(TAccessTypeSet value) override;
    // This setter and SetTarget only assign the field. The check that target and permission class
    // are unique sits in AddActionGroup of the list, so renaming a group that is already listed
    // does not pass through it.
    void SetPermissionClass(const std::string& value) override { FPermissionClass = value; }
    void SetTarget(const std::string& value) override { FTarget = value; }
    // Counterpart of SaveToStream: fields have to be read in the order they were written, so the
    // two must be changed together. The version argument lets older layouts be told apart.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TAccessTypeSet FActions;
    std::string FPermissionClass;
    std::string FTarget;
};

// Groups are keyed by the pair of target and permission class, not by target alone, so a target
// may occur several times with different classes.
class TEMActionGroupList : public TEMList, public IEMActionGroupList {
    TN_CLASS(TEMActionGroupList, TEMList, IEMActionGroupList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IEMActionGroup> GetActionGroup(std::int32_t index) override;
    // ESecurityMgr 1209 when a group of that target and permission class exists.
    void AddActionGroup(TAccessTypeSet actions, const std::string& target, const std::string& permissionClass) override;
    // A new list (not owning) of every group of that target.
    Rtl::Intf<IEMActionGroupList> FindTargets(const std::string& target) override;
    // Needs both halves of the key. With groups ("Order", "A") and ("Order", "B") in the list,
    // FindTargets("Order") yields both, while this call with "B" yields just the second.
    Rtl::Intf<IEMActionGroup> FindTarget(const std::string& target, const std::string& permissionClass) override;
};

// The rights a role has on objects that belong to one owner role, as a list of action groups plus
// a flag on group membership.
class TEMEntryItem : public TEMSecurityObject, public IEMEntryItem {
    TN_CLASS(TEMEntryItem, TEMSecurityObject, IEMEntryItem)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    // A step separate from the C++ constructor, where a virtual call would not yet reach a derived
    // class. The member initializers below have already run when it is entered.
    void Constructed() override;
    // Hands out the held list itself; groups added through the result become part of this item.
    Rtl::Intf<IEMActionGroupList> GetActionGroups() override { return FActionGroups; }
    bool GetGroupMemberRequired() override { return FGroupMemberRequired; }
    std::string GetOwnerRoleName() override { return FOwnerRoleName; }
    void SetGroupMemberRequired(bool value) override;
    // The owner role name is the key that TEMEntryItemList searches by, so changing it changes how
    // the item is found.
    void SetOwnerRoleName(const std::string& value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    bool FGroupMemberRequired = false;
    std::string FOwnerRoleName;
    Rtl::Intf<IEMActionGroupList> FActionGroups;
};

class TEMEntryItemList : public TEMList, public IEMEntryItemList {
    TN_CLASS(TEMEntryItemList, TEMList, IEMEntryItemList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IEMEntryItem> GetEntryItem(std::int32_t index) override;
    Rtl::Intf<IEMEntryItem> FindItem(const std::string& ownerRoleName) override;
    // Uses the same key as FindItem but gives the position, for callers that go on working with
    // the list by index.
    std::int32_t IndexOfItem(const std::string& ownerRoleName) override;
};

// Collects the entry items of one policy entry, at most one for each owner role as long as they
// are made with CreateEntryItem.
class TEMObjectRightsGroup : public TEMSecurityObject, public IEMObjectRightsGroup {
    TN_CLASS(TEMObjectRightsGroup, TEMSecurityObject, IEMObjectRightsGroup)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    void Constructed() override;
    // Search this list with FindItem before calling CreateEntryItem when the owner role may
    // already have an item, since a second creation for the same role raises an error.
    Rtl::Intf<IEMEntryItemList> GetEntryItemList() override { return FEntryItems; }
    // Takes no role name, because it concerns the role's own objects; rights on objects of other
    // owners are looked up by owner role in the entry item list.
    Rtl::Intf<IEMEntryItem> GetOwnedRights() override;
    // ESecurityMgr 1210 when an item for that owner role exists.
    Rtl::Intf<IEMEntryItem> CreateEntryItem(const std::string& ownerRoleName) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IEMEntryItemList> FEntryItems;
};

class TEMPolicyEntry : public TEMSecurityObject, public IEMPolicyEntryImpl {
    // Names IEMPolicyEntry besides the direct base IEMPolicyEntryImpl; it is the type under which
    // TEMSecurityPolicy hands entries out.
    TN_CLASS(TEMPolicyEntry, TEMSecurityObject, IEMPolicyEntryImpl, IEMPolicyEntry)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 6; }
    // UserRoleName.
    static const Rtl::TPropertyTable& PublishedProperties();
    // Declared because FCreateTargets is a raw pointer, which C++ does not free by itself; the
    // Intf members release their references on their own.
    ~TEMPolicyEntry() override;
    void Constructed() override;
    Rtl::Intf<IEMObjectRightsGroup> GetObjectRights() override { return FObjectRights; }
    Rtl::Intf<IEMActionGroupList> GetRights() override { return FRights; }
    std::string GetRoleName() override { return FRoleName; }
    // The role name is what TEMSecurityPolicy::FindEntry looks for, and it ties the entry to the
    // access group of the same role.
    void SetRoleName(const std::string& value) override;
    void AddCreateRestriction(const std::string& target) override;
    // Asks the positive question while the stored names are restrictions, so mind the reversed
    // sense when changing this together with AddCreateRestriction or RemoveCreateRestriction.
    bool CanCreateTarget(const std::string& target) override;
    void RemoveCreateRestriction(const std::string& target) override;
    // Delivers the names through a list supplied by the caller, so the pointer to the internal
    // list does not leave the object.
    void GetCreateRestrictions(Rtl::TStrings* list) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IEMObjectRightsGroup> FObjectRights;
    std::string FRoleName;
    Rtl::Intf<IEMActionGroupList> FRights;
    // Null until it is assigned, so code that can run before then must not dereference it.
    Rtl::TStringList* FCreateTargets = nullptr;
};

// A switch over a bundle of action groups. It has no field for the policy entry it affects;
// TEMSecurityPolicy::UpdatePolicy receives the item and carries its state over.
class TEMAccessItem : public TEMSecurityObject, public IEMAccessItem {
    TN_CLASS(TEMAccessItem, TEMSecurityObject, IEMAccessItem)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 5; }
    // Enabled, OwnerRoleName, IsObjectSpecific.
    static const Rtl::TPropertyTable& PublishedProperties();
    void Constructed() override;
    Rtl::Intf<IEMActionGroupList> GetActionGroups() override { return FActionGroups; }
    bool GetEnabled() override { return FEnabled; }
    bool GetIsObjectSpecific() override { return FIsObjectSpecific; }
    std::string GetOwnerRoleName() override { return FOwnerRoleName; }
    void SetEnabled(bool value) override;
    // Part of the key used by TEMAccessGroup::FindItem, together with the owner role name;
    // changing either one changes how the item is found.
    void SetIsObjectSpecific(bool value) override;
    void SetOwnerRoleName(const std::string& value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // An item starts switched on and not object-specific until a setter, Constructed or a stream
    // load says otherwise.
    bool FEnabled = true;
    std::string FOwnerRoleName;
    bool FIsObjectSpecific = false;
    Rtl::Intf<IEMActionGroupList> FActionGroups;
};

class TEMAccessGroup : public TEMSecurityObject, public IEMAccessGroup {
    TN_CLASS(TEMAccessGroup, TEMSecurityObject, IEMAccessGroup)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    void Constructed() override;
    Rtl::Intf<IEMAccessItem> GetItem(std::int32_t index) override;
    std::int32_t GetItemCount() override;
    // Gives the untyped list; GetItem and GetItemCount offer the same items as IEMAccessItem.
    Rtl::Intf<IEMList> GetItemList() override { return FItems; }
    std::string GetRoleName() override { return FRoleName; }
    void SetRoleName(const std::string& value) override;
    // The two flags stand side by side and have the same type, so swapped arguments compile
    // without complaint: enabled comes first, objectSpecific second.
    Rtl::Intf<IEMAccessItem> CreateItem(const std::string& description, const std::string& ownerRoleName,
                                        bool enabled, bool objectSpecific) override;
    // One owner role can have two items: for "Clerk", the object-specific item and the general one
    // are told apart by the flag alone.
    Rtl::Intf<IEMAccessItem> FindItem(const std::string& ownerRoleName, bool objectSpecific) override;
    bool HasItem(IEMAccessItem* item) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IEMList> FItems;
    std::string FRoleName;
};

// Shared base of the settings classes, holding a one-way flag. They inherit its storage and its
// setter rule instead of repeating them.
class TAdminSetSettings : public TEMSecurityObject, public IAdminSetSettings {
    TN_CLASS(TAdminSetSettings, TEMSecurityObject, IAdminSetSettings)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    void Constructed() override;
    bool GetAdminSet() override { return FAdminSet; }
    // Once True, never back: ESecurityMgr 1211.
    void SetAdminSet(bool value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Derived classes can write this field directly, but doing so skips the rule enforced in
    // SetAdminSet.
    bool FAdminSet = false;
};

// In C++ a method inherited from one base does not implement the same pure virtual method of
// another base. Each settings class therefore overrides the pair itself and passes it on; the
// qualified names keep the calls from recursing.
#define TN_ADMINSET_FORWARDS                                                                                \
    bool GetAdminSet() override { return TAdminSetSettings::GetAdminSet(); }                                \
    void SetAdminSet(bool value) override { TAdminSetSettings::SetAdminSet(value); }

class TEMInactivitySettings : public TAdminSetSettings, public IEMInactivitySettings {
    TN_CLASS(TEMInactivitySettings, TAdminSetSettings, IEMInactivitySettings)
    TN_FORWARD_IINTERFACE(TAdminSetSettings)
public:
    TN_ADMINSET_FORWARDS
    void Constructed() override;
    std::int32_t GetLogoutMinutes() override { return FLogoutMinutes; }
    bool GetLogoutOnInactivity() override { return FLogoutOnInactivity; }
    void SetLogoutMinutes(std::int32_t value) override;
    void SetLogoutOnInactivity(bool value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Starting values, in place before Constructed or a load: an untouched object reports log-out
    // on inactivity as on, after 15 minutes. The minutes and the switch are separate fields, so
    // the minutes keep their value while the switch is off.
    std::int32_t FLogoutMinutes = 15;
    bool FLogoutOnInactivity = true;
};

class TEMLoginSettings : public TAdminSetSettings, public IEMLoginSettings {
    TN_CLASS(TEMLoginSettings, TAdminSetSettings, IEMLoginSettings)
    TN_FORWARD_IINTERFACE(TAdminSetSettings)
public:
    TN_ADMINSET_FORWARDS
    static std::uint16_t StaticClassVersion() { return 2; }
    void Constructed() override;
    bool GetEnabled() override { return FEnabled; }
    std::int32_t GetMaxLoginAttempts() override { return FMaxLoginAttempts; }
    void SetEnabled(bool value) override;
    void SetMaxLoginAttempts(std::int32_t value) override;
    // Gets the stored version as well, so values from older data can be adjusted once loading is
    // done. Of the settings classes, just this one overrides it.
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    bool FEnabled = true;
    // Limit of 3 attempts by default, kept apart from FEnabled so that it survives switching the
    // rule off.
    std::int32_t FMaxLoginAttempts = 3;
};

class TPasswordDaysSettings : public TAdminSetSettings, public IPasswordDaysSettings {
    TN_CLASS(TPasswordDaysSettings, TAdminSetSettings, IPasswordDaysSettings)
    TN_FORWARD_IINTERFACE(TAdminSetSettings)
public:
    TN_ADMINSET_FORWARDS
    void Constructed() override;
    std::int32_t GetDaysBeforeChange() override { return FDaysBeforeChange; }
    void SetDaysBeforeChange(std::int32_t value) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Default of 30 days. Unlike the inactivity and log-in settings, this class has no separate
    // on/off field.
    std::int32_t FDaysBeforeChange = 30;
};

// Root of the tree. Of the classes declared here it alone overrides the modification handlers, so
// reactions that span several branches belong in it.
class TEMSecurityPolicy : public TEMSecurityObject, public IEMSecurityPolicy {
    TN_CLASS(TEMSecurityPolicy, TEMSecurityObject, IEMSecurityPolicy)
    TN_FORWARD_IINTERFACE(TEMSecurityObject)
public:
    static std::uint16_t StaticClassVersion() { return 9; }
    void Constructed() override;
    Rtl::Intf<IEMAccessGroup> GetAccessGroup(std::int32_t index) override;
    // Dereferences the list without a null check, so FEditableAccess must be set before the first
    // call. The same holds for FEntries in GetEntryCount.
    std::int32_t GetAccessGroupCount() override { return FEditableAccess->GetCount(); }
    Rtl::Intf<IEMPolicyEntry> GetEntry(std::int32_t index) override;
    std::int32_t GetEntryCount() override { return FEntries->GetCount(); }
    Rtl::Intf<IEMInactivitySettings> GetInactivitySettings() override { return FInactivitySettings; }
    Rtl::Intf<IEMLoginSettings> GetLoginSettings() override { return FLoginSettings; }
    Rtl::Intf<IPasswordDaysSettings> GetPasswordDaysSettings() override { return FPasswordDays; }
    Rtl::Intf<IEMAccessGroup> CreateAccessGroup(const std::string& roleName, const std::string& objectName) override;
    // Creates just the entry; the access group of the same role is made by a separate call to
    // CreateAccessGroup.
    Rtl::Intf<IEMPolicyEntry> CreateEntry(const std::string& roleName) override;
    Rtl::Intf<IEMAccessGroup> FindAccessGroup(const std::string& roleName) override;
    Rtl::Intf<IEMPolicyEntry> FindEntry(const std::string& roleName) override;

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ClearModified() override;
    // Receives the sender, the changed object, the property name and the kind of change, enough to
    // single out a switched access item and leave other changes alone.
    void OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                           TModificationType type) override;
    // The role's policy entry follows a switched access item.
    void UpdatePolicy(IEMAccessItem* item);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    // Held as a plain IEMList, so GetEntry and FindEntry have to turn its elements into
    // IEMPolicyEntry; FEditableAccess likewise needs IEMAccessGroup.
    Rtl::Intf<IEMList> FEntries;
    // The switchable side of the policy, while FEntries holds the resulting rights. UpdatePolicy
    // works from here towards FEntries, so a change to the entries alone leaves the switches as
    // they were.
    Rtl::Intf<IEMList> FEditableAccess;
    Rtl::Intf<IEMInactivitySettings> FInactivitySettings;
    Rtl::Intf<IEMLoginSettings> FLoginSettings;
    Rtl::Intf<IPasswordDaysSettings> FPasswordDays;
};

namespace impZDSecurity {
// Every access type but atUnknown.
TAccessTypeSet AllActions();
} // namespace impZDSecurity

} // namespace BaseModel
