#pragma once
// The database layer's binding to Firebird (the open-source successor of InterBase, same SQL dialect)
// through the client library's ISC interface. A database name that is a path (no "host:" in front) is opened
// with the embedded engine, in this process, without a server; "host:path" reaches a Firebird server.
//
// Connections speak dialect 3 with the character set NONE: texts are stored byte for byte.
//
// Transactions: without the connection's own transaction, every statement runs in a read-committed
// transaction of its own that ExecSQL commits (and rolls back when the execution fails) and that Close ends;
// while the connection's transaction is active (ItcDatabaseTransaction) every statement runs in it.

#include "objectserver/store/tcDatabaseImplementation.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Rtl {
class TStringList;
}

namespace Vantor4 {

class TtcIBDatabase;

// The engine handles of one statement and the transaction it runs in: the platform query of the binding.
class TtcIBDataSet : public TtcDataSet {
    TN_CLASS(TtcIBDataSet, TtcDataSet)
public:
    TtcIBDataSet() = default;
    ~TtcIBDataSet() override;

    // Binds to a connection (null: unbound); the data set is told when the connection goes away.
    void SetDatabase(TtcIBDatabase* database);
    TtcIBDatabase* Database() const { return FDatabase; }
    // The statement object that holds this data set, if any (told when the connection goes away).
    TtcCustomQuery* OwnerQuery = nullptr;

    void ExecSQL() override;
    // Closes the cursor, frees the statement and ends the own transaction (the connection is closing).
    void ReleaseHandles();
    // The connection is going away.
    void DatabaseGone();
    // The transaction the cursor reads in is ending: the rest of the rows are fetched now, so that the result
    // stays readable.
    void EndCursorIn(std::uint32_t* transaction);

protected:
    void DoOpen() override;
    bool FetchRow(std::vector<Rtl::Variant>& row) override;
    void DoClose() override;

private:
    friend class TtcIBDatabase;
    struct TImpl;
    TImpl& Impl();
    // The transaction to run in: the connection's when it is active, else the own one (started when needed).
    std::uint32_t* Transaction(bool& own);
    void Prepare(std::uint32_t* transaction);
    void BindInput(std::uint32_t* transaction);
    void DescribeFields();
    std::vector<Rtl::Variant> ReadRow(std::uint32_t* transaction);
    void EndOwnTransaction(bool commit);
    void Execute(bool forOpen);

    TtcIBDatabase* FDatabase = nullptr;
    TImpl* FImpl = nullptr;
};

class TtcIBQuery : public TtcCustomQuery {
    TN_CLASS(TtcIBQuery, TtcCustomQuery)
public:
    TtcIBQuery() = default;
    // Binds the statement (and its transaction) to a connection.
    void SetDatabase(TtcIBDatabase* database);

    // ItcQuerySetup
    void Close() override;
    void ExecSQL() override;
    void Open() override;
    std::string GetSQL() override;
    void SetParamAsBlob(const std::string& name, const std::string& value) override;
    void SetParamAsBoolean(const std::string& name, bool value) override;
    void SetParamAsDateTime(const std::string& name, Rtl::TDateTime value) override;
    void SetParamAsFloat(const std::string& name, double value) override;
    void SetParamAsInt64(const std::string& name, std::int64_t value) override;
    void SetParamAsInteger(const std::string& name, std::int32_t value) override;
    void SetParamAsString(const std::string& name, const std::string& value) override;
    void SetSQL(const std::string& sql) override;
    void SetParamNull(const std::string& name) override;

    // Walks the whole result: First, Next until Eof, First again.
    std::int32_t GetRecordCount() override;
    void GetRecordCount(std::int32_t& count) override { count = GetRecordCount(); }

protected:
    void CreateQueryObjects() override;

private:
    TtcIBDataSet* IBDataSet() const { return static_cast<TtcIBDataSet*>(FQuery); }
};

class TtcIBStoredProc : public TtcCustomStoredProc {
    TN_CLASS(TtcIBStoredProc, TtcCustomStoredProc)
public:
    TtcIBStoredProc() = default;
    ~TtcIBStoredProc() override;
    void SetDatabase(TtcIBDatabase* database);

    bool GetParamAsBoolean(const std::string& name) override;
    Rtl::TDateTime GetParamAsDateTime(const std::string& name) override;
    double GetParamAsFloat(const std::string& name) override;
    std::int32_t GetParamAsInteger(const std::string& name) override;
    std::string GetParamAsString(const std::string& name) override;

    void CreateObjects() override;
    TtcNames GetParamList() override;
    std::string GetProcName() override { return FProcName; }
    TtcParamDirection GetParamDirection(const std::string& name) override;
    void SetParamAsBoolean(const std::string& name, bool value) override;
    void SetParamAsDateTime(const std::string& name, Rtl::TDateTime value) override;
    void SetParamAsFloat(const std::string& name, double value) override;
    void SetParamAsInteger(const std::string& name, std::int32_t value) override;
    void SetParamAsString(const std::string& name, const std::string& value) override;
    void SetParamAsInt64(const std::string& name, std::int64_t value) override;
    void SetParamNull(const std::string& name) override;
    // Unquoted names are upper-cased, as the engine stores them; a name in double quotes is taken as written.
    // The parameters are read from the connection's catalogue.
    void SetProcName(const std::string& name) override;
    void ExecProc() override;

private:
    TtcParam* FindParam(const std::string& name);
    TtcParam& ParamByName(const std::string& name);
    void Set(const std::string& name, TtcParamType type, Rtl::Variant value);
    TtcIBDataSet* FDataSet = nullptr; // runs the procedure; owns the handles
    std::string FProcName;            // as the catalogue names it
    std::vector<TtcParam> FParams;    // inputs, then outputs, each in the procedure's order
};

class TtcIBDatabase : public TtcCustomDatabase,
                      public ItcDatabaseVersion,
                      public ItcDatabaseTransaction,
                      public ItcDatabaseCreation {
    TN_CLASS(TtcIBDatabase, TtcCustomDatabase, ItcDatabaseVersion, ItcDatabaseTransaction, ItcDatabaseCreation)
    TN_FORWARD_IINTERFACE(TtcCustomDatabase)
public:
    // With createConnection: its own connection object, the database name "foo.gdb", the user name "sysdba"
    // and the password of the setting DefaultDatabasePassword. Without: nothing, and the object cannot connect.
    explicit TtcIBDatabase(bool createConnection = true);
    ~TtcIBDatabase() override;

    // ItcDatabase
    std::string GetDatabaseName() override;
    bool GetConnected() override;
    std::string GetPassword() override;
    std::string GetUserName() override;
    void SetDatabaseName(const std::string& name) override;
    void SetPassword(const std::string& value) override;
    void SetUserName(const std::string& value) override;
    // False disconnects only when a connection object exists.
    void SetConnected(bool value) override;
    Rtl::Intf<ItcDatabase> Clone() override;
    void Commit() override;
    // One statement object with parameter checking off and one transaction for the whole list; the
    // transaction is committed at the end, also when a statement failed (the failure then propagates).
    // Inside the connection's own transaction the list joins it and nothing is committed.
    void ExecuteScript(const std::vector<std::string>& statements) override;

    // ItcDatabaseVersion
    std::string GetServerVersion() override;
    // ItcDatabaseTransaction
    void StartTransaction() override;
    void CommitTransaction() override { Commit(); }
    void Rollback() override;
    bool InTransaction() override;
    // ItcDatabaseCreation
    void CreateDatabase(bool forcedWrites) override;
    void SetForcedWrites(bool value) override;
    void DropDatabase() override;

    // The connection parameters ("User_Name=...", "Password=...").
    Rtl::TStringList* Params() const { return FParams; }
    // True for a database name that the embedded engine opens (a path, no "host:" in front).
    static bool IsLocalDatabaseName(const std::string& name);

    // For the binding's statements.
    std::uint32_t* Handle() { return &FHandle; }
    std::uint32_t* DefaultTransaction() { return &FTransaction; }
    // The attachment's reading transaction (read only, read committed, latest versions): queries outside a unit
    // of work read in it instead of starting a transaction each, as every start takes the database's header
    // page in turn. Read committed, it sees each commit as a transaction of its own would; read only, it holds
    // back no garbage collection. Ended before statements that change the metadata, and with the attachment.
    std::uint32_t* ReadTransaction();
    void EndReadTransaction();
    // Prepared statements that their data sets let go, kept by SQL text for the next data set of the same text:
    // preparing takes the database's metadata in turn, so attachments working at once would wait for each other.
    struct TStatementCache;
    TStatementCache& Statements();
    // Drops every kept statement (before the metadata changes and before the attachment ends).
    void ClearStatements();
    // Off by default: a kept statement goes on with the metadata it was prepared with, so only attachments of a
    // running server (whose schema no one changes meanwhile) keep them.
    void SetStatementCaching(bool value);
    bool StatementCaching() const { return FStatementCaching; }
    void RegisterDataSet(TtcIBDataSet* dataSet) { FDataSets.insert(dataSet); }
    void UnregisterDataSet(TtcIBDataSet* dataSet) { FDataSets.erase(dataSet); }

protected:
    Rtl::Intf<TtcCustomQuery> CreateQuery(std::uint8_t mode) override;
    Rtl::Intf<TtcCustomStoredProc> CreateStoredProc() override;
    void Connect() override;
    void Disconnect() override;

private:
    // -1 leaves forced writes as they are, 0 and 1 switch them.
    std::string ConnectionParams(bool creating, int forcedWrites) const;
    // Statements reading in the connection's own transaction fetch their rows before it ends.
    void EndCursorsOfTransaction();
    void CheckConnection() const;

    bool FHasConnection = false; // a connection object exists
    std::string FDatabaseName;
    Rtl::TStringList* FParams = nullptr;
    std::uint32_t FHandle = 0;      // the attachment
    std::uint32_t FTransaction = 0; // the connection's own transaction
    std::uint32_t FReadTransaction = 0;
    std::unique_ptr<TStatementCache> FStatements;
    bool FStatementCaching = false;
    std::set<TtcIBDataSet*> FDataSets;
};

} // namespace Vantor4
