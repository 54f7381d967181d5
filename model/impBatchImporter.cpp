/*
 * Walks a directory tree once per file name pattern and stores the objects read from each matching
 * file under a target folder, rebuilding sub-directories as sub-folders. Execute sets up the state
 * of the run, FileFound picks the folder for one file, and Import reads, converts, validates and
 * stores the objects in it. A file that fails is reported through doProgress and the walk goes on.
 * Exceptions reported to the publisher meanwhile reach the file's message through a handler that
 * Import installs while it works.
 */
#include "model/impBatchImporter.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModel.h"
#include "model/intObjectConversionManager.h"
#include "persistence/intZDPersistence.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace BaseModel {

using Rtl::Intf;
namespace fs = std::filesystem;

namespace {

std::string ImportMessageOf(const std::exception& e) {
    if (auto* n = dynamic_cast<const BaseRuntime::ENelkoException*>(&e)) return n->Message();
    if (auto* r = dynamic_cast<const Rtl::Exception*>(&e)) return r->Message();
    return e.what();
}

std::string ImportMessageOf(const std::exception_ptr& p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return ImportMessageOf(e);
    } catch (...) {
        return "Unknown exception";
    }
}

bool IsHidden(const fs::path& p) { return !p.filename().empty() && p.filename().string()[0] == '.'; }

// The closing slash makes the prefix test in FileFound stop at whole directory names: "/data/" is
// a prefix of "/data/a/" but not of "/database/". An empty path becomes "/".
std::string ImportDirWithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

} // namespace

void TEMBatchImporter::AfterConstruction() {
    TEMBatchProcessor::AfterConstruction();
    FVersionDescription = "ATF Batch Import Service";
}

// Keeps a reported exception as one more line for the file's message. This does not make Import
// return false, and while FErrorTexts is null the text is dropped.
void TEMBatchImporter::handleImportException(const std::exception_ptr& e) {
    if (FErrorTexts) FErrorTexts->push_back(ImportMessageOf(e));
}

// A name can be taken without an entry in this folder, because the persistence manager may refuse
// it for the category. Without a manager the folder alone decides.
bool TEMBatchImporter::NameTaken(BaseStore::IFolder* folder, const std::string& name, const std::string& category) {
    if (folder->GetEntryByName(name)) return true;
    Intf<BaseStore::IPersistenceMgr> mgr = NeedPersistenceMgr();
    return mgr && !mgr->NameOK(name, category);
}

bool TEMBatchImporter::Import(const std::string& aFileName, BaseStore::IFolder* aFolder, std::string& aMessage,
                              TDuplicateFlag aDuplicates, Intf<BaseRuntime::IQblInterfaceList>& aObjects) {
    if (!aObjects) aObjects = Intf<BaseRuntime::IQblInterfaceList>(Rtl::New<BaseRuntime::TQblInterfaceList>());
    std::vector<std::string> errors;
    bool result = true;
    Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher();
    BaseRuntime::TReportedExceptionEvent saved;
    bool replaced = false;
    try {
        Intf<BaseRuntime::IImpExpRegistry> registry = GetRegistry();
        if (!registry) throw EEMException("No import/export registry is loaded.", 1000, BaseRuntime::NelkoES_Warning);
        Intf<BaseRuntime::IQblInterfaceList> read = registry->ImportFileMulti(aFileName);
        if (!read || read->GetCount() == 0) {
            aMessage = "No files to import.";
            return false;
        }
        aMessage.clear();
        // From here on there is state to undo at the end: FErrorTexts points at a local vector,
        // and the publisher's former handler waits in saved. The return above comes before both.
        FErrorTexts = &errors;
        if (publisher) {
            saved = publisher->GetOnReportedException();
            publisher->SetOnReportedException(
                BaseRuntime::TReportedExceptionEvent::Bind<&TEMBatchImporter::handleImportException>(this));
            replaced = true;
        }
        for (std::int32_t i = 0; i < read->GetCount() && result; ++i) {
            Intf<Rtl::IInterface> object = read->GetInterfaces(i);
            Intf<BaseStore::IEMPersistent> persistent = object ? Rtl::Supports<BaseStore::IEMPersistent>(object) : nullptr;
            if (!persistent || persistent->GetIsPersistent()) continue;
            Intf<BaseRuntime::IObjectClass> objectClass = persistent->GetObjectClass();
            const std::string category = objectClass ? objectClass->GetCategory() : std::string();
            const std::string name = persistent->GetName();
            bool add = true;
            // The entry this object replaces: removed only right before the object is stored, so that nothing is
            // lost when conversion, validation or storing stops the object.
            Intf<BaseStore::IFolderEntry> toReplace;
            if (NameTaken(aFolder, name, category)) {
                if (aDuplicates == dfReplace) {
                    if (OKtoReplace(name)) {
                        // Stays null when only the persistence manager refused the name; there is
                        // then no entry to delete later.
                        toReplace = aFolder->GetEntryByName(name);
                    } else {
                        // A refusal ends the loop for the whole file: objects stored before it
                        // stay in the folder, and those after it are not looked at.
                        result = false;
                        errors.push_back("User chose not to overwrite.");
                        add = false;
                    }
                } else if (aDuplicates == dfRename) {
                    persistent->SetName(aFolder->CreateUniqueEntryName(name, category));
                }
            }
            if (result && FConvert) {
                Intf<IObjectConversionManager> conversion = ConversionManager();
                if (conversion->IsConversionNeeded(object.get())) {
                    Intf<Rtl::IInterface> converted;
                    conversion->RequestConversion(object.get(), converted);
                    object = converted;
                    persistent = object ? Rtl::Supports<BaseStore::IEMPersistent>(object) : nullptr;
                    if (!persistent) result = false;
                }
            }
            if (result) {
                auto messages = Rtl::NewOwned<Rtl::TStringList>();
                result = persistent->ValidateConsistency(messages.get());
                for (int m = 0; m < messages->Count(); ++m) errors.push_back(messages->Strings(m));
            }
            if (result) {
                // Asked again because renaming or conversion may have changed the name since the
                // first test. With dfIgnore a clashing object is not stored but handed to the
                // caller in aObjects, and the import still counts as successful.
                const bool clash = NameTaken(aFolder, persistent->GetName(), category);
                if (clash && aDuplicates == dfIgnore) {
                    aObjects->AddInterface(object.get());
                } else if (add) {
                    if (toReplace) aFolder->DeleteEntry(toReplace.get());
                    aFolder->AddEntry(object.get(), "Imported");
                }
            }
        }
        std::string joined;
        for (const auto& line : errors) joined += (joined.empty() ? "" : "\r\n") + line;
        // Validation messages and reported exceptions are passed on even when result is true, so a
        // filled aMessage does not by itself mean failure.
        if (!errors.empty()) aMessage = joined;
    } catch (const std::exception& e) {
        aMessage = ImportMessageOf(e);
        result = false;
    }
    if (replaced) publisher->SetOnReportedException(saved);
    FErrorTexts = nullptr;
    return result;
}

void TEMBatchImporter::FileFound(const std::string& file) {
    std::string message;
    bool ok = false;
    Intf<BaseStore::IFolder> folder = FTargetFolder;
    try {
        // With base "/data/" the file "/data/a/b/x.dat" gives directory "/data/a/b/" and relative
        // "a/b", which ForceFolder turns into the folder to use. A file directly in the base
        // leaves relative empty and goes into FTargetFolder itself.
        const std::string directory = ImportDirWithSlash(fs::path(file).parent_path().string());
        if (directory.size() >= FBaseDirectory.size() && directory.compare(0, FBaseDirectory.size(), FBaseDirectory) == 0) {
            std::string relative = directory.substr(FBaseDirectory.size());
            while (!relative.empty() && relative.back() == '/') relative.pop_back();
            if (!relative.empty()) folder = FTargetFolder->ForceFolder(relative, "/", "");
        }
        ok = Import(file, folder.get(), message, FDuplicates, FUnsaved);
    } catch (const std::exception& e) {
        message = ImportMessageOf(e);
        ok = false;
    }
    doProgress(file, ok, message);
    // A user interface gets to run here, and so to call Terminate.
    Core::processPending();
}

void TEMBatchImporter::Execute(const std::string& aDirectory, const std::vector<std::string>& aPatterns,
                               BaseStore::IFolder* aFolder, bool aRecursive, TDuplicateFlag aDuplicates, bool aConvert,
                               Intf<BaseRuntime::IQblInterfaceList>& aObjects) {
    aObjects = nullptr;
    SetActive(true);
    FDuplicates = aDuplicates;
    FTargetFolder = aFolder;
    FBaseDirectory = ImportDirWithSlash(aDirectory);
    FUnsaved = nullptr;
    FConvert = aConvert;
    // Runs on both the normal and the exception path, so the caller gets the unsaved objects
    // collected so far and the folder reference is released. The list is null if no file got as
    // far as Import.
    auto finish = [&] {
        aObjects = FUnsaved;
        FTargetFolder = nullptr;
        FUnsaved = nullptr;
        SetActive(false);
    };
    // Depth first: a directory's sub-directories, then its own files; hidden entries are not found.
    std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& dir, const std::string& pattern) {
        doProcessDirectory(ImportDirWithSlash(dir.string()));
        std::vector<fs::path> dirs, files;
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(dir, ec)) {
            if (IsHidden(item.path())) continue;
            if (item.is_directory(ec)) dirs.push_back(item.path());
            else if (item.is_regular_file(ec)) files.push_back(item.path());
        }
        std::sort(dirs.begin(), dirs.end());
        std::sort(files.begin(), files.end());
        if (aRecursive)
            for (const auto& sub : dirs) {
                // Asked again before each sub-directory and each file, so that a run switched off
                // during FileFound unwinds through all levels of the recursion.
                if (!GetActive()) return;
                walk(sub, pattern);
            }
        for (const auto& file : files) {
            if (!GetActive()) return;
            if (fnmatch(pattern.c_str(), file.filename().c_str(), FNM_CASEFOLD) == 0) FileFound(file.string());
        }
    };
    try {
        // Each pattern walks the tree anew, so a file "x.a" is imported twice for the patterns
        // "*.a" and "x*", and doProcessDirectory is called again for the same directory.
        for (const auto& pattern : aPatterns) {
            if (!GetActive()) break;
            walk(fs::path(aDirectory), pattern);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    doProcessDone();
}

const Rtl::TClassAliasRegistrar RegisterBatchImport(TEMBatchImporter::StaticClass(), "BatchImport");

} // namespace BaseModel
