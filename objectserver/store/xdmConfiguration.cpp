/*
 * Brings a store from XML text to a connected, checked database with a chosen data store.
 * Configure runs the steps in a fixed order: parse, connect, compare versions, try the table
 * structure, then read switches from configuration_information, which needs the connection made
 * earlier. A step that fails goes through Fail, which resets the shared fields and leaves a status
 * saying why, and Configure returns at once. Conflicting data store rows raise an exception
 * instead. FValid is set as the last act, so callers must look at it or at the status before using
 * the database.
 */
#include "objectserver/store/xdmConfiguration.h"

#include "objectserver/store/pirnDatabaseLogin.h"
#include "objectserver/store/tcDatabaseExtra.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmDatabaseStore.h"
#include "objectserver/store/xdmError.h"
#include "objectserver/store/xdmExternal.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/SysUtils.h"

#include <exception>
#include <vector>

namespace Vantor4 {

using BaseRuntime::ItcError;
using BaseRuntime::ItcVersion;
using BaseRuntime::IxmlReader;
using Rtl::Intf;

namespace {

// Passed as the identifier of log entries and error records, so messages from validation can be
// told from those of other steps.
constexpr const char* Validation = "ValidateDatabase";

// Warnings already count as failure, and no record at all counts as success. Callers may therefore
// pass a null record, but must not read its message without a test.
bool Failed(ItcError* error) {
    return error && error->GetSeverity() >= BaseRuntime::esWarning;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Folds a missing node and an invalid one into null, so callers need a single test before they use
// the result.
Intf<IxmlReader> Node(IxmlReader* element, std::initializer_list<std::string> path) {
    const std::vector<std::string> steps(path);
    Intf<IxmlReader> node;
    element->GetRipper()->RipNode(steps, node, true, "");
    return node && node->GetIsValid() ? node : nullptr;
}

void Log(unsigned code, const std::string& detail, const std::string& identifier = "") {
    xdmError::LogError(code, detail, identifier);
}

} // namespace

namespace xdmConfiguration {

// The same identifier goes into five tables, so it must fit each of their key columns. 2147483647
// is the largest signed 32-bit integer.
std::int64_t ValidationID(std::uint8_t databaseKind) {
    return databaseKind == dkNexusDB ? 2147483647 : -2;
}

// A missing or invalid version on either side is incompatible, so an unreadable stored value
// refuses the database. With 5.2 expected, a stored 5.2 passes while 5.1 fails on the minor number
// and 6.2 on the major one. A negative expected minor number means none was named, and then the
// major number decides alone.
bool VersionsCompatible(ItcVersion* stored, ItcVersion* expected) {
    if (!stored || !expected || !stored->GetIsValid() || !expected->GetIsValid()) return false;
    if (stored->GetMajorNumber() != expected->GetMajorNumber()) return false;
    return expected->GetMinorNumber() < 0 || stored->GetMinorNumber() == expected->GetMinorNumber();
}

} // namespace xdmConfiguration

TxdmConfiguration::TxdmConfiguration() {
    Reset();
}

Intf<ItcVersion> TxdmConfiguration::SchemaVersion() {
    return BaseRuntime::CotcVersion::CreateInstance(xdmConfiguration::SchemaVersionText);
}

Intf<ItcVersion> TxdmConfiguration::StoreVersion() {
    return BaseRuntime::CotcVersion::CreateInstance(xdmConfiguration::StoreVersionText);
}

// Puts a status and a data store object in place rather than null, so both accessors return
// something before the first Configure and after a failure. Dropping FDatabase here is what makes
// Database() return none for a configuration that failed.
void TxdmConfiguration::Reset() {
    FDatabase = nullptr;
    FStatus = CoxdmError::CreateInstance(E_XDM_NoInit);
    FDataStore = CoxdmExternal::CreateInstance();
    FDataCaching = false;
    FDBDestruction = false;
    FValid = false;
}

// The reset has to come first, because it writes its own not-initialised status that would
// otherwise replace the one given. The status is taken by value, so the record stays alive while
// the reset lets go of the fields it may have come from.
void TxdmConfiguration::Fail(Intf<ItcError> status, bool log) {
    Reset();
    FStatus = std::move(status);
    if (log) xdmError::LogError(FStatus.get());
}

// Can be called again on the same object: the reset at the top drops the earlier database and
// switches before the new text is read. FValid stays false until the last line, so an early return
// or an exception leaves the configuration invalid.
void TxdmConfiguration::Configure(const std::string& text) {
    // 1. The document.
    Reset();
    Intf<BaseRuntime::IxmlRoot> root = BaseRuntime::CoxmlRoot::CreateInstance(text, true);
    Intf<ItcError> parsed = root->GetError();
    if (Failed(parsed.get())) {
        // The parser's own record is logged apart from the status, which carries just its message
        // under the store's code.
        xdmError::LogError(parsed.get());
        Fail(CoxdmError::CreateInstance(E_XDM_BadConfig, parsed ? parsed->GetMessage() : std::string()));
        return;
    }
    // 2. The one xdmInit element, at any depth.
    Intf<IxmlReader> init = root->GetReader()->FindUnique("xdmInit");
    if (!init || !init->GetIsValid()) {
        xdmError::LogError(parsed.get());
        Fail(CoxdmError::CreateInstance(E_XDM_BadConfig, "Could not locate xdmInit node."));
        return;
    }
    // 3. Its version, compared as text.
    if (init->GetAttributes()->GetValue("version") != "2") {
        // Because the comparison is of text, a version written as "2.0" ends here as well.
        Fail(CoxdmError::CreateInstance(E_XDM_BadConfig, "Only version 2 suported."));
        return;
    }
    // 4. The database.
    if (!Connect(init.get())) return;
    // 5. Statement pooling.
    {
        const std::vector<std::string> path{"dbType", "IsQueryPoolActive"};
        FDatabase->SetQueryPoolActive(init->GetRipper()->RipAsBoolean(path, false));
    }
    // 6. The server version, when one is asked for.
    if (Intf<IxmlReader> version = Node(init.get(), {"dbType", "version"})) {
        // A database object that does not offer ItcDatabaseVersion passes this step without a
        // comparison.
        if (Intf<ItcDatabaseVersion> server = Rtl::Supports<ItcDatabaseVersion>(FDatabase)) {
            const std::string expected = version->GetValue();
            const std::string actual = server->GetServerVersion();
            // The whole text must match: an expected "3.0" does not accept a server that reports
            // "3.0.7".
            if (expected != actual) {
                Fail(CoxdmError::CreateInstance(E_XDM_DBConnect,
                                                "Database is wrong version. Expected " + Quoted(expected) +
                                                    " but the database is " + Quoted(actual) + "."));
                return;
            }
        }
    }
    // 7. The structure and versions of the database.
    Intf<ItcError> validated = ValidateDatabase();
    if (Failed(validated.get())) {
        Fail(validated, false);
        return;
    }
    // 8. The data store.
    if (!ChooseDataStore()) return;
    // 9. Data caching.
    bool enabled = false;
    std::string value;
    // The row must exist and be switched on. ReadItem returns true for a row that is switched off,
    // hence the second test.
    FDataCaching = ReadItem("xdmDataCaching", enabled, value) && enabled;
    if (FDataCaching) Log(I_XDM_ConfigMessage, "ZAVI Configuraton: Enabling data caching.");
    // 10. Database destruction: the configuration file may allow it without asking the database.
    Intf<IxmlReader> failsafe = Node(init.get(), {"NuclearFailsafe"});
    // With no NuclearFailsafe element, or without its disabled attribute, the default of false
    // sends the decision to the database row. Only an explicit true skips that query, and then the
    // log message below is not written either.
    if (failsafe && failsafe->GetAttributes()->GetAsBoolean("disabled", false)) {
        FDBDestruction = true;
    } else {
        FDBDestruction = ReadItem("xdmDestroyDatabaseEnabled", enabled, value) && enabled;
        if (FDBDestruction)
            Log(I_XDM_ConfigMessage, "ZAVI Configuraton: !!!!!!!!!!!!!!!!!!!!!ENABLING DATABASE "
                                     "DESTRUCTION!!!!!!!!!!!!!!!!!!!!!");
    }
    // 11. The process-wide log.
    ConfigureLog(init.get());
    // 12. Done.
    FStatus = CoxdmError::CreateInstance(S_XDM_ConfigOK);
    // Nothing that can fail may be added after this line, since callers take a true FValid to mean
    // that database and data store are both usable.
    FValid = true;
}

// Reports its outcome through the return value and leaves the status to Fail. FDatabase is
// assigned before the name and the connection are checked, and each failing path after that drops
// it again through the reset in Fail.
bool TxdmConfiguration::Connect(IxmlReader* init) {
    try {
        Intf<IxmlReader> ibx = Node(init, {"dbType", "ibx"});
        if (!ibx) {
            Fail(CoxdmError::CreateInstance(E_XDM_BadConfig,
                                            "Could not locate a valid database configuration in XML."));
            return false;
        }
        FDatabase = Intf<ItcDatabase>(static_cast<ItcDatabase*>(Rtl::New<TtcIBDatabase>(true)));
        const std::string name = ibx->GetValue();
        if (name.empty()) {
            Fail(CoxdmError::CreateInstance(E_XDM_BadConfig, "No database name provided."));
            return false;
        }
        FDatabase->SetDatabaseName(name);
        // Relies on the numeric order of the kind constants: kinds from dkNexusDB upwards connect
        // directly, the lower ones go through the list of stored logins. A new kind must be placed
        // on the right side of that limit.
        if (FDatabase->GetDatabaseKind() >= dkNexusDB)
            FDatabase->SetConnected(true);
        else
            pirnDatabaseLogin::TryDatabaseLogins(FDatabase.get(), false,
                                                 pirnDatabaseLogin::StoreDatabaseLogins());
        // Success is judged by the connection itself, which covers both ways of connecting with
        // one test.
        if (!FDatabase->GetConnected()) {
            Fail(CoxdmError::CreateInstance(E_XDM_DBConnect, name));
            return false;
        }
        return true;
    } catch (...) {
        // The description must be taken inside the handler, while the exception is still the
        // current one.
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        Fail(CoxdmError::CreateInstance(E_XDM_BadConfig, "Cannot connect to database. Caught an " +
                                                             className + " exception with the message " +
                                                             message));
        return false;
    }
}

// Both outputs are cleared first, so a missing row reads as switched off with an empty value, not
// as what the previous item left behind. The name is bound as a parameter, and if several rows
// carry it the first one counts. Query exceptions pass through to the caller.
bool TxdmConfiguration::ReadItem(const std::string& item, bool& enabled, std::string& value) {
    enabled = false;
    value.clear();
    Intf<ItcQuery> q =
        FDatabase->Query("select * from configuration_information where config_item=:item", {"item"}, {item});
    if (q->IsEmpty() || q->GetEof()) return false;
    q->First();
    enabled = q->FieldAsBoolean("item_enabled");
    value = q->FieldByName("config_value")->AsString();
    return true;
}

// Reads each of the three items even after one has matched, because that is how a conflict is
// noticed. With ExternalData and TextStraddle both on, the first pass creates the external store,
// the second finds BLOBData off, and the third raises. With none on, the text row store is the
// default. A store that cannot be created ends in Fail and false.
bool TxdmConfiguration::ChooseDataStore() {
    struct Item {
        const char* Name;
        const char* Message;
        std::uint8_t Method;
    };
    static const Item items[] = {
        {"ExternalData", "ZAVI Configuraton: Attempting to enable external data.", dsmExternal},
        {"BLOBData", "ZAVI Configuraton: Attempting to enable blob data storage.", dsmBinaryRows},
        {"TextStraddle", "ZAVI Configuraton: Attempting to enable text straddling.", dsmStraddle},
    };
    FDataStore = nullptr;
    bool chosen = false;
    for (const Item& item : items) {
        bool enabled = false;
        std::string value;
        if (!ReadItem(item.Name, enabled, value) || !enabled) continue;
        // Raised outside the try block below, so it leaves Configure as an exception and is not
        // turned into a status.
        if (chosen)
            throw ExdmError(E_XDM_BadConfig,
                            "Mutually exclusive data store configurations have been enabled. "
                            "Database configuration must be corrected before configuration can be "
                            "completed.");
        // The binary row store reads texts from data_binary alone, so contents still lying in
        // data_text would appear as empty. A query at its end straight away means the table has no
        // rows.
        if (item.Method == dsmBinaryRows && !FDatabase->Query("select * from data_text")->GetEof())
            throw ExdmError(F_XDM_Insane,
                            "Blob storage was enabled (BLOBData true), but the DATA_TEXT table is NOT "
                            "empty!");
        Log(I_XDM_ConfigMessage, item.Message);
        try {
            switch (item.Method) {
            case dsmExternal:
                // The config_value of the row matters for this store alone; the database stores
                // work on the connection instead.
                FDataStore = CoxdmExternal::CreateInstance(value);
                break;
            case dsmBinaryRows:
                FDataStore = CoxdmDatabaseBLOB::CreateInstance(FDatabase.get());
                break;
            default:
                FDataStore = CoxdmDatabaseStraddle::CreateInstance(FDatabase.get());
                break;
            }
        } catch (const BaseRuntime::EtcError& e) {
            // The exception may come without a record, in which case one is built from its message
            // so that the status is not null.
            Fail(e.Error ? e.Error : CoxdmError::CreateInstance(E_XDM_UnknownException, e.Message()));
            return false;
        } catch (...) {
            std::string className, message;
            Rtl::DescribeCurrentException(className, message);
            Fail(CoxdmError::CreateInstance(
                E_XDM_UnknownException, "Caught an " + className + " exception with the message " + message));
            return false;
        }
        // Set after the store exists, so the reported method and the store change together.
        FDataStoreMethod = item.Method;
        chosen = true;
    }
    if (!chosen) {
        FDataStore = CoxdmDatabase::CreateInstance(FDatabase.get());
        FDataStoreMethod = dsmTextRows;
    }
    return true;
}

// Runs after every step that can refuse the configuration, so a refused one leaves the
// process-wide log as it was. The presence of the syslog attribute is enough and its value is not
// read, while the value of file names the log file. Both may be given.
void TxdmConfiguration::ConfigureLog(IxmlReader* init) {
    Intf<IxmlReader> debug = Node(init, {"debug"});
    if (!debug) return;
    Intf<BaseRuntime::IxmlAttributes> attributes = debug->GetAttributes();
    const std::string format = attributes->GetValue("format");
    if (attributes->HasName("syslog"))
        BaseRuntime::tcLog::Log(BaseRuntime::CotcLog_Syslog::CreateInstance(format).get());
    if (attributes->HasName("file"))
        BaseRuntime::tcLog::Log(
            BaseRuntime::CotcLog_File::CreateInstance(attributes->GetValue("file"), true, format).get());
}

// ---- Validation

Intf<ItcError> TxdmConfiguration::CheckVersion(const std::string& name, const std::string& expected) {
    // Catches whatever the query or the version parsing raises and turns it into a failure record,
    // so a database without the version_information table is refused like one with a wrong
    // version. The outcome is logged here, success included, and the caller has only to test it.
    Log(I_XDM_ConfigMessage, "Querying database for " + Quoted(name) + " version.");
    Intf<ItcError> result;
    try {
        Intf<ItcQuery> q =
            FDatabase->Query("select version from version_information where object=:what", {"what"}, {name});
        if (q->GetEof()) {
            result = CoxdmError::CreateInstance(E_XDM_BadConfig,
                                                "No " + Quoted(name) + " information in database.");
        } else {
            Log(I_XDM_ConfigMessage, Quoted(name) + " located.");
            Log(I_XDM_ConfigMessage, "Extracting " + Quoted(name) + " value.");
            const std::string text = q->GetFields()->Fields(0)->AsString();
            // The text has been copied out, so the query can be let go before the versions are
            // compared.
            q = nullptr;
            Intf<ItcVersion> stored = BaseRuntime::CotcVersion::CreateInstance();
            // Trimmed so that blanks around the stored text do not reach the version parser.
            stored->SetAsString(Rtl::Trim(text));
            Log(I_XDM_ConfigMessage, Quoted(name) + " version extracted (" + stored->GetAsString() + ")");
            Intf<ItcVersion> wanted = BaseRuntime::CotcVersion::CreateInstance(expected);
            result =
                xdmConfiguration::VersionsCompatible(stored.get(), wanted.get())
                    ? CoxdmError::CreateInstance(I_XDM_ConfigMessage, "Versions are compatible.")
                    : CoxdmError::CreateInstance(
                          E_XDM_BadConfig, "Incompatible version numbers database=" + stored->GetAsString() +
                                               " and unit=" + expected + " for " + name);
        }
    } catch (...) {
        std::string className, message;
        Rtl::DescribeCurrentException(className, message);
        result = CoxdmError::CreateInstance(E_XDM_BadConfig, message);
    }
    xdmError::LogError(result.get());
    return result;
}

// Works in two stages. Both version rows are compared first, and a mismatch ends the check before
// anything is written. Then a trial row is put into each of the five tables under the reserved
// identifier, which shows that the tables, columns and relations the store relies on exist. The
// rows are deleted, counted to prove that they are gone, and the transaction is rolled back even
// on success.
Intf<ItcError> TxdmConfiguration::ValidateDatabase() {
    if (!FDatabase || !FDatabase->GetConnected())
        return CoxdmError::CreateInstance(E_XDM_DBConnect, "", Validation);
    const std::int64_t id = xdmConfiguration::ValidationID(FDatabase->GetDatabaseKind());
    const TtcValue vid = static_cast<long long>(id);

    Log(I_XDM_ConfigMessage, "Check database metadata version", Validation);
    Intf<ItcError> result = CheckVersion("RARADE", xdmConfiguration::SchemaVersionText);
    if (Failed(result.get())) return result;
    Log(I_XDM_ConfigMessage, "Check XDM version", Validation);
    result = CheckVersion("XDM", xdmConfiguration::StoreVersionText);
    if (Failed(result.get())) return result;

    struct Keyed {
        const char* Table;
        const char* Column;
    };
    // The order carries meaning: deleteRecords picks the entries by index, with 0 and 1 as the
    // tables referred to and 2 to 4 as the value tables. Moving or inserting an entry means
    // changing those indexes too.
    static const Keyed tables[] = {{"data", "id"},
                                   {"xml_metadata_cache", "id"},
                                   {"xmc_datetime", "xmc_id"},
                                   {"xmc_numeric", "xmc_id"},
                                   {"xmc_text", "xmc_id"}};
    auto deleteRecords = [&] {
        // The value tables first: they refer to the other two.
        for (const Keyed* t : {&tables[2], &tables[3], &tables[4], &tables[1], &tables[0]}) {
            Intf<ItcQuerySetup> setup;
            FDatabase->Execute(std::string("delete from ") + t->Table + " where " + t->Column +
                                   "=:ValidationID",
                               {"ValidationID"}, {vid}, setup);
        }
    };
    try {
        // The rows never outlive the check: it runs as one unit of work that is undone at the end.
        TtcTransaction transaction(FDatabase.get());
        // Clears rows that may already stand under the reserved identifier, which could make the
        // inserts below collide.
        deleteRecords();
        try {
            Intf<ItcQuerySetup> setup;
            // The inserts run opposite to the deletes: data and xml_metadata_cache must hold the
            // identifier before the value tables can name it in data_id and xmc_id.
            FDatabase->Execute("insert into data(id, data_type) values (:id, 'N')", {"id"}, {vid}, setup);
            FDatabase->Execute("insert into xml_metadata_cache(id, uid, cache_type, tag) values (:id, :uid, "
                               ":cache_type, :tag)",
                               {"id", "uid", "cache_type", "tag"},
                               {vid, "<xmc:ValidationID/>", "T", "<foo/>"}, setup);
            // The cached value is null so that one statement fits the date, numeric and text
            // tables alike.
            for (const char* table : {"xmc_datetime", "xmc_numeric", "xmc_text"})
                FDatabase->Execute(std::string("insert into ") + table +
                                       " (xmc_id, cached_value, data_id) values (:id, null, :id)",
                                   {"id"}, {vid}, setup);
        } catch (...) {
            // Taken before the cleanup runs, because its statements can raise an exception of
            // their own.
            std::string className, message;
            Rtl::DescribeCurrentException(className, message);
            try {
                // The cleanup may well fail for the same reason as the insert. That second error
                // is dropped so the first one, which explains the problem, is what the caller
                // gets.
                deleteRecords();
            } catch (...) {
            }
            const std::string lower = Rtl::LowerCase(message);
            // Tested before the other phrase, so a message holding both is reported as corruption.
            // The text was lowered beforehand to make the search independent of case.
            if (lower.find("corrupt") != std::string::npos)
                return CoxdmError::CreateInstance(F_XDM_UnitTestFailed,
                                                  "The database may be corrupt. Full error text follows... ",
                                                  message);
            if (lower.find("validation error") != std::string::npos)
                return CoxdmError::CreateInstance(
                    F_XDM_UnitTestFailed, "The database structure is an old development version. This must "
                                          "be corrected before ZAVI will run.");
            return CoxdmError::CreateInstance(
                F_XDM_UnitTestFailed,
                "The database structure may be an old development version. This must "
                "be corrected before ZAVI will run. The error text is as follows... ",
                message);
        }
        // Done although the rollback would undo the rows anyway: the count that follows tests
        // whether deleting works in this structure.
        deleteRecords();
        result = CoxdmError::CreateInstance(I_XDM_ConfigMessage, "Validation records cleaned up.");
        for (const Keyed& t : tables) {
            const std::int32_t rows =
                FDatabase
                    ->Query(std::string("select * from ") + t.Table + " where " + t.Column + "=:ValidationID",
                            {"ValidationID"}, {vid})
                    ->GetRecordCount();
            // One leftover row is enough to replace the good result, and the loop stops at the
            // first such table, so the record names that one.
            if (rows > 0) {
                result = CoxdmError::CreateInstance(
                    E_XDP_SQLFail,
                    std::string("Expected to find no validation records in ") + t.Table +
                        ", but validation code found " + Rtl::IntToStr(rows),
                    Validation);
                break;
            }
        }
        transaction.Rollback();
    } catch (...) {
        // ExceptionRecord rethrows the current exception to classify it, so it has to be called
        // from within this handler.
        result = xdmDatabaseStore::ExceptionRecord(Validation);
    }
    if (IsSevere(result.get()))
        xdmError::LogError(result.get());
    else
        Log(I_XDM_ConfigMessage, "Database is validated.", Validation);
    return result;
}

// The object is held by a counted reference before Configure runs, so it is released if that
// raises. A configuration that failed is still returned, not null.
Intf<IxdmConfiguration> CoxdmConfiguration::CreateInstance(const std::string& text) {
    Intf<TxdmConfiguration> configuration(Rtl::New<TxdmConfiguration>());
    configuration->Configure(text);
    return Intf<IxdmConfiguration>(static_cast<IxdmConfiguration*>(configuration.get()));
}

} // namespace Vantor4
