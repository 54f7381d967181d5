#pragma once
// The instance loader: the framework's start-up for the service program. It has the package loader load the
// packages of the start-up XML, reports the product version, creates the service instances of the same XML by
// class name in document order and starts each, with or without the settings of a named section; the database
// access service may first wait for its database service and has its database version checked. QSLLink.ini,
// next to the program, holds the start-up switches.

#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "service/framework/base/XMLDataMapper.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ServiceDefinitions {
class TPackageBaseInterface;
}

namespace AppFrameBase {

class TPackageLoader;

TN_DECLARE_EXCEPTION(EStartUpFailed, Rtl::Exception);
TN_DECLARE_EXCEPTION(EOraServiceNotStarted, Rtl::Exception);
TN_DECLARE_EXCEPTION(EDBCheckFailed, Rtl::Exception);

// The class name of the database access service, which gets the special start.
inline constexpr const char* DatabaseAccessServiceClass = "TOraAccessServiceImplementation";
// Machine-wide settings (key below) in place of the fixed operator account and database service name.
inline constexpr const char* StartUpSettingsKey = "\\Software\\Veltra Diagnostics\\QTR\\Service Start";
inline constexpr const char* DefaultOperatorAccount = "VWPRIEOCOTUEC";
inline constexpr const char* DefaultDatabaseService = "OracleServiceJQN";
// The longest wait for the database service: polls of the poll interval.
inline constexpr int DatabaseServicePolls = 120;

struct TInstanceItem : Rtl::TObject {
    std::string ServiceClass;
    std::string PackageId;
    std::string Settings;
    // Not owned; the loader never frees it.
    ServiceDefinitions::TPackageBaseInterface* Instance = nullptr;
    // The settings the instance was started with (kept for it while the loader lives).
    std::unique_ptr<Rtl::TStringList> StartSettings;
};

struct TScreenSize {
    int Width = 1280;
    int Height = 1024;
};

// The logon name of the process's user (at most 100 characters).
std::string GetLogonName();

class TInstanceLoader {
public:
    // Reads QSLLink.ini in the program's folder.
    TInstanceLoader();
    // Reads the given start-up settings file instead.
    explicit TInstanceLoader(const std::string& linkIniFile);
    ~TInstanceLoader();
    TInstanceLoader(const TInstanceLoader&) = delete;
    TInstanceLoader& operator=(const TInstanceLoader&) = delete;

    static TInstanceLoader* GetInstance();

    void StartUp(const std::string& fileName);
    // Shuts the started instances down, last listed first, then has the packages unloaded.
    void ShutDown();
    // Another instance of a listed class; null when the name is not listed or not registered.
    ServiceDefinitions::TPackageBaseInterface* LoadInstance(const std::string& className);

    bool SplashScreen = true;
    bool VersionCheck = true;
    const TScreenSize& ScreenSize() const { return FScreenSize; }
    // (ServiceClass, TInstanceItem) in document order.
    const Rtl::TStringList& Instances() const { return *FInstances; }

    // The wait for the database service: the tick interval (1000 ms; tests shorten it) and whether the service
    // runs (default: the access service's database answers; the embedded engine always does).
    std::uint32_t PollInterval = 1000;
    std::function<bool(const std::string& serviceName, Rtl::TStrings* settings)> DatabaseServiceRunning;
    int PollCount() const { return FPollCount; }

private:
    void ReadLinkIni(const std::string& file);
    void ShowProductVersion();
    void LoadXMLFile(const std::string& fileName);
    void LoadInstances(Rtl::TStrings* list);
    void StartOracleDatabaseAccess(ServiceDefinitions::TPackageBaseInterface* instance, Rtl::TStrings* settings);
    void WaitForOracleService(Rtl::TStrings* settings);
    void CheckOracleServiceState(Rtl::TStrings* settings);
    void RestartTimer(Rtl::TStrings* settings);
    void StopTimer();

    bool FWaiting = true;
    int FPollCount = 0;
    Core::TTimerId FTimer = 0;
    TXMLDataMapper FMapper;
    std::unique_ptr<Rtl::TStringList> FInstances;
    TPackageLoader* FPackageLoader;
    TScreenSize FScreenSize;
};

} // namespace AppFrameBase
