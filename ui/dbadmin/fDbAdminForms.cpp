/*
 * Builds three database administration forms and offers them to the tool service through factory
 * hooks. The first only names itself, the second shows the state of the query engine and can
 * update it, and the third exports chosen objects to files and can delete them from the database.
 * The clean-up form gathers its sources and object types first; its run then checks every input,
 * sets up the shared batch exporter, runs it and turns the progress lines into results. A static
 * object at the end sets the hooks when the package loads and clears them when it goes.
 */
#include "ui/dbadmin/fDbAdminForms.h"

#include "foundation/framework/impexp/intImpExp.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intBatchExporter.h"
#include "model/support/impToolService.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/EditControls.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace DbAdminGUI {

using Rtl::Intf;

// Sets nothing but the caption; everything else this form shows or does comes from TfrmDbToolBase.
TfrmDbLoggedInUsers::TfrmDbLoggedInUsers(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                                         BaseStore::IPersistenceMgr* mgr)
    : TfrmDbToolBase(owner, utilities, mgr) {
    SetCaption("View Logged In Users");
}

// The permission is read once, here, and decides the caption and whether the button shows at all.
// RefreshStatus comes last because it writes to the label and the button made above it.
TfrmDbQueryUpdate::TfrmDbQueryUpdate(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                                     BaseStore::IPersistenceMgr* mgr)
    : TfrmDbToolBase(owner, utilities, mgr), FUtilities(utilities) {
    Intf<BaseRuntime::IQALoginContext> context = mgr ? mgr->GetLoginContext() : nullptr;
    // Without a manager or a login context the form is read-only, as it is for a user who lacks
    // the permission.
    FMayUpdate = context && context->CheckPermission("Administration", "DatabaseAdministration", "Execute");
    SetCaption(FMayUpdate ? "Update Query Engine" : "Query Engine Status");
    FStatus = Rtl::New<UiKit::TLabel>(this);
    FStatus->SetParent(this);
    FStatus->SetHeight(24);
    FStatus->SetAlign(UiKit::alBottom);
    FUpdate = Rtl::New<UiKit::TButton>(this);
    FUpdate->SetParent(this);
    FUpdate->SetHeight(28);
    FUpdate->SetAlign(UiKit::alBottom);
    FUpdate->SetCaption("Update");
    FUpdate->SetVisible(FMayUpdate);
    FUpdate->OnClick = [this](Rtl::TObject*) { UpdateQueryEngine(); };
    RefreshStatus();
}

// Needs FStatus and FUpdate to exist. Missing utilities or a missing version manager count as out
// of date, so the text never claims a current state that could not be checked.
void TfrmDbQueryUpdate::RefreshStatus() {
    Intf<BaseStore::IQueryVersionMgr> versions = FUtilities ? FUtilities->GetQueryVersionMgr() : nullptr;
    const bool upToDate = versions && versions->IsUpToDate();
    // -1 stands for an unknown count. Like 0 it adds nothing to the text, while 12 adds "12
    // objects wait to be indexed."
    const std::int32_t waiting = FUtilities ? FUtilities->GetQueryBusyCount() : -1;
    std::string text = upToDate ? "The query engine is up to date." : "The query engine is out of date.";
    if (waiting > 0) text += " " + std::to_string(waiting) + " objects wait to be indexed.";
    FStatus->SetCaption(text);
    FUpdate->SetEnabled(FMayUpdate && !upToDate);
}

// Tests the permission itself instead of relying on the hidden button, and reads the status again
// afterwards so that the button goes grey once the engine is up to date.
void TfrmDbQueryUpdate::UpdateQueryEngine() {
    if (!FMayUpdate || !FUtilities) return;
    if (Intf<BaseStore::IQueryVersionMgr> versions = FUtilities->GetQueryVersionMgr()) versions->Update();
    RefreshStatus();
}

// ---- Clean-up

namespace {

namespace fs = std::filesystem;

// Prefers the message held by the framework's own exception types and falls back to what() for the
// rest. The first type that matches wins.
std::string MessageOf(const std::exception& e) {
    if (auto* n = dynamic_cast<const BaseRuntime::ENelkoException*>(&e)) return n->Message();
    if (auto* r = dynamic_cast<const Rtl::Exception*>(&e)) return r->Message();
    return e.what();
}

// Returns null when the framework is not installed, or when the service manager, the service or
// its interface is absent, so callers must test the result.
Intf<BaseRuntime::IImpExpRegistry> Registry() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> services = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service = services ? services->GetService(BaseRuntime::IImpExpRegistry::IID) : nullptr;
    return service ? Rtl::Supports<BaseRuntime::IImpExpRegistry>(service) : nullptr;
}

// The last day that can be written as a date: "any age" selects up to it.
constexpr double LastDay = 2958465.0;

// The parent is passed to the constructor as well as set as the visual parent, so callers use the
// returned pointer without freeing it.
template <class T>
T* Place(UiKit::TWinControl* parent, UiKit::TAlign align, int height) {
    T* control = Rtl::New<T>(parent);
    control->SetParent(parent);
    control->SetHeight(height);
    control->SetAlign(align);
    return control;
}

} // namespace

// The form opens even without a registry or an exporter: the type list may then be empty, the
// Export button is disabled and the status line says why.
TfrmDbCleanup::TfrmDbCleanup(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                             BaseStore::IPersistenceMgr* mgr)
    : TfrmDbToolBase(owner, utilities, mgr) {
    SetCaption("Clean-up Database");
    SetClientSize(460, 640);
    Intf<BaseRuntime::IImpExpRegistry> registry = Registry();
    if (registry) FExporter = Rtl::Supports<BaseModel::IObjectBatchExporter>(registry->MigratorByName("BatchExport"));

    Place<UiKit::TLabel>(this, UiKit::alTop, 20)->SetCaption("Folders or objects to export (path in the database):");
    FSourceEdit = Place<UiKit::TEdit>(this, UiKit::alTop, 24);
    FAdd = Place<UiKit::TButton>(this, UiKit::alTop, 28);
    FAdd->SetCaption("Add");
    // The text is cleared only when the path was accepted, so a mistyped one stays in the field to
    // be corrected.
    FAdd->OnClick = [this](Rtl::TObject*) {
        if (AddSource(FSourceEdit->Text())) FSourceEdit->SetText("");
    };
    FSourceList = Place<UiKit::TListBox>(this, UiKit::alTop, 80);

    // Every type of object some file exporter can write, with the default exporter where there is a choice.
    FTypeBox = Place<UiKit::TGroupBox>(this, UiKit::alTop, 40);
    FTypeBox->SetCaption("Types of objects to export");
    if (registry) {
        Intf<BaseRuntime::ISchema> schema = BaseRuntime::Schema();
        for (std::int32_t i = 0; i < schema->GetClassCount(); ++i) {
            Intf<BaseRuntime::IObjectClass> cls = schema->GetObjectClasses(i);
            // Exporters are looked up by native class, so a schema class without one cannot be
            // offered.
            if (!cls || !cls->GetNativeClass()) continue;
            Rtl::TStringList exporters;
            std::int32_t defaultIndex = -1;
            registry->GetFileExporters(cls->GetNativeClass(), &exporters, defaultIndex);
            if (exporters.Count() == 0) continue;
            // The default index is used only if it lies inside the list. With two exporters, -1 or
            // 2 falls back to the first, and 1 takes the second.
            TExportType type{cls->GetName(), cls->GetDescription(),
                             exporters.Get(defaultIndex >= 0 && defaultIndex < exporters.Count() ? defaultIndex : 0)};
            // The box is stored with its type, since Execute later reads the choice straight from
            // it.
            type.Box = Place<UiKit::TCheckBox>(FTypeBox, UiKit::alTop, 22);
            type.Box->SetCaption(type.Description.empty() ? type.ClassId : type.Description);
            FTypes.push_back(std::move(type));
        }
    }
    // 28 for the frame and caption plus 22 for each box: five types give 138, none gives 28.
    FTypeBox->SetHeight(28 + 22 * static_cast<int>(FTypes.size()));

    Place<UiKit::TLabel>(this, UiKit::alTop, 20)->SetCaption("Export to the folder (full path):");
    FTarget = Place<UiKit::TEdit>(this, UiKit::alTop, 24);
    Place<UiKit::TLabel>(this, UiKit::alTop, 20)->SetCaption("Only objects unchanged for at least this many days (0: any):");
    FAge = Place<UiKit::TSpinEdit>(this, UiKit::alTop, 24);
    FAge->SetRange(0, 36500);
    FAge->SetValue(0);
    FDelete = Place<UiKit::TCheckBox>(this, UiKit::alTop, 22);
    FDelete->SetCaption("Delete the exported objects from the database");
    try {
        // The comma operator fixes the order: the exporter is first told to respect the database
        // policy, then asked whether deletion is allowed. A missing exporter short-circuits to
        // false.
        FDeletionAllowed = FExporter && (FExporter->SetIgnoreDBPolicyAllowDeletion(false), FExporter->GetAllowDeletion());
    } catch (const std::exception&) {
        // If the question itself fails, deletion counts as forbidden and the form still opens.
        FDeletionAllowed = false;
    }
    FDelete->SetEnabled(FDeletionAllowed);
    FExport = Place<UiKit::TButton>(this, UiKit::alTop, 28);
    FExport->SetCaption("Export");
    FExport->SetEnabled(FExporter != nullptr);
    FExport->OnClick = [this](Rtl::TObject*) { Execute(); };
    FStatus = Place<UiKit::TLabel>(this, UiKit::alBottom, 24);
    FResults = Place<UiKit::TListBox>(this, UiKit::alBottom, 120);
    if (!FExporter) FStatus->SetCaption("The batch export service is not loaded.");
}

TfrmDbCleanup::~TfrmDbCleanup() = default;

// Matches the class id, not the caption; null when the form offers no such type.
UiKit::TCheckBox* TfrmDbCleanup::TypeBox(const std::string& classId) const {
    for (const auto& type : FTypes)
        if (type.ClassId == classId) return type.Box;
    return nullptr;
}

// Always returns false, so a caller can show the reason and leave in one statement.
bool TfrmDbCleanup::Refuse(const std::string& message) {
    FStatus->SetCaption(message);
    return false;
}

// Slashes at both ends are dropped, so "/Data/Work//" becomes "Data/Work"; those inside stay. Text
// made only of slashes is refused as empty.
bool TfrmDbCleanup::AddSource(const std::string& text) {
    std::string path = text;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) return Refuse("Type the path of a folder or object of the database, e.g. \"Data/Work\".");
    BaseStore::IPersistenceMgr* mgr = PersistenceMgr();
    Intf<BaseStore::IFolderSystem> folders = mgr ? mgr->GetFolderSystem() : nullptr;
    Intf<BaseStore::IFolder> root = folders ? folders->GetRoot() : nullptr;
    bool found = false;
    if (root) {
        Intf<BaseStore::ISubFolderEntry> own = root->GetEntry();
        // The root's own name is compared separately, so the whole database tree can be chosen by
        // name. Without a folder system nothing is found and the path is refused.
        found = (own && own->GetName() == path) || root->FindEntryByPath(path, "/");
    }
    if (!found) return Refuse("The database holds no folder or object \"" + path + "\".");
    // A path already listed is not added twice, but the call still succeeds and the field is
    // cleared.
    if (std::find(FSources.begin(), FSources.end(), path) == FSources.end()) FSources.push_back(path);
    FSourceList->SetItems(FSources);
    FStatus->SetCaption("");
    return true;
}

// Empty when files can be written into the directory (made when missing), else why not.
std::string TfrmDbCleanup::CheckTarget(const std::string& directory) {
    // The error_code overloads report file system failures as a value, which becomes the returned
    // reason instead of an exception.
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return error.message();
    if (!fs::is_directory(directory, error)) return "it is not a folder";
    // The process id in the name keeps two running programs from writing and removing each other's
    // probe file.
    const fs::path probe = fs::path(directory) / (".cleanup-write-check-" + std::to_string(::getpid()));
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "check";
        // A small write stays in the stream's buffer, so a full or read-only disk may show only
        // after the flush. The inner block closes the stream before the probe is removed.
        out.flush();
        if (!out) {
            fs::remove(probe, error);
            return "files cannot be written there";
        }
    }
    // A failed removal is ignored: the write has already proved that the folder can be used.
    fs::remove(probe, error);
    return {};
}

// Each check leaves through Refuse before the exporter is changed for the run. Returns true only
// if the run ended without an exception and no object failed.
bool TfrmDbCleanup::Execute() {
    FExportedCount = FFailedCount = FDeletedCount = 0;
    FResults->SetItems({});
    if (!FExporter) return Refuse("The batch export service is not loaded.");
    if (FExporter->GetActive()) return Refuse("A batch export is running already.");
    if (FSources.empty()) return Refuse("Add the folders or objects to export.");
    // These point into FTypes, so that vector must not change while the run uses them.
    std::vector<const TExportType*> chosen;
    for (const auto& type : FTypes)
        if (type.Box->Checked()) chosen.push_back(&type);
    if (chosen.empty()) return Refuse("Choose at least one type of object to export.");
    const std::string target = FTarget->Text();
    if (target.empty()) return Refuse("Type the folder to export to.");
    // A relative path would depend on the program's current directory.
    if (!fs::path(target).is_absolute()) return Refuse("Give the full path of the folder to export to.");
    const bool deleting = FDelete->Checked();
    // The policy or the user's rights may have changed since the form opened.
    if (deleting) {
        FExporter->SetIgnoreDBPolicyAllowDeletion(false);
        FDeletionAllowed = FExporter->GetAllowDeletion();
        FDelete->SetEnabled(FDeletionAllowed);
    }
    if (deleting && !FDeletionAllowed)
        return Refuse("You may not delete objects from this database; clear the deletion to export only.");
    // This comes after the other input checks because it creates the folder when missing; a run
    // refused earlier leaves nothing on disk.
    if (const std::string why = CheckTarget(target); !why.empty())
        return Refuse("Cannot export to \"" + target + "\": " + why + ". Nothing was exported or deleted.");

    // The exporter is a shared service: set every choice for this run and give back the progress handler.
    FExporter->Reset();
    FExporter->GetSourceFolders() = FSources;
    FExporter->SetScanSubFolders(true);
    Intf<BaseRuntime::IObjectClassList> types = FExporter->GetObjectTypes();
    types->Clear();
    // Classes are looked up again by id, and those the schema no longer has are skipped. The run
    // goes on if at least one remains.
    for (const TExportType* type : chosen)
        if (Intf<BaseRuntime::IObjectClass> cls = BaseRuntime::Schema()->FindObjectClass(type->ClassId)) types->Add(cls.get());
    if (types->GetCount() == 0) return Refuse("The chosen types of object are no longer known.");
    // The exporter finds an object's exporter by the position of its class in the (sorted) type list.
    std::vector<std::string>& exporters = FExporter->GetSelectedExportTypes();
    exporters.clear();
    // Walks the exporter's list, not the order of choice, so both lists stay parallel. If B and A
    // were chosen and the list holds A, B, the exporters are added as A's, then B's.
    for (std::int32_t i = 0; i < types->GetCount(); ++i) {
        const std::string id = types->GetObjectClassItems(i)->GetName();
        for (const TExportType* type : chosen)
            if (type->ClassId == id) exporters.push_back(type->Exporter);
    }
    FExporter->SetOutputPath(target);
    FExporter->SetDuplicates(BaseModel::dfFail);
    FExporter->SetDateType(BaseStore::dtModified);
    FExporter->SetDateFrom(0);
    // Truncating drops the time of day. With an age of 30 and a current date value of 45000.6 the
    // limit is 44970; with age 0 it is LastDay.
    FExporter->SetDateTo(FAge->Value() > 0 ? std::trunc(Rtl::Now()) - FAge->Value() : LastDay);
    FExporter->SetIgnoreDBPolicyAllowDeletion(false);
    FExporter->SetDeleteEmptyFolders(false);
    FExporter->SetDeleteAfterExport(deleting);

    struct TLine {
        std::string Name;
        bool Succeeded;
        std::string Reason;
    };
    std::vector<TLine> lines;
    const BaseModel::TBatchProgressMethod previous = FExporter->GetOnProgress();
    // The handler holds a reference to the local lines, so it must be taken off the shared
    // exporter before this method returns.
    FExporter->SetOnProgress([&lines](const std::string& name, bool succeeded, const std::string& reason) {
        lines.push_back({name, succeeded, reason});
    });
    std::string error;
    {
        UiKit::TBusyCursor busy;
        try {
            FExporter->Execute();
        } catch (const std::exception& e) {
            // The exception is kept as text so that the code below still restores the exporter and
            // shows the lines collected so far.
            error = MessageOf(e);
        }
    }
    FExporter->SetOnProgress(previous);
    // Switched off again so that the next user of the shared exporter does not inherit the
    // deletion.
    FExporter->SetDeleteAfterExport(false);

    // The exporter reports each object once when it is written (or not), then once more for each deletion.
    const std::size_t exported = std::min(lines.size(), static_cast<std::size_t>(std::max(0, FExporter->GetFilesTotal())));
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TLine& line = lines[i];
        if (i < exported) {
            // A reason given with a success is shown too, in brackets after "exported".
            shown.push_back(line.Name + ": " + (line.Succeeded ? "exported" : "not exported (" + line.Reason + ")") +
                            (line.Succeeded && !line.Reason.empty() ? " (" + line.Reason + ")" : ""));
        } else {
            // A deletion is recognised by the exact text "Deleted"; any other reason is shown as
            // it stands and not counted.
            if (line.Reason == "Deleted") ++FDeletedCount;
            shown.push_back(line.Name + ": " + (line.Reason == "Deleted" ? std::string("deleted") : line.Reason));
        }
    }
    FResults->SetItems(shown);
    FExportedCount = FExporter->GetFilesExported();
    FFailedCount = FExporter->GetFilesFailed();
    std::string summary;
    if (!error.empty()) {
        summary = "The export stopped: " + error + ". Nothing was deleted.";
        FDeletedCount = 0;
    } else {
        // Parts are added only when they apply, for example "Exported 5 of 5 objects; 5 deleted."
        summary = "Exported " + std::to_string(FExportedCount) + " of " + std::to_string(FExporter->GetFilesTotal()) +
                  " objects";
        if (FFailedCount > 0) summary += "; " + std::to_string(FFailedCount) + " could not be exported and were kept";
        if (deleting) summary += "; " + std::to_string(FDeletedCount) + " deleted";
        summary += ".";
    }
    FStatus->SetCaption(summary);
    return error.empty() && FFailedCount == 0;
}

namespace fDbAdminForms {

namespace {
// TUiControl serves as an opaque handle for a QWidget, so the cast is valid only for handles made
// that way. A null owner gives a form without one.
Rtl::TComponent* OwnerOf(BaseModelSupport::TUiControl* owner) {
    return owner ? UiKit::TControl::FromWidget(reinterpret_cast<QWidget*>(owner)) : nullptr;
}
// The reverse of OwnerOf: hands out the form's widget under the opaque type.
BaseModelSupport::TUiControl* ControlOf(UiKit::TControl* form) {
    return reinterpret_cast<BaseModelSupport::TUiControl*>(form->Widget());
}
} // namespace

// This and the two factories below share the signature the hooks expect: turn the handle into an
// owner, make the form, return its widget as a handle.
BaseModelSupport::TUiControl* CreateLoggedInUsersForm(BaseModelSupport::TUiControl* owner,
                                                      BaseStore::IVantor2Utilities* utilities,
                                                      BaseStore::IPersistenceMgr* mgr) {
    return ControlOf(Rtl::New<TfrmDbLoggedInUsers>(OwnerOf(owner), utilities, mgr));
}

BaseModelSupport::TUiControl* CreateQueryUpdateForm(BaseModelSupport::TUiControl* owner,
                                                    BaseStore::IVantor2Utilities* utilities,
                                                    BaseStore::IPersistenceMgr* mgr) {
    return ControlOf(Rtl::New<TfrmDbQueryUpdate>(OwnerOf(owner), utilities, mgr));
}

BaseModelSupport::TUiControl* CreateCleanupForm(BaseModelSupport::TUiControl* owner,
                                                BaseStore::IVantor2Utilities* utilities,
                                                BaseStore::IPersistenceMgr* mgr) {
    return ControlOf(Rtl::New<TfrmDbCleanup>(OwnerOf(owner), utilities, mgr));
}

} // namespace fDbAdminForms

namespace {
// The hooks are ours while this package is loaded.
struct THookAssignment {
    // Runs during static initialisation, so no call from elsewhere is needed to make the forms
    // available.
    THookAssignment() {
        using namespace BaseModelSupport;
        impVantorToolService::OnCreateDBLoginForm() = TCreateDBStatusFormMethod::Bind<&fDbAdminForms::CreateLoggedInUsersForm>();
        impVantorToolService::OnCreateDBQueryUpdateForm() = TCreateDBStatusFormMethod::Bind<&fDbAdminForms::CreateQueryUpdateForm>();
        impVantorToolService::OnCreateDBCleanupForm() = TCreateDBStatusFormMethod::Bind<&fDbAdminForms::CreateCleanupForm>();
    }
    // Emptying the hooks keeps the tool service from calling into code that is no longer loaded.
    ~THookAssignment() {
        using namespace BaseModelSupport;
        impVantorToolService::OnCreateDBLoginForm() = {};
        impVantorToolService::OnCreateDBQueryUpdateForm() = {};
        impVantorToolService::OnCreateDBCleanupForm() = {};
    }
} const AssignHooks;
} // namespace

} // namespace DbAdminGUI
