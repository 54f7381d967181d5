#include "persistence/impVantor2Database.h"

#include "persistence/client/tcDovra.h"

#include "foundation/util/time/tcTime.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace BaseRuntime;

namespace BaseStore {

namespace {

const Rtl::TClassAliasRegistrar RegisterService(TVantorDatabaseService::StaticClass(), "Vantor_Database");

std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string ProgramFileName() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

// A settings file that may hold a password: a regular file of the user (or of root, for the machine's
// settings) that nobody else may read or write.
bool PrivateToItsOwner(const std::string& fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool ReadAccountFrom(Settings::TRootKey root, const std::string& key, std::string& user, std::string& password) {
    try {
        if (!PrivateToItsOwner(Settings::StoreFileName(root))) return false;
        Settings::TSettingsStore store(root);
        if (!store.OpenKeyReadOnly(key)) return false;
        std::string name = store.ReadString("UserName");
        if (name.empty()) return false;
        user = std::move(name);
        password = store.ReadString("Password");
        return true;
    } catch (const Settings::ESettingsError&) {
        return false; // a damaged store holds no usable account
    }
}

} // namespace

namespace impVantor2Database {

TLocation SplitLocation(const std::string& location) {
    TLocation result;
    const auto first = location.find(':');
    if (first == std::string::npos) {
        result.Host = location;
        return result;
    }
    result.Host = location.substr(0, first);
    const auto second = location.find(':', first + 1);
    if (second == std::string::npos) {
        result.Command = location.substr(first + 1);
        return result;
    }
    result.Command = location.substr(first + 1, second - first - 1);
    result.Notify = location.substr(second + 1);
    return result;
}

std::string AccountKey(const std::string& location) {
    // A backslash would open another key: the location is one key name.
    std::string name = location;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string key(AccountKeyRoot);
    key.push_back('\\');
    key.append(name);
    return key;
}

bool ReadServerAccount(const std::string& location, std::string& user, std::string& password) {
    const std::string key = AccountKey(location);
    return ReadAccountFrom(Settings::TRootKey::CurrentUser, key, user, password) ||
           ReadAccountFrom(Settings::TRootKey::LocalMachine, key, user, password);
}

bool WriteServerAccount(const std::string& location, const std::string& user, const std::string& password) {
    Settings::TSettingsStore store(Settings::TRootKey::CurrentUser);
    if (!store.OpenKey(AccountKey(location), true)) return false;
    store.WriteString("UserName", user);
    store.WriteString("Password", password);
    return true;
}

std::int64_t HeartbeatInterval(const std::string& text) {
    if (text.empty()) return DefaultHeartbeatMs;
    Rtl::Intf<ItcDateTime> time = CotcDateTime::CreateInstance();
    time->SetAsISO8601("2000-01-01T" + text);
    if (!time->HasValue()) return DefaultHeartbeatMs;
    const double value = time->AsDateTime();
    const double timeOfDay = value - std::floor(value);
    return std::llround(timeOfDay * 86400000.0);
}

} // namespace impVantor2Database

// ---- TVantorDatabase

TVantorDatabase::TVantorDatabase() : FParams(std::make_unique<Rtl::TStringList>()) {}

TVantorDatabase::TVantorDatabase(IVodConfigFolder* configuration) : TVantorDatabase() {
    FConfiguration = configuration;
}

TVantorDatabase::~TVantorDatabase() { *FSelf = nullptr; }

bool TVantorDatabase::GetIsConnected() { return FClient && FClient->GetIsConnected(); }

void TVantorDatabase::AssertConnected(const std::string& operation) {
    if (!GetIsConnected())
        throw EDatabase(NelkoFmt, "Attempted to call method %s while the Database was disconnected!", {operation},
                        101802, NelkoES_Warning, "Not connected to Vantor");
}

void TVantorDatabase::AssertNotConnected(const std::string& operation) {
    if (GetIsConnected())
        throw EDatabase(NelkoFmt, "Attempted to call method %s while the Database was connected!", {operation},
                        101803, NelkoES_Warning);
}

void TVantorDatabase::CheckConnection(ItcError* result) {
    if (!result || result->GetSeverity() != esFatal) return;
    try {
        Disconnect();
    } catch (const std::exception&) {
        // The connection is gone either way.
    }
    throw EDatabase(NelkoFmt, "Lost connection with Vantor.  Error message: \"%s\".",
                    {result->GetFormat()->AsUserText()}, 101804, NelkoES_Warning,
                    "Lost connection with Vantor.\r\n\r\nPlease export modified objects before logging out or "
                    "closing the application.");
}

void TVantorDatabase::RaiseCheck(ItcError* result, const std::string& message, void (*raise)(const std::string&)) {
    std::string text = "VANTOR Error -- " + message + " - ";
    text += result ? result->GetFormat()->AsUserText() : std::string("no result");
    raise(text);
    throw EDatabase(text, NelkoES_Warning); // not reached: raise throws
}

void TVantorDatabase::SetLocation(const std::string& value) {
    if (value == FLocation) return;
    AssertNotConnected("SetLocation");
    FLocation = value;
}

void TVantorDatabase::Login(const std::string& userId, const std::string& userName) {
    AssertConnected("Login");
    FUserId = userId;
    Rtl::Intf<ItcError> error;
    FClient->CreateCookie("UserName", userName, error);
}

void TVantorDatabase::Disconnect() {
    if (GetIsConnected()) FClient->Disconnect();
}

bool TVantorDatabase::StartLocalServer() {
    const std::string exe = FConfiguration ? FConfiguration->GetValueByName("VantorExePath") : std::string();
    const std::string conf = FConfiguration ? FConfiguration->GetValueByName("VantorConfFilePath") : std::string();
    if (exe.empty() || conf.empty()) return false;
    Sys::SpawnRequest request;
    request.Argv = {exe, "-f", conf};
    std::error_code ec;
    request.WorkDir = std::filesystem::absolute(std::filesystem::path(exe).parent_path(), ec).string();
    pid_t pid = 0;
    try {
        pid = Sys::Spawn(request);
    } catch (Rtl::EOSError& e) {
        e.SetMessage(std::string(e.Message()) + "\r\n" + exe + " -f " + conf);
        throw;
    }
    int exitCode = 0;
    if (Sys::TryGetExitCode(pid, exitCode)) {
        if (exitCode != 0) return false;
    } else {
        FStartedServerPid = pid;
        Sys::ReapInBackground(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(FLocalServerStartWait));
    return true;
}

void TVantorDatabase::Connect() {
    using namespace impVantor2Database;
    AssertNotConnected("Connect");
    const TLocation where = SplitLocation(FLocation);
    const std::string xml = tcXML::BuildXMLNode("dovra", tcXML::BuildXMLStr("hostname", where.Host) +
                                           tcXML::BuildXMLStr("command", where.Command) +
                                           tcXML::BuildXMLStr("notify", where.Notify) +
                                           tcXML::BuildXMLStr("protocol", "iff"));
    FClient = CoqdClient::CreateInstance();
    Rtl::Intf<ItcError> error;
    FClient->Configure(xml, error);
    if (qdUtil::HardFailure(error.get())) {
        FClient = nullptr;
        throw EDatabase("VANTOR Error -- " + error->GetMessage(), 101805, NelkoES_Warning,
                        "Unable to configure database client.");
    }

    const bool mayStartLocally = UpperCase(where.Host).find("LOCALHOST") != std::string::npos ||
                                 where.Host.find("127.0.0.1") != std::string::npos;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        {
            std::string user, password;
            ReadServerAccount(FLocation, user, password);
            FClient->SetAccount(user, password);
            std::fill(password.begin(), password.end(), '\0');
        }
        error = nullptr;
        FClient->Connect(error);
        const std::string id = error ? error->GetIdentifier() : std::string();
        if (id == "CONNPROHIBITED")
            throw EDatabase("Vantor's administrator has temporarily disabled new connections.\r\n\r\nPlease contact "
                            "them for more information.",
                            101807, NelkoES_Warning);
        if (id == "CANNOTCONNECT" && attempt == 1 && mayStartLocally && StartLocalServer()) continue;
        if (qdUtil::HardFailure(error.get()) || !error)
            throw EDatabase("VANTOR Error -- " + (error ? error->GetMessage() : std::string()), 101806,
                            NelkoES_Warning,
                            Core::Format("Unable to connect to Vantor at location \"%s\"!", {FLocation}));
        break;
    }

    const TqdServerFeatures features = FClient->GetServerFeatures();
    for (TqdServerFeature required : {sfNotification, sfAMELocks, sfFatalErrors, sfArchive, sfQueryDiff}) {
        if (features.Contains(required)) continue;
        TqdVersions versions;
        Rtl::Intf<ItcError> versionError;
        FClient->VersionInformation(versions, versionError);
        std::string versionText;
        if (qdUtil::Succeeded(versionError.get()) && !versions.empty())
            versionText = " (version " + versions.front().Version + ")";
        FClient->Disconnect();
        throw EDatabase(NelkoFmt,
                        "Vantor%s at location %s is not compatible with this version of %s!\r\n\r\nYou must install "
                        "a newer version of Vantor!",
                        {versionText, FLocation, ProgramFileName()}, 101808, NelkoES_Warning);
    }

    error = nullptr;
    FClient->NotificationListenStart([this](const TqdNotifications& records) { HandleClientNotification(records); },
                                     [this](ItcError* e) { HandleNotificationError(e); }, error);
    if (features.Contains(sfSessionHeartbeat)) {
        const std::string timeout =
            FConfiguration ? FConfiguration->GetValueByName("HeartbeatTimeout") : std::string();
        error = nullptr;
        FClient->EnableHeartbeat(HeartbeatInterval(timeout), error);
    }
}


void TVantorDatabase::HandleNotificationError(ItcError* error) { CheckConnection(error); }

// ---- The service

void TVantorDatabaseService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = "Vantor database client";
}

Rtl::Intf<IDatabase> TVantorDatabaseService::RequestDatabase(const std::string& location) {
    Rtl::Intf<IVodConfigFolder> configuration;
    try {
        configuration = GetConfiguration();
    } catch (const Rtl::Exception&) {
        // A service made outside the framework has no configuration folder: no local server start.
    }
    Rtl::Intf<IDatabase> database(Rtl::New<TVantorDatabase>(configuration.get()));
    database->SetLocation(location);
    return database;
}

} // namespace BaseStore
