#include "objectserver/store/pirnDatabaseLogin.h"

#include <mutex>

namespace Vantor4::pirnDatabaseLogin {

namespace {

struct TSettings {
    std::string DefaultPassword;
    TpirnUsernamePasswords BuiltIn;
    TpirnUsernamePasswords Store;
};

// The defaults of the settings: the credentials the store's databases have always been made with.
TSettings Defaults() {
    TSettings s;
    s.DefaultPassword = "plovnidur";
    s.BuiltIn = {{"sysdba", "plovnidur", true}, {"sysdba", "Vog5Lepi", true}, {"VantorUser", "brickfernwallowx", false}};
    s.Store = {{"sysdba", "plinrot", true}, {"halvern", "", false}};
    return s;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

TSettings& Settings() {
    static TSettings s = Defaults();
    return s;
}

} // namespace

std::string DefaultDatabasePassword() {
    std::lock_guard<std::mutex> lock(Lock());
    return Settings().DefaultPassword;
}

void SetDefaultDatabasePassword(const std::string& value) {
    std::lock_guard<std::mutex> lock(Lock());
    Settings().DefaultPassword = value;
}

TpirnUsernamePasswords BuiltInDatabaseLogins() {
    std::lock_guard<std::mutex> lock(Lock());
    return Settings().BuiltIn;
}

void SetBuiltInDatabaseLogins(const TpirnUsernamePasswords& value) {
    std::lock_guard<std::mutex> lock(Lock());
    Settings().BuiltIn = value;
}

TpirnUsernamePasswords StoreDatabaseLogins() {
    std::lock_guard<std::mutex> lock(Lock());
    return Settings().Store;
}

void SetStoreDatabaseLogins(const TpirnUsernamePasswords& value) {
    std::lock_guard<std::mutex> lock(Lock());
    Settings().Store = value;
}

void ResetDatabaseLoginSettings() {
    std::lock_guard<std::mutex> lock(Lock());
    Settings() = Defaults();
}

void TryDatabaseLogins(ItcDatabase* database, bool administratorsOnly, const TpirnUsernamePasswords& further) {
    if (!database) return;
    TpirnUsernamePasswords candidates = BuiltInDatabaseLogins();
    candidates.insert(candidates.end(), further.begin(), further.end());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const TpirnUsernamePassword& c = candidates[i];
        if (administratorsOnly && !c.IsAdministrator) continue;
        database->SetUserName(c.UserName);
        database->SetPassword(c.Password);
        try {
            database->SetConnected(true);
        } catch (...) {
            if (i + 1 == candidates.size()) throw;
        }
        if (database->GetConnected()) return;
    }
}

} // namespace Vantor4::pirnDatabaseLogin
