#include "model/impBatchExporter.h"

#include "foundation/framework/schema/impSchema.h"
#include "foundation/framework/security/intQAAS.h"
#include "model/intDUDuvModel.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace BaseModel {

using Rtl::Intf;
using namespace BaseStore;
namespace fs = std::filesystem;

namespace {

std::string MessageOf(const std::exception& e) {
    if (auto* n = dynamic_cast<const BaseRuntime::ENelkoException*>(&e)) return n->Message();
    if (auto* r = dynamic_cast<const Rtl::Exception*>(&e)) return r->Message();
    return e.what();
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

Intf<IBasePersistenceCapable> ProxyOf(IObjectEntry* entry) { return Rtl::Supports<IBasePersistenceCapable>(entry); }

} // namespace

// ---- Visitors

void TExporterFolderVisitor::VisitObject(IObjectEntry* aEntry, bool& aContinue) {
    if (OnIncludeObject && !OnIncludeObject(aEntry)) return;
    DoVisitObject(aEntry);
    if (OnProcessObject) OnProcessObject(aEntry, aContinue);
}

void TExporterFolderVisitor::VisitFolder(ISubFolderEntry* aEntry, bool& aContinue) {
    if (OnProcessFolder) OnProcessFolder(aEntry, aContinue);
}

void TCountFolderVisitor::DoVisitObject(IObjectEntry* aEntry) {
    ++Count;
    Intf<IFolder> parent = aEntry->GetParentFolder();
    ObjectNames.push_back((parent ? parent->GetPath("/") : std::string()) + "/" + aEntry->GetName());
}

// ---- TBatchExporter

void TBatchExporter::DoLoaded() {
    TEMBatchProcessor::DoLoaded();
    FCanReset = false;
    FState = esNotStarted;
    FScanSubFolders = true;
}

bool TBatchExporter::GetMultipleOutputFiles() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetMultipleOutputFiles");
}

void TBatchExporter::Terminate() {
    FState = esAborted;
    TEMBatchProcessor::Terminate();
}

void TBatchExporter::SetCanReset(bool value) {
    if (GetActive()) throw Rtl::EAssertionFailed("Can't change CanReset while active");
    FCanReset = value;
}

void TBatchExporter::DoReset() {
    FScanSubFolders = true;
    FIncludedUIDs.clear();
    FSourceFolders.clear();
    FState = esNotStarted;
}

void TBatchExporter::Reset() {
    DoReset();
    if (FOnReset) FOnReset(static_cast<IBatchExporter*>(this));
}

bool TBatchExporter::ReadyToExport(std::string& reason) {
    reason.clear();
    if (FSourceFolders.empty()) {
        reason = "Need to select a folder(s) to export.\r\n";
        return false;
    }
    return true;
}

void TBatchExporter::DoGetExportDescription(std::vector<std::string>& lines) {
    lines.push_back("Search:");
    for (const auto& path : FSourceFolders) lines.push_back("\t" + path);
    lines.push_back("");
}

void TBatchExporter::GetExportDescription(std::vector<std::string>& lines) {
    lines.clear();
    if (ReadyToExport()) DoGetExportDescription(lines);
}

void TBatchExporter::BeforeExport(TExporterFolderVisitor*) {
    FFilesTotal = FFilesExported = FFilesFailed = FFilesDirSearched = 0;
    FIncludedUIDs.clear();
}

void TBatchExporter::BeforeVisitSourceFolder(const std::string&) { ++FFilesDirSearched; }

Intf<IFolderEntry> TBatchExporter::GetEntry(const std::string& path) {
    Intf<IFolder> root = FPersistenceMgr->GetFolderSystem()->GetRoot();
    if (Intf<ISubFolderEntry> own = root->GetEntry(); own && own->GetName() == path) return Intf<IFolderEntry>(own.get());
    return root->FindEntryByPath(path, "/");
}

bool TBatchExporter::IncludeObject(IObjectEntry* aEntry) {
    const std::string uid = aEntry->GetObjUID();
    if (std::find(FIncludedUIDs.begin(), FIncludedUIDs.end(), uid) != FIncludedUIDs.end()) return false;
    if (!DoIncludeObject(aEntry)) return false;
    FIncludedUIDs.push_back(uid);
    return true;
}

void TBatchExporter::HandleProcessFolder(ISubFolderEntry* aEntry, bool& aContinue) {
    ++FFilesDirSearched;
    DoProcessFolder(aEntry);
    aContinue = GetActive();
}

void TBatchExporter::HandleProcessObject(IObjectEntry* aEntry, bool& aContinue) {
    DoProcessObject(aEntry);
    aContinue = GetActive();
}

bool TBatchExporter::Execute() {
    NeedPersistenceMgr();
    if (!ReadyToExport()) return false;
    bool result = true;
    SetActive(true);
    FState = esRunning;
    Intf<TExporterFolderVisitor> visitor(Rtl::New<TExporterFolderVisitor>());
    visitor->OnIncludeObject = [this](IObjectEntry* e) { return IncludeObject(e); };
    visitor->OnProcessFolder = [this](ISubFolderEntry* e, bool& c) { HandleProcessFolder(e, c); };
    visitor->OnProcessObject = [this](IObjectEntry* e, bool& c) { HandleProcessObject(e, c); };
    try {
        BeforeExport(visitor.get());
        if (FState == esRunning) {
            try {
                FBaseFolder = FPersistenceMgr->GetFolderSystem()->GetRoot();
                const bool single = FSourceFolders.size() == 1;
                for (const std::string& path : FSourceFolders) {
                    if (!GetActive()) break;
                    Intf<IFolderEntry> entry = GetEntry(path);
                    if (!entry) continue;
                    if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(entry)) {
                        BeforeVisitSourceFolder(path);
                        Intf<IFolder> folder = sub->GetFolder();
                        if (single) FBaseFolder = folder;
                        folder->VisitItems(static_cast<IFolderVisitor*>(visitor.get()), FScanSubFolders, result);
                    } else if (Intf<IObjectEntry> object = Rtl::Supports<IObjectEntry>(entry)) {
                        if (!IncludeObject(object.get())) continue;
                        BeforeDirectProcessObject(path);
                        if (single) FBaseFolder = object->GetParentFolder();
                        HandleProcessObject(object.get(), result);
                    }
                }
            } catch (...) {
                // A run that ends with an error deletes nothing, not even what it wrote before the error.
                AfterExport(visitor.get(), false);
                throw;
            }
            AfterExport(visitor.get(), result);
        }
    } catch (...) {
        SetActive(false);
        throw;
    }
    SetActive(false);
    FCanReset = true;
    doProcessDone();
    if (FState != esAborted) {
        FState = esDone;
        if (FOnExportDone) FOnExportDone(static_cast<IBatchExporter*>(this));
    }
    return result;
}

std::int32_t TBatchExporter::CountObjects() {
    FObjectNames.clear();
    NeedPersistenceMgr();
    Intf<TCountFolderVisitor> visitor(Rtl::New<TCountFolderVisitor>());
    visitor->OnIncludeObject = [this](IObjectEntry* e) { return IncludeObject(e); };
    bool go = true;
    for (const std::string& path : FSourceFolders) {
        Intf<IFolderEntry> entry = GetEntry(path);
        if (!entry) continue;
        if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(entry)) {
            sub->GetFolder()->VisitItems(static_cast<IFolderVisitor*>(visitor.get()), FScanSubFolders, go);
        } else if (Intf<IObjectEntry> object = Rtl::Supports<IObjectEntry>(entry); object && IncludeObject(object.get())) {
            ++visitor->Count;
            visitor->ObjectNames.push_back(path);
        }
    }
    if (static_cast<std::int32_t>(visitor->ObjectNames.size()) != visitor->Count)
        throw Rtl::EAssertionFailed("ObjectNames.Count <> Count");
    FObjectNames.insert(FObjectNames.end(), visitor->ObjectNames.begin(), visitor->ObjectNames.end());
    return visitor->Count;
}

// ---- TObjectBatchExporter

void TObjectBatchExporter::DoLoaded() {
    TBatchExporter::DoLoaded();
    FObjectTypes = Intf<BaseRuntime::IObjectClassList>(Rtl::New<BaseRuntime::TObjectClassList>());
    FSteps = {"SelectFolders", "SelectDirectory", "Options", "Start", "ObjectExportStatus", "Done"};
    FDateFrom = FDateTo = 1.0;
}

void TObjectBatchExporter::DoReset() {
    TBatchExporter::DoReset();
    FDateFrom = FDateTo = 0;
    FDateType = dtModified;
    FOutputPath.clear();
    FCurrentDirectory.clear();
    FDuplicates = dfFail;
}

void TObjectBatchExporter::SetOutputPath(const std::string& value) {
    FOutputPath = WithSlash(value);
    FCurrentDirectory = FOutputPath;
}

bool TObjectBatchExporter::ReadyToExport(std::string& reason) {
    bool ok = TBatchExporter::ReadyToExport(reason);
    if (!FObjectTypes || FObjectTypes->GetCount() == 0) {
        reason += "Need to select at least one object type to export.\r\n\r\n";
        ok = false;
    }
    if (FOutputPath.empty()) {
        reason += "Need to select a target directory to put found objects in.\r\n\r\n";
        ok = false;
    }
    return ok;
}

void TObjectBatchExporter::DoGetExportDescription(std::vector<std::string>& lines) {
    TBatchExporter::DoGetExportDescription(lines);
    if (FDeleteAfterExport) {
        lines.push_back("DELETE EXPORTED OBJECTS FROM THE DATABASE!");
        lines.push_back("");
    }
}

bool TObjectBatchExporter::DoIncludeObject(IObjectEntry* aEntry) {
    const double date = FDateType == dtModified ? aEntry->GetLastModified() : aEntry->GetCreated();
    const double day = std::trunc(date);
    if (day < FDateFrom || day > FDateTo) return false;
    if (!FObjectTypes) return true;
    Intf<IBasePersistenceCapable> proxy = ProxyOf(aEntry);
    return proxy && FObjectTypes->FindObjectClass(proxy->GetObjClass());
}

std::string TObjectBatchExporter::FileNameOf(const std::string& objectName) {
    return GetRegistry()->ObjectNameToFileName(objectName);
}

std::string TObjectBatchExporter::FilePathOf(const std::string& folderPath) {
    std::string result = FOutputPath;
    std::size_t start = 0;
    while (start <= folderPath.size()) {
        std::size_t end = folderPath.find('/', start);
        if (end == std::string::npos) end = folderPath.size();
        if (end > start) result += FileNameOf(folderPath.substr(start, end - start)) + "/";
        start = end + 1;
    }
    return WithSlash(result);
}

std::string TObjectBatchExporter::RelativePathOf(IFolder* folder) {
    std::vector<std::string> names;
    const std::string basePath = FBaseFolder ? FBaseFolder->GetPath("/") : std::string();
    for (Intf<IFolder> f(folder); f; f = f->GetParentFolder()) {
        if (f->GetPath("/") == basePath) break;
        Intf<ISubFolderEntry> own = f->GetEntry();
        names.push_back(own ? own->GetName() : std::string());
    }
    std::string result;
    for (auto it = names.rbegin(); it != names.rend(); ++it) result += "/" + FileNameOf(*it);
    return result;
}

void TObjectBatchExporter::BeforeVisitSourceFolder(const std::string& aPath) {
    TBatchExporter::BeforeVisitSourceFolder(aPath);
    if (FSourceFolders.size() > 1) FCurrentDirectory = FilePathOf(aPath);
}

void TObjectBatchExporter::BeforeDirectProcessObject(const std::string& aPath) {
    if (FSourceFolders.size() <= 1) return;
    const std::size_t slash = aPath.rfind('/');
    FCurrentDirectory = FilePathOf(slash == std::string::npos ? std::string() : aPath.substr(0, slash));
}

void TObjectBatchExporter::DoProcessFolder(ISubFolderEntry* aEntry) {
    Intf<IFolder> folder = aEntry->GetFolder();
    std::string base = FOutputPath;
    if (!base.empty() && base.back() == '/') base.pop_back();
    FCurrentDirectory = base + RelativePathOf(folder.get()) + "/";
    doProcessDirectory(FCurrentDirectory);
}

void TObjectBatchExporter::BeforeExport(TExporterFolderVisitor* aVisitor) {
    TBatchExporter::BeforeExport(aVisitor);
    FExported.clear();
    FCurrentDirectory = FOutputPath;
}

void TObjectBatchExporter::DoProcessObject(IObjectEntry* aEntry) {
    std::string reason = "Unknown reason";
    // A name that cannot be made a file name ends the run (before the guard of the object).
    std::string fileName = FileNameOf(aEntry->GetName());
    bool succeeded = false;
    Intf<IFSCapable> object;
    try {
        object = aEntry->GetTargetObject();
    } catch (const std::exception& e) {
        reason = "Loading failure: " + MessageOf(e);
    }
    if (object) {
        try {
            Intf<IBasePersistenceCapable> proxy = ProxyOf(aEntry);
            const std::int32_t typeIndex = FObjectTypes->IndexOfObjectClass(proxy ? proxy->GetObjClass() : std::string());
            const std::string line = FSelectedExportTypes.at(static_cast<std::size_t>(typeIndex));
            const std::string exporterName = line.substr(0, line.find('='));
            std::string extension;
            for (const auto& l : FSelectedExportTypes)
                if (l.substr(0, l.find('=')) == exporterName) {
                    extension = "." + (l.find('=') == std::string::npos ? std::string() : l.substr(l.find('=') + 1));
                    break;
                }
            Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(object);
            fileName = FileNameOf(named ? named->GetName() : aEntry->GetName());
            succeeded = true;
            reason.clear();
            std::string path = FCurrentDirectory + fileName + extension;
            if (fs::exists(path)) {
                switch (FDuplicates) {
                case dfFail:
                    succeeded = false;
                    reason = "File exists";
                    break;
                case dfReplace:
                    if (OKtoReplace(path)) {
                        fs::remove(path);
                    } else {
                        succeeded = false;
                        reason = "User chose not to overwrite";
                    }
                    break;
                case dfRename: {
                    const std::string before = fileName;
                    for (int n = 1;; ++n) {
                        const std::string candidate = before + " - " + std::to_string(n);
                        if (!fs::exists(FCurrentDirectory + candidate + extension)) {
                            fileName = candidate;
                            break;
                        }
                    }
                    reason = "Renamed from " + before;
                    path = FCurrentDirectory + fileName + extension;
                    break;
                }
                case dfIgnore:
                    break;
                }
            }
            if (succeeded) {
                fs::create_directories(FCurrentDirectory);
                const std::string written = GetRegistry()->ExportFile(path, object.get(), exporterName);
                // An exporter that wrote nothing without complaint has not exported the object: it must stay.
                if (!fs::exists(written.empty() ? path : written)) {
                    succeeded = false;
                    reason = "No file was written";
                }
            }
        } catch (const std::exception& e) {
            reason = MessageOf(e);
            succeeded = false;
        }
    }
    Intf<IFolder> parent = aEntry->GetParentFolder();
    const std::string progressName = (parent ? parent->GetPath("/") : std::string()) + "/" + fileName;
    ++FFilesTotal;
    if (succeeded) {
        ++FFilesExported;
        FExported.push_back({progressName, Intf<IObjectEntry>(aEntry)});
    } else {
        ++FFilesFailed;
    }
    doProgress(progressName, succeeded, reason);
}

bool TObjectBatchExporter::GetAllowDeletion() {
    bool allowed = FIgnoreDBPolicyAllowDeletion;
    if (!allowed) allowed = TBatchExporter::GetAllowDeletion();
    else NeedPersistenceMgr();
    if (!allowed) return false;
    Intf<BaseRuntime::IQALoginContext> context = FPersistenceMgr ? FPersistenceMgr->GetLoginContext() : nullptr;
    return !context || context->CheckPermission("Object Rights", "All Objects", "Delete");
}

void TObjectBatchExporter::RemoveEmptyFolders(IFolder* folder) {
    for (std::int32_t i = folder->GetEntryCount() - 1; i >= 0; --i)
        if (Intf<ISubFolderEntry> sub = Rtl::Supports<ISubFolderEntry>(folder->GetEntries(i)))
            RemoveEmptyFolders(sub->GetFolder().get());
    if (folder->GetSubFolderCount() == 0 && folder->GetObjectCount() == 0)
        if (Intf<IFolder> parent = folder->GetParentFolder()) parent->DeleteSubFolder(folder, false);
}

void TObjectBatchExporter::AfterExport(TExporterFolderVisitor* aVisitor, bool aSucceeded) {
    TBatchExporter::AfterExport(aVisitor, aSucceeded);
    if (!aSucceeded || !FDeleteAfterExport) {
        FExported.clear();
        return;
    }
    Intf<ISecurityMgr> security = Rtl::As<ISecurityMgr>(NeedPersistenceMgr());
    const bool disabled = FIgnoreDBPolicyAllowDeletion;
    if (disabled) security->DisableSecurity();
    try {
        Intf<IEMUserList> users = security->GetUsers();
        if (GetAllowDeletion()) {
            for (const TExportedEntity& exported : FExported) {
                std::string status = "Deleted";
                Intf<IBasePersistenceCapable> proxy = ProxyOf(exported.Entry.get());
                const std::int32_t user = users && proxy ? users->IndexOfUID(proxy->GetOwnerId()) : -1;
                if (user >= 0 && users->GetUsers(user)->GetHidden()) {
                    status = "Protected";
                } else {
                    try {
                        exported.Entry->GetParentFolder()->DeleteEntry(exported.Entry.get());
                    } catch (const std::exception& e) {
                        status = "Error: " + MessageOf(e);
                    }
                }
                doProgress(exported.ProgressName, true, status);
            }
            if (FDeleteEmptyFolders && FBaseFolder) RemoveEmptyFolders(FBaseFolder.get());
        }
    } catch (...) {
        FExported.clear();
        if (disabled) security->EnableSecurity();
        throw;
    }
    FExported.clear();
    if (disabled) security->EnableSecurity();
}

const Rtl::TClassAliasRegistrar RegisterBatchExport(TObjectBatchExporter::StaticClass(), "BatchExport");

} // namespace BaseModel
