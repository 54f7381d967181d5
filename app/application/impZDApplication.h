#pragma once
// The application object: the one object through which panes, dialogs, macros and services open, run, import,
// export, create and delete model objects. It publishes articles that the panes answer, forwards to the
// import/export registry, the report service and the security manager, and calls the hooks that the main window
// installs. Here too: its articles, the article pools of the run articles, the dispatcher thread that carries
// instrument and run events onto the main thread, and the panes' remote controller.

#include "app/impZDNavigator.h"
#include "foundation/base/objects/QblDataList.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/impexp/intImpExp.h"
#include "instrument/impZDRun.h"
#include "instrument/intZDInstrument.h"
#include "model/intDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "platform/core/MainLoop.h"
#include "ui/shell/intZDApplication.h"
#include "ui/shell/intZDCoreUI.h"
#include "ui/shell/uPaneFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BaseAppViews {

using BaseStore::IEMPersistent;
using BaseStore::IEMRoot;

// ---- Articles of the application (author "AUT_ZDAPPLICATION" for the pane requests)

class TEMTreeNodeArticle : public BaseRuntime::TPubArticle, public BaseViews::IEMTreeNodeArticle {
    TN_CLASS(TEMTreeNodeArticle, BaseRuntime::TPubArticle, BaseViews::IEMTreeNodeArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    TEMTreeNodeArticle() = default;
    TEMTreeNodeArticle(const std::string& author, const std::string& name, IEMTreeNode* node)
        : TPubArticle(author, name, 0), FNode(node) {}
    Rtl::Intf<IEMTreeNode> GetEMTreeNode() { return FNode; }
    void SetEMTreeNode(IEMTreeNode* value) { FNode = value; }

private:
    Rtl::Intf<IEMTreeNode> FNode;
};

class TEMDeleteObjectArticle : public TEMTreeNodeArticle {
    TN_CLASS(TEMDeleteObjectArticle, TEMTreeNodeArticle)
public:
    using TEMTreeNodeArticle::TEMTreeNodeArticle;
    bool GetCanDelete() const { return FCanDelete; }
    std::string GetErrorMessage() const { return FErrorMessage; }
    void SetCanDelete(bool value) { FCanDelete = value; }
    void SetErrorMessage(const std::string& value) { FErrorMessage = value; }

private:
    bool FCanDelete = true;
    std::string FErrorMessage;
};

// A request to the pane of an experiment: FoundWindow is set by the pane that took it.
class TEMExpWindowArticle : public BaseModel::TEMObjectArticle {
    TN_CLASS(TEMExpWindowArticle, BaseModel::TEMObjectArticle)
public:
    TEMExpWindowArticle() = default;
    TEMExpWindowArticle(const std::string& name, IEMRoot* object) : TEMObjectArticle("AUT_ZDAPPLICATION", name, 0) {
        SetEMRoot(object);
    }
    bool GetFoundWindow() const { return FFoundWindow; }
    void SetFoundWindow(bool value) { FFoundWindow = value; }

private:
    bool FFoundWindow = false;
};

// "ART_OPENOBJECT": the pane that opened the object stores its editor.
class TOpenObjectArticle : public BaseModel::TEMObjectArticle {
    TN_CLASS(TOpenObjectArticle, BaseModel::TEMObjectArticle)
public:
    TOpenObjectArticle() = default;
    explicit TOpenObjectArticle(IEMRoot* object) : TEMObjectArticle("AUT_ZDAPPLICATION", "ART_OPENOBJECT", 0) {
        SetEMRoot(object);
    }
    Rtl::Intf<BaseViews::IEMObjectEditor> GetEditor() { return FEditor; }
    void SetEditor(BaseViews::IEMObjectEditor* value) { FEditor = value; }

private:
    Rtl::Intf<BaseViews::IEMObjectEditor> FEditor;
};

class TEMStartRunArticle : public TEMExpWindowArticle {
    TN_CLASS(TEMStartRunArticle, TEMExpWindowArticle)
public:
    TEMStartRunArticle() = default;
    explicit TEMStartRunArticle(IEMRoot* experiment) : TEMExpWindowArticle("ART_STARTRUN", experiment) {}
};

class TEMAddAnalysisArticle : public TEMExpWindowArticle {
    TN_CLASS(TEMAddAnalysisArticle, TEMExpWindowArticle)
public:
    TEMAddAnalysisArticle() = default;
    TEMAddAnalysisArticle(IEMRoot* experiment, const std::string& analysisType)
        : TEMExpWindowArticle("ART_ADDANALYSIS", experiment), FAnalysisType(analysisType) {}
    Rtl::Intf<BaseModel::ICoreAnalysis> GetAnalysis() { return FAnalysis; }
    std::string GetAnalysisType() const { return FAnalysisType; }
    void SetAnalysis(BaseModel::ICoreAnalysis* value) { FAnalysis = value; }
    void SetAnalysisType(const std::string& value) { FAnalysisType = value; }

private:
    std::string FAnalysisType;
    Rtl::Intf<BaseModel::ICoreAnalysis> FAnalysis;
};

class TEMRemoveAnalysisArticle : public TEMExpWindowArticle {
    TN_CLASS(TEMRemoveAnalysisArticle, TEMExpWindowArticle)
public:
    TEMRemoveAnalysisArticle() = default;
    TEMRemoveAnalysisArticle(IEMRoot* experiment, BaseModel::ICoreAnalysis* analysis)
        : TEMExpWindowArticle("ART_REMOVEANALYSIS", experiment), FAnalysis(analysis) {}
    Rtl::Intf<BaseModel::ICoreAnalysis> GetAnalysis() { return FAnalysis; }
    void SetAnalysis(BaseModel::ICoreAnalysis* value) { FAnalysis = value; }

private:
    Rtl::Intf<BaseModel::ICoreAnalysis> FAnalysis;
};

// ---- A pool of reusable articles of one class: one pool serves one author and article name, since an article
// taken from the pool keeps the author and name it was made with.
class TArticleFactory {
public:
    explicit TArticleFactory(Rtl::TClass articleClass) : FArticleClass(articleClass) {}
    // The article added last, taken out of the pool; a new one of the pool's class when the pool is empty.
    Rtl::Intf<BaseRuntime::IPubArticle> CreateArticle(const std::string& author, const std::string& name);
    void Recycle(BaseRuntime::IPubArticle* article);
    std::size_t Count() const { return FArticles.size(); }

private:
    Rtl::TClass FArticleClass;
    std::vector<Rtl::Intf<BaseRuntime::IPubArticle>> FArticles;
};

// ---- The dispatcher thread: an exception of one event is logged and the thread goes on with the next.
class TZDDispatcherThread : public BaseRuntime::TQblDispatcherThread {
    TN_CLASS(TZDDispatcherThread, BaseRuntime::TQblDispatcherThread)
public:
    TZDDispatcherThread() : TQblDispatcherThread(true, "") {}

protected:
    void DoOnException(const std::exception& e, bool& reraise) override;
    void HandleEventException(BaseRuntime::IQblThreadEvent* event, const std::exception& e) override;
};

// The remote controller a pane manager can hold for its panes: a sorted list of policies without duplicates.
class TPaneRemoteController : public Rtl::TInterfacedObject, public BaseViews::IPaneRemoteController {
    TN_CLASS(TPaneRemoteController, Rtl::TInterfacedObject, BaseViews::IPaneRemoteController)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TPaneRemoteController();
    ~TPaneRemoteController() override;
    // The shell's interface answers the number of policies; the list itself is Policies().
    std::int32_t GetPolicies() override;
    void PaneRemoving(BaseViews::IViPane*) override {}
    Rtl::TStringList* Policies() { return FPolicies; }

private:
    Rtl::TStringList* FPolicies = nullptr;
};

// Watches the program's input for user activity while a user is logged in: the GUI host installs an
// application-wide event filter that calls the stamp on every activity; a headless program has none. The
// installer answers a handle whose release removes the filter.
using TActivityStamp = std::function<void()>;
using TActivityWatchInstaller = std::function<std::shared_ptr<void>(TActivityStamp stamp)>;

enum TAutoBackupRecoverState { rbNoData, rbRecovered, rbDeleted };

// ---- The application object

using TShowMessageHook = std::function<void(const std::string& message, bool flag)>;
using TShowMessageFmtHook = std::function<void(const std::string& format, const std::vector<std::string>& args)>;
using TYesNoHook = std::function<bool(const std::string& message, bool flag)>;
using TMessageDlgHook = std::function<std::int32_t(const std::string& message, std::int32_t dlgType,
                                                   std::int32_t buttons, bool flag)>;
using TErrorArticleHook = std::function<void(BaseRuntime::IPubArticle* article)>;

#define TN_FORWARD_IZDNAVAPPLICATION(Parent)                                                                     \
public:                                                                                                          \
    Rtl::Intf<BaseViews::IGUIServices> GetGUIServices() override { return Parent::GetGUIServices(); }            \
    std::string GetName() override { return Parent::GetName(); }                                                \
    std::string GetNameAndVersion() override { return Parent::GetNameAndVersion(); }                            \
    BaseViews::TViApplicationState GetApplicationState() override { return Parent::GetApplicationState(); }      \
    std::string GetTitle() override { return Parent::GetTitle(); }                                              \
    std::string GetVersion() override { return Parent::GetVersion(); }                                          \
    void SetGUIServices(BaseViews::IGUIServices* value) override { Parent::SetGUIServices(value); }              \
    void SetName(const std::string& value) override { Parent::SetName(value); }                                  \
    void SetApplicationState(BaseViews::TViApplicationState v) override { Parent::SetApplicationState(v); }      \
    void SetTitle(const std::string& value) override { Parent::SetTitle(value); }                                \
    void SetVersion(const std::string& value) override { Parent::SetVersion(value); }                            \
    void FocusSelectedObject() override { Parent::FocusSelectedObject(); }                                       \
    bool GetAutoOpen() override { return Parent::GetAutoOpen(); }                                                \
    Rtl::Intf<BaseViews::IViTreeFavorites> GetFavorites() override { return Parent::GetFavorites(); }            \
    Rtl::Intf<BaseViews::IViTreeHistory> GetHistory() override { return Parent::GetHistory(); }                 \
    Rtl::Intf<BaseViews::IViTreeNavigator> GetNavigator() override { return Parent::GetNavigator(); }            \
    Rtl::Intf<BaseViews::IViTreeNode> GetRoot() override { return Parent::GetRoot(); }                           \
    Rtl::Intf<BaseViews::IViTree> GetTree() override { return Parent::GetTree(); }                               \
    void OpenObject(BaseViews::IViTreeNode* n) override { Parent::OpenObject(n); }                               \
    void RemoveFavorites() override { Parent::RemoveFavorites(); }                                               \
    void RemoveHistory() override { Parent::RemoveHistory(); }                                                   \
    void RemoveNavigationTrails() override { Parent::RemoveNavigationTrails(); }                                 \
    void SetAutoOpen(bool v) override { Parent::SetAutoOpen(v); }                                               \
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(BaseStore::IBasePersistenceCapable* o, BaseViews::IViTreeNode* s, \
                                                   bool l) override {                                            \
        return Parent::FindTreeNode(o, s, l);                                                                    \
    }                                                                                                            \
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(const std::string& o, BaseViews::IViTreeNode* s, bool l) override { \
        return Parent::FindTreeNode(o, s, l);                                                                    \
    }                                                                                                            \
    Rtl::Intf<BaseViews::IEMTreeNode> FindTreeNode(BaseStore::IFolderEntry* o, BaseViews::IViTreeNode* s,        \
                                                   bool l) override {                                            \
        return Parent::FindTreeNode(o, s, l);                                                                    \
    }                                                                                                            \
    Rtl::Intf<BaseViews::IEMTreeNode> GetExperimentsNode() override { return Parent::GetExperimentsNode(); }     \
    Rtl::Intf<BaseStore::IFolder> GetExperimentsFolder() override { return Parent::GetExperimentsFolder(); }     \
    Rtl::Intf<BaseStore::IEMExpProvider> GetExpProvider() override { return Parent::GetExpProvider(); }          \
    void InitializeNavigator() override { Parent::InitializeNavigator(); }                                       \
    Rtl::Intf<BaseViews::IEMTreeNode> GetUserHome() override { return Parent::GetUserHome(); }                   \
    Rtl::Intf<BaseStore::IFolderSystem> GetFolderSystem() override { return Parent::GetFolderSystem(); }         \
    Rtl::Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr() override { return Parent::GetPersistenceMgr(); }   \
    Rtl::Intf<BaseStore::ISecurityMgr> GetSecurityMgr() override { return Parent::GetSecurityMgr(); }            \
    Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() override { return Parent::GetLoginContext(); }     \
    Rtl::Intf<Rtl::IInterface> GetUser() override { return Parent::GetUser(); }                                  \
    bool CanDeleteNode(BaseViews::IViTreeNode* n, std::string& m) override { return Parent::CanDeleteNode(n, m); } \
    bool CanMoveNode(BaseViews::IViTreeNode* n, BaseViews::IViTreeNode* p, std::string& m) override {            \
        return Parent::CanMoveNode(n, p, m);                                                                     \
    }                                                                                                            \
    bool CanRenameNode(BaseViews::IViTreeNode* n, std::string& m) override { return Parent::CanRenameNode(n, m); } \
    Rtl::Intf<BaseRuntime::IPublisher> GetViPublisher() override { return Parent::GetViPublisher(); }            \
                                                                                                                 \
private:

class TEMApplication : public TZDNavApplication, public BaseViews::IEMApplication, public BaseModel::IAutoBackupHandler {
    TN_CLASS(TEMApplication, TZDNavApplication, BaseViews::IEMApplication, BaseModel::IAutoBackupHandler)
    TN_FORWARD_IINTERFACE(TZDNavApplication)
    TN_FORWARD_IZDNAVAPPLICATION(TZDNavApplication)
public:
    TEMApplication();
    ~TEMApplication() override;

    // Life cycle
    void Initialize() override;
    void Loaded() override;
    void Shutdown() override;
    void SetExpProvider(BaseStore::IEMExpProvider* value) override;

    // Objects and panes
    Rtl::Intf<BaseViews::IEMObjectEditor> OpenObject(IEMRoot* object);
    // Opens the object's report; false when it has none (nothing was opened or told).
    bool OpenReport(IEMRoot* object);
    void RunExperiment(IEMRoot* experiment);
    Rtl::Intf<BaseModel::ICoreAnalysis> AddAnalysis(IEMRoot* experiment, const std::string& analysisType);
    void RemoveAnalysis(IEMRoot* experiment, BaseModel::ICoreAnalysis* analysis);
    bool CanReplace(IEMTreeNode* node, std::string& message);
    virtual void CancelChanges(IEMPersistent* object, bool reload);
    void GetEditObjects(Rtl::Intf<IEMRoot>& object, Rtl::Intf<IEMRoot>& editObject);
    void InitNewPersistentObject(Rtl::IInterface* object) override;
    std::string FixupVersionString(const std::string& version) { return version; }
    void SaveToStreamFile(const std::string& fileName) override;
    void CreateSampleTree();

    // Import and export
    Rtl::Intf<BaseRuntime::IObjectImporter> CreateImporter(const std::string& name);
    void ExportFile(const std::string& fileName, IEMRoot* object, const std::string& exporterDescription);
    std::string GetDefaultExporter();
    std::string GetDefaultImporter();
    void SetDefaultExporter(const std::string& name);
    void SetDefaultImporter(const std::string& name);
    std::int32_t GetExporterCount();
    std::int32_t GetImporterCount();
    void GetFileExporters(Rtl::IInterface* object, Rtl::TStrings* list, std::int32_t& defaultIndex);
    void GetFileImporters(Rtl::TStrings* list, std::int32_t& defaultIndex);
    Rtl::Intf<BaseRuntime::IImpExpRegistry> GetImpExpRegistry() { return FImpExpRegistry; }
    // The registry looked up in Initialize; hosts without a service manager give it here (nil: none).
    void SetImpExpRegistry(BaseRuntime::IImpExpRegistry* value) { FImpExpRegistry = value; }

    // Configuration and title
    Rtl::Intf<BaseRuntime::IVodConfigFolder> GetConfiguration() { return FConfiguration; }
    void SetConfiguration(BaseRuntime::IVodConfigFolder* value);
    bool GetIncludeBuildNoInTitle();
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() { return FDispatcher; }
    std::vector<std::string> CreateableClasses() const;
    void RegisterCreateableObjectClass(const std::string& className);

    // Run events, firmware, errors and navigator renames
    void SetupRunEvents(BaseModel::IBaseRun* run);
    void ResetRunEvents(BaseModel::IBaseRun* run);
    void HandleRunEvents(DeviceModel::intZDInstrument::IEMRun* run, DeviceModel::intZDInstrument::TEMRunEventType type,
                         DeviceModel::intZDInstrument::TEMRunEventData& data);
    void HandleFirmwareArticles(BaseRuntime::IPubArticle* article);
    void HandleErrorArticle(BaseRuntime::IPubArticle* article);
    void HandleNavigatorArticles(BaseRuntime::IPubArticle* article);
    // The pools live from the start of a run to its end; null outside.
    TArticleFactory* RunPool() { return FRunPool.get(); }
    TArticleFactory* AcquisitionPool() { return FAcqPool.get(); }
    TArticleFactory* SampleAcquisitionPool() { return FSampleAcqPool.get(); }
    Rtl::Intf<BaseViews::IFirmwareLoaderDlg> GetFirmwareLoader() { return FFirmwareLoader; }
    // The event log's file filter: error entries of severity Info stay out of the log file.
    void FilterLogItem(BaseRuntime::INelkoLog* sender, BaseRuntime::INelkoLogItem* item, bool& include);

    // Login and inactivity
    void HandleQAASArticles(BaseRuntime::IPubArticle* article) override;
    void HandleActivityTimer();
    // Stamps the last activity with the present time.
    void StampActivity();
    double GetLastActivity() const { return FLastActivity; }
    void SetLastActivity(double value) { FLastActivity = value; }
    bool GetActivityTimerEnabled() const { return FActivityTimer != 0; }
    bool GetActivityWatched() const { return bool(FActivityWatch); }
    std::string GetAutoOpenPath() const { return FAutoOpenPath; }
    Rtl::Intf<Rtl::IInterface> GetReportSettings() { return FReportSettings; }
    // The GUI host's event filter (none headless); the program sets it at start.
    static inline TActivityWatchInstaller ActivityWatchInstaller;
    static constexpr std::uint32_t ActivityTimerInterval = 30000;

    // Creation and deletion rules, default folders, read rights in the navigator
    Rtl::Intf<BaseRuntime::IObjectClassList> ObjectClassesTheUserCanCreate();
    static bool NoCreateStandalone(const std::string& className);
    bool UserCanCreateObjects(IEMTreeNode* node);
    void ValidateObjectDeletion(IEMTreeNode* node);
    bool RequestObjectDeletion(IEMTreeNode* node, std::string& message);
    Rtl::Intf<IEMTreeNode> RequestFolderDesignation(BaseRuntime::IObjectClass* objectClass);
    static bool IsFolder(const std::string& className);
    bool HandlePassQuery(BaseViews::IViTreeNavigator* navigator, IViTreeNode* node) override;

    // Import of files and conversion of objects into editable classes
    Rtl::Intf<IEMRoot> ImportFile(const std::string& fileName);
    Rtl::Intf<BaseRuntime::IQblInterfaceList> ImportFileMulti(const std::string& fileName);
    void ImportFiles(const std::vector<std::string>& fileNames);
    void handleConversionNeeded(BaseRuntime::IPubArticle* article);
    void handleConversionQuery(BaseRuntime::IPubArticle* article);

    // Searches of the navigator's present nodes (children are never loaded)
    Rtl::Intf<IEMTreeNode> FindNodeByName(const std::string& name, IEMTreeNode* start);
    Rtl::Intf<IEMTreeNode> FindNodeByPath(const std::string& path, IEMTreeNode* start);
    std::vector<Rtl::Intf<IEMTreeNode>> FindNodesByClass(const std::string& className, IEMTreeNode* start);
    std::vector<Rtl::Intf<IEMTreeNode>> FindNodesByName(const std::string& name, const std::string& className,
                                                        IEMTreeNode* start);
    Rtl::Intf<IEMTreeNode> FindEMRootNode(IEMRoot* object, IEMTreeNode* start, bool keepApplication);
    Rtl::Intf<IEMTreeNode> GetInstrumentsNode();
    Rtl::Intf<IEMTreeNode> FindInstrumentNode(const std::string& uid);
    virtual Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> FindInstrument(const std::string& uid);
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> FindInstrumentByID(const std::string& className,
                                                                             const std::string& id);
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrument> FindInstrumentByNameAndID(const std::string& name,
                                                                                    const std::string& id);
    Rtl::Intf<IEMTreeNode> GetAutoOpenNode();
    void SetAutoOpenNode(IEMTreeNode* node) { FAutoOpenNode = node; }
    Rtl::Intf<IEMTreeNode> SelectFolder(const std::string& title, const std::string& initialPath);
    Rtl::Intf<IEMTreeNode> SelectNodeForSave(std::string& objectName, BaseRuntime::IObjectClass* objectClass,
                                             const std::string& title);
    Rtl::Intf<IEMPersistent> SelectFromQueryPath(BaseStore::IQueryResults* results, const std::string& title,
                                                 const std::string& description) override;

    // IEMApplication's own operations of the shell
    Rtl::Intf<IEMTreeNode> FindDefaultFolderNode(const std::string& objectClassName) override;
    Rtl::Intf<IEMTreeNode> SelectNode(const std::vector<std::string>& objectClassNames, const std::string& title,
                                      const std::string& initialPath) override;
    Rtl::Intf<IEMPersistent> SelectFromQueryDates(BaseStore::IQueryResults* results) override;

    // IAutoBackupHandler: the experiment of the running run is kept as "AutoBackup.kxo" in the model's backup
    // folder beside the run's own "AutoBackup%s.tem" and "AutoBackup%s.acq" pairs (letters A and B).
    void AutoBackupExperiment(Rtl::IInterface* experiment) override;
    void DeleteAutoBackup() override;
    bool AutoBackupExists();
    void CheckForAutoBackup();
    TAutoBackupRecoverState GetRecoverBackupState() const { return FRecoverState; }
    Rtl::Intf<BaseModel::IEMExperiment> GetRecoveredExperiment() { return FRecoveredExperiment; }
    Rtl::Intf<BaseModel::IEMExperiment> RecoverAutoBackup();
    void ResetRecovery();
    void SetRecoveredExperiment(BaseModel::IEMExperiment* value) { FRecoveredExperiment = value; }
    // The run's backup files in the folder (not below it): first the ".acq", then the ".tem" files.
    static std::vector<std::string> CreateAutoBackupAuxFileList(const std::string& folder);
    // The model's backup folder, ending in "/".
    virtual std::string GetBackupFolder();

    // Hooks the main window installs
    TShowMessageHook ShowMessage;
    TShowMessageFmtHook ShowMessageFmt;
    // Shows what an import had to say: the summary line and every message (what was and was not taken), for the
    // person to read whole. Unset, only the summary goes to ShowMessage.
    std::function<void(const std::string& summary, const std::vector<std::string>& lines)> ShowImportMessages;
    TYesNoHook YesNo;
    TMessageDlgHook MessageDlg;
    BaseViews::TDisplayErrorProc DisplayError;
    TErrorArticleHook OnErrorArticle;
    BaseViews::TSelectNodeEvent OnSelectNode;
    BaseViews::TSelectNodeForSaveEvent OnSelectNodeForSave;
    BaseViews::TOpenFromQueryDatesEvent OnOpenFromQueryDates;
    BaseViews::TOpenFromQueryPathEvent OnOpenFromQueryPath;
    // Closes the program's main form after an access violation in the system library; unset, the program's main
    // form is closed.
    std::function<void()> CloseMainForm;
    // Whether the program is terminating; unset, the program object answers.
    std::function<bool()> Terminated;
    // The dialog of a batch exporter (the migrator whose show-modal event the application binds): its modal
    // result. Unset, the package-wide exporter hook is told (it cannot tell one exporter from another).
    std::function<std::int32_t(BaseRuntime::IObjectMigrator* migrator)> ShowBatchExportDialog;

protected:
    // The report of the object, through the loaded report service; nil without one.
    virtual Rtl::Intf<IEMRoot> GetReportFor(IEMRoot* object);
    Rtl::Intf<BaseRuntime::IImpExpRegistry> RequireRegistry();
    // The instrument manager's count of instruments at work; 0 without one.
    virtual std::int32_t GetActiveInstrumentCount();
    // The present time (a date-time: days).
    virtual double Now();

private:
    template <class TArticle>
    void PublishToPane(TArticle* article);
    void PublishRunArticle(DeviceModel::intZDInstrument::IEMRun* run, DeviceModel::intZDInstrument::TEMRunEventType type,
                           const DeviceModel::intZDInstrument::TEMRunEventData& data);
    void NewPools();
    void FreePools();
    void Subscriptions(bool subscribe);
    std::int32_t ShowBatchExporter(BaseRuntime::IObjectMigrator*);
    std::int32_t ShowBatchImporter(BaseRuntime::IObjectMigrator*);

    Rtl::Intf<BaseRuntime::IImpExpRegistry> FImpExpRegistry;
    Rtl::Intf<BaseRuntime::IObjectClassList> FCreateableClasses;
    Rtl::Intf<BaseViews::IFirmwareLoaderDlg> FFirmwareLoader;
    std::unique_ptr<TArticleFactory> FRunPool, FAcqPool, FSampleAcqPool;
    Rtl::Intf<IEMTreeNode> FAutoOpenNode;
    Rtl::Intf<BaseRuntime::IVodConfigFolder> FConfiguration;
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> FDispatcher;
    bool FAppSubscribed = false;
    void LoginPrepared();
    // A refused login goes into the event log with its reason.
    void LogLoginFailure(BaseRuntime::IPubArticle* article);
    void StartActivityWatch();
    void StopActivityWatch();
    Rtl::Intf<Rtl::IInterface> FReportSettings;
    // The login name of the session's user, for the event log's logout record.
    std::string FLoggedInAs;
    bool FLoginRecorded = false;
    std::string FAutoOpenPath;
    Core::TTimerId FActivityTimer = 0;
    std::shared_ptr<void> FActivityWatch;
    bool FWatching = false;
    TAutoBackupRecoverState FRecoverState = rbNoData;
    Rtl::Intf<BaseModel::IEMExperiment> FRecoveredExperiment;
    double FLastActivity = 0;
};

} // namespace BaseAppViews
