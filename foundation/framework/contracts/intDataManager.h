#pragma once
// The contract of a data-manager service: database manager, servers and databases, schemas of meta classes,
// database objects, extents, queries and selections, a schema loader, object locks, backup and restore jobs and
// the manager's announcements. The controller finds a data manager among the loaded services by IDatabaseManager;
// no service of this system implements it. Only the backup and restore jobs carry code: settings objects that a
// data manager's caller fills in and hands over.

#include "foundation/framework/contracts/intDynaType.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>

namespace BaseRuntime {

// ---- Contracts whose operations a data manager defines when one is built

struct IDatabaseManager : Rtl::IInterface {
    TN_INTERFACE(IDatabaseManager, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E01}");
};
struct IDatabaseServer : Rtl::IInterface {
    TN_INTERFACE(IDatabaseServer, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E02}");
};
struct IExtDBServer : IDatabaseServer {
    TN_INTERFACE(IExtDBServer, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E03}");
};
struct IDatabase : Rtl::IInterface {
    TN_INTERFACE(IDatabase, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E04}");
};
struct IExtDatabase : IDatabase {
    TN_INTERFACE(IExtDatabase, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E05}");
};

namespace intDataManager {
// A database schema of meta classes (not the schema registry's ISchema).
struct ISchema : Rtl::IInterface {
    TN_INTERFACE(ISchema, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E06}");
};
} // namespace intDataManager

struct IMetaClass : IClassDef {
    TN_INTERFACE(IMetaClass, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E07}");
};
struct IDBSchemaAware : INelkoIntfRoot {
    TN_INTERFACE(IDBSchemaAware, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E08}");
};
struct IDBObject : IDBSchemaAware {
    TN_INTERFACE(IDBObject, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E09}");
};
struct IExtDBObject : IDBObject {
    TN_INTERFACE(IExtDBObject, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E0A}");
};
struct IExtent : Rtl::IInterface {
    TN_INTERFACE(IExtent, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E0B}");
};
struct IQuery : Rtl::IInterface {
    TN_INTERFACE(IQuery, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E0C}");
};
struct ISelectionInfo : Rtl::IInterface {
    TN_INTERFACE(ISelectionInfo, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E0D}");
};
struct IQuerySelection : ISelectionInfo {
    TN_INTERFACE(IQuerySelection, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E0E}");
};
struct ISchemaLoader : Rtl::IInterface {
    TN_INTERFACE(ISchemaLoader, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E0F}");
};

enum TObjLockType { olRead, olWrite, olUpgrade };
TN_ENUM_TYPEINFO(TObjLockType, "TObjLockType", {"olRead", "olWrite", "olUpgrade"})
enum TDBAccessMode { daReadOnly, daReadWrite, daExclusive };
TN_ENUM_TYPEINFO(TDBAccessMode, "TDBAccessMode", {"daReadOnly", "daReadWrite", "daExclusive"})
enum TDatabaseState { dsNotLoaded, dsLoaded, dsOpen };
TN_ENUM_TYPEINFO(TDatabaseState, "TDatabaseState", {"dsNotLoaded", "dsLoaded", "dsOpen"})
enum TBackupSelectType { bsComplete, bsSystemObjects, bsUserObjects, bsQuery, bsCustom };
TN_ENUM_TYPEINFO(TBackupSelectType, "TBackupSelectType",
                 {"bsComplete", "bsSystemObjects", "bsUserObjects", "bsQuery", "bsCustom"})
enum TRestoreSelectType { rsComplete, rsSystemObjects, rsUserObjects, rsQuery, rsCustom, rsPartial };
TN_ENUM_TYPEINFO(TRestoreSelectType, "TRestoreSelectType",
                 {"rsComplete", "rsSystemObjects", "rsUserObjects", "rsQuery", "rsCustom", "rsPartial"})

using TProgressEvent = Rtl::TMethod<void(std::uint32_t aProgress, std::uint32_t aTotalCount)>;

// A requested object lock was refused.
TN_DECLARE_EXCEPTION(ELockNotGranted, ENelkoException);

// ---- Articles of the data manager

class TDBMgrArticle : public TArticle {
    TN_CLASS(TDBMgrArticle, TArticle)
public:
    TDBMgrArticle() = default;
};

// Publishes Database, DatabaseManager and Server.
class TDBAnnouncementArticle : public TDBMgrArticle {
    TN_CLASS(TDBAnnouncementArticle, TDBMgrArticle)
public:
    TDBAnnouncementArticle() = default;
    static const Rtl::TPropertyTable& PublishedProperties();

    Rtl::TPersistent* Database = nullptr;
    Rtl::Intf<IDatabaseManager> DatabaseManager;
    Rtl::TPersistent* Server = nullptr;
};

// ---- Backup and restore jobs

struct IBaseBackupJob : Rtl::IInterface {
    TN_INTERFACE(IBaseBackupJob, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E10}");
    virtual std::string GetFileFormat() = 0;
    virtual std::string GetFilename() = 0;
    virtual TProgressEvent GetOnProgress() = 0;
    virtual Rtl::Intf<ISelectionInfo> GetSelectionInfo() = 0;
    virtual void SetFileFormat(const std::string& value) = 0;
    virtual void SetFilename(const std::string& value) = 0;
    virtual void SetOnProgress(TProgressEvent value) = 0;
    virtual void SetSelectionInfo(ISelectionInfo* value) = 0;
};

struct IBackupJob : IBaseBackupJob {
    TN_INTERFACE(IBackupJob, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E11}");
    virtual TBackupSelectType GetSelectType() = 0;
    virtual void SetSelectType(TBackupSelectType value) = 0;
};

struct IRestoreJob : IBaseBackupJob {
    TN_INTERFACE(IRestoreJob, "{4F7B2E90-1A3C-4D65-8E27-9C0B6A5D3E12}");
    virtual TRestoreSelectType GetSelectType() = 0;
    virtual void SetSelectType(TRestoreSelectType value) = 0;
};

// The settings of a backup or restore: every getter returns what its setter stored; the job does not run itself.
class TNelkoBaseBackupJob : public TNelkoIntfRoot, public IBaseBackupJob {
    TN_CLASS(TNelkoBaseBackupJob, TNelkoIntfRoot, IBaseBackupJob)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    TNelkoBaseBackupJob() = default;
    std::string GetFileFormat() override { return FFileFormat; }
    std::string GetFilename() override { return FFilename; }
    TProgressEvent GetOnProgress() override { return FOnProgress; }
    Rtl::Intf<ISelectionInfo> GetSelectionInfo() override { return FSelectionInfo; }
    void SetFileFormat(const std::string& value) override { FFileFormat = value; }
    void SetFilename(const std::string& value) override { FFilename = value; }
    void SetOnProgress(TProgressEvent value) override { FOnProgress = value; }
    void SetSelectionInfo(ISelectionInfo* value) override { FSelectionInfo = value; }

private:
    std::string FFileFormat;
    std::string FFilename;
    TProgressEvent FOnProgress;
    Rtl::Intf<ISelectionInfo> FSelectionInfo;
};

// The operations of the second copy of IBaseBackupJob in the derived jobs.
#define TN_FORWARD_IBASEBACKUPJOB(Parent)                                                                  \
    TN_FORWARD_IINTERFACE(Parent)                                                                          \
public:                                                                                                    \
    std::string GetFileFormat() override { return Parent::GetFileFormat(); }                               \
    std::string GetFilename() override { return Parent::GetFilename(); }                                   \
    ::BaseRuntime::TProgressEvent GetOnProgress() override { return Parent::GetOnProgress(); }             \
    ::Rtl::Intf<::BaseRuntime::ISelectionInfo> GetSelectionInfo() override { return Parent::GetSelectionInfo(); } \
    void SetFileFormat(const std::string& value) override { Parent::SetFileFormat(value); }                \
    void SetFilename(const std::string& value) override { Parent::SetFilename(value); }                    \
    void SetOnProgress(::BaseRuntime::TProgressEvent value) override { Parent::SetOnProgress(value); }     \
    void SetSelectionInfo(::BaseRuntime::ISelectionInfo* value) override { Parent::SetSelectionInfo(value); } \
                                                                                                           \
private:

class TNelkoBackupJob : public TNelkoBaseBackupJob, public IBackupJob {
    TN_CLASS(TNelkoBackupJob, TNelkoBaseBackupJob, IBackupJob)
    TN_FORWARD_IBASEBACKUPJOB(TNelkoBaseBackupJob)
public:
    TNelkoBackupJob() = default;
    TBackupSelectType GetSelectType() override { return FSelectType; }
    void SetSelectType(TBackupSelectType value) override { FSelectType = value; }

private:
    TBackupSelectType FSelectType = bsComplete;
};

class TNelkoRestoreJob : public TNelkoBaseBackupJob, public IRestoreJob {
    TN_CLASS(TNelkoRestoreJob, TNelkoBaseBackupJob, IRestoreJob)
    TN_FORWARD_IBASEBACKUPJOB(TNelkoBaseBackupJob)
public:
    TNelkoRestoreJob() = default;
    TRestoreSelectType GetSelectType() override { return FSelectType; }
    void SetSelectType(TRestoreSelectType value) override { FSelectType = value; }

private:
    TRestoreSelectType FSelectType = rsComplete;
};

} // namespace BaseRuntime
