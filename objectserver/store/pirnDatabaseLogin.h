#pragma once
// Logging in to the store's database: the credential records, the settings that hold the built-in ones, and
// the login sequence that tries them in turn.
//
// The credentials are settings of the server's configuration with built-in defaults. They are never shown or
// written to a log; only the connection receives them.

#include "objectserver/store/tcDatabase.h"

#include <string>
#include <vector>

namespace Vantor4 {

struct TpirnUsernamePassword {
    std::string UserName;
    std::string Password;
    bool IsAdministrator = false;
};
using TpirnUsernamePasswords = std::vector<TpirnUsernamePassword>;

namespace pirnDatabaseLogin {

// The setting DefaultDatabasePassword: the password a new connection object starts with.
std::string DefaultDatabasePassword();
void SetDefaultDatabasePassword(const std::string& value);
// The setting BuiltInDatabaseLogins: the records tried first by every login sequence.
TpirnUsernamePasswords BuiltInDatabaseLogins();
void SetBuiltInDatabaseLogins(const TpirnUsernamePasswords& value);
// The setting StoreDatabaseLogins of the store configuration: the further records the store passes.
TpirnUsernamePasswords StoreDatabaseLogins();
void SetStoreDatabaseLogins(const TpirnUsernamePasswords& value);
// Puts the three settings back to their defaults.
void ResetDatabaseLoginSettings();

// Connects the database by trying the built-in records, then the further ones, each in order: user name,
// then password, then connect. With administratorsOnly, records that are not administrators are passed over.
// Stops as soon as the database reports itself connected. When connecting with the last candidate fails, its
// failure propagates; when the last candidates are passed over, the sequence ends without a connection and
// without an error (callers check GetConnected). A null database does nothing.
void TryDatabaseLogins(ItcDatabase* database, bool administratorsOnly, const TpirnUsernamePasswords& further);

} // namespace pirnDatabaseLogin
} // namespace Vantor4
