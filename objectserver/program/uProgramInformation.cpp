#include "objectserver/program/uProgramInformation.h"

#include "foundation/util/time/tcTime.h"
#include "foundation/util/time/tcVersion.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/sys/Spawn.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Vantor4::uProgramInformation {

namespace fs = std::filesystem;
using BaseRuntime::IxmlReader;
using BaseRuntime::IxmlRoot;
using Rtl::Intf;

namespace {

// Backslashes of the settings' Windows-style paths become folder separators.
std::string LocalPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The text of "HalvernDaemon"/"xdmInit"/"dbType"/"ibx", empty when the text does not parse or has none.
bool IbxOfConfiguration(const std::string& configurationText, Intf<IxmlRoot>& root, std::string& ibx) {
    root = BaseRuntime::CoxmlRoot::CreateInstance(configurationText, true);
    const auto status = root->GetError();
    if (!status || status->GetSeverity() > BaseRuntime::esInformational) return false;
    static const std::string path[] = {"HalvernDaemon", "xdmInit", "dbType", "ibx"};
    Intf<IxmlReader> node;
    root->GetRipper()->RipNode(path, node);
    if (!node || !node->GetIsValid()) return false;
    ibx = node->GetValue();
    return true;
}

// Sets the owner-only modes of the database's folder and file; the failure text, empty when both were set.
std::string SetOwnerOnlyAccess(const std::string& databaseFile) {
    if (databaseFile.empty()) return "No database file.";
    const fs::path file = Absolute(LocalPath(databaseFile));
    const fs::path folder = file.parent_path();
    std::string failure;
    auto set = [&](const fs::path& path, unsigned mode) {
        if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0 && failure.empty())
            failure = "Could not set the access rights of \"" + path.string() + "\": " + std::strerror(errno);
    };
    set(folder, DatabaseFolderMode);
    set(file, DatabaseFileMode);
    return failure;
}

} // namespace

bool ReadMachineRegistryText(const std::string& key, const std::string& valueName, std::string& text) {
    text.clear();
    try {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        if (!store.OpenKeyReadOnly(key)) return false;
        if (!store.ValueExists(valueName)) return false;
        text = store.ReadString(valueName);
        return true;
    } catch (const Rtl::Exception&) {
        // A damaged store or a value of another type counts as no value.
        text.clear();
        return false;
    }
}

std::string GetToolFolder() {
    std::string folder;
    if (ReadMachineRegistryText(MachineKey, ClientPathValue, folder)) return LocalPath(folder) + "/";
    return WithTrailingSlash(Rtl::ProgramFolder());
}

bool RunTool(const std::string& folder, const std::string& name, const std::string& arguments, std::string& output) {
    output.clear();
    const std::string program = folder + name;
    std::error_code ec;
    if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) return false;
    // The streams go to unnamed temporary files, read back once the tool ended: no pipe can fill up.
    const std::string tempFolder = fs::temp_directory_path(ec).string();
    auto open = [&] { return ::open(tempFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); };
    int out = open(), err = open();
    auto readBack = [](int fd) {
        std::string text;
        if (fd < 0) return text;
        ::lseek(fd, 0, SEEK_SET);
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    };
    try {
        Sys::SpawnRequest request;
        request.Argv = {program};
        for (auto& a : Sys::SplitCommandLine(arguments)) request.Argv.push_back(std::move(a));
        request.StdOut = out;
        request.StdErr = err;
        Sys::WaitForExit(Sys::Spawn(request));
    } catch (...) {
        if (out >= 0) ::close(out);
        if (err >= 0) ::close(err);
        throw;
    }
    output = readBack(err) + readBack(out);
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
    return true;
}

std::string GetBackupFolder(const std::string& databaseFile) {
    std::string folder;
    try {
        Settings::TSettingsStore store(Settings::TRootKey::CurrentUser);
        if (store.OpenKeyReadOnly(VolatileEnvironmentKey) && store.ValueExists(HomePathValue)) {
            const std::string home = LocalPath(store.ReadString(HomePathValue));
            if (!home.empty()) {
                folder = Absolute(home + "/Backup");
                std::error_code ec;
                if (!fs::is_directory(folder, ec)) {
                    fs::create_directories(folder, ec);
                    if (!fs::is_directory(folder, ec)) folder.clear();
                }
            }
        }
    } catch (const Rtl::Exception&) {
        folder.clear();
    }
    if (folder.empty()) {
        const fs::path databaseFolder = fs::path(Absolute(LocalPath(databaseFile))).parent_path();
        folder = WithTrailingSlash((databaseFolder.parent_path() / "Backup").string());
    }
    return folder;
}

std::string GetBackupFileName(const std::string& databaseFile, Rtl::TDateTime when) {
    const fs::path file(LocalPath(databaseFile));
    Intf<BaseRuntime::ItcDateTime> stamp = BaseRuntime::CotcDateTime::CreateInstance();
    stamp->SetAsDateTime(BaseRuntime::tpSecond, when);
    return file.stem().string() + "-" + stamp->AsISO8601(false) + file.extension().string();
}

std::string GetBackupFileName(const std::string& databaseFile) { return GetBackupFileName(databaseFile, Rtl::Now()); }

std::string OpenDatabaseAccess(const std::string& databaseFile) { return SetOwnerOnlyAccess(databaseFile); }

std::string RestoreDatabaseAccess(const std::string& databaseFile) { return SetOwnerOnlyAccess(databaseFile); }

bool CreateMissingDatabase(const std::string& configurationText) {
    Intf<IxmlRoot> root;
    std::string ibx;
    if (!IbxOfConfiguration(configurationText, root, ibx) || ibx.empty()) return false;
    const std::string name = LocalPath(ibx);
    if (!Vantor4::TtcIBDatabase::IsLocalDatabaseName(name)) return false;
    std::error_code ec;
    if (fs::exists(name, ec)) return false;
    const fs::path folder = fs::path(Absolute(name)).parent_path();
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) throw Rtl::EInOutError("Could not create the database folder \"" + folder.string() + "\": " + ec.message());
        ::chmod(folder.c_str(), DatabaseFolderMode);
    }
    Intf<ItcDatabase> database(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
    database->SetDatabaseName(name);
    const bool created = xdmSchema::EnsureStoreDatabase(database.get());
    database = nullptr; // disconnects
    if (created) ::chmod(name.c_str(), DatabaseFileMode);
    return created;
}

namespace {

// The version text of a row of version_information as a version value; invalid when absent or unreadable.
Intf<BaseRuntime::ItcVersion> ReadVersion(ItcDatabase* database, const std::string& sql) {
    Intf<BaseRuntime::ItcVersion> version = BaseRuntime::CotcVersion::CreateInstance();
    Intf<ItcQuery> query = database->Query(sql);
    if (query->GetEof()) return version;
    const std::string text = query->GetFields()->Fields(0)->AsString();
    query = nullptr;
    try {
        version->SetAsString(Rtl::Trim(text));
    } catch (const Rtl::Exception&) {
        version->Clear();
    }
    return version;
}

} // namespace

void UpgradeDatabase(const std::string& configurationText) {
    try {
        // 1. Only when the configuration asks for it and names the database.
        Intf<IxmlRoot> root;
        std::string ibx;
        if (!IbxOfConfiguration(configurationText, root, ibx)) return;
        // The switch stands beside the daemon's element (a configuration may hold several top-level elements);
        // configurations written for this server also put it among the daemon's own elements.
        static const std::string beside[] = {"AutoUpdate50To52"};
        static const std::string within[] = {"HalvernDaemon", "AutoUpdate50To52"};
        Intf<IxmlReader> asked;
        root->GetRipper()->RipNode(beside, asked, true, "");
        if (!asked || !asked->GetIsValid()) root->GetRipper()->RipNode(within, asked, true, "");
        if (!asked || !asked->GetIsValid()) return;

        // 2. A connection of its own, with the layer's default credentials.
        Intf<ItcDatabase> database(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
        database->SetDatabaseName(LocalPath(ibx));
        database->SetConnected(true);
        if (!database->GetConnected()) return;

        // 3. The structure's version.
        Intf<BaseRuntime::ItcVersion> schema =
            ReadVersion(database.get(), "select version from version_information where object='RARADE'");
        if (!schema->GetIsValid()) return;

        // 4. Schema 41 lacks the metadata cache's queue.
        if (schema->GetMajorNumber() == 41 && database->GetDatabaseKind() == dkInterbase) {
            database->Execute("create table \"XMC_QUEUE\" (\"ID\" \"T_ID\" not null)");
            database->Execute("create index \"XMC_QUEUE_ID_X\" on \"XMC_QUEUE\" (\"ID\")");
            database->Execute("update version_information set version='42' where object='RARADE'");
        }

        // 5. Store version 5.0: 5.2 keeps long texts straddled. One unit of work, so that a failure leaves the
        //    database as it was and the next start tries again.
        Intf<BaseRuntime::ItcVersion> store =
            ReadVersion(database.get(), "select version from version_information where object='XDM'");
        if (store->GetIsValid() && store->GetMajorNumber() == 5 && store->GetMinorNumber() == 0) {
            TtcTransaction transaction(database.get());
            database->Execute("update version_information set version='5.2' where object='XDM'");
            Intf<ItcQuery> row = database->Query("select * from configuration_information where config_item=:item",
                                                 {"item"}, {std::string("TextStraddle")});
            const bool exists = !row->GetEof();
            row = nullptr;
            Intf<ItcQuerySetup> setup;
            if (!exists)
                database->Execute("insert into configuration_information (config_item, item_enabled, config_value) "
                                  "values (:item, :enabled, null)",
                                  {"item", "^enabled"}, {std::string("TextStraddle"), true}, setup);
            else
                database->Execute("update configuration_information set item_enabled=:true where config_item=:item",
                                  {"^true", "item"}, {true, std::string("TextStraddle")}, setup);
            transaction.Commit();
        }
        // 6. The connection goes with its last reference.
    } catch (...) {
        // The upgrade never reports: the start goes on and the store's own checks say what is wrong.
    }
}

} // namespace Vantor4::uProgramInformation
