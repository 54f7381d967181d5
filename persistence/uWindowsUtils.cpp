#include "persistence/uWindowsUtils.h"

#include "platform/rtl/Lists.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace BaseStore::uWindowsUtils {

namespace {

// Looks an account up by uid or by name (getpwuid_r / getpwnam_r); errno-style result, 0 with found == nullptr
// when there is no such account.
int LookUp(const uid_t* uid, const std::string* name, passwd& entry, std::vector<char>& buffer, passwd*& found) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer.resize(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (;;) {
        const int rc = uid ? getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found)
                           : getpwnam_r(name->c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (rc != ERANGE || buffer.size() >= (1u << 20)) return rc;
        buffer.resize(buffer.size() * 2);
    }
}

std::string HostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

bool IsLoginShell(const char* shell) {
    if (!shell || !*shell) return false;
    const std::string s = shell;
    return s.find("nologin") == std::string::npos && s != "/bin/false" && s != "/usr/bin/false";
}

} // namespace

std::string ErrorText(int errorNo) {
    if (errorNo == 0) return {};
    char buffer[256] = {};
    // The GNU form returns the text (perhaps not in the buffer).
    const char* text = strerror_r(errorNo, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

bool GetCurrentUserInfo(std::string& aSID, std::string& aUserName, std::string& aDomain) {
    const uid_t uid = geteuid();
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer;
    if (LookUp(&uid, nullptr, entry, buffer, found) != 0 || !found || !found->pw_name) return false;
    aSID = std::string(AccountIdPrefix) + std::to_string(static_cast<unsigned long>(uid));
    aUserName = found->pw_name;
    aDomain = HostName();
    return true;
}

void GetUserFullNameAndComment(std::string& aFullName, std::string& aComment, const std::string& aUserName,
                               const std::string&) {
    if (aUserName.find_first_not_of(" \t") == std::string::npos) return;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer;
    const int rc = LookUp(nullptr, &aUserName, entry, buffer, found);
    if (rc != 0) throw ENetUserInfo(ErrorText(rc));
    if (!found) throw ENetUserInfo(ErrorText(ENOENT));
    // The comment field: full name, then further fields separated by commas.
    const std::string gecos = found->pw_gecos ? found->pw_gecos : "";
    const std::size_t comma = gecos.find(',');
    aFullName = gecos.substr(0, comma);
    aComment = comma == std::string::npos ? std::string() : gecos.substr(comma + 1);
    while (!aComment.empty() && aComment.back() == ',') aComment.pop_back();
}

void GetUserList(Rtl::TStrings* aList, const std::string&) {
    // The account enumeration keeps one position per process.
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    errno = 0;
    setpwent();
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        passwd* entry = getpwent();
        if (!entry) break;
        if (entry->pw_uid >= 1000 && IsLoginShell(entry->pw_shell) && entry->pw_name)
            names.emplace_back(entry->pw_name);
    }
    const int rc = errno;
    endpwent();
    if (rc != 0 && rc != ENOENT) throw ENetUserInfo(ErrorText(rc));
    for (const std::string& n : names) aList->Add(n);
}

} // namespace BaseStore::uWindowsUtils
