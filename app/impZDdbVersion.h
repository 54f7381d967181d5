/*
 * Pairs a stored version record with the service that looks after it. The record is a persistent
 * object with a date and two strings, which getters return from memory. The service follows a
 * persistence manager as an observer and acts on saves alone; its other five callbacks are empty.
 * Its work is tied to the service's load and unload hooks.
 */
#pragma once
// The database version service: makes sure the database holds its version object once a user has logged in,
// and reports that object's date, description and number as the service's own version, placeholders while
// nobody is logged in.

#include "foundation/framework/services/uService.h"
#include "model/intDUDuvModel.h"
#include "persistence/intZDPersistence.h"
#include "ui/shell/intZDNavigator.h"

#include <string>

namespace Rtl {
// A forward declaration is enough for holding a pointer; code that deletes or uses the list needs
// the full type.
class TStringList;
}

namespace BaseAppViews {

class TVersionObject : public BaseModel::TEMPersistent, public BaseViews::IVersionObject {
    TN_CLASS(TVersionObject, BaseModel::TEMPersistent, BaseViews::IVersionObject)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    ~TVersionObject() override;
    double GetVersionDate() override { return FVersionDate; }
    std::string GetVersionDesc() override { return FVersionDesc; }
    std::string GetVersionNumber() override { return FVersionNumber; }
    Rtl::TStrings* GetQueryVersions() override;
    void SetVersionDate(double value) override;
    void SetVersionDesc(const std::string& value) override;
    void SetVersionNumber(const std::string& value) override;

    // Reads back what SaveToStream wrote, so the two must agree on the order and types of the
    // fields. Only the loading side is given a version number.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    double FVersionDate = 0;
    std::string FVersionDesc, FVersionNumber;
    // Starts as null, so code that reads or frees it has to allow for a list that was not made.
    Rtl::TStringList* FQueryVersions = nullptr;
};

class TZDdbVersionService : public BaseRuntime::TService,
                            public BaseStore::IPersistenceMgrObserver,
                            public BaseViews::IEMdbVersionService {
    TN_CLASS(TZDdbVersionService, BaseRuntime::TService, BaseStore::IPersistenceMgrObserver,
             BaseViews::IEMdbVersionService)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    static constexpr const char* EntryName = "Database version information";

    void AfterConstruction() override;
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
    // Hands out a counted reference, so the caller's copy stays valid after the service drops its
    // own. It may be null.
    Rtl::Intf<BaseStore::IPersistenceMgr> PersistenceMgr() const { return FPersistenceMgr; }

    // IPersistenceMgrObserver: a saved version object renews the values.
    void DB_AfterDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterLoad(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterSave(BaseStore::IPersistenceMgr* mgr, BaseStore::IBasePersistenceCapable* obj) override;
    void DB_BeforeDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_BeforeSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_ServerNotification(BaseStore::IPersistenceMgr*, BaseStore::TServerNotificationType, const std::string&,
                               BaseStore::IBasePersistenceCapable*) override {}

protected:
    void DoLoaded() override;
    void DoUnloading() override;

private:
    void ClearVersionInfo();
    void LoadVersionInfo();
    void CreateDefaultVersion();
    void DropManager();

    Rtl::Intf<BaseStore::IPersistenceMgr> FPersistenceMgr;
    // Kept apart from the manager reference: holding a manager and being subscribed to it are
    // separate states.
    bool FSubscribed = false;
};

} // namespace BaseAppViews
