/*
 * Reads and writes the machine-wide settings behind the login and keeps a second copy of the
 * program from starting. Each read opens the store anew and falls back to an empty string, so
 * callers test for emptiness instead of catching a missing key. The login check builds on those
 * reads: an account that is not set up comes back as empty strings. The instance marker is
 * separate and rests on a file lock.
 */
#include "service/program/VKTServiceSettings.h"

#include "foundation/util/system/tcGUI.h"
#include "objectserver/shared/haldPasswordHash.h"
#include "platform/settings/SettingsStore.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace VKTService {

namespace {
// The type is checked before reading, so a value stored as anything but a string also counts as
// empty.
std::string MachineValue(const char* key, const char* name) {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKeyReadOnly(key)) return {};
    return store.GetDataType(name) == Settings::rdString ? store.ReadString(name) : std::string();
}
} // namespace

std::string GetXMLLoadingPath() {
    Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
    if (!store.OpenKey(ApplicationSettingsKey, true)) return {};
    return store.GetDataType(XMLLoadingPathValue) == Settings::rdString ? store.ReadString(XMLLoadingPathValue)
                                                                        : std::string();
}

std::string GetLoggedInUser() { return MachineValue(ApplicationSettingsKey, LoggedInUserValue); }

void SetLoggedInUser(const std::string& user) {
    try {
        Settings::TSettingsStore store(Settings::TRootKey::LocalMachine);
        if (store.OpenKey(ApplicationSettingsKey, false)) store.WriteString(LoggedInUserValue, user);
    } catch (const Settings::ESettingsError&) {
        // A store that cannot be written (no rights) keeps the last user: the login itself stands.
    }
}

// The index goes unchecked into two-element arrays, so it must be 0 or 1.
TServiceAccount ServiceAccount(int index) {
    return {MachineValue(ServiceAccountsKey, AccountUserValues[index]),
            MachineValue(ServiceAccountsKey, AccountDigestValues[index])};
}

bool IsValidServiceUser(const std::string& name, const std::string& password) {
    // An absent account reads as an empty user name, which an empty typed name would otherwise
    // equal.
    if (name.empty()) return false;
    for (int i = 0; i < 2; ++i) {
        const TServiceAccount account = ServiceAccount(i);
        if (account.User == name && Vantor4::haldPasswordHash::Verify(account.Digest, password)) return true;
    }
    return false;
}

std::string TInstanceMarker::FileName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temp = std::getenv("TMPDIR");
    // A variable that is set but empty counts as unset: with both empty the folder is "/tmp".
    const std::string folder = runtime && *runtime ? runtime : temp && *temp ? temp : "/tmp";
    return folder + "/" + AppSemaphore + ".lock";
}

TInstanceMarker::TInstanceMarker() {
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to programs started from
    // this one.
    const int fd = ::open(FileName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // LOCK_NB makes a held lock fail at once instead of waiting for the other instance to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    FFd = fd;
}

TInstanceMarker::~TInstanceMarker() {
    if (FFd >= 0) ::close(FFd);
}

bool FirstInstance(const TInstanceMarker& marker) {
    if (marker.Acquired()) return true;
    BaseRuntime::tcGUI::GuiHost().MessageBeep(0);
    return false;
}

} // namespace VKTService
