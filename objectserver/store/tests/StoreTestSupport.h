#pragma once
// Helpers of the store's tests: a private temporary folder, and a fresh store database made in one with the
// embedded engine for each test group.

#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace StoreTest {

using TnTest::TempFolder;

// A connection of the embedded engine to a new database file in the folder.
inline Rtl::Intf<Vantor4::ItcDatabase> NewConnection(const std::string& fileName) {
    Rtl::Intf<Vantor4::ItcDatabase> db(static_cast<Vantor4::ItcDatabase*>(Rtl::New<Vantor4::TtcIBDatabase>(true)));
    db->SetDatabaseName(fileName);
    return db;
}

// One store database per test group: made fresh in its own temporary folder when the group starts and
// deleted with the folder when it ends. Tests may run in parallel processes; each has its own file.
class StoreDatabase {
public:
    StoreDatabase() : FFolder(std::make_unique<TempFolder>()) {
        FDatabase = NewConnection(FFolder->File("store.fdb"));
        // A throw-away database need not wait for the disk.
        Vantor4::xdmSchema::CreateStoreDatabase(FDatabase.get(), false);
    }
    ~StoreDatabase() {
        FDatabase = nullptr; // disconnects before the folder goes
    }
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

} // namespace StoreTest

#include "foundation/util/errors/tcLog.h"
#include "platform/rtl/Classes.h"

#include <fstream>
#include <sstream>

namespace StoreTest {

inline std::string ReadAll(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends the process-wide log to a file for the time of a test, and reads it back.
class CapturedLog {
public:
    CapturedLog() : FPrevious(BaseRuntime::tcLog::Log()) {
        BaseRuntime::tcLog::Log(BaseRuntime::CotcLog_File::CreateInstance(FFolder.File("store.log"), false, "").get());
    }
    ~CapturedLog() { BaseRuntime::tcLog::Log(FPrevious.get()); }
    std::string Text() const { return ReadAll(FFolder.File("store.log")); }

private:
    TempFolder FFolder;
    Rtl::Intf<BaseRuntime::ItcLog> FPrevious;
};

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

inline Rtl::Intf<Vantor4::ItcDatabase> WithKind(Vantor4::ItcDatabase* inner, std::uint8_t kind) {
    return Rtl::Intf<Vantor4::ItcDatabase>(Rtl::New<TKindDatabase>(inner, kind));
}

// The number of rows a query gives.
inline int Count(Vantor4::ItcDatabase* db, const std::string& sql, const Vantor4::TtcNames& names = {},
                 const Vantor4::TtcValues& values = {}) {
    return db->Query(sql, names, values)->GetRecordCount();
}

} // namespace StoreTest
