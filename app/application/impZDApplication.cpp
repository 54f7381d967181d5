/*
 * Ties the program's services together behind one application object: it opens objects and
 * reports, passes run events on, follows logins and inactivity, and imports, converts and backs up
 * experiments. Much of this travels as articles: a method publishes one, a subscriber fills it in,
 * and the method reads the answer from the same article. Initialize subscribes and finds the
 * import and export registry, Loaded uses that registry and the configuration, and Shutdown lets
 * go of them. A login starts the inactivity timer and a logout stops it. Run articles come from
 * pools that live from a run's start to its end.
 */
#include "app/application/impZDApplication.h"

#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/config/intConfiguration.h"
#include "model/samples/impEMExperiment.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "platform/rtl/Lists.h"
#include "model/impTemperatureLog.h"
#include "model/samples/impAcquisitionStore.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"
#include "ui/reports/intZDReport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace BaseAppViews {

using BaseRuntime::IPubArticle;
using BaseRuntime::IPublisher;
using BaseRuntime::TArticleHandler;
using Rtl::Intf;
namespace Instr = DeviceModel::intZDInstrument;

namespace {

constexpr const char* RegistryMissing = "The Import/Export Registry service is not available!";

// Null when the framework is not installed, so callers test the result before they log.
Intf<BaseRuntime::IErrorHandler> ErrorHandler() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    return BaseRuntime::Nelko()->GetErrorHandler();
}

// The framework's event log; none when the framework has none.
Intf<BaseRuntime::INelkoEventLog> EventLog() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    try {
        return BaseRuntime::Nelko()->GetEventLog();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Looks a service up by its interface id. Null stands for an ordinary miss: no framework, no
// service manager, a service that is not loaded, or one that does not support the interface. An
// exception that is not an Rtl::Exception still gets through.
template <class I>
Intf<I> FindService() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    if (!manager) return nullptr;
    try {
        return Rtl::Supports<I>(manager->FindService(I::IID));
    } catch (const Rtl::Exception&) {
        return nullptr; // not loaded
    }
}

// The screen cursor an hourglass until the scope ends.
class THourglass {
public:
    // The cursor found at construction is the one put back, so nested scopes unwind in order: the
    // inner one restores the hourglass, the outer one the original cursor.
    THourglass() : FSaved(BaseRuntime::QblForms::ScreenCursor()) {
        BaseRuntime::QblForms::ShowCursor(nullptr, BaseRuntime::QblForms::crHourGlass);
    }
    ~THourglass() { BaseRuntime::QblForms::ShowCursor(nullptr, FSaved); }

private:
    decltype(BaseRuntime::QblForms::ScreenCursor()) FSaved;
};

// Rtl exceptions give their text through Message(), other standard exceptions through what().
std::string ExceptionMessage(const std::exception& e) {
    auto* x = dynamic_cast<const Rtl::Exception*>(&e);
    return x ? x->Message() : std::string(e.what());
}

} // namespace

// ---- Article pools

Intf<IPubArticle> TArticleFactory::CreateArticle(const std::string& author, const std::string& name) {
    // Author and name are used only for a new article. A pooled one comes back with the names and
    // contents it last had, so each pool must serve a single pair of author and name, and the
    // caller must fill the contents in again.
    if (FArticles.empty()) return BaseRuntime::TPubArticle::CreateArticle(FArticleClass, author, name, 0);
    Intf<IPubArticle> article = FArticles.back();
    FArticles.pop_back();
    return article;
}

// The pool grows to the number of articles in use at once: an event raised while another is being
// published finds the pool empty and creates a second article, and both are kept afterwards.
void TArticleFactory::Recycle(IPubArticle* article) {
    FArticles.emplace_back(article);
}

// ---- Dispatcher thread

void TZDDispatcherThread::HandleEventException(BaseRuntime::IQblThreadEvent* event, const std::exception& e) {
    // Without an error handler nothing is logged here, and only the base class sees the failure.
    if (Intf<BaseRuntime::IErrorHandler> handler = ErrorHandler())
        handler->SilentException(1359, BaseRuntime::NelkoES_Warning,
                                 std::make_exception_ptr(BaseRuntime::ENelkoException(
                                     "Dispatcher Exception: " + ExceptionMessage(e), 1359, BaseRuntime::NelkoES_Warning)),
                                 0);
    TQblDispatcherThread::HandleEventException(event, e);
}

void TZDDispatcherThread::DoOnException(const std::exception& e, bool& reraise) {
    reraise = false;
    if (Intf<BaseRuntime::IErrorHandler> handler = ErrorHandler()) {
        // Inside a catch block the original exception is logged with its own type. Outside of one
        // std::current_exception() is null, and a new exception carries just the message.
        std::exception_ptr current = std::current_exception();
        if (!current)
            current = std::make_exception_ptr(
                BaseRuntime::ENelkoException(ExceptionMessage(e), 1360, BaseRuntime::NelkoES_Warning));
        handler->SilentException(1360, BaseRuntime::NelkoES_Warning, current, 0);
    }
    TQblDispatcherThread::DoOnException(e, reraise);
}

// ---- Pane remote controller

TPaneRemoteController::TPaneRemoteController() : FPolicies(new Rtl::TStringList()) {
    // A TStringList heeds its duplicates setting only while it is sorted, so both are set: a
    // policy added twice is kept once, and GetPolicies counts it as one.
    FPolicies->SetSorted(true);
    FPolicies->SetDuplicates(Rtl::dupIgnore);
}

TPaneRemoteController::~TPaneRemoteController() {
    delete FPolicies;
}

std::int32_t TPaneRemoteController::GetPolicies() {
    return FPolicies->Count();
}

// ---- The application object: life cycle

TEMApplication::TEMApplication() {
    // FDispatcher holds the thread before Resume() lets it run.
    auto* thread = Rtl::New<TZDDispatcherThread>();
    FDispatcher = Intf<BaseRuntime::IQblDispatcherThread>(static_cast<BaseRuntime::IQblDispatcherThread*>(thread));
    FDispatcher->Resume();
}

TEMApplication::~TEMApplication() {
    // The timer's callback uses this object, so the watch goes first.
    StopActivityWatch();
    if (FDispatcher) {
        // The order matters: WaitFor without Terminate would wait for a thread that was not asked
        // to end, and a release before WaitFor would drop one that may still be running.
        FDispatcher->Terminate();
        FDispatcher->WaitFor();
        FDispatcher = nullptr;
    }
}

// Subscribing and unsubscribing walk the same table, so a handler is removed with the same author,
// name and binding it was added with; a further article needs just one more row. Without a
// publisher nothing changes, FAppSubscribed included.
void TEMApplication::Subscriptions(bool subscribe) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) return;
    const auto nav = TArticleHandler::Bind<&TEMApplication::HandleNavigatorArticles>(this);
    const std::pair<std::pair<const char*, const char*>, TArticleHandler> table[] = {
        {{"AUT_CONVERSION_MGR", "CONVERSION_NEEDED"}, TArticleHandler::Bind<&TEMApplication::handleConversionNeeded>(this)},
        {{"AUT_CONVERSION_MGR", "CONVERSION_QUERY"}, TArticleHandler::Bind<&TEMApplication::handleConversionQuery>(this)},
        {{"AUT_Navigator", "ART_RENAME"}, nav},
        {{"AUT_Navigator", "ART_REMOVE"}, nav},
        {{"AUT_Navigator", "ART_MOVE"}, nav},
        {{"ErrorHandler", "ART_EH_ERROR"}, TArticleHandler::Bind<&TEMApplication::HandleErrorArticle>(this)},
        {{"AUT_FIRMWARE", "ART_DISPATCHER_EVENT"}, TArticleHandler::Bind<&TEMApplication::HandleFirmwareArticles>(this)},
    };
    for (const auto& [key, handler] : table) {
        if (subscribe)
            publisher->Subscribe(key.first, key.second, handler);
        else
            publisher->Unsubscribe(key.first, key.second, handler);
    }
    FAppSubscribed = subscribe;
}

void TEMApplication::Initialize() {
    TZDNavApplication::Initialize();
    Subscriptions(true);
    FCreateableClasses = BaseStore::uZDSystem::CreateObjectClassList();
    // Ignoring duplicates takes effect on a sorted list only, so both are set before the class
    // names are registered.
    FCreateableClasses->SetDuplicates(Rtl::dupIgnore);
    FCreateableClasses->SetSorted(true);
    for (const char* name : {"Query", "User", "Role", "Group"}) RegisterCreateableObjectClass(name);
    // May stay null. The import and export methods then either raise an error through
    // RequireRegistry or give an empty answer.
    FImpExpRegistry = FindService<BaseRuntime::IImpExpRegistry>();
    SetName(FConfiguration ? FConfiguration->DefaultValueByName("Name", "") : std::string());
}

void TEMApplication::Loaded() {
    TZDNavApplication::Loaded();
    // From here on the log calls into this object, until Shutdown takes the filter out again.
    if (Intf<BaseRuntime::INelkoEventLog> log = EventLog())
        log->SetOnFilterFileItem(BaseRuntime::TFilterFileItemMethod::Bind<&TEMApplication::FilterLogItem>(this));
    // The version has to be settled before the title, which may quote it. A configuration without
    // the entry keeps the current version.
    if (FConfiguration) SetVersion(FConfiguration->DefaultValueByName("Version", GetVersion()));
    std::string title = GetTitle();
    if (title.empty()) {
        std::error_code ec;
        // The program's own file name without its extension serves as the title:
        // /usr/bin/viewer.bin gives "viewer". If the link cannot be read, the path and so the
        // title are empty.
        title = std::filesystem::read_symlink("/proc/self/exe", ec).stem().string();
    }
    SetTitle(FConfiguration ? FConfiguration->DefaultValueByName("Title", title) : title);
    // Comes after the configured title has been applied, so the suffix is added to that one too:
    // "Viewer" with version 12 becomes "Viewer (build 12)".
    if (GetIncludeBuildNoInTitle() && !GetVersion().empty())
        SetTitle(GetTitle() + " (build " + GetVersion() + ")");
    if (FImpExpRegistry) {
        // The analysis export shares the dialog method of the plain batch export.
        const std::pair<const char*, BaseRuntime::TMigratorShowModalEvent> migrators[] = {
            {"BatchExport", BaseRuntime::TMigratorShowModalEvent::Bind<&TEMApplication::ShowBatchExporter>(this)},
            {"BatchImport", BaseRuntime::TMigratorShowModalEvent::Bind<&TEMApplication::ShowBatchImporter>(this)},
            {"BatchAnalysisExport",
             BaseRuntime::TMigratorShowModalEvent::Bind<&TEMApplication::ShowBatchExporter>(this)},
        };
        for (const auto& [name, show] : migrators) {
            Intf<BaseRuntime::IObjectMigrator> migrator;
            try {
                migrator = FImpExpRegistry->MigratorByName(name);
            } catch (const Rtl::Exception&) {
                migrator = nullptr; // a name the registry does not know is skipped
            }
            if (migrator) migrator->SetOnShowModal(show);
        }
    }
}

// Leaves out only error items of severity Info. Items that are not errors, and errors of another
// severity, are kept.
void TEMApplication::FilterLogItem(BaseRuntime::INelkoLog*, BaseRuntime::INelkoLogItem* item, bool& include) {
    Intf<BaseRuntime::IErrorLogItem> error =
        Rtl::Supports<BaseRuntime::IErrorLogItem>(Intf<BaseRuntime::INelkoLogItem>(item));
    include = !(error && error->GetSeverity() == BaseRuntime::NelkoES_Info);
}

// The main window installs the exporters' dialog; without it the package-wide hook is told.
std::int32_t TEMApplication::ShowBatchExporter(BaseRuntime::IObjectMigrator* migrator) {
    // The dialog's own result is returned; the package-wide hook gets no migrator, and its path
    // answers 0.
    if (ShowBatchExportDialog) return ShowBatchExportDialog(migrator);
    if (BaseViews::intZDApplication::OnShowModalBatchExporter) BaseViews::intZDApplication::OnShowModalBatchExporter();
    return 0;
}

std::int32_t TEMApplication::ShowBatchImporter(BaseRuntime::IObjectMigrator*) {
    if (BaseViews::intZDApplication::OnShowModalBatchImporter) BaseViews::intZDApplication::OnShowModalBatchImporter();
    return 0;
}

void TEMApplication::Shutdown() {
    // The log outlives this object: its filter must not point here any more.
    if (Intf<BaseRuntime::INelkoEventLog> log = EventLog())
        if (log->GetOnFilterFileItem() == BaseRuntime::TFilterFileItemMethod::Bind<&TEMApplication::FilterLogItem>(this))
            log->SetOnFilterFileItem({});
    TZDNavApplication::Shutdown();
    // The flag covers a Shutdown after a start in which no publisher was found and nothing was
    // subscribed.
    if (FAppSubscribed) Subscriptions(false);
    FreePools();
    // The registry is unloaded after this service and expects to be its manager's alone by then.
    FImpExpRegistry = nullptr;
}

void TEMApplication::SetExpProvider(BaseStore::IEMExpProvider* value) {
    if (value != GetExpProvider().get()) TZDNavApplication::SetExpProvider(value);
}

void TEMApplication::SetConfiguration(BaseRuntime::IVodConfigFolder* value) {
    // Only the reference is exchanged. Name, version and title already taken from an earlier
    // folder are not read again here.
    if (value != FConfiguration.get()) FConfiguration = value;
}

bool TEMApplication::GetIncludeBuildNoInTitle() {
    // A configuration without this entry counts as "1", so the build number shows by default. With
    // no configuration at all it is left out.
    return FConfiguration && FConfiguration->DefaultValueByName("IncludeBuildNoInTitle", "1") == "1";
}

// ---- Objects and panes

Intf<BaseViews::IEMObjectEditor> TEMApplication::OpenObject(IEMRoot* object) {
    // A null result means that there was no publisher or no object, or that no subscriber put an
    // editor into the article.
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher || !object) return nullptr;
    THourglass busy;
    // The concrete pointer is kept to read the editor back after publishing; it stays valid
    // because article holds the reference.
    auto* raw = Rtl::New<TOpenObjectArticle>(object);
    Intf<IPubArticle> article(static_cast<IPubArticle*>(raw));
    publisher->Publish(article.get());
    return raw->GetEditor();
}

// Null covers a missing report service, an object without a report, and a report that is not an
// IEMRoot.
Intf<IEMRoot> TEMApplication::GetReportFor(IEMRoot* object) {
    Intf<BaseViews::IEMReportService> service = BaseViews::intZDReport::FindReportService();
    if (!service) return nullptr;
    Intf<BaseViews::IEMReport> report;
    service->GetReport(object, report);
    return report ? Rtl::Supports<IEMRoot>(report) : nullptr;
}

// False means there was nothing to open. A report exception is shown and logged here and then
// answered with true, so the caller has no need to tell the user again. Other exceptions pass
// through.
bool TEMApplication::OpenReport(IEMRoot* object) {
    if (!object) return false;
    try {
        Intf<IEMRoot> report = GetReportFor(object);
        if (!report) return false;
        OpenObject(report.get());
    } catch (const BaseViews::EReportException& e) {
        if (ShowMessage) ShowMessage(e.Message(), true);
        if (Intf<BaseRuntime::IErrorHandler> handler = ErrorHandler())
            handler->SilentException(std::current_exception(), 0);
    }
    return true;
}

// Sends an article to the pane that shows its object. If GetFoundWindow() is still false after the
// first round, no pane took it: the object is opened and the same article published a second time,
// now with a pane to receive it. A missing publisher is an error here, while OpenObject just
// returns null.
template <class TArticle>
void TEMApplication::PublishToPane(TArticle* article) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) throw BaseViews::EEMApplication("The application has no publisher", 0, BaseRuntime::NelkoES_Warning);
    // Holds the article for the length of this call. If the caller has no reference of its own,
    // the article is gone on return.
    Intf<IPubArticle> keep(static_cast<IPubArticle*>(article));
    publisher->Publish(keep.get());
    if (!article->GetFoundWindow()) {
        OpenObject(article->GetEMRoot().get());
        publisher->Publish(keep.get());
    }
}

void TEMApplication::RunExperiment(IEMRoot* experiment) {
    PublishToPane(Rtl::New<TEMStartRunArticle>(experiment));
}

Intf<BaseModel::ICoreAnalysis> TEMApplication::AddAnalysis(IEMRoot* experiment, const std::string& analysisType) {
    auto* article = Rtl::New<TEMAddAnalysisArticle>(experiment, analysisType);
    // This second reference keeps the article alive after PublishToPane drops its own; without it
    // the analysis would be read from a released object.
    Intf<IPubArticle> keep(static_cast<IPubArticle*>(article));
    PublishToPane(article);
    return article->GetAnalysis();
}

// Published once only: unlike RunExperiment and AddAnalysis, this does not open the experiment
// when no pane shows it.
void TEMApplication::RemoveAnalysis(IEMRoot* experiment, BaseModel::ICoreAnalysis* analysis) {
    Intf<IPublisher> publisher = GetViPublisher();
    if (!publisher) throw BaseViews::EEMApplication("The application has no publisher", 0, BaseRuntime::NelkoES_Warning);
    Intf<IPubArticle> article(static_cast<IPubArticle*>(Rtl::New<TEMRemoveAnalysisArticle>(experiment, analysis)));
    publisher->Publish(article.get());
}

// A refusal comes with a message for the user, except for a null node, where the message stays
// empty.
bool TEMApplication::CanReplace(IEMTreeNode* node, std::string& message) {
    message.clear();
    if (!node) return false;
    const std::string openElsewhere = "Another user has \"" + node->GetName() + "\" open, cannot replace.";
    if (node->GetIsTargetLoaded())
        if (Intf<IEMPersistent> target = Rtl::Supports<IEMPersistent>(node->GetTargetObj())) {
            const BaseStore::TLockStateSet locks = target->GetLockState();
            // The active lock is tested first, so an object with both kinds of lock is reported as
            // open and not as held by another user.
            if (BaseStore::intZDPersistence::HasActiveLock(locks)) {
                message = "\"" + target->GetName() + "\" is open, cannot replace.";
                return false;
            }
            if (BaseStore::intZDPersistence::HasOtherLock(locks)) {
                message = openElsewhere;
                return false;
            }
            // For a loaded target its own lock state decides; the persistence manager is not asked
            // as well.
            return true;
        }
    // A target that is not loaded is judged by its UID: a lock of whatever kind is taken as
    // another user's. If the manager does not support the lookup, the answer is yes.
    Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr();
    Intf<BaseStore::IPersistenceMgrImpl> impl = Rtl::Supports<BaseStore::IPersistenceMgrImpl>(mgr);
    if (impl && !impl->LockState(node->GetUID()).Empty()) {
        message = openElsewhere;
        return false;
    }
    return true;
}

void TEMApplication::CancelChanges(IEMPersistent* object, bool reload) {
    if (!object || !object->GetIsPersistent()) return;
    Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr();
    if (!mgr) return;
    Intf<Rtl::IInterface> obj(static_cast<Rtl::IInterface*>(object));
    // With reload the manager does all the work and the folder entry is left alone. Without it the
    // entry lets go of the object before the manager clears it, so the entry does not keep
    // pointing at an object whose changes were dropped.
    if (reload) {
        mgr->ReloadObject(obj.get());
        return;
    }
    if (Intf<BaseStore::IObjectEntryImpl> entry = Rtl::Supports<BaseStore::IObjectEntryImpl>(object->GetFolderEntry()))
        entry->SetObj(nullptr);
    mgr->ClearPersistent(obj.get());
}

// Works out which object is meant and which one is edited; object is both input and output. An
// experiment with an unfinished run gives the experiment and the run. With a completed run or none
// it gives the experiment twice. A run gives its experiment and itself, and any other object is
// returned as both.
void TEMApplication::GetEditObjects(Intf<IEMRoot>& object, Intf<IEMRoot>& editObject) {
    if (Rtl::Supports<BaseModel::IEMExperiment>(object)) {
        Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(object);
        Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
        if (run && run->GetState() != BaseModel::rsCompleted) {
            editObject = Rtl::Supports<IEMRoot>(run);
            // A run that is not an IEMRoot falls through, and the experiment itself is edited.
            if (editObject) return;
        }
        editObject = object;
        return;
    }
    if (Intf<BaseModel::IBaseRun> run = Rtl::Supports<BaseModel::IBaseRun>(object)) {
        Intf<IEMRoot> experiment;
        if (Intf<BaseModel::IBaseRunProtocol> protocol = run->GetProtocol())
            if (auto own = Rtl::Supports<Instr::IEMRunProtocol>(protocol))
                experiment = Rtl::Supports<IEMRoot>(Intf<Rtl::IInterface>(own->GetExperiment()));
        // editObject has to take the run before object is overwritten with the experiment, or the
        // run would be lost. A run whose experiment cannot be found stays in both.
        editObject = object;
        if (experiment) object = experiment;
        return;
    }
    editObject = object;
}

void TEMApplication::InitNewPersistentObject(Rtl::IInterface* object) {
    if (!object) return;
    // The object is managed first and then stamped with the program's name and version. One that
    // is not IEMPersistent gets no stamp.
    if (Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr()) mgr->ManageObject(object);
    if (Intf<IEMPersistent> persistent = Rtl::Supports<IEMPersistent>(Intf<Rtl::IInterface>(object)))
        persistent->SetSWVersion(GetNameAndVersion());
}

void TEMApplication::SaveToStreamFile(const std::string&) {
    Rtl::Assert(false, "Method has been disabled!!!", "impZDApplication");
}

void TEMApplication::CreateSampleTree() {
    Rtl::Assert(false, "This method (CreateSampleTree) is outdated!", "impZDApplication");
}

// ---- Import and export

Intf<BaseRuntime::IImpExpRegistry> TEMApplication::RequireRegistry() {
    // For calls that cannot work without the registry. The defaults, counts and lists below get by
    // without one and do not raise this error.
    if (!FImpExpRegistry) throw BaseViews::EEMApplication(RegistryMissing, 1091, BaseRuntime::NelkoES_Warning);
    return FImpExpRegistry;
}

Intf<BaseRuntime::IObjectImporter> TEMApplication::CreateImporter(const std::string& name) {
    return RequireRegistry()->CreateImporter(name);
}

void TEMApplication::ExportFile(const std::string& fileName, IEMRoot* object, const std::string& exporterDescription) {
    RequireRegistry()->ExportFile(fileName, object, exporterDescription);
}

std::string TEMApplication::GetDefaultExporter() { return FImpExpRegistry ? FImpExpRegistry->GetDefaultExporter() : ""; }
std::string TEMApplication::GetDefaultImporter() { return FImpExpRegistry ? FImpExpRegistry->GetDefaultImporter() : ""; }
// Without a registry the name is dropped, not remembered for later.
void TEMApplication::SetDefaultExporter(const std::string& name) {
    if (FImpExpRegistry) FImpExpRegistry->SetDefaultExporter(name);
}
void TEMApplication::SetDefaultImporter(const std::string& name) {
    if (FImpExpRegistry) FImpExpRegistry->SetDefaultImporter(name);
}
// -1 tells a missing registry from one that has no exporters, which gives 0.
std::int32_t TEMApplication::GetExporterCount() { return FImpExpRegistry ? FImpExpRegistry->GetExporterCount() : -1; }
std::int32_t TEMApplication::GetImporterCount() { return FImpExpRegistry ? FImpExpRegistry->GetImporterCount() : -1; }

void TEMApplication::GetFileExporters(Rtl::IInterface* object, Rtl::TStrings* list, std::int32_t& defaultIndex) {
    // BeginUpdate needs its EndUpdate also when the registry throws, or the list would stay in
    // update mode. Without a registry the list is emptied, so that no earlier entries remain, and
    // the index -1 stands for no default.
    list->BeginUpdate();
    try {
        if (FImpExpRegistry) {
            FImpExpRegistry->GetFileExporters(object, list, defaultIndex);
        } else {
            list->Clear();
            defaultIndex = -1;
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

void TEMApplication::GetFileImporters(Rtl::TStrings* list, std::int32_t& defaultIndex) {
    // Keeps the same balance of updates, and gives the same empty answer with -1, as
    // GetFileExporters.
    list->BeginUpdate();
    try {
        if (FImpExpRegistry) {
            FImpExpRegistry->GetFileImporters(list, defaultIndex);
        } else {
            list->Clear();
            defaultIndex = -1;
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

// ---- The shell's operations

// ---- Run events

void TEMApplication::SetupRunEvents(BaseModel::IBaseRun* run) {
    // The callback captures this object, so ResetRunEvents has to clear it before the application
    // object goes. A run that does not support Instr::IEMRun is passed over silently.
    if (Intf<Instr::IEMRun> r = Rtl::Supports<Instr::IEMRun>(Intf<BaseModel::IBaseRun>(run)))
        r->SetOnRunEvent([this](Instr::IEMRun* source, Instr::TEMRunEventType type, Instr::TEMRunEventData& data) {
            HandleRunEvents(source, type, data);
        });
}

void TEMApplication::ResetRunEvents(BaseModel::IBaseRun* run) {
    if (Intf<Instr::IEMRun> r = Rtl::Supports<Instr::IEMRun>(Intf<BaseModel::IBaseRun>(run))) r->SetOnRunEvent(nullptr);
}

// One pool for each article class, because a pool hands out whatever it holds without a look at
// the kind that is wanted.
void TEMApplication::NewPools() {
    FRunPool = std::make_unique<TArticleFactory>(&DeviceModel::impZDRun::TEMRunArticle::StaticClass());
    FAcqPool = std::make_unique<TArticleFactory>(&DeviceModel::impZDRun::TEMRunAcquisitionArticle::StaticClass());
    FSampleAcqPool = std::make_unique<TArticleFactory>(&DeviceModel::impZDRun::TEMRunSampleAcqArticle::StaticClass());
}

// The waiting articles are released with their pools. From then on run events are not published
// until NewPools is called.
void TEMApplication::FreePools() {
    FRunPool.reset();
    FAcqPool.reset();
    FSampleAcqPool.reset();
}

void TEMApplication::PublishRunArticle(Instr::IEMRun* run, Instr::TEMRunEventType type,
                                       const Instr::TEMRunEventData& data) {
    Intf<IPublisher> publisher = GetViPublisher();
    // A run event without pools (before the start of a run) has no article to carry it.
    if (!publisher || !FRunPool) return;
    TArticleFactory* pool = FRunPool.get();
    Intf<IPubArticle> article = pool->CreateArticle("AUT_RUN", "ART_RUN");
    try {
        // A pooled article still holds the event before this one, so run, data and type are all
        // written each time.
        if (Intf<Instr::IEMRunArticle> runArticle = Rtl::Supports<Instr::IEMRunArticle>(article)) {
            runArticle->SetRun(run);
            runArticle->SetEventData(data);
            runArticle->SetEventType(type);
        }
        publisher->Publish(article.get());
    } catch (...) {
        // The article returns to the pool also when a subscriber throws; the exception then goes
        // on to the caller.
        pool->Recycle(article.get());
        throw;
    }
    pool->Recycle(article.get());
}

// Turns run events into articles. The start event creates the pools and the three closing events
// drop them, so an event that arrives outside of this span is not published.
void TEMApplication::HandleRunEvents(Instr::IEMRun* run, Instr::TEMRunEventType type, Instr::TEMRunEventData& data) {
    Intf<IPublisher> publisher = GetViPublisher();
    switch (type) {
    case Instr::retStart:
        // Pools left over from a run that did not report its end are dropped before the new ones
        // are made.
        FreePools();
        NewPools();
        PublishRunArticle(run, type, data);
        break;
    case Instr::retAcquisition: {
        if (!publisher || !FAcqPool) break;
        TArticleFactory* pool = FAcqPool.get();
        Intf<IPubArticle> article = pool->CreateArticle("AUT_RUN", "ART_PROT_ACQUISITION");
        // Filling and publishing share one guard, so the article gets back to the pool even if a
        // setter throws.
        try {
            if (auto acq = Rtl::Supports<Instr::IEMRunAcquisitionArticle>(article)) {
                acq->SetRun(run);
                acq->SetElapsedTime(data.Get<double>(0));
                acq->SetTemperature(data.Get<double>(8));
            }
            publisher->Publish(article.get());
        } catch (...) {
            pool->Recycle(article.get());
            throw;
        }
        pool->Recycle(article.get());
        break;
    }
    case Instr::retSampleAcquisition: {
        if (!publisher || !FSampleAcqPool) break;
        TArticleFactory* pool = FSampleAcqPool.get();
        Intf<IPubArticle> article = pool->CreateArticle("AUT_RUN", "ART_SAMPLE_ACQUISITION");
        try {
            if (auto acq = Rtl::Supports<Instr::IEMRunSampleAcqArticle>(article)) {
                acq->SetRun(run);
                acq->SetAcqTblIndex(data.Get<std::int32_t>(0));
            }
            publisher->Publish(article.get());
        } catch (...) {
            pool->Recycle(article.get());
            throw;
        }
        pool->Recycle(article.get());
        break;
    }
    case Instr::retAbort:
    case Instr::retComplete:
    case Instr::retError: {
        THourglass busy;
        // Publishing, dropping the pools and finishing the run are guarded one by one, so that a
        // failing subscriber cannot keep the run from Finish(). The first failure is rethrown at
        // the end and later ones are lost: if both publishing and Finish() fail, the caller sees
        // the publishing error.
        std::exception_ptr failure;
        try {
            PublishRunArticle(run, type, data);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            FreePools();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        try {
            if (run) run->Finish();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(failure);
        break;
    }
    case Instr::retMessage:
    case Instr::retSegment:
    case Instr::retStartCycling:
    case Instr::retAdditionalCycles:
    case Instr::retEndProgram:
        PublishRunArticle(run, type, data);
        break;
    case Instr::retAborting:
        // No article goes out at this point; subscribers hear of the abort with retAbort.
        break;
    }
}

// ---- Firmware, errors, navigator

void TEMApplication::HandleFirmwareArticles(IPubArticle* article) {
    // Articles of another kind, and event objects of another type, are ignored.
    auto* carrier = dynamic_cast<BaseModel::TEMEventObjectArticle*>(article);
    if (!carrier) return;
    Intf<Rtl::IInterface> object = carrier->GetEventObject();
    auto* status = dynamic_cast<Instr::TEMFirmwareStatusEventObject*>(object.get());
    if (!status) return;
    // The stages build on each other: the first creates the dialog, loading updates it, and the
    // last one frees it. The later two do nothing when there is no dialog.
    switch (status->Stage) {
    case DeviceModel::intXRL::fwBeforeLoad:
        FFirmwareLoader = BaseViews::intZDCoreUI::CreateAndDisplayFirmwareLoader(nullptr);
        FFirmwareLoader->SetCaption(status->Title);
        FFirmwareLoader->SetFWName(status->Subject);
        FFirmwareLoader->SetVersion("");
        FFirmwareLoader->SetStep(status->Position);
        FFirmwareLoader->SetStepCount(status->Total);
        FFirmwareLoader->SetMsg(status->Status);
        FFirmwareLoader->SetSource("Application");
        break;
    case DeviceModel::intXRL::fwLoading:
        if (!FFirmwareLoader) break;
        FFirmwareLoader->SetStep(status->Position);
        FFirmwareLoader->SetStepCount(status->Total);
        FFirmwareLoader->SetMsg(status->Status);
        break;
    case DeviceModel::intXRL::fwAfterLoad:
        if (FFirmwareLoader) {
            // A local reference takes over and the member is cleared before the dialog is freed,
            // so code that runs meanwhile finds no loader to update.
            Intf<Rtl::IInterface> dialog(FFirmwareLoader.get());
            FFirmwareLoader = nullptr;
            BaseViews::intZDCoreUI::FreeInterface(dialog);
        }
        break;
    }
}

void TEMApplication::HandleErrorArticle(IPubArticle* article) {
    Intf<BaseRuntime::IErrorOccurredArticle> error =
        Rtl::Supports<BaseRuntime::IErrorOccurredArticle>(Intf<IPubArticle>(article));
    if (!error) return;
    // Closes the main window after an access violation whose message names ntdll.dll. The stored
    // copy is rethrown just to learn its class; if it is not an Rtl exception it is swallowed here
    // and nothing is closed.
    auto closeAfterAccessViolation = [&] {
        Intf<BaseRuntime::IErrorLogItem> item = error->GetLogItem();
        std::exception_ptr copy = item ? item->GetExceptionCopy() : nullptr;
        if (!copy || error->GetMessage().find("ntdll.dll") == std::string::npos) return;
        try {
            std::rethrow_exception(copy);
        } catch (const Rtl::Exception& e) {
            if (std::string(e.ClassName()) != "EAccessViolation") return;
            if (CloseMainForm)
                CloseMainForm();
            else if (Rtl::TApplication* app = Rtl::Application(); app && app->MainForm())
                app->MainForm()->Close();
        } catch (...) {
        }
    };
    try {
        Rtl::TApplication* program = Rtl::Application();
        // The Terminated hook decides where it is set; otherwise the application object is asked.
        // Once the program is ending, no error is shown any more.
        const bool terminating = Terminated ? Terminated() : (program && program->Terminated());
        if (!error->GetHandled() && !terminating && !error->GetSuppressDialog()) {
            bool shown = true;
            // The hook comes first and is called on whichever thread the article arrives. Without
            // it only the main thread may open a dialog, and on another thread the article keeps
            // its unhandled state.
            if (OnErrorArticle) {
                OnErrorArticle(article);
            } else if (Core::isMainThread()) {
                if (DisplayError) DisplayError(error->GetLogItem().get());
            } else {
                shown = false; // left for the error handler to show
            }
            if (shown) error->SetHandled(true);
        }
    } catch (...) {
        // The check runs on both ways out, so a failure while showing the error does not skip it.
        closeAfterAccessViolation();
        throw;
    }
    closeAfterAccessViolation();
}

void TEMApplication::HandleNavigatorArticles(IPubArticle* article) {
    // The removing and moving articles are subscribed to this method as well and end here; only a
    // rename goes on, to give the folder entry the node's new name. A node without an entry, or an
    // entry without a parent folder, is left as it is.
    if (article->GetAuthor() != "AUT_Navigator" || article->GetName() != "ART_RENAME") return;
    Intf<BaseViews::IViTreeNodeArticle> nodeArticle =
        Rtl::Supports<BaseViews::IViTreeNodeArticle>(Intf<IPubArticle>(article));
    if (!nodeArticle) return;
    Intf<IEMTreeNode> node = Rtl::Supports<IEMTreeNode>(nodeArticle->GetViTreeNode());
    if (!node) return;
    Intf<BaseStore::IFolderEntry> entry = node->GetFolderEntry();
    if (!entry) return;
    if (Intf<BaseStore::IFolder> parent = entry->GetParentFolder()) parent->RenameEntry(entry.get(), node->GetName());
}

// ---- Login and inactivity

namespace {
// Runs the work with the security manager's checks off, switched on again however the work ends.
template <class F>
void WithoutSecurity(BaseStore::ISecurityMgr* security, F&& work) {
    // Without a security manager there are no checks to switch off, and the work simply runs.
    if (!security) {
        work();
        return;
    }
    security->DisableSecurity();
    try {
        work();
    } catch (...) {
        security->EnableSecurity();
        throw;
    }
    security->EnableSecurity();
}

void AddHidden(BaseStore::IFolderEntry* entry) {
    BaseStore::TEntryAttributes attributes = entry->GetAttributes();
    // An entry that is hidden already is not written again, so a repeated login leaves it
    // untouched.
    if (attributes.Contains(BaseStore::eaHidden)) return;
    attributes.Include(BaseStore::eaHidden);
    Rtl::As<BaseStore::IFolderEntryImpl>(Intf<BaseStore::IFolderEntry>(entry))->SetAttributes(attributes);
}

// The class name may be offered through either of two interfaces, tried in this order; an entry
// with neither gives an empty string.
std::string ClassOfEntry(BaseStore::IFolderEntry* entry) {
    Intf<BaseStore::IFolderEntry> e(entry);
    if (auto pc = Rtl::Supports<BaseStore::IBasePersistenceCapable>(e)) return pc->GetObjClass();
    if (auto impl = Rtl::Supports<BaseStore::IBasePCImpl>(e)) return impl->GetObjClass();
    return {};
}
} // namespace

// The unit is days, which the factor 1440 in HandleActivityTimer relies on.
double TEMApplication::Now() {
    return Rtl::Now();
}

std::int32_t TEMApplication::GetActiveInstrumentCount() {
    Intf<Instr::IInstrumentManager> manager = FindService<Instr::IInstrumentManager>();
    // A missing instrument manager counts as no active instrument and so does not hold back the
    // logout for inactivity.
    return manager ? manager->GetActiveCount() : 0;
}

void TEMApplication::StampActivity() {
    FLastActivity = Now();
}

void TEMApplication::StartActivityWatch() {
    // A watch that still runs is taken down first, or its timer would go on with nobody holding
    // its id. The idle time then counts from this moment, so a pause before the login does not
    // matter.
    StopActivityWatch();
    FWatching = true;
    FLastActivity = Now();
    FActivityTimer = Core::startTimer(ActivityTimerInterval, [this] { HandleActivityTimer(); });
    if (ActivityWatchInstaller) FActivityWatch = ActivityWatchInstaller([this] { StampActivity(); });
}

void TEMApplication::StopActivityWatch() {
    // Can be called repeatedly: the id is set to 0 after the timer is killed, and 0 is not killed
    // again. The cleared FWatching also keeps HandleActivityTimer from starting the timer anew if
    // the logout happens while it is still at work.
    if (FActivityTimer) Core::killTimer(FActivityTimer);
    FActivityTimer = 0;
    FActivityWatch.reset();
    FWatching = false;
}

// Follows one session: ART_QAAS_LOGIN prepares the settings, the folders and the inactivity watch,
// ART_QAAS_AFTER_LOGIN records who has logged in, and ART_QAAS_LOGOUT ends the watch and forgets
// the user.
void TEMApplication::HandleQAASArticles(IPubArticle* article) {
    const std::string name = article->GetName();
    // A refused login names no context: every one is this program's, from its window or its unattended session.
    if (name == "ART_QAAS_LOGIN_FAILURE") {
        LogLoginFailure(article);
        return;
    }
    Intf<BaseRuntime::IQAASLoginArticle> login =
        Rtl::Supports<BaseRuntime::IQAASLoginArticle>(Intf<IPubArticle>(article));
    if (!login) return;
    Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr();
    // Login articles can belong to another context; only those of this application's persistence
    // manager count here.
    if (!mgr || !mgr->LoginContextSame(login->GetLoginContext().get())) return;
    TZDNavApplication::HandleQAASArticles(article);
    if (name == "ART_QAAS_LOGIN") {
        LoginPrepared();
    } else if (name == "ART_QAAS_AFTER_LOGIN") {
        // The security manager has made the stored user the active one by now.
        Intf<BaseStore::ISecurityMgr> security = GetSecurityMgr();
        Intf<BaseStore::IEMUser> user = security ? security->GetActiveUser() : nullptr;
        FLoggedInAs = user ? user->GetLoginName() : std::string();
        // Set even when no active user is known; the log lines then go without a name, and the
        // logout is still recorded.
        FLoginRecorded = true;
        if (Intf<BaseRuntime::INelkoEventLog> log = EventLog())
            log->Add(BaseRuntime::atInformation, "Application",
                     FLoggedInAs.empty() ? std::string("Logged in") : "Logged in as " + FLoggedInAs, "Login", 0);
    } else if (name == "ART_QAAS_LOGOUT") {
        // A login refused after its authentication logs the context out again: no session ends there.
        if (Intf<BaseRuntime::INelkoEventLog> log = FLoginRecorded ? EventLog() : nullptr)
            log->Add(BaseRuntime::atInformation, "Application",
                     FLoggedInAs.empty() ? std::string("Logged out") : "Logged out (" + FLoggedInAs + ")", "Login", 0);
        // Cleared only after the logout line, which still quotes the name.
        FLoggedInAs.clear();
        FLoginRecorded = false;
        StopActivityWatch();
        // The settings were set up for the session that has ended, so the report service is told
        // to let go of them too.
        FReportSettings = nullptr;
        if (Intf<BaseViews::IEMReportService> service = BaseViews::intZDReport::FindReportService())
            service->SetReportSettings(nullptr);
    } else if (name == "ART_QAAS_BEFORE_LOGOUT") {
        if (Core::isMainThread()) Core::processSent();
    }
}

void TEMApplication::LogLoginFailure(IPubArticle* article) {
    Intf<BaseRuntime::IQAASLoginFailureArticle> failure =
        Rtl::Supports<BaseRuntime::IQAASLoginFailureArticle>(Intf<IPubArticle>(article));
    Intf<BaseRuntime::INelkoEventLog> log = EventLog();
    if (!failure || !log) return;
    // The authenticators' messages name the login name and the reason, never the password.
    std::string reason;
    // The exception is rethrown just to tell its kind. One that is not a std::exception leaves the
    // reason empty, and the line then reads "Login failed" alone.
    if (std::exception_ptr error = failure->GetException()) {
        try {
            std::rethrow_exception(error);
        } catch (const BaseRuntime::EQALoginCancelled&) {
            return; // the person closed the dialog: no attempt was made
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
    }
    log->Add(BaseRuntime::atWarning, "Application", reason.empty() ? std::string("Login failed") : "Login failed: " + reason,
             "Login", 0);
}

void TEMApplication::LoginPrepared() {
    Intf<BaseStore::IFolderSystem> folders = GetFolderSystem();
    Intf<BaseStore::ISecurityMgr> security = GetSecurityMgr();
    // 1. The database's report settings, when the report service is loaded.
    if (Intf<BaseViews::IEMReportService> service = BaseViews::intZDReport::FindReportService()) {
        Intf<BaseStore::IFolder> admin = folders->GetAdminFolder();
        if (Intf<BaseStore::IFolderEntry> entry = admin->GetEntryByName("ReportSettings")) {
            FReportSettings = Intf<Rtl::IInterface>(entry->GetTargetObject().get());
        } else {
            // Reached when the admin folder has no settings yet. The new object is added with
            // security off, so the rights of the person who logs in do not decide whether the
            // database gets its settings.
            Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject("RptSettings", nullptr,
                                                                                   "ReportSettings");
            WithoutSecurity(security.get(), [&] {
                Intf<BaseStore::IFolderEntry> added = admin->AddEntry(made.get(), "");
                if (added) added->Hide();
            });
            FReportSettings = Intf<Rtl::IInterface>(made.get());
        }
        service->SetReportSettings(Rtl::Supports<BaseViews::IReportSettings>(FReportSettings).get());
    }
    // 2. The path opened after the login.
    FAutoOpenPath = FConfiguration ? FConfiguration->DefaultValueByName("AutoOpenPath", "") : std::string();
    // 3. The instrument folder and the instrument logs stay out of the navigator.
    if (folders)
        WithoutSecurity(security.get(), [&] {
            Intf<BaseStore::IFolder> instruments = folders->GetInstrumentsFolder();
            if (!instruments) return;
            if (Intf<BaseStore::ISubFolderEntry> own = instruments->GetEntry())
                AddHidden(Intf<BaseStore::IFolderEntry>(own.get()).get());
            for (std::int32_t i = 0; i < instruments->GetEntryCount(); ++i) {
                Intf<BaseStore::IFolderEntry> entry = instruments->GetEntries(i);
                Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(ClassOfEntry(entry.get()));
                // An entry whose class the schema does not know stays visible.
                if (cls && cls->GetCategory() == "InstrumentLog") AddHidden(entry.get());
            }
        });
    // 4.-5. The watch for inactivity.
    StartActivityWatch();
}

void TEMApplication::HandleActivityTimer() {
    // Policy and settings are read anew at each tick, so a changed limit applies from the next
    // tick without a new login. While logout on inactivity is switched off the timer goes on,
    // ready for the setting to be turned on.
    Intf<BaseStore::ISecurityMgr> security = GetSecurityMgr();
    Intf<BaseStore::IEMSecurityPolicy> policy = security ? security->GetSecurityPolicy() : nullptr;
    if (!policy) {
        // Stays off until the next login.
        if (FActivityTimer) Core::killTimer(FActivityTimer);
        FActivityTimer = 0;
        return;
    }
    Intf<BaseStore::IEMInactivitySettings> settings = policy->GetInactivitySettings();
    if (!settings || !settings->GetLogoutOnInactivity()) return;
    // Days become whole minutes, rounded down: 0.0125 days times 1440 is 18, which is still below
    // a limit of 20, while 20 minutes reach it. The small addend keeps a product a hair under a
    // whole minute from losing that minute.
    const auto idle = static_cast<std::int32_t>(std::floor((Now() - FLastActivity) * 1440.0 + 1e-9));
    // An active instrument only holds the logout back. The idle time goes on counting, so the
    // first tick after the last instrument stops can log out at once.
    if (settings->GetLogoutMinutes() > idle || GetActiveInstrumentCount() > 0) return;
    // The timer rests while the security manager deals with the user, so that no second tick
    // starts the same step meanwhile.
    if (FActivityTimer) Core::killTimer(FActivityTimer);
    FActivityTimer = 0;
    const bool refused = security->HandleUserInactivity(idle);
    // A refused logout counts as activity, and the full waiting time starts over.
    if (refused) FLastActivity = Now();
    // A logout took the watch down through the logout article; otherwise the timer goes on.
    if (FWatching) FActivityTimer = Core::startTimer(ActivityTimerInterval, [this] { HandleActivityTimer(); });
}

// ---- Import and conversion

Intf<IEMRoot> TEMApplication::ImportFile(const std::string& fileName) {
    Intf<Rtl::IInterface> imported = RequireRegistry()->ImportFile(fileName, false);
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(imported);
    // The caller can rely on a root that is not null: another result ends in error 1093, which
    // names the file.
    if (!root)
        throw BaseViews::EEMApplication(BaseRuntime::NelkoFmt,
                                        "The object imported from the %s file is not supported by this application!",
                                        {fileName}, 1093, BaseRuntime::NelkoES_Warning);
    return root;
}

Intf<BaseRuntime::IQblInterfaceList> TEMApplication::ImportFileMulti(const std::string& fileName) {
    return RequireRegistry()->ImportFileMulti(fileName);
}

// Imports the files one by one and gathers what there is to tell for a single summary at the end.
// A file that fails with an import error is noted and the next one follows; objects taken in
// before the failure stay. Here told holds the details, and noted chooses between the two
// summaries.
void TEMApplication::ImportFiles(const std::vector<std::string>& fileNames) {
    Rtl::TStringList messages;
    // What the person reads at the end: each finding and each failure, with the file it came from.
    std::vector<std::string> told;
    bool noted = false;
    std::size_t imported = 0;
    Intf<BaseRuntime::IErrorHandler> handler = ErrorHandler();
    for (const std::string& file : fileNames) {
        const std::string shortName = std::filesystem::path(file).filename().string();
        try {
            Intf<BaseRuntime::IQblInterfaceList> objects = ImportFileMulti(file);
            // A file without objects gets its own message and changes neither noted nor imported,
            // so if nothing else was imported no summary follows.
            if (!objects || objects->GetCount() == 0) {
                if (ShowMessageFmt) ShowMessageFmt("No objects were created by the import service during import of %s!", {file});
                continue;
            }
            for (std::int32_t i = 0; i < objects->GetCount(); ++i) {
                Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(objects->GetInterfaces(i));
                if (!root) throw Rtl::EAssertionFailed("The ImportMulti method returned an object that did not implement IEMRoot!");
                if (Rtl::Supports<IEMPersistent>(root))
                    if (Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr()) mgr->ManageObject(root.get());
                // The list is shared by all objects; without the clearing, the findings of one
                // object would be repeated under the next.
                messages.Clear();
                // Verdict and messages are separate: an object that passes with messages is still
                // opened, but the summary then points to the messages.
                const bool consistent = root->ValidateConsistency(&messages);
                for (int m = 0; m < messages.Count(); ++m) {
                    if (handler) handler->SilentError(1330, BaseRuntime::NelkoES_Info, messages.Strings(m), 0);
                    told.push_back(shortName + ": " + messages.Strings(m));
                }
                if (messages.Count() > 0) noted = true;
                ++imported;
                Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(root);
                const std::string name = named ? named->GetName() : std::string();
                if (consistent) {
                    OpenObject(root.get());
                    told.push_back(shortName + ": \"" + name + "\" was imported and opened.");
                } else if (messages.Count() > 0) {
                    told.push_back(shortName + ": \"" + name + "\" was imported but not opened: it did not pass its checks.");
                }
            }
        } catch (const BaseRuntime::ENelkoException& e) {
            // The import's own failures end this file only; anything else ends the import.
            const bool importFailure = std::string(e.ClassName()) == "EImport" ||
                                       dynamic_cast<const BaseRuntime::EImpExpRegistry*>(&e) != nullptr;
            // EImport is recognised by its exact class name, whereas the cast to EImpExpRegistry
            // also accepts classes derived from it.
            if (!importFailure) throw;
            if (handler) handler->SilentException(e.ErrorNo(), e.Severity(), std::current_exception(), 0);
            told.push_back(shortName + ": not imported: " + e.Message());
            noted = true;
        }
    }
    // An import that went well is said so too: what was imported, and that it is open now.
    if (!noted && imported == 0) return;
    // Three files with one clean object each give "The import is done: 3 objects were imported." A
    // single finding in one of them switches to the other text, whatever the count.
    const std::string summary = noted ? std::string("Message generated during import. See the Messages for detailed information.")
                                      : "The import is done: " + std::to_string(imported) +
                                            (imported == 1 ? " object was imported." : " objects were imported.");
    if (ShowImportMessages) ShowImportMessages(summary, told);
    else if (ShowMessage) ShowMessage(summary, true);
}

// Answers a request for an editable form of an object: it is converted into the first target type
// that has a pane, in the order the manager lists them, and the result goes back in the article.
// Error 1095 means that the class has no targets, 1094 that none of its targets has a pane.
void TEMApplication::handleConversionNeeded(IPubArticle* article) {
    Intf<BaseModel::IConversionNeeded> needed = Rtl::Supports<BaseModel::IConversionNeeded>(Intf<IPubArticle>(article));
    if (!needed) return;
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(needed->GetSource());
    if (!root) return;
    Intf<BaseRuntime::IObjectClass> cls = root->GetObjectClass();
    const std::string className = cls ? cls->GetName() : std::string();
    Intf<BaseModel::IObjectConversionManager> manager = BaseModel::ConversionManager();
    Rtl::TStringList destinations;
    if (!manager->GetConversionTargets(className, &destinations))
        throw BaseModel::EEMException("No editor or converter for object type \"" + className + "\".", 1095,
                                      BaseRuntime::NelkoES_Warning);
    for (int i = 0; i < destinations.Count(); ++i) {
        const std::string destination = destinations.Strings(i);
        if (!BaseViews::PaneFactory().HasPaneForObjectType(destination)) continue;
        Intf<Rtl::IInterface> converted;
        // Nothing is converted until a destination with a pane is found, so the skipped types cost
        // no conversion.
        manager->Convert(className, destination, root.get(), converted);
        needed->SetResult(converted.get());
        return;
    }
    throw BaseModel::EEMException("No conversion destination types for object of type \"" + className +
                                      "\" support an editor.",
                                  1094, BaseRuntime::NelkoES_Warning);
}

void TEMApplication::handleConversionQuery(IPubArticle* article) {
    Intf<BaseModel::IConversionQuery> query = Rtl::Supports<BaseModel::IConversionQuery>(Intf<IPubArticle>(article));
    if (!query) return;
    Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(query->GetQueryObject());
    if (!root) return;
    Intf<BaseRuntime::IObjectClass> cls = root->GetObjectClass();
    // Uses the same pane lookup as handleConversionNeeded, here on the object's own class:
    // conversion is needed exactly when that class has no pane.
    query->SetNeedsConversion(!BaseViews::PaneFactory().HasPaneForObjectType(cls ? cls->GetName() : std::string()));
}

// ---- Automatic backup

namespace {
namespace fs = std::filesystem;
constexpr const char* BackupObjectFile = "AutoBackup.kxo";

// The file names "AutoBackup" + anything + extension in the folder, by name.
std::vector<std::string> BackupFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    std::error_code ec;
    // A folder that cannot be read ends the loop through ec and gives an empty list instead of an
    // exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The 10 is the length of "AutoBackup". The shortest name accepted for ".acq" is
        // "AutoBackup.acq", with 10 + 4 = 14 characters; this also keeps the subtraction on the
        // next line from going below zero.
        if (!it->is_regular_file(ec) || name.rfind("AutoBackup", 0) != 0 || name.size() < 10 + extension.size()) continue;
        if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) continue;
        found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The files with the extension, the newest (by modification time) first.
std::vector<std::string> NewestFirst(const std::vector<std::string>& files, const std::string& extension) {
    std::vector<std::pair<fs::file_time_type, std::string>> dated;
    for (const auto& f : files) {
        if (fs::path(f).extension().string() != extension) continue;
        std::error_code ec;
        // If the time cannot be read, the call returns the earliest possible time, and the file
        // ends up last.
        dated.emplace_back(fs::last_write_time(f, ec), f);
    }
    // The stable sort keeps files with equal times in the order they came in.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> names;
    for (auto& d : dated) names.push_back(std::move(d.second));
    return names;
}
} // namespace

std::string TEMApplication::GetBackupFolder() {
    std::string folder = BaseModel::intDUDuvModel::GetBackupPath();
    // The callers append file names directly, so the slash has to be there: "/data/backup" and
    // "/data/backup/" both give "/data/backup/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::vector<std::string> TEMApplication::CreateAutoBackupAuxFileList(const std::string& folder) {
    // Acquisition files come first and temperature files after them, each kind sorted by name.
    // NewestFirst separates the two kinds again.
    std::vector<std::string> list = BackupFiles(folder, ".acq");
    for (auto& f : BackupFiles(folder, ".tem")) list.push_back(std::move(f));
    return list;
}

bool TEMApplication::AutoBackupExists() {
    const std::string folder = GetBackupFolder();
    std::error_code ec;
    // Takes the object file and at least two data files; of which kinds they are is not tested
    // here.
    return fs::exists(folder + BackupObjectFile, ec) && CreateAutoBackupAuxFileList(folder).size() >= 2;
}

void TEMApplication::AutoBackupExperiment(Rtl::IInterface* experiment) {
    try {
        Intf<BaseRuntime::IImpExpRegistry> registry = FindService<BaseRuntime::IImpExpRegistry>();
        // The old backup goes first, so that its data files cannot be paired with the new object
        // file. It is gone even if the registry then turns out to be missing.
        DeleteAutoBackup();
        if (!registry) throw BaseViews::EEMApplication(RegistryMissing, 1091, BaseRuntime::NelkoES_Warning);
        registry->ExportFile(GetBackupFolder() + BackupObjectFile, experiment, "Object .kxo files");
    } catch (...) {
        // The run goes on without the backup.
        if (Intf<BaseRuntime::IErrorHandler> handler = ErrorHandler())
            handler->SilentException(std::current_exception(), 0);
    }
}

void TEMApplication::DeleteAutoBackup() {
    const std::string folder = GetBackupFolder();
    std::error_code ec;
    // Errors are ignored: a file that is missing or cannot be removed does not keep the others
    // from being deleted.
    fs::remove(folder + BackupObjectFile, ec);
    for (const auto& f : CreateAutoBackupAuxFileList(folder)) fs::remove(f, ec);
}

// Imports the object file and then loads the run's data into it, trying the newest file first.
// Null means that the object file is missing, that there is no acquisition file, or that the
// import gave no experiment. Temperature files are optional.
Intf<BaseModel::IEMExperiment> TEMApplication::RecoverAutoBackup() {
    const std::string folder = GetBackupFolder();
    const std::vector<std::string> files = CreateAutoBackupAuxFileList(folder);
    const std::vector<std::string> temperatures = NewestFirst(files, ".tem");
    const std::vector<std::string> acquisitions = NewestFirst(files, ".acq");
    std::error_code ec;
    if (!fs::exists(folder + BackupObjectFile, ec) || acquisitions.empty()) return nullptr;
    // The registry found by Initialize is preferred; the service lookup covers a call made while
    // none is held.
    Intf<BaseRuntime::IImpExpRegistry> registry = FImpExpRegistry ? FImpExpRegistry : FindService<BaseRuntime::IImpExpRegistry>();
    if (!registry) throw BaseViews::EEMApplication(RegistryMissing, 1091, BaseRuntime::NelkoES_Warning);
    Intf<BaseModel::IEMExperiment> experiment =
        Rtl::Supports<BaseModel::IEMExperiment>(registry->ImportFile(folder + BackupObjectFile, true));
    if (!experiment) return nullptr;
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(experiment);
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    // Without a run there is nowhere to load the data, and the experiment is returned as it was
    // stored.
    if (!run) return experiment;
    // A damaged file gives way to the older one; when every file of a kind fails, that data stays out.
    if (Intf<BaseModel::IRunAcquisitions> owner = Rtl::Supports<BaseModel::IRunAcquisitions>(run))
        if (Intf<BaseModel::IBaseAcquisitionStore> store = owner->GetAcquisitionStore())
            for (const auto& f : acquisitions) {
                // The first file that loads ends the loop: with files from 10:05 and 10:00, the
                // one from 10:00 is read only if the other throws.
                try {
                    store->RecoverAcquisitionData(f);
                    break;
                } catch (...) {
                }
            }
    Intf<BaseModel::IEMTemperatureLog> log;
    // A run that raises an Rtl exception over its temperature log is still recovered, just without
    // temperatures.
    try {
        log = run->GetTemperatureLog();
    } catch (const Rtl::Exception&) {
        log = nullptr;
    }
    if (log)
        for (const auto& f : temperatures) {
            try {
                log->LoadFromFile(f);
                break;
            } catch (...) {
            }
        }
    return experiment;
}

void TEMApplication::CheckForAutoBackup() {
    if (!AutoBackupExists()) {
        FRecoverState = rbNoData;
        return;
    }
    Intf<BaseModel::IEMExperiment> recovered;
    try {
        recovered = RecoverAutoBackup();
    } catch (...) {
        // A backup that fails to load is deleted before the error goes on, or the next check would
        // fail on the same files.
        DeleteAutoBackup();
        throw;
    }
    // The backup files stay on disk after a recovery until ResetRecovery or the next backup
    // removes them.
    FRecoveredExperiment = recovered;
    FRecoverState = rbRecovered;
}

void TEMApplication::ResetRecovery() {
    FRecoverState = rbNoData;
    DeleteAutoBackup();
}

} // namespace BaseAppViews
