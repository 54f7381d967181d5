/*
 * Builds, streams and applies a security policy made of model objects. The policy holds two lists:
 * entries, which carry the rights of a role, and access groups, whose items can be switched on and
 * off. When an access item changes, the report reaches the policy, which adds the item's actions
 * to the entry of the same role or takes them away. Child objects are made in Constructed and
 * filled in place by LoadFromStream, so Constructed has to run before loading or any use. Saving
 * writes one layout, while loading branches on the version number to accept older ones.
 */
#include "model/impZDSecurity.h"

#include "model/uModelClassIds.h"
#include "platform/rtl/Classes.h"

using namespace BaseRuntime;
using Rtl::IInterface;
using Rtl::Intf;

namespace BaseModel {

namespace {

// Objects are made through the experiment model and not with new, so that the model's own creation
// path applies owner and name.
Intf<IEMRoot> CreateByClass(Rtl::TClass cls, IEMRoot* owner, const std::string& name = std::string()) {
    return intDUDuvModelSvc::ExpModel()->CreateObject(cls, owner, name);
}
// The id must be one the model knows. Those of the three settings classes are registered at the
// end of this file.
Intf<IEMRoot> CreateById(const std::string& classId, IEMRoot* owner, const std::string& name = std::string()) {
    return intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, name);
}
// A model list that owns its items, reporting its children's changes to the owner.
Intf<IEMList> NewOwnedList(TEMRoot* owner) {
    // The list gets no owner. Its link to the owner is the notification handler attached below,
    // without which changes to its items would not be passed on.
    Intf<IEMList> list = Rtl::As<IEMList>(CreateByClass(&TEMList::StaticClass(), nullptr));
    list->SetOwnsItems(true);
    list->SetupParentNotification(owner->ParentHandler());
    return list;
}
Intf<IEMActionGroupList> NewActionGroupList(IEMRoot* owner) {
    return Rtl::As<IEMActionGroupList>(CreateByClass(&TEMActionGroupList::StaticClass(), owner));
}
// The counted reference ends with this statement and the bare pointer does not keep the object
// alive. The callers here pass fields, which hold the object for the length of the call.
IQblStreamable* Streamable(IInterface* obj) { return Rtl::Supports<IQblStreamable>(obj).get(); }

} // namespace

// Relies on the access types being numbered without gaps from atCreate, with atUnknown as the end
// mark that is itself left out. A new type placed before atUnknown is picked up without a change
// here.
TAccessTypeSet impZDSecurity::AllActions() {
    TAccessTypeSet all;
    for (int a = atCreate; a < atUnknown; ++a) all.Include(static_cast<TAccessType>(a));
    return all;
}

// ---- TEMSecurityObject

bool TEMSecurityObject::Equals(INelkoIntfRoot* other) {
    // The base comparison needs the persistent interface, so an object that does not support it
    // counts as unequal and never reaches the base.
    Intf<IIntfPersistent> persistent = Rtl::Supports<IIntfPersistent>(other);
    return persistent && TEMPersistent::Equals(persistent.get());
}

// Follows the same pattern as Equals but asks the base for identity, not for equal content.
bool TEMSecurityObject::SameInstance(INelkoIntfRoot* other) {
    Intf<IIntfPersistent> persistent = Rtl::Supports<IIntfPersistent>(other);
    return persistent && TEMPersistent::SameInstance(persistent.get());
}

// ---- TEMActionGroup

const Rtl::TPropertyTable& TEMActionGroup::PublishedProperties() {
    using P = TEMActionGroup;
    // Built on the first call and then shared by all instances, which is why the accessors take
    // the object as an argument. Actions is written through SetActions, so an edit made through
    // the table is reported like any other.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Actions", [](P& o) { return o.GetActions(); }, [](P& o, TAccessTypeSet v) { o.SetActions(v); })
            .Property("PermissionClass", [](P& o) { return o.GetPermissionClass(); },
                      [](P& o, const std::string& v) { o.SetPermissionClass(v); })
            .Property("Target", [](P& o) { return o.GetTarget(); }, [](P& o, const std::string& v) { o.SetTarget(v); })
            .Build();
    return table;
}

void TEMActionGroup::SetActions(TAccessTypeSet value) {
    // An unchanged value leaves early, so no change report goes out. The other setters in this
    // file start with the same test.
    if (value == FActions) return;
    FActions = value;
    Modified(Self(), "Actions", mtUpdate);
}

void TEMActionGroup::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    // The set travels as 16 bits, so an access type whose bit lies above 15 would be cut off by
    // the cast. SaveToStream writes the same two bytes.
    std::uint16_t bits = static_cast<std::uint16_t>(FActions.Bits());
    // A separate copy is needed because bits is the buffer being read into and cannot serve as the
    // fallback value as well.
    const std::uint16_t current = bits;
    reader->Read(&bits, 2, "Actions", &current);
    FActions = TAccessTypeSet::FromBits(bits);
    // Version 1 streams hold the actions alone; for them the target and permission class keep the
    // values they already have.
    if (version > 1) {
        FTarget = reader->ReadString("Target", FTarget);
        FPermissionClass = reader->ReadString("PermissionClass", FPermissionClass);
    }
}

void TEMActionGroup::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    const std::uint16_t bits = static_cast<std::uint16_t>(FActions.Bits());
    writer->Write(&bits, 2, "Actions");
    writer->WriteString(FTarget, "Target");
    writer->WriteString(FPermissionClass, "PermissionClass");
}

// ---- TEMActionGroupList

Intf<IEMActionGroup> TEMActionGroupList::GetActionGroup(std::int32_t index) {
    // An item that is not an action group gives null, which is why the loops below test the result
    // before using it.
    return Rtl::Supports<IEMActionGroup>(GetItems(index));
}

void TEMActionGroupList::AddActionGroup(TAccessTypeSet actions, const std::string& target,
                                        const std::string& permissionClass) {
    // Target and permission class together form the key: one target may occur several times with
    // different classes. FindTarget returns the first match, so a repeated pair would hide the
    // later group from UpdatePolicy.
    if (FindTarget(target, permissionClass))
        throw ESecurityMgr(NelkoFmt, "An action group for Target \"%s\", PermissionClass \"%s\" already exists",
                           {target, permissionClass}, 1209, NelkoES_Warning);
    Intf<IEMRoot> item = CreateByClass(&TEMActionGroup::StaticClass(), AsEMRoot());
    // The group is added before it is filled, so a listener told of the addition still sees the
    // initial values. The setters below then report each value that differs.
    Add(item.get(), true);
    Intf<IEMActionGroup> group = Rtl::As<IEMActionGroup>(item);
    group->SetActions(actions);
    group->SetTarget(target);
    group->SetPermissionClass(permissionClass);
}

// Collects the groups of one target, whatever their permission class. The new list refers to the
// same group objects, so changing one there changes it here; with no match the list is empty, not
// null.
Intf<IEMActionGroupList> TEMActionGroupList::FindTargets(const std::string& target) {
    Intf<IEMActionGroupList> result = NewActionGroupList(AsEMRoot());
    Intf<IEMList> list = Rtl::As<IEMList>(result);
    // The groups stay the property of this list, so the result must not own them too.
    list->SetOwnsItems(false);
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMActionGroup> group = GetActionGroup(i); group && group->GetTarget() == target)
            list->Add(GetItems(i).get(), false);
    return result;
}

// Both texts are compared exactly, including case, and the first match in list order wins. Null
// means that no group has the pair.
Intf<IEMActionGroup> TEMActionGroupList::FindTarget(const std::string& target, const std::string& permissionClass) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMActionGroup> group = GetActionGroup(i);
            group && group->GetTarget() == target && group->GetPermissionClass() == permissionClass)
            return group;
    return nullptr;
}

// ---- TEMEntryItem

void TEMEntryItem::Constructed() {
    // Made before the base's Constructed, so the list already exists for whatever the base does
    // there.
    FActionGroups = NewActionGroupList(AsEMRoot());
    TEMSecurityObject::Constructed();
}

void TEMEntryItem::SetGroupMemberRequired(bool value) {
    if (value == FGroupMemberRequired) return;
    FGroupMemberRequired = value;
    Modified(Self(), "GroupMemberRequired", mtUpdate);
}

// The role name is the key that TEMEntryItemList searches by. The check for a repeated name is in
// CreateEntryItem and not in this setter.
void TEMEntryItem::SetOwnerRoleName(const std::string& value) {
    if (value == FOwnerRoleName) return;
    FOwnerRoleName = value;
    Modified(Self(), "OwnerRoleName", mtUpdate);
}

void TEMEntryItem::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    FGroupMemberRequired = reader->ReadBoolean("GroupMemberRequired", FGroupMemberRequired);
    FOwnerRoleName = reader->ReadString("OwnerRoleName", FOwnerRoleName);
    // Fills the existing list object and does not replace it, so references handed out earlier
    // still point to the right list after a load.
    reader->ReadObject(Streamable(FActionGroups.get()), this, "ActionGroups");
}

void TEMEntryItem::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteBoolean(FGroupMemberRequired, "GroupMemberRequired");
    writer->WriteString(FOwnerRoleName, "OwnerRoleName");
    writer->WriteObject(Streamable(FActionGroups.get()), this, "ActionGroups");
}

// ---- TEMEntryItemList

Intf<IEMEntryItem> TEMEntryItemList::GetEntryItem(std::int32_t index) { return Rtl::Supports<IEMEntryItem>(GetItems(index)); }

// Shares the search in IndexOfItem and turns its -1 into null, so callers test the result and not
// an index.
Intf<IEMEntryItem> TEMEntryItemList::FindItem(const std::string& ownerRoleName) {
    const std::int32_t index = IndexOfItem(ownerRoleName);
    return index == -1 ? nullptr : GetEntryItem(index);
}

std::int32_t TEMEntryItemList::IndexOfItem(const std::string& ownerRoleName) {
    // Searches from the end, so if two items had the same role name the later one would be found.
    // An empty list skips the loop and gives -1.
    for (std::int32_t i = GetCount() - 1; i >= 0; --i)
        if (Intf<IEMEntryItem> item = GetEntryItem(i); item && item->GetOwnerRoleName() == ownerRoleName) return i;
    return -1;
}

// ---- TEMObjectRightsGroup

void TEMObjectRightsGroup::Constructed() {
    // The item list has to exist before the next line, since CreateEntryItem searches it for a
    // duplicate first.
    FEntryItems = Rtl::As<IEMEntryItemList>(CreateByClass(&TEMEntryItemList::StaticClass(), AsEMRoot()));
    // Gives a newly built rights group an entry for the role "Self", which GetOwnedRights looks up
    // under that exact name.
    CreateEntryItem("Self");
    TEMSecurityObject::Constructed();
}

// Looks the entry up by name on each call and does not keep a reference, so it also finds the
// right one after a load has changed the list. Null if there is no "Self" entry.
Intf<IEMEntryItem> TEMObjectRightsGroup::GetOwnedRights() { return FEntryItems->FindItem("Self"); }

Intf<IEMEntryItem> TEMObjectRightsGroup::CreateEntryItem(const std::string& ownerRoleName) {
    // Checked before anything is created, so a refused name leaves the list as it was.
    if (FEntryItems->FindItem(ownerRoleName))
        throw ESecurityMgr(NelkoFmt, "An Entry for OwnerRole \"%s\" already exists", {ownerRoleName}, 1210, NelkoES_Warning);
    Intf<IEMRoot> created = CreateByClass(&TEMEntryItem::StaticClass(), AsEMRoot());
    Intf<IEMEntryItem> item = Rtl::As<IEMEntryItem>(created);
    // The name is set before the item is added, so listeners told of the addition already see the
    // role.
    item->SetOwnerRoleName(ownerRoleName);
    Rtl::As<IEMList>(FEntryItems)->Add(created.get(), true);
    return item;
}

void TEMObjectRightsGroup::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    reader->ReadObject(Streamable(FEntryItems.get()), this, "EntryItems");
}

void TEMObjectRightsGroup::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FEntryItems.get()), this, "EntryItems");
}

// ---- TEMPolicyEntry

const Rtl::TPropertyTable& TEMPolicyEntry::PublishedProperties() {
    using P = TEMPolicyEntry;
    // The published name is UserRoleName, while the stream field and the change report use
    // RoleName. Code that matches on these texts has to use the right one for its source.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("UserRoleName", [](P& o) { return o.GetRoleName(); },
                      [](P& o, const std::string& v) { o.SetRoleName(v); })
            .Build();
    return table;
}

TEMPolicyEntry::~TEMPolicyEntry() {
    // The list is a raw pointer created in Constructed, so it is null in an object for which that
    // never ran.
    if (FCreateTargets) FCreateTargets->Free();
}

void TEMPolicyEntry::Constructed() {
    FCreateTargets = Rtl::New<Rtl::TStringList>();
    // The rights group creates its own "Self" entry while it is built, so a new policy entry
    // starts with one object right and an empty list of plain rights.
    FObjectRights = Rtl::As<IEMObjectRightsGroup>(CreateByClass(&TEMObjectRightsGroup::StaticClass(), AsEMRoot()));
    FRights = NewActionGroupList(AsEMRoot());
    TEMSecurityObject::Constructed();
}

void TEMPolicyEntry::SetRoleName(const std::string& value) {
    if (value == FRoleName) return;
    FRoleName = value;
    Modified(Self(), "RoleName", mtUpdate);
}

// Despite the field's name, the list holds the targets that may not be created. A target is
// appended even if it is already there.
void TEMPolicyEntry::AddCreateRestriction(const std::string& target) {
    FCreateTargets->Add(target);
    Modified(Self(), "CreateRestrictions", mtUpdate);
}

// A listed target is refused and any other is allowed, so an empty list allows everything. After
// AddCreateRestriction("Sample"), "Sample" gives false, but "sample" gives true because the
// comparison is exact.
bool TEMPolicyEntry::CanCreateTarget(const std::string& target) {
    for (std::int32_t i = 0; i < FCreateTargets->Count(); ++i)
        if (FCreateTargets->Get(i) == target) return false;
    return true;
}

// Removes the first match and returns at once, since deleting shifts the later indexes. A target
// added twice is therefore refused until a second call; an unknown target changes nothing.
void TEMPolicyEntry::RemoveCreateRestriction(const std::string& target) {
    for (std::int32_t i = 0; i < FCreateTargets->Count(); ++i)
        if (FCreateTargets->Get(i) == target) {
            FCreateTargets->Delete(i);
            return;
        }
}

// Copies the texts into the caller's list, so later edits to that list do not touch the
// restrictions.
void TEMPolicyEntry::GetCreateRestrictions(Rtl::TStrings* list) { list->Assign(FCreateTargets); }

void TEMPolicyEntry::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    // The restrictions have two stored forms: one string list from version 6 on, and single list
    // items in versions 2 to 5. Older streams have neither, and the list stays as it is.
    if (version > 5) {
        reader->ReadStrings(FCreateTargets, "CreateTargets");
    } else if (version >= 2) {
        // The items below are appended, so without this the old restrictions would remain beside
        // the loaded ones.
        FCreateTargets->Clear();
        const std::int32_t count = reader->ReadStartList("CreateTargets");
        for (std::int32_t i = 0; i < count; ++i) FCreateTargets->Add(reader->ReadListItem());
        // A negative count runs no loop and reads no list end, whereas an empty list with count 0
        // still has its end to read.
        if (count >= 0) reader->ReadEndList();
    }
    FRoleName = reader->ReadString("RoleName", FRoleName);
    // Both rights objects are stored from version 5 on; with older streams they keep what
    // Constructed gave them.
    if (version > 4) {
        reader->ReadObject(Streamable(FObjectRights.get()), this, "ObjectRights");
        reader->ReadObject(Streamable(FRights.get()), this, "EntryRights");
    }
}

void TEMPolicyEntry::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    // Written as one string list, the form that LoadFromStream expects for versions above 5. The
    // class's stream version must stay above that for the data to be read back.
    writer->WriteStringlist(FCreateTargets, "CreateTargets");
    writer->WriteString(FRoleName, "RoleName");
    writer->WriteObject(Streamable(FObjectRights.get()), this, "ObjectRights");
    writer->WriteObject(Streamable(FRights.get()), this, "EntryRights");
}

// ---- TEMAccessItem

const Rtl::TPropertyTable& TEMAccessItem::PublishedProperties() {
    using P = TEMAccessItem;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .Property("Enabled", [](P& o) { return o.GetEnabled(); }, [](P& o, bool v) { o.SetEnabled(v); })
            .Property("OwnerRoleName", [](P& o) { return o.GetOwnerRoleName(); },
                      [](P& o, const std::string& v) { o.SetOwnerRoleName(v); })
            .Property("IsObjectSpecific", [](P& o) { return o.GetIsObjectSpecific(); },
                      [](P& o, bool v) { o.SetIsObjectSpecific(v); })
            .Build();
    return table;
}

void TEMAccessItem::Constructed() {
    FActionGroups = NewActionGroupList(AsEMRoot());
    TEMSecurityObject::Constructed();
}

// The report sent here is what makes a policy act: it answers a change to an access item by adding
// the item's actions to the role's rights or taking them away.
void TEMAccessItem::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Modified(Self(), "Enabled", mtUpdate);
}

// Selects where UpdatePolicy writes: the entry's object rights for a particular owner role when
// true, its plain rights when false.
void TEMAccessItem::SetIsObjectSpecific(bool value) {
    if (value == FIsObjectSpecific) return;
    FIsObjectSpecific = value;
    Modified(Self(), "IsObjectSpecific", mtUpdate);
}

void TEMAccessItem::SetOwnerRoleName(const std::string& value) {
    if (value == FOwnerRoleName) return;
    FOwnerRoleName = value;
    // Reports "OwnerRole", the name used in the stream, while the published property is called
    // OwnerRoleName.
    Modified(Self(), "OwnerRole", mtUpdate);
}

void TEMAccessItem::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    if (version > 1) FOwnerRoleName = reader->ReadString("OwnerRole", FOwnerRoleName);
    std::uint16_t actions = 0;
    // Up to version 4 an item held one action set directly; from version 5 it has a list of action
    // groups. For versions 1 to 3 the bits are read but not used further, since those streams have
    // no target to go with them.
    if (version >= 1 && version <= 4) {
        const std::uint16_t none = 0;
        reader->Read(&actions, 2, "Actions", &none);
    }
    // Streams before version 3 do not have this field, and their items count as enabled.
    FEnabled = version < 3 ? true : reader->ReadBoolean("Enabled", FEnabled);
    if (version == 4) {
        const std::string target = reader->ReadString("Target", "");
        const std::string permClass = reader->ReadString("PermClass", "");
        // Version 4 has actions, target and permission class, which together make exactly one
        // group of the newer form. The list must not hold that pair yet, as AddActionGroup throws
        // on a repeat.
        FActionGroups->AddActionGroup(TAccessTypeSet::FromBits(actions), target, permClass);
    }
    FIsObjectSpecific = reader->ReadBoolean("IsObjectSpecific", FIsObjectSpecific);
    if (version > 4) reader->ReadObject(Streamable(FActionGroups.get()), this, "ActionGroups");
}

void TEMAccessItem::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteString(FOwnerRoleName, "OwnerRole");
    writer->WriteBoolean(FEnabled, "Enabled");
    writer->WriteBoolean(FIsObjectSpecific, "IsObjectSpecific");
    writer->WriteObject(Streamable(FActionGroups.get()), this, "ActionGroups");
}

// ---- TEMAccessGroup

void TEMAccessGroup::Constructed() {
    TEMSecurityObject::Constructed();
    // Made after the base's Constructed has run, since the new list asks this object for its
    // notification handler straight away.
    FItems = NewOwnedList(this);
}

// Null if the list item is not an access item; FindItem tests for this.
Intf<IEMAccessItem> TEMAccessGroup::GetItem(std::int32_t index) { return Rtl::Supports<IEMAccessItem>(FItems->GetItems(index)); }

std::int32_t TEMAccessGroup::GetItemCount() { return FItems->GetCount(); }

void TEMAccessGroup::SetRoleName(const std::string& value) {
    if (value == FRoleName) return;
    FRoleName = value;
    Modified(Self(), "RoleName", mtUpdate);
}

// The description becomes the model object's name. The new item has no action groups yet, so
// creating it does not alter any rights in the policy entries.
Intf<IEMAccessItem> TEMAccessGroup::CreateItem(const std::string& description, const std::string& ownerRoleName,
                                               bool enabled, bool objectSpecific) {
    Intf<IEMRoot> created = CreateById("Access Item", AsEMRoot(), description);
    Intf<IEMAccessItem> item = Rtl::As<IEMAccessItem>(created);
    item->SetOwnerRoleName(ownerRoleName);
    item->SetEnabled(enabled);
    item->SetIsObjectSpecific(objectSpecific);
    // Added after the setters have run. Until then HasItem does not find the item, so the setters'
    // reports cannot lead UpdatePolicy to a group.
    FItems->Add(created.get(), true);
    return item;
}

// Role name and the object-specific flag together identify an item, so one role can have two items
// here, one of each kind.
Intf<IEMAccessItem> TEMAccessGroup::FindItem(const std::string& ownerRoleName, bool objectSpecific) {
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        if (Intf<IEMAccessItem> item = GetItem(i);
            item && item->GetOwnerRoleName() == ownerRoleName && item->GetIsObjectSpecific() == objectSpecific)
            return item;
    return nullptr;
}

bool TEMAccessGroup::HasItem(IEMAccessItem* item) {
    // One object can show a different address through each of its interfaces. Both sides are
    // brought to IInterface first, so the comparison is by object and not by the interface that
    // happened to be passed in.
    Intf<IInterface> wanted = Rtl::Supports<IInterface>(item);
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        if (Rtl::Supports<IInterface>(FItems->GetItems(i)) == wanted) return true;
    return false;
}

void TEMAccessGroup::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    reader->ReadObject(Streamable(FItems.get()), this, "Entries");
    // The stored role name is what UpdatePolicy later uses to find the policy entry belonging to
    // this group.
    FRoleName = reader->ReadString("RoleName", FRoleName);
}

void TEMAccessGroup::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FItems.get()), this, "Entries");
    writer->WriteString(FRoleName, "RoleName");
}

// ---- Settings

void TAdminSetSettings::Constructed() {
    TEMSecurityObject::Constructed();
    FAdminSet = false;
}

void TAdminSetSettings::SetAdminSet(bool value) {
    if (value == FAdminSet) return;
    // Reached only when the flag is true and false is asked for, because equal values have already
    // returned. The flag can thus go from false to true once; setting true again does nothing.
    if (FAdminSet) throw ESecurityMgr("AdminSet is true and cannot be set to false", 1211, NelkoES_Warning);
    FAdminSet = true;
    Modified(Self(), "AdminSet", mtUpdate);
}

void TAdminSetSettings::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    // Writes the field directly and not through the setter, so a load neither meets the one-way
    // check nor reports a change.
    FAdminSet = reader->ReadBoolean("AdminSet", FAdminSet);
}

void TAdminSetSettings::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteBoolean(FAdminSet, "AdminSet");
}

void TEMInactivitySettings::Constructed() {
    // The base runs first and clears the AdminSet flag; the defaults follow. A new object thus
    // starts with logout after 15 minutes switched on and AdminSet false.
    TAdminSetSettings::Constructed();
    FLogoutMinutes = 15;
    FLogoutOnInactivity = true;
}

void TEMInactivitySettings::SetLogoutMinutes(std::int32_t value) {
    if (value == FLogoutMinutes) return;
    FLogoutMinutes = value;
    Modified(Self(), "LogoutMinutes", mtUpdate);
}

void TEMInactivitySettings::SetLogoutOnInactivity(bool value) {
    if (value == FLogoutOnInactivity) return;
    FLogoutOnInactivity = value;
    Modified(Self(), "LogoutOnInactivity", mtUpdate);
}

void TEMInactivitySettings::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAdminSetSettings::LoadFromStream(reader, owner, version);
    // The present value is handed over as the fallback, so on a new object that is the default set
    // in Constructed. The other settings classes load in the same way.
    FLogoutOnInactivity = reader->ReadBoolean("LogoutOnInactivity", FLogoutOnInactivity);
    FLogoutMinutes = reader->ReadInteger("LogoutMinutes", FLogoutMinutes);
}

void TEMInactivitySettings::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAdminSetSettings::SaveToStream(writer, owner);
    writer->WriteBoolean(FLogoutOnInactivity, "LogoutOnInactivity");
    writer->WriteInteger(FLogoutMinutes, "LogoutMinutes");
}

void TEMLoginSettings::Constructed() {
    TAdminSetSettings::Constructed();
    // AfterLoad compares against these same two defaults, enabled and 3 attempts, when it handles
    // old streams.
    FEnabled = true;
    FMaxLoginAttempts = 3;
}

void TEMLoginSettings::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    // The setting is called LockEnabled in reports and in the stream, although the field and its
    // setter say Enabled.
    Modified(Self(), "LockEnabled", mtUpdate);
}

void TEMLoginSettings::SetMaxLoginAttempts(std::int32_t value) {
    if (value == FMaxLoginAttempts) return;
    FMaxLoginAttempts = value;
    Modified(Self(), "MaxLoginAttempts", mtUpdate);
}

void TEMLoginSettings::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAdminSetSettings::AfterLoad(reader, owner, version);
    // For streams before version 2, a value other than the defaults is taken as a sign that the
    // settings were chosen on purpose. Loaded with 5 attempts and enabled, the flag becomes true;
    // with 3 and enabled it stays as loaded. The field is set directly, so no change is reported.
    if (version < 2 && (FMaxLoginAttempts != 3 || !FEnabled)) FAdminSet = true;
}

void TEMLoginSettings::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAdminSetSettings::LoadFromStream(reader, owner, version);
    FMaxLoginAttempts = reader->ReadInteger("MaxLoginAttempts", FMaxLoginAttempts);
    FEnabled = reader->ReadBoolean("LockEnabled", FEnabled);
}

void TEMLoginSettings::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAdminSetSettings::SaveToStream(writer, owner);
    writer->WriteInteger(FMaxLoginAttempts, "MaxLoginAttempts");
    writer->WriteBoolean(FEnabled, "LockEnabled");
}

void TPasswordDaysSettings::Constructed() {
    TAdminSetSettings::Constructed();
    // TEMSecurityPolicy::AfterLoad tests for the same 30 to tell a default from a chosen value in
    // older streams.
    FDaysBeforeChange = 30;
}

void TPasswordDaysSettings::SetDaysBeforeChange(std::int32_t value) {
    if (value == FDaysBeforeChange) return;
    FDaysBeforeChange = value;
    Modified(Self(), "DaysBeforeChange", mtUpdate);
}

void TPasswordDaysSettings::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAdminSetSettings::LoadFromStream(reader, owner, version);
    FDaysBeforeChange = reader->ReadInteger("DaysBeforeChange", FDaysBeforeChange);
}

void TPasswordDaysSettings::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAdminSetSettings::SaveToStream(writer, owner);
    writer->WriteInteger(FDaysBeforeChange, "DaysBeforeChange");
}

// ---- TEMSecurityPolicy

void TEMSecurityPolicy::Constructed() {
    // Both lists are made without an owner, and both own their items.
    FEntries = Rtl::As<IEMList>(CreateByClass(&TEMList::StaticClass(), nullptr));
    FEditableAccess = Rtl::As<IEMList>(CreateByClass(&TEMList::StaticClass(), nullptr));
    FEntries->SetOwnsItems(true);
    FEditableAccess->SetOwnsItems(true);
    // The three settings objects are made by id. The ids must match those registered at the end of
    // this file, or the policy cannot be built.
    FInactivitySettings = Rtl::As<IEMInactivitySettings>(CreateById("InactivitySettings", AsEMRoot()));
    FLoginSettings = Rtl::As<IEMLoginSettings>(CreateById("LoginSettings", AsEMRoot()));
    FPasswordDays = Rtl::As<IPasswordDaysSettings>(CreateById("PasswordDaySettings", AsEMRoot()));
    TEMSecurityObject::Constructed();
    // Notification is attached last, once the lists, the settings and the base are ready. From
    // here on, changes in either list are passed to the policy.
    FEntries->SetupParentNotification(ParentHandler());
    FEditableAccess->SetupParentNotification(ParentHandler());
}

// Gives null for a list item of another kind; the searches below skip such items.
Intf<IEMAccessGroup> TEMSecurityPolicy::GetAccessGroup(std::int32_t index) {
    return Rtl::Supports<IEMAccessGroup>(FEditableAccess->GetItems(index));
}

Intf<IEMPolicyEntry> TEMSecurityPolicy::GetEntry(std::int32_t index) {
    return Rtl::Supports<IEMPolicyEntry>(FEntries->GetItems(index));
}

// Does not look for an existing group of the role. A caller that wants one group per role has to
// try FindAccessGroup first.
Intf<IEMAccessGroup> TEMSecurityPolicy::CreateAccessGroup(const std::string& roleName, const std::string& objectName) {
    Intf<IEMRoot> created = CreateById("Access Group", AsEMRoot(), objectName);
    Intf<IEMAccessGroup> group = Rtl::As<IEMAccessGroup>(created);
    group->SetRoleName(roleName);
    FEditableAccess->Add(created.get(), true);
    return group;
}

// The role name serves twice: as the model object's name and as the key that FindEntry compares.
// An existing entry for the role is not looked for.
Intf<IEMPolicyEntry> TEMSecurityPolicy::CreateEntry(const std::string& roleName) {
    Intf<IEMRoot> created = CreateById("Security Policy Entry", AsEMRoot(), roleName);
    Intf<IEMPolicyEntry> entry = Rtl::As<IEMPolicyEntry>(created);
    entry->SetRoleName(roleName);
    FEntries->Add(created.get(), true);
    return entry;
}

Intf<IEMAccessGroup> TEMSecurityPolicy::FindAccessGroup(const std::string& roleName) {
    for (std::int32_t i = 0; i < GetAccessGroupCount(); ++i)
        if (Intf<IEMAccessGroup> group = GetAccessGroup(i); group && group->GetRoleName() == roleName) return group;
    return nullptr;
}

// Joins the two lists of the policy: UpdatePolicy passes in an access group's role name to get the
// entry whose rights it changes. The first match wins.
Intf<IEMPolicyEntry> TEMSecurityPolicy::FindEntry(const std::string& roleName) {
    for (std::int32_t i = 0; i < GetEntryCount(); ++i)
        if (Intf<IEMPolicyEntry> entry = GetEntry(i); entry && entry->GetRoleName() == roleName) return entry;
    return nullptr;
}

// Carries an access item's switch over into the rights. It finds the group holding the item, then
// the entry with that group's role, then the action list the item applies to, and merges the
// actions in. If any of these steps finds nothing, the policy stays unchanged.
void TEMSecurityPolicy::UpdatePolicy(IEMAccessItem* item) {
    if (!item) return;
    Intf<IEMAccessGroup> group;
    // The item does not tell which group it is in, so the groups are searched for it by identity,
    // from the last to the first. The loop ends at the first hit.
    for (std::int32_t i = GetAccessGroupCount() - 1; i >= 0 && !group; --i)
        if (Intf<IEMAccessGroup> candidate = GetAccessGroup(i); candidate && candidate->HasItem(item)) group = candidate;
    if (!group) return;
    Intf<IEMPolicyEntry> entry = FindEntry(group->GetRoleName());
    if (!entry) return;
    Intf<IEMActionGroupList> destination;
    // An object-specific item applies to the rights of one owner role, which must already have an
    // entry item; any other item applies to the role's plain rights.
    if (item->GetIsObjectSpecific()) {
        Intf<IEMEntryItem> entryItem = entry->GetObjectRights()->GetEntryItemList()->FindItem(item->GetOwnerRoleName());
        if (!entryItem) return;
        destination = entryItem->GetActionGroups();
    } else {
        destination = entry->GetRights();
    }
    Intf<IEMActionGroupList> source = item->GetActionGroups();
    Intf<IEMList> sourceList = Rtl::As<IEMList>(source);
    for (std::int32_t i = 0; i < sourceList->GetCount(); ++i) {
        Intf<IEMActionGroup> g = source->GetActionGroup(i);
        if (!g) continue;
        Intf<IEMActionGroup> d = destination->FindTarget(g->GetTarget(), g->GetPermissionClass());
        // Only groups that the destination already has are changed. A target and permission class
        // without a counterpart there are skipped, not created.
        if (!d) continue;
        // Enabled means union, disabled means difference. With bits 3 in the destination and 6 in
        // the item, enabling gives 7, and disabling after that gives 1, not 3. Actions are not
        // counted per item, so the shared bit 2 goes even though it was there before.
        d->SetActions(item->GetEnabled() ? d->GetActions() + g->GetActions() : d->GetActions() - g->GetActions());
    }
}

void TEMSecurityPolicy::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMSecurityObject::DoModified(target, propertyName, type);
    // For a deletion this path leaves the entries' rights as they are. Targets other than access
    // items need no merging and pass by.
    if (type != mtDeleted)
        if (Intf<IEMAccessItem> item = Rtl::Supports<IEMAccessItem>(target)) UpdatePolicy(item.get());
}

void TEMSecurityPolicy::OnModifiedHandler(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                          TModificationType type) {
    TEMSecurityObject::OnModifiedHandler(sender, target, propertyName, type);
    // Does the same merge for reports that arrive with a sender. If both paths run for one change
    // the result is the same, since repeating a union or a difference with the same set has no
    // further effect.
    if (Intf<IEMAccessItem> item = Rtl::Supports<IEMAccessItem>(target)) UpdatePolicy(item.get());
}

// The lists are separate objects made without an owner, so their marks are cleared here
// explicitly.
void TEMSecurityPolicy::ClearModified() {
    TEMSecurityObject::ClearModified();
    FEntries->ClearModified();
    FEditableAccess->ClearModified();
}

void TEMSecurityPolicy::DoClear(bool notify, bool deep) {
    TEMSecurityObject::DoClear(notify, deep);
    // Entries and access groups go only in a deep clear. The three settings objects keep their
    // values in either case.
    if (deep) {
        FEntries->Clear(notify, deep);
        FEditableAccess->Clear(notify, deep);
    }
}

void TEMSecurityPolicy::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::LoadFromStream(reader, owner, version);
    // Each part has the version in which it first appeared: the lists 3, password days 6,
    // inactivity settings 7 and login settings 8. Parts that an older stream does not have keep
    // the defaults from Constructed.
    if (version > 2) {
        reader->ReadObject(Streamable(FEntries.get()), this, "Entries");
        reader->ReadObject(Streamable(FEditableAccess.get()), this, "EditableAccess");
    }
    // In versions 6 to 8 the field "PasswordDays" is a plain integer; from version 9 the same name
    // holds a whole settings object. The two conditions must not overlap, or one field would be
    // read in both forms.
    if (version >= 6 && version <= 8)
        FPasswordDays->SetDaysBeforeChange(reader->ReadInteger("PasswordDays", FPasswordDays->GetDaysBeforeChange()));
    if (version > 8) reader->ReadObject(Streamable(FPasswordDays.get()), this, "PasswordDays");
    if (version > 6) reader->ReadObject(Streamable(FInactivitySettings.get()), this, "InactivitySettings");
    if (version > 7) reader->ReadObject(Streamable(FLoginSettings.get()), this, "LoginSettings");
}

void TEMSecurityPolicy::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMSecurityObject::AfterLoad(reader, owner, version);
    // Lists from versions 3 and 4 are read and then dropped here, so such a policy starts without
    // entries or access groups. The clear goes deep but sends no notification.
    if (version < 5) {
        FEntries->Clear(false, true);
        FEditableAccess->Clear(false, true);
    }
    // The plain integer form had no AdminSet flag, so it is derived: a version 7 stream with 60
    // days sets it, one with the default 30 does not.
    if (version >= 6 && version <= 8 && FPasswordDays->GetDaysBeforeChange() != 30) FPasswordDays->SetAdminSet(true);
}

void TEMSecurityPolicy::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMSecurityObject::SaveToStream(writer, owner);
    writer->WriteObject(Streamable(FEditableAccess.get()), this, "EditableAccess");
    writer->WriteObject(Streamable(FEntries.get()), this, "Entries");
    // Written as a settings object, the form that loading expects for versions above 8.
    writer->WriteObject(Streamable(FPasswordDays.get()), this, "PasswordDays");
    writer->WriteObject(Streamable(FInactivitySettings.get()), this, "InactivitySettings");
    writer->WriteObject(Streamable(FLoginSettings.get()), this, "LoginSettings");
}

namespace {
// These objects exist for their constructors, which run during static initialisation and register
// the classes before they are needed. They look unused but must stay. The bases TEMSecurityObject
// and TAdminSetSettings are not registered, as nothing here creates them directly.
const Rtl::TClassRegistrar RegisterSecurityPolicyClass(TEMSecurityPolicy::StaticClass());
const Rtl::TClassRegistrar RegisterEntryClass(TEMPolicyEntry::StaticClass());
const Rtl::TClassRegistrar RegisterEntryItemClass(TEMEntryItem::StaticClass());
const Rtl::TClassRegistrar RegisterEntryItemListClass(TEMEntryItemList::StaticClass());
const Rtl::TClassRegistrar RegisterRightsGroupClass(TEMObjectRightsGroup::StaticClass());
const Rtl::TClassRegistrar RegisterActionGroupListClass(TEMActionGroupList::StaticClass());
const Rtl::TClassRegistrar RegisterActionGroupClass(TEMActionGroup::StaticClass());
const Rtl::TClassRegistrar RegisterAccessGroupClass(TEMAccessGroup::StaticClass());
const Rtl::TClassRegistrar RegisterAccessItemClass(TEMAccessItem::StaticClass());
const Rtl::TClassRegistrar RegisterInactivityClass(TEMInactivitySettings::StaticClass());
const Rtl::TClassRegistrar RegisterLoginClass(TEMLoginSettings::StaticClass());
const Rtl::TClassRegistrar RegisterPasswordDaysClass(TPasswordDaysSettings::StaticClass());
// The first text of each row is the id that TEMSecurityPolicy::Constructed passes to CreateById.
// Changing it in one place alone would break the creation of a policy.
const TModelClassIdsRegistrar SecurityClassIds({
    {"InactivitySettings", "Inactivity Settings", "Other", &TEMInactivitySettings::StaticClass()},
    {"LoginSettings", "Login Settings", "Other", &TEMLoginSettings::StaticClass()},
    {"PasswordDaySettings", "Password Day Settings", "Other", &TPasswordDaysSettings::StaticClass()},
});
} // namespace

} // namespace BaseModel
