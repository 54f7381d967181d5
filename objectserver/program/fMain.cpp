/*
 * Holds the server program's logic apart from its window, which it drives through a view
 * interface. The free routines handle parameters, status texts, masking of passwords and the check
 * of who may write the configuration file. TfrmMain tries the candidate files in order, keeps the
 * accepted text in FConfiguration, prepares the database and then creates, configures and starts a
 * daemon. FConfiguration, FDaemon and FFailure are the shared state: each start reads the first,
 * replaces the second and leaves the reason for a failure in the third. Backup has to stop the
 * daemon before copying and start it again afterwards, while StatusTick refreshes the status rows.
 */
#include "objectserver/program/fMain.h"
#include "objectserver/store/xdpBusinessRules.h"

#include "foundation/util/arrays/tcUtilFormat.h"
#include "foundation/util/containers/tcContainer.h"
#include "foundation/util/system/tcFiles.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/system/tcWindows.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/program/uProgramInformation.h"
#include "objectserver/server/glosSession.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/shared/haldError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/TextCase.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantor4 {

using BaseRuntime::ItcError;
using BaseRuntime::IxmlReader;
using BaseRuntime::IxmlRoot;
using Rtl::Intf;
namespace fs = std::filesystem;

namespace {

// A nil status counts as failure, and so does a warning: only informational or lower passes.
bool Succeeded(ItcError* status) { return status && status->GetSeverity() <= BaseRuntime::esInformational; }

std::string ShortText(ItcError* status) { return status ? status->GetFormat()->AsUserText() : std::string(); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Group or others may write it (or it cannot be looked at).
bool WritableByOthers(const std::filesystem::path& path, bool& unreadable) {
    struct stat info {};
    // stat follows symbolic links, so the mode examined is that of the target. A path that cannot
    // be examined also returns true, and the flag lets the caller word its message accordingly.
    unreadable = ::stat(path.c_str(), &info) != 0;
    return unreadable || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string CurrentFolder() {
    std::error_code ec;
    // The overload with an error code gives an empty path on failure, for example when the working
    // folder has been deleted, where the other one would throw.
    return fs::current_path(ec).string();
}

Intf<IxmlRoot> Parse(const std::string& text) { return BaseRuntime::CoxmlRoot::CreateInstance(text, true); }

// A nil or invalid reader and a missing element all give an empty text, so callers need a single
// test.
std::string Rip(IxmlReader* reader, std::initializer_list<const char*> path) {
    std::vector<std::string> names(path.begin(), path.end());
    std::string value;
    if (reader && reader->GetIsValid()) reader->GetRipper()->RipAsString(names, value, "");
    return value;
}

// Rounds halves to even, as the status row asks.
long Percent(std::uint64_t available, std::uint64_t total) {
    // A total of zero would divide by zero; it is shown as 0%.
    if (total == 0) return 0;
    // In the default rounding mode 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38.
    return std::lrint(static_cast<double>(available) / static_cast<double>(total) * 100.0);
}

} // namespace

// ---- Free routines

namespace fMain {

const char* const UsageText =
    "usage: Vantor4 [-headless] [-f CONFIGURATION-FILE | CONFIGURATION-FILE]\n"
    "\n"
    "The object server: serves the operation software over TCP from its Firebird database, as its configuration\n"
    "file says. Without a file named, it reads Vantor4.conf in the working folder.\n"
    "With a display it shows its window and tray icon; without one, or with -headless, it writes its log and\n"
    "status lines to the error stream. SIGTERM or Ctrl+C stops it: the connections end and the database is\n"
    "closed.\n"
    "\n"
    "  -f FILE     the configuration file to use\n"
    "  -headless   no window, even where there is a display\n"
    "  --help      this text\n";

// The request counts at any position and in any letter case, even where another switch would take
// the word as its value.
bool IsHelpRequest(const std::vector<std::string>& parameters) {
    for (const std::string& p : parameters)
        for (const char* form : {"--help", "-help", "/help", "-h", "/h", "-?", "/?"})
            if (Sys::AnsiSameText(p, form)) return true;
    return false;
}

// Returns the other parameters in their order. This has to run before ConfigurationCandidates,
// which accepts a bare file name only when it is the sole parameter: "-headless a.conf" must first
// become "a.conf".
std::vector<std::string> WithoutHeadlessSwitch(const std::vector<std::string>& parameters, bool& headless) {
    headless = false;
    std::vector<std::string> result;
    for (const std::string& p : parameters) {
        // The length test keeps a lone "-" or "/" as an ordinary parameter.
        if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && Sys::AnsiSameText(p.substr(1), HeadlessSwitch)) {
            headless = true;
            continue;
        }
        result.push_back(p);
    }
    return result;
}

// The order is the order of trial, with the default file last. "-f a.conf" and plain "a.conf" both
// give a.conf and then the default, while two words without the switch give the default alone.
std::vector<std::string> ConfigurationCandidates(const std::vector<std::string>& parameters) {
    std::vector<std::string> candidates;
    // Only a parameter with one after it can be the switch.
    for (std::size_t i = 0; i + 1 < parameters.size(); ++i) {
        const std::string& p = parameters[i];
        if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && Sys::AnsiSameText(p.substr(1), "f")) {
            candidates.push_back(parameters[i + 1]);
            // The first switch wins; a later one is ignored.
            break;
        }
    }
    // This cannot add a second entry beside the loop's, since the loop needs at least two
    // parameters to find anything.
    if (parameters.size() == 1) candidates.push_back(parameters[0]);
    candidates.push_back(DefaultConfigurationFile);
    return candidates;
}

// Turns the status XML into one line. Busy with one entry and two failures gives "Busy. Queue has
// 1 entry and 2 failures."; idle with three failures gives "Idle with 3 failures". The queue
// length is shown only while busy.
std::string QueryCacheText(const std::string& statusXML) {
    std::string text = "Status Unknown";
    Intf<IxmlRoot> root = Parse(statusXML);
    if (!Succeeded(root->GetError().get())) return text;
    static const std::string path[] = {"GLOS", "ZAVI", "XMC", "UpdateEngine"};
    Intf<IxmlReader> engine;
    root->GetRipper()->RipNode(path, engine);
    if (!engine || !engine->GetIsValid()) return text;
    auto ripper = engine->GetRipper();
    static const std::string isRunning[] = {"IsRunning"}, isBusy[] = {"IsBusy"}, queueSize[] = {"QueueSize"},
                             failuresCount[] = {"Failures", "count"};
    // An engine that is not running, or does not say, gets the same text as an unreadable status.
    if (!ripper->RipAsBoolean(isRunning, false)) return text;
    const bool busy = ripper->RipAsBoolean(isBusy, false);
    const std::int32_t queue = ripper->RipAsInteger(queueSize, 0);
    std::string countText;
    ripper->RipAttribute(failuresCount, countText, "");
    // A missing or non-numeric count reads as 0, which leaves failures out of the text.
    const std::int32_t failures = Rtl::StrToIntDef(Rtl::Trim(countText), 0);
    const std::string entries = std::to_string(queue) + (queue == 1 ? " entry" : " entries");
    const std::string failureWord = std::to_string(failures) + (failures == 1 ? " failure" : " failures");
    if (busy) return failures != 0 ? "Busy. Queue has " + entries + " and " + failureWord + "." : "Busy. Queue has " + entries + ".";
    return failures != 0 ? "Idle with " + failureWord : "Idle";
}

// Each pair is what is available and the total: 2 of 8, 1 of 2 and 0 of 0 give "25% physical, 50%
// page, 0% virtual".
std::string FreeMemoryText(std::uint64_t availPhys, std::uint64_t totalPhys, std::uint64_t availPage,
                           std::uint64_t totalPage, std::uint64_t availVirtual, std::uint64_t totalVirtual) {
    return std::to_string(Percent(availPhys, totalPhys)) + "% physical, " + std::to_string(Percent(availPage, totalPage)) +
           "% page, " + std::to_string(Percent(availVirtual, totalVirtual)) + "% virtual";
}

// Development mode must be switched on explicitly: a missing key or value, another data type or a
// settings exception all give false.
bool ReadIsDevelopment() {
    try {
        Settings::TSettingsStore store(Settings::TRootKey::CurrentUser);
        if (!store.OpenKeyReadOnly(SettingsKey) || !store.ValueExists(IsDevelopmentValue)) return false;
        // The stored type decides how the value is read: integers as a boolean, texts by comparing
        // them with "true", "1" and "yes" after trimming and lower-casing.
        switch (store.GetDataType(IsDevelopmentValue)) {
        case Settings::rdInteger: return store.ReadBool(IsDevelopmentValue);
        case Settings::rdString:
        case Settings::rdExpandString: {
            const std::string text = Rtl::LowerCase(Rtl::Trim(store.ReadString(IsDevelopmentValue)));
            return text == "true" || text == "1" || text == "yes";
        }
        default: return false;
        }
    } catch (const Rtl::Exception&) {
        return false;
    }
}

// Works on a copy, so the configuration itself keeps its passwords. "<password>ab</password>"
// becomes "<password>********</password>"; the fixed number of asterisks does not show the length.
std::string MaskSecrets(const std::string& configurationText) {
    static const std::string open = "<password>", close = "</password>";
    std::string text = configurationText;
    // The search resumes just behind the opening tag already handled, so every round moves forward
    // and the loop ends.
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + open.size())) {
        const std::size_t begin = at + open.size();
        const std::size_t end = text.find(close, begin);
        // Without a closing tag there is no telling where the password ends, so all the remaining
        // text is dropped.
        if (end == std::string::npos) {
            text.erase(begin);
            text += "********";
            break;
        }
        text.replace(begin, end - begin, "********");
    }
    return text;
}

// Returns the reason for refusing the file, or an empty text when no check objects. The folder is
// checked as well as the file, because whoever can write to a folder can replace the files in it.
std::string UnsafeConfigurationReason(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A bare name such as "a.conf" has an empty parent path; made absolute, its parent is the
    // working folder.
    const fs::path given = fs::absolute(fileName, ec);
    std::vector<std::pair<fs::path, bool>> checked{{given, false}, {given.parent_path(), true}};
    // A link's target and its folder count as much as the name.
    const fs::path real = fs::canonical(given, ec);
    // The resolved path differs from the given one when a link lies anywhere along it. If it
    // cannot be resolved, the entries for the given name still stand and are checked below.
    if (!ec && real != given) {
        checked.push_back({real, false});
        checked.push_back({real.parent_path(), true});
    }
    // The first finding is reported, the file before its folder, so one message may not be the
    // whole list of what to change.
    for (const auto& [path, folder] : checked) {
        bool unreadable = false;
        if (!WritableByOthers(path, unreadable)) continue;
        const std::string what = folder ? "The folder " + Quoted(path.string()) + " of configuration file " +
                                              Quoted(fileName)
                                        : "Configuration file " + Quoted(path == given ? fileName : path.string());
        if (unreadable) return what + " cannot be checked; it will not be used.";
        return what + " is writable by group or others; it will not be used (chmod go-w " + path.string() + ").";
    }
    return {};
}

} // namespace fMain

// ---- The window's logic

TfrmMain::TfrmMain(IfrmMainView& view, std::vector<std::string> parameters, TDaemonFactory factory)
    : Sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FView(view),
      FParameters(std::move(parameters)),
      FFactory(std::move(factory)) {
    // The view gets its neutral texts here; files are read and the daemon started in
    // AfterConstruction, which has to be called separately.
    FTrayHint = fMain::Caption;
    FView.SetTrayHint(FTrayHint);
    FView.SetStatusRow(TStatusRow::Port, fMain::Unconfigured);
    FView.SetStatusRow(TStatusRow::Path, fMain::Unconfigured);
    FView.SetStatusRow(TStatusRow::Users, "0");
    FView.SetStatusRow(TStatusRow::FreeMemory, "0 / 0 / 0");
    FView.SetStatusRow(TStatusRow::QueryCache, "Not Running");
    FView.SetDaemonActionsEnabled(false);
}

TfrmMain::~TfrmMain() {
    // The daemon goes with the window: its connections and the store close before the program ends.
    FDaemon = nullptr;
}

void TfrmMain::Line(const std::string& text) { FView.AppendLog(" " + text, false); }
void TfrmMain::BoldLine(const std::string& text) { FView.AppendLog(" " + text, true); }
void TfrmMain::EmptyLine() { FView.AppendLog(" ", false); }

void TfrmMain::ReadDevelopment() { FView.SetDevelopmentVisible(fMain::ReadIsDevelopment()); }

// Tries the candidates until one loads, then starts the server. Each failure ends in
// FailedStartReport, so the view hears about it in the same way.
void TfrmMain::AfterConstruction() {
    FConfiguration.clear();
    ReadDevelopment();
    FView.SetStatusRow(TStatusRow::Version, BaseRuntime::tcSystem::ProgramVersion(true, true));
    BoldLine("Locating configuration information.");
    bool loaded = false;
    // The assignment inside the condition records the outcome of the last trial. A missing, empty
    // or unparsable file lets the loop go on, while a refusal over write permissions ends it.
    for (const std::string& candidate : fMain::ConfigurationCandidates(FParameters))
        if ((loaded = LoadConfigurationFile(candidate)) || FUnsafeConfiguration) break;
    if (loaded) {
        UpgradeAndStart();
    } else if (FUnsafeConfiguration) {
        // A configuration others could change is refused; falling back to another file would hide it.
        FailedStartReport();
    } else {
        Line("Unable to configure Vantor 4; no configuration information found.");
        FFailure = "no configuration information found.";
        FailedStartReport();
    }
}

// Checks existence, permissions, size, content and syntax in turn and logs the first obstacle.
// FConfiguration changes only on full success, so after a failed load the former configuration
// still holds.
bool TfrmMain::LoadConfigurationFile(const std::string& fileName) {
    const std::string name = Rtl::Trim(fileName);
    // Reset on every call, so the flag describes this file and not an earlier candidate.
    FUnsafeConfiguration = false;
    if (name.empty()) return false;
    std::error_code ec;
    if (!BaseRuntime::tcFiles::GetFileExists(name)) {
        Line("Configuration file " + Quoted(name) + " does not exit.");
        return false;
    }
    // The configuration names the accounts and the database: one that others could change is not used.
    if (const std::string unsafe = fMain::UnsafeConfigurationReason(name); !unsafe.empty()) {
        Line(unsafe);
        FFailure = unsafe;
        FUnsafeConfiguration = true;
        return false;
    }
    const std::int64_t size = BaseRuntime::tcFiles::GetFileSize(name);
    // The size is tested before reading, so an oversized file never gets into memory.
    if (size > fMain::MaxConfigurationSize) {
        Line("Configuration file " + Quoted(name) + " is suspiciously large (" +
             BaseRuntime::tcUtil::PrettyKMG(static_cast<double>(size), 0) + "B) and will not be used.");
        return false;
    }
    std::string text;
    try {
        // An empty file has no mapping to read: its text is empty.
        if (size > 0) text = Rtl::Trim(BaseRuntime::tcFiles::FileAsString(name));
    } catch (...) {
        // Whatever the read raises is logged and turned into false, so that the caller can go on
        // to the next candidate.
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        Line("Caught " + Quoted(className) + " exception while reading configuration file " + Quoted(name) + ".");
        Line(message);
        EmptyLine();
        return false;
    }
    if (text.empty()) {
        Line("Configuration file " + Quoted(name) + " is empty.");
        return false;
    }
    Line("Attempting to use configuration file " + Quoted(name) + ".");
    // This parse only tests the syntax. The text is what is kept, and later steps parse it again.
    Intf<IxmlRoot> root = Parse(text);
    Intf<ItcError> status = root->GetError();
    if (!Succeeded(status.get())) {
        Line("Could not parse configuration file " + Quoted(name) + ":");
        Line(ShortText(status.get()));
        return false;
    }
    FConfiguration = text;
    return true;
}

// The database is created where missing before the upgrade runs on it. A failed creation is logged
// without ending the start, so the daemon's own result still decides.
void TfrmMain::UpgradeAndStart() {
    try {
        if (uProgramInformation::CreateMissingDatabase(FConfiguration))
            Line("Created a new database for the configuration.");
    } catch (...) {
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        Line("Could not create the database: " + message);
    }
    uProgramInformation::UpgradeDatabase(FConfiguration);
    Start();
}

// Parses afresh on each call, so the answer always matches the current FConfiguration. Text that
// does not parse gives an empty value, the same as a missing element.
std::string TfrmMain::ConfigurationValue(std::initializer_list<const char*> path) {
    Intf<IxmlRoot> root = Parse(FConfiguration);
    if (!Succeeded(root->GetError().get())) return "";
    return Rip(root->GetReader().get(), path);
}

// The three elements are alternatives for the database location; the first one that is not empty
// wins.
std::string TfrmMain::PathOfConfiguration() {
    std::string path = ConfigurationValue({"HalvernDaemon", "xdmInit", "dbType", "dbx"});
    if (path.empty()) path = ConfigurationValue({"HalvernDaemon", "xdmInit", "dbType", "ibx"});
    if (path.empty()) path = ConfigurationValue({"HalvernDaemon", "xdmInit", "dbType", "nexusdb"});
    return path;
}

// Serves the first start as well as restarts after a backup or a change of configuration. The rows
// are reset first, so a failed start does not leave the old port and path on show.
void TfrmMain::Start() {
    FView.SetStatusRow(TStatusRow::Port, fMain::UnconfiguredShort);
    FView.SetStatusRow(TStatusRow::Path, fMain::UnconfiguredShort);
    BoldLine("Initializing Vantor 4.");
    const std::string here = CurrentFolder();
    // The folder of the first start is remembered and restored on later ones. Relative paths in
    // the configuration would otherwise point elsewhere once the working folder had changed.
    if (FStartFolder.empty()) {
        FStartFolder = here;
    } else if (here != FStartFolder) {
        std::error_code ec;
        fs::current_path(FStartFolder, ec);
    }
    Intf<IxmlRoot> root = Parse(FConfiguration);
    // This only adds detail to the log. ConfigureAndStartDaemon parses the text again and fails by
    // itself.
    if (!Succeeded(root->GetError().get())) {
        Line("Could not parse configuration data.");
        Line(ShortText(root->GetError().get()));
    }
    if (ConfigureAndStartDaemon()) {
        const std::string port = ConfigurationValue({"HalvernDaemon", "command", "tcpip", "port"});
        const std::string path = PathOfConfiguration();
        // Port and path are shown as the configuration states them, not as the daemon reports
        // them.
        FView.SetStatusRow(TStatusRow::Port, port);
        FView.SetStatusRow(TStatusRow::Path, path);
        Line("Vantor 4 server is running.");
        FView.SetStatusBar(fMain::RunningText);
        FView.ShowBalloon(fMain::ProgramName, "Vantor 4 is now up and running.", TBalloonIcon::Info,
                          fMain::BalloonTimeoutMs);
        FTrayHint = std::string(fMain::Caption) + "\r\nPath = " + path + "\r\nPort = " + port;
        FView.SetTrayHint(FTrayHint);
    } else {
        FailedStartReport();
    }
    UpdateActions();
}

// Returns whether the daemon really runs. On failure FFailure holds the reason that
// FailedStartReport prints, so it is cleared before anything can set it.
bool TfrmMain::ConfigureAndStartDaemon() {
    // The assignment gives up the reference to the previous daemon, so every start configures a
    // new object.
    FDaemon = FFactory();
    FFailure.clear();
    try {
        Intf<IxmlRoot> root = Parse(FConfiguration);
        Intf<ItcError> parsed = root->GetError();
        if (!Succeeded(parsed.get())) {
            BoldLine("Could not parse configuration file.");
            Line(ShortText(parsed.get()));
            FFailure = "the configuration could not be parsed: " + ShortText(parsed.get());
            UpdateActions();
            return false;
        }
        std::string daemonXML;
        // A separate handler gives an exception from the search its own message. If the search
        // returns no valid element, daemonXML stays empty and Configure decides what to make of
        // that.
        try {
            Intf<IxmlReader> element = root->GetReader()->FindUnique("HalvernDaemon");
            if (element && element->GetIsValid()) daemonXML = element->GetXML();
        } catch (...) {
            BoldLine("Could not locate daemon information in configuration file.");
            FFailure = "no daemon information in the configuration.";
            UpdateActions();
            return false;
        }
        Intf<ItcError> status;
        FDaemon->Configure(daemonXML, status);
        // Configure reports through its out parameter; one left nil counts as a refusal, like a
        // warning or an error.
        if (Succeeded(status.get())) {
            FDaemon->Start();
            // Start returns nothing, so success is read from the running state. The interface for
            // the reason is optional: a daemon without it, or with an empty reason, gets the
            // general text.
            if (!DaemonRunning()) {
                auto failure = Rtl::Supports<IhaldStartFailure>(FDaemon);
                FFailure = failure ? failure->GetStartError() : std::string();
                if (FFailure.empty()) FFailure = "the daemon did not start.";
            }
        } else {
            Line("A problem was encountered while attempting to configure the daemon.");
            Line(ShortText(status.get()));
            EmptyLine();
            FFailure = "the configuration was refused: " + ShortText(status.get());
        }
    } catch (...) {
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        Line("Caught exception while initializing Vantor 4.");
        Line(message);
        EmptyLine();
        FFailure = message;
    }
    UpdateActions();
    return DaemonRunning();
}

// Logs the reason and the configuration in use, then repeats the reason in the balloon. The
// configuration may be empty, when no file was accepted.
void TfrmMain::FailedStartReport() {
    Line(fMain::FailedText);
    const std::string reason = "Reason: " + (FFailure.empty() ? std::string("unknown.") : FFailure);
    BoldLine(reason);
    // Account entries keep their password hashes out of the log.
    const std::string shown = fMain::MaskSecrets(FConfiguration);
    std::size_t start = 0;
    // Splits at line feeds and drops a carriage return before them, so "a\r\nb" logs "a" and "b".
    // The last piece is logged before the exit, which gives an empty text one blank line.
    for (;;) {
        std::size_t end = shown.find('\n', start);
        std::string piece = shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        Line(piece);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    FView.SetStatusBar(fMain::FailedText);
    FView.ShowBalloon(fMain::ProgramName, std::string(fMain::FailedText) + " " + reason, TBalloonIcon::Error,
                      fMain::BalloonTimeoutMs);
    FView.StartFailed();
}

// A missing daemon and one that throws when asked both count as not running, so callers need no
// handler of their own.
bool TfrmMain::DaemonRunning() {
    try {
        return FDaemon && FDaemon->IsRunning();
    } catch (...) {
        return false;
    }
}

void TfrmMain::UpdateActions() { FView.SetDaemonActionsEnabled(DaemonRunning()); }

// Ends the daemon unless users are connected and returns a record saying which happened. Callers
// must test that record, because after a refusal the daemon is still running.
Intf<ItcError> TfrmMain::Stop() {
    // A daemon that is not running is let go without counting its users.
    if (DaemonRunning()) {
        std::int32_t users = 0;
        try {
            users = FDaemon->GetUserCount();
        } catch (const BaseRuntime::EtcError& e) {
            // The count could not be read: the daemon keeps running and the record says why.
            return e.Error;
        }
        if (users == 1)
            return CohaldError::CreateInstance(E_HALD_ClientsConnected,
                                               "Cannot stop Vantor 4. There is one user connected.");
        if (users > 1)
            return CohaldError::CreateInstance(E_HALD_ClientsConnected, "Cannot stop Vantor 4. There are " +
                                                                            std::to_string(users) + " users connected.");
    }
    // This gives up the reference held here; the object itself ends when no other holder remains.
    FDaemon = nullptr;
    // With the daemon gone nothing uses the store: its business rules let the database file go too, so that a
    // backup copies a file no connection writes to.
    CoxdpProxies::Release();
    UpdateActions();
    return CohaldError::CreateInstance(S_HALD_DaemonDestroyed);
}

void TfrmMain::AllowConnections(bool checked) {
    // The choice is not stored here: without a daemon it is lost, and a daemon created later
    // begins with its own setting.
    if (FDaemon) FDaemon->SetAllowNewConnections(checked);
}

// The considerate way out: connected users make Stop refuse, and the program then stays open with
// the reason shown.
void TfrmMain::Shutdown() {
    Intf<ItcError> status = Stop();
    if (Succeeded(status.get()))
        FView.Terminate();
    else
        FView.ShowMessage(TDialogKind::Error, status->GetMessage(), true);
}

// Does not ask about connected users. Exceptions from letting the daemon go are swallowed so that
// Terminate is still reached.
void TfrmMain::ForciblyShutdown() {
    try {
        FDaemon = nullptr;
    } catch (...) {
    }
    FView.Terminate();
}

// Ends the daemon without counting users, as ForciblyShutdown does, but leaves a record in the
// log, including any exception on the way.
void TfrmMain::EndProcess() {
    BoldLine("Vantor 4 is shutting down.");
    try {
        FDaemon = nullptr;
    } catch (...) {
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        Line("Caught " + Quoted(className) + " exception while stopping the daemon: " + message);
    }
    UpdateActions();
    Line("Vantor 4 has stopped.");
    FView.Terminate();
}

// The result tells the caller whether the session may end. Connected users prevent it; false
// leaves the daemon untouched.
bool TfrmMain::QueryEndSession() {
    std::int32_t users = 0;
    if (FDaemon) {
        try {
            users = FDaemon->GetUserCount();
        } catch (...) {
            // A count that cannot be read is taken as no users, so a failing daemon does not hold
            // up the end of the session. Stop decides the other way and keeps the daemon when the
            // count fails with an EtcError.
            users = 0;
        }
    }
    if (users != 0) {
        FView.ShowBalloon("Vantor 4 refuses to shut down.",
                          "Vantor 4 has one or more client connections and does not want to shut down.",
                          TBalloonIcon::Warning, fMain::RefusalBalloonTimeoutMs);
        return false;
    }
    FDaemon = nullptr;
    FView.Terminate();
    return true;
}

// Stops the daemon, copies the database file and starts the daemon again. Once Stop has succeeded,
// every way out goes through Start, since the server would otherwise stay down.
void TfrmMain::Backup() {
    BoldLine("Starting Backup");
    std::string database;
    {
        Intf<IxmlRoot> root = Parse(FConfiguration);
        if (Succeeded(root->GetError().get())) {
            Intf<BaseRuntime::IxmlVecReader> found = root->FindByTag("ibx");
            if (found && found->GetSize() > 0) database = found->GetReaders(0)->GetValue();
        }
    }
    if (database.empty() || !BaseRuntime::tcFiles::GetFileExists(database)) {
        const std::string text = "Could not locate database in configuration file's <ibx> section.";
        Line(text);
        FView.ShowMessage(TDialogKind::Error, text, true);
        return;
    }
    Line("Attempting to shut down daemon.");
    Intf<ItcError> status = Stop();
    if (!Succeeded(status.get())) {
        Line(status->GetMessage());
        FView.ShowMessage(TDialogKind::Error, status->GetMessage(), true);
        // After a refusal because of connected users the daemon is still up and must not be
        // replaced; it is started only if it is in fact down.
        if (!DaemonRunning()) Start();
        return;
    }
    Line("Daemon shut down.");
    // Worked out on the first backup and then kept, so later backups in the same run propose the
    // same folder.
    if (FBackupFolder.empty()) FBackupFolder = uProgramInformation::GetBackupFolder(database);
    std::string chosen;
    if (!FView.ChooseBackupFile(FBackupFolder, uProgramInformation::GetBackupFileName(database), chosen)) {
        Line("User terminated backup.");
        Start();
        return;
    }
    Line("Attempting to copy database to " + chosen);
    std::string failure;
    try {
        failure = uProgramInformation::OpenDatabaseAccess(database);
    } catch (...) {
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        failure = "Caught " + className + " exception with message " + message;
    }
    // Shared by the normal and the exceptional exit. Access is restored only if opening it
    // succeeded, which an empty failure text indicates.
    auto finish = [&] {
        Start();
        FView.SetBusy(false);
        if (failure.empty()) uProgramInformation::RestoreDatabaseAccess(database);
    };
    FView.SetBusy(true);
    try {
        // The counter has no bound in the loop header: success or the last permitted attempt
        // breaks out. With N attempts there are at most N - 1 waits.
        for (int attempt = 1;; ++attempt) {
            if (BaseRuntime::tcWindows::ShellCopy(database, chosen)) {
                Line("Copy successful.");
                break;
            }
            if (attempt == fMain::CopyAttempts) {
                Line("Copy not successful: " + BaseRuntime::tcWindows::GetLastErrorMessage());
                break;
            }
            std::error_code ec;
            // Removes what a failed copy may have left before the next try. The error code is
            // ignored, as there may be nothing to remove.
            fs::remove(chosen, ec);
            Line("Waiting for Windows to release database.");
            // Calls the function object set in the constructor, not a system routine, so the wait
            // can be replaced without touching this loop.
            Sleep(fMain::CopyRetryWaitMs);
            Line("Attempting to backup database.");
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmMain::LoadNewConfigFile() {
    std::string chosen;
    // Cancelling, or choosing a file that fails to load, leaves the running daemon and
    // FConfiguration as they were.
    if (!FView.ChooseConfigurationFile(chosen)) return;
    EmptyLine();
    BoldLine("Attempting to load new configuration file.");
    if (LoadConfigurationFile(chosen)) UpgradeAndStart();
}

void TfrmMain::ConfigureManually() {
    const std::string result = FView.EditConfiguration(FConfiguration);
    if (result.empty()) return;
    // The dialog keeps the login accounts: their password hashes stay out of the log.
    Line(fMain::MaskSecrets(result));
    // The new text replaces the one in memory; this method does not write it back to the file it
    // came from.
    FConfiguration = result;
    UpgradeAndStart();
}

// Empties the database through the running daemon's session manager, so it needs a daemon that
// runs and offers one. Nothing is changed before the user confirms.
void TfrmMain::DestroyDatabase() {
    if (!DaemonRunning()) {
        FView.ShowMessage(TDialogKind::Error, "Vantor 4 is not running.", true);
        return;
    }
    if (!FView.Confirm("DANGER!!!\r\nTHIS WILL DESTROY ALL OBJECTS IN THE OBJECT SERVER!!!\r\nContinue?")) return;
    Intf<ItcGLOS> manager = Rtl::Supports<ItcGLOS>(FDaemon);
    if (!manager) {
        FView.ShowMessage(TDialogKind::Error, "Vantor 4 offers no session manager.", true);
        return;
    }
    Intf<IglosSession> session = manager->NewSession();
    // The earlier setting is remembered, so that a server already closed to new connections is not
    // opened by the cleanup.
    const bool allowed = FDaemon->GetAllowNewConnections();
    FDaemon->SetAllowNewConnections(false);
    // Runs after success and after an exception alike; without it new connections would stay
    // blocked and the session would remain open.
    auto restore = [&] {
        FDaemon->SetAllowNewConnections(allowed);
        if (session) session->Terminate();
    };
    try {
        Intf<ItcError> status = manager->GetAdministration()->FlushDatabase();
        // A missing status is treated as an error, so the message of success needs an actual
        // status below warning.
        const auto severity = status ? status->GetSeverity() : BaseRuntime::esError;
        if (severity >= BaseRuntime::esError)
            FView.ShowMessage(TDialogKind::Error, ShortText(status.get()), false);
        else if (severity == BaseRuntime::esWarning)
            FView.ShowMessage(TDialogKind::Warning, ShortText(status.get()), false);
        else
            FView.ShowMessage(TDialogKind::Information, "I hope you didn't need that data.", false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TfrmMain::Shown() { ReadDevelopment(); }

void TfrmMain::StatusTick() {
    // While the window is hidden nobody sees the rows, so the memory and daemon queries are
    // skipped.
    if (!FView.IsShown()) return;
    const BaseRuntime::TMemoryStatus memory = BaseRuntime::tcWindows::GetMemory();
    FView.SetStatusRow(TStatusRow::FreeMemory,
                       fMain::FreeMemoryText(memory.AvailPhys, memory.TotalPhys, memory.AvailPageFile,
                                             memory.TotalPageFile, memory.AvailVirtual, memory.TotalVirtual));
    std::string cache = "Not Running";
    std::string users = "Server not running.";
    if (DaemonRunning()) {
        try {
            // Set before the query, so that an exception or a missing session manager leaves this
            // text and not "Not Running".
            cache = "Status Unknown";
            if (Intf<ItcGLOS> manager = Rtl::Supports<ItcGLOS>(FDaemon))
                cache = fMain::QueryCacheText(manager->GetAdministration()->GetStatusXML());
            users = std::to_string(FDaemon->GetUserCount());
        } catch (...) {
            std::string className, message;
            Rtl::DescribeCurrentException(className, message);
            // The exception's message takes the place of the user count. The tick itself does not
            // fail, and the cache text keeps whatever it had reached by then.
            users = message;
        }
    }
    FView.SetStatusRow(TStatusRow::QueryCache, cache);
    FView.SetStatusRow(TStatusRow::Users, users);
}

} // namespace Vantor4
