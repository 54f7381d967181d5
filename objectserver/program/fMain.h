#pragma once
// The server program's main window, without its widgets: it owns the process's one daemon, finds and loads the
// configuration file, upgrades and starts, stops, backs up and empties the database, and fills the status rows.
// What it shows and asks goes through a view (IfrmMainView): the Qt window draws it, the headless logger writes it
// to the error stream and answers every question with its default.
//
// Everything here runs on the main thread.

#include "foundation/util/errors/tcError.h"
#include "objectserver/shared/haldUtil.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vantor4 {

// ---- Texts and settings

namespace fMain {
inline constexpr const char* Caption = "Vantor 4 - XML Object Server";
inline constexpr const char* ProgramName = "Vantor 4";
inline constexpr const char* DefaultConfigurationFile = "Vantor4.conf";
inline constexpr std::int64_t MaxConfigurationSize = 65536;
inline constexpr const char* Unconfigured = "*** unconfigured ***";
inline constexpr const char* UnconfiguredShort = "<unconfigured>";
inline constexpr const char* RunningText = "Vantor 4 is running.";
inline constexpr const char* FailedText = "Vantor 4 failed to start.";
inline constexpr int BalloonTimeoutMs = 10000;
inline constexpr int RefusalBalloonTimeoutMs = 30000;
inline constexpr int StatusIntervalMs = 1000;
inline constexpr int CopyAttempts = 3;
inline constexpr int CopyRetryWaitMs = 3000;
// The store's database files are Firebird's ".fdb".
inline constexpr const char* BackupFilter = "Vantor Database (*.fdb)|*.fdb";
inline constexpr const char* BackupDefaultExtension = "fdb";
// The user's settings key of the program and its value that shows the development menus.
inline constexpr const char* SettingsKey = "\\Software\\OrvaneTech\\Vantor4";
inline constexpr const char* IsDevelopmentValue = "IsDevelopment";

// The switch that makes the program run without windows even where there is a display. It is taken out of the
// parameters before the configuration switch and the single-parameter rule look at them.
inline constexpr const char* HeadlessSwitch = "headless";

// The program's usage text, for "--help" (also "-help", "-h", "-?", "/?", any case).
extern const char* const UsageText;
// Whether the parameters ask for the usage text (then the program prints it and ends with status 0, starting
// nothing).
bool IsHelpRequest(const std::vector<std::string>& parameters);

// The configuration files to try, in order: the file after the switch "-f" ("/f", any case) among the parameters
// before the last one (the first such switch counts); the single parameter when there is exactly one;
// "Vantor4.conf".
std::vector<std::string> ConfigurationCandidates(const std::vector<std::string>& parameters);
// The parameters without the headless switch ("-headless", "/headless", any case); Headless tells whether it was
// there.
std::vector<std::string> WithoutHeadlessSwitch(const std::vector<std::string>& parameters, bool& headless);

// The "Query Cache" row for the session manager's status XML (with a running daemon).
std::string QueryCacheText(const std::string& statusXML);
// The "Free Memory" row from available and total amounts of physical memory, page file and address space.
std::string FreeMemoryText(std::uint64_t availPhys, std::uint64_t totalPhys, std::uint64_t availPage,
                           std::uint64_t totalPage, std::uint64_t availVirtual, std::uint64_t totalVirtual);
// "IsDevelopment" of the user's settings; false when the key or value is missing or unreadable. Never creates it.
bool ReadIsDevelopment();
// The configuration text with the content of every "password" element masked, for showing it in the log.
std::string MaskSecrets(const std::string& configurationText);
// Why a configuration file may not be used because others could change it: the file, or the folder that holds
// it (the folder of the name given and, for a link, that of the file it leads to), writable by group or others.
// Empty when neither is.
std::string UnsafeConfigurationReason(const std::string& fileName);
} // namespace fMain

// The factory of the daemon the program drives (one place, so that the daemon can be exchanged).
Rtl::Intf<ItcHalvernDaemon> NewHalvernDaemon();

// ---- The view

enum class TStatusRow : std::uint8_t { Version, Port, Path, Users, FreeMemory, QueryCache };
enum class TBalloonIcon : std::uint8_t { Info, Warning, Error };
enum class TDialogKind : std::uint8_t { Information, Warning, Error };

class IfrmMainView {
public:
    virtual ~IfrmMainView() = default;
    // One line of the log pane (the leading blank included); Bold for the emphasised lines.
    virtual void AppendLog(const std::string& line, bool bold) = 0;
    virtual void SetStatusRow(TStatusRow row, const std::string& text) = 0;
    virtual void SetStatusBar(const std::string& text) = 0;
    virtual void ShowBalloon(const std::string& title, const std::string& text, TBalloonIcon icon, int timeoutMs) = 0;
    virtual void SetTrayHint(const std::string& hint) = 0;
    // Allow New Connections and Backup Database.
    virtual void SetDaemonActionsEnabled(bool enabled) = 0;
    virtual void SetDevelopmentVisible(bool visible) = 0;
    // Whether the window is shown (the status rows are refreshed only then).
    virtual bool IsShown() = 0;
    // A message box with one button: OK, or Cancel for the error boxes of the stop, backup and destroy paths.
    virtual void ShowMessage(TDialogKind kind, const std::string& text, bool cancelButton) = 0;
    // The warning with OK and Cancel; true for OK.
    virtual bool Confirm(const std::string& text) = 0;
    // The save dialog of the backup. InitialFolder empty: the dialog has none yet (the caller then gives it one);
    // the dialog keeps the folder for the next backup. True with the chosen file.
    virtual bool ChooseBackupFile(std::string& initialFolder, const std::string& proposedName, std::string& chosen) = 0;
    // The open dialog of "Load New Config File": true with the chosen file.
    virtual bool ChooseConfigurationFile(std::string& chosen) = 0;
    // The configuration dialog; empty for no change.
    virtual std::string EditConfiguration(const std::string& configurationText) = 0;
    virtual void SetBusy(bool busy) = 0;
    // Ends the program (its event loop).
    virtual void Terminate() = 0;
    // The start failed (the reason is shown already): a view without a window ends the program with a non-zero
    // status; a window stays, so that the person can mend the configuration.
    virtual void StartFailed() {}
};

// ---- The window's logic

class TfrmMain {
public:
    using TDaemonFactory = std::function<Rtl::Intf<ItcHalvernDaemon>()>;

    // Parameters: the program's arguments (without the program path).
    TfrmMain(IfrmMainView& view, std::vector<std::string> parameters, TDaemonFactory factory = NewHalvernDaemon);
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // What follows the window's construction: development menus, version, locating and loading the configuration,
    // the upgrade and the start (or the failed-start report).
    void AfterConstruction();

    // One candidate file: true with the configuration text in force, false (and the lines saying why) otherwise.
    bool LoadConfigurationFile(const std::string& fileName);
    // Start after a start-up, a new configuration or a backup.
    void Start();
    // Configure and start a new daemon; whether it runs.
    bool ConfigureAndStartDaemon();
    // Releases the daemon unless users are connected; the record says which.
    Rtl::Intf<BaseRuntime::ItcError> Stop();

    // ---- Actions
    void AllowConnections(bool checked);
    // Stop, then end the program; with users an error box and the server goes on.
    void Shutdown();
    void Backup();
    void LoadNewConfigFile();
    void ConfigureManually();
    // Releases the daemon without any check and ends the program.
    void ForciblyShutdown();
    void DestroyDatabase();
    // The window was shown: caption, development menus.
    void Shown();

    // The session manager asks whether the desktop session may end: true (daemon released, program ended) unless
    // users are connected, which the warning balloon then reports.
    bool QueryEndSession();
    // The process is told to end (SIGTERM, SIGINT): the daemon is released whatever holds it, which ends its
    // connections and sessions and closes the store; then the program ends.
    void EndProcess();

    // The status timer's step.
    void StatusTick();

    // ---- State
    const std::string& Configuration() const { return FConfiguration; }
    ItcHalvernDaemon* Daemon() const { return FDaemon.get(); }
    bool DaemonRunning();
    const std::string& TrayHint() const { return FTrayHint; }
    // Waits between copy attempts (tests replace it).
    std::function<void(int)> Sleep;

private:
    void Line(const std::string& text);
    void BoldLine(const std::string& text);
    void EmptyLine();
    void FailedStartReport();
    void UpdateActions();
    void ReadDevelopment();
    std::string ConfigurationValue(std::initializer_list<const char*> path);
    std::string PathOfConfiguration();
    void UpgradeAndStart();

    IfrmMainView& FView;
    std::vector<std::string> FParameters;
    TDaemonFactory FFactory;
    std::string FConfiguration;
    std::string FStartFolder;
    Rtl::Intf<ItcHalvernDaemon> FDaemon;
    std::string FTrayHint;
    // Why the last start failed: shown with the failure.
    std::string FFailure;
    std::string FBackupFolder;
    // The last file LoadConfigurationFile looked at could be changed by others: no other file is tried.
    bool FUnsafeConfiguration = false;
};

} // namespace Vantor4
