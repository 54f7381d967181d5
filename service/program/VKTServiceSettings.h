#pragma once
// The service program's machine-wide settings (the start-up XML, who logged in, the two service accounts) and its
// single-instance marker.

#include <string>

namespace VKTService {

inline constexpr const char* AppSemaphore = "Kestrin Multiple-instance-preventer";
inline constexpr int VKT_SOFTWARE_ID = 8;
inline constexpr const char* REQUIRED_INSTR_SW_VERSION = "1.0.0.0508";
inline constexpr const char* AutoLogin = "AutoLogin";
inline constexpr const char* ApplicationSettingsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Application Settings";
inline constexpr const char* XMLLoadingPathValue = "Configuration Datas BPL";
inline constexpr const char* LoggedInUserValue = "LoggedInUser";
// The accounts: a user name and the salted digest of its password each (as Vantor4Passwd prints it).
inline constexpr const char* ServiceAccountsKey = "\\SOFTWARE\\Veltra Diagnostics\\QTR\\Service Accounts";
inline constexpr const char* AccountUserValues[2] = {"FirstAccountUser", "SecondAccountUser"};
inline constexpr const char* AccountDigestValues[2] = {"FirstAccountDigest", "SecondAccountDigest"};

// The start-up XML path; the key is made when missing, the value is empty when absent.
std::string GetXMLLoadingPath();
std::string GetLoggedInUser();
// Writes only into an existing key; a key that does not open leaves everything as it was.
void SetLoggedInUser(const std::string& user);

struct TServiceAccount {
    std::string User;
    std::string Digest;
};
// Account 0 is the first, 1 the second.
TServiceAccount ServiceAccount(int index);
// Whether the name (exact) and the password match one of the two accounts. An account without a user name or
// without a digest of the stored form admits nobody.
bool IsValidServiceUser(const std::string& name, const std::string& password);

// The single-instance marker: an advisory lock on a file named after AppSemaphore in the user's run-time folder
// (the temporary folder without one), held while the object lives. The lock goes with the process, so a crashed
// instance never blocks the next one.
class TInstanceMarker {
public:
    TInstanceMarker();
    ~TInstanceMarker();
    TInstanceMarker(const TInstanceMarker&) = delete;
    TInstanceMarker& operator=(const TInstanceMarker&) = delete;
    // False when another process holds it.
    bool Acquired() const { return FFd >= 0; }
    static std::string FileName();

private:
    int FFd = -1;
};

// False, after the system beep, when another instance runs.
bool FirstInstance(const TInstanceMarker& marker);

} // namespace VKTService
