/*
 * Gives service tests a controller whose parts they fill in themselves. TestNelko puts TTestNelko
 * in place as the controller class and returns the process's one instance; a test sets its public
 * fields, and the services then reach the same objects through the INelko getters. Configuration
 * paths are walked folder by folder through in-memory trees, and error reports end up in a list
 * that the test reads afterwards. Calls outside this range either do nothing or raise through
 * Unsupported. As the controller outlives a single test, its Reset has to be called between tests.
 */
#pragma once
// Stand-ins for the parts of the framework that the service tests lean on but that are not theirs: the controller
// (what Nelko() returns), a configuration with folders of name=value lines, an error handler that records what it
// is told, and a variable table. They do what the services under test ask of them and nothing more.

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intPublisher.h"
#include "foundation/framework/services/intService.h"
#include "platform/rtl/Forms.h" // TApplication::ExceptionMessage

#include <string>
#include <utility>
#include <vector>

namespace FrameworkFakes {

using namespace BaseRuntime;

// Being noreturn, it lets overrides with a result consist of this call alone. The method name in
// the message shows which call a test ran into, as in "not supported by the fake: Assign".
[[noreturn]] inline void Unsupported(const char* what) {
    throw Rtl::Exception(std::string("not supported by the fake: ") + what);
}

// Keeps values and subfolders in the order they were added. Names are compared with SameText, so
// case does not matter, and where a name occurs twice the lookups take the first. A folder knows
// its children but not its parent or owner, so the references run downwards and form no cycle.
class TFakeFolder : public Rtl::TInterfacedObject, public IVodConfigFolder {
    TN_CLASS(TFakeFolder, Rtl::TInterfacedObject, IVodConfigFolder)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TFakeFolder(std::string name = {}) : FName(std::move(name)) {}

    std::vector<std::pair<std::string, std::string>> Values;
    // These references keep the subfolders alive; a plain pointer to a subfolder is good for as
    // long as its entry stays here.
    std::vector<Rtl::Intf<IVodConfigFolder>> Folders;

    // Does not look for a folder of the same name. The folder must not be null, because
    // IndexOfFolderName asks every entry up to the match for its name.
    Rtl::Intf<IVodConfigFolder> AddFolder(IVodConfigFolder* folder) override {
        Folders.emplace_back(folder);
        return Rtl::Intf<IVodConfigFolder>(folder);
    }
    // Appends even when the name is already there, in line with dupAccept from GetDuplicates; the
    // by-name methods go on using the earlier entry. SetValueByName is the one that replaces.
    int AddValue(const std::string& name, const std::string& value) override {
        Values.emplace_back(name, value);
        return static_cast<int>(Values.size()) - 1;
    }
    void Assign(IVodConfigFolder*) override { Unsupported("Assign"); }
    void Clear() override {
        Values.clear();
        Folders.clear();
    }
    // Makes a new folder on each call, even for a name already in use. ForceFolderPath and
    // TFakeConfiguration::GetFolder therefore look the name up first.
    Rtl::Intf<IVodConfigFolder> CreateFolder(const std::string& name) override {
        Rtl::Intf<IVodConfigFolder> f(static_cast<IVodConfigFolder*>(Rtl::New<TFakeFolder>(name)));
        return AddFolder(f.get());
    }
    // The default stands in for an absent name, not for an empty value: a value stored as "" comes
    // back as "".
    std::string DefaultValueByName(const std::string& name, const std::string& d) override {
        return IndexOfValueName(name) < 0 ? d : GetValueByName(name);
    }
    // Finds the folder by identity, not by name, and does nothing when it is not a direct child.
    void DeleteFolder(IVodConfigFolder* folder) override {
        for (auto it = Folders.begin(); it != Folders.end(); ++it)
            if (it->get() == folder) {
                // The erase makes the iterator invalid, so the loop has to be left at once. It may
                // also free the folder, if this was the last reference.
                Folders.erase(it);
                return;
            }
    }
    // The index must lie between 0 and GetValueCount() - 1. Later values move down by one, so a
    // loop that deletes several should run from the end.
    void DeleteValue(int index) override { Values.erase(Values.begin() + index); }
    void Finalize() override {}
    bool FolderPathExists(const std::string&) override { Unsupported("FolderPathExists"); }
    // Folder names separated by "\\" or "/", made where missing.
    Rtl::Intf<IVodConfigFolder> ForceFolderPath(const std::string& path) override {
        // The walk begins at this folder, so an empty path returns the folder itself.
        Rtl::Intf<IVodConfigFolder> folder(static_cast<IVodConfigFolder*>(this));
        std::size_t start = 0;
        while (start < path.size()) {
            std::size_t end = path.find_first_of("\\/", start);
            // With no separator left, the last name runs to the end of the path. Without this, end
            // + 1 would wrap round to 0 and the walk would start again for ever.
            if (end == std::string::npos) end = path.size();
            const std::string name = path.substr(start, end - start);
            // Empty names between, before or after separators are skipped: "A\B//C" leads to A, B
            // and C, the same as "A/B/C".
            if (!name.empty()) {
                Rtl::Intf<IVodConfigFolder> next = folder->GetFolderByName(name);
                folder = next ? next : folder->CreateFolder(name);
            }
            start = end + 1;
        }
        return folder;
    }
    int IndexOfFolder(IVodConfigFolder*) override { Unsupported("IndexOfFolder"); }
    int IndexOfFolderName(const std::string& name) override {
        for (std::size_t i = 0; i < Folders.size(); ++i)
            if (Rtl::SameText(Folders[i]->GetName(), name)) return static_cast<int>(i);
        return -1;
    }
    int IndexOfValueName(const std::string& name) override {
        for (std::size_t i = 0; i < Values.size(); ++i)
            if (Rtl::SameText(Values[i].first, name)) return static_cast<int>(i);
        return -1;
    }
    Rtl::Intf<IVodConfigFolder> InsertFolder(IVodConfigFolder*, int) override { Unsupported("InsertFolder"); }
    int InsertValue(const std::string&, const std::string&, int) override { Unsupported("InsertValue"); }
    void LoadFromStrings(Rtl::TStrings*) override { Unsupported("LoadFromStrings"); }
    void RemoveFolder(IVodConfigFolder*) override { Unsupported("RemoveFolder"); }
    void RemoveFolderAt(int) override { Unsupported("RemoveFolderAt"); }
    // Kept in memory: saving writes nothing.
    int Saves = 0;
    // Counts the calls so that a test can check whether this folder was saved.
    // TFakeTree::SaveFolder does not add to it.
    void Save() override { ++Saves; }
    void SaveToStrings(Rtl::TStrings*) override { Unsupported("SaveToStrings"); }
    Rtl::Intf<IVodConfigFolder> GetActiveSubFolder() override { Unsupported("GetActiveSubFolder"); }
    void SetActiveSubFolder(IVodConfigFolder*) override { Unsupported("SetActiveSubFolder"); }
    std::string GetComment() override { return {}; }
    void SetComment(const std::string&) override { Unsupported("SetComment"); }
    std::string GetCommentByName(const std::string&) override { return {}; }
    void SetCommentByName(const std::string&, const std::string&) override { Unsupported("SetCommentByName"); }
    std::string GetComments(int) override { return {}; }
    Rtl::TDuplicates GetDuplicates() override { return Rtl::dupAccept; }
    void SetComments(int, const std::string&) override { Unsupported("SetComments"); }
    // A null result is how the path walks here and in TFakeConfiguration tell that a folder still
    // has to be made.
    Rtl::Intf<IVodConfigFolder> GetFolderByName(const std::string& name) override {
        int i = IndexOfFolderName(name);
        return i < 0 ? Rtl::Intf<IVodConfigFolder>() : Folders[static_cast<std::size_t>(i)];
    }
    int GetFolderCount() override { return static_cast<int>(Folders.size()); }
    // With no parent known, the path is just the folder's own name, even for a nested folder.
    std::string GetFolderPath() override { return FName; }
    void SetFolderPath(const std::string&) override { Unsupported("SetFolderPath"); }
    // A negative index turns into a huge unsigned number, so at() raises std::out_of_range for it
    // as well as for one past the end. The indexed value getters work the same way.
    Rtl::Intf<IVodConfigFolder> GetFolders(int index) override { return Folders.at(static_cast<std::size_t>(index)); }
    std::string GetName() override { return FName; }
    std::string GetOrphanComment() override { return {}; }
    void SetName(const std::string& value) override { FName = value; }
    Rtl::Intf<IVodConfiguration> GetOwner() override { return {}; }
    // The owner and the parent are accepted but not kept; GetOwner and GetParent go on answering
    // null.
    void SetOwner(IVodConfiguration*) override {}
    Rtl::Intf<IVodConfigFolder> GetParent() override { return {}; }
    void SetParent(IVodConfigFolder*) override {}
    // An absent name and an empty value both give ""; IndexOfValueName tells them apart.
    std::string GetValueByName(const std::string& name) override {
        int i = IndexOfValueName(name);
        return i < 0 ? std::string() : Values[static_cast<std::size_t>(i)].second;
    }
    std::string GetValueByPath(const std::string&) override { Unsupported("GetValueByPath"); }
    // Changes the first entry of that name, which keeps its place and the spelling it was added
    // with. With "Port" stored, setting "PORT" to 81 leaves one entry, "Port=81".
    void SetValueByName(const std::string& name, const std::string& value) override {
        int i = IndexOfValueName(name);
        if (i < 0)
            AddValue(name, value);
        else
            Values[static_cast<std::size_t>(i)].second = value;
    }
    int GetValueCount() override { return static_cast<int>(Values.size()); }
    std::string GetValueNames(int index) override { return Values.at(static_cast<std::size_t>(index)).first; }
    std::string GetValueItems(int index) override { return GetValueNames(index) + "=" + GetValues(index); }
    void SetValueNames(int, const std::string&) override { Unsupported("SetValueNames"); }
    std::string GetValues(int index) override { return Values.at(static_cast<std::size_t>(index)).second; }
    void SetDuplicates(Rtl::TDuplicates) override {}
    void SetOrphanComment(const std::string&) override {}
    void SetValueByPath(const std::string&, const std::string&) override { Unsupported("SetValueByPath"); }
    void SetValueItems(int, const std::string&) override { Unsupported("SetValueItems"); }
    void SetValues(int index, const std::string& value) override { Values.at(static_cast<std::size_t>(index)).second = value; }

private:
    std::string FName;
};

// A configuration that is no more than its root folder. Update brackets and change notices are
// accepted without effect, while loading, importing and moving raise.
class TFakeTree : public Rtl::TInterfacedObject, public IVodConfiguration {
    TN_CLASS(TFakeTree, Rtl::TInterfacedObject, IVodConfiguration)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Must stay a TFakeFolder: RootFolder casts it down without a check, and so do the root
    // getters of TFakeConfiguration.
    Rtl::Intf<IVodConfigFolder> Root{static_cast<IVodConfigFolder*>(Rtl::New<TFakeFolder>("Root"))};
    TFakeFolder* RootFolder() { return static_cast<TFakeFolder*>(Root.get()); }

    void Assign(IVodConfiguration*) override { Unsupported("Assign"); }
    void BeginUpdate() override {}
    void Changed(IVodConfigFolder*) override {}
    // Empties the root but keeps the folder object, so pointers already taken from RootFolder
    // remain usable.
    void Clear() override { RootFolder()->Clear(); }
    void EndUpdate() override {}
    void Finalize() override {}
    void ImportIniFile(const std::string&) override { Unsupported("ImportIniFile"); }
    void ImportRegistry(std::uint32_t, const std::string&) override { Unsupported("ImportRegistry"); }
    void LoadFromFile(const std::string&) override { Unsupported("LoadFromFile"); }
    void LoadFromStream(Rtl::TStream*) override { Unsupported("LoadFromStream"); }
    void LoadFromStrings(Rtl::TStrings*) override { Unsupported("LoadFromStrings"); }
    void MoveFolder(IVodConfigFolder*, IVodConfigFolder*, int) override { Unsupported("MoveFolder"); }
    void MoveValue(IVodConfigFolder*, IVodConfigFolder*, int, int) override { Unsupported("MoveValue"); }
    void SaveFolder(IVodConfigFolder*) override {}
    void SaveToFile(const std::string&) override { Unsupported("SaveToFile"); }
    void SaveToStream(Rtl::TStream*) override { Unsupported("SaveToStream"); }
    void SaveToStrings(Rtl::TStrings*) override { Unsupported("SaveToStrings"); }
    bool GetChangeNotificationDisabled() override { return false; }
    void SetChangeNotificationDisabled(bool) override {}
    TIntfNotifyEvent GetOnChanged() override { return {}; }
    // The event is dropped, so code under test that waits for a change notice from this tree never
    // gets one.
    void SetOnChanged(TIntfNotifyEvent) override {}
    std::string GetPathDelimiter() override { return "\\"; }
    void SetPathDelimiter(const std::string&) override {}
    Rtl::Intf<IVodConfigFolder> GetRoot() override { return Root; }
    bool GetSaveReadOnlyFiles() override { return false; }
    void SetSaveReadOnlyFiles(bool) override {}
};

// Folders by paths from the root ("A\B", a leading delimiter allowed).
class TFakeConfiguration : public Rtl::TInterfacedObject, public INelkoConfiguration {
    TN_CLASS(TFakeConfiguration, Rtl::TInterfacedObject, INelkoConfiguration)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The tree that FindFolder, GetFolder and Folder walk. The Test tree is not searched by path;
    // it is handed out whole by GetUnitTestConfig.
    Rtl::Intf<IVodConfiguration> Shared{static_cast<IVodConfiguration*>(Rtl::New<TFakeTree>())};
    Rtl::Intf<IVodConfiguration> Test{static_cast<IVodConfiguration*>(Rtl::New<TFakeTree>())};
    // Set to false to let GetUnitTestConfig answer null, as if there were no test configuration.
    bool HasTestConfig = true;

    // The reference from GetRoot ends with this expression; the pointer stays good because the
    // tree itself holds its root. The caller does not own it.
    TFakeFolder* SharedRoot() { return static_cast<TFakeFolder*>(Shared->GetRoot().get()); }
    TFakeFolder* TestRoot() { return static_cast<TFakeFolder*>(Test->GetRoot().get()); }
    // The folder at the path in the shared tree, made when missing.
    TFakeFolder* Folder(const std::string& path) { return static_cast<TFakeFolder*>(FindFolder(path, true).get()); }

    std::string GetFilename() override { return {}; }
    std::string GetPathDelimiter() override { return "\\"; }
    // Same walk as GetFolder, but a folder that is not there raises EQblConfiguration instead of
    // giving null. With create set, that case does not arise.
    Rtl::Intf<IVodConfigFolder> FindFolder(const std::string& path, bool create) override {
        Rtl::Intf<IVodConfigFolder> f = GetFolder(path, create);
        if (!f) throw EQblConfiguration("Invalid path: " + path);
        return f;
    }
    // Walks the path from the shared root, cutting one name off the front at each step. An empty
    // path or "\" gives the root. Just the backslash separates here, unlike in ForceFolderPath, so
    // "A/B" is a single folder name.
    Rtl::Intf<IVodConfigFolder> GetFolder(const std::string& path, bool create) override {
        Rtl::Intf<IVodConfigFolder> f = Shared->GetRoot();
        std::string rest = path;
        while (!rest.empty()) {
            std::size_t d = rest.find('\\');
            std::string seg = rest.substr(0, d);
            // The last name has to empty the rest explicitly: d + 1 would wrap to 0 and leave the
            // same text to be read again without end.
            rest = d == std::string::npos ? std::string() : rest.substr(d + 1);
            // Lets a leading delimiter through: "\A\B" first yields an empty name, then A, then B.
            if (seg.empty()) continue;
            Rtl::Intf<IVodConfigFolder> next = f->GetFolderByName(seg);
            if (!next && create) next = f->CreateFolder(seg);
            // Without create the walk stops at the first unknown name and has changed nothing.
            if (!next) return {};
            f = next;
        }
        return f;
    }
    Rtl::Intf<IVodConfiguration> GetUnitTestConfig() override { return HasTestConfig ? Test : Rtl::Intf<IVodConfiguration>(); }
    void Open() override {}
    void Save() override {}
    void SetFilename(const std::string&) override {}
    // Ignored, so GetPathDelimiter and the path walk keep agreeing on the backslash.
    void SetPathDelimiter(const std::string&) override {}
};

// Appends errors and exceptions to Reports in the order of the calls. Lock and Unlock do nothing
// and the list has no guard of its own, so reports must not come from several threads at once.
class TFakeErrorHandler : public Rtl::TInterfacedObject, public IErrorHandler {
    TN_CLASS(TFakeErrorHandler, Rtl::TInterfacedObject, IErrorHandler)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Filled by position in the reporting methods below, so a new field belongs at the end with a
    // default; Silent keeps its false where a method leaves it out.
    struct TReport {
        std::uint32_t ErrorNo;
        TNelkoExceptionSeverity Severity;
        std::string Message;
        bool Silent = false; // logged only: no dialog
    };
    std::vector<TReport> Reports;

    bool GetBeepOnNextException() override { return false; }
    // The event log's contract is not declared here; nothing the tests run asks for it.
    Rtl::Intf<INelkoEventLog> GetEventLog() override { Unsupported("GetEventLog"); }
    bool GetIncludeErrorNumber() override { return false; }
    // The switches have fixed answers and their setters do nothing, so code that turns one on and
    // reads it back sees the old answer. None of them affects what is recorded.
    bool GetLogNelkoES_Info() override { return true; }
    bool GetRemapAccessViolations() override { return true; }
    bool GetSuppressDialog() override { return true; }
    bool GetSuppressLogging() override { return false; }
    void SetIncludeErrorNumber(bool) override {}
    void SetLogNelkoES_Info(bool) override {}
    void SetBeepOnNextException(bool) override {}
    void SetRemapAccessViolations(bool) override {}
    void SetSuppressDialog(bool) override {}
    void SetSuppressLogging(bool) override {}
    // The last number of the call is not recorded, so a test cannot check it; this is true of the
    // other reporting methods too.
    void ErrorOccured(std::uint32_t no, TNelkoExceptionSeverity sev, const std::string& msg, std::uint32_t) override {
        Reports.push_back({no, sev, msg});
    }
    // Keeps the exception's text, not the exception, so a test can compare the message but not the
    // type.
    void ExceptionOccured(std::uint32_t no, TNelkoExceptionSeverity sev, std::exception_ptr e, std::uint32_t) override {
        Reports.push_back({no, sev, Rtl::TApplication::ExceptionMessage(e)});
    }
    void Lock() override {}
    void SaveCurrentExceptionInfo() override {}
    void SilentError(std::uint32_t no, TNelkoExceptionSeverity sev, const std::string& msg, std::uint32_t) override {
        Reports.push_back({no, sev, msg, true});
    }
    void SilentException(std::uint32_t no, TNelkoExceptionSeverity sev, std::exception_ptr e, std::uint32_t) override {
        Reports.push_back({no, sev, Rtl::TApplication::ExceptionMessage(e), true});
    }
    // Callers that give no number are filed under 1948 with severity NelkoES_Unknown, then take
    // the same path as the other overload, so the report is marked silent.
    void SilentException(std::exception_ptr e, std::uint32_t t) override { SilentException(1948, NelkoES_Unknown, e, t); }
    Rtl::Intf<IErrorTransaction> StartNormalTransaction(const std::string&) override { Unsupported("transactions"); }
    void StartCustomTransaction(IErrorTransaction*) override { Unsupported("transactions"); }
    void StopTransaction(IErrorTransaction*) override { Unsupported("transactions"); }
    void Unlock() override {}
};

// "$(" name ")" references replaced by the values; unknown names by nothing.
class TFakeEnvVariables : public Rtl::TInterfacedObject, public IEnvVariables {
    TN_CLASS(TFakeEnvVariables, Rtl::TInterfacedObject, IEnvVariables)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // Searched from the front by GetValue, without regard to case.
    std::vector<std::pair<std::string, std::string>> Vars;

    // With X set to 1, "a$(X)b" has its opening at 1 and its bracket at 4; the name is the one
    // character from 3, and reading goes on at 5, which gives "a1b". An inserted value is not
    // searched again, so a "$(" inside it stays as text.
    std::string Expand(const std::string& text) override {
        std::string out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t open = text.find("$(", pos);
            if (open == std::string::npos) {
                // No further reference: the remaining text is taken over as it is.
                out += text.substr(pos);
                break;
            }
            out += text.substr(pos, open - pos);
            std::size_t close = text.find(')', open + 2);
            // An opening without a closing bracket ends the work, and the result is what was
            // gathered before it: "ab$(X" gives "ab".
            if (close == std::string::npos) break;
            out += GetValue(text.substr(open + 2, close - open - 2));
            pos = close + 1;
        }
        return out;
    }
    std::string GetName(int index) override { return Vars.at(static_cast<std::size_t>(index)).first; }
    std::string GetValue(const std::string& name) override {
        for (auto& v : Vars)
            if (Rtl::SameText(v.first, name)) return v.second;
        return {};
    }
    std::string GetValueByIndex(int index) override { return Vars.at(static_cast<std::size_t>(index)).second; }
    void SetValue(const std::string& name, const std::string& value) override { Vars.emplace_back(name, value); }
};

// The controller as the services see it: state, service manager, configuration, error handler, variables, and
// the publisher found among the loaded services.
class TTestNelko : public TNelkoIntfRoot, public INelko {
    TN_CLASS(TTestNelko, TNelkoIntfRoot, INelko)
    TN_FORWARD_IINTERFACE(TNelkoIntfRoot)
public:
    // Set directly by the test. Startup, Shutdown and RequestShutdown leave it alone, so a test of
    // behaviour in another state has to assign that state itself.
    TControllerState State = ctrlsStarting;
    // While this is null, GetPublisher, GetPublisher1 and GetQAAS answer null as well.
    Rtl::Intf<IServiceManager> Manager;
    Rtl::Intf<INelkoConfiguration> Configuration;
    Rtl::Intf<IErrorHandler> ErrorHandler;
    Rtl::Intf<IEnvVariables> Variables;
    // The application event log; a test that reads it sets one.
    Rtl::Intf<INelkoEventLog> EventLog;
    // The program's automation server (not owned); a test that needs one sets it.
    Rtl::TObject* ComServer = nullptr;
    int ConfigurationReleases = 0;

    // Everything back to a fresh start.
    void Reset() {
        // Every field of the class needs its line here. The controller is shared by the whole
        // process, and a value left over would reach the next test.
        State = ctrlsStarting;
        // Dropped before the rest, so services that go with their manager can still reach the
        // configuration and the error handler through the controller.
        Manager = nullptr;
        Configuration = nullptr;
        ErrorHandler = nullptr;
        Variables = nullptr;
        EventLog = nullptr;
        ComServer = nullptr;
        ConfigurationReleases = 0;
    }

    TNelkoNotifyEvent GetBeforeLoadServices() override { return {}; }
    Rtl::TObject* GetComServer() override { return ComServer; }
    Rtl::Intf<INelkoConfiguration> GetConfiguration() override { return Configuration; }
    // Contracts of other parts of the framework, which nothing the tests run asks for.
    Rtl::Intf<IContentProvider> GetContentProvider() override { Unsupported("GetContentProvider"); }
    TControllerState GetState() override { return State; }
    Rtl::Intf<IDatabaseManager> GetDatabaseManager() override { Unsupported("GetDatabaseManager"); }
    Rtl::Intf<IEnvVariables> GetEnvVariables() override { return Variables; }
    Rtl::Intf<IErrorHandler> GetErrorHandler() override { return ErrorHandler; }
    std::uintptr_t GetHandle() override { return 0; }
    std::string GetName() override { return "Nelko"; }
    TControllerStateChangeEvent GetOnStateChange() override { return {}; }
    Rtl::Intf<IPublisher> GetPublisher() override {
        // Asked anew at each call, with nothing stored here, so the answer follows what the
        // manager holds at that moment. A service that lacks the interface gives null.
        return Manager ? Rtl::Supports<IPublisher>(Manager->GetService(IPublisher::IID)) : Rtl::Intf<IPublisher>();
    }
    Rtl::Intf<IPublisher1> GetPublisher1() override {
        return Manager ? Rtl::Supports<IPublisher1>(Manager->GetService(IPublisher1::IID)) : Rtl::Intf<IPublisher1>();
    }
    Rtl::Intf<IQAAS> GetQAAS() override {
        return Manager ? Rtl::Supports<IQAAS>(Manager->GetService(IQAAS::IID)) : Rtl::Intf<IQAAS>();
    }
    Rtl::Intf<INelkoEventLog> GetEventLog() override {
        // Raises where the getters for configuration, variables and error handler would give null,
        // so a test that needs the log without having set one fails with a clear message.
        if (!EventLog) Unsupported("GetEventLog");
        return EventLog;
    }
    Rtl::Intf<IServiceManager> GetServiceManager() override { return Manager; }
    bool GetUnloadOnShutdown() override { return true; }
    bool GetUseConfigurationFile() override { return true; }
    std::string GetUsername() override { return {}; }
    void RequestShutdown() override {}
    void ReleaseConfiguration() override {
        // Counts every call, even when there is no configuration to let go. From here on
        // GetConfiguration answers null until a test sets a new one; others that hold a reference
        // keep theirs.
        ++ConfigurationReleases;
        Configuration = nullptr;
    }
    void SetBeforeLoadServices(TNelkoNotifyEvent) override {}
    // Unlike the setters around it, this one takes effect. Just the pointer is kept, so the object
    // has to outlive its use here or be taken out again.
    void SetComServer(Rtl::TObject* value) override { ComServer = value; }
    void SetOnStateChange(TControllerStateChangeEvent) override {}
    void SetUnloadOnShutdown(bool) override {}
    void SetUseConfigurationFile(bool) override {}
    void SetUsername(const std::string&) override {}
    void Shutdown() override {}
    void Startup(const std::string&, const std::string&, bool, INelkoSplashScreen*, const std::string&,
                 Rtl::TObject*) override {}
};

// The process-wide controller of the tests (Nelko() creates it on first use).
// Linking the framework installs its own controller class; these tests put the stand-in in its place before the
// process's first call of Nelko().
inline TTestNelko& TestNelko() {
    // A static local is set up once, so the class is assigned on the first call and not again. It
    // has to come before the call of Nelko() below, which creates the controller from NelkoClass.
    static const bool installed = (NelkoClass = &TTestNelko::StaticClass(), true);
    (void)installed;
    // Goes from the interface back to the object behind it, because the tests need the public
    // fields, which INelko does not offer.
    auto* nelko = dynamic_cast<TTestNelko*>(Rtl::Supports<INelkoIntfRoot>(Nelko())->AsObject());
    // Reached with null when something called Nelko() before the first TestNelko(): the controller
    // then already exists with the framework's own class, and changing NelkoClass no longer helps.
    if (!nelko) throw Rtl::Exception("The controller of this process is not the test controller");
    return *nelko;
}

} // namespace FrameworkFakes
