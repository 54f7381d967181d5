#pragma once
// The package loader: loads the packages of the start-up XML in document order (their registrars register their
// classes), optionally checks each file's version against the one the list expects, reports its progress to the
// loader subject and unloads what it loaded, last first.

#include "platform/rtl/Lists.h"
#include "platform/rtl/Packages.h"
#include "service/framework/base/XMLDataMapper.h"

#include <memory>
#include <string>
#include <vector>

namespace MediatorKit {
class TSubject;
}

namespace AppFrameBase {

// One package of the list.
struct TPackageItem {
    // The handle this loader loaded; null when the module was in the process before (never unloaded here).
    Rtl::HMODULE Handle = nullptr;
    std::string Version;     // expected, from the XML
    std::string PackageName; // from the XML; after loading the module's full path
    std::string FileVersion; // read from the module
    bool VersionMismatch = false;
};

using TPackageList = std::vector<TPackageItem*>;

// Notified with ("LoadingState", progress text) and ("ProductVersion", text); the splash view observes it.
MediatorKit::TSubject* LoaderSubject();
// Notifies the loader subject, then lets pending main-loop work run.
void LoaderProgress(const std::string& name, const std::string& text);
// Lets pending main-loop work run (the splash screen repaints); nothing off the main thread.
void ProcessMessages();

class TPackageLoader {
public:
    TPackageLoader();
    ~TPackageLoader();
    TPackageLoader(const TPackageLoader&) = delete;
    TPackageLoader& operator=(const TPackageLoader&) = delete;

    // The one loader of the process, made on the first call.
    static TPackageLoader* GetInstance();

    // Reads the start-up XML and loads its packages. Path is carried along.
    void LoadPackages(const std::string& path, const std::string& fileName, bool checkVersion);
    void LoadPackages(const std::string& path, bool checkVersion, TPackageList& list);
    void UnloadPackages();
    // Frees the application's components whose class lives in the package, then unloads it.
    void UnLoadAddInPackage(Rtl::HMODULE handle);
    // The names the package's classes stand under in the class registry.
    void GetContainsList(Rtl::HMODULE handle, Rtl::TStrings* names);

    const TPackageList& Packages() const { return FPackages; }
    // Filled by the instance loader after a successful database version check.
    std::string DatabaseVersion;
    std::string DatabaseDescription;

private:
    void LoadPackageAttributes(Rtl::TStrings* list);
    void ReadPackageAttributes(TPackageItem*& item, bool& listed, const std::string& name, const std::string& value);
    void CheckVersion(TPackageItem& item);
    TPackageList FPackages;
    bool FVersionFailed = true;
    std::unique_ptr<Rtl::TStringList> FTree;
    TXMLDataMapper FMapper;
};

} // namespace AppFrameBase
