#pragma once
// The database access service of the service software, registered as "TOraAccessServiceImplementation": the
// main database on the store's database layer (a file of the embedded engine, or "host:path" when the server
// names another host), made with the settings tables of its own schema when it is new.

#include "service/framework/definitions/QSLGlobalDefinitions.h"

namespace DBAccessService {

class TOraAccessServiceImplementation : public ServiceDefinitions::TDBAccessServiceIF {
    TN_CLASS(TOraAccessServiceImplementation, ServiceDefinitions::TDBAccessServiceIF)
public:
    TOraAccessServiceImplementation() = default;
    void StartUp() override {}
    // "Server", "DataBase", "User", "Password" of the DB section. Opens the process's database (making a missing
    // local one); EDBConnectionExceptionQS when it cannot be opened.
    void StartUp(Rtl::TStrings* settings) override;
    void ShutDown() override;
    // A new connection of its own to the process's database; EDBConnectionExceptionQS before StartUp.
    ServiceDefinitions::TDbConnection* GetConnection(ServiceDefinitions::TdbConnectionType connectionType) override;
    bool CheckDatabaseVersion(std::string& version, std::string& description) override;

    // The database name StartUp opens for a server and a database: the path alone for this computer.
    static std::string DatabaseName(const std::string& server, const std::string& database);
    // The version this schema writes into a new database.
    static constexpr const char* SchemaVersion = "1.0";
};

// Wraps a connection of the store's database layer (tests hand in their own).
ServiceDefinitions::TDbConnection* NewDbConnection(const Rtl::Intf<Vantor4::ItcDatabase>& database);
// Creates the schema in a new, connected database, each statement committed on its own.
void CreateSettingsSchema(Vantor4::ItcDatabase* database);

} // namespace DBAccessService
