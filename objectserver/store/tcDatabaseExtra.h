#pragma once
// What some connections offer beside ItcDatabase: the server's version text, creating a new database, and
// transactions that span several statements.

#include "objectserver/store/tcDatabase.h"

namespace Vantor4 {

struct ItcDatabaseVersion : Rtl::IInterface {
    TN_INTERFACE(ItcDatabaseVersion, "{198C3CBD-9D8C-4DD6-9D86-BA1F4FFE94FC}");
    // The server's version text with surrounding blanks removed. Without a connection: EDatabaseError
    // "Database connection required before version information may be obtained.".
    virtual std::string GetServerVersion() = 0;
};

// Statements grouped into one unit of work. While the connection's own transaction is active, every statement
// made from the connection (reads included) runs in it and nothing is committed until Commit; Rollback undoes
// all of it. Without it, every statement runs in a transaction of its own that its execution commits.
struct ItcDatabaseTransaction : Rtl::IInterface {
    TN_INTERFACE(ItcDatabaseTransaction, "{0379893B-10D6-4507-951B-C5F9F7B02E10}");
    // EDatabaseError when the connection is closed or the transaction is already active.
    virtual void StartTransaction() = 0;
    // Commits when active (the same as ItcDatabase::Commit).
    virtual void CommitTransaction() = 0;
    // Rolls back when active.
    virtual void Rollback() = 0;
    virtual bool InTransaction() = 0;
};

struct ItcDatabaseCreation : Rtl::IInterface {
    TN_INTERFACE(ItcDatabaseCreation, "{C7433447-3BAF-40DB-82D2-8AB64AED4458}");
    // Creates the database named by the connection's database name with its user name and password, and
    // leaves the connection connected to it. The engine refuses to overwrite an existing file. Without
    // forcedWrites the engine does not wait for the disk on each commit (quick, for building a database).
    virtual void CreateDatabase(bool forcedWrites) = 0;
    // Switches the connected database's forced writes (writes reach the disk before a commit returns): the
    // connection is made anew with the switch. The engine keeps it in the database.
    virtual void SetForcedWrites(bool value) = 0;
    // Deletes the connected database's file (the connection is closed afterwards).
    virtual void DropDatabase() = 0;
};

// One unit of work on a connection, as a scope: the outermost scope on a connection starts the connection's
// transaction and owns it; scopes inside it join. Commit commits an owned transaction; leaving the scope
// without Commit rolls it back. A connection that offers no transactions runs as before.
class TtcTransaction {
public:
    explicit TtcTransaction(ItcDatabase* database);
    ~TtcTransaction();
    TtcTransaction(const TtcTransaction&) = delete;
    TtcTransaction& operator=(const TtcTransaction&) = delete;

    void Commit();
    // Rolls an owned transaction back now.
    void Rollback();
    bool Owner() const { return bool(FTransaction); }

private:
    Rtl::Intf<ItcDatabaseTransaction> FTransaction; // set only while this scope owns the transaction
};

} // namespace Vantor4
