#pragma once
// The folder tree of a database as every package sees it: the tree's system folders, the implementation side the
// persistence manager drives, the sub-folder entry's write access, visitors and the entry lists handed out.

#include "persistence/intZDDatabase.h"

#include <cstdint>
#include <string>

namespace BaseStore {

struct IFolderSystem : Rtl::IInterface {
    TN_INTERFACE(IFolderSystem, "{6A0C7E51-3B2D-4F85-9E14-7D2A8C5B0F31}");
    virtual Rtl::Intf<IFolder> GetAdminFolder() = 0;
    virtual Rtl::Intf<IFolder> GetGroupsFolder() = 0;
    virtual Rtl::Intf<IFolder> GetInstrumentsFolder() = 0;
    virtual Rtl::Intf<IFolder> GetRolesFolder() = 0;
    virtual Rtl::Intf<IFolder> GetRoot() = 0;
    virtual Rtl::Intf<ISubFolderEntry> GetRootEntry() = 0;
    virtual Rtl::Intf<IFolder> GetUsersFolder() = 0;
    // The first of root, Administration, Groups, Instruments, Roles, Users whose categories hold the category.
    virtual Rtl::Intf<IFolder> RequestFolderDesignation(const std::string& aCategory) = 0;
};

struct IFolderSystemImpl : Rtl::IInterface {
    TN_INTERFACE(IFolderSystemImpl, "{6A0C7E51-3B2D-4F85-9E14-7D2A8C5B0F32}");
    virtual void Close() = 0;
    virtual void DatabaseLoaded() = 0;
    virtual void DatabaseUnloading() = 0;
    // Loads the root, or makes a new tree when the store has none.
    virtual void Open() = 0;
    virtual std::string GetRootUID() = 0;
};

struct ISubFolderEntryImpl : Rtl::IInterface {
    TN_INTERFACE(ISubFolderEntryImpl, "{6A0C7E51-3B2D-4F85-9E14-7D2A8C5B0F33}");
    virtual Rtl::Intf<IFolder> GetFolder() = 0;
    virtual bool GetIsSystemFolder() = 0;
    virtual void FolderLoaded() = 0;
    // EFolderSystem 1940 when another folder is linked already.
    virtual void SetFolder(IFolder* aFolder) = 0;
};

struct IFolderVisitor : Rtl::IInterface {
    TN_INTERFACE(IFolderVisitor, "{6A0C7E51-3B2D-4F85-9E14-7D2A8C5B0F34}");
    virtual void VisitObject(IObjectEntry* aEntry, bool& aContinue) = 0;
    virtual void VisitFolder(ISubFolderEntry* aEntry, bool& aContinue) = 0;
};

// Snapshots: later changes of the folder do not reach them.
struct IObjectEntryList : Rtl::IInterface {
    TN_INTERFACE(IObjectEntryList, "{6A0C7E51-3B2D-4F85-9E14-7D2A8C5B0F35}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IObjectEntry> GetItems(std::int32_t index) = 0;
};

struct ISubFolderEntryList : Rtl::IInterface {
    TN_INTERFACE(ISubFolderEntryList, "{6A0C7E51-3B2D-4F85-9E14-7D2A8C5B0F36}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<ISubFolderEntry> GetItems(std::int32_t index) = 0;
};

} // namespace BaseStore
