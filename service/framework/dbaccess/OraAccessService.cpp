/*
 * Keeps one database open for the whole process and hands out connections that work on clones of
 * it. StartUp derives the database name, opens the database or creates a missing local file with
 * its schema, and only then stores the handle that GetConnection and CheckDatabaseVersion read;
 * both throw while that handle is empty, which it is again after ShutDown. A connection creates
 * statements on its own database handle and keeps its open transactions as a stack. A statement
 * collects named parameters and fills in the missing ones just before it runs.
 */
#include "service/framework/dbaccess/OraAccessService.h"

#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace DBAccessService {

using namespace ServiceDefinitions;

namespace {
// Runs during static initialization, so the class can be found by its name as soon as this code is
// loaded.
const Rtl::TClassRegistrar ServiceClass(TOraAccessServiceImplementation::StaticClass());

// The process's database, opened by StartUp and closed by ShutDown.
Rtl::Intf<Vantor4::ItcDatabase>& ProcessDatabase() {
    // A function-local static is constructed on the first call, so its use does not depend on the
    // initialization order of other files.
    static Rtl::Intf<Vantor4::ItcDatabase> database;
    return database;
}

const std::vector<std::string>& SchemaStatements() {
    // The order matters: Configuration has foreign keys to Hosts and Instruments, so those two
    // tables must exist first.
    static const std::vector<std::string> statements = {
        "CREATE TABLE Hosts (hos_Key INTEGER NOT NULL PRIMARY KEY, hos_Name VARCHAR(255) NOT NULL)",
        "CREATE TABLE Instruments (ins_Key INTEGER NOT NULL PRIMARY KEY, ins_Name VARCHAR(255) NOT NULL)",
        "CREATE TABLE Configuration (cfg_Key INTEGER NOT NULL PRIMARY KEY, cfg_Type VARCHAR(255) NOT NULL, "
        "cfg_Data VARCHAR(32000), hos_Key INTEGER REFERENCES Hosts (hos_Key), "
        "ins_Key INTEGER REFERENCES Instruments (ins_Key))",
        "CREATE GENERATOR CFG",
        "CREATE TABLE DBVersion (ver_Version VARCHAR(40) NOT NULL, ver_Description VARCHAR(255))",
    };
    return statements;
}

// Guards names that are pasted into SQL text: a letter first, then letters, digits or underscores.
// "CFG" and "A_1" pass; an empty name, "1A" and "A B" fail. The casts to unsigned char are needed
// because the character tests are undefined for negative values.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The ":name" parameters of a statement text, outside quoted texts and names.
std::vector<std::string> ParameterNames(const std::string& sql) {
    std::vector<std::string> names;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // Only the character that opened a quotation ends it. A doubled quote closes and reopens
        // at once, so 'it''s :x' yields no parameter.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ':' && i + 1 < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
            // In "a = :id" the colon is at 4 and end stops at 7, so "id" is taken and i becomes 6;
            // the loop's increment then continues right behind the name. A name used twice in the
            // text is listed twice.
            std::size_t end = i + 1;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) ++end;
            names.push_back(sql.substr(i + 1, end - i - 1));
            i = end - 1;
        }
    }
    return names;
}

// FNames and FValues run in parallel: the value at an index belongs to the name at the same index,
// so both must grow together. Values stay after a run, so a statement can run again with only some
// parameters changed.
class TStatement : public TDbStatement {
    TN_CLASS(TStatement, TDbStatement)
public:
    TStatement(Rtl::Intf<Vantor4::ItcDatabase> database, std::string sql) : FDatabase(std::move(database)), FSQL(std::move(sql)) {}
    void SetStringParam(const std::string& name, const std::string& value) override { Set(name, Vantor4::TtcValue(value)); }
    void SetIntegerParam(const std::string& name, std::int32_t value) override { Set(name, Vantor4::TtcValue(value)); }
    Rtl::Intf<Vantor4::ItcQuery> Open() override {
        Complete();
        return FDatabase->Query(FSQL, FNames, FValues);
    }
    void Execute() override {
        Complete();
        Rtl::Intf<Vantor4::ItcQuerySetup> setup;
        FDatabase->Execute(FSQL, FNames, FValues, setup);
    }

private:
    // Replaces the value of a known name and appends a new one otherwise. CompareText ignores
    // case, so setting "ID" after "id" changes the same entry instead of adding a second.
    void Set(const std::string& name, Vantor4::TtcValue value) {
        for (std::size_t i = 0; i < FNames.size(); ++i)
            if (Rtl::CompareText(FNames[i], name) == 0) {
                FValues[i] = std::move(value);
                return;
            }
        FNames.push_back(name);
        FValues.push_back(std::move(value));
    }
    // Parameters not set are null.
    void Complete() {
        // A null added here is an ordinary entry: a repeated name in the text finds it as known,
        // and a later Set call replaces it.
        for (const std::string& name : ParameterNames(FSQL)) {
            bool known = false;
            for (const std::string& n : FNames) known = known || Rtl::CompareText(n, name) == 0;
            if (!known) Set(name, Vantor4::TtcValue(nullptr));
        }
    }
    Rtl::Intf<Vantor4::ItcDatabase> FDatabase;
    std::string FSQL;
    Vantor4::TtcNames FNames;
    Vantor4::TtcValues FValues;
};

// Transactions nest as scopes of the database layer: the outermost owns the unit of work, inner ones join it.
class TConnection : public TDbConnection {
    TN_CLASS(TConnection, TDbConnection)
public:
    explicit TConnection(Rtl::Intf<Vantor4::ItcDatabase> database) : FDatabase(std::move(database)) {}
    // Scopes are removed from the back so that inner ones end before the outer ones they joined;
    // the destruction order of a vector's elements is not something to rely on.
    ~TConnection() override {
        while (!FScopes.empty()) FScopes.pop_back(); // unfinished work is rolled back
    }
    TDbStatement* CreateQueryStatement(const std::string& sql) override { return new TStatement(FDatabase, sql); }
    TDbStatement* CreateCommandStatement(const std::string& sql) override { return new TStatement(FDatabase, sql); }
    std::int64_t GetGeneratorValue(const std::string& generator, int increment) override {
        // The name becomes part of the SQL text and cannot be bound as a parameter, hence the
        // check before it is used.
        if (!IsIdentifier(generator)) throw EDBStatementExceptionQS("\"" + generator + "\" is no generator name.");
        // RDB$DATABASE holds exactly one row, so GEN_ID is evaluated once. It adds the increment
        // and returns the result: a generator at 10 with increment 1 gives 11, and increment 0
        // reads the current value.
        const auto rows = FDatabase->Query("SELECT GEN_ID(" + generator + ", " + std::to_string(increment) +
                                           ") FROM RDB$DATABASE");
        return rows->GetFields()->Fields(0)->AsInt64();
    }
    // Each call pushes one scope, which needs its own Commit or Rollback; what is still open when
    // the connection is destroyed is rolled back.
    void StartTransaction() override { FScopes.push_back(std::make_unique<Vantor4::TtcTransaction>(FDatabase.get())); }
    void Commit() override {
        if (FScopes.empty()) return; // every statement outside a unit of work commits itself
        // The scope is taken off the stack before it commits, so it is released on leaving this
        // method even when Commit throws.
        auto scope = std::move(FScopes.back());
        FScopes.pop_back();
        scope->Commit();
    }
    void Rollback() override {
        if (FScopes.empty()) return;
        auto scope = std::move(FScopes.back());
        FScopes.pop_back();
        scope->Rollback();
    }

private:
    Rtl::Intf<Vantor4::ItcDatabase> FDatabase;
    // Declared after FDatabase and therefore destroyed before it, as the scopes were built on a
    // plain pointer to that database.
    std::vector<std::unique_ptr<Vantor4::TtcTransaction>> FScopes;
};

bool IsThisComputer(const std::string& server) {
    if (server.empty() || Rtl::CompareText(server, "localhost") == 0 || server == "127.0.0.1" || server == "::1")
        return true;
    // The zeroed buffer and the size reduced by one keep a terminator even when the host name is
    // cut off. If the name cannot be read, the server counts as another computer.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && Rtl::CompareText(server, name) == 0;
}
} // namespace

TDbConnection* NewDbConnection(const Rtl::Intf<Vantor4::ItcDatabase>& database) { return new TConnection(database); }

void CreateSettingsSchema(Vantor4::ItcDatabase* database) {
    for (const std::string& statement : SchemaStatements()) database->Execute(statement);
    Rtl::Intf<Vantor4::ItcQuerySetup> setup;
    // Comes last because it needs the DBVersion table that the last schema statement creates.
    database->Execute("INSERT INTO DBVersion (ver_Version, ver_Description) VALUES (:version, :description)",
                      {"version", "description"}, {TOraAccessServiceImplementation::SchemaVersion, "Service settings"},
                      setup);
}

// With database "/data/s.db", an empty server gives "/data/s.db" and server "lab2" gives
// "lab2:/data/s.db".
std::string TOraAccessServiceImplementation::DatabaseName(const std::string& server, const std::string& database) {
    return IsThisComputer(server) ? database : server + ":" + database;
}

void TOraAccessServiceImplementation::StartUp(Rtl::TStrings* settings) {
    const std::string server = settings ? settings->Values("Server") : std::string();
    const std::string file = settings ? settings->Values("DataBase") : std::string();
    // Null settings end here too, since both texts are then empty. The throw stands outside the
    // try block, so its message is not wrapped a second time.
    if (file.empty()) throw EDBConnectionExceptionQS("No database is named in the DB settings.");
    const std::string name = DatabaseName(server, file);
    try {
        Rtl::Intf<Vantor4::ItcDatabase> db(static_cast<Vantor4::ItcDatabase*>(Rtl::New<Vantor4::TtcIBDatabase>(true)));
        db->SetDatabaseName(name);
        if (settings) {
            db->SetUserName(settings->Values("User"));
            db->SetPassword(settings->Values("Password"));
        }
        // The name equals the file only for this computer. A path on another host cannot be looked
        // up in the local file system, so such a database is only connected to, not created.
        if (name == file && !std::filesystem::exists(file)) {
            Rtl::Supports<Vantor4::ItcDatabaseCreation>(db.get())->CreateDatabase(false);
            CreateSettingsSchema(db.get());
        } else {
            db->SetConnected(true);
        }
        // Stored last, so a start that throws leaves the previous handle in place.
        ProcessDatabase() = db;
    } catch (const Rtl::Exception& e) {
        // The engine's text names the database, never the credentials.
        throw EDBConnectionExceptionQS("The database \"" + name + "\" could not be opened: " + e.Message());
    }
}

// From here on GetConnection and CheckDatabaseVersion throw until the next successful StartUp.
void TOraAccessServiceImplementation::ShutDown() { ProcessDatabase() = nullptr; }

// The connection type is ignored: main and instrument connections reach the same database, each
// through its own clone.
TDbConnection* TOraAccessServiceImplementation::GetConnection(TdbConnectionType) {
    const auto& db = ProcessDatabase();
    if (!db) throw EDBConnectionExceptionQS("The database access service has not been started.");
    return NewDbConnection(db->Clone());
}

// Without a version row the outputs stay unchanged. Otherwise they are filled even when the
// version does not match, so the caller can report what was found. The comparison is by exact
// text: "1.0" matches, "1.00" does not.
bool TOraAccessServiceImplementation::CheckDatabaseVersion(std::string& version, std::string& description) {
    const auto& db = ProcessDatabase();
    if (!db) throw EDBConnectionExceptionQS("The database access service has not been started.");
    const auto rows = db->Query("SELECT ver_Version, ver_Description FROM DBVersion");
    if (rows->IsEmpty()) return false;
    version = rows->GetFields()->Fields(0)->AsString();
    description = rows->GetFields()->Fields(1)->AsString();
    return version == SchemaVersion;
}

} // namespace DBAccessService
