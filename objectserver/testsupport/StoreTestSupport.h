#pragma once
// Helpers of the object server's tests over a real store: a private temporary folder, and a fresh store database
// made in one with the embedded engine for each test group.

#include "objectserver/store/tcDatabase.h"
#include "objectserver/testsupport/CapturedLog.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace StoreTest {

using TnTest::TempFolder;

// A connection of the embedded engine to a new database file in the folder.
Rtl::Intf<Vantor4::ItcDatabase> NewConnection(const std::string& fileName);

// One store database per test group: made fresh in its own temporary folder when the group starts and
// deleted with the folder when it ends. Tests may run in parallel processes; each has its own file.
class StoreDatabase {
public:
    StoreDatabase();
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase&) = delete;
    StoreDatabase& operator=(const StoreDatabase&) = delete;

    Vantor4::ItcDatabase* Database() const { return FDatabase.get(); }
    const TempFolder& Folder() const { return *FFolder; }
    std::string FileName() const { return FFolder->File("store.fdb"); }

private:
    std::unique_ptr<TempFolder> FFolder;
    Rtl::Intf<Vantor4::ItcDatabase> FDatabase;
};

// A test group sharing one fresh store database.
class StoreDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FStore = new StoreDatabase(); }
    static void TearDownTestSuite() {
        delete FStore;
        FStore = nullptr;
    }
    static Vantor4::ItcDatabase* Db() { return FStore->Database(); }
    static StoreDatabase* Store() { return FStore; }

private:
    static inline StoreDatabase* FStore = nullptr;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadAll(const std::string& fileName);

// The program's log, captured in memory while a test runs.
using CapturedLog = ObjectServerTest::TCapturedLog;

// A connection that claims another SQL dialect and passes everything else to a real one, so that the branches
// for other database kinds can run against the embedded engine. It offers no transactions of its own.
class TKindDatabase : public Rtl::TInterfacedObject, public Vantor4::ItcDatabase {
    TN_CLASS(TKindDatabase, Rtl::TInterfacedObject, Vantor4::ItcDatabase)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TKindDatabase(Vantor4::ItcDatabase* inner, std::uint8_t kind) : FInner(inner), FKind(kind) {}
    bool GetReservedFlag() override { return FInner->GetReservedFlag(); }
    std::string GetDatabaseName() override { return FInner->GetDatabaseName(); }
    std::uint8_t GetDatabaseKind() override { return FKind; }
    bool GetConnected() override { return FInner->GetConnected(); }
    bool GetQueryPoolActive() override { return FInner->GetQueryPoolActive(); }
    std::string GetPassword() override { return FInner->GetPassword(); }
    std::int32_t GetQueryPoolCount() override { return FInner->GetQueryPoolCount(); }
    std::string GetUserName() override { return FInner->GetUserName(); }
    void SetDatabaseName(const std::string& name) override { FInner->SetDatabaseName(name); }
    void SetConnected(bool value) override { FInner->SetConnected(value); }
    void SetQueryPoolActive(bool value) override { FInner->SetQueryPoolActive(value); }
    void SetPassword(const std::string& value) override { FInner->SetPassword(value); }
    void SetUserName(const std::string& value) override { FInner->SetUserName(value); }
    Rtl::Intf<Vantor4::ItcDatabase> Clone() override { return FInner->Clone(); }
    void Commit() override { FInner->Commit(); }
    Rtl::Intf<Vantor4::ItcQuery> Query(const std::string& sql) override { return FInner->Query(sql); }
    Rtl::Intf<Vantor4::ItcQuery> Query(const std::string& sql, const Vantor4::TtcNames& names,
                                       const Vantor4::TtcValues& values) override {
        return FInner->Query(sql, names, values);
    }
    void Execute(const std::string& sql) override { FInner->Execute(sql); }
    void Execute(const std::string& sql, const Vantor4::TtcNames& names, const Vantor4::TtcValues& values,
                 Rtl::Intf<Vantor4::ItcQuerySetup>& setup) override {
        FInner->Execute(sql, names, values, setup);
    }
    void ExecuteScript(const std::vector<std::string>& statements) override { FInner->ExecuteScript(statements); }
    void ExecuteStoredProc(const std::string& procName, const Vantor4::TtcNames& names,
                           const Vantor4::TtcValues& values, Rtl::Intf<Vantor4::ItcStoredProc>& proc) override {
        FInner->ExecuteStoredProc(procName, names, values, proc);
    }

private:
    Rtl::Intf<Vantor4::ItcDatabase> FInner;
    std::uint8_t FKind;
};

// Inner as a connection of the SQL dialect Kind (TtcDatabaseKind).
Rtl::Intf<Vantor4::ItcDatabase> WithKind(Vantor4::ItcDatabase* inner, std::uint8_t kind);

// The number of rows a query gives.
int Count(Vantor4::ItcDatabase* db, const std::string& sql, const Vantor4::TtcNames& names = {},
          const Vantor4::TtcValues& values = {});

} // namespace StoreTest
