/*
 * Records the program's folder, writes the carried installer to disk and starts it, in that order,
 * because the installer reads the record as soon as it runs. The path functions find the places
 * from the environment, and RunSetup works only on the paths it is given, so a caller can point it
 * elsewhere. Failures come back as a message in the outcome, and steps already done are not
 * undone.
 */
#include "launchers/setup/uVKT_Setup.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Packages.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/Spawn.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// The payload, linked into the program from the installer's file (see CMakeLists.txt).
extern "C" const char tn_isfile_begin[];
extern "C" const char tn_isfile_end[];

namespace Setup {

namespace fs = std::filesystem;

std::string_view EmbeddedInstaller() {
    // The length is the distance between the two symbols, so zero bytes inside the payload do not
    // cut it short.
    return std::string_view(tn_isfile_begin, static_cast<std::size_t>(tn_isfile_end - tn_isfile_begin));
}

std::string InstallerPath() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    std::string folder = temp.string();
    // "/tmp" becomes "/tmp/", while a folder already ending in a slash keeps just that one.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "VKT_Setup.exe";
}

std::string SetupInfoFileName() {
    std::string folder;
    // The installer looks the folder up by the same rules, so both must change together. A
    // variable set to nothing counts as unset.
    if (const char* dir = std::getenv("TN_SETUP_INFO_DIR"); dir && *dir) {
        folder = dir;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        folder = std::string(data) + "/Thermion7";
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/share/Thermion7";
    }
    // A failure here is not reported; it shows when RunSetup creates the file.
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (fs::path(folder) / "SetupInfo.ini").string();
}

std::string ProgramFolderWithDelimiter() { return Rtl::ProgramFolder() + "/"; }

TSetupOutcome RunSetup(std::string_view installer, const std::string& installerPath, const std::string& infoFile,
                       const std::string& programFolder) {
    TSetupOutcome outcome;
    // Where the installation medium is, for the installer.
    try {
        Rtl::TFileStream info(infoFile, Rtl::fmCreate);
        const std::string line = programFolder + "\n";
        info.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
    } catch (const Rtl::Exception& e) {
        outcome.Message = e.Message();
        return outcome;
    }
    // The installer's copy.
    try {
        std::error_code ec;
        fs::remove(installerPath, ec); // a running old copy keeps its file; the new one gets a new file
        // The stream ends with this block, before the start below: Linux refuses to execute a file
        // that is still open for writing.
        Rtl::TFileStream copy(installerPath, Rtl::fmCreate);
        copy.WriteBuffer(installer.data(), static_cast<std::int64_t>(installer.size()));
    } catch (const Rtl::Exception&) {
        outcome.Message = "Unable to copy setup file.";
        return outcome;
    }
    if (::chmod(installerPath.c_str(), 0755) != 0) {
        outcome.Message = std::strerror(errno);
        return outcome;
    }
    // Started from an argument vector, not waited for.
    try {
        Sys::SpawnRequest request;
        request.Argv = {installerPath};
        Sys::Spawn(request);
    } catch (const Rtl::EOSError& e) {
        outcome.Message = e.Message();
        return outcome;
    }
    outcome.Succeeded = true;
    return outcome;
}

} // namespace Setup
