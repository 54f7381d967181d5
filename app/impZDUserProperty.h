#pragma once
// The user's preferences: the folders of the user's objects (kept by object id, resolved to paths when loaded,
// checked and replaced by their defaults when they are gone), the names of the chart and form preference objects,
// and the import and export directories; and the registration of the preference classes.

#include "model/impAppProperty.h"
#include "persistence/intZDPersistence.h"
#include "persistence/intZDUserProperty.h"

#include <array>
#include <cstdint>
#include <string>

namespace BaseAppViews {

struct TUserItem {
    std::string Name;
    std::string UID;
    std::string DefaultName;
};

// Forwards a second copy of the application property's operations to the parent.
#define TN_FORWARD_IAPPPROPERTY(Parent)                                                                          \
    TN_FORWARD_IINTERFACE(Parent)                                                                                \
public:                                                                                                          \
    Rtl::Intf<BaseStore::IAppProperties> GetProperties() override { return Parent::GetProperties(); }            \
    void SetProperties(BaseStore::IAppProperties* v) override { Parent::SetProperties(v); }                      \
    void AddRefreshNotification(const BaseStore::TAppRefreshObserver& o) override { Parent::AddRefreshNotification(o); } \
    void ApplyDefaults(bool notify) override { Parent::ApplyDefaults(notify); }                                  \
    void AssignProperty(BaseStore::IAppProperty* s) override { Parent::AssignProperty(s); }                      \
    Rtl::Intf<BaseStore::IAppProperty> FindProperty(const std::string& n, const Rtl::TGUID& i) override {        \
        return Parent::FindProperty(n, i);                                                                       \
    }                                                                                                            \
    void Refresh() override { Parent::Refresh(); }                                                               \
    void RemoveRefreshNotification(const BaseStore::TAppRefreshObserver& o) override {                           \
        Parent::RemoveRefreshNotification(o);                                                                    \
    }                                                                                                            \
    std::string GetPropertyName() override { return Parent::GetPropertyName(); }                                 \
                                                                                                                 \
private:

class TZDUserProperty : public BaseModel::TAppProperty,
                        public BaseStore::IZDUserProperty,
                        public BaseStore::IPersistenceMgrObserver {
    TN_CLASS(TZDUserProperty, BaseModel::TAppProperty, BaseStore::IZDUserProperty, BaseStore::IPersistenceMgrObserver)
    TN_FORWARD_IAPPPROPERTY(BaseModel::TAppProperty)
public:
    static std::uint16_t StaticClassVersion() { return 3; }

    // The items in the order in which they are held, streamed and scanned: 12 folders, then chart and form
    // preferences.
    enum TItem {
        itAnalysisTemplates,
        itColorComp,
        itExperiment,
        itExperimentMacros,
        itMeltStd,
        itQuery,
        itReportTemplates,
        itRunTemplates,
        itSampleListTemplates,
        itSpecialData,
        itStdCurve,
        itTemplates,
        itPrefChart,
        itPrefForms,
        itCount
    };
    static constexpr int FolderItemCount = 12;
    static const char* StreamKey(int item);

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void DB_AfterLoad(BaseStore::IPersistenceMgr* mgr) override;
    void DB_AfterDelete(BaseStore::IPersistenceMgr* mgr) override { TAppProperty::DB_AfterDelete(mgr); }
    void DB_AfterSave(BaseStore::IPersistenceMgr* mgr) override { TAppProperty::DB_AfterSave(mgr); }
    void DB_BeforeDelete(BaseStore::IPersistenceMgr* mgr) override { TAppProperty::DB_BeforeDelete(mgr); }
    void DB_BeforeSave(BaseStore::IPersistenceMgr* mgr) override { TAppProperty::DB_BeforeSave(mgr); }
    void DB_ServerNotification(BaseStore::IPersistenceMgr* mgr, BaseStore::TServerNotificationType type) override {
        TAppProperty::DB_ServerNotification(mgr, type);
    }

    // IZDUserProperty
    std::string GetDirectoryExport() override;
    std::string GetDirectoryImport() override;
    std::string GetFolderAnalysisTemplates() override { return Folder(itAnalysisTemplates); }
    std::string GetFolderColorComp() override { return Folder(itColorComp); }
    std::string GetFolderExperiment() override { return Folder(itExperiment); }
    std::string GetFolderExperimentMacros() override { return Folder(itExperimentMacros); }
    std::string GetFolderMeltStd() override { return Folder(itMeltStd); }
    std::string GetFolderQuery() override { return Folder(itQuery); }
    std::string GetFolderReportTemplates() override { return Folder(itReportTemplates); }
    std::string GetFolderRunTemplates() override { return Folder(itRunTemplates); }
    std::string GetFolderSampleListTemplates() override { return Folder(itSampleListTemplates); }
    std::string GetFolderSpecialData() override { return Folder(itSpecialData); }
    std::string GetFolderStdCurve() override { return Folder(itStdCurve); }
    std::string GetFolderTemplates() override { return Folder(itTemplates); }
    std::string GetPreferencesChart() override { return VerifyPreference(FItems[itPrefChart]); }
    Rtl::TGUID GetPreferencesChartGUI() override;
    std::string GetPreferencesForms() override { return VerifyPreference(FItems[itPrefForms]); }
    void SetDirectoryExport(const std::string& value) override { SetDirectory(FDirExport, value, "DirExport"); }
    void SetDirectoryImport(const std::string& value) override { SetDirectory(FDirImport, value, "DirImport"); }
    void SetFolderAnalysisTemplates(const std::string& v) override { SetFolder(itAnalysisTemplates, v); }
    void SetFolderColorComp(const std::string& v) override { SetFolder(itColorComp, v); }
    void SetFolderExperiment(const std::string& v) override { SetFolder(itExperiment, v); }
    void SetFolderExperimentMacros(const std::string& v) override { SetFolder(itExperimentMacros, v); }
    void SetFolderMeltStd(const std::string& v) override { SetFolder(itMeltStd, v); }
    void SetFolderQuery(const std::string& v) override { SetFolder(itQuery, v); }
    void SetFolderReportTemplates(const std::string& v) override { SetFolder(itReportTemplates, v); }
    void SetFolderRunTemplates(const std::string& v) override { SetFolder(itRunTemplates, v); }
    void SetFolderSampleListTemplates(const std::string& v) override { SetFolder(itSampleListTemplates, v); }
    void SetFolderSpecialData(const std::string& v) override { SetFolder(itSpecialData, v); }
    void SetFolderStdCurve(const std::string& v) override { SetFolder(itStdCurve, v); }
    void SetFolderTemplates(const std::string& v) override { SetFolder(itTemplates, v); }
    void SetPreferencesChart(const std::string& v) override { SetPreference(itPrefChart, v); }
    void SetPreferencesForms(const std::string& v) override { SetPreference(itPrefForms, v); }
    void Activate() override;
    void Deactivate() override;

    // IPersistenceMgrObserver
    void DB_AfterDelete(BaseStore::IPersistenceMgr* mgr, BaseStore::IBasePersistenceCapable* obj) override;
    void DB_AfterLoad(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_AfterSave(BaseStore::IPersistenceMgr* mgr, BaseStore::IBasePersistenceCapable* obj) override;
    void DB_BeforeDelete(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_BeforeSave(BaseStore::IPersistenceMgr*, BaseStore::IBasePersistenceCapable*) override {}
    void DB_ServerNotification(BaseStore::IPersistenceMgr*, BaseStore::TServerNotificationType, const std::string&,
                               BaseStore::IBasePersistenceCapable*) override {}

    // The folder "Data" beside the program's folder, else the program's folder.
    static std::string DefaultDirectory();
    // The stored values as they stand (no check, no default).
    const TUserItem& Item(int item) const { return FItems[static_cast<std::size_t>(item)]; }
    const std::string& StoredDirectoryExport() const { return FDirExport; }

protected:
    void DoApplyDefaults(bool notify) override;

private:
    Rtl::Intf<BaseStore::IPersistenceMgr> FindPersistenceMgr();
    Rtl::Intf<BaseStore::IFolder> RootFolder();
    Rtl::Intf<BaseStore::IFolder> HomeFolder();
    std::string UserPath();

    std::string Folder(int item) { return VerifyFolder(FItems[static_cast<std::size_t>(item)]); }
    void SetFolder(int item, const std::string& value);
    void SetPreference(int item, const std::string& value);
    void SetDirectory(std::string& field, const std::string& value, const char* key);

    void FindUIDFromName(TUserItem& item);
    void FindUIDFromPreference(TUserItem& item);
    void FindNameFromUID(TUserItem& item, bool folder);
    void FindNamesFromUIDs();
    void FindUIDsFromNames();
    std::string VerifyDirectory(std::string& stored, const std::string& defaultDir);
    std::string VerifyFolder(TUserItem& item);
    std::string VerifyPreference(TUserItem& item);
    void ResetPreference(TUserItem& item, const std::string& defaultText);
    void HideEntry(const std::string& objectId);
    void HideSamplePreferences();

    Rtl::Intf<BaseStore::IFolder> FHomeFolder;
    std::string FUserPath;
    Rtl::Intf<BaseStore::IFolder> FRootFolder;
    std::string FDirExport, FDirImport;
    std::array<TUserItem, itCount> FItems;
    std::string FSamplePreferencesUID;
    Rtl::Intf<BaseStore::IPersistenceMgr> FObserved;
};

namespace impZDUserProperty {
// Registers the preference classes and the older class id of the sample preferences where the schema registry
// does not hold them (a schema service that unloads empties the registry).
void EnsurePreferenceClasses();
} // namespace impZDUserProperty

} // namespace BaseAppViews
