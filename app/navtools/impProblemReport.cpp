/*
 * Collects a problem report for a tree node and saves it as one archive. Execute runs the steps in
 * order: Gather fills a TProblemReportContent, WriteCollection puts its objects and files into a
 * private temporary folder, the registered form shows the list and takes notes and a file name,
 * and WriteArchive zips the folder. Stored objects that are missing or hold credentials become
 * lines in the notes instead of errors. NeedServices caches the application and the registry until
 * DoUnloading drops them, and a guard object removes the folder when Execute ends.
 */
#include "app/navtools/impProblemReport.h"

#include "app/navtools/fBaseProblemReport.h"
#include "foundation/base/objects/QblForms.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/util/system/tcGUI.h"
#include "instrument/intZDInstrument.h"
#include "model/intDUDuvModel.h"
#include "model/intExpModelQuery.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/uZDutils.h"
#include "persistence/intCredentials.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/sys/CommandLine.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace BaseRuntime;
using Rtl::Intf;
namespace fs = std::filesystem;
namespace Instr = DeviceModel::intZDInstrument;

namespace BaseAppViews {

namespace {

constexpr std::size_t MaxNotesLength = 65535;
constexpr const char* ObjectExporter = "Object .kxo files";

Intf<IServiceManager> Services() {
    return NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
}

// Being noreturn, it may end a function that has a result, as in MakeCollectionFolder.
[[noreturn]] void Fail(const std::string& message) {
    throw BaseModel::EEMException(message, 1000, NelkoES_Error);
}

// A file that cannot be opened gives an empty text, so a search in it finds nothing.
std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// compare clamps the length, so a text shorter than the prefix is simply unequal. HasSuffix needs
// its size test because the subtraction there would wrap around.
bool HasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool HasSuffix(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 characters stay as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Regular files below the folder (subfolders too) that the test accepts, in name order; none when the folder is
// missing or unreadable.
template <class Accept>
std::vector<std::string> FilesBelow(const std::string& folder, Accept accept) {
    std::vector<std::string> found;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return found;
    // The error_code forms keep the walk from throwing: a step that fails ends it, and what was
    // found so far is returned. Links to folders are not followed.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && accept(it->path())) found.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting is what makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// The credentials a stored object carries: a user holds its password's hash and salts.
bool HoldsCredentials(Rtl::IInterface* object) {
    // AddObject relies on this test alone to keep such objects out, so a new type that carries
    // credentials has to be added here.
    Intf<Rtl::IInterface> o(object);
    return Rtl::Supports<BaseStore::IEMUser>(o) || Rtl::Supports<BaseStore::IEMCredential>(o) ||
           Rtl::Supports<BaseStore::IEMCredentialList>(o);
}

// An object's own name comes first, then the name its proxy knows; an object with neither gives an
// empty string, which callers must accept.
std::string NameOf(Rtl::IInterface* object) {
    Intf<Rtl::IInterface> o(object);
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(o)) return named->GetName();
    if (auto proxy = Rtl::Supports<BaseStore::IPersistentProxy>(o)) return proxy->GetName();
    return {};
}

// Removes the collection folder whatever happened.
struct TFolderRemover {
    std::string Folder;
    ~TFolderRemover() {
        // With the error_code a failed removal is ignored; a destructor that threw while another
        // exception is under way would end the program.
        std::error_code error;
        if (!Folder.empty()) fs::remove_all(Folder, error);
    }
};

} // namespace

// The line break goes between lines, so the text neither starts nor ends with one.
void TProblemReportContent::AddNote(const std::string& line) {
    if (!Notes.empty()) Notes += "\r\n";
    Notes += line;
    // The cap is in bytes and applies to the whole text, so the latest lines are the ones cut.
    // With 65530 bytes held, a break and a line of 20 make 65552, and the last 17 are dropped.
    if (Notes.size() > MaxNotesLength) Notes.resize(MaxNotesLength);
}

// ---- The tool

Intf<BaseViews::IZDNavTool> TProblemReportService::GetItem(std::int32_t) {
    // The service is its own tool list and its own only tool, so the index is not looked at.
    return Intf<BaseViews::IZDNavTool>(static_cast<BaseViews::IZDNavTool*>(this));
}

Intf<BaseViews::IZDNavToolList> TProblemReportService::GetTools() {
    return Intf<BaseViews::IZDNavToolList>(static_cast<BaseViews::IZDNavToolList*>(this));
}

// Looks up only what is still empty and stores only what it finds, so a service that appears later
// is picked up by a later call. Both fields can still be empty afterwards, and their users have to
// test them.
void TProblemReportService::NeedServices() {
    Intf<IServiceManager> manager = Services();
    if (!manager) return;
    if (!FApplication)
        if (Intf<IService> service = manager->GetService(BaseViews::IEMApplication::IID))
            FApplication = Rtl::Supports<BaseViews::IEMApplication>(service);
    if (!FRegistry)
        if (Intf<IService> service = manager->GetService(IImpExpRegistry::IID))
            FRegistry = Rtl::Supports<IImpExpRegistry>(service);
}

bool TProblemReportService::IsEnabled(BaseViews::IEMTreeNode* node) {
    return node && !node->GetIsFolder();
}

// Looks the services up on the way, so the tool can appear once an application is there. The
// registry is not part of the test: without it the tool shows, and WriteObject raises the error.
bool TProblemReportService::IsVisible(BaseViews::IEMTreeNode*) {
    NeedServices();
    return FApplication && FFormClass;
}

void TProblemReportService::DoUnloading() {
    FApplication = nullptr;
    FRegistry = nullptr;
    TService::DoUnloading();
}

// A folder that was set wins; otherwise it is "Logs" beside the program, so /opt/app/bin/prog
// gives /opt/app/bin/Logs.
std::string TProblemReportService::LogsFolder() const {
    if (!FLogsFolder.empty()) return FLogsFolder;
    return (fs::path(Sys::ParamStr(0)).parent_path() / "Logs").string();
}

// ---- Gathering

void TProblemReportService::AddObject(Rtl::IInterface* object, TProblemReportContent& content) {
    // All gathered objects pass through here, so the credentials test applies to each of them.
    // Null is skipped without a note.
    if (!object) return;
    if (HoldsCredentials(object)) {
        content.AddNote("User \"" + NameOf(object) + "\" holds credentials. Not included.");
        return;
    }
    content.Objects.emplace_back(object);
}

// Asks whether the object exists before loading it. Without a persistence manager, with an empty
// id or with an id the store does not know, the report gets a note that names the object by kind
// and name.
void TProblemReportService::AddStored(const std::string& id, const std::string& kind, const std::string& name,
                                      TProblemReportContent& content) {
    Intf<BaseStore::IPersistenceMgr> manager = FApplication ? FApplication->GetPersistenceMgr() : nullptr;
    if (manager && !id.empty() && manager->ObjectExists(id)) {
        AddObject(manager->LoadObject(id, -1).get(), content);
        return;
    }
    content.AddNote(kind + " \"" + name + "\" was used but not found in the database. Not included.");
}

// The node's object comes first, and for an experiment also what it used. The event log does not
// depend on the node, so a null node still gives a report with the log.
void TProblemReportService::Gather(BaseViews::IEMTreeNode* node, TProblemReportContent& content) {
    Intf<Rtl::IInterface> target = node ? node->GetTargetObj() : nullptr;
    if (target) {
        AddObject(target.get(), content);
        if (Rtl::Supports<BaseModel::IEMExperiment>(target)) GatherUse(UseOf(target.get()), content);
    }
    // The application's event log (the one the error handler writes to).
    Intf<INelkoEventLog> log = NelkoInstalled() ? Nelko()->GetEventLog() : nullptr;
    const std::string logFile = log ? log->GetFilename() : std::string();
    std::error_code error;
    if (!logFile.empty() && fs::is_regular_file(logFile, error)) {
        content.Files.push_back(logFile);
        // Style sheets are looked for only when the log file exists, in its folder and the folders
        // below.
        for (const std::string& sheet : FindStyleSheets(fs::path(logFile).parent_path().string()))
            content.Files.push_back(sheet);
    }
}

// Reduces the experiment to plain ids and names, so that GatherUse needs no experiment object. An
// interface the object does not support leaves its fields empty instead of raising an error.
TExperimentUse TProblemReportService::UseOf(Rtl::IInterface* object) {
    TExperimentUse use;
    Intf<Rtl::IInterface> experiment(object);
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(experiment);
    if (Intf<BaseStore::IEMList> compensations = data ? data->GetColorCompensations() : nullptr)
        for (std::int32_t i = 0; i < compensations->GetCount(); ++i)
            if (auto cc = Rtl::Supports<BaseModel::IColorCompensation>(compensations->GetItems(i))) {
                std::string name;
                try {
                    name = cc->GetDisplayName();
                } catch (const Rtl::Exception&) {
                    // A compensation without its format has no display name: the report still names it.
                    name = cc->GetSourceName();
                }
                // The id finds the compensation in the store; the name is only for the note when
                // it is not found.
                use.ColorCompensations.emplace_back(cc->GetSourceID(), name);
            }
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(experiment);
    if (Rtl::TStrings* applied = persistent ? persistent->GetAppliedTemplates() : nullptr)
        for (int i = 0; i < applied->Count(); ++i) use.Templates.push_back(applied->Strings(i));
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    use.InstrumentId = run ? run->GetInstrumentId() : std::string();
    use.UID = persistent ? persistent->GetUID() : std::string();
    return use;
}

// Turns the ids and names into stored objects and log files. Each lookup is guarded on its own, so
// a missing service costs only its own part of the report.
void TProblemReportService::GatherUse(const TExperimentUse& use, TProblemReportContent& content) {
    Intf<BaseStore::IPersistenceMgr> manager = FApplication ? FApplication->GetPersistenceMgr() : nullptr;

    // Colour compensations, by the object they were made from.
    for (const auto& [id, name] : use.ColorCompensations) AddStored(id, "Color compensation", name, content);

    // Templates applied to it, by name; one that the store no longer holds is named in the notes.
    Intf<BaseStore::IQueryTool> tool =
        manager && !use.Templates.empty() ? manager->GetQueryTool("TemplateQueryTool") : nullptr;
    Intf<BaseModel::ITemplateQueryTool> templates = tool ? Rtl::Supports<BaseModel::ITemplateQueryTool>(tool) : nullptr;
    for (const std::string& name : use.Templates) {
        Intf<BaseStore::IQueryResults> found = templates ? templates->ExecuteTemplateNameQuery(name) : nullptr;
        // A missing query tool and a name without a match end in the same note.
        if (!found || found->GetCount() == 0) {
            content.AddNote("Template \"" + name + "\" was used but not found in the database. Not included.");
            continue;
        }
        // A name can match more than one template, and each match is added: two hits give two
        // objects.
        for (std::int32_t k = 0; k < found->GetCount(); ++k)
            AddStored(found->GetItems(k)->GetObjectId(), "Template", name, content);
    }

    // The instrument of its run: its stored logs, and the log files that mention the experiment.
    if (use.InstrumentId.empty()) return;
    Intf<IServiceManager> services = Services();
    Intf<IService> service = services ? services->GetService(Instr::IInstrumentManager::IID) : nullptr;
    Intf<Instr::IInstrumentManager> instruments = service ? Rtl::Supports<Instr::IInstrumentManager>(service) : nullptr;
    Intf<Instr::IEMComputer> computer = instruments ? instruments->GetComputer() : nullptr;
    Intf<Instr::IEMKnownInstrumentList> known = computer ? computer->GetKnownInstruments() : nullptr;
    Intf<Instr::IEMKnownInstrument> entry = known ? known->ById(use.InstrumentId) : nullptr;
    // Any gap in the chain above leaves entry null. The stored logs are then skipped, but the log
    // files below are still searched for.
    if (Intf<Instr::IEMInstrument> instrument = entry ? entry->GetInstrument() : nullptr) {
        AddObject(Intf<Rtl::IInterface>(instrument->GetErrorLog()).get(), content);
        AddObject(Intf<Rtl::IInterface>(instrument->GetOperationLog()).get(), content);
    }
    for (const std::string& file : FindInstrumentLogs(LogsFolder(), use.InstrumentId, use.UID))
        content.Files.push_back(file);
}

std::vector<std::string> TProblemReportService::FindInstrumentLogs(const std::string& folder,
                                                                   const std::string& instrumentId,
                                                                   const std::string& text) {
    // For the instrument id "7" the prefix is "Instr_7", which accepts names such as Instr_7.log
    // and Instr_7_a.errorlog.
    const std::string prefix = "Instr_" + instrumentId;
    return FilesBelow(folder, [&](const fs::path& path) {
        const std::string name = path.filename().string();
        // The name is tested first because the next test reads the whole file. ".errorlog" does
        // not end in ".log", so it needs a test of its own. Case matters here, unlike for the
        // style sheets.
        if (!HasPrefix(name, prefix) || !(HasSuffix(name, ".log") || HasSuffix(name, ".errorlog"))) return false;
        // An empty text matches no file; find would otherwise report it in every one.
        return !text.empty() && ReadWhole(path).find(text) != std::string::npos;
    });
}

std::vector<std::string> TProblemReportService::FindStyleSheets(const std::string& folder) {
    return FilesBelow(folder, [](const fs::path& path) { return HasSuffix(Lower(path.filename().string()), ".xsl"); });
}

// ---- Names and folders

std::string TProblemReportService::ReportStamp(Rtl::TDateTime when) {
    // The minutes are "nn", as "mm" means months in these format strings: 14:05:09 ends the stamp
    // with 140509.
    return "ProbRpt_" + Rtl::FormatDateTime("dd-MMM-yyyy_hhnnss", when);
}

std::string TProblemReportService::DesktopFolder() {
    const char* home = std::getenv("HOME");
    const std::string homeDir = home ? home : "";
    // The desktop named in the user's folder list of the desktop standards, else "Desktop" in the home folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset, so the path falls back to .config in the
    // home folder.
    const fs::path dirs = (config && *config ? fs::path(config) : fs::path(homeDir) / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=";
        if (!HasPrefix(line, key)) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // The 5 is the length of "$HOME": with the home folder /home/user, "$HOME/Desk" becomes
        // /home/user/Desk.
        if (HasPrefix(value, "$HOME")) value = homeDir + value.substr(5);
        // Only an absolute path is taken; for any other value the search goes on with the next
        // line.
        if (!value.empty() && value.front() == '/') return value;
    }
    return (fs::path(homeDir) / "Desktop").string();
}

std::string TProblemReportService::ProposedFileName(Rtl::TDateTime when) {
    // A folder that is there: many a machine has no desktop folder, and a home folder may be missing too.
    std::error_code error;
    std::string folder = DesktopFolder();
    if (!fs::is_directory(folder, error)) {
        const char* home = std::getenv("HOME");
        // The home folder is the second choice and the temporary folder the last, which is not
        // tested for existence.
        folder = home && *home && fs::is_directory(home, error) ? std::string(home) : TempFolder();
    }
    return (fs::path(folder) / (ReportStamp(when) + ".ipr")).string();
}

// Trailing slashes are removed because callers add their own: "/tmp/" becomes "/tmp", while a lone
// "/" stays.
std::string TProblemReportService::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string TProblemReportService::MakeCollectionFolder(const std::string& stamp) {
    const std::string base = TempFolder() + "/" + stamp;
    // Tries the stamp itself, then the stamp with "-1" up to "-999".
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string folder = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // A folder of the user's alone, made here: one that is there already (perhaps another user's) is not used.
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        // Only a name that is taken is worth another try; any other error, such as a missing
        // parent folder or no write permission, would come back for the next name too.
        if (errno != EEXIST) Fail("The problem report's folder " + folder + " cannot be made: " + std::strerror(errno));
    }
    Fail("The problem report's folder " + base + " cannot be made: too many of that name exist.");
}

// ---- Writing

std::string TProblemReportService::WriteObject(Rtl::IInterface* object, const std::string& folder) {
    Intf<Rtl::IInterface> o(object);
    if (!o || !Rtl::Supports<BaseStore::IBasePersistenceCapable>(o)) return {};
    if (!FRegistry) Fail("The problem report cannot write objects: no import/export registry is loaded.");
    // Objects of the same name each keep their own file (the folder is flat).
    const std::string base = folder + "/" + FRegistry->ObjectNameToFileName(NameOf(object));
    std::string file = base + ".kxo";
    // Numbering starts at 2: a second object named "Run" becomes "Run (2).kxo", the next "Run
    // (3).kxo".
    for (int n = 2; fs::exists(file); ++n) file = base + " (" + std::to_string(n) + ").kxo";
    FRegistry->ExportFile(file, object, ObjectExporter);
    return file;
}

void TProblemReportService::WriteCollection(const TProblemReportContent& content, const std::string& folder) {
    for (const auto& object : content.Objects) WriteObject(object.get(), folder);
    for (const std::string& file : content.Files) {
        std::error_code error;
        fs::copy_file(file, fs::path(folder) / fs::path(file).filename(), fs::copy_options::overwrite_existing, error);
        // One file that cannot be copied stops the whole command, since Execute calls this before
        // its retry loop.
        if (error) Fail("The file " + file + " cannot be copied into the problem report: " + error.message());
    }
}

// Packs the files that lie directly in the folder, in name order. With replace an existing zipFile
// is overwritten; without it an existing one is an error. Each failure goes through the local
// fail, which throws, so nothing after it runs.
void TProblemReportService::WriteArchive(const std::string& zipFile, const std::string& folder, bool replace,
                                         const std::string& chosen) {
    // Its messages name the file the person chose (the archive takes that name once it is whole).
    const std::string shown = chosen.empty() ? zipFile : chosen;
    // With a.ipr chosen and a.zip being written, the message names a.ipr and adds "(while writing
    // a.zip)".
    const auto fail = [&](const std::string& reason) {
        Fail("The problem report " + shown + " cannot be written: " + reason +
               (shown != zipFile ? " (while writing " + zipFile + ")." : "."));
    };
    int error = 0;
    zip_t* archive = zip_open(zipFile.c_str(), ZIP_CREATE | (replace ? ZIP_TRUNCATE : ZIP_EXCL), &error);
    if (!archive) {
        // When zip_open fails there is no archive to ask for a message, so the text is made from
        // the error code.
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const std::string text = zip_error_strerror(&details);
        zip_error_fini(&details);
        fail(text);
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // Archive entries have relative names, so the leading slash goes: /tmp/X/a.kxo is stored
        // as tmp/X/a.kxo.
        std::string name = file;
        while (!name.empty() && name.front() == '/') name.erase(0, 1);
        // libzip reads the file only in zip_close, so the folder must stay untouched until then.
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A successful zip_file_add hands the source over to the archive; after a failed one
            // it is still ours to free.
            if (source) zip_source_free(source);
            // The message belongs to the archive, so it is copied before zip_discard frees it.
            const std::string text = zip_strerror(archive);
            zip_discard(archive);
            fail(text);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    // The data is written here, so a full disk shows up at this point. After a failure the archive
    // is still open and has to be discarded.
    if (zip_close(archive) != 0) {
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        fail(text);
    }
}

bool TProblemReportService::RenameKeeping(const std::string& from, const std::string& to) {
    // Unlike rename, this never replaces a file that has the chosen name.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// ---- The command

void TProblemReportService::Execute(BaseViews::IEMTreeNode* node) {
    if (!FFormClass)
        throw BaseModel::EEMException("No Problem report form class has been registered!", 1179, NelkoES_Warning);
    Intf<BaseModel::ISaveCursor> cursor = BaseModel::uZDutils::ChangeCursor(tcGUI::crHourGlass);
    NeedServices();
    TProblemReportContent content;
    Gather(node, content);

    // One time serves both the folder and the proposed file name, so their stamps agree.
    const Rtl::TDateTime now = Rtl::Now();
    // The guard takes the folder as soon as it is made, so an exception in WriteCollection removes
    // it too. It is declared before the form's owner and therefore runs after the form is gone.
    TFolderRemover remover{MakeCollectionFolder(ReportStamp(now))};
    const std::string folder = remover.Folder;
    WriteCollection(content, folder);

    Rtl::TObject* made = FFormClass->Create();
    auto* form = dynamic_cast<TfrmBaseProblemReport*>(made);
    if (!form) {
        // Nothing owns the object yet, so it is freed here before the throw.
        if (made) made->Free();
        throw BaseModel::EEMException("The problem report form class " + std::string(FFormClass->Name) +
                                          " is no problem report form.",
                                      1179, NelkoES_Warning);
    }
    Rtl::TOwned<TfrmBaseProblemReport> owned(form);
    // Must come before the setters below: without the notes document and the list that Loaded
    // makes, they do nothing.
    form->Loaded();
    form->Show();
    form->Hide();
    form->SetFilename(ProposedFileName(now));
    form->SetNotesText(content.Notes);
    Rtl::TOwned<Rtl::TStringList> information = Rtl::NewOwned<Rtl::TStringList>();
    // Uses the same interface test as WriteObject, so the list names just the objects that were
    // written to the folder.
    for (const auto& object : content.Objects)
        if (Rtl::Supports<BaseStore::IBasePersistenceCapable>(object)) information->Add(NameOf(object.get()));
    for (const std::string& file : content.Files) information->Add(fs::path(file).filename().string());
    form->SetInformation(information.get());

    using namespace BaseRuntime::QblForms;
    // A report that cannot be written is said so, and the form comes back with what was typed into it: another
    // name can be chosen, or the report given up with Cancel.
    for (;;) {
        if (FormShowing) FormShowing(form);
        // Leaving on any result but OK writes no archive; the guard still removes the folder.
        if (form->ShowModal() != TfrmBaseProblemReport::mrOk) return;
        const std::string chosen = form->GetFilename();
        std::string problem, notesFile;
        // The gathered objects and files are written once and stay in the folder for every
        // attempt; only the notes, which may have changed, are written anew.
        try {
            if (chosen.empty()) Fail("No file name was given for the problem report.");
            notesFile = WriteObject(Intf<Rtl::IInterface>(form->NotesDocument()).get(), folder);
            // Choosing r.ipr writes r.zip first and renames it once it is whole. Choosing r.zip
            // makes both names equal: the archive is written straight to that name, replacing an
            // older file, and no rename follows.
            const std::string zipFile = fs::path(chosen).replace_extension(".zip").string();
            WriteArchive(zipFile, folder, zipFile == chosen, chosen);
            if (zipFile != chosen && !RenameKeeping(zipFile, chosen))
                FormHost().MessageDialog("A file named " + chosen + " exists already: the problem report was saved as " +
                                             zipFile + ".",
                                         TMsgDlgType::Information, mbOK, -1, -1, nullptr);
            return;
        } catch (const Rtl::Exception& e) {
            problem = e.what();
        }
        // The next attempt writes the notes afresh.
        std::error_code error;
        // Left in place, the old notes would make WriteObject pick a name with " (2)", and the
        // archive would hold both versions.
        if (!notesFile.empty()) fs::remove(notesFile, error);
        FormHost().MessageDialog(problem, TMsgDlgType::Error, mbOK, -1, -1, nullptr);
    }
}

namespace {
const Rtl::TClassRegistrar RegisterProblemReportService(TProblemReportService::StaticClass());
// Lets the same class be found under a second name.
const Rtl::TClassAliasRegistrar RegisterProblemReportAlias(TProblemReportService::StaticClass(), "ProblemReporting");
} // namespace

} // namespace BaseAppViews
