#pragma once
// What the system is asked about: computer and user names, special folders, temporary files, file version data
// and serial port discovery.
//
// On this platform special folders are the XDG folders of the user and the program folder, version data comes
// from the build, and the serial ports are the serial devices under /dev (ttyS*, ttyUSB*, ttyACM*) plus the
// devices named by SetAdditionalComPorts or the TN_SERIAL_PORTS environment variable (":"-separated), such as
// pseudo-terminals. Port names are device paths.

#include <cstdint>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
}

namespace BaseRuntime {

enum TCPSStatus { cpsOk = 0, cpsCantGetConfig = 1, cpsUnableToOpenPort = 2 };

namespace QblWin95 {

// Special folder ids.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYMUSIC = 0x000D;
inline constexpr int CSIDL_MYVIDEO = 0x000E;
inline constexpr int CSIDL_TEMPLATES = 0x0015;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;
// Result codes of the folder lookup.
inline constexpr std::int32_t S_OK = 0;
inline constexpr std::int32_t E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);

// The diagnostic lines of the serial-port discovery, each ended by a carriage return.
extern std::string LogStr;

std::string GetComputerName();
// The user the program runs as, or "Unknown".
std::string GetWin95UserName();
// The program folder stands for the Windows folder.
std::string GetWindowsDir();
// The temporary folder ($TMPDIR or /tmp) with a trailing "/".
std::string GetWinTempDir();
std::string GetWorkingDir();
std::string GetEnvString(const std::string& name);
// A new empty file in the temporary folder, named from the prefix and a unique part; its full name.
std::string GetTempFile(const std::string& prefix);
// folder / prefix + four hexadecimal digits counting up from 0000 + extension: the first free name, created
// empty. A creation failure raises EInOutError.
std::string CreateTempFile(const std::string& folder, const std::string& prefix, const std::string& extension);
// The folder's path; a failing code raises EOleSysError.
std::string SHGetFolderPath(int folderId);
// The result code; the path is empty on failure.
std::int32_t GetSpecialFolderPath(int folderId, std::string& path);
std::string GetSpecialFolderPath(int folderId);
std::string GetProgramFilesFoldername();
// There are no drive letters here: the query fails and the result is empty.
std::string GetDriveInfo(const std::string& drive);
// There are no substituted drives here: the list is cleared.
void GetSubstTable(Rtl::TStrings* list);
// The build's version data for the programs and libraries of the program folder; false for other files.
bool GetFileVersionData(const std::string& fileName, const std::string& itemName, std::string& value);

struct TPortInfo {
    std::string Name;
    std::string Monitor;
    std::string Description;
    std::uint32_t Type = 0;
};
std::vector<TPortInfo> GetPortArray(int& count);
void SetAdditionalComPorts(const std::vector<std::string>& devices);
// The RS-232 ports that the probe accepts; with useDefaultConfig the device is not opened.
void GetComPortNames(Rtl::TStrings* list, bool useDefaultConfig);
TCPSStatus ProbeComPort(const std::string& name, bool useDefaultConfig, bool& isRS232);
void GetComPortNamesFromRegistry(Rtl::TStrings* list);
// Every port with its availability (0 or 1) as the item's object.
void GetAvailableComPorts(Rtl::TStrings* list);
// There are no short names here: the canonical form of an existing path, else the name unchanged.
std::string ExpandShortPathName(const std::string& shortName);
bool OSCheck(bool flag);

} // namespace QblWin95

} // namespace BaseRuntime
