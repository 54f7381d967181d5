#pragma once
// The work of the setup program: it records where it was started from, copies the installer it carries to the
// temporary folder and starts it, without waiting for it.

#include <functional>
#include <string>
#include <string_view>

namespace Setup {

// The installer the program carries (the bytes of its "ISFILE" payload).
std::string_view EmbeddedInstaller();

// The installer's copy: the temporary folder (TMPDIR, else /tmp) with its trailing delimiter, then "VKT_Setup.exe".
std::string InstallerPath();
// The set-up information file "SetupInfo.ini" in the folder that stands for the root of the system drive: the
// folder named by TN_SETUP_INFO_DIR, else the product's data folder ($XDG_DATA_HOME/Thermion7, by default
// ~/.local/share/Thermion7), created when missing.
std::string SetupInfoFileName();
// The folder of the running program with its trailing delimiter.
std::string ProgramFolderWithDelimiter();

struct TSetupOutcome {
    bool Succeeded = false;
    std::string Message; // what to show a person when a step failed
};

// The whole transfer: the information file (one line: the program's folder, then a line break), the installer's
// copy (replacing an old one; made executable), the installer started from an argument vector. Stops at the
// first failure with the message to show.
TSetupOutcome RunSetup(std::string_view installer, const std::string& installerPath, const std::string& infoFile,
                       const std::string& programFolder);

} // namespace Setup
