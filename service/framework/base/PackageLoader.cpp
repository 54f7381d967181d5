#include "service/framework/base/PackageLoader.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/packs/cxsys/CXVersionInfo.h"

#include <dlfcn.h>

#include <algorithm>

namespace AppFrameBase {

using namespace ServiceDefinitions;

namespace {

struct TLoaderUnit {
    MediatorKit::TSubject Subject;
    std::unique_ptr<TPackageLoader> Loader;
};

TLoaderUnit& Unit() {
    static TLoaderUnit unit;
    return unit;
}

// Whether the package's file is in the process already (the program links it, or someone loaded it).
// The file of a package name as the start-up XML writes it; the library's own name when there is none, so that
// loading it reports the system loader's reason.
std::string PackageFile(const std::string& name) {
    const std::string file = Rtl::FindPackageFile(Rtl::PackageFileName(name));
    return file.empty() ? Rtl::PackageFileName(name) : file;
}

bool AlreadyLoaded(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

} // namespace

MediatorKit::TSubject* LoaderSubject() { return &Unit().Subject; }

void LoaderProgress(const std::string& name, const std::string& text) {
    LoaderSubject()->Notify(name, Rtl::Variant(text));
    ProcessMessages();
}

void ProcessMessages() {
    if (Core::isMainThread()) Core::processPending();
}

TPackageLoader::TPackageLoader() : FTree(NewTreeList()) {}

TPackageLoader::~TPackageLoader() {
    try {
        UnloadPackages();
    } catch (...) {
        // A destructor has no one to report to; the packages stay loaded.
    }
    for (TPackageItem* item : FPackages) delete item;
}

TPackageLoader* TPackageLoader::GetInstance() {
    auto& unit = Unit();
    if (!unit.Loader) unit.Loader = std::make_unique<TPackageLoader>();
    return unit.Loader.get();
}

void TPackageLoader::LoadPackages(const std::string& path, const std::string& fileName, bool checkVersion) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) throw EXMLFileFailed("Could not load XML File: " + fileName);
    try {
        FMapper.LoadFile(fileName);
        // Only this file's packages are read and loaded; its tree is then kept with the earlier ones.
        std::unique_ptr<Rtl::TStringList> tree(NewTreeList());
        FMapper.BuildTree("DOM", tree.get());
        const std::size_t first = FPackages.size();
        LoadPackageAttributes(tree.get());
        for (int i = 0; i < tree->Count(); ++i) FTree->AddObject(tree->Get(i), tree->Objects(i));
        tree->SetOwnsObjects(false);
        TPackageList added(FPackages.begin() + static_cast<std::ptrdiff_t>(first), FPackages.end());
        LoadPackages(path, checkVersion, added);
    } catch (const EVersionCheckFailed& e) {
        throw EVersionCheckFailed(e.Message());
    } catch (const ELoadPackage& e) {
        throw ELoadPackage(e.Message());
    } catch (const EXMLFileFailed& e) {
        throw EXMLFileFailed(e.Message());
    } catch (const std::exception&) {
        // Anything else is not the start-up's concern: the packages that loaded stay.
    }
    LoaderProgress("LoadingState", "Startup Application");
}

void TPackageLoader::LoadPackageAttributes(Rtl::TStrings* list) {
    for (int i = 0; i < list->Count(); ++i) {
        const std::string name = TreeEntryName(list->Get(i));
        auto* sub = dynamic_cast<Rtl::TStrings*>(list->Objects(i));
        if (name == "Attributes" && sub) {
            TPackageItem* item = new TPackageItem;
            bool listed = false;
            for (int j = 0; j < sub->Count(); ++j) ReadPackageAttributes(item, listed, sub->Names(j), sub->ValueFromIndex(j));
            if (!listed) delete item;
        }
        if (sub) LoadPackageAttributes(sub);
    }
}

void TPackageLoader::ReadPackageAttributes(TPackageItem*& item, bool& listed, const std::string& name,
                                           const std::string& value) {
    if (IsBlank(name) || IsBlank(value)) return;
    if (name == "Version") item->Version = value;
    if (name == "PackageName") item->PackageName = value;
    if (!listed && !IsBlank(item->PackageName)) {
        FPackages.push_back(item);
        listed = true;
    }
}

void TPackageLoader::LoadPackages(const std::string&, bool checkVersion, TPackageList& list) {
    FVersionFailed = false;
    for (TPackageItem* item : list) {
        if (IsBlank(item->PackageName)) continue;
        try {
            LoaderProgress("LoadingState", Rtl::Format("Load Package: %s", item->PackageName));
            const std::string file = PackageFile(item->PackageName);
            const bool before = AlreadyLoaded(file);
            Rtl::HMODULE module = Rtl::LoadPackage(file);
            if (before) {
                // Used, not counted: a module that was there before is never unloaded by this loader.
                Rtl::UnloadPackage(module);
            } else {
                item->Handle = module;
            }
            const std::string loaded = Rtl::GetModuleFileName(module);
            if (!loaded.empty()) {
                item->PackageName = loaded;
                if (checkVersion) CheckVersion(*item);
            }
        } catch (const std::exception& e) {
            throw ELoadPackage(Rtl::ExceptionMessage(e));
        }
    }
    if (FVersionFailed) throw EVersionCheckFailed("VersionCheck Failed");
}

void TPackageLoader::CheckVersion(TPackageItem& item) {
    item.VersionMismatch = true;
    try {
        CXSysControls::TCXVersionInfo info(item.PackageName);
        item.FileVersion = info.GetSWVersion()->GetAsVISBBBB();
    } catch (const std::exception& e) {
        throw EVersionCheckFailed("Version Check Failed: \n\r" + Rtl::ExceptionMessage(e));
    }
    if (item.FileVersion == item.Version)
        item.VersionMismatch = false;
    else
        FVersionFailed = true;
}

void TPackageLoader::UnloadPackages() {
    try {
        while (!FPackages.empty()) {
            TPackageItem* item = FPackages.back();
            if (item->Handle) {
                UnLoadAddInPackage(item->Handle);
            }
            FPackages.pop_back();
            delete item;
        }
    } catch (const std::exception& e) {
        throw EUnloadPackage("Could not unload Package: " + Rtl::ExceptionMessage(e));
    }
}

void TPackageLoader::GetContainsList(Rtl::HMODULE handle, Rtl::TStrings* names) {
    for (const std::string& name : Rtl::ModuleClassNames(handle)) names->Add(name);
}

void TPackageLoader::UnLoadAddInPackage(Rtl::HMODULE handle) {
    Rtl::TApplication* application = Rtl::Application();
    for (int i = application->ComponentCount() - 1; i >= 0; --i) {
        Rtl::TComponent* component = application->Components(i);
        if (Rtl::ModuleContains(handle, &component->ClassType())) component->Free();
        i = std::min(i, application->ComponentCount());
    }
    Rtl::UnloadPackage(handle);
}

} // namespace AppFrameBase
