#pragma once
// The store's database schema: the statements that make the tables, generators and indexes of a new database
// (sql/Vantor4Schema.sql, built into the library), and the creation of a new store database with them.

#include "objectserver/store/tcDatabase.h"

#include <string>
#include <vector>

namespace Vantor4::xdmSchema {

// The schema script as it is kept in the repository.
std::string SchemaText();
// The statements of a script: separated by the terminator (";", changed by "SET TERM <new> <old>"), without
// comments; literals and quoted names are kept as written.
std::vector<std::string> SplitScript(const std::string& script);
std::vector<std::string> SchemaStatements();

// Creates the database named by the connection (with its user name and password) and its schema, each
// statement committed on its own; leaves the connection connected. When a statement fails, the new database
// is deleted again and the failure propagates. The schema is built without waiting for the disk; forcedWrites
// then switches the database's forced writes on (as a store database runs; tests of a throw-away database
// leave them off). The connection must offer ItcDatabaseCreation (EDatabaseError otherwise).
void CreateStoreDatabase(ItcDatabase* database, bool forcedWrites = true);
// For a database the embedded engine opens (a path): creates it with CreateStoreDatabase when the file does
// not exist, and returns true; false when it exists or the database is reached through a server.
bool EnsureStoreDatabase(ItcDatabase* database);

} // namespace Vantor4::xdmSchema
