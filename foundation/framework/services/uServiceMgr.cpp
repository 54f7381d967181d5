#include "foundation/framework/services/uServiceMgr.h"

#include "foundation/base/objects/QblDataList.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Lists.h"

#include <algorithm>

namespace BaseRuntime {

using namespace Rtl;

namespace {

constexpr const char* AnnouncementAuthor = "ServiceManager";
constexpr const char* AnnouncementName = "ART_SVC_ANNOUNCEMENT";

Intf<IInterface> QueryByGUID(IInterface* source, const TGUID& iid) {
    void* p = nullptr;
    if (!source || source->QueryInterface(iid, &p) != S_OK || !p) return {};
    // Every interface derives from IInterface alone, so its pointer is also that of its base interface.
    return Intf<IInterface>::Adopt(static_cast<IInterface*>(p));
}

TStringList* NewNameList(bool sorted) {
    TStringList* list = New<TStringList>();
    list->SetDuplicates(dupIgnore);
    list->SetSorted(sorted);
    return list;
}

// The value names (and, when wanted, name=value lines) of a folder of the test configuration's root.
void FillFromFolder(IVodConfiguration* config, const char* folderName, TStringList* list, bool withValues) {
    list->Clear();
    Intf<IVodConfigFolder> root = config->GetRoot();
    Intf<IVodConfigFolder> folder = root ? root->GetFolderByName(folderName) : Intf<IVodConfigFolder>();
    if (!folder) return;
    for (int i = 0; i < folder->GetValueCount(); ++i) {
        std::string name = folder->GetValueNames(i);
        if (withValues)
            list->Add(name + "=" + folder->GetValues(i));
        else
            list->Add(name);
    }
}

} // namespace

// ---- TTestManager

TTestManager::TTestManager()
    : FIncluded(NewNameList(true)), FExcluded(NewNameList(true)), FTestServices(NewNameList(false)) {}

TTestManager::~TTestManager() = default;

void TTestManager::Initialize(INelkoConfiguration* configuration) {
    if (!configuration) return;
    Intf<IVodConfiguration> test = configuration->GetUnitTestConfig();
    if (!test) return;
    FillFromFolder(test.get(), "Include", FIncluded.get(), false);
    FillFromFolder(test.get(), "Exclude", FExcluded.get(), false);
    FActive = FIncluded->Count() > 0 || FExcluded->Count() > 0;
    FillFromFolder(test.get(), "TestServices", FTestServices.get(), true);
}

bool TTestManager::IsTested(const std::string& name) const {
    bool included = FIncluded->IndexOf(name) >= 0;
    bool excluded = FExcluded->IndexOf(name) >= 0;
    if (FIncluded->Count() > 0 && FExcluded->Count() > 0) return included && !excluded;
    if (FIncluded->Count() > 0) return included;
    if (FExcluded->Count() > 0) return !excluded;
    return true;
}

bool TTestManager::IsTestService(const std::string& name) const { return FTestServices->IndexOfName(name) >= 0; }

// ---- TServiceManager

TServiceManager::TServiceManager() : FTestManager(New<TTestManager>()) {}

TServiceManager::~TServiceManager() {
    try {
        UnloadServices();
    } catch (...) {
        Application()->HandleException(this);
    }
    FEntries.clear();
}

int TServiceManager::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (SameText(FEntries[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

TServiceManager::TEntryRef TServiceManager::Find(const std::string& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : FEntries[static_cast<std::size_t>(i)];
}

void TServiceManager::Remove(const TEntryRef& entry) {
    auto it = std::find(FEntries.begin(), FEntries.end(), entry);
    if (it != FEntries.end()) FEntries.erase(it);
}

std::string TServiceManager::RegisteredName(int index) const {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FEntries[static_cast<std::size_t>(index)]->Name;
}

std::string TServiceManager::RegisteredPackage(int index) const {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FEntries[static_cast<std::size_t>(index)]->PackagePath;
}

int TServiceManager::GetLoadedCount() {
    return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(), [](const TEntryRef& e) { return bool(e->Service); }));
}

Intf<IService> TServiceManager::GetServices(int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) throw Rtl::EListError(Format(Messages::ListIndexError, index));
    return FEntries[static_cast<std::size_t>(index)]->Service;
}

Intf<IService> TServiceManager::GetService(const TGUID& iid) {
    std::vector<TEntryRef> entries = FEntries;
    for (const TEntryRef& e : entries)
        if (e->Service && QueryByGUID(e->Service.get(), iid)) return e->Service;
    return {};
}

Intf<IService> TServiceManager::GetServiceByName(const std::string& name) {
    std::vector<TEntryRef> entries = FEntries;
    for (const TEntryRef& e : entries)
        if (e->Service && SameText(e->Service->GetServiceName(), name)) return e->Service;
    return {};
}

Intf<IQblInterfaceList> TServiceManager::GetServicesList(const TGUID& iid) {
    Intf<IQblInterfaceList> list;
    std::vector<TEntryRef> entries = FEntries;
    for (const TEntryRef& e : entries) {
        if (!e->Service) continue;
        Intf<IInterface> item = QueryByGUID(e->Service.get(), iid);
        if (!item) continue;
        if (!list) {
            auto* created = New<TQblInterfaceList>();
            created->SetStoreAsIUnknown(false); // the list holds the interface asked for
            created->SetDuplicates(dupAccept);
            list = Intf<IQblInterfaceList>(static_cast<IQblInterfaceList*>(created));
        }
        list->AddInterface(item.get());
    }
    return list;
}

Intf<IService> TServiceManager::FindService(const TGUID& iid) {
    Intf<IService> service = GetService(iid);
    if (!service)
        throw EServiceMgrNotFound(NelkoFmt, "Service %s not found.", {GUIDtoStr(iid)}, 1231, NelkoES_Error);
    return service;
}

Intf<IService> TServiceManager::FindServiceByName(const std::string& name) {
    Intf<IService> service = GetServiceByName(name);
    if (!service) throw EServiceMgrNotFound(NelkoFmt, "Service %s not found.", {name}, 1231, NelkoES_Error);
    return service;
}

Intf<IQblInterfaceList> TServiceManager::FindServicesList(const TGUID& iid) {
    Intf<IQblInterfaceList> list = GetServicesList(iid);
    if (!list) throw EServiceMgrNotFound(NelkoFmt, "Service %s not found.", {GUIDtoStr(iid)}, 1231, NelkoES_Error);
    return list;
}

void TServiceManager::RaiseNotLoaded(const std::string& name, const std::string& path, const std::string& original) {
    std::string extra = original.empty() ? std::string() : "\nOriginal error message: \"" + original + "\"";
    throw EServiceMgrNotLoaded(NelkoFmt, "Service \"%s\" not added due to package \"%s\" loading failure.%s",
                               {name, path, extra}, 1234, NelkoES_Error);
}

int TServiceManager::RegisterService(const std::string& name, const std::string& packagePath) {
    TEntryRef entry = Find(name);
    if (!entry) {
        FEntries.push_back(std::make_shared<TEntry>(TEntry{name, packagePath, {}}));
        int index = static_cast<int>(FEntries.size()) - 1;
        // The publisher exists before any other service is created, wherever it stands in the list.
        if (name == "Publisher") LoadService(name);
        return index;
    }
    if (SameText(entry->PackagePath, packagePath)) return IndexOf(name);
    bool wasLoaded = bool(entry->Service);
    UnloadService(name);
    FEntries.push_back(std::make_shared<TEntry>(TEntry{name, packagePath, {}}));
    int index = static_cast<int>(FEntries.size()) - 1;
    if (wasLoaded) LoadService(name);
    return index;
}

Intf<IService> TServiceManager::RegisterAndLoadService(const std::string& name, const std::string& packagePath) {
    RegisterService(name, packagePath);
    return LoadService(name);
}

void TServiceManager::RegisterServices() {
    Intf<INelkoConfiguration> config = Nelko()->GetConfiguration();
    if (!config) return;
    Intf<IVodConfigFolder> services = config->GetFolder("Services", false);
    if (!services) return;
    FTestManager->Initialize(config.get());
    for (int i = 0; i < services->GetValueCount(); ++i) {
        std::string name = services->GetValueNames(i);
        if (name == "<Comment>") continue;
        if (FTestManager->Active() && !FTestManager->IsTested(name)) continue;
        std::string path = services->GetValues(i);
        if (path.empty()) RaiseNotLoaded(name, path, "No package associated with this service");
        RegisterService(name, path);
    }
    TStringList* tests = FTestManager->TestServices();
    for (int i = 0; i < tests->Count(); ++i) {
        std::string name = tests->Names(i);
        std::string path = tests->ValueFromIndex(i);
        if (path.empty()) RaiseNotLoaded(name, path, "No package associated with this test service");
        RegisterService(name, path);
    }
}

Intf<IService> TServiceManager::LoadService(const std::string& name) {
    Core::OutputDebugString("Loading service: " + name);
    TEntryRef entry = Find(name);
    if (!entry) throw EServiceMgrNotRegistered(NelkoFmt, "Service %s not registered.", {name}, 1235, NelkoES_Error);
    if (entry->Service) return entry->Service;

    HMODULE module = MainInstance();
    if (FUsePackages) {
        std::string path = entry->PackagePath;
        if (Intf<IEnvVariables> variables = Nelko()->GetEnvVariables()) path = variables->Expand(path);
        std::string file = FindPackageFile(PackageFileName(path));
        if (file.empty()) {
            throw EServiceMgrPackageNotFound(NelkoFmt, "Service \"%s\" not added due to package \"%s\" not found on path.",
                                             {name, path}, 1233, NelkoES_Error);
        }
        try {
            module = LoadPackage(file);
        } catch (const EPackageError& e) {
            RaiseNotLoaded(name, path, e.Message());
        }
    }

    TClass cls = GetClass(name);
    if (!cls) {
        throw EServiceMgrNotFound(NelkoFmt, "The class associated with service \"%s\" has not been registered!", {name},
                                  1232, NelkoES_Error);
    }
    if (!cls->Supports(IService::IID)) {
        throw EServiceNotImplemented(NelkoFmt, "The %s service (%s class) must implement the IService interface!",
                                     {name, std::string(cls->ClassName())}, 1230, NelkoES_Error);
    }
    TObject* instance = cls->Create();
    Intf<IService> service = instance->GetInterface<IService>();
    service->SetServiceName(name);
    service->SetHandle(module);
    service->Initialize();
    if (Nelko()->GetState() == ctrlsRunning) service->Loaded();
    entry->Service = service;
    AnnounceService(service.get(), true);
    return service;
}

void TServiceManager::LoadServices() {
    std::vector<TEntryRef> entries = FEntries;
    for (const TEntryRef& e : entries)
        if (std::find(FEntries.begin(), FEntries.end(), e) != FEntries.end()) LoadService(e->Name);
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        TEntryRef e = FEntries[i];
        if (!e->Service) continue;
        Core::OutputDebugString("Calling " + e->Name + ".Loaded");
        e->Service->Loaded();
    }
}

void TServiceManager::AfterLoad() {
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        Intf<IService> service = FEntries[i]->Service;
        if (service) service->AllServicesLoaded();
    }
}

void TServiceManager::AnnounceService(IService* service, bool loaded) {
    if (!service) return;
    Intf<IPublisher> publisher = Nelko()->GetPublisher();
    if (!publisher) return;
    auto* article = New<TServiceLoadedArticle>(AnnouncementAuthor, AnnouncementName, 0);
    Intf<IPubArticle> ref(static_cast<IPubArticle*>(static_cast<TPubArticle*>(article)));
    article->SetService(service);
    TEntryRef entry = Find(service->GetServiceName());
    article->SetPackage(entry ? entry->PackagePath : std::string());
    article->SetLoaded(loaded);
    publisher->Publish(ref.get());
}

bool TServiceManager::UnloadService(const std::string& name) {
    TEntryRef entry = Find(name);
    if (!entry) throw EServiceMgrNotRegistered(NelkoFmt, "Service %s not registered.", {name}, 1235, NelkoES_Error);
    // Whatever happens below, the registration goes: an unloaded service comes back only by registering again.
    struct TRemoveEntry {
        TServiceManager* Manager;
        TEntryRef Entry;
        ~TRemoveEntry() { Manager->Remove(Entry); }
    } remove{this, entry};

    Intf<IService> service = entry->Service;
    if (!service) return false;
    AnnounceService(service.get(), false);
    if (Nelko()->GetState() != ctrlsStopping) {
        if (service->GetState() == zvLoaded) service->Unloading();
        if (service->GetState() == zvStarted) service->Shutdown();
    }
    HMODULE module = service->GetHandle();
    entry->Service = nullptr;

    std::int32_t count = service->GetRefCount();
    bool stillReferenced = count != 1;
    if (stillReferenced) {
        std::string text = Core::Format("ServiceManager.UnloadService: Service %s (%s class) RefCount should be 1 but is %d!",
                                        {service->GetServiceName(), service->GetVersionClassName(), count});
        // A developer's check: it goes to the trace and the error log, never into a box a user has to close.
        Core::OutputDebugString(text);
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
            handler->SilentError(1361, NelkoES_Warning, text, 0);
    }
    service = nullptr;
    // A package whose objects are still alive stays loaded: their code must stay there to run.
    if (FUsePackages && FUnloadOnShutdown && !stillReferenced && module && module != MainInstance())
        UnloadPackage(module);
    return true;
}

void TServiceManager::UnloadServices() {
    std::vector<TEntryRef> entries = FEntries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Intf<IService> service = (*it)->Service;
        if (!service || service->GetState() != zvLoaded) continue;
        Core::OutputDebugString("Calling " + (*it)->Name + " Unloading");
        try {
            if ((*it)->Name == "Configuration") Nelko()->ReleaseConfiguration();
            service->Unloading();
        } catch (...) {
            Application()->HandleException(this);
        }
    }
    entries = FEntries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Intf<IService> service = (*it)->Service;
        if (!service || service->GetState() != zvStarted) continue;
        Core::OutputDebugString("Calling " + (*it)->Name + " Shutdown");
        try {
            service->Shutdown();
        } catch (...) {
            Application()->HandleException(this);
        }
    }
    entries = FEntries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (std::find(FEntries.begin(), FEntries.end(), *it) == FEntries.end()) continue;
        Core::OutputDebugString("Unloading " + (*it)->Name);
        UnloadService((*it)->Name);
    }
}

Intf<IVodConfigFolder> TServiceManager::LookupServiceConfiguration(const std::string& name) {
    Intf<INelkoConfiguration> config = Nelko()->GetConfiguration();
    if (!config) return {};
    if (!FTestManager->IsTestService(name)) return config->FindFolder(name, true);
    Intf<IVodConfiguration> test = config->GetUnitTestConfig();
    Intf<IVodConfigFolder> root = test ? test->GetRoot() : Intf<IVodConfigFolder>();
    if (!root) return {};
    Intf<IVodConfigFolder> folder = root->GetFolderByName(name);
    if (!folder) folder = root->CreateFolder(name);
    return folder;
}

} // namespace BaseRuntime
