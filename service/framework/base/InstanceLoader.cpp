#include "service/framework/base/InstanceLoader.h"

#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "service/framework/base/ConnectionMgrIF.h"
#include "service/framework/base/PackageLoader.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/framework/mediators/Subject.h"
#include "service/framework/settings/IniFiles.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>

namespace AppFrameBase {

using namespace ServiceDefinitions;

namespace {

std::string StartUpSetting(const char* name, const char* defaultValue) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (store.OpenKeyReadOnly(StartUpSettingsKey) && store.ValueExists(name)) {
        const std::string value = store.ReadString(name);
        if (!IsBlank(value)) return value;
    }
    return defaultValue;
}

// Whether a Firebird server answers on the host (its port 3050).
bool ServerAnswers(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), "3050", &hints, &found) != 0 || !found) return false;
    bool answered = false;
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof error;
            answered = poll(&p, 1, 500) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

// The access service's database: the embedded engine (a local file) always answers; a server named by "Server"
// answers when it takes a connection.
bool DatabaseAnswers(const std::string&, Rtl::TStrings* settings) {
    const std::string server = settings ? Rtl::Trim(settings->Values("Server")) : std::string();
    char self[256] = {};
    gethostname(self, sizeof self - 1);
    if (server.empty() || Rtl::SameText(server, "localhost") || server == "127.0.0.1" || Rtl::SameText(server, self))
        return true;
    return ServerAnswers(server);
}

} // namespace

std::string GetLogonName() {
    std::string name;
    if (const passwd* pw = getpwuid(geteuid())) name = pw->pw_name;
    return name.substr(0, 100);
}

TInstanceLoader::TInstanceLoader() : TInstanceLoader(Rtl::ProgramFolder() + "/QSLLink.ini") {}

TInstanceLoader::TInstanceLoader(const std::string& linkIniFile)
    : DatabaseServiceRunning(&DatabaseAnswers), FInstances(std::make_unique<Rtl::TStringList>(true)),
      FPackageLoader(TPackageLoader::GetInstance()) {
    ReadLinkIni(linkIniFile);
}

TInstanceLoader::~TInstanceLoader() { StopTimer(); }

TInstanceLoader* TInstanceLoader::GetInstance() {
    static TInstanceLoader loader;
    return &loader;
}

void TInstanceLoader::ReadLinkIni(const std::string& file) {
    const SettingsStore::TIniFile ini(file);
    SplashScreen = ini.ReadInteger("Settings", "SplashScreen", 1) != 0;
    VersionCheck = ini.ReadInteger("Settings", "VersionCheck", 1) != 0;
    FScreenSize.Height = ini.ReadInteger("Settings", "ScreenHeight", 1024);
    FScreenSize.Width = ini.ReadInteger("Settings", "ScreenWidth", 1280);
}

void TInstanceLoader::StartUp(const std::string& fileName) {
    std::unique_ptr<EVersionCheckFailed> versionFailure;
    try {
        FPackageLoader->LoadPackages("", fileName, VersionCheck);
    } catch (const EVersionCheckFailed& e) {
        versionFailure = std::make_unique<EVersionCheckFailed>(e.Message());
    } catch (const EXMLFileFailed& e) {
        throw EXMLFileFailed(e.Message());
    } catch (const ELoadPackage& e) {
        throw ELoadPackage(e.Message());
    } catch (const std::exception&) {
        // Not the start-up's concern.
    }
    ShowProductVersion();
    ProcessMessages();
    LoadXMLFile(fileName);

    TSettingsManagerIF* settingsManager = nullptr;
    for (int i = 0; i < FInstances->Count(); ++i) {
        auto* item = static_cast<TInstanceItem*>(FInstances->Objects(i));
        Rtl::TClass cls = Rtl::GetClass(item->ServiceClass);
        if (!cls || !cls->InheritsFrom(TPackageBaseInterface::StaticClass()) || !cls->CanCreate())
            throw EStartUpFailed("Could not start Service: " + item->ServiceClass);
        item->Instance = static_cast<TPackageBaseInterface*>(cls->Create());
        if (!item->Instance) throw EStartUpFailed("Could not start Service: " + item->ServiceClass);
        if (IsBlank(item->Settings)) {
            item->Instance->StartUp();
            continue;
        }
        if (!settingsManager) settingsManager = TSettingsManagerIF::GetInstance();
        if (!settingsManager) throw ESettingsNotFound("Could not find " + item->Settings + " Settings");
        item->StartSettings.reset(settingsManager->GetConnection(item->Settings));
        if (!item->StartSettings || item->StartSettings->Count() == 0)
            throw EStartUpFailed("Could not find Loading Settings for the appropriate Service: " + item->ServiceClass);
        if (item->ServiceClass == DatabaseAccessServiceClass)
            StartOracleDatabaseAccess(item->Instance, item->StartSettings.get());
        else
            item->Instance->StartUp(item->StartSettings.get());
    }
    if (versionFailure) throw EVersionCheckFailed(versionFailure->Message());
}

void TInstanceLoader::ShowProductVersion() {
    TSettingsManagerIF* manager = TSettingsManagerIF::GetInstance();
    if (!manager) return;
    std::unique_ptr<Rtl::TStringList> settings(manager->GetConnection("Application"));
    const std::string version = settings ? settings->Values("ProductVersion") : std::string();
    if (!IsBlank(version)) LoaderProgress("ProductVersion", version);
}

void TInstanceLoader::LoadXMLFile(const std::string& fileName) {
    std::error_code ec;
    if (IsBlank(fileName) || !std::filesystem::is_regular_file(fileName, ec)) return;
    FMapper.LoadFile(fileName);
    std::unique_ptr<Rtl::TStringList> tree(NewTreeList());
    FMapper.BuildTree("DOM", tree.get());
    LoadInstances(tree.get());
}

void TInstanceLoader::LoadInstances(Rtl::TStrings* list) {
    for (int i = 0; i < list->Count(); ++i) {
        const std::string name = TreeEntryName(list->Get(i));
        auto* sub = dynamic_cast<Rtl::TStrings*>(list->Objects(i));
        if (name == "Attributes" && sub) {
            auto item = std::make_unique<TInstanceItem>();
            for (int j = 0; j < sub->Count(); ++j) {
                const std::string attribute = sub->Names(j);
                const std::string value = sub->ValueFromIndex(j);
                if (IsBlank(attribute) || IsBlank(value)) continue;
                if (attribute == "PackageId") item->PackageId = value;
                if (attribute == "ServiceClass") item->ServiceClass = value;
                if (attribute == "Settings") item->Settings = value;
            }
            if (!IsBlank(item->ServiceClass)) {
                const std::string serviceClass = item->ServiceClass;
                FInstances->AddObject(serviceClass, item.release());
            }
        }
        if (sub) LoadInstances(sub);
    }
}

void TInstanceLoader::StartOracleDatabaseAccess(TPackageBaseInterface* instance, Rtl::TStrings* settings) {
    const std::string operatorAccount = Rtl::UpperCase(StartUpSetting("OperatorAccount", DefaultOperatorAccount));
    if (Rtl::UpperCase(GetLogonName()) == operatorAccount) {
        WaitForOracleService(settings);
        while (FWaiting && FPollCount < DatabaseServicePolls) Core::pumpUntil([&] { return !FWaiting; }, 1000);
        StopTimer();
        if (FPollCount >= DatabaseServicePolls) throw EOraServiceNotStarted("Oracle Service not started");
    }
    LoaderProgress("LoadingState", "Connect Oracle Database...");
    instance->StartUp(settings);
    if (!VersionCheck) return;
    auto* access = dynamic_cast<TDBAccessServiceIF*>(instance);
    if (!access) return;
    std::string version, description;
    if (!access->CheckDatabaseVersion(version, description))
        throw EDBCheckFailed("DB Version: " + version + " not valid");
    FPackageLoader->DatabaseVersion = version;
    FPackageLoader->DatabaseDescription = description;
}

void TInstanceLoader::WaitForOracleService(Rtl::TStrings* settings) { RestartTimer(settings); }

void TInstanceLoader::RestartTimer(Rtl::TStrings* settings) {
    StopTimer();
    FTimer = Core::startTimer(PollInterval, [this, settings] {
        FTimer = 0;
        CheckOracleServiceState(settings);
    }, true);
}

void TInstanceLoader::StopTimer() {
    if (FTimer) Core::killTimer(FTimer);
    FTimer = 0;
}

void TInstanceLoader::CheckOracleServiceState(Rtl::TStrings* settings) {
    StopTimer();
    FWaiting = true;
    LoaderProgress("LoadingState", "Waiting For Oracle Service");
    const std::string service = StartUpSetting("DatabaseService", DefaultDatabaseService);
    bool running = false;
    try {
        running = DatabaseServiceRunning && DatabaseServiceRunning(service, settings);
    } catch (const std::exception&) {
        running = false; // a service that cannot be asked counts as not running
    }
    if (running) {
        LoaderProgress("LoadingState", "Oracle Service is Running");
        FWaiting = false;
        return;
    }
    if (FPollCount >= DatabaseServicePolls) {
        LoaderProgress("LoadingState", "Could not Start Oracle Service");
        return;
    }
    ++FPollCount;
    LoaderProgress("LoadingState", "Waiting for Oracle Service... " + std::to_string(DatabaseServicePolls - FPollCount));
    RestartTimer(settings);
}

void TInstanceLoader::ShutDown() {
    for (int i = FInstances->Count() - 1; i >= 0; --i) {
        auto* item = static_cast<TInstanceItem*>(FInstances->Objects(i));
        if (item->Instance) item->Instance->ShutDown();
    }
    FPackageLoader->UnloadPackages();
}

TPackageBaseInterface* TInstanceLoader::LoadInstance(const std::string& className) {
    const int index = FInstances->IndexOf(className);
    if (index < 0) return nullptr;
    Rtl::TClass cls = Rtl::GetClass(className);
    if (!cls || !cls->InheritsFrom(TPackageBaseInterface::StaticClass()) || !cls->CanCreate()) return nullptr;
    auto* item = static_cast<TInstanceItem*>(FInstances->Objects(index));
    item->Instance = static_cast<TPackageBaseInterface*>(cls->Create());
    return item->Instance;
}

} // namespace AppFrameBase
