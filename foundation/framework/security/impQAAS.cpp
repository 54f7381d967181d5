/*
 * Decides who may do what: a policy holds entries that link principals to permissions, a login
 * context builds a subject from the answers of authenticators, and the service keeps the
 * registries of contexts, authenticators and authorizers. Login asks the authenticators, lets them
 * commit to a new subject, asks the authorizers and then takes the subject's permissions from the
 * policy. Later checks read that stored list, which the policy's grant and revoke events keep up
 * to date while the subject is logged in. Handlers registered for a permission class can refuse on
 * top of it. The service must be started before contexts or authenticators can be added, and
 * shutting it down logs the contexts out.
 */
#include "foundation/framework/security/impQAAS.h"

#include "foundation/base/objects/QblMultiCastEvents.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Lists.h"
#include "platform/sys/TextCase.h"

#include <cstring>
#include <vector>

namespace BaseRuntime {

using namespace Rtl;

// ---- Comparisons

namespace impQAAS {

// Orders text first without regard to case and breaks ties by case, so that 0 is returned only for
// identical strings. For "ab" and "Ab" the text comparison gives 0; at the first character a is
// lower case and b is not, so the result is -1 and "ab" comes first.
int AnsiCompareStr(const std::string& a, const std::string& b) {
    if (int r = Sys::AnsiCompareText(a, b)) return r;
    // The same letters: at the first difference a lower-case letter comes before its upper-case form.
    std::size_t i = 0, j = 0;
    // Both positions move by the byte length of their own character, since the two forms of a
    // letter may take different numbers of bytes in UTF-8.
    while (i < a.size() && j < b.size()) {
        const Sys::Utf8Char ca = Sys::DecodeUtf8(a, i);
        const Sys::Utf8Char cb = Sys::DecodeUtf8(b, j);
        if (ca.Code != cb.Code) {
            // A character counts as lower case when it has a different upper-case form, so digits
            // and signs count as not lower.
            const bool aLower = Sys::UpperChar(ca.Code) != ca.Code;
            const bool bLower = Sys::UpperChar(cb.Code) != cb.Code;
            if (aLower != bLower) return aLower ? -1 : 1;
            return ca.Code < cb.Code ? -1 : 1;
        }
        i += ca.Length;
        j += cb.Length;
    }
    // Reached when no character differed before one string ended. Equal strings give 0, otherwise
    // the byte order decides and the shorter one comes first.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// A null sorts before any principal and two nulls are equal, which keeps the order complete for
// lists with empty slots. The class decides before the name.
int ComparePrincipals(IQAPrincipal* a, IQAPrincipal* b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    if (int r = AnsiCompareStr(a->GetPrincipalClass(), b->GetPrincipalClass())) return r;
    return AnsiCompareStr(a->GetName(), b->GetName());
}

int ComparePermissions(IQAPermission* a, IQAPermission* b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    // The order is class, action, target. The sorted permission list searches by the same order,
    // so both have to change together.
    return a->CompareKey(b->GetPermissionClass(), b->GetAction(), b->GetTarget());
}

} // namespace impQAAS

using impQAAS::AnsiCompareStr;
using impQAAS::ComparePermissions;
using impQAAS::ComparePrincipals;

namespace {

bool SamePrincipal(IQAPrincipal* a, IQAPrincipal* b) { return ComparePrincipals(a, b) == 0; }

// A list hands its comparison the address of a slot, not the interface itself. The pointer is
// copied out without taking a reference, so it holds only as long as the list keeps the item.
IInterface* StoredItem(const void* slot) {
    IInterface* p;
    std::memcpy(&p, slot, sizeof p);
    return p;
}

// The search key of the permission list.
struct TPermissionKey {
    // The key refers to the caller's strings and must not outlive the search. Its fields stand as
    // class, target, action, while the comparison goes by class, action, target.
    const std::string& PermissionClass;
    const std::string& Target;
    const std::string& Action;
};

Intf<IQAPrincipalList> NewPrincipalList() { return Intf<IQAPrincipalList>(New<TQAPrincipalList>()); }
Intf<IQAPermissionList> NewPermissionList() { return Intf<IQAPermissionList>(New<TQAPermissionList>()); }
Intf<IQAPolicyEntryList> NewEntryList() { return Intf<IQAPolicyEntryList>(New<TQAPolicyEntryList>()); }

} // namespace

// ---- TQAPrincipal, TQAPermission

int TQAPrincipal::Compare(TObject* other) {
    auto* p = dynamic_cast<TQAPrincipal*>(other);
    if (!p) return TNelkoIntfRoot::Compare(other);
    if (int r = AnsiCompareStr(FPrincipalClass, p->FPrincipalClass)) return r;
    return AnsiCompareStr(FName, p->FName);
}

// Another kind of object is left to the inherited comparison; two permissions are compared by
// content, so separate objects with equal texts give 0.
int TQAPermission::Compare(TObject* other) {
    auto* p = dynamic_cast<TQAPermission*>(other);
    if (!p) return TNelkoIntfRoot::Compare(other);
    return CompareKey(p->FPermissionClass, p->FAction, p->FTarget);
}

int TQAPermission::CompareKey(const std::string& permissionClass, const std::string& action,
                              const std::string& target) {
    if (int r = AnsiCompareStr(FPermissionClass, permissionClass)) return r;
    if (int r = AnsiCompareStr(FAction, action)) return r;
    return AnsiCompareStr(FTarget, target);
}

// ---- TQAList

TQAList::TQAList() { SetDuplicates(dupAccept); }

// Appends the items of another list. The count is read once before the loop, and the result is the
// number of items offered.
std::int32_t TQAList::AddList(IQblInterfaceList* list) {
    if (!list) return 0;
    const std::int32_t count = list->GetCount();
    for (std::int32_t i = 0; i < count; ++i) AddInterface(list->GetInterfaces(i).get());
    return count;
}

// ---- TQAPrincipalList

Intf<IQAPrincipal> TQAPrincipalList::FindPrincipal(const std::string& principalClass, const std::string& name) {
    const std::int32_t index = IndexOfPrincipal(principalClass, name);
    return index < 0 ? Intf<IQAPrincipal>() : GetPrincipals(index);
}

// Compares exactly, case included, while the overload with strings ignores case. With a stored
// "admin", a principal object named "Admin" gives -1 but the strings "Admin" give its position. A
// null argument gives -1.
std::int32_t TQAPrincipalList::IndexOfPrincipal(IQAPrincipal* principal) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IQAPrincipal> item = GetPrincipals(i);
        if (item && principal && SamePrincipal(item.get(), principal)) return i;
    }
    return -1;
}

// A linear search that returns the first match and skips items that are not principals.
std::int32_t TQAPrincipalList::IndexOfPrincipal(const std::string& principalClass, const std::string& name) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IQAPrincipal> item = GetPrincipals(i);
        if (item && Sys::AnsiSameText(item->GetPrincipalClass(), principalClass) &&
            Sys::AnsiSameText(item->GetName(), name))
            return i;
    }
    return -1;
}

Intf<IQAPrincipal> TQAPrincipalList::GetPrincipals(std::int32_t index) {
    return Supports<IQAPrincipal>(GetInterfaces(index));
}

void TQAPrincipalList::SetPrincipals(std::int32_t index, IQAPrincipal* principal) {
    // Rejects a bad index before the slot is touched.
    CheckIndex(index);
    SetInterfaces(index, principal);
}

// ---- TQAPermissionList

TQAPermissionList::TQAPermissionList() {
    MemCompare = false;
    // The list is sorted from the start. Methods that fill a list in bulk switch this off and,
    // where order is wanted, on again at the end.
    TQAList::SetSorted(true);
}

std::int32_t TQAPermissionList::Compare(const void* item1, const void* item2) {
    // An item that is not a permission becomes null here and so sorts before the real ones.
    Intf<IQAPermission> a = Supports<IQAPermission>(StoredItem(item1));
    Intf<IQAPermission> b = Supports<IQAPermission>(StoredItem(item2));
    return ComparePermissions(a.get(), b.get());
}

std::int32_t TQAPermissionList::CompareKey(const void* item, const void* key) {
    Intf<IQAPermission> a = Supports<IQAPermission>(StoredItem(item));
    // The same rule as in Compare: an empty item comes before any key. A different answer here
    // would make the search disagree with the order of the list.
    if (!a) return -1;
    const auto* k = static_cast<const TPermissionKey*>(key);
    // Note the change of order: the key is passed on as class, action, target.
    return a->CompareKey(k->PermissionClass, k->Action, k->Target);
}

Intf<IQAPermission> TQAPermissionList::FindPermission(const std::string& permissionClass, const std::string& target,
                                                      const std::string& action) {
    const std::int32_t index = IndexOfPermission(permissionClass, target, action);
    return index < 0 ? Intf<IQAPermission>() : GetPermissions(index);
}

// Searches by content, so an equal permission held in another object is found too.
std::int32_t TQAPermissionList::IndexOfPermission(IQAPermission* permission) {
    if (!permission) return -1;
    return IndexOfPermission(permission->GetPermissionClass(), permission->GetTarget(), permission->GetAction());
}

std::int32_t TQAPermissionList::IndexOfPermission(const std::string& permissionClass, const std::string& target,
                                                  const std::string& action) {
    // The initializers follow the field order of the key, class, target, action. All three are
    // strings, so the compiler would not notice a swap.
    const TPermissionKey key{permissionClass, target, action};
    return IndexOfKey(&key);
}

bool TQAPermissionList::HasPermission(const std::string& permissionClass, const std::string& target,
                                      const std::string& action) {
    return IndexOfPermission(permissionClass, target, action) >= 0;
}

bool TQAPermissionList::HasPermission(IQAPermission* permission) { return IndexOfPermission(permission) >= 0; }

Intf<IQAPermission> TQAPermissionList::GetPermissions(std::int32_t index) {
    return Supports<IQAPermission>(GetInterfaces(index));
}

void TQAPermissionList::SetPermissions(std::int32_t index, IQAPermission* permission) {
    CheckIndex(index);
    SetInterfaces(index, permission);
}

// ---- TQAPolicyEntryList

bool TQAPolicyEntryList::Contains(IQAPolicyEntry* entry) { return IndexOfEqualEntry(entry) >= 0; }

// Entries are equal when their permissions and principals are, whichever object holds them. The
// first equal one is returned, and -1 for null or no match.
std::int32_t TQAPolicyEntryList::IndexOfEqualEntry(IQAPolicyEntry* entry) {
    if (!entry) return -1;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IQAPolicyEntry> item = GetEntries(i);
        if (item && item->Compare(static_cast<INelkoIntfRoot*>(entry)) == 0) return i;
    }
    return -1;
}

Intf<IQAPolicyEntry> TQAPolicyEntryList::GetEntries(std::int32_t index) {
    return Supports<IQAPolicyEntry>(GetInterfaces(index));
}

void TQAPolicyEntryList::SetEntries(std::int32_t index, IQAPolicyEntry* entry) {
    CheckIndex(index);
    SetInterfaces(index, entry);
}

// ---- TQAPolicyEntry

TQAPolicyEntry::TQAPolicyEntry() : FPrincipals(NewPrincipalList()), FPermissions(NewPermissionList()) {}

// Counts are compared before contents, permissions before principals. An entry with two
// permissions against one with three gives -1 without looking at a single permission. Items are
// compared by position, so the same principals at other positions make the entries differ.
int TQAPolicyEntry::Compare(INelkoIntfRoot* other) {
    Intf<IQAPolicyEntry> entry = Supports<IQAPolicyEntry>(other);
    if (!entry) return TNelkoIntfRoot::Compare(other);
    if (int r = GetPermissionCount() - entry->GetPermissionCount()) return r;
    for (std::int32_t i = 0; i < GetPermissionCount(); ++i)
        if (int r = ComparePermissions(GetPermissions(i).get(), entry->GetPermissions(i).get())) return r;
    if (int r = GetPrincipalCount() - entry->GetPrincipalCount()) return r;
    for (std::int32_t i = 0; i < GetPrincipalCount(); ++i)
        if (int r = ComparePrincipals(GetPrincipals(i).get(), entry->GetPrincipals(i).get())) return r;
    return 0;
}

// Adding a permission that is already there returns its position and leaves the entry as it is.
// RemovePermission depends on this, as it deletes one item.
std::int32_t TQAPolicyEntry::AddPermission(IQAPermission* permission) {
    const std::int32_t index = FPermissions->IndexOfPermission(permission);
    if (index >= 0) return index;
    return FPermissions->AddInterface(permission);
}

// The same rule for principals: the count stays the number of different principals, which Grant
// and Revoke use to decide whether an entry is shared.
std::int32_t TQAPolicyEntry::AddPrincipal(IQAPrincipal* principal) {
    const std::int32_t index = FPrincipals->IndexOfPrincipal(principal);
    if (index >= 0) return index;
    return FPrincipals->AddInterface(principal);
}

bool TQAPolicyEntry::HasPermission(IQAPermission* permission) { return FPermissions->HasPermission(permission); }

bool TQAPolicyEntry::HasPrincipal(IQAPrincipal* principal) { return FPrincipals->IndexOfPrincipal(principal) >= 0; }

void TQAPolicyEntry::RemovePermission(IQAPermission* permission) {
    const std::int32_t index = FPermissions->IndexOfPermission(permission);
    if (index >= 0) FPermissions->Delete(index);
}

void TQAPolicyEntry::RemovePrincipal(IQAPrincipal* principal) {
    const std::int32_t index = FPrincipals->IndexOfPrincipal(principal);
    if (index >= 0) FPrincipals->Delete(index);
}

// ---- TQASecurityPolicy

namespace {

// The handlers of one permission class: no handler twice, in registration order.
class THandlerHolder : public TObject {
    TN_CLASS(THandlerHolder, TObject)
public:
    TMulticastEvents Handlers;
};

} // namespace

TQASecurityPolicy::TQASecurityPolicy()
    : FEntries(NewEntryList()), FPermissionPool(NewPermissionList()), FPrincipalPool(NewPrincipalList()),
      FObjectCheckHandlers(New<TStringList>(true)), FCheckHandlers(New<TStringList>(true)) {}

TQASecurityPolicy::~TQASecurityPolicy() {
    // Emptying the lists lets go of their items even when someone else still holds the list
    // itself. The two handler maps are plain pointers and have to be freed by hand, which frees
    // their holders too.
    FEntries->Clear();
    FPermissionPool->Clear();
    FPrincipalPool->Clear();
    FObjectCheckHandlers->Free();
    FCheckHandlers->Free();
}

void TQASecurityPolicy::SetEntries(std::int32_t index, IQAPolicyEntry* entry) {
    Intf<IQAPolicyEntry> present = FEntries->GetEntries(index);
    // An entry of equal content is not exchanged, so the present object keeps its place and
    // references to it stay meaningful.
    if (present && entry && present->Compare(static_cast<INelkoIntfRoot*>(entry)) == 0) return;
    FEntries->SetEntries(index, entry);
}

// Takes away the grants and the pooled principals; pooled permissions and handlers stay. FOnRevoke
// is not called, so a logged-in subject keeps the permissions it was given.
void TQASecurityPolicy::Clear() {
    FEntries->Clear();
    FPrincipalPool->Clear();
}

// Finds the shared object for these texts. With create set a missing one is made and kept in the
// pool; without it the result is null, which lets Revoke search without filling the pool.
Intf<IQAPermission> TQASecurityPolicy::PoolPermission(const std::string& permissionClass, const std::string& target,
                                                      const std::string& action, bool create) {
    Intf<IQAPermission> permission = FPermissionPool->FindPermission(permissionClass, target, action);
    if (!permission && create) {
        permission = Intf<IQAPermission>(New<TQAPermission>(permissionClass, target, action));
        FPermissionPool->AddInterface(permission.get());
    }
    return permission;
}

Intf<IQAPrincipal> TQASecurityPolicy::PoolPrincipal(const std::string& principalClass, const std::string& name,
                                                    bool create) {
    // This search ignores case: once "admin" is pooled, asking for "ADMIN" returns that same
    // principal, and grants for both spellings meet in one object.
    Intf<IQAPrincipal> principal = FPrincipalPool->FindPrincipal(principalClass, name);
    if (!principal && create) {
        principal = Intf<IQAPrincipal>(New<TQAPrincipal>(principalClass, name, std::string()));
        FPrincipalPool->AddInterface(principal.get());
    }
    return principal;
}

// Every principal of an entry has every permission of it, so an entry may be extended only where
// that gives nobody else anything. Starting empty: P with R1 makes an entry, P with R2 extends it,
// Q with R1 needs a new one because the first also holds R2, and S with R1 then joins Q.
Intf<IQAPolicyEntry> TQASecurityPolicy::Grant(IQAPrincipal* principal, IQAPermission* permission) {
    Intf<IQAPolicyEntry> result = FindEntry(principal, permission);
    if (!result) {
        // An entry of this principal alone takes the permission.
        Intf<IQAPolicyEntryList> candidates = GetEntriesForPrincipal(principal);
        for (std::int32_t i = 0; i < candidates->GetCount() && !result; ++i) {
            Intf<IQAPolicyEntry> entry = candidates->GetEntries(i);
            // In an entry shared by several principals the others would gain the permission as
            // well.
            if (entry->GetPrincipalCount() == 1) {
                entry->AddPermission(permission);
                result = entry;
            }
        }
    }
    if (!result) {
        // An entry of this permission alone takes the principal.
        Intf<IQAPolicyEntryList> candidates = GetEntriesForPermission(permission);
        for (std::int32_t i = 0; i < candidates->GetCount() && !result; ++i) {
            Intf<IQAPolicyEntry> entry = candidates->GetEntries(i);
            // The mirror case: in an entry with more permissions the principal would gain those
            // too.
            if (entry->GetPermissionCount() == 1) {
                entry->AddPrincipal(principal);
                result = entry;
            }
        }
    }
    if (!result) {
        result = Intf<IQAPolicyEntry>(New<TQAPolicyEntry>());
        FEntries->AddInterface(result.get());
        result->AddPermission(permission);
        result->AddPrincipal(principal);
    }
    // Called also when the grant was already present. A login context uses this event to pass the
    // permission to its logged-in subject.
    if (FOnGrant) FOnGrant(principal, permission);
    return result;
}

Intf<IQAPolicyEntry> TQASecurityPolicy::Grant(IQAPrincipal* principal, const std::string& permissionClass,
                                              const std::string& target, const std::string& action) {
    Intf<IQAPermission> permission = PoolPermission(permissionClass, target, action, true);
    return Grant(principal, permission.get());
}

Intf<IQAPolicyEntry> TQASecurityPolicy::Grant(const std::string& principalClass, const std::string& principalName,
                                              const std::string& permissionClass, const std::string& target,
                                              const std::string& action) {
    // Both are created when missing, since a grant by text may be the first mention of either.
    Intf<IQAPrincipal> principal = PoolPrincipal(principalClass, principalName, true);
    Intf<IQAPermission> permission = PoolPermission(permissionClass, target, action, true);
    return Grant(principal.get(), permission.get());
}

// Takes the permission from this principal alone, in each entry that links the two. What happens
// to an entry depends on whether it has one or several principals and permissions. The entries
// come in a list of their own, so deleting from and adding to FEntries does not disturb the loop.
void TQASecurityPolicy::Revoke(IQAPrincipal* principal, IQAPermission* permission) {
    Intf<IQAPolicyEntryList> holders = GetEntriesForPermission(permission);
    for (std::int32_t i = 0; i < holders->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = holders->GetEntries(i);
        if (!entry->HasPrincipal(principal)) continue;
        const bool onePrincipal = entry->GetPrincipalCount() == 1;
        const bool onePermission = entry->GetPermissionCount() == 1;
        if (onePrincipal && onePermission) {
            auto* list = static_cast<TQAPolicyEntryList*>(FEntries.get());
            // The search goes by content, so an equal twin may be the one deleted. The twin is in
            // the holders as well, and its own turn then removes the other.
            const std::int32_t index = list->IndexOfEqualEntry(entry.get());
            if (index >= 0) FEntries->Delete(index);
        } else if (onePrincipal) {
            // The principal is alone here, so taking out the permission affects nobody else. The
            // next case is the reverse: one permission, from which one principal is taken out.
            entry->RemovePermission(permission);
        } else if (onePermission) {
            entry->RemovePrincipal(principal);
        } else {
            // The other principals keep the permission through an entry of their own.
            Intf<IQAPolicyEntry> split(New<TQAPolicyEntry>());
            FEntries->AddInterface(split.get());
            for (std::int32_t k = 0; k < entry->GetPrincipalCount(); ++k) {
                Intf<IQAPrincipal> other = entry->GetPrincipals(k);
                if (!SamePrincipal(other.get(), principal)) split->AddPrincipal(other.get());
            }
            split->AddPermission(permission);
            // Done after the other principals have their own entry, and it takes the permission
            // from the shared entry for all of them.
            entry->RemovePermission(permission);
        }
    }
    if (FOnRevoke) FOnRevoke(principal, permission);
}

void TQASecurityPolicy::Revoke(IQAPrincipal* principal, const std::string& permissionClass,
                               const std::string& target, const std::string& action) {
    Intf<IQAPermission> permission = PoolPermission(permissionClass, target, action, false);
    // Without a pooled permission nothing is revoked and the event is not fired.
    if (permission) Revoke(principal, permission.get());
}

void TQASecurityPolicy::Revoke(const std::string& principalClass, const std::string& principalName,
                               const std::string& permissionClass, const std::string& target,
                               const std::string& action) {
    // Looked up without creating, so that a revoke for an unknown name does not leave a new
    // principal in the pool.
    Intf<IQAPrincipal> principal = PoolPrincipal(principalClass, principalName, false);
    if (!principal) return;
    Intf<IQAPermission> permission = PoolPermission(permissionClass, target, action, false);
    if (permission) Revoke(principal.get(), permission.get());
}

Intf<IQAPolicyEntryList> TQASecurityPolicy::GetEntriesForPermissionClass(const std::string& permissionClass) {
    Intf<IQAPolicyEntryList> result = NewEntryList();
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        for (std::int32_t k = 0; k < entry->GetPermissionCount(); ++k) {
            // The class is compared exactly, case included. The break puts an entry into the
            // result once, however many of its permissions match.
            if (entry->GetPermissions(k)->GetPermissionClass() == permissionClass) {
                result->AddInterface(entry.get());
                break;
            }
        }
    }
    return result;
}

// The list is new with each call, but its entries are the policy's own objects. Grant depends on
// this when it changes an entry it finds here.
Intf<IQAPolicyEntryList> TQASecurityPolicy::GetEntriesForPrincipal(IQAPrincipal* principal) {
    Intf<IQAPolicyEntryList> result = NewEntryList();
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        if (entry->HasPrincipal(principal)) result->AddInterface(entry.get());
    }
    return result;
}

Intf<IQAPolicyEntryList> TQASecurityPolicy::GetEntriesForPermission(IQAPermission* permission) {
    Intf<IQAPolicyEntryList> result = NewEntryList();
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        if (entry->HasPermission(permission)) result->AddInterface(entry.get());
    }
    return result;
}

Intf<IQAPolicyEntry> TQASecurityPolicy::FindEntry(IQAPrincipal* principal, IQAPermission* permission) {
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        if (entry->HasPrincipal(principal) && entry->HasPermission(permission)) return entry;
    }
    return {};
}

// Gathers permissions over all entries of the principal. The list is filled unsorted and sorted
// once at the end instead of at each insertion. A permission held through two entries is added
// twice.
Intf<IQAPermissionList> TQASecurityPolicy::GetPrincipalPermissions(IQAPrincipal* principal) {
    Intf<IQAPermissionList> result = NewPermissionList();
    result->SetSorted(false);
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        if (!entry->HasPrincipal(principal)) continue;
        for (std::int32_t k = 0; k < entry->GetPermissionCount(); ++k)
            result->AddInterface(entry->GetPermissions(k).get());
    }
    result->SetSorted(true);
    return result;
}

Intf<IQAPermissionList> TQASecurityPolicy::GetPrincipalPermissionsForTarget(IQAPrincipal* principal,
                                                                            const std::string& target) {
    Intf<IQAPermissionList> result = NewPermissionList();
    result->SetSorted(false);
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        if (!entry->HasPrincipal(principal)) continue;
        for (std::int32_t k = 0; k < entry->GetPermissionCount(); ++k) {
            Intf<IQAPermission> permission = entry->GetPermissions(k);
            if (permission->GetTarget() == target) result->AddInterface(permission.get());
        }
    }
    // The result stays in the order in which the entries were visited; it is not sorted again
    // here.
    return result;
}

// Joins the lists of the subject's principals into one sorted list, which Login stores in the
// subject. A null subject gives an empty list and not an error.
Intf<IQAPermissionList> TQASecurityPolicy::GetSubjectPermissions(IQASubject* subject) {
    Intf<IQAPermissionList> result = NewPermissionList();
    if (!subject) return result;
    result->SetSorted(false);
    for (std::int32_t i = 0; i < subject->GetPrincipalCount(); ++i) {
        Intf<IQAPermissionList> part = GetPrincipalPermissions(subject->GetPrincipals(i).get());
        result->AddList(part.get());
    }
    result->SetSorted(true);
    return result;
}

Intf<IQAPermissionList> TQASecurityPolicy::GetSubjectPermissionsForTarget(IQASubject* subject,
                                                                          const std::string& target) {
    Intf<IQAPermissionList> result = NewPermissionList();
    result->SetSorted(false);
    if (!subject) return result;
    for (std::int32_t i = 0; i < subject->GetPrincipalCount(); ++i) {
        Intf<IQAPermissionList> part = GetPrincipalPermissionsForTarget(subject->GetPrincipals(i).get(), target);
        result->AddList(part.get());
    }
    return result;
}

// A principal linked to the permission through two entries is added twice.
Intf<IQAPrincipalList> TQASecurityPolicy::GetPermissionPrincipals(IQAPermission* permission) {
    Intf<IQAPrincipalList> result = NewPrincipalList();
    for (std::int32_t i = 0; i < FEntries->GetCount(); ++i) {
        Intf<IQAPolicyEntry> entry = FEntries->GetEntries(i);
        if (!entry->HasPermission(permission)) continue;
        for (std::int32_t k = 0; k < entry->GetPrincipalCount(); ++k)
            result->AddInterface(entry->GetPrincipals(k).get());
    }
    return result;
}

// The handler maps keep a method reference as a record of code and object, whatever its signature.
void TQASecurityPolicy::AddHandler(TStringList* map, const std::string& permissionClass, const void* handler) {
    // The pointer leads to a record on the stack of the Register or Unregister method and is good
    // only for this call.
    const auto& record = *static_cast<const TMethodRecord*>(handler);
    int index = map->IndexOf(permissionClass);
    // The first handler of a class creates the holder; later ones join it. From here on the map
    // owns it.
    if (index < 0) index = map->AddObject(permissionClass, New<THandlerHolder>());
    static_cast<THandlerHolder*>(map->GetObject(index))->Handlers.Add(record);
}

void TQASecurityPolicy::RemoveHandler(TStringList* map, const std::string& permissionClass, const void* handler) {
    const auto& record = *static_cast<const TMethodRecord*>(handler);
    const int index = map->IndexOf(permissionClass);
    if (index < 0) return;
    auto* holder = static_cast<THandlerHolder*>(map->GetObject(index));
    holder->Handlers.Remove(record);
    // An empty holder must not stay. The checks treat a class without a map entry differently from
    // one with handlers: an empty holder would turn the refusal of CheckObjectPermission into
    // true.
    if (holder->Handlers.GetCount() == 0) map->Delete(index); // the list owns and frees the holder
}

int TQASecurityPolicy::HandlerCount(const TStringList* map, const std::string& permissionClass) {
    const int index = map->IndexOf(permissionClass);
    return index < 0 ? 0 : static_cast<THandlerHolder*>(map->GetObject(index))->Handlers.GetCount();
}

int TQASecurityPolicy::PermissionHandlerCount(const std::string& permissionClass) const {
    return HandlerCount(FCheckHandlers, permissionClass);
}

int TQASecurityPolicy::ObjectPermissionHandlerCount(const std::string& permissionClass) const {
    return HandlerCount(FObjectCheckHandlers, permissionClass);
}

void TQASecurityPolicy::RegisterObjectPermissionHandler(const std::string& permissionClass,
                                                        TOnCheckObjectPermission handler) {
    // The record drops the signature of the handler. Object handlers and plain handlers therefore
    // go into separate maps, and each check calls back with the signature that belongs to its map.
    const TMethodRecord record(handler);
    AddHandler(FObjectCheckHandlers, permissionClass, &record);
}

void TQASecurityPolicy::RegisterPermissionHandler(const std::string& permissionClass, TOnCheckPermission handler) {
    const TMethodRecord record(handler);
    AddHandler(FCheckHandlers, permissionClass, &record);
}

void TQASecurityPolicy::UnregisterObjectPermissionHandler(const std::string& permissionClass,
                                                          TOnCheckObjectPermission handler) {
    const TMethodRecord record(handler);
    RemoveHandler(FObjectCheckHandlers, permissionClass, &record);
}

void TQASecurityPolicy::UnregisterPermissionHandler(const std::string& permissionClass, TOnCheckPermission handler) {
    const TMethodRecord record(handler);
    RemoveHandler(FCheckHandlers, permissionClass, &record);
}

namespace {

// The handlers of the class as they are now, so that a handler may register or unregister others meanwhile.
bool HandlersOf(TStringList* map, const std::string& permissionClass, std::vector<TMethodRecord>& handlers) {
    const int index = map->IndexOf(permissionClass);
    if (index < 0) return false;
    // Only a reference to the holder's events; the records are copied out before the first handler
    // runs, as a handler that unregisters itself may free the holder.
    const TMulticastEvents& events = static_cast<THandlerHolder*>(map->GetObject(index))->Handlers;
    for (std::int32_t i = 0; i < events.GetCount(); ++i) handlers.push_back(events.GetEventHandlers(i));
    return true;
}

} // namespace

bool TQASecurityPolicy::CheckObjectPermission(const std::string& permissionClass, IInterface* object,
                                              const std::string& action) {
    std::vector<TMethodRecord> handlers;
    // Without a handler for the class the answer is no, because no other rule decides about the
    // object: the login context does not consult the subject's permission list for objects.
    if (!HandlersOf(FObjectCheckHandlers, permissionClass, handlers)) return false;
    bool result = true;
    // Handlers are asked in order until one refuses; the ones after it are not called.
    for (std::size_t i = 0; i < handlers.size() && result; ++i)
        result = handlers[i].As<bool(const std::string&, IInterface*, const std::string&)>()(permissionClass,
                                                                                            object, action);
    return result;
}

bool TQASecurityPolicy::CheckPermission(const std::string& permissionClass, const std::string& target,
                                        const std::string& action) {
    std::vector<TMethodRecord> handlers;
    // Without a handler the answer is yes. The login context asks here only after it has found the
    // permission with the subject, so handlers can narrow a grant but not give one.
    if (!HandlersOf(FCheckHandlers, permissionClass, handlers)) return true;
    bool result = true;
    for (std::size_t i = 0; i < handlers.size() && result; ++i)
        result = handlers[i].As<bool(const std::string&, const std::string&, const std::string&)>()(permissionClass,
                                                                                                   target, action);
    return result;
}

// ---- TQASubject

TQASubject::TQASubject() : FPrincipals(NewPrincipalList()), FPermissions(NewPermissionList()) {}

Intf<IQAPermission> TQASubject::GetPermissions(std::int32_t index) {
    // The subject may be without a permission list. Any index is then out of range and raises a
    // list error instead of reading through null.
    if (!FPermissions) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FPermissions->GetPermissions(index);
}

bool TQASubject::HasPermission(const std::string& permissionClass, const std::string& target,
                               const std::string& action) {
    return FPermissions && FPermissions->HasPermission(permissionClass, target, action);
}

bool TQASubject::HasPermission(IQAPermission* permission) {
    // Tested here because the texts are read from the permission before the list sees it.
    if (!permission) return false;
    return HasPermission(permission->GetPermissionClass(), permission->GetTarget(), permission->GetAction());
}

Intf<IQAPrincipal> TQASubject::AddPrincipal(const std::string& principalClass, const std::string& name,
                                            const std::string& info) {
    Intf<IQAPrincipal> principal(New<TQAPrincipal>(principalClass, name, info));
    return AddPrincipal(principal.get());
}

// Adds without looking for an equal principal and returns the object that was handed in.
Intf<IQAPrincipal> TQASubject::AddPrincipal(IQAPrincipal* principal) {
    FPrincipals->AddInterface(principal);
    return Intf<IQAPrincipal>(principal);
}

Intf<IQAPermission> TQASubject::AddPermission(IQAPermission* permission) {
    // Makes the list on demand, so a permission can be added to a subject whose list is null.
    if (!FPermissions) FPermissions = NewPermissionList();
    FPermissions->AddInterface(permission);
    return Intf<IQAPermission>(permission);
}

// Goes by the exact name alone and removes the first principal that bears it; the object handed in
// need not be the stored one. Null or an unknown name changes nothing.
void TQASubject::RemovePrincipal(IQAPrincipal* principal) {
    if (!principal) return;
    const std::string name = principal->GetName();
    for (std::int32_t i = 0; i < FPrincipals->GetCount(); ++i) {
        Intf<IQAPrincipal> item = FPrincipals->GetPrincipals(i);
        if (item && item->GetName() == name) {
            FPrincipals->Delete(i);
            return;
        }
    }
}

void TQASubject::RemovePermission(IQAPermission* permission) {
    if (!FPermissions) return;
    // Found by content, and a single item is removed.
    const std::int32_t index = FPermissions->IndexOfPermission(permission);
    if (index >= 0) FPermissions->Delete(index);
}

// ---- Callbacks

namespace {
void Wipe(std::string& secret) {
    // Writing through a volatile pointer keeps the compiler from dropping writes to memory that is
    // not read again. Clearing the string alone would only set its length and leave the characters
    // in the buffer.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}
} // namespace

TQAPasswordCallback::~TQAPasswordCallback() { Wipe(FPassword); }

void TQAPasswordCallback::SetPassword(const std::string& value) {
    // The old text is overwritten before the assignment, which may move the string to a new buffer
    // and would then leave the old characters in freed memory.
    Wipe(FPassword);
    FPassword = value;
}

// ---- Exceptions

EQALoginCancelled::~EQALoginCancelled() { Core::OutputDebugString("EQALoginCancelled.Destroy"); }

// ---- TQALoginContext

namespace {

// Repeated items are kept, so an object registered more than once under a name appears as often.
Intf<IQblInterfaceList> NewInterfaceList() {
    Intf<IQblInterfaceList> list(New<TQblInterfaceList>());
    list->SetDuplicates(dupAccept);
    return list;
}

// The first exception of a login or logout is recorded with the error handler and kept; later ones are dropped.
class TExceptionCapture {
public:
    explicit TExceptionCapture(Intf<IErrorHandler> handler) : FHandler(std::move(handler)) {}
    // Call inside a catch block.
    void Capture() {
        if (FCaptured) return;
        // Both this call and current_exception need the exception being handled; outside a catch
        // block the stored pointer would be null.
        if (FHandler) FHandler->SaveCurrentExceptionInfo();
        FCaptured = std::current_exception();
    }
    const std::exception_ptr& Captured() const { return FCaptured; }

private:
    Intf<IErrorHandler> FHandler;
    std::exception_ptr FCaptured;
};

// Keeps a plain no apart from an exception: psDeclined means the call returned false, psRaised
// that it did not return.
enum TPassStatus { psSucceeded, psDeclined, psRaised };

} // namespace

TQALoginContext::TQALoginContext(const std::string& name) : FName(name) {
    // A context starts with a policy of its own. It goes through SetSecurityPolicy so that the
    // grant and revoke events are connected as well.
    Intf<IQASecurityPolicy> policy(New<TQASecurityPolicy>());
    SetSecurityPolicy(policy.get());
}

TQALoginContext::~TQALoginContext() {
    // An exception that left a destructor would end the program. A refused logout does not hold up
    // the destruction either.
    try {
        Logout();
    } catch (...) {
        // A context that goes cannot report; its subject goes with it anyway.
    }
    // The policy may live on with other holders. Detaching its events keeps it from calling a
    // context that no longer exists.
    SetSecurityPolicy(nullptr);
}

bool TQALoginContext::HasPermission(IQAPermission* permission) {
    // Asks only the subject's stored list; the policy's handlers have no say here, unlike in
    // CheckPermission.
    return GetLoggedIn() && FSubject->HasPermission(permission);
}

bool TQALoginContext::CheckPermission(const std::string& permissionClass, const std::string& target,
                                      const std::string& action) {
    // The subject's own list decides first, and handlers are not called for a permission it lacks.
    // Without a policy the list alone decides.
    if (!GetLoggedIn() || !FSubject->HasPermission(permissionClass, target, action)) return false;
    return !FSecurityPolicy || FSecurityPolicy->CheckPermission(permissionClass, target, action);
}

bool TQALoginContext::CheckObjectPermission(const std::string& permissionClass, IInterface* object,
                                            const std::string& action) {
    return GetLoggedIn() && FSecurityPolicy && FSecurityPolicy->CheckObjectPermission(permissionClass, object, action);
}

// Runs in phases: authenticators log in, those that did not decline commit, authorizers agree, and
// then permissions are set and the login is announced. A failure in one phase skips the rest,
// aborts the authenticators and drops the subject. A refusal without an exception ends in a normal
// return, so a caller has to look at GetLoggedIn.
void TQALoginContext::Login() {
    if (GetLoggedIn()) return;
    Intf<INelko> nelko = Nelko();
    Intf<IQAAS> service = nelko->GetQAAS();
    TExceptionCapture capture(nelko->GetErrorHandler());
    Intf<IQblInterfaceList> authenticators = service ? service->GetAuthenticators(FName) : NewInterfaceList();
    const std::int32_t count = authenticators->GetCount();
    std::vector<TPassStatus> loginStatus(static_cast<std::size_t>(count), psSucceeded);
    std::vector<TPassStatus> commitStatus(static_cast<std::size_t>(count), psSucceeded);

    // Every authenticator is asked, whatever the others answered.
    for (std::int32_t i = 0; i < count; ++i) {
        try {
            Intf<IQAAuthenticator> authenticator = As<IQAAuthenticator>(authenticators->GetInterfaces(i));
            // An item that is not an authenticator is treated like one that raised: the error is
            // captured below and the loop goes on.
            if (!authenticator) RaiseIntfCastError();
            bool authenticated;
            try {
                // The handler is lent for the duration of this one call and taken back on both
                // ways out, so the authenticator does not go on holding it.
                authenticator->SetLoginHandler(FLoginHandler.get());
                authenticated = authenticator->Login();
            } catch (...) {
                try {
                    authenticator->SetLoginHandler(nullptr);
                } catch (...) {
                    // the first failure is the one that counts
                }
                // Passes the original exception to the outer catch, which marks this authenticator
                // as raised and captures it.
                throw;
            }
            // Still inside the outer try: if taking the handler back raises, this authenticator
            // counts as raised even though its login answered.
            authenticator->SetLoginHandler(nullptr);
            loginStatus[static_cast<std::size_t>(i)] = authenticated ? psSucceeded : psDeclined;
        } catch (...) {
            loginStatus[static_cast<std::size_t>(i)] = psRaised;
            capture.Capture();
        }
    }

    // Made before the commits, since Commit receives this context and its subject is what the
    // principals belong to. The permissions worked out later are those of the principals present
    // by then.
    FSubject = Intf<IQASubject>(New<TQASubject>());

    bool succeeded = true;
    for (std::int32_t i = 0; i < count; ++i) {
        // A reference, so both the answer and the exception case write straight into the list of
        // outcomes.
        TPassStatus& status = commitStatus[static_cast<std::size_t>(i)];
        if (loginStatus[static_cast<std::size_t>(i)] == psDeclined) continue; // not asked: committed
        try {
            Intf<IQAAuthenticator> authenticator = As<IQAAuthenticator>(authenticators->GetInterfaces(i));
            if (!authenticator) RaiseIntfCastError();
            // Also asked of an authenticator whose login raised. Its answer cannot rescue the
            // login, as the check at the end of the loop counts the earlier failure.
            status = authenticator->Commit(this) ? psSucceeded : psDeclined;
        } catch (...) {
            status = psRaised;
            capture.Capture();
        }
        if (status != psSucceeded) succeeded = false;
        // An authenticator that failed with an exception (a wrong password, a cancelled dialog) fails the login,
        // whatever its Commit answers.
        if (loginStatus[static_cast<std::size_t>(i)] == psRaised) succeeded = false;
    }

    if (succeeded) {
        Intf<IQblInterfaceList> authorizers = service ? service->GetAuthorizers(FName) : NewInterfaceList();
        // Unlike the authenticators, authorizers are asked only until the first one refuses or
        // raises.
        for (std::int32_t i = 0; i < authorizers->GetCount() && succeeded; ++i) {
            try {
                Intf<IQAAuthorizer> authorizer = As<IQAAuthorizer>(authorizers->GetInterfaces(i));
                if (!authorizer) RaiseIntfCastError();
                succeeded = authorizer->CanLogin(this);
            } catch (...) {
                capture.Capture();
                succeeded = false;
            }
        }
    }

    Intf<IPublisher> publisher = nelko->GetPublisher();
    if (succeeded) {
        // With a policy the permissions are collected from its entries, without one the subject
        // gets an empty list. The temporary list lives to the end of the statement, so the raw
        // pointer is valid during the call.
        FSubject->SetPermissions(FSecurityPolicy ? FSecurityPolicy->GetSubjectPermissions(FSubject.get()).get()
                                                 : Intf<IQAPermissionList>(New<TQAPermissionList>()).get());
        if (publisher) {
            // The permissions are set before this, so a subscriber can already query the context.
            // The second article follows when the first has been published, for those who need the
            // others to be done.
            Intf<IQAASLoginArticle> login(New<TQAASloginArticle>(QAASAuthor, ART_QAAS_LOGIN, this));
            publisher->Publish(login.get());
            Intf<IQAASLoginArticle> afterLogin(New<TQAASloginArticle>(QAASAuthor, ART_QAAS_AFTER_LOGIN, this));
            publisher->Publish(afterLogin.get());
        }
        return; // an exception recorded on the way did not stop the login: it is dropped
    }

    // A failed login leaves the context logged out, also when an authenticator's Abort raises.
    try {
        // Goes over the whole list, including authenticators that declined or raised; items of
        // another kind are passed over. An exception from Abort ends the loop.
        for (std::int32_t i = 0; i < count; ++i)
            if (Intf<IQAAuthenticator> authenticator = Supports<IQAAuthenticator>(authenticators->GetInterfaces(i)))
                authenticator->Abort();
    } catch (...) {
        FSubject = nullptr;
        throw;
    }
    FSubject = nullptr;
    if (!publisher) {
        // With nobody to tell, the first exception goes straight to the caller. If there was only
        // a refusal there is nothing to raise.
        if (capture.Captured()) std::rethrow_exception(capture.Captured());
        return;
    }
    Intf<IQAASLoginFailureArticle> failure(New<TQAASLoginFailureArticle>(QAASAuthor, ART_QAAS_LOGIN_FAILURE));
    // Null when the login was refused without an exception, so a subscriber must expect an article
    // that carries none.
    failure->SetException(capture.Captured());
    publisher->Publish(failure.get());
    // A subscriber may have replaced, cleared or handled the exception.
    std::exception_ptr remaining = failure->GetException();
    // Handled, or nothing left to raise: Login returns normally with the context logged out.
    // Otherwise the exception raised is the one the article holds now, which need not be the
    // captured one.
    if (!remaining || failure->GetHandled()) return;
    std::rethrow_exception(remaining);
}

// False means that a subscriber refused and the subject is still logged in. Once that vote has
// passed, the subject goes whatever happens, even when the method ends with an exception.
bool TQALoginContext::Logout() {
    if (!GetLoggedIn()) return true;
    Intf<INelko> nelko = Nelko();
    Intf<IPublisher> publisher = nelko->GetPublisher();
    if (publisher) {
        Intf<IQAASLogoutOkayArticle> vote(New<TQAASLogoutOkayArticle>(QAASAuthor, ART_QAAS_LOGOUT_OKAY, this));
        publisher->Publish(vote.get());
        // Comes before any other step, so a refusal leaves the authenticators and the subject as
        // they were.
        if (!vote->GetLogoutOkay()) return false;
    }
    TExceptionCapture capture(nelko->GetErrorHandler());
    try {
        if (publisher) {
            // Both articles go out while the subject is still set, so subscribers can still see
            // who is leaving.
            Intf<IQAASLogoutArticle> before(New<TQAASlogoutArticle>(QAASAuthor, ART_QAAS_BEFORE_LOGOUT, this));
            publisher->Publish(before.get());
            Intf<IQAASLogoutArticle> logout(New<TQAASlogoutArticle>(QAASAuthor, ART_QAAS_LOGOUT, this));
            publisher->Publish(logout.get());
        }
        Intf<IQAAS> service = nelko->GetQAAS();
        // Looked up anew by name: the authenticators registered now are asked, which need not be
        // those of the login.
        Intf<IQblInterfaceList> authenticators = service ? service->GetAuthenticators(FName) : NewInterfaceList();
        for (std::int32_t i = 0; i < authenticators->GetCount(); ++i) {
            try {
                Intf<IQAAuthenticator> authenticator = As<IQAAuthenticator>(authenticators->GetInterfaces(i));
                if (!authenticator) RaiseIntfCastError();
                authenticator->Logout();
            } catch (...) {
                // One failing authenticator does not keep the others from logging out; the first
                // exception is raised when the subject is gone.
                capture.Capture();
            }
        }
    } catch (...) {
        // A subscriber's exception lands here. It stops the remaining steps, but the context still
        // ends logged out.
        FSubject = nullptr;
        throw;
    }
    FSubject = nullptr;
    if (capture.Captured()) std::rethrow_exception(capture.Captured());
    return true;
}

// Moves the context's two event handlers from the old policy to the new one; null only detaches.
// The permissions of a logged-in subject are not worked out again here.
void TQALoginContext::SetSecurityPolicy(IQASecurityPolicy* policy) {
    if (FSecurityPolicy.get() == policy) return;
    if (FSecurityPolicy) {
        // Done while the old policy is still held, since the assignment below may release the last
        // reference to it.
        FSecurityPolicy->SetOnGrant(nullptr);
        FSecurityPolicy->SetOnRevoke(nullptr);
    }
    FSecurityPolicy = policy;
    if (FSecurityPolicy) {
        FSecurityPolicy->SetOnGrant(TOnGrantRevokeEvent::Bind<&TQALoginContext::HandleGrant>(this));
        FSecurityPolicy->SetOnRevoke(TOnGrantRevokeEvent::Bind<&TQALoginContext::HandleRevoke>(this));
    }
}

// Compares exact names and not the principal's class. False when nobody is logged in, so the event
// handlers can use it as their only test before touching FSubject.
bool TQALoginContext::SubjectHasPrincipalNamed(IQAPrincipal* principal) {
    if (!GetLoggedIn() || !principal) return false;
    const std::string name = principal->GetName();
    for (std::int32_t i = 0; i < FSubject->GetPrincipalCount(); ++i)
        if (FSubject->GetPrincipals(i)->GetName() == name) return true;
    return false;
}

// Lets a grant take effect at once; without it the subject would keep the list worked out at login
// until the next one.
void TQALoginContext::HandleGrant(IQAPrincipal* principal, IQAPermission* permission) {
    if (SubjectHasPrincipalNamed(principal)) FSubject->AddPermission(permission);
}

// The counterpart: removes one equal permission from the stored list, and does nothing when the
// principal is not the subject's.
void TQALoginContext::HandleRevoke(IQAPrincipal* principal, IQAPermission* permission) {
    if (SubjectHasPrincipalNamed(principal)) FSubject->RemovePermission(permission);
}

// ---- TQAAService

namespace {
// Makes the service available under the name "QAAS" during static initialization.
const TClassAliasRegistrar RegisterQAAService(TQAAService::StaticClass(), "QAAS");

TQblIntfStringlist* NewRegistry() { return New<TQblIntfStringlist>(); }

// Does not return, so the callers may use their list after the null test without another branch.
[[noreturn]] void NotStarted() {
    throw EQAAS("The authentication and authorization service has not been started", 100, NelkoES_Warning);
}
} // namespace

TQAAService::~TQAAService() { FreeLists(); }

// Can run more than once, as each pointer is set to null when its list is freed: shutdown and the
// destructor both call it. Null lists are also how the other methods recognize a service that is
// not started.
void TQAAService::FreeLists() {
    FActiveLoginContext = nullptr;
    FreeAndNil(FLoginContexts);
    FreeAndNil(FAuthorizers);
    FreeAndNil(FAuthenticators);
}

void TQAAService::DoStartup() {
    TService::DoStartup();
    FVersionDate = EncodeDate(2001, 5, 10);
    FVersionDescription = "Nelko Authentication and Authorization Service";
    FVersionNumber = "1.0.0.0";
    FPackageName = "svcQAAS10";
    // Starting again after an earlier start drops the old lists first; otherwise the new ones
    // would overwrite pointers that own them.
    FreeLists();
    FAuthenticators = NewRegistry();
    FAuthorizers = NewRegistry();
    FLoginContexts = NewRegistry();
}

void TQAAService::DoShutdown() {
    TService::DoShutdown();
    if (FLoginContexts) {
        // Runs from the end because each step deletes its own item: with three contexts the
        // positions are 2, 1, 0 and no remaining item moves to a place already visited.
        for (int i = FLoginContexts->Count() - 1; i >= 0; --i) {
            if (Intf<IQALoginContext> context = Supports<IQALoginContext>(FLoginContexts->GetInterfaces(i)))
                context->Logout();
            // Logout calls outside code that may have shortened the list, so the position is
            // tested again here and before the deletion.
            if (FActiveLoginContext && i < FLoginContexts->Count() &&
                FLoginContexts->GetInterfaces(i).get() == Supports<IInterface>(FActiveLoginContext).get())
                FActiveLoginContext = nullptr;
            if (i < FLoginContexts->Count()) FLoginContexts->Delete(i);
        }
    }
    FreeLists();
}

Intf<IQAConfirmationCallback> TQAAService::CreateConfirmationCallback() {
    return Intf<IQAConfirmationCallback>(New<TQAConfirmationCallback>());
}
Intf<IQANameCallback> TQAAService::CreateNameCallback() { return Intf<IQANameCallback>(New<TQANameCallback>()); }
Intf<IQAPasswordCallback> TQAAService::CreatePasswordCallback() {
    return Intf<IQAPasswordCallback>(New<TQAPasswordCallback>());
}
Intf<IQAServerCallback> TQAAService::CreateServerCallback() {
    return Intf<IQAServerCallback>(New<TQAServerCallback>());
}
Intf<IQATextOutputCallback> TQAAService::CreateTextOutputCallback() {
    return Intf<IQATextOutputCallback>(New<TQATextOutputCallback>());
}

// Adds a context under the name and raises an error when the service is not started. The first
// context becomes the active one; a later one does so only when it takes the place of the active
// one.
Intf<IQALoginContext> TQAAService::CreateLoginContext(const std::string& name) {
    if (!FLoginContexts) NotStarted();
    Intf<IQALoginContext> context(New<TQALoginContext>(name));
    // A context that replaces the active one of the same name takes over being active.
    const int present = FLoginContexts->IndexOf(name);
    // Worked out before the addition, because afterwards the list may no longer hold the earlier
    // context under this name.
    const bool replacesActive = present >= 0 && FActiveLoginContext &&
                                FLoginContexts->GetInterfaces(present).get() ==
                                    Supports<IInterface>(FActiveLoginContext).get();
    FLoginContexts->AddInterface(name, Supports<IInterface>(context).get());
    if (!FActiveLoginContext || replacesActive) FActiveLoginContext = context;
    return context;
}

void TQAAService::FreeLoginContext(IQALoginContext* context) {
    if (!context) return;
    // A logged-in context has to be logged out by the caller first; nothing has been changed when
    // this error is raised.
    if (context->GetLoggedIn())
        throw EQAAS("Can't free the login context until the subject is logged out!", 1244, NelkoES_Warning);
    // The object's identity, in the form in which the list stores its items.
    Intf<IInterface> identity = Supports<IInterface>(context);
    if (FActiveLoginContext && Supports<IInterface>(FActiveLoginContext).get() == identity.get())
        FActiveLoginContext = nullptr;
    // After a shutdown there is no list, yet the active context has been let go of above.
    if (!FLoginContexts) return;
    // Only the entry that holds this very context: another context may have taken its name since.
    const int index = FLoginContexts->IndexOf(context->GetName());
    if (index >= 0 && FLoginContexts->GetInterfaces(index).get() == identity.get()) FLoginContexts->Delete(index);
}

std::int32_t TQAAService::GetLoginContextCount() { return FLoginContexts ? FLoginContexts->Count() : 0; }

Intf<IQALoginContext> TQAAService::GetLoginContexts(std::int32_t index) {
    // A service that is not started reports no contexts and gives null instead of raising an
    // error.
    if (!FLoginContexts) return {};
    return Supports<IQALoginContext>(FLoginContexts->GetInterfaces(index));
}

void TQAAService::SetActiveLoginContext(IQALoginContext* context) {
    // Cleared first, so that null or a context this service does not know leaves no active
    // context, and not the previous one.
    FActiveLoginContext = nullptr;
    if (!context || !FLoginContexts) return;
    if (FLoginContexts->IndexOfInterface(Supports<IInterface>(context).get()) >= 0) FActiveLoginContext = context;
}

// Collects the items whose name matches in any case into a new list. Login can therefore go
// through it while authenticators are registered or unregistered. Without a registry the list is
// empty.
Intf<IQblInterfaceList> TQAAService::EntriesNamed(TQblIntfStringlist* registry, const std::string& name) {
    Intf<IQblInterfaceList> result = NewInterfaceList();
    if (!registry) return result;
    for (int i = 0; i < registry->Count(); ++i)
        if (Sys::AnsiSameText(registry->Get(i), name)) result->AddInterface(registry->GetInterfaces(i).get());
    return result;
}

Intf<IInterface> TQAAService::Register(TQblIntfStringlist* registry, IInterface* item, const std::string& name) {
    // Registering with a service that is not started is an error, while Unregister below lets it
    // pass, so an object may still sign off after the lists are gone.
    if (!registry) NotStarted();
    // Kept as the object's identity, so that it is found again whatever interface it is handed in as.
    registry->AddInterface(name, Supports<IInterface>(item).get());
    // The caller gets back the interface it handed in, not the identity that was stored.
    return Intf<IInterface>(item);
}

void TQAAService::Unregister(TQblIntfStringlist* registry, IInterface* item) {
    if (!registry || !item) return;
    // Turned into the identity as in Register; comparing the pointer as handed in could miss the
    // entry. One entry is removed, and an unknown item is ignored.
    const int index = registry->IndexOfInterface(Supports<IInterface>(item).get());
    if (index >= 0) registry->Delete(index);
}

Intf<IQblInterfaceList> TQAAService::GetAuthenticators(const std::string& name) {
    return EntriesNamed(FAuthenticators, name);
}

Intf<IQblInterfaceList> TQAAService::GetAuthorizers(const std::string& name) { return EntriesNamed(FAuthorizers, name); }

Intf<IInterface> TQAAService::RegisterAuthenticator(IInterface* authenticator, const std::string& name) {
    return Register(FAuthenticators, authenticator, name);
}

Intf<IInterface> TQAAService::RegisterAuthorizer(IInterface* authorizer, const std::string& name) {
    return Register(FAuthorizers, authorizer, name);
}

void TQAAService::UnregisterAuthenticator(IInterface* authenticator) { Unregister(FAuthenticators, authenticator); }

void TQAAService::UnregisterAuthorizer(IInterface* authorizer) { Unregister(FAuthorizers, authorizer); }

} // namespace BaseRuntime
